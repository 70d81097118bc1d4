#include "engine/dry_wet_mixer.h"

#include "engine/primitives.h"
#include "engine/ramp_steps.h"

#include <cmath>
#include <limits>

namespace engine
{
    juce::SmoothedValue<float> DryWetMixer::makeSmoother (float start)
    {
        // Until the first prepare the blocks behave as at 44.1 kHz.
        juce::SmoothedValue<float> smoother;
        smoother.reset (rampSteps (44100.0, rampSeconds));
        smoother.setCurrentAndTargetValue (start);
        return smoother;
    }

    void DryWetMixer::prepare (double sampleRate)
    {
        const auto steps = rampSteps (sampleRate, rampSeconds);
        mix.reset (steps);
        mix.setCurrentAndTargetValue (startMix);
        outputGain.reset (steps);
        outputGain.setCurrentAndTargetValue (startGain);
    }

    void DryWetMixer::setTargets (float mixPercent, float outputGainDb) noexcept
    {
        mix.setTargetValue (clamp01 (mixPercent * 0.01f));

        // A gain too large for a float would leave the smoother infinite and the output silent
        // for a whole ramp; treat it like the silent end of the range.
        const auto gain = outputGainDb > -100.0f ? std::pow (10.0f, outputGainDb * 0.05f) : 0.0f;
        outputGain.setTargetValue (finiteOrZero (gain));
    }

    void DryWetMixer::process (const juce::AudioBuffer<float>& dry,
        const juce::AudioBuffer<float>& wet,
        juce::AudioBuffer<float>& out) noexcept
    {
        const auto numChannels = out.getNumChannels();
        const auto numSamples = out.getNumSamples();
        const auto dryChannels = dry.getNumChannels(), drySamples = dry.getNumSamples();
        const auto wetChannels = wet.getNumChannels(), wetSamples = wet.getNumSamples();
        const auto* const* dryData = dry.getArrayOfReadPointers();
        const auto* const* wetData = wet.getArrayOfReadPointers();
        auto* const* outData = out.getArrayOfWritePointers();

        // The mix holds still outside its ramps, and so do the two weights.
        auto lastMix = std::numeric_limits<float>::quiet_NaN();
        auto dryWeight = 0.0f;
        auto lift = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto m = mix.getNextValue();
            if (! (m == lastMix))
            {
                const auto angle = m * halfPi;
                dryWeight = fastCos (angle);
                lift = (0.34f * m + 1.08f) * fastSin (angle);
                lastMix = m;
            }
            const auto g = outputGain.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto d = (ch < dryChannels && i < drySamples) ? dryData[ch][i] : 0.0f;
                const auto w = (ch < wetChannels && i < wetSamples) ? wetData[ch][i] : 0.0f;
                outData[ch][i] = finiteOrZero ((w * lift + d * dryWeight) * g);
            }
        }
    }
} // namespace engine
