/*
 * Draws an animated ring around a knob and drives it from its own timer. The editor sets a target
 * with setLevel. Each tick eases the smoothed level towards that target, ages and respawns the
 * embers, advances the frame counter and repaints. paint reads that shared state: radiusAt builds
 * the wobbling outline from the frame, the level and the generator state, glowPicture supplies a
 * cached gradient image, and sparks and embers appear only above fixed level thresholds. One
 * generator state seeds the embers, the outline jitter and the sparks, and it moves whenever an
 * ember respawns.
 */
#include "editor/lava_ring.h"

#include <cmath>

namespace quarrow
{
    // Eight colours in the order the palettes list them: three gradient stops for the glow, the
    // ring's wide body stroke and thin core stroke, the sparks, and each ember's outer disc and
    // bright centre.
    struct LavaRing::Palette
    {
        juce::Colour glowInner, glowMiddle, glowOuter, ringBody, ringCore, spark, emberOuter, emberCore;
    };

    // Both palettes are function statics, built once on the first call. A null skin gets the dark
    // palette.
    const LavaRing::Palette& LavaRing::paletteFor (const SkinSet* skin)
    {
        using C = juce::Colour;
        static const Palette dark {
            C::fromFloatRGBA (1.0f, 0.55f, 0.18f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.25f, 0.05f, 1.0f),
            C::fromFloatRGBA (0.7f, 0.10f, 0.02f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.35f, 0.08f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.82f, 0.34f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.85f, 0.35f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.65f, 0.20f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.95f, 0.65f, 1.0f)
        };
        static const Palette light {
            C::fromFloatRGBA (0.94f, 0.34f, 0.06f, 1.0f),
            C::fromFloatRGBA (0.86f, 0.18f, 0.03f, 1.0f),
            C::fromFloatRGBA (0.55f, 0.05f, 0.01f, 1.0f),
            C::fromFloatRGBA (0.9f, 0.28f, 0.05f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.62f, 0.18f, 1.0f),
            C::fromFloatRGBA (0.95f, 0.55f, 0.10f, 1.0f),
            C::fromFloatRGBA (0.95f, 0.45f, 0.08f, 1.0f),
            C::fromFloatRGBA (1.0f, 0.85f, 0.40f, 1.0f)
        };
        return skin != nullptr && skin->isLight != 0 ? light : dark;
    }

    namespace
    {
        constexpr float twoPi = juce::MathConstants<float>::twoPi;
        // paint draws nothing while both the smoothed level and the target are below this value.
        constexpr float minimumVisibleLevel = 0.02f;
    } // namespace

