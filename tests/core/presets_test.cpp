/*
 * Tests the preset side of the plugin: the factory preset table and how PresetManager loads it
 * through host gestures, user presets saved under names turned into file names in one presets
 * folder, and the checks a load makes on what it reads (file type, size, encoding, XML depth,
 * entities, binary attributes). Failed saves and loads are checked for the PresetFailure reason
 * they report. Tests that touch the disk use UserPresetTest, which works inside a test home folder
 * and starts without a presets folder. Reads that might hang or fill memory run in a forked child
 * under a deadline through exitStatusWithin.
 */
#include "core/presets.h"
#include "core/processor.h"
#include "tests/support/byte_named_files.h"
#include "tests/support/nested_xml.h"
#include "tests/support/test_home.h"
#include "tests/support/unprivileged_user.h"
#include "tests/support/utf16_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef BRIMVALE_SANITIZED
    // Defaults to 0 when the build does not define it; a nonzero value stops the child process
    // below from being given a data-size limit.
    #define BRIMVALE_SANITIZED 0
#endif

// Failures print as their number rather than as raw bytes.
void PrintTo (PresetFailure failure, std::ostream* stream)
{
    *stream << "PresetFailure " << (int) failure;
}

namespace
{
    // Records every change gesture the processor sends to a host, in order.
    struct GestureRecorder : juce::AudioProcessorListener
    {
        // Registers on construction and removes itself on destruction, so a recorder only hears
        // gestures while it is in scope and must not outlive its processor.
        explicit GestureRecorder (juce::AudioProcessor& p) :
            processor (p) { processor.addListener (this); }
        ~GestureRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }

        juce::AudioProcessor& processor;
        // Parameter indices in the order their gestures began and ended; comparing the two arrays
        // shows that every begin had a matching end in the same order.
        juce::Array<int> begun, ended;
    };

    // Maps a host index to its parameter ID. The cast relies on every parameter being ranged,
    // which the parameter tests check.
    juce::String idOf (juce::AudioProcessor& processor, int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }
} // namespace

namespace
{
    // The nine factory presets as published, written out here rather than taken from the code's
    // table, so that a wrong number there fails.
    struct PublishedPreset
    {
        const char* name;
        const char* modeName;
        float values[13]; // mode index, memory ... mix, oversample index
    };

    // The order of the values in each row below, and the order in which the table and a load must
    // list and set them.
    const char* const publishedIds[13] = { "mode", "memory", "confession", "burden", "quarrow", "shame", "spiral", "erase", "punishment", "decay", "collapse", "mix", "oversample" };

    // The rows fix the mode indices: 0 Confession, 1 Buried, 2 Aftermath, 3 Relapse, 4 The Weight,
    // 5 Absolution. Oversample index 1 shows "2x" and index 2 shows "4x".
    const PublishedPreset publishedPresets[9] = {
        { "Ghost Behind Each Note", "Relapse", { 3, 260, 42, 34, 76, 6000, 54, 56, 28, 2.2f, 52, 42, 2 } },
        { "Aftermath Cathedral", "Aftermath", { 2, 680, 28, 36, 58, 7200, 24, 12, 32, 5.8f, 8, 42, 1 } },
        { "Velvet Tremor", "Absolution", { 5, 280, 12, 24, 30, 9600, 38, 4, 18, 3.0f, 4, 24, 1 } },
        { "Backwards Prayer", "Confession", { 0, 400, 56, 20, 44, 8800, 16, 8, 22, 3.2f, 6, 34, 1 } },
        { "Tape Grief", "Buried", { 1, 340, 20, 56, 52, 4200, 22, 44, 28, 2.8f, 34, 38, 1 } },
        { "The Weight of One Note", "The Weight", { 4, 520, 12, 90, 66, 3400, 9, 18, 28, 2.6f, 16, 34, 1 } },
        { "Absolution Glow", "Absolution", { 5, 450, 18, 22, 40, 11000, 28, 3, 22, 4.8f, 5, 38, 1 } },
        { "Memory Furnace", "Aftermath", { 2, 310, 26, 58, 78, 4800, 32, 68, 36, 2.4f, 34, 44, 2 } },
        { "Last Sunrise", "Absolution", { 5, 760, 20, 32, 52, 9800, 36, 9, 24, 6.0f, 8, 46, 1 } },
    };
} // namespace

TEST (FactoryPresetsTest, TableHoldsTheNinePublishedPresets)
{
    const auto& table = getFactoryPresets();
    // The same table object comes back on every call, so references taken from it stay valid.
    EXPECT_EQ (&table, &getFactoryPresets());
    ASSERT_EQ (table.size(), std::size (publishedPresets));

    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& preset = table[i];
        const auto& published = publishedPresets[i];
        EXPECT_EQ (preset.name, published.name);
        EXPECT_EQ (preset.modeName, published.modeName);
        EXPECT_EQ (preset.category, "Factory");
        // ASSERT, so that the inner loop never indexes past the thirteen values.
        ASSERT_EQ (preset.values.size(), 13u);

        for (size_t v = 0; v < 13; ++v)
        {
            EXPECT_EQ (preset.values[v].first, publishedIds[v]);
            // Exact float comparison: the table must hold the very same literals as the published
            // rows.
            EXPECT_EQ (preset.values[v].second, published.values[v]) << publishedIds[v];
        }
    }

    // Only one description is checked, as a sample that the text field is carried.
    EXPECT_EQ (table[5].description, "Heavy low-end grief for slow notes.");
}

TEST (FactoryPresetsTest, LoadingSetsThePublishedValuesAsSeparateGesturesAndLeavesTheRest)
{
    VelloranAudioProcessor processor;
    auto& tree = processor.parameterTree;
    // Three parameters that no preset sets are moved off their defaults, so a load that reset them
    // would show.
    setParameterValue (tree, "input_gain", 3.0f);
    setParameterValue (tree, "ui_size", 150.0f);
    setParameterValue (tree, "bypass", 1.0f);

    for (int index = 0; index < 9; ++index)
    {
        SCOPED_TRACE (index);
        // A fresh recorder for each preset, so its counts cover that one load only.
        GestureRecorder recorder (processor);
        processor.presetManager.loadFactoryPreset (index);

        // Thirteen gestures, one per stored value, begun in the published order and each ended
        // before the next one began.
        ASSERT_EQ (recorder.begun.size(), 13);
        EXPECT_EQ (recorder.begun, recorder.ended);
        for (int i = 0; i < 13; ++i)
        {
            const auto expected = publishedPresets[index].values[i];
            EXPECT_EQ (idOf (processor, recorder.begun[i]), publishedIds[i]);
            // The tolerance grows with the value: shame at 6000 Hz allows 0.06, while values under
            // 1 still allow 1e-5.
            EXPECT_NEAR (getParameterValue (tree, publishedIds[i]), expected, 1.0e-5f * juce::jmax (1.0f, expected)) << publishedIds[i];
        }

        EXPECT_EQ (processor.presetManager.getCurrentName(), publishedPresets[index].name);
        EXPECT_FLOAT_EQ (getParameterValue (tree, "input_gain"), 3.0f);
        EXPECT_FLOAT_EQ (getParameterValue (tree, "ui_size"), 150.0f);
        EXPECT_FLOAT_EQ (getParameterValue (tree, "bypass"), 1.0f);
    }
}

