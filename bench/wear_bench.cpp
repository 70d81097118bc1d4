#include "engine/degrader.h"
#include "engine/dropout_gain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    // One audio block of the wear stage (degrader, then drop-out gain) on a stereo pair, as the
    // frame's inner loop runs it: argument 0 steps each channel on its own, 1 the pair side by side.
    void wearStereoBlock (benchmark::State& state)
    {
        const auto sideBySide = state.range (0) != 0;
        engine::Degrader degrader;
        engine::DropoutGain dropout;
        degrader.prepare (2);
        dropout.prepare (2);

        std::vector<float> input (2 * (std::size_t) blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                input[(std::size_t) (2 * i + ch)] = 0.5f * std::sin (6.2831855f * (220.0f + 3.0f * (float) ch) * (float) i / (float) sampleRate);

        // Knob changes between blocks, as when a host automates them.
        auto erosion = 0.55f;
        for (auto _ : state)
        {
            erosion = erosion > 0.9f ? 0.1f : erosion + 0.01f;
            const auto instability = 0.7f;
            auto sum = 0.0f;
            if (sideBySide)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = engine::Float4::loadTwo (input.data() + 2 * i);
                    const auto y = dropout.processPair (0, degrader.processPair (0, x, erosion, instability), instability);
                    sum += y.lane (0) + y.lane (1);
                }
            }
            else
            {
                for (int i = 0; i < blockSize; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        sum += dropout.process (ch, degrader.process (ch, input[(std::size_t) (2 * i + ch)], erosion, instability), instability);
            }
            benchmark::DoNotOptimize (sum);
        }
        state.SetItemsProcessed (state.iterations() * blockSize * 2);
    }
} // namespace

BENCHMARK (wearStereoBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
