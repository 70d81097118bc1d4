#include "engine/macro_mapper.h"
#include "engine/primitives.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <array>

using namespace engine;

namespace
{
    constexpr float tolerance = 1.0e-4f;

    // Fields in declaration order, so one table row covers every target.
    std::array<float, 13> fieldsOf (const MacroTargets& t)
    {
        return { t.memoryLevel, t.feedback, t.toneHz, t.wow, t.flutter, t.scatter, t.scatterJitter, t.erosion, t.diffusion, t.instability, t.weight, t.ghost, t.drive };
    }

    const char* const fieldNames[13] = { "memoryLevel", "feedback", "toneHz", "wow", "flutter", "scatter", "scatterJitter", "erosion", "diffusion", "instability", "weight", "ghost", "drive" };

    ParameterSnapshot allKnobsAt (float percent, float decaySeconds, float shameHz, int mode)
    {
        ParameterSnapshot s;
        s.quarrow = s.confession = s.burden = s.spiral = s.erase = s.punishment = s.collapse = percent;
        s.decaySeconds = decaySeconds;
        s.shameHz = shameHz;
        s.mode = mode;
        return s;
    }

    void expectTargets (const MacroTargets& actual, const std::array<float, 13>& expected, const char* label)
    {
        const auto values = fieldsOf (actual);
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // toneHz is in hertz; compare it relative to its size.
            const auto allowed = i == 2 ? expected[i] * tolerance : tolerance;
            EXPECT_NEAR (values[i], expected[i], allowed) << label << ": " << fieldNames[i];
        }
    }
} // namespace

TEST (MacroMapperTest, KnownSettingsGiveTheirTargets)
{
    struct Case
    {
        const char* label;
        ParameterSnapshot snapshot;
        std::array<float, 13> expected;
    };

    const Case cases[] = {
        { "defaults (Aftermath)",
            ParameterSnapshot {},
            { 0.49644f, 0.52134f, 2310.0f, 0.38234f, 0.35120f, 0.63708f, 0.44980f, 0.49867f, 0.86096f, 0.40349f, 0.56700f, 0.99414f, 1.71012f } },
        { "all knobs at 0, Confession",
            allKnobsAt (0.0f, 0.2f, 800.0f, 0),
            { 0.0345f, 0.0287f, 1700.0f, 0.0f, 0.0f, 0.156f, 0.0f, 0.0f, 0.304f, 0.0f, 0.0f, 0.224f, 1.10893f } },
        { "all knobs at 100, Relapse",
            allKnobsAt (100.0f, 20.0f, 12000.0f, 3),
            { 1.0f, 0.98f, 6750.0f, 0.882f, 0.82f, 1.0f, 1.0f, 1.0f, 0.88f, 1.0f, 0.95f, 1.0f, 1.92f } },
    };

    for (const auto& c : cases)
        expectTargets (mapMacros (c.snapshot), c.expected, c.label);
}

