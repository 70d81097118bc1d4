#pragma once

#include "engine/primitives.h"

#include <vector>

namespace engine
{
    // Colour of the wet chain: removes DC at 42 Hz, lifts the band below 260 Hz by the weight
    // amount and low-passes at the tone cutoff.
    struct ToneFilter
    {
        void prepare (double newSampleRate, int numChannels);

        // A channel that was not prepared passes x unchanged.
        float process (int channel, float x, float cutoffHz, float weight) noexcept;

        double sampleRate = 44100.0;

        // Fixed for a sample rate, so worked out once in prepare rather than every sample.
        float dcCoefficient = 0.0f;
        float lowCoefficient = 0.0f;
        LastResultCache cutoffCoefficient;
        std::vector<float> lp;
        std::vector<float> low;
        std::vector<float> lastIn;
        std::vector<float> dc;
    };
} // namespace engine
