#include "core/processor.h"
#include "tests/support/state_block.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK (safeToParse)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreState)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreLargestState)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 3, 0 })->Args ({ 0, 1 })->Args ({ 3, 1 })->Unit (benchmark::kMicrosecond);
