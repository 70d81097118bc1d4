/*
 * Builds the settings popup, shows it without blocking in the target's look, and turns the chosen
 * item id into one of the actions the editor hands in. showAsync builds the menu from the current
 * visual-effects state and moves the actions into the result callback, which passes the id to
 * handleResult once the menu closes. toggleThemeParameter flips the theme parameter and stands
 * apart from the menu flow.
 */
#include "editor/settings_menu.h"

#include "core/parameters.h"
#include "editor/editor_look_and_feel.h"
#include "editor/link_opener.h"

namespace settings_menu
{
    juce::PopupMenu build (bool visualsEnabled)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("Look");
        menu.addItem (toggleTheme, "Toggle theme (dark / light)", true, false);
        menu.addSeparator();
        menu.addSectionHeader ("Help");
        menu.addItem (quickTutorial, "Quick tutorial", true, false);
        menu.addItem (openManual, "Open manual (browser)", true, false);
        menu.addItem (contactSupport, "Contact support", true, false);
        menu.addSeparator();
        // The tick means the effects are off, since the item's label speaks of disabling them.
        menu.addItem (visualEffects, "Disable visual effects", true, ! visualsEnabled);
        menu.addItem (about, "About Brimvale", true, false);
        return menu;
    }

    void handleResult (int result, const Actions& actions)
    {
        // Calling an empty std::function throws std::bad_function_call, so every plain action goes
        // through this check.
        const auto run = [] (const std::function<void()>& action)
        {
            if (action)
                action();
        };

        switch (result)
        {
            case toggleTheme:
                run (actions.toggleTheme);
                break;
            case quickTutorial:
                run (actions.showTutorial);
                break;
            case openManual:
                // Links go through links::openThrough rather than run, so an empty openLink is
                // passed on rather than skipped.
                links::openThrough (actions.openLink, links::Link::manualPage);
                break;
            case contactSupport:
                links::openThrough (actions.openLink, links::Link::supportMail);
                break;
            case about:
                run (actions.showAbout);
                break;
            case visualEffects:
                // The new state comes from isVisualsEnabled when the item is chosen, not from the
                // visualsEnabled the menu was built with. Both functions must be present, or the
                // choice does nothing.
                if (actions.isVisualsEnabled && actions.setVisualsEnabled)
                    actions.setVisualsEnabled (! actions.isVisualsEnabled());
                break;
            default:
                break;
        }
    }

    void showAsync (juce::Component& target, bool visualsEnabled, Actions actions)
    {
        auto menu = build (visualsEnabled);
        quarrow::EditorLookAndFeel::applyTo (menu, target);
        // The callback owns the moved actions, so the caller's Actions may go away as soon as
        // showAsync returns.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                [actions = std::move (actions)] (int result)
                { handleResult (result, actions); });
    }

    void toggleThemeParameter (juce::AudioProcessorValueTreeState& tree)
    {
        // The parameter is read as a float and rounded first: 0 gives 1.0, while 1 or 2 give 0.0.
        const auto theme = juce::roundToInt (getParameterValue (tree, ParameterIds::theme));
        setParameterValue (tree, ParameterIds::theme, theme == 0 ? 1.0f : 0.0f);
    }
} // namespace settings_menu
