/*
 * Paints a vertical fader whose thumb follows the slider's value. The constructor sets a vertical
 * style with no text box and no keyboard focus; paint draws the track with its outline and centre
 * line, then a shadowed, gradient-filled thumb placed by thumbCentreY, in dark or light colours
 * chosen by the skin, with grey outlines when there is none.
 */
#include "editor/bitmap_slider.h"

namespace quarrow
{
    BitmapSlider::BitmapSlider()
    {
        setSliderStyle (juce::Slider::LinearVertical);
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setWantsKeyboardFocus (false);
    }

    BitmapSlider::~BitmapSlider() = default;

    void BitmapSlider::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    float BitmapSlider::thumbCentreY (float height, double proportion)
    {
        // Proportion 0 puts the thumb 4 pixels above the bottom edge and 1 puts it 4 pixels below
        // the top; for a height of 100, 0 gives 96, 0.5 gives 50 and 1 gives 4.
        const auto o = 4.0f + juce::jmax (0.0f, height - 8.0f);
        return o + (4.0f - o) * static_cast<float> (proportion);
    }

    void BitmapSlider::paint (juce::Graphics& g)
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        const auto dark = skin == nullptr || skin->isLight == 0;

        // An empty range has no position along it; the thumb then rests at the bottom.
        const auto span = getMaximum() - getMinimum();
        const auto p = span > 0.0 ? juce::jlimit (0.0, 1.0, (getValue() - getMinimum()) / span) : 0.0;

        const auto k = dark ? 0.18f : 0.08f;
        const auto limit = dark ? 18.0f : 32.0f;
        // The track keeps k times the width clear on each side and is capped at 18 pixels in the
        // dark theme or 32 in the light one.
        const auto trackWidth = juce::jmax (0.0f, juce::jmin (limit, juce::jmax (0.0f, w - 2.0f * k * w)));
        const auto trackHeight = juce::jmax (0.0f, h - 10.0f);
        const juce::Rectangle<float> track (w * 0.5f - trackWidth * 0.5f, h * 0.5f - trackHeight * 0.5f, trackWidth, trackHeight);

        g.setColour ((dark ? juce::Colour (5, 4, 3) : juce::Colour (238, 230, 218)).withAlpha (0.96f));
        g.fillRoundedRectangle (track, 3.0f);

        const auto outline = (skin != nullptr ? skin->mutedColour() : juce::Colour (128, 128, 128)).withAlpha (dark ? 0.24f : 0.28f);
        g.setColour (outline);
        g.drawRoundedRectangle (track, 3.0f, 0.7f);

        const auto lineX = track.getX() + trackWidth * 0.5f;
        g.drawLine (lineX, track.getY() + 7.0f, lineX, track.getY() + trackHeight - 7.0f, 0.9f);

        const auto centreY = thumbCentreY (h, p);
        // The thumb is 12 pixels high, centred on centreY, and reaches 2.5% past each side of the
        // component.
        const juce::Rectangle<float> thumb (-0.025f * w, centreY - 6.0f, 1.05f * w, 12.0f);

        g.setColour ((dark ? juce::Colours::black : juce::Colours::white).withAlpha (0.28f));
        // The shadow is the thumb shifted one pixel right and down, drawn before the thumb so that
        // only its edge shows.
        g.fillRoundedRectangle (thumb.translated (1.0f, 1.0f), 2.0f);

        g.setGradientFill (juce::ColourGradient (dark ? juce::Colour (58, 46, 37) : juce::Colour (245, 238, 228),
            thumb.getX(),
            thumb.getY(),
            dark ? juce::Colour (16, 12, 9) : juce::Colour (199, 184, 165),
            thumb.getX() + thumb.getWidth(),
            thumb.getY() + 12.0f,
            false));
        g.fillRoundedRectangle (thumb, 2.0f);

        g.setColour ((skin != nullptr ? skin->mutedColour() : juce::Colour (128, 128, 128)).withAlpha (0.85f));
        g.drawRoundedRectangle (thumb, 2.0f, 0.8f);
    }
} // namespace quarrow
