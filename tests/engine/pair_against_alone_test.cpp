#include "engine/decay_reverb.h"
#include "engine/degrader.h"
#include "engine/dropout_gain.h"
#include "engine/feedback_conditioner.h"
#include "engine/memory_delay.h"
#include "engine/pitch_voices.h"
#include "engine/primitives.h"
#include "engine/scatter_taps.h"
#include "engine/tone_filter.h"
#include "support/block_name.h"
#include "support/pair_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

// Every block that steps sample by sample has a one-channel process and a pair entry point that
// runs two channels side by side; the chain takes the pair for a stereo track and the one-channel
// path for a mono one, so the two must agree bit for bit. Each block below says how it is prepared,
// what settings it takes at frame n and how one channel and a pair step; one driver holds them all
// to the same checks.

using engine::Float4;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // A sweep from `from` by `perFrame` that starts again every `period` frames.
    float sweep (int n, int period, float from, float perFrame)
    {
        return from + perFrame * (float) (n % period);
    }

    // A setting that goes from `from` to `to` over each segment of the run (held where the two
    // are equal).
    struct Ramp
    {
        float from, to;
    };

    float along (const Ramp& r, int n, int segment)
    {
        return r.from + (r.to - r.from) * (float) (n % segment) / (float) segment;
    }

    struct ToneFilterSteps
    {
        static constexpr const char* name = "ToneFilter";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return 0; }

        // The cutoff sweeps, holds, and now and then turns absurd; the weight leaves its range.
        void beginFrame (int n)
        {
            cutoff = n % 809 == 5 ? notANumber : (n / 1000 % 2 == 0 ? sweep (n, 4000, 40.0f, 9.0f) : 900.0f);
            weight = n % 577 == 3 ? notANumber : 1.6f * std::sin ((float) n * 0.004f);
        }

        float alone (int channel, float x) { return block.process (channel, x, cutoff, weight); }
        Float4 pair (int first, Float4 x) { return block.processPair (first, x, cutoff, weight); }
        void endFrame() {}
        bool sameState (const ToneFilterSteps&) const { return true; }

        engine::ToneFilter block;
        float cutoff = 1000.0f, weight = 0.0f;
    };

    struct DecayReverbSteps
    {
        static constexpr const char* name = "DecayReverb";

        // Lines that hold -0 (as a decayed tail does once flushed to zero), fed with -0 at the
        // start, show any change to the order of the comb sum in the sign of the result: 0 + -0
        // is +0.
        void prepare (double rate, int channels)
        {
            block.prepare (rate, channels);
            for (auto& bank : block.combs)
            {
                for (auto& line : bank.lines)
                    std::fill (line.begin(), line.end(), -0.0f);
                bank.store.fill (-0.0f);
            }
            for (auto& lines : block.allpasses)
                for (auto& line : lines)
                    std::fill (line.buffer.begin(), line.buffer.end(), -0.0f);
            channels_ = channels;
            rate_ = rate;
        }

        // Every channel after the first has longer lines, the last comb the longest of all.
        int longestLine() const
        {
            int longest = 0;
            for (int ch = 0; ch < channels_; ++ch)
            {
                for (int k = 0; k < engine::DecayReverb::numCombs; ++k)
                    longest = std::max (longest, engine::DecayReverb::combLength (k, ch, rate_));
                for (int k = 0; k < engine::DecayReverb::numAllpasses; ++k)
                    longest = std::max (longest, engine::DecayReverb::allpassLength (k, ch, rate_));
            }
            return longest;
        }

        // The settings move and now and then turn absurd.
        void beginFrame (int n)
        {
            decay = n % 701 == 9 ? notANumber : sweep (n, 6000, 0.1f, 0.004f);
            cutoff = n / 1000 % 2 == 0 ? sweep (n, 6000, 300.0f, 3.0f) : 2500.0f;
            diffusion = n % 433 == 1 ? notANumber : std::sin ((float) n * 0.002f);
            wow = n % 389 == 2 ? 50.0f : 0.3f;
        }

        float alone (int channel, float x) { return block.process (channel, x, decay, cutoff, diffusion, wow); }
        Float4 pair (int first, Float4 x) { return block.processPair (first, x, decay, cutoff, diffusion, wow); }
        void endFrame() {}

        bool sameState (const DecayReverbSteps& other) const
        {
            for (std::size_t ch = 0; ch < block.combs.size(); ++ch)
            {
                const auto& a = block.combs[ch];
                const auto& b = other.block.combs[ch];
                if (a.lines != b.lines || a.index != b.index || a.store != b.store)
                    return false;
                for (std::size_t k = 0; k < block.allpasses[ch].size(); ++k)
                    if (block.allpasses[ch][k].buffer != other.block.allpasses[ch][k].buffer
                        || block.allpasses[ch][k].index != other.block.allpasses[ch][k].index)
                        return false;
            }
            return true;
        }

        engine::DecayReverb block;
        double rate_ = 0.0;
        int channels_ = 0;
        float decay = 1.0f, cutoff = 3000.0f, diffusion = 0.5f, wow = 0.3f;
    };

    struct FeedbackConditionerSteps
    {
        static constexpr const char* name = "FeedbackConditioner";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return 0; }

        // Loud passages take the soft clip beyond its series, quiet ones stay within it; the gain
        // and the weight leave their ranges now and then.
        void beginFrame (int n)
        {
            gain = n % 613 == 11 ? notANumber : 1.2f * std::sin ((float) n * 0.003f);
            cutoff = n / 1000 % 2 == 0 ? sweep (n, 6000, 40.0f, 9.0f) : 900.0f;
            weight = n % 577 == 3 ? notANumber : 1.6f * std::sin ((float) n * 0.004f);
        }

        // The block gives what it holds and then conditions the new sample.
        float alone (int channel, float y)
        {
            const auto held = block.get (channel);
            block.process (channel, y, gain, cutoff, weight);
            return held;
        }

        Float4 pair (int first, Float4 y)
        {
            const auto held = block.getPair (first);
            block.processPair (first, y, gain, cutoff, weight);
            return held;
        }

        void endFrame() {}
        bool sameState (const FeedbackConditionerSteps& other) const { return block.stored == other.block.stored; }

        engine::FeedbackConditioner block;
        float gain = 0.5f, cutoff = 1000.0f, weight = 0.0f;
    };

    struct DegraderSteps
    {
        static constexpr const char* name = "Degrader";

        void prepare (double, int channels) { block.prepare (channels); }
        int longestLine() const { return 0; }

        // Amounts held still at the ends and in between, ramping (new quantiser levels every
        // sample) and out of range, a few thousand frames each.
        void beginFrame (int n)
        {
            static constexpr Ramp erosions[] = { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.37f, 0.37f }, { 0.0f, 1.0f }, { 1.3f, -0.2f } };
            static constexpr float instabilities[] = { 1.0f, 1.0f, 0.2f, 0.6f, 2.0f };
            const auto k = (std::size_t) (n / segment % 5);
            erosion = along (erosions[k], n, segment);
            instability = instabilities[k];
        }

        float alone (int channel, float x) { return block.process (channel, x, erosion, instability); }
        Float4 pair (int first, Float4 x) { return block.processPair (first, x, erosion, instability); }
        void endFrame() {}
        bool sameState (const DegraderSteps&) const { return true; }

        static constexpr int segment = 4000;
        engine::Degrader block;
        float erosion = 0.0f, instability = 0.0f;
    };

    struct DropoutGainSteps
    {
        static constexpr const char* name = "DropoutGain";

        void prepare (double, int channels) { block.prepare (channels); }
        int longestLine() const { return 0; }

        // Instability held at the ends and in between, ramping, and out of range (clamped); full
        // instability every other segment, for dozens of dips.
        void beginFrame (int n)
        {
            static constexpr Ramp instabilities[] = { { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.55f, 0.55f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.5f, -0.5f } };
            instability = along (instabilities[(std::size_t) (n / segment % 8)], n, segment);
        }

        float alone (int channel, float x) { return block.process (channel, x, instability); }
        Float4 pair (int first, Float4 x) { return block.processPair (first, x, instability); }
        void endFrame() {}
        bool sameState (const DropoutGainSteps&) const { return true; }

        static constexpr int segment = 10000;
        engine::DropoutGain block;
        float instability = 0.0f;
    };

    struct MemoryDelaySteps
    {
        static constexpr const char* name = "MemoryDelay";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return block.bufferLength; }

        // The delay sweeps short and long (so the windows and the phase fold move, and the taps
        // read across the line's end); the level changes now and then.
        void beginFrame (int n)
        {
            static constexpr float levels[] = { 1.0f, 0.6f, 0.8f };
            const auto delayMs = n / 20000 % 2 == 0 ? sweep (n, 1500, 2.0f, 40.0f / 1500.0f) : sweep (n, 7000, 300.0f, 2600.0f / 7000.0f);
            block.setTargets (delayMs, levels[(std::size_t) (n / 8000 % 3)]);
        }

        // The output goes back in as feedback, now and then absurdly loud.
        float alone (int channel, float x)
        {
            const auto y = block.process (channel, x, feedbackFor (channel));
            previous (channel) = y;
            return y;
        }

        Float4 pair (int first, Float4 x)
        {
            const auto y = block.processPair (first, x, Float4::of (feedbackFor (first), feedbackFor (first + 1), infinity, 2.0f));
            previous (first) = y.lane (0);
            previous (first + 1) = y.lane (1);
            return y;
        }

        void endFrame()
        {
            block.advance();
            ++frame;
        }

        bool sameState (const MemoryDelaySteps& other) const { return block.writePos == other.block.writePos && block.buffers == other.block.buffers; }

        float& previous (int channel) { return outputs[(std::size_t) (channel + 1) % outputs.size()]; }
        float feedbackFor (int channel) { return frame % 1201 == 11 && channel % 2 != 0 ? -1.0e30f : 0.7f * previous (channel); }

        engine::MemoryDelay block;
        std::array<float, 8> outputs {};
        int frame = 0;
    };

    struct ScatterTapsSteps
    {
        static constexpr const char* name = "ScatterTaps";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return block.bufferLength; }

        // The settings sweep, so the taps read behind and ahead of the write index.
        void beginFrame (int n)
        {
            const auto phase = (float) n * 0.0007f;
            scatter = 0.5f + 0.6f * std::sin (phase);
            jitter = n % 2003 == 7 ? notANumber : 0.5f + 0.5f * std::sin (1.3f * phase);
            memoryLevel = 0.5f + 0.7f * std::sin (0.7f * phase);
        }

        float alone (int channel, float x) { return block.process (channel, x, scatter, jitter, memoryLevel); }
        Float4 pair (int first, Float4 x) { return block.processPair (first, x, scatter, jitter, memoryLevel); }
        void endFrame() {}

        bool sameState (const ScatterTapsSteps& other) const
        {
            return block.rng == other.block.rng && block.writePos == other.block.writePos && block.buffers == other.block.buffers;
        }

        engine::ScatterTaps block;
        float scatter = 0.0f, jitter = 0.0f, memoryLevel = 0.0f;
    };

    struct PitchVoicesSteps
    {
        static constexpr const char* name = "PitchVoices";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return block.bufferLength; }

        // The first frames run before any targets are set, when the voices pass their input. Then
        // every mode (and one outside the table) with knobs of its own, the quarrow knob moving
        // now and then as between audio blocks.
        void beginFrame (int n)
        {
            if (n < unsetFrames)
                return;

            struct Knobs
            {
                float confession, burden, spiral, collapse, erase, ghost;
                int mode;
            };
            static constexpr Knobs knobs[] = {
                { 0.4f, 0.55f, 0.3f, 0.37f, 0.46f, 0.6f, 2 },
                { 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 3 },
                { 0.9f, 0.1f, 0.8f, 0.0f, 0.3f, 0.4f, 5 },
                { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1 },
                { 0.2f, 0.7f, 1.0f, 0.6f, 0.0f, 0.8f, INT_MAX },
                { 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0 },
                { 0.8f, 0.6f, 0.7f, 0.5f, 0.9f, 0.7f, 4 },
            };
            if (n % 512 == 0)
                quarrow = engine::randomUnit16 (seed);
            const auto& k = knobs[(std::size_t) (n / 10000 % 7)];
            block.setTargets (quarrow, k.confession, k.burden, k.spiral, k.collapse, k.erase, k.ghost, k.mode);
            targetsSet = true;
        }

        float alone (int channel, float x) { return block.process (channel, x); }

        Float4 pair (int first, Float4 x)
        {
            const auto y = block.processPair (first, x);
            if (! targetsSet)
            {
                EXPECT_TRUE (sameBits (y.lane (0), x.lane (0)));
                EXPECT_TRUE (sameBits (y.lane (1), x.lane (1)));
            }
            return y;
        }

        void endFrame() {}

        bool sameState (const PitchVoicesSteps& other) const
        {
            for (std::size_t ch = 0; ch < block.voices.size(); ++ch)
            {
                const auto& a = block.voices[ch];
                const auto& b = other.block.voices[ch];
                if (! (a.writePos == b.writePos && std::equal (std::begin (a.phase), std::end (a.phase), std::begin (b.phase))
                        && a.lowState == b.lowState && a.highState == b.highState && a.walk == b.walk && a.lfoPhase == b.lfoPhase
                        && a.rng == b.rng))
                    return false;
            }
            return block.buffers == other.block.buffers;
        }

        static constexpr int unsetFrames = 4;
        engine::PitchVoices block;
        std::uint32_t seed = 777;
        float quarrow = 0.72f;
        bool targetsSet = false;
    };

    // Where a pair sits and how long it runs. The 8 kHz rows run past two wraps of every line the
    // blocks have, so a fault in one path's index arithmetic shows; the others visit rates, pairs
    // that do not start at channel 0 and pairs that reach past the prepared channels, where the
    // pair entry point falls back to the one-channel path. In rows with a lead, the second channel
    // runs alone for a few extra frames early on, so that from then on the pair's write indices
    // and phases differ.
    struct Layout
    {
        double rate;
        int channels, first, frames, lead;
        bool pastTwoWraps;
    };

    const Layout layouts[] = {
        { 8000.0, 2, 0, 80000, 0, true },
        { 8000.0, 3, 1, 80000, 5, true },
        { 48000.0, 2, 0, 6000, 0, false },
        { 44100.0, 3, 1, 6000, 0, false },
        { 16000.0, 2, 0, 6000, 3, false },
        { 22050.0, 4, 2, 6000, 0, false },
        { 384000.0, 2, 0, 3000, 0, false },
        { 44100.0, 3, 2, 3000, 0, false }, // second channel not prepared
        { 48000.0, 2, -1, 3000, 0, false }, // first channel not prepared
    };

    template <typename Steps>
    class PairAgainstAloneTest : public testing::Test
    {
    };

    using SampleBlocks = testing::Types<ToneFilterSteps, DecayReverbSteps, FeedbackConditionerSteps, DegraderSteps, DropoutGainSteps, MemoryDelaySteps, ScatterTapsSteps, PitchVoicesSteps>;
    TYPED_TEST_SUITE (PairAgainstAloneTest, SampleBlocks, BlockName);
} // namespace

