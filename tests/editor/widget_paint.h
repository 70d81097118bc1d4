#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints one widget alone into a transparent image of its own size, as the editor would.
inline juce::Image paintWidget (juce::Component& widget, int width, int height)
{
    widget.setBounds (0, 0, width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    widget.paintEntireComponent (g, false);
    return image;
}
