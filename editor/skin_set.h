#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <map>

// One knob's artwork and placement inside a theme.
struct KnobSkin
{
    juce::Image strip; // frames stacked top to bottom, each a square as wide as the picture
    juce::Image cap; // circular knob top without pointer, transparent outside the circle
    juce::Point<float> center; // in the theme's layout coordinates
    juce::Rectangle<int> crop; // (0, 0, w, h): display size, also the filmstrip cell size
    int frames = 101;
};

// Everything one theme (Dark or Light) knows: pictures, layout size, knobs and named rectangles.
class Skin
{
public:
    juce::Image background;
    juce::Image logo;
    juce::Rectangle<int> size;
    std::map<juce::String, KnobSkin> knobs;
    std::map<juce::String, juce::Rectangle<int>> panels;
    std::map<juce::String, juce::Rectangle<int>> components;

    // The named component rectangle, or the fallback when the layout did not name it. A name that
    // is present with an empty rectangle answers that empty rectangle.
    juce::Rectangle<float> componentBounds (const juce::String& name, juce::Rectangle<float> fallback) const;

    // Null when the theme has no entry for the id; the pointer lives as long as the skin set.
    const KnobSkin* findKnob (const juce::String& knobId) const;
};

// Both themes' artwork and layout, built once from the embedded data, plus the current theme flag
// and its five-colour palette. The editor owns one; widgets hold a plain pointer to it.
class SkinSet
{
public:
    SkinSet();

    Skin dark;
    Skin light;
    int isLight = 0;

    const Skin& currentSkin() const;
    juce::Rectangle<int> currentSize() const;
    void setTheme (int newIsLight);

    juce::Colour accentColour() const;
    juce::Colour highlightColour() const;
    juce::Colour mutedColour() const;
    juce::Colour textColour() const;
    juce::Colour backgroundColour() const;

    // Fetches a PNG through JUCE's image cache, keyed by the data's address, so that every skin
    // set of the process shares one decoded copy. Bytes that do not decode give an invalid image.
    static juce::Image loadImage (const void* data, size_t numBytes);

    static void setKnobStrip (Skin& target, const juce::String& knobId, const void* data, size_t numBytes);
    static void setKnobCap (Skin& target, const juce::String& knobId, const void* data, size_t numBytes);

    // Reads the embedded layout document into both skins.
    void loadLayout();

    // Reads a layout document given as text into both skins, then gives every theme whose size
    // is empty its background's size. A document that does not parse leaves each theme with the
    // defaults of an empty theme object.
    void readLayoutDocument (const juce::String& documentText);

    // Applies one theme object of the layout document.
    static void parseSkin (Skin& target, const juce::var& theme);

    // Knob ids in the order the skin set handles them.
    static const juce::StringArray& knobOrder();

    // The embedded resource of that file name ("dark_background.png"), or null with size 0.
    static const void* findEmbeddedResource (const juce::String& fileName, size_t& numBytes);
};

// Readers of the layout document's arrays. Too few numbers, or no array, give the empty rectangle
// or (0, 0).
juce::Rectangle<int> readSize (const juce::var& value); // [w, h]         -> (0, 0, w, h)
juce::Rectangle<int> readRect (const juce::var& value); // [x, y, w, h]   -> (x, y, w, h)
juce::Rectangle<int> readCorners (const juce::var& value); // [x1, y1, x2, y2] -> (x1, y1, max(0, x2 - x1), max(0, y2 - y1))
juce::Point<float> readPoint (const juce::var& value); // [x, y]         -> (x, y), fractions kept

// The named property when the value holds a JSON object, else an empty var.
juce::var getObjectProperty (const juce::var& value, const juce::String& key);
