/*
 * Checks the modulated delay in DriftModulator. Each test prepares it with a sample rate and a
 * channel count, sets wow, flutter and drift targets, processes buffers in place, then inspects
 * the output or the bufferLength, buffers and rng members. An index ramp turns every output sample
 * into a direct reading of the delay, and seeded noise gives repeatable material. sameSamples
 * compares results bit for bit. Each test builds fresh modulators, except the one that checks
 * re-preparing a single object.
 */
#include "engine/drift_modulator.h"

#include "engine/primitives.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace engine;

namespace
{
    // Quiet NaN and infinity feed the nonsense sample-rate cases and the non-finite input test.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Each sample holds its own index, so a linearly interpolated read reveals its delay exactly.
    juce::AudioBuffer<float> indexRamp (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, (float) i);
        return buffer;
    }

    // A fixed seed of 1234 makes every call return the same values in −1..1, so runs compared
    // sample for sample see identical input.
    juce::AudioBuffer<float> noise (int channels, int samples)
    {
        juce::Random random (1234);
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        return buffer;
    }

    // Only a's channel and sample counts are read, so b must be at least as large; every sample
    // must match exactly, not within a tolerance.
    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (! std::equal (a.getReadPointer (ch), a.getReadPointer (ch) + a.getNumSamples(), b.getReadPointer (ch)))
                return false;
        return true;
    }
} // namespace

TEST (DriftModulatorTest, LineHoldsOneHundredTwentyMilliseconds)
{
    // Each case pairs a prepare rate with 0.12 s of samples: 44100 × 0.12 = 5292 and 384000 × 0.12
    // = 46080. Zero, negative, NaN and infinite rates all give 5292, while 1e12 is held to 46080,
    // the 384 kHz size.
    struct Case
    {
        double rate;
        int length;
    };
    // Nonsense rates are taken as 44.1 kHz; absurd ones are held to a size that still allocates.
    const Case cases[] = { { 44100.0, 5292 }, { 48000.0, 5760 }, { 8000.0, 960 }, { 384000.0, 46080 }, { 0.0, 5292 }, { -96000.0, 5292 }, { (double) notANumber, 5292 }, { (double) infinity, 5292 }, { 1.0e12, 46080 } };

    for (const auto& c : cases)
    {
        DriftModulator drift;
        drift.prepare (c.rate, 2);
        EXPECT_EQ (drift.bufferLength, c.length) << c.rate;
        // Each prepared channel gets its own line, so two channels must give exactly two buffers
        // of that length.
        ASSERT_EQ (drift.buffers.size(), 2u);
        for (const auto& line : drift.buffers)
            EXPECT_EQ ((int) line.size(), c.length) << c.rate;
    }
}

