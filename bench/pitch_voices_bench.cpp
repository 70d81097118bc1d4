#include "engine/pitch_voices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr double sampleRate = 48000.0;

    // One audio block of the frame's inner loop, with the knob values held for the block: every
    // sample frame runs each channel once (argument 0) or both channels side by side, as the engine
    // runs a pair (argument 1).
    void pitchVoicesStereoBlock (benchmark::State& state)
    {
        const auto asPair = state.range (0) != 0;
        engine::PitchVoices voices;
        voices.prepare (sampleRate, numChannels);

        std::vector<float> input ((std::size_t) blockSize);
        for (int i = 0; i < blockSize; ++i)
            input[(std::size_t) i] = 0.5f * std::sin (6.2831855f * 220.0f * (float) i / (float) sampleRate);

        // Knob changes between blocks, as when a host automates them.
        auto quarrow = 0.72f;
        for (auto _ : state)
        {
            quarrow = quarrow > 0.9f ? 0.1f : quarrow + 0.01f;
            voices.setTargets (quarrow, 0.4f, 0.55f, 0.3f, 0.37f, 0.46f, 0.6f, 2);
            auto sum = engine::Float4::broadcast (0.0f);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = input[(std::size_t) i];
                if (asPair)
                    sum = sum + voices.processPair (0, engine::Float4::of (x, x, 0.0f, 0.0f));
                else
                    sum = sum + engine::Float4::of (voices.process (0, x), voices.process (1, x), 0.0f, 0.0f);
            }
            benchmark::DoNotOptimize (sum);
        }
        state.SetItemsProcessed (state.iterations() * blockSize * numChannels);
    }
} // namespace

BENCHMARK (pitchVoicesStereoBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
