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
        const auto left = process (first, x.lane (0), instability);
        const auto right = process (first + 1, x.lane (1), instability);
        return Float4::of (left, right, 0.0f, 0.0f);
    }
} // namespace engine
