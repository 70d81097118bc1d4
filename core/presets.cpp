#include "core/presets.h"

#include "core/numbers.h"
#include "core/parameters.h"
#include "core/safe_xml.h"

#include <algorithm>
#include <optional>

#if JUCE_WINDOWS
#include <filesystem>
#else
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
    const juce::String productName { "Brimvale" };
    const juce::String productVersion { "1.0.6" };
    const juce::String presetExtension { ".vlpreset" };
    const juce::String untitledName { "Untitled Memory" };

    // A real preset is about 1.5 kB; anything far larger is not one of ours and is not read.
    constexpr juce::int64 maximumPresetFileBytes = 1 << 20;

    // The child of the folder with exactly this name. getChildFile would read a leading "~" as the
    // home folder and ".." as the parent, so the path is put together by hand and checked.
    juce::File directChildOf (const juce::File& folder, const juce::String& fileName)
    {
        if (fileName.isEmpty() || fileName.containsAnyOf ("/\\") || fileName == "." || fileName == "..")
            return {};

        const juce::File child (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
        if (child.getParentDirectory() != folder || child.getFileName() != fileName)
            return {};

        return child;
    }

    bool isDirectlyIn (const juce::File& file, const juce::File& folder)
    {
        return file != juce::File() && file.getParentDirectory() == folder;
    }

    bool hasPresetExtension (const juce::File& file)
    {
        return file.getFileName().endsWithIgnoreCase (presetExtension);
    }

    // A plain file, reached directly or through a link. JUCE counts a device or a named pipe as a
    // file too: one reads without end, the other blocks until something writes to it.
    bool isRegularFile (const juce::File& file)
    {
        if (file.getFullPathName().isEmpty())
            return false;

#if JUCE_WINDOWS
        std::error_code error;
        return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toWideCharPointer()), error);
#else
        struct stat info;
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
    }

#if ! JUCE_WINDOWS
    // True when the bytes JUCE takes as the home folder are text. JUCE turns them into a string
    // as they are, sizing it by decoding them and then copying them raw, so bytes that are not
    // well-formed UTF-8 overrun it.
    bool homeFolderIsText()
    {
        const char* home = std::getenv ("HOME");
        const auto* account = home == nullptr ? getpwuid (getuid()) : nullptr;

        if (account != nullptr)
            home = account->pw_dir;

        return home == nullptr || isWellFormedUtf8 (home, std::strlen (home));
    }
#endif

    // The names of the entries directly in the folder that are well-formed UTF-8, leaving out "."
    // and "..". Read without JUCE's directory iterator, which makes a string of every name's
    // bytes unchecked: a name from another code page overruns that string.
    juce::StringArray textNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

#if JUCE_WINDOWS
        std::error_code error;
        for (std::filesystem::directory_iterator it (std::filesystem::path (folder.getFullPathName().toWideCharPointer()), error), end;
             ! error && it != end;
             it.increment (error))
            names.add (juce::String (it->path().filename().wstring().c_str()));
#else
        auto* directory = opendir (folder.getFullPathName().toRawUTF8());
        if (directory == nullptr)
            return names;

        while (const auto* entry = readdir (directory))
        {
            const auto* name = entry->d_name;
            const auto length = std::strlen (name);

            if (std::strcmp (name, ".") != 0 && std::strcmp (name, "..") != 0 && isWellFormedUtf8 (name, length))
                names.add (juce::String::fromUTF8 (name, (int) length));
        }

        closedir (directory);
