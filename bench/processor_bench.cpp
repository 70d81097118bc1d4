#include "core/processor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    // The whole chain as a host runs it: 48 kHz stereo, 512-sample blocks. The counter
    // "realtime" is how many times faster than real time one core runs it.
    void processorStereoBlock (benchmark::State& state)
    {
        VelloranAudioProcessor processor;
        processor.setCurrentProgram ((int) state.range (0));
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> input (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, 0.5f * std::sin (6.2831855f * 220.0f * (float) i / (float) sampleRate + (float) ch));

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    }
} // namespace

BENCHMARK (processorStereoBlock)->Arg (0)->Arg (5)->Unit (benchmark::kMicrosecond);
