/*
 * Prepares the colour filter for a sample rate, fixing its coefficients and giving each channel
 * zeroed filter state.
 */
#include "engine/colour_filter.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void ColourFilter::prepare (double preparedSampleRate, int numChannels, float dcCornerHz, float lowCornerHz, float maximumWeight)
    {
        sampleRate = preparedSampleRate;
        const auto sr = (float) sampleRate;
        dcCoefficient = onePoleCoefficient (dcCornerHz, sr);
        // Caps the low corner at 0.45 of the rate: at 44100 Hz a 30000 Hz corner becomes 19845 Hz.
        lowCoefficient = onePoleCoefficient (std::min ((float) (0.45 * sampleRate), lowCornerHz), sr);
        weightCeiling = maximumWeight;
        cutoffCoefficient = {};

        // A negative channel count leaves no state at all.
        const auto channels = (std::size_t) (numChannels > 0 ? numChannels : 0);
        lp.assign (channels, 0.0f);
        low.assign (channels, 0.0f);
        lastIn.assign (channels, 0.0f);
        dc.assign (channels, 0.0f);
    }
} // namespace engine