    // Every ring starts from the same generator state, so each new ring gets the same ember
    // layout. Lives spread over 0..1, so the embers do not all respawn on the same tick.
    LavaRing::LavaRing()
    {
        setInterceptsMouseClicks (false, false);

        for (auto& ember : embers)
        {
            ember.angle = twoPi * stepRngUnit (rngState);
            ember.rise = stepRngUnit (rngState);
            ember.life = stepRngUnit (rngState);
            ember.size = 0.6f + 0.9f * stepRngUnit (rngState);
        }

        // The timer starts at once because active starts true; a later setActive (true) would find
        // nothing to change and return early.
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

    // Switching off zeroes both levels, so the ring vanishes at once instead of fading. A later
    // switch back on climbs again from 0.
    void LavaRing::setActive (bool shouldBeActive)
    {
        if (shouldBeActive == active)
            return;

        active = shouldBeActive;

        if (active)
        {
            if (! isTimerRunning())
                startTimer (timerIntervalMs);
        }
        else
        {
            stopTimer();
            targetLevel = 0.0f;
            level = 0.0f;
        }

        repaint();
    }

    void LavaRing::setLevel (float newTarget)
    {
        // NaN compares false everywhere; it must not reach the smoothed level.
        targetLevel = newTarget == newTarget ? juce::jlimit (0.0f, 1.0f, newTarget) : 0.0f;
    }

    void LavaRing::timerCallback()
    {
        ++frameCounter;
        // The level closes 18% of the remaining gap per tick. Going from 0 towards 1 it reads
        // 0.18, then 0.33, and about 0.91 after 12 ticks (roughly 400 ms).
        level += (targetLevel - level) * 0.18f;

        for (auto& ember : embers)
        {
            // Life falls by 0.025 per tick at level 0 and by 0.045 at level 1. A respawned ember
            // with life 0.9..1.3 therefore lasts between about 20 and 52 ticks. Embers keep ageing
            // even while nothing is drawn.
            ember.life -= 0.025f + 0.02f * level;

            if (ember.life > 0.0f)
            {
                ember.rise += 0.006f + 0.012f * level;
            }
            else
            {
                // A respawned ember starts near the band's outer edge (rise under 0.18) at a new
                // angle. Each respawn advances rngState, which also shifts the outline jitter and
                // the spark pattern.
                ember.angle = twoPi * stepRngUnit (rngState);
                ember.rise = 0.18f * stepRngUnit (rngState);
                ember.life = 0.9f + 0.4f * stepRngUnit (rngState);
                ember.size = 0.6f + 0.9f * stepRngUnit (rngState);
            }
        }

        // A repaint is requested on every tick while the timer runs; paint returns at once when
        // isDrawing is false.
        repaint();
    }

    bool LavaRing::isDrawing() const
    {
        return active && (level >= minimumVisibleLevel || targetLevel >= minimumVisibleLevel);
    }

    // All sizes derive from the smaller side. In a 200 by 160 component the radius is 48, the hole
    // and the inner edge are both 24.48 (0.51 of the radius, above the 0.5 floor), and the band is
    // 23.52 thick. The band is never thinner than 1.
    LavaRing::Geometry LavaRing::geometry() const
    {
        Geometry shape {};
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        shape.cx = w * 0.5f;
        shape.cy = h * 0.5f;
        shape.radius = 0.3f * juce::jmin (w, h);
        shape.hole = shape.radius * innerFraction;
        shape.inner = juce::jmax (0.5f * shape.radius, shape.radius * innerFraction);
        shape.thick = juce::jmax (shape.radius - shape.inner, 1.0f);
        return shape;
    }

    LavaRing::RingPoint LavaRing::radiusAt (int k) const
    {
        const auto shape = geometry();
        const auto frame = static_cast<float> (frameCounter);
        // k is wrapped into 0..59 for the hash, negatives included, while theta keeps the
        // unwrapped k. Both sine terms use whole multiples of theta, so points 60 and 61 repeat
        // points 0 and 1 and the outline closes on itself.
        const auto index = static_cast<std::uint32_t> (((k % numRingPoints) + numRingPoints) % numRingPoints);
        const auto theta = twoPi * static_cast<float> (k) / static_cast<float> (numRingPoints);
        auto hash = (index * 0x9E3779B9u) ^ rngState;
        const auto jitter = stepRngUnit (hash);
        // The three terms together stay within -1..1. At level 1 the offset therefore reaches 0.75
        // of the band's thickness on either side of the band's middle.
        const auto wobble = 0.3f * std::sin (7.0f * theta - 0.022f * frame)
            + 0.5f * std::sin (3.0f * theta + 0.045f * frame)
            + 0.4f * (jitter - 0.5f);
        return { theta, shape.inner + 0.5f * shape.thick + shape.thick * (0.35f + 0.4f * level) * wobble };
    }

    void LavaRing::paint (juce::Graphics& g)
    {
        if (! isDrawing())
            return;

        const auto& colours = paletteFor (skin);
        const auto shape = geometry();
        const auto seed = rngState;
        const auto at = [&shape] (float angle, float radius)
        {
            return juce::Point<float> (shape.cx + radius * std::cos (angle), shape.cy + radius * std::sin (angle));
        };

        // The clip and the opacity changed below are undone by restoreState at the end.
        g.saveState();

        // Everything stays outside the central circle, so the knob's face is never covered.
        juce::Path outside;
        outside.addRectangle (0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
        outside.addEllipse (shape.cx - shape.hole, shape.cy - shape.hole, 2.0f * shape.hole, 2.0f * shape.hole);
        // With even-odd filling, the ellipse inside the rectangle becomes a hole, so the clip
        // covers everything except the central circle.
        outside.setUsingNonZeroWinding (false);
        g.reduceClipRegion (outside);

        // The glow's stops all scale with one alpha, so the gradient is drawn once at full
        // strength and then laid down at that alpha: a radial gradient costs far more per pixel
        // than copying a picture.
        const auto glowRadius = 1.18f * shape.radius;
        // The glow's bounding square is rounded out to whole pixels and cut to the component. It
        // is copied 1:1 from the same place in the cached image, so only that square is drawn.
        const auto glowArea = juce::Rectangle<float> (shape.cx - glowRadius, shape.cy - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius)
                                  .getSmallestIntegerContainer()
                                  .getIntersection (getLocalBounds());
        const auto& glow = glowPicture (colours, shape);
        // Opacity runs from 0.16 at level 0 to 0.66 at level 1.
        g.setOpacity (juce::jlimit (0.0f, 1.0f, 0.16f + 0.5f * level));
        g.drawImage (glow, glowArea.getX(), glowArea.getY(), glowArea.getWidth(), glowArea.getHeight(), glowArea.getX(), glowArea.getY(), glowArea.getWidth(), glowArea.getHeight());
        g.setOpacity (1.0f);

        // The outline passes through the midpoints between wobbling points, which keeps it smooth.
        std::array<RingPoint, numRingPoints + 2> points;

        // Two points beyond numRingPoints (indices 0..61) give the last segment its next point.
        for (int k = 0; k < (int) points.size(); ++k)
            points[(size_t) k] = radiusAt (k);

        juce::Path ring;
        // The path starts on point 0, and each step curves through point j to the midpoint of j
        // and j+1. The last step ends at the midpoint of points 60 and 61, which equal points 0
        // and 1.
        ring.startNewSubPath (at (points[0].angle, points[0].radius));

        for (int j = 1; j <= numRingPoints; ++j)
        {
            const auto& here = points[(size_t) j];
            const auto& next = points[(size_t) j + 1];
            ring.quadraticTo (at (here.angle, here.radius),
                at ((here.angle + next.angle) * 0.5f, (here.radius + next.radius) * 0.5f));
        }

        ring.closeSubPath();

        const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
        // A wide translucent body stroke (0.55..0.9 of the band's thickness) lies under a thin,
        // brighter core line. Both grow thicker and more opaque as the level rises.
        g.setColour (colours.ringBody.withAlpha (0.2f + 0.4f * level));
        g.strokePath (ring, juce::PathStrokeType (shape.thick * (0.55f + 0.35f * level), curved, juce::PathStrokeType::rounded));
        g.setColour (colours.ringCore.withAlpha (0.62f + 0.32f * level));
        g.strokePath (ring, juce::PathStrokeType (1.2f + 1.4f * level, curved, juce::PathStrokeType::rounded));

        if (level > 0.15f)
        {
            // The count is truncated: level 0.5 gives 7 sparks and level 1 gives 12.
            const auto numSparks = static_cast<int> (3.0f + 9.0f * level);
            g.setColour (colours.spark.withAlpha (0.45f * level));
            const juce::PathStrokeType sparkStroke (0.9f + 1.1f * level, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

            for (int i = 0; i < numSparks; ++i)
            {
                // Hashed from the frame divided by four: the sparks hold still for four ticks.
                auto hash = (frameCounter >> 2) ^ (static_cast<std::uint32_t> (i) * 0x85EBCA6Bu) ^ seed;
                const auto q1 = stepRngUnit (hash);
                const auto q2 = stepRngUnit (hash);
                const auto q3 = stepRngUnit (hash);
                const auto q4 = stepRngUnit (hash);
                const auto angle = twoPi * q1;
                // Sparks start just inside the inner edge (0.97..1.0 of it) and reach outward by
                // up to 0.6 of the band at level 1, bending slightly sideways on the way.
                const auto from = shape.inner * (0.97f + 0.03f * q2);
                const auto to = shape.inner + shape.thick * level * (0.18f + 0.42f * q3);
                const auto bend = 0.12f * (q4 - 0.5f);

                juce::Path spark;
                spark.startNewSubPath (at (angle, from));
                spark.quadraticTo (at (angle + bend, (from + to) * 0.5f), at (angle + 1.4f * bend, to));
                g.strokePath (spark, sparkStroke);
            }
        }

        if (level > 0.08f)
        {
            for (const auto& ember : embers)
            {
                // Rise pushes an ember both outward and upward on screen: y falls by 0.4 of the
                // radius per unit of rise.
                const auto radius = shape.inner + shape.thick * (1.0f + 0.6f * ember.rise);
                const auto x = shape.cx + radius * std::cos (ember.angle);
                const auto y = shape.cy + radius * std::sin (ember.angle) - 0.4f * shape.radius * ember.rise;
                // An ember fades with its own remaining life as well as with the level. A life
                // above 1 counts as 1.
                const auto alpha = level * juce::jlimit (0.0f, 1.0f, ember.life);
                const auto size = ember.size * (1.0f + 0.8f * level);
                const auto core = 0.36f * size;

                g.setColour (colours.emberOuter.withAlpha (0.8f * alpha));
                g.fillEllipse (x - 0.5f * size, y - 0.5f * size, size, size);
                g.setColour (colours.emberCore.withAlpha (0.92f * alpha));
                g.fillEllipse (x - 0.5f * core, y - 0.5f * core, core, core);
            }
        }

        g.restoreState();
    }

    const juce::Image& LavaRing::glowPicture (const Palette& colours, const Geometry& shape)
    {
        const auto light = skin != nullptr && skin->isLight != 0;

        // The picture is rebuilt only when the component's bounds or the theme differ from the
        // cached ones, so a resize or a theme switch redraws it once.
        if (glowCache.isValid() && glowCache.getBounds() == getLocalBounds() && glowCacheIsLight == light)
            return glowCache;

        // A cleared, transparent image the size of the component, at least 1 by 1 even when the
        // component has no area.
        glowCache = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
        glowCacheIsLight = light;

        const auto glowRadius = 1.18f * shape.radius;
        // A radial gradient runs from the centre out to 1.18 times the ring radius and reaches the
        // outer colour at zero alpha at its edge.
        juce::ColourGradient gradient (colours.glowInner, shape.cx, shape.cy, colours.glowOuter.withAlpha (0.0f), shape.cx + glowRadius, shape.cy, true);
        gradient.addColour (0.55, colours.glowMiddle.withAlpha (0.7f));
        gradient.addColour (0.78, colours.glowOuter.withAlpha (0.35f));

        juce::Graphics g (glowCache);
        g.setGradientFill (gradient);
        g.fillEllipse (shape.cx - glowRadius, shape.cy - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius);
        return glowCache;
    }

    std::uint32_t LavaRing::stepRng (std::uint32_t& state)
    {
        // Unsigned arithmetic wraps modulo 2^32, so the update is well defined for every state.
        state = state * 1664525u + 1013904223u;
        return state;
    }

    float LavaRing::stepRngUnit (std::uint32_t& state)
    {
        // Only the low 24 bits are used, divided by their maximum, so 0 gives 0.0 and 0xFFFFFF
        // gives exactly 1.0.
        return static_cast<float> (stepRng (state) & 0xFFFFFFu) / 16777215.0f;
    }
} // namespace quarrow
