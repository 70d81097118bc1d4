/*
 * Checks the level meters: each channel's peak reads in decibels, rises at once, falls by 0.08 dB
 * per sample at 44.1 kHz scaled to the rate, and stops at a -100 dB floor. A clip flag is held for
 * three quarters of a second of samples after a peak reaches the threshold. Input and output keep
 * separate levels and holds. The tests read the hold counters directly to pin exact sample counts.
 */
#include "engine/level_meters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Every channel holds the same value throughout, so that value is each channel's peak.
    juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
        return buffer;
    }
} // namespace

TEST (LevelMetersTest, ReadZeroDecibelsUntilPreparedThenTheFloor)
{
    LevelMeters meters;
    EXPECT_EQ (meters.getInputLevelDb (0), 0.0f);
    EXPECT_EQ (meters.getOutputLevelDb (1), 0.0f);

    meters.prepare (48000.0);
    for (int ch : { -1, 0, 1, 5 })
    {
        EXPECT_EQ (meters.getInputLevelDb (ch), -100.0f);
        EXPECT_FALSE (meters.isOutputClipping (ch));
    }
}

TEST (LevelMetersTest, RisesAtOnceAndFallsByTheBlockLength)
{
    struct Case
    {
        double sampleRate;
        int samples;
        float expectedFall;
    };
    // The fall scales by 44100 over the rate: 512 samples give 512 * 0.08 = 40.96 dB, 480 samples
    // at 48 kHz give 35.28 dB, and an empty buffer leaves the level as it was.
    const Case cases[] = { { 44100.0, 512, 40.96f }, { 48000.0, 480, 480.0f * 0.08f * 44100.0f / 48000.0f }, { 44100.0, 0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        LevelMeters meters;
        meters.prepare (c.sampleRate);

        meters.updateInput (constantBuffer (2, 64, 0.5f));
        EXPECT_NEAR (meters.getInputLevelDb (0), 20.0f * std::log10 (0.5f), 1.0e-4f);

        meters.updateInput (constantBuffer (2, c.samples, 0.0f));
        EXPECT_NEAR (meters.getInputLevelDb (1), 20.0f * std::log10 (0.5f) - c.expectedFall, 1.0e-3f);

        // Ten blocks fall another 409.6 dB, and the level must stop exactly at the floor.
        for (int i = 0; i < 10; ++i)
            meters.updateInput (constantBuffer (2, 512, 0.0f));
        EXPECT_EQ (meters.getInputLevelDb (0), -100.0f);
    }
}

TEST (LevelMetersTest, ClipHoldStartsAtTheThresholdAndCountsDown)
{
    LevelMeters meters;
    meters.prepare (44100.0);

    // 0.998 stays under the threshold and 0.999 reaches it; the clipping block sets the hold to
    // the full 0.75 * 44100 = 33075 rather than counting it down.
    meters.updateOutput (constantBuffer (2, 100, 0.998f));
    EXPECT_FALSE (meters.isOutputClipping (0));

    meters.updateOutput (constantBuffer (2, 100, 0.999f));
    EXPECT_TRUE (meters.isOutputClipping (0));
    EXPECT_EQ (meters.outputClipHold[0].load(), 33075);

    // A mono buffer: channel 1 reads silence and its hold counts down.
    meters.updateOutput (constantBuffer (1, 33000, 1.0f));
    EXPECT_EQ (meters.outputClipHold[0].load(), 33075);
    EXPECT_EQ (meters.outputClipHold[1].load(), 75);
    // Channel 1's remaining 75 run out within these 100 samples; channel 0, now under the
    // threshold, counts 33075 - 100 = 32975.
    meters.updateOutput (constantBuffer (1, 100, 0.1f));
    EXPECT_FALSE (meters.isOutputClipping (1));
    EXPECT_EQ (meters.outputClipHold[0].load(), 32975);

    // A fresh prepare at 48 kHz gives a 36000 hold, and a negative full-scale sample clips just as
    // a positive one does.
    meters.prepare (48000.0);
    meters.updateInput (constantBuffer (2, 16, -1.0f));
    EXPECT_EQ (meters.inputClipHold[1].load(), 36000);
}

TEST (LevelMetersTest, NonFiniteSamplesNeverPinTheMeter)
{
    LevelMeters meters;
    meters.prepare (44100.0);

    // Infinity on the left must clip yet leave a finite level; NaN on the right is skipped, so
    // that channel reads 0.25.
    auto buffer = constantBuffer (2, 64, 0.25f);
    buffer.setSample (0, 10, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
    meters.updateInput (buffer);

    EXPECT_TRUE (std::isfinite (meters.getInputLevelDb (0)));
    EXPECT_TRUE (meters.isInputClipping (0));
    EXPECT_NEAR (meters.getInputLevelDb (1), 20.0f * std::log10 (0.25f), 1.0e-4f);

    // A second of silence falls 3528 dB, so reaching the floor shows the infinite sample left
    // nothing stuck at the top.
    meters.updateInput (constantBuffer (2, 44100, 0.0f));
    EXPECT_EQ (meters.getInputLevelDb (0), -100.0f);
}

TEST (LevelMetersTest, HoldAndFallCountAtTheEnginesUsableRate)
{
    struct Case
    {
        double sampleRate;
        int hold;
        float fallPerBlock;
    };
    // Out-of-range rates count at the nearest supported end and nonsense at 44.1 kHz, as every
    // engine block does; a rate of 1e12 would otherwise overflow the hold.
    const Case cases[] = {
        { 0.0, 33075, 5.12f },
        { std::numeric_limits<double>::quiet_NaN(), 33075, 5.12f },
        { -48000.0, 33075, 5.12f },
        { 2000.0, 6000, 64.0f * 0.08f * 44100.0f / 8000.0f },
        { 1.0e12, 288000, 64.0f * 0.08f * 44100.0f / 384000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        LevelMeters meters;
        meters.prepare (c.sampleRate);

        // Full scale reads 0 dB and arms the hold. 64 silent samples then leave the hold 64 lower
        // and the level at minus one block's fall, e.g. 64 * 0.08 * 44100 / 8000 = 28.224 dB for 2
        // kHz counted as 8 kHz.
        meters.updateOutput (constantBuffer (2, 512, 1.0f));
        EXPECT_EQ (meters.outputClipHold[0].load(), c.hold);

        meters.updateOutput (constantBuffer (2, 64, 0.0f));
        EXPECT_EQ (meters.outputClipHold[1].load(), c.hold - 64);
        EXPECT_NEAR (meters.getOutputLevelDb (0), -c.fallPerBlock, 1.0e-3f);
    }
}

// Each channel reads its own peak, whatever its sign and wherever in the block it falls: here the
// right is louder and clips, the left does neither, for the input and the output alike.
TEST (LevelMetersTest, EachChannelReadsItsOwnPeakAndClip)
{
    LevelMeters meters;
    meters.prepare (48000.0);

    auto buffer = constantBuffer (2, 256, 0.0f);
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.2f * std::sin ((float) i * 0.1f));
        buffer.setSample (1, i, 0.5f * std::sin ((float) i * 0.07f));
    }
    buffer.setSample (0, 200, -0.25f);
    buffer.setSample (1, 31, -1.0f);

    meters.updateInput (buffer);
    meters.updateOutput (buffer);

    EXPECT_NEAR (meters.getInputLevelDb (0), 20.0f * std::log10 (0.25f), 1.0e-4f);
    EXPECT_NEAR (meters.getInputLevelDb (1), 0.0f, 1.0e-4f);
    EXPECT_NEAR (meters.getOutputLevelDb (0), 20.0f * std::log10 (0.25f), 1.0e-4f);
    EXPECT_NEAR (meters.getOutputLevelDb (1), 0.0f, 1.0e-4f);
    EXPECT_FALSE (meters.isInputClipping (0));
    EXPECT_TRUE (meters.isInputClipping (1));
    EXPECT_FALSE (meters.isOutputClipping (0));
    EXPECT_TRUE (meters.isOutputClipping (1));
}
