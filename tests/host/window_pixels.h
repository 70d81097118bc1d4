#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An area of a window on the desktop as the X server shows it, child windows included (a hosted
// plug-in's editor is one). The test has the display to itself (tests/support/test_display.sh),
// yet a window of its own, a menu or a box, may lie over the area: then the answer is an invalid
// image, never that window's pixels. So it is when the window is not on the desktop or the area
// does not lie inside it.
juce::Image grabWindowPixels (juce::Component& window, juce::Rectangle<int> area);
