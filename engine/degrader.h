#pragma once

#include "engine/primitives.h"

#include <cstdint>
#include <vector>

namespace engine
{
    // Wears the wet signal down, one sample of one channel at a time: sample-and-hold, bit-depth
    // reduction, smoothing, rare single-sample drops and a little noise, all growing with the
    // erosion amount. Instability only makes the drops more frequent.
    class Degrader
    {
    public:
        void prepare (int numChannels);

        // erosion and instability are the smoothed 0..1 amounts (clamped here). A channel outside
        // the prepared ones passes the sample through (non-finite becomes 0) and changes nothing.
        float process (int channel, float x, float erosion, float instability) noexcept;

    private:
        std::vector<float> held;
        std::vector<float> smooth;
        std::vector<int> count;
        std::vector<std::uint32_t> rng;
        LastResultCache quantiserLevels;
    };
} // namespace engine