TEST (DriftModulatorTest, DelayStaysWithinItsBounds)
{
    // Each case checks both that the delay stays within minMs..maxMs and that it moves far enough
    // from its 8 ms centre, so a stuck delay fails as surely as a runaway one.
    struct Case
    {
        double rate;
        float wow, flutter, drift;
        double seconds, minMs, maxMs;
        double reachMs; // the delay must get at least this far from 8 ms
    };
    // Bounds are in milliseconds, so 8 kHz, 44.1 kHz and the rate of zero share the same limits.
    // The limited case's 6.8 ms is 0.45 ms less than the 7.25 ms swing of all targets at 1.
    const Case cases[] = {
        // Even at rest the wow wanders by 0.25 ms at 0.05 Hz: a quarter period to reach its peak.
        { 44100.0, 0.0f, 0.0f, 0.0f, 5.5, 7.75, 8.25, 0.245 },
        // Everything at its extreme: 8 +- (3.2 + 0.25 + 0.85) +- 0.45 +- 2.5 ms.
        { 44100.0, 1.0f, 1.0f, 1.0f, 3.0, 0.75, 15.25, 4.0 },
        { 8000.0, 1.0f, 1.0f, 1.0f, 3.0, 0.75, 15.25, 4.0 },
        { 384000.0, 0.5f, 0.5f, 0.5f, 1.5, 8.0 - 3.725, 8.0 + 3.725, 1.5 },
        // Targets outside 0..1 are limited.
        { 48000.0, 4.0f, -2.0f, 9.0f, 3.0, 8.0 - 6.8, 8.0 + 6.8, 4.0 },
        { 0.0, 1.0f, 1.0f, 1.0f, 3.0, 0.75, 15.25, 4.0 },
    };

    for (const auto& c : cases)
    {
        DriftModulator drift;
        drift.prepare (c.rate, 2);
        drift.setTargets (c.wow, c.flutter, c.drift);

        // Mirrors the fallback for a rate of zero, so sample counts and the ms conversion use 44.1
        // kHz just as prepare does.
        const auto rate = c.rate > 0.0 ? c.rate : 44100.0;
        const auto samples = (int) (c.seconds * rate);
        auto buffer = indexRamp (2, samples);
        drift.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
        {
            double lowest = 1.0e9, highest = -1.0e9, furthest = 0.0;
            // Skip the empty line and the 100 ms target ramps.
            for (int i = (int) (0.2 * rate); i < samples; ++i)
            {
                // The ramp stores i at sample i, so an output of i − d means a delay of d samples.
                // At 44.1 kHz an output of 647.2 at i = 1000 is 352.8 samples, which is 8 ms.
                const auto delayMs = ((double) i - buffer.getSample (ch, i)) * 1000.0 / rate;
                lowest = std::min (lowest, delayMs);
                highest = std::max (highest, delayMs);
                furthest = std::max (furthest, std::abs (delayMs - 8.0));
            }
            EXPECT_GE (lowest, c.minMs - 0.01) << "rate " << c.rate << ", channel " << ch;
            EXPECT_LE (highest, c.maxMs + 0.01) << "rate " << c.rate << ", channel " << ch;
            // Without this check, a modulator that never moved would pass the bounds above.
            EXPECT_GE (furthest, c.reachMs) << "rate " << c.rate << ", channel " << ch;
        }
    }
}

TEST (DriftModulatorTest, StartsSilentUntilTheLineFills)
{
    DriftModulator drift;
    drift.prepare (44100.0, 2);
    drift.setTargets (0.4f, 0.3f, 0.2f);

    // Channel 0 holds 1 and channel 1 holds −1, so a swapped or mixed channel would show.
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 1024);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -1.0f, 1024);
    drift.process (buffer);

    // At 44.1 kHz the first 330 samples (7.5 ms) must be exact zeros, and from sample 418 (9.5 ms)
    // on the output must equal the input. The 330..417 gap is left unchecked because the delay of
    // about 353 samples still wanders and interpolates across the start of the stored signal.
    for (int ch = 0; ch < 2; ++ch)
    {
        // About 8 ms of nothing, then the input.
        for (int i = 0; i < (int) (0.0075 * 44100.0); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << ch << ", " << i;
        for (int i = (int) (0.0095 * 44100.0); i < 1024; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (ch, i), ch == 0 ? 1.0f : -1.0f) << ch << ", " << i;
    }
}

