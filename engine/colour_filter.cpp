#include "engine/colour_filter.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void ColourFilter::prepare (double preparedSampleRate, int numChannels, float dcCornerTerm, float lowCornerHz, float maximumWeight)
    {
        sampleRate = preparedSampleRate;
        const auto sr = (float) sampleRate;
        dcCoefficient = std::exp (dcCornerTerm / sr);
        lowCoefficient = onePoleCoefficient (std::min ((float) (0.45 * sampleRate), lowCornerHz), sr);
        weightCeiling = maximumWeight;
        cutoffCoefficient = {};

        const auto channels = (std::size_t) (numChannels > 0 ? numChannels : 0);
        lp.assign (channels, 0.0f);
        low.assign (channels, 0.0f);
        lastIn.assign (channels, 0.0f);
        dc.assign (channels, 0.0f);
    }

    float ColourFilter::process (std::size_t i, float x, float cutoffHz, float weight) noexcept
    {
        const auto sr = (float) sampleRate;

        dc[i] = finiteOrZero ((x - lastIn[i]) + dcCoefficient * dc[i]);
        lastIn[i] = x;

        // Absurd finite inputs could overflow the low band or the low-pass; stored that way they
        // would silence the channel until the next prepare, so they restart from 0 instead.
        const auto a = lowCoefficient;
        low[i] = finiteOrZero (a * low[i] + (1.0f - a) * dc[i]);

        auto u = weightCeiling * finiteOrZero (weight);
        u = u < 0.0f ? 0.0f : std::min (weightCeiling, u);
        const auto v = u * low[i] + dc[i];

        const auto b = cutoffCoefficient.get (clampCutoff (finiteOrZero (cutoffHz), sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
        lp[i] = finiteOrZero (b * lp[i] + (1.0f - b) * v);
        return lp[i];
    }
} // namespace engine
