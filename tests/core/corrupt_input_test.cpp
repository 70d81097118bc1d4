/*
 * Two fuzz tests feed a processor damaged copies of a real saved state and of a real preset file,
 * cycling through three kinds of damage by copy index. Each damaged document is built from Entry
 * records, so the expected outcome can be computed from the same records. damagedEntries and
 * render make readable damage, while expectApplied and keptEntries turn the records into
 * expectations. unreadable and mutateBytes make the other two kinds. Every copy first restores a
 * baseline, so no copy depends on the one before.
 */
#include "core/processor.h"
#include "tests/support/nested_xml.h"
#include "tests/support/state_block.h"
#include "tests/support/test_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

// Thousands of damaged saved states and preset files, made with a fixed seed. Each case knows
// its own outcome: damage that keeps the document readable must apply exactly what the document
// still says, damage built to make it unreadable must change nothing, and random byte damage,
// whose outcome no case can know, must never crash or leave a parameter non-finite or out of
// range. Whatever state is accepted, what the processor saves next loads again the same.
namespace
{
    // Per test, so each of the three damage kinds gets 1000 copies.
    constexpr int copiesPerInput = 3000;

    // A seeded mt19937: the same seed and the same order of calls give the same damage, so a
    // failing copy can be replayed.
    struct Random
    {
        explicit Random (unsigned seed) :
            engine (seed) {}

        size_t pick (size_t count)
        {
            // A count of zero returns 0 instead of building a distribution from 0 to count - 1,
            // which would wrap to the largest size_t.
            return count == 0 ? size_t { 0 } : std::uniform_int_distribution<size_t> (0, count - 1) (engine);
        }

        std::mt19937 engine;
    };

    // One child element of a parameter list as the damage left it. A usable entry reads as a
    // finite number (a missing value reads 0); an original one still holds the value it was
    // written with, which the parameter must then take.
    struct Entry
    {
        juce::String element;
        juce::String id;
        // Empty means the entry is written with no value attribute at all.
        std::optional<juce::String> value;
        bool usable = true;
        // Set only when the entry carries the parameter's own saved value unchanged.
        std::optional<float> original;
    };

    struct ValueText
    {
        const char* text;
        bool usable;
    };

    // Each text paired with whether the test expects the processor to read it as a usable number:
    // -1e30 and 1e30 are finite floats, while non-numbers, out-of-range exponents, empty text,
    // trailing characters, hex and a bare exponent are not.
    const ValueText valueTexts[] = { { "nan", false }, { "inf", false }, { "-inf", false }, { "1e999", false }, { "1e4294967297", false }, { "", false }, { "x", false }, { "12abc", false }, { "-1e30", true }, { "1e30", true }, { "0x10", false }, { "2.5e", false } };

    // IDs in getParameters order, so index i matches index i of allValues. storedOnly drops the
    // three session-only IDs for the lists written into slots and presets.
    juce::StringArray idsOf (juce::AudioProcessor& processor, bool storedOnly)
    {
        juce::StringArray ids;
        for (auto* parameter : processor.getParameters())
            ids.add (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID());

        if (storedOnly)
            for (const auto* sessionOnly : { "bypass", "theme", "ui_size" })
                ids.removeString (sessionOnly);

        return ids;
    }

    // The entries of one list after damage to its elements that keeps the document readable.
    std::vector<Entry> damagedEntries (VelloranAudioProcessor& source, const juce::StringArray& ids, const juce::String& element, Random& random)
    {
        std::vector<Entry> entries;
        for (const auto& id : ids)
        {
            const auto value = getParameterValue (source.parameterTree, id);
            // The value is written as a double string and also kept as a float, so a parameter
            // given this entry must come back to it.
            const Entry kept { element, id, juce::String ((double) value), true, value };

            // Nine outcomes: three of nine keep the entry, and one each drops it, gives it a value
            // text from the table, drops its value attribute, renames its id, renames its element,
            // or writes it twice.
            switch (random.pick (9))
            {
                case 0:
                case 1:
                case 2:
                    entries.push_back (kept);
                    break;
                case 3: // dropped
                    break;
                case 4:
                {
                    const auto& text = valueTexts[random.pick (std::size (valueTexts))];
                    entries.push_back ({ element, id, juce::String (text.text), text.usable, {} });
                    break;
                }
                case 5:
                    // No value attribute: still usable, reading as 0, but with no original because
                    // the result isn't predicted.
                    entries.push_back ({ element, id, {}, true, {} });
                    break;
                case 6:
                    // An unknown id, which matches no parameter, so the real parameter counts as
                    // unlisted and must not change.
                    entries.push_back ({ element, "no_" + id, kept.value, true, {} });
                    break;
                case 7:
                    // The right value under a wrong element name; with an accepted element given,
                    // expectApplied skips it, and without one it counts as listed with its
                    // original.
                    entries.push_back ({ "Other", id, kept.value, true, value });
                    break;
                default:
                    entries.push_back (kept);
                    // Both copies hold the same value, so whichever one a loader applies last
                    // gives the same result.
                    entries.push_back (kept);
                    break;
            }
        }
        return entries;
    }

