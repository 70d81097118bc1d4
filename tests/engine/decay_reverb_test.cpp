/*
 * Exercises DecayReverb through its public state and static helpers. Each reverb is prepared with
 * a rate and a channel count, which sizes four comb lines (combs[ch].lines) and two allpass
 * buffers (allpasses[ch]) per channel. process is then called one sample at a time with a channel
 * index, the input and four settings. The tests check exact line lengths and when the first echo
 * arrives. They check that a second prepare wipes all state, that combFeedback, dampingCutoff and
 * allpassGain clamp every input, that a longer decay gives a longer but still fading tail, that
 * bad channels, samples and rates are survived, and that processing makes no allocations.
 */
#include "engine/decay_reverb.h"

#include "engine/primitives.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using engine::DecayReverb;

namespace
{
    // One row of expected delay-line lengths, in samples, for a given rate and channel.
    struct Lengths
    {
        double rate;
        // At 48 kHz the spread is 0.85 ms, about 41 samples (2138 - 2097), and a quarter of that
        // is 10 samples for the allpasses (331 - 321). Channel 2 has the same lengths as channel
        // 1, so the spread is applied once and does not grow with the channel number.
        int channel;
        int combs[4];
        int allpasses[2];
    };

    // Every channel after the first is spread by 0.85 ms (combs) and a quarter of that (allpasses).
    const Lengths lengthTable[] = {
        { 44100.0, 0, { 1927, 2518, 3170, 3938 }, { 295, 498 } },
        { 44100.0, 1, { 1964, 2555, 3208, 3975 }, { 304, 507 } },
        { 48000.0, 0, { 2097, 2740, 3451, 4286 }, { 321, 542 } },
        { 48000.0, 1, { 2138, 2781, 3492, 4327 }, { 331, 552 } },
        { 48000.0, 2, { 2138, 2781, 3492, 4327 }, { 331, 552 } },
    };
} // namespace

TEST (DecayReverbTest, LineLengthsPerChannelAndRate)
{
    for (const auto& l : lengthTable)
    {
        DecayReverb reverb;
        reverb.prepare (l.rate, 3);
        // Prepared for three channels so that the channel 2 rows can be indexed.
        const auto& combs = reverb.combs[(std::size_t) l.channel].lines;
        const auto& allpasses = reverb.allpasses[(std::size_t) l.channel];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ ((int) combs[(std::size_t) i].size(), l.combs[i]) << l.rate << " Hz, channel " << l.channel << ", comb " << i;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ ((int) allpasses[(std::size_t) i].buffer.size(), l.allpasses[i]) << l.rate << " Hz, channel " << l.channel << ", allpass " << i;
    }
}

TEST (DecayReverbTest, ImpulseIsSilentUntilTheShortestCombReturnsIt)
{
    for (const auto& l : lengthTable)
    {
        DecayReverb reverb;
        reverb.prepare (l.rate, 3);
        // The comb lines are listed shortest first, so combs[0] sets the earliest possible echo.
        const auto first = l.combs[0];
        for (int n = 0; n <= first; ++n)
        {
            const auto y = reverb.process (l.channel, n == 0 ? 1.0f : 0.0f, 3.0f, 4000.0f, 0.5f, 0.2f);
            // Exact zeros up to this point mean that no dry input leaks to the output before the
            // shortest comb wraps around.
            if (n < first)
                ASSERT_EQ (y, 0.0f) << l.rate << " Hz, channel " << l.channel << ", sample " << n;
            else // a quarter of the scaled input, through both allpasses with its sign restored
                EXPECT_FLOAT_EQ (y, 0.36f * 0.25f) << l.rate << " Hz, channel " << l.channel;
        }
    }
}

