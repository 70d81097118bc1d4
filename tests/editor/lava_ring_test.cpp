/*
 * Tests quarrow::LavaRing, whose timerCallback eases level toward the target that setLevel limits,
 * counts frames and moves random embers. paintRecorded captures each paint as an image plus a list
 * of fills that can be filtered by colour. Tests set and read the ring's fields (level,
 * targetLevel, frameCounter, embers, rngState) directly to build states and check them. They also
 * check how setActive affects the timer and both levels.
 */
#include "editor/lava_ring.h"
#include "tests/editor/recording_renderer.h"
#include "tests/editor/widget_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Exact fill colours for sparks and outer ember glows, used to count those fills in a
    // recording.
    const auto sparkDark = juce::Colour::fromFloatRGBA (1.0f, 0.85f, 0.35f, 1.0f);
    const auto emberOuterDark = juce::Colour::fromFloatRGBA (1.0f, 0.65f, 0.20f, 1.0f);

    // A ring the size the editor gives it, animated to a steady level.
    struct RingAtLevel
    {
        // A negative target means "same as level", so the ring starts already settled at that
        // level.
        explicit RingAtLevel (float level, float target = -1.0f)
        {
            ring.setBounds (0, 0, 240, 240);
            ring.level = level;
            ring.targetLevel = target < 0.0f ? level : target;
        }

        quarrow::LavaRing ring;
    };

} // namespace

TEST (LavaRingTest, LevelFollowsTargetByEighteenPercentPerTick)
{
    quarrow::LavaRing ring;
    ring.setLevel (1.0f);

    // Each tick closes 18% of the remaining gap: 0 becomes 0.18, then 0.18 + 0.82 x 0.18 = 0.3276,
    // and after n ticks the level is 1 - 0.82^n, about 0.863 at ten.
    const std::pair<int, float> expected[] = { { 1, 0.18f }, { 2, 0.3276f }, { 10, 1.0f - std::pow (0.82f, 10.0f) } };
    int ticks = 0;

    for (const auto& [afterTicks, level] : expected)
    {
        while (ticks < afterTicks)
        {
            ring.timerCallback();
            ++ticks;
        }

        EXPECT_NEAR (ring.level, level, 1.0e-5f) << "after " << afterTicks << " ticks";
    }

    EXPECT_NEAR (ring.level, 0.863f, 1.0e-3f);
    // The frame counter advances exactly once per tick.
    EXPECT_EQ (ring.frameCounter, 10u);
}

