#pragma once

#include "engine/primitives.h"

#include <algorithm>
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

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x, float scatter, float jitter, float memoryLevel) noexcept;

        double sampleRate = 44100.0;
        int bufferLength = 1;
        std::vector<std::vector<float>> buffers;
        std::vector<int> writePos;
        std::vector<std::uint32_t> rng;
    };

    BRIMVALE_ALWAYS_INLINE inline float ScatterTaps::process (int channel, float x, float scatter, float jitter, float memoryLevel) noexcept
    {
        if (! isValidChannel (channel, buffers.size()))
            return x;

        const auto index = (std::size_t) channel;
        auto& line = buffers[index];
        auto& write = writePos[index];
        auto& state = rng[index];
        const auto* samples = line.data();
        const auto length = (int) line.size();

        // The line keeps only finite samples; a non-finite input still makes this sample's
        // result non-finite, and so 0, below.
        line[(std::size_t) write] = finiteOrZero (x);

        const auto n = clamp01 (finiteOrZero (scatter));
        const auto p = clamp01 (finiteOrZero (jitter));
        const auto r = clamp01 (finiteOrZero (memoryLevel));

        // 240 ms with no scatter down to 28 ms at full scatter.
        const auto sr = (float) sampleRate;
        const auto base = (240.0f - 212.0f * n) * sr * 0.001f;
        const auto j = base * p * 0.95f;

        // Four draws every sample whatever the settings, so the sequence never depends on them.
        const auto r1 = randomBipolar (state);
        const auto r2 = randomBipolar (state);
        const auto r3 = randomBipolar (state);
        const auto r4 = randomBipolar (state);

        const auto d1 = r1 * j + base;
        const auto d2 = r2 * j * 1.7f + 1.71f * base;
        const auto d3 = r3 * j * 2.2f + 2.43f * base;

        const auto sign = (2.0f * r - 1.0f) > r4 ? -1.0f : 1.0f;

        const auto w = (float) write;
        const auto taps = readLinear (samples, length, Float4::of (w - sign * d1, w - d2, w - sign * d3, 0.0f));
        const auto tap1 = taps.lane (0);
        const auto tap2 = taps.lane (1);
        const auto tap3 = taps.lane (2);

        write = write + 1 < bufferLength ? write + 1 : 0;

        // The taps land anywhere in the line, so each read would wait on memory. The next frame's
        // draws are already fixed by the generator's state: start fetching where they will most
        // likely read (the settings barely move in one sample), while the rest of this frame runs.
        {
            auto peek = nextRandomState (nextRandomState (nextRandomState (nextRandomState (state))));
            const auto n1 = randomBipolar (peek);
            const auto n2 = randomBipolar (peek);
            const auto n3 = randomBipolar (peek);
            const auto n4 = randomBipolar (peek);
            const auto nextSign = (2.0f * r - 1.0f) > n4 ? -1.0f : 1.0f;
            const auto nextW = (float) write + 1.0f;
            prefetchLinear (samples, length, nextW - nextSign * (n1 * j + base));
            prefetchLinear (samples, length, nextW - (n2 * j * 1.7f + 1.71f * base));
            prefetchLinear (samples, length, nextW - nextSign * (n3 * j * 2.2f + 2.43f * base));
        }

        auto m = 0.1f * r + 0.48f * n;
        m = m < 0.0f ? 0.0f : std::min (0.62f, m);

        return finiteOrZero ((1.0f - m) * x + m * ((tap1 + tap2 + tap3) / 3.0f));
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 ScatterTaps::processPair (int first, Float4 x, float scatter, float jitter, float memoryLevel) noexcept
    {
        const auto left = process (first, x.lane (0), scatter, jitter, memoryLevel);
        const auto right = process (first + 1, x.lane (1), scatter, jitter, memoryLevel);
        return Float4::of (left, right, 0.0f, 0.0f);
    }
} // namespace engine
