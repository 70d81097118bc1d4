/*
 * Sizes each channel's line from a usable rate and gives every channel its own seed and first four
 * draws, so run finds a frame's draws in upcoming from the very first sample.
 */
#include "engine/scatter_taps.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void ScatterTaps::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        bufferLength = (int) std::ceil (1.1 * sampleRate);

        const auto channels = usableChannelCount (numChannels);
        buffers.resize ((std::size_t) channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);
        writePos.assign ((std::size_t) channels, 0);

        rng.resize ((std::size_t) channels);
        upcoming.resize ((std::size_t) (4 * channels));
        for (int i = 0; i < channels; ++i)
        {
            const auto index = (std::size_t) i;
            rng[index] = seedFor (i, seeds::scatterMul, seeds::scatterAdd);
            // Fills the first frame's draws without stepping rng; run steps the generator past
            // them each sample.
            drawAhead<float> (&rng[index], upcoming.data() + index, (std::size_t) channels);
        }
    }
} // namespace engine
