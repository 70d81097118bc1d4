/*
 * Checks the whole audio processor end to end. The fixture prepares it at 48 kHz with 512-sample
 * blocks; set writes a parameter through the tree, and run processes a copy of a buffer through
 * either the normal or the host-bypass callback. Other tests build their own processors to compare
 * programs, layouts, rates and block sizes, or run an engine::Engine beside the processor from the
 * same parameter snapshot. Results are checked bit for bit with sameSamples, against bounds with
 * largestMagnitude, and through the published wetPeak, waveform ring, amounts and meters.
 */
#include "core/processor.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include "support/signal_checks.h"
#include "support/varied_signal.h"

#include <limits>
#include <random>

namespace
{
    constexpr float pi = 3.14159265f;

    // offset shifts the phase by whole samples, so a later call continues a signal where an
    // earlier one stopped; each channel adds 0.3 rad.
    juce::AudioBuffer<float> sine (int channels, int samples, float frequency, double sampleRate, float amplitude, int offset = 0)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, amplitude * std::sin (2.0f * pi * frequency * (float) (i + offset) / (float) sampleRate + 0.3f * (float) ch));
        return buffer;
    }

    // A fatal assertion inside this void helper returns only from the helper, so the calling test
    // carries on after a rejected layout.
    void setLayout (VelloranAudioProcessor& processor, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    class EngineFrameTest : public ::testing::Test
    {
    protected:
        static constexpr double rate = 48000.0;
        static constexpr int blockSize = 512;

        void SetUp() override { processor.prepareToPlay (rate, blockSize); }

        void set (const juce::String& id, float value) { setParameterValue (processor.parameterTree, id, value); }

        // Takes the buffer by value and returns the processed copy, so the caller's input stays
        // intact for comparison.
        juce::AudioBuffer<float> run (juce::AudioBuffer<float> buffer, bool hostBypassed = false)
        {
            juce::MidiBuffer midi;
            if (hostBypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            return buffer;
        }

        VelloranAudioProcessor processor;
    };
} // namespace

TEST_F (EngineFrameTest, BypassFadesToTheExactDryInputOverTwentyFiveMilliseconds)
{
    // One normal block first, so the bypass switch below starts a fade from running wet output.
    run (sine (2, blockSize, 220.0f, rate, 0.5f));
    set ("bypass", 1.0f);

    const auto input = sine (2, 2048, 330.0f, rate, 0.5f);
    const auto output = run (input);
    // Sample 1100 must still differ from the input, and from sample 1199 on the output must equal
    // it exactly.
    const auto fadeSteps = (int) (0.025 * rate); // 1200

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NE (output.getSample (ch, fadeSteps - 100), input.getSample (ch, fadeSteps - 100));
        for (int i = fadeSteps - 1; i < 2048; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST_F (EngineFrameTest, BypassOnWhenPreparedOutputsTheDryCopyFromTheFirstSample)
{
    // With bypass already on when prepare runs, the test expects no fade at all.
    set ("bypass", 1.0f);
    processor.prepareToPlay (rate, blockSize);
    const auto input = sine (2, blockSize, 440.0f, rate, 0.8f);
    EXPECT_TRUE (sameSamples (run (input), input));
    EXPECT_GT (processor.wetPeak.load(), 0.0f); // the chain still runs
}

TEST_F (EngineFrameTest, MixZeroGivesOnlyTheSoftClippedDryInput)
{
    set ("mix", 0.0f);
    run (sine (2, 4096, 220.0f, rate, 0.5f)); // let the mix ramp settle

    // Amplitude 1.5 drives the soft clipper hard, and offset 4096 continues the phase of the
    // settling sine.
    const auto input = sine (2, blockSize, 550.0f, rate, 1.5f, 4096);
    const auto output = run (input);

    // The expectation runs a separately prepared SoftClipper through 4096 silent samples and then
    // the same input.
    auto expected = input;
    engine::SoftClipper clipper;
    clipper.prepare (rate);
    juce::AudioBuffer<float> settle (2, 4096);
    settle.clear();
    clipper.process (settle);
    clipper.process (expected);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << ch << " " << i;
}

TEST_F (EngineFrameTest, OutputStaysUnderTheCeilingAndFiniteForHostileInput)
{
    // ceilingGain bounds every block despite ±40 input, +24 dB on both gains, a NaN or infinity in
    // some blocks and a mode change now and then.
    const auto ceiling = engine::SoftClipper::ceilingGain();
    std::mt19937 random (7);
    std::uniform_real_distribution<float> wild (-40.0f, 40.0f);

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> input (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, wild (random));

        if (block % 5 == 1)
            input.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
        if (block % 5 == 2)
            input.setSample (1, 100, std::numeric_limits<float>::infinity());
        if (block % 7 == 3)
            set ("mode", (float) (block % 6));
        set ("input_gain", 24.0f);
        set ("output_gain", 24.0f);

        const auto output = run (input);
        ASSERT_LE (largestMagnitude (output), ceiling) << "block " << block;

        // The host's bypass passes the dry copy, but never a non-finite sample.
        const auto bypassed = run (input, true);
        ASSERT_TRUE (std::isfinite (largestMagnitude (bypassed))) << "block " << block;
    }
}

TEST_F (EngineFrameTest, FreshProcessorsGiveBitIdenticalOutput)
{
    // Both processors choose program 4 before prepare. Thirty blocks of phase-continuous sines
    // with changing pitch must then match bit for bit, so the output may depend only on program,
    // rate and input.
    VelloranAudioProcessor other;
    other.setCurrentProgram (4);
    processor.setCurrentProgram (4);
    other.prepareToPlay (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    for (int block = 0; block < 30; ++block)
    {
        auto a = sine (2, blockSize, 110.0f * (float) (1 + block % 3), rate, 0.7f, block * blockSize);
        auto b = a;
        processor.processBlock (a, midi);
        other.processBlock (b, midi);
        ASSERT_TRUE (sameSamples (a, b)) << "block " << block;
    }
}

TEST_F (EngineFrameTest, ProgramsSoundDifferentAndAnImpulseLeavesATail)
{
    std::vector<juce::AudioBuffer<float>> outputs;
    // Each of the nine programs gets a fresh processor and a one-sample impulse on both channels,
    // recorded for one second in 512-sample blocks; the last block keeps only the 384 samples that
    // remain. Channel 0's RMS over samples 24000..47999 must exceed 1e-5.
    for (int program = 0; program < 9; ++program)
    {
        VelloranAudioProcessor fresh;
        fresh.setCurrentProgram (program);
        fresh.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> response (2, 48000);
        response.clear();
        juce::MidiBuffer midi;
        for (int start = 0; start < response.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            if (start == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 0, 1.0f);
            }
            fresh.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                response.copyFrom (ch, start, block, ch, 0, juce::jmin (blockSize, response.getNumSamples() - start));
        }

        // Energy well after the impulse: the memory and the reverb keep sounding.
        EXPECT_GT (response.getRMSLevel (0, 24000, 24000), 1.0e-5f) << "program " << program;
        // Each response must differ from every earlier one, so no two programs sound alike.
        for (const auto& earlier : outputs)
            EXPECT_FALSE (sameSamples (earlier, response)) << "program " << program;
        outputs.push_back (response);
    }
}

// The processor only reads the parameters and publishes what the editor shows: the engine run
// alone from the same snapshot gives the same output, bit for bit, and the same wet peak.
TEST (EngineFrameWiringTest, EngineRunsAloneExactlyAsInsideTheProcessor)
{
    // Programs 0, 3 and 7. The snapshot is read once after prepare and reused for every block, so
    // both sides see the same fixed parameters.
    for (const int program : { 0, 3, 7 })
    {
        SCOPED_TRACE (program);
        VelloranAudioProcessor processor;
        processor.setCurrentProgram (program);
        processor.prepareToPlay (48000.0, 512);

        engine::Engine alone;
        const auto snapshot = readParameterSnapshot (processor.parameterTree);
        alone.prepare (48000.0, 2, 512, snapshot);

        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            auto a = sine (2, 512, 110.0f * (float) (1 + block % 4), 48000.0, 0.8f, block * 512);
            auto b = a;
            processor.processBlock (a, midi);
            // process returns the block's wet peak, which must equal what the processor published
            // to wetPeak.
            const auto peak = alone.process (b, 2, 2, snapshot);
            ASSERT_TRUE (sameSamples (a, b)) << "block " << block;
            ASSERT_EQ (peak, processor.wetPeak.load()) << "block " << block;
        }
    }
}

// A host may send more than it announced. The processor runs such a block in pieces the engine
// holds, so it sounds exactly like the host sending those pieces one by one, and under the host's
// bypass every piece passes its own dry input.
TEST (EngineFrameWiringTest, AnOversizedBlockSoundsLikeItsPiecesInTurn)
{
    VelloranAudioProcessor whole, pieces;
    whole.prepareToPlay (44100.0, 100);
    pieces.prepareToPlay (44100.0, 100);
    // 125 is 1.25 × the 100 announced; the mono test below sees the same factor, 320 for 256.
    const auto capacity = whole.audioEngine.getBlockCapacity();
    ASSERT_EQ (capacity, 125);

    juce::MidiBuffer midi;
    for (const auto hostBypassed : { false, true })
    {
        SCOPED_TRACE (hostBypassed ? "host bypass" : "playing");
        const auto input = sine (2, 1000, 330.0f, 44100.0, 0.7f);
        auto longBlock = input;
        auto expected = input;
        if (hostBypassed)
            whole.processBlockBypassed (longBlock, midi);
        else
            whole.processBlock (longBlock, midi);

        // The 1000 samples make eight pieces of 125, each processed in place through a buffer that
        // points into expected.
        for (int start = 0; start < expected.getNumSamples(); start += capacity)
        {
            juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 2, start, juce::jmin (capacity, expected.getNumSamples() - start));
            if (hostBypassed)
                pieces.processBlockBypassed (piece, midi);
            else
                pieces.processBlock (piece, midi);
        }

        EXPECT_TRUE (sameSamples (longBlock, expected));
        // The waveform ring's write position must also end the same for both processors.
        EXPECT_EQ (whole.waveformWritePos.load(), pieces.waveformWritePos.load());
        if (hostBypassed)
            EXPECT_TRUE (sameSamples (longBlock, input));
        else
            EXPECT_FALSE (sameSamples (longBlock, input));
    }
}

