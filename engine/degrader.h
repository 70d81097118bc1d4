#pragma once

#include "engine/primitives.h"

#include <cmath>
#include <cstdint>
#include <limits>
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
        // From 20 bits of resolution at no erosion down to about 6.5 bits at full erosion.
        static float levelsFor (float amount) noexcept { return std::pow (2.0f, 20.0f - 13.5f * amount); }

        // The hold step of a pair: lanes whose count was above 0 count down and come back set in
        // the mask; the others start a new hold of fresh samples.
        static Float4 countDownPair (std::int32_t* counts, std::int32_t fresh) noexcept;

        std::vector<float> held;
        std::vector<float> smooth;
        std::vector<std::int32_t> count;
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

        const auto levels = quantiserLevels.get (m, levelsFor);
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

    inline Float4 Degrader::countDownPair (std::int32_t* counts, std::int32_t fresh) noexcept
    {
#if BRIMVALE_SSE2
        const auto before = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (counts));
        const auto holding = _mm_cmpgt_epi32 (before, _mm_setzero_si128());
        const auto after = _mm_or_si128 (_mm_and_si128 (holding, _mm_sub_epi32 (before, _mm_set1_epi32 (1))),
            _mm_andnot_si128 (holding, _mm_set1_epi32 (fresh)));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (counts), after);
        return { _mm_castsi128_ps (holding) };
#else
        const auto holding = [&] (int k)
        {
            const auto on = counts[k] > 0;
            counts[k] = on ? counts[k] - 1 : fresh;
            return on;
        };
        const auto first = holding (0);
        const auto second = holding (1);
        return greaterThan (Float4::of (first ? 1.0f : 0.0f, second ? 1.0f : 0.0f, 0.0f, 0.0f), Float4::broadcast (0.0f));
#endif
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 Degrader::processPair (int first, Float4 x, float erosion, float instability) noexcept
    {
        // Both channels must be prepared ones; otherwise each lane goes its own way.
        if (first < 0 || (std::size_t) first + 2 > rng.size())
        {
            const auto left = process (first, x.lane (0), erosion, instability);
            const auto right = process (first + 1, x.lane (1), erosion, instability);
            return Float4::of (left, right, 0.0f, 0.0f);
        }

        const auto ch = (std::size_t) first;
        const auto m = clamp01 (erosion);
        const auto inst = clamp01 (instability);
        const auto amount = Float4::broadcast (m);
        auto y = finiteOrZero (x);

        const auto hold = countDownPair (count.data() + ch, 1 + (int) (22.0f * (m * m)));
        const auto captured = Float4::loadTwo (held.data() + ch);
        select (hold, captured, y).storeTwo (held.data() + ch);
        y = select (hold, y + (captured - y) * amount, y);

        const auto levels = Float4::broadcast (quantiserLevels.get (m, levelsFor));
        const auto scaled = y * levels;
        Float4 q;
        if (allSet (lessThan (abs (scaled), Float4::broadcast (roundHalfAwayLimit))))
        {
            // At most 2^23 steps over at least 2^6.5 levels: finite, so no fallback to look for.
            q = roundSmallHalfAway (scaled) / levels;
        }
        else
        {
            q = roundHalfAway (scaled) / levels;
            q = select (lessOrEqual (abs (q), Float4::broadcast (std::numeric_limits<float>::max())), q, y);
        }

        constexpr float smoothingSpan = 0.48f - 0.08f;
        const auto previous = Float4::loadTwo (smooth.data() + ch);
        const auto smoothed = finiteOrZero (previous + (q - previous) * Float4::broadcast (0.48f - smoothingSpan * m));
        smoothed.storeTwo (smooth.data() + ch);

        auto z = q + (smoothed - q) * amount;

        auto generators = Random4::loadTwo (rng.data() + ch);
        const auto u = generators.unit16();
        // Scaling the samples that are not dropped by exactly 1 leaves them as they are; the factor
        // is chosen aside from the signal, so the signal waits for no choice.
        z = z * select (greaterThan (Float4::broadcast (m * m * m * (inst * 0.0009f + 0.00012f)), u),
                Float4::broadcast (0.85f - 0.8f * m),
                Float4::broadcast (1.0f));

        const auto r = generators.bipolar();
        generators.storeTwo (rng.data() + ch);
        z = r * amount * amount * Float4::broadcast (0.0025f) + z;

        return keepTwo (finiteOrZero (z));
    }
} // namespace engine
