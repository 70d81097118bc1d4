/*
 * Sets up the ghost voices and works out, once per change of targets, everything their per-sample
 * code reads. prepare sizes a 4.5 s line and a state record per channel and marks the block values
 * stale. setTargets then turns the knobs, mode and sample rate into voice gains, pitch ratios,
 * delays, window periods, filter coefficients, flutter steps and mix levels, and skips that work
 * when its arguments match the last call bit for bit. voiceTable takes the mode's row of four
 * voices and bends each by the knobs. The out-of-line helpers serve processPair's rare paths.
 */
#include "engine/pitch_voices.h"
#include "engine/sample_rate.h"

#include "engine/primitives.h"

#include <cmath>
#include <cstring>

namespace engine
{
    namespace
    {
        // Which knob a voice's level follows; none leaves it at its base.
        enum class Knob
        {
            quarrow,
            confession,
            burden,
            spiral,
            collapse,
            none
        };

        // A voice of a mode before the knobs: its level is base + slope x one knob.
        struct VoiceEntry
        {
            float semitones;
            float baseGain;
            float gainSlope;
            Knob gainKnob;
            float delayMs;
            float periodMs;
        };

        constexpr auto Q = Knob::quarrow;
        constexpr auto C = Knob::confession;
        constexpr auto B = Knob::burden;
        constexpr auto S = Knob::spiral;
        constexpr auto O = Knob::collapse;

        constexpr int numModes = 6;

        // One row per mode index 0..5, one entry per voice: semitones, base gain, gain slope, the
        // knob the slope follows, then delay and window period in milliseconds.
        constexpr VoiceEntry modeVoices[numModes][PitchVoices::numVoices] = {
            { { -12.0f, 0.30f, 0.28f, C, 92.0f, 210.0f },
                { 5.0f, 0.14f, 0.20f, Q, 147.0f, 180.0f },
                { -5.0f, 0.11f, 0.15f, B, 223.0f, 250.0f },
                { 12.0f, 0.08f, 0.10f, S, 305.0f, 150.0f } },
            { { -12.0f, 0.42f, 0.38f, B, 118.0f, 260.0f },
                { -7.0f, 0.24f, 0.22f, Q, 205.0f, 300.0f },
                { 6.0f, 0.08f, 0.12f, O, 331.0f, 190.0f },
                { -19.0f, 0.16f, 0.18f, B, 420.0f, 320.0f } },
            { { -12.0f, 0.28f, 0.18f, B, 165.0f, 260.0f },
                { 7.0f, 0.22f, 0.22f, Q, 244.0f, 220.0f },
                { 12.0f, 0.16f, 0.18f, C, 370.0f, 180.0f },
                { 5.0f, 0.12f, 0.18f, S, 512.0f, 280.0f } },
            { { 6.0f, 0.30f, 0.30f, O, 73.0f, 115.0f },
                { -6.0f, 0.22f, 0.22f, Q, 139.0f, 130.0f },
                { 5.0f, 0.18f, 0.25f, S, 211.0f, 100.0f },
                { -12.0f, 0.24f, 0.22f, B, 305.0f, 180.0f } },
            { { -12.0f, 0.50f, 0.45f, B, 140.0f, 300.0f },
                { -19.0f, 0.24f, 0.28f, B, 268.0f, 320.0f },
                { -7.0f, 0.20f, 0.18f, Q, 390.0f, 260.0f },
                { 5.0f, 0.10f, 0.12f, C, 512.0f, 220.0f } },
            { { 12.0f, 0.24f, 0.24f, C, 160.0f, 250.0f },
                { 7.0f, 0.20f, 0.20f, Q, 255.0f, 260.0f },
                { 5.0f, 0.12f, 0.18f, S, 377.0f, 300.0f },
                { -12.0f, 0.16f, 0.14f, B, 490.0f, 300.0f } },
        };

        // An unknown mode keeps four unshifted voices at zero level.
        constexpr VoiceEntry silentVoice { 0.0f, 0.0f, 0.0f, Knob::none, 120.0f, 140.0f };