TEST (EngineFrameLayoutTest, MonoInputFeedsEveryOutputChannel)
{
    VelloranAudioProcessor processor;
    // Mono input into stereo output with bypass on: the one input channel must appear on both
    // outputs.
    setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    setParameterValue (processor.parameterTree, "bypass", 1.0f);
    processor.prepareToPlay (44100.0, 256);

    auto buffer = sine (2, 256, 440.0f, 44100.0, 0.5f);
    buffer.clear (1, 0, 256); // the host leaves garbage or silence in an output-only channel
    // A stray 0.9 in the output-only channel must reach neither the output nor that channel's
    // input meter.
    buffer.setSample (1, 3, 0.9f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i));
    }
    EXPECT_EQ (processor.meters.getInputLevelDb (1), -100.0f); // the output-only channel read as silence
}

TEST (EngineFrameLayoutTest, MonoToMonoRunsOneChannel)
{
    VelloranAudioProcessor processor;
    setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
    processor.prepareToPlay (44100.0, 256);
    // The engine keeps two channels of dry storage even for a mono layout.
    EXPECT_EQ (processor.audioEngine.dryBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.audioEngine.dryBuffer.getNumSamples(), 320);

    auto buffer = sine (1, 256, 440.0f, 44100.0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_LT (largestMagnitude (buffer), 1.0f);
    EXPECT_GT (largestMagnitude (buffer), 0.0f);
}

TEST_F (EngineFrameTest, OversampleChoiceTwoAndFourSoundAlike)
{
    VelloranAudioProcessor other;
    // Oversample choices 1 and 2 must give bit-identical output for the same input.
    set ("oversample", 1.0f);
    setParameterValue (other.parameterTree, "oversample", 2.0f);
    processor.prepareToPlay (rate, blockSize);
    other.prepareToPlay (rate, blockSize);

    auto a = sine (2, blockSize, 300.0f, rate, 0.6f);
    auto b = a;
    juce::MidiBuffer midi;
    processor.processBlock (a, midi);
    other.processBlock (b, midi);
    EXPECT_TRUE (sameSamples (a, b));
}

TEST_F (EngineFrameTest, EmptyBlockPublishesAmountsAndClearsTheWetPeak)
{
    run (sine (2, blockSize, 220.0f, rate, 0.5f));
    ASSERT_GT (processor.wetPeak.load(), 0.0f);
    // An empty block must still publish amounts: quarrow set to 10 reads back as 0.1, wetPeak
    // drops to 0, and the waveform write position stays put.
    set ("quarrow", 10.0f);
    const auto writePos = processor.waveformWritePos.load();

    run (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (processor.wetPeak.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.quarrowAmount.load(), 0.1f);
    EXPECT_EQ (processor.waveformWritePos.load(), writePos);
}

TEST_F (EngineFrameTest, WaveformRingReturnsTheNewestSamplesOldestFirst)
{
    set ("bypass", 1.0f);
    // Prepared at 4096, so the 5000-sample block below arrives as one oversized block.
    processor.prepareToPlay (rate, 4096);

    // With bypass on, the output is the input, so the ring holds the mean of the two channels.
    juce::AudioBuffer<float> input (2, 5000);
    for (int i = 0; i < 5000; ++i)
    {
        input.setSample (0, i, (float) i * 1.0e-4f);
        input.setSample (1, i, (float) i * 3.0e-4f);
    }
    run (input);
    // The write position counts every sample written, 5000 here.
    EXPECT_EQ (processor.waveformWritePos.load(), 5000u);

    std::array<float, 4096> all {};
    // readWaveform copies at most capacity samples. A count of 0 or less, or above the ring's
    // 4096, means the whole ring, and capacity 0 copies nothing.
    struct Case
    {
        int count;
        int capacity;
        int expected;
    };
    const Case cases[] = { { 1, 4096, 1 }, { 1024, 4096, 1024 }, { 4096, 4096, 4096 }, { 0, 4096, 4096 }, { -5, 4096, 4096 }, { 9000, 4096, 4096 }, { 0, 100, 100 }, { 50, 10, 10 }, { 10, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " into " + juce::String (c.capacity));
        all.fill (-1.0f);
        const auto copied = processor.readWaveform (all.data(), c.capacity, c.count);
        ASSERT_EQ (copied, c.expected);
        for (int k = 0; k < copied; ++k)
            ASSERT_FLOAT_EQ (all[(size_t) k], (float) (5000 - copied + k) * 2.0e-4f) << k;
        if (copied < 4096)
        {
            // The slot just after the copied ones must keep its −1 sentinel, so nothing is written
            // past the returned count or the capacity.
            EXPECT_EQ (all[(size_t) copied], -1.0f);
        }
    }
}

TEST_F (EngineFrameTest, AudioCallbacksNeitherAllocateNorLock)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Sizes run from 1 to 3000, beyond the 512 announced, so oversized blocks are counted too.
    const int sizes[] = { 1, 7, 333, blockSize, 1024, 3000 };
    juce::MidiBuffer midi;

    std::vector<juce::AudioBuffer<float>> inputs;
    for (auto size : sizes)
        inputs.push_back (sine (2, size, 200.0f, rate, 0.9f));

    for (int round = 0; round < 24; ++round)
    {
        // Parameters move on the message thread; only the callbacks are counted.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (unit (random));
        set ("ui_size", 100.0f);

        auto buffer = inputs[(size_t) round % inputs.size()];
        ScopedAllocationCounter counter;
        // Every fourth round goes through the host-bypass callback instead.
        if (round % 4 == 3)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        ASSERT_EQ (counter.getCount(), 0u) << "round " << round;
        // The counter also records lock use, which must be zero as well.
        ASSERT_EQ (counter.getLockCount(), 0u) << "round " << round;
    }
}

TEST (EngineFrameRateTest, EveryRateAndBlockSizeGivesFiniteBoundedOutput)
{
    // Six rates, three announced sizes, and for each a block of 1, one of the announced size, and
    // one of three times that plus one. A full-scale 1 kHz sine must never come out above 1.
    const double rates[] = { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 };
    const int sizes[] = { 1, 64, 4097 };

    for (auto rate : rates)
    {
        VelloranAudioProcessor processor;
        for (auto announced : sizes)
        {
            // One processor is re-prepared for each announced size, so prepare must cope with
            // whatever the previous call left.
            processor.prepareToPlay (rate, announced);
            juce::MidiBuffer midi;
            for (auto size : { 1, announced, announced * 3 + 1 })
            {
                auto buffer = sine (2, size, 1000.0f, rate, 1.0f);
                processor.processBlock (buffer, midi);
                ASSERT_LE (largestMagnitude (buffer), 1.0f) << rate << " " << announced << " " << size;
            }
        }
    }
}

TEST (EngineFrameRateTest, BypassFadeCountsAtTheRateTheBlocksUse)
{
    struct Case
    {
        // 25 ms at 44.1 kHz is 1102.5, cut to 1102. 2000 Hz counts as 8 kHz, giving 200 samples,
        // and 1e12 counts as 384 kHz, giving 9600 samples.
        double rate;
        int fadeSteps;
    };
    // 25 ms: rates outside 8 kHz..384 kHz count at the nearest end, nonsense ones at 44.1 kHz.
    const Case cases[] = { { 0.0, 1102 }, { std::numeric_limits<double>::quiet_NaN(), 1102 }, { 2000.0, 200 }, { 1.0e12, 9600 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        VelloranAudioProcessor processor;
        processor.prepareToPlay (c.rate, 512);
        // Bypass is set after prepare, so the whole fade happens inside the block below.
        setParameterValue (processor.parameterTree, "bypass", 1.0f);

        // The sine's own rate does not matter here; only the fade length in samples is checked.
        auto buffer = sine (2, c.fadeSteps + 500, 330.0f, 44100.0, 0.5f);
        const auto input = buffer;
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Halfway through the fade the output must still differ from the input.
            EXPECT_NE (buffer.getSample (ch, c.fadeSteps / 2), input.getSample (ch, c.fadeSteps / 2)) << "channel " << ch;
            for (int i = c.fadeSteps - 1; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
        }
    }
}

TEST (EngineFrameRateTest, UnpreparedProcessorPassesAudioThrough)
{
    // Without any prepare call, the processor must hand back its input untouched.
    VelloranAudioProcessor processor;
    auto buffer = sine (2, 128, 440.0f, 44100.0, 0.5f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (sameSamples (buffer, input));
}

// A mono track runs each block's one-channel arithmetic, a stereo one the pair's. Every factory
// program, with its knobs moved mid-run and blocks of uneven sizes, must sound the same either way,
// past two wraps of the longest lines (at 8 kHz, where they are short).
TEST (EngineFrameProgramsTest, EveryChannelAloneSoundsExactlyLikeThePair)
{
    // 74000 samples at 8 kHz is 9.25 s, and each line's bufferLength must be at most half of that.
    constexpr double rate = 8000.0;
    constexpr int length = 74000;
    const auto input = variedSignal (2, length);

    for (int program = 0; program < 9; ++program)
    {
        const auto run = [&] (bool everyChannelAlone)
        {
            VelloranAudioProcessor processor;
            processor.setCurrentProgram (program);
            // The flag is set before prepare, and the sound must not depend on its value.
            processor.audioEngine.runEveryChannelAlone (everyChannelAlone);
            processor.prepareToPlay (rate, 512);
            const auto& engine = processor.audioEngine;
            for (const auto line : { engine.memoryDelay.bufferLength, engine.scatterTaps.bufferLength, engine.pitchVoices.bufferLength, engine.driftModulator.bufferLength })
                EXPECT_GE (length, 2 * line) << "the run must outlast two wraps of every line";

            auto& tree = processor.parameterTree;
            const auto quarrow = getParameterValue (tree, "quarrow");
            auto output = input;
            juce::MidiBuffer midi;
            auto moved = false;
            inUnevenBlocks (output, [&] (juce::AudioBuffer<float>& block, int start)
                {
                    // At the first block starting at or after sample 37000, several parameters
                    // move once. quarrow is mirrored to 100 minus its program value, so it changes
                    // unless the program had it at 50.
                    if (start >= length / 2 && ! moved)
                    {
                        moved = true;
                        setParameterValue (tree, "quarrow", 100.0f - quarrow);
                        setParameterValue (tree, "erase", 90.0f);
                        setParameterValue (tree, "collapse", 15.0f);
                        setParameterValue (tree, "memory", 120.0f);
                        setParameterValue (tree, "mode", (float) ((program + 3) % 6));
                    }
                    processor.processBlock (block, midi); });
            return output;
        };

        EXPECT_TRUE (sameSamples (run (true), run (false))) << "program " << program;
    }
}
