#include "editor/editor.h"

#include "editor/editor_surface.h"

#include <algorithm>
#include <array>
#include <cmath>

// The 33 ms tick: the editor follows the parameters, the presets, the A/B state and what the engine
// publishes, and repaints only what changed.

void VelloranAudioProcessorEditor::refreshValueLabels()
{
    auto& tree = processor.parameterTree;

    for (auto& slot : knobSlots)
        if (auto* parameter = tree.getParameter (slot->paramId))
            slot->valueLabel->setText (parameter->getCurrentValueAsText(), juce::dontSendNotification);

    if (auto* parameter = tree.getParameter (ParameterIds::inputGain))
        inputValueLabel.setText (parameter->getCurrentValueAsText(), juce::dontSendNotification);

    if (auto* parameter = tree.getParameter (ParameterIds::outputGain))
        outputValueLabel.setText (parameter->getCurrentValueAsText(), juce::dontSendNotification);

    const auto v = getParameterValue (tree, ParameterIds::uiSize);
    const auto index = v <= 75.0f ? 0 : v <= 100.0f ? 1
        : v <= 125.0f                               ? 2
                                                    : 3;
    uiSizeBox.setSelectedId (index + 1, juce::dontSendNotification);
}

VelloranAudioProcessorEditor::SurfaceState VelloranAudioProcessorEditor::currentSurface() const
{
    auto& tree = processor.parameterTree;
    SurfaceState state;
    state.oversampleText = editor_surface::parameterText (tree, ParameterIds::oversample);
    state.uiSizeText = editor_surface::parameterText (tree, ParameterIds::uiSize);
    state.bypassOn = getParameterValue (tree, ParameterIds::bypass) > 0.5f;
    state.slotB = processor.activeSlotIsB.load();
    state.theme = lastTheme;
    return state;
}

void VelloranAudioProcessorEditor::repaintChangedSurface()
{
    const auto now = currentSurface();
    const auto& surface = editor_surface::of (skin);
    const auto repaintArea = [this] (juce::Rectangle<float> layoutRect)
    {
        repaint (scaleSkinRect (layoutRect).expanded (1));
    };

    if (now.theme != paintedSurface.theme)
        repaint();

    if (now.oversampleText != paintedSurface.oversampleText)
        repaintArea (surface.oversampleBox);

    if (now.uiSizeText != paintedSurface.uiSizeText)
        repaintArea (surface.uiSizeBox);

    if (now.bypassOn != paintedSurface.bypassOn)
        repaintArea (surface.bypassLamp);

    if (now.slotB != paintedSurface.slotB)
        repaintArea (surface.abLamp);

    paintedSurface = now;
}

void VelloranAudioProcessorEditor::timerCallback()
{
    applyTheme();
    refreshValueLabels();

    const auto pct = getParameterValue (processor.parameterTree, ParameterIds::uiSize);

    if (lastSkinWidth != layoutSize().getWidth() || std::abs (pct - lastUiSizePercent) > 0.5f)
        applyUiSize();

    // A meter repaints whenever it is given levels, so an unchanged reading (silence, or no
    // audio running) is not handed on.
    const auto feedMeter = [] (quarrow::BitmapMeter& meter, float left, float right, bool leftClip, bool rightClip)
    {
        if (meter.levelDb[0] != left || meter.levelDb[1] != right || meter.clip[0] != leftClip || meter.clip[1] != rightClip)
            meter.setLevels (left, right, leftClip, rightClip);
    };

    const auto& meters = processor.meters;
    feedMeter (inputMeter, meters.getInputLevelDb (0), meters.getInputLevelDb (1), meters.isInputClipping (0), meters.isInputClipping (1));
    feedMeter (outputMeter, meters.getOutputLevelDb (0), meters.getOutputLevelDb (1), meters.isOutputClipping (0), meters.isOutputClipping (1));

    if (isVisualsEnabled())
    {
        const auto clampUnit = [] (float v)
        { return juce::jlimit (0.0f, 1.0f, v); };
        waveDisplay.setVisualState (clampUnit (processor.wetPeak.load()),
            clampUnit (processor.quarrowAmount.load()),
            clampUnit (processor.collapseAmount.load()),
            clampUnit (processor.eraseAmount.load()));
        lavaRing.setLevel (clampUnit (processor.quarrowAmount.load()));

        // The newest 1024 samples of the output, oldest first.
        std::array<float, 1024> newest;
        const auto count = processor.readWaveform (newest.data(), (int) newest.size(), (int) newest.size());
        waveDisplay.pushSamples (newest.data(), count);
    }

    abButton.setToggleState (processor.activeSlotIsB.load(), juce::dontSendNotification);

    // The selector reads the mode when it paints; it needs a repaint only when the mode moved
    // (a theme change repaints everything anyway).
    const auto mode = juce::roundToInt (getParameterValue (processor.parameterTree, ParameterIds::mode));

    if (mode != modeShown)
    {
        modeShown = mode;
        modeSelector.repaint();
    }

    repaintWhereWindowsWent();

    // The bar reads the current preset only when it paints. A preset changed elsewhere (a host's
    // program change, a file loaded outside the bar) must ask for that paint.
    if (const auto preset = processor.presetManager.getCurrentPreset(); preset != presetShown)
    {
        presetShown = preset;
        presetBrowser.repaint();
    }

    repaintChangedSurface();
}

void VelloranAudioProcessorEditor::repaintWhereWindowsWent()
{
    // Without a compositor a closed menu or window leaves its picture on the editor until the
    // editor paints there. The X server asks for that paint, but JUCE 7 acts on the request only
    // when the next event reaches the editor's window (the pointer entering it, say), which may
    // never come when the choice was made on a part of the menu outside the window. So wherever a
    // window lay at the last tick and lies no more (closed, hidden or moved, whatever was chosen),
    // the window holding the editor repaints: the editor and, in the standalone program, the
    // frame around it.
    auto& ownWindow = *getTopLevelComponent();
    std::vector<WindowOver> now;

    if (isShowing())
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window != &ownWindow && window->isShowing())
                if (const auto covered = ownWindow.getLocalArea (nullptr, window->getScreenBounds()).getIntersection (ownWindow.getLocalBounds()); ! covered.isEmpty())
                    now.push_back ({ window, covered });
    }

    for (const auto& before : windowsOver)
    {
        const auto stays = std::any_of (now.begin(), now.end(), [&before] (const WindowOver& w)
            { return w.window == before.window && w.covered == before.covered; });

        if (! stays)
            ownWindow.repaint (before.covered);
    }

    windowsOver = std::move (now);
}
