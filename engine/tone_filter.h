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

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x, float cutoffHz, float weight) noexcept;

        double sampleRate = 44100.0;
        ColourFilter colour;
    };

    inline float ToneFilter::process (int channel, float x, float cutoffHz, float weight) noexcept
    {
        if (! isValidChannel (channel, colour.lp.size()))
            return x;

        return finiteOrZero (colour.process ((std::size_t) channel, finiteOrZero (x), cutoffHz, weight));
    }

    inline Float4 ToneFilter::processPair (int first, Float4 x, float cutoffHz, float weight) noexcept
    {
        const auto left = process (first, x.lane (0), cutoffHz, weight);
        const auto right = process (first + 1, x.lane (1), cutoffHz, weight);
        return Float4::of (left, right, 0.0f, 0.0f);
    }
} // namespace engine
