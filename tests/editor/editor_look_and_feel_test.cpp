#include "editor/editor_look_and_feel.h"
#include "tests/support/test_display.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    juce::Image paintWindow (juce::Component& window)
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g (image);
        window.paintEntireComponent (g, false);
        return image;
    }

    // Pixels whose blue clearly exceeds their red: JUCE's own slate backgrounds and teal icons.
    // Every colour of both palettes is warm, and so is every blend of them.
    int countColdPixels (const juce::Image& image)
    {
        auto count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBlue() > c.getRed() + 16)
                    ++count;

        return count;
    }

    // The ink of the window's title and message: the pixel that stands out most from the
    // background, right of the icon and above the buttons.
    juce::Colour strongestInk (const juce::Image& image, juce::Colour background)
    {
        auto best = background;

        for (int y = 30; y < image.getHeight() - 70; ++y)
            for (int x = 120; x < image.getWidth() - 10; ++x)
                if (const auto c = image.getPixelAt (x, y); quarrow::contrastRatio (c, background) > quarrow::contrastRatio (best, background))
                    best = c;

        return best;
    }
} // namespace

TEST (EditorLookAndFeelTest, MenusWindowsAndButtonsTakeEachThemesPaletteAndStayLegible)
{
    EXPECT_NEAR (quarrow::contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 0.01);
    EXPECT_NEAR (quarrow::contrastRatio (juce::Colours::grey, juce::Colours::grey), 1.0, 1e-9);

    SkinSet skin;

    for (const auto theme : { 0, 1, 0 })
    {
        SCOPED_TRACE (theme);
        skin.setTheme (theme);
        quarrow::EditorLookAndFeel look;
        look.setTheme (skin);
        EXPECT_EQ (look.getTheme(), theme);

        const auto colour = [&look] (int id)
        { return look.findColour (id); };

        EXPECT_EQ (colour (juce::PopupMenu::backgroundColourId), skin.backgroundColour());
        EXPECT_EQ (colour (juce::PopupMenu::textColourId), skin.textColour());
        EXPECT_EQ (colour (juce::PopupMenu::headerTextColourId), skin.mutedColour());
        EXPECT_EQ (colour (juce::PopupMenu::highlightedBackgroundColourId), skin.highlightColour());
        EXPECT_EQ (colour (juce::AlertWindow::backgroundColourId), skin.backgroundColour());
        EXPECT_EQ (colour (juce::AlertWindow::textColourId), skin.textColour());
        EXPECT_EQ (colour (juce::TextButton::textColourOffId), skin.textColour());

        struct Pair
        {
            int ink, ground;
            double minimum; // WCAG: 4.5 for body text, 3 for large text, headings and focus rings
        };
        const Pair pairs[] = {
            { juce::PopupMenu::textColourId, juce::PopupMenu::backgroundColourId, 4.5 },
            { juce::PopupMenu::headerTextColourId, juce::PopupMenu::backgroundColourId, 3.0 },
            { juce::PopupMenu::highlightedTextColourId, juce::PopupMenu::highlightedBackgroundColourId, 3.0 },
            { juce::AlertWindow::textColourId, juce::AlertWindow::backgroundColourId, 4.5 },
            { juce::TextButton::textColourOffId, juce::TextButton::buttonColourId, 4.5 },
            { juce::TextButton::textColourOnId, juce::TextButton::buttonOnColourId, 3.0 },
            // The focus ring against the window around the button and the button inside it.
            { quarrow::EditorLookAndFeel::focusRingColourId, juce::AlertWindow::backgroundColourId, 3.0 },
            { quarrow::EditorLookAndFeel::focusRingColourId, juce::TextButton::buttonColourId, 3.0 },
        };

        for (const auto& pair : pairs)
            EXPECT_GE (quarrow::contrastRatio (colour (pair.ink), colour (pair.ground)), pair.minimum) << pair.ink << " on " << pair.ground;
    }
}

// Opens a real window, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST (EditorLookAndFeelTest, AnOpenWindowRepaintsInANewThemeAndOutlivesTheLook)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("no display");

    SkinSet skin;
    auto look = std::make_unique<quarrow::EditorLookAndFeel>();
    look->setTheme (skin);

    std::unique_ptr<juce::AlertWindow> window (look->createAlertWindow ("Brimvale", "Factory presets cannot be deleted.", "OK", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->getLookAndFeel(), look.get()) << "a desktop window inherits no look; it is given one";
    window->enterModalState (true, nullptr, false);
    EXPECT_EQ (look->findOpenWindows(), juce::Array<juce::Component*> { window.get() });

    for (const auto theme : { 0, 1, 0 })
    {
        SCOPED_TRACE (theme);
        skin.setTheme (theme);
        look->setTheme (skin);

        const auto image = paintWindow (*window);
        EXPECT_EQ (countColdPixels (image), 0);
        EXPECT_EQ (image.getPixelAt (window->getWidth() - 6, window->getHeight() / 2), skin.backgroundColour());

        // The window lays its text out once; a theme change must lay it out again.
        EXPECT_LE (distance (strongestInk (image, skin.backgroundColour()), skin.textColour()), 24);
    }

    // The look goes first, as the editor's does when it closes with the window still open.
    look.reset();
    EXPECT_EQ (&window->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_TRUE (paintWindow (*window).isValid());
    window->exitModalState (0);
    window.reset();
}

// Opens a real window, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST (EditorLookAndFeelTest, AMessageBoxsReturnPressesItsOk)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("no display");

    SkinSet skin;
    quarrow::EditorLookAndFeel look;
    look.setTheme (skin);
    juce::Component opener;
    opener.setLookAndFeel (&look);
    opener.setSize (400, 300);
    opener.addToDesktop (0);
    opener.setVisible (true);

    juce::Component::SafePointer<juce::AlertWindow> box (quarrow::showMessageBoxAsync (opener, juce::MessageBoxIconType::InfoIcon, "Brimvale", "The preset file could not be deleted."));
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box->getPeer(), nullptr);

    // Return as the window's peer delivers it: to the focused component and up through its parents.
    // "OK" is the box's one way out.
    EXPECT_TRUE (box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (runMessagesUntil ([&box]
        { return box == nullptr; }));
    opener.setLookAndFeel (nullptr);
}
