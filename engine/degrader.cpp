/*
 * Resets each channel's hold value, smoothing and hold count to zero, and seeds its generator from
 * the channel index.
 */
#include "engine/degrader.h"

#include "engine/primitives.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void Degrader::prepare (int numChannels)
    {
        // A negative count leaves no prepared channels.
        const auto n = (std::size_t) std::max (0, numChannels);
        held.assign (n, 0.0f);
        smooth.assign (n, 0.0f);
        count.assign (n, 0);
        rng.resize (n);

        for (std::size_t i = 0; i < n; ++i)
            rng[i] = seedFor ((int) i, seeds::degraderMul, seeds::degraderAdd);
    }
} // namespace engine
