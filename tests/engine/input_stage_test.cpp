/*
 * Tests for engine::InputStage. Its process works in place on a buffer and applies a gain set in
 * decibels, removes DC and saturates each prepared channel. Each test prepares its own stage, with
 * a rate and a channel count, before setGainDb and process. The tests measure the steady gain at
 * several settings and check that a gain change ramps over 20 ms whatever the rate. They follow
 * the DC blocker's decay sample by sample, and check that non-finite input and an overflowing
 * product stay finite and leave no trace. They also confirm that channels beyond the prepared
 * count pass unchanged and that processing allocates nothing.
 */
#include "engine/input_stage.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Each channel gets the same wave: the offset plus amplitude times the sine at hz, with the
    // phase starting at zero on sample 0.
    juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, float hz, float amplitude, float offset)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, offset + amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));
        return buffer;
    }

    // The range is half-open, [start, end), and must not be empty, since the sum is divided by end
    // − start.
    double rms (const float* data, int start, int end)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double) data[i] * data[i];
        return std::sqrt (sum / (end - start));
    }

    double mean (const float* data, int start, int end)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += data[i];
        return sum / (end - start);
    }
} // namespace

TEST (InputStageTest, GainFollowsTheDecibelSetting)
{
    struct Case
    {
        float dB;
        double gain;
    };
    // The expected gains are 10^(dB/20); for example, −24 dB gives 0.0631. The last three cases
    // all expect exact silence, and with a tolerance of only 1e-9 at gain 0, −100 dB must come out
    // silent rather than at 1e-5.
    const Case cases[] = { { -24.0f, 0.0631 }, { -6.0206f, 0.5 }, { 0.0f, 1.0 }, { 24.0f, 15.849 }, { -100.0f, 0.0 }, { -infinity, 0.0 }, { notANumber, 0.0 } };

    constexpr double rate = 44100.0;
    constexpr int samples = 44100;
    for (const auto& c : cases)
    {
        InputStage stage;
        stage.prepare (rate, 2);
        stage.setGainDb (c.dB);

        // Small enough for the saturation to stay linear even at +24 dB; 1 kHz is far above the
        // DC blocker's corner.
        const auto input = sine (2, samples, rate, 1000.0f, 0.001f, 0.0f);
        auto output = input;
        stage.process (output);

        // Only the second half is measured, from sample 22050 on, so the 20 ms ramp and the DC
        // blocker's settling are over.
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto ratio = rms (output.getReadPointer (ch), samples / 2, samples)
                / rms (input.getReadPointer (ch), samples / 2, samples);
            EXPECT_NEAR (ratio, c.gain, 0.004 * c.gain + 1.0e-9) << c.dB << " dB, channel " << ch;
        }
    }
}

TEST (InputStageTest, GainRampTakesWholeTwentyMillisecondsAtAnyRate)
{
    struct Case
    {
        double rate;
        int steps;
    };
    // Nonsense rates fall back to 44.1 kHz rather than reaching the ramp arithmetic.
    const Case cases[] = { { 44100.0, 882 }, { 48000.0, 960 }, { 96000.0, 1920 }, { 8000.0, 160 }, { 384000.0, 7680 }, { 0.0, 882 }, { -48000.0, 882 }, { (double) notANumber, 882 }, { (double) infinity, 882 } };

    for (const auto& c : cases)
    {
        // A gain ramp from 1 down to silence, probed by one impulse per channel: one frame before
        // the end some gain is left, on the last frame it is exactly 0.
        for (const auto impulseFrame : { c.steps - 2, c.steps - 1 })
        {
            InputStage stage;
            stage.prepare (c.rate, 2);
            // −200 dB sets a target of silence, so the ramp runs from the starting gain down to 0.
            stage.setGainDb (-200.0f);

            juce::AudioBuffer<float> buffer (2, c.steps);
            buffer.clear();
            buffer.setSample (0, impulseFrame, 1.0f);
            buffer.setSample (1, impulseFrame, 1.0f);
            stage.process (buffer);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto out = buffer.getSample (ch, impulseFrame);
                // At 44.1 kHz, frame 881 must be exactly 0 and frame 880 still positive. A ramp
                // one step shorter or longer would fail one of the two.
                if (impulseFrame == c.steps - 1)
                    EXPECT_EQ (out, 0.0f) << "rate " << c.rate << ", channel " << ch;
                else
                    EXPECT_GT (out, 0.0f) << "rate " << c.rate << ", channel " << ch;
            }
        }
    }
}

