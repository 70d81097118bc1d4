/*
 * Checks DropoutGain, a per-sample gain that, with instability above zero, falls at random to a
 * dip and climbs back, with a small wobble on top. Each test prepares a channel count, then calls
 * process with a channel, a sample and an instability amount and reads the returned sample.
 * runConstant feeds a fixed level to channel 0, so its output traces the gain itself. The tests
 * pin down dip rate, depth and recovery, per-channel generators, the restart on prepare, bad
 * samples and channels, and the absence of allocation.
 */
#include "engine/dropout_gain.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using engine::DropoutGain;
using engine::Float4;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Returns length outputs of channel 0 for a constant input level, one process call per sample.
    std::vector<float> runConstant (DropoutGain& g, float level, int length, float instability)
    {
        std::vector<float> out ((size_t) length);
        for (int i = 0; i < length; ++i)
            out[(size_t) i] = g.process (0, level, instability);
        return out;
    }
} // namespace

TEST (DropoutGainTest, NoInstabilityLeavesTheSignalUntouched)
{
    DropoutGain g;
    g.prepare (2);

    for (int i = 0; i < 100000; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto x = 0.9f * std::sin ((float) i * 0.0123f + (float) ch);
            // With instability 0, 100000 samples on each channel must come back bit for bit, so
            // even rounding in the gain path would fail.
            ASSERT_EQ (g.process (ch, x, 0.0f), x) << i;
        }
}

TEST (DropoutGainTest, DipsFallToTheirDepthAtTheirRateAndRecoverSlowly)
{
    struct Case
    {
        float instability, depth, probability;
    };
    // At instability 1 a dip reaches 0.18 with probability 0.0006 per sample. At 0.75 the depth is
    // 0.365 and the probability is scaled by 0.421875, which is 0.75 cubed. Over 20 s that gives
    // about 529 and 223 dips.
    const Case cases[] = {
        { 1.0f, 0.18f, 0.0006f },
        { 0.75f, 0.365f, 0.421875f * 0.0006f },
    };

    constexpr int length = 882000; // 20 s at 44.1 kHz
    for (const auto& c : cases)
    {
        DropoutGain g;
        g.prepare (1);
        const auto out = runConstant (g, 1.0f, length, c.instability);

        // The dip sample already carries one recovery step of 0.35 %.
        const auto dipLevel = c.depth + (1.0f - c.depth) * 0.0035f;

        // For depth 0.18 the dip sample is expected at 0.18 + 0.82 × 0.0035 ≈ 0.1829.
        int dips = 0, recoveriesChecked = 0;
        for (int i = 1; i < length; ++i)
        {
            // No sample may exceed 1 + 0.12 × instability, which is 1.12 at full instability.
            ASSERT_LE (out[(size_t) i], 1.0f + 0.12f * c.instability) << i;
            // A fall of more than 0.05 from the previous sample marks a dip; anything smaller
            // counts as recovery or wobble.
            if (out[(size_t) i] > out[(size_t) (i - 1)] - 0.05f)
                continue;

            ++dips;
            // Only the slow wobble (well under 1 % here) moves the level away from the gain.
            EXPECT_NEAR (out[(size_t) i], dipLevel, 0.015f * dipLevel) << i;

            // Where no further dip follows, the gain closes 0.35 % of the gap each sample.
            constexpr int later = 200;
            if (i + later >= length)
                continue;
            bool undisturbed = true;
            for (int k = 1; k <= later && undisturbed; ++k)
                undisturbed = out[(size_t) (i + k)] > out[(size_t) (i + k - 1)] - 0.05f;
            if (undisturbed)
            {
                // Each step keeps 99.65 % of the gap. After the dip sample and 200 more, the gap
                // at depth 0.18 is 0.82 × 0.9965^201 ≈ 0.405, so the level should be about 0.595.
                const auto expected = 1.0f - (1.0f - c.depth) * std::pow (0.9965f, (float) (later + 1));
                EXPECT_NEAR (out[(size_t) (i + later)], expected, 0.015f * expected) << i;
                ++recoveriesChecked;
            }
        }

        const auto expected = c.probability * (float) length;
        // A 20 % margin allows for random variation around the expected count.
        EXPECT_NEAR ((float) dips, expected, 0.2f * expected) << c.instability;
        // More than half the dips must have a clean 200-sample recovery, so the recovery check
        // cannot be dodged by dips that always overlap.
        EXPECT_GT (recoveriesChecked, dips / 2);
    }
}

