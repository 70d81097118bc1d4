#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A/B slots: a tree of "Parameter" children ("id", plain "value") for the stored parameters.
juce::ValueTree makeSlotSnapshot (juce::AudioProcessorValueTreeState& tree, const juce::Identifier& type);

// Copies the stored parameter elements out of a parameter-tree state, a full saved state or a slot.
juce::ValueTree extractParameterTree (const juce::ValueTree& source, const juce::Identifier& type);

namespace StateIds
{
    inline const juce::Identifier root { "VelloranState" };
    inline const juce::Identifier parameters { "PARAMETERS" };
    inline const juce::Identifier slotA { "ABSlotA" };
    inline const juce::Identifier slotB { "ABSlotB" };
    inline const juce::Identifier restore { "ABRestore" };
    inline const juce::Identifier parameter { "Parameter" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };
    inline const juce::Identifier version { "version" };
    inline const juce::Identifier activeSlot { "activeABSlot" };
} // namespace StateIds
