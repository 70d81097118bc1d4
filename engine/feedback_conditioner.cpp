/*
 * Sets the feedback conditioner's sample rate, prepares its colour filter per channel and empties
 * the held feedback samples.
 */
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
        colour.prepare (sampleRate, channels, 38.0f, 180.0f, 0.26f);
        // With every held sample at zero, the memory delay gets no feedback until process runs.
        stored.assign ((std::size_t) channels, 0.0f);
    }
} // namespace engine
