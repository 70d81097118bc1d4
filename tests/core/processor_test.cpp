/*
 * Checks the processor's fixed identity, the bus layouts it accepts, the state it starts in, and
 * how program selection clamps and wraps. Each test builds its own processor, so no state carries
 * from one test to the next. Parameter values are read from parameterTree through
 * getParameterValue.
 */
#include "core/processor.h"

#include <gtest/gtest.h>

TEST (ProcessorTest, IdentityAndCapabilities)
{
    VelloranAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brimvale");
    EXPECT_EQ (processor.getTailLengthSeconds(), 20.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
}

TEST (ProcessorTest, AcceptsMonoAndStereoLayoutsThatDoNotLoseChannels)
{
    using Set = juce::AudioChannelSet;
    // Each row is input set, output set and verdict. A mono or stereo input is taken only when the
    // output has at least as many channels, so stereo to mono is refused. Any layout with a
    // disabled or 5.1 side is refused.
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    VelloranAudioProcessor processor;
    for (const auto& [input, output, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        SCOPED_TRACE ((input.getDescription() + " -> " + output.getDescription()).toStdString());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), accepted);
    }
}

TEST (ProcessorTest, StartsOnTheFirstFactoryPresetWithBothSlotsHoldingIt)
{
    VelloranAudioProcessor processor;
    auto& tree = processor.parameterTree;

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Ghost Behind Each Note");
    // Every value in factory preset 0 must be matched to within 1e-4. input_gain and ui_size are
    // checked on their own, at 0 and 100.
    for (const auto& [id, value] : getFactoryPresets()[0].values)
        EXPECT_NEAR (getParameterValue (tree, id), value, 1.0e-4f) << id;
    EXPECT_EQ (getParameterValue (tree, "input_gain"), 0.0f);
    EXPECT_EQ (getParameterValue (tree, "ui_size"), 100.0f);

    // Both A/B slots start with 16 id/value children that agree one by one, so the two slots begin
    // as copies of the same state.
    ASSERT_EQ (processor.abSlotA.getNumChildren(), 16);
    ASSERT_EQ (processor.abSlotB.getNumChildren(), 16);
    EXPECT_TRUE (processor.abSlotA.hasType ("ABSlotA"));
    EXPECT_TRUE (processor.abSlotB.hasType ("ABSlotB"));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (processor.abSlotA.getChild (i)["id"], processor.abSlotB.getChild (i)["id"]);
        EXPECT_EQ (processor.abSlotA.getChild (i)["value"], processor.abSlotB.getChild (i)["value"]);
    }
    EXPECT_FALSE (processor.activeSlotIsB);
    EXPECT_FLOAT_EQ (processor.quarrowAmount.load(), 0.72f);
    EXPECT_FLOAT_EQ (processor.collapseAmount.load(), 0.37f);
    EXPECT_FLOAT_EQ (processor.eraseAmount.load(), 0.46f);
}

TEST (ProcessorTest, ProgramsClampAndNameOnlyTheTable)
{
    VelloranAudioProcessor processor;
    // Nine programs give valid indices 0 to 8, and a name outside that range comes back empty.
    EXPECT_EQ (processor.getNumPrograms(), 9);
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (9), "");
    EXPECT_EQ (processor.getProgramName (8), "Last Sunrise");

    // Out-of-range selection clamps rather than wraps: -3 selects 0 and 42 selects 8, which loads
    // that preset's memory of 760.
    processor.setCurrentProgram (-3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (42);
    EXPECT_EQ (processor.getCurrentProgram(), 8);
    EXPECT_NEAR (getParameterValue (processor.parameterTree, "memory"), 760.0f, 1.0e-3f);

    // Renaming is ignored, so the factory table keeps its names.
    processor.changeProgramName (8, "Renamed");
    EXPECT_EQ (processor.getProgramName (8), "Last Sunrise");

    // Stepping does wrap: next from 8 goes to 0, and previous from 0 goes back to 8.
    processor.selectNextPreset();
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.selectPreviousPreset();
    EXPECT_EQ (processor.getCurrentProgram(), 8);
    processor.selectFactoryPreset (3);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
}
