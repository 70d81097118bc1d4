#pragma once

#include "editor/skin_set.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the editor draws on its own surface and where its mouse zones lie, per theme, in that
// theme's layout units. Its painting, its tick (which repaints only what moved) and its mouse
// handling all read them from here. Private to the editor's own files.
namespace editor_surface
{
    struct Geometry
    {
        juce::Rectangle<float> oversampleBox;
        juce::Rectangle<float> uiSizeBox;
        juce::Rectangle<float> bypassLamp;
        juce::Rectangle<float> abLamp;
        juce::Rectangle<float> footer;
        juce::Rectangle<float> saveZone;
        juce::Rectangle<float> deleteZone;
        float logoSlotWidth;
        juce::Colour background;
        juce::Colour text; // the information boxes' text, and the readouts'
        juce::Colour infoBoxFill;
        juce::Colour bypassOn;
        juce::Colour bypassOff;
        juce::Colour abLampColour;
        juce::Colour footerText;
    };

    inline const Geometry dark {
        { 116, 456, 36, 15 },
        { 1076, 31, 48, 18 },
        { 1158, 461, 9, 9 },
        { 906, 36, 6, 6 },
        { 820, 449, 260, 24 },
        { 262, 24, 36, 42 },
        { 306, 24, 42, 42 },
        34.0f,
        juce::Colour (0xFF090807),
        juce::Colour (0xFFE5D4B8),
        juce::Colour (0xF5050403),
        juce::Colour (0xF2A33122),
        juce::Colour (0x8CA68E6C),
        juce::Colour (0xE6A33122),
        juce::Colour (0xD1A68E6C),
    };

    inline const Geometry light {
        { 145, 505, 66, 25 },
        { 1334, 24, 98, 34 },
        { 1495, 520, 11, 11 },
        { 1168, 37, 7, 7 },
        { 1030, 515, 330, 20 },
        { 340, 22, 44, 48 },
        { 392, 22, 46, 48 },
        42.0f,
        juce::Colour (0xFFEDE6D9),
        juce::Colour (0xFF2D241E),
        juce::Colour (0xF5EEE6DA),
        juce::Colour (0xF28B6841),
        juce::Colour (0x8C806B54),
        juce::Colour (0xE68B6841),
        juce::Colour (0xD1806B54),
    };

    inline const Geometry& of (const SkinSet& skin)
    {
        return skin.isLight != 0 ? light : dark;
    }

    // A parameter's own text for its current value; empty when the tree has no such parameter.
    inline juce::String parameterText (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
    {
        if (auto* parameter = tree.getParameter (parameterId))
            return parameter->getCurrentValueAsText();

        return {};
    }
} // namespace editor_surface
