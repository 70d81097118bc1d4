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
        const auto sr = (float) sampleRate;

        dc[i] = finiteOrZero ((x - lastIn[i]) + dcCoefficient * dc[i]);
        lastIn[i] = x;

        // Absurd finite inputs could overflow the low band or the low-pass; stored that way they
        // would silence the channel until the next prepare, so they restart from 0 instead.
        const auto a = lowCoefficient;
        low[i] = finiteOrZero (a * low[i] + (1.0f - a) * dc[i]);

        auto u = weightCeiling * finiteOrZero (weight);
        u = u < 0.0f ? 0.0f : (weightCeiling < u ? weightCeiling : u);
        const auto v = u * low[i] + dc[i];

        const auto b = cutoffCoefficient.get (clampCutoff (finiteOrZero (cutoffHz), sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
        lp[i] = finiteOrZero (b * lp[i] + (1.0f - b) * v);
        return lp[i];
    }
} // namespace engine
