#include "editor/editor_look_and_feel.h"

#include "editor/juce_compat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace quarrow
{
    namespace
    {
        // WCAG's relative luminance, the measure behind its contrast ratio.
        double relativeLuminance (juce::Colour colour)
        {
            const auto linear = [] (juce::uint8 component)
            {
                const auto c = component / 255.0;
                return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
            };

            return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
        }
    } // namespace

    double contrastRatio (juce::Colour a, juce::Colour b)
    {
        const auto la = relativeLuminance (a);
        const auto lb = relativeLuminance (b);
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    }

    EditorLookAndFeel::EditorLookAndFeel()
    {
        setColour (focusRingColourId, findColour (juce::TextButton::textColourOffId));
    }

    EditorLookAndFeel::~EditorLookAndFeel()
    {
        // A menu or window the editor opened may outlive it. JUCE 7 leaves a menu open when its
        // target component is deleted, so menus end here as if dismissed (result 0; submenus,
        // shown later, first). An alert window belongs to whoever opened it and stays; from here
        // on it draws in the default look instead of asking one that no longer exists.
        auto windows = findOpenWindows();

        for (int i = windows.size(); --i >= 0;)
        {
            auto* window = windows.getUnchecked (i);
            window->setLookAndFeel (nullptr);

            if (dynamic_cast<juce::AlertWindow*> (window) == nullptr)
                window->exitModalState (0);
        }
    }

    void EditorLookAndFeel::setTheme (const SkinSet& skin)
    {
        const auto newTheme = skin.isLight != 0 ? 1 : 0;

        if (newTheme == theme)
            return;

        theme = newTheme;

        const auto background = skin.backgroundColour();
        const auto text = skin.textColour();
        const auto muted = skin.mutedColour();
        const auto highlight = skin.highlightColour();

        // Buttons sit a little apart from the panel, towards the theme's muted ink.
        const auto buttonFill = background.interpolatedWith (muted, 0.18f);

        // Text on the highlight: whichever of the theme's two ends reads better on it (the light
        // text on Dark's red, the paper colour on Light's brown).
        const auto onHighlight = contrastRatio (text, highlight) >= contrastRatio (background, highlight) ? text : background;

        setColourScheme ({ background, buttonFill, background, muted, text, highlight, onHighlight, highlight, text });

        setColour (juce::PopupMenu::headerTextColourId, muted);

        setColour (juce::AlertWindow::backgroundColourId, background);
        setColour (juce::AlertWindow::textColourId, text);
        setColour (juce::AlertWindow::outlineColourId, muted);

        setColour (juce::TextButton::buttonColourId, buttonFill);
        setColour (juce::TextButton::buttonOnColourId, highlight);
        setColour (juce::TextButton::textColourOffId, text);
        setColour (juce::TextButton::textColourOnId, onHighlight);
        setColour (juce::ComboBox::outlineColourId, muted);

        // The accent stands out from both the window and the button fill by well over WCAG's 3:1
        // for a focus indicator in either theme; the highlight falls short of it on Dark.
        setColour (focusRingColourId, skin.accentColour());

        // Colours are read at paint time, but an alert window bakes its text colour into its
        // layout; a look change makes it lay out again.
        for (auto* window : findOpenWindows())
        {
            window->sendLookAndFeelChange();
            window->repaint();
        }
    }

    juce::Array<juce::Component*> EditorLookAndFeel::findOpenWindows() const
    {
        juce::Array<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isCurrentlyModal (false) && &window->getLookAndFeel() == this)
                windows.add (window);

        return windows;
    }

    void EditorLookAndFeel::applyTo (juce::PopupMenu& menu, juce::Component& opener)
    {
        // JUCE 7 does not take a menu's look from its target component; it has to be set.
        menu.setLookAndFeel (&opener.getLookAndFeel());
    }

    juce::AlertWindow* EditorLookAndFeel::createAlertWindow (const juce::String& title,
        const juce::String& message,
        const juce::String& button1,
        const juce::String& button2,
        const juce::String& button3,
        juce::MessageBoxIconType iconType,
        int numButtons,
        juce::Component* associatedComponent)
    {
        // A window on the desktop has no parent to inherit the look from.
        auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
        window->setLookAndFeel (this);
        return window;
    }

    void EditorLookAndFeel::drawAlertBox (juce::Graphics& g,
        juce::AlertWindow& alert,
        const juce::Rectangle<int>& textArea,
        juce::TextLayout& textLayout)
    {
        constexpr auto cornerSize = 4.0f;
        constexpr auto iconWidth = 80;

        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

        const auto bounds = alert.getLocalBounds().reduced (1);
        g.reduceClipRegion (bounds);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

        auto iconSpaceUsed = 0;

        // The stock icons, drawn in the theme's highlight instead of their own teal and orange.
        if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            auto iconSize = juce::jmin (iconWidth + 50, bounds.getHeight() + 20);

            if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
                iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

            const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);
            const auto isWarning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
            const auto character = isWarning ? '!' : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?');

            juce::Path icon;

            if (isWarning)
                icon.addTriangle ((float) iconRect.getCentreX(), (float) iconRect.getY(), (float) iconRect.getRight(), (float) iconRect.getBottom(), (float) iconRect.getX(), (float) iconRect.getBottom());
            else
                icon.addEllipse (iconRect.toFloat());

            juce::GlyphArrangement glyphs;
            glyphs.addFittedText (compat::makeFont ((float) iconRect.getHeight() * 0.9f, true),
                juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                (float) iconRect.getX(),
                (float) iconRect.getY(),
                (float) iconRect.getWidth(),
                (float) iconRect.getHeight(),
                juce::Justification::centred,
                false);
            glyphs.createPath (icon);
            icon.setUsingNonZeroWinding (false);

            g.setColour (findColour (juce::TextButton::buttonOnColourId).withAlpha (0.4f));
            g.fillPath (icon);
            iconSpaceUsed = iconWidth;
        }

        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
        textLayout.draw (g, textBounds.toFloat());
    }

    void EditorLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
    {
        g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
        g.setColour (findColour (juce::PopupMenu::headerTextColourId).withAlpha (0.7f));
        g.drawRect (0, 0, width, height);
    }

    void EditorLookAndFeel::drawButtonBackground (juce::Graphics& g,
        juce::Button& button,
        const juce::Colour& backgroundColour,
        bool shouldDrawButtonAsHighlighted,
        bool shouldDrawButtonAsDown)
    {
        LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

        // JUCE marks the focused button only by a little more saturation, which the palettes'
        // muted fills do not show. Return presses that button, so it carries a ring over its
        // outline.
        if (button.hasKeyboardFocus (false))
        {
            g.setColour (button.findColour (focusRingColourId));
            g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (1.0f), 6.0f, 2.0f);
        }
    }

    juce::AlertWindow* showMessageBoxAsync (juce::Component& opener,
        juce::MessageBoxIconType iconType,
        const juce::String& title,
        const juce::String& message)
    {
        // The opener's look builds the window, so a themed look puts itself on it.
        auto* window = opener.getLookAndFeel().createAlertWindow (title, message, TRANS ("OK"), {}, {}, iconType, 1, nullptr);
        placeOver (*window, opener);
        window->enterModalState (true, nullptr, true);
        return window;
    }

    juce::Component& windowOf (juce::Component& opener)
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&opener))
            return *editor;

        if (auto* editor = opener.findParentComponentOfClass<juce::AudioProcessorEditor>())
            return *editor;

        return *opener.getTopLevelComponent();
    }

    void placeOver (juce::Component& window, juce::Component& opener)
    {
        // JUCE centres an alert window on its associated component, or on the screen, and lets it
        // run past the edges of the window it was opened from.
        constexpr int edgeGap = 12;
        const auto fitsIn = [&window] (juce::Rectangle<int> area)
        { return window.getWidth() <= area.getWidth() && window.getHeight() <= area.getHeight(); };

        const auto target = windowOf (opener).getScreenBounds();
        auto bounds = window.getBounds().withCentre (target.getCentre());

        if (const auto inside = target.reduced (edgeGap); fitsIn (inside))
            bounds = bounds.constrainedWithin (inside);

        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target))
            if (fitsIn (display->userArea))
                bounds = bounds.constrainedWithin (display->userArea);

        window.setBounds (bounds);
    }

    juce::Component* OwnedWindows::keep (juce::Component* window)
    {
        if (window != nullptr)
            windows.add (window);

        // Those already closed are forgotten, so the list never grows with every box shown.
        windows.removeIf ([] (const auto& open)
            { return open == nullptr; });
        return window;
    }

    void OwnedWindows::closeAll()
    {
        // Deleting a modal window dismisses it; the modal manager then calls its callback with 0.
        for (auto& window : windows)
            delete window.getComponent();

        windows.clear();
    }
} // namespace quarrow
