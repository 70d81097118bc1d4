#include "editor/link_opener.h"

#include "editor/deployment.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace links
{
    namespace
    {
#if JUCE_LINUX || JUCE_BSD
        // The programs JUCE's own launcher tries in turn, in its order.
        juce::StringArray systemLaunchers()
        {
            return { "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" };
        }

        // The program's path as a shell would find it: as named when it holds a "/", otherwise
        // in the folders of PATH. Empty when there is no such executable.
        std::string findProgram (const juce::String& program)
        {
            if (program.containsChar ('/'))
                return access (program.toRawUTF8(), X_OK) == 0 ? program.toStdString() : std::string();

            const auto* path = std::getenv ("PATH");
            juce::StringArray folders;
            folders.addTokens (path != nullptr ? path : "/bin:/usr/bin", ":", {});

            for (const auto& folder : folders)
            {
                const auto candidate = ((folder.isEmpty() ? juce::String (".") : folder) + "/" + program).toStdString();
                if (access (candidate.c_str(), X_OK) == 0)
                    return candidate;
            }

            return {};
        }

        // The highest descriptor this process can hold, for a child that has no other way to find
        // its open ones.
        int highestPossibleDescriptor()
        {
            struct rlimit limit;
            if (getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
                return 65535;

            return (int) juce::jmin ((rlim_t) std::numeric_limits<int>::max(), limit.rlim_cur) - 1;
        }

        // Closes every descriptor above standard input, output and error, so that a program a link
        // starts holds none of the host's files, sockets or devices open for as long as it runs.
        // System calls only: the caller is a child of a process that may have other threads.
        void closeInheritedDescriptors (int highestDescriptor) noexcept
        {
#if defined(SYS_close_range)
            if (syscall (SYS_close_range, 3u, ~0u, 0u) == 0)
                return;
#endif
            for (int descriptor = 3; descriptor <= highestDescriptor; ++descriptor)
                close (descriptor);
        }

        void waitForExit (pid_t child, int& status)
        {
            while (waitpid (child, &status, 0) < 0)
            {
                if (errno != EINTR)
                {
                    status = 0; // Reaped elsewhere: a host that ignores SIGCHLD has it reaped at once.
                    return;
                }
            }
        }
#endif

        bool launchWithSystem (const juce::String& address)
        {
#if JUCE_LINUX || JUCE_BSD
            return launchDetached (systemLaunchers(), address);
#else
            // Without parsing, JUCE would split off the query and encode it again ("%20" as "+").
            return juce::URL::createWithoutParsing (address).launchInDefaultBrowser();
#endif
        }

        ScopedLauncher::Launcher& currentLauncher()
        {
            static ScopedLauncher::Launcher launcher;
            return launcher;
        }

        bool isSafeCharacter (juce::juce_wchar c)
        {
            return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c))
                || juce::String ("-._~:/?#@&+,;=%").containsChar (c);
        }

        bool hasValidEscapes (const juce::String& address)
        {
            for (int i = address.indexOfChar ('%'); i >= 0; i = address.indexOfChar (i + 1, '%'))
                if (juce::CharacterFunctions::getHexDigitValue (address[i + 1]) < 0
                    || juce::CharacterFunctions::getHexDigitValue (address[i + 2]) < 0)
                    return false;

            return true;
        }
    } // namespace

    juce::String addressOf (Link link)
    {
        switch (link)
        {
            case Link::productPage:
                return deployment::productPage;
            case Link::manualPage:
                return deployment::manualPage;
            case Link::supportMail:
                return deployment::supportMailLink();
            case Link::makerWebsite:
                return deployment::makerWebsite;
            case Link::makerVideoChannel:
                return deployment::makerVideoChannel;
        }

        return {};
    }

    juce::String unopenedMessage (Link link)
    {
        const juce::String noBrowser ("No web browser could be started. ");
        const juce::String maker (deployment::makerName);

        switch (link)
        {
            case Link::productPage:
                return noBrowser + deployment::productName + "'s page is at " + deployment::productPage;
            case Link::manualPage:
                return noBrowser + "The manual is at " + deployment::manualPage;
            case Link::supportMail:
                return "No mail program could be started. The support address is " + juce::String (deployment::supportAddress);
            case Link::makerWebsite:
                return noBrowser + maker + "'s web site is at " + deployment::makerWebsite;
            case Link::makerVideoChannel:
                return noBrowser + maker + "'s video channel is at " + deployment::makerVideoChannel;
        }

        return {};
    }

    bool isSafeAddress (const juce::String& address)
    {
        constexpr int longestAddress = 2048;
        if (address.length() > longestAddress)
            return false;

        for (auto c : address)
            if (! isSafeCharacter (c))
                return false;

        if (! hasValidEscapes (address))
            return false;

        if (address.startsWith ("https://"))
        {
            const auto host = address.substring (8).initialSectionNotContaining ("/?#");
            return host.isNotEmpty() && ! host.containsChar ('@');
        }

        if (address.startsWith ("mailto:"))
        {
            const auto recipient = address.substring (7).upToFirstOccurrenceOf ("?", false, false);
            return recipient.indexOfChar ('@') > 0 && ! recipient.endsWithChar ('@');
        }

        return false;
    }

    bool openAddress (const juce::String& address)
    {
        if (! isSafeAddress (address))
            return false;

        if (auto& launcher = currentLauncher())
            return launcher (address);

        return launchWithSystem (address);
    }

    bool open (Link link) { return openAddress (addressOf (link)); }

    void openThrough (const Opener& opener, Link link)
    {
        if (opener)
            opener (link);
        else
            open (link);
    }

#if JUCE_LINUX || JUCE_BSD
    bool launchDetached (const juce::StringArray& programs, const juce::String& address)
    {
        // Everything the children need is made here: the parent may have other threads, so a child
        // of it calls nothing that allocates or locks, only fork, execve, waitpid and _exit.
        const auto argument = address.toStdString();
        std::vector<std::string> paths;
        for (const auto& program : programs)
            if (auto path = findProgram (program); ! path.empty())
                paths.push_back (std::move (path));

        if (paths.empty())
            return false;

        std::vector<std::vector<char*>> commands;
        for (auto& path : paths)
            commands.push_back ({ path.data(), const_cast<char*> (argument.c_str()), nullptr });

        const auto highestDescriptor = highestPossibleDescriptor();

        // A child that starts the launcher in a grandchild and ends at once: it is reaped here
        // straight away, and the grandchild, no longer a child of ours, is reaped by the system.
        const auto child = fork();
        if (child < 0)
            return false;

        if (child == 0)
        {
            setsid();

            if (const auto grandchild = fork(); grandchild != 0)
                _exit (grandchild > 0 ? 0 : 1);

            // A host may ignore SIGCHLD, which would hide each program's result from this process.
            signal (SIGCHLD, SIG_DFL);
            closeInheritedDescriptors (highestDescriptor);

            // As JUCE's launcher does through a shell: each program in turn, until one succeeds.
            for (auto& command : commands)
            {
                const auto program = fork();
                if (program == 0)
                {
                    execve (command[0], command.data(), environ);
                    _exit (127);
                }

                if (program < 0)
                    continue;

                int status = 1;
                waitForExit (program, status);
                if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
                    _exit (0);
            }

            _exit (1);
        }

        int status = 1;
        waitForExit (child, status);
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
#endif

    ScopedLauncher::ScopedLauncher (Launcher launcher) :
        previous (std::exchange (currentLauncher(), std::move (launcher)))
    {
    }

    ScopedLauncher::~ScopedLauncher() { currentLauncher() = std::move (previous); }
} // namespace links
