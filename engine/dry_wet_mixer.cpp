#include "engine/dry_wet_mixer.h"

#include "engine/primitives.h"
#include "engine/ramp_steps.h"

#include <algorithm>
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
        run (dry, wet, out, true);
    }

    void DryWetMixer::processWithoutLanes (const juce::AudioBuffer<float>& dry,
        const juce::AudioBuffer<float>& wet,
        juce::AudioBuffer<float>& out) noexcept
    {
        run (dry, wet, out, false);
    }

    void DryWetMixer::run (const juce::AudioBuffer<float>& dry,
        const juce::AudioBuffer<float>& wet,
        juce::AudioBuffer<float>& out,
        bool inLanes) noexcept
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

        // The blend written once for four samples of a channel in lanes (Float4) and for one (float).
        const auto blend = [] (auto d, auto w, auto dryWeightNow, auto liftNow, auto gainNow)
        { return finiteOrZero ((w * liftNow + d * dryWeightNow) * gainNow); };

        // Every channel of a sample sees the same weights and gain: they are stepped once for a
        // stretch of samples, then each channel runs through the stretch.
        constexpr int stretch = 64;
        alignas (16) float dryWeights[stretch], lifts[stretch], gains[stretch];

        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto n = std::min (stretch, numSamples - start);
            for (int i = 0; i < n; ++i)
            {
                const auto m = mix.getNextValue();
                if (! (m == lastMix))
                {
                    const auto angle = m * halfPi;
                    dryWeight = fastCos (angle);
                    lift = (0.34f * m + 1.08f) * fastSin (angle);
                    lastMix = m;
                }
                dryWeights[i] = dryWeight;
                lifts[i] = lift;
                gains[i] = outputGain.getNextValue();
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* const o = outData[ch] + start;

                // Lanes only where both buffers have the channel and the samples.
                const auto both = ch < dryChannels && ch < wetChannels ? std::min (drySamples, wetSamples) - start : 0;
                int i = 0;
                if (inLanes && both >= 4)
                {
                    const auto* const d = dryData[ch] + start;
                    const auto* const w = wetData[ch] + start;
                    for (; i + 4 <= n && i + 4 <= both; i += 4)
                        blend (Float4::load (d + i), Float4::load (w + i), Float4::load (dryWeights + i), Float4::load (lifts + i), Float4::load (gains + i)).store (o + i);
                }
                for (; i < n; ++i)
                {
                    const auto at = start + i;
                    const auto d = (ch < dryChannels && at < drySamples) ? dryData[ch][at] : 0.0f;
                    const auto w = (ch < wetChannels && at < wetSamples) ? wetData[ch][at] : 0.0f;
                    o[i] = blend (d, w, dryWeights[i], lifts[i], gains[i]);
                }
            }
        }
    }
} // namespace engine
