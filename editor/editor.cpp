#include "editor/editor.h"

#include "editor/deployment.h"
#include "editor/help_windows.h"
#include "editor/juce_compat.h"
#include "editor/link_opener.h"
#include "editor/readout_geometry.h"
#include "editor/settings_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

    constexpr std::array<float, 4> uiSizeSteps { 75.0f, 100.0f, 125.0f, 150.0f };
    constexpr int baseEditorWidth = 1120;
    constexpr int minimumEditorWidth = 840;
    constexpr int maximumEditorWidth = 1680;
    const juce::Rectangle<int> builtInLayoutSize { 0, 0, 1196, 476 };

    const juce::Colour darkText { 0xFFE5D4B8 };
    const juce::Colour lightText { 0xFF2D241E };

    // Everything the editor draws on its own surface, per theme, in that theme's layout units.
    struct SurfaceGeometry
    {
        juce::Rectangle<float> oversampleBox;
        juce::Rectangle<float> uiSizeBox;
        juce::Rectangle<float> bypassLamp;
        juce::Rectangle<float> abLamp;
        juce::Rectangle<float> footer;
        juce::Rectangle<float> saveZone;
        juce::Rectangle<float> deleteZone;
        float logoSlotWidth;
        juce::Colour background;
        juce::Colour infoBoxFill;
        juce::Colour bypassOn;
        juce::Colour bypassOff;
        juce::Colour abLampColour;
        juce::Colour footerText;
    };

    const SurfaceGeometry darkSurface {
        { 116, 456, 36, 15 },
        { 1076, 31, 48, 18 },
        { 1158, 461, 9, 9 },
        { 906, 36, 6, 6 },
        { 820, 449, 260, 24 },
        { 262, 24, 36, 42 },
        { 306, 24, 42, 42 },
        34.0f,
        juce::Colour (0xFF090807),
        juce::Colour (0xF5050403),
        juce::Colour (0xF2A33122),
        juce::Colour (0x8CA68E6C),
        juce::Colour (0xE6A33122),
        juce::Colour (0xD1A68E6C),
    };

    const SurfaceGeometry lightSurface {
        { 145, 505, 66, 25 },
        { 1334, 24, 98, 34 },
        { 1495, 520, 11, 11 },
        { 1168, 37, 7, 7 },
        { 1030, 515, 330, 20 },
        { 340, 22, 44, 48 },
        { 392, 22, 46, 48 },
        42.0f,
        juce::Colour (0xFFEDE6D9),
        juce::Colour (0xF5EEE6DA),
        juce::Colour (0xF28B6841),
        juce::Colour (0x8C806B54),
        juce::Colour (0xE68B6841),
        juce::Colour (0xD1806B54),
    };

    const SurfaceGeometry& surfaceFor (const SkinSet& skin)
    {
        return skin.isLight != 0 ? lightSurface : darkSurface;
    }

    juce::String parameterText (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
    {
        if (auto* parameter = tree.getParameter (parameterId))
            return parameter->getCurrentValueAsText();

        return {};
    }

    // 75, 100, 125, 150, then 75 again; a value between steps goes to the step above its nearest.
    float nextUiSizeStep (float current)
    {
        for (size_t i = 0; i + 1 < uiSizeSteps.size(); ++i)
            if (current < 0.5f * (uiSizeSteps[i] + uiSizeSteps[i + 1]))
                return uiSizeSteps[i + 1];

        return uiSizeSteps.front();
    }
} // namespace

float uiScaleFromPercent (float percent)
{
    return juce::jlimit (0.75f, 1.5f, percent * 0.01f);
}