    // Writes the list on one line: each entry becomes a self-closing child with an id attribute
    // and, when it has one, a value attribute.
    std::string render (const juce::String& element, const std::vector<Entry>& entries)
    {
        juce::String text = "<" + element + ">";
        for (const auto& entry : entries)
        {
            text << "<" << entry.element << " id=\"" << entry.id << "\"";
            if (entry.value.has_value())
                text << " value=\"" << *entry.value << "\"";
            text << "/>";
        }
        return (text + "</" + element + ">").toStdString();
    }

    // getValue gives the normalised 0 to 1 value of each parameter.
    std::vector<float> allValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    void expectAllFiniteAndNormalised (juce::AudioProcessor& processor)
    {
        for (auto value : allValues (processor))
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << value;
    }

    // A parameter changes only where an entry of the accepted element name lists it usably, and
    // one listed only with its original value ends at that value.
    void expectApplied (VelloranAudioProcessor& processor,
        const std::vector<float>& before,
        const std::vector<Entry>& entries,
        const juce::String& acceptedElement = {})
    {
        expectAllFiniteAndNormalised (processor);
        const auto after = allValues (processor);
        const auto ids = idsOf (processor, false);

        for (int i = 0; i < ids.size(); ++i)
        {
            // listed becomes true if any matching entry is usable; onlyOriginal stays true while
            // every matching entry carries an original, so none of them could set another value.
            bool listed = false, onlyOriginal = true;
            float original = 0.0f;
            for (const auto& entry : entries)
            {
                if (entry.id != ids[i] || (acceptedElement.isNotEmpty() && entry.element != acceptedElement))
                    continue;

                listed = listed || entry.usable;
                onlyOriginal = onlyOriginal && entry.original.has_value();
                // Later matches overwrite original; duplicates hold the same value, and in a mix
                // onlyOriginal is false, so which one is last doesn't matter.
                original = entry.original.value_or (0.0f);
            }

            // A parameter whose matching entries can't be predicted, such as one with no value, is
            // only range-checked above.
            if (! listed)
            {
                EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << ids[i] << " changed without a usable entry";
            }
            else if (onlyOriginal)
            {
                // The tolerance grows with magnitude above 1: an original of 2000 may be off by
                // 0.2, one of 0.5 by 0.0001.
                EXPECT_NEAR (getParameterValue (processor.parameterTree, ids[i]), original, 1.0e-4f * juce::jmax (1.0f, std::abs (original))) << ids[i];
            }
        }
    }

    // A value as a parameter reads it: text becomes a number the way the processor reads it.
    struct SlotValue
    {
        juce::String element, id;
        bool hasValue = false;
        float value = 0.0f;

        bool operator== (const SlotValue& other) const
        {
            // NaN counts as equal to NaN, so a slot value that reads as NaN compares equal to its
            // own copy.
            return element == other.element && id == other.id && hasValue == other.hasValue
                && (value == other.value || (std::isnan (value) && std::isnan (other.value)));
        }
    };

    std::vector<SlotValue> slotValues (const juce::ValueTree& slot)
    {
        std::vector<SlotValue> values;
        for (const auto& child : slot)
            values.push_back ({ child.getType().toString(), child["id"].toString(), child.hasProperty ("value"), (float) (double) child["value"] });
        return values;
    }

