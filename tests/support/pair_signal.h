#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Input for checking a block's pair of channels against its one-channel path: two different
// signals (detuned tones under noise) that wander through quiet and loud passages, with steps,
// stretches of +0 in one lane and -0 in the other, a start in -0 (as a flushed tail gives), the
// largest finite values, non-finite ones, subnormals and exact halves of small steps, where any
// rounding fault shows. The odd samples come now at the same time in both lanes, now apart.
inline float pairSignal (int n, int lane)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto huge = std::numeric_limits<float>::max();

    switch ((n * 7 + lane * 3) % 997)
    {
        case 11:
            return nan;
        case 211:
            return inf;
        case 307:
            return -inf;
        case 401:
            return 3.0e38f;
        case 503:
            return -1.0e36f;
        case 601:
            return 1.0e-40f;
        case 701:
            return 0.5f / 1048576.0f;
        case 809:
            return -1.5f / 1048576.0f;
        default:
            break;
    }

    if (n % 661 == 7)
        return lane == 0 ? -huge : huge;
    if (n % 1499 == 100)
        return lane == 0 ? 1.0e30f : -3.0f;
    if (n < 300)
        return -0.0f;
    if ((n / 700) % 5 == 4)
        return lane == 0 ? 0.0f : -0.0f;

    auto state = (std::uint32_t) (n * 2 + lane) * 2654435761u + 12345u;
    state ^= state >> 15;
    const auto noise = (float) (state & 0xFFFFu) / 65535.0f - 0.5f;

    const auto t = (float) n;
    const auto level = 0.05f + 1.5f * (0.5f + 0.5f * std::sin (t * 0.0021f + (float) lane));
    const auto tone = std::sin (t * (0.013f + 0.011f * (float) lane)) + 0.4f * std::sin (t * 0.37f) + 0.1f * noise;
    const auto step = (n / 300) % 2 == 0 ? 0.2f : -0.3f;
    return level * tone + step;
}

// Equal bit for bit, so -0 differs from 0 and a NaN matches only the same NaN.
inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
