/*
 * Checks mapMacros, which turns a snapshot of seven percent knobs, a decay time, a shame frequency
 * and a mode into thirteen targets, and modeProfileFor, which gives each mode its scales and tone
 * offset. Known snapshots are pinned to tabled targets, and the feedback cap is checked per mode.
 * Unknown modes must get the neutral profile. A grid of in-range and out-of-range inputs must keep
 * every target in its range, and a separate test counts heap allocations while mapping.
 */
#include "engine/macro_mapper.h"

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

    // Names in the same order as fieldsOf, used only to say which target failed.
    const char* const fieldNames[13] = { "memoryLevel", "feedback", "toneHz", "wow", "flutter", "scatter", "scatterJitter", "erosion", "diffusion", "instability", "weight", "ghost", "drive" };

    // One percent value for all seven knobs lets a single number sweep every macro, including
    // values outside 0 to 100 in the range test.
    ParameterSnapshot allKnobsAt (float percent, float decaySeconds, float shameHz, int mode)
    {
        ParameterSnapshot s;
        s.quarrow = s.confession = s.burden = s.spiral = s.erase = s.punishment = s.collapse = percent;
        s.decaySeconds = decaySeconds;
        s.shameHz = shameHz;
        s.mode = mode;
        return s;
    }

    // The default knobs in another mode, with a brighter shame that keeps every mode's tone offset
    // clear of the 800 Hz floor.
    ParameterSnapshot defaultsInMode (int mode)
    {
        ParameterSnapshot s;
        // In the table, Buried sits 2100 Hz below neutral. At the default shame, neutral reads
        // 1960 Hz, so Buried would fall under the floor and the clamp would hide its offset.
        s.shameHz = 8000.0f;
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
            // For the default 2310 Hz this allows 0.231 Hz; every other target allows 0.0001
            // absolute.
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

    // In the mode rows, toneHz moves by each mode's offset from neutral's 4760 Hz, e.g. +900 for
    // Confession, -2100 for Buried and +2400 for Absolution.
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
        // Each mode's profile on the same knobs: wow, flutter and scatter jitter are the only
        // targets no mode changes.
        { "defaults, shame 8000 Hz, Confession",
            defaultsInMode (0),
            { 0.54372f, 0.45f, 5660.0f, 0.38234f, 0.3512f, 0.44368f, 0.4498f, 0.48482f, 0.5102f, 0.30822f, 0.441f, 0.58912f, 1.6052f } },
        { "defaults, shame 8000 Hz, Buried",
            defaultsInMode (1),
            { 0.42552f, 0.4939f, 2660.0f, 0.38234f, 0.3512f, 0.3868f, 0.4498f, 0.76186f, 0.66963f, 0.40349f, 0.8505f, 0.77322f, 1.6355f } },
        { "defaults, shame 8000 Hz, Relapse",
            defaultsInMode (3),
            { 0.56736f, 0.675f, 4010.0f, 0.38234f, 0.3512f, 0.7281f, 0.4498f, 0.83112f, 0.63775f, 0.86862f, 0.5985f, 0.7364f, 1.6507f } },
        { "defaults, shame 8000 Hz, The Weight",
            defaultsInMode (4),
            { 0.3877f, 0.57622f, 3560.0f, 0.38234f, 0.3512f, 0.47781f, 0.4498f, 0.65797f, 0.70152f, 0.49315f, 0.9765f, 0.81004f, 1.639f } },
        { "defaults, shame 8000 Hz, Absolution",
            defaultsInMode (5),
            { 0.44916f, 0.42805f, 7160.0f, 0.38234f, 0.3512f, 0.46644f, 0.4498f, 0.26319f, 0.79718f, 0.25218f, 0.4095f, 0.9205f, 1.681f } },
        { "defaults, shame 8000 Hz, mode 7 (neutral)",
            defaultsInMode (7),
            { 0.4728f, 0.54878f, 4760.0f, 0.38234f, 0.3512f, 0.56882f, 0.4498f, 0.6926f, 0.63775f, 0.5604f, 0.63f, 0.7364f, 1.6337f } },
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

    // Mode 2 stays under its cap and neutral mode 7 reads its unscaled 0.895, so only modes 3 and
    // 4 show a cap being reached.
    for (const auto& c : cases)
        EXPECT_NEAR (mapMacros (allKnobsAt (100.0f, 20.0f, 12000.0f, c.mode)).feedback, c.feedback, tolerance)
            << "mode " << c.mode;
}

TEST (MacroMapperTest, ModesOutsideTheTableGetTheNeutralProfile)
{
    // The tabled modes run 0 to 5, so 6 and 7 lie just past them and -1 and 1000 far outside; each
    // must give scales of exactly 1 and a zero offset.
    for (const auto mode : { -1, 6, 7, 1000 })
    {
        const auto profile = modeProfileFor (mode);
        for (const auto scale : { profile.memoryScale, profile.feedbackScale, profile.scatterScale, profile.bloomScale, profile.instabilityScale, profile.weightScale, profile.erosionScale })
            EXPECT_EQ (scale, 1.0f) << mode;
        EXPECT_EQ (profile.toneOffsetHz, 0.0f) << mode;

        ParameterSnapshot snapshot;
        snapshot.mode = mode;
        const auto t = mapMacros (snapshot);
        // With default knobs, neutral gives 1960 Hz and weight 0.63, which every out-of-table mode
        // must share.
        EXPECT_NEAR (t.toneHz, 1960.0f, 0.1f) << mode;
        EXPECT_NEAR (t.weight, 0.63f, tolerance) << mode;
    }
}

TEST (MacroMapperTest, TargetsStayInTheirRangesWhateverTheInputs)
{
    const float knobValues[] = { -50.0f, 0.0f, 37.0f, 100.0f, 250.0f };
    const float shameValues[] = { -5000.0f, 0.0f, 800.0f, 5200.0f, 12000.0f, 40000.0f };
    const float decayValues[] = { 0.2f, 6.2f, 20.0f };

    // Modes -1 and 6 probe the neutral fallback at both ends. 8 modes × 5 knobs × 6 shames × 3
    // decays give 720 snapshots, and ASSERT stops at the first target out of range rather than
    // flooding the log.
    for (int mode = -1; mode <= 6; ++mode)
        for (const auto knob : knobValues)
            for (const auto shame : shameValues)
                for (const auto decay : decayValues)
                {
                    const auto t = mapMacros (allKnobsAt (knob, decay, shame, mode));
                    // Only mode 3 may reach 0.98 feedback; every other mode is held to 0.92.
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
}

// Apart from the range checks above, so that a sanitizer build, which counts nothing and skips
// this one, still runs them.
TEST (MacroMapperTest, MappingAllocatesNothing)
{
    float drive = 0.0f;

    ScopedAllocationCounter counter;
    for (int mode = -1; mode <= 6; ++mode)
        drive += mapMacros (allKnobsAt (37.0f, 6.2f, 5200.0f, mode)).drive;
    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_GT (drive, 0.0f);
}
