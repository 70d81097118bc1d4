#pragma once

#include "engine/primitives.h"

#include <vector>

namespace engine
{
    // The colour shared by the tone filter and the feedback path: DC removal, a lift of the band
    // below a low corner by the weight amount, then a low-pass at the tone cutoff.
    struct ColourFilter
    {
        // dcCornerTerm is -2 pi times the DC corner in hertz, as the single-precision constant
        // the blocks use; the low corner never exceeds 0.45 of the sample rate.
        void prepare (double preparedSampleRate, int numChannels, float dcCornerTerm, float lowCornerHz, float maximumWeight);

        // The caller checks the channel against the prepared count.
        float process (std::size_t channel, float x, float cutoffHz, float weight) noexcept;

        double sampleRate = 44100.0;

        // Fixed for a sample rate, so worked out once in prepare rather than every sample.
        float dcCoefficient = 0.0f;
        float lowCoefficient = 0.0f;
        float weightCeiling = 0.0f;
        LastResultCache cutoffCoefficient;

        std::vector<float> lp;
        std::vector<float> low;
        std::vector<float> lastIn;
        std::vector<float> dc;
    };
} // namespace engine
