#pragma once

#include "editor/link_opener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The popup menu behind the editor's settings button: theme switch, help, the visual-effects
// switch and the About window.
namespace settings_menu
{
    enum ItemId
    {
        toggleTheme = 1,
        quickTutorial = 10,
        openManual = 11,
        contactSupport = 12,
        about = 13,
        visualEffects = 14
    };

    // Item 14 is ticked while visual effects are off.
    juce::PopupMenu build (bool visualsEnabled);

    // What a chosen item does; the editor supplies these. Without openLink, a link is opened and
    // nothing is told when it cannot be.
    struct Actions
    {
        std::function<void()> toggleTheme;
        std::function<void()> showTutorial;
        std::function<void()> showAbout;
        std::function<bool()> isVisualsEnabled;
        std::function<void (bool)> setVisualsEnabled;
        links::Opener openLink;
    };

    // Acts on the menu's result: an item id, or 0 when the menu was dismissed. Ids without an
    // action (0 included) do nothing; an action left empty is skipped.
    void handleResult (int result, const Actions& actions);

    // Builds the menu and shows it at the target, in the target's look, without blocking; the
    // result goes to handleResult with the given actions. A menu in the editor's look closes
    // with result 0 when the editor closes.
    void showAsync (juce::Component& target, bool visualsEnabled, Actions actions);

    // Dark (0) becomes Light (1) and any other theme becomes Dark, as one change gesture.
    void toggleThemeParameter (juce::AudioProcessorValueTreeState& tree);
} // namespace settings_menu
