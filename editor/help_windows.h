#pragma once

#include "editor/link_opener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The quick-tutorial and About windows of the settings menu. Each opens without blocking, takes
// the keyboard focus while open and deletes itself when dismissed; its result handler captures
// nothing of the editor but a link opener that checks the editor is still there, so it stays
// valid after the editor that opened the window has closed.
namespace help_windows
{
    struct Button
    {
        juce::String text;
        int result = 0;
        juce::KeyPress shortcut;
    };

    struct Content
    {
        juce::String title;
        juce::String message;
        std::vector<Button> buttons;
    };

    Content tutorialContent();
    Content aboutContent();

    // A window with the content's title, message and buttons, no icon and no associated component,
    // in the given look (the default one for null). The look must outlive the window or be taken
    // off it first.
    std::unique_ptr<juce::AlertWindow> createWindow (const Content& content, juce::LookAndFeel* look = nullptr);

    // How a window's link is opened; an empty one opens it with links::open and tells nothing
    // when it cannot. The editor passes one that tells, for as long as it is open.
    using LinkOpener = links::Opener;

    void showTutorial (juce::LookAndFeel* look = nullptr, LinkOpener openLink = {});
    void showAbout (juce::LookAndFeel* look = nullptr, LinkOpener openLink = {});

    // Result handlers: 1 opens the product page (tutorial), or the maker's web site and 2 its video
    // channel (About). Every other result, 0 from Return, Escape or "Close" included, opens nothing.
    void openTutorialLink (int result, const LinkOpener& openLink = {});
    void openAboutLink (int result, const LinkOpener& openLink = {});
} // namespace help_windows
