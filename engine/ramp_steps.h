#pragma once

#include <cmath>
#include <limits>

namespace engine
{
    // Number of linear smoothing steps for a ramp, formed in double precision as JUCE's own
    // SmoothedValue::reset (rate, seconds) does (20 ms at 44100 Hz is 882 steps). A sample rate
    // that is zero, negative or not a number gives no ramp at all, so targets apply at once
    // instead of the step count becoming undefined; an absurdly high rate is capped.
    inline int rampSteps (double sampleRate, double seconds) noexcept
    {
        const auto steps = std::floor (sampleRate * seconds);
        if (! (steps > 0.0))
            return 0;
        if (steps >= (double) std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        return (int) steps;
    }
} // namespace engine
