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
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        double sampleRate = 44100.0;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 1.0f };
        std::vector<float> lastIn;
        std::vector<float> dc;
    };
} // namespace engine