#endif

        return names;
    }

    // File systems limit a name to 255 bytes; ours holds its UTF-8 text and the extension.
    constexpr size_t maximumFileNameBytes = 255;

    // True when nothing failed; the failure goes to whoever asked for it.
    bool report (PresetFailure failure, PresetFailure* whyNot)
    {
        if (whyNot != nullptr)
            *whyNot = failure;

        return failure == PresetFailure::none;
    }

    // The text cut at a character boundary so that its UTF-8 form fits the given number of bytes.
    juce::String cutToUtf8Bytes (const juce::String& text, size_t maximumBytes)
    {
        auto end = text.getCharPointer();
        size_t bytes = 0;

        while (! end.isEmpty())
        {
            const auto next = bytes + juce::CharPointer_UTF8::getBytesRequiredFor (*end);
            if (next > maximumBytes)
                break;

            bytes = next;
            ++end;
        }

        return juce::String (text.getCharPointer(), end);
    }

    // A preset document as the loader takes it from a file's bytes: decoded as XmlDocument decodes
    // a file (byte-order marks and UTF-16 too), with the bytes checked in their own encoding first,
    // then checked and parsed as that one text, so nothing the check did not see reaches the
    // parser. Parsed from text alone, a document can never make the parser open a second file.
    // Invalid when any step refuses it.
    juce::ValueTree readPresetDocument (const void* data, size_t size)
    {
        const auto text = decodeDocumentText (data, size);
        if (! text.has_value())
            return {};

        const auto xml = parseOutsideDocument (*text);
        if (xml == nullptr)
            return {};

        auto preset = juce::ValueTree::fromXml (*xml);
        return preset.hasType (PresetIds::root) ? preset : juce::ValueTree();
    }

    // Reads at most maximumBytes from the start of a regular file, through one open descriptor
    // that is checked before anything is read. The file's size when it was opened goes to size.
    PresetFailure readRegularFileBeginning (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& destination, juce::int64& size)
    {
        destination.reset();
        size = 0;

#if JUCE_WINDOWS
        if (! isRegularFile (file))
            return file.exists() ? PresetFailure::fileUnreadable : PresetFailure::fileMissing;

        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            return PresetFailure::fileUnreadable;

        size = stream.getTotalLength();
        stream.readIntoMemoryBlock (destination, (juce::pointer_sized_int) maximumBytes);
        return stream.getStatus().failed() ? PresetFailure::fileUnreadable : PresetFailure::none;
#else
        const auto path = file.getFullPathName();
        if (path.isEmpty())
            return PresetFailure::fileMissing;

        // Opened without waiting: a named pipe would block the open until something wrote to it.
        // Once open, the descriptor is checked and read, so the file read is the file checked,
        // whatever replaced the path in between.
        const auto descriptor = open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return errno == ENOENT || errno == ENOTDIR ? PresetFailure::fileMissing : PresetFailure::fileUnreadable;

        struct stat info;
        auto failure = fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) ? PresetFailure::none : PresetFailure::fileUnreadable;
        size = failure == PresetFailure::none ? (juce::int64) info.st_size : 0;

        char chunk[16384];
        while (failure == PresetFailure::none && (juce::int64) destination.getSize() < maximumBytes)
        {
            const auto wanted = (size_t) juce::jmin ((juce::int64) sizeof (chunk), maximumBytes - (juce::int64) destination.getSize());
            const auto got = read (descriptor, chunk, wanted);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                failure = PresetFailure::fileUnreadable;

            if (got <= 0)
                break;

            destination.append (chunk, (size_t) got);
        }

        close (descriptor);
        return failure;
#endif
    }
} // namespace

bool readRegularFile (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& destination, PresetFailure* whyNot)
{
    // At most one byte past the cap is read, so the cap holds whatever size the file reports.
    juce::int64 size = 0;
    auto failure = readRegularFileBeginning (file, maximumBytes + 1, destination, size);

    if (failure == PresetFailure::none && (juce::int64) destination.getSize() > maximumBytes)
        failure = PresetFailure::fileTooLarge;

    if (failure != PresetFailure::none)
        destination.reset();

    return report (failure, whyNot);
}

