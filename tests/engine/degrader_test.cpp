#include "engine/degrader.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using engine::Degrader;
using engine::Float4;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // One quantisation step at full erosion is 2^-6.5.
    const float fullErosionLevels = std::sqrt (8192.0f);

    // Feeds a constant-level step: silence before stepAt, level from there on.
    std::vector<float> runStep (Degrader& d, int stepAt, float level, int length, float erosion, float instability)
    {
        std::vector<float> out ((size_t) length);
        for (int i = 0; i < length; ++i)
            out[(size_t) i] = d.process (0, i < stepAt ? 0.0f : level, erosion, instability);
        return out;
    }
} // namespace

TEST (DegraderTest, NoErosionOnlyQuantisesTo20Bits)
{
    Degrader d;
    d.prepare (2);

    const float step = 1.0f / 1048576.0f;
    struct Case
    {
        float in, expected;
    };
    const Case cases[] = {
        { 0.25f, 0.25f },
        { 1.0e-7f, 0.0f },
        { 0.5f * step, step }, // halves round away from zero
        { -0.5f * step, -step },
        { 0.3f, 314573.0f * step },
        { -0.7f, -734003.0f * step },
    };
    for (const auto& c : cases)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (d.process (ch, c.in, 0.0f, 1.0f), c.expected) << c.in << " ch " << ch;

    // A sine comes out on the 2^-20 grid, within half a step of its input, whatever the instability.
    for (int i = 0; i < 20000; ++i)
    {
        const auto x = 0.8f * std::sin ((float) i * 0.0571f);
        const auto y = d.process (i % 2, x, 0.0f, 1.0f);
        ASSERT_EQ (y, std::round (y / step) * step);
        ASSERT_LE (std::abs (y - x), 0.5f * step);
    }
}

TEST (DegraderTest, FullErosionHoldsEachCaptureFor24SamplesAndSmoothsIt)
{
    // Captures fall on samples 0, 24, 48...: a step is picked up at the next one.
    struct Case
    {
        int stepAt, pickedUpAt;
    };
    const Case cases[] = { { 1, 24 }, { 23, 24 }, { 24, 24 }, { 25, 48 }, { 40, 48 }, { 48, 48 } };

    const auto quantised = 28.0f / fullErosionLevels; // 0.305 rounds to 28 steps of 2^-6.5

    for (const auto& c : cases)
    {
        Degrader d;
        d.prepare (1);
        const auto out = runStep (d, c.stepAt, 0.305f, 4000, 1.0f, 0.0f);

        for (int i = 0; i < c.pickedUpAt; ++i)
            ASSERT_LE (std::abs (out[(size_t) i]), 0.0025f) << "step " << c.stepAt << " sample " << i;

        // Then a one-pole glide with coefficient 0.08 towards the quantised level, plus noise.
        for (int j = 0; j < 24; ++j)
        {
            const auto expected = quantised * (1.0f - std::pow (0.92f, (float) (j + 1)));
            EXPECT_NEAR (out[(size_t) (c.pickedUpAt + j)], expected, 0.0026f) << "step " << c.stepAt << " +" << j;
        }

        // Settled, the level sits on the 2^-6.5 grid, not at the input.
        double sum = 0.0;
        for (int i = 2000; i < 4000; ++i)
            sum += out[(size_t) i];
        EXPECT_NEAR (sum / 2000.0, quantised, 0.0005);
        EXPECT_GT (std::abs (quantised - 0.305f), 0.004f);
    }
}

TEST (DegraderTest, DropRateFollowsErosionCubedAndInstability)
{
    struct Case
    {
        float erosion, instability, probability, scale;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 0.00102f, 0.05f }, // about 45 drops a second at 44.1 kHz
        { 1.0f, 0.0f, 0.00012f, 0.05f },
        { 0.5f, 1.0f, 0.1275e-3f, 0.45f },
    };

    constexpr int length = 882000;
    for (const auto& c : cases)
    {
        Degrader d;
        d.prepare (1);
        const auto out = runStep (d, 0, 0.305f, length, c.erosion, c.instability);

        // The settled level, once the glide from silence is over.
        double sum = 0.0;
        for (int i = 2000; i < 3000; ++i)
            sum += out[(size_t) i];
        const auto level = (float) (sum / 1000.0);

        int drops = 0;
        for (int i = 2000; i < length - 1; ++i)
        {
            if (out[(size_t) i] > 0.7f * level)
                continue;
            ++drops;
            // A drop scales one sample only; its neighbours keep the level.
            EXPECT_NEAR (out[(size_t) i], c.scale * level, 0.003f) << i;
            EXPECT_GT (out[(size_t) (i - 1)], 0.7f * level) << i;
            EXPECT_GT (out[(size_t) (i + 1)], 0.7f * level) << i;
        }
        const auto expected = c.probability * (float) (length - 2001);
        EXPECT_NEAR ((float) drops, expected, 0.2f * expected) << c.erosion << " " << c.instability;
    }
}

