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

// Whether two pictures of the same size hold the same pixels.
inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// A left-button press at (x, y) on a component, as the mouse would deliver it.
inline juce::MouseEvent pressAt (juce::Component& component, int x, int y)
{
    const juce::Point<float> position (static_cast<float> (x), static_cast<float> (y));
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
}

// Whether nothing at all was painted into a transparent picture.
inline bool allTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}
