#pragma once

#include "engine/primitives.h"

#include <vector>

namespace engine
{
    // The colour shared by the tone filter and the feedback path: DC removal, a lift of the band
    // below a low corner by the weight amount, then a low-pass at the tone cutoff.
    struct ColourFilter
    {
        // The corners in hertz; the low corner never exceeds 0.45 of the sample rate.
        void prepare (double preparedSampleRate, int numChannels, float dcCornerHz, float lowCornerHz, float maximumWeight);

        // Channel i (float), or channels i and i + 1 in lanes 0 and 1 (Float4, lanes 2 and 3 at 0,
        // as they come back), lane for lane the same arithmetic. The caller checks the channels
        // against the prepared count.
        template <typename T>
        T process (std::size_t i, T x, float cutoffHz, float weight) noexcept;

        // The low-pass coefficient for a cutoff, remembered while the cutoff stays put.
        float lowPassCoefficient (float cutoffHz) noexcept;

        double sampleRate = 44100.0;

        // Fixed for a sample rate, so worked out once in prepare rather than every sample.
        float dcCoefficient = 0.0f;
        float lowCoefficient = 0.0f;
        float weightCeiling = 0.0f;
        LastResultCache cutoffCoefficient;

        std::vector<float> lp;
        std::vector<float> low;
        std::vector<float> lastIn;
        std::vector<float> dc;
    };

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T ColourFilter::process (std::size_t i, T x, float cutoffHz, float weight) noexcept
    {
        using L = Lanes<T>;
        const auto dcNow = finiteOrZero ((x - L::load (&lastIn[i])) + dcCoefficient * L::load (&dc[i]));
        L::store (&dc[i], dcNow);
        L::store (&lastIn[i], x);

        // Absurd finite inputs could overflow the low band or the low-pass; stored that way they
        // would silence the channel until the next prepare, so they restart from 0 instead.
        const auto a = lowCoefficient;
        const auto lowNow = finiteOrZero (a * L::load (&low[i]) + (1.0f - a) * dcNow);
        L::store (&low[i], lowNow);

        const auto u = limitTo (weightCeiling * finiteOrZero (weight), 0.0f, weightCeiling);
        const auto v = u * lowNow + dcNow;

        const auto b = lowPassCoefficient (cutoffHz);
        const auto lpNow = finiteOrZero (b * L::load (&lp[i]) + (1.0f - b) * v);
        L::store (&lp[i], lpNow);
        return lpNow;
    }

    inline float ColourFilter::lowPassCoefficient (float cutoffHz) noexcept
    {
        const auto sr = (float) sampleRate;
        return cutoffCoefficient.get (clampCutoff (finiteOrZero (cutoffHz), sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
    }
} // namespace engine
