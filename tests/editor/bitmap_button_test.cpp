/*
 * Tests the bitmap button, meter and mode selector by painting each into an image and sampling
 * pixels, and by driving clicks and presses directly. Button cases paint through paintButtonState
 * with chosen hover and press flags. Meter cases paint an unlit reference first, then compare
 * segment centres from segmentCentreY through isLit and countLit. Mode selector cases read row
 * geometry, press rows with events from pressAt while GestureCounter listens to the processor, and
 * check which dot is painted in the highlight colour.
 */
#include "core/processor.h"
#include "editor/bitmap_button.h"
#include "editor/bitmap_meter.h"
#include "editor/mode_selector.h"
#include "tests/editor/widget_paint.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
    // Bounds are set before painting so the button lays out at the requested size, and the image
    // starts fully transparent, so any alpha read back comes only from what paintButton drew.
    juce::Image paintButtonState (quarrow::BitmapButton& button, int width, int height, bool highlighted, bool down)
    {
        button.setBounds (0, 0, width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        return image;
    }

    // A segment is lit where the bar differs clearly from the same bar with nothing lit.
    bool isLit (juce::Colour pixel, juce::Colour unlit)
    {
        // Sums the absolute red, green and blue differences and ignores alpha; a pixel 30 off in
        // each channel sums to 90 and counts as lit, while 25 in each sums to 75 and does not.
        return std::abs (pixel.getRed() - unlit.getRed()) + std::abs (pixel.getGreen() - unlit.getGreen())
            + std::abs (pixel.getBlue() - unlit.getBlue())
            > 80;
    }

    // Centre row of segment i (0 = top) of a bar in a meter of the given height.
    int segmentCentreY (int height, int segment)
    {
        // Assumes a 1-pixel margin at top and bottom and 24 segments with 23 gaps of 1.25 (28.75
        // in all); for height 198 the bar is 196, each segment is 6.97 high, segment 0 centres at
        // y 4 and segment 2 at y 20.
        const auto barHeight = static_cast<float> (height - 2);
        const auto segmentHeight = (barHeight - 28.75f) / 24.0f;
        return static_cast<int> (1.0f + static_cast<float> (segment) * (segmentHeight + 1.25f) + 0.5f * segmentHeight);
    }

    // Counts lit segments in the single column x, comparing each segment centre with the same
    // pixel of the unlit reference so that the skin's own segment artwork does not count.
    int countLit (const juce::Image& image, const juce::Image& unlit, int x)
    {
        auto lit = 0;

        for (int segment = 0; segment < 24; ++segment)
        {
            const auto y = segmentCentreY (image.getHeight(), segment);
            lit += isLit (image.getPixelAt (x, y), unlit.getPixelAt (x, y)) ? 1 : 0;
        }

        return lit;
    }

    // Keeps the parameter index of each gesture begin and end so a test can require exactly one of
    // each for the mode parameter; value and processor changes are ignored.
    struct GestureCounter : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

        juce::Array<int> begins, ends;
    };

    // Builds a left-button press at x 20 and the given y, with the component as both event and
    // originating component and a click count of 1, so mouseDown can be called without a real
    // mouse.
    juce::MouseEvent pressAt (juce::Component& component, int y)
    {
        const juce::Point<float> position (20.0f, static_cast<float> (y));
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
    }
} // namespace

