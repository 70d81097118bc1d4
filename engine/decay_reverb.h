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

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept;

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

    inline float CombLine::process (float x, float feedback, float damp) noexcept
    {
        if (buffer.empty())
            return 0.0f;

        const auto v = buffer[(std::size_t) index];
        store = damp * store + (1.0f - damp) * v;
        buffer[(std::size_t) index] = finiteOrZero (feedback * store + x);
        index = index + 1 < (int) buffer.size() ? index + 1 : 0;
        return v;
    }

    inline float AllpassLine::process (float x, float gain) noexcept
    {
        if (buffer.empty())
            return -x;

        const auto v = buffer[(std::size_t) index];
        buffer[(std::size_t) index] = finiteOrZero (gain * v + x);
        index = index + 1 < (int) buffer.size() ? index + 1 : 0;
        return v - x;
    }

    inline float DecayReverb::combFeedback (float decaySeconds) noexcept
    {
        const auto d = finiteOrZero (decaySeconds);
        const auto limitedDecay = d < 0.2f ? 0.2f : (d < 20.0f ? d : 20.0f);
        const auto g = (limitedDecay - 0.2f) / 19.8f * 0.52f + 0.38f;
        return g < 0.15f ? 0.15f : (g < 0.94f ? g : 0.94f);
    }

    inline float DecayReverb::dampingCutoff (float cutoffHz, double sampleRate) noexcept
    {
        const auto f = finiteOrZero (cutoffHz);
        return clampCutoff (f < 600.0f ? 600.0f : (f < 12000.0f ? f : 12000.0f), sampleRate);
    }

    inline float DecayReverb::allpassGain (float diffusion, float wow) noexcept
    {
        const auto g = 0.34f * finiteOrZero (diffusion) + 0.38f + 0.06f * finiteOrZero (wow);
        return g < 0.35f ? 0.35f : (g < 0.78f ? g : 0.78f);
    }

    inline float DecayReverb::process (int channel, float x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        if (! isValidChannel (channel, combs.size()))
            return x;

        const auto fb = combFeedback (decaySeconds);
        const auto sr = (float) sampleRate;
        const auto damp = dampingCoefficient.get (dampingCutoff (cutoffHz, sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
        const auto ag = allpassGain (diffusion, wow);
        const auto in = 0.36f * finiteOrZero (x);

        auto sum = 0.0f;
        for (auto& comb : combs[(std::size_t) channel])
            sum = sum + comb.process (in, fb, damp);

        auto s = 0.25f * sum;
        for (auto& allpass : allpasses[(std::size_t) channel])
            s = allpass.process (s, ag);

        return finiteOrZero (s);
    }

    inline Float4 DecayReverb::processPair (int first, Float4 x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        const auto left = process (first, x.lane (0), decaySeconds, cutoffHz, diffusion, wow);
        const auto right = process (first + 1, x.lane (1), decaySeconds, cutoffHz, diffusion, wow);
        return Float4::of (left, right, 0.0f, 0.0f);
    }
} // namespace engine
