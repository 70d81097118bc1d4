#pragma once

#include "engine/primitives.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace engine
{
    // Wears the wet signal down sample by sample: sample-and-hold, bit-depth reduction, smoothing,
    // rare single-sample drops and a little noise, all growing with the erosion amount.
    // Instability only makes the drops more frequent.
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
        // The arithmetic of one channel (float) or of the pair from channel ch on (Float4).
        template <typename T>
        T run (std::size_t ch, T x, float erosion, float instability) noexcept;

        // From 20 bits of resolution at no erosion down to about 6.5 bits at full erosion.
        static float levelsFor (float amount) noexcept { return std::pow (2.0f, 20.0f - 13.5f * amount); }

        // The hold step: channels whose count was above 0 count down and come back set; the others
        // start a new hold of fresh samples.
        template <typename T>
        static typename Lanes<T>::Mask countDown (std::int32_t* counts, std::int32_t fresh) noexcept;

        std::vector<float> held;
        std::vector<float> smooth;
        std::vector<std::int32_t> count;
        std::vector<std::uint32_t> rng;
        LastResultCache quantiserLevels;
    };

    template <>
    inline bool Degrader::countDown<float> (std::int32_t* counts, std::int32_t fresh) noexcept
    {
        const auto holding = *counts > 0;
        *counts = holding ? *counts - 1 : fresh;
        return holding;
    }

    template <>
    BRIMVALE_ALWAYS_INLINE inline Float4 Degrader::countDown<Float4> (std::int32_t* counts, std::int32_t fresh) noexcept
    {
#if BRIMVALE_SSE2
        const auto before = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (counts));
        const auto holding = _mm_cmpgt_epi32 (before, _mm_setzero_si128());
        const auto after = _mm_or_si128 (_mm_and_si128 (holding, _mm_sub_epi32 (before, _mm_set1_epi32 (1))),
            _mm_andnot_si128 (holding, _mm_set1_epi32 (fresh)));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (counts), after);
        return { _mm_castsi128_ps (holding) };
#else
        const auto first = countDown<float> (counts, fresh);
        const auto second = countDown<float> (counts + 1, fresh);
        return greaterThan (Float4::of (first ? 1.0f : 0.0f, second ? 1.0f : 0.0f, 0.0f, 0.0f), Float4::broadcast (0.0f));
#endif
    }

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T Degrader::run (std::size_t ch, T x, float erosion, float instability) noexcept
    {
        using L = Lanes<T>;
        const auto m = clamp01 (erosion);
        const auto inst = clamp01 (instability);
        auto y = finiteOrZero (x);

        // A captured value covers its own sample and the next count samples, pulled towards the
        // live input less as erosion falls.
        const auto hold = countDown<T> (&count[ch], 1 + (int) (22.0f * (m * m)));
        const auto captured = L::load (&held[ch]);
        L::store (&held[ch], select (hold, captured, y));
        y = select (hold, y + (captured - y) * m, y);

        // A huge sample can overflow the scaling; it needs no quantising. Below the rounding limit
        // nothing overflows, so the usual case needs no check.
        const auto levels = quantiserLevels.get (m, levelsFor);
        const auto scaled = y * levels;
        auto q = roundHalfAway (scaled) / levels;
        if (! allSet (lessThan (abs (scaled), splat<T> (roundHalfAwayLimit))))
            q = select (isFinite (q), q, y);

        // The coefficient falls linearly from 0.48 to 0.08; the span is the single-precision
        // difference of the two, not a rounded 0.4.
        constexpr float smoothingSpan = 0.48f - 0.08f;
        const auto previous = L::load (&smooth[ch]);
        const auto smoothed = finiteOrZero (previous + (q - previous) * (0.48f - smoothingSpan * m));
        L::store (&smooth[ch], smoothed);

        auto z = q + (smoothed - q) * m;

        // Both draws happen on every sample so the random sequences never depend on the settings.
        // Scaling the samples that are not dropped by exactly 1 leaves them as they are; the factor
        // is chosen aside from the signal, so the signal waits for no choice.
        auto generator = L::load (&rng[ch]);
        const auto u = generator.unit16();
        z = z * select (greaterThan (splat<T> (m * m * m * (inst * 0.0009f + 0.00012f)), u), splat<T> (0.85f - 0.8f * m), splat<T> (1.0f));

        const auto r = generator.bipolar();
        L::store (&rng[ch], generator);
        z = r * m * m * 0.0025f + z;

        return finiteOrZero (z);
    }

    inline float Degrader::process (int channel, float x, float erosion, float instability) noexcept
    {
        if (! isValidChannel (channel, rng.size()))
            return finiteOrZero (x);

        return run ((std::size_t) channel, x, erosion, instability);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 Degrader::processPair (int first, Float4 x, float erosion, float instability) noexcept
    {
        if (! isValidPair (first, rng.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, erosion, instability); });

        return keepTwo (run ((std::size_t) first, x, erosion, instability));
    }
} // namespace engine