VelloranAudioProcessorEditor::VelloranAudioProcessorEditor (VelloranAudioProcessor& owner) :
    juce::AudioProcessorEditor (owner),
    processor (owner),
    presetBrowser (owner),
    modeSelector (&owner.parameterTree)
{
    auto& tree = processor.parameterTree;

    showInfoMessage = [this] (const juce::String& message)
    {
        quarrow::showMessageBoxAsync (*this, juce::MessageBoxIconType::InfoIcon, "Brimvale", message);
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
    {
        const auto index = uiSizeBox.getSelectedItemIndex();

        if (index < 0 || index >= (int) uiSizeSteps.size())
            return;

        setParameterValue (processor.parameterTree, ParameterIds::uiSize, uiSizeSteps[(size_t) index]);
        applyUiSize();
    };

    uiSizeButton.onClick = [this]
    {
        setParameterValue (processor.parameterTree, ParameterIds::uiSize, nextUiSizeStep (getParameterValue (processor.parameterTree, ParameterIds::uiSize)));
        applyUiSize();
    };

    oversampleButton.onClick = [this]
    {
        const auto current = juce::roundToInt (getParameterValue (processor.parameterTree, ParameterIds::oversample));
        setParameterValue (processor.parameterTree, ParameterIds::oversample, (float) ((current + 1) % 3));
    };

    abButton.onClick = [this]
    {
        processor.toggleABSlot();
        abButton.setToggleState (processor.activeSlotIsB.load(), juce::dontSendNotification);
    };

    copyAbButton.onClick = [this]
    { processor.copySlotAToB(); };

    settingsButton.onClick = [this]
    { showSettingsMenu(); };

    styleValueLabel (inputValueLabel);
    styleValueLabel (outputValueLabel);

    presetShown = processor.presetManager.getCurrentPreset();

    applyUiSize();
    applyTheme();
    startTimer (33);
}

VelloranAudioProcessorEditor::~VelloranAudioProcessorEditor()
{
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
    label.setColour (juce::Label::textColourId, skin.isLight != 0 ? lightText : darkText);
    label.setFont (compat::makeFont (readoutFontHeight, false));

    // The artwork's readout boxes are narrow; a small margin leaves the text their width.
    label.setBorderSize ({ 1, 2, 1, 2 });
}

void VelloranAudioProcessorEditor::styleComboBox (juce::ComboBox& box)
{
    box.setJustificationType (juce::Justification::centred);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (skin.isLight != 0 ? 0x73806B54u : 0x73A68E6Cu));
    box.setColour (juce::ComboBox::textColourId, skin.isLight != 0 ? lightText : darkText);
}

