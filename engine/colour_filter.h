#pragma once

#include "engine/primitives.h"

#include <vector>

namespace engine
{
    // The colour shared by the tone filter and the feedback path: DC removal, a lift of the band
    // below a low corner by the weight amount, then a low-pass at the tone cutoff.
    struct ColourFilter
    {
        // dcCornerTerm is -2 pi times the DC corner in hertz, as the single-precision constant
        // the blocks use; the low corner never exceeds 0.45 of the sample rate.
        void prepare (double preparedSampleRate, int numChannels, float dcCornerTerm, float lowCornerHz, float maximumWeight);

        // The caller checks the channel against the prepared count.
        float process (std::size_t channel, float x, float cutoffHz, float weight) noexcept;

        // Channels first and first + 1 in lanes 0 and 1, lane for lane what process gives each;
        // lanes 2 and 3 come back 0. The caller checks both channels against the prepared count.
        Float4 processPair (std::size_t first, Float4 x, float cutoffHz, float weight) noexcept;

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

    inline float ColourFilter::process (std::size_t i, float x, float cutoffHz, float weight) noexcept
    {
        dc[i] = finiteOrZero ((x - lastIn[i]) + dcCoefficient * dc[i]);
        lastIn[i] = x;

        // Absurd finite inputs could overflow the low band or the low-pass; stored that way they
        // would silence the channel until the next prepare, so they restart from 0 instead.
        const auto a = lowCoefficient;
        low[i] = finiteOrZero (a * low[i] + (1.0f - a) * dc[i]);

        auto u = weightCeiling * finiteOrZero (weight);
        u = u < 0.0f ? 0.0f : (weightCeiling < u ? weightCeiling : u);
        const auto v = u * low[i] + dc[i];

        const auto b = lowPassCoefficient (cutoffHz);
        lp[i] = finiteOrZero (b * lp[i] + (1.0f - b) * v);
        return lp[i];
    }

    inline float ColourFilter::lowPassCoefficient (float cutoffHz) noexcept
    {
        const auto sr = (float) sampleRate;
        return cutoffCoefficient.get (clampCutoff (finiteOrZero (cutoffHz), sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
    }

    inline Float4 ColourFilter::processPair (std::size_t first, Float4 x, float cutoffHz, float weight) noexcept
    {
        const auto c = [] (float value)
        { return Float4::broadcast (value); };

        // Whatever the unused lanes carry stays out of the state and the result.
        const auto in = keepTwo (x);

        const auto dcNow = finiteOrZero ((in - Float4::loadTwo (&lastIn[first])) + c (dcCoefficient) * Float4::loadTwo (&dc[first]));
        dcNow.storeTwo (&dc[first]);
        in.storeTwo (&lastIn[first]);

        const auto a = lowCoefficient;
        const auto lowNow = finiteOrZero (c (a) * Float4::loadTwo (&low[first]) + c (1.0f - a) * dcNow);
        lowNow.storeTwo (&low[first]);

        auto u = weightCeiling * finiteOrZero (weight);
        u = u < 0.0f ? 0.0f : (weightCeiling < u ? weightCeiling : u);
        const auto v = c (u) * lowNow + dcNow;

        const auto b = lowPassCoefficient (cutoffHz);
        const auto lpNow = finiteOrZero (c (b) * Float4::loadTwo (&lp[first]) + c (1.0f - b) * v);
        lpNow.storeTwo (&lp[first]);
        return lpNow;
    }
} // namespace engine
