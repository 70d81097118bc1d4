#include "engine/tone_filter.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void ToneFilter::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        const auto sr = (float) sampleRate;
        dcCoefficient = std::exp (-263.8938f / sr);
        lowCoefficient = onePoleCoefficient (std::min ((float) (0.45 * sampleRate), 260.0f), sr);

        const auto channels = (std::size_t) usableChannelCount (numChannels);
        lp.assign (channels, 0.0f);
        low.assign (channels, 0.0f);
        lastIn.assign (channels, 0.0f);
        dc.assign (channels, 0.0f);
    }

    float ToneFilter::process (int channel, float x, float cutoffHz, float weight) noexcept
    {
        if (! isValidChannel (channel, lp.size()))
            return x;

        const auto i = (std::size_t) channel;
        const auto sr = (float) sampleRate;
        x = finiteOrZero (x);

        dc[i] = finiteOrZero ((x - lastIn[i]) + dcCoefficient * dc[i]);
        lastIn[i] = x;

        const auto a = lowCoefficient;
        // Absurd finite inputs could overflow the low band or the low-pass; stored that way they
        // would silence the channel until the next prepare, so they restart from 0 instead.
        low[i] = finiteOrZero (a * low[i] + (1.0f - a) * dc[i]);

        auto u = 0.36f * finiteOrZero (weight);
        u = u < 0.0f ? 0.0f : std::min (0.36f, u);
        const auto v = u * low[i] + dc[i];

        const auto b = cutoffCoefficient.get (clampCutoff (finiteOrZero (cutoffHz), sampleRate),
                                              [sr] (float hz) { return onePoleCoefficient (hz, sr); });
        lp[i] = finiteOrZero (b * lp[i] + (1.0f - b) * v);

        return finiteOrZero (lp[i]);
    }
} // namespace engine
