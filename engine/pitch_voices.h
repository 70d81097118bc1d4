#pragma once

#include <array>
#include <cstdint>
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
        float lowState = 0.0f;
        float highState = 0.0f;
        float walk = 0.0f;
        float lfoPhase = 0.0f;
        std::uint32_t rng = 0;
    };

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

        // One sample of one channel. The knob values are 0..1, ghost is the mapper's target and
        // mode the mode index; all of them are expected to stay the same through an audio block.
        float process (int channel,
            float x,
            float quarrow,
            float confession,
            float burden,
            float spiral,
            float collapse,
            float erase,
            float ghost,
            int mode) noexcept;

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
        struct PreparedVoice
        {
            float gain = 0.0f;
            float ratioMinusOne = 0.0f;
            float periodSamples = 0.0f;
            float delaySamples = 0.0f;
            float phaseIncrement = 0.0f;
        };

        struct BlockValues
        {
            std::uint32_t keyBits[7] = {};
            int keyMode = 0;
            bool valid = false;

            std::array<PreparedVoice, numVoices> voice {};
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

        void updateBlockValues (float quarrow,
            float confession,
            float burden,
            float spiral,
            float collapse,
            float erase,
            float ghost,
            int mode) noexcept;

        float sampleRateFloat = 44100.0f;
        BlockValues block;
    };
} // namespace engine
