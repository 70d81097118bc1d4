#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// BRIMVALE_PLAIN_LANES forces the plain-array lanes that a machine without SSE2 (aarch64, say)
// runs, so that path can be built and tested here too.
#if ! BRIMVALE_PLAIN_LANES && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define BRIMVALE_SSE2 1
#else
#define BRIMVALE_SSE2 0
#endif

// The few small helpers of the per-sample loops that must never become calls, and the few
// steps that must stay calls of their own.
#if defined(__GNUC__)
#define BRIMVALE_ALWAYS_INLINE __attribute__ ((always_inline))
#define BRIMVALE_NEVER_INLINE __attribute__ ((noinline))
#else
#define BRIMVALE_ALWAYS_INLINE
#define BRIMVALE_NEVER_INLINE
#endif

// Four single-precision lanes. The lane rule: a pair of neighbouring channels runs in lanes 0 and
// 1, and lanes 2 and 3 hold 0, so that nothing there can turn subnormal and slow the pair down.
// Whoever forms a pair puts the zeros there: the engine's frame loop with Float4::of (left, right,
// 0, 0), a block with loadTwo of its stored state. storeTwo writes back lanes 0 and 1 only. A
// block whose arithmetic could leave anything else in lanes 2 and 3 (a generator's draws, a
// constant added) clears them with keepTwo or lowHalf before it hands the pair on. Only inside a
// block do all four lanes carry values of their own, where its natural width is four: pitch
// voices, reverb combs, sine windows, or two values of each channel of a pair.
//
// Every operation is the plain IEEE single-precision operation on each lane, exactly what the
// scalar code does, so results are bit for bit those of a lane-by-lane loop. Without SSE2 the same
// operations run as loops over plain arrays.
namespace engine
{
    struct Float4
    {
#if BRIMVALE_SSE2
        __m128 v;

        static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
        static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
        static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
        void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

