#include "editor/editor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    // One full paint of the open editor with every child, as the host's message thread runs it
    // when the whole window is invalid. Visual effects are at full level: the ember ring glows at
    // its brightest and the wave display has fresh samples and a spectrum.
    void editorFullPaint (benchmark::State& state)
    {
        static const juce::ScopedJuceInitialiser_GUI gui;
        VelloranAudioProcessor processor;
        const auto theme = (float) state.range (0);
        const auto uiSize = (float) state.range (1);

        auto set = [&processor] (const char* id, float plainValue)
        {
            auto* parameter = processor.parameterTree.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        };
        set ("theme", theme);
        set ("ui_size", uiSize);

        processor.quarrowAmount = 1.0f;
        processor.collapseAmount = 1.0f;
        processor.eraseAmount = 1.0f;
        processor.wetPeak = 1.0f;
        for (size_t i = 0; i < processor.waveformRing.size(); ++i)
            processor.waveformRing[i] = 0.8f * std::sin (0.05f * (float) i);

        auto editor = std::make_unique<VelloranAudioProcessorEditor> (processor);
        editor->setVisible (true);

        // Let the timers settle the size, the readouts and the ring's level.
        for (int i = 0; i < 40; ++i)
        {
            editor->timerCallback();
            editor->lavaRing.timerCallback();
        }

        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            benchmark::ClobberMemory();
        }

        state.SetLabel (juce::String (theme == 0.0f ? "Dark " : "Light ")
                            .toStdString()
            + std::to_string (editor->getWidth()) + "x" + std::to_string (editor->getHeight()));
        editor.reset();
    }
} // namespace

BENCHMARK (editorFullPaint)->Args ({ 0, 100 })->Args ({ 0, 150 })->Args ({ 1, 100 })->Args ({ 1, 150 })->Unit (benchmark::kMillisecond);