TEST (MacroMapperTest, FeedbackCapDependsOnTheMode)
{
    struct Case
    {
        int mode;
        float feedback;
    };
    // Uncapped, "The Weight" would reach 0.9398; "Relapse" is the one mode allowed above 0.92.
    const Case cases[] = { { 3, 0.98f }, { 4, 0.92f }, { 2, 0.85025f }, { 7, 0.895f * 1.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (mapMacros (allKnobsAt (100.0f, 20.0f, 12000.0f, c.mode)).feedback, c.feedback, tolerance)
            << "mode " << c.mode;
}

TEST (MacroMapperTest, EveryModeScalesTheNeutralBlendByItsProfile)
{
    // Each mode's character, as the product defines it.
    struct Profile
    {
        int mode;
        float memory, feedback, toneOffset, scatter, bloom, instability, weight, erosion;
    };
    const Profile profiles[] = {
        { 0, 1.15f, 0.82f, 900.0f, 0.78f, 0.80f, 0.55f, 0.70f, 0.70f },
        { 1, 0.90f, 0.90f, -2100.0f, 0.68f, 1.05f, 0.72f, 1.35f, 1.10f },
        { 2, 1.05f, 0.95f, 350.0f, 1.12f, 1.35f, 0.72f, 0.90f, 0.72f },
        { 3, 1.20f, 1.23f, -750.0f, 1.28f, 1.00f, 1.55f, 0.95f, 1.20f },
        { 4, 0.82f, 1.05f, -1200.0f, 0.84f, 1.10f, 0.88f, 1.55f, 0.95f },
        { 5, 0.95f, 0.78f, 2400.0f, 0.82f, 1.25f, 0.45f, 0.65f, 0.38f },
    };

    // Default knobs with an out-of-range mode give the neutral blend, every scale 1. A brighter
    // shame keeps every mode's tone offset clear of the 800 Hz floor.
    ParameterSnapshot neutralSnapshot;
    neutralSnapshot.shameHz = 8000.0f;
    neutralSnapshot.mode = 7;
    const auto neutral = mapMacros (neutralSnapshot);
    EXPECT_NEAR (neutral.toneHz, 4760.0f, 0.1f);

    for (const auto& p : profiles)
    {
        auto snapshot = neutralSnapshot;
        snapshot.mode = p.mode;
        const auto t = mapMacros (snapshot);
        const auto capped = [] (float x, float cap)
        { return x < cap ? x : cap; };
        const auto feedbackCap = p.mode == 3 ? 0.98f : 0.92f;

        EXPECT_NEAR (t.memoryLevel, clamp01 (neutral.memoryLevel * p.memory), tolerance) << p.mode;
        EXPECT_NEAR (t.feedback, capped (neutral.feedback * p.feedback, feedbackCap), tolerance) << p.mode;
        EXPECT_NEAR (t.toneHz, neutral.toneHz + p.toneOffset, 0.1f) << p.mode;
        EXPECT_NEAR (t.scatter, clamp01 (neutral.scatter * p.scatter), tolerance) << p.mode;
        EXPECT_NEAR (t.diffusion, clamp01 (neutral.diffusion * p.bloom), tolerance) << p.mode;
        EXPECT_NEAR (t.ghost, clamp01 (neutral.ghost * p.bloom), tolerance) << p.mode;
        EXPECT_NEAR (t.instability, clamp01 (neutral.instability * p.instability), tolerance) << p.mode;
        EXPECT_NEAR (t.weight, clamp01 (neutral.weight * p.weight), tolerance) << p.mode;
        EXPECT_NEAR (t.erosion, clamp01 (neutral.erosion * p.erosion), tolerance) << p.mode;

        // The targets no profile touches stay as they are.
        EXPECT_EQ (t.wow, neutral.wow) << p.mode;
        EXPECT_EQ (t.flutter, neutral.flutter) << p.mode;
        EXPECT_EQ (t.scatterJitter, neutral.scatterJitter) << p.mode;
    }
}

TEST (MacroMapperTest, ModesOutsideTheTableGetTheNeutralProfile)
{
    for (const auto mode : { -1, 6, 7, 1000 })
    {
        const auto profile = modeProfileFor (mode);
        for (const auto scale : { profile.memoryScale, profile.feedbackScale, profile.scatterScale, profile.bloomScale, profile.instabilityScale, profile.weightScale, profile.erosionScale })
            EXPECT_EQ (scale, 1.0f) << mode;
        EXPECT_EQ (profile.toneOffsetHz, 0.0f) << mode;

        ParameterSnapshot snapshot;
        snapshot.mode = mode;
        const auto t = mapMacros (snapshot);
        EXPECT_NEAR (t.toneHz, 1960.0f, 0.1f) << mode;
        EXPECT_NEAR (t.weight, 0.63f, tolerance) << mode;
    }
}

TEST (MacroMapperTest, TargetsStayInTheirRangesWhateverTheInputs)
{
    const float knobValues[] = { -50.0f, 0.0f, 37.0f, 100.0f, 250.0f };
    const float shameValues[] = { -5000.0f, 0.0f, 800.0f, 5200.0f, 12000.0f, 40000.0f };
    const float decayValues[] = { 0.2f, 6.2f, 20.0f };

    ScopedAllocationCounter counter;
    for (int mode = -1; mode <= 6; ++mode)
        for (const auto knob : knobValues)
            for (const auto shame : shameValues)
                for (const auto decay : decayValues)
                {
                    const auto t = mapMacros (allKnobsAt (knob, decay, shame, mode));
                    const auto cap = mode == 3 ? 0.98f : 0.92f;
                    ASSERT_GE (t.toneHz, 800.0f);
                    ASSERT_LE (t.toneHz, 12000.0f);
                    ASSERT_GE (t.drive, 1.0f);
                    ASSERT_LE (t.drive, 2.1f);
                    ASSERT_GE (t.feedback, 0.0f);
                    ASSERT_LE (t.feedback, cap);
                    for (const auto unit : { t.memoryLevel, t.wow, t.flutter, t.scatter, t.scatterJitter, t.erosion, t.diffusion, t.instability, t.weight, t.ghost })
                    {
                        ASSERT_GE (unit, 0.0f);
                        ASSERT_LE (unit, 1.0f);
                    }
                }
    EXPECT_EQ (counter.getCount(), 0u);
}
