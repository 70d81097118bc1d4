#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Input and output peak levels with clip holds, written by the audio thread once per block and
// read by the editor's timer. Every value is its own atomic; nothing here waits.
struct LevelMeters
{
    void prepare (double newSampleRate);
    void reset();

    void update (const juce::AudioBuffer<float>& buffer,
        std::array<std::atomic<float>, 2>& levels,
        std::array<std::atomic<int>, 2>& holds);
    void updateInput (const juce::AudioBuffer<float>& buffer) { update (buffer, inputDb, inputClipHold); }
    void updateOutput (const juce::AudioBuffer<float>& buffer) { update (buffer, outputDb, outputClipHold); }

    float getInputLevelDb (int channel) const { return inputDb[index (channel)].load(); }
    float getOutputLevelDb (int channel) const { return outputDb[index (channel)].load(); }
    bool isInputClipping (int channel) const { return inputClipHold[index (channel)].load() > 0; }
    bool isOutputClipping (int channel) const { return outputClipHold[index (channel)].load() > 0; }

    static constexpr float floorDb = -100.0f;
    static constexpr float clipThreshold = 0.999f;

    double sampleRate = 44100.0;
    std::array<std::atomic<float>, 2> inputDb {};
    std::array<std::atomic<float>, 2> outputDb {};
    std::array<std::atomic<int>, 2> inputClipHold {};
    std::array<std::atomic<int>, 2> outputClipHold {};

private:
    static size_t index (int channel) { return channel <= 0 ? 0u : 1u; }
};
