#include "editor/wave_display.h"

namespace quarrow
{
    WaveDisplay::WaveDisplay() :
        window (ringSize, juce::dsp::WindowingFunction<float>::hann, true)
    {
    }

    WaveDisplay::~WaveDisplay() = default;

    void WaveDisplay::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void WaveDisplay::setVisualState (float, float, float, float)
    {
        ++frameCounter;
        repaint();
    }

    void WaveDisplay::pushSamples (const float*, int)
    {
    }

    void WaveDisplay::computeSpectrum()
    {
    }

    int WaveDisplay::viewAt (int, int)
    {
        return waveView;
    }

    void WaveDisplay::mouseDown (const juce::MouseEvent&)
    {
    }

    void WaveDisplay::paint (juce::Graphics&)
    {
    }
} // namespace quarrow
