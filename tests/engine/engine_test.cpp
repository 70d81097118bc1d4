#include "engine/engine.h"
#include "support/signal_checks.h"
#include "support/varied_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    juce::AudioBuffer<float> plucks (int samples, int offset)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
            {
                const auto t = (float) (i + offset) / 48000.0f;
                buffer.setSample (ch, i, 0.6f * std::exp (-4.0f * std::fmod (t, 0.4f)) * std::sin (1380.0f * t + (float) ch));
            }
        return buffer;
    }

} // namespace

// The scratch buffers hold one announced block and a quarter; the caller cuts longer blocks.
// Handed one anyway, the engine writes nothing past them: it leaves the block as it is.
TEST (EngineTest, ABlockLongerThanItHoldsIsLeftAsItIs)
{
    const ParameterSnapshot snapshot;
    engine::Engine engine;
    engine.prepare (44100.0, 2, 100, snapshot);
    ASSERT_EQ (engine.getBlockCapacity(), 125);

    auto block = plucks (126, 0);
    const auto input = block;
    EXPECT_EQ (engine.process (block, 2, 2, snapshot), 0.0f);
    EXPECT_TRUE (sameSamples (block, input));

    juce::AudioBuffer<float> fits (block.getArrayOfWritePointers(), 2, 0, 125);
    EXPECT_GT (engine.process (fits, 2, 2, snapshot), 0.0f);
}

// The stages after the chain run four samples at a time with a tail one by one, so the block size
// decides which path a sample takes; it must not change a single bit, the bypass fade included.
TEST (EngineTest, BlockSizeChangesNoBitOfTheOutput)
{
    ParameterSnapshot playing, bypassed;
    bypassed.bypass = true;
    const auto input = plucks (1560, 0);

    const auto run = [&] (int blockSize)
    {
        engine::Engine engine;
        engine.prepare (48000.0, 2, 390, playing);
        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, blockSize);
            engine.process (block, 2, 2, start < 390 ? playing : bypassed);
        }
        return output;
    };

    const auto reference = run (390);
    for (const auto blockSize : { 1, 3, 130 })
        EXPECT_TRUE (sameSamples (run (blockSize), reference)) << blockSize;
}

// Settings that move start ramps; where a ramp ends inside a block, the rest of that block runs on
// the held targets. Wherever the block edges fall around those ends, not a bit may change. At
// 8 kHz even the longest ramp ends within the run, twice.
TEST (EngineTest, RampsEndingInsideABlockChangeNoBitOfTheOutput)
{
    ParameterSnapshot first, second, third;
    second.memoryMs = 120.0f;
    second.confession = 90.0f;
    second.burden = 5.0f;
    second.erase = 80.0f;
    second.shameHz = 900.0f;
    second.decaySeconds = 1.5f;
    third = first;
    third.memoryMs = 1400.0f;
    third.collapse = 95.0f;
    third.punishment = 10.0f;

    const auto input = plucks (6000, 0);
    const auto settingsAt = [&] (int sample) -> const ParameterSnapshot&
    { return sample < 400 ? first : (sample < 3200 ? second : third); };

    const auto run = [&] (int blockSize)
    {
        engine::Engine engine;
        engine.prepare (8000.0, 2, 1000, first);
        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, output.getNumSamples() - start));
            engine.process (block, 2, 2, settingsAt (start));
        }
        return output;
    };

    // Blocks of 400 and 200 start the changes at the same samples as blocks of 1 and 8 do.
    const auto reference = run (1);
    for (const auto blockSize : { 8, 200, 400 })
        EXPECT_TRUE (sameSamples (run (blockSize), reference)) << blockSize;
}