void VelloranAudioProcessorEditor::applyTheme()
{
    const auto theme = juce::roundToInt (getParameterValue (processor.parameterTree, ParameterIds::theme));
    skin.setTheme (theme != 0 ? 1 : 0);
    editorLook.setTheme (skin);

    const auto previous = lastTheme;
    lastTheme = theme;

    const auto text = theme == 0 ? darkText : lightText;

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

juce::Rectangle<int> VelloranAudioProcessorEditor::layoutSize() const
{
    const auto size = skin.currentSize();

    if (size.getWidth() <= 0 || size.getHeight() <= 0)
        return builtInLayoutSize;

    return size;
}

void VelloranAudioProcessorEditor::applyUiSize()
{
    const auto pct = getParameterValue (processor.parameterTree, ParameterIds::uiSize);
    const auto size = layoutSize();
    const auto aspect = (double) size.getWidth() / (double) juce::jmax (1, size.getHeight());

    const auto minimumHeight = juce::jmax (0, (int) ((double) minimumEditorWidth / aspect));
    const auto maximumHeight = juce::jmax (minimumHeight, (int) ((double) maximumEditorWidth / aspect));
    sizeConstrainer.setSizeLimits (minimumEditorWidth, minimumHeight, juce::jmax (minimumEditorWidth, maximumEditorWidth), maximumHeight);

    lastSkinWidth = size.getWidth();
    lastUiSizePercent = pct;

    const auto scale = uiScaleFromPercent (pct);
    const auto width = (int) (scale * (float) baseEditorWidth);
    const auto height = (int) ((double) width / aspect);
    sizeConstrainer.setAspects (aspect, width, height);
    setBounds (getX(), getY(), width, height);
}

void VelloranAudioProcessorEditor::SizeConstrainer::setAspects (double newLayoutAspect, int chosenWidth, int chosenHeight)
{
    layoutAspect = juce::jmax (0.0, newLayoutAspect);

    if (chosenWidth <= 0 || chosenHeight <= 0)
    {
        setFixedAspectRatio (layoutAspect);
        return;
    }

    // The wrapper works in single precision: while width / height is not above the ratio, it
    // takes the height to be width / ratio, rounded up (and a height below the minimum brings the
    // width back up, rounded up too). The size's own ratio, or the float just above where that
    // division would not give the height exactly, keeps both.
    const auto width = (float) chosenWidth;
    const auto height = (float) chosenHeight;
    auto ratio = width / height;

    for (int step = 0; step < 16 && width / ratio != height; ++step)
        ratio = std::nextafter (ratio, std::numeric_limits<float>::max());

    setFixedAspectRatio ((double) ratio);
}

void VelloranAudioProcessorEditor::SizeConstrainer::checkBounds (juce::Rectangle<int>& bounds,
    const juce::Rectangle<int>& previous,
    const juce::Rectangle<int>& limits,
    bool isStretchingTop,
    bool isStretchingLeft,
    bool isStretchingBottom,
    bool isStretchingRight)
{
    // JUCE applies the size limits and keeps the window on screen; the aspect is applied here.
    const auto aspect = layoutAspect;
    const auto hostAspect = getFixedAspectRatio();
    setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
    setFixedAspectRatio (hostAspect);

    if (aspect <= 0.0 || bounds.isEmpty())
        return;

    const auto vertical = isStretchingTop || isStretchingBottom;
    const auto horizontal = isStretchingLeft || isStretchingRight;
    auto widthFollows = vertical && ! horizontal;

    if (vertical == horizontal)
    {
        const auto oldRatio = previous.getHeight() > 0 ? previous.getWidth() / (double) previous.getHeight() : 0.0;
        widthFollows = oldRatio > bounds.getWidth() / (double) bounds.getHeight();
    }

    auto width = bounds.getWidth();

    if (widthFollows)
        width = juce::jlimit (getMinimumWidth(), getMaximumWidth(), juce::roundToInt (bounds.getHeight() * aspect));

    const auto height = (int) ((double) width / aspect);

    if (vertical && ! horizontal)
        bounds.setBounds (previous.getX() + (previous.getWidth() - width) / 2, bounds.getY(), width, height);
    else if (horizontal && ! vertical)
        bounds.setBounds (bounds.getX(), previous.getY() + (previous.getHeight() - height) / 2, width, height);
    else
        bounds.setSize (width, height);

    if (isStretchingLeft)
        bounds.setX (previous.getRight() - width);

    if (isStretchingTop)
        bounds.setY (previous.getBottom() - height);
}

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

juce::Rectangle<int> VelloranAudioProcessorEditor::scaleSkinRect (juce::Rectangle<float> r) const
{
    const auto size = layoutSize();
    const auto sx = (float) getWidth() / (float) size.getWidth();
    const auto sy = (float) getHeight() / (float) size.getHeight();

    return { juce::roundToInt (r.getX() * sx),
        juce::roundToInt (r.getY() * sy),
        juce::roundToInt (r.getWidth() * sx),
        juce::roundToInt (r.getHeight() * sy) };
}

juce::Rectangle<float> VelloranAudioProcessorEditor::lookupComponentRect (const juce::String& key, juce::Rectangle<float> fallback) const
{
    return skin.currentSkin().componentBounds (key, fallback);
}

void VelloranAudioProcessorEditor::resized()
{
    const auto light = skin.isLight != 0;
    const auto place = [this, light] (juce::Component& child, const char* key, juce::Rectangle<float> dark, juce::Rectangle<float> lightRect)
    {
        child.setBounds (scaleSkinRect (lookupComponentRect (key, light ? lightRect : dark)));
    };

    // 13 pixels at the default size: the readouts and the dots grow and shrink with the window
    // like the artwork around them, so a readout never outgrows its box at 75 %.
    const auto windowScale = (float) getWidth() / (float) baseEditorWidth;
    modeSelector.setPixelScale (windowScale);
    readoutFontHeight = 13.0f * juce::jlimit (0.5f, 2.0f, windowScale);

    for (auto* label : { &inputValueLabel, &outputValueLabel })
        label->setFont (compat::makeFont (readoutFontHeight, false));

    for (auto& slot : knobSlots)
        slot->valueLabel->setFont (compat::makeFont (readoutFontHeight, false));

    place (presetBrowser, "preset_bar", { 26, 24, 210, 33 }, { 26, 24, 210, 33 });
    place (modeSelector, "mode_panel", { 98, 310, 146, 134 }, { 98, 310, 146, 134 });
    place (waveDisplay, "wave_display", { 405, 342, 315, 91 }, { 405, 342, 315, 91 });
    place (inputMeter, "input_meter", { 12, 125, 16, 198 }, { 31, 150, 18, 203 });
    place (outputMeter, "output_meter", { 1109, 125, 16, 198 }, { 1415, 150, 18, 203 });
    place (inputGainSlider, "input_gain", { 26, 126, 28, 196 }, { 48, 130, 33, 242 });
    place (outputGainSlider, "output_gain", { 1137, 126, 28, 196 }, { 1452, 128, 36, 247 });
    place (inputValueLabel, "input_value", { 27, 342, 46, 19 }, { 36, 381, 61, 24 });
    place (outputValueLabel, "output_value", { 1124, 342, 46, 19 }, { 1439, 381, 61, 24 });

    for (auto& slot : knobSlots)
        layoutKnob (*slot);

    place (abButton, "ab", { 850, 25, 58, 28 }, { 1102, 25, 70, 33 });
    place (copyAbButton, "copy_ab", { 910, 25, 64, 28 }, { 1174, 25, 72, 33 });
    place (settingsButton, "settings", { 1136, 24, 36, 34 }, { 1460, 24, 40, 38 });
    place (uiSizeBox, "ui_size", { 1008, 24, 120, 34 }, { 1296, 24, 138, 36 });
    uiSizeButton.setBounds (uiSizeBox.getBounds());
    place (oversampleBox, "oversample", { 110, 449, 58, 24 }, { 142, 503, 72, 30 });
    oversampleButton.setBounds (oversampleBox.getBounds());
    place (bypassButton, "bypass", { 1098, 444, 94, 30 }, { 1400, 513, 132, 25 });
}

void VelloranAudioProcessorEditor::layoutKnob (KnobSlot& slot)
{
    const auto* knobSkin = skin.currentSkin().findKnob (slot.skinKey);

    if (knobSkin == nullptr)
        return;

    const auto cx = knobSkin->center.x;
    const auto cy = knobSkin->center.y;
    const auto w = (float) knobSkin->crop.getWidth();
    const auto h = (float) knobSkin->crop.getHeight();

    slot.knob->setBounds (scaleSkinRect ({ cx - w / 2.0f, cy - h / 2.0f, w, h }));
    slot.valueLabel->setBounds (scaleSkinRect (valueLabelRect (slot, *knobSkin)));

    if (slot.paramId == ParameterIds::quarrow)
    {
        const auto dx = 0.85f * w;
        const auto dy = 0.85f * h;
        lavaRing.setBounds (scaleSkinRect ({ cx - w / 2.0f - dx,
            cy - h / 2.0f - dy,
            juce::jmax (0.0f, w + 2.0f * dx),
            juce::jmax (0.0f, h + 2.0f * dy) }));
    }
}

juce::Rectangle<float> VelloranAudioProcessorEditor::valueLabelRect (const KnobSlot& slot, const KnobSkin& knobSkin) const
{
    return knobReadoutRect (skin.isLight != 0, slot.skinKey, knobSkin.center, (float) knobSkin.crop.getWidth(), (float) knobSkin.crop.getHeight());
}

const juce::Image& VelloranAudioProcessorEditor::scaledBackground()
{
    const auto& picture = skin.currentSkin().background;

    if (! picture.isValid())
    {
        backgroundCache = {};
        backgroundCacheTheme = -1;
        return backgroundCache;
    }

    if (backgroundCacheTheme != skin.isLight
        || backgroundCache.getWidth() != getWidth()
        || backgroundCache.getHeight() != getHeight())
    {
        backgroundCache = picture.rescaled (juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), juce::Graphics::highResamplingQuality);
        backgroundCacheTheme = skin.isLight;
    }

    return backgroundCache;
}

