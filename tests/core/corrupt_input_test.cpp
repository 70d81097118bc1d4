#include "core/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

// Thousands of damaged copies of a real saved state and a real preset file, made with a fixed
// seed: each must load without a crash and either apply what it still holds or be ignored, with
// nothing else changed and no parameter ever left non-finite or out of range.
namespace
{
    constexpr int copiesPerInput = 3000;

    std::string mutate (std::string text, std::mt19937& random)
    {
        const auto pick = [&random] (size_t count)
        {
            return count == 0 ? size_t { 0 } : std::uniform_int_distribution<size_t> (0, count - 1) (random);
        };
        static const char* const valueTexts[] = { "nan", "inf", "-inf", "1e999", "", "x", "-1e30", "1e30", "0x10", "2.5e" };

        const auto rounds = 1 + pick (3);
        for (size_t round = 0; round < rounds && ! text.empty(); ++round)
        {
            switch (pick (6))
            {
                case 0:
                    text[pick (text.size())] = (char) pick (256);
                    break;
                case 1:
                    text[pick (text.size())] ^= (char) (1u << pick (8));
                    break;
                case 2:
                    text.resize (pick (text.size()));
                    break;
                case 3:
                    text.erase (pick (text.size()), 1 + pick (24));
                    break;
                case 4:
                {
                    const auto copy = text.substr (pick (text.size()), 1 + pick (48));
                    text.insert (pick (text.size()), copy);
                    break;
                }
                default:
                {
                    auto start = text.find ("value=\"", pick (text.size()));
                    if (start == std::string::npos)
                        start = text.find ("value=\"");
                    if (start == std::string::npos)
                        break;
                    start += 7;
                    const auto end = text.find ('"', start);
                    if (end != std::string::npos)
                        text.replace (start, end - start, valueTexts[pick (std::size (valueTexts))]);
                    break;
                }
            }
        }
        return text;
    }

    std::vector<float> allValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    juce::String idOf (juce::AudioProcessor& processor, int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }

    // A parameter may only change when the document has an entry for it whose value is absent
    // (read as a default) or finite; every value stays finite and normalised.
    void expectOnlyListedParametersChanged (juce::AudioProcessor& processor,
        const std::vector<float>& before,
        const juce::ValueTree& entries,
        const juce::Identifier& entryType = {})
    {
        const auto after = allValues (processor);
        for (size_t i = 0; i < after.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (after[i]) && after[i] >= 0.0f && after[i] <= 1.0f) << idOf (processor, (int) i);
            if (after[i] == before[i])
                continue;

            bool listed = false;
            for (const auto& entry : entries)
            {
                if (entryType.isValid() && ! entry.hasType (entryType))
                    continue;
                if (entry["id"].toString() == idOf (processor, (int) i)
                    && (! entry.hasProperty ("value") || std::isfinite ((float) (double) entry["value"])))
                    listed = true;
            }
            EXPECT_TRUE (listed) << idOf (processor, (int) i) << " changed without a readable entry";
        }
    }

    // The text a state block holds for a reader: UTF-8 after the 8-byte header, up to the stated
    // length or the block's end.
    juce::String statedText (const juce::MemoryBlock& block)
    {
        if (block.getSize() <= 8)
            return {};

        const auto* bytes = static_cast<const char*> (block.getData());
        const auto statedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        return statedLength > 0 ? juce::String::fromUTF8 (bytes + 8, juce::jmin ((int) block.getSize() - 8, statedLength))
                                : juce::String();
    }

    juce::MemoryBlock wrapAsStateBlock (const std::string& text)
    {
        juce::MemoryBlock block;
        const auto magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        block.append (&magic, 4);
        block.append (&length, 4);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    }
} // namespace

