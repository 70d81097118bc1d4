#pragma once

#include "engine/primitives.h"

#include <algorithm>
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
        std::vector<float> gain;
        std::vector<float> wobble;
        std::vector<std::uint32_t> rng;
    };

    inline float DropoutGain::process (int channel, float x, float instability) noexcept
    {
        if (! isValidChannel (channel, rng.size()))
            return finiteOrZero (x);

        const auto ch = (std::size_t) channel;
        const auto n = clamp01 (instability);

        // Both draws happen on every sample so the random sequences never depend on the settings.
        const auto u = randomUnit16 (rng[ch]);
        if (n * n * n * 0.0006f > u)
            gain[ch] = 0.92f - 0.74f * n;

        gain[ch] = gain[ch] + (1.0f - gain[ch]) * 0.0035f;

        const auto r = randomBipolar (rng[ch]);
        const auto w = r * 0.0008f * n + wobble[ch] * 0.9992f;
        wobble[ch] = w < -1.0f ? -1.0f : std::min (1.0f, w);

        return finiteOrZero (x * gain[ch] * (n * wobble[ch] * 0.12f + 1.0f));
    }

    inline Float4 DropoutGain::processPair (int first, Float4 x, float instability) noexcept
    {
        // Both channels must be prepared ones; otherwise each lane goes its own way.
        if (first < 0 || (std::size_t) first + 2 > rng.size())
        {
            const auto left = process (first, x.lane (0), instability);
            const auto right = process (first + 1, x.lane (1), instability);
            return Float4::of (left, right, 0.0f, 0.0f);
        }

        const auto ch = (std::size_t) first;
        const auto n = clamp01 (instability);
        const auto amount = Float4::broadcast (n);
        const auto one = Float4::broadcast (1.0f);

        auto generators = Random4::loadTwo (rng.data() + ch);
        const auto u = generators.unit16();
        auto g = select (greaterThan (Float4::broadcast (n * n * n * 0.0006f), u),
            Float4::broadcast (0.92f - 0.74f * n),
            Float4::loadTwo (gain.data() + ch));
        g = g + (one - g) * Float4::broadcast (0.0035f);
        g.storeTwo (gain.data() + ch);

        const auto r = generators.bipolar();
        generators.storeTwo (rng.data() + ch);
        const auto w = r * Float4::broadcast (0.0008f) * amount + Float4::loadTwo (wobble.data() + ch) * Float4::broadcast (0.9992f);
        const auto limited = select (lessThan (w, Float4::broadcast (-1.0f)), Float4::broadcast (-1.0f), select (lessThan (w, one), w, one));
        limited.storeTwo (wobble.data() + ch);

        return keepTwo (finiteOrZero (x * g * (amount * limited * Float4::broadcast (0.12f) + one)));
    }
} // namespace engine
