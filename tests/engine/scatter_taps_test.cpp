/*
 * Tests engine::ScatterTaps, which keeps one delay line per channel and reads it with three taps.
 * Scatter, a random jitter and a memory level place the taps, and when scatter and memory level
 * are zero the output equals the input. Each test calls prepare with a rate and a channel count,
 * then feeds samples one at a time through process, mostly via run. It then inspects the public
 * bufferLength, buffers, writePos and rng directly. The checks cover line length and seeding, tap
 * placement with an impulse, repeatability after prepare, guarding of bad channels and values,
 * silencing of non-finite input and allocation-free processing.
 */
#include "engine/scatter_taps.h"

#include "engine/primitives.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using engine::ScatterTaps;

namespace
{
    // Calls process once per input sample on one channel with fixed settings, so output index n
    // lines up with input index n.
    std::vector<float> run (ScatterTaps& taps, const std::vector<float>& input, float scatter, float jitter, float memoryLevel, int channel = 0)
    {
        std::vector<float> out;
        out.reserve (input.size());
        for (const auto x : input)
            out.push_back (taps.process (channel, x, scatter, jitter, memoryLevel));
        return out;
    }

    // Produces length samples at half the scale of engine::randomBipolar, used as a broadband
    // input.
    std::vector<float> noise (int length, std::uint32_t seed)
    {
        std::vector<float> out;
        for (int n = 0; n < length; ++n)
            out.push_back (0.5f * engine::randomBipolar (seed));
        return out;
    }

    // Total output within a sample either side of a fractional delay.
    float echoAround (const std::vector<float>& out, float delay)
    {
        // An interpolated echo spreads over neighbouring samples, so the sum runs from two samples
        // before to two after the rounded position. For example, a delay of 2298.24 sums samples
        // 2296 to 2300. The caller must keep centre + 2 inside out.
        const auto centre = (int) std::lround (delay);
        float sum = 0.0f;
        for (int n = centre - 2; n <= centre + 2; ++n)
            sum += out[(std::size_t) n];
        return sum;
    }
} // namespace

TEST (ScatterTapsTest, LineIsJustOverOnePointOneSecondsAndGeneratorsAreSeeded)
{
    ScatterTaps taps;
    taps.prepare (44100.0, 2);
    // The line holds 1.1 s plus one sample: 44100 × 1.1 = 48510, plus one is 48511, and at 48000
    // Hz it is 52800 + 1. Channel c's generator starts at 2356 + c × 3571, and a later prepare
    // with three channels sizes the line for the new rate and seeds the third channel the same
    // way.
    EXPECT_EQ (taps.bufferLength, 48511);
    EXPECT_EQ (taps.rng[0], 2356u);
    EXPECT_EQ (taps.rng[1], 3571u + 2356u);

    taps.prepare (48000.0, 3);
    EXPECT_EQ (taps.bufferLength, 52801);
    EXPECT_EQ (taps.rng[2], 2u * 3571u + 2356u);
}

TEST (ScatterTapsTest, NoScatterAndNoMemoryPassTheInputButStillDraw)
{
    ScatterTaps taps;
    taps.prepare (44100.0, 1);
    // Sixty thousand samples run past a full line's worth, so the pass-through is checked after
    // the line has filled.
    const auto input = noise (60000, 99u);
    EXPECT_EQ (run (taps, input, 0.0f, 1.0f, 0.0f), input);

    // Four draws per sample whatever the settings.
    std::uint32_t expected = 2356u;
    // The expected state is the seed advanced 240000 times, four draws for each of the 60000
    // samples, even though scatter and memory level are zero here.
    for (int n = 0; n < 60000 * 4; ++n)
        expected = engine::nextRandomState (expected);
    EXPECT_EQ (taps.rng[0], expected);
}

TEST (ScatterTapsTest, TapsReadBehindOrAheadAsTheMemoryLevelDecides)
{
    // Full scatter without jitter puts the taps at 28 ms, 1.71 and 2.43 times that; the mix is
    // 0.48 plus 0.1 of the memory level, shared by three taps.
    const double rate = 48000.0;
    // 28 ms at 48 kHz is 1344 samples, so the taps sit near 1344, 2298.24 and 3265.92.
    const auto base = 28.0f * (float) rate * 0.001f;

    struct Case
    {
        float memoryLevel;
        bool firstAndThirdAhead;
    };
    // At memory level 0 every echo arrives after its tap delay. At 1 the first and third arrive a
    // tap delay short of a whole line, for example 52801 − 1344 = 51457.
    for (const auto& c : { Case { 0.0f, false }, Case { 1.0f, true } })
    {
        ScatterTaps taps;
        taps.prepare (rate, 1);
        // The impulse input is one line long so that the late echoes still fall inside the output.
        std::vector<float> impulse ((std::size_t) taps.bufferLength, 0.0f);
        impulse[0] = 1.0f;
        const auto out = run (taps, impulse, 1.0f, 0.0f, c.memoryLevel);

        // Per tap, memory level 0 gives 0.48 / 3 = 0.16 and level 1 gives 0.58 / 3 ≈ 0.193.
        const auto perTap = (0.48f + 0.1f * c.memoryLevel) / 3.0f;
        const auto length = (float) taps.bufferLength;
        const auto d1 = c.firstAndThirdAhead ? length - base : base;
        const auto d3 = c.firstAndThirdAhead ? length - 2.43f * base : 2.43f * base;

        // Read positions near the end of the line are rounded to 1/256 of a sample, so an echo's
        // two interpolation weights need not add up to exactly 1.
        const auto tolerance = 2.0e-3f;
        EXPECT_NEAR (echoAround (out, d1), perTap, tolerance) << c.memoryLevel;
        EXPECT_NEAR (echoAround (out, 1.71f * base), perTap, tolerance) << c.memoryLevel;
        EXPECT_NEAR (echoAround (out, d3), perTap, tolerance) << c.memoryLevel;

        // Starting at sample 1 leaves out the sample where the impulse enters. The sum of all
        // remaining magnitudes must match the three echoes, so no energy may appear anywhere else.
        float everything = 0.0f;
        for (std::size_t n = 1; n < out.size(); ++n)
            everything += std::abs (out[n]);
        EXPECT_NEAR (everything, 3.0f * perTap, 3.0f * tolerance) << "echoes elsewhere at " << c.memoryLevel;
    }
}