namespace
{
    // Writes the bytes to a new file at the temporary path, then renames it over the target; on
    // any failure the temporary file is removed and the target left as it was. What failed is
    // told from the error the failing call reported: a volume out of room, whether of bytes, of
    // files or of the user's quota, is a full disk.
    PresetFailure writeInPlaceOf (const juce::File& target, const juce::File& temporary, const void* data, size_t size)
    {
#if JUCE_WINDOWS
        // JUCE's stream keeps only the text of the error, so a full disk is told from the room left.
        const auto orFullDisk = [&] (PresetFailure failure)
        { return target.getParentDirectory().getBytesFreeOnVolume() < (juce::int64) size ? PresetFailure::diskFull : failure; };

        bool written = false;
        {
            juce::FileOutputStream stream (temporary);
            if (! stream.openedOk())
                return orFullDisk (PresetFailure::folderNotWritable);

            stream.write (data, size);
            stream.flush();
            written = stream.getStatus().wasOk();
        }

        if (! written || ! temporary.replaceFileIn (target))
        {
            temporary.deleteFile();
            return orFullDisk (PresetFailure::fileNotWritten);
        }

        return PresetFailure::none;
#else
        const auto whyFailed = [] (int error, PresetFailure otherwise)
        { return error == ENOSPC || error == EDQUOT ? PresetFailure::diskFull : otherwise; };

        const auto temporaryPath = temporary.getFullPathName();
        const auto descriptor = open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0)
            return whyFailed (errno, PresetFailure::folderNotWritable);

        auto error = 0;
        const auto* next = static_cast<const char*> (data);
        const auto* const end = next + size;

        while (next < end && error == 0)
        {
            const auto written = write (descriptor, next, (size_t) (end - next));

            if (written > 0)
                next += written;
            else if (written == 0)
                error = EIO;
            else if (errno != EINTR)
                error = errno;
        }

        // A volume may take the bytes and only find out at the flush, or at the close, that it
        // has no room for them.
        if (error == 0 && fsync (descriptor) != 0)
            error = errno;

        if (close (descriptor) != 0 && error == 0 && errno != EINTR)
            error = errno;

        if (error == 0 && rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            error = errno;

        if (error == 0)
            return PresetFailure::none;

        unlink (temporaryPath.toRawUTF8());
        return whyFailed (error, PresetFailure::fileNotWritten);
#endif
    }

    // How much of a file in a save's way is read to learn which preset its root names: room for
    // a start tag whose name runs to thousands of characters, each written as a reference.
    constexpr juce::int64 presetBeginningBytes = 64 << 10;

    // How much one save reads and checks whole of the files in its way, whatever the presets
    // folder holds: a few files of the largest size read, a tenth of a second or so.
    constexpr juce::int64 maximumBytesCheckedWholePerSave = 2 * maximumPresetFileBytes;

    // True when the file holds a preset of this very name that the loader takes. Most files in a
    // save's way hold another preset, and the start tag of their root says so, so the beginning
    // of the file is read first. A file whose root names this preset, or whose beginning does not
    // tell, is then read and checked whole, as the loader would, while the save's allowance for
    // that lasts: a file past it is passed over, never replaced unchecked.
    bool holdsPresetNamed (const juce::File& file, const juce::String& name, juce::int64& bytesLeftToCheckWhole)
    {
        juce::MemoryBlock bytes;
        juce::int64 size = 0;
        if (readRegularFileBeginning (file, presetBeginningBytes, bytes, size) != PresetFailure::none)
            return false;

        const auto whole = (juce::int64) bytes.getSize() < presetBeginningBytes;
        const auto beginning = whole ? decodeDocumentText (bytes.getData(), bytes.getSize())
                                     : decodeDocumentBeginning (bytes.getData(), bytes.getSize());

        if (beginning.has_value())
            if (const auto root = parseOutsideRootStart (*beginning))
                if (! root->hasTagName (PresetIds::root.toString()) || root->getStringAttribute (PresetIds::presetName) != name)
                    return false;

        // A file larger than the loader reads is one it refuses.
        const auto wholeSize = whole ? (juce::int64) bytes.getSize() : juce::jmax (size, presetBeginningBytes);
        if (wholeSize > maximumPresetFileBytes || wholeSize > bytesLeftToCheckWhole)
            return false;

        bytesLeftToCheckWhole -= wholeSize;

        if (! whole && ! readRegularFile (file, maximumPresetFileBytes, bytes))
            return false;

        const auto preset = readPresetDocument (bytes.getData(), bytes.getSize());
        return preset.isValid() && preset[PresetIds::presetName].toString() == name;
    }

