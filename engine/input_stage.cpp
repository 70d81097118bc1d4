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
        run (buffer, true);
    }

    void InputStage::processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, false);
    }

    void InputStage::run (juce::AudioBuffer<float>& buffer, bool inPairs) noexcept
    {
        const auto channels = std::min ((int) lastIn.size(), buffer.getNumChannels());
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        // The DC filter and the curve, each written once for a pair of channels or four samples of
        // a channel in lanes (Float4) and for one sample (float).
        const auto removeDc = [] (auto x, auto gainNow, auto& last, auto& state)
        {
            const auto v = finiteOrZero (x) * gainNow;
            state = finiteOrZero ((v - last) + dcPole * state);
            last = v;
            return state;
        };
        const auto curve = [] (auto x)
        { return fastTanh (saturation * x) / saturation; };

        // Every channel of a sample sees the same gain: it is stepped once for a stretch of
        // samples, then each channel (or pair) runs through the stretch.
        constexpr int stretch = 64;
        float gains[stretch];

        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto n = std::min (stretch, numSamples - start);
            for (int i = 0; i < n; ++i)
                gains[i] = gain.getNextValue();

            // The DC filter runs along time, a pair of channels in two lanes; it leaves its state
            // in the samples for the curve, which has no memory and so takes four samples at once.
            int ch = 0;
            if (inPairs)
            {
                for (; ch + 2 <= channels; ch += 2)
                {
                    auto* const first = data[ch] + start;
                    auto* const second = data[ch + 1] + start;
                    auto last = Float4::loadTwo (&lastIn[(std::size_t) ch]);
                    auto state = Float4::loadTwo (&dc[(std::size_t) ch]);
                    for (int i = 0; i < n; ++i)
                    {
                        alignas (16) float lanes[4];
                        removeDc (Float4::of (first[i], second[i], 0.0f, 0.0f), Float4::broadcast (gains[i]), last, state).store (lanes);
                        first[i] = lanes[0];
                        second[i] = lanes[1];
                    }
                    last.storeTwo (&lastIn[(std::size_t) ch]);
                    state.storeTwo (&dc[(std::size_t) ch]);
                }
            }

            for (; ch < channels; ++ch)
            {
                auto* const samples = data[ch] + start;
                auto last = lastIn[(std::size_t) ch];
                auto state = dc[(std::size_t) ch];
                for (int i = 0; i < n; ++i)
                    samples[i] = removeDc (samples[i], gains[i], last, state);
                lastIn[(std::size_t) ch] = last;
                dc[(std::size_t) ch] = state;
            }

            for (ch = 0; ch < channels; ++ch)
            {
                auto* const samples = data[ch] + start;
                int i = 0;
                if (inPairs)
                    for (; i + 4 <= n; i += 4)
                        curve (Float4::load (samples + i)).store (samples + i);
                for (; i < n; ++i)
                    samples[i] = curve (samples[i]);
            }
        }
    }
} // namespace engine
