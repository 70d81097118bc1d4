#pragma once

#include "engine/primitives.h"

#include <array>
#include <cstddef>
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
        // A pair of channels moves these four in one load and one store each: they stay together,
        // in this order.
        float lowState = 0.0f;
        float highState = 0.0f;
        float walk = 0.0f;
        float lfoPhase = 0.0f;
        std::uint32_t rng = 0;
    };
    static_assert (offsetof (VoiceState, highState) == offsetof (VoiceState, lowState) + sizeof (float)
            && offsetof (VoiceState, walk) == offsetof (VoiceState, lowState) + 2 * sizeof (float)
            && offsetof (VoiceState, lfoPhase) == offsetof (VoiceState, lowState) + 3 * sizeof (float),
        "the pair path loads lowState .. lfoPhase as four floats in a row");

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

        // The four voices' windowed terms of one channel, at phases a (one lane per voice), from
        // its line with the write index at writePos.
        Float4 voiceTerms (const float* samples, int lineLength, int writePos, Float4 a) const noexcept;

        // A channel's lowState, highState, walk and lfoPhase in lanes 0..3, and back.
        static Float4 loadFilterStates (const VoiceState& state) noexcept;
        static void storeFilterStates (VoiceState& state, Float4 values) noexcept;

        // The voice phases one sample on.
        Float4 advancePhases (Float4 a) const noexcept;

        // Only a mode outside the table can make the oscillator run backwards or past a whole
        // turn in one sample; keep its phase within one turn so it never loses precision.
        static float withinOneTurn (float lfoPhase) noexcept;

        // readLinear at the same four positions A and the same four positions B in two lines of n
        // samples each, lane for lane: [0] from positions A, [1] from positions B.
        static void readLinearTwo (const float* first, const float* second, int n, Float4 positionA, Float4 positionB, Float4 (&fromFirst)[2], Float4 (&fromSecond)[2]) noexcept;

        // The rare cases of processPair, kept out of line so that its usual path stays small:
        // a pair that cannot run side by side, channels whose phases or write indices differ,
        // positions readLinearTwo does not take itself, a flutter phase past a whole turn and
        // sines beyond fastSin's kernel.
        Float4 processEachAlone (int first, Float4 x) noexcept;
        void termsOfUnequalChannels (VoiceState& left, VoiceState& right, const float* leftLine, const float* rightLine, int lineLength, Float4& leftTerms, Float4& rightTerms) const noexcept;
        static void readLinearTwoAnywhere (const float* first, const float* second, int n, Float4 position, Float4& fromFirst, Float4& fromSecond) noexcept;
        static Float4 withinOneTurnEachLane (Float4 lfoPhase) noexcept;
        static Float4 fastSinEachLane (Float4 x) noexcept;

        float sampleRateFloat = 44100.0f;
        BlockValues block;

        // Each channel's flutter phase step, (base rate + 0.18 Hz per channel index) as radians per
        // sample, worked out with the block values; sized by prepare, one per channel.
        std::vector<float> flutterIncrement;
    };

    inline float PitchVoices::wrapPhase (float a, float b) noexcept
    {
        const auto sum = a + b;
        return sum >= 1.0f ? sum - 1.0f : sum;
    }

    inline float PitchVoices::withinOneTurn (float lfoPhase) noexcept
    {
        if (lfoPhase < 0.0f || lfoPhase > twoPi)
        {
            lfoPhase = std::fmod (lfoPhase, twoPi);
            if (lfoPhase < 0.0f)
                lfoPhase += twoPi;
        }
        return lfoPhase;
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::voiceTerms (const float* samples, int lineLength, int writePos, Float4 a) const noexcept
    {
        // The four voices side by side, one lane each: two taps half a window apart, each read
        // from the line under its half-sine window.
        const auto one = Float4::broadcast (1.0f);
        const auto shifted = a + Float4::broadcast (0.5f);
        const auto b = select (greaterOrEqual (shifted, one), shifted - one, shifted);
        const auto windowA = fastSin (Float4::broadcast (pi) * clamp01 (a));
        const auto windowB = fastSin (Float4::broadcast (pi) * clamp01 (b));

        const auto ratioMinusOne = Float4::load (block.ratioMinusOne);
        const auto periodSamples = Float4::load (block.periodSamples);
        const auto behind = Float4::broadcast ((float) writePos) - Float4::load (block.delaySamples);
        const auto positionA = ratioMinusOne * (periodSamples * a) + behind;
        const auto positionB = ratioMinusOne * (periodSamples * b) + behind;

        const auto tapA = readLinear (samples, lineLength, positionA) * windowA;
        const auto tapB = readLinear (samples, lineLength, positionB) * windowB;
        return (tapA + tapB) / (windowA + windowB + Float4::broadcast (0.0001f)) * Float4::load (block.gain);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::loadFilterStates (const VoiceState& state) noexcept
    {
        alignas (16) float values[4];
        std::memcpy (values, reinterpret_cast<const unsigned char*> (&state) + offsetof (VoiceState, lowState), sizeof (values));
        return Float4::load (values);
    }

    BRIMVALE_ALWAYS_INLINE inline void PitchVoices::storeFilterStates (VoiceState& state, Float4 values) noexcept
    {
        alignas (16) float lanes[4];
        values.store (lanes);
        std::memcpy (reinterpret_cast<unsigned char*> (&state) + offsetof (VoiceState, lowState), lanes, sizeof (lanes));
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::advancePhases (Float4 a) const noexcept
    {
        const auto one = Float4::broadcast (1.0f);
        const auto advanced = a + Float4::load (block.phaseIncrement);
        return select (greaterOrEqual (advanced, one), advanced - one, advanced);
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

        const auto v = block.inputGain * finiteOrZero (x);
        const auto w = 0.98f * fastTanh (finiteOrZero (v) / 0.98f);
        line[(std::size_t) state.writePos] = w;

        const auto a = Float4::load (state.phase);
        alignas (16) float terms[numVoices];
        voiceTerms (line.data(), lineLength, state.writePos, a).store (terms);
        // Summed voice by voice, in voice order, as one running sum.
        auto sum = 0.0f;
        for (int k = 0; k < numVoices; ++k)
            sum = sum + terms[k];

        advancePhases (a).store (state.phase);

        state.lowState = block.lowCoefficient * state.lowState + block.lowInputWeight * w;
        state.highState = block.highCoefficient * state.highState + block.highInputWeight * w;

        auto lfoPhase = state.lfoPhase + flutterIncrement[(std::size_t) channel];
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;
        state.lfoPhase = withinOneTurn (lfoPhase);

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

    // The wrap, the whole index and the fraction are worked out once for both lines, the two
    // taps' positions are checked together, and each neighbouring pair of samples comes in one load.
    BRIMVALE_ALWAYS_INLINE inline void PitchVoices::readLinearTwo (const float* first, const float* second, int n, Float4 positionA, Float4 positionB, Float4 (&fromFirst)[2], Float4 (&fromSecond)[2]) noexcept
    {
        const auto zero = Float4::broadcast (0.0f);
        const auto size = Float4::broadcast ((float) n);
        const auto low = zero - size;
        const auto high = size + size;
        const auto inRange = greaterOrEqual (positionA, low) & lessThan (positionA, high)
            & greaterOrEqual (positionB, low) & lessThan (positionB, high);
        if (n > 1 && allSet (inRange))
        {
            const auto wrap = [&] (Float4 position)
            {
                const auto p = select (lessThan (position, zero), position + size, position);
                return select (greaterOrEqual (p, size), p - size, p);
            };
            const Float4 p[2] = { wrap (positionA), wrap (positionB) };

            // Below n - 1 the index is at most n - 2, so its neighbour needs no wrap.
            const auto last = size - Float4::broadcast (1.0f);
            if (allSet (lessThan (p[0], last) & lessThan (p[1], last)))
            {
                for (int t = 0; t < 2; ++t)
                {
                    const auto whole = truncateToInt (p[t]);
                    const auto frac = p[t] - toFloat (whole);
                    alignas (16) std::int32_t index[4];
                    whole.store (index);

                    Float4 a, b;
                    loadPairs (first + index[0], first + index[1], first + index[2], first + index[3], a, b);
                    fromFirst[t] = a + (b - a) * frac;
                    loadPairs (second + index[0], second + index[1], second + index[2], second + index[3], a, b);
                    fromSecond[t] = a + (b - a) * frac;
                }
                return;
            }
        }

        readLinearTwoAnywhere (first, second, n, positionA, fromFirst[0], fromSecond[0]);
        readLinearTwoAnywhere (first, second, n, positionB, fromFirst[1], fromSecond[1]);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::processPair (int first, Float4 x) noexcept
    {
        const auto second = (std::size_t) first + 1;
        const auto lineLength = first >= 0 && second < buffers.size() ? (int) buffers[(std::size_t) first].size() : 0;
        if (! block.valid || second >= voices.size() || lineLength < 1 || (int) buffers[second].size() != lineLength
            || (unsigned) voices[(std::size_t) first].writePos >= (unsigned) lineLength
            || (unsigned) voices[second].writePos >= (unsigned) lineLength)
            return processEachAlone (first, x);

        auto& left = voices[(std::size_t) first];
        auto& right = voices[second];
        auto* leftLine = buffers[(std::size_t) first].data();
        auto* rightLine = buffers[second].data();

        const auto c = [] (float value)
        { return Float4::broadcast (value); };
        // Lanes 2 and 3 are kept at zero throughout, so they never send fastTanh to its slow path.
        const auto pairLanes = Float4::of (1.0f, 1.0f, 0.0f, 0.0f);

        const auto v = c (block.inputGain) * finiteOrZero (x * pairLanes);
        const auto w = c (0.98f) * fastTanh (finiteOrZero (v) / c (0.98f));
        alignas (16) float written[4];
        w.store (written);
        leftLine[left.writePos] = written[0];
        rightLine[right.writePos] = written[1];

        // Both channels start at phase 0 and write index 0 after prepare and step alike, so
        // normally they read at the same positions under the same windows: those are worked out
        // once, and only the samples differ.
        Float4 leftTerms, rightTerms;
        const auto a = Float4::load (left.phase);
        if (left.writePos == right.writePos && std::memcmp (left.phase, right.phase, sizeof (left.phase)) == 0)
        {
            const auto one = c (1.0f);
            const auto shifted = a + c (0.5f);
            const auto b = select (greaterOrEqual (shifted, one), shifted - one, shifted);
            const auto windowA = fastSin (c (pi) * clamp01 (a));
            const auto windowB = fastSin (c (pi) * clamp01 (b));

            const auto ratioMinusOne = Float4::load (block.ratioMinusOne);
            const auto periodSamples = Float4::load (block.periodSamples);
            const auto behind = c ((float) left.writePos) - Float4::load (block.delaySamples);
            const auto positionA = ratioMinusOne * (periodSamples * a) + behind;
            const auto positionB = ratioMinusOne * (periodSamples * b) + behind;

            Float4 leftTaps[2], rightTaps[2];
            readLinearTwo (leftLine, rightLine, lineLength, positionA, positionB, leftTaps, rightTaps);

            const auto windows = windowA + windowB + c (0.0001f);
            const auto gain = Float4::load (block.gain);
            leftTerms = (leftTaps[0] * windowA + leftTaps[1] * windowB) / windows * gain;
            rightTerms = (rightTaps[0] * windowA + rightTaps[1] * windowB) / windows * gain;

            const auto advanced = advancePhases (a);
            advanced.store (left.phase);
            advanced.store (right.phase);
        }
        else
        {
            termsOfUnequalChannels (left, right, leftLine, rightLine, lineLength, leftTerms, rightTerms);
        }
        const auto sum = runningSumsOfTwo (leftTerms, rightTerms);

        // Both channels' filter states in two loads: (low, high) and (walk, flutter phase) pairs.
        const auto leftStates = loadFilterStates (left);
        const auto rightStates = loadFilterStates (right);
        const auto lowsAndHighs = interleaveLow (leftStates, rightStates);
        const auto walksAndPhases = interleaveHigh (leftStates, rightStates);

        const auto low = c (block.lowCoefficient) * lowHalf (lowsAndHighs) + c (block.lowInputWeight) * w;
        const auto high = c (block.highCoefficient) * highHalf (lowsAndHighs) + c (block.highInputWeight) * w;

        auto lfoPhase = highHalf (walksAndPhases) + Float4::loadTwo (flutterIncrement.data() + first);
        lfoPhase = select (greaterThan (lfoPhase, c (twoPi)), lfoPhase - c (twoPi), lfoPhase);
        if (anySet (lessThan (lfoPhase, c (0.0f))) || anySet (greaterThan (lfoPhase, c (twoPi))))
            lfoPhase = withinOneTurnEachLane (lfoPhase);

        std::uint32_t rng[2] = { left.rng, right.rng };
        auto generators = Random4::loadTwo (rng);
        const auto r = generators.bipolar() * pairLanes;
        generators.storeTwo (rng);
        const auto walk = c (0.996f) * lowHalf (walksAndPhases) + c (0.004f) * r;

        const auto y = c (block.dryLevel) * w
            + c (block.voiceLevel) * sum
            + c (block.lowLevel) * low
            + c (block.edgeLevel) * (w - high)
            + (allSet (lessThan (abs (lfoPhase), c (fastSinLimit))) ? sineKernel (lfoPhase) : fastSinEachLane (lfoPhase)) * (sum + c (0.35f) * w) * c (block.flutterDepth)
            + c (block.walkDepth) * walk;

        const auto lowHigh = interleaveLow (low, high);
        const auto walkPhase = interleaveLow (walk, lfoPhase);
        storeFilterStates (left, joinLowHalves (lowHigh, walkPhase));
        storeFilterStates (right, joinHighHalves (lowHigh, walkPhase));
        left.rng = rng[0];
        right.rng = rng[1];
        left.writePos = left.writePos + 1 < lineLength ? left.writePos + 1 : 0;
        right.writePos = right.writePos + 1 < lineLength ? right.writePos + 1 : 0;

        return c (0.98f) * fastTanh (finiteOrZero (y) / c (0.98f));
    }
} // namespace engine