    // The file a save under this name writes: the first of the name's files that is free or
    // holds a preset of this very name. Names made legal for files can meet ("Lead:1" and
    // "Lead1", or two long names that agree in their first 128 characters), so a name's file may
    // hold another preset, or one the loader refuses, or be a folder: it is passed over for the
    // name's next file, never replaced.
    PresetFailure findFileToSave (const juce::String& name, juce::File& target)
    {
        auto bytesLeftToCheckWhole = maximumBytesCheckedWholePerSave;
        auto folderInTheWay = false;

        for (int number = 1; number <= PresetManager::maximumFileNumber; ++number)
        {
            const auto candidate = PresetManager::presetFileFor (name, number);
            if (candidate == juce::File())
                return PresetFailure::fileNotWritten;

            if (candidate.isDirectory())
            {
                folderInTheWay = true;
                continue;
            }

            if (! candidate.exists() || holdsPresetNamed (candidate, name, bytesLeftToCheckWhole))
            {
                target = candidate;
                return PresetFailure::none;
            }
        }

        return folderInTheWay ? PresetFailure::nameTakenByFolder : PresetFailure::noFreeFileName;
    }
} // namespace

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
    const juce::String& description)
{
    using namespace ParameterIds;

    FactoryPreset preset;
    preset.name = name;
    preset.modeName = modeName;
    preset.category = "Factory";
    preset.description = description;
    preset.values = {
        { mode, (float) modeIndex },
        { ParameterIds::memory, memory },
        { ParameterIds::confession, confession },
        { ParameterIds::burden, burden },
        { ParameterIds::quarrow, quarrow },
        { ParameterIds::shame, shame },
        { ParameterIds::spiral, spiral },
        { ParameterIds::erase, erase },
        { ParameterIds::punishment, punishment },
        { ParameterIds::decay, decay },
        { ParameterIds::collapse, collapse },
        { ParameterIds::mix, mix },
        { oversample, (float) oversampleIndex },
    };
    return preset;
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    static const std::vector<FactoryPreset> table {
        makeFactoryPreset ("Ghost Behind Each Note", "Relapse", 3, 260.0f, 42.0f, 34.0f, 76.0f, 6000.0f, 54.0f, 56.0f, 28.0f, 2.2f, 52.0f, 42.0f, 2, "A haunted shadow trailing every note you play."),
        makeFactoryPreset ("Aftermath Cathedral", "Aftermath", 2, 680.0f, 28.0f, 36.0f, 58.0f, 7200.0f, 24.0f, 12.0f, 32.0f, 5.8f, 8.0f, 42.0f, 1, "Cinematic tail that stays playable."),
        makeFactoryPreset ("Velvet Tremor", "Absolution", 5, 280.0f, 12.0f, 24.0f, 30.0f, 9600.0f, 38.0f, 4.0f, 18.0f, 3.0f, 4.0f, 24.0f, 1, "Soft pitch-drift shimmer for clean chords."),
        makeFactoryPreset ("Backwards Prayer", "Confession", 0, 400.0f, 56.0f, 20.0f, 44.0f, 8800.0f, 16.0f, 8.0f, 22.0f, 3.2f, 6.0f, 34.0f, 1, "Reverse swells that bloom under arpeggios."),
        makeFactoryPreset ("Tape Grief", "Buried", 1, 340.0f, 20.0f, 56.0f, 52.0f, 4200.0f, 22.0f, 44.0f, 28.0f, 2.8f, 34.0f, 38.0f, 1, "Worn tape memory, lo-fi and characterful."),
        makeFactoryPreset ("The Weight of One Note", "The Weight", 4, 520.0f, 12.0f, 90.0f, 66.0f, 3400.0f, 9.0f, 18.0f, 28.0f, 2.6f, 16.0f, 34.0f, 1, "Heavy low-end grief for slow notes."),
        makeFactoryPreset ("Absolution Glow", "Absolution", 5, 450.0f, 18.0f, 22.0f, 40.0f, 11000.0f, 28.0f, 3.0f, 22.0f, 4.8f, 5.0f, 38.0f, 1, "Bright wounded clean sustain."),
        makeFactoryPreset ("Memory Furnace", "Aftermath", 2, 310.0f, 26.0f, 58.0f, 78.0f, 4800.0f, 32.0f, 68.0f, 36.0f, 2.4f, 34.0f, 44.0f, 2, "Hot damaged memory for riffs."),
        makeFactoryPreset ("Last Sunrise", "Absolution", 5, 760.0f, 20.0f, 32.0f, 52.0f, 9800.0f, 36.0f, 9.0f, 24.0f, 6.0f, 8.0f, 46.0f, 1, "Hopeful final shimmer, not a flood."),
    };
    return table;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree) :
    PresetManager (tree, ownLock)
{
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::CriticalSection& sharedLock) :
    parameterTree (&tree),
    currentName ("Ghost Behind Each Note"),
    lock (sharedLock)
{
}