// The same two signals go through the pair entry point of one instance and, channel by channel,
// through the one-channel process of another. Every frame the two lanes must match bit for bit,
// and the lanes the pair does not use (fed with junk) come back +0. Now and then the pair instance
// steps its channels one at a time too, which must leave its state right for the pair frames
// after. At the end both instances hold the same state.
TYPED_TEST (PairAgainstAloneTest, PairRunsEachChannelExactlyAsAlone)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (testing::Message() << layout.rate << " Hz, " << layout.channels << " channels, first " << layout.first << ", lead " << layout.lead);
        TypeParam pair, alone;
        pair.prepare (layout.rate, layout.channels);
        alone.prepare (layout.rate, layout.channels);
        if (layout.pastTwoWraps)
        {
            ASSERT_GE (layout.frames, 2 * pair.longestLine() + 1000) << "the run must outlast two wraps of the longest line";
        }

        for (int n = 0; n < layout.frames; ++n)
        {
            pair.beginFrame (n);
            alone.beginFrame (n);
            if (n == 100)
                for (int i = 0; i < layout.lead; ++i)
                {
                    pair.alone (layout.first + 1, 0.3f);
                    alone.alone (layout.first + 1, 0.3f);
                }

            const auto x0 = pairSignal (n, 0), x1 = pairSignal (n, 1);

            float got[4];
            if (n % 89 < 3)
            {
                got[0] = pair.alone (layout.first, x0);
                got[1] = pair.alone (layout.first + 1, x1);
                got[2] = got[3] = 0.0f;
            }
            else
            {
                pair.pair (layout.first, Float4::of (x0, x1, 5.0f, notANumber)).store (got);
            }
            const float expected[] = { alone.alone (layout.first, x0), alone.alone (layout.first + 1, x1), 0.0f, 0.0f };
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_TRUE (sameBits (got[lane], expected[lane])) << "frame " << n << ", lane " << lane << ": " << got[lane] << " vs " << expected[lane];

            pair.endFrame();
            alone.endFrame();
        }
        EXPECT_TRUE (pair.sameState (alone));
    }
}
