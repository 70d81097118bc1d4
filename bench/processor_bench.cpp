#include "core/processor.h"
#include "music_signal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    juce::AudioBuffer<float> musicBlock (long start, int numChannels = 2)
    {
        juce::AudioBuffer<float> block (numChannels, blockSize);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, musicSample (ch, start + i, sampleRate));
        return block;
    }

    void reportRealtime (benchmark::State& state)
    {
        const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    }

    // The whole chain as a host runs it: 48 kHz stereo, 512-sample blocks. The counter
    // "realtime" is how many times faster than real time one core runs it.
    void processorStereoBlock (benchmark::State& state)
    {
        VelloranAudioProcessor processor;
        processor.setCurrentProgram ((int) state.range (0));
        processor.prepareToPlay (sampleRate, blockSize);

        const auto input = musicBlock (0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportRealtime (state);
    }

    // The engine alone, without the parameter reads, meters and waveform ring around it, on a
    // stereo pair or on a mono track (one channel without a partner to share its lanes).
    void runEngine (benchmark::State& state, int numChannels)
    {
        VelloranAudioProcessor source;
        source.setCurrentProgram ((int) state.range (0));
        const auto snapshot = readParameterSnapshot (source.parameterTree);

        engine::Engine chain;
        chain.prepare (sampleRate, numChannels, blockSize, snapshot);

        const auto input = musicBlock (0, numChannels);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            benchmark::DoNotOptimize (chain.process (buffer, numChannels, numChannels, snapshot));
        }
        reportRealtime (state);
    }

    void engineStereoBlock (benchmark::State& state) { runEngine (state, 2); }
    void engineMonoBlock (benchmark::State& state) { runEngine (state, 1); }

    // Every block of four seconds of music timed on its own, with Quarrow, Erase, Collapse and
    // the mode moved halfway. "mean_us" is the mean block time; "worst_us" the slowest block
    // after the first, taken from the run where it was lowest, so a run the system interrupted
    // does not count against the engine (a slow block the engine itself causes recurs in every
    // run).
    void blockTimesPerProgram (benchmark::State& state)
    {
        const auto program = (int) state.range (0);
        constexpr long totalSamples = (long) (4.0 * sampleRate);
        constexpr long moveAt = totalSamples / 2;

        double sumMicroseconds = 0.0;
        long blocks = 0;
        auto lowestWorst = std::numeric_limits<double>::infinity();

        for (auto _ : state)
        {
            state.PauseTiming();
            VelloranAudioProcessor processor;
            processor.setCurrentProgram (program);
            processor.prepareToPlay (sampleRate, blockSize);
            juce::MidiBuffer midi;
            auto worst = 0.0;
            state.ResumeTiming();

            for (long start = 0; start < totalSamples; start += blockSize)
            {
                state.PauseTiming();
                if (start <= moveAt && moveAt < start + blockSize)
                {
                    auto& tree = processor.parameterTree;
                    setParameterValue (tree, ParameterIds::quarrow, 100.0f - getParameterValue (tree, ParameterIds::quarrow));
                    setParameterValue (tree, ParameterIds::erase, 90.0f);
                    setParameterValue (tree, ParameterIds::collapse, 15.0f);
                    setParameterValue (tree, ParameterIds::mode, (float) ((program + 3) % 6));
                }
                auto buffer = musicBlock (start);
                state.ResumeTiming();

                const auto begin = std::chrono::steady_clock::now();
                processor.processBlock (buffer, midi);
                const auto elapsed = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - begin).count();

                sumMicroseconds += elapsed;
                ++blocks;
                if (start > 0)
                    worst = std::max (worst, elapsed);
            }

            lowestWorst = std::min (lowestWorst, worst);
        }

        const auto mean = sumMicroseconds / (double) std::max (1L, blocks);
        state.counters["mean_us"] = mean;
        state.counters["worst_us"] = lowestWorst;
        state.counters["worst_to_mean"] = lowestWorst / mean;
    }
} // namespace

BENCHMARK (processorStereoBlock)->Arg (0)->Arg (5)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineStereoBlock)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineMonoBlock)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (blockTimesPerProgram)->DenseRange (0, 8)->Iterations (5)->Unit (benchmark::kMillisecond);
