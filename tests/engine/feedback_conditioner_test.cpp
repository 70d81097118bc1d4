/*
 * Tests for engine::FeedbackConditioner. For each sample and channel, process takes the input with
 * a gain, a low-pass cutoff in Hz and a weight, and get returns the one sample it holds for that
 * channel. Each test prepares its own conditioner with a rate and channel count before it calls
 * anything else. The tests check four things: the held sample stays finite and within a fixed
 * bound whatever arrives, gains above 0.98 act exactly like 0.98, and a quiet sine's level matches
 * a filter model built from sine_measure. They also check that out-of-range channels and nonsense
 * rates do no harm, and that processing allocates nothing.
 */
#include "engine/feedback_conditioner.h"

#include "engine/primitives.h"
#include "support/allocation_counter.h"
#include "support/sine_measure.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using engine::FeedbackConditioner;

TEST (FeedbackConditionerTest, HeldSampleNeverExceedsTheLoopBoundWhateverComesIn)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto huge = std::numeric_limits<float>::max();
    // The product is about 0.9408, and no held sample may exceed it in magnitude; 0.98 is the same
    // gain ceiling that GainAboveTheCeilingActsAsTheCeiling checks.
    const auto bound = 0.98f * 0.96f;

    // The list covers gains below, at and far above the ceiling, the largest finite float, both
    // infinities, NaN and a negative value.
    for (const auto gain : { 0.5f, 0.98f, 1.0f, 50.0f, 1.0e9f, huge, inf, -inf, nan, -1.0f })
    {
        FeedbackConditioner conditioner;
        conditioner.prepare (44100.0, 2);
        float largest = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            // A loud square wave broken up by every kind of nonsense sample.
            float y = (n / 50) % 2 == 0 ? 1.0e6f : -1.0e6f;
            // Multiples of 97 are checked first, so a sample that is also a multiple of 89 or 83
            // becomes an infinity; n = 0, for example, gives +inf.
            if (n % 97 == 0)
                y = n % 2 == 0 ? inf : -inf;
            else if (n % 89 == 0)
                y = nan;
            else if (n % 83 == 0)
                y = n % 2 == 0 ? huge : -huge;

            // The filter arguments are hostile too: the cutoff is NaN on every 61st sample and the
            // weight is infinite on every 59th.
            conditioner.process (0, y, gain, n % 61 == 0 ? nan : 8000.0f, n % 59 == 0 ? inf : 1.0f);
            const auto held = conditioner.get (0);
            ASSERT_TRUE (std::isfinite (held)) << gain << ", " << n;
            ASSERT_LE (std::abs (held), bound) << gain << ", " << n;
            largest = std::max (largest, std::abs (held));
        }

        // Gains at or above 0.98 drive the held sample right up to the bound; non-finite and
        // negative gains mean no feedback.
        if (gain >= 0.98f && std::isfinite (gain))
        {
            // 0.99 of the bound is about 0.931, so clamping far below the bound would fail here.
            EXPECT_GT (largest, 0.99f * bound) << gain;
        }
        else if (! (gain > 0.0f) || ! std::isfinite (gain))
        {
            // A gain of 0.5 falls into neither branch and is held only to the bound. The test has
            // NaN and -1 fail gain > 0, and ±inf fail the finiteness test, so all four must hold
            // exactly zero.
            EXPECT_EQ (largest, 0.0f) << gain;
        }
    }
}

TEST (FeedbackConditionerTest, GainAboveTheCeilingActsAsTheCeiling)
{
    FeedbackConditioner atCeiling, above;
    atCeiling.prepare (48000.0, 1);
    above.prepare (48000.0, 1);
    for (int n = 0; n < 5000; ++n)
    {
        const auto x = 0.8f * std::sin ((float) n * 0.02f);
        atCeiling.process (0, x, 0.98f, 6000.0f, 0.5f);
        // Equality is exact on every sample, so a gain of 7 must give the same bits as 0.98, not
        // merely the same level.
        above.process (0, x, 7.0f, 6000.0f, 0.5f);
        ASSERT_EQ (atCeiling.get (0), above.get (0)) << n;
    }
}