int PresetManager::getCurrentIndex() const
{
    const juce::ScopedLock scopedLock (lock);
    return currentIndex;
}

juce::String PresetManager::getCurrentName() const
{
    const juce::ScopedLock scopedLock (lock);
    return currentName;
}

bool PresetManager::isCurrentFactoryPreset() const
{
    const juce::ScopedLock scopedLock (lock);
    return isFactoryPreset;
}

juce::File PresetManager::getCurrentUserPresetFile() const
{
    const juce::ScopedLock scopedLock (lock);
    return currentUserPresetFile;
}

PresetManager::CurrentPreset PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock scopedLock (lock);
    return { currentIndex, currentName, isFactoryPreset, currentUserPresetFile };
}

bool PresetManager::CurrentPreset::operator== (const CurrentPreset& other) const
{
    return index == other.index && name == other.name && isFactory == other.isFactory && userFile == other.userFile;
}

void PresetManager::loadFactoryPreset (int index)
{
    const auto& table = getFactoryPresets();
    if (table.empty())
        return;

    const juce::ScopedLock scopedLock (lock);

    currentIndex = juce::jlimit (0, (int) table.size() - 1, index);
    const auto& preset = table[(size_t) currentIndex];

    for (const auto& [id, value] : preset.values)
        setParameterValue (*parameterTree, id, value);

    currentName = preset.name;
    currentUserPresetFile = juce::File();
    isFactoryPreset = true;
}

void PresetManager::previousPreset()
{
    const juce::ScopedLock scopedLock (lock);
    const auto count = (int) getFactoryPresets().size();
    loadFactoryPreset (currentIndex <= 0 ? count - 1 : currentIndex - 1);
}

void PresetManager::nextPreset()
{
    const juce::ScopedLock scopedLock (lock);
    const auto count = (int) getFactoryPresets().size();
    loadFactoryPreset (currentIndex + 1 < count ? currentIndex + 1 : 0);
}

juce::File PresetManager::getPresetFolder()
{
#if ! JUCE_WINDOWS
    // No folder at all rather than one under a home path JUCE cannot hold: nothing is listed and
    // a save fails.
    if (! homeFolderIsText())
        return {};
#endif

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ostrandia")
        .getChildFile ("Brimvale")
        .getChildFile ("Presets");
}

juce::Array<juce::File> PresetManager::getUserPresetFiles()
{
    juce::Array<juce::File> presets;
    const auto folder = getPresetFolder();
    if (! folder.isDirectory())
        return presets;

    // Names that are not text are left out; the rest are matched without regard to case.
    // A listed name holds no separator and is never "." or "..", so the path is that very entry.
    for (const auto& name : textNamesIn (folder))
    {
        const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name);
        if (hasPresetExtension (file) && isRegularFile (file))
            presets.add (file);
    }

    std::sort (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b)
        {
        const auto order = a.getFullPathName().toUpperCase().compare (b.getFullPathName().toUpperCase());
        return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName(); });

    return presets;
}

