#include "engine/bias_saturator.h"

#include "engine/sample_rate.h"
#include "engine/primitives.h"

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
        const auto q = finiteOrZero (quarrow);
        const auto w = finiteOrZero (weight);

        // The oversample choice only trims the drive ("Off" drives 8 % less); nothing is
        // resampled anywhere, so "2x" and "4x" sound alike.
        const auto oversampleFactor = oversample != 0 ? 1.0f : 0.92f;
        drive.setTargetValue (((0.26f * q + 1.04f) + 0.08f * w) * oversampleFactor);
        bias.setTargetValue (0.035f * q + 0.012f);
    }

    void BiasSaturator::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto channels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        // The normaliser and offset change only while a ramp runs; at rest they are worked out
        // once rather than at every sample.
        LastResultCache curveOf, offsetOf;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto dr = drive.getNextValue();
            const auto bi = bias.getNextValue();
            const auto curve = curveOf.get (bi + dr, [] (float x)
                { return fastTanh (x); });
            const auto norm = curve > normFloor ? curve : normFloor;
            const auto offset = offsetOf.get (bi, [] (float x)
                { return fastTanh (x); });

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto y = (fastTanh (finiteOrZero (data[ch][i]) * dr + bi) - offset) / norm;
                data[ch][i] = finiteOrZero (y);
            }
        }
    }
} // namespace engine
