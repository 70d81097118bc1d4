#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{
    // Limits the output softly to a -0.5 dBFS ceiling: c x tanh (x / c). In single precision tanh
    // reaches exactly 1 for large inputs, so the output can touch the ceiling but never exceeds it.
    class SoftClipper
    {
    public:
        void prepare (double sampleRate);

        // Every channel and sample of the buffer, in place; non-finite samples become 0. Four
        // samples of a channel go at a time in the lanes of one register.
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        // The same without lanes, every channel and sample on its own: bit for bit what process
        // gives, only slower.
        void processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept;

        static float ceilingGain() noexcept;

    private:
        static constexpr double rampSeconds = 0.005;

        static juce::SmoothedValue<float> makeSmoother();

        void run (juce::AudioBuffer<float>& buffer, bool inLanes) noexcept;

        juce::SmoothedValue<float> ceiling = makeSmoother();
    };
} // namespace engine
