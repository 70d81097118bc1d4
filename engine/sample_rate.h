#pragma once

#include <cmath>

namespace engine
{
    // Hosts announce rates from 8 kHz to 384 kHz, but a broken host or a test may hand over 0, a
    // negative rate, NaN or infinity. Every block passes its rate through here once, in prepare,
    // so that line lengths, window periods and filter coefficients always come from a usable rate.
    constexpr double lowestSampleRate = 8000.0;
    constexpr double highestSampleRate = 384000.0;
    constexpr double fallbackSampleRate = 44100.0;

    inline double usableSampleRate (double sampleRate) noexcept
    {
        if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return fallbackSampleRate;
        if (sampleRate < lowestSampleRate)
            return lowestSampleRate;
        return sampleRate < highestSampleRate ? sampleRate : highestSampleRate;
    }

    // A negative channel count prepares no channels.
    inline int usableChannelCount (int numChannels) noexcept
    {
        return numChannels > 0 ? numChannels : 0;
    }
} // namespace engine
