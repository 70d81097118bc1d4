/*
 * Tests the links module. Every fixed Link maps to its own address and passes isSafeAddress.
 * Malformed or foreign addresses are refused before anything is launched. LinkRecorder instances
 * nest, with the innermost one receiving opens. The plugin's manufacturer macros match the
 * deployment values. Two tests let links reach a real process launch instead: StandInPrograms
 * replaces PATH with a folder of shell scripts that log their arguments and open descriptors, and
 * /proc is read to find child processes this process has left behind.
 */
#include "editor/deployment.h"
#include "editor/link_opener.h"
#include "link_recorder.h"
#include "tests/support/test_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

TEST (LinkOpenerTest, EveryFixedLinkIsSafeAndOpensItsOwnAddress)
{
    using links::Link;
    // The support link is a mailto with a fixed subject whose space is encoded as %20.
    const std::pair<Link, juce::String> cases[] = {
        { Link::productPage, deployment::productPage },
        { Link::manualPage, deployment::manualPage },
        { Link::supportMail, "mailto:" + juce::String (deployment::supportAddress) + "?subject=Brimvale%20support" },
        { Link::makerWebsite, deployment::makerWebsite },
        { Link::makerVideoChannel, deployment::makerVideoChannel },
    };

    LinkRecorder recorder;
    juce::StringArray distinct;
    for (const auto& [link, address] : cases)
    {
        SCOPED_TRACE (address.toStdString());
        EXPECT_TRUE (links::isSafeAddress (address));
        EXPECT_TRUE (links::open (link));
        // Each open must append exactly this case's address as the recorder's newest entry.
        EXPECT_EQ (recorder.opened.strings.getLast(), address);
        distinct.addIfNotAlreadyThere (address);
    }
    // Five distinct addresses mean no two links share one.
    EXPECT_EQ (distinct.size(), 5) << "each link has an address of its own";
    EXPECT_TRUE (juce::String (deployment::supportAddress).containsChar ('@'));
}

TEST (LinkOpenerTest, HostileOrForeignAddressesNeverReachTheLauncher)
{
    // Refused inputs cover shell metacharacters, quotes, spaces, backslashes and newlines, bad
    // percent escapes (%zz, %4), user info, an empty host, plain http, other schemes, bare paths,
    // option-like text, mailto with no or incomplete address, and the empty string.
    const char* const refused[] = {
        "https://ostrandia.example/\"; rm -rf ~; \"",
        "https://ostrandia.example/$(reboot)",
        "https://ostrandia.example/`id`",
        "https://ostrandia.example/a'b",
        "https://ostrandia.example/a b",
        "https://ostrandia.example/a\\b",
        "https://ostrandia.example/a|b",
        "https://ostrandia.example/a\nb",
        "https://ostrandia.example/%zz",
        "https://ostrandia.example/%4",
        "https://user@ostrandia.example/",
        "https://",
        "http://ostrandia.example/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "/etc/passwd",
        "-e ostrandia.example",
        "mailto:",
        "mailto:@ostrandia.example",
        "mailto:nobody",
        "",
    };

    LinkRecorder recorder;
    for (const auto* address : refused)
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (links::isSafeAddress (address));
        EXPECT_FALSE (links::openAddress (address));
    }
    // Refusal happens before the launcher, so the recorder never sees any of these.
    EXPECT_TRUE (recorder.opened.isEmpty());

    // An over-long address is refused. An https address with %20, a query and a fragment is
    // accepted and recorded unchanged.
    const auto tooLong = "https://ostrandia.example/" + juce::String::repeatedString ("a", 3000);
    EXPECT_FALSE (links::openAddress (tooLong));
    EXPECT_TRUE (links::openAddress ("https://ostrandia.example/a%20b?x=1&y=2#top"));
    EXPECT_EQ (recorder.opened, juce::StringArray ("https://ostrandia.example/a%20b?x=1&y=2#top"));
}

TEST (LinkOpenerTest, TheInnermostLauncherReceivesTheLinksUntilItEnds)
{
    // Only the inner recorder receives opens while it lives. After it ends, the outer one receives
    // again.
    LinkRecorder outer;
    {
        LinkRecorder inner;
        links::open (links::Link::makerWebsite);
        EXPECT_EQ (inner.opened.size(), 1);
    }
    links::open (links::Link::manualPage);
    // Outer holds only the manual page, so the maker website open made during inner's life never
    // reached it.
    EXPECT_EQ (outer.opened, juce::StringArray (deployment::manualPage));
}

