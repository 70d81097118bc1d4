#pragma once

#include "engine/primitives.h"

#include <vector>

namespace engine
{
    // Conditions the chain's final sample for the loop: DC removal at 38 Hz, a weight lift below
    // 180 Hz, the tone low-pass and a soft clip, then the feedback amount (never above 0.98). The
    // result is held until the memory delay picks it up at the next sample frame.
    struct FeedbackConditioner
    {
        void prepare (double newSampleRate, int numChannels);

        // The held sample of a channel; 0 for a channel that was not prepared.
        float get (int channel) const noexcept;

        // Conditions y and holds it. A channel that was not prepared is ignored.
        void process (int channel, float y, float gain, float cutoffHz, float weight) noexcept;

        double sampleRate = 44100.0;

        // Fixed for a sample rate, so worked out once in prepare rather than every sample.
        float dcCoefficient = 0.0f;
        float lowCoefficient = 0.0f;
        LastResultCache cutoffCoefficient;
        std::vector<float> stored;
        std::vector<float> lastIn;
        std::vector<float> dc;
        std::vector<float> lp;
        std::vector<float> low;
    };
} // namespace engine
