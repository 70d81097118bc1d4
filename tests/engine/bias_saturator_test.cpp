/*
 * Checks BiasSaturator against a reference tanh curve. Each test builds a fresh saturator, calls
 * prepare, optionally calls setTargets, and runs settle so the ramps finish before it processes
 * probe samples. The expected drive and bias for each target set are written as plain numbers. The
 * tests also pin down that zero or non-finite input comes out as exact zero, that the drive ramp
 * lasts 0.03 s of samples with a 44.1 kHz fallback for unusable rates, and that setTargets plus
 * process make no allocations.
 */
#include "engine/bias_saturator.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Long enough for both ramps (30 and 50 ms) at the rates used here.
    void settle (BiasSaturator& saturator, double rate)
    {
        // 0.06 s covers the 50 ms ramp with room to spare: at 44100 Hz this is 2646 samples
        // against 2205 for the ramp.
        juce::AudioBuffer<float> silence (2, (int) (0.06 * rate));
        silence.clear();
        saturator.process (silence);
    }

    // The saturator's curve for a given drive and bias, as the sound design defines it.
    double curve (double x, double drive, double bias)
    {
        // Subtracting tanh (bias) makes curve (0, ...) exactly 0, and the divisor is floored at
        // 0.1 so it never nears zero. With bias 0 and drive 1.08, x = 1 gives tanh (1.08) / tanh
        // (1.08) = 1.
        return (std::tanh (x * drive + bias) - std::tanh (bias)) / std::max (std::tanh (bias + drive), 0.1);
    }
} // namespace

TEST (BiasSaturatorTest, SettledCurveFollowsQuarrowWeightAndOversample)
{
    struct Case
    {
        bool setTargets;
        float quarrow, weight;
        int oversample;
        double drive, bias;
    };
    // The first row skips setTargets to pin the defaults prepare leaves. The last row expects NaN
    // and infinite targets to still give a finite drive and bias.
    const Case cases[] = {
        { false, 0.0f, 0.0f, 0, 1.08, 0.0 }, // untouched after prepare
        { true, 0.0f, 0.0f, 0, 0.9568, 0.012 },
        { true, 1.0f, 1.0f, 1, 1.38, 0.047 },
        { true, 1.0f, 1.0f, 2, 1.38, 0.047 },
        { true, 0.5f, 0.25f, 0, (0.13 + 1.04 + 0.02) * 0.92, 0.0295 },
        { true, notANumber, infinity, 1, 1.04, 0.012 },
    };
    // The right channel gets the negated probes, so the bias shows up as an asymmetry between the
    // channels. The probe at 4.0 checks the curve well past unit input.
    const float probes[] = { -1.0f, -0.5f, -0.1f, 0.05f, 0.3f, 0.8f, 1.0f, 4.0f };

    for (const auto& c : cases)
    {
        BiasSaturator saturator;
        saturator.prepare (44100.0);
        if (c.setTargets)
            saturator.setTargets (c.quarrow, c.weight, c.oversample);
        settle (saturator, 44100.0);

        juce::AudioBuffer<float> buffer (2, (int) std::size (probes));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, probes[i]);
            buffer.setSample (1, i, -probes[i]);
        }
        saturator.process (buffer);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            EXPECT_NEAR (buffer.getSample (0, i), curve (probes[i], c.drive, c.bias), 2.0e-5)
                << "quarrow " << c.quarrow << ", oversample " << c.oversample << ", x " << probes[i];
            EXPECT_NEAR (buffer.getSample (1, i), curve (-probes[i], c.drive, c.bias), 2.0e-5)
                << "quarrow " << c.quarrow << ", oversample " << c.oversample << ", x " << -probes[i];
        }
    }
}

TEST (BiasSaturatorTest, SilenceStaysSilentAndNonFiniteInputBecomesSilence)
{
    struct Case
    {
        float quarrow, weight;
        int oversample;
    };
    // The last row is outside the usual 0 to 1 range, in both directions.
    const Case cases[] = { { 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 1 }, { 0.72f, 0.567f, 2 }, { 3.0f, -1.0f, 0 } };

    for (const auto& c : cases)
    {
        BiasSaturator saturator;
        saturator.prepare (48000.0);
        saturator.setTargets (c.quarrow, c.weight, c.oversample);

        // Through the whole ramp and beyond, on every channel of the buffer.
        juce::AudioBuffer<float> buffer (3, 4096);
        buffer.clear();
        const float bad[] = { notANumber, infinity, -infinity };
        // Puts NaN, +inf and -inf at samples 100, 101 and 102 of channels 0, 1 and 2. The
        // exact-zero check below then also proves that they leave their neighbours untouched.
        for (int i = 0; i < 3; ++i)
            buffer.setSample (i, 100 + i, bad[i]);
        saturator.process (buffer);

        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "quarrow " << c.quarrow << ", channel " << ch << ", sample " << i;
    }
}

TEST (BiasSaturatorTest, DriveRampTakesWholeThirtyMillisecondsAtAnyRate)
{
    struct Case
    {
        double rate;
        int steps;
    };
    // Steps are 0.03 s times the rate, so 48000 Hz gives 1440. A rate of zero, NaN or a negative
    // value is expected to ramp like 44100 Hz.
    const Case cases[] = { { 44100.0, 1323 }, { 48000.0, 1440 }, { 96000.0, 2880 }, { 0.0, 1323 }, { (double) notANumber, 1323 }, { -1.0, 1323 } };

    for (const auto& c : cases)
    {
        BiasSaturator saturator;
        saturator.prepare (c.rate);
        saturator.setTargets (0.0f, 0.0f, 1);
        // steps / 0.03 turns the step count back into a rate, for example 1323 / 0.03 = 44100.
        // This also gives the invalid-rate cases a settle buffer long enough for the fallback
        // rate.
        settle (saturator, c.steps / 0.03);

        // Only the weight moves, so only the drive ramps; the output stops changing exactly
        // when the ramp lands.
        saturator.setTargets (0.0f, 1.0f, 1);
        juce::AudioBuffer<float> buffer (1, c.steps + 16);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, buffer.getNumSamples());
        saturator.process (buffer);

        const auto* out = buffer.getReadPointer (0);
        // The last ramp step must still raise the output, so the ramp has not ended early.
        EXPECT_LT (out[c.steps - 2], out[c.steps - 1]) << c.rate;
        for (int i = c.steps; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (out[i], out[c.steps - 1]) << c.rate << ", " << i;
        // The landed value matches drive 1.12 and bias 0.012 for weight 1 at these targets.
        EXPECT_NEAR (out[c.steps - 1], curve (0.5, 1.12, 0.012), 2.0e-5) << c.rate;
    }
}

TEST (BiasSaturatorTest, ProcessDoesNotAllocate)
{
    BiasSaturator saturator;
    saturator.prepare (44100.0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.25f, 512);

    // The counter starts before setTargets, so changing targets must not allocate either.
    ScopedAllocationCounter counter;
    saturator.setTargets (0.6f, 0.4f, 0);
    // Eight blocks of 512 samples run 4096 samples, about 93 ms at 44.1 kHz, which carries
    // processing through the whole ramp.
    for (int block = 0; block < 8; ++block)
        saturator.process (buffer);
    EXPECT_EQ (counter.getCount(), 0u);
}
