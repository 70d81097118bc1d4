#pragma once

#include "core/safe_xml.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A/B slots: a tree of "Parameter" children ("id", plain "value") for the stored parameters.
juce::ValueTree makeSlotSnapshot (juce::AudioProcessorValueTreeState& tree, const juce::Identifier& type);

// Copies the stored parameter elements out of a parameter-tree state, a full saved state or a slot.
juce::ValueTree extractParameterTree (const juce::ValueTree& source, const juce::Identifier& type);

// A parameter-tree state holding only what our states hold, safe to hand to replaceState, so
// that whatever a host hands in is saved again as our own state. It keeps the "visualsEnabled"
// setting, as the switch reads it, and for each parameter the "PARAM" entry that JUCE applies:
// the last one with its ID, among those without a value or whose value is a number that a float
// holds (readFiniteNumber: "nan", "inf", "12abc" or a number too large for a float leave the
// parameter as it is). Its value is the one the parameter ends at: limited to its range and
// snapped as the parameter snaps (its default when the entry has none), so that the next save
// writes what the parameter holds. Every parameter the state does not mention gets an entry
// holding its current value, so that the next save writes a value for it too. Other elements and
// attributes are dropped. One pass over the entries, however many there are.
juce::ValueTree sanitiseParameterState (const juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree);

// A slot tree of the given type holding, for each parameter, the "Parameter" entry that a switch
// to the slot applies last (entries that name no parameter or hold no number that a float holds
// are skipped), with only its "id" and its value as the number it reads as; in the order
// of those entries. Other elements and attributes are dropped. One pass over the entries.
juce::ValueTree sanitiseSlot (const juce::ValueTree& slot, const juce::Identifier& type, juce::AudioProcessorValueTreeState& tree);

// Our states take a few kilobytes; a block whose stated text is longer than this is refused
// unread, so that no state call takes long, whatever a host hands in.
constexpr int maximumStateTextBytes = 1 << 20;

// The document of a saved-state block, read as AudioProcessor::getXmlFromBinary reads it (magic
// number, positive length, at most that many bytes of UTF-8 text, up to a zero byte), or nothing
// when the block is refused, its stated text is longer than the cap, or its text is not
// well-formed UTF-8 or not safe to parse. Bytes past the stated text are never looked at.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

// The editor's visual-effects switch as a parameter-tree state holds it: on unless the state says
// otherwise (states saved before the switch was first used have no such attribute).
bool readVisualsEnabled (const juce::ValueTree& parameterState);

namespace StateIds
{
    inline const juce::Identifier root { "VelloranState" };
    inline const juce::Identifier parameters { "PARAMETERS" };
    inline const juce::Identifier slotA { "ABSlotA" };
    inline const juce::Identifier slotB { "ABSlotB" };
    inline const juce::Identifier restore { "ABRestore" };
    inline const juce::Identifier parameter { "Parameter" };
    inline const juce::Identifier param { "PARAM" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };
    inline const juce::Identifier version { "version" };
    inline const juce::Identifier activeSlot { "activeABSlot" };
    inline const juce::Identifier visualsEnabled { "visualsEnabled" };
} // namespace StateIds
