#pragma once

#include "engine/primitives.h"

#include <array>
#include <vector>

namespace engine
{
    // The four feedback combs of one channel, each damped in its loop by a one-pole low-pass. The
    // damping states sit side by side so that the four run in the lanes of one register, comb k
    // in lane k.
    struct CombBank
    {
        static constexpr int size = 4;

        // in is the combs' input, already scaled; returns the samples leaving the lines.
        Float4 process (float in, float feedback, float damp) noexcept;

        std::array<std::vector<float>, size> lines;
        std::array<int, size> index {};
        std::array<int, size> length {};
        alignas (16) std::array<float, size> store {};
    };

    // A circular line read and written at one index: the sample there leaves as the next takes its
    // place.
    struct AllpassLine
    {
        float leaving() const noexcept { return buffer[(std::size_t) index]; }

        void replace (float x) noexcept
        {
            buffer[(std::size_t) index] = x;
            index = index + 1 < (int) buffer.size() ? index + 1 : 0;
        }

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

    private:
        // The arithmetic of one channel (float) or of the pair from channel ch on (Float4).
        template <typename T>
        T run (std::size_t ch, T x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept;

        // The combs of channel ch, or of each channel of the pair, fed with in; each channel's four
        // outputs summed in comb order.
        float combSum (std::size_t ch, float in, float feedback, float damp) noexcept;
        Float4 combSum (std::size_t ch, Float4 in, float feedback, float damp) noexcept;

        // Allpass stage a of channel ch, or of each channel of the pair: the samples leaving its
        // lines, and x taking their place.
        template <typename T>
        T leaving (std::size_t ch, std::size_t a) const noexcept;
        void replace (std::size_t ch, std::size_t a, float x) noexcept;
        void replace (std::size_t ch, std::size_t a, Float4 x) noexcept;
    };

    // Every line holds at least one sample once prepared, and a bank exists only then.
    BRIMVALE_ALWAYS_INLINE inline Float4 CombBank::process (float in, float feedback, float damp) noexcept
    {
        const auto v = Float4::of (lines[0][(std::size_t) index[0]],
            lines[1][(std::size_t) index[1]],
            lines[2][(std::size_t) index[2]],
            lines[3][(std::size_t) index[3]]);
        const auto s = damp * Float4::load (store.data()) + (1.0f - damp) * v;
        s.store (store.data());

        alignas (16) float written[size];
        finiteOrZero (feedback * s + in).store (written);
        for (std::size_t k = 0; k < (std::size_t) size; ++k)
        {
            lines[k][(std::size_t) index[k]] = written[k];
            index[k] = index[k] + 1 < length[k] ? index[k] + 1 : 0;
        }
        return v;
    }

    inline float DecayReverb::combFeedback (float decaySeconds) noexcept
    {
        const auto limitedDecay = limitTo (finiteOrZero (decaySeconds), 0.2f, 20.0f);
        return limitTo ((limitedDecay - 0.2f) / 19.8f * 0.52f + 0.38f, 0.15f, 0.94f);
    }

    inline float DecayReverb::dampingCutoff (float cutoffHz, double sampleRate) noexcept
    {
        return clampCutoff (limitTo (finiteOrZero (cutoffHz), 600.0f, 12000.0f), sampleRate);
    }

    inline float DecayReverb::allpassGain (float diffusion, float wow) noexcept
    {
        return limitTo (0.34f * finiteOrZero (diffusion) + 0.38f + 0.06f * finiteOrZero (wow), 0.35f, 0.78f);
    }

    inline float DecayReverb::dampingFor (float cutoffHz) noexcept
    {
        const auto sr = (float) sampleRate;
        return dampingCoefficient.get (dampingCutoff (cutoffHz, sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
    }

    BRIMVALE_ALWAYS_INLINE inline float DecayReverb::combSum (std::size_t ch, float in, float feedback, float damp) noexcept
    {
        return runningSumsOfTwo (combs[ch].process (in, feedback, damp), Float4::broadcast (0.0f)).lane (0);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 DecayReverb::combSum (std::size_t ch, Float4 in, float feedback, float damp) noexcept
    {
        const auto left = combs[ch].process (in.lane (0), feedback, damp);
        const auto right = combs[ch + 1].process (in.lane (1), feedback, damp);
        return runningSumsOfTwo (left, right);
    }

    template <>
    inline float DecayReverb::leaving<float> (std::size_t ch, std::size_t a) const noexcept
    {
        return allpasses[ch][a].leaving();
    }

    template <>
    BRIMVALE_ALWAYS_INLINE inline Float4 DecayReverb::leaving<Float4> (std::size_t ch, std::size_t a) const noexcept
    {
        return Float4::of (allpasses[ch][a].leaving(), allpasses[ch + 1][a].leaving(), 0.0f, 0.0f);
    }

    inline void DecayReverb::replace (std::size_t ch, std::size_t a, float x) noexcept
    {
        allpasses[ch][a].replace (x);
    }

    BRIMVALE_ALWAYS_INLINE inline void DecayReverb::replace (std::size_t ch, std::size_t a, Float4 x) noexcept
    {
        alignas (16) float lanes[4];
        x.store (lanes);
        allpasses[ch][a].replace (lanes[0]);
        allpasses[ch + 1][a].replace (lanes[1]);
    }

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T DecayReverb::run (std::size_t ch, T x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        const auto fb = combFeedback (decaySeconds);
        const auto damp = dampingFor (cutoffHz);
        const auto ag = allpassGain (diffusion, wow);

        auto s = 0.25f * combSum (ch, 0.36f * finiteOrZero (x), fb, damp);
        for (std::size_t a = 0; a < (std::size_t) numAllpasses; ++a)
        {
            const auto v = leaving<T> (ch, a);
            replace (ch, a, finiteOrZero (ag * v + s));
            s = v - s;
        }

        return finiteOrZero (s);
    }

    inline float DecayReverb::process (int channel, float x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        if (! isValidChannel (channel, combs.size()))
            return x;

        return run ((std::size_t) channel, x, decaySeconds, cutoffHz, diffusion, wow);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 DecayReverb::processPair (int first, Float4 x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        if (! isValidPair (first, combs.size()))
            return eachChannelAlone (first, x, [&] (int channel, float sample)
                { return process (channel, sample, decaySeconds, cutoffHz, diffusion, wow); });

        // The combs take lanes 0 and 1 only, so lanes 2 and 3 of the sum, and of all that
        // follows, are 0.
        return run ((std::size_t) first, x, decaySeconds, cutoffHz, diffusion, wow);
    }
} // namespace engine
