/*
 * Builds the title, text and button list for the tutorial and About windows and turns them into
 * alert windows. createWindow applies the look before it adds the buttons. show hands the window
 * to the modal manager with a callback that holds only a result-handler function and a link
 * opener. When the window is dismissed, the pressed button's result number reaches that handler,
 * which maps it to a link or to nothing.
 */
#include "editor/help_windows.h"

#include "editor/deployment.h"

namespace help_windows
{
    namespace
    {
        // The callback keeps a plain function pointer and its own moved copy of the opener, with
        // nothing tied to the caller's objects. The first true also gives the window the keyboard
        // focus.
        void show (const Content& content, juce::LookAndFeel* look, void (*resultHandler) (int, const LinkOpener&), LinkOpener openLink)
        {
            // From here on the window owns itself: the modal manager deletes it when dismissed.
            createWindow (content, look).release()->enterModalState (true,
                juce::ModalCallbackFunction::create ([resultHandler, openLink = std::move (openLink)] (int result)
                    { resultHandler (result, openLink); }),
                true);
        }
    } // namespace

    Content tutorialContent()
    {
        // Each entry is a UTF-8 byte string, and an empty entry becomes a blank line once the
        // lines are joined with newlines.
        const char* const lines[] = {
            "QUARROW (centre knob) is the master macro.",
            "  Push it harder and the engine starts to forget your signal",
            "  incorrectly \xe2\x80\x94 reverse delay smears, pitch drifts, the",
            "  texture collapses.",
            "",
            "SHAPE PARAMETERS (around Quarrow):",
            "  Memory   - delay time",
            "  Confession - reverse delay amount",
            "  Burden   - low-end weight",
            "  Shame    - high-frequency damping",
            "  Spiral   - modulation / pitch drift",
            "  Erase    - degradation + dropouts",
            "",
            "MODE (left side): six different emotional states the engine",
            "  cycles through: Confession, Buried, Aftermath, Relapse,",
            "  The Weight, Absolution.",
            "",
            "DECAY \xc2\xb7 COLLAPSE \xc2\xb7 MIX control the tail length, chaos amount",
            "  and dry/wet blend.",
            "",
            "Try preset \"Aftermath\" first. Push Quarrow past 60%.",
            "Right-click any knob for double-click-to-default behaviour.",
        };

        juce::StringArray message;
        // fromUTF8 reads each escaped multibyte sequence as one character rather than as separate
        // bytes.
        for (const auto* line : lines)
            message.add (juce::String::fromUTF8 (line));

        // The title is the product name plus a fixed suffix. "Got it" returns 0 and answers
        // Return. "Open full manual" returns 1, which openTutorialLink turns into the product
        // page.
        return { juce::String (deployment::productName) + " quick tutorial",
            message.joinIntoString ("\n"),
            { { "Got it", 0, juce::KeyPress (juce::KeyPress::returnKey) }, { "Open full manual", 1, {} } } };
    }

    Content aboutContent()
    {
        // Results 1 and 2 match the two links that openAboutLink opens. "Close" returns 0 and
        // answers Escape.
        return { deployment::productName,
            deployment::aboutText(),
            { { deployment::makerWebsiteButtonLabel, 1, {} },
                { "YouTube channel", 2, {} },
                { "Close", 0, juce::KeyPress (juce::KeyPress::escapeKey) } } };
    }

    std::unique_ptr<juce::AlertWindow> createWindow (const Content& content, juce::LookAndFeel* look)
    {
        auto window = std::make_unique<juce::AlertWindow> (content.title, content.message, juce::MessageBoxIconType::NoIcon, nullptr);

        // Before the buttons, which take their widths from the look's font.
        window->setLookAndFeel (look);

        // Buttons are added in list order, each with its own result number and shortcut.
        for (const auto& button : content.buttons)
            window->addButton (button.text, button.result, button.shortcut);

        return window;
    }

    // Each show function pairs its content with the handler that reads that content's result
    // numbers.
    void showTutorial (juce::LookAndFeel* look, LinkOpener openLink) { show (tutorialContent(), look, openTutorialLink, std::move (openLink)); }
    void showAbout (juce::LookAndFeel* look, LinkOpener openLink) { show (aboutContent(), look, openAboutLink, std::move (openLink)); }

    void openTutorialLink (int result, const LinkOpener& openLink)
    {
        if (result == 1)
            links::openThrough (openLink, links::Link::productPage);
    }

    void openAboutLink (int result, const LinkOpener& openLink)
    {
        if (result == 1)
            links::openThrough (openLink, links::Link::makerWebsite);
        else if (result == 2)
            links::openThrough (openLink, links::Link::makerVideoChannel);
    }
} // namespace help_windows
