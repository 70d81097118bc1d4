#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace engine
{
    // First block of the wet path: smoothed input gain, DC removal and a gentle saturation.
    // Runs a whole buffer in place.
    struct InputStage
    {
        void prepare (double newSampleRate, int numChannels);
        void setGainDb (float dB) noexcept;
        // Pairs of channels run side by side in the lanes of one register; a last odd channel
        // runs alone.
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        // Every channel and sample on its own, without lanes: bit for bit what process gives, only
        // slower.
        void processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept;

        double sampleRate = 44100.0;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 1.0f };
        std::vector<float> lastIn;
        std::vector<float> dc;

    private:
        void run (juce::AudioBuffer<float>& buffer, bool inPairs) noexcept;
    };
} // namespace engine
