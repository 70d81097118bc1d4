#pragma once

#include "engine/colour_filter.h"

#include <vector>

namespace engine
{
    // Conditions the chain's final sample for the loop: DC removal at 38 Hz, a weight lift below
    // 180 Hz, the tone low-pass and a soft clip, then the feedback amount (never above 0.98). The
    // result is held until the memory delay picks it up at the next sample frame.
    struct FeedbackConditioner
    {
        void prepare (double newSampleRate, int numChannels);

        // The held sample of a channel; 0 for a channel that was not prepared.
        float get (int channel) const noexcept;

        // Conditions y and holds it. A channel that was not prepared is ignored.
        void process (int channel, float y, float gain, float cutoffHz, float weight) noexcept;

        // The held samples and the conditioning of the pair of channels first and first + 1 (lanes
        // 0 and 1), lane for lane exactly what get and process do for each channel.
        Float4 getPair (int first) const noexcept;
        void processPair (int first, Float4 y, float gain, float cutoffHz, float weight) noexcept;

        double sampleRate = 44100.0;
        ColourFilter colour;
        std::vector<float> stored;

    private:
        // The arithmetic of one channel (float) or of the pair from channel i on (Float4).
        template <typename T>
        void run (std::size_t i, T y, float gain, float cutoffHz, float weight) noexcept;
    };

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline void FeedbackConditioner::run (std::size_t i, T y, float gain, float cutoffHz, float weight) noexcept
    {
        const auto filtered = colour.process (i, finiteOrZero (y), cutoffHz, weight);

        // The soft clip keeps the loop below 0.96 before the gain, whatever reaches it.
        const auto z = softLimit (finiteOrZero (1.12f * filtered), 0.96f);

        const auto g = limitTo (finiteOrZero (gain), 0.0f, 0.98f);

        Lanes<T>::store (&stored[i], finiteOrZero (g * z));
    }

    inline float FeedbackConditioner::get (int channel) const noexcept
    {
        return isValidChannel (channel, stored.size()) ? stored[(std::size_t) channel] : 0.0f;
    }

    inline void FeedbackConditioner::process (int channel, float y, float gain, float cutoffHz, float weight) noexcept
    {
        if (isValidChannel (channel, stored.size()))
            run ((std::size_t) channel, y, gain, cutoffHz, weight);
    }

    inline Float4 FeedbackConditioner::getPair (int first) const noexcept
    {
        if (! isValidPair (first, stored.size()))
            return Float4::of (get (first), get (first + 1), 0.0f, 0.0f);

        return Float4::loadTwo (&stored[(std::size_t) first]);
    }

    inline void FeedbackConditioner::processPair (int first, Float4 y, float gain, float cutoffHz, float weight) noexcept
    {
        if (! isValidPair (first, stored.size()))
        {
            process (first, y.lane (0), gain, cutoffHz, weight);
            process (first + 1, y.lane (1), gain, cutoffHz, weight);
            return;
        }

        run ((std::size_t) first, keepTwo (y), gain, cutoffHz, weight);
    }
} // namespace engine
