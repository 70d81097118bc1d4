#include "editor/editor.h"

#include "editor/editor_look_and_feel.h"
#include "editor/editor_surface.h"
#include "editor/juce_compat.h"

#include <array>

// The editor's construction and destruction, its knobs and their readouts, and its theme.

namespace
{
    struct KnobRow
    {
        const char* paramId;
        const char* name;
        const char* caption;
        bool isLarge;
        double doubleClickValue;
    };

    // Knob order: slots, attachments and children all follow it.
    constexpr std::array<KnobRow, 11> knobRows { {
        { "memory", "MEMORY", "DELAY TIME", false, 550.0 },
        { "confession", "CONFESSION", "REVERSE", false, 42.0 },
        { "burden", "BURDEN", "LOW END", false, 63.0 },
        { "quarrow", "QUARROW", "INTENSITY", true, 72.0 },
        { "shame", "SHAME", "HIGH CUT", false, 5200.0 },
        { "spiral", "SPIRAL", "MODULATION", false, 38.0 },
        { "erase", "ERASE", "DEGRADATION", false, 46.0 },
        { "punishment", "PUNISHMENT", "FEEDBACK", false, 58.0 },
        { "decay", "DECAY", "TAIL LENGTH", false, 6.2 },
        { "collapse", "COLLAPSE", "CHAOS", false, 37.0 },
        { "mix", "MIX", "DRY / WET", false, 54.0 },
    } };
} // namespace

VelloranAudioProcessorEditor::VelloranAudioProcessorEditor (VelloranAudioProcessor& owner) :
    juce::AudioProcessorEditor (owner),
    processor (owner),
    presetBrowser (owner),
    modeSelector (&owner.parameterTree)
{
    auto& tree = processor.parameterTree;

    showInfoMessage = [this] (const juce::String& message)
    {
        openBoxes.keep (quarrow::showMessageBoxAsync (*this, juce::MessageBoxIconType::InfoIcon, "Brimvale", message));
    };

    // The preset bar tells its failures the way the editor tells its own.
    presetBrowser.inform = [this] (const juce::String& message)
    {
        if (showInfoMessage != nullptr)
            showInfoMessage (message);
    };

    // Every menu and window opened from the editor or its children takes this look from them.
    setLookAndFeel (&editorLook);

    // The surface covers every pixel, so nothing behind the editor needs painting.
    setOpaque (true);
    setConstrainer (&sizeConstrainer);
    setResizable (true, true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (presetBrowser);
    addAndMakeVisible (modeSelector);
    addAndMakeVisible (waveDisplay);

    addAndMakeVisible (lavaRing);
    lavaRing.toBack();
    lavaRing.setActive (isVisualsEnabled());

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (inputGainSlider);
    addAndMakeVisible (outputGainSlider);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (abButton);

    // The copy button keeps its callback and layout place but is never shown or clickable.
    copyAbButton.setVisible (false);
    copyAbButton.setEnabled (false);

    addAndMakeVisible (settingsButton);
    addAndMakeVisible (oversampleBox);
    addAndMakeVisible (uiSizeBox);
    addAndMakeVisible (oversampleButton);
    addAndMakeVisible (uiSizeButton);
    addAndMakeVisible (inputValueLabel);
    addAndMakeVisible (outputValueLabel);

    for (const auto& row : knobRows)
        addKnob (row.paramId, row.name, row.caption, row.isLarge, row.doubleClickValue);

    inputGainSlider.setSkin (&skin);
    outputGainSlider.setSkin (&skin);
    inputMeter.setSkin (&skin);
    outputMeter.setSkin (&skin);
    presetBrowser.setSkin (&skin);
    modeSelector.setSkin (&skin);
    waveDisplay.setSkin (&skin);
    lavaRing.setSkin (&skin);

    for (auto* button : { &bypassButton, &abButton, &copyAbButton, &settingsButton, &oversampleButton, &uiSizeButton })
        button->setSkin (&skin);

    bypassButton.setClickingTogglesState (true);

    sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, ParameterIds::inputGain, inputGainSlider));
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, ParameterIds::outputGain, outputGainSlider));
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, ParameterIds::bypass, bypassButton));

    oversampleBox.addItemList (oversampleChoiceNames(), 1);
    styleComboBox (oversampleBox);
    oversampleBox.setAlpha (0.0f);
    oversampleBox.setInterceptsMouseClicks (false, false);
    comboAttachments.push_back (std::make_unique<ComboBoxAttachment> (tree, ParameterIds::oversample, oversampleBox));

    uiSizeBox.addItem ("75%", 1);
    uiSizeBox.addItem ("100%", 2);
    uiSizeBox.addItem ("125%", 3);
    uiSizeBox.addItem ("150%", 4);
    styleComboBox (uiSizeBox);
    uiSizeBox.setAlpha (0.0f);
    uiSizeBox.setInterceptsMouseClicks (false, false);

    uiSizeBox.onChange = [this]
    { onUiSizeChosen(); };
    uiSizeButton.onClick = [this]
    { onUiSizeCycle(); };
    oversampleButton.onClick = [this]
    { onOversampleCycle(); };
    abButton.onClick = [this]
    { onAbToggle(); };
    copyAbButton.onClick = [this]
    { onCopyAToB(); };

    settingsButton.onClick = [this]
    { showSettingsMenu(); };

    styleValueLabel (inputValueLabel);
    styleValueLabel (outputValueLabel);

    presetShown = processor.presetManager.getCurrentPreset();

    // The theme first: its layout sets the aspect, so the editor has its final size before any
    // host reads it. A later resize by the tick would reach a VST3 host from the plug-in's own
    // thread while the view is not yet attached.
    applyTheme();
    applyUiSize();
    startTimer (33);
}