TEST (BitmapButtonTest, OverlayAlphaFollowsHoverPressAndToggle)
{
    struct Case
    {
        const char* what;
        int theme; // -1: no skin
        bool highlighted, down, toggled;
        int expectedAlpha;
    };

    const Case cases[] = {
        { "at rest", 0, false, false, false, 0 },
        { "hovered", 0, true, false, false, 51 },
        { "pressed", 0, false, true, false, 89 },
        { "toggled, dark", 0, false, false, true, 56 },
        { "toggled, light", 1, false, false, true, 41 },
        { "toggled, no skin", -1, false, false, true, 56 },
        // The press fill, then the toggle fill over it: 1 - (1 - 89/255)(1 - 56/255).
        { "hovered, pressed and toggled", 0, true, true, true, 125 },
    };

    SkinSet skin;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        quarrow::BitmapButton button ("A / B");
        // The no-skin case still passes 0 to setTheme; the skin is then simply not attached.
        skin.setTheme (juce::jmax (0, c.theme));
        button.setSkin (c.theme < 0 ? nullptr : &skin);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        // Samples the centre of a 58 by 28 button, away from the outline at x 2.
        const auto image = paintButtonState (button, 58, 28, c.highlighted, c.down);
        const auto centre = image.getPixelAt (29, 14);
        EXPECT_NEAR (centre.getAlpha(), c.expectedAlpha, 2);

        if (c.expectedAlpha > 0)
        {
            const auto expectedColour = c.theme < 0 ? juce::Colours::orangered : skin.highlightColour();
            EXPECT_NEAR (centre.getRed(), expectedColour.getRed(), 3);
            EXPECT_NEAR (centre.getGreen(), expectedColour.getGreen(), 3);
            EXPECT_GT (image.getPixelAt (2, 14).getAlpha(), centre.getAlpha()) << "the outline is stronger than the fill";
        }
    }

    quarrow::BitmapButton narrow ("BYPASS");
    narrow.setToggleState (true, juce::dontSendNotification);

    // One side of 5 pixels with the other at full size is enough for the button to draw nothing,
    // even hovered, pressed and toggled at once.
    for (auto [width, height] : { std::pair<int, int> { 5, 28 }, { 58, 5 } })
    {
        const auto image = paintButtonState (narrow, width, height, true, true);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    }
}

TEST (BitmapButtonTest, ClickingDoesNotToggleUnlessAsked)
{
    quarrow::BitmapButton button ("BYPASS");
    EXPECT_EQ (button.getName(), "BYPASS");
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    // A click arrives through the message loop; the state counts only once it has.
    auto clicks = 0;
    button.onClick = [&clicks]
    { ++clicks; };

    button.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&clicks]
        { return clicks == 1; }));
    EXPECT_FALSE (button.getToggleState());

    // Once clicking toggles the state, the same queued click flips it to on.
    button.setClickingTogglesState (true);
    button.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&clicks]
        { return clicks == 2; }));
    EXPECT_TRUE (button.getToggleState());
}

TEST (BitmapMeterTest, SegmentsLightThreeDecibelsEach)
{
    struct Case
    {
        float level;
        int expectedLit;
    };

    // Each 3 dB above -60 lights one more segment: -57 lights 1, -6 lies 54 dB up and lights 18, 0
    // dB lights 20, and by 11 dB all 24 are lit; louder levels stay at 24 and NaN lights nothing.
    const Case cases[] = { { -100.0f, 0 }, { -60.0f, 0 }, { -57.0f, 1 }, { -6.0f, 18 }, { 0.0f, 20 }, { 6.0f, 22 }, { 9.0f, 23 }, { 11.0f, 24 }, { 40.0f, 24 }, { std::nanf (""), 0 } };

    SkinSet skin;

    // Theme -1 means no skin; every theme, and no skin, must give the same count as litSegments.
    for (auto theme : { -1, 0, 1 })
    {
        skin.setTheme (juce::jmax (0, theme));

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (theme) + " " + juce::String (c.level));
            EXPECT_EQ (quarrow::BitmapMeter::litSegments (c.level), c.expectedLit);

            // Two bars 6 pixels wide at x = 1 and x = 9: the left one shows the level, the right one nothing.
            quarrow::BitmapMeter meter;
            meter.setSkin (theme < 0 ? nullptr : &skin);
            // The reference is painted before any level is set, so it shows every segment unlit in
            // the same theme.
            const auto unlit = paintWidget (meter, 16, 198);
            meter.setLevels (c.level, -100.0f, false, false);
            const auto image = paintWidget (meter, 16, 198);
            // Column 4 lies inside the left bar (x 1 to 6) and column 11 inside the right bar (x 9
            // to 14).
            EXPECT_EQ (countLit (image, unlit, 4), c.expectedLit);
            EXPECT_EQ (countLit (image, unlit, 11), 0);
            // Columns 0 and 8 are outside both bars and must stay transparent, while column 9 is
            // the right bar's first column and is drawn nearly opaque.
            EXPECT_EQ (image.getPixelAt (0, 100).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (8, 100).getAlpha(), 0);
            EXPECT_GT (image.getPixelAt (9, 100).getAlpha(), 200);
        }
    }
}

