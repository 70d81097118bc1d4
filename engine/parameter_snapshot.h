#pragma once

// All 19 parameters as plain values, read once per audio block. The engine runs from these alone,
// so it never needs to know where the values are kept.
struct ParameterSnapshot
{
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float memoryMs = 550.0f;
    float confession = 42.0f;
    float burden = 63.0f;
    float quarrow = 72.0f;
    float shameHz = 5200.0f;
    float spiral = 38.0f;
    float erase = 46.0f;
    float punishment = 58.0f;
    float decaySeconds = 6.2f;
    float collapse = 37.0f;
    float mix = 54.0f;
    int mode = 2;
    int oversample = 1;
    bool sync = false;
    bool bypass = false;
    int theme = 0;
    float uiSize = 100.0f;
};
