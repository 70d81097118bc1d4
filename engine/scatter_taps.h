#pragma once

#include <cstdint>
#include <vector>

namespace engine
{
    // Three randomly jittered taps over a line of about 1.1 s, mixed back into the memory output.
    // Per sample a draw decides whether the first and third taps read behind the write index or
    // ahead of it, in the oldest part of the line; the higher the memory level, the more often.
    struct ScatterTaps
    {
        void prepare (double newSampleRate, int numChannels);

        // Once per channel per sample frame. A channel that was not prepared passes x unchanged.
        float process (int channel, float x, float scatter, float jitter, float memoryLevel) noexcept;

        double sampleRate = 44100.0;
        int bufferLength = 1;
        std::vector<std::vector<float>> buffers;
        std::vector<int> writePos;
        std::vector<std::uint32_t> rng;
    };
} // namespace engine
