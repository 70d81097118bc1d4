/*
 * Tests the bitmap knob and the bitmap slider by checking their construction defaults, mapping of
 * values to proportions and painted pixels. Knob painting cases sample points along the pointer's
 * sweep, the glow beside the cap and the centre of a filmstrip frame, with the skin's knob entries
 * edited in place to isolate each effect. Slider cases find the thumb's opaque run in column 1 and
 * sum the track's alpha across one row.
 */
#include "editor/bitmap_knob.h"
#include "editor/bitmap_slider.h"
#include "tests/editor/widget_paint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Direction of the pointer for a value 0..1: from the lower left through the top to the lower right.
    juce::Point<int> pointOnPointer (int size, float proportion, float radiusFraction)
    {
        // Proportion 0 gives -225°, which with y pointing down is the lower left; 0.5 gives -90°,
        // straight up; 1 gives 45°, the lower right.
        const auto angle = juce::degreesToRadians (-225.0f + 270.0f * proportion);
        const auto centre = 0.5f * static_cast<float> (size);
        const auto radius = radiusFraction * centre;
        return { juce::roundToInt (centre + radius * std::cos (angle)), juce::roundToInt (centre + radius * std::sin (angle)) };
    }

    // The light theme's pointer is dark, with brightness below 0.45; the dark theme's is reddish,
    // with red above 150 and at least 61 more than blue.
    bool looksLikePointer (juce::Colour pixel, bool light)
    {
        if (light)
            return pixel.getPerceivedBrightness() < 0.45f;

        return pixel.getRed() > 150 && pixel.getRed() > pixel.getBlue() + 60;
    }
} // namespace

TEST (BitmapKnobTest, StartsAsARotaryKnobWithoutTextBox)
{
    quarrow::BitmapKnob knob (true);

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 3.7070792f);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 8.859291f);
    EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    EXPECT_FALSE (knob.getWantsKeyboardFocus());
    EXPECT_TRUE (knob.isLarge);
    EXPECT_TRUE (knob.useCapImage);
    EXPECT_EQ (knob.skin, nullptr);
}

TEST (BitmapKnobTest, PointerTurnsFromLowerLeftThroughTopToLowerRight)
{
    SkinSet skin;
    const float values[] = { 0.0f, 0.5f, 1.0f };

    for (auto theme : { 0, 1 })
    {
        skin.setTheme (theme);

        for (auto id : { "memory", "quarrow" })
        {
            const juce::String knobId (id);
            // The image is painted at the knob's own crop width, so the strip is drawn at its
            // native size.
            const auto size = static_cast<int> (skin.currentSkin().findKnob (knobId)->crop.getWidth());
            // The constructor flag is true only for the quarrow knob, as in the defaults test
            // where true sets isLarge.
            quarrow::BitmapKnob knob (knobId == "quarrow");
            knob.setSkin (&skin);
            knob.setKnobId (knobId);
            knob.setRange (0.0, 1.0);

            for (auto value : values)
            {
                SCOPED_TRACE (juce::String (theme) + " " + knobId + " " + juce::String (value));
                knob.setValue (value);
                const auto image = paintWidget (knob, size, size);

                for (auto other : values)
                {
                    // All three pointer positions are sampled at 0.4 of the radius, and only the
                    // one for the current value may look like the pointer.
                    const auto point = pointOnPointer (size, other, 0.4f);
                    EXPECT_EQ (looksLikePointer (image.getPixelAt (point.x, point.y), theme != 0), other == value) << other;
                }
            }
        }
    }
}