TEST (DegraderTest, FullErosionNoiseIsBoundedAndDiffersPerChannelButRepeatsAfterPrepare)
{
    Degrader d;
    d.prepare (2);

    constexpr int length = 44100;
    std::vector<float> first[2] = { std::vector<float> (length), std::vector<float> (length) };
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            first[ch][(size_t) i] = d.process (ch, 0.0f, 1.0f, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        double power = 0.0;
        for (const auto y : first[ch])
        {
            ASSERT_LE (std::abs (y), 0.0025f);
            power += (double) y * y;
        }
        // Uniform noise of peak 0.0025 has an RMS of 0.0025 / sqrt (3).
        EXPECT_NEAR (std::sqrt (power / length), 0.0025 / std::sqrt (3.0), 0.00005);
    }
    EXPECT_NE (first[0], first[1]);

    // Every prepare starts the generators and the hold afresh.
    d.prepare (2);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (d.process (ch, 0.0f, 1.0f, 0.0f), first[ch][(size_t) i]) << i;

    // With no erosion there is no noise at all.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (d.process (0, 0.0f, 0.0f, 1.0f), 0.0f);
}

TEST (DegraderTest, NonFiniteAndHugeSamplesNeverPoisonTheChannel)
{
    for (const auto erosion : { 0.0f, 0.4f, 1.0f })
    {
        Degrader d;
        d.prepare (1);

        for (const auto x : { notANumber, infinity, -infinity, 1.0e36f, 3.0e38f, -3.0e38f, 3.0e38f })
        {
            const auto y = d.process (0, x, erosion, 1.0f);
            ASSERT_TRUE (std::isfinite (y)) << x << " at erosion " << erosion;
            if (erosion == 0.0f && ! std::isfinite (x))
            {
                EXPECT_EQ (y, 0.0f) << x;
            }
        }

        float y = 0.0f;
        for (int i = 0; i < 4000; ++i)
        {
            y = d.process (0, 0.25f, erosion, 1.0f);
            ASSERT_TRUE (std::isfinite (y)) << i;
        }
        EXPECT_NEAR (y, 0.25f, 0.01f) << "erosion " << erosion;
    }

    // Nonsense amounts are clamped like any other.
    Degrader d;
    d.prepare (1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (d.process (0, 0.5f, notANumber, (i % 2) ? infinity : -infinity)));
}

TEST (DegraderTest, ChannelOutsideThePreparedOnesPassesThroughAndChangesNothing)
{
    Degrader d, reference;
    d.prepare (2);
    reference.prepare (2);

    for (const auto channel : { -1, 2, INT_MAX, INT_MIN })
    {
        EXPECT_EQ (d.process (channel, 0.3f, 1.0f, 1.0f), 0.3f) << channel;
        EXPECT_EQ (d.process (channel, notANumber, 1.0f, 1.0f), 0.0f) << channel;
        EXPECT_EQ (d.process (channel, -infinity, 1.0f, 1.0f), 0.0f) << channel;
    }

    for (int i = 0; i < 5000; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto x = 0.6f * std::sin ((float) i * 0.01f + (float) ch);
            ASSERT_EQ (d.process (ch, x, 0.8f, 0.7f), reference.process (ch, x, 0.8f, 0.7f)) << i;
        }

    // No channels, or a nonsense count, leaves nothing to index.
    for (const auto count : { 0, -5 })
    {
        d.prepare (count);
        EXPECT_EQ (d.process (0, 0.3f, 1.0f, 1.0f), 0.3f);
    }
}

TEST (DegraderTest, ProcessDoesNotAllocate)
{
    Degrader d;
    d.prepare (2);

    ScopedAllocationCounter counter;
    float sum = 0.0f;
    for (int i = 0; i < 4096; ++i)
        for (int ch = -1; ch < 3; ++ch)
            sum += d.process (ch, 0.5f * std::sin ((float) i * 0.03f), 0.9f, 0.9f);
    for (int i = 0; i < 4096; ++i)
        for (const auto first : { -1, 0, 1 })
            sum += d.processPair (first, Float4::broadcast (0.5f), 0.9f, 0.9f).lane (0);
    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}
