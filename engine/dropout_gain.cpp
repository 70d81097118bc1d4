/*
 * Resets each channel to unity gain with no wobble, and seeds its generator from the channel
 * index.
 */
#include "engine/dropout_gain.h"

#include "engine/primitives.h"

#include <algorithm>

namespace engine
{
    void DropoutGain::prepare (int numChannels)
    {
        // A negative count leaves no prepared channels.
        const auto n = (std::size_t) std::max (0, numChannels);
        gain.assign (n, 1.0f);
        wobble.assign (n, 0.0f);
        rng.resize (n);

        for (std::size_t i = 0; i < n; ++i)
            rng[i] = seedFor ((int) i, seeds::dropoutMul, seeds::dropoutAdd);
    }
} // namespace engine
