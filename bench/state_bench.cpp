#include "core/processor.h"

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
} // namespace

BENCHMARK (safeToParse)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreState)->Unit (benchmark::kMicrosecond);
