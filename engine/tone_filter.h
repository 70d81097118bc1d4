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
        if (! (first >= 0 && (std::size_t) first + 1 < colour.lp.size()))
            return Float4::of (process (first, x.lane (0), cutoffHz, weight), process (first + 1, x.lane (1), cutoffHz, weight), 0.0f, 0.0f);

        // The colour filter's result is finite already, so it needs no second guard.
        return colour.processPair ((std::size_t) first, finiteOrZero (x), cutoffHz, weight);
    }
} // namespace engine