TEST (BitmapMeterTest, ClipFlagTurnsTopSegmentsRedAndLightsTheLamp)
{
    SkinSet skin;
    quarrow::BitmapMeter meter;
    meter.setSkin (&skin);
    const auto unlit = paintWidget (meter, 16, 198);

    const auto topSegment = segmentCentreY (198, 0);
    const auto thirdSegment = segmentCentreY (198, 2);

    // Both channels are at 12 dB, but only the left one is flagged as clipping, so only its top
    // segments and lamp turn red.
    meter.setLevels (12.0f, 12.0f, true, false);
    auto image = paintWidget (meter, 16, 198);
    EXPECT_EQ (image.getPixelAt (4, topSegment).getGreen(), 0) << "clipping channel: pure red on top";
    EXPECT_GT (image.getPixelAt (4, thirdSegment).getGreen(), 40) << "below the top two the accent colour stays";
    EXPECT_GT (image.getPixelAt (12, topSegment).getGreen(), 40) << "the other channel does not clip";
    // The lamp sits at y 2 above the left bar and is pure red when clipping.
    EXPECT_EQ (image.getPixelAt (4, 2).getGreen(), 0);
    EXPECT_GT (image.getPixelAt (4, 2).getRed(), 200);

    // The clip flag stays on with both levels silent: the lamp must still light while segments 1
    // to 23 stay unlit; the top segment, next to the lamp, is left out of the check.
    meter.setLevels (-100.0f, -100.0f, true, false);
    image = paintWidget (meter, 16, 198);
    EXPECT_GT (image.getPixelAt (4, 2).getRed(), 200) << "the lamp shows alone";
    for (int segment = 1; segment < 24; ++segment)
        EXPECT_FALSE (isLit (image.getPixelAt (4, segmentCentreY (198, segment)), unlit.getPixelAt (4, segmentCentreY (198, segment)))) << segment;
    // The right channel is not clipping, so its lamp stays dark.
    EXPECT_LT (image.getPixelAt (12, 2).getRed(), 20);
}

TEST (ModeSelectorTest, RowsAndDotsFollowTheHeight)
{
    VelloranAudioProcessor processor;
    quarrow::ModeSelector selector (&processor.parameterTree);
    selector.setSize (146, 134);

    // At height 134 rows are 13 apart, centred from y 32 down to 97.
    EXPECT_EQ (selector.rowHeight(), 13);

    for (int row = 0; row < 6; ++row)
        EXPECT_EQ (selector.rowCentre (row), 32 + 13 * row);

    // At height 52 the rows collapse to height 0, and every row centres at 26, half the height.
    selector.setSize (146, 52);
    EXPECT_EQ (selector.rowHeight(), 0);
    EXPECT_EQ (selector.rowCentre (5), 26);

    // In a window 1.5 times the default size, rows and offsets grow with it: a selector of 188
    // pixels has the rows of one of 125 pixels (12 apart from 32) scaled by 1.5.
    selector.setPixelScale (1.5f);
    // 219 is 146 × 1.5 and 188 about 125 × 1.5, so centres become 32 × 1.5 = 48 with spacing 12 ×
    // 1.5 = 18; rowAt maps a centre back to its row.
    selector.setSize (219, 188);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ (selector.rowCentre (row), 48 + 18 * row);
    EXPECT_EQ (selector.rowAt (48 + 18 * 3), 3);

    // A scale of zero is not kept; it falls back to 1.
    selector.setPixelScale (0.0f);
    EXPECT_EQ (selector.pixelScale, 1.0f);
}

