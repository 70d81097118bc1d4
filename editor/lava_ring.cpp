#include "editor/lava_ring.h"

namespace quarrow
{
    LavaRing::LavaRing()
    {
        setInterceptsMouseClicks (false, false);
        startTimer (timerIntervalMs);
    }

    LavaRing::~LavaRing()
    {
        stopTimer();
    }

    void LavaRing::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void LavaRing::setActive (bool shouldBeActive)
    {
        active = shouldBeActive;
    }

    void LavaRing::setLevel (float newTarget)
    {
        targetLevel = newTarget;
    }

    void LavaRing::timerCallback()
    {
    }

    void LavaRing::paint (juce::Graphics&)
    {
    }

    bool LavaRing::isDrawing() const
    {
        return false;
    }

    LavaRing::RingPoint LavaRing::radiusAt (int) const
    {
        return {};
    }

    std::uint32_t LavaRing::stepRng (std::uint32_t& state)
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }

    float LavaRing::stepRngUnit (std::uint32_t& state)
    {
        return static_cast<float> (stepRng (state) & 0xFFFFFFu) / 16777215.0f;
    }

    LavaRing::Geometry LavaRing::geometry() const
    {
        return {};
    }
} // namespace quarrow
