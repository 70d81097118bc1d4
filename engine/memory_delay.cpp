/*
 * Sizes and clears the memory: each channel gets a zeroed line of about 4.25 s plus a small
 * margin, and its write index starts at 0.
 */
#include "engine/memory_delay.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void MemoryDelay::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        // At 44100 Hz this is 187425 + 8 = 187433 samples.
        bufferLength = (int) std::ceil (4.25 * sampleRate) + 8;

        const auto channels = (std::size_t) usableChannelCount (numChannels);
        buffers.resize (channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);
        writePos.assign (channels, 0);

        reset();
    }

    void MemoryDelay::reset() noexcept
    {
        for (auto& line : buffers)
            std::fill (line.begin(), line.end(), 0.0f);
        std::fill (writePos.begin(), writePos.end(), 0);
        // Delay, period and level keep their last targets.
        phase = 0.0f;
    }
} // namespace engine