        // A pair of channels' values: p[0] and p[1] in the first two lanes, 0 in the others.
        static Float4 loadTwo (const float* p) noexcept { return { _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)) }; }
        void storeTwo (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }

        friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
        friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
        friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
        friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

        // Lane masks: all bits set where the comparison holds (false for NaN).
        friend Float4 lessThan (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
        friend Float4 greaterOrEqual (Float4 a, Float4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
        friend Float4 lessOrEqual (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
        friend Float4 greaterThan (Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }

        // mask ? a : b, lane by lane.
        friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
        {
            return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
        }

        // Flips the sign of the lanes whose mask is set.
        friend Float4 negateWhere (Float4 mask, Float4 a) noexcept
        {
            return { _mm_xor_ps (a.v, _mm_and_ps (mask.v, _mm_set1_ps (-0.0f))) };
        }

        // Moving pairs of lanes: a pair of channels (lanes 0 and 1) with a second value of each in
        // lanes 2 and 3. joinLowHalves gives (a0, a1, b0, b1), lowHalf (a0, a1, 0, 0) and
        // highHalf (a2, a3, 0, 0).
        friend Float4 joinLowHalves (Float4 a, Float4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
        friend Float4 lowHalf (Float4 a) noexcept { return { _mm_movelh_ps (a.v, _mm_setzero_ps()) }; }
        friend Float4 highHalf (Float4 a) noexcept { return { _mm_movehl_ps (_mm_setzero_ps(), a.v) }; }

        friend Float4 operator& (Float4 a, Float4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
        friend Float4 abs (Float4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }

        // The magnitude of the first with the sign of the second, lane by lane, as std::copysign.
        friend Float4 copySign (Float4 magnitude, Float4 sign) noexcept
        {
            const auto signBit = _mm_set1_ps (-0.0f);
            return { _mm_or_ps (_mm_andnot_ps (signBit, magnitude.v), _mm_and_ps (signBit, sign.v)) };
        }

        // Lanes 0 and 1 kept, lanes 2 and 3 set to 0: what a pair of channels hands on.
        friend Float4 keepTwo (Float4 a) noexcept { return { _mm_castsi128_ps (_mm_move_epi64 (_mm_castps_si128 (a.v))) }; }

        friend bool allSet (Float4 mask) noexcept { return _mm_movemask_ps (mask.v) == 0xF; }
        friend bool anySet (Float4 mask) noexcept { return _mm_movemask_ps (mask.v) != 0; }

        // A pair of channels uses the first two lanes only; whatever the others hold does not count.
        friend bool firstTwoSet (Float4 mask) noexcept { return (_mm_movemask_ps (mask.v) & 3) == 3; }

        // {a0, b0, a1, b1}: two values of each channel of a pair side by side in one register.
        friend Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
        // {a2, b2, a3, b3}: the same for the upper lanes.
        friend Float4 interleaveHigh (Float4 a, Float4 b) noexcept { return { _mm_unpackhi_ps (a.v, b.v) }; }
        // {a2, a3, b2, b3}: the upper counterpart of joinLowHalves.
        friend Float4 joinHighHalves (Float4 a, Float4 b) noexcept { return { _mm_movehl_ps (b.v, a.v) }; }

        // {x0, x2, x0, x2} and {x1, x3, x1, x3}: the two halves of what interleaveLow built.
        friend Float4 evenLanes (Float4 x) noexcept { return { _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (2, 0, 2, 0)) }; }
        friend Float4 oddLanes (Float4 x) noexcept { return { _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 1, 3, 1)) }; }

        float lane (int i) const noexcept
        {
            alignas (16) float values[4];
            _mm_store_ps (values, v);
            return values[i];
        }
#else
        // Each operation here must vanish into its caller as the single SSE2 instruction does: the
        // per-sample chain is one large function, and the compiler stops inlining long before it
        // ends, which would leave every lane operation a call.
        float v[4];

        BRIMVALE_ALWAYS_INLINE static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
        BRIMVALE_ALWAYS_INLINE static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
        BRIMVALE_ALWAYS_INLINE static Float4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
        BRIMVALE_ALWAYS_INLINE void store (float* p) const noexcept { std::memcpy (p, v, sizeof (v)); }

        BRIMVALE_ALWAYS_INLINE static Float4 loadTwo (const float* p) noexcept { return { { p[0], p[1], 0.0f, 0.0f } }; }
        BRIMVALE_ALWAYS_INLINE void storeTwo (float* p) const noexcept { std::memcpy (p, v, 2 * sizeof (float)); }

        BRIMVALE_ALWAYS_INLINE static float maskOf (bool on) noexcept
        {
            const std::uint32_t bits = on ? 0xFFFFFFFFu : 0u;
            float f;
            std::memcpy (&f, &bits, sizeof (f));
            return f;
        }

        BRIMVALE_ALWAYS_INLINE static bool isSet (float mask) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &mask, sizeof (bits));
            return bits != 0;
        }

        BRIMVALE_ALWAYS_INLINE friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 operator- (Float4 a, Float4 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 operator* (Float4 a, Float4 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { { a.v[0] / b.v[0], a.v[1] / b.v[1], a.v[2] / b.v[2], a.v[3] / b.v[3] } }; }

        BRIMVALE_ALWAYS_INLINE friend Float4 lessThan (Float4 a, Float4 b) noexcept
        {
            return { { maskOf (a.v[0] < b.v[0]), maskOf (a.v[1] < b.v[1]), maskOf (a.v[2] < b.v[2]), maskOf (a.v[3] < b.v[3]) } };
        }
        BRIMVALE_ALWAYS_INLINE friend Float4 greaterOrEqual (Float4 a, Float4 b) noexcept
        {
            return { { maskOf (a.v[0] >= b.v[0]), maskOf (a.v[1] >= b.v[1]), maskOf (a.v[2] >= b.v[2]), maskOf (a.v[3] >= b.v[3]) } };
        }
        BRIMVALE_ALWAYS_INLINE friend Float4 lessOrEqual (Float4 a, Float4 b) noexcept
        {
            return { { maskOf (a.v[0] <= b.v[0]), maskOf (a.v[1] <= b.v[1]), maskOf (a.v[2] <= b.v[2]), maskOf (a.v[3] <= b.v[3]) } };
        }
        BRIMVALE_ALWAYS_INLINE friend Float4 greaterThan (Float4 a, Float4 b) noexcept
        {
            return { { maskOf (a.v[0] > b.v[0]), maskOf (a.v[1] > b.v[1]), maskOf (a.v[2] > b.v[2]), maskOf (a.v[3] > b.v[3]) } };
        }

        BRIMVALE_ALWAYS_INLINE friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
        {
            Float4 r;
            for (int i = 0; i < 4; ++i)
                r.v[i] = isSet (mask.v[i]) ? a.v[i] : b.v[i];
            return r;
        }

        BRIMVALE_ALWAYS_INLINE friend Float4 negateWhere (Float4 mask, Float4 a) noexcept
        {
            Float4 r;
            for (int i = 0; i < 4; ++i)
                r.v[i] = isSet (mask.v[i]) ? -a.v[i] : a.v[i];
            return r;
        }

        BRIMVALE_ALWAYS_INLINE friend Float4 joinLowHalves (Float4 a, Float4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 lowHalf (Float4 a) noexcept { return { { a.v[0], a.v[1], 0.0f, 0.0f } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 highHalf (Float4 a) noexcept { return { { a.v[2], a.v[3], 0.0f, 0.0f } }; }

        BRIMVALE_ALWAYS_INLINE friend Float4 operator& (Float4 a, Float4 b) noexcept
        {
            Float4 r;
            for (int i = 0; i < 4; ++i)
                r.v[i] = maskOf (isSet (a.v[i]) && isSet (b.v[i]));
            return r;
        }
        BRIMVALE_ALWAYS_INLINE friend Float4 abs (Float4 a) noexcept { return { { std::abs (a.v[0]), std::abs (a.v[1]), std::abs (a.v[2]), std::abs (a.v[3]) } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 copySign (Float4 magnitude, Float4 sign) noexcept
        {
            return { { std::copysign (magnitude.v[0], sign.v[0]), std::copysign (magnitude.v[1], sign.v[1]), std::copysign (magnitude.v[2], sign.v[2]), std::copysign (magnitude.v[3], sign.v[3]) } };
        }
        BRIMVALE_ALWAYS_INLINE friend Float4 keepTwo (Float4 a) noexcept { return { { a.v[0], a.v[1], 0.0f, 0.0f } }; }
        BRIMVALE_ALWAYS_INLINE friend bool allSet (Float4 mask) noexcept { return isSet (mask.v[0]) && isSet (mask.v[1]) && isSet (mask.v[2]) && isSet (mask.v[3]); }
        BRIMVALE_ALWAYS_INLINE friend bool anySet (Float4 mask) noexcept { return isSet (mask.v[0]) || isSet (mask.v[1]) || isSet (mask.v[2]) || isSet (mask.v[3]); }
        BRIMVALE_ALWAYS_INLINE friend bool firstTwoSet (Float4 mask) noexcept { return isSet (mask.v[0]) && isSet (mask.v[1]); }

        BRIMVALE_ALWAYS_INLINE friend Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 interleaveHigh (Float4 a, Float4 b) noexcept { return { { a.v[2], b.v[2], a.v[3], b.v[3] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 joinHighHalves (Float4 a, Float4 b) noexcept { return { { a.v[2], a.v[3], b.v[2], b.v[3] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 evenLanes (Float4 x) noexcept { return { { x.v[0], x.v[2], x.v[0], x.v[2] } }; }
        BRIMVALE_ALWAYS_INLINE friend Float4 oddLanes (Float4 x) noexcept { return { { x.v[1], x.v[3], x.v[1], x.v[3] } }; }

        BRIMVALE_ALWAYS_INLINE float lane (int i) const noexcept { return v[i]; }
#endif
    };

    // Four 32-bit integers, only for storing what truncateToInt gives or turning it back into floats.
    struct Int4
    {
#if BRIMVALE_SSE2
        __m128i v;
        void store (std::int32_t* p) const noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }
#else
        std::int32_t v[4];
        BRIMVALE_ALWAYS_INLINE void store (std::int32_t* p) const noexcept { std::memcpy (p, v, sizeof (v)); }
#endif
    };

    // Four independent linear congruential generators, one a lane: each step is the same
    // state * 1664525 + 1013904223 (mod 2^32) that nextRandomState takes, so a pair of channels
    // draws side by side exactly what each would draw alone.
    struct Random4
    {
#if BRIMVALE_SSE2
        __m128i v;

        static Random4 loadTwo (const std::uint32_t* p) noexcept { return { _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)) }; }
        void storeTwo (std::uint32_t* p) const noexcept { _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), v); }

        void step() noexcept
        {
            // SSE2 has no 32-bit lane multiply: the even and odd lanes go through the 64-bit one.
            const auto multiplier = _mm_set1_epi32 (1664525);
            const auto even = _mm_mul_epu32 (v, multiplier);
            const auto odd = _mm_mul_epu32 (_mm_srli_epi64 (v, 32), multiplier);
            const auto product = _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
            v = _mm_add_epi32 (product, _mm_set1_epi32 ((int) 1013904223u));
        }

        // (float) (state >> 8) / 8388607.5 - 1 of each lane after a step, as randomBipolar.
        Float4 bipolar() noexcept
        {
            step();
            return Float4 { _mm_cvtepi32_ps (_mm_srli_epi32 (v, 8)) } / Float4::broadcast (8388607.5f) - Float4::broadcast (1.0f);
        }

        // (float) (state & 0xFFFF) / 65535 of each lane after a step, as randomUnit16.
        Float4 unit16() noexcept
        {
            step();
            return Float4 { _mm_cvtepi32_ps (_mm_and_si128 (v, _mm_set1_epi32 (0xFFFF))) } / Float4::broadcast (65535.0f);
        }

        // A pair's states in lanes 0 and 1 and again in lanes 2 and 3.
        static Random4 loadTwoTwice (const std::uint32_t* p) noexcept
        {
            const auto two = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p));
            return { _mm_unpacklo_epi64 (two, two) };
        }

        // What bipolar gives for each lane's present state, without a step.
        Float4 bipolarOfState() const noexcept
        {
            return Float4 { _mm_cvtepi32_ps (_mm_srli_epi32 (v, 8)) } / Float4::broadcast (8388607.5f) - Float4::broadcast (1.0f);
        }

    private:
        void advance (const std::uint32_t (&multiplier)[4], const std::uint32_t (&increment)[4]) noexcept
        {
            const auto m = _mm_setr_epi32 ((int) multiplier[0], (int) multiplier[1], (int) multiplier[2], (int) multiplier[3]);
            const auto even = _mm_mul_epu32 (v, m);
            const auto odd = _mm_mul_epu32 (_mm_srli_epi64 (v, 32), _mm_srli_epi64 (m, 32));
            const auto product = _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
            v = _mm_add_epi32 (product, _mm_setr_epi32 ((int) increment[0], (int) increment[1], (int) increment[2], (int) increment[3]));
        }

    public:
#else
        std::uint32_t v[4];

        BRIMVALE_ALWAYS_INLINE static Random4 loadTwo (const std::uint32_t* p) noexcept { return { { p[0], p[1], 0u, 0u } }; }
        BRIMVALE_ALWAYS_INLINE void storeTwo (std::uint32_t* p) const noexcept { std::memcpy (p, v, 2 * sizeof (std::uint32_t)); }

        BRIMVALE_ALWAYS_INLINE void step() noexcept
        {
            for (auto& state : v)
                state = state * 1664525u + 1013904223u;
        }

        BRIMVALE_ALWAYS_INLINE Float4 bipolar() noexcept
        {
            step();
            return Float4::of ((float) (v[0] >> 8), (float) (v[1] >> 8), (float) (v[2] >> 8), (float) (v[3] >> 8))
                / Float4::broadcast (8388607.5f) - Float4::broadcast (1.0f);
        }

        BRIMVALE_ALWAYS_INLINE Float4 unit16() noexcept
        {
            step();
            return Float4::of ((float) (v[0] & 0xFFFFu), (float) (v[1] & 0xFFFFu), (float) (v[2] & 0xFFFFu), (float) (v[3] & 0xFFFFu))
                / Float4::broadcast (65535.0f);
        }

        BRIMVALE_ALWAYS_INLINE static Random4 loadTwoTwice (const std::uint32_t* p) noexcept { return { { p[0], p[1], p[0], p[1] } }; }

        BRIMVALE_ALWAYS_INLINE Float4 bipolarOfState() const noexcept
        {
            return Float4::of ((float) (v[0] >> 8), (float) (v[1] >> 8), (float) (v[2] >> 8), (float) (v[3] >> 8))
                / Float4::broadcast (8388607.5f) - Float4::broadcast (1.0f);
        }

    private:
        BRIMVALE_ALWAYS_INLINE void advance (const std::uint32_t (&multiplier)[4], const std::uint32_t (&increment)[4]) noexcept
        {
            for (int i = 0; i < 4; ++i)
                v[i] = v[i] * multiplier[i] + increment[i];
        }

    public:
#endif
        // Each lane taken its own number of steps on at once (0 leaves it as it is): k steps of
        // state * a + c are one step of state * a^k + c (a^(k-1) + ... + a + 1), mod 2^32 exactly.
        template <int lane0, int lane1, int lane2, int lane3>
        void skip() noexcept
        {
            static constexpr std::uint32_t multiplier[4] = { multiplierAfter (lane0), multiplierAfter (lane1), multiplierAfter (lane2), multiplierAfter (lane3) };
            static constexpr std::uint32_t increment[4] = { incrementAfter (lane0), incrementAfter (lane1), incrementAfter (lane2), incrementAfter (lane3) };
            advance (multiplier, increment);
        }

    private:
        static constexpr std::uint32_t multiplierAfter (int steps) noexcept
        {
            std::uint32_t m = 1u;
            for (int i = 0; i < steps; ++i)
                m *= 1664525u;
            return m;
        }

        static constexpr std::uint32_t incrementAfter (int steps) noexcept
        {
            std::uint32_t c = 0u;
            for (int i = 0; i < steps; ++i)
                c = c * 1664525u + 1013904223u;
            return c;
        }
    };

    // Conversion towards zero, as (int) x does, for values within the int range.
    BRIMVALE_ALWAYS_INLINE inline Int4 truncateToInt (Float4 x) noexcept
    {
#if BRIMVALE_SSE2
        return { _mm_cvttps_epi32 (x.v) };
#else
        return { { (std::int32_t) x.v[0], (std::int32_t) x.v[1], (std::int32_t) x.v[2], (std::int32_t) x.v[3] } };
#endif
    }

    // Each lane's integer as the nearest float, as (float) i does (exact up to 2^24).
    BRIMVALE_ALWAYS_INLINE inline Float4 toFloat (Int4 x) noexcept
    {
#if BRIMVALE_SSE2
        return { _mm_cvtepi32_ps (x.v) };
#else
        return Float4::of ((float) x.v[0], (float) x.v[1], (float) x.v[2], (float) x.v[3]);
#endif
    }

    // Four neighbouring pairs read at once: lane k of first is pk[0], lane k of second is pk[1]
    // (the two samples a linear interpolation between pk[0] and pk[1] needs).
    BRIMVALE_ALWAYS_INLINE inline void loadPairs (const float* p0, const float* p1, const float* p2, const float* p3, Float4& first, Float4& second) noexcept
    {
#if BRIMVALE_SSE2
        const auto low = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p0)), reinterpret_cast<const __m64*> (p1));
        const auto high = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p2)), reinterpret_cast<const __m64*> (p3));
        first = { _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)) };
        second = { _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)) };
