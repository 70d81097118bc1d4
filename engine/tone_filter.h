#pragma once

#include "engine/colour_filter.h"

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
        ColourFilter colour;
    };

    inline float ToneFilter::process (int channel, float x, float cutoffHz, float weight) noexcept
    {
        if (! isValidChannel (channel, colour.lp.size()))
            return x;

        return finiteOrZero (colour.process ((std::size_t) channel, finiteOrZero (x), cutoffHz, weight));
    }
} // namespace engine