const juce::Image& VelloranAudioProcessorEditor::scaledLogo (float width, float height)
{
    const auto& picture = skin.currentSkin().logo;
    const auto w = juce::roundToInt (width);
    const auto h = juce::roundToInt (height);

    if (! picture.isValid() || w <= 0 || h <= 0)
    {
        logoCache = {};
        logoCacheTheme = -1;
        return logoCache;
    }

    // The picture is far larger than its slot; shrinking it once per size keeps paints cheap.
    if (logoCacheTheme != skin.isLight || logoCache.getWidth() != w || logoCache.getHeight() != h)
    {
        logoCache = picture.rescaled (w, h, juce::Graphics::highResamplingQuality);
        logoCacheTheme = skin.isLight;
    }

    return logoCache;
}

void VelloranAudioProcessorEditor::paint (juce::Graphics& g)
{
    applyTheme();

    const auto& surface = surfaceFor (skin);
    auto& tree = processor.parameterTree;

    g.fillAll (surface.background);

    // The picture is scaled once per size and theme; a paint only copies it.
    if (const auto& background = scaledBackground(); background.isValid())
        g.drawImageAt (background, 0, 0);

    const auto dark = skin.isLight == 0;

    const auto drawInfoBox = [this, &g, &dark] (juce::Rectangle<float> box, const juce::String& text, juce::Justification justification)
    {
        const auto r = scaleSkinRect (box);
        g.setColour (juce::Colour (dark ? 0xF5050403u : 0xF5EEE6DAu));
        g.fillRoundedRectangle (r.toFloat(), 2.0f);
        g.setColour (skin.isLight != 0 ? lightText : darkText);
        g.setFont (compat::makeFont (juce::jlimit (9.0f, 13.0f, (float) r.getHeight() * 0.58f), true));
        g.drawFittedText (text, { r.getX() + 2, r.getY(), juce::jmax (0, r.getWidth() - 4), juce::jmax (0, r.getHeight()) }, justification, 1);
    };

    if (tree.getParameter (ParameterIds::oversample) != nullptr)
        drawInfoBox (surface.oversampleBox, parameterText (tree, ParameterIds::oversample), juce::Justification::centred);

    if (tree.getParameter (ParameterIds::uiSize) != nullptr)
        drawInfoBox (surface.uiSizeBox, parameterText (tree, ParameterIds::uiSize), juce::Justification::centred);

    const auto bypassOn = getParameterValue (tree, ParameterIds::bypass) > 0.5f;
    g.setColour (bypassOn ? surface.bypassOn : surface.bypassOff);
    g.fillEllipse (scaleSkinRect (surface.bypassLamp).toFloat());

    if (processor.activeSlotIsB.load())
    {
        g.setColour (surface.abLampColour);
        g.fillEllipse (scaleSkinRect (surface.abLamp).toFloat());
    }

    footerRect = scaleSkinRect (surface.footer);
    auto textArea = footerRect;

    if (const auto& logo = skin.currentSkin().logo; logo.isValid())
    {
        const auto m = juce::jmin (footerRect.getWidth(), (int) surface.logoSlotWidth);
        const juce::Rectangle<int> logoArea (footerRect.getX() + 2, footerRect.getY() + 2, juce::jmax (0, m - 4), juce::jmax (0, footerRect.getHeight() - 4));
        const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize)
                                .appliedTo (logo.getBounds().toFloat(), logoArea.toFloat());

        if (const auto& small = scaledLogo (placed.getWidth(), placed.getHeight()); small.isValid())
            g.drawImage (small, placed, juce::RectanglePlacement::stretchToFit);
        textArea = { footerRect.getX() + m, footerRect.getY(), footerRect.getWidth() - m, footerRect.getHeight() };
    }

    g.setColour (surface.footerText);
    g.setFont (compat::makeFont (juce::jlimit (8.0f, 11.0f, (float) footerRect.getHeight() * 0.6f), true));
    g.drawFittedText (deployment::footerText(),
        { textArea.getX() + 2, footerRect.getY(), juce::jmax (0, textArea.getWidth() - 4), juce::jmax (0, footerRect.getHeight()) },
        juce::Justification::centredLeft,
        1);
}

