/*
 * Applies the header's soft limit in place, stepping one linear ceiling smoother once per sample
 * and sharing each step across all channels. prepare resets the smoother at the host rate and
 * snaps it to the ceiling. process and processWithoutLanes both go through run, and differ only in
 * whether groups of four samples use Float4.
 */
#include "engine/soft_clipper.h"

#include "engine/primitives.h"
#include "engine/ramp_steps.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    float SoftClipper::ceilingGain() noexcept
    {
        // -0.5 dB as a gain is 10^(-0.5 / 20) = 10^-0.025, about 0.944.
        return std::pow (10.0f, -0.025f); // -0.5 dB
    }

    juce::SmoothedValue<float> SoftClipper::makeSmoother()
    {
        // Until the first prepare the blocks behave as at 44.1 kHz.
        juce::SmoothedValue<float> smoother;
        smoother.reset (rampSteps (44100.0, rampSeconds));
        smoother.setCurrentAndTargetValue (ceilingGain());
        return smoother;
    }

    void SoftClipper::prepare (double sampleRate)
    {
        // Setting current and target together leaves no ramp running, so the first block after
        // prepare starts exactly at the ceiling.
        ceiling.reset (rampSteps (sampleRate, rampSeconds));
        ceiling.setCurrentAndTargetValue (ceilingGain());
    }

    void SoftClipper::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, true);
    }

    void SoftClipper::processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, false);
    }

    void SoftClipper::run (juce::AudioBuffer<float>& buffer, bool inLanes) noexcept
    {
        const auto numChannels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        // Every channel of a sample sees the same ceiling: it is stepped once for a stretch of
        // samples, then each channel runs through the stretch.
        constexpr int stretch = 64;
        alignas (16) float ceilings[stretch];

        for (int start = 0; start < numSamples; start += stretch)
        {
            // 150 samples go as stretches of 64, 64 and 22, and the smoother is stepped 150 times
            // whatever the channel count.
            const auto n = std::min (stretch, numSamples - start);
            for (int i = 0; i < n; ++i)
                ceilings[i] = ceiling.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* const samples = data[ch] + start;
                int i = 0;
                if (inLanes)
                    for (; i + 4 <= n; i += 4)
                        softLimit (finiteOrZero (Float4::load (samples + i)), Float4::load (ceilings + i)).store (samples + i);
                // Takes the tail that groups of four leave (a stretch of 22 leaves 2), or every
                // sample when lanes are off.
                for (; i < n; ++i)
                    samples[i] = softLimit (finiteOrZero (samples[i]), ceilings[i]);
            }
        }
    }
} // namespace engine