juce::String PresetManager::presetFileNameFor (const juce::String& presetName, int number)
{
    // The whole legal name is kept: cutting at the last dot would give "Lead v1.2" and
    // "Lead v1.3" the same file. The legal name keeps at most 128 characters; in other scripts
    // those can take three or four bytes each, so it is cut further until the whole file name,
    // number included, fits the file system's limit.
    const auto legalName = juce::File::createLegalFileName (presetName.isEmpty() ? untitledName : presetName);
    const auto ending = (number > 1 ? " " + juce::String (number) : juce::String()) + presetExtension;
    return cutToUtf8Bytes (legalName, maximumFileNameBytes - (size_t) ending.getNumBytesAsUTF8()) + ending;
}

juce::File PresetManager::presetFileFor (const juce::String& presetName, int number)
{
    return directChildOf (getPresetFolder(), presetFileNameFor (presetName, number));
}

juce::ValueTree PresetManager::createPresetTree (const juce::String& name,
    const juce::String& category,
    const juce::String& description) const
{
    juce::ValueTree root (PresetIds::root);
    root.setProperty (PresetIds::plugin, productName, nullptr);
    root.setProperty (PresetIds::version, productVersion, nullptr);
    root.setProperty (PresetIds::presetName, name, nullptr);
    root.setProperty (PresetIds::category, category, nullptr);
    root.setProperty (PresetIds::author, "User", nullptr);
    root.setProperty (PresetIds::description, description, nullptr);

    juce::ValueTree parameters (PresetIds::parameters);
    for (const auto& id : storedParameterIds())
    {
        if (parameterTree->getParameter (id) == nullptr)
            continue;

        juce::ValueTree parameter (PresetIds::parameter);
        parameter.setProperty (PresetIds::id, id, nullptr);
        parameter.setProperty (PresetIds::value, (double) getParameterValue (*parameterTree, id), nullptr);
        parameters.appendChild (parameter, nullptr);
    }

    root.appendChild (parameters, nullptr);
    return root;
}

bool PresetManager::savePreset (const juce::String& name,
    const juce::String& category,
    const juce::String& description,
    PresetFailure* whyNot)
{
    const juce::ScopedLock scopedLock (lock);

    juce::MemoryOutputStream text;
    if (const auto failure = layOutPresetFile (name, category, description, text); failure != PresetFailure::none)
        return report (failure, whyNot);

    const auto folder = getPresetFolder();
    if (folder == juce::File())
        return report (PresetFailure::noPresetsFolder, whyNot);

    if (folder.createDirectory().failed())
        return report (folder.exists() ? PresetFailure::folderIsAFile : PresetFailure::folderNotCreated, whyNot);

    juce::File target;
    if (const auto failure = findFileToSave (name, target); failure != PresetFailure::none)
        return report (failure, whyNot);

    return report (writePresetFile (folder, target, name, text), whyNot);
}

PresetFailure PresetManager::layOutPresetFile (const juce::String& name,
    const juce::String& category,
    const juce::String& description,
    juce::MemoryOutputStream& text) const
{
    const auto xml = createPresetTree (name, category, description).createXml();
    if (xml == nullptr)
        return PresetFailure::fileNotWritten;

    xml->writeTo (text, juce::XmlElement::TextFormat());

    // Only what the loader takes back is written. JUCE writes every character outside printable
    // ASCII, and the markup characters, as a character reference, so a name the loader read as
    // plain text comes out several times longer, and its references cost the parser time in the
    // square of their number: past what the loader takes, the file would be lost.
    if ((juce::int64) text.getDataSize() > maximumPresetFileBytes
        || ! readPresetDocument (text.getData(), text.getDataSize()).isValid())
        return PresetFailure::nameTooLong;

    return PresetFailure::none;
}

