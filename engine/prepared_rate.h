#pragma once

#include <cmath>

namespace engine
{
    // A block sizes its lines and ramps from the rate it is prepared with, so a host that passes
    // nonsense (0, a negative rate, NaN, infinity or an absurd figure) must not reach that
    // arithmetic. Such a rate falls back to the pre-prepare default; finite rates are kept within
    // a range far wider than any audio device offers.
    constexpr double fallbackSampleRate = 44100.0;
    constexpr double lowestSampleRate = 1000.0;
    constexpr double highestSampleRate = 768000.0;

    inline double usableSampleRate (double sampleRate) noexcept
    {
        if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return fallbackSampleRate;
        if (sampleRate < lowestSampleRate)
            return lowestSampleRate;
        return sampleRate < highestSampleRate ? sampleRate : highestSampleRate;
    }

    // A negative channel count from a confused caller prepares no channels.
    inline int usableChannelCount (int numChannels) noexcept
    {
        return numChannels > 0 ? numChannels : 0;
    }
} // namespace engine
