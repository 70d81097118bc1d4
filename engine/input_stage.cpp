#include "engine/input_stage.h"

#include "engine/sample_rate.h"
#include "engine/primitives.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    namespace
    {
        // Seconds as a double: a float literal floors one step short at most rates.
        constexpr double gainRampSeconds = 0.02;
        constexpr float dcPole = 0.995f;
        constexpr float saturation = 1.08f;
    } // namespace

    void InputStage::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        const auto channels = (std::size_t) usableChannelCount (numChannels);
        lastIn.assign (channels, 0.0f);
        dc.assign (channels, 0.0f);
        gain.reset (sampleRate, gainRampSeconds);
        gain.setCurrentAndTargetValue (1.0f);
    }

    void InputStage::setGainDb (float dB) noexcept
    {
        // NaN fails the comparison and mutes, like anything at or below -100 dB.
        const auto target = dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;

        // A gain too large to represent would leave the ramp stuck at infinity or NaN.
        if (std::isfinite (target))
            gain.setTargetValue (target);
    }

    void InputStage::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto channels = std::min ((int) lastIn.size(), buffer.getNumChannels());
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto g = gain.getNextValue();

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto v = finiteOrZero (data[ch][i]) * g;
                auto state = (v - lastIn[(std::size_t) ch]) + dcPole * dc[(std::size_t) ch];
                lastIn[(std::size_t) ch] = v;
                state = finiteOrZero (state);
                dc[(std::size_t) ch] = state;
                data[ch][i] = fastTanh (saturation * state) / saturation;
            }
        }
    }
} // namespace engine