PresetFailure PresetManager::writePresetFile (const juce::File& folder,
    const juce::File& target,
    const juce::String& name,
    const juce::MemoryOutputStream& text)
{
    if (! isDirectlyIn (target, folder))
        return PresetFailure::fileNotWritten;

    if (target.isDirectory())
        return PresetFailure::nameTakenByFolder;

    // Written beside the target under a hidden name the listing never shows, then renamed over it,
    // so a failed write leaves any earlier file of that name whole. The name is short and fixed in
    // length: built from the target's, it could pass the file-name length limit the target itself
    // keeps, and a save that should succeed would fail.
    const auto temporary = directChildOf (folder,
        ".brimvale-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
    if (temporary == juce::File() || temporary.exists())
        return PresetFailure::fileNotWritten;

    if (const auto failure = writeInPlaceOf (target, temporary, text.getData(), text.getDataSize()); failure != PresetFailure::none)
        return failure;

    currentName = name;
    currentUserPresetFile = target;
    isFactoryPreset = false;
    return PresetFailure::none;
}

bool PresetManager::saveCurrentAsUserPreset (PresetFailure* whyNot)
{
    const juce::ScopedLock scopedLock (lock);

    auto name = currentName.trim();
    if (name.isEmpty())
        name = untitledName;

    const juce::String category ("User"), description ("User preset saved from Brimvale.");

    if (isFactoryPreset)
        return savePreset (name + " User", category, description, whyNot);

    // A user preset goes back to the file it came from: its name need not be the one its file
    // was saved under (a copied or renamed file), and two names can share a derived file name,
    // so a file derived from the name could be another preset's. Only a preset file that is still
    // there, directly in the presets folder, is written back; for any other the file comes from
    // the name, as for a factory preset.
    const auto folder = getPresetFolder();
    const auto loaded = currentUserPresetFile;

    if (isDirectlyIn (loaded, folder) && hasPresetExtension (loaded) && isRegularFile (loaded))
    {
        juce::MemoryOutputStream text;
        if (const auto failure = layOutPresetFile (name, category, description, text); failure != PresetFailure::none)
            return report (failure, whyNot);

        return report (writePresetFile (folder, loaded, name, text), whyNot);
    }

    return savePreset (name, category, description, whyNot);
}

bool PresetManager::loadPresetFile (const juce::File& file, PresetFailure* whyNot)
{
    juce::MemoryBlock bytes;
    if (! readRegularFile (file, maximumPresetFileBytes, bytes, whyNot))
        return false;

    const auto preset = readPresetDocument (bytes.getData(), bytes.getSize());
    if (! preset.isValid())
        return report (PresetFailure::notAPreset, whyNot);

    const juce::ScopedLock scopedLock (lock);

    // Every child counts whatever its element name. A missing value reads 0; one that is not a
    // finite number a float holds ("nan", "12abc", "1e39") is skipped.
    for (const auto& entry : preset.getChildWithName (PresetIds::parameters))
    {
        const auto value = entry.hasProperty (PresetIds::value) ? readFiniteFloat (entry[PresetIds::value]) : std::optional<float> (0.0f);
        if (value.has_value())
            setParameterValue (*parameterTree, entry[PresetIds::id].toString(), *value);
    }

    currentName = preset[PresetIds::presetName].toString();
    currentUserPresetFile = file;
    isFactoryPreset = false;
    return report (PresetFailure::none, whyNot);
}

bool PresetManager::deleteCurrentUserPreset()
{
    const juce::ScopedLock scopedLock (lock);

    const auto file = currentUserPresetFile;
    if (isFactoryPreset
        || file.getFullPathName().isEmpty()
        || ! file.existsAsFile()
        || ! hasPresetExtension (file)
        || ! isDirectlyIn (file, getPresetFolder()))
        return false;

    if (! file.deleteFile())
        return false;

    loadFactoryPreset (currentIndex);
    return true;
}
