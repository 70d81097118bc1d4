#include "tests/support/test_home.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    juce::File madeHome;
}

const juce::File& testHome()
{
    return madeHome;
}

int main (int argc, char** argv)
{
    // Every test runs against a private home folder, so user presets and settings written by the
    // tests never touch the real user's files. Without one nothing runs: some tests clear the
    // presets folder under HOME, which would otherwise be the real one.
    const auto* temporary = std::getenv ("TMPDIR");
    const auto pattern = std::string (temporary != nullptr && *temporary != 0 ? temporary : "/tmp") + "/brimvale-tests-XXXXXX";
    std::vector<char> folder (pattern.begin(), pattern.end());
    folder.push_back (0);

    if (mkdtemp (folder.data()) == nullptr)
    {
        std::fprintf (stderr, "BrimvaleTests: cannot make a temporary home folder %s (%s); no test was run.\n", pattern.c_str(), std::strerror (errno));
        return 2;
    }

    setenv ("HOME", folder.data(), 1);
    madeHome = juce::File (juce::String::fromUTF8 (folder.data()));

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = RUN_ALL_TESTS();
    madeHome.deleteRecursively();
    return result;
}
