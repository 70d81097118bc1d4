#include "engine/bias_saturator.h"
#include "engine/drift_modulator.h"
#include "engine/input_stage.h"
#include "engine/soft_clipper.h"
#include "support/block_name.h"
#include "support/signal_checks.h"
#include "support/varied_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The blocks that take a whole buffer at a time run it in the lanes of a register (pairs of
// channels side by side, or four samples along time) and have a plain path, every channel and
// sample on its own, which must give the very same bits. Each block below says how it is prepared,
// which settings it takes (a few sets, moved halfway through the run so that ramps run) and how
// either path runs a block of samples; one driver holds them all to the same checks.

namespace
{
    struct InputStageRun
    {
        static constexpr const char* name = "InputStage";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return 0; }

        // Loud settings push most samples past the end of the tanh series.
        void set (int variant, bool moved)
        {
            static constexpr float gainsDb[][2] = { { 0.0f, 12.0f }, { -24.0f, 24.0f }, { 6.0f, -6.0f }, { 0.0f, 18.0f } };
            block.setGainDb (gainsDb[variant % 4][moved ? 1 : 0]);
        }

        void process (juce::AudioBuffer<float>& buffer, bool inLanes) { inLanes ? block.process (buffer) : block.processWithoutLanes (buffer); }
        bool sameState (const InputStageRun& other) const { return block.lastIn == other.block.lastIn && block.dc == other.block.dc; }

        engine::InputStage block;
    };

    struct BiasSaturatorRun
    {
        static constexpr const char* name = "BiasSaturator";

        void prepare (double rate, int) { block.prepare (rate); }
        int longestLine() const { return 0; }

        // Both ramps (drive and bias) run when the quarrow knob drops to 0; every oversampling.
        void set (int variant, bool moved)
        {
            struct Settings
            {
                float quarrow, weight;
                int oversample;
            };
            static constexpr Settings settings[] = { { 1.0f, 1.0f, 1 }, { 0.2f, 0.7f, 0 }, { 0.6f, 0.0f, 2 } };
            const auto& s = settings[variant % 3];
            block.setTargets (moved ? 0.0f : s.quarrow, s.weight, s.oversample);
        }

        void process (juce::AudioBuffer<float>& buffer, bool inLanes) { inLanes ? block.process (buffer) : block.processWithoutLanes (buffer); }
        bool sameState (const BiasSaturatorRun&) const { return true; }

        engine::BiasSaturator block;
    };

    struct DriftModulatorRun
    {
        static constexpr const char* name = "DriftModulator";

        void prepare (double rate, int channels) { block.prepare (rate, channels); }
        int longestLine() const { return block.bufferLength; }

        // Wow and drift halve halfway through, so their ramps run; the last set is all still.
        void set (int variant, bool moved)
        {
            static constexpr float settings[][3] = { { 1.0f, 1.0f, 1.0f }, { 0.3f, 0.8f, 0.5f }, { 0.9f, 0.2f, 1.0f }, { 0.0f, 0.0f, 0.0f } };
            const auto* s = settings[variant % 4];
            const auto scale = moved ? 0.5f : 1.0f;
            block.setTargets (s[0] * scale, s[1], s[2] * scale);
        }

        void process (juce::AudioBuffer<float>& buffer, bool inLanes) { inLanes ? block.process (buffer) : block.processWithoutLanes (buffer); }

        bool sameState (const DriftModulatorRun& other) const
        {
            const auto& a = block;
            const auto& b = other.block;
            return a.rng == b.rng && a.writePos == b.writePos && a.walk == b.walk && a.wowPhase == b.wowPhase && a.flutterPhase == b.flutterPhase;
        }

        engine::DriftModulator block;
    };

    struct SoftClipperRun
    {
        static constexpr const char* name = "SoftClipper";

        void prepare (double rate, int) { block.prepare (rate); }
        int longestLine() const { return 0; }
        void set (int, bool) {}
        void process (juce::AudioBuffer<float>& buffer, bool inLanes) { inLanes ? block.process (buffer) : block.processWithoutLanes (buffer); }
        bool sameState (const SoftClipperRun&) const { return true; }

        engine::SoftClipper block;
    };

    // Rates and channel counts: four channels make a second pair, whose phase offsets and rates
    // differ from the first's; odd counts leave a last channel alone. The 8 kHz rows run past two
    // wraps of every line. Row k takes each block's settings set k.
    struct Layout
    {
        double rate;
        int channels, samples;
        bool pastTwoWraps;
    };

    const Layout layouts[] = {
        { 44100.0, 2, 5000, false },
        { 48000.0, 4, 5000, false },
        { 8000.0, 3, 5000, true },
        { 384000.0, 2, 5000, false },
        { 8000.0, 1, 5000, true },
        { 48000.0, 3, 5000, false },
        { 384000.0, 1, 5000, false },
    };

    template <typename Run>
    class LanesAgainstPlainTest : public testing::Test
    {
    };

    using BufferBlocks = testing::Types<InputStageRun, BiasSaturatorRun, DriftModulatorRun, SoftClipperRun>;
    TYPED_TEST_SUITE (LanesAgainstPlainTest, BufferBlocks, BlockName);
} // namespace

// The same loud, quiet and non-finite input goes through the lanes of one instance and the plain
// path of another, in blocks of uneven sizes; the outputs and the states left behind must match
// bit for bit.
TYPED_TEST (LanesAgainstPlainTest, LanesMatchThePlainPathBitForBit)
{
    for (int row = 0; row < (int) std::size (layouts); ++row)
    {
        const auto& layout = layouts[row];
        SCOPED_TRACE (testing::Message() << layout.rate << " Hz, " << layout.channels << " channels");
        const auto input = variedSignal (layout.channels, layout.samples);

        TypeParam lanes, plain;
        auto lanesOut = input, plainOut = input;
        const auto run = [&] (TypeParam& block, juce::AudioBuffer<float>& buffer, bool inLanes)
        {
            block.prepare (layout.rate, layout.channels);
            if (layout.pastTwoWraps)
            {
                ASSERT_GE (layout.samples, 2 * block.longestLine()) << "the run must outlast two wraps of the line";
            }
            inUnevenBlocks (buffer, [&] (juce::AudioBuffer<float>& piece, int start)
                {
                    block.set (row, start > layout.samples / 2);
                    block.process (piece, inLanes); });
        };
        run (lanes, lanesOut, true);
        run (plain, plainOut, false);

        EXPECT_TRUE (sameSamples (lanesOut, plainOut));
        EXPECT_TRUE (lanes.sameState (plain));
    }
}
