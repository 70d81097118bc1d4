/*
 * Times one 512-sample stereo block through the memory delay and then the scatter taps, once with
 * one scalar call per channel and once with a single paired Float4 call. The scatter output of
 * each sample, halved, is fed back into the memory delay on the next sample. memory.advance() runs
 * once per sample, after both channels. Each iteration counts both channels' samples as items.
 */
#include "engine/memory_delay.h"
#include "engine/scatter_taps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    // The memory delay feeding the scatter taps for one stereo block, as the frame runs them:
    // argument 0 steps the channels one at a time, 1 as a pair side by side.
    void memoryAndScatterStereoBlock (benchmark::State& state)
    {
        // Set by the registration at the bottom: 0 takes the per-channel path, 1 the paired path.
        const auto sideBySide = state.range (0) != 0;

        engine::MemoryDelay memory;
        memory.prepare (sampleRate, 2);
        engine::ScatterTaps scatter;
        scatter.prepare (sampleRate, 2);

        std::vector<float> left ((std::size_t) blockSize), right ((std::size_t) blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            left[(std::size_t) i] = 0.5f * std::sin (6.2831855f * 220.0f * (float) i / (float) sampleRate);
            right[(std::size_t) i] = 0.4f * std::sin (6.2831855f * 330.0f * (float) i / (float) sampleRate);
        }

        const auto level = 0.7f;
        auto feedback = engine::Float4::broadcast (0.0f);
        for (auto _ : state)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // Targets are set on every sample inside the timed loop, so their cost is part of
                // the measurement.
                memory.setTargets (420.0f, level);
                const auto in = engine::Float4::of (left[(std::size_t) i], right[(std::size_t) i], 0.0f, 0.0f);
                if (sideBySide)
                {
                    // Lanes 0 and 1 carry left and right; lanes 2 and 3 stay zero on both paths.
                    feedback = scatter.processPair (0, memory.processPair (0, in, feedback), 0.6f, 0.5f, level);
                }
                else
                {
                    const auto l = scatter.process (0, memory.process (0, in.lane (0), feedback.lane (0)), 0.6f, 0.5f, level);
                    const auto r = scatter.process (1, memory.process (1, in.lane (1), feedback.lane (1)), 0.6f, 0.5f, level);
                    feedback = engine::Float4::of (l, r, 0.0f, 0.0f);
                }
                // The taps are halved here before they become the next sample's feedback input.
                feedback = engine::Float4::broadcast (0.5f) * feedback;
                memory.advance();
            }
            benchmark::DoNotOptimize (feedback);
        }
        // Two channels per sample, so each iteration adds 1024 items.
        state.SetItemsProcessed (state.iterations() * blockSize * 2);
    }
} // namespace

BENCHMARK (memoryAndScatterStereoBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
