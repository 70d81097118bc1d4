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

        // A channel that was not prepared passes x unchanged. The colour filter's result is finite
        // already, so it needs no second guard.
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

        return colour.process ((std::size_t) channel, finiteOrZero (x), cutoffHz, weight);
    }

    inline Float4 ToneFilter::processPair (int first, Float4 x, float cutoffHz, float weight) noexcept
    {
        if (! isValidPair (first, colour.lp.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, cutoffHz, weight); });

        return colour.process ((std::size_t) first, keepTwo (finiteOrZero (x)), cutoffHz, weight);
    }
} // namespace engine
