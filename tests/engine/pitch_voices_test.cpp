/*
 * Tests the per-sample pitch-shifting voice block from several sides: its four-voice table per
 * mode against fixed numbers, its output spectrum against each voice's interval, its first samples
 * against a double-precision rendering of the dry path, and its handling of prepare, odd rates,
 * odd channels, non-finite input and allocation. Most tests drive it through run, which calls
 * setTargets and then process, so every sample is taken with the knobs given. The spectral tests
 * subtract two instances that differ only in ghost level and pass the result to a local radix-2
 * FFT and band helpers.
 */
#include "engine/pitch_voices.h"
#include "engine/primitives.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

using engine::PitchVoices;
using engine::VoiceSpec;

namespace
{
    // The eight settings in setTargets' argument order; every positional brace initialiser below
    // relies on that order, so moving a field would hand its value to another knob.
    struct Knobs
    {
        float quarrow = 0.0f, confession = 0.0f, burden = 0.0f, spiral = 0.0f, collapse = 0.0f, erase = 0.0f, ghost = 0.0f;
        int mode = 0;
    };

    // Targets are set before every sample, so a caller that passes the same Knobs each time still
    // goes through setTargets each time; the cached-versus-fresh test depends on that.
    float run (PitchVoices& voices, int channel, float x, const Knobs& k)
    {
        voices.setTargets (k.quarrow, k.confession, k.burden, k.spiral, k.collapse, k.erase, k.ghost, k.mode);
        return voices.process (channel, x);
    }

    // The sine is worked out in double and rounded once to float, so two instances fed the same
    // index get bit-identical input.
    float sine (double frequency, double sampleRate, int index, float amplitude)
    {
        return amplitude * (float) std::sin (2.0 * 3.141592653589793 * frequency * index / sampleRate);
    }

    // Power spectrum of a Hann-windowed signal whose length is a power of two.
    std::vector<double> powerSpectrum (const std::vector<float>& signal)
    {
        // n must be a power of two, as the bit-reversal and butterfly loops below assume.
        const auto n = signal.size();
        std::vector<std::complex<double>> bins (n);
        // The Hann taper 0.5 - 0.5cos(2πi/n) brings both ends to zero, so a tone that does not fit
        // a whole number of cycles stays in a few bins around its peak.
        for (std::size_t i = 0; i < n; ++i)
            bins[i] = signal[i] * (0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) n));

        // In-place bit-reversal permutation: j holds the reversed index of i and is advanced by a
        // reversed carry from the top bit down. For n = 8, i = 1 gives j = 4 and i = 3 gives j =
        // 6. Swapping only when i < j moves each pair once.
        for (std::size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (bins[i], bins[j]);
        }
        // Iterative butterflies: each stage doubles len and combines the two halves of every
        // len-long block with the twiddle e^(-2πik/len). After log2 n stages the bins hold the
        // forward DFT.
        for (std::size_t len = 2; len <= n; len <<= 1)
        {
            const auto step = std::polar (1.0, -2.0 * 3.141592653589793 / (double) len);
            for (std::size_t start = 0; start < n; start += len)
            {
                std::complex<double> twiddle (1.0, 0.0);
                for (std::size_t k = 0; k < len / 2; ++k)
                {
                    const auto a = bins[start + k];
                    const auto b = bins[start + k + len / 2] * twiddle;
                    bins[start + k] = a + b;
                    bins[start + k + len / 2] = a - b;
                    twiddle *= step;
                }
            }
        }

        // Only the first n/2 bins are kept, since for real input the upper half mirrors them; bin
        // i stands for i × rate / n Hz.
        std::vector<double> power (n / 2);
        for (std::size_t i = 0; i < n / 2; ++i)
            power[i] = std::norm (bins[i]);
        return power;
    }

    struct Band
    {
        double energy = 0.0;
        double centroidHz = 0.0;
    };

    // Sums the power of bins whose frequency lies in [lowHz, highHz) and returns that total with
    // its power-weighted mean frequency. A band with no power gives a centroid of 0 instead of
    // dividing by zero.
    Band bandBetween (const std::vector<double>& power, double binHz, double lowHz, double highHz)
    {
        Band band;
        double weighted = 0.0;
        for (std::size_t i = 0; i < power.size(); ++i)
        {
            const auto f = (double) i * binHz;
            if (f >= lowHz && f < highHz)
            {
                band.energy += power[i];
                weighted += power[i] * f;
            }
        }
        band.centroidHz = band.energy > 0.0 ? weighted / band.energy : 0.0;
        return band;
    }

    // Positive when toHz is higher: 440 to 880 gives 12, and 440 to 220 gives -12.
    double semitonesBetween (double fromHz, double toHz) { return 12.0 * std::log2 (toHz / fromHz); }

    // Only the voices follow the ghost level, so the output at ghost 1 less the output at ghost 0
    // is the voices alone: here for a 0.1 sine of f0 in one channel, after a second to settle.
    std::vector<float> voicesAlone (double rate, double f0, int mode, int length)
    {
        // Both instances are prepared alike and stepped in lockstep on the same input, so
        // everything that ignores ghost is equal in each and cancels in d.
        PitchVoices quiet, loud;
        quiet.prepare (rate, 1);
        loud.prepare (rate, 1);
        const Knobs quietKnobs { 0, 0, 0, 0, 0, 0, 0.0f, mode };
        auto loudKnobs = quietKnobs;
        loudKnobs.ghost = 1.0f;

        // One second of samples (48000 at 48 kHz) is thrown away, so the measured part starts well
        // after the longest table delay of 512 ms.
        const auto settle = (int) rate;
        std::vector<float> difference;
        for (int i = 0; i < settle + length; ++i)
        {
            const auto x = sine (f0, rate, i, 0.1f);
            const auto d = run (loud, 0, x, loudKnobs) - run (quiet, 0, x, quietKnobs);
            if (i >= settle)
                difference.push_back (d);
        }
        return difference;
    }

    // Compares the per-voice state fields; the delay lines themselves are compared separately
    // through buffers.
    bool sameState (const engine::VoiceState& a, const engine::VoiceState& b)
    {
        return a.writePos == b.writePos && std::equal (std::begin (a.phase), std::end (a.phase), std::begin (b.phase))
            && a.lowState == b.lowState && a.highState == b.highState && a.walk == b.walk && a.lfoPhase == b.lfoPhase
            && a.rng == b.rng;
    }
} // namespace

