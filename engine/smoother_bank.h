#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The engine's per-sample targets, each ramping linearly towards the value set once per block.
struct SmootherBank
{
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Ramp times are double seconds: a float literal would change the step count.
    void reset (double sampleRate)
    {
        memoryMs.reset (sampleRate, 0.160);
        memoryLevel.reset (sampleRate, 0.080);
        feedback.reset (sampleRate, 0.050);
        toneHz.reset (sampleRate, 0.040);
        scatter.reset (sampleRate, 0.080);
        scatterJitter.reset (sampleRate, 0.080);
        erosion.reset (sampleRate, 0.080);
        instability.reset (sampleRate, 0.080);
        weight.reset (sampleRate, 0.080);
        diffusion.reset (sampleRate, 0.080);
        decaySeconds.reset (sampleRate, 0.160);
        active.reset (sampleRate, 0.025);
    }

    Smoother memoryMs;
    Smoother memoryLevel;
    Smoother feedback;
    Smoother toneHz;
    Smoother scatter;
    Smoother scatterJitter;
    Smoother erosion;
    Smoother instability;
    Smoother weight;
    Smoother diffusion;
    Smoother decaySeconds;
    Smoother active;
};
