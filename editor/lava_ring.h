#pragma once

#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace quarrow
{
    // The animated ember ring around the Quarrow knob: a glowing wobbling band with a bright core
    // line, sparks cracking off its inner edge and embers drifting away. Its own 33 ms timer moves
    // the level towards the target the editor sets and ages the embers. It never takes clicks and
    // never paints inside the knob's circle.
    class LavaRing : public juce::Component,
                     public juce::Timer
    {
    public:
        struct Ember
        {
            float angle = 0.0f;
            float rise = 0.0f;
            float life = 0.0f;
            float size = 0.0f;
        };

        // One point of the ring outline: its angle around the centre and its distance from it.
        struct RingPoint
        {
            float angle = 0.0f;
            float radius = 0.0f;
        };

        static constexpr int numEmbers = 14;
        static constexpr int numRingPoints = 60;
        static constexpr int timerIntervalMs = 33;

        LavaRing();
        ~LavaRing() override;

        void setSkin (SkinSet* newSkin);

        // Off stops the animation and drops the level to 0; on restarts it. Repeating the current
        // state does nothing.
        void setActive (bool shouldBeActive);

        // The level the ring moves towards, limited to 0..1 (NaN counts as 0). No repaint: the
        // ring's own timer repaints.
        void setLevel (float newTarget);

        // One animation step: what the timer does every 33 ms while active.
        void timerCallback() override;

        void paint (juce::Graphics& g) override;

        // Whether a paint would draw anything at the current levels.
        bool isDrawing() const;

        // The outline's angle and radius at point index k, for the current size, level and frame.
        RingPoint radiusAt (int k) const;

        // The ring's linear congruential generator: one step of the state, and that step's value
        // as a unit fraction (0..1 inclusive).
        static std::uint32_t stepRng (std::uint32_t& state);
        static float stepRngUnit (std::uint32_t& state);

        SkinSet* skin = nullptr;
        float targetLevel = 0.0f;
        float level = 0.0f;
        float innerFraction = 0.51f;
        bool active = true;
        std::uint32_t frameCounter = 0;
        std::uint32_t rngState = 0xA3B1C5D7u;
        std::array<Ember, numEmbers> embers {};

    private:
        struct Geometry
        {
            float cx, cy, radius, hole, inner, thick;
        };

        // The ring's own colours, one set per theme.
        struct Palette;
        static const Palette& paletteFor (const SkinSet* skin);

        Geometry geometry() const;

        // The glow at full strength for the current size and theme, drawn on first use.
        const juce::Image& glowPicture (const Palette& colours, const Geometry& shape);

        juce::Image glowCache;
        bool glowCacheIsLight = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LavaRing)
    };
} // namespace quarrow
