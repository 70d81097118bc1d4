#pragma once

#include "engine/parameter_snapshot.h"

// Turns the themed knobs and the mode into the engine's thirteen targets, once per audio block.
// Pure functions of their arguments: no state, no allocation, safe on the audio thread.
namespace engine
{
    // Per-mode character: factors on the blended knob values, plus an offset on the tone cutoff.
    struct ModeProfile
    {
        float memoryScale = 1.0f;
        float feedbackScale = 1.0f;
        float toneOffsetHz = 0.0f;
        float scatterScale = 1.0f;
        float bloomScale = 1.0f;
        float instabilityScale = 1.0f;
        float weightScale = 1.0f;
        float erosionScale = 1.0f;
    };

    struct MacroTargets
    {
        float memoryLevel = 0.0f; // 0..1
        float feedback = 0.0f; // 0..0.92 (0..0.98 in "Relapse")
        float toneHz = 800.0f; // 800..12000
        float wow = 0.0f; // 0..1
        float flutter = 0.0f; // 0..1
        float scatter = 0.0f; // 0..1
        float scatterJitter = 0.0f; // 0..1
        float erosion = 0.0f; // 0..1
        float diffusion = 0.0f; // 0..1
        float instability = 0.0f; // 0..1
        float weight = 0.0f; // 0..1
        float ghost = 0.0f; // 0..1
        float drive = 1.0f; // 1.0..2.1
    };

    // A knob's 0..100 percent as 0..1, limited.
    float percentToUnit (float x) noexcept;

    // The profile of a mode index; any index outside 0..5 gets the neutral profile.
    ModeProfile modeProfileFor (int mode) noexcept;

    MacroTargets mapMacros (const ParameterSnapshot& snapshot) noexcept;
} // namespace engine
