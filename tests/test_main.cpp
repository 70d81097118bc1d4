#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Every test runs against a private home folder, so user presets and settings written by the
    // tests never touch the real user's files.
    char pattern[] = "/tmp/brimvale-tests-XXXXXX";
    if (auto* home = mkdtemp (pattern))
        setenv ("HOME", home, 1);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = RUN_ALL_TESTS();
    juce::File (juce::String (pattern)).deleteRecursively();
    return result;
}