TEST (FactoryPresetsTest, IndicesClampAndSteppingWraps)
{
    VelloranAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Requested index and resulting index: -3 clamps to the first preset, 42 clamps to the last (8
    // of nine), and 4 stays as it is.
    const std::pair<int, int> loads[] = { { -3, 0 }, { 42, 8 }, { 4, 4 } };
    for (const auto& [requested, expected] : loads)
    {
        manager.loadFactoryPreset (requested);
        EXPECT_EQ (manager.getCurrentIndex(), expected);
        EXPECT_EQ (manager.getCurrentName(), getFactoryPresets()[(size_t) expected].name);
    }

    manager.loadFactoryPreset (0);
    // Stepping back from 0 wraps to 8, and stepping on from 8 wraps to 0.
    manager.previousPreset();
    EXPECT_EQ (manager.getCurrentIndex(), 8);
    manager.nextPreset();
    EXPECT_EQ (manager.getCurrentIndex(), 0);

    // A user preset leaves the factory index alone; the next factory load clears the file.
    manager.loadFactoryPreset (4);
    ASSERT_TRUE (manager.savePreset ("Mine", "User", ""));
    ASSERT_FALSE (manager.isCurrentFactoryPreset());
    // Steps from factory index 4 to 5, not from the user preset, and the load clears the user
    // file.
    processor.selectNextPreset();
    // The processor's program number follows the factory index.
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (manager.isCurrentFactoryPreset());
    EXPECT_EQ (manager.getCurrentUserPresetFile(), juce::File());
    // This test has no fixture to clear the folder, so it removes the file it saved itself.
    PresetManager::presetFileFor ("Mine").deleteFile();
}

namespace
{
    // The normalised value of every parameter in host order; comparing two such vectors shows
    // whether any parameter changed.
    std::vector<float> allValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // A preset that sets Memory, with elements nested the given number of levels below its
    // "Parameters".
    std::string nestedPreset (size_t depth)
    {
        // Memory's element comes before the nesting, so a parser that read any part of the file
        // would change Memory and the name.
        return "<VelloranPreset presetName=\"Nested\"><Parameters><Parameter id=\"memory\" value=\"1900\"/>"
            + nestedElements (depth) + "</Parameters></VelloranPreset>";
    }

    // Runs the work in a child process and gives its exit status, or nothing when it had not
    // finished by the deadline (the child is then killed), so a regression can fail a test but
    // never hang it or take the memory of the process running the tests.
    std::optional<int> exitStatusWithin (std::chrono::milliseconds deadline, const std::function<int()>& work)
    {
        // The child runs the work and ends through _exit with the work's result. _exit skips the
        // atexit handlers and static destructors the child inherited from the test process.
        const auto child = fork();
        if (child == 0)
            _exit (work());
        // A failed fork gives -1, a status that no test expects, so the test fails instead of
        // passing without running the work.
        if (child < 0)
            return -1;

        // Polls every 5 ms without blocking, so the deadline is checked while the child still
        // runs.
        for (const auto end = std::chrono::steady_clock::now() + deadline;;)
        {
            int status = 0;
            if (waitpid (child, &status, WNOHANG) == child)
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;

            if (std::chrono::steady_clock::now() > end)
            {
                // SIGKILL cannot be caught; the blocking waitpid then reaps the child, so no
                // zombie stays behind.
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                return std::nullopt;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    // Files that must lie outside the presets folder, but still under the test home.
    juce::File scratchFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch");
    }

    // Each test starts with no presets folder and an empty scratch folder under the test home.
    class UserPresetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Only ever inside the home folder the test program made for itself.
            const auto makersFolder = PresetManager::getPresetFolder().getParentDirectory().getParentDirectory();
            ASSERT_NE (testHome(), juce::File());
            ASSERT_TRUE (makersFolder.isAChildOf (testHome()));
            ASSERT_TRUE (scratchFolder().isAChildOf (testHome()));
            makersFolder.deleteRecursively();
            scratchFolder().deleteRecursively();
            scratchFolder().createDirectory();
        }

        // Writes text through JUCE's file writer; the bytes variant below writes them exactly as
        // given, which the encoding and size cases need.
        juce::File writeScratch (const juce::String& name, const juce::String& text)
        {
            auto file = scratchFolder().getChildFile (name);
            file.replaceWithText (text);
            return file;
        }

        juce::File writeScratchBytes (const juce::String& name, const std::string& bytes)
        {
            auto file = scratchFolder().getChildFile (name);
            file.replaceWithData (bytes.data(), bytes.size());
            return file;
        }

        // A fresh processor for each test; manager and tree are declared after it, so they bind to
        // a processor that already exists.
        VelloranAudioProcessor processor;
        PresetManager& manager = processor.presetManager;
        juce::AudioProcessorValueTreeState& tree = processor.parameterTree;
    };
} // namespace

TEST_F (UserPresetTest, SavingAFactoryPresetWritesTheKnownFileAndSavingAgainRewritesIt)
{
    // A fresh fixture has no preset files, and not even the folder above the presets folder
    // exists, so the save must create the folders itself.
    const auto folder = PresetManager::getPresetFolder();
    EXPECT_TRUE (PresetManager::getUserPresetFiles().isEmpty());
    EXPECT_FALSE (folder.getParentDirectory().exists());

    manager.loadFactoryPreset (4);
    // A factory preset saves under its name with " User" added, while the factory index stays 4.
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());

    const auto file = folder.getChildFile ("Tape Grief User.vlpreset");
    EXPECT_EQ (manager.getCurrentUserPresetFile(), file);
    EXPECT_EQ (manager.getCurrentName(), "Tape Grief User");
    EXPECT_FALSE (manager.isCurrentFactoryPreset());
    EXPECT_EQ (manager.getCurrentIndex(), 4);

    // The exact bytes: CRLF line ends, the sixteen stored parameters in host order, and none of
    // bypass, theme or ui_size. Decay holds the float 2.8, which written as a double reads
    // "2.799999952316284". Mode index 1 is Buried.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<VelloranPreset plugin=\"Brimvale\" version=\"1.0.6\" presetName=\"Tape Grief User\"\r\n"
        "                category=\"User\" author=\"User\" description=\"User preset saved from Brimvale.\">\r\n"
        "  <Parameters>\r\n"
        "    <Parameter id=\"input_gain\" value=\"0.0\"/>\r\n"
        "    <Parameter id=\"output_gain\" value=\"0.0\"/>\r\n"
        "    <Parameter id=\"memory\" value=\"340.0\"/>\r\n"
        "    <Parameter id=\"confession\" value=\"20.0\"/>\r\n"
        "    <Parameter id=\"burden\" value=\"56.0\"/>\r\n"
        "    <Parameter id=\"quarrow\" value=\"52.0\"/>\r\n"
        "    <Parameter id=\"shame\" value=\"4200.0\"/>\r\n"
        "    <Parameter id=\"spiral\" value=\"22.0\"/>\r\n"
        "    <Parameter id=\"erase\" value=\"44.0\"/>\r\n"
        "    <Parameter id=\"punishment\" value=\"28.0\"/>\r\n"
        "    <Parameter id=\"decay\" value=\"2.799999952316284\"/>\r\n"
        "    <Parameter id=\"collapse\" value=\"34.0\"/>\r\n"
        "    <Parameter id=\"mix\" value=\"38.0\"/>\r\n"
        "    <Parameter id=\"mode\" value=\"1.0\"/>\r\n"
        "    <Parameter id=\"oversample\" value=\"1.0\"/>\r\n"
        "    <Parameter id=\"sync\" value=\"0.0\"/>\r\n"
        "  </Parameters>\r\n"
        "</VelloranPreset>\r\n";

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written.toString().toStdString(), std::string (expected));

    // The user preset is now current, so a second save keeps its name and rewrites the same file,
    // leaving nothing else in the folder.
    setParameterValue (tree, "memory", 900.0f);
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    EXPECT_EQ (manager.getCurrentName(), "Tape Grief User");
    // The whole folder holds only the one file, so the rewrite left no temporary or second file
    // behind.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"), juce::Array<juce::File> { file });
    EXPECT_TRUE (file.loadFileAsString().contains ("<Parameter id=\"memory\" value=\"900.0\"/>"));
}

TEST_F (UserPresetTest, EveryNameLandsDirectlyInThePresetsFolder)
{
    const auto folder = PresetManager::getPresetFolder();
    // Name and file name: separators and ':' and '?' are removed, dots are kept, and an empty name
    // becomes "Untitled Memory". So ".." turns into "...vlpreset", and "../x" turns into
    // "..x.vlpreset", which names no folder above.
    const std::pair<const char*, const char*> names[] = {
        { "Tape Grief User", "Tape Grief User.vlpreset" },
        { "A/B: take 2?", "AB take 2.vlpreset" },
        { "My.Patch", "My.Patch.vlpreset" },
        { "Song 1.2 User", "Song 1.2 User.vlpreset" },
        { "Lead v1.2", "Lead v1.2.vlpreset" },
        { "Lead v1.3", "Lead v1.3.vlpreset" },
        { "..", "...vlpreset" },
        { "~x", "~x.vlpreset" },
        { "../x", "..x.vlpreset" },
        { "a/b", "ab.vlpreset" },
        { "", "Untitled Memory.vlpreset" },
    };

    for (const auto& [name, fileName] : names)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (PresetManager::presetFileNameFor (name), fileName);
        ASSERT_TRUE (manager.savePreset (name, "User", "d"));
        // Joined with "/" onto the folder path, so the file sits directly in the presets folder
        // and in no subfolder.
        EXPECT_EQ (manager.getCurrentUserPresetFile().getFullPathName(), folder.getFullPathName() + "/" + fileName);
        // Only the file name is cleaned; the name itself comes back unchanged, both as the current
        // name and in the file's presetName.
        EXPECT_EQ (manager.getCurrentName(), name);

        auto xml = juce::parseXML (manager.getCurrentUserPresetFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), name);
    }

    // Every save kept its own file, and nothing was written beside or above the folder.
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), (int) std::size (names));
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (home.findChildFiles (juce::File::findFiles, true, "*.vlpreset").size(), (int) std::size (names));

    // A name read from a shared file goes the same way.
    const auto shared = writeScratch ("shared.vlpreset",
        "<VelloranPreset presetName=\"~/../../escape\"><Parameters/></VelloranPreset>");
    ASSERT_TRUE (manager.loadPresetFile (shared));
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    // The '/' characters of "~/../../escape" are removed, leaving "~....escape" as an ordinary
    // file name in the folder.
    EXPECT_EQ (manager.getCurrentUserPresetFile().getFullPathName(), folder.getFullPathName() + "/~....escape.vlpreset");
    EXPECT_TRUE (manager.getCurrentUserPresetFile().existsAsFile());

    // A name whose file name sits just under the 255-byte limit still saves.
    juce::String longName;
    // 80 characters of three bytes each make 240 bytes; with the 9-byte extension, that is 249
    // bytes, within 255.
    for (int i = 0; i < 80; ++i)
        longName += juce::String::charToString ((juce::juce_wchar) 0x6c34); // three bytes each in UTF-8
    ASSERT_TRUE (manager.savePreset (longName, "User", "d"));
    EXPECT_EQ (manager.getCurrentUserPresetFile().getFileName(), longName + ".vlpreset");
    EXPECT_TRUE (manager.getCurrentUserPresetFile().existsAsFile());
}