// All 24 voices as the modes define them: interval, level (a base and what its own knob adds),
// delay and window period. Each is read with every knob at 0 and with the knobs at five different
// values, so a level that follows the wrong knob shows too.
TEST (PitchVoicesTest, EveryModesFourVoicesFollowTheirTable)
{
    // Positions in the five-knob arrays, in the order voiceTable takes its knobs after the mode.
    // The out-of-table test passes quarrow, confession, burden, spiral and collapse in that same
    // order.
    enum Knob
    {
        q,
        c,
        b,
        s,
        o
    };
    // One voice of one mode. knob names which of the five knobs adds knobGain to this voice's base
    // level.
    struct Entry
    {
        int mode, voice;
        float semitones, baseGain, knobGain;
        Knob knob;
        float delayMs, periodMs;
    };
    const Entry table[] = {
        { 0, 0, -12.0f, 0.30f, 0.28f, c, 92.0f, 210.0f },
        { 0, 1, 5.0f, 0.14f, 0.20f, q, 147.0f, 180.0f },
        { 0, 2, -5.0f, 0.11f, 0.15f, b, 223.0f, 250.0f },
        { 0, 3, 12.0f, 0.08f, 0.10f, s, 305.0f, 150.0f },
        { 1, 0, -12.0f, 0.42f, 0.38f, b, 118.0f, 260.0f },
        { 1, 1, -7.0f, 0.24f, 0.22f, q, 205.0f, 300.0f },
        { 1, 2, 6.0f, 0.08f, 0.12f, o, 331.0f, 190.0f },
        { 1, 3, -19.0f, 0.16f, 0.18f, b, 420.0f, 320.0f },
        { 2, 0, -12.0f, 0.28f, 0.18f, b, 165.0f, 260.0f },
        { 2, 1, 7.0f, 0.22f, 0.22f, q, 244.0f, 220.0f },
        { 2, 2, 12.0f, 0.16f, 0.18f, c, 370.0f, 180.0f },
        { 2, 3, 5.0f, 0.12f, 0.18f, s, 512.0f, 280.0f },
        { 3, 0, 6.0f, 0.30f, 0.30f, o, 73.0f, 115.0f },
        { 3, 1, -6.0f, 0.22f, 0.22f, q, 139.0f, 130.0f },
        { 3, 2, 5.0f, 0.18f, 0.25f, s, 211.0f, 100.0f },
        { 3, 3, -12.0f, 0.24f, 0.22f, b, 305.0f, 180.0f },
        { 4, 0, -12.0f, 0.50f, 0.45f, b, 140.0f, 300.0f },
        { 4, 1, -19.0f, 0.24f, 0.28f, b, 268.0f, 320.0f },
        { 4, 2, -7.0f, 0.20f, 0.18f, q, 390.0f, 260.0f },
        { 4, 3, 5.0f, 0.10f, 0.12f, c, 512.0f, 220.0f },
        { 5, 0, 12.0f, 0.24f, 0.24f, c, 160.0f, 250.0f },
        { 5, 1, 7.0f, 0.20f, 0.20f, q, 255.0f, 260.0f },
        { 5, 2, 5.0f, 0.12f, 0.18f, s, 377.0f, 300.0f },
        { 5, 3, -12.0f, 0.16f, 0.14f, b, 490.0f, 300.0f },
    };

    // Quarrow scales every level by 0.72 + 0.58q and, with Collapse, delays the voices (raised
    // and unshifted ones fully, lowered ones by 0.6); Collapse shortens the window, Spiral
    // lengthens it.
    const float zero[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // Each knob gets its own value, so a level wired to the wrong knob gives a different product
    // and fails.
    const float turned[5] = { 0.5f, 0.25f, 0.75f, 0.125f, 0.375f };

    for (const auto* knobs : { zero, turned })
        for (const auto& entry : table)
        {
            SCOPED_TRACE (testing::Message() << "mode " << entry.mode << " voice " << entry.voice << (knobs == zero ? "" : ", knobs turned"));
            // voiceTable returns the four voices of a mode as an indexable array of VoiceSpec.
            const auto v = PitchVoices::voiceTable (entry.mode, knobs[q], knobs[c], knobs[b], knobs[s], knobs[o])[(std::size_t) entry.voice];

            // With the turned values, the delay push is 29 × 0.375 + 37 × 0.5 = 29.375 ms for a
            // raised or unshifted voice (semitones ≥ 0), and 0.6 of that, 17.625 ms, for a lowered
            // one.
            const auto push = (29.0f * knobs[o] + 37.0f * knobs[q]) * (entry.semitones >= 0.0f ? 1.0f : 0.6f);
            EXPECT_EQ (v.semitones, entry.semitones);
            // With every knob at 0, mode 0 voice 0 gives 0.30 × 0.72 = 0.216. That is the value
            // the next test lists.
            EXPECT_NEAR (v.gain, (entry.baseGain + entry.knobGain * knobs[entry.knob]) * (0.72f + 0.58f * knobs[q]), 1.0e-6f);
            EXPECT_NEAR (v.delayMs, entry.delayMs + push, 1.0e-4f);
            // With the turned values, 42 × 0.375 = 15.75 ms comes off and 24 × 0.125 = 3 ms goes
            // on, so mode 0 voice 0 expects 210 - 15.75 + 3 = 197.25 ms.
            EXPECT_NEAR (v.periodMs, entry.periodMs - 42.0f * knobs[o] + 24.0f * knobs[s], 1.0e-4f);
        }
}

TEST (PitchVoicesTest, VoiceTableFollowsModeAndKnobs)
{
    struct Case
    {
        int mode;
        float q, c, b, s, o;
        int voice;
        VoiceSpec expected;
    };
    // Traced through the table: mode 1 voice 3 with q = o = 1 gets delay 420 + (29 + 37) × 0.6 =
    // 459.6 and period 320 - 42 = 278, or 302 when spiral adds 24. In the clamping row, q, b and o
    // become 1 and c and s become 0. That gives level (0.30 + 0.30) × 1.3, delay 73 + 66 = 139 and
    // period 115 - 42 = 73.
    const Case cases[] = {
        // Mode 0 with every knob at 0.
        { 0, 0, 0, 0, 0, 0, 0, { -12.0f, 0.216f, 92.0f, 210.0f } },
        { 0, 0, 0, 0, 0, 0, 1, { 5.0f, 0.1008f, 147.0f, 180.0f } },
        { 0, 0, 0, 0, 0, 0, 2, { -5.0f, 0.0792f, 223.0f, 250.0f } },
        { 0, 0, 0, 0, 0, 0, 3, { 12.0f, 0.0576f, 305.0f, 150.0f } },
        // Quarrow and Collapse at 1 push the delay (by 0.6 for lowered voices) and shorten the window.
        { 1, 1, 0, 0, 0, 1, 3, { -19.0f, 0.16f * 1.3f, 459.6f, 278.0f } },
        { 1, 1, 0, 0, 1, 1, 3, { -19.0f, 0.16f * 1.3f, 459.6f, 302.0f } },
        { 1, 1, 0, 1, 0, 1, 2, { 6.0f, 0.20f * 1.3f, 397.0f, 148.0f } },
        // Each voice's level follows its own knob.
        { 4, 0, 1, 1, 0, 0, 0, { -12.0f, 0.95f * 0.72f, 140.0f, 300.0f } },
        { 4, 0, 1, 1, 0, 0, 3, { 5.0f, 0.22f * 0.72f, 512.0f, 220.0f } },
        { 5, 0.5f, 0, 0, 0, 0, 1, { 7.0f, 0.30f * 1.01f, 273.5f, 260.0f } },
        // Knob values beyond 0..1 are limited first.
        { 3, 2.0f, -1.0f, 5.0f, -3.0f, 9.0f, 0, { 6.0f, 0.60f * 1.3f, 139.0f, 73.0f } },
        // The window never gets shorter than 70 ms.
        { 3, 0, 0, 0, 0, 1, 2, { 5.0f, 0.18f * 0.72f, 240.0f, 70.0f } },
    };
    for (const auto& c : cases)
    {
        const auto v = PitchVoices::voiceTable (c.mode, c.q, c.c, c.b, c.s, c.o)[(std::size_t) c.voice];
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " voice " << c.voice);
        EXPECT_EQ (v.semitones, c.expected.semitones);
        EXPECT_NEAR (v.gain, c.expected.gain, 1.0e-6f);
        EXPECT_NEAR (v.delayMs, c.expected.delayMs, 1.0e-4f);
        EXPECT_NEAR (v.periodMs, c.expected.periodMs, 1.0e-4f);
    }

    // Every window period stays within 70..320 ms whatever the knobs.
    for (int mode = -1; mode <= 6; ++mode)
        for (const auto o : { 0.0f, 0.5f, 1.0f })
            for (const auto s : { 0.0f, 0.5f, 1.0f })
                for (const auto& v : PitchVoices::voiceTable (mode, 1.0f, 1.0f, 1.0f, s, o))
                {
                    // Also covers modes -1 and 6. At s = 1, o = 0 the 320 ms table periods would
                    // reach 344, so passing requires them to be held to 320 as well.
                    EXPECT_GE (v.periodMs, 70.0f);
                    EXPECT_LE (v.periodMs, 320.0f);
                }
}

