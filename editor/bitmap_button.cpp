/*
 * Paints a button that draws only translucent rounded overlays in the skin's highlight colour: one
 * while hovered or pressed, another while toggled on. setSkin only stores the pointer; with none
 * set, the button paints in orange-red as on a dark skin.
 */
#include "editor/bitmap_button.h"

namespace quarrow
{
    BitmapButton::BitmapButton (const juce::String& name) :
        juce::Button (name)
    {
        // A click does not flip the toggle state, so the toggled overlay shows only when the owner
        // sets that state.
        setClickingTogglesState (false);
        setWantsKeyboardFocus (false);
    }

    BitmapButton::~BitmapButton() = default;

    void BitmapButton::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void BitmapButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const auto w = getWidth();
        const auto h = getHeight();

        // Below 6 pixels on either side nothing is drawn.
        if (w < 6 || h < 6)
            return;

        const auto dark = skin == nullptr || skin->isLight == 0;
        const auto colour = skin != nullptr ? skin->highlightColour() : juce::Colours::orangered;
        // The 1.5-pixel inset keeps the 1.4-wide outline inside the bounds.
        const juce::Rectangle<float> area (1.5f, 1.5f, static_cast<float> (juce::jmax (0, w - 3)), static_cast<float> (juce::jmax (0, h - 3)));

        if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        {
            g.setColour (colour.withAlpha (shouldDrawButtonAsDown ? 0.35f : 0.2f));
            g.fillRoundedRectangle (area, 3.0f);
            g.setColour (colour.withAlpha (shouldDrawButtonAsDown ? 0.95f : 0.65f));
            g.drawRoundedRectangle (area, 3.0f, 1.4f);
        }

        // Drawn after the hover layer, so a hovered toggled button stacks both fills and outlines.
        if (getToggleState())
        {
            g.setColour (colour.withAlpha (dark ? 0.22f : 0.16f));
            g.fillRoundedRectangle (area, 3.0f);
            g.setColour (colour.withAlpha (0.85f));
            g.drawRoundedRectangle (area, 3.0f, 1.4f);
        }
    }
} // namespace quarrow
