#include "core/processor.h"
#include "editor/lava_ring.h"
#include "editor/preset_browser.h"
#include "editor/skin_set.h"
#include "editor/wave_display.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    // The editor paints these widgets 30 times a second on the message thread; each paint here
    // goes into a software image at the size the 150 % Dark editor gives the widget. Every
    // benchmark sets up JUCE's GUI for its own run and shuts it down again.
    template <typename Widget>
    void paintRepeatedly (benchmark::State& state, Widget& widget)
    {
        juce::Image image (juce::Image::ARGB, widget.getWidth(), widget.getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            widget.paint (g);
            benchmark::DoNotOptimize (image.getPixelData());
        }
    }

    // Range 0: view (0 WAVE, 1 SPECTRUM, 2 MEMORY). Range 1: the output it shows, 0 programme
    // material (a chord with little energy up high), 1 dense full-scale high-frequency content, the
    // costliest case for the WAVE line, whose every point then turns sharply. A high Erase amount
    // makes every part of the paint, specks included, draw.
    void waveDisplayPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        SkinSet skin;
        quarrow::WaveDisplay display;
        display.setSkin (&skin);
        display.setSize (442, 128);
        display.view = (int) state.range (0);
        const auto dense = state.range (1) != 0;

        std::vector<float> samples (1024);
        for (int i = 0; i < 1024; ++i)
        {
            const auto t = (float) i / 48000.0f;
            samples[(size_t) i] = dense ? 0.6f * std::sin (0.05f * (float) i) + 0.3f * std::sin (0.71f * (float) i)
                                        : 0.5f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * t) + 0.25f * std::sin (juce::MathConstants<float>::twoPi * 331.0f * t) + 0.04f * std::sin (juce::MathConstants<float>::twoPi * 5200.0f * t);
        }

        for (int i = 0; i < 4; ++i)
        {
            display.setVisualState (0.8f, 0.72f, 0.37f, 0.9f);
            display.pushSamples (samples.data(), 1024);
        }

        paintRepeatedly (state, display);
    }

    // What each editor tick costs the wave display besides painting: one push of 1024 samples,
    // which recomputes the spectrum.
    void waveDisplayPush (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        quarrow::WaveDisplay display;
        std::vector<float> samples (1024);
        for (int i = 0; i < 1024; ++i)
            samples[(size_t) i] = std::sin (0.05f * (float) i);

        for (auto _ : state)
        {
            display.pushSamples (samples.data(), 1024);
            benchmark::DoNotOptimize (display.spectrum.data());
        }
    }

    void emberRingPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        SkinSet skin;
        quarrow::LavaRing ring;
        ring.setSkin (&skin);
        ring.setSize (357, 355);
        ring.setLevel (1.0f);
        ring.level = 1.0f;

        for (int i = 0; i < 40; ++i)
            ring.timerCallback();

        paintRepeatedly (state, ring);
    }

    // Range 0: 0 for a factory preset's name, otherwise the length of a user preset's name; a
    // preset file of the largest size read can hold a name of a million characters.
    void presetBarPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        SkinSet skin;
        VelloranAudioProcessor processor;

        const juce::TemporaryFile preset (".vlpreset");
        if (const auto length = (int) state.range (0); length > 0)
        {
            preset.getFile().replaceWithText ("<VelloranPreset presetName=\"" + juce::String::repeatedString ("x", length) + "\"/>");
            if (! processor.presetManager.loadPresetFile (preset.getFile()))
                state.SkipWithError ("the preset did not load");
        }

        quarrow::PresetBrowser bar (processor);
        bar.setSkin (&skin);
        bar.setSize (295, 46);
        paintRepeatedly (state, bar);
    }
} // namespace

BENCHMARK (waveDisplayPaint)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (waveDisplayPush)->Unit (benchmark::kMicrosecond);
BENCHMARK (emberRingPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (presetBarPaint)->Arg (0)->Arg ((1 << 20) - 64)->Unit (benchmark::kMicrosecond);
