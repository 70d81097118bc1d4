#pragma once

#include "editor/skin_set.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace quarrow
{
    // The small scope panel: the newest output samples as a line (WAVE), their smoothed spectrum
    // (SPECTRUM) or a synthetic trace driven by the engine's published amounts (MEMORY), chosen by
    // clicking one of three tabs. It keeps its own copy of everything it draws, so with nothing
    // feeding it the picture simply holds still.
    class WaveDisplay : public juce::Component
    {
    public:
        static constexpr int ringSize = 1024;
        static constexpr int fftOrder = 10;
        static constexpr int numBins = ringSize / 2;
        static constexpr int samplesPerSpectrum = 256;

        enum View
        {
            waveView = 0,
            spectrumView = 1,
            memoryView = 2
        };

        WaveDisplay();
        ~WaveDisplay() override;

        void setSkin (SkinSet* newSkin);

        // Each value is limited to 0..1 (NaN counts as 0); every call moves the animation one frame.
        void setVisualState (float newActivity, float newQuarrow, float newCollapse, float newErase);

        // Appends samples to the ring, oldest first; non-finite samples are stored as 0. The
        // spectrum is recomputed once after a batch when 256 or more samples arrived since the last.
        void pushSamples (const float* newSamples, int count);

        // Recomputes the smoothed spectrum from the ring.
        void computeSpectrum();

        // The view a click at x selects in a panel of the given width.
        static int viewAt (int x, int width);

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        int view = waveView;
        float activity = 0.0f;
        float quarrowAmount = 0.0f;
        float collapseAmount = 0.0f;
        float eraseAmount = 0.0f;
        std::uint32_t frameCounter = 1;
        SkinSet* skin = nullptr;

        std::array<float, ringSize> samples {};
        int writePosition = 0;
        int samplesSinceSpectrum = 0;
        std::array<float, numBins> spectrum {};

    private:
        juce::dsp::FFT fft { fftOrder };
        juce::dsp::WindowingFunction<float> window;
        std::array<float, 2 * ringSize> fftData {};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplay)
    };
} // namespace quarrow