TEST (DriftModulatorTest, RepeatsItselfAfterEveryPrepareWhateverTheBlockSize)
{
    // One second of seeded noise runs several times through one modulator, each time after a new
    // prepare and the same targets.
    const auto input = noise (2, 44100);

    DriftModulator drift;
    // prepare is called inside the lambda, so any state it fails to reset would make a later run
    // differ from the first.
    const auto run = [&] (int blockSize)
    {
        drift.prepare (44100.0, 2);
        drift.setTargets (1.0f, 1.0f, 1.0f);
        auto output = input;
        // The block wraps the output's own channel pointers at an offset, so each piece is
        // processed in place. The last piece is shorter when 44100 is no multiple of the block
        // size: with 333 it holds 44100 − 132 × 333 = 144 samples.
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            drift.process (block);
        }
        return output;
    };

    const auto first = run (44100);
    EXPECT_TRUE (sameSamples (first, run (44100)));
    // Single-sample blocks make any state that is updated only once per block show up as a
    // difference.
    EXPECT_TRUE (sameSamples (first, run (1)));
    EXPECT_TRUE (sameSamples (first, run (333)));

    // One draw per sample and channel, whatever the settings.
    for (std::uint32_t ch = 0; ch < 2; ++ch)
    {
        // The expected state starts from the per-channel seed the test assumes and advances once
        // per sample with nextRandomState. After 44100 steps it must match rng as left by the last
        // run, which used 333-sample blocks, so the draw count does not depend on block size.
        auto expected = 7919u * ch + 30097u;
        for (int i = 0; i < 44100; ++i)
            expected = nextRandomState (expected);
        EXPECT_EQ (drift.rng[ch], expected) << ch;
    }

    // Each channel has its own generator and wow phase, so equal inputs drift apart.
    juce::AudioBuffer<float> twin (2, 44100);
    twin.copyFrom (0, 0, input, 0, 0, 44100);
    twin.copyFrom (1, 0, input, 0, 0, 44100);
    // Both channels of the twin hold the same noise, so equal outputs would mean the channels
    // share their modulation.
    drift.prepare (44100.0, 2);
    drift.setTargets (1.0f, 1.0f, 1.0f);
    drift.process (twin);
    EXPECT_FALSE (std::equal (twin.getReadPointer (0), twin.getReadPointer (0) + 44100, twin.getReadPointer (1)));
}

TEST (DriftModulatorTest, NonFiniteInputIsStoredAsSilence)
{
    // Samples 500..502 hold NaN, +inf and −inf in the dirty copy and 0 in the reference;
    // everything else is the same ramp.
    auto dirty = indexRamp (2, 2048);
    auto reference = dirty;
    const float bad[] = { notANumber, infinity, -infinity };
    for (int i = 0; i < 3; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            dirty.setSample (ch, 500 + i, bad[i]);
            reference.setSample (ch, 500 + i, 0.0f);
        }

    DriftModulator dirtyDrift, referenceDrift;
    for (auto* drift : { &dirtyDrift, &referenceDrift })
    {
        drift->prepare (44100.0, 2);
        drift->setTargets (0.5f, 0.5f, 0.5f);
    }
    dirtyDrift.process (dirty);
    referenceDrift.process (reference);
    // The buffers must match everywhere, including where the bad samples are read back about 8 ms
    // later, so they must be stored exactly as zeros and leave the modulation untouched.
    EXPECT_TRUE (sameSamples (dirty, reference));
}

TEST (DriftModulatorTest, ChannelsBeyondThePreparedCountPassUntouched)
{
    // Prepared counts of −1, 0 and 1 against a three-channel buffer: channel ch must come out
    // unchanged exactly when ch ≥ prepared. So −1 and 0 leave all three untouched, and 1 processes
    // only channel 0.
    for (const auto prepared : { -1, 0, 1 })
    {
        DriftModulator drift;
        drift.prepare (44100.0, prepared);
        drift.setTargets (0.5f, 0.5f, 0.5f);
        const auto input = noise (3, 512);
        auto output = input;
        drift.process (output);

        for (int ch = 0; ch < 3; ++ch)
        {
            const auto* in = input.getReadPointer (ch);
            const auto* out = output.getReadPointer (ch);
            EXPECT_EQ (std::equal (in, in + 512, out), ch >= prepared) << "prepared " << prepared << ", channel " << ch;
        }
    }
}

TEST (DriftModulatorTest, ProcessDoesNotAllocate)
{
    DriftModulator drift;
    drift.prepare (96000.0, 2);
    auto buffer = noise (2, 512);

    // The counter covers setTargets as well as eight blocks at 96 kHz, so neither may allocate
    // once prepare has sized the lines.
    ScopedAllocationCounter counter;
    drift.setTargets (0.7f, 0.4f, 0.9f);
    for (int block = 0; block < 8; ++block)
        drift.process (buffer);
    EXPECT_EQ (counter.getCount(), 0u);
}
