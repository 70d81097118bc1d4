#pragma once

#include <cmath>

// Decaying plucks every half second with two partials, a different pair on each side and the
// right side half a beat late, so the stereo paths carry different material.
inline float musicSample (int channel, long index, double sampleRate)
{
    const auto t = (double) index / sampleRate;
    const auto beat = std::fmod (t + (channel == 0 ? 0.0 : 0.25), 0.5);
    const auto f1 = channel == 0 ? 220.0 : 165.0;
    const auto f2 = channel == 0 ? 331.0 : 247.5;
    const auto twoPi = 2.0 * 3.141592653589793;
    return (float) (0.4 * std::exp (-beat * 6.0) * (std::sin (twoPi * f1 * t) + 0.5 * std::sin (twoPi * f2 * t)));
}
