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
        bufferLength = (int) std::ceil (4.25 * sampleRate) + 8;

        const auto channels = (std::size_t) usableChannelCount (numChannels);
        buffers.resize (channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);
        writePos.assign (channels, 0);

        reset();
    }

    void MemoryDelay::setTargets (float delayMs, float newLevel) noexcept
    {
        const auto sr = (float) sampleRate;
        const auto d = sr * finiteOrZero (delayMs) * 0.001f;
        const auto longest = (float) (bufferLength - 4);
        delaySamples = d < 1.0f ? 1.0f : std::min (longest, d);

        // The window period is three quarters of the delay, kept between 0.1 s and 2 s.
        const auto lo = (float) (0.1 * sampleRate);
        const auto hi = (float) (2.0 * sampleRate);
        const auto c = 0.75f * delaySamples;
        period = lo > c ? lo : std::min (hi, c);

        level = clamp01 (finiteOrZero (newLevel));

        if (phase >= period)
            phase = std::fmod (phase, period);
    }

    void MemoryDelay::reset() noexcept
    {
        for (auto& line : buffers)
            std::fill (line.begin(), line.end(), 0.0f);
        std::fill (writePos.begin(), writePos.end(), 0);
        phase = 0.0f;
    }
} // namespace engine
