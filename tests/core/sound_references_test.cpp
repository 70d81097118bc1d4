#include "sound_references/factory_programs.h"

#include <gtest/gtest.h>

// The engine's kept renders run the factory programs from a file of their own, so that the engine's
// own build needs no preset table. A program changed in the table changes what the plug-in plays:
// the renders must be made again, and this says so.
TEST (SoundReferencesTest, KeptProgramsAreTheFactoryProgramsAsPlayed)
{
    const juce::TemporaryFile written;
    ASSERT_TRUE (engineSound::writePrograms (written.getFile().getFullPathName().toStdString(), factoryProgramsAsPlayed()));

    const juce::File kept (juce::String (BRIMVALE_SOUND_REFERENCES_DIR) + "/" + engineSound::programsFileName());
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (written.getFile().loadFileAsString(), kept.loadFileAsString())
        << "the factory programs changed: make the kept renders again (BrimvaleSoundReferences, see the README)";
}
