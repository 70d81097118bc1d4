#include "engine/feedback_conditioner.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void FeedbackConditioner::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        const auto sr = (float) sampleRate;
        dcCoefficient = std::exp (-238.76105f / sr);
        lowCoefficient = onePoleCoefficient (std::min ((float) (0.45 * sampleRate), 180.0f), sr);

        const auto channels = (std::size_t) usableChannelCount (numChannels);
        stored.assign (channels, 0.0f);
        lastIn.assign (channels, 0.0f);
        dc.assign (channels, 0.0f);
        lp.assign (channels, 0.0f);
        low.assign (channels, 0.0f);
    }

    float FeedbackConditioner::get (int channel) const noexcept
    {
        return isValidChannel (channel, stored.size()) ? stored[(std::size_t) channel] : 0.0f;
    }

    void FeedbackConditioner::process (int channel, float y, float gain, float cutoffHz, float weight) noexcept
    {
        if (! isValidChannel (channel, stored.size()))
            return;

        const auto i = (std::size_t) channel;
        const auto sr = (float) sampleRate;
        const auto x = finiteOrZero (y);

        dc[i] = finiteOrZero ((x - lastIn[i]) + dcCoefficient * dc[i]);
        lastIn[i] = x;

        const auto a = lowCoefficient;
        // Absurd finite inputs could overflow the low band or the low-pass; stored that way they
        // would silence the channel until the next prepare, so they restart from 0 instead.
        low[i] = finiteOrZero (a * low[i] + (1.0f - a) * dc[i]);

        auto u = 0.26f * finiteOrZero (weight);
        u = u < 0.0f ? 0.0f : std::min (0.26f, u);
        const auto v = u * low[i] + dc[i];

        const auto b = cutoffCoefficient.get (clampCutoff (finiteOrZero (cutoffHz), sampleRate),
                                              [sr] (float hz) { return onePoleCoefficient (hz, sr); });
        lp[i] = finiteOrZero (b * lp[i] + (1.0f - b) * v);

        // The soft clip keeps the loop below 0.96 before the gain, whatever reaches it.
        auto z = finiteOrZero (1.12f * lp[i]);
        z = 0.96f * fastTanh (z / 0.96f);

        auto g = finiteOrZero (gain);
        g = g < 0.0f ? 0.0f : std::min (0.98f, g);

        stored[i] = finiteOrZero (g * z);
    }
} // namespace engine
