#pragma once

#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarrow
{
    // The colours of everything the editor opens beside its artwork: popup menus, alert windows
    // and their buttons, taken from the current theme's palette. The editor owns one and sets it
    // on itself, so a menu or window opened from any of its children can take it from that child.
    //
    // Menus and windows live on the desktop, outside the editor, and may still be open when the
    // editor closes: the destructor closes the menus and hands the alert windows still open the
    // default look.
    class EditorLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        enum ColourIds
        {
            // The ring around the button that has keyboard focus: the one Return presses.
            focusRingColourId = 0x5172a01
        };

        EditorLookAndFeel();
        ~EditorLookAndFeel() override;

        // Takes the skin set's current palette; until the first call the look keeps JUCE's own
        // colours. Menus and windows already open repaint in it; the
        // same theme again changes nothing.
        void setTheme (const SkinSet& skin);

        // The palette taken last: 0 for Dark, 1 for Light, -1 before the first.
        int getTheme() const { return theme; }

        // The open menus (submenus included) and alert windows that use this look right now: the
        // modal ones among the desktop's windows. A host may put the editor itself on the desktop;
        // it is never modal.
        juce::Array<juce::Component*> findOpenWindows() const;

        // Puts the look on a popup menu before it is shown; its submenus follow.
        static void applyTo (juce::PopupMenu& menu, juce::Component& opener);

        juce::AlertWindow* createAlertWindow (const juce::String& title,
            const juce::String& message,
            const juce::String& button1,
            const juce::String& button2,
            const juce::String& button3,
            juce::MessageBoxIconType iconType,
            int numButtons,
            juce::Component* associatedComponent) override;

        void drawAlertBox (juce::Graphics& g,
            juce::AlertWindow& alert,
            const juce::Rectangle<int>& textArea,
            juce::TextLayout& textLayout) override;

        void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

        // JUCE's button, ringed while it has keyboard focus.
        void drawButtonBackground (juce::Graphics& g,
            juce::Button& button,
            const juce::Colour& backgroundColour,
            bool shouldDrawButtonAsHighlighted,
            bool shouldDrawButtonAsDown) override;

    private:
        int theme = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLookAndFeel)
    };

    // WCAG's contrast ratio of two opaque colours: 1 for equal ones up to 21 for black on white.
    double contrastRatio (juce::Colour a, juce::Colour b);

    // A message box with one "OK" button in the opener's look, without blocking, laid over the
    // opener's window (placeOver). It deletes itself when dismissed; whoever opened it keeps it in
    // its OwnedWindows, so that it also closes when they do.
    juce::AlertWindow* showMessageBoxAsync (juce::Component& opener,
        juce::MessageBoxIconType iconType,
        const juce::String& title,
        const juce::String& message);

    // The window a desktop window opened from this component belongs over: the plug-in's editor it
    // lies in, or else its top-level component.
    juce::Component& windowOf (juce::Component& opener);

    // Centres a desktop window on the opener's window (windowOf), keeps it inside that window
    // wherever it fits there, 12 pixels from its edges, and on the screen.
    void placeOver (juce::Component& window, juce::Component& opener);

    // The message boxes and questions a component opens on the desktop, closed when it goes. A
    // box left open would outlive the editor, and the look it is drawn in; a question closed this
    // way counts as cancelled.
    class OwnedWindows
    {
    public:
        OwnedWindows() = default;
        ~OwnedWindows() { closeAll(); }

        // Takes a window that is open, or null; returns it.
        juce::Component* keep (juce::Component* window);
        void closeAll();

    private:
        juce::Array<juce::Component::SafePointer<juce::Component>> windows;

        JUCE_DECLARE_NON_COPYABLE (OwnedWindows)
    };
} // namespace quarrow