TEST (PitchVoicesTest, ModesOutsideTheTableHaveNoShiftedVoices)
{
    const Knobs knobs { 0.8f, 0.6f, 0.7f, 0.5f, 0.9f, 0.7f, 0.0f, 0 };
    // Near misses on each side of 0..5 plus the extremes of int.
    for (const auto mode : { -1, 6, 7, 99, INT_MIN, INT_MAX })
    {
        SCOPED_TRACE (mode);
        for (const auto& v : PitchVoices::voiceTable (mode, knobs.quarrow, knobs.confession, knobs.burden, knobs.spiral, knobs.collapse))
        {
            EXPECT_EQ (v.semitones, 0.0f);
            EXPECT_EQ (v.gain, 0.0f);
        }

        // The ghost level scales only the voices, so with them silent it changes nothing.
        PitchVoices quiet, loud;
        quiet.prepare (48000.0, 1);
        loud.prepare (48000.0, 1);
        auto quietKnobs = knobs, loudKnobs = knobs;
        quietKnobs.mode = loudKnobs.mode = mode;
        loudKnobs.ghost = 1.0f;

        double inputEnergy = 0.0, outputEnergy = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const auto x = sine (330.0, 48000.0, i, 0.3f);
            const auto y = run (quiet, 0, x, quietKnobs);
            // Exact equality, not a tolerance: with every voice gain at 0 the ghost level must not
            // reach the output at all.
            ASSERT_EQ (y, run (loud, 0, x, loudKnobs)) << i;
            inputEnergy += x * x;
            outputEnergy += y * y;
            // The flutter phase, read straight from the state, must stay wrapped within 0..2π
            // through a whole second of samples.
            ASSERT_GE (quiet.voices[0].lfoPhase, 0.0f);
            ASSERT_LE (quiet.voices[0].lfoPhase, engine::twoPi);
        }
        // The unshifted path (dry, low band, edge) still carries the signal.
        EXPECT_GT (outputEnergy, 0.1 * inputEnergy);
    }
}

