#include "engine/macro_mapper.h"

#include "engine/primitives.h"

#include <cmath>

namespace engine
{
    namespace
    {
        // "Relapse" lets the feedback run hotter than every other mode.
        constexpr int relapseMode = 3;
        constexpr float relapseFeedbackCap = 0.98f;
        constexpr float feedbackCap = 0.92f;

        constexpr float minToneHz = 800.0f;
        constexpr float maxToneHz = 12000.0f;
        constexpr float minDrive = 1.0f;
        constexpr float maxDrive = 2.1f;

        float limit (float x, float low, float high) noexcept
        {
            if (x < low)
                return low;
            return x < high ? x : high;
        }
    } // namespace

    float percentToUnit (float x) noexcept
    {
        return clamp01 (x * 0.01f);
    }

    ModeProfile modeProfileFor (int mode) noexcept
    {
        //                 memory feedback  toneHz  scatter bloom  instab. weight erosion
        switch (mode)
        {
            case 0:
                return { 1.15f, 0.82f, 900.0f, 0.78f, 0.80f, 0.55f, 0.70f, 0.70f }; // Confession
            case 1:
                return { 0.90f, 0.90f, -2100.0f, 0.68f, 1.05f, 0.72f, 1.35f, 1.10f }; // Buried
            case 2:
                return { 1.05f, 0.95f, 350.0f, 1.12f, 1.35f, 0.72f, 0.90f, 0.72f }; // Aftermath
            case 3:
                return { 1.20f, 1.23f, -750.0f, 1.28f, 1.00f, 1.55f, 0.95f, 1.20f }; // Relapse
            case 4:
                return { 0.82f, 1.05f, -1200.0f, 0.84f, 1.10f, 0.88f, 1.55f, 0.95f }; // The Weight
            case 5:
                return { 0.95f, 0.78f, 2400.0f, 0.82f, 1.25f, 0.45f, 0.65f, 0.38f }; // Absolution
            default:
                return {};
        }
    }

    MacroTargets mapMacros (const ParameterSnapshot& snapshot) noexcept
    {
        const auto g = percentToUnit (snapshot.quarrow);
        const auto e = percentToUnit (snapshot.confession);
        const auto p = percentToUnit (snapshot.punishment);
        const auto h = percentToUnit (snapshot.spiral);
        const auto l = percentToUnit (snapshot.erase);
        const auto o = percentToUnit (snapshot.collapse);
        const auto r = percentToUnit (snapshot.burden);

        // The decay range 0.2..20 s keeps this within 0..1, so it is deliberately left unclamped.
        const auto t = (snapshot.decaySeconds - 0.2f) / 19.8f;

        const auto profile = modeProfileFor (snapshot.mode);
        const auto cap = snapshot.mode == relapseMode ? relapseFeedbackCap : feedbackCap;

        MacroTargets targets;
        targets.memoryLevel = clamp01 ((0.78f * e + 0.03f + 0.16f * g) * profile.memoryScale);

        const auto feedback = (0.18f * std::pow (g, 1.25f) + (0.68f * p + 0.035f)) * profile.feedbackScale;
        targets.feedback = feedback < 0.0f ? 0.0f : (feedback < cap ? feedback : cap);

        targets.toneHz = limit (snapshot.shameHz - 4500.0f * g + profile.toneOffsetHz, minToneHz, maxToneHz);
        targets.wow = clamp01 ((h + 0.2f * g + 0.06f * o) * 0.7f);
        targets.flutter = clamp01 (0.12f * g + 0.58f * h + 0.12f * o);
        targets.scatter = clamp01 ((0.16f * e + 0.2f + 0.36f * g + 0.14f * t) * profile.scatterScale);
        targets.scatterJitter = clamp01 (0.58f * o + 0.2f * g + 0.24f * h);
        targets.erosion = clamp01 ((0.86f * l + 0.32f * g + 0.18f * o) * profile.erosionScale);
        targets.diffusion = clamp01 ((0.24f * g + 0.38f + 0.18f * t + 0.08f * h) * profile.bloomScale);
        targets.instability = clamp01 ((0.18f * g + o + 0.16f * h) * profile.instabilityScale);
        targets.weight = clamp01 (r * profile.weightScale);
        targets.ghost = clamp01 ((0.44f * g + 0.28f + 0.1f * e + 0.14f * h + 0.12f * o) * profile.bloomScale);

        const auto drive = 0.42f * g + 1.04f + 0.18f * targets.memoryLevel + 0.28f * targets.ghost;
        targets.drive = limit (drive, minDrive, maxDrive);
        return targets;
    }
} // namespace engine
