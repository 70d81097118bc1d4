#pragma once

#include <vector>

namespace engine
{
    // The windowed memory: each channel's input plus its feedback goes into a line of about 4.25 s.
    // Two taps half a window apart each hold one point of the line for a whole window period under
    // a half-sine window, then jump on by one period, so the output is a steady cross-fade between
    // held moments of the past rather than a moving delayed copy.
    struct MemoryDelay
    {
        void prepare (double newSampleRate, int numChannels);

        // Once per sample frame, before any channel: the delay in milliseconds and the output level.
        void setTargets (float delayMs, float newLevel) noexcept;

        // Once per channel per sample frame. A channel that was not prepared gives 0.
        float process (int channel, float x, float feedback) noexcept;

        // Once per sample frame, after every channel.
        void advance() noexcept;

        // Zeroes every line, every write index and the window phase.
        void reset() noexcept;

        double sampleRate = 44100.0;
        int bufferLength = 1;
        float phase = 0.0f;
        float delaySamples = 1.0f;
        float period = 4410.0f;
        float level = 1.0f;
        std::vector<std::vector<float>> buffers;
        std::vector<int> writePos;
    };
} // namespace engine
