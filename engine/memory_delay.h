#pragma once

#include "engine/primitives.h"

#include <algorithm>
#include <limits>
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

        // What setTargets does to the window phase alone, for a frame whose delay and level are
        // the ones already set: a run of frames at rest sets them once, then only keeps the phase
        // inside the period.
        void keepPhaseInPeriod() noexcept;

        // Once per channel per sample frame. A channel that was not prepared gives 0.
        float process (int channel, float x, float feedback) noexcept;

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x, Float4 feedback) noexcept;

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

    private:
        // The windows of the two taps at the phases a and b of this frame.
        void updateWindows (float a, float b) noexcept;

        float windowPhase = std::numeric_limits<float>::quiet_NaN();
        float windowPeriod = 0.0f;
        float windowA = 0.0f;
        float windowB = 0.0f;
    };

    BRIMVALE_ALWAYS_INLINE inline void MemoryDelay::setTargets (float delayMs, float newLevel) noexcept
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

        keepPhaseInPeriod();
    }

    BRIMVALE_ALWAYS_INLINE inline void MemoryDelay::keepPhaseInPeriod() noexcept
    {
        if (phase >= period)
            phase = std::fmod (phase, period);
    }

    BRIMVALE_ALWAYS_INLINE inline void MemoryDelay::updateWindows (float a, float b) noexcept
    {
        // Every channel of a sample frame shares the window phase, so the windows are worked out
        // once per frame.
        if (! (a == windowPhase && period == windowPeriod))
        {
            const auto span = std::max (period, 1.0f);
            const auto windows = fastSin (Float4::of (a * pi / span, b * pi / span, 0.0f, 0.0f));
            windowA = windows.lane (0);
            windowB = windows.lane (1);
            windowPhase = a;
            windowPeriod = period;
        }
    }

    BRIMVALE_ALWAYS_INLINE inline float MemoryDelay::process (int channel, float x, float feedback) noexcept
    {
        if (! isValidChannel (channel, buffers.size()))
            return 0.0f;

        auto& line = buffers[(std::size_t) channel];
        auto& write = writePos[(std::size_t) channel];

        const auto s = finiteOrZero (finiteOrZero (feedback) + finiteOrZero (x));
        line[(std::size_t) write] = 0.98f * fastTanh (s / 0.98f);

        const auto a = phase;
        auto b = 0.5f * period + phase;
        if (b >= period)
            b -= period;

        updateWindows (a, b);
        const auto wA = windowA;
        const auto wB = windowB;

        // While the delay holds still, writePos - phase is constant within a window, so each tap
        // stays on one point of the line until its phase wraps.
        const auto base = (float) write - delaySamples;
        const auto* samples = line.data();
        const auto length = (int) line.size();
        const auto taps = readLinear (samples, length, Float4::of (base + (period - a), base + (period - b), 0.0f, 0.0f));
        const auto tapA = taps.lane (0);
        const auto tapB = taps.lane (1);

        write = write + 1 < bufferLength ? write + 1 : 0;

        return finiteOrZero ((tapB * wB + tapA * wA) / (wB + wA + 0.0001f) * level);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 MemoryDelay::processPair (int first, Float4 x, Float4 feedback) noexcept
    {
        if (! (first >= 0 && (std::size_t) first + 1 < buffers.size()))
        {
            const auto left = process (first, x.lane (0), feedback.lane (0));
            const auto right = process (first + 1, x.lane (1), feedback.lane (1));
            return Float4::of (left, right, 0.0f, 0.0f);
        }

        const auto index = (std::size_t) first;
        auto* left = buffers[index].data();
        auto* right = buffers[index + 1].data();
        const auto length = (int) buffers[index].size(); // every line has the same length
        auto& writeLeft = writePos[index];
        auto& writeRight = writePos[index + 1];
        const auto c = [] (float value)
        { return Float4::broadcast (value); };

        // The other lanes are cleared so that they never send the soft clip down its slow path.
        const auto s = lowHalf (finiteOrZero (finiteOrZero (feedback) + finiteOrZero (x)));
        const auto stored = c (0.98f) * fastTanh (s / c (0.98f));
        left[writeLeft] = stored.lane (0);
        right[writeRight] = stored.lane (1);

        const auto a = phase;
        auto b = 0.5f * period + phase;
        if (b >= period)
            b -= period;
        updateWindows (a, b);

        // Tap A of both channels in lanes 0 and 1, tap B in lanes 2 and 3.
        const auto base = Float4::of ((float) writeLeft, (float) writeRight, 0.0f, 0.0f) - c (delaySamples);
        const auto taps = readLinear (left, right, length, joinLowHalves (base + c (period - a), base + c (period - b)));
        const auto tapA = lowHalf (taps);
        const auto tapB = highHalf (taps);

        writeLeft = writeLeft + 1 < bufferLength ? writeLeft + 1 : 0;
        writeRight = writeRight + 1 < bufferLength ? writeRight + 1 : 0;

        const auto wA = c (windowA);
        const auto wB = c (windowB);
        return finiteOrZero ((tapB * wB + tapA * wA) / c (windowB + windowA + 0.0001f) * c (level));
    }

    inline void MemoryDelay::advance() noexcept
    {
        phase = phase + 1.0f;
        if (phase >= period)
            phase = phase - period;
    }
} // namespace engine
