#include "core/processor.h"
#include "tests/support/state_block.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    // The check every outside document passes before parsing, on a real saved state and on a
    // preset-sized text of the largest size read (1 MiB). The counter is bytes per second.
    void safeToParse (benchmark::State& state)
    {
        juce::String text;
        if (state.range (0) == 0)
        {
            VelloranAudioProcessor processor;
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        }
        else
        {
            juce::String entries;
            while (entries.length() < (1 << 20) - 64)
                entries << "<Parameter id=\"memory\" value=\"260.0\"/><!-- a &amp; b -->";
            text = "<VelloranPreset><Parameters>" + entries + "</Parameters></VelloranPreset>";
        }

        for (auto _ : state)
            benchmark::DoNotOptimize (isSafeToParse (text));

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }

    // A host restoring a project: the whole saved state read back, check included.
    void restoreState (benchmark::State& state)
    {
        VelloranAudioProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        for (auto _ : state)
            processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // A host handing in the largest state read (1 MiB of text) made of one kind of entry over and
    // over: parameter entries whose value is "nan", the same with a finite value, elements the
    // state does not know, or "nan" entries each followed by such an element. The second argument
    // 1 makes the text 13 MiB, which is refused unread.
    void restoreLargestState (benchmark::State& state)
    {
        const char* const entries[] = { "<PARAM id=\"mix\" value=\"nan\"/>", "<PARAM id=\"mix\" value=\"50\"/>", "<x/>", "<PARAM id=\"mix\" value=\"nan\"/><x/>" };
        const std::string entry = entries[state.range (0)];
        const auto size = state.range (1) == 0 ? (size_t) 1 << 20 : (size_t) 13 << 20;

        const std::string head = "<VelloranState activeABSlot=\"A\"><PARAMETERS>", tail = "</PARAMETERS></VelloranState>";
        auto text = head;
        while (text.size() + entry.size() + tail.size() <= size)
            text += entry;
        text += tail;

        const auto block = stateBlockAround (text);
        VelloranAudioProcessor processor;
        for (auto _ : state)
            processor.setStateInformation (block.getData(), (int) block.getSize());

        if (text.size() <= (size_t) maximumStateTextBytes)
            state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }

    // Four letters counting down from "zzzz": names that are all different and each sorts before
    // the one before it, so every name JUCE's global string pool takes goes in at the front.
    std::string descendingName (size_t index)
    {
        auto number = 26 * 26 * 26 * 26 - 1 - index;
        std::string name (4, 'a');
        for (auto position = name.rbegin(); position != name.rend(); ++position, number /= 26)
            *position += (char) (number % 26);
        return name;
    }

    std::string attributeNamed (size_t index)
    {
        return " " + descendingName (index) + "=\"1\"";
    }

    std::string elementNamed (size_t index)
    {
        return "<" + descendingName (index) + "/>";
    }

    // An element with as many attributes as fit among the names a document may use.
    std::string manyAttributes()
    {
        std::string entry = "<x";
        for (size_t i = 0; i < 250; ++i)
            entry += attributeNamed (i);
        return entry + "/>";
    }

    // Elements nested 31 deep inside the root: as deep as the check lets a document go.
    std::string nestedToTheLimit()
    {
        std::string entry;
        for (int level = 0; level < 31; ++level)
            entry += "<x>";
        for (int level = 0; level < 31; ++level)
            entry += "</x>";
        return entry;
    }

    // A head, one entry over and over (the same one, or a numbered one where it has a function),
    // and a tail, up to the largest state read or to the number of entries given.
    struct WorstShape
    {
        const char* name;
        std::string head, entry, tail;
        std::string (*numberedEntry) (size_t) = nullptr;
        size_t entries = std::numeric_limits<size_t>::max();
    };

    // Hostile or unlucky states, each either refused by the check or loaded.
    const std::vector<WorstShape>& worstShapes()
    {
        static const std::string root = "<VelloranState activeABSlot=\"A\">", end = "</VelloranState>";
        static const std::string parameters = root + "<PARAMETERS visualsEnabled=\"", deep = root + nestedToTheLimit().substr (0, 31 * 3) + "</";
        static const std::vector<WorstShape> shapes = {
            { "ampersands without a semicolon", root, "&", end },
            { "ampersands, one semicolon at the end", root, "&a", ";" + end },
            { "unknown entities in text", root, "&<x/>;", end },
            { "unknown entities in an attribute", parameters, "&<a><b/></a>;", "\"/>" + end },
            { "valid entities in text", root, "&amp;&lt;&gt;&quot;&apos;&#10;&#x1F3B8;", end },
            { "valid entities in an attribute", parameters, "a&amp;&#233;", "\"/>" + end },
            { "valid entities in an attribute, as many as read", parameters, "&#27700;", "\"/>" + end, nullptr, 2000 },
            { "attributes with different names", "<VelloranState", "", " activeABSlot=\"B\"/>", attributeNamed },
            { "many attributes on every element", root, manyAttributes(), end },
            { "one long attribute value", parameters, "0", "\"/>" + end },
            { "siblings with different names", root, "", end, elementNamed },
            { "siblings", root, "<x/>", end },
            { "siblings, as many as read", root, "<x/>", end, nullptr, (size_t) maximumElementCount - 1 },
            { "siblings of parameters, as many as read", root + "<PARAMETERS>", "<x/>", "</PARAMETERS>" + end, nullptr, (size_t) maximumElementCount - 2 },
            { "nesting to the limit, over and over", root, nestedToTheLimit(), end },
            { "nesting to the limit, as many elements as read", root, nestedToTheLimit(), end, nullptr, (size_t) (maximumElementCount - 1) / 31 },
            { "nesting past the limit", root, "<x>", end },
            { "closing tag without its end, deep down", deep, "x", "" },
            { "comments", root, "<!---->", end },
            { "comments between text", root, "x<!---->", end },
            { "CDATA sections", root, "<![CDATA[x]]>", end },
            { "unfinished CDATA section", root + "<![CDATA[", "]>", "" },
            { "processing instructions", root, "<?p?>", "<x/>" + end },
            { "long text", root, "x\r\n", end },
        };
        return shapes;
    }

    std::string worstShapeText (const WorstShape& shape)
    {
        const auto size = (size_t) maximumStateTextBytes;
        auto text = shape.head;

        for (size_t i = 0; i < shape.entries; ++i)
        {
            const auto entry = shape.numberedEntry != nullptr ? shape.numberedEntry (i) : shape.entry;
            if (text.size() + entry.size() + shape.tail.size() > size)
                break;

            text += entry;
        }

        return text + shape.tail;
    }

    // Every shape restored through the processor, as a host restores a project. The string pool
    // is emptied of the names a run left behind, so each run pays for its names again.
    void restoreWorstShape (benchmark::State& state)
    {
        const auto& shape = worstShapes()[(size_t) state.range (0)];
        const auto text = worstShapeText (shape);
        const auto block = stateBlockAround (text);
        VelloranAudioProcessor processor;

        for (auto _ : state)
        {
            processor.setStateInformation (block.getData(), (int) block.getSize());

            state.PauseTiming();
            juce::StringPool::getGlobalPool().garbageCollect();
            state.ResumeTiming();
        }

        state.SetLabel (shape.name);
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }
} // namespace

BENCHMARK (safeToParse)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreState)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreLargestState)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 3, 0 })->Args ({ 0, 1 })->Args ({ 3, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreWorstShape)->DenseRange (0, 23)->Unit (benchmark::kMillisecond);