TEST (FeedbackConditionerTest, QuietSineGainFollowsTheFilterAndFeedbackAmount)
{
    // Below the soft clip's knee the path is 1.12 x gain x (blocker, lift, low-pass).
    struct Case
    {
        // The fifth argument to process is the weight. The expected lift is 0.26 for weights 1 and
        // 3 and 0.13 for 0.5, so weights above 1 are expected to give no more lift than 1.
        float cutoff, weight, gain;
        double frequency, liftAmount;
    };
    const Case cases[] = {
        { 2000.0f, 0.0f, 0.5f, 200.0, 0.0 },
        { 2000.0f, 0.0f, 0.5f, 2000.0, 0.0 },
        { 2000.0f, 0.0f, 0.9f, 10000.0, 0.0 },
        { 2000.0f, 1.0f, 0.5f, 80.0, 0.26 },
        { 2000.0f, 3.0f, 0.5f, 80.0, 0.26 },
        { 2000.0f, 0.5f, 0.5f, 80.0, 0.13 },
        { 30000.0f, 0.0f, 0.5f, 15000.0, 0.0 }, // cutoff lowered to 0.45 of the rate
    };
    const double rate = 44100.0;
    const auto sr = (float) rate;

    for (const auto& c : cases)
    {
        FeedbackConditioner conditioner;
        conditioner.prepare (rate, 1);
        const auto measured = sine_measure::gainDb ([&] (float x)
            {
                conditioner.process (0, x, c.gain, c.cutoff, c.weight);
                return conditioner.get (0); },
            rate,
            c.frequency,
            1.0,
            1.0,
            0.001f);

        // For gain 0.5 the first term is 20·log10(0.56), about −5.04 dB. The filter term uses
        // corners of 38 Hz and 180 Hz and the cutoff capped at 19845 Hz, which is 0.45 × 44100, so
        // the 30 kHz case is measured against 19845 Hz.
        const auto expected = 20.0 * std::log10 (1.12 * c.gain)
            + sine_measure::colourFilterGainDb (engine::onePoleCoefficient (38.0f, sr),
                engine::onePoleCoefficient (180.0f, sr),
                c.liftAmount,
                engine::onePoleCoefficient (std::min (c.cutoff, 19845.0f), sr),
                rate,
                c.frequency);
        EXPECT_NEAR (measured, expected, 0.05) << "cutoff " << c.cutoff << ", weight " << c.weight << ", at " << c.frequency;
    }
}

TEST (FeedbackConditionerTest, HoldsOneSampleAndIgnoresOtherChannels)
{
    FeedbackConditioner conditioner;
    conditioner.prepare (44100.0, 2);
    // A freshly prepared conditioner holds zero on every channel.
    EXPECT_EQ (conditioner.get (0), 0.0f);

    conditioner.process (1, 0.5f, 0.9f, 20000.0f, 0.0f);
    const auto held = conditioner.get (1);
    EXPECT_GT (held, 0.0f);
    EXPECT_EQ (conditioner.get (0), 0.0f);

    // The copy keeps the state before the out-of-range calls, so each of those calls can be shown
    // to leave the stored samples and filter state unchanged.
    const auto before = conditioner;
    // With two channels prepared, each of these indices is out of range, including the extremes
    // where arithmetic on the index could overflow.
    for (const auto channel : { -1, 2, INT_MIN, INT_MAX })
    {
        conditioner.process (channel, 0.7f, 0.9f, 20000.0f, 1.0f);
        EXPECT_EQ (conditioner.get (channel), 0.0f) << channel;
        EXPECT_EQ (conditioner.stored, before.stored);
        EXPECT_EQ (conditioner.colour.lastIn, before.colour.lastIn);
        EXPECT_EQ (conditioner.colour.dc, before.colour.dc);
        EXPECT_EQ (conditioner.colour.lp, before.colour.lp);
        EXPECT_EQ (conditioner.colour.low, before.colour.low);
    }

    // The rates are zero, negative, NaN and absurdly high. The probe runs at odd.sampleRate, the
    // rate the conditioner kept after prepare, and the path must still pass a finite level above
    // −10 dB.
    for (const auto rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        FeedbackConditioner odd;
        odd.prepare (rate, 1);
        const auto gain = sine_measure::gainDb ([&] (float x)
            {
                odd.process (0, x, 0.5f, 20000.0f, 0.0f);
                return odd.get (0); },
            odd.sampleRate,
            440.0,
            0.2,
            0.2,
            0.01f);
        EXPECT_TRUE (std::isfinite (gain)) << rate;
        EXPECT_GT (gain, -10.0) << rate;
    }
}

TEST (FeedbackConditionerTest, ProcessingAllocatesNothing)
{
    FeedbackConditioner conditioner;
    conditioner.prepare (48000.0, 2);

    ScopedAllocationCounter counter;
    float sum = 0.0f;
    for (int n = 0; n < 4096; ++n)
    {
        // Channel 2 is beyond the two prepared channels, so its reads and writes exercise the
        // ignored path too; the sum must stay finite.
        sum += conditioner.get (0) + conditioner.get (1) + conditioner.get (2);
        conditioner.process (0, 0.5f, 0.7f, 3000.0f, 0.5f);
        conditioner.process (1, -0.5f, 0.7f, 3000.0f, 0.5f);
        conditioner.process (2, 0.5f, 0.7f, 3000.0f, 0.5f);
    }
    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}
