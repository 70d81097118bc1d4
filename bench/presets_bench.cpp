#include "core/processor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
    // Runs with HOME set to a folder of its own, so a benchmark never touches the user's presets.
    class TemporaryHome
    {
    public:
        TemporaryHome()
        {
            const auto* previous = std::getenv ("HOME");
            hadHome = previous != nullptr;
            if (hadHome)
                oldHome = previous;

            setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
            folder.getFile().createDirectory();
        }

        ~TemporaryHome()
        {
            folder.getFile().deleteRecursively();

            if (hadHome)
                setenv ("HOME", oldHome.c_str(), 1);
            else
                unsetenv ("HOME");
        }

    private:
        juce::TemporaryFile folder;
        std::string oldHome;
        bool hadHome = false;
    };

    enum class Shape
    {
        plain, // parameter entries, another preset's name
        sameNameDamaged, // the slowest shape, the preset's own name, its last closing tag missing
        slowest, // the slowest shape, another preset's name
        longRootStart // another preset's name, then a description of character references
    };

    // A preset file of the largest size read (1 MiB) holding the given name. The slowest shape
    // nests elements as deep as a document may go, then holds CDATA sections up to the size. The
    // plain and the slowest are presets the loader takes; the damaged one lacks its last closing
    // tag, which a reader sees only at the very end. The long root's start tag runs past any part
    // of a file read on its own, and the loader refuses its references for the time they would
    // take.
    std::string presetFileOfLargestSize (Shape shape, const juce::String& presetName)
    {
        constexpr size_t size = 1 << 20;
        constexpr int depth = 30; // below the root and its "Parameters"

        std::string head = "<VelloranPreset presetName=\"" + presetName.toStdString() + "\"><Parameters>";
        std::string tail = "</Parameters>" + std::string (shape == Shape::sameNameDamaged ? "" : "</VelloranPreset>");
        std::string entry = "<Parameter id=\"memory\" value=\"260.0\"/>";

        if (shape == Shape::longRootStart)
        {
            head = "<VelloranPreset presetName=\"" + presetName.toStdString() + "\" description=\"";
            tail = "\"/>";
            entry = "&#1114111;";
        }
        else if (shape != Shape::plain)
        {
            for (int level = 0; level < depth; ++level)
            {
                head += "<x>";
                tail = "</x>" + tail;
            }
            entry = "<![CDATA[x]]>";
        }

        auto text = head;
        while (text.size() + entry.size() + tail.size() <= size)
            text += entry;

        return text + tail;
    }

    // One save of a factory preset while the first files its name could take are already there,
    // each 1 MiB of one shape (Shape, the first argument), so the save lands on the next one. The
    // second argument is the number of files in the way.
    void saveAmongCollidingFiles (benchmark::State& state)
    {
        const TemporaryHome home;
        VelloranAudioProcessor processor;
        auto& presets = processor.presetManager;
        presets.loadFactoryPreset (4);

        const auto name = presets.getCurrentName() + " User";
        const auto shape = (Shape) state.range (0);
        const auto count = (int) state.range (1);
        const auto folder = PresetManager::getPresetFolder();
        folder.createDirectory();

        for (int number = 1; number <= count; ++number)
        {
            const auto text = presetFileOfLargestSize (shape, shape == Shape::sameNameDamaged ? name : "Other " + juce::String (number));
            PresetManager::presetFileFor (name, number).replaceWithData (text.data(), text.size());
        }

        // With every file the name could take in the way, the save looks at all of them and fails.
        const auto saved = count < PresetManager::maximumFileNumber ? PresetManager::presetFileFor (name, count + 1) : juce::File();

        for (auto _ : state)
        {
            presets.loadFactoryPreset (4);
            if (presets.saveCurrentAsUserPreset() != (saved != juce::File()) || (saved != juce::File() && presets.getCurrentUserPresetFile() != saved))
            {
                state.SkipWithError ("the save did not land on the next free file");
                break;
            }

            state.PauseTiming();
            saved.deleteFile();
            juce::StringPool::getGlobalPool().garbageCollect();
            state.ResumeTiming();
        }

        const char* const labels[] = { "plain, other names", "slowest, its own name, damaged", "slowest, other names", "long root start, other names" };
        state.SetLabel (labels[(int) shape]);
    }
} // namespace

BENCHMARK (saveAmongCollidingFiles)->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 100 } })->Unit (benchmark::kMillisecond);