TEST (CorruptInputTest, DamagedStateBlocksApplyWhatTheyHoldOrNothing)
{
    VelloranAudioProcessor source;
    setParameterValue (source.parameterTree, "input_gain", 4.0f);
    source.toggleABSlot();
    source.presetManager.loadFactoryPreset (7);
    setParameterValue (source.parameterTree, "theme", 1.0f);
    juce::MemoryBlock real;
    source.getStateInformation (real);
    const std::string realBytes (static_cast<const char*> (real.getData()), real.getSize());
    const auto realText = realBytes.substr (8, real.getSize() - 9);

    VelloranAudioProcessor processor;
    setParameterValue (processor.parameterTree, "output_gain", -6.0f);
    juce::MemoryBlock baseline;
    processor.getStateInformation (baseline);

    std::mt19937 random (20240611u);
    int applied = 0;

    for (int copy = 0; copy < copiesPerInput; ++copy)
    {
        SCOPED_TRACE (copy);
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        const auto before = allValues (processor);
        const auto slotA = processor.abSlotA.createCopy();
        const auto slotB = processor.abSlotB.createCopy();
        const bool wasB = processor.activeSlotIsB;

        // Half the copies are damaged as raw bytes, half as text inside an intact header.
        juce::MemoryBlock damaged;
        if (copy % 2 == 0)
        {
            const auto bytes = mutate (realBytes, random);
            damaged.append (bytes.data(), bytes.size());
        }
        else
        {
            damaged = wrapAsStateBlock (mutate (realText, random));
        }
        processor.setStateInformation (damaged.getData(), (int) damaged.getSize());

        juce::ValueTree document;
        if (! containsDocumentTypeDeclaration (statedText (damaged)))
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (damaged.getData(), (int) damaged.getSize()))
                document = juce::ValueTree::fromXml (*xml);

        const bool isState = document.hasType ("VelloranState");
        const auto parameters = document.hasType ("PARAMETERS") ? document : (isState ? document.getChildWithName ("PARAMETERS") : juce::ValueTree());
        applied += (isState || parameters.isValid()) ? 1 : 0;

        expectOnlyListedParametersChanged (processor, before, parameters);
        const auto documentSlotA = isState ? document.getChildWithName ("ABSlotA") : juce::ValueTree();
        const auto documentSlotB = isState ? document.getChildWithName ("ABSlotB") : juce::ValueTree();
        EXPECT_TRUE (processor.abSlotA.isEquivalentTo (documentSlotA.isValid() ? documentSlotA : slotA));
        EXPECT_TRUE (processor.abSlotB.isEquivalentTo (documentSlotB.isValid() ? documentSlotB : slotB));
        EXPECT_EQ ((bool) processor.activeSlotIsB, isState ? document["activeABSlot"].toString() == "B" : wasB);

        // Entering the other slot applies only what that slot still holds.
        const auto entering = processor.activeSlotIsB ? processor.abSlotA.createCopy() : processor.abSlotB.createCopy();
        const auto beforeSwitch = allValues (processor);
        processor.toggleABSlot();
        expectOnlyListedParametersChanged (processor, beforeSwitch, entering, "Parameter");

        if (HasFailure())
            break;
    }

    // The damage must leave a fair share of documents readable, or the test proves little.
    EXPECT_GT (applied, copiesPerInput / 4);
}

TEST (CorruptInputTest, DamagedPresetFilesApplyWhatTheyHoldOrNothing)
{
    VelloranAudioProcessor processor;
    auto& manager = processor.presetManager;
    auto& tree = processor.parameterTree;

    manager.loadFactoryPreset (7);
    setParameterValue (tree, "input_gain", 4.5f);
    setParameterValue (tree, "sync", 1.0f);
    ASSERT_TRUE (manager.savePreset ("Real One", "User", "A preset that gets damaged."));
    const auto realText = manager.getCurrentUserPresetFile().loadFileAsString().toStdString();
    manager.getCurrentUserPresetFile().deleteFile();

    setParameterValue (tree, "input_gain", -2.0f);
    setParameterValue (tree, "sync", 0.0f);
    juce::MemoryBlock baseline;
    processor.getStateInformation (baseline);

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("damaged.vlpreset");
    std::mt19937 random (7700117u);
    int loaded = 0;

    for (int copy = 0; copy < copiesPerInput; ++copy)
    {
        SCOPED_TRACE (copy);
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        manager.loadFactoryPreset (3);
        const auto before = allValues (processor);

        const auto damaged = mutate (realText, random);
        ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
        const bool ok = manager.loadPresetFile (file);

        // The text of the file as XmlDocument decodes a file's bytes.
        const auto text = juce::String::createStringFromData (damaged.data(), (int) damaged.size());
        juce::ValueTree document;
        if (! containsDocumentTypeDeclaration (text))
            if (const auto xml = juce::parseXML (text))
                document = juce::ValueTree::fromXml (*xml);

        ASSERT_EQ (ok, document.hasType ("VelloranPreset"));
        EXPECT_EQ (manager.getCurrentIndex(), 3);

        if (ok)
        {
            ++loaded;
            EXPECT_EQ (manager.getCurrentName(), document["presetName"].toString());
            EXPECT_EQ (manager.getCurrentUserPresetFile(), file);
            EXPECT_FALSE (manager.isCurrentFactoryPreset());
            expectOnlyListedParametersChanged (processor, before, document.getChildWithName ("Parameters"));
        }
        else
        {
            EXPECT_EQ (manager.getCurrentName(), getFactoryPresets()[3].name);
            EXPECT_TRUE (manager.isCurrentFactoryPreset());
            EXPECT_EQ (allValues (processor), before);
        }

        if (HasFailure())
            break;
    }

    file.deleteFile();
    EXPECT_GT (loaded, copiesPerInput / 4);
}
