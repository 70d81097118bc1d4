#pragma once

#include "engine/simd.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Shared arithmetic of the engine blocks. Everything is single precision, and every function is
// a plain function of its arguments: no allocation, no lock, safe on the audio thread.
namespace engine
{
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;
    constexpr float halfPi = 1.5707964f;

    // The per-sample kernels of the blocks are written once for their sample type: float for one
    // channel, Float4 for a pair of neighbouring channels side by side in lanes 0 and 1. These are
    // the one-value counterparts of the lane helpers in simd.h, so the same code reads for both.
    inline bool lessThan (float a, float b) noexcept { return a < b; }
    inline bool greaterThan (float a, float b) noexcept { return a > b; }
    inline bool greaterOrEqual (float a, float b) noexcept { return a >= b; }
    inline bool allSet (bool mask) noexcept { return mask; }
    inline float select (bool mask, float a, float b) noexcept { return mask ? a : b; }
    inline float negateWhere (bool mask, float a) noexcept { return mask ? -a : a; }
    inline float abs (float x) noexcept { return std::abs (x); }
    inline float copySign (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }

    // The value in every lane of T.
    template <typename T>
    T splat (float value) noexcept;

    template <>
    inline float splat<float> (float value) noexcept
    {
        return value;
    }

    template <>
    BRIMVALE_ALWAYS_INLINE inline Float4 splat<Float4> (float value) noexcept
    {
        return Float4::broadcast (value);
    }

    // low when x is below low, else the smaller of high and x (so NaN gives high).
    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T limitTo (T x, float low, float high) noexcept
    {
        return select (lessThan (x, splat<T> (low)), splat<T> (low), select (lessThan (x, splat<T> (high)), x, splat<T> (high)));
    }

    inline float clamp01 (float x) noexcept
    {
        if (x < 0.0f)
            return 0.0f;
        return x < 1.0f ? x : 1.0f;
    }

    inline bool isFinite (float x) noexcept
    {
        return std::isfinite (x);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 isFinite (Float4 x) noexcept
    {
        return lessOrEqual (abs (x), Float4::broadcast (std::numeric_limits<float>::max()));
    }

    inline float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 finiteOrZero (Float4 x) noexcept
    {
        return select (isFinite (x), x, Float4::broadcast (0.0f));
    }

    // Never below 10 Hz, never above 0.45 of the sample rate (formed in double precision).
    inline float clampCutoff (float cutoffHz, double sampleRate) noexcept
    {
        if (cutoffHz < 10.0f)
            return 10.0f;
        const auto ceiling = (float) (0.45 * sampleRate);
        return cutoffHz < ceiling ? cutoffHz : ceiling;
    }

    // The Taylor series of tanh to x^15: below 0.5 the first omitted term is under 1e-8 of the
    // result. It is summed in pairs of terms (Estrin's scheme), so its steps need not wait for one
    // another; in this chain of dependent blocks that latency is what counts.
    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T tanhSeries (T x) noexcept
    {
        const auto x2 = x * x;
        const auto x4 = x2 * x2;
        const auto x8 = x4 * x4;
        const auto p01 = (2.0f / 15.0f) * x2 - 1.0f / 3.0f;
        const auto p23 = (62.0f / 2835.0f) * x2 - 17.0f / 315.0f;
        const auto p45 = (21844.0f / 6081075.0f) * x2 - 1382.0f / 155925.0f;
        const auto p6 = -929569.0f / 638512875.0f;
        const auto p = (p01 + x4 * p23) + x8 * (p45 + x4 * p6);
        return x + x * x2 * p;
    }

    // tanh in single precision within a few units in the last place of the library's tanhf, at
    // a fraction of its cost (several run per sample and channel). Like tanhf it reaches exactly
    // +-1 for large inputs and never goes beyond; 0 gives 0 and NaN stays NaN.
    inline float fastTanh (float x) noexcept
    {
        const auto a = std::abs (x);

        if (a < 0.5f)
            return tanhSeries (x);

        if (! (a < 9.0f))
            return std::isnan (x) ? x : std::copysign (1.0f, x);

        const auto t = 1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f);
        return std::copysign (t, x);
    }

