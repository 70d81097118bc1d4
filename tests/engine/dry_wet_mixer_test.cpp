/*
 * Checks DryWetMixer, which blends a dry and a wet buffer into an output buffer using a mix
 * percentage and an output gain in dB. Both are ramped towards the targets given to setTargets,
 * over a time that prepare derives from the sample rate. fillSine and rms make and measure
 * signals, and settle runs a silent block as long as the ramp so later blocks see steady weights.
 * The tests cover the mix law, ramp timing, mismatched buffer sizes, non-finite input and
 * settings, allocation, and equality between process and processWithoutLanes.
 */
#include "engine/dry_wet_mixer.h"

#include "engine/primitives.h"

#include "support/allocation_counter.h"
#include "support/signal_checks.h"
#include "support/varied_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::DryWetMixer;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Channel ch is phase-shifted by ch radians, so the two channels differ.
    void fillSine (juce::AudioBuffer<float>& buffer, float amplitude, float cyclesPerSample)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, amplitude * std::sin (engine::twoPi * cyclesPerSample * (float) i + (float) ch));
    }

    // Root mean square of one channel over the whole buffer, summed in double.
    double rms (const juce::AudioBuffer<float>& buffer, int channel)
    {
        double power = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            power += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
        return std::sqrt (power / buffer.getNumSamples());
    }

    // Settles the mixer on its targets with a silent block as long as the ramp.
    void settle (DryWetMixer& mixer, int rampSamples)
    {
        juce::AudioBuffer<float> silence (2, rampSamples), out (2, rampSamples);
        silence.clear();
        mixer.process (silence, silence, out);
    }
} // namespace

TEST (DryWetMixerTest, EqualPowerLawWithLiftedWetSide)
{
    struct Case
    {
        float mixPercent, dryWeight, wetWeight;
    };
    // 54 % is the mix a freshly prepared mixer starts from. There the dry weight is 0.661 and the
    // wet weight 0.948, which is the lift at m = 0.54 (1.08 + 0.34 × 0.54 = 1.2636) times 0.750.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f },
        { 50.0f, 0.70711f, 1.25f * 0.70711f },
        { 54.0f, 0.661f, 0.948f },
        { 100.0f, 0.0f, 1.42f },
    };

    constexpr double rate = 48000.0;
    constexpr int ramp = 960, length = 4800;
    juce::AudioBuffer<float> signal (2, length), silence (2, length), out (2, length);
    fillSine (signal, 0.5f, 440.0f / (float) rate);
    silence.clear();

    for (const auto& c : cases)
    {
        DryWetMixer mixer;
        mixer.prepare (rate);
        mixer.setTargets (c.mixPercent, 0.0f);
        settle (mixer, ramp);

        // Silence on the wet side isolates the dry weight as an RMS ratio; the next call swaps the
        // sources to isolate the wet weight.
        mixer.process (signal, silence, out);
        const auto dryWeight = rms (out, 0) / rms (signal, 0);
        mixer.process (silence, signal, out);
        const auto wetWeight = rms (out, 1) / rms (signal, 1);

        EXPECT_NEAR (dryWeight, c.dryWeight, 0.001) << c.mixPercent;
        EXPECT_NEAR (wetWeight, c.wetWeight, 0.001) << c.mixPercent;

        // Without the lift the two weights keep the total power constant.
        const auto m = c.mixPercent * 0.01;
        // The lift grows linearly from 1.08 at no mix to 1.42 at full mix. Dividing it out leaves
        // weights whose squares sum to 1, e.g. 0.661² + 0.750² ≈ 0.9995 at 54 %.
        const auto unliftedWet = wetWeight / (1.08 + 0.34 * m);
        EXPECT_NEAR (dryWeight * dryWeight + unliftedWet * unliftedWet, 1.0, 0.002) << c.mixPercent;
    }

    // At no mix the output is the dry copy itself.
    DryWetMixer mixer;
    mixer.prepare (rate);
    mixer.setTargets (0.0f, 0.0f);
    settle (mixer, ramp);
    juce::AudioBuffer<float> wet (2, length);
    fillSine (wet, 0.9f, 1000.0f / (float) rate);
    // With mix 0 settled, a different wet signal must not leak in at all: the comparison is exact.
    mixer.process (signal, wet, out);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (out.getSample (ch, i), signal.getSample (ch, i)) << ch << " " << i;
}

