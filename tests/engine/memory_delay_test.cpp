/*
 * Checks MemoryDelay, a per-channel line that stores input plus feedback through a soft clip and
 * reads it back through taps that each hold one point of the line for a window, cross-fading
 * between them. prepare sizes the line from the rate, and setTargets sets the delay time and a
 * level and derives the window period. process handles one channel's sample, and advance moves the
 * shared write position and phase once per frame. The tests pin sizes, periods, responses,
 * clamping, odd rates, re-preparation and allocation-free processing.
 */
#include "engine/memory_delay.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using engine::MemoryDelay;

namespace
{
    // Level 1, so outputs read the stored, soft-clipped input unscaled.
    MemoryDelay makeDelay (double rate, int channels, float delayMs)
    {
        MemoryDelay delay;
        delay.prepare (rate, channels);
        delay.setTargets (delayMs, 1.0f);
        return delay;
    }

    // One sample frame of a single channel, as the frame drives it.
    float step (MemoryDelay& delay, float x)
    {
        const auto y = delay.process (0, x, 0.0f);
        delay.advance();
        return y;
    }
} // namespace

TEST (MemoryDelayTest, LineLengthDelayAndWindowPeriodFollowRateAndTime)
{
    MemoryDelay delay;
    delay.prepare (44100.0, 2);
    EXPECT_EQ (delay.bufferLength, 187433); // ceil (4.25 s) + 8
    delay.prepare (48000.0, 2);
    EXPECT_EQ (delay.bufferLength, 204008);

    struct Case
    {
        double rate;
        float ms, delaySamples, period;
    };
    // delaySamples is the time in samples, at least 1 and at most the line length less 4 (187433 -
    // 4 = 187429). The period is three quarters of it, held between 0.1 s and 2 s: 50 ms gives
    // 2205 samples, whose 1653.75 lifts to 4410.
    const Case cases[] = {
        { 44100.0, 50.0f, 2205.0f, 4410.0f }, // 0.1 s window floor
        { 44100.0, 550.0f, 24255.002f, 18191.252f }, // three quarters of the delay
        { 44100.0, 4000.0f, 176400.016f, 88200.0f }, // 2 s window ceiling
        { 44100.0, 10000.0f, 187429.0f, 88200.0f }, // limited to the line
        { 44100.0, 0.0f, 1.0f, 4410.0f },
        { 44100.0, -30.0f, 1.0f, 4410.0f },
        { 48000.0, 400.0f, 19200.0f, 14400.0f },
    };
    for (const auto& c : cases)
    {
        auto d = makeDelay (c.rate, 2, c.ms);
        EXPECT_FLOAT_EQ (d.delaySamples, c.delaySamples) << c.rate << " Hz, " << c.ms << " ms";
        EXPECT_FLOAT_EQ (d.period, c.period) << c.rate << " Hz, " << c.ms << " ms";
    }
}

TEST (MemoryDelayTest, StepResponseIsSilentThenCrossFadesToAPlateau)
{
    // 400 ms at 48 kHz: delay 19200, window 14400. Tap B's first held point (2400) is written
    // before its window opens at 7200; tap A's first held point lies in the unwritten old part,
    // its second (9600) is held from 14400 on.
    auto delay = makeDelay (48000.0, 1, 400.0f);
    // A constant 0.5 through the 0.98 * tanh (x / 0.98) soft clip with no feedback, which is what
    // each held point stores.
    const auto stored = 0.98f * std::tanh (0.5f / 0.98f);
    // The windows always sum to at least 1, so the 0.0001 guard costs at most 0.01 %.
    const auto lowestPlateau = stored * 0.9998f;

    // Five windows: silent through 7200, rising while only tap B is open, then at the plateau from
    // 14400 on.
    for (int n = 0; n < 14400 * 5; ++n)
    {
        const auto y = step (delay, 0.5f);
        if (n <= 7200)
            ASSERT_EQ (y, 0.0f) << n;
        else if (n < 14400)
            ASSERT_TRUE (y > 0.0f && y < lowestPlateau) << n << ": " << y;
        else
            ASSERT_TRUE (y >= lowestPlateau && y <= stored) << n << ": " << y;
    }
}

TEST (MemoryDelayTest, HoldsPointsOfTheLineRatherThanReadingAMovingCopy)
{
    // With a 400 ms delay at 48 kHz the taps hold the points 2400 + k * 7200. An impulse on one of
    // them is heard for a whole window; an impulse anywhere else never reaches the output.
    struct Case
    {
        int impulseFrame;
        bool heard;
    };
    // 2400 and 9600 are held points; 2401 and 2410 sit just past one and 5000 between two, so none
    // of those three may ever be read.
    const Case cases[] = { { 2400, true }, { 9600, true }, { 2401, false }, { 2410, false }, { 5000, false } };

    for (const auto& c : cases)
    {
        auto delay = makeDelay (48000.0, 1, 400.0f);
        int nonZero = 0;
        for (int n = 0; n < 96000; ++n)
            if (step (delay, n == c.impulseFrame ? 1.0f : 0.0f) != 0.0f)
                ++nonZero;

        if (c.heard)
            EXPECT_GT (nonZero, 14000) << c.impulseFrame; // about one window of 14400
        else
            EXPECT_EQ (nonZero, 0) << c.impulseFrame;
    }
}

