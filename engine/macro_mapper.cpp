/*
 * Maps one parameter snapshot to the engine's targets. Each knob's percent becomes 0..1 and the
 * mode picks a profile of factors. Every target is then a weighted blend of knobs, scaled by its
 * profile factor and limited to its range. The feedback ceiling also depends on the mode, and
 * drive is built last from two targets already worked out.
 */
#include "engine/macro_mapper.h"

#include "engine/primitives.h"

#include <cmath>

namespace engine
{
    namespace
    {
        // "Relapse" lets the feedback run hotter than every other mode.
        constexpr int relapseMode = 3;
        // Both caps keep feedback below 1 however knobs and profile factor combine; only mode 3
        // gets the higher one.
        constexpr float relapseFeedbackCap = 0.98f;
        constexpr float feedbackCap = 0.92f;

        constexpr float minToneHz = 800.0f;
        constexpr float maxToneHz = 12000.0f;
        constexpr float minDrive = 1.0f;
        constexpr float maxDrive = 2.1f;
    } // namespace

    // 72 gives 0.72; 150 is limited to 1 and a negative value to 0.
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
                // An index outside 0..5 gets every factor at 1 and no tone offset, and mapMacros
                // then gives it the lower feedback cap.
                return {};
        }
    }

    MacroTargets mapMacros (const ParameterSnapshot& snapshot) noexcept
    {
        const auto quarrow = percentToUnit (snapshot.quarrow);
        const auto confession = percentToUnit (snapshot.confession);
        const auto punishment = percentToUnit (snapshot.punishment);
        const auto spiral = percentToUnit (snapshot.spiral);
        const auto erase = percentToUnit (snapshot.erase);
        const auto collapse = percentToUnit (snapshot.collapse);
        const auto burden = percentToUnit (snapshot.burden);

        // Where the decay time sits in its 0.2..20 s range, 0..1; the range keeps it there, so it is
        // deliberately left unclamped.
        const auto decayPosition = (snapshot.decaySeconds - 0.2f) / 19.8f;

        const auto profile = modeProfileFor (snapshot.mode);
        const auto cap = snapshot.mode == relapseMode ? relapseFeedbackCap : feedbackCap;

        MacroTargets targets;
        targets.memoryLevel = clamp01 ((0.78f * confession + 0.03f + 0.16f * quarrow) * profile.memoryScale);

        // With the defaults (quarrow 72, punishment 58, mode 2): 0.18 x 0.72^1.25 ≈ 0.119, plus
        // 0.68 x 0.58 + 0.035 ≈ 0.429, times 0.95 gives about 0.52, under the 0.92 cap.
        const auto feedback = (0.18f * std::pow (quarrow, 1.25f) + (0.68f * punishment + 0.035f)) * profile.feedbackScale;
        targets.feedback = limitTo (feedback, 0.0f, cap);

        // Quarrow darkens the tone: the defaults give 5200 - 4500 x 0.72 + 350 = 2310 Hz, and
        // extreme settings are held at 800 or 12000 Hz.
        targets.toneHz = limitTo (snapshot.shameHz - 4500.0f * quarrow + profile.toneOffsetHz, minToneHz, maxToneHz);
        targets.wow = clamp01 ((spiral + 0.2f * quarrow + 0.06f * collapse) * 0.7f);
        targets.flutter = clamp01 (0.12f * quarrow + 0.58f * spiral + 0.12f * collapse);
        targets.scatter = clamp01 ((0.16f * confession + 0.2f + 0.36f * quarrow + 0.14f * decayPosition) * profile.scatterScale);
        targets.scatterJitter = clamp01 (0.58f * collapse + 0.2f * quarrow + 0.24f * spiral);
        targets.erosion = clamp01 ((0.86f * erase + 0.32f * quarrow + 0.18f * collapse) * profile.erosionScale);
        targets.diffusion = clamp01 ((0.24f * quarrow + 0.38f + 0.18f * decayPosition + 0.08f * spiral) * profile.bloomScale);
        targets.instability = clamp01 ((0.18f * quarrow + collapse + 0.16f * spiral) * profile.instabilityScale);
        targets.weight = clamp01 (burden * profile.weightScale);
        targets.ghost = clamp01 ((0.44f * quarrow + 0.28f + 0.1f * confession + 0.14f * spiral + 0.12f * collapse) * profile.bloomScale);

        // Reads memoryLevel and ghost from targets, so both must be set above; the defaults give
        // 1.04 + 0.30 + 0.09 + 0.28 ≈ 1.71.
        const auto drive = 0.42f * quarrow + 1.04f + 0.18f * targets.memoryLevel + 0.28f * targets.ghost;
        targets.drive = limitTo (drive, minDrive, maxDrive);
        return targets;
    }
} // namespace engine