TEST (DryWetMixerTest, MixAndGainReachTheirTargetsAfterAWholeRamp)
{
    struct Case
    {
        double rate;
        int steps;
    };
    // 20 ms in double precision: 44100 Hz gives 882 steps, not the 881 of a single-precision 0.02.
    const Case cases[] = { { 44100.0, 882 }, { 48000.0, 960 }, { 8000.0, 160 }, { 384000.0, 7680 } };

    const auto target = std::pow (10.0f, -1.2f); // -24 dB, about 0.0631
    EXPECT_NEAR (target, 0.0631f, 0.0001f);

    for (const auto& c : cases)
    {
        DryWetMixer mixer;
        mixer.prepare (c.rate);
        // Mix 0 makes the dry weight 1, so with a constant input of 1 each output sample is simply
        // the current ramped gain.
        mixer.setTargets (0.0f, -24.0f);

        // 100 extra samples show the gain stays on target once it gets there.
        const auto length = c.steps + 100;
        juce::AudioBuffer<float> dry (1, length), wet (1, length), out (1, length);
        juce::FloatVectorOperations::fill (dry.getWritePointer (0), 1.0f, length);
        wet.clear();
        mixer.process (dry, wet, out);

        // Starts from the prepared 54 % and unity gain.
        EXPECT_NEAR (out.getSample (0, 0), 0.661f, 0.01f) << c.rate;
        // The sample two before the end of the ramp must still be above target, and from steps − 1
        // on every sample must equal it exactly. At 44.1 kHz that means sample 880 is above and
        // 881 onward are equal, so the ramp ends neither early nor late.
        EXPECT_GT (out.getSample (0, c.steps - 2), target) << c.rate;
        for (int i = c.steps - 1; i < length; ++i)
            ASSERT_EQ (out.getSample (0, i), target) << c.rate << " " << i;
    }
}

TEST (DryWetMixerTest, MissingChannelsAndSamplesCountAsSilence)
{
    DryWetMixer mixer;
    mixer.prepare (48000.0);
    mixer.setTargets (50.0f, 0.0f);
    settle (mixer, 960);

    // The output is larger than either source in both directions, as when a host sends more
    // than it announced.
    juce::AudioBuffer<float> dry (2, 32), wet (1, 64), out (3, 64);
    juce::FloatVectorOperations::fill (dry.getWritePointer (0), 0.2f, 32);
    juce::FloatVectorOperations::fill (dry.getWritePointer (1), 0.4f, 32);
    juce::FloatVectorOperations::fill (wet.getWritePointer (0), 0.8f, 64);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 9.0f, 64);

    mixer.process (dry, wet, out);

    // At 50 % both weights are √½, and the wet side is lifted by 1.25.
    const auto c = 0.70710677f, lift = 1.25f * 0.70710677f;
    for (int i = 0; i < 64; ++i)
    {
        const auto hasDry = i < 32;
        // Channel 0 has both sources until sample 32 and wet only after that. Channel 1 has dry
        // only, since wet has one channel. Channel 2 has neither source and must be 0.
        EXPECT_NEAR (out.getSample (0, i), 0.8f * lift + (hasDry ? 0.2f * c : 0.0f), 1.0e-5f) << i;
        EXPECT_NEAR (out.getSample (1, i), hasDry ? 0.4f * c : 0.0f, 1.0e-5f) << i;
        EXPECT_EQ (out.getSample (2, i), 0.0f) << i;
    }
}

