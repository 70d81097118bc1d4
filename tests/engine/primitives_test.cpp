#include "engine/primitives.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
        const auto tanhByLane = fastTanhByLane (x);
        const auto finiteLanes = finiteOrZero (x);
        for (int k = 0; k < 4; ++k)
        {
            const auto v = values[i + (std::size_t) k];
            ASSERT_TRUE (sameBits (tanhLanes.lane (k), fastTanh (v))) << v;
            ASSERT_TRUE (sameBits (tanhByLane.lane (k), fastTanh (v))) << v;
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
