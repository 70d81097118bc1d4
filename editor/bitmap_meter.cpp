/*
 * Turns two channels' dB levels into lit segments and paints them as two side-by-side bars.
 * setLevels stores the levels and clip flags and asks for a repaint; paint splits the component
 * into left and right bars; paintBar draws each bar's background, lit segments and clip strip in
 * the skin's colours, or in dark colours with a red accent when there is no skin.
 */
#include "editor/bitmap_meter.h"

namespace quarrow
{
    BitmapMeter::BitmapMeter() = default;

    void BitmapMeter::setLevels (float leftDb, float rightDb, bool leftClip, bool rightClip)
    {
        levelDb[0] = leftDb;
        levelDb[1] = rightDb;
        clip[0] = leftClip;
        clip[1] = rightClip;
        repaint();
    }

    void BitmapMeter::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    int BitmapMeter::litSegments (float level)
    {
        // A NaN level compares false everywhere; it lights nothing rather than everything.
        const auto proportion = level == level ? juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 72.0f) : 0.0f;
        // (level + 60) / 72 maps -60 dB to 0 and +12 dB to 1; for example -12 dB gives 48 / 72 =
        // 0.667, and 0.667 x 24 rounds to 16 segments.
        return juce::roundToInt (proportion * static_cast<float> (numSegments));
    }

    void BitmapMeter::paint (juce::Graphics& g)
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        // A 1-pixel margin all round and a 2-pixel gap between the bars, so the right bar starts
        // at barWidth + 3.
        const auto barWidth = (juce::jmax (0.0f, w - 2.0f) - 2.0f) * 0.5f;
        const auto barHeight = juce::jmax (0.0f, h - 2.0f);

        paintBar (g, { 1.0f, 1.0f, barWidth, barHeight }, levelDb[0], clip[0]);
        paintBar (g, { barWidth + 3.0f, 1.0f, barWidth, barHeight }, levelDb[1], clip[1]);
    }

    void BitmapMeter::paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float level, bool clipping)
    {
        const auto dark = skin == nullptr || skin->isLight == 0;
        const auto accent = skin != nullptr ? skin->accentColour() : juce::Colours::red;
        const auto tint = dark ? juce::Colours::yellow : juce::Colour (59, 22, 15);

        g.setColour ((dark ? juce::Colour (7, 4, 3) : juce::Colour (231, 222, 208)).withAlpha (0.96f));
        g.fillRoundedRectangle (bar, 1.4f);

        const auto lit = litSegments (level);
        // The 23 gaps of 1.25 pixels between 24 segments take 28.75 pixels; the segments share the
        // rest.
        const auto segmentHeight = (bar.getHeight() - 28.75f) / static_cast<float> (numSegments);
        const auto pitch = segmentHeight + 1.25f;

        for (int i = 0; i < numSegments; ++i)
        {
            // Segments are placed from the top (i = 0), while numSegments - 1 - i counts from the
            // bottom, so only the lowest `lit` segments are drawn.
            if (numSegments - 1 - i >= lit)
                continue;

            // While clipping, the two top segments turn red; the others blend from the accent
            // toward the tint, by 0.24 at the top segment.
            const auto colour = clipping && i < 2
                ? juce::Colours::red
                : accent.interpolatedWith (tint, static_cast<float> (numSegments - 1 - i) / 23.0f * 0.24f);
            g.setColour (colour.withAlpha (0.82f));
            g.fillRoundedRectangle ({ bar.getX(), bar.getY() + static_cast<float> (i) * pitch, bar.getWidth(), segmentHeight }, 1.2f);
        }

        if (clipping)
        {
            g.setColour (juce::Colours::red.withAlpha (0.85f));
            g.fillRoundedRectangle ({ bar.getX(), bar.getY(), bar.getWidth(), 4.0f }, 1.5f);
        }
    }
} // namespace quarrow
