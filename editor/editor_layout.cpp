/*
 * Turns the uiSize parameter into a window size, keeps host and user resizing on the layout's
 * aspect, and places each child by scaling rectangles given in layout coordinates to the current
 * window. applyUiSize sets the constrainer's limits and aspect first, then the bounds, which leads
 * JUCE to call resized when the size changes. Every rectangle passes through scaleSkinRect, which
 * divides by layoutSize; its built-in fallback keeps that divisor positive when the skin reports
 * no size.
 */
#include "editor/editor.h"

#include "editor/juce_compat.h"
#include "editor/readout_geometry.h"

#include <limits>

// The editor's size (the UI-size steps and what hosts and the window may do with it) and the
// layout of its children, scaled from the current theme's layout rectangles.

namespace
{
    // Width at 100 % UI size. The limits below are its 75 % and 150 %, the same range
    // uiScaleFromPercent clamps to, so every UI-size step lands inside the drag limits.
    constexpr int baseEditorWidth = 1120;
    constexpr int minimumEditorWidth = 840;
    constexpr int maximumEditorWidth = 1680;
    const juce::Rectangle<int> builtInLayoutSize { 0, 0, 1196, 476 };
} // namespace

// Percent to scale factor, clamped: 100 gives 1.0, 200 gives 1.5 and 50 gives 0.75.
float uiScaleFromPercent (float percent)
{
    return juce::jlimit (0.75f, 1.5f, percent * 0.01f);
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
    // Width over height of the layout, with jmax guarding the division; the built-in 1196 x 476
    // gives about 2.513.
    const auto aspect = (double) size.getWidth() / (double) juce::jmax (1, size.getHeight());

    // The height limits follow from the width limits through the aspect: 840 / 2.513 gives 334 and
    // 1680 / 2.513 gives 668, truncated like the height below.
    const auto minimumHeight = juce::jmax (0, (int) ((double) minimumEditorWidth / aspect));
    const auto maximumHeight = juce::jmax (minimumHeight, (int) ((double) maximumEditorWidth / aspect));
    sizeConstrainer.setSizeLimits (minimumEditorWidth, minimumHeight, juce::jmax (minimumEditorWidth, maximumEditorWidth), maximumHeight);

    lastSkinWidth = size.getWidth();
    lastUiSizePercent = pct;

    const auto scale = uiScaleFromPercent (pct);
    // At 100 % on the built-in layout: width 1120, and height 1120 / 2.513 = 445 after truncation.
    const auto width = (int) (scale * (float) baseEditorWidth);
    const auto height = (int) ((double) width / aspect);
    sizeConstrainer.setAspects (aspect, width, height);
    setBounds (getX(), getY(), width, height);
}

void VelloranAudioProcessorEditor::SizeConstrainer::setAspects (double newLayoutAspect, int chosenWidth, int chosenHeight)
{
    // checkBounds enforces layoutAspect; the fixed ratio set below is only what the base class and
    // its readers see.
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

    // Each step raises the ratio by one float until the width divided by it gives the height
    // exactly. After 16 steps without a match, the last ratio stands.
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
    // The fixed ratio is removed during the base call, so the base applies only the limits and
    // screen rules. It is then put back for anyone who reads it.
    const auto hostAspect = getFixedAspectRatio();
    setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
    setFixedAspectRatio (hostAspect);

    if (aspect <= 0.0 || bounds.isEmpty())
        return;

    const auto vertical = isStretchingTop || isStretchingBottom;
    const auto horizontal = isStretchingLeft || isStretchingRight;
    // Dragging only the top or bottom edge makes the width follow the height. Dragging only a side
    // keeps the width and derives the height from it.
    auto widthFollows = vertical && ! horizontal;

    // A corner drag, or a change with no edge, compares shapes. If the old rectangle was wider
    // than the new one, the height led and the width follows. A zero-height previous gives 0, so
    // the height follows the width.
    if (vertical == horizontal)
    {
        const auto oldRatio = previous.getHeight() > 0 ? previous.getWidth() / (double) previous.getHeight() : 0.0;
        widthFollows = oldRatio > bounds.getWidth() / (double) bounds.getHeight();
    }

    auto width = bounds.getWidth();

    if (widthFollows)
        width = juce::jlimit (getMinimumWidth(), getMaximumWidth(), juce::roundToInt (bounds.getHeight() * aspect));

    // The height always comes from the final width, truncated: 1256 / 2.513 gives 499.
    const auto height = (int) ((double) width / aspect);

    // A single-edge drag keeps the window centred on the previous one across the other axis: going
    // from 1120 to 1256 wide moves x left by 68.
    if (vertical && ! horizontal)
        bounds.setBounds (previous.getX() + (previous.getWidth() - width) / 2, bounds.getY(), width, height);
    else if (horizontal && ! vertical)
        bounds.setBounds (bounds.getX(), previous.getY() + (previous.getHeight() - height) / 2, width, height);
    else
        bounds.setSize (width, height);

    // Dragging the left or top edge keeps the opposite edge where it was.
    if (isStretchingLeft)
        bounds.setX (previous.getRight() - width);

    if (isStretchingTop)
        bounds.setY (previous.getBottom() - height);
}

juce::Rectangle<int> VelloranAudioProcessorEditor::scaleSkinRect (juce::Rectangle<float> r) const
{
    const auto size = layoutSize();
    // x and y scale separately, and each value is rounded on its own. At 1120 x 445 on the
    // built-in layout, { 26, 24, 210, 33 } becomes { 24, 22, 197, 31 }.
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
    // At the 840-pixel minimum the readouts get 13 x 0.75 = 9.75 pixels; the clamp keeps the
    // factor between 0.5 and 2.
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
    // The button lies exactly over the box, so it has to be placed after the box. The same holds
    // for the oversample pair.
    uiSizeButton.setBounds (uiSizeBox.getBounds());
    place (oversampleBox, "oversample", { 110, 449, 58, 24 }, { 142, 503, 72, 30 });
    oversampleButton.setBounds (oversampleBox.getBounds());
    place (bypassButton, "bypass", { 1098, 444, 94, 30 }, { 1400, 513, 132, 25 });
}

void VelloranAudioProcessorEditor::layoutKnob (KnobSlot& slot)
{
    const auto* knobSkin = skin.currentSkin().findKnob (slot.skinKey);

    // A knob the skin has no entry for keeps its earlier bounds, and so does its label.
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
        // The ring reaches 0.85 of the crop past each side, so a 100 x 100 crop gives a 270 x 270
        // ring on the same centre.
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
