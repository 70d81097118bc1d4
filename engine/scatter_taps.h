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

        // The four draws of each channel's next frame, made one frame early for the prefetch and
        // kept: draw k of channel i at k * (number of channels) + i, so a pair's draws lie side by
        // side. Always the next four draws of rng.
        std::vector<float> upcoming;
    };

    BRIMVALE_ALWAYS_INLINE inline float ScatterTaps::process (int channel, float x, float scatter, float jitter, float memoryLevel) noexcept
    {
        if (! isValidChannel (channel, buffers.size()))
            return x;

        const auto index = (std::size_t) channel;
        auto& line = buffers[index];
        auto& write = writePos[index];
        auto& state = rng[index];
        auto* draws = upcoming.data() + index;
        const auto stride = buffers.size();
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
        // They were made by the frame before; the generator steps past them now.
        const auto r1 = draws[0];
        const auto r2 = draws[stride];
        const auto r3 = draws[2 * stride];
        const auto r4 = draws[3 * stride];
        state = nextRandomState (nextRandomState (nextRandomState (nextRandomState (state))));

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
        // draws are already fixed by the generator's state: make them now and start fetching where
        // they will most likely read (the settings barely move in one sample), while the rest of
        // this frame runs.
        {
            auto peek = state;
            const auto n1 = draws[0] = randomBipolar (peek);
            const auto n2 = draws[stride] = randomBipolar (peek);
            const auto n3 = draws[2 * stride] = randomBipolar (peek);
            const auto n4 = draws[3 * stride] = randomBipolar (peek);
            const auto nextSign = (2.0f * r - 1.0f) > n4 ? -1.0f : 1.0f;
            const auto nextW = (float) write;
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
        if (! (first >= 0 && (std::size_t) first + 1 < buffers.size()))
        {
            const auto left = process (first, x.lane (0), scatter, jitter, memoryLevel);
            const auto right = process (first + 1, x.lane (1), scatter, jitter, memoryLevel);
            return Float4::of (left, right, 0.0f, 0.0f);
        }

        const auto index = (std::size_t) first;
        auto* left = buffers[index].data();
        auto* right = buffers[index + 1].data();
        const auto length = (int) buffers[index].size(); // every line has the same length
        auto& writeLeft = writePos[index];
        auto& writeRight = writePos[index + 1];
        auto* draws = upcoming.data() + index;
        const auto stride = buffers.size();
        const auto c = [] (float value)
        { return Float4::broadcast (value); };

        const auto stored = finiteOrZero (x);
        left[writeLeft] = stored.lane (0);
        right[writeRight] = stored.lane (1);

        const auto n = clamp01 (finiteOrZero (scatter));
        const auto p = clamp01 (finiteOrZero (jitter));
        const auto r = clamp01 (finiteOrZero (memoryLevel));

        const auto sr = (float) sampleRate;
        const auto base = (240.0f - 212.0f * n) * sr * 0.001f;
        const auto j = base * p * 0.95f;
        const auto threshold = c (2.0f * r - 1.0f);

        // Draws 1 and 2 of both channels in one register, 3 and 4 in another; the delays of taps 1
        // and 2 go together (times 1 exactly where the scalar code has no factor).
        const auto scale12 = Float4::of (1.0f, 1.0f, 1.7f, 1.7f);
        const auto offset12 = Float4::of (base, base, 1.71f * base, 1.71f * base);
        const auto r12 = joinLowHalves (Float4::loadTwo (draws), Float4::loadTwo (draws + stride));
        const auto r34 = joinLowHalves (Float4::loadTwo (draws + 2 * stride), Float4::loadTwo (draws + 3 * stride));
        const auto d12 = r12 * c (j) * scale12 + offset12;
        const auto d3 = r34 * c (j) * c (2.2f) + c (2.43f * base);

        // Where the scalar code multiplies by a sign of -1, the lanes flip the sign bit: the same
        // value exactly. Only taps 1 and 3 (lanes 0 and 1) turn.
        const auto ahead = lowHalf (greaterThan (threshold, highHalf (r34)));
        const auto w = Float4::of ((float) writeLeft, (float) writeRight, (float) writeLeft, (float) writeRight);
        const auto p3 = w - negateWhere (ahead, d3);

        // Taps 1 and 2 of both channels in one read, tap 3 in another.
        const auto taps12 = readLinear (left, right, length, w - negateWhere (ahead, d12));
        const auto taps3 = readLinearTwo (left, right, length, p3);

        writeLeft = writeLeft + 1 < bufferLength ? writeLeft + 1 : 0;
        writeRight = writeRight + 1 < bufferLength ? writeRight + 1 : 0;

        {
            // The generator ends four steps on, as the scalar code leaves it; the next frame's
            // draws are the four steps after that.
            auto generator = Random4::loadTwoTwice (rng.data() + index);
            generator.skip<4, 4, 5, 5>();
            generator.storeTwo (rng.data() + index);
            generator.skip<1, 1, 1, 1>();
            const auto n12 = generator.bipolarOfState();
            generator.skip<2, 2, 2, 2>();
            const auto n34 = generator.bipolarOfState();
            n12.storeTwo (draws);
            highHalf (n12).storeTwo (draws + stride);
            n34.storeTwo (draws + 2 * stride);
            highHalf (n34).storeTwo (draws + 3 * stride);

            const auto nextAhead = lowHalf (greaterThan (threshold, highHalf (n34)));
            const auto nextW = Float4::of ((float) writeLeft, (float) writeRight, (float) writeLeft, (float) writeRight);
            const auto q3 = nextW - negateWhere (nextAhead, n34 * c (j) * c (2.2f) + c (2.43f * base));
            prefetchLinear (left, right, length, nextW - negateWhere (nextAhead, n12 * c (j) * scale12 + offset12));
            prefetchLinear (left, right, length, joinLowHalves (q3, q3));
        }

        auto m = 0.1f * r + 0.48f * n;
        m = m < 0.0f ? 0.0f : std::min (0.62f, m);

        const auto sum = lowHalf (taps12) + highHalf (taps12) + taps3;
        return lowHalf (finiteOrZero (c (1.0f - m) * x + c (m) * (sum / c (3.0f))));
    }
} // namespace engine
