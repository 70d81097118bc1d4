#include "engine/primitives.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace engine;

TEST (PrimitivesTest, ReadLinearWrapsAroundTheLine)
{
    const std::vector<float> line { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };

    struct Case
    {
        float position;
        float expected;
    };
    const Case cases[] = {
        { -0.25f, 7.0f + (0.5f - 7.0f) * 0.75f },
        { 8.0f, 0.5f },
        { 17.5f, 1.5f },
        { 3.0f, 3.0f },
        { 7.5f, 3.75f },
        { -8.0f, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (readLinear (line, c.position), c.expected) << c.position;

    EXPECT_EQ (readLinear (std::vector<float> {}, 3.0f), 0.0f);
    EXPECT_EQ (readLinear (std::vector<float> { 9.0f }, 0.0f), 0.0f);

    // Positions the engine never passes still stay inside the line.
    for (const auto position : { 1.0e9f, -1.0e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), std::nextafter (8.0f, 0.0f) })
        EXPECT_TRUE (std::isfinite (readLinear (line, position))) << position;
}

TEST (PrimitivesTest, ReadLinearOverTwoLinesReadsEachLaneFromItsOwnLine)
{
    // Lanes 0 and 2 read the first line, 1 and 3 the second, each exactly as a one-lane read.
    const std::vector<float> first { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };
    const std::vector<float> second { -9.0f, 8.0f, -7.0f, 6.0f, -5.0f, 4.0f, -3.0f, 2.0f };
    const auto n = (int) first.size();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float positions[][4] = {
        { 0.0f, 0.0f, 3.25f, 3.25f },
        { -0.25f, 7.5f, 15.75f, -7.9f },
        { std::nextafter (8.0f, 0.0f), 12.5f, 1.0f, 6.99f },
        { 1.0e9f, 2.5f, nan, -20.0f }, // outside the usual range: the one-lane path
    };
    for (const auto& p : positions)
    {
        alignas (16) float got[4];
        readLinear (first.data(), second.data(), n, Float4::load (p)).store (got);
        for (int k = 0; k < 4; ++k)
        {
            const auto expected = readLinear (k % 2 == 0 ? first : second, p[k]);
            EXPECT_EQ (std::memcmp (&got[k], &expected, sizeof (float)), 0) << "lane " << k << " at " << p[k] << ": " << got[k] << " vs " << expected;
        }

        // The two-lane read gives lanes 0 and 1 of the same, and 0 in the others.
        readLinearTwo (first.data(), second.data(), n, Float4::load (p)).store (got);
        for (int k = 0; k < 4; ++k)
        {
            const auto expected = k < 2 ? readLinear (k == 0 ? first : second, p[k]) : 0.0f;
            EXPECT_EQ (std::memcmp (&got[k], &expected, sizeof (float)), 0) << "two-lane read, lane " << k << " at " << p[k];
        }

        // Every line at every set of positions: the wrap and the neighbour worked out once for
        // all lines, so a set near the end of a line sends the others its way too.
        const float* const lines[2] = { first.data(), second.data() };
        const Float4 sets[2] = { Float4::load (p), Float4::of (p[3], p[2], p[1], p[0]) };
        Float4 reads[2][2];
        readLinear (lines, n, sets, reads);
        for (int t = 0; t < 2; ++t)
            for (int line = 0; line < 2; ++line)
                for (int k = 0; k < 4; ++k)
                {
                    const auto position = sets[t].lane (k);
                    const auto expected = readLinear (line == 0 ? first : second, position);
                    const auto read = reads[t][line].lane (k);
                    EXPECT_EQ (std::memcmp (&read, &expected, sizeof (float)), 0) << "set " << t << ", line " << line << ", lane " << k << " at " << position;
                }
    }

    // Lines of one sample cannot wrap by one comparison: both reads take the one-lane path.
    const float single[] = { 0.75f };
    const float other[] = { -0.5f };
    const auto p = Float4::of (0.5f, -0.25f, 1.5f, 0.0f);
    EXPECT_EQ (readLinearTwo (single, other, 1, p).lane (0), readLinear (single, 1, 0.5f));
    EXPECT_EQ (readLinearTwo (single, other, 1, p).lane (1), readLinear (other, 1, -0.25f));
    EXPECT_EQ (readLinear (single, other, 1, p).lane (2), readLinear (single, 1, 1.5f));
}

TEST (PrimitivesTest, RandomGeneratorSpansItsRangesExactly)
{
    EXPECT_EQ (nextRandomState (0), 1013904223u);

    std::uint32_t s = 0;
    for (int i = 0; i < 2; ++i)
        s = nextRandomState (s);
    EXPECT_EQ (s, 0u * 389569705u + 1196435762u);

    // A draw steps first: pick states whose successor hits the ends.
    const auto predecessorOf = [] (std::uint32_t target)
    {
        // inverse of 1664525 modulo 2^32
        constexpr std::uint32_t inverse = 4276115653u;
        return (target - 1013904223u) * inverse;
    };
    std::uint32_t low = predecessorOf (255u);
    EXPECT_EQ (randomBipolar (low), -1.0f);
    std::uint32_t high = predecessorOf (0xFFFFFFFFu);
    EXPECT_EQ (randomBipolar (high), 1.0f);
    std::uint32_t unit = predecessorOf (0x1234FFFFu);
    EXPECT_EQ (randomUnit16 (unit), 1.0f);
    EXPECT_EQ (unit, 0x1234FFFFu);

    EXPECT_EQ (seedFor (1, seeds::driftMul, seeds::driftAdd), 7919u + 30097u);
}

namespace
{
    // Skips each lane of a pair (lanes 0 and 1, again in 2 and 3) the given numbers of steps, then
    // three more, checking the draws against single steps each time and the states of lanes 0
    // and 1 at the end.
    template <int lane0, int lane1, int lane2, int lane3>
    void expectSkipMatchesSingleSteps()
    {
        const std::uint32_t seeds[2] = { 2356u, 0xFFFFFFFFu };
        const int steps[4] = { lane0, lane1, lane2, lane3 };
        std::uint32_t expected[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            expected[lane] = seeds[lane % 2];
            for (int i = 0; i < steps[lane]; ++i)
                expected[lane] = nextRandomState (expected[lane]);
        }

        auto generator = Random4::loadTwoTwice (seeds);
        generator.template skip<lane0, lane1, lane2, lane3>();
        for (int round = 0; round < 2; ++round)
        {
            alignas (16) float draws[4];
            generator.bipolarOfState().store (draws);
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ (draws[lane], (float) (expected[lane] >> 8) / 8388607.5f - 1.0f) << "lane " << lane << " of " << lane0 << lane1 << lane2 << lane3;

            generator.skip<3, 3, 3, 3>();
            for (auto& state : expected)
                state = nextRandomState (nextRandomState (nextRandomState (state)));
        }

        std::uint32_t low[2];
        generator.storeTwo (low);
        EXPECT_EQ (low[0], expected[0]);
        EXPECT_EQ (low[1], expected[1]);
    }
} // namespace

TEST (PrimitivesTest, GeneratorLanesSkipAheadExactlyAsSingleSteps)
{
    expectSkipMatchesSingleSteps<0, 1, 2, 3>();
    expectSkipMatchesSingleSteps<4, 4, 5, 5>();
    expectSkipMatchesSingleSteps<9, 17, 1, 64>();
}

TEST (PrimitivesTest, GuardsAndFilterCoefficients)
{
    EXPECT_EQ (clamp01 (-0.5f), 0.0f);
    EXPECT_EQ (clamp01 (1.5f), 1.0f);
    EXPECT_EQ (clamp01 (0.25f), 0.25f);
    EXPECT_EQ (finiteOrZero (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (finiteOrZero (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (finiteOrZero (-2.0f), -2.0f);
    EXPECT_EQ (clampCutoff (3.0f, 44100.0), 10.0f);
    EXPECT_EQ (clampCutoff (30000.0f, 44100.0), (float) (0.45 * 44100.0));
    EXPECT_EQ (clampCutoff (1000.0f, 8000.0), 1000.0f);
    EXPECT_FLOAT_EQ (onePoleCoefficient (1000.0f, 48000.0f), std::exp (-twoPi * 1000.0f / 48000.0f));
}

TEST (PrimitivesTest, LinearSmootherRampsInWholeStepsAndKeepsARunningRamp)
{
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother;
    smoother.reset (44100.0, 0.02);
    smoother.setCurrentAndTargetValue (0.0f);
    smoother.setTargetValue (1.0f);

    for (int i = 0; i < 441; ++i)
        smoother.getNextValue();
    smoother.setTargetValue (1.0f);
    for (int i = 441; i < 881; ++i)
        EXPECT_LT (smoother.getNextValue(), 1.0f);
    EXPECT_EQ (smoother.getNextValue(), 1.0f);
}

namespace
{
    std::int64_t ulpDistance (float a, float b)
    {
        std::int32_t ia, ib;
        std::memcpy (&ia, &a, sizeof (float));
        std::memcpy (&ib, &b, sizeof (float));
        // Negative floats order backwards as integers; map them so distances cross zero correctly.
        const auto ordered = [] (std::int32_t i)
        { return i < 0 ? (std::int64_t) INT32_MIN - i : (std::int64_t) i; };
        return std::abs (ordered (ia) - ordered (ib));
    }
} // namespace

TEST (PrimitivesTest, FastTanhStaysWithinAFewUnitsOfTheLibrary)
{
    std::int64_t worst = 0;
    for (float x = -12.0f; x <= 12.0f; x += 0.000137f)
        worst = std::max (worst, ulpDistance (fastTanh (x), std::tanh (x)));
    for (float x = 1.0e-30f; x < 1.0f; x *= 1.01f)
        worst = std::max (worst, ulpDistance (fastTanh (x), std::tanh (x)));
    EXPECT_LE (worst, 4);

    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (9.5f), 1.0f);
    EXPECT_EQ (fastTanh (-1.0e30f), -1.0f);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
    for (float x = 0.0f; x < 20.0f; x += 0.001f)
        ASSERT_LE (fastTanh (x), 1.0f);
}

TEST (PrimitivesTest, FastSineAndCosineStayWithinAFewUnitsOfTheLibrary)
{
    // The engine's arguments: windows on 0..pi, oscillators on 0..2 pi plus an offset, the
    // mixer's angle on 0..pi/2. A wider span, the points next to multiples of pi/2 (where the
    // result is tiny and needs the full reduction) and tiny arguments are covered as well.
    std::int64_t worstSin = 0, worstCos = 0;
    const auto check = [&] (float x)
    {
        worstSin = std::max (worstSin, ulpDistance (fastSin (x), std::sin (x)));
        worstCos = std::max (worstCos, ulpDistance (fastCos (x), std::cos (x)));
    };

    for (float x = -40.0f; x <= 40.0f; x += 0.0000731f)
        check (x);
    for (int k = -24; k <= 24; ++k)
    {
        auto x = (float) k * halfPi;
        for (int step = 0; step < 64; ++step)
        {
            check (x);
            check (-x);
            x = std::nextafter (x, 100.0f);
        }
    }
    for (float x = 1.0e-30f; x < 1.0f; x *= 1.01f)
    {
        check (x);
        check (-x);
    }
    EXPECT_LE (worstSin, 2);
    EXPECT_LE (worstCos, 2);

    EXPECT_EQ (fastSin (0.0f), 0.0f);
    EXPECT_EQ (fastCos (0.0f), 1.0f);
    EXPECT_EQ (fastSin (1.0e6f), std::sin (1.0e6f)); // beyond the kernel: the library's own value
    EXPECT_TRUE (std::isnan (fastSin (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fastSin (std::numeric_limits<float>::infinity())));

    // Four lanes give, lane for lane, the one-argument results.
    const float lanes[] = { 0.3f, 3.1415927f, -2.0f, 6.2831855f };
    const auto four = fastSin (Float4::load (lanes));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (four.lane (i), fastSin (lanes[i])) << lanes[i];
}

TEST (PrimitivesTest, RoundHalfAwayMatchesTheLibraryBitForBit)
{
    const auto sameBits = [] (float a, float b)
    { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    const float cases[] = { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f, 8388607.5f, 8388608.0f, -16777217.0f, 3.0e38f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (auto x : cases)
        EXPECT_TRUE (sameBits (roundHalfAway (x), std::round (x))) << x;
    EXPECT_TRUE (std::isnan (roundHalfAway (std::numeric_limits<float>::quiet_NaN())));

    for (float x = -70000.0f; x < 70000.0f; x += 0.123f)
        ASSERT_TRUE (sameBits (roundHalfAway (x), std::round (x))) << x;

    // Four lanes give, lane for lane, the one-value results: ties, signed zeros, the edge of the
    // integer range and beyond it, and values that do not fit an int at all. Groups of values
    // below the limit run the lane kernel too.
    std::vector<float> values (std::begin (cases), std::end (cases));
    values.insert (values.end(), { std::numeric_limits<float>::quiet_NaN(), -4.0e9f, 2.5e9f });
    std::vector<float> small { -8388607.5f, 8388607.0f, std::nextafter (roundHalfAwayLimit, 0.0f), -0.0f, 0.0f, 1.0e-40f, -1.0e-40f, 0.49999997f, -0.49999997f, 0.5f, -2.5f, 3.5f };
    for (float x = -20.0f; x < 20.0f; x += 0.0625f) // every quarter and half, both signs
        small.push_back (x);
    values.insert (values.end(), small.begin(), small.end());

    const auto checkLanes = [&] (const std::vector<float>& v, auto&& round)
    {
        for (std::size_t i = 0; i + 4 <= v.size(); i += 4)
        {
            const auto four = round (Float4::load (v.data() + i));
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE (sameBits (four.lane (k), roundHalfAway (v[i + (std::size_t) k]))) << v[i + (std::size_t) k];
        }
    };
    checkLanes (values, [] (Float4 x)
        { return roundHalfAway (x); });
    checkLanes (small, [] (Float4 x)
        { return roundSmallHalfAway (x); });
}

// The pair paths of the blocks rely on these lane versions giving, lane by lane, the very bits of
// the one-value functions.
TEST (PrimitivesTest, LaneVersionsMatchTheOneValueFunctionsBitForBit)
{
    const auto sameBits = [] (float a, float b)
    { return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b)); };
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    std::vector<float> values { 0.0f, -0.0f, 0.4999999f, 0.5f, -0.5f, 3.0f, -9.0f, 1.0e30f, inf, -inf, nan, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max() };
    std::uint32_t seed = 12345u;
    for (int i = 0; i < 4000; ++i)
        values.push_back (randomBipolar (seed) * (i < 2000 ? 0.5f : 4.0f));

    for (std::size_t i = 0; i + 4 <= values.size(); ++i)
    {
        const auto x = Float4::load (values.data() + i);
        const auto tanhLanes = fastTanh (x);
        const auto finiteLanes = finiteOrZero (x);
        for (int k = 0; k < 4; ++k)
        {
            const auto v = values[i + (std::size_t) k];
            ASSERT_TRUE (sameBits (tanhLanes.lane (k), fastTanh (v))) << v;
            ASSERT_TRUE (sameBits (finiteLanes.lane (k), finiteOrZero (v))) << v;
        }
    }

    // A pair loads into the first two lanes and stores back only those.
    float pair[4] = { 1.5f, -2.5f, 7.0f, 8.0f };
    const auto loaded = Float4::loadTwo (pair);
    EXPECT_EQ (loaded.lane (0), 1.5f);
    EXPECT_EQ (loaded.lane (1), -2.5f);
    EXPECT_EQ (loaded.lane (2), 0.0f);
    (loaded * Float4::broadcast (2.0f)).storeTwo (pair);
    EXPECT_EQ (pair[0], 3.0f);
    EXPECT_EQ (pair[1], -5.0f);
    EXPECT_EQ (pair[2], 7.0f);
    EXPECT_EQ (pair[3], 8.0f);
}

TEST (PrimitivesTest, GeneratorLanesDrawWhatEachGeneratorDrawsAlone)
{
    std::uint32_t states[2] = { 0xFFFFFFFFu, seedFor (1, seeds::scatterMul, seeds::scatterAdd) };
    auto lanes = Random4::loadTwo (states);
    auto left = states[0];
    auto right = states[1];
    for (int i = 0; i < 1000; ++i)
    {
        const auto bipolar = lanes.bipolar();
        ASSERT_EQ (bipolar.lane (0), randomBipolar (left));
        ASSERT_EQ (bipolar.lane (1), randomBipolar (right));
        const auto unit = lanes.unit16();
        ASSERT_EQ (unit.lane (0), randomUnit16 (left));
        ASSERT_EQ (unit.lane (1), randomUnit16 (right));
    }
    std::uint32_t stored[3] = { 0u, 0u, 99u };
    lanes.storeTwo (stored);
    EXPECT_EQ (stored[0], left);
    EXPECT_EQ (stored[1], right);
    EXPECT_EQ (stored[2], 99u);
}

TEST (PrimitivesTest, PairHelpersGiveTheScalarLoopsResults)
{
    const auto bits = [] (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };

    // Running sums in lane order: signed zeros (a sum of -0 terms starts from +0), cancellation
    // that depends on the order, and a lane that overflows.
    const float cases[][4] = {
        { -0.0f, -0.0f, -0.0f, -0.0f },
        { 1.0e8f, 1.0f, -1.0e8f, 1.0f },
        { 1.0f, 1.0e-8f, 1.0e-8f, -1.0f },
        { 3.0e38f, 3.0e38f, -3.0e38f, 0.5f },
        { 0.1f, 0.2f, 0.3f, 0.4f },
    };
    for (const auto& a : cases)
        for (const auto& b : cases)
        {
            const auto sums = runningSumsOfTwo (Float4::load (a), Float4::load (b));
            auto first = 0.0f, second = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                first = first + a[k];
                second = second + b[k];
            }
            EXPECT_EQ (bits (sums.lane (0)), bits (first));
            EXPECT_EQ (bits (sums.lane (1)), bits (second));
            EXPECT_EQ (bits (sums.lane (2)), 0u);
            EXPECT_EQ (bits (sums.lane (3)), 0u);
        }

    // Neighbouring pairs from anywhere in a line, and the integer conversion back.
    const float line[] = { 0.5f, -1.0f, 2.0f, 3.5f, -4.0f, 5.0f, 6.25f, 7.0f };
    Float4 first, second;
    loadPairs (line + 6, line, line + 3, line + 3, first, second);
    const int starts[] = { 6, 0, 3, 3 };
    const auto whole = toFloat (truncateToInt (Float4::of (6.9f, 0.0f, -3.5f, 3.0f)));
    const float expectedWhole[] = { 6.0f, 0.0f, -3.0f, 3.0f };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (first.lane (k), line[starts[k]]);
        EXPECT_EQ (second.lane (k), line[starts[k] + 1]);
        EXPECT_EQ (whole.lane (k), expectedWhole[k]);
    }
}
