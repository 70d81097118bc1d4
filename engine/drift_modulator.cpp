#include "engine/drift_modulator.h"

#include "engine/sample_rate.h"
#include "engine/primitives.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    namespace
    {
        // 120 ms of line: the longest delay the modulation can reach is about 15 ms.
        constexpr double lineSeconds = 0.12;
        constexpr double wowRampSeconds = 0.08;
        constexpr double flutterRampSeconds = 0.05;
        constexpr double driftRampSeconds = 0.1;

        constexpr float baseDelayMs = 8.0f;
        constexpr float walkLeak = 0.9995f;
        constexpr float walkStep = 0.0007f;

        // Channels after the first run their wow a little out of phase (0.225 pi), so a
        // stereo image wanders instead of the whole signal moving as one.
        constexpr float channelPhaseOffset = 0.70685834f;
    } // namespace

    void DriftModulator::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        bufferLength = (int) std::ceil (lineSeconds * sampleRate);

        const auto channels = (std::size_t) usableChannelCount (numChannels);
        buffers.resize (channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);

        writePos.assign (channels, 0);
        wowPhase.assign (channels, 0.0f);
        flutterPhase.assign (channels, 0.0f);
        walk.assign (channels, 0.0f);
        rng.resize (channels);
        for (std::size_t i = 0; i < channels; ++i)
            rng[i] = seedFor ((int) i, seeds::driftMul, seeds::driftAdd);

        wow.reset (sampleRate, wowRampSeconds);
        wow.setCurrentAndTargetValue (0.0f);
        flutter.reset (sampleRate, flutterRampSeconds);
        flutter.setCurrentAndTargetValue (0.0f);
        drift.reset (sampleRate, driftRampSeconds);
        drift.setCurrentAndTargetValue (0.0f);
    }

    void DriftModulator::setTargets (float newWow, float newFlutter, float newDrift) noexcept
    {
        wow.setTargetValue (clamp01 (newWow));
        flutter.setTargetValue (clamp01 (newFlutter));
        drift.setTargetValue (clamp01 (newDrift));
    }

    void DriftModulator::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto channels = std::min ((int) buffers.size(), buffer.getNumChannels());
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();
        const auto sr = (float) sampleRate;
        const auto maxDelaySamples = (float) (bufferLength - 2);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto w = wow.getNextValue();
            const auto f = flutter.getNextValue();
            const auto d = drift.getNextValue();

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto c = (std::size_t) ch;
                auto& line = buffers[c];
                const auto pos = writePos[c];
                line[(std::size_t) pos] = finiteOrZero (data[ch][i]);

                const auto r = randomBipolar (rng[c]);
                auto wander = walkLeak * walk[c] + walkStep * r;
                wander = wander < -1.0f ? -1.0f : (wander < 1.0f ? wander : 1.0f);
                walk[c] = wander;

                auto wp = wowPhase[c] + (0.65f * w + 0.05f) * twoPi / sr;
                if (wp > twoPi)
                    wp -= twoPi;
                wowPhase[c] = wp;

                auto fp = flutterPhase[c] + (6.0f * f + 3.0f + 0.37f * (float) ch) * twoPi / sr;
                if (fp > twoPi)
                    fp -= twoPi;
                flutterPhase[c] = fp;

                const auto off = ch == 0 ? 0.0f : channelPhaseOffset;
                const auto sines = fastSin (Float4::of (wp + off, 0.5f * off + fp, 0.0f, 0.0f));
                const auto delayMs = sines.lane (0) * (3.2f * w + 0.25f + 0.85f * d) + baseDelayMs
                    + sines.lane (1) * (0.45f * f) + d * wander * 2.5f;

                auto delaySamples = sr * delayMs * 0.001f;
                delaySamples = delaySamples < 1.0f ? 1.0f : (delaySamples < maxDelaySamples ? delaySamples : maxDelaySamples);

                data[ch][i] = finiteOrZero (readLinear (line, (float) pos - delaySamples));
                writePos[c] = pos + 1 < bufferLength ? pos + 1 : 0;
            }
        }
    }
} // namespace engine
