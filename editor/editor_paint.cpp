/*
 * Paints the editor's own surface for the current theme in this order: the theme is applied, then
 * a solid fill, the background picture scaled to the window, the information boxes, the lamps, and
 * the footer with its logo and text. The two pictures are rescaled only when the theme or the size
 * changes and are kept in member caches, so most paints only copy them. The footer rectangle
 * worked out here is stored in footerRect.
 */
#include "editor/editor.h"

#include "editor/deployment.h"
#include "editor/editor_surface.h"
#include "editor/juce_compat.h"

// The editor's own surface: background, information boxes, lamps and footer. Everything else on
// screen is painted by the children or is part of the background picture.

const juce::Image& VelloranAudioProcessorEditor::scaledBackground()
{
    const auto& picture = skin.currentSkin().background;

    if (! picture.isValid())
    {
        // With no picture, the cache is emptied and its theme mark reset, so the returned image is
        // invalid and paint skips drawing it.
        backgroundCache = {};
        backgroundCacheTheme = -1;
        return backgroundCache;
    }

    if (backgroundCacheTheme != skin.isLight
        || backgroundCache.getWidth() != getWidth()
        || backgroundCache.getHeight() != getHeight())
    {
        // jmax keeps the rescale at least 1 x 1 while the editor has no area.
        backgroundCache = picture.rescaled (juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), juce::Graphics::highResamplingQuality);
        backgroundCacheTheme = skin.isLight;
    }

    return backgroundCache;
}

const juce::Image& VelloranAudioProcessorEditor::scaledLogo (float width, float height)
{
    const auto& picture = skin.currentSkin().logo;
    // The slot is rounded to whole pixels before comparing, so sizes that round alike reuse the
    // cache.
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

    const auto& surface = editor_surface::of (skin);
    auto& tree = processor.parameterTree;

    g.fillAll (surface.background);

    // The picture is scaled once per size and theme; a paint only copies it.
    if (const auto& background = scaledBackground(); background.isValid())
        g.drawImageAt (background, 0, 0);

    // Boxes scale like the children. The font is 0.58 of the box height, kept within 9 to 13
    // pixels, so a 31-pixel box gets 13. The text sits on one line, inset 2 pixels each side.
    const auto drawInfoBox = [this, &g, &surface] (juce::Rectangle<float> box, const juce::String& text, juce::Justification justification)
    {
        const auto r = scaleSkinRect (box);
        g.setColour (surface.infoBoxFill);
        g.fillRoundedRectangle (r.toFloat(), 2.0f);
        g.setColour (surface.text);
        g.setFont (compat::makeFont (juce::jlimit (9.0f, 13.0f, (float) r.getHeight() * 0.58f), true));
        g.drawFittedText (text, { r.getX() + 2, r.getY(), juce::jmax (0, r.getWidth() - 4), juce::jmax (0, r.getHeight()) }, justification, 1);
    };

    // A box is drawn only when its parameter exists in the tree.
    if (tree.getParameter (ParameterIds::oversample) != nullptr)
        drawInfoBox (surface.oversampleBox, editor_surface::parameterText (tree, ParameterIds::oversample), juce::Justification::centred);

    if (tree.getParameter (ParameterIds::uiSize) != nullptr)
        drawInfoBox (surface.uiSizeBox, editor_surface::parameterText (tree, ParameterIds::uiSize), juce::Justification::centred);

    // Bypass reads as on once its value is above one half.
    const auto bypassOn = getParameterValue (tree, ParameterIds::bypass) > 0.5f;
    g.setColour (bypassOn ? surface.bypassOn : surface.bypassOff);
    g.fillEllipse (scaleSkinRect (surface.bypassLamp).toFloat());

    // The A/B lamp lights only while the processor's atomic flag reports slot B as active.
    if (processor.activeSlotIsB.load())
    {
        g.setColour (surface.abLampColour);
        g.fillEllipse (scaleSkinRect (surface.abLamp).toFloat());
    }

    footerRect = scaleSkinRect (surface.footer);
    auto textArea = footerRect;

    if (const auto& logo = skin.currentSkin().logo; logo.isValid())
    {
        // The logo slot uses the theme's slot width but is never wider than the footer. The logo
        // is centred in it, 2 pixels in from each edge, and only ever shrunk.
        const auto m = juce::jmin (footerRect.getWidth(), (int) surface.logoSlotWidth);
        const juce::Rectangle<int> logoArea (footerRect.getX() + 2, footerRect.getY() + 2, juce::jmax (0, m - 4), juce::jmax (0, footerRect.getHeight() - 4));
        const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize)
                                .appliedTo (logo.getBounds().toFloat(), logoArea.toFloat());

        // The image is rescaled to the placed size, so drawing it into that rectangle is close to
        // a one-to-one copy.
        if (const auto& small = scaledLogo (placed.getWidth(), placed.getHeight()); small.isValid())
            g.drawImage (small, placed, juce::RectanglePlacement::stretchToFit);
        textArea = { footerRect.getX() + m, footerRect.getY(), footerRect.getWidth() - m, footerRect.getHeight() };
    }

    g.setColour (surface.footerText);
    // The footer font is 0.6 of its height, kept within 8 to 11 pixels. The text keeps the
    // footer's full height and a 2-pixel inset.
    g.setFont (compat::makeFont (juce::jlimit (8.0f, 11.0f, (float) footerRect.getHeight() * 0.6f), true));
    g.drawFittedText (deployment::footerText(),
        { textArea.getX() + 2, footerRect.getY(), juce::jmax (0, textArea.getWidth() - 4), juce::jmax (0, footerRect.getHeight()) },
        juce::Justification::centredLeft,
        1);
}