TEST (PitchVoicesTest, EachVoiceShiftsASineByItsInterval)
{
    // Every voice of every mode with the knobs at 0: its interval and its window period.
    constexpr double semitones[6][4] = { { -12, 5, -5, 12 }, { -12, -7, 6, -19 }, { -12, 7, 12, 5 }, { 6, -6, 5, -12 }, { -12, -19, -7, 5 }, { 12, 7, 5, -12 } };
    constexpr double periodMs[6][4] = { { 210, 180, 250, 150 }, { 260, 300, 190, 320 }, { 260, 220, 180, 280 }, { 115, 130, 100, 180 }, { 300, 320, 260, 220 }, { 250, 260, 300, 300 } };
    constexpr double rate = 48000.0;
    constexpr int length = 1 << 16;

    for (int mode = 0; mode < 6; ++mode)
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " voice " << k);

            // A voice's taps sweep the line (ratio - 1) x period seconds per window. For a sine that
            // sweep spans an even number of cycles, so the two taps give the same tone and their
            // cross-fade is that tone alone, at the input times the ratio.
            const auto ratio = std::pow (2.0, semitones[mode][k] / 12.0);
            // sweep is the stretch of line, in seconds, that the taps cover per window.
            const auto sweep = std::abs (ratio - 1.0) * periodMs[mode][k] * 0.001;
            // Aims at about 500 Hz, rounded to an even number of cycles, with at least 2.
            const auto cycles = std::max (2.0, 2.0 * std::round (500.0 * sweep / 2.0));
            // Mode 0 voice 0: ratio 0.5 gives sweep 0.5 × 0.210 = 0.105 s, and cycles 2 ×
            // round(26.25) = 52. So f0 = 52 / 0.105 ≈ 495.2 Hz, and the voice should sound near
            // 247.6 Hz.
            const auto f0 = cycles / sweep;

            // The strongest bin within half a semitone of where the voice should sound, placed
            // between its neighbours by a parabola through the three.
            const auto power = powerSpectrum (voicesAlone (rate, f0, mode, length));
            // 48000 / 65536 ≈ 0.73 Hz per bin.
            const auto binHz = rate / length;
            const auto expectedHz = f0 * ratio;
            auto peak = (std::size_t) 0;
            // Scans the bins from half a semitone below the expected frequency to half a semitone
            // above it.
            for (auto i = (std::size_t) (expectedHz * std::pow (2.0, -0.5 / 12.0) / binHz); (double) i * binHz < expectedHz * std::pow (2.0, 0.5 / 12.0); ++i)
                if (power[i] > power[peak])
                    peak = i;
            // A parabola through the log powers of the peak and its two neighbours gives a sub-bin
            // offset. At 250 Hz, 0.02 semitone is about 0.29 Hz, less than half a bin, so the raw
            // bin alone is too coarse.
            const auto left = std::log (power[peak - 1]), centre = std::log (power[peak]), right = std::log (power[peak + 1]);
            const auto peakHz = ((double) peak + 0.5 * (left - right) / (left - 2.0 * centre + right)) * binHz;

            EXPECT_NEAR (semitonesBetween (f0, peakHz), semitones[mode][k], 0.02);
        }
}

