/*
 * Tests engine::ToneFilter, a per-channel filter run one sample at a time with a cutoff and a
 * weight. Measured sine gains are compared with sine_measure::colourFilterGainDb. That reference
 * is built from one-pole coefficients at 42 Hz and 260 Hz, a lift share derived from the weight,
 * and the cutoff limited as the filter limits it. Other tests pin the exact cutoff limits by
 * comparing two filters sample for sample. They also guard against bad channels, non-finite
 * samples and nonsense rates, and forbid allocation while processing.
 */
#include "engine/tone_filter.h"

#include "engine/primitives.h"
#include "support/allocation_counter.h"
#include "support/sine_measure.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using engine::ToneFilter;

TEST (ToneFilterTest, SineGainMatchesBlockerLiftAndLowPass)
{
    struct Case
    {
        double rate;
        float cutoff, weight;
        double frequency;
        double liftAmount; // share of the low band added
    };
    // The lift share follows 0.36 × weight held within 0 to 0.36: weight 0.5 gives 0.18, 4 gives
    // 0.36 and −2 gives 0.
    const Case cases[] = {
        { 48000.0, 1000.0f, 0.0f, 100.0, 0.0 },
        { 48000.0, 1000.0f, 0.0f, 1000.0, 0.0 },
        { 48000.0, 1000.0f, 0.0f, 8000.0, 0.0 },
        { 48000.0, 1000.0f, 0.0f, 20.0, 0.0 },
        { 48000.0, 1000.0f, 1.0f, 100.0, 0.36 },
        { 48000.0, 1000.0f, 1.0f, 60.0, 0.36 },
        { 48000.0, 1000.0f, 0.5f, 100.0, 0.18 },
        { 48000.0, 1000.0f, 4.0f, 100.0, 0.36 },
        { 48000.0, 1000.0f, -2.0f, 100.0, 0.0 },
        { 44100.0, 5000.0f, 1.0f, 3000.0, 0.36 },
        { 44100.0, 5.0f, 0.0f, 50.0, 0.0 }, // cutoff raised to 10 Hz
    };

    for (const auto& c : cases)
    {
        ToneFilter filter;
        filter.prepare (c.rate, 1);
        // Each case uses a new one-channel filter, and the lambda lets gainDb drive it one sample
        // at a time at the case's rate and frequency.
        const auto measured = sine_measure::gainDb ([&] (float x)
            { return filter.process (0, x, c.cutoff, c.weight); },
            c.rate,
            c.frequency);

        const auto sr = (float) c.rate;
        // The reference cutoff is raised to at least 10 Hz as the filter does, so the 5 Hz case is
        // compared with a 10 Hz low-pass.
        const auto expected = sine_measure::colourFilterGainDb (engine::onePoleCoefficient (42.0f, sr),
            engine::onePoleCoefficient (260.0f, sr),
            c.liftAmount,
            engine::onePoleCoefficient (std::max (c.cutoff, 10.0f), sr),
            c.rate,
            c.frequency);
        // A 0.05 dB tolerance leaves room only for measurement error, not for a different filter
        // shape.
        EXPECT_NEAR (measured, expected, 0.05) << c.rate << " Hz, cutoff " << c.cutoff << ", weight " << c.weight << ", at " << c.frequency;
    }

    // Plain anchors: the blocker removes almost nothing at 100 Hz, the low-pass is about 3 dB
    // down at its cutoff, and full weight lifts 100 Hz by close to 0.36 of it.
    ToneFilter plain, heavy;
    plain.prepare (48000.0, 1);
    heavy.prepare (48000.0, 1);
    // At 48 kHz a 20000 Hz cutoff is below 0.45 × 48000 = 21600, so it passes unchanged and the
    // low-pass barely touches 100 Hz.
    const auto at100 = sine_measure::gainDb ([&] (float x)
        { return plain.process (0, x, 20000.0f, 0.0f); },
        48000.0,
        100.0);
    EXPECT_NEAR (at100, 0.0, 1.0);
    const auto lifted = sine_measure::gainDb ([&] (float x)
        { return heavy.process (0, x, 20000.0f, 1.0f); },
        48000.0,
        100.0);
    // Adding 0.36 of the low band is at most a factor of 1.36, about 2.67 dB. More than 1.5 dB
    // shows that most of that lift is present at 100 Hz.
    EXPECT_GT (lifted - at100, 1.5);
    EXPECT_LT (lifted - at100, 20.0 * std::log10 (1.36));
}