    // What the processor saves loads again into another instance, which then holds the same
    // parameters, slots, active slot and visual-effects setting; and the save holds no more than
    // a state of ours does, so nothing a host hands in grows what is written.
    void expectSavedStateLoadsAgain (VelloranAudioProcessor& processor, VelloranAudioProcessor& other, const juce::MemoryBlock& otherBaseline, size_t largestOwnState)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // The bound is twice a real state's size, so a block padded with extra data can't make the
        // next save grow.
        EXPECT_LE (saved.getSize(), largestOwnState);

        // other first goes back to its own baseline, which differs from the processor's, so
        // matching values afterwards can only come from the saved block.
        other.setStateInformation (otherBaseline.getData(), (int) otherBaseline.getSize());
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (allValues (other), allValues (processor));
        EXPECT_TRUE (slotValues (other.abSlotA) == slotValues (processor.abSlotA));
        EXPECT_TRUE (slotValues (other.abSlotB) == slotValues (processor.abSlotB));
        EXPECT_EQ ((bool) other.activeSlotIsB, (bool) processor.activeSlotIsB);
        EXPECT_EQ (other.isVisualsEnabled(), processor.isVisualsEnabled());
    }

    // The entries of a slot the processor holds, to compare with and to expect from a switch.
    std::vector<Entry> entriesOf (const juce::ValueTree& slot)
    {
        std::vector<Entry> entries;
        for (const auto& child : slot)
        {
            Entry entry { child.getType().toString(), child["id"].toString(), {}, true, {} };
            if (child.hasProperty ("value"))
            {
                entry.value = child["value"].toString();
                // A child is usable only if its value reads as a finite float; one with no value
                // attribute stays usable with no value.
                entry.usable = std::isfinite ((float) (double) child["value"]);
            }
            entries.push_back (entry);
        }
        return entries;
    }

    // What a slot keeps of a damaged list: for each parameter, the entry a switch applies last.
    std::vector<SlotValue> keptEntries (const std::vector<Entry>& entries, const juce::StringArray& ids)
    {
        const auto applies = [&] (const Entry& entry)
        { return entry.element == "Parameter" && entry.usable && ids.contains (entry.id); };

        std::vector<SlotValue> kept;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        {
            // When an id repeats, only the last applying entry is kept, in document order: entries
            // A1, B, A2 keep B then A2.
            const auto overridden = std::any_of (entry + 1, entries.end(), [&] (const Entry& later)
                { return applies (later) && later.id == entry->id; });

            if (applies (*entry) && ! overridden)
                kept.push_back ({ entry->element, entry->id, entry->value.has_value(), (float) entry->value.value_or ("0").getDoubleValue() });
        }
        return kept;
    }

    void expectSlotHolds (const juce::ValueTree& slot, const std::vector<SlotValue>& expected)
    {
        const auto held = slotValues (slot);
        // The sizes must match first, so the loop below never reads past either list.
        ASSERT_EQ (held.size(), expected.size());
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_TRUE (held[i] == expected[i]) << held[i].id << " " << held[i].value << ", expected " << expected[i].id << " " << expected[i].value;
    }

    std::string mutateBytes (std::string text, Random& random)
    {
        // One to three rounds, each applying one of five edits; an emptied text ends the rounds
        // early.
        const auto rounds = 1 + random.pick (3);
        for (size_t round = 0; round < rounds && ! text.empty(); ++round)
        {
            switch (random.pick (5))
            {
                case 0:
                    // Overwrites one byte with any of the 256 values.
                    text[random.pick (text.size())] = (char) random.pick (256);
                    break;
                case 1:
                    // Flips one bit of one byte.
                    text[random.pick (text.size())] ^= (char) (1u << random.pick (8));
                    break;
                case 2:
                    // Cuts the text to a random shorter length, possibly empty.
                    text.resize (random.pick (text.size()));
                    break;
                case 3:
                    // Removes 1 to 24 bytes; erase clips the count at the end of the text.
                    text.erase (random.pick (text.size()), 1 + random.pick (24));
                    break;
                default:
                {
                    // Copies up to 48 bytes from one point and inserts them at another; substr
                    // clips the length at the end.
                    const auto copy = text.substr (random.pick (text.size()), 1 + random.pick (48));
                    text.insert (random.pick (text.size()), copy);
                    break;
                }
            }
        }
        return text;
    }

    // Damage that leaves no readable document: the text cut off inside the element that holds the
    // parameters, a document type, nesting past the limit, or a root of another kind.
    std::string unreadable (std::string text, const std::string& listElement, const std::string& otherRoot, Random& random)
    {
        // The index just after the list's opening tag: for "<Parameters>" it is the tag's position
        // + 10 + 2. The tag must be present, so the caller only uses this on documents that hold
        // the list.
        const auto listStart = text.find ("<" + listElement + ">") + listElement.size() + 2;
        switch (random.pick (4))
        {
            case 0:
                // Children are self-closing, so the first "</" is the list's own closing tag; the
                // cut falls between listStart and just before it, leaving the list unclosed.
                return text.substr (0, listStart + random.pick (text.find ("</") - listStart + 1));
            case 1:
                return "<!DOCTYPE x>" + text;
            case 2:
            {
                // 33 to 3032 nested elements, inserted just inside the list.
                return text.insert (listStart, nestedElements (33 + random.pick (3000)));
            }
            default:
            {
                // The root name runs from just after the first '<' that follows the XML
                // declaration up to the next space, '>' or '/'.
                const auto rootStart = text.find ('<', text.find ("?>")) + 1;
                const auto rootEnd = text.find_first_of (" >/", rootStart);
                const auto root = text.substr (rootStart, rootEnd - rootStart);
                // The + 2 skips "</". Renaming the later tag first leaves rootStart still pointing
                // at the opening name.
                text.replace (text.rfind ("</" + root + ">") + 2, root.size(), otherRoot);
                return text.replace (rootStart, root.size(), otherRoot);
            }
        }
    }
} // namespace

