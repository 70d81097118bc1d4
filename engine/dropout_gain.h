#pragma once

#include "engine/primitives.h"

#include <cstdint>
#include <vector>

namespace engine
{
    // Random level dips that recover slowly, plus a slow random gain wobble, both growing with the
    // instability amount. At no instability the signal passes untouched.
    class DropoutGain
    {
    public:
        void prepare (int numChannels);

        // instability is the smoothed 0..1 amount (clamped here). A channel outside the prepared
        // ones passes the sample through (non-finite becomes 0) and changes nothing.
        float process (int channel, float x, float instability) noexcept;

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x, float instability) noexcept;

    private:
        // The arithmetic of one channel (float) or of the pair from channel ch on (Float4).
        template <typename T>
        T run (std::size_t ch, T x, float instability) noexcept;

        std::vector<float> gain;
        std::vector<float> wobble;
        std::vector<std::uint32_t> rng;
    };

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T DropoutGain::run (std::size_t ch, T x, float instability) noexcept
    {
        using L = Lanes<T>;
        const auto n = clamp01 (instability);

        // Both draws happen on every sample so the random sequences never depend on the settings.
        auto generator = L::load (&rng[ch]);
        const auto u = generator.unit16();
        auto g = select (greaterThan (splat<T> (n * n * n * 0.0006f), u), splat<T> (0.92f - 0.74f * n), L::load (&gain[ch]));
        g = g + (1.0f - g) * 0.0035f;
        L::store (&gain[ch], g);

        const auto r = generator.bipolar();
        L::store (&rng[ch], generator);
        const auto w = limitTo (r * 0.0008f * n + L::load (&wobble[ch]) * 0.9992f, -1.0f, 1.0f);
        L::store (&wobble[ch], w);

        return finiteOrZero (x * g * (n * w * 0.12f + 1.0f));
    }

    inline float DropoutGain::process (int channel, float x, float instability) noexcept
    {
        if (! isValidChannel (channel, rng.size()))
            return finiteOrZero (x);

        return run ((std::size_t) channel, x, instability);
    }

    inline Float4 DropoutGain::processPair (int first, Float4 x, float instability) noexcept
    {
        if (! isValidPair (first, rng.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, instability); });

        return keepTwo (run ((std::size_t) first, x, instability));
    }
} // namespace engine