        // Raw bits let setTargets compare arguments exactly: -0 and 0 count as different, and a
        // NaN repeated with the same bits still matches, where a float comparison never would.
        std::uint32_t bitsOf (float x) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            return bits;
        }
    } // namespace

    float PitchVoices::semitonesToRatio (float x) noexcept
    {
        // 12 semitones give 2, -12 give 0.5, 7 give about 1.498.
        return std::pow (2.0f, x / 12.0f);
    }

    void PitchVoices::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        sampleRateFloat = (float) sampleRate;
        // At 44100 Hz, 198450 + 8 = 198458 samples.
        bufferLength = (int) std::ceil (4.5 * sampleRate) + 8;

        // A negative count gives no channels, so every process call then passes its input through.
        const auto channels = (std::size_t) (numChannels > 0 ? numChannels : 0);
        buffers.resize (channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);

        // The filters, walk and flutter phase of a channel that already existed carry over; a new
        // channel's record starts from its member defaults.
        voices.resize (channels);
        flutterIncrement.assign (channels, 0.0f);
        for (std::size_t i = 0; i < channels; ++i)
        {
            auto& state = voices[i];
            state.writePos = 0;
            for (auto& p : state.phase)
                p = 0.0f;
            // Each channel's generator is reseeded from its own index on every prepare.
            state.rng = seedFor ((int) i, seeds::pitchMul, seeds::pitchAdd);
        }

        // Forces the next setTargets to recompute even with the same arguments, as the sample rate
        // may have changed; until then process passes samples through.
        block.valid = false;
    }

    Float4 PitchVoices::processEachAlone (int first, Float4 x) noexcept
    {
        return eachChannelAlone (first, x, [this] (int channel, float sample)
            { return process (channel, sample); });
    }

    // Reached when the pair's write indices or voice phases differ: each channel uses its own
    // taps, and lanes 2 and 3 come back 0.
    Float4 PitchVoices::voiceSumsOfUnequalChannels (Channels<Float4> pair) noexcept
    {
        const auto left = voiceSum (pair.alone (0));
        const auto right = voiceSum (pair.alone (1));
        return Float4::of (left, right, 0.0f, 0.0f);
    }

    // Each lane goes through the scalar version, so it wraps exactly as a lone channel would.
    Float4 PitchVoices::withinOneTurnEachLane (Float4 lfoPhase) noexcept
    {
        return Float4::of (withinOneTurn (lfoPhase.lane (0)), withinOneTurn (lfoPhase.lane (1)), withinOneTurn (lfoPhase.lane (2)), withinOneTurn (lfoPhase.lane (3)));
    }

    PitchVoices::VoiceTable PitchVoices::voiceTable (int mode, float quarrow, float confession, float burden, float spiral, float collapse) noexcept
    {
        quarrow = clamp01 (quarrow);
        confession = clamp01 (confession);
        burden = clamp01 (burden);
        spiral = clamp01 (spiral);
        collapse = clamp01 (collapse);

        const auto knobValue = [&] (Knob knob)
        {
            switch (knob)
            {
                case Knob::quarrow:
                    return quarrow;
                case Knob::confession:
                    return confession;
                case Knob::burden:
                    return burden;
                case Knob::spiral:
                    return spiral;
                case Knob::collapse:
                    return collapse;
                case Knob::none:
                    break;
            }
            // Only completes the switch: the loop below checks for Knob::none before calling
            // knobValue.
            return 0.0f;
        };

        const auto known = mode >= 0 && mode < numModes;
        // Quarrow and collapse push every voice later; voices at or above the dry pitch get the
        // full push, lower ones 60 %.
        const auto delayPush = 29.0f * collapse + 37.0f * quarrow;
        const auto levelScale = 0.72f + 0.58f * quarrow;

        VoiceTable table;
        // Mode 0 voice 0 at confession 0.42, quarrow 0.72, collapse 0.37, spiral 0.38: gain (0.30
        // + 0.28 x 0.42) x 1.1376 ≈ 0.475, delay 92 + 0.6 x 37.37 ≈ 114.4 ms, period 210 - 15.5 +
        // 9.1 ≈ 203.6 ms.
        for (int k = 0; k < numVoices; ++k)
        {
            const auto& entry = known ? modeVoices[mode][k] : silentVoice;
            auto& voice = table[(std::size_t) k];

            voice.semitones = entry.semitones;
            voice.gain = entry.gainKnob == Knob::none ? entry.baseGain
                                                      : entry.baseGain + entry.gainSlope * knobValue (entry.gainKnob);
            voice.delayMs = entry.delayMs + delayPush * (entry.semitones >= 0.0f ? 1.0f : 0.6f);
            voice.periodMs = limitTo (entry.periodMs - 42.0f * collapse + 24.0f * spiral, 70.0f, 320.0f);
            voice.gain = voice.gain * levelScale;
        }
        return table;
    }

    void PitchVoices::setTargets (float quarrow,
        float confession,
        float burden,
        float spiral,
        float collapse,
        float erase,
        float ghost,
        int mode) noexcept
    {
        const std::uint32_t key[7] = { bitsOf (quarrow), bitsOf (confession), bitsOf (burden), bitsOf (spiral), bitsOf (collapse), bitsOf (erase), bitsOf (ghost) };
        // Arguments normally hold still through a block, so most calls stop here; the mode is
        // compared on its own since it is not in the key.
        if (block.valid && block.keyMode == mode && std::memcmp (key, block.keyBits, sizeof (key)) == 0)
            return;

        std::memcpy (block.keyBits, key, sizeof (key));
        block.keyMode = mode;
        block.valid = true;

        quarrow = clamp01 (quarrow);
        confession = clamp01 (confession);
        burden = clamp01 (burden);
        spiral = clamp01 (spiral);
        collapse = clamp01 (collapse);
        erase = clamp01 (erase);
        const auto sr = sampleRateFloat;

        const auto table = voiceTable (mode, quarrow, confession, burden, spiral, collapse);
        for (std::size_t k = 0; k < (std::size_t) numVoices; ++k)
        {
            const auto& spec = table[k];
            block.gain[k] = spec.gain;
            block.ratioMinusOne[k] = semitonesToRatio (spec.semitones) - 1.0f;
            block.periodSamples[k] = sr * spec.periodMs * 0.001f;
            block.delaySamples[k] = sr * spec.delayMs * 0.001f;
            // A period under one sample would step past a whole turn, so the divisor is at least
            // 1; a 203.6 ms period at 44100 Hz is about 8979 samples, a step of about 0.000111.
            block.phaseIncrement[k] = 1.0f / (block.periodSamples[k] > 1.0f ? block.periodSamples[k] : 1.0f);
        }

        block.inputGain = 0.92f + 0.22f * quarrow;

        // Burden raises the low band's cutoff from 70 Hz (0.63 gives 170.8 Hz); erase lowers the
        // high edge (0.46 gives 2600 + 5200 x 0.54 = 5408 Hz).
        const auto lowHz = clampCutoff (limitTo (70.0f + 160.0f * burden, 45.0f, 260.0f), sampleRate);
        block.lowCoefficient = onePoleCoefficient (lowHz, sr);
        block.lowInputWeight = 1.0f - block.lowCoefficient;

        const auto highHz = clampCutoff (limitTo (2600.0f + 5200.0f * (1.0f - erase), 1800.0f, 9200.0f), sampleRate);
        block.highCoefficient = onePoleCoefficient (highHz, sr);
        block.highInputWeight = 1.0f - block.highCoefficient;

        // The mode index enters as a number, so an index outside the table still shifts the rate;
        // each channel adds 0.18 Hz, turned into radians per sample as Hz x 2 pi / rate.
        block.flutterBaseHz = 7.0f * quarrow + 8.0f + 21.0f * collapse + 0.53f * (float) mode;
        for (std::size_t ch = 0; ch < flutterIncrement.size(); ++ch)
            flutterIncrement[ch] = (block.flutterBaseHz + 0.18f * (float) ch) * twoPi / sr;

        block.dryLevel = 0.38f + 0.18f * confession;
        // ghost is the only argument not clamped above, so it is limited here, and the sum is held
        // at 1.65 at most.
        block.voiceLevel = limitTo (1.1f * clamp01 (ghost) + 0.25f + 0.3f * quarrow, 0.0f, 1.65f);
        block.lowLevel = 0.12f + 0.45f * burden + 0.14f * quarrow;
        block.edgeLevel = 0.04f + 0.08f * confession + 0.08f * spiral;
        block.flutterDepth = 0.012f + 0.072f * collapse + 0.042f * erase;
        // Erase acts on the walk squared: 0.46 adds only 0.01 x 0.2116 ≈ 0.0021.
        block.walkDepth = 0.002f + 0.01f * (erase * erase) + 0.004f * collapse;
    }
} // namespace engine
