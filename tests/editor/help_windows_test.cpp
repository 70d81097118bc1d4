/*
 * Checks the help windows' text, buttons and behaviour. tutorialContent and aboutContent are
 * compared line by line and button by button. The openTutorialLink and openAboutLink result
 * handlers are driven with each result code while a LinkRecorder captures every address opened. A
 * windowed test shows each real alert, dismisses it by key or button, waits for it to delete
 * itself and then checks what the recorder saw. The helpers turn buttons into comparable text rows
 * and find the live modal alert and its child buttons.
 */
#include "editor/deployment.h"
#include "editor/help_windows.h"
#include "link_recorder.h"
#include "tests/support/test_display.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Renders each button as "text = result", adding " key " and the key code only when a shortcut
    // is set. A whole button list then compares as one StringArray, order included.
    juce::StringArray describeButtons (const help_windows::Content& content)
    {
        juce::StringArray rows;
        for (const auto& button : content.buttons)
            rows.add (button.text + " = " + juce::String (button.result)
                + (button.shortcut.isValid() ? " key " + juce::String (button.shortcut.getKeyCode()) : juce::String()));
        return rows;
    }

    // Looks only at the top modal component (index 0). The result is null when nothing is modal or
    // the top component is not an AlertWindow, so callers must check it.
    juce::AlertWindow* currentModalAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    // Runs the message loop until the window has gone (dismissed, result handled, deleted).
    bool waitUntilDeleted (const juce::Component::SafePointer<juce::AlertWindow>& window)
    {
        // Both conditions are needed: the SafePointer clears once the component is deleted, and a
        // modal count of zero shows the manager has also released it. Returns false if
        // runMessagesUntil hits its limit of 3000 first.
        return runMessagesUntil ([&window]
            { return window == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
            3000);
    }

    // Searches direct children only, so a button nested inside another child is not found. Returns
    // the first button whose text matches exactly.
    juce::Button* findButton (juce::Component& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }
} // namespace

TEST (HelpWindowsTest, TutorialHoldsItsTwentyTwoLinesExactly)
{
    // Leading spaces and the rest of each line, kept apart so that a lost or extra space shows.
    const std::pair<int, const char*> lines[] = {
        { 0, "QUARROW (centre knob) is the master macro." },
        { 2, "Push it harder and the engine starts to forget your signal" },
        { 2, "incorrectly \u2014 reverse delay smears, pitch drifts, the" },
        { 2, "texture collapses." },
        { 0, "" },
        { 0, "SHAPE PARAMETERS (around Quarrow):" },
        { 2, "Memory"
             "   "
             "- delay time" },
        { 2, "Confession"
             " "
             "- reverse delay amount" },
        { 2, "Burden"
             "   "
             "- low-end weight" },
        { 2, "Shame"
             "    "
             "- high-frequency damping" },
        { 2, "Spiral"
             "   "
             "- modulation / pitch drift" },
        { 2, "Erase"
             "    "
             "- degradation + dropouts" },
        { 0, "" },
        { 0, "MODE (left side): six different emotional states the engine" },
        { 2, "cycles through: Confession, Buried, Aftermath, Relapse," },
        { 2, "The Weight, Absolution." },
        { 0, "" },
        { 0, "DECAY \u00b7 COLLAPSE \u00b7 MIX control the tail length, chaos amount" },
        { 2, "and dry/wet blend." },
        { 0, "" },
        { 0, "Try preset \"Aftermath\" first. Push Quarrow past 60%." },
        { 0, "Right-click any knob for double-click-to-default behaviour." },
    };

    // Each expected line is that many spaces plus the UTF-8 decoded text, so the dash and
    // middle-dot escapes compare as the characters the content holds.
    juce::StringArray expected;
    for (const auto& [spaces, text] : lines)
        expected.add (juce::String::repeatedString (" ", spaces) + utf8 (text));

    const auto content = help_windows::tutorialContent();
    EXPECT_EQ (content.title, "Brimvale quick tutorial");
    EXPECT_EQ (content.message, expected.joinIntoString ("\n"));
    EXPECT_FALSE (content.message.endsWithChar ('\n'));
    // Counting lines separately from the joined comparison pins the total at 22, which includes
    // the four empty lines.
    EXPECT_EQ (juce::StringArray::fromLines (content.message).size(), 22);

    // Return dismisses with result 0. "Open full manual" returns 1 and has no shortcut.
    EXPECT_EQ (describeButtons (content), juce::StringArray ("Got it = 0 key " + juce::String (juce::KeyPress::returnKey), "Open full manual = 1"));
}