TEST (PitchVoicesTest, GhostLevelBringsInTheModesIntervals)
{
    constexpr double rate = 48000.0, f0 = 440.0;
    constexpr int length = 1 << 16;

    for (const auto mode : { 0, 4 })
    {
        const auto power = powerSpectrum (voicesAlone (rate, f0, mode, length));
        // Total voice energy over the whole spectrum up to Nyquist.
        const auto total = bandBetween (power, rate / length, 0.0, rate / 2.0).energy;
        const auto table = PitchVoices::voiceTable (mode, 0, 0, 0, 0, 0);
        // The test models each voice's share of the energy as its gain squared over the sum for
        // all four. In mode 0 at zero knobs the gains are 0.216, 0.1008, 0.0792 and 0.0576, so
        // voice 0 should carry about 0.70.
        double gainSquares = 0.0;
        for (const auto& v : table)
            gainSquares += v.gain * v.gain;

        double inBands = 0.0;
        for (const auto& v : table)
        {
            const auto centre = f0 * std::pow (2.0, v.semitones / 12.0);
            // Bands span four semitones around each interval. In modes 0 and 4 no two intervals
            // are closer than 5 semitones, so the bands never overlap.
            const auto band = bandBetween (power, rate / length, centre * std::pow (2.0, -2.0 / 12.0), centre * std::pow (2.0, 2.0 / 12.0));
            inBands += band.energy;
            SCOPED_TRACE (testing::Message() << "mode " << mode << " voice at " << v.semitones);
            EXPECT_NEAR (semitonesBetween (f0, band.centroidHz), v.semitones, 0.35);
            const auto expectedShare = v.gain * v.gain / gainSquares;
            // Shares may be off by half of themselves.
            EXPECT_NEAR (band.energy / total, expectedShare, 0.5 * expectedShare);
        }
        // At least 90% of the voice energy must sit near the mode's intervals.
        EXPECT_GT (inBands / total, 0.9) << mode;
    }
}