    // fastTanh lane by lane, bit for bit. The series runs on all lanes at once; only the lanes
    // beyond it (loud passages, where neighbouring samples or channels often straddle 0.5) take
    // the one-lane path.
    BRIMVALE_ALWAYS_INLINE inline Float4 fastTanh (Float4 x) noexcept
    {
        const auto series = tanhSeries (x);

        if (allSet (lessThan (abs (x), Float4::broadcast (0.5f))))
            return series;

        alignas (16) float in[4], out[4];
        x.store (in);
        series.store (out);
        for (int k = 0; k < 4; ++k)
            if (! (std::abs (in[k]) < 0.5f))
                out[k] = fastTanh (in[k]);
        return Float4::load (out);
    }

    // A gentle ceiling: ceiling x tanh (x / ceiling) is transparent for quiet samples and never
    // reaches beyond +-ceiling, however loud the input (or a feedback path's build-up) gets.
    inline float softLimit (float x, float ceiling) noexcept
    {
        return ceiling * fastTanh (x / ceiling);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 softLimit (Float4 x, Float4 ceiling) noexcept
    {
        return ceiling * fastTanh (x / ceiling);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 softLimit (Float4 x, float ceiling) noexcept
    {
        return softLimit (x, Float4::broadcast (ceiling));
    }

    // sin in single precision within a few units in the last place of the library's sinf, at a
    // fraction of its cost (the windows and modulators run several per sample and channel). Exact
    // at 0; arguments the kernel does not cover (huge or not finite) go to the library.
    BRIMVALE_ALWAYS_INLINE inline Float4 fastSin (Float4 x) noexcept
    {
        if (allSet (lessThan (abs (x), Float4::broadcast (fastSinLimit))))
            return sineKernel (x);

        return Float4::of (std::sin (x.lane (0)), std::sin (x.lane (1)), std::sin (x.lane (2)), std::sin (x.lane (3)));
    }

    inline float fastSin (float x) noexcept
    {
        if (std::abs (x) < fastSinLimit)
            return sineKernel (Float4::broadcast (x)).lane (0);

        return std::sin (x);
    }

    // fastSin of one value, and of four lanes each exactly as fastSin of that value alone: where
    // one lane lies beyond the kernel, the others still take the kernel's value.
    inline float fastSinOfEachLane (float x) noexcept
    {
        return fastSin (x);
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 fastSinOfEachLane (Float4 x) noexcept
    {
        if (allSet (lessThan (abs (x), Float4::broadcast (fastSinLimit))))
            return sineKernel (x);

        return Float4::of (fastSin (x.lane (0)), fastSin (x.lane (1)), fastSin (x.lane (2)), fastSin (x.lane (3)));
    }

    // cos to the same accuracy as fastSin.
    inline float fastCos (float x) noexcept
    {
        if (std::abs (x) < fastSinLimit)
            return sineKernel (Float4::broadcast (x), 1).lane (0);

        return std::cos (x);
    }

    // From 2^23 on every float is whole, so roundHalfAway leaves it (and infinity and NaN) as it is.
    constexpr float roundHalfAwayLimit = 8388608.0f;

    // The whole part of values that lie below roundHalfAwayLimit in magnitude, as (float) (int) x.
    inline float wholePart (float x) noexcept
    {
        return (float) (std::int32_t) x;
    }

    BRIMVALE_ALWAYS_INLINE inline Float4 wholePart (Float4 x) noexcept
    {
        return toFloat (truncateToInt (x));
    }

    // std::round (halves away from zero, -0 kept) of values that lie below roundHalfAwayLimit in
    // magnitude (the caller checks; the integer conversion covers no more), without the library.
    template <typename T>
    BRIMVALE_ALWAYS_INLINE inline T roundSmallHalfAway (T x) noexcept
    {
        const auto a = abs (x);
        const auto whole = wholePart (a);
        // Adding 0 leaves a whole number as it is, and needs no choice between two results.
        const auto up = select (greaterOrEqual (a - whole, splat<T> (0.5f)), splat<T> (1.0f), splat<T> (0.0f));
        return copySign (whole + up, x);
    }

    // std::round for floats, without the library call.
    inline float roundHalfAway (float x) noexcept
    {
        if (! (std::abs (x) < roundHalfAwayLimit))
            return x;

        return roundSmallHalfAway (x);
    }

    // roundHalfAway lane by lane, bit for bit. Should any lane lie beyond the limit, every lane
    // takes the one-value path.
    BRIMVALE_ALWAYS_INLINE inline Float4 roundHalfAway (Float4 x) noexcept
    {
        if (allSet (lessThan (abs (x), Float4::broadcast (roundHalfAwayLimit))))
            return roundSmallHalfAway (x);

        return Float4::of (roundHalfAway (x.lane (0)), roundHalfAway (x.lane (1)), roundHalfAway (x.lane (2)), roundHalfAway (x.lane (3)));
    }

    inline float onePoleCoefficient (float cutoffHz, float sampleRate) noexcept
    {
        return std::exp (cutoffHz * -twoPi / sampleRate);
    }

    // Remembers the last result of a costly function of one value. The inputs it serves are
    // smoothed targets: the same value reaches every channel of a sample frame, and stays put
    // once a ramp has ended, so most calls find the answer already there.
    struct LastResultCache
    {
        template <typename Function>
        float get (float input, Function&& compute) noexcept
        {
            if (! (input == lastInput))
            {
                lastInput = input;
                lastOutput = compute (input);
            }
            return lastOutput;
        }

        float lastInput = std::numeric_limits<float>::quiet_NaN();
        float lastOutput = 0.0f;
    };

    // Circular linear interpolation. The engine passes finite positions within -n..2n; anything
    // else still reads inside the buffer and returns at once.
    inline float readLinear (const float* buffer, int n, float position) noexcept
    {
        if (buffer == nullptr || n <= 1)
            return 0.0f;
        if (! std::isfinite (position))
            return 0.0f;

        const auto size = (float) n;
        if (position < -size || position >= 2.0f * size)
            position = std::fmod (position, size);

        while (position < 0.0f)
            position += size;
        while (position >= size)
            position -= size;

        auto i = (int) position;
        if (i >= n) // rounding of a position just below n
            i = n - 1;
        const auto frac = position - (float) i;
        const auto a = buffer[i];
        const auto b = buffer[i + 1 < n ? i + 1 : 0];
        return a + (b - a) * frac;
    }

    // Whether each lane's position lies within -n..2n of a line of size samples: the usual range,
    // which one step either way brings into the line.
    BRIMVALE_ALWAYS_INLINE inline Float4 inUsualRange (Float4 position, Float4 size) noexcept
    {
        return greaterOrEqual (position, Float4::broadcast (0.0f) - size) & lessThan (position, size + size);
    }

    // A position in the usual range brought into 0..size, each lane as readLinear does it.
    BRIMVALE_ALWAYS_INLINE inline Float4 wrapIntoLine (Float4 position, Float4 size) noexcept
    {
        const auto p = select (lessThan (position, Float4::broadcast (0.0f)), position + size, position);
        return select (greaterOrEqual (p, size), p - size, p);
    }

    // readLinear over the lines of a pair of channels, both n long, lane for lane the same results:
    // lanes 0 and 2 read the first line, lanes 1 and 3 the second, so two taps of each channel of
    // a pair (the channels in lanes 0 and 1, as everywhere) go in one call.
    BRIMVALE_ALWAYS_INLINE inline Float4 readLinear (const float* first, const float* second, int n, Float4 position) noexcept
    {
        const auto size = Float4::broadcast ((float) n);
        if (first == nullptr || second == nullptr || n <= 1 || ! allSet (inUsualRange (position, size)))
            return Float4::of (readLinear (first, n, position.lane (0)),
                readLinear (second, n, position.lane (1)),
                readLinear (first, n, position.lane (2)),
                readLinear (second, n, position.lane (3)));

        const auto p = wrapIntoLine (position, size);

        alignas (16) std::int32_t index[4];
        truncateToInt (p).store (index);
        const float* const lines[4] = { first, second, first, second };
        float whole[4], left[4], right[4];
        for (int k = 0; k < 4; ++k)
        {
            auto i = index[k];
            if (i >= n) // rounding of a position just below n
                i = n - 1;
            whole[k] = (float) i;
            left[k] = lines[k][i];
            right[k] = lines[k][i + 1 < n ? i + 1 : 0];
        }

        const auto frac = p - Float4::of (whole[0], whole[1], whole[2], whole[3]);
        const auto a = Float4::of (left[0], left[1], left[2], left[3]);
        return a + (Float4::of (right[0], right[1], right[2], right[3]) - a) * frac;
    }

    // Four readLinear calls on one line at once, lane for lane the same results.
    BRIMVALE_ALWAYS_INLINE inline Float4 readLinear (const float* buffer, int n, Float4 position) noexcept
    {
        return readLinear (buffer, buffer, n, position);
    }

    // readLinear on two lines at once, one position each (lanes 0 and 1; lanes 2 and 3 come back
    // 0), lane for lane the same results. Positions in the usual -n..2n wrap with one comparison
    // each; anything else, or a line too short to wrap that way, takes the one-lane path.
    BRIMVALE_ALWAYS_INLINE inline Float4 readLinearTwo (const float* first, const float* second, int n, Float4 position) noexcept
    {
        const auto size = Float4::broadcast ((float) n);
        if (first == nullptr || second == nullptr || n <= 1 || ! firstTwoSet (inUsualRange (position, size)))
            return Float4::of (readLinear (first, n, position.lane (0)), readLinear (second, n, position.lane (1)), 0.0f, 0.0f);

        const auto p = wrapIntoLine (position, size);

        alignas (16) std::int32_t index[4];
        truncateToInt (p).store (index);
        const auto i0 = index[0] < n ? index[0] : n - 1; // rounding of a position just below n
        const auto i1 = index[1] < n ? index[1] : n - 1;

        const auto frac = p - Float4::of ((float) i0, (float) i1, 0.0f, 0.0f);
        const auto a = Float4::of (first[i0], second[i1], 0.0f, 0.0f);
        const auto b = Float4::of (first[i0 + 1 < n ? i0 + 1 : 0], second[i1 + 1 < n ? i1 + 1 : 0], 0.0f, 0.0f);
        return a + (b - a) * frac;
    }

    // readLinear of each line at each set of positions, one set at a time through the one-line
    // reader: the way for whatever the fast path of the reader below does not take.
    template <std::size_t numLines, std::size_t numSets>
    BRIMVALE_NEVER_INLINE inline void readLinearAnywhere (const float* const (&lines)[numLines], int n, const Float4 (&positions)[numSets], Float4 (&reads)[numSets][numLines]) noexcept
    {
        for (std::size_t t = 0; t < numSets; ++t)
            for (std::size_t k = 0; k < numLines; ++k)
                reads[t][k] = readLinear (lines[k], n, positions[t]);
    }

    // readLinear at the same four positions (one a lane) in several lines of n samples each, for
    // several sets of positions at once, lane for lane the same results: reads[t][k] comes from
    // lines[k] at positions[t]. The wrap, the whole index and the fraction are worked out once for
    // all lines, the positions are checked together, and each neighbouring pair of samples comes
    // in one load.
    template <std::size_t numLines, std::size_t numSets>
    BRIMVALE_ALWAYS_INLINE inline void readLinear (const float* const (&lines)[numLines], int n, const Float4 (&positions)[numSets], Float4 (&reads)[numSets][numLines]) noexcept
    {
        const auto size = Float4::broadcast ((float) n);
        auto inRange = inUsualRange (positions[0], size);
        for (std::size_t t = 1; t < numSets; ++t)
            inRange = inRange & inUsualRange (positions[t], size);

        if (n > 1 && allSet (inRange))
        {
            Float4 p[numSets];
            for (std::size_t t = 0; t < numSets; ++t)
                p[t] = wrapIntoLine (positions[t], size);

            // Below n - 1 the index is at most n - 2, so its neighbour needs no wrap.
            const auto last = size - Float4::broadcast (1.0f);
            auto belowLast = lessThan (p[0], last);
            for (std::size_t t = 1; t < numSets; ++t)
                belowLast = belowLast & lessThan (p[t], last);

            if (allSet (belowLast))
            {
                for (std::size_t t = 0; t < numSets; ++t)
                {
                    const auto whole = truncateToInt (p[t]);
                    const auto frac = p[t] - toFloat (whole);
                    alignas (16) std::int32_t index[4];
                    whole.store (index);

                    for (std::size_t k = 0; k < numLines; ++k)
                    {
                        const auto* const line = lines[k];
                        Float4 a, b;
                        loadPairs (line + index[0], line + index[1], line + index[2], line + index[3], a, b);
                        reads[t][k] = a + (b - a) * frac;
                    }
                }
                return;
            }
        }

        readLinearAnywhere (lines, n, positions, reads);
    }

    // Asks for the cache line that readLinear (buffer, n, position) will touch first, without
    // waiting for it; a hint only, so a position it cannot place cheaply is skipped.
    inline void prefetchLinear (const float* buffer, int n, float position) noexcept
    {
        const auto size = (float) n;
        if (buffer == nullptr || ! (position >= -size && position < 2.0f * size))
            return;

        auto i = (int) (position < 0.0f ? position + size : (position >= size ? position - size : position));
        if (i >= n)
            i = n - 1;
        if (i < 0)
            i = 0;
        prefetchForRead (buffer + i);
    }

    // prefetchLinear for the four lanes of the two-line readLinear. Should any lane lie outside the
    // usual range, the lanes take the one-lane path.
    BRIMVALE_ALWAYS_INLINE inline void prefetchLinear (const float* first, const float* second, int n, Float4 position) noexcept
    {
        const auto size = Float4::broadcast ((float) n);
        if (first == nullptr || second == nullptr || ! allSet (inUsualRange (position, size)))
        {
            prefetchLinear (first, n, position.lane (0));
            prefetchLinear (second, n, position.lane (1));
            prefetchLinear (first, n, position.lane (2));
            prefetchLinear (second, n, position.lane (3));
            return;
        }

        alignas (16) std::int32_t index[4];
        truncateToInt (wrapIntoLine (position, size)).store (index);
        const float* const lines[4] = { first, second, first, second };
        for (int k = 0; k < 4; ++k)
            prefetchForRead (lines[k] + (index[k] < n ? index[k] : n - 1));
    }

    inline float readLinear (const std::vector<float>& buffer, float position) noexcept
    {
        return readLinear (buffer.data(), (int) buffer.size(), position);
    }

    // Per-channel linear congruential generator: every draw steps the state, then maps it.
    inline std::uint32_t nextRandomState (std::uint32_t state) noexcept
    {
        return state * 1664525u + 1013904223u;
    }

    inline float randomBipolar (std::uint32_t& state) noexcept
    {
        state = nextRandomState (state);
        return (float) (state >> 8) / 8388607.5f - 1.0f;
    }

    inline float randomUnit16 (std::uint32_t& state) noexcept
    {
        state = nextRandomState (state);
        return (float) (state & 0xFFFFu) / 65535.0f;
    }

    inline std::uint32_t seedFor (int channel, std::uint32_t mul, std::uint32_t add) noexcept
    {
        return mul * (std::uint32_t) channel + add;
    }

    // Seeds of the blocks that draw random values: channel i starts at mul * i + add.
    namespace seeds
    {
        constexpr std::uint32_t driftMul = 7919u, driftAdd = 30097u;
        constexpr std::uint32_t scatterMul = 3571u, scatterAdd = 2356u;
        constexpr std::uint32_t degraderMul = 12289u, degraderAdd = 10257u;
        constexpr std::uint32_t dropoutMul = 48611u, dropoutAdd = 31989u;
        constexpr std::uint32_t pitchMul = 0x85EBCA6Bu, pitchAdd = 0x9E3779B9u;
    } // namespace seeds

    inline bool isValidChannel (int channel, std::size_t count) noexcept
    {
        return channel >= 0 && (std::size_t) channel < count;
    }

    // A stereo pair first, first + 1 whose channels are both among the count prepared.
    inline bool isValidPair (int first, std::size_t count) noexcept
    {
        return first >= 0 && (std::size_t) first + 2 <= count;
    }

    // One channel's generator in the shape of Random4, so that a kernel draws alike for one
    // channel and for a pair.
    struct Random1
    {
        std::uint32_t state;

        float bipolar() noexcept { return randomBipolar (state); }
        float unit16() noexcept { return randomUnit16 (state); }
    };

    // steps draws taken on at once, without their values.
    template <int steps>
    BRIMVALE_ALWAYS_INLINE inline void skipDraws (Random1& generator) noexcept
    {
        for (int i = 0; i < steps; ++i)
            generator.state = nextRandomState (generator.state);
    }

    template <int steps>
    BRIMVALE_ALWAYS_INLINE inline void skipDraws (Random4& generator) noexcept
    {
        generator.template skip<steps, steps, steps, steps>();
    }

    // The four bipolar draws that follow a generator's state, which stays as it is: of one
    // channel, or of a pair side by side (draw k of both channels in lanes 0 and 1 of the k-th).
    template <typename T>
    std::array<T, 4> nextFourBipolar (const std::uint32_t* state) noexcept;

    template <>
    inline std::array<float, 4> nextFourBipolar<float> (const std::uint32_t* state) noexcept
    {
        Random1 generator { *state };
        return { generator.bipolar(), generator.bipolar(), generator.bipolar(), generator.bipolar() };
    }

    template <>
    BRIMVALE_ALWAYS_INLINE inline std::array<Float4, 4> nextFourBipolar<Float4> (const std::uint32_t* state) noexcept
    {
        // Both channels' first two draws fill one register, their last two another.
        auto generator = Random4::loadTwoTwice (state);
        generator.skip<1, 1, 2, 2>();
        const auto firstTwo = generator.bipolarOfState();
        generator.skip<2, 2, 2, 2>();
        const auto lastTwo = generator.bipolarOfState();
        return { lowHalf (firstTwo), highHalf (firstTwo), lowHalf (lastTwo), highHalf (lastTwo) };
    }

    // What a kernel written once for its sample type needs besides arithmetic: the per-channel
    // state of one channel (float), or of a pair of neighbouring channels in lanes 0 and 1 (Float4),
    // loaded from and stored back into a block's per-channel arrays.
    template <typename T>
    struct Lanes;

    template <>
    struct Lanes<float>
    {
        using Mask = bool;

        static float load (const float* p) noexcept { return *p; }
        static void store (float* p, float x) noexcept { *p = x; }
        static Random1 load (const std::uint32_t* p) noexcept { return { *p }; }
        static void store (std::uint32_t* p, Random1 generator) noexcept { *p = generator.state; }
    };

    template <>
    struct Lanes<Float4>
    {
        using Mask = Float4;

        BRIMVALE_ALWAYS_INLINE static Float4 load (const float* p) noexcept { return Float4::loadTwo (p); }
        BRIMVALE_ALWAYS_INLINE static void store (float* p, Float4 x) noexcept { x.storeTwo (p); }
        BRIMVALE_ALWAYS_INLINE static Random4 load (const std::uint32_t* p) noexcept { return Random4::loadTwo (p); }
        BRIMVALE_ALWAYS_INLINE static void store (std::uint32_t* p, Random4 generator) noexcept { generator.storeTwo (p); }
    };

    // A pair that cannot run side by side (one of its channels was not prepared): each channel on
    // its own through the one-channel process (channel, sample), the first before the second; lanes
    // 2 and 3 come back 0.
    template <typename OneChannel>
    Float4 eachChannelAlone (int first, Float4 x, OneChannel&& process) noexcept
    {
        const auto left = process (first, x.lane (0));
        const auto right = process ((int) ((unsigned) first + 1u), x.lane (1)); // no overflow past INT_MAX
        return Float4::of (left, right, 0.0f, 0.0f);
    }

    // The circular line of one channel, or the equally long lines of a pair of channels, with their
    // write indices, as the kernels of the delay blocks write and read them: one sample goes in at
    // the write index, taps read at positions relative to it, then the index moves on.
    template <typename T>
    struct DelayLines;

    template <>
    struct DelayLines<float>
    {
        float* samples;
        int length;
        int* write;

        // Channel ch of a block's lines and write indices.
        static DelayLines at (std::vector<std::vector<float>>& lines, std::vector<int>& writes, std::size_t ch) noexcept
        {
            return { lines[ch].data(), (int) lines[ch].size(), &writes[ch] };
        }

        void put (float x) const noexcept { samples[*write] = x; }
        float writeIndex() const noexcept { return (float) *write; }
        void advance (int wrapAt) const noexcept { *write = *write + 1 < wrapAt ? *write + 1 : 0; }

        BRIMVALE_ALWAYS_INLINE void read (float a, float b, float& tapA, float& tapB) const noexcept
        {
            const auto taps = readLinear (samples, length, Float4::of (a, b, 0.0f, 0.0f));
            tapA = taps.lane (0);
            tapB = taps.lane (1);
        }

        BRIMVALE_ALWAYS_INLINE void read (float a, float b, float c, float& tapA, float& tapB, float& tapC) const noexcept
        {
            const auto taps = readLinear (samples, length, Float4::of (a, b, c, 0.0f));
            tapA = taps.lane (0);
            tapB = taps.lane (1);
            tapC = taps.lane (2);
        }

        void prefetch (float a, float b, float c) const noexcept
        {
            prefetchLinear (samples, length, a);
            prefetchLinear (samples, length, b);
            prefetchLinear (samples, length, c);
        }
    };

    template <>
    struct DelayLines<Float4>
    {
        float* first;
        float* second;
        int length;
        int* write; // the pair's two write indices, side by side

        // Channels ch and ch + 1 of a block's lines (all equally long) and write indices.
        static DelayLines at (std::vector<std::vector<float>>& lines, std::vector<int>& writes, std::size_t ch) noexcept
        {
            return { lines[ch].data(), lines[ch + 1].data(), (int) lines[ch].size(), &writes[ch] };
        }

        BRIMVALE_ALWAYS_INLINE void put (Float4 x) const noexcept
        {
            first[write[0]] = x.lane (0);
            second[write[1]] = x.lane (1);
        }

        BRIMVALE_ALWAYS_INLINE Float4 writeIndex() const noexcept { return Float4::of ((float) write[0], (float) write[1], 0.0f, 0.0f); }

        BRIMVALE_ALWAYS_INLINE void advance (int wrapAt) const noexcept
        {
            write[0] = write[0] + 1 < wrapAt ? write[0] + 1 : 0;
            write[1] = write[1] + 1 < wrapAt ? write[1] + 1 : 0;
        }

        // Both channels' first taps and their second taps in one read.
        BRIMVALE_ALWAYS_INLINE void read (Float4 a, Float4 b, Float4& tapA, Float4& tapB) const noexcept
        {
            const auto taps = readLinear (first, second, length, joinLowHalves (a, b));
            tapA = lowHalf (taps);
            tapB = highHalf (taps);
        }

        BRIMVALE_ALWAYS_INLINE void read (Float4 a, Float4 b, Float4 c, Float4& tapA, Float4& tapB, Float4& tapC) const noexcept
        {
            read (a, b, tapA, tapB);
            tapC = readLinearTwo (first, second, length, c);
        }

        BRIMVALE_ALWAYS_INLINE void prefetch (Float4 a, Float4 b, Float4 c) const noexcept
        {
            prefetchLinear (first, second, length, joinLowHalves (a, b));
            prefetchLinear (first, second, length, joinLowHalves (c, c));
        }
    };
} // namespace engine