#else
        first = Float4::of (p0[0], p1[0], p2[0], p3[0]);
        second = Float4::of (p0[1], p1[1], p2[1], p3[1]);
#endif
    }

    // Lane 0: the lanes of a summed as one running sum from 0 in lane order,
    // ((0 + a0) + a1) + a2) + a3, as a scalar loop adds them (so -0 terms alone give +0); lane 1:
    // the same of b; lanes 2 and 3: 0. Two channels' sums of four terms at the cost of one.
    BRIMVALE_ALWAYS_INLINE inline Float4 runningSumsOfTwo (Float4 a, Float4 b) noexcept
    {
#if BRIMVALE_SSE2
        const auto zero = _mm_setzero_ps();
        const auto low = _mm_unpacklo_ps (a.v, b.v); // a0 b0 a1 b1
        const auto high = _mm_unpackhi_ps (a.v, b.v); // a2 b2 a3 b3
        auto sum = _mm_add_ps (zero, _mm_movelh_ps (low, zero));
        sum = _mm_add_ps (sum, _mm_movehl_ps (zero, low));
        sum = _mm_add_ps (sum, _mm_movelh_ps (high, zero));
        sum = _mm_add_ps (sum, _mm_movehl_ps (zero, high));
        return { sum };
#else
        auto first = 0.0f, second = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            first = first + a.v[k];
            second = second + b.v[k];
        }
        return Float4::of (first, second, 0.0f, 0.0f);