TEST (PitchVoicesTest, FirstSamplesFollowTheFormulasBeforeAnyVoiceSounds)
{
    // For the first few milliseconds every voice still reads the silent part of its line, so the
    // output is the input sample, its low band and high edge, the flutter and the walk alone,
    // worked out here in double precision from the formulas.
    struct Case
    {
        double rate;
        float amplitude;
        Knobs knobs;
    };
    const Case cases[] = {
        { 44100.0, 0.8f, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 44100.0, 0.8f, { 0.8f, 0.6f, 0.7f, 0.2f, 0.9f, 0.7f, 0.5f, 3 } },
        { 48000.0, 0.3f, { 1, 1, 1, 1, 1, 1, 1, 5 } },
        { 96000.0, 1.5f, { 0.3f, 0.1f, 0.9f, 0.5f, 0.4f, 0.2f, 0.8f, 7 } }, // a mode outside the table
        { 44100.0, 0.0f, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1 } }, // silence: the walk alone
    };
    constexpr double twoPi = 2.0 * 3.141592653589793;
    // 384 samples is 8.7 ms at 44.1 kHz, far below the shortest table delay of 73 ms.
    constexpr int samples = 384;

    for (const auto& c : cases)
    {
        PitchVoices voices;
        voices.prepare (c.rate, 2);
        const auto& k = c.knobs;
        const double q = k.quarrow, conf = k.confession, b = k.burden, s = k.spiral, o = k.collapse, e = k.erase;
        const auto limit = [] (double x, double low, double high)
        { return std::min (std::max (x, low), high); };
        const auto pole = [&] (double hz)
        { return std::exp (-twoPi * limit (hz, 10.0, 0.45 * c.rate) / c.rate); };
        // Corner frequencies for one-pole low-pass filters, with pole exp(-2πf/rate). Burden 0
        // gives 70 Hz and burden 1 gives 230 Hz, clamped to 45..260. For erase the high corner
        // runs from 7800 Hz at 0 down to 2600 Hz at 1.
        const auto lowPole = pole (limit (70.0 + 160.0 * b, 45.0, 260.0));
        const auto highPole = pole (limit (2600.0 + 5200.0 * (1.0 - e), 1800.0, 9200.0));

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, mode " << k.mode << ", channel " << ch);
            double low = 0.0, high = 0.0, walk = 0.0, lfo = 0.0;
            // The same per-channel seeds that the prepare test reads back from rng.
            auto state = 0x9E3779B9u + 0x85EBCA6Bu * (std::uint32_t) ch;
            for (int i = 0; i < samples; ++i)
            {
                const auto x = sine (700.0 + 300.0 * ch, c.rate, i, c.amplitude);
                // A tanh soft clip with a ceiling of 0.98 and drive 0.92 + 0.22q; its magnitude
                // never exceeds 0.98.
                const auto w = 0.98 * std::tanh ((0.92 + 0.22 * q) * x / 0.98);
                low = lowPole * low + (1.0 - lowPole) * w;
                high = highPole * high + (1.0 - highPole) * w;
                // The flutter rate in Hz, added as phase per sample. For the second case on
                // channel 0 it is 5.6 + 8 + 18.9 + 1.59 = 34.09 Hz.
                lfo += (7.0 * q + 8.0 + 21.0 * o + 0.53 * k.mode + 0.18 * ch) * twoPi / c.rate;
                // A linear congruential step with unsigned wraparound mod 2^32. The top 24 bits,
                // divided by 8388607.5, span 0..2, and the -1 makes that -1..1. The walk then
                // leaks toward that value at 0.004 per sample.
                state = state * 1664525u + 1013904223u;
                walk = 0.996 * walk + 0.004 * ((double) (state >> 8) / 8388607.5 - 1.0);
                const auto y = (0.38 + 0.18 * conf) * w + (0.12 + 0.45 * b + 0.14 * q) * low + (0.04 + 0.08 * conf + 0.08 * s) * (w - high)
                    + std::sin (lfo) * 0.35 * w * (0.012 + 0.072 * o + 0.042 * e) + (0.002 + 0.01 * e * e + 0.004 * o) * walk;
                // The mix passes through the same 0.98 soft clip again.
                const auto expected = 0.98 * std::tanh (y / 0.98);

                const auto out = run (voices, ch, x, k);
                // The block works in float, so the match allows 1e-6 absolute plus 1e-5 relative.
                ASSERT_NEAR (out, expected, 1.0e-6 + 1.0e-5 * std::abs (expected)) << "sample " << i;
            }
        }
    }
}

TEST (PitchVoicesTest, BlockValuesWorkedOutOnceSoundAsIfWorkedOutAtEverySample)
{
    // One instance keeps its block values while the settings stay put; the other is made to work
    // them out afresh before every sample. The same instances are prepared again at another rate
    // while the settings stay as they were.
    PitchVoices cached, fresh;
    std::uint32_t seed = 12345;
    const auto next = [&seed]
    { return engine::randomUnit16 (seed); };
    Knobs knobs;

    for (const auto rate : { 16000.0, 44100.0 })
    {
        cached.prepare (rate, 2);
        fresh.prepare (rate, 2);

        // 1.2 s of 37-sample blocks: 1430 blocks at 44.1 kHz and 518 at 16 kHz.
        const int blocks = (int) (rate * 1.2) / 37;
        for (int blockIndex = 0; blockIndex < blocks; ++blockIndex)
        {
            for (int i = 0; i < 37; ++i)
            {
                const auto n = blockIndex * 37 + i;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto x = sine (180.0 + 60.0 * ch, rate, n, 0.7f) + 0.2f * (next() - 0.5f);
                    auto other = knobs;
                    // Flipping the lowest bit always changes the mode: 2 becomes 3, and -1 becomes
                    // -2.
                    other.mode = knobs.mode ^ 1;
                    // fresh gets other settings first and run then sets the real ones. Any block
                    // values fresh kept from the previous call are therefore stale and must be
                    // worked out again for this sample.
                    fresh.setTargets (other.quarrow, other.confession, other.burden, other.spiral, other.collapse, other.erase, other.ghost, other.mode);
                    // Exact equality: caching must not change a single bit.
                    ASSERT_EQ (run (cached, ch, x, knobs), run (fresh, ch, x, knobs))
                        << "rate " << rate << " sample " << n << " channel " << ch;
                }
            }

            // Between blocks one setting changes alone: the mode (also out of range) or one knob
            // value, sometimes beyond 0..1. The last block's settings carry on after the prepare.
            if (blockIndex + 1 == blocks)
                break;
            const auto which = blockIndex % 8;
            // A value is drawn on every block. If next() lies in 0..1, the value spans -0.1..1.2,
            // and ghost reaches 1.44.
            const auto value = next() * 1.3f - 0.1f;
            if (which == 0)
                knobs.mode = (int) (next() * 8.0f) - 1;
            else if (which == 1)
                knobs.quarrow = value;
            else if (which == 2)
                knobs.confession = value;
            else if (which == 3)
                knobs.burden = value;
            else if (which == 4)
                knobs.spiral = value;
            else if (which == 5)
                knobs.collapse = value;
            else if (which == 6)
                knobs.erase = value;
            else
                knobs.ghost = value * 1.2f;
        }
        // After 1.2 s and a second prepare, both instances must hold identical voice state.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (sameState (cached.voices[(std::size_t) ch], fresh.voices[(std::size_t) ch]));
    }
}

