/*
 * Checks how VelloranAudioProcessor saves and restores its host state. It covers the block layout,
 * blocks that must be refused whole, partial documents, A/B slot switching and copying, numbers
 * that can't be used, the visual-effects setting, saves made from a second thread, and the size
 * cap. Most tests follow one pattern: save a baseline, hand in a block through
 * setStateInformation, then compare every parameter value, the active slot and the re-saved bytes
 * with the baseline. So a refused block must leave all three exactly as they were. Each test gets
 * a fresh processor from the fixture; the tests that make more instances build them locally.
 */
#include "core/processor.h"
#include "tests/support/nested_xml.h"
#include "tests/support/state_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <tuple>

namespace
{
    // Returns what a host would receive. Tests compare these blocks byte for byte, so saving twice
    // with nothing changed must give identical bytes.
    juce::MemoryBlock saveState (VelloranAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Wraps XML text in the host block layout through copyXmlToBinary. Text that fails to parse
    // leaves the block empty, so the processor then sees a zero-size block.
    juce::MemoryBlock blockFromXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        if (auto xml = juce::parseXML (xmlText))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // Collects every parameter's normalised value in getParameters order. Comparing two such
    // vectors checks all parameters at once, including those that no slot holds.
    std::vector<float> allValues (VelloranAudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // Each test gets its own processor. tree binds to processor.parameterTree, so it must stay
    // declared after processor, because members are built in declaration order.
    class StateTest : public ::testing::Test
    {
    protected:
        VelloranAudioProcessor processor;
        juce::AudioProcessorValueTreeState& tree = processor.parameterTree;
    };
} // namespace

TEST_F (StateTest, FirstSavedStateHoldsParametersBothSlotsAndTheActiveSlot)
{
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // The header is eight bytes and the terminating zero is one more, so a size of exactly 9 would
    // mean empty text.
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes are the fixed tag that copyXmlToBinary writes, read little-endian.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text only: the total minus 4 tag bytes, 4 length bytes and 1
    // terminator. A 500-byte block, for example, states 491.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Slices out the text between the eight-byte header and the trailing zero.
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    // The document is written on one line, with a single space between the declaration and the
    // root.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelloranState version=\"1.0.6\" activeABSlot=\"A\">"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The order is fixed: the live parameters first, then slot A, then slot B.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMETERS");
    // The parameter tree saves 19 entries but each slot only 16; three parameters are not kept per
    // slot (see SwitchingSlots..., where ui_size and bypass survive a switch).
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 19);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "ABSlotA");
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 16);
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "ABSlotB");
    EXPECT_EQ (xml->getChildElement (2)->getNumChildElements(), 16);

    // Saving must not change anything that the next save writes.
    EXPECT_EQ (saveState (processor), block);
}

TEST_F (StateTest, RestoringASavedStateBringsBackParametersSlotsAndActiveSlot)
{
    // Memory and Theme are changed on slot A before the switch, so A captures them; Mix is then
    // changed on B, the active slot at save time.
    setParameterValue (tree, "memory", 1234.0f);
    setParameterValue (tree, "theme", 1.0f);
    processor.toggleABSlot();
    setParameterValue (tree, "mix", 77.0f);
    const auto saved = saveState (processor);
    const auto savedValues = allValues (processor);
    // The copy taken after the switch is slot A exactly as the save holds it.
    const auto savedSlotA = processor.abSlotA.createCopy();

    // Changes the active slot, the program and Theme, so the restore has something to undo.
    processor.toggleABSlot();
    processor.setCurrentProgram (6);
    setParameterValue (tree, "theme", 0.0f);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (allValues (processor), savedValues);
    EXPECT_TRUE (processor.activeSlotIsB);
    EXPECT_TRUE (processor.abSlotA.isEquivalentTo (savedSlotA));
    // The program number is not part of the saved state: restoring leaves the program that was
    // selected after the save.
    EXPECT_EQ (processor.getCurrentProgram(), 6);
}