TEST (LavaRingTest, TargetIsLimitedToUnitRangeAndNaNCountsAsZero)
{
    // Out-of-range values clamp to 0..1, an infinity clamps like any large value, and NaN becomes
    // 0. Twenty ticks afterwards confirm the level stays finite.
    const std::pair<float, float> cases[] = {
        { -0.5f, 0.0f },
        { 3.0f, 1.0f },
        { 0.4f, 0.4f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
    };

    for (const auto& [given, expected] : cases)
    {
        quarrow::LavaRing ring;
        // Setting 0.7 first shows that the second call replaces the target rather than being
        // ignored.
        ring.setLevel (0.7f);
        ring.setLevel (given);
        EXPECT_EQ (ring.targetLevel, expected) << given;

        for (int i = 0; i < 20; ++i)
            ring.timerCallback();

        EXPECT_TRUE (std::isfinite (ring.level)) << given;
    }
}

TEST (LavaRingTest, DrawsOnlyWhenActiveAndLevelOrTargetReachesTwoPercent)
{
    struct Case
    {
        float level, target;
        bool active, draws;
    };

    // The ring draws while active if either the level or the target reaches 0.02. At 0.01/0.01 it
    // stays blank, and when inactive it draws nothing even at 0.8.
    const Case cases[] = {
        { 0.01f, 0.5f, true, true },
        { 0.5f, 0.0f, true, true },
        { 0.01f, 0.01f, true, false },
        { 0.0f, 0.0f, true, false },
        { 0.8f, 0.8f, false, false },
    };

    for (const auto& c : cases)
    {
        RingAtLevel fixture (c.level, c.target);
        fixture.ring.active = c.active;
        const auto painted = paintRecorded (fixture.ring);
        EXPECT_EQ (! allTransparent (painted.image), c.draws) << c.level << " " << c.target << " " << c.active;
        // The fill list must be empty exactly when the image is blank, so the two recordings
        // agree.
        EXPECT_EQ (painted.fills.empty(), ! c.draws);
    }
}

TEST (LavaRingTest, SparkAndEmberCountsFollowTheLevel)
{
    struct Case
    {
        float level;
        size_t sparks, embers;
    };

    // All 14 embers appear from 0.09, none at 0.08. Sparks start at 0.16 with 4, rise to 7 at 0.5
    // and reach 12 at full level.
    const Case cases[] = {
        { 0.08f, 0, 0 },
        { 0.09f, 0, 14 },
        { 0.15f, 0, 14 },
        { 0.16f, 4, 14 },
        { 0.5f, 7, 14 },
        { 1.0f, 12, 14 },
    };

    for (const auto& c : cases)
    {
        RingAtLevel fixture (c.level);
        const auto painted = paintRecorded (fixture.ring);
        EXPECT_EQ (painted.fillsInColour (sparkDark).size(), c.sparks) << c.level;
        EXPECT_EQ (painted.fillsInColour (emberOuterDark).size(), c.embers) << c.level;

        // Embers fade with the level: at 0.09 none is more opaque than 0.8 x 0.09.
        if (c.level == 0.09f)
        {
            // 0.8 x 0.09 = 0.072, which times 255 is about 18.4, so no ember alpha may exceed 18.
            for (const auto& ember : painted.fillsInColour (emberOuterDark))
                EXPECT_LE (ember.colour.getAlpha(), 18);
        }
    }
}

TEST (LavaRingTest, CentreCircleIsNeverPaintedAtAnyLevelOrTheme)
{
    SkinSet skins;

    for (const auto theme : { 0, 1 })
    {
        skins.setTheme (theme);

        for (const auto level : { 0.02f, 0.3f, 0.7f, 1.0f })
        {
            RingAtLevel fixture (level);
            fixture.ring.setSkin (&skins);

            for (int tick = 0; tick < 6; ++tick)
            {
                fixture.ring.timerCallback();
                const auto image = paintRecorded (fixture.ring).image;
                // The hole's radius is 0.3 x 240 x innerFraction, measured from pixel centres
                // around (120, 120). Pixels within one pixel of the edge are skipped for
                // anti-aliasing.
                const auto hole = 0.3f * 240.0f * fixture.ring.innerFraction;
                auto paintedInside = 0;
                auto paintedOutside = 0;

                for (int y = 0; y < 240; ++y)
                    for (int x = 0; x < 240; ++x)
                    {
                        const auto distance = std::hypot (static_cast<float> (x) + 0.5f - 120.0f, static_cast<float> (y) + 0.5f - 120.0f);
                        const auto alpha = image.getPixelAt (x, y).getAlpha();

                        if (distance < hole - 1.0f)
                            paintedInside += alpha != 0 ? 1 : 0;
                        else if (distance > hole + 1.0f)
                            paintedOutside += alpha != 0 ? 1 : 0;
                    }

                EXPECT_EQ (paintedInside, 0) << "theme " << theme << " level " << level;
                // More than 1000 painted pixels outside the hole keeps a blank picture from
                // passing.
                EXPECT_GT (paintedOutside, 1000);
            }
        }
    }
}

TEST (LavaRingTest, SameFrameAndGeneratorDrawTheSamePictureAndTicksMoveIt)
{
    RingAtLevel fixture (0.9f);
    const auto first = paintRecorded (fixture.ring).image;
    // Two paints with no tick in between must match, so drawing depends only on the frame and the
    // stored random state.
    EXPECT_TRUE (sameImage (first, paintRecorded (fixture.ring).image));

    // One tick changes the picture.
    fixture.ring.timerCallback();
    EXPECT_FALSE (sameImage (first, paintRecorded (fixture.ring).image));
}

TEST (LavaRingTest, SparksHoldStillForFourTicks)
{
    RingAtLevel fixture (1.0f);
    // Sets frameCounter directly and collects the bounds of every spark fill for that frame.
    const auto sparksAt = [&fixture] (std::uint32_t frame)
    {
        fixture.ring.frameCounter = frame;
        std::vector<juce::Rectangle<float>> bounds;

        for (const auto& spark : paintRecorded (fixture.ring).fillsInColour (sparkDark))
            bounds.push_back (spark.bounds);

        return bounds;
    };

    // Frames 4 to 7 share one spark layout and frame 8 starts the next, so sparks move once every
    // four frames.
    const auto atFour = sparksAt (4);
    EXPECT_EQ (sparksAt (7), atFour);
    EXPECT_NE (sparksAt (8), atFour);
    // At the largest counter value, level 1 still yields all 12 sparks.
    EXPECT_EQ (sparksAt (0xFFFFFFFFu).size(), 12u); // the counter wraps without harm
}

TEST (LavaRingTest, DyingEmberIsRebornNearTheRing)
{
    quarrow::LavaRing ring;
    // Ember 3 dies on this tick. Its high rise of 0.9 makes the respawn's reset to 0.18 or less
    // visible.
    ring.embers[3].life = 0.02f;
    ring.embers[3].rise = 0.9f;
    const auto before = ring.rngState;
    ring.timerCallback();

    const auto& ember = ring.embers[3];
    EXPECT_LE (ember.rise, 0.18f);
    EXPECT_GE (ember.life, 0.9f);
    EXPECT_LE (ember.life, 1.3f);
    EXPECT_GE (ember.size, 0.6f);
    EXPECT_LE (ember.size, 1.5f);
    // Respawning draws from the generator, so its state must advance.
    EXPECT_NE (ring.rngState, before);

    // Every ember angle, including the respawned one, stays within 0 to two pi.
    for (const auto& other : ring.embers)
    {
        EXPECT_GE (other.angle, 0.0f);
        EXPECT_LE (other.angle, juce::MathConstants<float>::twoPi);
    }
}

TEST (LavaRingTest, DeactivationStopsAndClearsAndReactivationGrowsFromZero)
{
    quarrow::LavaRing ring;
    ASSERT_TRUE (ring.isTimerRunning());
    ring.setLevel (1.0f);

    for (int i = 0; i < 5; ++i)
        ring.timerCallback();

    const auto frames = ring.frameCounter;
    const auto embers = ring.embers[0].angle;
    // Turning off stops the timer and zeroes both level and target.
    ring.setActive (false);
    EXPECT_FALSE (ring.isTimerRunning());
    EXPECT_EQ (ring.level, 0.0f);
    EXPECT_EQ (ring.targetLevel, 0.0f);

    // A repeated "off" is ignored; the target set meanwhile survives it.
    ring.setLevel (1.0f);
    // A repeated "off" is a no-op, so the target of 1 set just before it is kept.
    ring.setActive (false);
    EXPECT_EQ (ring.targetLevel, 1.0f);
    EXPECT_FALSE (ring.isTimerRunning());

    // Turning back on restarts the timer but keeps the frame counter and embers. The level
    // restarts from 0, so the first tick gives 0.18 toward a target of 1.
    ring.setActive (true);
    EXPECT_TRUE (ring.isTimerRunning());
    EXPECT_EQ (ring.frameCounter, frames);
    EXPECT_EQ (ring.embers[0].angle, embers);
    ring.timerCallback();
    EXPECT_NEAR (ring.level, 0.18f, 1.0e-6f);
}

TEST (LavaRingTest, NeverTakesClicks)
{
    quarrow::LavaRing ring;
    bool self = true, children = true;
    // Both flags come back false, so clicks pass through to the components underneath.
    ring.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}