TEST (DeploymentTest, PluginReportsTheMakerAddressesKeptWithTheOtherSettings)
{
    // The plugin's manufacturer macros must match the deployment constants, so the two cannot
    // drift apart.
    EXPECT_STREQ (JucePlugin_ManufacturerWebsite, deployment::makerWebsite);
    EXPECT_STREQ (JucePlugin_ManufacturerEmail, deployment::supportAddress);
    EXPECT_TRUE (deployment::footerText().isNotEmpty());
    // The footer must be a single line.
    EXPECT_FALSE (deployment::footerText().containsAnyOf ("\r\n"));
}

namespace
{
    // This process's children by process id, each with its state letter ('Z' for a zombie, a
    // child that has ended and waits to be reaped), as /proc gives them.
    std::map<int, char> childProcesses()
    {
        // The process name in /proc/<pid>/stat is in parentheses and may contain spaces or ')', so
        // parsing starts after the last ')', where the state letter and parent id follow.
        std::map<int, char> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
        {
            const auto name = entry.path().filename().string();
            // Entries whose names are not all digits are not processes.
            if (name.empty() || name.find_first_not_of ("0123456789") != std::string::npos)
                continue;

            std::ifstream stat (entry.path() / "stat");
            std::string line;
            const auto nameEnd = std::getline (stat, line) ? line.rfind (')') : std::string::npos;
            if (nameEnd == std::string::npos)
                continue;

            std::istringstream fields (line.substr (nameEnd + 1));
            char state = 0;
            int parent = 0;
            // Only direct children of this process are kept.
            if (fields >> state >> parent && parent == (int) getpid())
                children[std::stoi (name)] = state;
        }
        return children;
    }

