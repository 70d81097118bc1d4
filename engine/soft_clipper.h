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

        // Every channel and sample of the buffer, in place; non-finite samples become 0.
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        static float ceilingGain() noexcept;

    private:
        static constexpr double rampSeconds = 0.005;

        static juce::SmoothedValue<float> makeSmoother();

        juce::SmoothedValue<float> ceiling = makeSmoother();
    };
} // namespace engine