TEST_F (UserPresetTest, LongNamesInAnyScriptSaveUnderAFileNameOfAtMost255Bytes)
{
    const auto repeated = [] (const char* utf8, int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text += juce::String::fromUTF8 (utf8);
        return text;
    };

    struct Case
    {
        const char* script;
        juce::String name;
        int keptCharacters; // what fits in 246 bytes, the extension taking the other 9
    };

    // Worked cuts against 246 bytes. ASCII stops at 128 characters though it takes only 128 bytes.
    // CJK keeps 82 (246 bytes). Emoji keeps 61 (244), since 62 would need 248. Accented letters
    // keep 123 (246). In the mixed case, each 10-byte group of four characters fits 24 times (240
    // bytes), then a, é and the CJK character take it to 246.
    const Case cases[] = {
        { "ASCII keeps its 128 characters", repeated ("a", 200), 128 },
        { "CJK, three bytes each", repeated ("\xe6\xb0\xb4", 128), 82 },
        { "emoji, four bytes each", repeated ("\xf0\x9f\x98\x80", 128), 61 },
        { "accented Latin, two bytes each", repeated ("\xc3\xa9", 128), 123 },
        { "an emoji never split at the limit", repeated ("\xc3\xa9", 122) + repeated ("\xf0\x9f\x98\x80", 6), 122 },
        { "mixed scripts", repeated ("a\xc3\xa9\xe6\xb0\xb4\xf0\x9f\x98\x80", 32), 4 * 24 + 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        ASSERT_TRUE (manager.savePreset (c.name, "User", "d"));

        const auto file = manager.getCurrentUserPresetFile();
        EXPECT_TRUE (file.existsAsFile());
        // The file name is a prefix of the name in whole characters; the name itself is stored
        // uncut, and the reload below shows it.
        EXPECT_EQ (file.getFileName(), c.name.substring (0, c.keptCharacters) + ".vlpreset");
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);

        manager.loadFactoryPreset (0);
        ASSERT_TRUE (manager.loadPresetFile (file));
        EXPECT_EQ (manager.getCurrentName(), c.name);
    }
}

TEST_F (UserPresetTest, ListingHoldsOnlyPresetFilesInTheFolderOrderedWithoutCase)
{
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // Listing keeps hidden files and matches the extension without case, but drops other
    // extensions, folders named like presets, and files in subfolders.
    for (const auto* name : { "b.vlpreset", "_z.vlpreset", "x.VLPRESET", "A.vlpreset", ".hidden.vlpreset", "x.vlpreset.bak", "notes.txt" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("dir.vlpreset").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("sub").getChildFile ("inner.vlpreset").create().wasOk());
    // A backslash is an ordinary character in a POSIX file name, so this entry is one file
    // directly in the folder.
    ASSERT_TRUE (writeByteNamedFile (folder, "back\\slash.vlpreset", "x")); // a legal name here

    juce::StringArray listed;
    for (const auto& file : PresetManager::getUserPresetFiles())
        listed.add (file.getFileName());

    // The expected order: '.hidden' first and '_z' last, after 'x.VLPRESET', with upper and lower
    // case mixed together.
    EXPECT_EQ (listed, juce::StringArray ({ ".hidden.vlpreset", "A.vlpreset", "b.vlpreset", "back\\slash.vlpreset", "x.VLPRESET", "_z.vlpreset" }));
}

TEST_F (UserPresetTest, ListingLeavesOutNamesThatAreNotUtf8)
{
    // A preset pack unpacked with Latin-1 names, and worse. Such names never become text: JUCE
    // sizes a string by decoding its bytes and then copies them raw, so some of these overrun it.
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const FolderRemovedByBytes removed (folder);

    const std::string preset = "<VelloranPreset presetName=\"Good\"><Parameters><Parameter id=\"memory\" value=\"1900\"/></Parameters></VelloranPreset>";
    // Six names that are not valid UTF-8, each in a different way; all hold a valid preset, so
    // only the name can keep them off the list.
    const std::string malformed[] = {
        "Caf\xE9.vlpreset",
        "\x80" + std::string (200, 'A') + ".vlpreset",
        "abc\xE9",
        "cut\xE6\xB0.vlpreset", // a sequence cut short by the dot
        "over\xC0\xAElong.vlpreset", // an over-long '.'
        "surrogate\xED\xA0\x80.vlpreset",
    };
    for (const auto& name : malformed)
        ASSERT_TRUE (writeByteNamedFile (folder, name, preset));
    ASSERT_TRUE (writeByteNamedFile (folder, "Good.vlpreset", preset));
    // These bytes are a valid UTF-8 name, and it is listed beside Good.
    ASSERT_TRUE (writeByteNamedFile (folder, "Caf\xC3\xA9.vlpreset", preset));

    juce::StringArray listed;
    for (const auto& file : PresetManager::getUserPresetFiles())
    {
        listed.add (file.getFileName());
        // Every file that is listed must also load.
        EXPECT_TRUE (manager.loadPresetFile (file)) << file.getFileName();
    }

    EXPECT_EQ (listed, juce::StringArray (juce::String::fromUTF8 ("Caf\xC3\xA9.vlpreset"), "Good.vlpreset"));
}

TEST_F (UserPresetTest, AHomeWhosePathIsNotUtf8GivesNoPresetsFolder)
{
    // JUCE builds the home folder from HOME's bytes as they are, the way it builds a listed name.
    const std::string home = std::getenv ("HOME");
    // A home folder whose name holds a byte that is not UTF-8, followed by 200 letters.
    const auto strangeHome = home + "/home\x80" + std::string (200, 'A');
    ASSERT_EQ (mkdir (strangeHome.c_str(), 0700), 0);
    const FolderRemovedByBytes removed (strangeHome);

    // HOME is changed only around these calls and restored before any check, so a failed check
    // cannot leave later tests with the odd home.
    setenv ("HOME", strangeHome.c_str(), 1);
    const auto folder = PresetManager::getPresetFolder();
    const auto listed = PresetManager::getUserPresetFiles();
    auto failure = PresetFailure::none;
    const auto saved = manager.saveCurrentAsUserPreset (&failure);
    setenv ("HOME", home.c_str(), 1);

    // No presets folder, an empty list, and a save that fails with noPresetsFolder and leaves the
    // factory preset current.
    EXPECT_EQ (folder, juce::File());
    EXPECT_TRUE (listed.isEmpty());
    EXPECT_FALSE (saved);
    EXPECT_EQ (failure, PresetFailure::noPresetsFolder);
    EXPECT_TRUE (manager.isCurrentFactoryPreset());
    // Once HOME is restored, the presets folder lies four levels under the test home again.
    EXPECT_EQ (PresetManager::getPresetFolder().getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory(), testHome());
}

TEST_F (UserPresetTest, SavingALoadedUserPresetWritesBackToItsOwnFile)
{
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto presetText = [] (const juce::String& name, int mix)
    {
        return "<VelloranPreset presetName=\"" + name + "\"><Parameters><Parameter id=\"mix\" value=\""
            + juce::String (mix) + "\"/></Parameters></VelloranPreset>";
    };

    struct Case
    {
        const char* fileName;
        const char* presetName;
        const char* neighbourFileName; // the file a save derived from the name would write
        const char* neighbourPresetName;
    };

    // Each row is a loaded file whose name differs from the file its preset name would give, plus
    // that neighbour file. "Lead: Big" would give "Lead Big.vlpreset", since the ':' is dropped.
    const Case cases[] = {
        { "Bass copy.vlpreset", "Bass", "Bass.vlpreset", "Bass" },
        { "Lead: Big.vlpreset", "Lead: Big", "Lead Big.vlpreset", "Lead Big" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto loaded = folder.getChildFile (c.fileName);
        const auto neighbour = folder.getChildFile (c.neighbourFileName);
        ASSERT_TRUE (loaded.replaceWithText (presetText (c.presetName, 10)));
        ASSERT_TRUE (neighbour.replaceWithText (presetText (c.neighbourPresetName, 10)));
        // The neighbour's text is kept so as to show afterwards that the save never touched it.
        const auto neighbourText = neighbour.loadFileAsString();

        ASSERT_TRUE (manager.loadPresetFile (loaded));
        setParameterValue (tree, "mix", 90.0f);
        ASSERT_TRUE (manager.saveCurrentAsUserPreset());

        EXPECT_EQ (manager.getCurrentUserPresetFile(), loaded);
        EXPECT_EQ (manager.getCurrentName(), c.presetName);
        EXPECT_EQ (neighbour.loadFileAsString(), neighbourText);

        const auto xml = juce::parseXML (loaded);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), c.presetName);
        EXPECT_TRUE (loaded.loadFileAsString().contains ("<Parameter id=\"mix\" value=\"90.0\"/>"));
    }

    // Two loaded files and two neighbours: the saves wrote back in place and added no file.
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 4);

    // A preset file in the folder that is a link to a file outside: the save replaces the link
    // with a file of its own and never writes through it.
    const auto outside = writeScratch ("outside.xml", presetText ("Linked", 10));
    const auto linked = folder.getChildFile ("Linked.vlpreset");
    ASSERT_TRUE (outside.createSymbolicLink (linked, true));
    ASSERT_TRUE (manager.loadPresetFile (linked));
    setParameterValue (tree, "mix", 90.0f);
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    EXPECT_EQ (manager.getCurrentUserPresetFile(), linked);
    // The link itself has become a regular file holding the new values, while the file it pointed
    // to keeps its old text.
    EXPECT_FALSE (linked.isSymbolicLink());
    EXPECT_TRUE (linked.loadFileAsString().contains ("<Parameter id=\"mix\" value=\"90.0\"/>"));
    EXPECT_EQ (outside.loadFileAsString(), presetText ("Linked", 10));

    // The loaded file is gone, or no longer a file: the save goes to the file of the name, as a
    // save of a factory preset does, and never recreates or replaces what took its place.
    const auto gone = folder.getChildFile ("Gone.vlpreset");
    const auto taken = folder.getChildFile ("Taken.vlpreset");
    // A preset whose file is deleted after loading, and one whose file becomes a folder. In both,
    // the save writes to the file of the name, for example "Gone Name.vlpreset".
    for (const auto& [loaded, presetName, replaceWithFolder] : { std::tuple { gone, "Gone Name", false }, std::tuple { taken, "Taken Name", true } })
    {
        SCOPED_TRACE (presetName);
        ASSERT_TRUE (loaded.replaceWithText (presetText (presetName, 10)));
        ASSERT_TRUE (manager.loadPresetFile (loaded));
        ASSERT_TRUE (loaded.deleteFile());
        if (replaceWithFolder)
        {
            ASSERT_TRUE (loaded.createDirectory().wasOk());
        }

        ASSERT_TRUE (manager.saveCurrentAsUserPreset());
        EXPECT_EQ (manager.getCurrentUserPresetFile(), folder.getChildFile (juce::String (presetName) + ".vlpreset"));
        EXPECT_EQ (manager.getCurrentName(), presetName);
        // A folder put in the loaded file's place is still there afterwards, and a deleted file is
        // not brought back.
        EXPECT_EQ (loaded.exists(), replaceWithFolder);
        EXPECT_EQ (loaded.isDirectory(), replaceWithFolder);
    }
}