TEST (DropoutGainTest, WobbleMovesTheLevelSlightlyAndDiffersPerChannel)
{
    DropoutGain g;
    g.prepare (2);

    // Between dips the level drifts around 1 by a fraction of a percent.
    constexpr int length = 441000;
    // Two channels at full instability for 10 s at 44.1 kHz, stored so a second run can be
    // compared sample by sample.
    std::vector<float> out[2] = { std::vector<float> (length), std::vector<float> (length) };
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            out[ch][(size_t) i] = g.process (ch, 1.0f, 1.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        float highest = 0.0f;
        for (const auto y : out[ch])
            highest = std::max (highest, y);
        // The peak must rise above 1.0005 yet stay under 1.03: the wobble must be present but
        // small.
        EXPECT_GT (highest, 1.0005f) << ch;
        EXPECT_LT (highest, 1.03f) << ch;
    }
    EXPECT_NE (out[0], out[1]);

    // Every prepare restores the level and restarts the generators.
    g.prepare (2);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (g.process (ch, 1.0f, 1.0f), out[ch][(size_t) i]) << i;
}

TEST (DropoutGainTest, NonFiniteSamplesAndForeignChannelsGiveSafeResults)
{
    DropoutGain g, reference;
    g.prepare (2);
    reference.prepare (2);

    // Channels outside 0..1, including both int extremes, must pass finite samples unchanged and
    // turn non-finite ones into 0.
    for (const auto channel : { -1, 2, INT_MAX, INT_MIN })
    {
        EXPECT_EQ (g.process (channel, -0.4f, 1.0f), -0.4f) << channel;
        EXPECT_EQ (g.process (channel, notANumber, 1.0f), 0.0f) << channel;
        EXPECT_EQ (g.process (channel, infinity, 1.0f), 0.0f) << channel;
    }

    // Bad samples on a real channel come out as 0 and leave its level and generator on course,
    // in step with a twin that saw silence instead.
    for (const auto x : { notANumber, infinity, -infinity })
    {
        EXPECT_EQ (g.process (0, x, 1.0f), 0.0f) << x;
        // The reference sees 0 at the same moments, so the two stay in step only if a bad sample
        // advances the state exactly as silence does.
        reference.process (0, 0.0f, 1.0f);
    }
    for (int i = 0; i < 5000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (g.process (ch, 0.7f, 1.0f), reference.process (ch, 0.7f, 1.0f)) << i;

    // Non-finite instability values must still give a finite result.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (g.process (0, 0.5f, (i % 2) ? notANumber : infinity)));

    // After prepare with a zero or negative count, channel 0 is outside the prepared range and
    // passes 0.3 unchanged.
    for (const auto count : { 0, -3 })
    {
        g.prepare (count);
        EXPECT_EQ (g.process (0, 0.3f, 1.0f), 0.3f);
    }
}

TEST (DropoutGainTest, ProcessDoesNotAllocate)
{
    DropoutGain g;
    g.prepare (2);

    ScopedAllocationCounter counter;
    float sum = 0.0f;
    // The loops include channels −1 and 2 beyond the prepared pair, and processPair from first
    // channels −1, 0 and 1, so the out-of-range paths are counted too.
    for (int i = 0; i < 4096; ++i)
        for (int ch = -1; ch < 3; ++ch)
            sum += g.process (ch, 0.5f, 1.0f);
    for (int i = 0; i < 4096; ++i)
        for (const auto first : { -1, 0, 1 })
            sum += g.processPair (first, Float4::broadcast (0.5f), 1.0f).lane (0);
    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}