    template <typename Condition>
    bool waitUntil (Condition&& condition)
    {
        // Polls every 5 ms and gives up, returning false, after 10 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    // Stand-in programs in a folder of their own, which is all of PATH while this exists, so no
    // real browser or mail client can start. Each lists the descriptors it was started with, then
    // writes its argument count and arguments, one a line, to its own log file, and exits with the
    // status it was made with.
    struct StandInPrograms
    {
        StandInPrograms()
        {
            // Clears anything left in the folder by an earlier run.
            folder.deleteRecursively();
            folder.createDirectory();
            ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
        }

        // previousPath was read by its member initialiser before the constructor changed PATH. It
        // falls back to "/usr/bin:/bin" when PATH was unset.
        ~StandInPrograms()
        {
            ::setenv ("PATH", previousPath.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        void add (const juce::String& name, int exitStatus) const
        {
            const auto program = folder.getChildFile (name);
            // The script execs ls so that ls inherits the shell's descriptors, and writes the list
            // to "$0.fds". $0 is the script's own path. The log gets $# followed by each argument
            // on its own line.
            program.replaceWithText ("#!/bin/sh\n(exec /bin/ls -l /proc/self/fd) > \"$0.fds\"\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.log\"\nexit " + juce::String (exitStatus) + "\n", false, false, "\n");
            program.setExecutePermission (true);
        }

        // Loading a file that does not exist yet gives an empty string, so waits just keep
        // polling.
        juce::String logOf (const juce::String& name) const { return folder.getChildFile (name + ".log").loadFileAsString(); }

        // The descriptors the program held open, as a program it started in its place (which
        // inherits them) lists them; the one that program opens itself to list them is left out.
        std::set<int> descriptorsOf (const juce::String& name) const
        {
            // ls -l lines look like "... N -> target". The number is the last word before " -> ".
            // The descriptor ls opened on its own /proc/<pid>/fd directory is skipped.
            std::set<int> descriptors;
            juce::StringArray lines;
            lines.addLines (folder.getChildFile (name + ".fds").loadFileAsString());

            for (const auto& line : lines)
            {
                const auto link = line.fromFirstOccurrenceOf (" -> ", false, false);
                if (line.contains (" -> ") && ! (link.startsWith ("/proc/") && link.endsWith ("/fd")))
                    descriptors.insert (line.upToFirstOccurrenceOf (" -> ", false, false).fromLastOccurrenceOf (" ", false, false).getIntValue());
            }
            return descriptors;
        }

        const juce::File folder = testHome().getChildFile ("stand-in programs");
        const juce::String previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    };
} // namespace

TEST (LinkLaunchTest, EveryLinkReachesTheLauncherAsItIsHoldingNoDescriptorOfTheHostAndLeavesNoChildBehind)
{
    StandInPrograms programs;
    programs.add ("xdg-open", 0);
    // Children that existed before the test are ignored, so only ones the launches create are
    // counted.
    const auto before = childProcesses();
    const auto childrenSinceStart = [&]
    {
        auto children = childProcesses();
        for (const auto& [id, state] : before)
            children.erase (id);
        return children;
    };
    // Zombies count as not running here. The later check still rejects them, because they must
    // also have been reaped.
    const auto noChildIsRunning = [&]
    {
        const auto children = childrenSinceStart();
        return std::all_of (children.begin(), children.end(), [] (const auto& child)
            { return child.second == 'Z'; });
    };

    // A descriptor a host holds open, as it holds its project files, devices and sockets.
    const auto held = ::open (testHome().getFullPathName().toRawUTF8(), O_RDONLY);
    // Above 2 means this descriptor is not one of the standard three, so the check below can tell
    // whether it leaked.
    ASSERT_GT (held, 2);

    for (const auto link : { links::Link::manualPage, links::Link::supportMail, links::Link::makerWebsite })
    {
        const auto address = links::addressOf (link);
        SCOPED_TRACE (address);
        EXPECT_TRUE (links::open (link));
        // The log must be "1", then the address: exactly one argument, passed unchanged.
        EXPECT_TRUE (waitUntil ([&]
            { return programs.logOf ("xdg-open") == "1\n" + address + "\n"; }))
            << programs.logOf ("xdg-open");
        // Deleting the log keeps the next link's wait from matching this one's output.
        programs.folder.getChildFile ("xdg-open.log").deleteFile();

        // The program holds standard input, output and error at most, none of the host's.
        const auto seen = programs.descriptorsOf ("xdg-open");
        EXPECT_FALSE (seen.empty());
        // Every descriptor must be 0, 1 or 2, so the held descriptor and any others the host has
        // open were not passed on.
        EXPECT_TRUE (std::all_of (seen.begin(), seen.end(), [] (int descriptor)
            { return descriptor <= 2; }))
            << programs.folder.getChildFile ("xdg-open.fds").loadFileAsString();

        // Whatever the launch started has ended once the link is open; none of it may be left
        // for this process to reap.
        waitUntil (noChildIsRunning);
        // Any child still listed after the wait, whether running or a zombie, fails the check.
        const auto left = childrenSinceStart();
        EXPECT_TRUE (left.empty()) << left.size() << " left, the first in state " << (left.empty() ? '-' : left.begin()->second);
    }

    ::close (held);
}

TEST (LinkLaunchTest, ProgramsAreTriedInTurnUntilOneSucceedsWithTheAddressAsOneArgument)
{
    StandInPrograms programs;
    programs.add ("fails", 3);
    programs.add ("opens", 0);
    programs.add ("never", 0);

    // No shell reads the address: spaces, quotes and "$(...)" arrive as they are.
    const juce::String address = "https://ostrandia.example/a b'\"$(id)`id`";
    // "missing" cannot start and "fails" exits with 3, so the next program is tried each time.
    // "opens", given by full path, exits 0, so "never" must not run.
    EXPECT_TRUE (links::launchDetached ({ "missing", "fails", programs.folder.getChildFile ("opens").getFullPathName(), "never" }, address));
    EXPECT_TRUE (waitUntil ([&]
        { return programs.logOf ("opens") == "1\n" + address + "\n"; }))
        << programs.logOf ("opens");
    // The failed program received the same single argument.
    EXPECT_EQ (programs.logOf ("fails"), "1\n" + address + "\n");
    // The 200 ms pause gives "never" time to run if the launch had wrongly continued.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_FALSE (programs.folder.getChildFile ("never.log").exists());

    // When no program can start at all, launchDetached returns false.
    EXPECT_FALSE (links::launchDetached ({ "missing", "/nowhere/xdg-open" }, address));
}