TEST (ScatterTapsTest, JitteredOutputRepeatsAfterEveryPrepare)
{
    const auto input = noise (30000, 7u);
    // Two separately prepared instances with the same settings must give identical jittered output
    // on channel 1.
    ScatterTaps first, second;
    first.prepare (44100.0, 2);
    second.prepare (44100.0, 2);
    const auto a = run (first, input, 0.6f, 0.9f, 0.5f, 1);
    EXPECT_EQ (a, run (second, input, 0.6f, 0.9f, 0.5f, 1));

    // Preparing again restores the starting state, so the first run afterwards repeats a, while a
    // second run without prepare must differ.
    first.prepare (44100.0, 2);
    EXPECT_EQ (a, run (first, input, 0.6f, 0.9f, 0.5f, 1));
    EXPECT_NE (a, run (first, input, 0.6f, 0.9f, 0.5f, 1)); // the generator moved on
}

TEST (ScatterTapsTest, OutOfRangeChannelsAndNonsenseValues)
{
    ScatterTaps taps;
    taps.prepare (44100.0, 2);
    run (taps, noise (5000, 3u), 0.5f, 0.5f, 0.5f);
    // The copy is taken after some processing, so buffers, write positions and generators hold
    // non-trivial values to compare against.
    const auto before = taps;

    for (const auto channel : { -1, 2, INT_MIN, INT_MAX })
    {
        // Every out-of-range channel, including the int extremes, returns the input unchanged and
        // leaves the line, write positions and generators as they were.
        EXPECT_EQ (taps.process (channel, 0.25f, 1.0f, 1.0f, 1.0f), 0.25f) << channel;
        EXPECT_EQ (taps.buffers, before.buffers);
        EXPECT_EQ (taps.writePos, before.writePos);
        EXPECT_EQ (taps.rng, before.rng);
    }

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, NaN and huge rates must still give a line between 8800 and 422401 samples,
    // which equal 1.1 s at 8000 Hz and 1.1 s plus one at 384000 Hz.
    for (const auto rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        ScatterTaps odd;
        odd.prepare (rate, 1);
        EXPECT_GE (odd.bufferLength, 8800) << rate;
        EXPECT_LE (odd.bufferLength, 422401) << rate;
        for (int n = 0; n < 20000; ++n)
        {
            // NaN and infinite input, NaN or over-range scatter, minus-infinite jitter and
            // infinite memory level are mixed over 20000 samples, and every output must be finite.
            const float x = n % 7 == 0 ? nan : (n % 11 == 0 ? inf : 0.5f);
            ASSERT_TRUE (std::isfinite (odd.process (0, x, n % 3 == 0 ? nan : 2.0f, -inf, inf))) << rate;
        }
    }
}

TEST (ScatterTapsTest, NonFiniteInputSilencesItsOwnSampleOnly)
{
    // Once the taps hold a steady 0.5, a non-finite sample gives 0 out, is stored as 0 and leaves
    // the following samples as they were, whatever share of the taps is mixed in.
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, scatter, memoryLevel;
    };
    for (const auto& c : { Case { inf, 1.0f, 1.0f }, Case { -inf, 0.5f, 0.0f }, Case { nan, 1.0f, 0.0f }, Case { nan, 0.0f, 0.0f } })
    {
        ScatterTaps taps;
        taps.prepare (44100.0, 1);
        // Feeding 0.5 for a whole line length fills every slot, so each tap reads 0.5 wherever it
        // sits, and a steady input then comes out at its own level.
        for (int n = 0; n < taps.bufferLength; ++n)
            taps.process (0, 0.5f, c.scatter, 0.0f, c.memoryLevel);
        ASSERT_FLOAT_EQ (taps.process (0, 0.5f, c.scatter, 0.0f, c.memoryLevel), 0.5f);

        // writePos[0] before the call is the slot this sample goes into, so the check below reads
        // exactly what was stored.
        const auto written = taps.writePos[0];
        EXPECT_EQ (taps.process (0, c.x, c.scatter, 0.0f, c.memoryLevel), 0.0f) << c.x << ", " << c.scatter << ", " << c.memoryLevel;
        EXPECT_EQ (taps.buffers[0][(std::size_t) written], 0.0f);
        // The sample after the non-finite one comes out at 0.5 again, so no non-finite value
        // lingers in the state.
        EXPECT_FLOAT_EQ (taps.process (0, 0.5f, c.scatter, 0.0f, c.memoryLevel), 0.5f);
    }
}

TEST (ScatterTapsTest, ProcessingAllocatesNothing)
{
    ScatterTaps taps;
    taps.prepare (48000.0, 2);

    // prepare runs before the counter starts. Only the loop is counted, including calls on the
    // out-of-range channel −1, and it must allocate nothing.
    ScopedAllocationCounter counter;
    for (int n = 0; n < 4096; ++n)
    {
        taps.process (0, 0.5f, 0.7f, 0.3f, 0.9f);
        taps.process (1, -0.5f, 0.7f, 0.3f, 0.9f);
        taps.process (-1, 0.5f, 0.7f, 0.3f, 0.9f);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