TEST_F (UserPresetTest, ASaveWritesOnlyWhatALoadTakesBack)
{
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto repeated = [] (const char* utf8, int count)
    { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), count); };

    // Each name loads from a shared file that holds it as plain text. The writer turns every
    // character outside printable ASCII, and the markup, into a reference of four to ten bytes.
    struct Case
    {
        const char* what;
        juce::String name;
        bool saves;
    };

    // By the writer's four to ten bytes per character, every name of 1,000 characters that saves
    // writes at most 10,000 bytes. Every refused name writes at least 12,000, and 3,000 plain
    // ASCII letters write 3,000.
    const Case cases[] = {
        { "1,000 ASCII letters", repeated ("a", 1000), true },
        { "1,000 accented letters", repeated ("\xc3\xa9", 1000), true },
        { "1,000 CJK characters", repeated ("\xe4\xb8\xad", 1000), true },
        { "1,000 emoji", repeated ("\xf0\x9f\x98\x80", 1000), true },
        { "1,000 of the last code point", repeated ("\xf4\x8f\xbf\xbf", 1000), true },
        { "1,000 markup characters", repeated ("\"&<>'", 200), true },
        { "1,000 of several scripts", repeated ("a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"", 200), true },
        { "3,000 ASCII letters", repeated ("a", 3000), true },
        { "3,000 accented letters", repeated ("\xc3\xa9", 3000), false },
        { "3,000 CJK characters", repeated ("\xe4\xb8\xad", 3000), false },
        { "3,000 emoji", repeated ("\xf0\x9f\x98\x80", 3000), false },
        { "3,000 quotes", repeated ("\"", 3000), false },
        { "3,000 of several scripts", repeated ("a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"", 600), false },
        { "200,000 quotes, six times as long written", repeated ("\"", 200000), false },
    };

    const auto shared = folder.getChildFile ("Shared.vlpreset");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Held in a single-quoted attribute, where only '&', '<' and the single quote need
        // escaping, so double quotes and every other character stay plain in the shared file.
        const auto plain = c.name.replace ("&", "&amp;").replace ("<", "&lt;").replace ("'", "&apos;");
        ASSERT_TRUE (shared.replaceWithText ("<VelloranPreset presetName='" + plain + "'><Parameters><Parameter id=\"mix\" value=\"10\"/></Parameters></VelloranPreset>"));
        juce::MemoryBlock before;
        // The file's bytes before the save, to show that a refused save leaves it as it was.
        ASSERT_TRUE (shared.loadFileAsData (before));

        ASSERT_TRUE (manager.loadPresetFile (shared));
        ASSERT_EQ (manager.getCurrentName(), c.name);
        setParameterValue (tree, "mix", 90.0f);

        // Starts as a failure the save must overwrite, so a success that leaves the value alone
        // would show.
        auto failure = PresetFailure::fileNotWritten;
        EXPECT_EQ (manager.saveCurrentAsUserPreset (&failure), c.saves);

        if (c.saves)
        {
            EXPECT_EQ (failure, PresetFailure::none);
            // A factory preset is loaded first, so the name and mix seen after the reload come
            // only from the file.
            manager.loadFactoryPreset (0);
            ASSERT_TRUE (manager.loadPresetFile (shared));
            EXPECT_EQ (manager.getCurrentName(), c.name);
            EXPECT_NEAR (getParameterValue (tree, "mix"), 90.0f, 1.0e-4f);
        }
        else
        {
            EXPECT_EQ (failure, PresetFailure::nameTooLong);
            juce::MemoryBlock after;
            ASSERT_TRUE (shared.loadFileAsData (after));
            EXPECT_TRUE (after == before) << "the file keeps its bytes";
            // A refused save keeps the loaded file as the current one.
            EXPECT_EQ (manager.getCurrentUserPresetFile(), shared);

            // A save of the name as a new preset writes nothing either.
            EXPECT_FALSE (manager.savePreset (c.name, "User", "User preset saved from Brimvale.", &failure));
            EXPECT_EQ (failure, PresetFailure::nameTooLong);
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*"), juce::Array<juce::File> { shared });
        }

        // Removes whatever a case wrote beside the shared file, so the next case starts with the
        // shared file alone.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (file != shared)
                file.deleteFile();
    }
}

TEST_F (UserPresetTest, ASaveNeverReplacesAFileHoldingAnotherPreset)
{
    const auto folder = PresetManager::getPresetFolder();
    const auto presetText = [] (const juce::String& name)
    {
        return "<VelloranPreset presetName=\"" + name + "\"><Parameters><Parameter id=\"memory\" value=\"1234\"/></Parameters></VelloranPreset>";
    };
    const auto cjk = [] (int count)
    { return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x6c34), count); };

    // Entries that are not preset files: a folder, and a link to a folder outside.
    const juce::String aFolder ("\x01folder"), aLinkToAFolder ("\x01link");

    // A preset of the given name padded with the given number of bytes: in a comment after its
    // root's start tag, so that the file runs past the part of it a save reads first, or in an
    // attribute before its name, so that the name itself lies past that part. A damaged one lacks
    // its very last character.
    const auto largePreset = [&presetText] (const juce::String& name, int size, bool longStartTag, bool damaged)
    {
        auto text = presetText (name);
        const auto filler = juce::String::repeatedString ("x", size);
        text = longStartTag ? text.replace ("<VelloranPreset ", "<VelloranPreset description=\"" + filler + "\" ")
                            : text.replace ("</Parameters>", "<!--" + filler + "--></Parameters>");
        // Dropping the last character removes the final '>', so the XML is incomplete.
        return damaged ? text.dropLastCharacters (1) : text;
    };

    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::String>> files; // file name, text (or aFolder, aLinkToAFolder)
        std::function<void (PresetManager&)> arrange; // the preset that is current before the save
        juce::String savedFileName; // "" when the save fails
        PresetFailure failure = PresetFailure::none;
        juce::String saveAs = {}; // a save under this name instead of saving the current preset
    };

    // Leaves a current user preset whose loaded file no longer exists, so the save has to pick a
    // file from the name.
    const auto loadThenRemove = [folder] (const char* fileName)
    {
        return [folder, fileName] (PresetManager& m)
        {
            const auto file = folder.getChildFile (fileName);
            ASSERT_TRUE (m.loadPresetFile (file));
            ASSERT_TRUE (file.deleteFile());
        };
    };
    // Factory preset 4, Tape Grief, so the save is under "Tape Grief User".
    const auto factory = [] (PresetManager& m)
    { m.loadFactoryPreset (4); };
    const auto load = [folder] (const char* fileName)
    {
        return [folder, fileName] (PresetManager& m)
        { ASSERT_TRUE (m.loadPresetFile (folder.getChildFile (fileName))); };
    };

    // Fills each numbered file name "Tape Grief User" can take, from 1 to maximumFileNumber, with
    // a preset of another name.
    std::vector<std::pair<juce::String, juce::String>> allTaken;
    for (int number = 1; number <= PresetManager::maximumFileNumber; ++number)
        allTaken.emplace_back (PresetManager::presetFileNameFor ("Tape Grief User", number), presetText ("Other " + juce::String (number)));

    // Cases: "Lead:1" gives "Lead1.vlpreset", which holds another preset, so the save goes to "
    // 2", or to " 3" when " 2" is taken too. A file that holds the same name, even past a long
    // start or in a large file, is reused. In the CJK case, " 2" needs two more bytes, so 82
    // characters (246 bytes) drop to 81 (243 + 2). Damaged files never count as the same preset.
    const Case cases[] = {
        { "a loaded file removed elsewhere, its name's file holding another",
            { { "Lead1.vlpreset", presetText ("Lead1") }, { "pack-x.vlpreset", presetText ("Lead:1") } },
            loadThenRemove ("pack-x.vlpreset"),
            "Lead1 2.vlpreset" },
        { "the next file holding another too",
            { { "Lead1.vlpreset", presetText ("Lead1") }, { "Lead1 2.vlpreset", presetText ("Lead1 2") }, { "pack-x.vlpreset", presetText ("Lead:1") } },
            loadThenRemove ("pack-x.vlpreset"),
            "Lead1 3.vlpreset" },
        { "a factory save whose file holds another",
            { { "Tape Grief User.vlpreset", presetText ("Tape Grief User?") } },
            factory,
            "Tape Grief User 2.vlpreset" },
        { "a factory save whose file holds something that is no preset",
            { { "Tape Grief User.vlpreset", "not a preset" } },
            factory,
            "Tape Grief User 2.vlpreset" },
        { "a factory save whose file holds the same name",
            { { "Tape Grief User.vlpreset", presetText ("Tape Grief User") } },
            factory,
            "Tape Grief User.vlpreset" },
        { "an earlier save under the next file name",
            { { "Lead1.vlpreset", presetText ("Lead1") }, { "Lead1 2.vlpreset", presetText ("Lead:1") }, { "pack-x.vlpreset", presetText ("Lead:1") } },
            loadThenRemove ("pack-x.vlpreset"),
            "Lead1 2.vlpreset" },
        { "long names that agree in their first 128 characters, the number kept within 255 bytes",
            { { cjk (82) + ".vlpreset", presetText (cjk (130) + "A") }, { "pack-y.vlpreset", presetText (cjk (130) + "B") } },
            loadThenRemove ("pack-y.vlpreset"),
            cjk (81) + " 2.vlpreset" },
        { "every file the name could take holding another",
            allTaken,
            factory,
            "",
            PresetFailure::noFreeFileName },
        { "a folder at the name's file",
            { { "Tape Grief User.vlpreset", aFolder } },
            factory,
            "Tape Grief User 2.vlpreset" },
        { "a folder at a numbered file name",
            { { "Lead1.vlpreset", presetText ("Lead1") }, { "Lead1 2.vlpreset", aFolder }, { "a-pack.vlpreset", presetText ("Lead:1") } },
            loadThenRemove ("a-pack.vlpreset"),
            "Lead1 3.vlpreset" },
        { "a link to a folder at the name's file",
            { { "Tape Grief User.vlpreset", aLinkToAFolder } },
            factory,
            "Tape Grief User 2.vlpreset" },
        { "the file the current preset was loaded from, under another name's save",
            { { "Lead1.vlpreset", presetText ("Lead1") } },
            load ("Lead1.vlpreset"),
            "Lead1 2.vlpreset",
            PresetFailure::none,
            "Lead:1" },
        { "a factory save whose file holds the same name, damaged",
            { { "Tape Grief User.vlpreset", presetText ("Tape Grief User").dropLastCharacters (1) } },
            factory,
            "Tape Grief User 2.vlpreset" },
        { "a factory save whose file holds the same name in a file larger than its start is read",
            { { "Tape Grief User.vlpreset", largePreset ("Tape Grief User", 100000, false, false) } },
            factory,
            "Tape Grief User.vlpreset" },
        { "a factory save whose file holds the same name only past the part of it read first",
            { { "Tape Grief User.vlpreset", largePreset ("Tape Grief User", 100000, true, false) } },
            factory,
            "Tape Grief User.vlpreset" },
        { "damaged files of its name using up what one save checks whole, before a whole one",
            { { "Tape Grief User.vlpreset", largePreset ("Tape Grief User", 1000000, false, true) },
                { "Tape Grief User 2.vlpreset", largePreset ("Tape Grief User", 1000000, false, true) },
                { "Tape Grief User 3.vlpreset", largePreset ("Tape Grief User", 200000, false, false) } },
            factory,
            "Tape Grief User 4.vlpreset" },
        { "every file the name could take a folder or holding another",
            [&]
            {
                auto files = allTaken;
                files.front().second = aFolder;
                return files;
            }(),
            factory,
            "",
            PresetFailure::nameTakenByFolder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty presets folder.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        // Written in place: the temporary file replaceWithText writes beside it would have a name
        // past the file system's limit.
        for (const auto& [fileName, text] : c.files)
        {
            const auto entry = folder.getChildFile (fileName);
            // The marker texts become a folder, or a link to the scratch folder; everything else
            // is written as file text.
            if (text == aFolder)
                ASSERT_TRUE (entry.createDirectory().wasOk());
            else if (text == aLinkToAFolder)
                ASSERT_TRUE (scratchFolder().createSymbolicLink (entry, true));
            else
                ASSERT_TRUE (entry.appendText (text));
        }

        c.arrange (manager);
        // The name the saved preset must carry: the factory name plus " User", the loaded name, or
        // the name of a save-as.
        auto name = manager.isCurrentFactoryPreset() ? manager.getCurrentName() + " User" : manager.getCurrentName();
        if (c.saveAs.isNotEmpty())
            name = c.saveAs;

        // What the save may replace: the file it lands in, when that holds the same name.
        std::map<juce::String, juce::MemoryBlock> before;
        // Reads every regular file in the folder, so any change to one the save must not replace
        // shows below.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            file.loadFileAsData (before[file.getFileName()]);

        // Starts as a failure that every path of the save must overwrite, with none on success.
        auto failure = PresetFailure::fileNotWritten;
        const auto succeeded = c.saveAs.isNotEmpty() ? manager.savePreset (c.saveAs, "User", "User preset saved from Brimvale.", &failure)
                                                     : manager.saveCurrentAsUserPreset (&failure);
        EXPECT_EQ (succeeded, c.savedFileName.isNotEmpty());
        EXPECT_EQ (failure, c.failure);

        for (const auto& [fileName, bytes] : before)
        {
            // Only the file the save landed in may change; every other file must keep its exact
            // bytes.
            if (fileName == c.savedFileName)
                continue;

            juce::MemoryBlock after;
            ASSERT_TRUE (folder.getChildFile (fileName).loadFileAsData (after)) << fileName;
            EXPECT_TRUE (after == bytes) << fileName;
        }

        if (c.savedFileName.isEmpty())
        {
            // A failed save adds no file to the folder.
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), (int) before.size());
            continue;
        }

        const auto saved = folder.getChildFile (c.savedFileName);
        EXPECT_EQ (manager.getCurrentUserPresetFile(), saved);
        EXPECT_EQ (manager.getCurrentName(), name);
        // Numbered names are cut so that they also stay within 255 bytes.
        EXPECT_LE (saved.getFileName().getNumBytesAsUTF8(), 255u);

        // Saving again goes back to the same file, and its preset loads with its own name.
        ASSERT_TRUE (manager.saveCurrentAsUserPreset());
        EXPECT_EQ (manager.getCurrentUserPresetFile(), saved);
        manager.loadFactoryPreset (0);
        ASSERT_TRUE (manager.loadPresetFile (saved));
        EXPECT_EQ (manager.getCurrentName(), name);
    }
}