VelloranAudioProcessorEditor::~VelloranAudioProcessorEditor()
{
    openBoxes.closeAll();
    stopTimer();
    comboAttachments.clear();
    buttonAttachments.clear();
    sliderAttachments.clear();
    setLookAndFeel (nullptr);
}

KnobSlot& VelloranAudioProcessorEditor::addKnob (const juce::String& paramId,
    const juce::String& name,
    const juce::String& caption,
    bool isLarge,
    double doubleClickValue)
{
    auto slot = std::make_unique<KnobSlot>();
    slot->paramId = paramId;
    slot->name = name;
    slot->caption = caption;
    slot->skinKey = paramId;

    // The knob's constructor gives it its rotary style, travel, cursor and no keyboard focus.
    slot->knob = std::make_unique<quarrow::BitmapKnob> (isLarge);
    slot->knob->setUseCapImage();
    slot->valueLabel = std::make_unique<juce::Label>();

    auto& knob = *slot->knob;
    knob.setSkin (&skin);
    knob.setKnobId (slot->skinKey);
    knob.setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
    knob.setTooltip (name + " - " + caption);

    styleValueLabel (*slot->valueLabel);
    addAndMakeVisible (knob);
    addAndMakeVisible (*slot->valueLabel);

    sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.parameterTree, paramId, knob));
    knobSlots.push_back (std::move (slot));
    return *knobSlots.back();
}

void VelloranAudioProcessorEditor::styleValueLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::textColourId, editor_surface::of (skin).text);
    label.setFont (compat::makeFont (readoutFontHeight, false));

    // The artwork's readout boxes are narrow; a small margin leaves the text their width.
    label.setBorderSize ({ 1, 2, 1, 2 });
}

void VelloranAudioProcessorEditor::styleComboBox (juce::ComboBox& box)
{
    box.setJustificationType (juce::Justification::centred);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (skin.isLight != 0 ? 0x73806B54u : 0x73A68E6Cu));
    box.setColour (juce::ComboBox::textColourId, editor_surface::of (skin).text);
}

void VelloranAudioProcessorEditor::applyTheme()
{
    const auto theme = juce::roundToInt (getParameterValue (processor.parameterTree, ParameterIds::theme));
    skin.setTheme (theme != 0 ? 1 : 0);
    editorLook.setTheme (skin);

    const auto previous = lastTheme;
    lastTheme = theme;

    const auto text = (theme == 0 ? editor_surface::dark : editor_surface::light).text;

    for (auto& slot : knobSlots)
    {
        slot->valueLabel->setColour (juce::Label::textColourId, text);
        slot->valueLabel->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        slot->knob->setSkin (&skin);
    }

    inputValueLabel.setColour (juce::Label::textColourId, text);
    outputValueLabel.setColour (juce::Label::textColourId, text);
    inputValueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    outputValueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    // Only a new theme changes what the window shows; repainting on every call would make each
    // paint schedule the next one.
    if (theme != previous)
    {
        resized();
        repaint();
    }
}
