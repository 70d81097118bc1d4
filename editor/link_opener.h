#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Every web or mail link the editor opens goes through here. Only the fixed addresses of
// editor/deployment.h can be asked for, so nothing read from a preset, a file or a host ever
// becomes a link, and each address is checked again before it reaches the system: JUCE's own
// launcher hands it to a shell, where a quote, "$" or backtick would be read as shell syntax.
// On Linux the link is launched without JUCE's launcher, which never reaps the shell it starts,
// so every click would leave a zombie in the host until it exits.
namespace links
{
    enum class Link
    {
        productPage,
        manualPage,
        supportMail,
        makerWebsite,
        makerVideoChannel
    };

    juce::String addressOf (Link link);

    // What the user is told when a link could not be opened: that no web browser (or mail
    // program) could be started, and where the link leads, so that it can be reached by hand.
    juce::String unopenedMessage (Link link);

    // True for an "https://host..." or "mailto:someone@host..." address made only of letters,
    // digits and - . _ ~ : / ? # @ & + , ; = % (each "%" starting a two-digit hex escape).
    bool isSafeAddress (const juce::String& address);

    // Opens the link in the default browser or mail client. False when the address was refused or
    // no program could be started for it; the caller tells the user (unopenedMessage).
    bool open (Link link);

    // Something that opens a link on the caller's behalf (the editor's, which tells the user when
    // it cannot be opened).
    using Opener = std::function<void (Link)>;

    // Hands the link to the opener, or opens it with open() when there is none.
    void openThrough (const Opener& opener, Link link);

    // The lower step of open(): checks the address, then launches it. Kept separate so the check
    // itself can be exercised; the editor calls open() only.
    bool openAddress (const juce::String& address);

#if JUCE_LINUX || JUCE_BSD
    // The system step of open() on Linux: runs the first of these programs that starts and exits
    // with success, each given the address as its only argument (no shell reads it), as JUCE's
    // launcher tries xdg-open and then the browsers it knows. A program named without a folder is
    // looked up in PATH; one that is not found is passed over. The programs run in a session of
    // their own, under a process that is not a child of this one, so nothing is ever left to be
    // reaped here, however long they run; no signal handler of the host is touched. Of the host's
    // open descriptors they keep only standard input, output and error: a browser that stays open
    // would otherwise hold its project files, devices and sockets. The call waits only for the
    // short-lived child that starts them. False when none could be started.
    bool launchDetached (const juce::StringArray& programs, const juce::String& address);
#endif

    // Stands in for the system launcher while it exists (tests record links instead of starting a
    // browser). Scopes nest; the innermost one receives the links. Message thread only.
    class ScopedLauncher
    {
    public:
        using Launcher = std::function<bool (const juce::String& address)>;

        explicit ScopedLauncher (Launcher launcher);
        ~ScopedLauncher();

    private:
        Launcher previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedLauncher)
    };
} // namespace links