TEST (CorruptInputTest, DamagedStateBlocksApplyWhatTheyStillSayOrNothing)
{
    VelloranAudioProcessor source;
    // The source's state, with gain and theme changed around a factory preset; its raw saved bytes
    // feed the byte damage.
    setParameterValue (source.parameterTree, "input_gain", 4.0f);
    source.presetManager.loadFactoryPreset (7);
    setParameterValue (source.parameterTree, "theme", 1.0f);
    juce::MemoryBlock real;
    source.getStateInformation (real);
    const std::string realBytes (static_cast<const char*> (real.getData()), real.getSize());

    VelloranAudioProcessor processor;
    setParameterValue (processor.parameterTree, "output_gain", -6.0f);
    // One toggle makes slot B active in the baseline, which the unreadable case later expects to
    // stay.
    processor.toggleABSlot();
    juce::MemoryBlock baseline;
    processor.getStateInformation (baseline);

    // Another instance, in a state of its own, that loads what the first one saves.
    VelloranAudioProcessor reloaded;
    setParameterValue (reloaded.parameterTree, "output_gain", -11.5f);
    reloaded.toggleABSlot();
    setParameterValue (reloaded.parameterTree, "memory", 1999.0f);
    reloaded.toggleABSlot();
    reloaded.setVisualsEnabled (false);
    juce::MemoryBlock reloadedBaseline;
    reloaded.getStateInformation (reloadedBaseline);
    // The bound every save is checked against: twice the size of a full real state.
    const auto largestOwnState = 2 * real.getSize();

    const auto allIds = idsOf (processor, false);
    const auto storedIds = idsOf (processor, true);
    // Only an exact "B" is expected to select slot B; lowercase, empty and missing attributes all
    // leave slot A active.
    const char* const activeTexts[] = { " activeABSlot=\"A\"", " activeABSlot=\"B\"", " activeABSlot=\"b\"", " activeABSlot=\"\"", "" };
    // A fixed seed, so every run makes the same copies.
    Random random (20240611u);

    for (int copy = 0; copy < copiesPerInput; ++copy)
    {
        SCOPED_TRACE (copy);
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        const auto before = allValues (processor);
        const auto slotA = slotValues (processor.abSlotA);
        const auto slotB = slotValues (processor.abSlotB);

        // A readable document with some of its parts, whose entries took damage.
        const auto activeText = juce::String (activeTexts[random.pick (std::size (activeTexts))]);
        const auto parameters = damagedEntries (source, allIds, "PARAM", random);
        const auto documentSlotA = damagedEntries (source, storedIds, "Parameter", random);
        const auto documentSlotB = damagedEntries (source, storedIds, "Parameter", random);
        // The parameter list is present three times in four, each slot list two times in three.
        const bool hasParameters = random.pick (4) != 0, hasSlotA = random.pick (3) != 0, hasSlotB = random.pick (3) != 0;
        const auto document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelloranState version=\"1.0.6\"" + activeText.toStdString() + ">"
            + (hasParameters ? render ("PARAMETERS", parameters) : std::string())
            + (hasSlotA ? render ("ABSlotA", documentSlotA) : std::string())
            + (hasSlotB ? render ("ABSlotB", documentSlotB) : std::string())
            + "</VelloranState>";

        // copy % 3 picks the damage: readable entries, an unreadable document, or random bytes.
        switch (copy % 3)
        {
            case 0:
            {
                const auto block = stateBlockAround (document);
                processor.setStateInformation (block.getData(), (int) block.getSize());

                // Only PARAM children count; with no parameter list, every parameter must stay as
                // it was.
                expectApplied (processor, before, hasParameters ? parameters : std::vector<Entry>(), "PARAM");
                // A slot list in the document replaces the slot with its kept entries, checked
                // against all IDs; a missing list leaves the slot unchanged.
                expectSlotHolds (processor.abSlotA, hasSlotA ? keptEntries (documentSlotA, allIds) : slotA);
                expectSlotHolds (processor.abSlotB, hasSlotB ? keptEntries (documentSlotB, allIds) : slotB);
                EXPECT_EQ ((bool) processor.activeSlotIsB, activeText == " activeABSlot=\"B\"");
                expectSavedStateLoadsAgain (processor, reloaded, reloadedBaseline, largestOwnState);

                // Entering the other slot applies only what that slot still holds.
                const auto entering = entriesOf (processor.activeSlotIsB ? processor.abSlotA : processor.abSlotB);
                const auto beforeSwitch = allValues (processor);
                processor.toggleABSlot();
                expectApplied (processor, beforeSwitch, entering, "Parameter");
                break;
            }
            case 1:
            {
                // With a parameter list the text itself is broken. Without one there is no list to
                // cut, so the intact document is wrapped with other stateBlockAround arguments,
                // and each of those blocks must be rejected too.
                const auto text = hasParameters ? unreadable (document, "PARAMETERS", "VelloranPreset", random) : document;
                const juce::MemoryBlock blocks[] = {
                    stateBlockAround (text),
                    stateBlockAround (document, 0x21324357, (juce::uint32) document.size()),
                    stateBlockAround (document, 0x21324356, 0),
                    stateBlockAround (document, 0x21324356, 0x80000000u | (juce::uint32) document.size()),
                };
                const auto& block = hasParameters ? blocks[0] : blocks[1 + random.pick (3)];
                processor.setStateInformation (block.getData(), (int) block.getSize());

                // A rejected block keeps the baseline's parameters, both slots and active slot B.
                EXPECT_EQ (allValues (processor), before);
                expectSlotHolds (processor.abSlotA, slotA);
                expectSlotHolds (processor.abSlotB, slotB);
                EXPECT_TRUE (processor.activeSlotIsB);
                expectSavedStateLoadsAgain (processor, reloaded, reloadedBaseline, largestOwnState);
                break;
            }
            default:
            {
                // Only copies where copy % 3 is 2 get here: even ones (2, 8, ...) damage the raw
                // saved block, header included, and odd ones (5, 11, ...) damage the document and
                // wrap it in a fresh block.
                const auto bytes = mutateBytes (copy % 2 == 0 ? realBytes : document, random);
                const auto block = copy % 2 == 0 ? juce::MemoryBlock (bytes.data(), bytes.size()) : stateBlockAround (bytes);
                processor.setStateInformation (block.getData(), (int) block.getSize());
                // The outcome can't be known, so only the range, reloading, and the range after a
                // switch are checked.
                expectAllFiniteAndNormalised (processor);
                expectSavedStateLoadsAgain (processor, reloaded, reloadedBaseline, largestOwnState);
                processor.toggleABSlot();
                expectAllFiniteAndNormalised (processor);
                break;
            }
        }

        // Stops at the first failing copy, so one failure isn't repeated for every later copy.
        if (HasFailure())
            break;
    }
}