TEST (PitchVoicesTest, PrepareSizesLinesAndSeedsEveryChannel)
{
    PitchVoices voices;
    // Before any prepare the rate reads 44100, and processing passes the input through unchanged.
    EXPECT_EQ (voices.sampleRate, 44100.0);
    voices.setTargets (0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ (voices.process (0, 0.25f), 0.25f);

    voices.prepare (48000.0, 2);
    // ceil(4.5 × 48000) + 8 = 216008, the same formula the odd-rate test applies.
    EXPECT_EQ (voices.bufferLength, 216008);
    ASSERT_EQ (voices.buffers.size(), 2u);
    ASSERT_EQ (voices.voices.size(), 2u);
    EXPECT_EQ (voices.buffers[1].size(), 216008u);
    EXPECT_EQ (voices.voices[0].rng, 0x9E3779B9u);
    EXPECT_EQ (voices.voices[1].rng, 0x85EBCA6Bu + 0x9E3779B9u);

    const Knobs knobs { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 2 };
    for (int i = 0; i < 1000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            run (voices, ch, sine (200.0, 48000.0, i, 0.5f), knobs);
    // A copy of channel 1's state, taken before the second prepare.
    const auto kept = voices.voices[1];

    // A new prepare clears the lines, phases and write index and reseeds, but a channel that
    // already existed keeps its filters, walk and flutter phase; a new channel starts from zero.
    voices.prepare (96000.0, 3);
    // ceil(4.5 × 96000) + 8 = 432008.
    EXPECT_EQ (voices.bufferLength, 432008);
    ASSERT_EQ (voices.voices.size(), 3u);
    const auto& again = voices.voices[1];
    EXPECT_EQ (again.writePos, 0);
    EXPECT_EQ (again.phase[0], 0.0f);
    EXPECT_EQ (again.rng, 0x85EBCA6Bu + 0x9E3779B9u);
    EXPECT_EQ (again.lowState, kept.lowState);
    EXPECT_EQ (again.lfoPhase, kept.lfoPhase);
    // Without this check, the kept-phase comparison could pass on two zeros.
    EXPECT_NE (again.lfoPhase, 0.0f);
    EXPECT_EQ (voices.voices[2].lowState, 0.0f);
    EXPECT_EQ (voices.voices[2].lfoPhase, 0.0f);
    // Every sample of every line must be zero after the prepare.
    for (const auto& line : voices.buffers)
        EXPECT_EQ (std::count (line.begin(), line.end(), 0.0f), (long) line.size());
}

TEST (PitchVoicesTest, NonsenseSampleRatesStillGiveWorkingLines)
{
    struct Case
    {
        double rate;
        double expected;
    };
    const Case cases[] = {
        { 0.0, 44100.0 },
        { -48000.0, 44100.0 },
        { std::numeric_limits<double>::quiet_NaN(), 44100.0 },
        { std::numeric_limits<double>::infinity(), 44100.0 },
        { 1.0e-300, 8000.0 },
        { 1.0e12, 384000.0 },
        { 22050.0, 22050.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PitchVoices voices;
        voices.prepare (c.rate, 2);
        EXPECT_EQ (voices.sampleRate, c.expected);
        // 1.0e-300 gives 8000 and 1.0e12 gives 384000, so the line length follows the rate after
        // clamping.
        EXPECT_EQ (voices.bufferLength, (int) std::ceil (4.5 * c.expected) + 8);
        ASSERT_EQ (voices.buffers[0].size(), (std::size_t) voices.bufferLength);

        for (int i = 0; i < 2000; ++i)
        {
            // All knobs are at 1 in mode 3, with channels alternating. The sine is computed for 8
            // kHz whatever rate was prepared.
            const auto y = run (voices, i % 2, sine (300.0, 8000.0, i, 0.8f), Knobs { 1, 1, 1, 1, 1, 1, 1, 3 });
            ASSERT_TRUE (std::isfinite (y));
        }
        // Voice phases stay within [0, 1).
        for (const auto& p : voices.voices[0].phase)
        {
            EXPECT_GE (p, 0.0f);
            EXPECT_LT (p, 1.0f);
        }
    }

    PitchVoices none;
    // A negative channel count leaves no voices, and processing channel 0 then passes the input
    // through.
    none.prepare (48000.0, -3);
    EXPECT_TRUE (none.voices.empty());
    none.setTargets (0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ (none.process (0, 0.5f), 0.5f);
}

TEST (PitchVoicesTest, ChannelOutsideThePreparedOnesChangesNothing)
{
    PitchVoices voices;
    voices.prepare (44100.0, 2);
    const Knobs knobs { 0.7f, 0.3f, 0.4f, 0.2f, 0.6f, 0.5f, 0.8f, 1 };
    for (int i = 0; i < 500; ++i)
        run (voices, i % 2, sine (250.0, 44100.0, i, 0.6f), knobs);

    // Copies of the state and the lines, so the calls below can be checked for leaving them
    // untouched.
    const auto states = voices.voices;
    const auto lines = voices.buffers;
    // Each out-of-range channel must return its input unchanged.
    for (const auto channel : { -1, 2, 3, INT_MAX, INT_MIN })
        EXPECT_EQ (run (voices, channel, 0.37f, knobs), 0.37f) << channel;
    for (std::size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (sameState (voices.voices[ch], states[ch])) << ch;
    EXPECT_TRUE (voices.buffers == lines);
}

TEST (PitchVoicesTest, NonFiniteInputGivesBoundedFiniteOutput)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Every seventh sample is taken from this list in turn: non-finite values, values near float's
    // limits, a denormal and loud samples.
    const float awkward[] = { nan, inf, -inf, 3.0e38f, -3.0e38f, 1.0e-40f, 50.0f, -50.0f };

    PitchVoices voices;
    voices.prepare (44100.0, 2);
    for (int i = 0; i < 44100; ++i)
    {
        // The amplitude-4 sine overdrives the soft clip on the other samples.
        const auto x = i % 7 == 0 ? awkward[(i / 7) % 8] : sine (150.0, 44100.0, i, 4.0f);
        // Knob values arrive out of range or not a number as well.
        const Knobs knobs { i % 3 == 0 ? nan : 1.0f, 2.0f, -1.0f, nan, 1.0f, inf, nan, i % 6 };
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto y = run (voices, ch, x, knobs);
            ASSERT_TRUE (std::isfinite (y)) << i;
            // 0.98 is the ceiling of the final tanh clip.
            ASSERT_LE (std::abs (y), 0.98f) << i;
        }
    }
    for (const auto& state : voices.voices)
    {
        EXPECT_TRUE (std::isfinite (state.lowState));
        EXPECT_TRUE (std::isfinite (state.highState));
        EXPECT_TRUE (std::isfinite (state.walk));
        EXPECT_TRUE (std::isfinite (state.lfoPhase));
    }
}

TEST (PitchVoicesTest, FreshInstancesAreBitIdentical)
{
    PitchVoices first, second;
    first.prepare (48000.0, 2);
    second.prepare (48000.0, 2);

    bool anyDifferenceBetweenChannels = false;
    for (int block = 0; block < 60; ++block)
    {
        // Quarrow and mode change every 256-sample block.
        const Knobs knobs { 0.1f * (float) (block % 10), 0.5f, 0.3f, 0.8f, 0.2f, 0.9f, 0.6f, block % 6 };
        for (int i = 0; i < 256; ++i)
        {
            const auto x = sine (97.0, 48000.0, block * 256 + i, 0.5f);
            const auto left = run (first, 0, x, knobs);
            const auto right = run (first, 1, x, knobs);
            ASSERT_EQ (left, run (second, 0, x, knobs));
            ASSERT_EQ (right, run (second, 1, x, knobs));
            // Records whether the two channels ever differ on the same input.
            anyDifferenceBetweenChannels = anyDifferenceBetweenChannels || left != right;
        }
    }
    // The channels have their own seeds and flutter rates, so equal input still gives two signals.
    EXPECT_TRUE (anyDifferenceBetweenChannels);
}

TEST (PitchVoicesTest, ProcessDoesNotAllocate)
{
    PitchVoices voices;
    voices.prepare (48000.0, 2);

    // prepare stays outside the counter, since it sizes the lines; only setTargets and process run
    // inside it.
    ScopedAllocationCounter counter;
    auto sum = 0.0f;
    for (int block = 0; block < 4; ++block)
    {
        const Knobs knobs { 0.2f * (float) block, 0.4f, 0.5f, 0.6f, 0.3f, 0.2f, 0.7f, block };
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                sum += run (voices, ch, sine (440.0, 48000.0, i, 0.5f), knobs);
    }
    EXPECT_EQ (counter.getCount(), 0u);
    // Summing the outputs keeps the processing calls from being dropped, and the sum must stay
    // finite.
    EXPECT_TRUE (std::isfinite (sum));
}