TEST_F (UserPresetTest, LoadingAppliesListedValuesAndRefusesForeignFiles)
{
    manager.loadFactoryPreset (4);
    const auto before = allValues (processor);

    // Any child of "Parameters" counts; unknown IDs, missing IDs and values that are no finite
    // number are skipped (JUCE's own reader takes "1e4294967297" as 10 and "12abc" as 12); a
    // missing value reads 0 and is clamped.
    const auto partial = writeScratch ("partial.vlpreset",
        "<?xml version=\"1.0\"?><VelloranPreset presetName=\"Partial\" plugin=\"Other\"><Parameters>"
        "<Parameter id=\"memory\" value=\"1000\"/><Other id=\"bypass\" value=\"1\"/><Parameter id=\"nothing\" value=\"3\"/>"
        "<Parameter value=\"5\"/><Parameter id=\"mix\" value=\"nan\"/><Parameter id=\"shame\" value=\"inf\"/>"
        "<Parameter id=\"decay\" value=\"1e999\"/><Parameter id=\"confession\" value=\"1e4294967297\"/>"
        "<Parameter id=\"burden\" value=\"12abc\"/><Parameter id=\"quarrow\" value=\"\"/><Parameter id=\"spiral\"/></Parameters></VelloranPreset>");
    ASSERT_TRUE (manager.loadPresetFile (partial));
    EXPECT_EQ (manager.getCurrentName(), "Partial");
    EXPECT_EQ (manager.getCurrentUserPresetFile(), partial);
    EXPECT_FALSE (manager.isCurrentFactoryPreset());
    // A user preset leaves the factory index at 4.
    EXPECT_EQ (manager.getCurrentIndex(), 4);

    const auto after = allValues (processor);
    // Every parameter but the three named ones keeps its value. Memory, bypass and spiral change;
    // bypass through the "Other" element, and spiral through its missing value, which reads 0.
    for (size_t i = 0; i < after.size(); ++i)
    {
        const auto id = idOf (processor, (int) i);
        if (id != "memory" && id != "bypass" && id != "spiral")
        {
            EXPECT_EQ (after[i], before[i]) << id;
        }
    }
    EXPECT_NEAR (getParameterValue (tree, "memory"), 1000.0f, 1.0e-3f);
    EXPECT_EQ (getParameterValue (tree, "bypass"), 1.0f);
    EXPECT_EQ (getParameterValue (tree, "spiral"), 0.0f);

    // Stepping goes on from the last factory preset.
    manager.nextPreset();
    // Stepping goes from factory index 4 to 5, ignoring the user preset.
    EXPECT_EQ (manager.getCurrentIndex(), 5);

    // No "Parameters" element: the name and file are taken, no parameter changes.
    const auto bare = writeScratch ("bare.vlpreset", "<VelloranPreset/>");
    const auto valuesBeforeBare = allValues (processor);
    ASSERT_TRUE (manager.loadPresetFile (bare));
    // With no presetName, the current name is empty.
    EXPECT_EQ (manager.getCurrentName(), "");
    EXPECT_EQ (allValues (processor), valuesBeforeBare);

    // An entity defined in terms of itself, so expanding it never ends.
    const char* recursiveEntity = "<!DOCTYPE x [<!ENTITY abc \"x&abc;\">]><VelloranPreset presetName=\"&abc;\"/>";
    const auto unreadable = writeScratch ("unreadable.vlpreset", "<VelloranPreset presetName=\"x\"/>");
    // With no permission bits, only a user without root's rights is refused the read, so that row
    // runs as one.
    ASSERT_EQ (chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    struct Refusal
    {
        const char* name;
        juce::File file;
        PresetFailure failure;
        bool unprivileged = false;
    };

    // Refusals and their reasons: no file, a file that cannot be read, more than the one-mebibyte
    // cap (1 << 20 spaces plus the markup), a root that is not VelloranPreset, and XML that is
    // broken, recursive, badly encoded or nested too deep.
    const Refusal refused[] = {
        { "empty path", juce::File(), PresetFailure::fileMissing },
        { "missing", scratchFolder().getChildFile ("missing.vlpreset"), PresetFailure::fileMissing },
        { "folder", scratchFolder(), PresetFailure::fileUnreadable },
        { "no permission to read", unreadable, PresetFailure::fileUnreadable, true },
        { "larger than a preset", writeScratchBytes ("large.vlpreset", "<VelloranPreset presetName=\"x\"/><!--" + std::string (1 << 20, ' ') + "-->"), PresetFailure::fileTooLarge },
        { "saved state", writeScratch ("state.vlpreset", "<VelloranState><PARAMETERS/></VelloranState>"), PresetFailure::notAPreset },
        { "not xml", writeScratch ("junk.vlpreset", "VelloranPreset memory=1"), PresetFailure::notAPreset },
        { "repeated attribute", writeScratch ("repeated.vlpreset", "<VelloranPreset presetName=\"x\"><Parameters><Parameter id=\"memory\" id=\"mix\" value=\"10\"/></Parameters></VelloranPreset>"), PresetFailure::notAPreset },
        { "cut short", writeScratch ("cut.vlpreset", "<VelloranPreset presetName=\"x\"><Parameters><Parameter id=\"memory\" value=\"9"), PresetFailure::notAPreset },
        { "recursive entity", writeScratch ("entity.vlpreset", recursiveEntity), PresetFailure::notAPreset },
        { "recursive entity in UTF-16", writeScratchBytes ("entity16.vlpreset", utf16 (recursiveEntity, false)), PresetFailure::notAPreset },
        { "UTF-16 with a lone surrogate", writeScratchBytes ("surrogate16.vlpreset", utf16 ("<VelloranPreset presetName=\"x", false) + std::string ("\x00\xD8", 2) + utf16 ("\"/>", false).substr (2)), PresetFailure::notAPreset },
        { "UTF-16 cut inside a unit", writeScratchBytes ("cut16.vlpreset", utf16 ("<VelloranPreset presetName=\"x\"/>", true) + std::string (1, '\0')), PresetFailure::notAPreset },
        // The decoder reads the over-long pair C0 BC as '<', so the declaration hides from a byte scan.
        { "recursive entity behind an over-long '<'", writeScratchBytes ("overlong.vlpreset", "\xC0\xBC" + juce::String (recursiveEntity).substring (1).toStdString()), PresetFailure::notAPreset },
        // Each would set Memory and the name if read; 40,000 levels run the parser out of stack.
        { "nested 40 deep", writeScratchBytes ("nested40.vlpreset", nestedPreset (40)), PresetFailure::notAPreset },
        { "nested 40,000 deep", writeScratchBytes ("nested40000.vlpreset", nestedPreset (40000)), PresetFailure::notAPreset },
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.name);
        auto failure = PresetFailure::none;
        {
            // The unprivileged user exists only inside this block, so the checks and later rows
            // run with the test's own rights again.
            std::optional<ScopedUnprivilegedUser> user;
            if (r.unprivileged)
            {
                ASSERT_TRUE (user.emplace().isActing());
            }

            EXPECT_FALSE (manager.loadPresetFile (r.file, &failure));
        }
        EXPECT_EQ (failure, r.failure);
        // A refused load keeps the last loaded file as current and changes no parameter.
        EXPECT_EQ (manager.getCurrentUserPresetFile(), bare);
        EXPECT_EQ (allValues (processor), valuesBeforeBare);
    }

    auto failure = PresetFailure::fileMissing;
    // A load that succeeds also sets the failure back to none.
    EXPECT_TRUE (manager.loadPresetFile (partial, &failure));
    EXPECT_EQ (failure, PresetFailure::none);
}

