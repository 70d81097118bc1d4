#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An area of a window on the desktop as the X server shows it, child windows included (a hosted
// plug-in's editor is one). Tests run side by side on one display, so while another window lies
// over the area the answer is an invalid image, never the other window's pixels; so it is when
// the window is not on the desktop or the area does not lie inside it.
juce::Image grabWindowPixels (juce::Component& window, juce::Rectangle<int> area);
