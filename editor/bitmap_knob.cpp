/*
 * Paints a rotary slider from the skin's artwork for its knob ID. It draws either one frame of a
 * filmstrip, chosen by the value, or, after setUseCapImage and when the knob has a cap image, the
 * cap with a pointer line at the value's angle. Both the skin and a matching knob ID must be set
 * before anything is drawn. A missing cap falls back to the filmstrip, and a missing strip draws
 * nothing.
 */
#include "editor/bitmap_knob.h"

#include "editor/juce_compat.h"

#include <cmath>

namespace quarrow
{
    BitmapKnob::BitmapKnob (bool large) :
        isLarge (large)
    {
        setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setRotaryParameters (1.18f * juce::MathConstants<float>::pi, 2.82f * juce::MathConstants<float>::pi, true);
        setWantsKeyboardFocus (false);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    BitmapKnob::~BitmapKnob() = default;

    void BitmapKnob::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void BitmapKnob::setKnobId (const juce::String& newKnobId)
    {
        knobId = newKnobId;
    }

    void BitmapKnob::setUseCapImage()
    {
        useCapImage = true;
    }

    float BitmapKnob::normalisedValue()
    {
        // An empty range would make the proportion undefined, so it reads as 0.
        if (compat::approximatelyEqual (getMinimum(), getMaximum()))
            return 0.0f;

        // Clamped so the frame index and pointer angle stay within their sweep.
        return juce::jlimit (0.0f, 1.0f, static_cast<float> (valueToProportionOfLength (getValue())));
    }

    void BitmapKnob::paint (juce::Graphics& g)
    {
        if (skin == nullptr)
            return;

        const auto* knob = skin->currentSkin().findKnob (knobId);

        if (knob == nullptr)
            return;

        if (! useCapImage || ! knob->cap.isValid())
            paintFilmstripFrame (g, *knob);
        else
            paintCapAndPointer (g, *knob);
    }

    void BitmapKnob::paintCapAndPointer (juce::Graphics& g, const KnobSkin& knob)
    {
        if (! knob.cap.isValid())
        {
            paintFilmstripFrame (g, knob);
            return;
        }

        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        // Half the shorter side, the radius that every length below scales by.
        const auto d = 0.5f * juce::jmin (w, h);
        const auto v = normalisedValue();
        const auto light = skin->isLight != 0;

        // The glow lives in the ring the Dark large cap leaves free around itself.
        if (isLarge && ! light)
        {
            const auto inset = 0.12f * d;
            // The glow's alpha grows with the value, from 0.12 at the minimum to 0.40 at the
            // maximum.
            g.setColour (juce::Colour (142, 33, 27).withAlpha (0.12f + 0.28f * v));
            g.fillEllipse (inset, inset, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h - 2.0f * inset));
        }

        // JUCE draws an image at the opacity of the current colour, here the glow's.
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (knob.cap, juce::Rectangle<float> (0.0f, 0.0f, w, h));

        // Sweeps 270 degrees in screen coordinates, where y points down. At v = 0 the angle is
        // -225 degrees, pointing down-left; at 0.5 it is -90, straight up; at 1 it is 45,
        // down-right.
        const auto angle = v * 4.712389f - 2.3561945f - 1.5707964f;
        const auto outer = (isLarge ? 0.58f : 0.62f) * d;
        // The pointer runs from 12% to 58% of the radius on a large knob, or from 16% to 62% on a
        // small one.
        const auto inner = (isLarge ? 0.12f : 0.16f) * d;
        const juce::Point<float> centre (w * 0.5f, h * 0.5f);
        const juce::Point<float> direction (std::cos (angle), std::sin (angle));
        const auto base = centre + direction * inner;
        const auto tip = centre + direction * outer;

        const auto pointer = light ? juce::Colour (43, 33, 24)
                                   : (isLarge ? juce::Colour (217, 76, 58) : juce::Colour (199, 73, 50));
        const juce::Point<float> shadeOffset (1.0f, 1.0f);

        // Drawn in three layers: a wider shadow one pixel down-right at 30% alpha, the pointer
        // itself, then a thin highlight line over it.
        g.setColour (pointer.withAlpha (0.3f));
        g.drawLine ({ base + shadeOffset, tip + shadeOffset }, isLarge ? 5.0f : 3.6f);

        g.setColour (pointer);
        g.drawLine ({ base, tip }, isLarge ? 3.0f : 2.2f);

        g.setColour (light ? juce::Colour (17, 16, 14).withAlpha (0.42f) : juce::Colour (255, 215, 189).withAlpha (0.62f));
        g.drawLine ({ base, tip }, isLarge ? 1.0f : 0.8f);
    }

    void BitmapKnob::paintFilmstripFrame (juce::Graphics& g, const KnobSkin& knob)
    {
        if (! knob.strip.isValid())
            return;

        // A frame count of zero or less is treated as one frame. For example, with 101 frames and
        // v = 0.25, last is 100 and the frame is 25.
        const auto last = juce::jmax (1, knob.frames) - 1;
        const auto frame = juce::jlimit (0, last, juce::roundToInt (normalisedValue() * static_cast<float> (last)));
        const auto cellWidth = knob.crop.getWidth();
        const auto cellHeight = knob.crop.getHeight();

        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Frames are stacked vertically from x 0, each sized by the crop's width and height, and
        // stretched to fill the component.
        g.drawImage (knob.strip, 0, 0, getWidth(), getHeight(), 0, frame * cellHeight, cellWidth, cellHeight);
    }
} // namespace quarrow