VelloranAudioProcessorEditor::SurfaceState VelloranAudioProcessorEditor::currentSurface() const
{
    auto& tree = processor.parameterTree;
    SurfaceState state;
    state.oversampleText = parameterText (tree, ParameterIds::oversample);
    state.uiSizeText = parameterText (tree, ParameterIds::uiSize);
    state.bypassOn = getParameterValue (tree, ParameterIds::bypass) > 0.5f;
    state.slotB = processor.activeSlotIsB.load();
    state.theme = lastTheme;
    return state;
}

void VelloranAudioProcessorEditor::repaintChangedSurface()
{
    const auto now = currentSurface();
    const auto& surface = surfaceFor (skin);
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

        constexpr int count = 1024;
        constexpr auto mask = (std::uint32_t) VelloranAudioProcessor::waveformRingSize - 1;
        std::array<float, count> newest;
        const auto w = processor.waveformWritePos.load();

        for (int i = 0; i < count; ++i)
            newest[(size_t) i] = processor.waveformRing[(w - (std::uint32_t) count + (std::uint32_t) i) & mask].load (std::memory_order_relaxed);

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
    // the editor repaints.
    std::vector<WindowOver> now;

    if (isShowing())
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto* ownWindow = getTopLevelComponent();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window != ownWindow && window->isShowing())
                if (const auto covered = getLocalArea (nullptr, window->getScreenBounds()).getIntersection (getLocalBounds()); ! covered.isEmpty())
                    now.push_back ({ window, covered });
    }

    for (const auto& before : windowsOver)
    {
        const auto stays = std::any_of (now.begin(), now.end(), [&before] (const WindowOver& w)
            { return w.window == before.window && w.covered == before.covered; });

        if (! stays)
            repaint (before.covered);
    }

    windowsOver = std::move (now);
}