TEST (MemoryDelayTest, ShrinkingTheWindowFoldsThePhase)
{
    auto delay = makeDelay (44100.0, 1, 4000.0f);
    for (int n = 0; n < 50000; ++n)
        delay.advance();
    // 50000 advances stay under the 88200 period of a 4 s delay, so the phase has not wrapped yet.
    EXPECT_EQ (delay.phase, 50000.0f);

    delay.setTargets (50.0f, 1.0f);
    // The new 4410 period is shorter than the phase, so setTargets folds it to 50000 - 11 * 4410 =
    // 1490.
    EXPECT_EQ (delay.phase, std::fmod (50000.0f, 4410.0f));

    for (int n = 0; n < 10000; ++n)
    {
        delay.advance();
        ASSERT_LT (delay.phase, delay.period);
    }
}

TEST (MemoryDelayTest, FeedbackAndLevelScaleWhatIsStored)
{
    // Input and feedback are summed before the soft clip; non-finite parts count as 0.
    struct Case
    {
        float x, feedback, level, expectedStored;
    };
    // 0.25 + 0.25 sums to 0.5; NaN feedback and an infinite input each count as 0; level 0.5
    // halves, level 3 is held at 1 and -1 at 0; 1e30 drives the clip to its 0.98 ceiling.
    const Case cases[] = {
        { 0.25f, 0.25f, 1.0f, 0.98f * std::tanh (0.5f / 0.98f) },
        { 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.98f * std::tanh (0.5f / 0.98f) },
        { std::numeric_limits<float>::infinity(), 0.5f, 1.0f, 0.98f * std::tanh (0.5f / 0.98f) },
        { 0.5f, 0.0f, 0.5f, 0.5f * 0.98f * std::tanh (0.5f / 0.98f) },
        { 0.5f, 0.0f, 3.0f, 0.98f * std::tanh (0.5f / 0.98f) },
        { 0.5f, 0.0f, -1.0f, 0.0f },
        { 1.0e30f, 0.0f, 1.0f, 0.98f },
    };
    for (const auto& c : cases)
    {
        MemoryDelay delay;
        delay.prepare (48000.0, 1);
        delay.setTargets (400.0f, c.level);
        float y = 0.0f;
        for (int n = 0; n < 14400 * 2; ++n)
        {
            y = delay.process (0, c.x, c.feedback);
            delay.advance();
        }
        // The relative part covers the window-sum guard; the added 1e-7 lets the level -1 row,
        // which expects 0, pass.
        EXPECT_NEAR (y, c.expectedStored, 2.0e-4f * c.expectedStored + 1.0e-7f) << c.x << ", " << c.feedback << ", " << c.level;
    }
}

TEST (MemoryDelayTest, ChannelOutsideThePreparedOnesGivesZeroAndTouchesNothing)
{
    auto delay = makeDelay (44100.0, 2, 300.0f);
    for (int n = 0; n < 1000; ++n)
    {
        delay.process (0, 0.3f, 0.1f);
        delay.process (1, -0.2f, 0.0f);
        delay.advance();
    }
    // A whole copy of the line, so any write by a bad channel shows in writePos or the buffers.
    const auto before = delay;

    for (const auto channel : { -1, 2, 3, INT_MIN, INT_MAX })
    {
        EXPECT_EQ (delay.process (channel, 0.7f, 0.2f), 0.0f) << channel;
        EXPECT_EQ (delay.writePos, before.writePos) << channel;
        EXPECT_EQ (delay.buffers, before.buffers) << channel;
    }

    MemoryDelay unprepared;
    EXPECT_EQ (unprepared.process (0, 0.7f, 0.2f), 0.0f);
}

TEST (MemoryDelayTest, NonsenseSampleRatesStillGiveAWorkingLine)
{
    // Zero, negative, NaN, infinite and tiny rates, a rate of 3, and one far above range must
    // still give a line between 4 s at 8 kHz and 5 s at 384 kHz, a period of at least 1 and finite
    // output.
    for (const auto rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e-300, 3.0, 1.0e12 })
    {
        auto delay = makeDelay (rate, 1, 20.0f);
        EXPECT_GE (delay.bufferLength, 8000 * 4) << rate;
        EXPECT_LE (delay.bufferLength, 384000 * 5) << rate;
        EXPECT_GE (delay.period, 1.0f) << rate;
        EXPECT_TRUE (std::isfinite (delay.delaySamples)) << rate;

        float loudest = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            const auto y = step (delay, 0.5f);
            ASSERT_TRUE (std::isfinite (y)) << rate;
            loudest = std::max (loudest, y);
        }
        EXPECT_GT (loudest, 0.0f) << rate;
    }
}

TEST (MemoryDelayTest, PreparingAgainRestartsFromSilence)
{
    auto delay = makeDelay (44100.0, 1, 120.0f);
    std::vector<float> first, second;
    for (int n = 0; n < 20000; ++n)
        first.push_back (step (delay, std::sin ((float) n * 0.01f)));

    // The same targets are set again, so only state left from the first run could make the second
    // differ.
    delay.prepare (44100.0, 1);
    delay.setTargets (120.0f, 1.0f);
    EXPECT_EQ (delay.phase, 0.0f);
    for (int n = 0; n < 20000; ++n)
        second.push_back (step (delay, std::sin ((float) n * 0.01f)));

    EXPECT_EQ (first, second);
}

TEST (MemoryDelayTest, ProcessingAllocatesNothing)
{
    MemoryDelay delay;
    delay.prepare (48000.0, 2);

    ScopedAllocationCounter counter;
    for (int n = 0; n < 4096; ++n)
    {
        delay.setTargets (200.0f + (float) n * 0.1f, 0.8f);
        delay.process (0, 0.5f, 0.1f);
        delay.process (1, -0.5f, 0.1f);
        // Channel 5 lies outside the two prepared channels, and the delay time changes every
        // frame, so both paths run under the counter too.
        delay.process (5, 0.5f, 0.1f);
        delay.advance();
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
