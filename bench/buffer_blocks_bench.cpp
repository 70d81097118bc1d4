/*
 * Times each of five engine blocks that process a whole buffer at once, on 48 kHz stereo blocks of
 * 512 samples. Each benchmark prepares its own block, sets fixed targets where the block takes
 * any, and hands runOnMusic a lambda that processes the working buffer. runOnMusic restores the
 * same music into that buffer before every timed call, so each iteration starts from identical
 * input rather than from the previous output. Throughput is reported as samples, counting both
 * channels.
 */
#include "engine/bias_saturator.h"
#include "engine/drift_modulator.h"
#include "engine/dry_wet_mixer.h"
#include "engine/input_stage.h"
#include "engine/soft_clipper.h"

#include "music_signal.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr double sampleRate = 48000.0;

    // The blocks that run a whole buffer before and after the per-sample chain, one at a time on
    // a stereo block of music (the same block again and again, loud enough to reach the curves).
    juce::AudioBuffer<float> musicBlock()
    {
        // Starting at sample 6000 (0.125 s in at 48 kHz) takes the block from inside the decaying
        // plucks rather than at the start of the signal.
        juce::AudioBuffer<float> block (numChannels, blockSize);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 2.0f * musicSample (ch, 6000 + i, sampleRate));
        return block;
    }

    template <typename Run>
    void runOnMusic (benchmark::State& state, Run&& run)
    {
        const auto input = musicBlock();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        for (auto _ : state)
        {
            // The buffer is restored inside the timed loop, so the copy's cost is part of every
            // measurement; without it each pass would process the output of the one before.
            buffer.makeCopyOf (input, true);
            run (buffer);
            // Keeps the processed samples observable so the compiler cannot drop the work.
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        // One item is one sample of one channel: 512 × 2 = 1024 items per iteration.
        state.SetItemsProcessed (state.iterations() * blockSize * numChannels);
    }

    void driftModulatorStereoBlock (benchmark::State& state)
    {
        engine::DriftModulator drift;
        drift.prepare (sampleRate, numChannels);
        drift.setTargets (0.4f, 0.3f, 0.5f);
        runOnMusic (state, [&] (juce::AudioBuffer<float>& buffer)
            { drift.process (buffer); });
    }

    void inputStageStereoBlock (benchmark::State& state)
    {
        engine::InputStage stage;
        stage.prepare (sampleRate, numChannels);
        stage.setGainDb (3.0f);
        runOnMusic (state, [&] (juce::AudioBuffer<float>& buffer)
            { stage.process (buffer); });
    }

    void biasSaturatorStereoBlock (benchmark::State& state)
    {
        engine::BiasSaturator saturator;
        saturator.prepare (sampleRate);
        saturator.setTargets (0.5f, 0.4f, 1);
        runOnMusic (state, [&] (juce::AudioBuffer<float>& buffer)
            { saturator.process (buffer); });
    }

    void softClipperStereoBlock (benchmark::State& state)
    {
        engine::SoftClipper clipper;
        clipper.prepare (sampleRate);
        runOnMusic (state, [&] (juce::AudioBuffer<float>& buffer)
            { clipper.process (buffer); });
    }

    void dryWetMixerStereoBlock (benchmark::State& state)
    {
        engine::DryWetMixer mixer;
        mixer.prepare (sampleRate);
        mixer.setTargets (60.0f, -1.0f);
        // The dry block stays fixed outside the loop while the same buffer is passed as both the
        // wet input and the output, so the mixer writes its result in place.
        const auto dry = musicBlock();
        runOnMusic (state, [&] (juce::AudioBuffer<float>& buffer)
            { mixer.process (dry, buffer, buffer); });
    }
} // namespace

BENCHMARK (driftModulatorStereoBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (inputStageStereoBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (biasSaturatorStereoBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (softClipperStereoBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (dryWetMixerStereoBlock)->Unit (benchmark::kMicrosecond);