juce::Rectangle<int> VelloranAudioProcessorEditor::saveZone() const
{
    return scaleSkinRect (surfaceFor (skin).saveZone);
}

juce::Rectangle<int> VelloranAudioProcessorEditor::deleteZone() const
{
    return scaleSkinRect (surfaceFor (skin).deleteZone);
}

void VelloranAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (saveZone().contains (position))
    {
        processor.presetManager.saveCurrentAsUserPreset();
        presetBrowser.repaint();
    }
    else if (deleteZone().contains (position))
    {
        deleteCurrentUserPresetAfterAsking();
    }
    else if (footerRect.contains (position))
    {
        links::open (links::Link::makerWebsite);
    }
}

void VelloranAudioProcessorEditor::deleteCurrentUserPresetAfterAsking()
{
    auto& presets = processor.presetManager;

    if (presets.isCurrentFactoryPreset())
    {
        if (showInfoMessage != nullptr)
            showInfoMessage ("Factory presets cannot be deleted.");

        presetBrowser.repaint();
        return;
    }

    const auto presetFile = presets.getCurrentUserPresetFile();
    juce::Component::SafePointer<VelloranAudioProcessorEditor> safeThis (this);

    // The answer comes later; by then the editor may be closed or another preset current, so the
    // file asked about is the one deleted, and only while it is still the current preset.
    const auto onChoice = [safeThis, presetFile] (bool confirmed)
    {
        if (safeThis == nullptr || ! confirmed)
            return;

        auto& manager = safeThis->processor.presetManager;
        auto refused = false;

        {
            const juce::ScopedLock lock (manager.getLock());

            if (! manager.isCurrentFactoryPreset() && manager.getCurrentUserPresetFile() == presetFile)
                refused = ! manager.deleteCurrentUserPreset();
        }

        if (refused && safeThis->showInfoMessage != nullptr)
            safeThis->showInfoMessage ("The preset file could not be deleted.");

        safeThis->presetBrowser.repaint();
    };

    auto name = presets.getCurrentName();

    if (name.isEmpty())
        name = presetFile.getFileNameWithoutExtension();

    if (presetBrowser.confirm != nullptr)
        presetBrowser.confirm ("Delete the user preset \"" + name + "\"?", onChoice);
}

bool VelloranAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey)
    {
        processor.selectPreviousPreset();
        presetBrowser.repaint();
        return true;
    }

    if (code == juce::KeyPress::rightKey)
    {
        processor.selectNextPreset();
        presetBrowser.repaint();
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        presetBrowser.showPresetMenu();
        return true;
    }

    return false;
}

void VelloranAudioProcessorEditor::showSettingsMenu()
{
    settings_menu::showAsync (settingsButton, isVisualsEnabled(), settingsMenuActions());
}

void VelloranAudioProcessorEditor::handleSettingsMenuResult (int result)
{
    settings_menu::handleResult (result, settingsMenuActions());
}

settings_menu::Actions VelloranAudioProcessorEditor::settingsMenuActions()
{
    // The menu may answer after the editor has closed; then every action does nothing.
    juce::Component::SafePointer<VelloranAudioProcessorEditor> safeThis (this);

    settings_menu::Actions actions;
    actions.toggleTheme = [safeThis]
    {
        if (safeThis != nullptr)
            settings_menu::toggleThemeParameter (safeThis->processor.parameterTree);
    };
    actions.showTutorial = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->showTutorial();
    };
    actions.showAbout = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->showAbout();
    };
    actions.isVisualsEnabled = [safeThis]
    { return safeThis == nullptr || safeThis->isVisualsEnabled(); };
    actions.setVisualsEnabled = [safeThis] (bool on)
    {
        if (safeThis != nullptr)
            safeThis->setVisualsEnabled (on);
    };
    return actions;
}

void VelloranAudioProcessorEditor::showTutorial()
{
    help_windows::showTutorial (&getLookAndFeel());
}

void VelloranAudioProcessorEditor::showAbout()
{
    help_windows::showAbout (&getLookAndFeel());
}

void VelloranAudioProcessorEditor::setVisualsEnabled (bool shouldBeEnabled)
{
    processor.setVisualsEnabled (shouldBeEnabled);
    lavaRing.setActive (shouldBeEnabled);
    waveDisplay.repaint();
}

bool VelloranAudioProcessorEditor::isVisualsEnabled() const
{
    // The processor's copy, which a host's state load on another thread keeps up to date, never
    // the tree that load may be replacing.
    return processor.isVisualsEnabled();
}
