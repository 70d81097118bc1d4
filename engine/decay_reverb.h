#pragma once

#include "engine/primitives.h"

#include <array>
#include <vector>

namespace engine
{
    // The four feedback combs of one channel, each damped in its loop by a one-pole low-pass.
    // The damping states sit side by side so that the four combs can also run in lanes.
    struct CombBank
    {
        static constexpr int size = 4;

        // Comb k alone: in is the comb's input, already scaled; returns the sample leaving the line.
        float process (int k, float in, float feedback, float damp) noexcept;

        // All four at once, comb k in lane k, lane for lane what process (k, ...) gives.
        Float4 processAll (float in, float feedback, float damp) noexcept;

        std::array<std::vector<float>, size> lines;
        std::array<int, size> index {};
        std::array<int, size> length {};
        alignas (16) std::array<float, size> store {};
    };

    struct AllpassLine
    {
        float process (float x, float gain) noexcept;

        std::vector<float> buffer;
        int index = 0;
    };

    namespace DelayLine
    {
        // max (1, n) zeros, index 0; a comb bank's lines take lengths[k] each and its damping
        // state restarts from 0.
        void resize (CombBank& bank, const std::array<int, CombBank::size>& lengths);
        void resize (AllpassLine& line, int n);
    } // namespace DelayLine

    // A small reverb: four damped combs in parallel, then two allpasses in series, per channel.
    // Every channel but the first has slightly longer lines, which decorrelates the sides.
    struct DecayReverb
    {
        static constexpr int numCombs = CombBank::size;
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

        // The damping coefficient for a cutoff, remembered while the cutoff stays put.
        float dampingFor (float cutoffHz) noexcept;

        double sampleRate = 44100.0;
        LastResultCache dampingCoefficient;
        std::vector<CombBank> combs;
        std::vector<std::array<AllpassLine, numAllpasses>> allpasses;
    };

    // Every line holds at least one sample once prepared, and a bank exists only then.
    inline float CombBank::process (int k, float in, float feedback, float damp) noexcept
    {
        const auto c = (std::size_t) k;
        auto& line = lines[c];
        auto& i = index[c];

        const auto v = line[(std::size_t) i];
        store[c] = damp * store[c] + (1.0f - damp) * v;
        line[(std::size_t) i] = finiteOrZero (feedback * store[c] + in);
        i = i + 1 < length[c] ? i + 1 : 0;
        return v;
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 CombBank::processAll (float in, float feedback, float damp) noexcept
    {
        const auto v = Float4::of (lines[0][(std::size_t) index[0]],
            lines[1][(std::size_t) index[1]],
            lines[2][(std::size_t) index[2]],
            lines[3][(std::size_t) index[3]]);
        const auto s = Float4::broadcast (damp) * Float4::load (store.data()) + Float4::broadcast (1.0f - damp) * v;
        s.store (store.data());

        alignas (16) float written[size];
        finiteOrZero (Float4::broadcast (feedback) * s + Float4::broadcast (in)).store (written);
        for (std::size_t k = 0; k < (std::size_t) size; ++k)
        {
            lines[k][(std::size_t) index[k]] = written[k];
            index[k] = index[k] + 1 < length[k] ? index[k] + 1 : 0;
        }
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

    inline float DecayReverb::dampingFor (float cutoffHz) noexcept
    {
        const auto sr = (float) sampleRate;
        return dampingCoefficient.get (dampingCutoff (cutoffHz, sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
    }

    inline float DecayReverb::process (int channel, float x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        if (! isValidChannel (channel, combs.size()))
            return x;

        const auto fb = combFeedback (decaySeconds);
        const auto damp = dampingFor (cutoffHz);
        const auto ag = allpassGain (diffusion, wow);
        const auto in = 0.36f * finiteOrZero (x);

        auto& bank = combs[(std::size_t) channel];
        auto sum = 0.0f;
        for (int k = 0; k < numCombs; ++k)
            sum = sum + bank.process (k, in, fb, damp);

        auto s = 0.25f * sum;
        for (auto& allpass : allpasses[(std::size_t) channel])
            s = allpass.process (s, ag);

        return finiteOrZero (s);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 DecayReverb::processPair (int first, Float4 x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        if (! isValidPair (first, combs.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, decaySeconds, cutoffHz, diffusion, wow); });

        const auto fb = combFeedback (decaySeconds);
        const auto damp = dampingFor (cutoffHz);
        const auto ag = allpassGain (diffusion, wow);
        const auto in = Float4::broadcast (0.36f) * finiteOrZero (x);

        const auto i = (std::size_t) first;
        const auto left = combs[i].processAll (in.lane (0), fb, damp);
        const auto right = combs[i + 1].processAll (in.lane (1), fb, damp);
        auto s = Float4::broadcast (0.25f) * runningSumsOfTwo (left, right);

        // Both channels' allpasses in lanes 0 and 1, one stage after the other.
        auto& leftAllpasses = allpasses[i];
        auto& rightAllpasses = allpasses[i + 1];
        for (std::size_t a = 0; a < (std::size_t) numAllpasses; ++a)
        {
            auto& l = leftAllpasses[a];
            auto& r = rightAllpasses[a];
            const auto v = Float4::of (l.buffer[(std::size_t) l.index], r.buffer[(std::size_t) r.index], 0.0f, 0.0f);

            alignas (16) float written[4];
            finiteOrZero (Float4::broadcast (ag) * v + s).store (written);
            l.buffer[(std::size_t) l.index] = written[0];
            r.buffer[(std::size_t) r.index] = written[1];
            l.index = l.index + 1 < (int) l.buffer.size() ? l.index + 1 : 0;
            r.index = r.index + 1 < (int) r.buffer.size() ? r.index + 1 : 0;
            s = v - s;
        }

        return finiteOrZero (s);
    }
} // namespace engine
