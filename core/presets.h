#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// One built-in preset: 13 plain parameter values in a fixed order, from "mode" to "oversample".
struct FactoryPreset
{
    juce::String name;
    juce::String modeName;
    juce::String category;
    juce::String description;
    std::vector<std::pair<juce::String, float>> values;
};

FactoryPreset makeFactoryPreset (const juce::String& name,
    const juce::String& modeName,
    int modeIndex,
    float memory,
    float confession,
    float burden,
    float quarrow,
    float shame,
    float spiral,
    float erase,
    float punishment,
    float decay,
    float collapse,
    float mix,
    int oversampleIndex,
    const juce::String& description);

// Why a user preset could not be saved or loaded, for the editor to tell the user.
enum class PresetFailure
{
    none,
    noPresetsFolder, // the home folder's path is not text, so there is no presets folder
    folderIsAFile, // a file stands where the presets folder belongs
    folderNotCreated, // the presets folder, or one above it, cannot be made
    folderNotWritable, // no file can be made in the presets folder
    nameTakenByFolder, // a folder in the presets folder has the preset's file name
    noFreeFileName, // every file name the preset could take holds another preset
    nameTooLong, // the file would be more than the reader takes: a name of thousands of characters
    diskFull, // the volume has no room left for the file
    fileNotWritten, // the file could not be written or put in place for another reason
    fileMissing, // nothing is at the path any more
    fileUnreadable, // not a regular file, or it cannot be opened or read
    fileTooLarge, // larger than any preset of ours could be
    notAPreset // not well-formed, refused as unsafe, or not a preset document
};

// Reads a whole regular file of at most maximumBytes into the destination, through one open
// descriptor that is checked before anything is read; false, at once, for anything else (a
// folder, a device, a named pipe that nothing writes to) and for a longer file, with the reason
// in whyNot when given: fileMissing, fileUnreadable or fileTooLarge.
bool readRegularFile (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& destination, PresetFailure* whyNot = nullptr);

// Built on first use and kept for the life of the program; every call returns the same table.
const std::vector<FactoryPreset>& getFactoryPresets();

// Remembers which preset is current, applies factory presets and reads, writes and deletes user
// preset files. Every operation and accessor holds one lock, which the processor shares, so a
// host's state or program call on its own thread never meets a preset change half done; the
// members behind them are private, so nothing reaches them without it. Never call any of it
// from the audio thread.
class PresetManager
{
public:
    // Which preset is current, read in one go.
    struct CurrentPreset
    {
        int index = 0;
        juce::String name;
        bool isFactory = true;
        juce::File userFile;

        bool operator== (const CurrentPreset& other) const;
        bool operator!= (const CurrentPreset& other) const { return ! (*this == other); }
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    // The lock is only referenced here: it may belong to an owner whose later members are still
    // being built, as long as it exists before the first call.
    PresetManager (juce::AudioProcessorValueTreeState& tree, juce::CriticalSection& sharedLock);

    void loadFactoryPreset (int index);
    void previousPreset();
    void nextPreset();

    int getCurrentIndex() const;
    juce::String getCurrentName() const;
    bool isCurrentFactoryPreset() const;
    juce::File getCurrentUserPresetFile() const;
    CurrentPreset getCurrentPreset() const;
    const std::vector<FactoryPreset>& factoryPresets() const { return getFactoryPresets(); }

    // Ostrandia/Brimvale/Presets in the user's application-data folder; worked out on every call.
    // None (the empty File) when the home folder's path is not well-formed UTF-8.
    static juce::File getPresetFolder();

    // The ".vlpreset" files directly in the presets folder (any case of the extension, hidden
    // files included), ordered by name without regard to case. Only regular files count, or links
    // to them: never a device, a named pipe or a folder. A name that is not well-formed UTF-8 is
    // left out.
    static juce::Array<juce::File> getUserPresetFiles();

    // The file name a save under this preset name writes: the whole name made legal, plus
    // ".vlpreset"; "Untitled Memory" stands in for an empty name. A number above 1 gives the
    // name's further files, "<legal name> 2.vlpreset" and on, for when the first holds another
    // preset. The legal name is cut at a character boundary where needed, so that the file name
    // takes at most 255 bytes in UTF-8.
    static juce::String presetFileNameFor (const juce::String& presetName, int number = 1);

    // The file a save under this name writes when no other preset holds it, always directly in
    // the presets folder.
    static juce::File presetFileFor (const juce::String& presetName, int number = 1);

    // How many file names a save tries for one preset name before it gives up.
    static constexpr int maximumFileNumber = 100;

    juce::ValueTree createPresetTree (const juce::String& name,
        const juce::String& category,
        const juce::String& description) const;

    // Saves and loads return false when nothing happened, and then say why in whyNot when given.
    // A save writes only what a load takes back: a file the loader would refuse is never written.
    // It replaces only a file holding a preset of this very name that the loader takes; past a
    // file holding another preset (names made legal can meet: "Lead:1" and "Lead1"), one the
    // loader refuses or a folder, it takes the name's next free file. However many and large the
    // files in its way, it reads only a bounded part of them.
    bool savePreset (const juce::String& name,
        const juce::String& category,
        const juce::String& description,
        PresetFailure* whyNot = nullptr);
    // A factory preset saves to the file of its name with " User" added. A user preset keeps its
    // name and goes back to the file it was loaded from or saved to, while that is still a preset
    // file directly in the presets folder; otherwise to the file of its name.
    bool saveCurrentAsUserPreset (PresetFailure* whyNot = nullptr);
    // Reads a regular file of at most 1 MiB, whatever its reported size; anything else, any bytes
    // that are not well-formed in their encoding and any text that is not safe to parse are
    // refused and change nothing.
    bool loadPresetFile (const juce::File& file, PresetFailure* whyNot = nullptr);
    bool deleteCurrentUserPreset();

    // For a caller whose several calls must see the same preset (check, then delete): the lock
    // is re-entrant, so the calls inside take it again freely.
    juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    // Writes the preset to the target, which must lie directly in the folder, and makes it the
    // current user preset; an earlier file there is replaced whole or left as it was.
    PresetFailure writePresetFile (const juce::File& folder,
        const juce::File& target,
        const juce::String& name,
        const juce::MemoryOutputStream& text);

    // The preset file's text, laid out in memory; nameTooLong when the loader would refuse it.
    PresetFailure layOutPresetFile (const juce::String& name,
        const juce::String& category,
        const juce::String& description,
        juce::MemoryOutputStream& text) const;

    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    int currentIndex = 0;
    juce::String currentName;
    juce::File currentUserPresetFile;
    bool isFactoryPreset = true;

    juce::CriticalSection ownLock;
    juce::CriticalSection& lock;
};

namespace PresetIds
{
    inline const juce::Identifier root { "VelloranPreset" };
    inline const juce::Identifier parameters { "Parameters" };
    inline const juce::Identifier parameter { "Parameter" };
    inline const juce::Identifier plugin { "plugin" };
    inline const juce::Identifier version { "version" };
    inline const juce::Identifier presetName { "presetName" };
    inline const juce::Identifier category { "category" };
    inline const juce::Identifier author { "author" };
    inline const juce::Identifier description { "description" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };
} // namespace PresetIds
