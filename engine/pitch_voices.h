#pragma once

#include "engine/primitives.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine
{
    // One pitch-shifted voice: interval, linear level, delay behind the write index and the
    // period of its crossfade window.
    struct VoiceSpec
    {
        float semitones = 0.0f;
        float gain = 0.0f;
        float delayMs = 0.0f;
        float periodMs = 0.0f;
    };

    // Per-channel state of the ghost voices.
    struct VoiceState
    {
        int writePos = 0;
        float phase[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        float lowState = 0.0f;
        float highState = 0.0f;
        float walk = 0.0f;
        float lfoPhase = 0.0f;
        std::uint32_t rng = 0;
    };

    // Four "ghost" voices read back from a 4.5 s line per channel, each through two taps half a
    // window apart that sweep the line at the voice's pitch ratio under half-sine windows. The
    // mode picks the voice table; a low band, a high edge, an amplitude flutter and a slow random
    // walk are added on top.
    class PitchVoices
    {
    public:
        static constexpr int numVoices = 4;
        using VoiceTable = std::array<VoiceSpec, numVoices>;

        // Rates outside what hosts use (and 0, negative or non-finite ones) are pulled into this
        // range before anything is sized from them.

        void prepare (double newSampleRate, int numChannels);

        // The knob values (0..1), the mapper's ghost target and the mode index for the samples
        // that follow; they are expected to stay the same through an audio block.
        void setTargets (float quarrow,
            float confession,
            float burden,
            float spiral,
            float collapse,
            float erase,
            float ghost,
            int mode) noexcept;

        // One sample of one channel with the targets last set; until targets are set after a
        // prepare, x passes unchanged.
        float process (int channel, float x) noexcept;

        // The pair of channels first and first + 1 side by side (lanes 0 and 1; the other lanes are
        // ignored and come back 0), lane for lane exactly what process gives each channel.
        Float4 processPair (int first, Float4 x) noexcept;

        static VoiceTable voiceTable (int mode, float q, float c, float b, float s, float o) noexcept;

        // One windowed tap of a voice, relative to the channel's present write index.
        float readTap (int channel, const VoiceSpec& voice, float phase) const noexcept;

        static float semitonesToRatio (float x) noexcept;
        static float halfSineWindow (float x) noexcept;
        static float wrapPhase (float a, float b) noexcept;

        double sampleRate = 44100.0;
        int bufferLength = 0;
        std::vector<std::vector<float>> buffers;
        std::vector<VoiceState> voices;

    private:
        // Everything that depends only on the per-block arguments and the sample rate, worked out
        // once when those change instead of at every sample. Each value is formed by the same
        // single-precision operations the per-sample formulas use, so the output is unchanged.
        // The voices' values are kept lane by lane, one lane per voice.
        struct BlockValues
        {
            std::uint32_t keyBits[7] = {};
            int keyMode = 0;
            bool valid = false;

            float gain[numVoices] {};
            float ratioMinusOne[numVoices] {};
            float periodSamples[numVoices] {};
            float delaySamples[numVoices] {};
            float phaseIncrement[numVoices] {};
            float inputGain = 0.0f;
            float lowCoefficient = 0.0f;
            float lowInputWeight = 0.0f;
            float highCoefficient = 0.0f;
            float highInputWeight = 0.0f;
            float flutterBaseHz = 0.0f;
            float dryLevel = 0.0f;
            float voiceLevel = 0.0f;
            float lowLevel = 0.0f;
            float edgeLevel = 0.0f;
            float flutterDepth = 0.0f;
            float walkDepth = 0.0f;
        };

        float sampleRateFloat = 44100.0f;
        BlockValues block;
    };

    inline float PitchVoices::wrapPhase (float a, float b) noexcept
    {
        const auto sum = a + b;
        return sum >= 1.0f ? sum - 1.0f : sum;
    }

    BRIMVALE_ALWAYS_INLINE inline float PitchVoices::process (int channel, float x) noexcept
    {
        if (! isValidChannel (channel, voices.size()) || (std::size_t) channel >= buffers.size() || ! block.valid)
            return x;

        auto& state = voices[(std::size_t) channel];
        auto& line = buffers[(std::size_t) channel];
        const auto lineLength = (int) line.size();
        if (lineLength < 1 || state.writePos < 0 || state.writePos >= lineLength)
            return x;

        const auto sr = sampleRateFloat;
        const auto v = block.inputGain * finiteOrZero (x);
        const auto w = 0.98f * fastTanh (finiteOrZero (v) / 0.98f);
        line[(std::size_t) state.writePos] = w;

        // The four voices side by side, one lane each: two taps half a window apart, each read
        // from the line under its half-sine window.
        const auto* samples = line.data();
        const auto one = Float4::broadcast (1.0f);
        const auto a = Float4::load (state.phase);
        const auto shifted = a + Float4::broadcast (0.5f);
        const auto b = select (greaterOrEqual (shifted, one), shifted - one, shifted);
        const auto windowA = fastSin (Float4::broadcast (pi) * clamp01 (a));
        const auto windowB = fastSin (Float4::broadcast (pi) * clamp01 (b));

        const auto ratioMinusOne = Float4::load (block.ratioMinusOne);
        const auto periodSamples = Float4::load (block.periodSamples);
        const auto behind = Float4::broadcast ((float) state.writePos) - Float4::load (block.delaySamples);
        const auto positionA = ratioMinusOne * (periodSamples * a) + behind;
        const auto positionB = ratioMinusOne * (periodSamples * b) + behind;

        const auto tapA = readLinear (samples, lineLength, positionA) * windowA;
        const auto tapB = readLinear (samples, lineLength, positionB) * windowB;

        alignas (16) float terms[numVoices];
        ((tapA + tapB) / (windowA + windowB + Float4::broadcast (0.0001f)) * Float4::load (block.gain)).store (terms);
        // Summed voice by voice, in voice order, as one running sum.
        auto sum = 0.0f;
        for (int k = 0; k < numVoices; ++k)
            sum = sum + terms[k];

        const auto advanced = a + Float4::load (block.phaseIncrement);
        select (greaterOrEqual (advanced, one), advanced - one, advanced).store (state.phase);

        state.lowState = block.lowCoefficient * state.lowState + block.lowInputWeight * w;
        state.highState = block.highCoefficient * state.highState + block.highInputWeight * w;

        auto lfoPhase = state.lfoPhase + (block.flutterBaseHz + 0.18f * (float) channel) * twoPi / sr;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;
        // Only a mode outside the table can make the oscillator run backwards or past a whole
        // turn in one sample; keep its phase within one turn so it never loses precision.
        if (lfoPhase < 0.0f || lfoPhase > twoPi)
        {
            lfoPhase = std::fmod (lfoPhase, twoPi);
            if (lfoPhase < 0.0f)
                lfoPhase += twoPi;
        }
        state.lfoPhase = lfoPhase;

        const auto r = randomBipolar (state.rng);
        state.walk = 0.996f * state.walk + 0.004f * r;

        state.writePos = state.writePos + 1 < lineLength ? state.writePos + 1 : 0;

        const auto y = block.dryLevel * w
            + block.voiceLevel * sum
            + block.lowLevel * state.lowState
            + block.edgeLevel * (w - state.highState)
            + fastSin (state.lfoPhase) * (sum + 0.35f * w) * block.flutterDepth
            + block.walkDepth * state.walk;

        return 0.98f * fastTanh (finiteOrZero (y) / 0.98f);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::processPair (int first, Float4 x) noexcept
    {
        const auto left = process (first, x.lane (0));
        const auto right = process (first + 1, x.lane (1));
        return Float4::of (left, right, 0.0f, 0.0f);
    }
} // namespace engine
