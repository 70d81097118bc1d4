/*
 * Stores a usable sample rate and prepares the colour filter for a usable channel count with fixed
 * corner settings.
 */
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
        colour.prepare (sampleRate, usableChannelCount (numChannels), 42.0f, 260.0f, 0.36f);
    }
} // namespace engine
