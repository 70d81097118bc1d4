/*
 * Tests engine::SoftClipper, which is prepared with a sample rate and then shapes every sample of
 * a juce::AudioBuffer in place. The expected values match ceiling × tanh(x / ceiling) with the
 * ceiling at −0.5 dB, so the curve has unit slope near zero and approaches the ceiling without
 * passing it. The tests check exact levels, boundedness, odd symmetry, monotonicity, sine peaks,
 * silencing of non-finite samples on any rate and buffer shape, and allocation-free processing.
 */
#include "engine/soft_clipper.h"

#include "engine/primitives.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::SoftClipper;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Uses a fresh clipper and a one-sample buffer per call, so no earlier case can affect the
    // result.
    float clipOne (float x)
    {
        SoftClipper clipper;
        clipper.prepare (44100.0);
        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, x);
        clipper.process (buffer);
        return buffer.getSample (0, 0);
    }
} // namespace

TEST (SoftClipperTest, MapsLevelsSoftlyAndNeverExceedsTheCeiling)
{
    // −0.5 dB as a gain is 10^(−0.5 / 20) ≈ 0.94406.
    const auto ceiling = SoftClipper::ceilingGain();
    EXPECT_NEAR (ceiling, 0.94406f, 0.00001f);
    EXPECT_NEAR (20.0f * std::log10 (ceiling), -0.5f, 0.0001f);

    struct Case
    {
        float in, expected, tolerance;
    };
    // For 0.5: 0.5 / 0.94406 ≈ 0.5296, tanh gives ≈ 0.4851, and times the ceiling gives ≈ 0.4580.
    // An input of 0.001 passes almost unchanged because the curve's slope at zero is one.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.4580f, 0.0001f },
        { -0.5f, -0.4580f, 0.0001f },
        { 1.0f, 0.7414f, 0.0001f },
        { -1.0f, -0.7414f, 0.0001f },
        { 0.001f, 0.001f, 1.0e-9f },
        // Far above the ceiling tanh rounds to exactly 1: the output touches it, and no more.
        { 1.0e6f, ceiling, 0.0f },
        { -1.0e6f, -ceiling, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (clipOne (c.in), c.expected, c.tolerance) << c.in;

    // A sweep of magnitudes up to 1e6, both signs: bounded, odd and never decreasing.
    SoftClipper clipper;
    clipper.prepare (48000.0);
    constexpr int length = 4000;
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        // Exponents run from −3 to 6 in 4000 even steps, so magnitudes go from 0.001 to 1e6.
        // Channel 1 holds the same values negated, which lets the loop check odd symmetry.
        const auto x = std::pow (10.0f, -3.0f + 9.0f * (float) i / (float) (length - 1));
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, -x);
    }
    clipper.process (buffer);

    float previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const auto y = buffer.getSample (0, i);
        ASSERT_LE (std::abs (y), ceiling) << i;
        ASSERT_GE (y, previous) << i;
        ASSERT_EQ (buffer.getSample (1, i), -y) << i;
        previous = y;
    }
    // The largest input must land exactly on the ceiling, not just near it.
    EXPECT_EQ (previous, ceiling);
}

TEST (SoftClipperTest, LoudSinePeaksAtTheCeilingWhileQuietOnePassesNearlyUnchanged)
{
    SoftClipper clipper;
    clipper.prepare (44100.0);

    constexpr int length = 44100;
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto phase = engine::twoPi * 440.0f * (float) i / 44100.0f;
        // Left is a 440 Hz sine at four times full scale and right the same at 0.01, one second at
        // 44100 Hz.
        buffer.setSample (0, i, 4.0f * std::sin (phase));
        buffer.setSample (1, i, 0.01f * std::sin (phase));
    }
    clipper.process (buffer);

    float loudPeak = 0.0f, quietPeak = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        loudPeak = std::max (loudPeak, std::abs (buffer.getSample (0, i)));
        quietPeak = std::max (quietPeak, std::abs (buffer.getSample (1, i)));
    }
    EXPECT_LE (loudPeak, SoftClipper::ceilingGain());
    // The loud peak must come within 1 % of the ceiling. The quiet one must stay within 0.0001 of
    // 0.01, because the curve is almost linear there.
    EXPECT_GT (loudPeak, 0.99f * SoftClipper::ceilingGain());
    EXPECT_NEAR (quietPeak, 0.01f, 0.0001f);
}

TEST (SoftClipperTest, NonFiniteSamplesBecomeSilenceOnEveryChannel)
{
    // A nonsense rate and a block wider and longer than any announced one.
    for (const auto rate : { 0.0, -1.0, (double) notANumber, 44100.0 })
    {
        SoftClipper clipper;
        clipper.prepare (rate);

        // Seven channels of 3000 samples, each NaN, +∞ or −∞ in turn, must all come out as exact
        // zeros.
        juce::AudioBuffer<float> buffer (7, 3000);
        for (int ch = 0; ch < 7; ++ch)
            for (int i = 0; i < 3000; ++i)
                buffer.setSample (ch, i, (i % 3 == 0) ? notANumber : (i % 3 == 1 ? infinity : -infinity));
        clipper.process (buffer);

        for (int ch = 0; ch < 7; ++ch)
            for (int i = 0; i < 3000; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << rate << " " << ch << " " << i;

        // A single 1.0 after the silencing pass must give the usual 0.7414, so nothing non-finite
        // stays in the clipper's state.
        buffer.setSample (6, 2999, 1.0f);
        clipper.process (buffer);
        EXPECT_NEAR (buffer.getSample (6, 2999), 0.7414f, 0.0001f) << rate;
    }
}

TEST (SoftClipperTest, ProcessDoesNotAllocate)
{
    SoftClipper clipper;
    clipper.prepare (96000.0);
    juce::AudioBuffer<float> buffer (3, 1024);
    for (int i = 0; i < 1024; ++i)
        for (int ch = 0; ch < 3; ++ch)
            buffer.setSample (ch, i, 3.0f * std::sin ((float) (i + ch) * 0.05f));

    // The same buffer is clipped eight times in place, so later passes work on already clipped
    // values, and none of them may allocate.
    ScopedAllocationCounter counter;
    for (int block = 0; block < 8; ++block)
        clipper.process (buffer);
    EXPECT_EQ (counter.getCount(), 0u);
}