TEST (DecayReverbTest, PreparingAgainAtAnotherRateSoundsLikeAFreshReverb)
{
    // The damping follows the same cutoff before and after the new prepare, so nothing worked out
    // for the old rate may carry over.
    const double rates[][2] = { { 44100.0, 96000.0 }, { 96000.0, 8000.0 }, { 48000.0, 48000.0 } };
    for (const auto& pair : rates)
    {
        DecayReverb reused, fresh;
        reused.prepare (pair[0], 2);
        // 5000 sine samples fill the lines and the damping state with content that a stale reset
        // would expose.
        for (int n = 0; n < 5000; ++n)
            reused.process (0, std::sin ((float) n * 0.05f), 6.0f, 3000.0f, 0.5f, 0.2f);

        reused.prepare (pair[1], 2);
        fresh.prepare (pair[1], 2);
        for (int n = 0; n < 20000; ++n)
        {
            // A 400-sample burst followed by 19600 silent samples compares both the attack and the
            // tail. ASSERT_EQ demands bit-identical output.
            const auto x = n < 400 ? std::sin ((float) n * 0.3f) : 0.0f;
            ASSERT_EQ (reused.process (0, x, 6.0f, 3000.0f, 0.5f, 0.2f), fresh.process (0, x, 6.0f, 3000.0f, 0.5f, 0.2f))
                << pair[0] << " then " << pair[1] << " Hz, sample " << n;
        }
    }
}

