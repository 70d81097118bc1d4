#pragma once

#include "engine/primitives.h"

#include <array>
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

    private:
        // The arithmetic of one channel (float) or of the pair from channel index on (Float4).
        template <typename T>
        T run (std::size_t index, T x, float scatter, float jitter, float memoryLevel) noexcept;

        // The four draws that follow the generator state at state, kept in draws (draw k at
        // k * stride) and returned.
        template <typename T>
        static std::array<T, 4> drawAhead (const std::uint32_t* state, float* draws, std::size_t stride) noexcept;
    };

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline std::array<T, 4> ScatterTaps::drawAhead (const std::uint32_t* state, float* draws, std::size_t stride) noexcept
    {
        const auto next = nextFourBipolar<T> (state);
        for (std::size_t k = 0; k < 4; ++k)
            Lanes<T>::store (draws + k * stride, next[k]);
        return next;
    }

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T ScatterTaps::run (std::size_t index, T x, float scatter, float jitter, float memoryLevel) noexcept
    {
        using L = Lanes<T>;
        const auto lines = DelayLines<T>::at (buffers, writePos, index);
        auto* draws = upcoming.data() + index;
        const auto stride = buffers.size();

        // The line keeps only finite samples; a non-finite input still makes this sample's
        // result non-finite, and so 0, below.
        lines.put (finiteOrZero (x));

        const auto n = clamp01 (finiteOrZero (scatter));
        const auto p = clamp01 (finiteOrZero (jitter));
        const auto r = clamp01 (finiteOrZero (memoryLevel));

        // 240 ms with no scatter down to 28 ms at full scatter.
        const auto sr = (float) sampleRate;
        const auto base = (240.0f - 212.0f * n) * sr * 0.001f;
        const auto j = base * p * 0.95f;

        // Where a frame's taps read, from its write index and its four draws: the fourth decides
        // whether taps 1 and 3 read behind the write index or (their distance negated) ahead of it.
        const auto tapPositions = [=] (T at, const std::array<T, 4>& draw, T& p1, T& p2, T& p3) BRIMVALE_ALWAYS_INLINE
        {
            const auto ahead = greaterThan (splat<T> (2.0f * r - 1.0f), draw[3]);
            p1 = at - negateWhere (ahead, draw[0] * j + base);
            p2 = at - (draw[1] * j * 1.7f + 1.71f * base);
            p3 = at - negateWhere (ahead, draw[2] * j * 2.2f + 2.43f * base);
        };

        // Four draws every sample whatever the settings, so the sequence never depends on them.
        // They were made by the frame before; the generator steps past them now.
        const std::array<T, 4> drawn { L::load (draws), L::load (draws + stride), L::load (draws + 2 * stride), L::load (draws + 3 * stride) };
        auto generator = L::load (&rng[index]);
        skipDraws<4> (generator);
        L::store (&rng[index], generator);

        T p1, p2, p3, tap1, tap2, tap3;
        tapPositions (lines.writeIndex(), drawn, p1, p2, p3);
        lines.read (p1, p2, p3, tap1, tap2, tap3);
        lines.advance (bufferLength);

        // The taps land anywhere in the line, so each read would wait on memory. The next frame's
        // draws are already fixed by the generator's state: make them now and start fetching where
        // they will most likely read (the settings barely move in one sample), while the rest of
        // this frame runs.
        tapPositions (lines.writeIndex(), drawAhead<T> (&rng[index], draws, stride), p1, p2, p3);
        lines.prefetch (p1, p2, p3);

        // The taps' share of the output: with the memory level and the scatter each limited to
        // 0..1 above, it stays within 0..0.58, and the direct signal keeps at least 0.42.
        const auto m = 0.1f * r + 0.48f * n;

        return finiteOrZero ((1.0f - m) * x + m * ((tap1 + tap2 + tap3) / 3.0f));
    }

    BRIMVALE_ALWAYS_INLINE inline float ScatterTaps::process (int channel, float x, float scatter, float jitter, float memoryLevel) noexcept
    {
        if (! isValidChannel (channel, buffers.size()))
            return x;

        return run ((std::size_t) channel, x, scatter, jitter, memoryLevel);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 ScatterTaps::processPair (int first, Float4 x, float scatter, float jitter, float memoryLevel) noexcept
    {
        if (! isValidPair (first, buffers.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, scatter, jitter, memoryLevel); });

        return keepTwo (run ((std::size_t) first, x, scatter, jitter, memoryLevel));
    }
} // namespace engine
