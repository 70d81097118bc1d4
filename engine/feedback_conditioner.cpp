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
        const auto channels = usableChannelCount (numChannels);
        colour.prepare (sampleRate, channels, -238.76105f, 180.0f, 0.26f);
        stored.assign ((std::size_t) channels, 0.0f);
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
        const auto filtered = colour.process (i, finiteOrZero (y), cutoffHz, weight);

        // The soft clip keeps the loop below 0.96 before the gain, whatever reaches it.
        auto z = finiteOrZero (1.12f * filtered);
        z = 0.96f * fastTanh (z / 0.96f);

        auto g = finiteOrZero (gain);
        g = g < 0.0f ? 0.0f : std::min (0.98f, g);

        stored[i] = finiteOrZero (g * z);
    }
} // namespace engine