TEST (HelpWindowsTest, AboutNamesVersionQuoteAndTheFormatsThatAreBuilt)
{
    const auto content = help_windows::aboutContent();
    EXPECT_EQ (content.title, "Brimvale");

    // indexOf gives -1 for a missing line. version >= 0 plus the two GT checks therefore require
    // all three lines, in the order version, quote, formats, with other lines allowed between
    // them.
    const auto lines = juce::StringArray::fromLines (content.message);
    const auto version = lines.indexOf ("Version 1.0.6");
    const auto quote = lines.indexOf ("\"Quarrow is a memory that never decays.\"");
    const auto formats = lines.indexOf (utf8 ("VST3 \u00b7 Standalone \u00b7 64-bit"));
    EXPECT_GE (version, 0);
    EXPECT_GT (quote, version);
    EXPECT_GT (formats, quote);
    // No "AU" may appear anywhere in the message, not just on the formats line.
    EXPECT_FALSE (content.message.contains ("AU"));
    EXPECT_FALSE (content.message.endsWithChar ('\n'));

    // Result codes: 1 is the maker website, 2 the video channel, and 0 is Close, which is bound to
    // Escape.
    EXPECT_EQ (describeButtons (content),
        juce::StringArray (juce::String (deployment::makerWebsiteButtonLabel) + " = 1",
            "YouTube channel = 2",
            "Close = 0 key " + juce::String (juce::KeyPress::escapeKey)));
}

TEST (HelpWindowsTest, ResultHandlersOpenOnlyTheirOwnLinks)
{
    // Each case pairs a handler with a result code and the exact addresses it must open; the list
    // is empty when the code must open nothing.
    struct Case
    {
        void (*handler) (int);
        int result;
        juce::StringArray opened;
    };
    // Captureless lambdas convert to plain function pointers, which lets both handlers share one
    // Case table.
    const auto tutorial = [] (int result)
    { help_windows::openTutorialLink (result); };
    const auto about = [] (int result)
    { help_windows::openAboutLink (result); };
    // Result 0 and codes outside each window's buttons (2 and -1 for the tutorial, 3 for About)
    // must open nothing.
    const Case cases[] = {
        { tutorial, 1, { deployment::productPage } },
        { tutorial, 0, {} },
        { tutorial, 2, {} },
        { tutorial, -1, {} },
        { about, 1, { deployment::makerWebsite } },
        { about, 2, { deployment::makerVideoChannel } },
        { about, 0, {} },
        { about, 3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        // A fresh recorder per case means each comparison sees only that case's opens.
        LinkRecorder recorder;
        c.handler (c.result);
        EXPECT_EQ (recorder.opened, c.opened);
    }
    // If the two addresses were equal, the tutorial cases could not tell the product page from the
    // manual page.
    EXPECT_NE (juce::String (deployment::productPage), juce::String (deployment::manualPage));
}

// Opens real windows, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST (HelpWindowsTest, WindowsOpenWithoutBlockingAndTheirKeysAndButtonsActAsLabelled)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("no display");

    struct Case
    {
        void (*show) (juce::LookAndFeel*);
        juce::String title;
        juce::String action; // a button to click, or "return" / "escape"
        juce::StringArray opened;
    };
    const auto showTutorial = [] (juce::LookAndFeel* look)
    { help_windows::showTutorial (look); };
    const auto showAbout = [] (juce::LookAndFeel* look)
    { help_windows::showAbout (look); };
    const Case cases[] = {
        { showTutorial, "Brimvale quick tutorial", "return", {} },
        { showTutorial, "Brimvale quick tutorial", "escape", {} },
        { showTutorial, "Brimvale quick tutorial", "Open full manual", { deployment::productPage } },
        { showAbout, "Brimvale", "escape", {} },
        { showAbout, "Brimvale", "YouTube channel", { deployment::makerVideoChannel } },
        { showAbout, "Brimvale", deployment::makerWebsiteButtonLabel, { deployment::makerWebsite } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.title + " / " + c.action).toStdString());
        LinkRecorder recorder;
        // This look-and-feel dies at the end of each iteration, so the loop waits for the window's
        // deletion before moving on.
        juce::LookAndFeel_V4 look;
        c.show (&look);

        // A SafePointer lets the later wait see the deletion without touching freed memory.
        juce::Component::SafePointer<juce::AlertWindow> window (currentModalAlert());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (&window->getLookAndFeel(), &look);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (window->isShowing());
        // Exactly one modal component right after show returns means show did not block until
        // dismissal.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        // keyPressed is called through Component&, so the AlertWindow's own override handles the
        // key exactly as a real key press would.
        if (c.action == "return")
            static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else if (c.action == "escape")
            static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else if (auto* button = findButton (*window, c.action))
            button->triggerClick();
        else
            FAIL() << "no button";

        // Links are checked only after the deletion, once the result callback has run.
        EXPECT_TRUE (waitUntilDeleted (window)) << "the window deletes itself once dismissed";
        EXPECT_EQ (recorder.opened, c.opened);
    }
}
