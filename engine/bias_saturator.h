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
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive { 1.08f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bias { 0.0f };
    };
} // namespace engine