TEST (BitmapKnobTest, EmptyRangeShowsTheMinimum)
{
    quarrow::BitmapKnob knob (false);

    // Ranges whose ends are equal within a double's precision, below zero as well as above it,
    // count as empty, even with the value at the top end.
    for (auto [minimum, maximum] : { std::pair<double, double> { 5.0, 5.0 },
             { -1.0, std::nextafter (-1.0, 0.0) },
             { 1.0, std::nextafter (1.0, 2.0) } })
    {
        knob.setRange (minimum, maximum, 0.0);
        knob.setValue (maximum);
        EXPECT_EQ (knob.normalisedValue(), 0.0f) << minimum;
    }

    // A mid-point skew of 10 on 0 to 100 makes 10 map to 0.5, where a linear mapping would give
    // 0.1, so normalisedValue follows the slider's skewed proportion.
    knob.setRange (0.0, 100.0);
    knob.setSkewFactorFromMidPoint (10.0);
    knob.setValue (10.0);
    EXPECT_NEAR (knob.normalisedValue(), 0.5f, 1.0e-4f);
}

TEST (BitmapKnobTest, GlowOnlyOnTheLargeKnobInDark)
{
    struct Case
    {
        int theme;
        const char* id;
        double value;
        int expectedAlpha;
    };

    // Dark large-knob glow alpha rises linearly with value, 0.12 to 0.40 of 255; the small knob
    // and the light theme draw no glow.
    const Case cases[] = {
        { 0, "quarrow", 0.0, 31 }, // 0.12
        { 0, "quarrow", 0.5, 66 }, // 0.26
        { 0, "quarrow", 1.0, 102 }, // 0.40
        { 1, "quarrow", 1.0, 0 },
        { 0, "memory", 1.0, 0 },
        { 1, "memory", 1.0, 0 },
    };

    // Caps made fully transparent, so that only the glow and the pointer draw; the sample point
    // lies inside the glow's ellipse and away from every pointer position.
    SkinSet skin;
    juce::Image clearCap (juce::Image::ARGB, 8, 8, true);

    for (auto* theme : { &skin.dark, &skin.light })
        for (auto& entry : theme->knobs)
            entry.second.cap = clearCap;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + c.id + " " + juce::String (c.value));
        skin.setTheme (c.theme);
        quarrow::BitmapKnob knob (juce::String (c.id) == "quarrow");
        knob.setSkin (&skin);
        knob.setKnobId (c.id);
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value);

        const auto image = paintWidget (knob, 94, 94);
        // The sample is 35 pixels left of the 94-pixel knob's centre.
        const auto sample = image.getPixelAt (47 - 35, 47);
        EXPECT_NEAR (sample.getAlpha(), c.expectedAlpha, 1);

        if (c.expectedAlpha > 0)
        {
            EXPECT_NEAR (sample.getRed(), 142, 4);
            EXPECT_NEAR (sample.getGreen(), 33, 4);
        }
    }
}

TEST (BitmapKnobTest, PaintsNothingWithoutSkinOrEntryButStillTurns)
{
    SkinSet skin;

    quarrow::BitmapKnob noSkin (false);
    noSkin.setKnobId ("memory");
    EXPECT_TRUE (allTransparent (paintWidget (noSkin, 70, 70)));

    quarrow::BitmapKnob unknownId (false);
    unknownId.setSkin (&skin);
    unknownId.setKnobId ("volume");
    EXPECT_TRUE (allTransparent (paintWidget (unknownId, 70, 70)));

    // Value mapping needs no skin entry: 0.3 on 0 to 1 normalises to 0.3.
    unknownId.setRange (0.0, 1.0);
    unknownId.setValue (0.3);
    EXPECT_FLOAT_EQ (unknownId.normalisedValue(), 0.3f);
}

