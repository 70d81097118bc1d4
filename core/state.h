#pragma once

#include "core/safe_xml.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A/B slots: a tree of "Parameter" children ("id", plain "value") for the stored parameters.
juce::ValueTree makeSlotSnapshot (juce::AudioProcessorValueTreeState& tree, const juce::Identifier& type);

// Copies the stored parameter elements out of a parameter-tree state, a full saved state or a slot.
juce::ValueTree extractParameterTree (const juce::ValueTree& source, const juce::Identifier& type);

// A copy of a parameter-tree state that is safe to hand to replaceState: an entry whose value is
// not a finite number ("nan", "inf", or too large for a float) is dropped so that parameter keeps
// its value, and every parameter the state does not mention gets an entry holding its current
// value, so that the next save writes a value for it too.
juce::ValueTree sanitiseParameterState (const juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree);

// The document of a saved-state block, read as AudioProcessor::getXmlFromBinary reads it (magic
// number, positive length, at most that many bytes of UTF-8 text, up to a zero byte), or nothing
// when the block is refused or its text is not well-formed UTF-8 or not safe to parse. Bytes past
// the stated text are never looked at.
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