TEST (InputStageTest, RemovesDcAndKeepsTheSignal)
{
    constexpr double rate = 48000.0;
    constexpr int samples = 48000;

    // A constant input: after the first sample the blocker's state shrinks by 0.995 per sample.
    {
        InputStage stage;
        stage.prepare (rate, 1);
        juce::AudioBuffer<float> buffer (1, 2000);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 2000);
        stage.process (buffer);

        const auto* out = buffer.getReadPointer (0);
        // The test inverts the output as atanh(1.08·y)/1.08, which reads the output as the
        // saturation of the blocker state and recovers that state.
        const auto stateAt = [&] (int i)
        { return std::atanh (1.08 * out[i]) / 1.08; };
        EXPECT_NEAR (stateAt (0), 0.5, 1.0e-6);
        for (int i = 1; i < 200; ++i)
            ASSERT_NEAR (stateAt (i) / stateAt (i - 1), 0.995, 1.0e-4) << i;
        // After 1999 decay steps the state is about 0.5 × 0.995^1999 ≈ 2.2e-5, under the 5e-5
        // limit.
        EXPECT_LT (std::abs (out[1999]), 0.5f * 1.0e-4f);
    }

    // A sine riding on an offset: the offset goes, the sine stays.
    {
        InputStage stage;
        stage.prepare (rate, 2);
        const auto input = sine (2, samples, rate, 440.0f, 0.1f, 0.4f);
        auto output = input;
        stage.process (output);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* out = output.getReadPointer (ch);
            // 440 Hz at 48 kHz repeats every 1200 samples: measure over whole periods.
            EXPECT_NEAR (mean (out, samples - 24000, samples), 0.0, 1.0e-4) << ch;
            // A 0.1-amplitude sine has an RMS of 0.1/√2 ≈ 0.0707, and 440 Hz must come through the
            // blocker almost at full level.
            EXPECT_NEAR (rms (out, samples - 24000, samples), 0.1 / std::sqrt (2.0), 0.002) << ch;
        }
    }
}

TEST (InputStageTest, NonFiniteInputBecomesSilenceWithoutPoisoningTheState)
{
    constexpr double rate = 44100.0;
    const auto clean = sine (2, 1024, rate, 300.0f, 0.5f, 0.1f);

    auto dirty = clean;
    auto reference = clean;
    // NaN, +inf and −inf go into the first three samples, and the reference has zeros in their
    // place. The whole block must then match bit for bit, so a non-finite sample enters as silence
    // and leaves nothing behind in the state.
    const float bad[] = { notANumber, infinity, -infinity };
    for (int i = 0; i < 3; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            dirty.setSample (ch, i, bad[i]);
            reference.setSample (ch, i, 0.0f);
        }

    InputStage dirtyStage, referenceStage;
    dirtyStage.prepare (rate, 2);
    referenceStage.prepare (rate, 2);
    dirtyStage.process (dirty);
    referenceStage.process (reference);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (dirty.getSample (ch, i), 0.0f);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (dirty.getSample (ch, i), reference.getSample (ch, i)) << ch << ", " << i;
    }

    // An absurd gain overflows the product; the output stays finite all the same.
    InputStage loud;
    loud.prepare (rate, 1);
    loud.setGainDb (1000.0f);
    loud.setGainDb (24.0f);
    juce::AudioBuffer<float> huge (1, 4);
    // The largest float times 24 dB (×15.85) cannot be held in a float, so every output sample
    // must still be finite after that overflow.
    juce::FloatVectorOperations::fill (huge.getWritePointer (0), std::numeric_limits<float>::max(), 4);
    loud.process (huge);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (std::isfinite (huge.getSample (0, i))) << i;
}

TEST (InputStageTest, ChannelsBeyondThePreparedCountPassUntouched)
{
    // A channel counts as processed only when its index is below the prepared count. Counts of −2
    // and 0 therefore leave all three channels alone, and a count of 1 changes only channel 0.
    for (const auto prepared : { -2, 0, 1 })
    {
        InputStage stage;
        stage.prepare (44100.0, prepared);
        const auto input = sine (3, 256, 44100.0, 500.0f, 0.3f, 0.2f);
        auto output = input;
        stage.process (output);

        for (int ch = 0; ch < 3; ++ch)
        {
            const auto touched = ch < prepared;
            // Only samples from index 1 on are compared.
            for (int i = 1; i < 256; ++i)
                ASSERT_EQ (output.getSample (ch, i) != input.getSample (ch, i), touched)
                    << "prepared " << prepared << ", channel " << ch << ", sample " << i;
        }
    }
}

TEST (InputStageTest, ProcessDoesNotAllocate)
{
    InputStage stage;
    stage.prepare (48000.0, 2);
    auto buffer = sine (2, 512, 48000.0, 200.0f, 0.5f, 0.0f);

    ScopedAllocationCounter counter;
    // setGainDb is called inside the counted scope, so setting the gain must not allocate either;
    // process then runs eight times in place on the same buffer.
    stage.setGainDb (6.0f);
    for (int block = 0; block < 8; ++block)
        stage.process (buffer);
    EXPECT_EQ (counter.getCount(), 0u);
}
