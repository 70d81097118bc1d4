#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

// A few thousand samples that visit what a block meets: quiet and loud stretches (below and above
// the point where the tanh curves change method), a different tone and noise on every channel, and
// now and then a sample that is not finite or far beyond full scale.
inline juce::AudioBuffer<float> variedSignal (int channels, int samples, bool withBadSamples = true)
{
    juce::Random random (4711);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // The level sweeps from about 0.003 to 3 and back every 1500 samples.
            const auto level = 3.0f * std::pow (0.001f, 0.5f + 0.5f * std::cos ((float) i * 0.0041887903f));
            const auto tone = std::sin ((float) i * (0.013f + 0.007f * (float) ch));
            buffer.setSample (ch, i, level * (0.8f * tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f)));
        }

    if (withBadSamples)
    {
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < 5; ++k)
            {
                const auto at = (613 * (k + 1) + 97 * ch) % samples;
                buffer.setSample (ch, at, bad[k]);
            }
    }
    return buffer;
}

// Hands the buffer to process (block, start) in blocks of uneven sizes, as hosts may send them.
template <typename Process>
void inUnevenBlocks (juce::AudioBuffer<float>& buffer, Process&& process)
{
    for (int start = 0, block = 0; start < buffer.getNumSamples(); ++block)
    {
        const auto length = std::min (37 + 150 * (block % 3), buffer.getNumSamples() - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        process (piece, start);
        start += length;
    }
}