TEST (DecayReverbTest, SettingsStayInsideTheirStableRanges)
{
    struct FeedbackCase
    {
        float decay, feedback;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Feedback runs from 0.38 to 0.90. Zero, negative, NaN and even infinite decay fall to 0.38,
    // while 300 caps at 0.90.
    for (const auto& c : { FeedbackCase { 0.2f, 0.38f }, FeedbackCase { 20.0f, 0.90f }, FeedbackCase { 10.1f, 0.64f }, FeedbackCase { 0.0f, 0.38f }, FeedbackCase { -5.0f, 0.38f }, FeedbackCase { 300.0f, 0.90f }, FeedbackCase { nan, 0.38f }, FeedbackCase { inf, 0.38f } })
        EXPECT_FLOAT_EQ (DecayReverb::combFeedback (c.decay), c.feedback) << c.decay;

    struct CutoffCase
    {
        float cutoff;
        double rate;
        float damping;
    };
    // The damping cutoff is held between 600 Hz and 12000 Hz, and also to 0.45 of the rate: at
    // 8000 Hz, 30000 becomes 3600.
    for (const auto& c : { CutoffCase { 300.0f, 44100.0, 600.0f }, CutoffCase { 30000.0f, 44100.0, 12000.0f }, CutoffCase { 5000.0f, 44100.0, 5000.0f }, CutoffCase { 30000.0f, 8000.0, 3600.0f } })
        EXPECT_EQ (DecayReverb::dampingCutoff (c.cutoff, c.rate), c.damping) << c.cutoff;

    // Every pairing, including NaN and infinite values, must give a gain within 0.35 to 0.78.
    for (const auto diffusion : { -10.0f, 0.0f, 0.5f, 1.0f, 10.0f, nan })
        for (const auto wow : { -10.0f, 0.0f, 1.0f, 10.0f, inf })
        {
            const auto gain = DecayReverb::allpassGain (diffusion, wow);
            EXPECT_TRUE (gain >= 0.35f && gain <= 0.78f) << diffusion << ", " << wow << ": " << gain;
        }
    // Works out to 0.17 + 0.38 + 0.03 = 0.58.
    EXPECT_FLOAT_EQ (DecayReverb::allpassGain (0.5f, 0.5f), 0.34f * 0.5f + 0.38f + 0.03f);
}

TEST (DecayReverbTest, LongerDecayRingsLongerAndDiesAway)
{
    // A 0.1 s burst of noise, then silence. Energy is measured from 0.6 to 1.2 s and from 2.4 to 3 s.
    struct Tail
    {
        double early = 0.0, late = 0.0;
    };
    const auto tailOf = [] (float decay)
    {
        DecayReverb reverb;
        reverb.prepare (48000.0, 2);
        // A fixed seed makes both noise bursts identical, so the two runs differ only in decay.
        std::uint32_t seed = 5u;
        Tail tail;
        for (int n = 0; n < 48000 * 3; ++n)
        {
            const auto x = n < 4800 ? engine::randomBipolar (seed) : 0.0f;
            const auto y = (double) reverb.process (1, x, decay, 12000.0f, 1.0f, 1.0f);
            if (n >= 28800 && n < 57600)
                tail.early += y * y;
            else if (n >= 115200)
                tail.late += y * y;
        }
        return tail;
    };

    const auto shortTail = tailOf (0.2f);
    const auto longTail = tailOf (20.0f);
    // A decay of 20 must leave over a thousand times the energy of 0.2 at the same point, not just
    // more.
    EXPECT_GT (longTail.early, 1000.0 * shortTail.early);
    EXPECT_GT (longTail.early, 0.01);
    EXPECT_GT (longTail.late, 0.0);
    // The tail must still be present at 2.4 s yet hold under a tenth of its earlier energy, so it
    // does decay away.
    EXPECT_LT (longTail.late, 0.1 * longTail.early);
}

TEST (DecayReverbTest, GuardsChannelsNonFiniteSamplesAndRates)
{
    DecayReverb reverb;
    reverb.prepare (44100.0, 2);
    for (int n = 0; n < 3000; ++n)
        reverb.process (0, std::sin ((float) n), 5.0f, 3000.0f, 0.5f, 0.5f);

    // A copy taken before the bad channels are used, to prove those calls change nothing.
    const auto before = reverb;
    for (const auto channel : { -1, 2, INT_MIN, INT_MAX })
    {
        // A channel outside the two prepared ones returns its input as it is.
        EXPECT_EQ (reverb.process (channel, 0.25f, 5.0f, 3000.0f, 0.5f, 0.5f), 0.25f) << channel;
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (reverb.combs[ch].lines, before.combs[ch].lines);
            EXPECT_EQ (reverb.combs[ch].index, before.combs[ch].index);
            EXPECT_EQ (reverb.combs[ch].store, before.combs[ch].store);
        }
    }

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto huge = std::numeric_limits<float>::max();
    // Zero, negative, NaN and huge rates must still yield comb lines of at least 300 samples.
    for (const auto rate : { 44100.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        DecayReverb odd;
        odd.prepare (rate, 2);
        for (const auto& bank : odd.combs)
            for (const auto& line : bank.lines)
                ASSERT_GE (line.size(), 300u) << rate;

        float loudest = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            // Twelve samples alternating between plus and minus the largest float, then eight
            // alternating infinity and NaN, then an ordinary sine.
            const float x = n < 12 ? (n % 2 == 0 ? huge : -huge) : (n < 20 ? (n % 2 == 0 ? inf : nan) : std::sin ((float) n * 0.1f));
            // NaN decay every fifth sample, plus cutoff -inf and non-finite values for the last
            // two settings.
            const auto y = odd.process (1, x, n % 5 == 0 ? nan : 20.0f, -inf, inf, nan);
            ASSERT_TRUE (std::isfinite (y)) << rate << ", " << n;
            if (n > 15000)
                loudest = std::max (loudest, std::abs (y));
        }
        // Sine output must still be present after sample 15000, so the bad samples have not left
        // the channel muted.
        EXPECT_GT (loudest, 0.0f) << rate;
    }
}

TEST (DecayReverbTest, ProcessingAllocatesNothing)
{
    DecayReverb reverb;
    reverb.prepare (48000.0, 2);

    ScopedAllocationCounter counter;
    // Channel 2 lies outside the two prepared channels, so the pass-through path is counted here
    // too.
    for (int n = 0; n < 4096; ++n)
    {
        reverb.process (0, 0.5f, 4.0f, 3000.0f, 0.5f, 0.1f);
        reverb.process (1, -0.5f, 4.0f, 3000.0f, 0.5f, 0.1f);
        reverb.process (2, 0.5f, 4.0f, 3000.0f, 0.5f, 0.1f);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
