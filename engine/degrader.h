#pragma once

#include "engine/primitives.h"

#include <cstdint>
#include <vector>

namespace engine
{
    // Wears the wet signal down, one sample of one channel at a time: sample-and-hold, bit-depth
    // reduction, smoothing, rare single-sample drops and a little noise, all growing with the
    // erosion amount. Instability only makes the drops more frequent.
    class Degrader
    {
    public:
        void prepare (int numChannels);

        // erosion and instability are the smoothed 0..1 amounts (clamped here). A channel outside
        // the prepared ones passes the sample through (non-finite becomes 0) and changes nothing.
        float process (int channel, float x, float erosion, float instability) noexcept;

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x, float erosion, float instability) noexcept;

    private:
        std::vector<float> held;
        std::vector<float> smooth;
        std::vector<int> count;
        std::vector<std::uint32_t> rng;
        LastResultCache quantiserLevels;
    };

    inline float Degrader::process (int channel, float x, float erosion, float instability) noexcept
    {
        if (! isValidChannel (channel, rng.size()))
            return finiteOrZero (x);

        const auto ch = (std::size_t) channel;
        const auto m = clamp01 (erosion);
        const auto inst = clamp01 (instability);
        auto y = finiteOrZero (x);

        // A captured value covers its own sample and the next count samples, pulled towards the
        // live input less as erosion falls.
        if (count[ch] > 0)
        {
            count[ch] = count[ch] - 1;
            y = y + (held[ch] - y) * m;
        }
        else
        {
            held[ch] = y;
            count[ch] = 1 + (int) (22.0f * (m * m));
        }

        // From 20 bits of resolution at no erosion down to about 6.5 bits at full erosion.
        const auto levels = quantiserLevels.get (m, [] (float amount)
            { return std::pow (2.0f, 20.0f - 13.5f * amount); });
        auto q = roundHalfAway (y * levels) / levels;
        if (! std::isfinite (q)) // a huge sample overflowed the scaling; it needs no quantising
            q = y;

        // The coefficient falls linearly from 0.48 to 0.08; the span is the single-precision
        // difference of the two, not a rounded 0.4.
        constexpr float smoothingSpan = 0.48f - 0.08f;
        smooth[ch] = finiteOrZero (smooth[ch] + (q - smooth[ch]) * (0.48f - smoothingSpan * m));

        auto z = q + (smooth[ch] - q) * m;

        // Both draws happen on every sample so the random sequences never depend on the settings.
        const auto u = randomUnit16 (rng[ch]);
        if (m * m * m * (inst * 0.0009f + 0.00012f) > u)
            z = z * (0.85f - 0.8f * m);

        const auto r = randomBipolar (rng[ch]);
        z = r * m * m * 0.0025f + z;

        return finiteOrZero (z);
    }

    inline Float4 Degrader::processPair (int first, Float4 x, float erosion, float instability) noexcept
    {
        const auto left = process (first, x.lane (0), erosion, instability);
        const auto right = process (first + 1, x.lane (1), erosion, instability);
        return Float4::of (left, right, 0.0f, 0.0f);
    }
} // namespace engine
