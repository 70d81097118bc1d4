#include "engine/bias_saturator.h"

#include "engine/sample_rate.h"
#include "engine/primitives.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    namespace
    {
        constexpr double driveRampSeconds = 0.03;
        constexpr double biasRampSeconds = 0.05;
        constexpr float startDrive = 1.08f;

        // Keeps the normaliser away from zero should the drive and bias ever cancel.
        constexpr float normFloor = 0.1f;
    } // namespace

    void BiasSaturator::prepare (double sampleRate)
    {
        const auto rate = usableSampleRate (sampleRate);
        drive.reset (rate, driveRampSeconds);
        drive.setCurrentAndTargetValue (startDrive);
        bias.reset (rate, biasRampSeconds);
        bias.setCurrentAndTargetValue (0.0f);
    }

    void BiasSaturator::setTargets (float quarrow, float weight, int oversample) noexcept
    {
        quarrow = finiteOrZero (quarrow);
        weight = finiteOrZero (weight);

        // The oversample choice only trims the drive ("Off" drives 8 % less); nothing is
        // resampled anywhere, so "2x" and "4x" sound alike.
        const auto oversampleFactor = oversample != 0 ? 1.0f : 0.92f;
        drive.setTargetValue (((0.26f * quarrow + 1.04f) + 0.08f * weight) * oversampleFactor);
        bias.setTargetValue (0.035f * quarrow + 0.012f);
    }

    void BiasSaturator::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, true);
    }

    void BiasSaturator::processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, false);
    }

    void BiasSaturator::run (juce::AudioBuffer<float>& buffer, bool inLanes) noexcept
    {
        const auto channels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        // The normaliser and offset change only while a ramp runs; at rest they are worked out
        // once rather than at every sample.
        LastResultCache curveOf, offsetOf;

        // The curve written once for four samples of a channel in lanes (Float4) and for one (float).
        const auto saturate = [] (auto x, auto driveNow, auto biasNow, auto offset, auto norm)
        { return finiteOrZero ((fastTanh (finiteOrZero (x) * driveNow + biasNow) - offset) / norm); };

        // Every channel of a sample sees the same curve: it is stepped once for a stretch of
        // samples, then each channel runs through the stretch. The curve has no memory, so four
        // samples go at once.
        constexpr int stretch = 64;
        alignas (16) float drives[stretch], biases[stretch], offsets[stretch], norms[stretch];

        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto n = std::min (stretch, numSamples - start);
            for (int i = 0; i < n; ++i)
            {
                const auto dr = drive.getNextValue();
                const auto bi = bias.getNextValue();
                const auto curve = curveOf.get (bi + dr, [] (float x)
                    { return fastTanh (x); });
                drives[i] = dr;
                biases[i] = bi;
                norms[i] = curve > normFloor ? curve : normFloor;
                offsets[i] = offsetOf.get (bi, [] (float x)
                    { return fastTanh (x); });
            }

            for (int ch = 0; ch < channels; ++ch)
            {
                auto* const samples = data[ch] + start;
                int i = 0;
                if (inLanes)
                    for (; i + 4 <= n; i += 4)
                        saturate (Float4::load (samples + i), Float4::load (drives + i), Float4::load (biases + i), Float4::load (offsets + i), Float4::load (norms + i)).store (samples + i);
                for (; i < n; ++i)
                    samples[i] = saturate (samples[i], drives[i], biases[i], offsets[i], norms[i]);
            }
        }
    }
} // namespace engine