TEST_F (UserPresetTest, ABinaryAttributeAnywhereRefusesThePresetFile)
{
    // JUCE's value tree reads an attribute named "base64:..." as binary data and allocates the
    // size before the dot first: "-1" asks for all the memory there is and aborts the program.
    const juce::String places[] = {
        "<VelloranPreset presetName=\"Boom\" @><Parameters><Parameter id=\"memory\" value=\"1900\"/></Parameters></VelloranPreset>",
        "<VelloranPreset presetName=\"Boom\"><Parameters @><Parameter id=\"memory\" value=\"1900\"/></Parameters></VelloranPreset>",
        "<VelloranPreset presetName=\"Boom\"><Parameters><Parameter id=\"memory\" value=\"1900\" @/></Parameters></VelloranPreset>",
        "<VelloranPreset presetName=\"Boom\"><Parameters><Parameter id=\"memory\" value=\"1900\"/><Other @/></Parameters></VelloranPreset>",
    };
    // Two hundred binary attributes that each ask for 2147483647 bytes.
    juce::String many;
    for (int i = 0; i < 200; ++i)
        many << "base64:x" << i << "=\"2147483647.A\" ";

    // Also small and well-formed ones, and one without a size: any "base64:" name refuses the
    // file.
    const juce::String attributes[] = { "base64:x=\"-1.A\"", "base64:x=\"2147483647.A\"", many, "base64:x=\"3.AAAA\"", "base64:x=\"AAAA\"" };

    manager.loadFactoryPreset (4);
    const auto before = allValues (processor);

    // Each attribute is placed on the root, on "Parameters", on a Parameter, and on an unknown
    // child.
    for (const auto& place : places)
        for (const auto& attribute : attributes)
        {
            const auto text = place.replace ("@", attribute);
            SCOPED_TRACE (text.substring (0, 160));
            auto failure = PresetFailure::none;
            EXPECT_FALSE (manager.loadPresetFile (writeScratch ("boom.vlpreset", text), &failure));
            EXPECT_EQ (failure, PresetFailure::notAPreset);
            // After each refusal, the factory preset is still current and every value is
            // unchanged.
            EXPECT_TRUE (manager.isCurrentFactoryPreset());
            EXPECT_EQ (allValues (processor), before);
        }

    // Without the prefix the same attribute is only text, which is ignored.
    ASSERT_TRUE (manager.loadPresetFile (writeScratch ("fine.vlpreset", places[0].replace ("@", "x=\"-1.A\" base64=\"-1.A\""))));
    EXPECT_NEAR (getParameterValue (tree, "memory"), 1900.0f, 1.0e-3f);
}

