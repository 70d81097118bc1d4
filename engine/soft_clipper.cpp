#include "engine/soft_clipper.h"

#include "engine/primitives.h"
#include "engine/ramp_steps.h"

#include <cmath>

namespace engine
{
    float SoftClipper::ceilingGain() noexcept
    {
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
        ceiling.reset (rampSteps (sampleRate, rampSeconds));
        ceiling.setCurrentAndTargetValue (ceilingGain());
    }

    void SoftClipper::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto numChannels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto c = ceiling.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
                data[ch][i] = c * fastTanh (finiteOrZero (data[ch][i]) / c);
        }
    }
} // namespace engine