// The chain runs the two channels of a stereo pair side by side, and a channel on its own (a mono
// track) through each block's one-channel arithmetic. The two must sound the same, bit for bit, in
// every mode, with knobs that move mid-run, in uneven blocks, through loud and non-finite input,
// and past two wraps of the longest lines, so that a fault in one path's index arithmetic shows.
// 8 kHz keeps the lines short.
TEST (EngineTest, EveryChannelAloneSoundsExactlyLikeThePair)
{
    constexpr double rate = 8000.0;
    constexpr int length = 74000;
    const auto input = variedSignal (2, length);

    for (int mode = 0; mode < 6; ++mode)
    {
        ParameterSnapshot start;
        start.mode = mode;
        start.memoryMs = 180.0f + 40.0f * (float) mode;
        start.quarrow = 10.0f + 16.0f * (float) mode;
        start.confession = 90.0f - 12.0f * (float) mode;
        start.spiral = 20.0f + 13.0f * (float) mode;

        auto moved = start;
        moved.mode = (mode + 3) % 6;
        moved.memoryMs = 90.0f;
        moved.quarrow = 100.0f - start.quarrow;
        moved.erase = 90.0f;
        moved.collapse = 15.0f;
        moved.burden = 5.0f;
        moved.shameHz = 900.0f;
        moved.decaySeconds = 1.5f;

        const auto run = [&] (bool everyChannelAlone)
        {
            engine::Engine engine;
            engine.runEveryChannelAlone (everyChannelAlone);
            engine.prepare (rate, 2, 512, start);
            const int lines[] = { engine.memoryDelay.bufferLength, engine.scatterTaps.bufferLength, engine.pitchVoices.bufferLength, engine.driftModulator.bufferLength, engine::DecayReverb::combLength (engine::DecayReverb::numCombs - 1, 1, rate) };
            for (const auto line : lines)
                EXPECT_GE (length, 2 * line) << "the run must outlast two wraps of every line";
            auto output = input;
            inUnevenBlocks (output, [&] (juce::AudioBuffer<float>& block, int at)
                { engine.process (block, 2, 2, at < length / 2 ? start : moved); });
            return output;
        };

        EXPECT_TRUE (sameSamples (run (true), run (false))) << "mode " << mode;
    }
}

// The wet peak that process returns (the editor's glow) is the louder of the two channels before
// their blend. Until the blend the channels never meet, so with the right louder than the left the
// peak of each block is that of the right alone; and it must come out as large as the same signal
// louder on the left gives, so a peak that reads one channel only cannot pass.
TEST (EngineTest, WetPeakIsTheLouderChannelsBeforeTheBlend)
{
    const auto peaks = [] (float leftLevel, float rightLevel)
    {
        engine::Engine engine;
        const ParameterSnapshot snapshot;
        engine.prepare (48000.0, 2, 480, snapshot);

        const auto source = plucks (24000, 0);
        std::vector<float> result;
        for (int start = 0; start < source.getNumSamples(); start += 480)
        {
            juce::AudioBuffer<float> block (2, 480);
            for (int i = 0; i < 480; ++i)
            {
                block.setSample (0, i, leftLevel * source.getSample (0, start + i));
                block.setSample (1, i, rightLevel * source.getSample (0, start + i));
            }
            result.push_back (engine.process (block, 2, 2, snapshot));
        }
        return result;
    };

    const auto louderRight = peaks (0.15f, 1.0f);
    const auto leftAlone = peaks (0.15f, 0.0f);
    const auto rightAlone = peaks (0.0f, 1.0f);
    const auto louderLeft = peaks (1.0f, 0.15f);

    for (std::size_t i = 0; i < louderRight.size(); ++i)
        EXPECT_EQ (louderRight[i], std::max (leftAlone[i], rightAlone[i])) << "block " << i;

    const auto loudest = [] (const std::vector<float>& p)
    { return *std::max_element (p.begin(), p.end()); };
    EXPECT_GT (loudest (louderRight), 2.0f * loudest (leftAlone));
    EXPECT_NEAR (loudest (louderRight), loudest (louderLeft), 0.25f * loudest (louderLeft));
}