TEST_F (UserPresetTest, OnlyRegularFilesAreListedAndReadAndNeverPastTheCap)
{
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto valid = juce::String ("<VelloranPreset presetName=\"Linked\"><Parameters><Parameter id=\"memory\" value=\"1900\"/></Parameters></VelloranPreset>");
    const auto target = writeScratch ("target.xml", valid);
    const auto linked = folder.getChildFile ("linked.vlpreset");
    const auto zero = folder.getChildFile ("zero.vlpreset");
    const auto pipe = folder.getChildFile ("pipe.vlpreset");
    // A regular file that reports a size of 0 and reads on for hundreds of gigabytes.
    const auto endless = folder.getChildFile ("endless.vlpreset");
    ASSERT_TRUE (target.createSymbolicLink (linked, true));
    // A link to a character device that never ends and never reports a size.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    ASSERT_TRUE (juce::File ("/proc/self/pagemap").createSymbolicLink (endless, true));
    // A named pipe: opening it for reading would wait for a writer.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // One mebibyte of preset is read; one byte more is not.
    const auto padded = [&] (size_t size)
    {
        auto text = valid.toStdString() + "<!--";
        text += std::string (size - text.size() - 3, ' ') + "-->";
        return text;
    };
    const auto atCap = writeScratchBytes ("at-cap.vlpreset", padded (1 << 20));
    const auto overCap = writeScratchBytes ("over-cap.vlpreset", padded ((1 << 20) + 1));

    juce::StringArray listed;
    for (const auto& file : PresetManager::getUserPresetFiles())
        listed.add (file.getFileName());
    // Links to regular files are listed. The device link and the pipe are not, and the two capped
    // files lie in the scratch folder.
    EXPECT_EQ (listed, juce::StringArray ({ "endless.vlpreset", "linked.vlpreset" }));

    const std::pair<juce::File, bool> loads[] = { { zero, false }, { pipe, false }, { endless, false }, { overCap, false }, { atCap, true }, { linked, true } };
    for (const auto& [file, shouldLoad] : loads)
    {
        SCOPED_TRACE (file.getFileName());

        // In a child process with little memory and a deadline, so that a regression fails here
        // instead of hanging on the pipe or filling the memory.
        const auto status = exitStatusWithin (std::chrono::seconds (10), [&]
            {
            // A sanitizer reserves far more address space than this for its own bookkeeping;
            // there the deadline alone has to catch a runaway read.
            if (! BRIMVALE_SANITIZED)
            {
                // A 512 MiB data limit, so a read that tries to hold the endless file fails inside
                // the child rather than filling the machine.
                struct rlimit limit { 512u << 20, 512u << 20 };
                setrlimit (RLIMIT_DATA, &limit);
            }
            // A factory preset is loaded first, so isCurrentFactoryPreset shows whether a refused
            // load changed anything.
            manager.loadFactoryPreset (3);
            const auto before = allValues (processor);
            if (manager.loadPresetFile (file))
                return manager.getCurrentName() == "Linked" && getParameterValue (tree, "memory") > 1899.0f ? 1 : 3;
            return allValues (processor) == before && manager.isCurrentFactoryPreset() ? 0 : 2; });

        ASSERT_TRUE (status.has_value()) << "still reading after the deadline";
        EXPECT_EQ (*status, shouldLoad ? 1 : 0);
    }
}

TEST_F (UserPresetTest, ReadingTakesOnlyARegularFileAndNeverWaits)
{
    // A preset file can be swapped for a named pipe between the listing and the load; opening one
    // for reading waits for a writer that never comes, so the read itself has to refuse it.
    const auto pipe = scratchFolder().getChildFile ("pipe.vlpreset");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::String text ("<VelloranPreset presetName=\"Plain\"/>");
    const auto regular = writeScratch ("regular.vlpreset", text);

    // A pipe, a character device, a folder, and one regular file, which is the only one that may
    // be read.
    const std::pair<juce::File, bool> files[] = { { pipe, false }, { juce::File ("/dev/null"), false }, { scratchFolder(), false }, { regular, true } };
    for (const auto& [file, shouldRead] : files)
    {
        SCOPED_TRACE (file.getFullPathName());

        // In a child process with a deadline, so that an open that waits fails here and never
        // hangs the tests.
        const auto status = exitStatusWithin (std::chrono::seconds (10), [&]
            {
            juce::MemoryBlock bytes;
            // The cap is one mebibyte; a refusal is reported as status 0.
            if (! readRegularFile (file, 1 << 20, bytes))
                return 0;
            return bytes.toString() == text ? 1 : 2; });

        ASSERT_TRUE (status.has_value()) << "still opening after the deadline";
        EXPECT_EQ (*status, shouldRead ? 1 : 0);
    }
}

TEST_F (UserPresetTest, FilesInEveryEncodingTheXmlReaderKnowsLoad)
{
    const auto text = juce::String::fromUTF8 ("<VelloranPreset presetName=\"Grief \xc3\xa9 \xf0\x9f\x8e\xb8\"><Parameters><Parameter id=\"memory\" value=\"1000\"/></Parameters></VelloranPreset>");
    const std::pair<const char*, std::string> files[] = {
        { "utf8", text.toStdString() },
        { "utf8 with byte-order mark", "\xEF\xBB\xBF" + text.toStdString() },
        { "utf16 little-endian", utf16 (text, false) },
        { "utf16 big-endian", utf16 (text, true) },
    };

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        // Memory is reset each round, so every load must set 1000 by itself.
        setParameterValue (tree, "memory", 300.0f);
        ASSERT_TRUE (manager.loadPresetFile (writeScratchBytes (juce::String (name) + ".vlpreset", bytes)));
        EXPECT_EQ (manager.getCurrentName(), juce::String::fromUTF8 ("Grief \xc3\xa9 \xf0\x9f\x8e\xb8"));
        EXPECT_NEAR (getParameterValue (tree, "memory"), 1000.0f, 1.0e-3f);
    }
}

