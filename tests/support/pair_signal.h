#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// A varied test signal for comparing a pair of channels run side by side with each channel run
// alone: two detuned sines under a noise floor, with the odd sample that blocks must survive
// (NaN, infinities, huge and subnormal values) and a few exact halves of small steps, where any
// rounding fault shows. Each channel gets its own mix.
inline float pairTestSample (int i, int channel)
{
    switch ((i * 7 + channel * 3) % 997)
    {
        case 11:
            return std::numeric_limits<float>::quiet_NaN();
        case 211:
            return std::numeric_limits<float>::infinity();
        case 307:
            return -std::numeric_limits<float>::infinity();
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

    auto state = (std::uint32_t) (i * 2 + channel) * 2654435761u + 12345u;
    state ^= state >> 15;
    const auto noise = (float) (state & 0xFFFFu) / 65535.0f - 0.5f;
    const auto t = (float) i;
    return 0.6f * std::sin (t * (0.031f + 0.004f * (float) channel)) + 0.3f * std::sin (t * 0.0071f) + 0.05f * noise;
}

// Equal bit for bit, so -0 differs from 0 and a NaN matches only the same NaN.
inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