#endif
    }

    // A hint to start loading the cache line that holds *p; it never faults and changes nothing.
    inline void prefetchForRead (const float* p) noexcept
    {
#if BRIMVALE_SSE2
        _mm_prefetch (reinterpret_cast<const char*> (p), _MM_HINT_T0);
#elif defined(__GNUC__)
        __builtin_prefetch (p);
#else
        (void) p;
#endif
    }

    // x clamped to 0..1 the way clamp01 does it: below 0 gives 0, anything not below 1 (NaN too) gives 1.
    BRIMVALE_ALWAYS_INLINE inline Float4 clamp01 (Float4 x) noexcept
    {
        const auto zero = Float4::broadcast (0.0f);
        const auto one = Float4::broadcast (1.0f);
        return select (lessThan (x, zero), zero, select (lessThan (x, one), x, one));
    }

    // Sine of four arguments, each within a few units in the last place of the library's sinf
    // (the kernel for fastSin in primitives.h). Arguments must be finite with magnitude below
    // fastSinLimit; the caller sends anything else to the library.
    constexpr float fastSinLimit = 65536.0f;

    // quarterTurns adds that many quarter turns after the reduction, where it costs no precision:
    // 1 gives the cosine.
    BRIMVALE_ALWAYS_INLINE inline Float4 sineKernel (Float4 x, int quarterTurns = 0) noexcept
    {
#if BRIMVALE_SSE2
        // Quadrant k = nearest integer to x / (pi/2). The reduction r = x - k pi/2 runs in double
        // precision, so it keeps full single precision even next to a multiple of pi.
        const auto k = _mm_cvtps_epi32 (_mm_mul_ps (x.v, _mm_set1_ps (0.63661977f)));
        const auto halfPiDouble = _mm_set1_pd (1.5707963267948966);
        const auto kLow = _mm_cvtepi32_pd (k);
        const auto kHigh = _mm_cvtepi32_pd (_mm_shuffle_epi32 (k, _MM_SHUFFLE (1, 0, 3, 2)));
        const auto xLow = _mm_cvtps_pd (x.v);
        const auto xHigh = _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v));
        const auto rLow = _mm_cvtpd_ps (_mm_sub_pd (xLow, _mm_mul_pd (kLow, halfPiDouble)));
        const auto rHigh = _mm_cvtpd_ps (_mm_sub_pd (xHigh, _mm_mul_pd (kHigh, halfPiDouble)));
        const Float4 r { _mm_movelh_ps (rLow, rHigh) };
        const auto quadrant = _mm_add_epi32 (k, _mm_set1_epi32 (quarterTurns));
        const Float4 useCosine { _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (quadrant, _mm_set1_epi32 (1)), _mm_set1_epi32 (1))) };
        const Float4 negative { _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (quadrant, _mm_set1_epi32 (2)), _mm_set1_epi32 (2))) };
