#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{
    // Drives the signal into a biased tanh curve, normalised so the drive changes colour rather
    // than level. The bias is removed again, so silence stays silence. Runs a whole buffer in place.
    struct BiasSaturator
    {
        void prepare (double sampleRate);
        void setTargets (float quarrow, float weight, int oversample) noexcept;
        // Four samples of a channel at a time in the lanes of one register.
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        // Every channel and sample on its own, without lanes: bit for bit what process gives, only
        // slower.
        void processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept;

        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive { 1.08f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bias { 0.0f };

    private:
        void run (juce::AudioBuffer<float>& buffer, bool inLanes) noexcept;
    };
} // namespace engine