TEST (DryWetMixerTest, NonFiniteSamplesAndNonsenseSettingsGiveFiniteOutput)
{
    // A sample rate of zero or nonsense means no ramp: targets apply at once.
    for (const auto rate : { 0.0, -44100.0, (double) notANumber, 1.0e300 })
    {
        DryWetMixer mixer;
        mixer.prepare (rate);
        mixer.setTargets (100.0f, 0.0f);

        juce::AudioBuffer<float> dry (2, 16), wet (2, 16), out (2, 16);
        dry.clear();
        juce::FloatVectorOperations::fill (wet.getWritePointer (0), 0.5f, 16);
        juce::FloatVectorOperations::fill (wet.getWritePointer (1), 0.5f, 16);
        wet.setSample (0, 3, notANumber);
        dry.setSample (1, 5, infinity);
        wet.setSample (1, 6, -infinity);
        mixer.process (dry, wet, out);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 16; ++i)
            {
                const auto y = out.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y)) << rate;
                // A NaN or infinity in either source must give exactly 0 at that position. This
                // includes channel 1 sample 5, where the bad value is on the dry side, which full
                // mix would otherwise weight by 0.
                if ((ch == 0 && i == 3) || (ch == 1 && (i == 5 || i == 6)))
                {
                    EXPECT_EQ (y, 0.0f) << rate << " " << ch << " " << i;
                }
                else if (! (rate > 0.0))
                {
                    // Non-positive and NaN rates skip the ramp, so every other sample is already
                    // 0.5 × 1.42. 1e300 is positive, so its output only has to stay finite.
                    EXPECT_NEAR (y, 0.5f * 1.42f, 1.0e-6f) << rate << " " << ch << " " << i;
                }
            }
    }

    // Gains at or below -100 dB are silence; gains no float can hold are treated the same.
    for (const auto gainDb : { -100.0f, -200.0f, notANumber, 1.0e6f, infinity })
    {
        DryWetMixer mixer;
        mixer.prepare (0.0);
        mixer.setTargets (54.0f, gainDb);
        juce::AudioBuffer<float> dry (1, 8), out (1, 8);
        juce::FloatVectorOperations::fill (dry.getWritePointer (0), 0.5f, 8);
        // The same buffer serves as dry and wet, so at 54 % the mix alone would give a non-zero
        // output; only the gain can silence it.
        mixer.process (dry, dry, out);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (out.getSample (0, i), 0.0f) << gainDb;
    }
}

TEST (DryWetMixerTest, ProcessDoesNotAllocate)
{
    DryWetMixer mixer;
    mixer.prepare (44100.0);
    juce::AudioBuffer<float> dry (2, 512), wet (1, 512), out (3, 640);
    fillSine (dry, 0.5f, 0.01f);
    fillSine (wet, 0.5f, 0.02f);

    // Every block moves the mix (0 to 84 %) and the gain (−4 to +3 dB), and the output is larger
    // than either source; still nothing may allocate.
    ScopedAllocationCounter counter;
    for (int block = 0; block < 8; ++block)
    {
        mixer.setTargets ((float) block * 12.0f, (float) block - 4.0f);
        mixer.process (dry, wet, out);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}

TEST (DryWetMixerTest, LanesMatchThePlainPathBitForBit)
{
    struct Case
    {
        int dryChannels, drySamples, wetChannels, wetSamples, outChannels;
        bool intoDry; // out is the dry buffer itself
    };
    // Sources that lack channels or end early (at a sample count that is no multiple of four).
    const Case cases[] = { { 2, 5000, 2, 5000, 2, false }, { 2, 4997, 1, 5000, 3, false }, { 3, 4001, 3, 102, 3, false }, { 2, 5000, 2, 5000, 2, true } };

    // In the intoDry case the target is dryCopy itself, so each output sample overwrites the dry
    // input it was read from.
    for (const auto& c : cases)
    {
        const auto dry = variedSignal (c.dryChannels, c.drySamples);
        const auto wet = variedSignal (c.wetChannels, c.wetSamples);

        const auto run = [&] (bool inLanes)
        {
            DryWetMixer mixer;
            mixer.prepare (48000.0);
            auto dryCopy = dry;
            juce::AudioBuffer<float> out (c.outChannels, 5000);
            // With intoDry, the second call reads the first call's output as its dry input. Both
            // paths see the same sequence, so the comparison still holds.
            auto& target = c.intoDry ? dryCopy : out;

            // The second call starts new ramps of mix and gain.
            for (const auto& [mix, gainDb] : { std::pair { 30.0f, 0.0f }, std::pair { 85.0f, 12.0f } })
            {
                mixer.setTargets (mix, gainDb);
                inLanes ? mixer.process (dryCopy, wet, target) : mixer.processWithoutLanes (dryCopy, wet, target);
            }
            return juce::AudioBuffer<float> (target);
        };

        EXPECT_TRUE (sameSamples (run (true), run (false))) << c.dryChannels << " dry channels of " << c.drySamples;
    }
}