TEST (BitmapKnobTest, FilmstripShowsTheFrameOfTheValue)
{
    // A strip whose cell k is filled with grey level k, read in 10-pixel cells.
    juce::Image strip (juce::Image::ARGB, 10, 1010, true);
    {
        juce::Graphics g (strip);

        for (int frame = 0; frame < 101; ++frame)
        {
            g.setColour (juce::Colour (static_cast<juce::uint8> (frame), static_cast<juce::uint8> (frame), static_cast<juce::uint8> (frame)));
            g.fillRect (0, frame * 10, 10, 10);
        }
    }

    struct Case
    {
        int frames;
        double value;
        int expectedFrame;
    };

    // With 101 frames the value scales over 100 steps (0.5 gives 50); with 11 frames 0.34 × 10 =
    // 3.4 gives 3, and a single frame always shows frame 0.
    const Case cases[] = { { 101, 0.5, 50 }, { 101, 1.0, 100 }, { 101, 0.0, 0 }, { 1, 0.8, 0 }, { 11, 0.34, 3 } };

    SkinSet skin;
    auto& entry = skin.dark.knobs["memory"];
    // An empty cap leaves the strip frame visible at the centre pixel.
    entry.cap = {};
    entry.strip = strip;
    entry.crop = { 0, 0, 10, 10 };

    for (const auto& c : cases)
    {
        entry.frames = c.frames;
        quarrow::BitmapKnob knob (false);
        knob.setSkin (&skin);
        knob.setKnobId ("memory");
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value);
        EXPECT_EQ (paintWidget (knob, 30, 30).getPixelAt (15, 15).getRed(), c.expectedFrame) << c.frames << " " << c.value;
    }
}

TEST (BitmapSliderTest, ThumbTravelsLinearlyBetweenItsEnds)
{
    struct Case
    {
        int theme; // -1: no skin
        int width;
        int height;
        double value;
        float expectedCentre;
    };

    // In the dark cases the thumb centre runs from 192 at the minimum to 4 at the maximum, passing
    // 98 halfway.
    const Case cases[] = {
        { 0, 28, 196, -24.0, 192.0f },
        { 0, 28, 196, 0.0, 98.0f },
        { 0, 28, 196, 24.0, 4.0f },
        { 1, 33, 242, -24.0, 238.0f },
        { 1, 33, 242, 12.0, 63.5f },
        { -1, 28, 196, 24.0, 4.0f },
    };

    SkinSet skin;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.value));
        quarrow::BitmapSlider slider;
        skin.setTheme (juce::jmax (0, c.theme));
        slider.setSkin (c.theme < 0 ? nullptr : &skin);
        slider.setRange (-24.0, 24.0);
        slider.setValue (c.value);

        // Only the thumb reaches the left edge: the track is narrower than the slider.
        const auto image = paintWidget (slider, c.width, c.height);
        // First and last opaque rows in column 1; (top + bottom + 1) / 2 is the middle of that
        // run.
        int top = -1, bottom = -1;

        for (int y = 0; y < c.height; ++y)
        {
            if (image.getPixelAt (1, y).getAlpha() > 200)
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }

        ASSERT_GE (top, 0);
        EXPECT_NEAR (0.5f * static_cast<float> (top + bottom + 1), c.expectedCentre, 1.0f);
    }
}

TEST (BitmapSliderTest, TrackWidthFollowsTheTheme)
{
    SkinSet skin;

    // The dark track is 0.64 of the slider width up to 18 pixels (28 gives 17.92) and the light
    // track 0.84 up to 32 (33 gives 27.72).
    for (auto [theme, width, expected] : { std::tuple<int, int, float> { 0, 28, 17.92f }, { 1, 33, 27.72f }, { 0, 200, 18.0f }, { 1, 400, 32.0f } })
    {
        skin.setTheme (theme);
        quarrow::BitmapSlider slider;
        slider.setSkin (&skin);
        slider.setRange (-24.0, 24.0);
        slider.setValue (24.0);

        // Measured across a row well below the thumb, summing coverage.
        const auto image = paintWidget (slider, width, 196);
        auto covered = 0.0f;

        for (int x = 0; x < width; ++x)
            covered += image.getPixelAt (x, 150).getFloatAlpha();

        EXPECT_NEAR (covered, expected * 0.96f, 1.0f) << theme << " " << width;
    }
}
