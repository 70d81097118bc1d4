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
        // The arithmetic of one channel (float) or of the pair from channel ch on (Float4).
        template <typename T>
        T run (std::size_t ch, T x, T feedback) noexcept;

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

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T MemoryDelay::run (std::size_t ch, T x, T feedback) noexcept
    {
        const auto lines = DelayLines<T>::at (buffers, writePos, ch);
        lines.put (softLimit (finiteOrZero (finiteOrZero (feedback) + finiteOrZero (x)), 0.98f));

        const auto a = phase;
        auto b = 0.5f * period + phase;
        if (b >= period)
            b -= period;
        updateWindows (a, b);

        // While the delay holds still, writePos - phase is constant within a window, so each tap
        // stays on one point of the line until its phase wraps.
        const auto base = lines.writeIndex() - delaySamples;
        T tapA, tapB;
        lines.read (base + (period - a), base + (period - b), tapA, tapB);
        lines.advance (bufferLength);

        return finiteOrZero ((tapB * windowB + tapA * windowA) / (windowB + windowA + 0.0001f) * level);
    }

    BRIMVALE_ALWAYS_INLINE inline float MemoryDelay::process (int channel, float x, float feedback) noexcept
    {
        if (! isValidChannel (channel, buffers.size()))
            return 0.0f;

        return run ((std::size_t) channel, x, feedback);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 MemoryDelay::processPair (int first, Float4 x, Float4 feedback) noexcept
    {
        if (! isValidPair (first, buffers.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, feedback.lane (channel == first ? 0 : 1)); });

        // The other lanes are cleared so that they never send the soft clip down its slow path.
        return run ((std::size_t) first, lowHalf (x), lowHalf (feedback));
    }

    inline void MemoryDelay::advance() noexcept
    {
        phase = phase + 1.0f;
        if (phase >= period)
            phase = phase - period;
    }
} // namespace engine