TEST (ToneFilterTest, CutoffIsLimitedToTenHertzAndNearlyHalfTheRate)
{
    struct Case
    {
        double rate;
        float requested, effective;
    };
    // The upper limit is 0.45 of the rate (0.45 × 44100 = 19845, 0.45 × 8000 = 3600), and the
    // lower limit is 10 Hz.
    const Case cases[] = {
        { 44100.0, 5.0f, 10.0f },
        { 44100.0, -300.0f, 10.0f },
        { 44100.0, 30000.0f, 19845.0f },
        { 8000.0, 5000.0f, 3600.0f },
    };
    for (const auto& c : cases)
    {
        ToneFilter a, b;
        a.prepare (c.rate, 1);
        b.prepare (c.rate, 1);
        // One filter gets the raw request and the other the limited value, and they must match
        // exactly, so the clamp is applied before anything depends on the cutoff.
        for (int n = 0; n < 2000; ++n)
        {
            const auto x = std::sin ((float) n * 0.3f) + 0.2f;
            ASSERT_EQ (a.process (0, x, c.requested, 0.7f), b.process (0, x, c.effective, 0.7f)) << c.requested;
        }
    }
}

TEST (ToneFilterTest, GuardsChannelsNonFiniteSamplesAndRates)
{
    ToneFilter filter;
    filter.prepare (44100.0, 2);
    for (int n = 0; n < 100; ++n)
        filter.process (1, 0.4f, 2000.0f, 1.0f);
    // The copy is taken after channel 1 has run, so any write by a guarded call to the colour
    // state shows up in the comparisons below.
    const auto before = filter;
    for (const auto channel : { -1, 2, INT_MIN, INT_MAX })
    {
        EXPECT_EQ (filter.process (channel, 0.25f, 1000.0f, 1.0f), 0.25f) << channel;
        EXPECT_EQ (filter.colour.lp, before.colour.lp);
        EXPECT_EQ (filter.colour.low, before.colour.low);
        EXPECT_EQ (filter.colour.lastIn, before.colour.lastIn);
        EXPECT_EQ (filter.colour.dc, before.colour.dc);
    }

    // Non-finite and absurdly large samples never leave the channel stuck: a sine afterwards is
    // heard again.
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto huge = std::numeric_limits<float>::max();
    // Infinities, NaN and the largest finite floats of both signs must each give a finite output.
    for (const auto x : { inf, -inf, nan, huge, -huge, huge, -huge })
        EXPECT_TRUE (std::isfinite (filter.process (0, x, 20000.0f, 1.0f)));
    float loudest = 0.0f;
    // Only the second half of the 4410 samples counts, giving the filter time to recover. A peak
    // above 0.5 from the 0.05-radian-per-sample sine shows the channel is not stuck.
    for (int n = 0; n < 4410; ++n)
    {
        const auto y = filter.process (0, std::sin ((float) n * 0.05f), 20000.0f, 1.0f);
        ASSERT_TRUE (std::isfinite (y));
        if (n > 2205)
            loudest = std::max (loudest, std::abs (y));
    }
    EXPECT_GT (loudest, 0.5f);

    for (const auto rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        ToneFilter odd;
        odd.prepare (rate, 1);
        // The gain is measured at odd.sampleRate, the rate the filter settled on, with a NaN
        // weight. It must be finite and no more than 3 dB down at 440 Hz.
        const auto gain = sine_measure::gainDb ([&] (float x)
            { return odd.process (0, x, 20000.0f, nan); },
            odd.sampleRate,
            440.0,
            0.2,
            0.2);
        EXPECT_TRUE (std::isfinite (gain)) << rate;
        EXPECT_GT (gain, -3.0) << rate;
    }
}

TEST (ToneFilterTest, ProcessingAllocatesNothing)
{
    ToneFilter filter;
    filter.prepare (48000.0, 2);

    ScopedAllocationCounter counter;
    for (int n = 0; n < 4096; ++n)
    {
        filter.process (0, 0.5f, 3000.0f, 0.5f);
        filter.process (1, -0.5f, 3000.0f, 0.5f);
        // Channel 2 is outside the two prepared channels, so the guarded path is counted as well.
        filter.process (2, 0.5f, 3000.0f, 0.5f);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