TEST (CorruptInputTest, DamagedPresetFilesApplyWhatTheyStillSayOrNothing)
{
    VelloranAudioProcessor source;
    // Entry values come from factory preset 7 with input gain and sync changed after it.
    source.presetManager.loadFactoryPreset (7);
    setParameterValue (source.parameterTree, "input_gain", 4.5f);
    setParameterValue (source.parameterTree, "sync", 1.0f);

    VelloranAudioProcessor processor;
    auto& manager = processor.presetManager;
    // The manager saves a real preset, which must land under testHome; its text feeds the byte
    // damage and the file is then deleted.
    ASSERT_TRUE (manager.savePreset ("Real One", "User", "A preset that gets damaged."));
    const auto saved = manager.getCurrentUserPresetFile();
    ASSERT_TRUE (saved.isAChildOf (testHome()));
    const auto realText = saved.loadFileAsString().toStdString();
    saved.deleteFile();

    setParameterValue (processor.parameterTree, "input_gain", -2.0f);
    juce::MemoryBlock baseline;
    processor.getStateInformation (baseline);

    const auto file = testHome().getChildFile ("damaged.vlpreset");
    const auto storedIds = idsOf (processor, true);
    Random random (7700117u);

    for (int copy = 0; copy < copiesPerInput; ++copy)
    {
        SCOPED_TRACE (copy);
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        // Factory preset 3 is loaded every copy, and every case expects its index to stay 3.
        manager.loadFactoryPreset (3);
        const auto before = allValues (processor);

        const auto name = "Damaged " + juce::String (copy);
        const auto entries = damagedEntries (source, storedIds, "Parameter", random);
        // The copy number goes into the name, so a loaded name tells which copy it came from.
        const auto document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VelloranPreset plugin=\"Brimvale\" presetName=\"" + name.toStdString() + "\">"
            + render ("Parameters", entries) + "</VelloranPreset>\r\n";

        switch (copy % 3)
        {
            case 0:
            {
                ASSERT_TRUE (file.replaceWithText (document));
                ASSERT_TRUE (manager.loadPresetFile (file));
                EXPECT_EQ (manager.getCurrentName(), name);
                EXPECT_EQ (manager.getCurrentUserPresetFile(), file);
                EXPECT_FALSE (manager.isCurrentFactoryPreset());
                EXPECT_EQ (manager.getCurrentIndex(), 3);
                // No accepted element is passed, so entries under every element name count.
                expectApplied (processor, before, entries);
                break;
            }
            case 1:
            {
                // Here the foreign root name is the state document's root.
                const auto text = unreadable (document, "Parameters", "VelloranState", random);
                ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
                // A rejected file keeps the factory preset's name, its factory status and the
                // parameters.
                EXPECT_FALSE (manager.loadPresetFile (file));
                EXPECT_EQ (manager.getCurrentName(), "Backwards Prayer");
                EXPECT_TRUE (manager.isCurrentFactoryPreset());
                EXPECT_EQ (allValues (processor), before);
                break;
            }
            default:
            {
                const auto bytes = mutateBytes (copy % 2 == 0 ? realText : document, random);
                ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
                // Either outcome is allowed, but each must be consistent: a loaded file becomes
                // current and non-factory, and a rejected one changes nothing.
                if (manager.loadPresetFile (file))
                {
                    EXPECT_EQ (manager.getCurrentUserPresetFile(), file);
                    EXPECT_FALSE (manager.isCurrentFactoryPreset());
                }
                else
                {
                    EXPECT_TRUE (manager.isCurrentFactoryPreset());
                    EXPECT_EQ (allValues (processor), before);
                }
                EXPECT_EQ (manager.getCurrentIndex(), 3);
                expectAllFiniteAndNormalised (processor);
                break;
            }
        }

        if (HasFailure())
            break;
    }

    // Removes the file the loop kept overwriting under testHome.
    file.deleteFile();
}
