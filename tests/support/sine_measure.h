#pragma once

#include <cmath>
#include <complex>
#include <functional>

// Level of a steady sine through a per-sample process, and the level the filter forms of the
// tone and feedback paths should give in theory.
namespace sine_measure
{
    // Runs a unit-amplitude sine through `process` for `settleSeconds`, then returns the output's
    // RMS over `measureSeconds` divided by the input's RMS, in decibels.
    inline double gainDb (const std::function<float (float)>& process, double sampleRate, double frequency, double settleSeconds = 1.0, double measureSeconds = 1.0, float amplitude = 1.0f)
    {
        const auto settle = (int) (settleSeconds * sampleRate);
        const auto measure = (int) (measureSeconds * sampleRate);
        double inSquares = 0.0, outSquares = 0.0;
        for (int n = 0; n < settle + measure; ++n)
        {
            const auto x = amplitude * (float) std::sin (2.0 * M_PI * frequency * n / sampleRate);
            const auto y = process (x);
            if (n >= settle)
            {
                inSquares += (double) x * x;
                outSquares += (double) y * y;
            }
        }
        return 10.0 * std::log10 (outSquares / inSquares);
    }

    // |H| in dB of: DC blocker (pole dcPole) -> plus u times a one-pole low band (pole lowPole)
    // -> one-pole low-pass (pole lpPole).
    inline double colourFilterGainDb (double dcPole, double lowPole, double u, double lpPole, double sampleRate, double frequency)
    {
        const auto zInv = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate);
        const auto blocker = (1.0 - zInv) / (1.0 - dcPole * zInv);
        const auto lift = 1.0 + u * (1.0 - lowPole) / (1.0 - lowPole * zInv);
        const auto lowPass = (1.0 - lpPole) / (1.0 - lpPole * zInv);
        return 20.0 * std::log10 (std::abs (blocker * lift * lowPass));
    }
} // namespace sine_measure