#else
        Float4 r, useCosine, negative;
        for (int i = 0; i < 4; ++i)
        {
            const auto k = (std::int32_t) std::nearbyint (x.v[i] * 0.63661977f);
            r.v[i] = (float) ((double) x.v[i] - (double) k * 1.5707963267948966);
            useCosine.v[i] = Float4::maskOf (((k + quarterTurns) & 1) != 0);
            negative.v[i] = Float4::maskOf (((k + quarterTurns) & 2) != 0);
        }
#endif
        // |r| <= pi/4: minimax polynomials for sin and cos in single precision.
        const auto r2 = r * r;
        auto s = Float4::broadcast (-1.9515295891e-4f);
        s = s * r2 + Float4::broadcast (8.3321608736e-3f);
        s = s * r2 + Float4::broadcast (-1.6666654611e-1f);
        s = s * r2 * r + r;

        auto c = Float4::broadcast (2.443315711809948e-5f);
        c = c * r2 + Float4::broadcast (-1.388731625493765e-3f);
        c = c * r2 + Float4::broadcast (4.166664568298827e-2f);
        c = c * r2 * r2 - Float4::broadcast (0.5f) * r2 + Float4::broadcast (1.0f);

        return negateWhere (negative, select (useCosine, c, s));
    }

    // A value shared by every lane mixed with four lanes: the value broadcast, then the lane
    // operation, so a kernel written once for float and for Float4 reads the same either way.
    BRIMVALE_ALWAYS_INLINE inline Float4 operator+ (Float4 a, float b) noexcept { return a + Float4::broadcast (b); }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator+ (float a, Float4 b) noexcept { return Float4::broadcast (a) + b; }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator- (Float4 a, float b) noexcept { return a - Float4::broadcast (b); }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator- (float a, Float4 b) noexcept { return Float4::broadcast (a) - b; }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator* (Float4 a, float b) noexcept { return a * Float4::broadcast (b); }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator* (float a, Float4 b) noexcept { return Float4::broadcast (a) * b; }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator/ (Float4 a, float b) noexcept { return a / Float4::broadcast (b); }
    BRIMVALE_ALWAYS_INLINE inline Float4 operator/ (float a, Float4 b) noexcept { return Float4::broadcast (a) / b; }
} // namespace engine
