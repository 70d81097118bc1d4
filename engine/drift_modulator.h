#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace engine
{
    // Tape-like pitch drift: replaces the signal with a copy delayed by about 8 ms, the delay
    // wandering with a slow wow oscillator, a faster flutter oscillator and a random walk.
    // Runs a whole buffer in place; the output holds no dry part.
    struct DriftModulator
    {
        void prepare (double newSampleRate, int numChannels);
        void setTargets (float newWow, float newFlutter, float newDrift) noexcept;
        // Pairs of channels run side by side in the lanes of one register; a last odd channel
        // runs alone.
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        // Every channel and sample on its own, without lanes: bit for bit what process gives, only
        // slower.
        void processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept;

        double sampleRate = 44100.0;
        int bufferLength = 0;
        std::vector<std::vector<float>> buffers;
        std::vector<int> writePos;
        std::vector<float> wowPhase;
        std::vector<float> flutterPhase;
        std::vector<float> walk;
        std::vector<std::uint32_t> rng;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wow;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> flutter;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drift;

    private:
        struct Settings;

        void processBuffer (juce::AudioBuffer<float>& buffer, bool inPairs) noexcept;

        // The arithmetic of one channel (float) or of the pair from channel ch on (Float4), over the
        // stretch of samples from start on of the channels that channels points to.
        template <typename T>
        void run (std::size_t ch, float* const* channels, int start, const Settings& settings) noexcept;
    };
} // namespace engine
