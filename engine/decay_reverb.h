#pragma once

#include "engine/primitives.h"

#include <array>
#include <vector>

namespace engine
{
    // A feedback comb whose loop is damped by a one-pole low-pass.
    struct CombLine
    {
        // x is the comb's input, already scaled; returns the sample leaving the line.
        float process (float x, float feedback, float damp) noexcept;

        std::vector<float> buffer;
        int index = 0;
        float store = 0.0f;
    };

    struct AllpassLine
    {
        float process (float x, float gain) noexcept;

        std::vector<float> buffer;
        int index = 0;
    };

    namespace DelayLine
    {
        // max (1, n) zeros, index 0 (and a comb's damping state 0).
        void resize (CombLine& line, int n);
        void resize (AllpassLine& line, int n);
    } // namespace DelayLine

    // A small reverb: four damped combs in parallel, then two allpasses in series, per channel.
    // Every channel but the first has slightly longer lines, which decorrelates the sides.
    struct DecayReverb
    {
        static constexpr int numCombs = 4;
        static constexpr int numAllpasses = 2;

        void prepare (double newSampleRate, int numChannels);

        // A channel that was not prepared passes x unchanged.
        float process (int channel, float x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept;

        // The settings the reverb derives from its targets, each limited to the range that keeps
        // the loops stable.
        static float combFeedback (float decaySeconds) noexcept;
        static float dampingCutoff (float cutoffHz, double sampleRate) noexcept;
        static float allpassGain (float diffusion, float wow) noexcept;

        // Line length in samples for a channel at a rate.
        static int combLength (int comb, int channel, double sampleRate) noexcept;
        static int allpassLength (int allpass, int channel, double sampleRate) noexcept;

        double sampleRate = 44100.0;
        LastResultCache dampingCoefficient;
        std::vector<std::array<CombLine, numCombs>> combs;
        std::vector<std::array<AllpassLine, numAllpasses>> allpasses;
    };
} // namespace engine
