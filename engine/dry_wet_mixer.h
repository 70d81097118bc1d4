#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{
    // Blends the dry copy and the wet signal into the output with an equal-power (cosine/sine)
    // law whose wet side is lifted by 1.08 + 0.34 x mix, then applies the output gain. Mix and
    // gain glide over 20 ms.
    class DryWetMixer
    {
    public:
        void prepare (double sampleRate);

        // Once per audio block: mix in percent (0..100), output gain in dB (-100 or below is silence).
        void setTargets (float mixPercent, float outputGainDb) noexcept;

        // Writes every channel of out for its whole length. A channel or sample that the dry or wet
        // buffer lacks counts as silence. out may be the same buffer as dry or wet. Four samples of
        // a channel go at a time in the lanes of one register.
        void process (const juce::AudioBuffer<float>& dry,
            const juce::AudioBuffer<float>& wet,
            juce::AudioBuffer<float>& out) noexcept;

        // The same without lanes, every channel and sample on its own: bit for bit what process
        // gives, only slower.
        void processWithoutLanes (const juce::AudioBuffer<float>& dry,
            const juce::AudioBuffer<float>& wet,
            juce::AudioBuffer<float>& out) noexcept;

    private:
        static constexpr float startMix = 0.54f;
        static constexpr float startGain = 1.0f;
        static constexpr double rampSeconds = 0.02;

        static juce::SmoothedValue<float> makeSmoother (float start);

        void run (const juce::AudioBuffer<float>& dry,
            const juce::AudioBuffer<float>& wet,
            juce::AudioBuffer<float>& out,
            bool inLanes) noexcept;

        juce::SmoothedValue<float> mix = makeSmoother (startMix);
        juce::SmoothedValue<float> outputGain = makeSmoother (startGain);
    };
} // namespace engine
