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

        // Rates outside what hosts use (and 0, negative or non-finite ones) are pulled into the
        // usable range before anything is sized from them.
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

        static VoiceTable voiceTable (int mode, float quarrow, float confession, float burden, float spiral, float collapse) noexcept;

        static float semitonesToRatio (float x) noexcept;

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

        // Where the two taps of each voice (one lane per voice) read at voice phases a, relative to
        // a write index, and the half-sine windows they sound under.
        struct Taps
        {
            Float4 windowA, windowB, positionA, positionB;
        };

        // The filter, walk and flutter states of one channel (float) or of a pair (Float4).
        template <typename T>
        struct Filters
        {
            T low, high, walk, lfoPhase;
        };

        // The line sample of x: the input level, then a soft clip.
        template <typename T>
        T lineSample (T x) const noexcept;

        // Everything after the voices: the low band, the high edge, the flutter and the walk (with
        // its draw r) step on, and the mix of the input sample w with the voices' sum is the result.
        template <typename T>
        T mix (T w, T sum, Filters<T>& filters, T flutterStep, T r) const noexcept;

        Taps tapsAt (int writePos, Float4 a) const noexcept;

        // The four voices' windowed terms from what their taps read at positionA and positionB.
        Float4 termsOf (const Taps& taps, Float4 readA, Float4 readB) const noexcept;

        // One channel's state and line (float), or a pair's side by side (Float4), as the kernel
        // writes, reads and steps them.
        template <typename T>
        struct Channels;

        // The arithmetic of one channel (float) or of a pair (Float4), its flutter phase step
        // flutterStep.
        template <typename T>
        T run (const Channels<T>& channels, T x, T flutterStep) noexcept;

        // The sum of the four voices, voice by voice in voice order as one running sum from 0, of
        // one channel or of each channel of a pair; the voices' phases step on.
        template <typename T>
        T voiceSum (const Channels<T>& channels) noexcept;

        // A channel's lowState, highState, walk and lfoPhase, or a pair's, and back.
        static Filters<float> loadFilters (const VoiceState& state) noexcept;
        static Filters<Float4> loadFilters (const VoiceState& left, const VoiceState& right) noexcept;
        static void storeFilters (VoiceState& state, const Filters<float>& filters) noexcept;
        static void storeFilters (VoiceState& left, VoiceState& right, const Filters<Float4>& filters) noexcept;

        // sin (pi x) for x limited to 0..1, lane by lane.
        static Float4 halfSineWindow (Float4 x) noexcept;

        // a + b, minus 1 when that reaches 1, lane by lane.
        static Float4 wrapPhase (Float4 a, Float4 b) noexcept;

        // Only a mode outside the table can make the oscillator run backwards or past a whole
        // turn in one sample; keep its phase within one turn so it never loses precision.
        static float withinOneTurn (float lfoPhase) noexcept;
        static Float4 withinOneTurn (Float4 lfoPhase) noexcept;

        // The rare cases of processPair, kept out of line so that its usual path stays small:
        // a pair that cannot run side by side, channels whose phases or write indices differ and
        // a flutter phase past a whole turn.
        Float4 processEachAlone (int first, Float4 x) noexcept;
        Float4 voiceSumsOfUnequalChannels (Channels<Float4> pair) noexcept;
        static Float4 withinOneTurnEachLane (Float4 lfoPhase) noexcept;

        float sampleRateFloat = 44100.0f;
        BlockValues block;

        // Each channel's flutter phase step, (base rate + 0.18 Hz per channel index) as radians per
        // sample, worked out with the block values; sized by prepare, one per channel.
        std::vector<float> flutterIncrement;
    };

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::halfSineWindow (Float4 x) noexcept
    {
        return fastSin (Float4::broadcast (pi) * clamp01 (x));
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::wrapPhase (Float4 a, Float4 b) noexcept
    {
        const auto one = Float4::broadcast (1.0f);
        const auto sum = a + b;
        return select (greaterOrEqual (sum, one), sum - one, sum);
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

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::withinOneTurn (Float4 lfoPhase) noexcept
    {
        if (anySet (lessThan (lfoPhase, Float4::broadcast (0.0f))) || anySet (greaterThan (lfoPhase, Float4::broadcast (twoPi))))
            return withinOneTurnEachLane (lfoPhase);
        return lfoPhase;
    }

    BRIMVALE_ALWAYS_INLINE inline PitchVoices::Taps PitchVoices::tapsAt (int writePos, Float4 a) const noexcept
    {
        const auto b = wrapPhase (a, Float4::broadcast (0.5f));
        const auto ratioMinusOne = Float4::load (block.ratioMinusOne);
        const auto periodSamples = Float4::load (block.periodSamples);
        const auto behind = Float4::broadcast ((float) writePos) - Float4::load (block.delaySamples);
        return { halfSineWindow (a), halfSineWindow (b), ratioMinusOne * (periodSamples * a) + behind, ratioMinusOne * (periodSamples * b) + behind };
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::termsOf (const Taps& taps, Float4 readA, Float4 readB) const noexcept
    {
        return (readA * taps.windowA + readB * taps.windowB) / (taps.windowA + taps.windowB + 0.0001f) * Float4::load (block.gain);
    }

    BRIMVALE_ALWAYS_INLINE inline PitchVoices::Filters<float> PitchVoices::loadFilters (const VoiceState& state) noexcept
    {
        return { state.lowState, state.highState, state.walk, state.lfoPhase };
    }

    BRIMVALE_ALWAYS_INLINE inline void PitchVoices::storeFilters (VoiceState& state, const Filters<float>& filters) noexcept
    {
        state.lowState = filters.low;
        state.highState = filters.high;
        state.walk = filters.walk;
        state.lfoPhase = filters.lfoPhase;
    }

    // Both channels' four states come in one load each and go back in one store each.
    BRIMVALE_ALWAYS_INLINE inline PitchVoices::Filters<Float4> PitchVoices::loadFilters (const VoiceState& left, const VoiceState& right) noexcept
    {
        const auto load = [] (const VoiceState& state)
        {
            alignas (16) float values[4];
            std::memcpy (values, reinterpret_cast<const unsigned char*> (&state) + offsetof (VoiceState, lowState), sizeof (values));
            return Float4::load (values);
        };
        const auto leftStates = load (left);
        const auto rightStates = load (right);
        const auto lowsAndHighs = interleaveLow (leftStates, rightStates);
        const auto walksAndPhases = interleaveHigh (leftStates, rightStates);
        return { lowHalf (lowsAndHighs), highHalf (lowsAndHighs), lowHalf (walksAndPhases), highHalf (walksAndPhases) };
    }

    BRIMVALE_ALWAYS_INLINE inline void PitchVoices::storeFilters (VoiceState& left, VoiceState& right, const Filters<Float4>& filters) noexcept
    {
        const auto store = [] (VoiceState& state, Float4 values)
        {
            alignas (16) float lanes[4];
            values.store (lanes);
            std::memcpy (reinterpret_cast<unsigned char*> (&state) + offsetof (VoiceState, lowState), lanes, sizeof (lanes));
        };
        const auto lowHigh = interleaveLow (filters.low, filters.high);
        const auto walkPhase = interleaveLow (filters.walk, filters.lfoPhase);
        store (left, joinLowHalves (lowHigh, walkPhase));
        store (right, joinHighHalves (lowHigh, walkPhase));
    }

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T PitchVoices::lineSample (T x) const noexcept
    {
        return softLimit (finiteOrZero (block.inputGain * finiteOrZero (x)), 0.98f);
    }

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T PitchVoices::mix (T w, T sum, Filters<T>& filters, T flutterStep, T r) const noexcept
    {
        filters.low = block.lowCoefficient * filters.low + block.lowInputWeight * w;
        filters.high = block.highCoefficient * filters.high + block.highInputWeight * w;

        const auto lfoPhase = filters.lfoPhase + flutterStep;
        filters.lfoPhase = withinOneTurn (select (greaterThan (lfoPhase, splat<T> (twoPi)), lfoPhase - twoPi, lfoPhase));

        filters.walk = 0.996f * filters.walk + 0.004f * r;

        const auto y = block.dryLevel * w
            + block.voiceLevel * sum
            + block.lowLevel * filters.low
            + block.edgeLevel * (w - filters.high)
            + fastSinOfEachLane (filters.lfoPhase) * (sum + 0.35f * w) * block.flutterDepth
            + block.walkDepth * filters.walk;

        return softLimit (finiteOrZero (y), 0.98f);
    }

    template <>
    struct PitchVoices::Channels<float>
    {
        static constexpr std::size_t numLines = 1;

        VoiceState& state;
        float* line;
        int length;

        void put (float w) const noexcept { line[state.writePos] = w; }

        // Both taps of every voice, each from the line.
        BRIMVALE_ALWAYS_INLINE void read (const Float4 (&positions)[2], Float4 (&reads)[2][numLines]) const noexcept
        {
            const float* const lines[numLines] = { line };
            readLinear (lines, length, positions, reads);
        }

        static float sumOf (const Float4 (&terms)[numLines]) noexcept
        {
            alignas (16) float lanes[4];
            terms[0].store (lanes);
            auto sum = 0.0f;
            for (const auto term : lanes)
                sum = sum + term;
            return sum;
        }

        int writeIndex() const noexcept { return state.writePos; }
        Float4 phases() const noexcept { return Float4::load (state.phase); }
        void setPhases (Float4 a) const noexcept { a.store (state.phase); }
        float draw() const noexcept { return randomBipolar (state.rng); }
        Filters<float> loadFilters() const noexcept { return PitchVoices::loadFilters (state); }
        void storeFilters (const Filters<float>& filters) const noexcept { PitchVoices::storeFilters (state, filters); }
        void advance() const noexcept { state.writePos = state.writePos + 1 < length ? state.writePos + 1 : 0; }
    };

    template <>
    struct PitchVoices::Channels<Float4>
    {
        static constexpr std::size_t numLines = 2;

        VoiceState& left;
        VoiceState& right;
        float* leftLine;
        float* rightLine;
        int length;

        BRIMVALE_ALWAYS_INLINE void put (Float4 w) const noexcept
        {
            leftLine[left.writePos] = w.lane (0);
            rightLine[right.writePos] = w.lane (1);
        }

        // Both channels start at phase 0 and write index 0 after prepare and step alike, so
        // normally they read at the same positions under the same windows: those are worked out
        // once, and only the samples differ.
        BRIMVALE_ALWAYS_INLINE bool sharePhases() const noexcept
        {
            return left.writePos == right.writePos && std::memcmp (left.phase, right.phase, sizeof (left.phase)) == 0;
        }

        // Both taps of every voice, each from both lines (the taps the channels share).
        BRIMVALE_ALWAYS_INLINE void read (const Float4 (&positions)[2], Float4 (&reads)[2][numLines]) const noexcept
        {
            const float* const lines[numLines] = { leftLine, rightLine };
            readLinear (lines, length, positions, reads);
        }

        BRIMVALE_ALWAYS_INLINE static Float4 sumOf (const Float4 (&terms)[numLines]) noexcept
        {
            return runningSumsOfTwo (terms[0], terms[1]);
        }

        // The channel in lane 0 or 1 alone.
        Channels<float> alone (int lane) const noexcept
        {
            return lane == 0 ? Channels<float> { left, leftLine, length } : Channels<float> { right, rightLine, length };
        }

        BRIMVALE_ALWAYS_INLINE int writeIndex() const noexcept { return left.writePos; }
        BRIMVALE_ALWAYS_INLINE Float4 phases() const noexcept { return Float4::load (left.phase); }

        BRIMVALE_ALWAYS_INLINE void setPhases (Float4 a) const noexcept
        {
            a.store (left.phase);
            a.store (right.phase);
        }

        // The generator's unused lanes draw too; only the pair's draws go on, so lanes 2 and 3 stay
        // 0 throughout (tiny values there would make the soft clip's series subnormal, and slow).
        BRIMVALE_ALWAYS_INLINE Float4 draw() const noexcept
        {
            std::uint32_t rng[2] = { left.rng, right.rng };
            auto generator = Random4::loadTwo (rng);
            const auto r = keepTwo (generator.bipolar());
            generator.storeTwo (rng);
            left.rng = rng[0];
            right.rng = rng[1];
            return r;
        }

        BRIMVALE_ALWAYS_INLINE Filters<Float4> loadFilters() const noexcept { return PitchVoices::loadFilters (left, right); }
        BRIMVALE_ALWAYS_INLINE void storeFilters (const Filters<Float4>& filters) const noexcept { PitchVoices::storeFilters (left, right, filters); }

        BRIMVALE_ALWAYS_INLINE void advance() const noexcept
        {
            left.writePos = left.writePos + 1 < length ? left.writePos + 1 : 0;
            right.writePos = right.writePos + 1 < length ? right.writePos + 1 : 0;
        }
    };

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T PitchVoices::voiceSum (const Channels<T>& channels) noexcept
    {
        if constexpr (Channels<T>::numLines > 1)
            if (! channels.sharePhases())
                return voiceSumsOfUnequalChannels (channels);

        const auto a = channels.phases();
        const auto taps = tapsAt (channels.writeIndex(), a);
        Float4 reads[2][Channels<T>::numLines];
        channels.read ({ taps.positionA, taps.positionB }, reads);

        Float4 terms[Channels<T>::numLines];
        for (std::size_t k = 0; k < Channels<T>::numLines; ++k)
            terms[k] = termsOf (taps, reads[0][k], reads[1][k]);
        channels.setPhases (wrapPhase (a, Float4::load (block.phaseIncrement)));
        return Channels<T>::sumOf (terms);
    }

    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T PitchVoices::run (const Channels<T>& channels, T x, T flutterStep) noexcept
    {
        const auto w = lineSample (x);
        channels.put (w);
        const auto sum = voiceSum (channels);
        const auto r = channels.draw();

        auto filters = channels.loadFilters();
        const auto y = mix (w, sum, filters, flutterStep, r);
        channels.storeFilters (filters);
        channels.advance();
        return y;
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

        return run (Channels<float> { state, line.data(), lineLength }, x, flutterIncrement[(std::size_t) channel]);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 PitchVoices::processPair (int first, Float4 x) noexcept
    {
        const auto second = (std::size_t) first + 1;
        const auto lineLength = isValidPair (first, buffers.size()) ? (int) buffers[(std::size_t) first].size() : 0;
        if (! block.valid || second >= voices.size() || lineLength < 1 || (int) buffers[second].size() != lineLength
            || (unsigned) voices[(std::size_t) first].writePos >= (unsigned) lineLength
            || (unsigned) voices[second].writePos >= (unsigned) lineLength)
            return processEachAlone (first, x);

        // Lanes 2 and 3 are kept at zero, so they never send the soft clips to their slow path.
        const Channels<Float4> pair { voices[(std::size_t) first], voices[second], buffers[(std::size_t) first].data(), buffers[second].data(), lineLength };
        return run (pair, keepTwo (x), Float4::loadTwo (&flutterIncrement[(std::size_t) first]));
    }
} // namespace engine