TEST_F (StateTest, RefusedBlocksChangeNothing)
{
    // B is made active so that a refused block that fell back to A would show up.
    processor.toggleABSlot();
    setParameterValue (tree, "memory", 900.0f);
    const auto before = saveState (processor);
    const auto valuesBefore = allValues (processor);

    // Writes a chosen length into bytes 4 to 7 in the little-endian order the format uses, leaving
    // the rest of a copy of the baseline unchanged.
    auto withLength = [&] (juce::uint32 length)
    {
        auto block = before;
        *reinterpret_cast<juce::uint32*> (static_cast<char*> (block.getData()) + 4) = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };
    auto wrongMagic = before;
    // Flipping the lowest bit of the first byte is enough to break the tag.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    // The stated length runs 100 bytes past the block, and the block is then cut to half its size,
    // so both the claim and the data fall short.
    auto cutShort = withLength ((juce::uint32) before.getSize() + 100);
    cutShort.setSize (before.getSize() / 2);
    juce::MemoryBlock notXml;
    // A hand-built block with a valid header whose text is not XML.
    notXml.append ("\x56\x43\x32\x21\x05\x00\x00\x00hello\0", 14);

    // In order: a header with no text at all; a bad tag; zero and top-bit lengths (the latter
    // turns negative if read as a signed 32-bit int); a self-referencing entity, plain and hidden;
    // a preset document, whose root is not a state; and two nesting depths. 40 levels plus the
    // root is deeper than the 32 levels accepted in
    // WhatAHostHandsInIsSavedAsOurOwnStateAndLoadsAgain.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "eight bytes", juce::MemoryBlock (before.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "top bit length", withLength (0x80000010u) },
        { "cut short", cutShort },
        { "not xml", notXml },
        { "recursive entity", stateBlockAround ("<!DOCTYPE x [<!ENTITY abc \"x&abc;\">]><VelloranState activeABSlot=\"&abc;\"/>") },
        // The decoder reads the over-long pair C0 BC as '<', so the declaration hides from a byte scan.
        { "recursive entity behind an over-long '<'", stateBlockAround ("\xC0\xBC!DOCTYPE x [<!ENTITY abc \"x&abc;\">]><VelloranState activeABSlot=\"&abc;\"/>") },
        { "preset document", blockFromXml ("<VelloranPreset presetName=\"x\"><Parameters><Parameter id=\"memory\" value=\"60\"/></Parameters></VelloranPreset>") },
        // Read, these would make slot A active; 30,000 levels run the parser out of stack.
        { "nested 40 deep", stateBlockAround ("<VelloranState activeABSlot=\"A\">" + nestedElements (40) + "</VelloranState>") },
        { "nested 30,000 deep", stateBlockAround ("<VelloranState activeABSlot=\"A\">" + nestedElements (30000) + "</VelloranState>") },
    };

    // All cases run against the same processor. Since none may change anything, the order doesn't
    // matter, but one case that wrongly loaded would make later cases fail as well.
    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (processor), valuesBefore);
        EXPECT_TRUE (processor.activeSlotIsB);
    }
    // Equal bytes also prove that both slots and the active-slot flag survived every case.
    EXPECT_EQ (saveState (processor), before);
}

