#include "engine/dropout_gain.h"

#include "engine/primitives.h"

#include <algorithm>

namespace engine
{
    void DropoutGain::prepare (int numChannels)
    {
        const auto n = (std::size_t) std::max (0, numChannels);
        gain.assign (n, 1.0f);
        wobble.assign (n, 0.0f);
        rng.resize (n);

        for (std::size_t i = 0; i < n; ++i)
            rng[i] = seedFor ((int) i, seeds::dropoutMul, seeds::dropoutAdd);
    }

    float DropoutGain::process (int channel, float x, float instability) noexcept
    {
        if (! isValidChannel (channel, rng.size()))
            return finiteOrZero (x);

        const auto ch = (std::size_t) channel;
        const auto n = clamp01 (instability);

        // Both draws happen on every sample so the random sequences never depend on the settings.
        const auto u = randomUnit16 (rng[ch]);
        if (n * n * n * 0.0006f > u)
            gain[ch] = 0.92f - 0.74f * n;

        gain[ch] = gain[ch] + (1.0f - gain[ch]) * 0.0035f;

        const auto r = randomBipolar (rng[ch]);
        const auto w = r * 0.0008f * n + wobble[ch] * 0.9992f;
        wobble[ch] = w < -1.0f ? -1.0f : std::min (1.0f, w);

        return finiteOrZero (x * gain[ch] * (n * wobble[ch] * 0.12f + 1.0f));
    }
} // namespace engine
