#pragma once

#include <cstdint>
#include <vector>

namespace engine
{
    // Random level dips that recover slowly, plus a slow random gain wobble, both growing with the
    // instability amount. At no instability the signal passes untouched.
    class DropoutGain
    {
    public:
        void prepare (int numChannels);

        // instability is the smoothed 0..1 amount (clamped here). A channel outside the prepared
        // ones passes the sample through (non-finite becomes 0) and changes nothing.
        float process (int channel, float x, float instability) noexcept;

    private:
        std::vector<float> gain;
        std::vector<float> wobble;
        std::vector<std::uint32_t> rng;
    };
} // namespace engine