TEST_F (UserPresetTest, DeleteRemovesOnlyTheCurrentUserPresetFile)
{
    // A factory preset is current: nothing is deleted, even with a file of its name in the folder.
    manager.loadFactoryPreset (2);
    // Saves a user file that carries the factory preset's own name.
    ASSERT_TRUE (manager.savePreset ("Velvet Tremor", "User", "d"));
    const auto sameName = manager.getCurrentUserPresetFile();
    // Loading the factory preset again clears the user file, so the delete below has nothing
    // current to remove.
    manager.loadFactoryPreset (2);
    EXPECT_FALSE (manager.deleteCurrentUserPreset());
    EXPECT_TRUE (sameName.existsAsFile());
    EXPECT_TRUE (manager.isCurrentFactoryPreset());

    // User presets outside the folder or without the extension are never deleted.
    for (const auto* name : { "outside.vlpreset", "inside.xml" })
    {
        SCOPED_TRACE (name);
        // One file with the extension, outside the folder, and one inside the folder without it;
        // both load, but neither may be deleted.
        auto file = juce::String (name) == "inside.xml" ? PresetManager::getPresetFolder().getChildFile (name)
                                                        : scratchFolder().getChildFile (name);
        ASSERT_TRUE (file.replaceWithText ("<VelloranPreset presetName=\"p\"/>"));
        ASSERT_TRUE (manager.loadPresetFile (file));
        EXPECT_FALSE (manager.deleteCurrentUserPreset());
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (manager.isCurrentFactoryPreset());
    }

    // The current user preset: its file goes and the last factory preset comes back.
    ASSERT_TRUE (manager.savePreset ("Mine", "User", "d"));
    // Memory moves away from 280, Velvet Tremor's value, so its return shows that the factory
    // preset was reloaded.
    setParameterValue (tree, "memory", 2000.0f);
    const auto mine = manager.getCurrentUserPresetFile();
    ASSERT_TRUE (manager.deleteCurrentUserPreset());
    EXPECT_FALSE (mine.exists());
    EXPECT_TRUE (manager.isCurrentFactoryPreset());
    EXPECT_EQ (manager.getCurrentName(), "Velvet Tremor");
    EXPECT_EQ (manager.getCurrentUserPresetFile(), juce::File());
    EXPECT_NEAR (getParameterValue (tree, "memory"), 280.0f, 1.0e-3f);
    // A factory preset is current again, so a second delete does nothing.
    EXPECT_FALSE (manager.deleteCurrentUserPreset());
}

TEST_F (UserPresetTest, AFailedSaveChangesNothingAndSaysWhy)
{
    const auto folder = PresetManager::getPresetFolder();
    const auto makersFolder = folder.getParentDirectory().getParentDirectory();

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        PresetFailure failure;
        bool unprivileged = false;
    };

    // Each case and the reason it must give: the presets folder path is a file, a folder above it
    // is a file, the folder is read-only, or every numbered file name is a folder.
    const Case cases[] = {
        { "the presets folder is a file", [&]
            { folder.getParentDirectory().createDirectory();
              folder.replaceWithText ("not a folder"); },
            PresetFailure::folderIsAFile },
        { "a folder above it is a file", [&]
            { makersFolder.createDirectory();
              folder.getParentDirectory().replaceWithText ("not a folder"); },
            PresetFailure::folderNotCreated },
        { "the presets folder is read-only", [&]
            { folder.createDirectory();
              // Root ignores mode bits, so this case runs as an unprivileged user.
              chmod (folder.getFullPathName().toRawUTF8(), 0555); },
            PresetFailure::folderNotWritable,
            true },
        { "every file name the preset could take is a folder", [&]
            {
                for (int number = 1; number <= PresetManager::maximumFileNumber; ++number)
                    PresetManager::presetFileFor ("Tape Grief User", number).createDirectory();
            },
            PresetFailure::nameTakenByFolder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with no presets folder and Tape Grief current.
        makersFolder.deleteRecursively();
        manager.loadFactoryPreset (4);
        c.arrange();

        auto failure = PresetFailure::none;
        {
            std::optional<ScopedUnprivilegedUser> user;
            if (c.unprivileged)
            {
                ASSERT_TRUE (user.emplace().isActing());
            }

            EXPECT_FALSE (manager.saveCurrentAsUserPreset (&failure));
        }
        EXPECT_EQ (failure, c.failure);
        EXPECT_TRUE (manager.isCurrentFactoryPreset());
        EXPECT_EQ (manager.getCurrentName(), "Tape Grief");

        // No temporary file is left behind.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 0);
        // Write permission is restored, so the next case can remove the folder.
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    makersFolder.deleteRecursively();
    // Starts as diskFull so that the successful save must set it to none.
    auto failure = PresetFailure::diskFull;
    EXPECT_TRUE (manager.saveCurrentAsUserPreset (&failure));
    EXPECT_EQ (failure, PresetFailure::none);
}

// The volume runs out of room for one more file on one row and for more bytes on the other. Each
// is a small volume of its own laid over the presets folder in a child process, in a mount
// namespace of the child's own, so nothing else sees it and it goes when the child does; where
// volumes cannot be mounted (no root), the test is skipped.
TEST_F (UserPresetTest, AFullDiskIsToldWhetherItHasNoRoomForAnotherFileOrForMoreBytes)
{
    const auto folder = PresetManager::getPresetFolder();
    manager.loadFactoryPreset (4);
    // Writes the file the full-disk saves will then try to replace, and keeps its bytes to compare
    // with.
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    const auto file = manager.getCurrentUserPresetFile();
    juce::MemoryBlock earlier;
    ASSERT_TRUE (file.loadFileAsData (earlier));

    // The next save replaces that file with other values.
    manager.loadFactoryPreset (4);
    setParameterValue (tree, "memory", 1234.0f);

    constexpr int cannotMount = 77;
    // Options for a tmpfs: a small inode count, so that files run out first, or 64 KiB, so that
    // bytes run out first.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "no room for another file", "size=1m,nr_inodes=8", true },
        { "no room for more bytes", "size=64k", false },
    };

    for (const auto& [what, options, fillWithFiles] : cases)
    {
        SCOPED_TRACE (what);
        // The bindings are copied into named captures, because C++17 lambdas cannot capture
        // structured bindings.
        const auto status = exitStatusWithin (std::chrono::seconds (30), [&, options = options, fillWithFiles = fillWithFiles]
            {
                const auto path = folder.getFullPathName();
                // A mount namespace of the child's own. Making "/" recursively private stops the
                // tmpfs from propagating to the test process, and the mount needs root rights, so
                // its failure gives the skip status.
                if (unshare (CLONE_NEWNS) != 0
                    || mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || mount ("tmpfs", path.toRawUTF8(), "tmpfs", 0, options) != 0)
                    return cannotMount;

                // The new volume hides the old file, so the earlier bytes are written again onto
                // it.
                if (! file.replaceWithData (earlier.getData(), earlier.getSize()))
                    return 1;

                // Filled until the volume refuses: one file after another, or one file that grows.
                const auto filler = folder.getChildFile ("filler").getFullPathName();
                if (fillWithFiles)
                {
                    for (int i = 0; creat ((filler + juce::String (i)).toRawUTF8(), 0644) >= 0; ++i)
                    {
                    }
                }
                else
                {
                    const auto descriptor = creat (filler.toRawUTF8(), 0644);
                    const std::vector<char> block (4096, 'x');
                    while (write (descriptor, block.data(), block.size()) > 0)
                    {
                    }
                }

                // errno comes from the last failed creat or write, so this checks that the volume
                // stopped for lack of space and not for another reason.
                if (errno != ENOSPC)
                    return 2;

                auto failure = PresetFailure::none;
                // The save must fail; status 3 reports a save that got through.
                if (manager.saveCurrentAsUserPreset (&failure))
                    return 3;

                juce::MemoryBlock after;
                // The file must still hold the earlier bytes, so a failed save never leaves it
                // half written.
                if (! file.loadFileAsData (after) || after != earlier)
                    return 4;

                // Nothing is left behind, and the reason is the one the user is told.
                if (! folder.findChildFiles (juce::File::findFiles, false, ".brimvale-*").isEmpty())
                    return 5;

                // Any reason other than diskFull is returned as 10 plus its number, so the failed
                // check shows which one it was.
                return failure == PresetFailure::diskFull ? 0 : 10 + (int) failure; });

        // The child could not mount a volume, so the test is skipped rather than failed.
        if (status == cannotMount)
            GTEST_SKIP() << "a volume cannot be mounted here";

        // 3: saved; 4: the file changed; 5: a temporary file left; 10 and up: another reason.
        EXPECT_EQ (status, 0);
    }
}
