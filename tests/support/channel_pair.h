#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Input for checking a block's pair of channels against its one-channel path: two different
// signals that wander through quiet and loud passages, stretches of +0 and -0, sudden jumps,
// the largest finite values and non-finite ones.
namespace channel_pair
{
    inline float sample (int n, int lane)
    {
        const auto inf = std::numeric_limits<float>::infinity();
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        const auto huge = std::numeric_limits<float>::max();

        if (n % 997 == 13)
            return lane == 0 ? inf : nan;
        if (n % 661 == 7)
            return lane == 0 ? -huge : huge;
        if (n % 1499 == 100)
            return lane == 0 ? 1.0e30f : -3.0f;
        if ((n / 700) % 5 == 4)
            return lane == 0 ? 0.0f : -0.0f;

        const auto t = (float) n;
        const auto level = 0.05f + 1.5f * (0.5f + 0.5f * std::sin (t * 0.0021f + (float) lane));
        const auto tone = std::sin (t * (0.013f + 0.011f * (float) lane)) + 0.4f * std::sin (t * 0.37f);
        const auto step = (n / 300) % 2 == 0 ? 0.2f : -0.3f;
        return level * tone + step;
    }

    // Where a pair sits: at channel 0, at channels that do not start at 0, and reaching past the
    // prepared channels (the last two), where a block falls back to its one-channel path.
    struct Layout
    {
        double rate;
        int channels, first;
    };

    inline std::uint32_t bits (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    }
} // namespace channel_pair