TEST_F (StateTest, PartialDocumentsChangeOnlyWhatTheyHold)
{
    const auto valuesBefore = allValues (processor);
    const auto slotA = processor.abSlotA.createCopy();

    // Only the exact text "B" selects slot B. Lowercase, empty or missing all select A.
    const std::pair<const char*, bool> activeTexts[] = {
        { "activeABSlot=\"B\"", true },
        { "activeABSlot=\"b\"", false },
        { "activeABSlot=\"\"", false },
        { "", false },
    };
    for (const auto& [attribute, expectB] : activeTexts)
    {
        SCOPED_TRACE (attribute);
        // Starting on the opposite slot makes sure each case actually changes the flag rather than
        // finding it already set.
        processor.activeSlotIsB = ! expectB;
        const auto block = blockFromXml (juce::String ("<VelloranState ") + attribute + "/>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.activeSlotIsB, expectB);
        // None of these documents holds PARAMETERS or slot children, so no value and neither slot
        // may move.
        EXPECT_EQ (allValues (processor), valuesBefore);
        EXPECT_TRUE (processor.abSlotA.isEquivalentTo (slotA));
    }

    // A bare parameter-tree state changes the parameters only; a length shorter than the block
    // ignores the trailing bytes.
    processor.activeSlotIsB = true;
    // A bare PARAMETERS root, the shape an AudioProcessorValueTreeState saves by itself, is
    // accepted.
    auto block = blockFromXml ("<PARAMETERS><PARAM id=\"memory\" value=\"1500\"/></PARAMETERS>");
    // These bytes come after the terminator, outside the length stated in the header.
    block.append ("trailing", 8);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (getParameterValue (tree, "memory"), 1500.0f, 1.0e-3f);
    EXPECT_TRUE (processor.activeSlotIsB);
    EXPECT_TRUE (processor.abSlotA.isEquivalentTo (slotA));

    // Not even a document type declaration after the stated text is looked at.
    auto withTail = blockFromXml ("<PARAMETERS><PARAM id=\"memory\" value=\"2500\"/></PARAMETERS>");
    // 37 bytes of declaration lie beyond the stated length, so they are never parsed; Memory still
    // loads as 2500.
    withTail.append ("<!DOCTYPE x [<!ENTITY abc \"x&abc;\">]>", 37);
    processor.setStateInformation (withTail.getData(), (int) withTail.getSize());
    EXPECT_NEAR (getParameterValue (tree, "memory"), 2500.0f, 1.0e-3f);
}

TEST_F (StateTest, SwitchingSlotsRestoresTheCapturedValuesAndLeavesSessionSettings)
{
    setParameterValue (tree, "memory", 700.0f);
    setParameterValue (tree, "mode", 5.0f);
    // Captures every value while A is active, for the comparison at the end of the test.
    const auto slotAValues = allValues (processor);

    processor.toggleABSlot(); // to B: B still holds preset 0
    EXPECT_TRUE (processor.activeSlotIsB);
    // Slot B has never been captured, so entering it applies preset 0, where Memory is 260.
    EXPECT_NEAR (getParameterValue (tree, "memory"), 260.0f, 1.0e-3f);

    setParameterValue (tree, "memory", 3000.0f);
    // ui_size and bypass are session settings, changed here while B is active.
    setParameterValue (tree, "ui_size", 150.0f);
    setParameterValue (tree, "bypass", 1.0f);
    processor.toggleABSlot(); // back to A
    EXPECT_FALSE (processor.activeSlotIsB);
    // Memory and Mode come back from slot A, but ui_size and bypass keep B's changes because no
    // slot holds them.
    EXPECT_NEAR (getParameterValue (tree, "memory"), 700.0f, 1.0e-3f);
    EXPECT_EQ (getParameterValue (tree, "mode"), 5.0f);
    EXPECT_EQ (getParameterValue (tree, "ui_size"), 150.0f);
    EXPECT_EQ (getParameterValue (tree, "bypass"), 1.0f);

    // Putting the two session settings back to the values they had at capture (100 and 0) makes
    // every value equal to A's capture again.
    setParameterValue (tree, "ui_size", 100.0f);
    setParameterValue (tree, "bypass", 0.0f);
    EXPECT_EQ (allValues (processor), slotAValues);
}

TEST_F (StateTest, CopySlotAToBKeepsTheSoundAndTheActiveSlot)
{
    setParameterValue (tree, "memory", 999.0f);
    // Copying with A active leaves A active and overwrites B's stored entries with A's.
    processor.copySlotAToB();
    EXPECT_FALSE (processor.activeSlotIsB);
    EXPECT_EQ (processor.abSlotB.getType().toString(), "ABSlotB");
    ASSERT_EQ (processor.abSlotB.getNumChildren(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (processor.abSlotB.getChild (i).isEquivalentTo (processor.abSlotA.getChild (i)));
    // The third entry of the slot is Memory's, holding the 999 set above.
    EXPECT_NEAR ((double) processor.abSlotB.getChild (2)["value"], 999.0, 1.0e-3);

    // With B active, B takes A's values while the parameters keep B's.
    processor.toggleABSlot();
    setParameterValue (tree, "memory", 2000.0f);
    processor.copySlotAToB();
    EXPECT_NEAR (getParameterValue (tree, "memory"), 2000.0f, 1.0e-3f);
    EXPECT_NEAR ((double) processor.abSlotB.getChild (2)["value"], 999.0, 1.0e-3);
}

TEST_F (StateTest, ValuesThatAreNoFiniteNumberChangeNoParameter)
{
    setParameterValue (tree, "memory", 800.0f);
    const auto memoryBefore = getParameterValue (tree, "memory");

    // JUCE's own reader takes "1e4294967297" as 10 and "12abc" as 12.
    for (const auto* text : { "nan", "inf", "-inf", "1e999", "1e4294967297", "12abc", "" })
    {
        SCOPED_TRACE (text);
        const juce::String value (text);
        // Memory gets the bad text and Mix a good value. The bad entry is skipped on its own and
        // the rest of the document still loads.
        const juce::String entries = "<PARAM id=\"memory\" value=\"" + value + "\"/><PARAM id=\"mix\" value=\"10\"/>";
        const juce::String slotEntries = "<Parameter id=\"memory\" value=\"" + value + "\"/><Parameter id=\"mix\" value=\"20\"/>";

        const std::pair<const char*, juce::String> documents[] = {
            { "state", "<VelloranState activeABSlot=\"A\"><PARAMETERS>" + entries + "</PARAMETERS></VelloranState>" },
            { "parameter tree", "<PARAMETERS>" + entries + "</PARAMETERS>" },
        };
        for (const auto& [name, document] : documents)
        {
            SCOPED_TRACE (name);
            // Mix is reset to 50 before each load, so the expected 10 proves the good entry was
            // applied.
            setParameterValue (tree, "mix", 50.0f);
            const auto block = blockFromXml (document);
            processor.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (getParameterValue (tree, "memory"), memoryBefore);
            EXPECT_NEAR (getParameterValue (tree, "mix"), 10.0f, 1.0e-4f);

            // The next save still carries a finite value for every parameter.
            auto saved = juce::AudioProcessor::getXmlFromBinary (saveState (processor).getData(), (int) saveState (processor).getSize());
            ASSERT_NE (saved, nullptr);
            const auto* parameters = saved->getChildByName ("PARAMETERS");
            // The skipped value leaves no gap: all 19 entries still carry a value that parses to a
            // finite number.
            ASSERT_EQ (parameters->getNumChildElements(), 19);
            for (const auto* entry : parameters->getChildIterator())
                EXPECT_TRUE (entry->hasAttribute ("value") && std::isfinite (entry->getDoubleAttribute ("value")))
                    << entry->getStringAttribute ("id");
        }

        // A slot holding the value: switching to it applies the rest only.
        const auto block = blockFromXml ("<VelloranState activeABSlot=\"A\"><ABSlotB>" + slotEntries + "</ABSlotB></VelloranState>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.toggleABSlot();
        EXPECT_EQ (getParameterValue (tree, "memory"), memoryBefore);
        EXPECT_NEAR (getParameterValue (tree, "mix"), 20.0f, 1.0e-4f);
        // Switching back leaves A active, so the next text starts from the same place.
        processor.toggleABSlot();
    }
}

TEST_F (StateTest, AValueAParameterCannotHoldIsSavedAsTheValueItHolds)
{
    // Each parameter starts at the value the state's text ends at, with the tree flushed as its
    // timer does between host calls, so the parameter itself does not change.
    const std::tuple<const char*, float, const char*> cases[] = {
        { "mode", 5.0f, "33" },
        { "mode", 5.0f, "4.6" },
        { "theme", 0.0f, "-3" },
        { "mix", 100.0f, "150" },
        { "mix", 54.0f, "54.03" },
        { "input_gain", -24.0f, "-1e30" },
        { "memory", 4000.0f, "4000.4" },
        { "decay", 0.2f, "0.2001" },
        { "ui_size", 100.0f, "110" },
        { "sync", 0.0f, "0.4" },
        { "bypass", 1.0f, "0.7" },
        { "bypass", 1.0f, "12" },
    };

    for (const auto& [id, start, text] : cases)
    {
        SCOPED_TRACE (juce::String (id) + " " + text);
        setParameterValue (tree, id, start);
        const auto held = getParameterValue (tree, id);
        // This save brings the tree's stored state up to date with the parameter before the load,
        // the way the flush does between host calls.
        saveState (processor);

        const auto block = blockFromXml ("<PARAMETERS><PARAM id=\"" + juce::String (id) + "\" value=\"" + text + "\"/></PARAMETERS>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (getParameterValue (tree, id), held);

        const auto first = saveState (processor);
        auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
        ASSERT_NE (xml, nullptr);
        const auto* entry = xml->getChildByName ("PARAMETERS")->getChildByAttribute ("id", id);
        ASSERT_NE (entry, nullptr);
        // The saved text must be the held value as a juce::var double formats it.
        EXPECT_EQ (entry->getStringAttribute ("value"), juce::var ((double) held).toString());
        EXPECT_EQ (saveState (processor).toString(), first.toString());

        // A fresh instance loading that save and saving again must give the same bytes, so the
        // value is stable across the round trip.
        VelloranAudioProcessor fresh;
        fresh.setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_EQ (saveState (fresh).toString(), first.toString());
    }
}

TEST_F (StateTest, SavedProgramsLoadToTheSameParametersAndSaveAgainUnchanged)
{
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        SCOPED_TRACE (program);
        VelloranAudioProcessor source;
        source.setCurrentProgram (program);
        // Theme is set to 1 in both source and target, so it never differs between them.
        setParameterValue (source.parameterTree, "theme", 1.0f);
        const auto saved = saveState (source);

        // Into an instance at the same values, flushed, and into one at another program.
        for (const auto start : { program, (program + 4) % processor.getNumPrograms() })
        {
            VelloranAudioProcessor target;
            target.setCurrentProgram (start);
            setParameterValue (target.parameterTree, "theme", 1.0f);
            // Flushes the target before loading, the same way the source was flushed before it
            // saved.
            saveState (target);

            target.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (allValues (target), allValues (source));
            // Loading a saved program and saving again must reproduce the block byte for byte.
            EXPECT_EQ (saveState (target), saved);
        }
    }
}

TEST_F (StateTest, AParameterTheStateLeavesOutKeepsItsValueAcrossTheNextSave)
{
    setParameterValue (tree, "memory", 1234.0f);
    // A state holding only Mix leaves Memory at 1234.
    const auto block = blockFromXml ("<PARAMETERS><PARAM id=\"mix\" value=\"12\"/></PARAMETERS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (getParameterValue (tree, "memory"), 1234.0f, 1.0e-3f);

    // That save carries the live 1234 for Memory even though the last load left it out, so
    // restoring undoes the change to 300.
    const auto saved = saveState (processor);
    setParameterValue (tree, "memory", 300.0f);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (getParameterValue (tree, "memory"), 1234.0f, 1.0e-3f);
    EXPECT_NEAR (getParameterValue (tree, "mix"), 12.0f, 1.0e-4f);
}

TEST_F (StateTest, HostStateCallsOnAnotherThreadSeeWholeSwitchesAndPresets)
{
    // Every saved block must hold, in its active slot, exactly the values of its parameter tree:
    // a save that overlapped a switch or a preset change would break that.
    std::atomic<bool> done { false };
    juce::Array<juce::MemoryBlock> blocks;

    // Acts as a host on its own thread, saving and at once reloading each block while the main
    // thread switches slots and loads presets.
    std::thread host ([&]
        {
        while (! done.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            // Only this thread adds to blocks, and they are read only after join.
            blocks.add (block);
            processor.setStateInformation (block.getData(), (int) block.getSize());
        } });

    // 300 rounds of switching, preset loading and copying; every third round also steps to the
    // next preset.
    for (int i = 0; i < 300; ++i)
    {
        processor.toggleABSlot();
        processor.presetManager.loadFactoryPreset (i % 9);
        processor.copySlotAToB();
        if (i % 3 == 0)
            processor.presetManager.nextPreset();
    }
    // Stops the host loop; join must finish before blocks is read.
    done = true;
    host.join();

    ASSERT_FALSE (blocks.isEmpty());
    for (const auto& block : blocks)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        const auto state = juce::ValueTree::fromXml (*xml);
        // Picks the slot that the block itself names as active.
        const auto active = state.getChildWithName (state["activeABSlot"].toString() == "B" ? "ABSlotB" : "ABSlotA");
        // Reads the PARAMETERS child into the same 16-entry shape and order as a slot, so entries
        // can be compared index by index.
        const auto fromParameters = extractParameterTree (state, "X");
        ASSERT_EQ (active.getNumChildren(), 16);
        ASSERT_EQ (fromParameters.getNumChildren(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ ((float) active.getChild (i)["value"], (float) fromParameters.getChild (i)["value"])
                << active.getChild (i)["id"].toString();
    }
}

TEST (ExtractParameterTreeTest, ReadsParameterStatesFullStatesAndSlots)
{
    const auto parameters = juce::ValueTree::fromXml (
        "<PARAMETERS><PARAM id=\"mix\" value=\"3\"/><PARAM id=\"memory\" value=\"1\"/><PARAM id=\"MEMORY\" value=\"2\"/>"
        "<PARAM id=\"theme\" value=\"1\"/></PARAMETERS>");
    const auto fromParameters = extractParameterTree (parameters, "X");
    // Only memory and mix remain: MEMORY differs in case, and theme is not among the IDs kept.
    ASSERT_EQ (fromParameters.getNumChildren(), 2);
    EXPECT_EQ (fromParameters.getChild (0)["id"].toString(), "memory"); // stored-ID order, case-sensitive
    EXPECT_EQ (fromParameters.getChild (1)["id"].toString(), "mix");
    // The entries keep the element type they had in the source.
    EXPECT_TRUE (fromParameters.getChild (0).hasType ("PARAM"));

    juce::ValueTree full ("VelloranState");
    full.appendChild (parameters.createCopy(), nullptr);
    // A full state is read through its PARAMETERS child and gives the same result.
    EXPECT_TRUE (extractParameterTree (full, "X").isEquivalentTo (fromParameters));

    // From a slot, each Parameter child is kept (here a and b) and the Other element is dropped.
    const auto slot = juce::ValueTree::fromXml ("<ABSlotA><Parameter id=\"a\"/><Other/><Parameter id=\"b\"/></ABSlotA>");
    const auto fromSlot = extractParameterTree (slot, "ABSlotB");
    EXPECT_EQ (fromSlot.getNumChildren(), 2);
    // An invalid tree gives an empty result rather than failing.
    EXPECT_EQ (extractParameterTree (juce::ValueTree(), "X").getNumChildren(), 0);
}

TEST_F (StateTest, VisualEffectsSettingIsOnUntilSwitchedAndTravelsWithTheSavedState)
{
    EXPECT_TRUE (processor.isVisualsEnabled());
    const auto savedBeforeSwitching = saveState (processor);
    const auto oldXml = readStateBlock (savedBeforeSwitching.getData(), (int) savedBeforeSwitching.getSize());
    ASSERT_NE (oldXml, nullptr);
    // The default "on" is saved as no attribute at all.
    EXPECT_FALSE (oldXml->getChildByName ("PARAMETERS")->hasAttribute ("visualsEnabled"));

    processor.setVisualsEnabled (false);
    EXPECT_FALSE (processor.isVisualsEnabled());
    // The setting lives as a property on the tree's state, not as a parameter.
    EXPECT_FALSE ((bool) tree.state["visualsEnabled"]);
    const auto savedOff = saveState (processor);
    const auto offXml = readStateBlock (savedOff.getData(), (int) savedOff.getSize());
    ASSERT_NE (offXml, nullptr);
    // "Off" is written as "0" on PARAMETERS.
    EXPECT_EQ (offXml->getChildByName ("PARAMETERS")->getStringAttribute ("visualsEnabled"), "0");

    // A state without the attribute turns the effects back on; the saved "off" turns them off.
    processor.setStateInformation (savedBeforeSwitching.getData(), (int) savedBeforeSwitching.getSize());
    EXPECT_TRUE (processor.isVisualsEnabled());

    VelloranAudioProcessor other;
    other.setStateInformation (savedOff.getData(), (int) savedOff.getSize());
    EXPECT_FALSE (other.isVisualsEnabled());
    // Loading the saved "off" overrides a setting that was switched on just before.
    other.setVisualsEnabled (true);
    other.setStateInformation (savedOff.getData(), (int) savedOff.getSize());
    EXPECT_FALSE (other.isVisualsEnabled());

    // A bare parameter-tree document, as older hosts may hand back, is read the same way.
    const auto bare = blockFromXml ("<PARAMETERS visualsEnabled=\"0\"/>");
    processor.setVisualsEnabled (true);
    processor.setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_FALSE (processor.isVisualsEnabled());
    const auto bareWithout = blockFromXml ("<PARAMETERS/>");
    processor.setStateInformation (bareWithout.getData(), (int) bareWithout.getSize());
    EXPECT_TRUE (processor.isVisualsEnabled());

    // A refused block leaves the setting alone.
    processor.setVisualsEnabled (false);
    // The root is not a state, so the whole block is refused and its attribute is never read.
    const auto refused = blockFromXml ("<SomethingElse visualsEnabled=\"1\"/>");
    processor.setStateInformation (refused.getData(), (int) refused.getSize());
    EXPECT_FALSE (processor.isVisualsEnabled());
}

TEST_F (StateTest, VisualEffectsSwitchIsNoParameterChangeAndSlotsAndPresetsLeaveIt)
{
    // Counts every parameter change and every gesture begin and end reported to listeners.
    struct Recorder : juce::AudioProcessorListener
    {
        int changes = 0, gestures = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
    } recorder;

    processor.addListener (&recorder);
    const auto valuesBefore = allValues (processor);
    processor.setVisualsEnabled (false);
    processor.setVisualsEnabled (true);
    processor.setVisualsEnabled (false);
    // Switching visuals three times reports no parameter change and no gesture, and moves no
    // value.
    EXPECT_EQ (recorder.changes, 0);
    EXPECT_EQ (recorder.gestures, 0);
    EXPECT_EQ (allValues (processor), valuesBefore);
    processor.removeListener (&recorder);

    // Other tests may leave the presets folder in any shape; this one needs a writable one.
    const auto makerFolder = PresetManager::getPresetFolder().getParentDirectory().getParentDirectory();
    ASSERT_TRUE (makerFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    makerFolder.deleteRecursively();
    // The folder was just deleted, so saving must create it again.
    ASSERT_TRUE (processor.presetManager.saveCurrentAsUserPreset());
    const auto userPreset = processor.presetManager.getCurrentUserPresetFile();

    // Each operation replaces parameter values; none may touch the visuals setting.
    const std::pair<const char*, std::function<void()>> operations[] = {
        { "A/B switch", [&]
            { processor.toggleABSlot(); } },
        { "copy A to B", [&]
            { processor.copySlotAToB(); } },
        { "next factory preset", [&]
            { processor.selectNextPreset(); } },
        { "previous factory preset", [&]
            { processor.selectPreviousPreset(); } },
        { "host program change", [&]
            { processor.setCurrentProgram (4); } },
        { "user preset", [&]
            { EXPECT_TRUE (processor.presetManager.loadPresetFile (userPreset)); } },
    };

    // Runs every operation with the setting both off and on, so neither value can pass by being a
    // default.
    for (const bool setting : { false, true })
    {
        processor.setVisualsEnabled (setting);
        for (const auto& [name, operation] : operations)
        {
            SCOPED_TRACE (name);
            operation();
            EXPECT_EQ (processor.isVisualsEnabled(), setting);
            // A missing property counts as "on", matching how a state without the attribute is
            // read.
            EXPECT_EQ ((bool) tree.state.getProperty ("visualsEnabled", true), setting);
        }
    }
    // Removes the user preset this test wrote.
    userPreset.deleteFile();
}

namespace
{
    // Same slicing as the first state test: the text without the eight-byte header and the
    // trailing zero. The block must be at least 9 bytes.
    juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    // Joins count copies of piece; a count of zero gives an empty string.
    std::string repeated (const std::string& piece, size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    }
} // namespace

TEST_F (StateTest, AnElementWithARepeatedAttributeRefusesTheState)
{
    // These values make the saved text contain exactly the strings replaced below. Slot A keeps
    // preset 0's Memory of 260, because A was captured before any change.
    processor.toggleABSlot();
    setParameterValue (tree, "mix", 10.0f);
    setParameterValue (tree, "mode", 0.0f);
    setParameterValue (tree, "shame", 5000.0f);
    const auto before = saveState (processor);
    const auto valuesBefore = allValues (processor);
    const auto text = textOf (before);

    // Read, each would change a parameter now, and another one after the next save and load.
    const std::pair<const char*, const char*> replacements[][2] = {
        { { "<PARAM id=\"mix\" value=\"10.0\"/>", "<PARAM id=\"mix\" value=\"42.0\" id=\"bypass\"/>" } },
        { { "<PARAM id=\"shame\" value=\"5000.0\"/>", "<PARAM id=\"shame\" id=\"mode\" value=\"3.0\"/>" } },
        { { "<Parameter id=\"memory\" value=\"260.0\"/>", "<Parameter id=\"memory\" value=\"900.0\" value=\"260.0\"/>" } },
        { { "activeABSlot=\"B\"", "activeABSlot=\"A\" activeABSlot=\"B\"" } },
    };

    for (const auto& replacement : replacements)
    {
        const auto& [from, to] = replacement[0];
        SCOPED_TRACE (to);
        // If number formatting changes, the text no longer contains the string and the test fails
        // here instead of silently testing nothing.
        ASSERT_TRUE (text.contains (from));
        // Only the first occurrence is replaced. For the Memory entry that is slot A's, because
        // ABSlotA is written before ABSlotB.
        const auto block = stateBlockAround (text.replaceFirstOccurrenceOf (from, to).toStdString());
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (processor), valuesBefore);
        EXPECT_EQ (saveState (processor), before);
    }
}

TEST_F (StateTest, ABinaryAttributeAnywhereRefusesTheState)
{
    processor.toggleABSlot();
    setParameterValue (tree, "mix", 10.0f);
    const auto before = saveState (processor);
    const auto valuesBefore = allValues (processor);

    // Read, the other state would change Mix, Memory and the active slot.
    VelloranAudioProcessor other;
    setParameterValue (other.parameterTree, "mix", 77.0f);
    setParameterValue (other.parameterTree, "memory", 1500.0f);
    const auto otherText = textOf (saveState (other));

    // JUCE's value tree reads an attribute named "base64:..." as binary data and allocates the
    // size before the dot first: "-1" asks for all the memory there is and aborts the host, and
    // a few hundred of the largest sizes take tens of gigabytes.
    std::string many;
    // 200 attributes that each claim the largest signed 32-bit size.
    for (int i = 0; i < 200; ++i)
        many += "base64:x" + std::to_string (i) + "=\"2147483647.A\" ";

    const std::string attributes[] = { "base64:x=\"-1.A\"", "base64:x=\"2147483647.A\"", "base64:x=\"4294967296.A\"", many, "base64:x=\"3.AAAA\"", "base64:x=\"AAAA\"" };
    // The attribute is placed on the root, on PARAMETERS, on one PARAM, on both slots and on one
    // slot entry.
    const char* const places[] = { "<VelloranState", "<PARAMETERS", "<PARAM id=\"mix\"", "<ABSlotA", "<Parameter id=\"memory\"", "<ABSlotB" };

    std::vector<std::pair<std::string, std::string>> documents;
    for (const auto& attribute : attributes)
    {
        for (const auto* place : places)
        {
            ASSERT_TRUE (otherText.contains (place)) << place;
            // The attribute is inserted right after the matched text. With six attributes, six
            // places and one bare tree each, that makes 42 documents.
            documents.emplace_back (place, otherText.replaceFirstOccurrenceOf (place, juce::String (place) + " " + attribute).toStdString());
        }
        documents.emplace_back ("a bare parameter tree", "<PARAMETERS " + attribute + "><PARAM id=\"mix\" value=\"77\"/></PARAMETERS>");
    }

    for (const auto& [place, text] : documents)
    {
        // The trace shows 24 characters starting at the attribute, enough to tell the cases apart.
        SCOPED_TRACE (place + ": " + text.substr (text.find ("base64:"), 24));
        const auto block = stateBlockAround (text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (processor), valuesBefore);
        EXPECT_TRUE (processor.activeSlotIsB);
        EXPECT_EQ (saveState (processor), before);
    }
}

TEST_F (StateTest, WhatAHostHandsInIsSavedAsOurOwnStateAndLoadsAgain)
{
    // 20,000 copies of five bytes: 100,000 bytes of junk.
    const auto junk = repeated ("junk ", 20000);
    const std::pair<const char*, std::string> states[] = {
        // 32 levels deep with the root: read, then saved one level deeper.
        { "elements nested under a bare parameter tree", "<PARAMETERS><PARAM id=\"mix\" value=\"77\"/>" + nestedElements (31) + "</PARAMETERS>" },
        { "unknown attributes everywhere", "<VelloranState activeABSlot=\"B\" a=\"" + junk + "\"><PARAMETERS b=\"" + junk + "\" visualsEnabled=\"0\"><PARAM id=\"mix\" value=\"77\" c=\"" + junk + "\"/></PARAMETERS><ABSlotA d=\"" + junk + "\"><Parameter id=\"mix\" value=\"5\" e=\"" + junk + "\"/></ABSlotA></VelloranState>" },
        { "unknown elements in the slots", "<VelloranState><PARAMETERS><PARAM id=\"mix\" value=\"77\"/><Other id=\"memory\" value=\"3000\"/></PARAMETERS><ABSlotB><PARAMETERS><PARAM id=\"mix\" value=\"5\"/></PARAMETERS><Parameter id=\"memory\" value=\"600\"/><Other id=\"mix\" value=\"9\"/>" + repeated ("<x/>", 60000) + "</ABSlotB></VelloranState>" },
        { "numbers followed by junk", "<VelloranState activeABSlot=\"B\"><PARAMETERS visualsEnabled=\"0 " + junk + "\"><PARAM id=\"mix\" value=\"77\"/><PARAM id=\"memory\" value=\"700 " + junk + "\"/></PARAMETERS><ABSlotA><Parameter id=\"memory\" value=\"700 " + junk + "\"/></ABSlotA></VelloranState>" },
        { "repeated entries", "<VelloranState activeABSlot=\"B\"><PARAMETERS><PARAM id=\"mix\" value=\"12\"/><PARAM id=\"mix\" value=\"77\"/></PARAMETERS><ABSlotA>" + repeated ("<Parameter id=\"memory\" value=\"1\"/>", 20000) + "<Parameter id=\"mix\" value=\"30\"/></ABSlotA></VelloranState>" },
        { "numbers at the ends of a double", "<VelloranState><PARAMETERS><PARAM id=\"mix\" value=\"77\"/></PARAMETERS><ABSlotA><Parameter id=\"memory\" value=\"1.7976931348623157e308\"/><Parameter id=\"mix\" value=\"-4.9e-324\"/><Parameter id=\"decay\" value=\"-0\"/></ABSlotA></VelloranState>" },
        // Written back, every tab and quote would take four to six bytes.
        { "characters the writer escapes", "<VelloranState activeABSlot=\"B\"><PARAMETERS><PARAM id=\"mix\" value=\"77\"/></PARAMETERS><ABSlotA>" + repeated ("<Parameter id='\t\"\t\"' value='\t\"\t'/>", 20000) + "</ABSlotA></VelloranState>" },
    };

    // The size of a default save, used as the yardstick for how far a reloaded state may grow.
    const auto ownSize = saveState (processor).getSize();
    // The baseline has B active and Memory at 900, so each document's effects differ from it.
    processor.toggleABSlot();
    setParameterValue (tree, "memory", 900.0f);
    const auto baseline = saveState (processor);

    for (const auto& [name, text] : states)
    {
        SCOPED_TRACE (name);
        // Every document stays within the 1 MiB cap that BlocksAboveOneMebibyteAreRefusedWhole
        // enforces.
        ASSERT_LE (text.size(), (size_t) 1 << 20);
        // Resets to the baseline before each document, so no case builds on the one before it.
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        const auto block = stateBlockAround (text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        // Each document sets Mix to 77 somewhere it must be read.
        EXPECT_NEAR (getParameterValue (tree, "mix"), 77.0f, 1.0e-4f);

        const auto saved = saveState (processor);
        // Junk attributes, unknown elements and repeats are not carried over, so the save stays
        // within 255 bytes of a default one.
        EXPECT_LT (saved.getSize(), ownSize + 256);
        ASSERT_NE (readStateBlock (saved.getData(), (int) saved.getSize()), nullptr);

        VelloranAudioProcessor fresh;
        fresh.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (allValues (fresh), allValues (processor));
        EXPECT_EQ ((bool) fresh.activeSlotIsB, (bool) processor.activeSlotIsB);
        EXPECT_EQ (fresh.isVisualsEnabled(), processor.isVisualsEnabled());
        // A fresh instance must reproduce the same bytes, so what was kept is exactly the
        // processor's own state.
        EXPECT_EQ (saveState (fresh), saved);

        // Entering the other slot applies the same values in both.
        processor.toggleABSlot();
        fresh.toggleABSlot();
        EXPECT_EQ (allValues (fresh), allValues (processor));
    }
}

TEST_F (StateTest, BlocksAboveOneMebibyteAreRefusedWhole)
{
    processor.toggleABSlot();
    const auto before = saveState (processor);
    const auto valuesBefore = allValues (processor);

    // A state that sets Mix, padded with a comment to the given number of text bytes.
    const auto padded = [] (size_t size)
    {
        const std::string head = "<VelloranState><PARAMETERS><PARAM id=\"mix\" value=\"77\"/></PARAMETERS><!--", tail = "--></VelloranState>";
        return stateBlockAround (head + std::string (size - head.size() - tail.size(), ' ') + tail);
    };

    // 1,048,577 bytes, one over the cap, is refused whole: values, active slot and saved bytes
    // stay as they were.
    const auto overCap = padded ((1 << 20) + 1);
    processor.setStateInformation (overCap.getData(), (int) overCap.getSize());
    EXPECT_EQ (allValues (processor), valuesBefore);
    EXPECT_TRUE (processor.activeSlotIsB);
    EXPECT_EQ (saveState (processor), before);

    // Exactly 1,048,576 bytes loads. The root has no activeABSlot, so A becomes active, as
    // PartialDocumentsChangeOnlyWhatTheyHold showed.
    const auto atCap = padded (1 << 20);
    processor.setStateInformation (atCap.getData(), (int) atCap.getSize());
    EXPECT_NEAR (getParameterValue (tree, "mix"), 77.0f, 1.0e-4f);
    EXPECT_FALSE (processor.activeSlotIsB);
}
