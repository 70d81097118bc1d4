#include "engine/level_meters.h"

#include "engine/sample_rate.h"

#include <cmath>

void LevelMeters::prepare (double newSampleRate)
{
    // The same usable rate as every engine block: a nonsense rate would make the fall
    // meaningless, and an absurdly high one would overflow the clip hold.
    sampleRate = engine::usableSampleRate (newSampleRate);

    reset();
}

void LevelMeters::reset()
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        inputDb[ch].store (floorDb);
        outputDb[ch].store (floorDb);
        inputClipHold[ch].store (0);
        outputClipHold[ch].store (0);
    }
}

void LevelMeters::update (const juce::AudioBuffer<float>& buffer,
    std::array<std::atomic<float>, 2>& levels,
    std::array<std::atomic<int>, 2>& holds)
{
    const auto n = buffer.getNumSamples();

    for (int ch = 0; ch < 2; ++ch)
    {
        float peak = 0.0f;
        bool nonFinite = false;

        if (ch < buffer.getNumChannels())
        {
            const auto* samples = buffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                const auto magnitude = std::abs (samples[i]);
                if (std::isinf (magnitude))
                    nonFinite = true; // an infinite sample would pin the meter at +inf until the next reset
                else if (magnitude > peak)
                    peak = magnitude;
            }
        }

        auto blockDb = floorDb;
        if (peak > 0.0f)
            blockDb = juce::jmax (floorDb, 20.0f * std::log10 (peak));

        const auto stored = levels[(size_t) ch].load();
        auto level = blockDb;
        if (! (blockDb > stored))
            level = stored - (float) n * 0.08f * 44100.0f / (float) sampleRate;
        levels[(size_t) ch].store (juce::jmax (floorDb, level));

        const auto hold = holds[(size_t) ch].load();
        if (peak >= clipThreshold || nonFinite)
            holds[(size_t) ch].store ((int) (sampleRate * 0.75));
        else
            holds[(size_t) ch].store (juce::jmax (0, hold - n));
    }
}