TEST (ModeSelectorTest, PressSelectsTheRowInsideOneGesture)
{
    struct Case
    {
        int height;
        int y;
        int expectedMode;
    };

    // At height 134 the boundary between rows 0 and 1 lies between y 38 and 39, and presses above
    // the first or below the last row clamp to rows 0 and 5.
    const Case cases[] = {
        { 134, 0, 0 },
        { 134, 38, 0 },
        { 134, 39, 1 },
        { 134, 58, 2 },
        { 134, 97, 5 },
        { 134, 133, 5 },
        { 52, 26, 0 },
        { 52, 29, 3 },
        { 40, 100, 5 },
        { 40, -10, 0 },
    };

    VelloranAudioProcessor processor;
    const auto modeIndex = processor.parameterTree.getParameter ("mode")->getParameterIndex();
    quarrow::ModeSelector selector (&processor.parameterTree);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " at " + juce::String (c.y));
        // The parameter is first set to a value other than the expected mode, so the press must
        // change it.
        setParameterValue (processor.parameterTree, "mode", c.expectedMode == 4 ? 2.0f : 4.0f);
        selector.setSize (146, c.height);

        // The listener is attached only around mouseDown, so the single begin and end it records
        // come from that press.
        GestureCounter gestures;
        processor.addListener (&gestures);
        selector.mouseDown (pressAt (selector, c.y));
        processor.removeListener (&gestures);

        EXPECT_EQ (juce::roundToInt (getParameterValue (processor.parameterTree, "mode")), c.expectedMode);
        EXPECT_EQ (gestures.begins, juce::Array<int> (modeIndex));
        EXPECT_EQ (gestures.ends, juce::Array<int> (modeIndex));
    }
}

TEST (ModeSelectorTest, LitDotFollowsTheParameter)
{
    VelloranAudioProcessor processor;
    SkinSet skin;

    for (auto theme : { -1, 0, 1 })
    {
        skin.setTheme (juce::jmax (0, theme));
        quarrow::ModeSelector selector (&processor.parameterTree);
        selector.setSkin (theme < 0 ? nullptr : &skin);
        const auto highlight = theme < 0 ? juce::Colours::orangered : skin.highlightColour();

        for (auto mode : { 2, 5 })
        {
            SCOPED_TRACE (juce::String (theme) + " mode " + juce::String (mode));
            setParameterValue (processor.parameterTree, "mode", static_cast<float> (mode));
            // At 146 by 134 the dots sit at x 18 and y 32 + 13 × row, as in the geometry test.
            const auto image = paintWidget (selector, 146, 134);

            for (int row = 0; row < 6; ++row)
            {
                const auto centre = image.getPixelAt (18, 32 + 13 * row);
                // Only the selected row's dot centre equals the highlight colour exactly.
                EXPECT_EQ (centre == highlight, row == mode) << row;
                EXPECT_GT (image.getPixelAt (14, 32 + 13 * row).getAlpha(), 200) << "socket and dot at every row";
            }
        }
    }

    // With no parameter tree the press changes nothing shown, and row 0 keeps the fallback
    // orangered dot.
    quarrow::ModeSelector detached (nullptr);
    detached.setSize (146, 134);
    detached.mouseDown (pressAt (detached, 97));
    const auto image = paintWidget (detached, 146, 134);
    EXPECT_EQ (image.getPixelAt (18, 32), juce::Colours::orangered) << "without a parameter row 0 is lit";
}
