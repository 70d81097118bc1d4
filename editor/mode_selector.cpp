/*
 * ModeSelector draws one dot per mode in a column and turns a press into a mode choice. All row
 * geometry is worked out in default-size pixels and then multiplied by pixelScale, so clicks
 * (rowAt) and painting (rowCentre) share one layout. The selection lives only in the "mode"
 * parameter: mouseDown writes the pressed row's index there, and paint reads it back.
 */
#include "editor/mode_selector.h"

#include "core/parameters.h"

#include <cmath>

namespace quarrow
{
    ModeSelector::ModeSelector (juce::AudioProcessorValueTreeState* tree) :
        parameterTree (tree)
    {
    }

    void ModeSelector::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void ModeSelector::setPixelScale (float newScale)
    {
        // A non-finite or non-positive scale falls back to 1, which keeps the divisions by
        // pixelScale below finite.
        const auto scale = std::isfinite (newScale) && newScale > 0.0f ? newScale : 1.0f;

        if (scale != pixelScale)
        {
            pixelScale = scale;
            repaint();
        }
    }

    int ModeSelector::defaultHeight() const
    {
        // Converts the current height back to default-size pixels; for example, 600 pixels at
        // scale 1.5 gives 400.
        return juce::roundToInt ((float) getHeight() / pixelScale);
    }

    int ModeSelector::defaultRowHeight() const
    {
        // The height left after a topOffset margin at top and bottom is split evenly; for example,
        // 212 with four modes gives (212 - 52) / 4 = 40.
        return juce::jmax (0, defaultHeight() - 2 * topOffset) / numModes();
    }

    int ModeSelector::numModes() const
    {
        return modeChoiceNames().size();
    }

    // The rows are worked out at the default size, where the artwork placed the names, and then
    // scaled, so that rounding never lets them drift apart from the names further down.
    int ModeSelector::rowHeight() const
    {
        return juce::roundToInt ((float) defaultRowHeight() * pixelScale);
    }

    int ModeSelector::rowCentre (int row) const
    {
        const auto r = defaultRowHeight();
        // For row 1 with 40-pixel rows: 26 + 40 + 20 = 86, which is 129 at scale 1.5.
        return juce::roundToInt ((float) (topOffset + row * r + r / 2) * pixelScale);
    }

    int ModeSelector::rowAt (int y) const
    {
        // The inverse of rowCentre: y 129 at scale 1.5 gives 86, and (86 - 26) / 40 is row 1. The
        // clamp sends presses in the margins to the first or last row.
        const auto defaultY = (int) std::floor ((float) y / pixelScale);
        return juce::jlimit (0, numModes() - 1, (defaultY - topOffset) / juce::jmax (1, defaultRowHeight()));
    }

    void ModeSelector::mouseDown (const juce::MouseEvent& event)
    {
        if (parameterTree != nullptr)
            setParameterValue (*parameterTree, ParameterIds::mode, static_cast<float> (rowAt (event.getPosition().y)));

        repaint();
    }

    void ModeSelector::paint (juce::Graphics& g)
    {
        // Rounded so that the stored float matches a row index exactly.
        const auto selected = parameterTree != nullptr ? juce::roundToInt (getParameterValue (*parameterTree, ParameterIds::mode)) : 0;
        const auto dark = skin == nullptr || skin->isLight == 0;
        const auto highlight = skin != nullptr ? skin->highlightColour() : juce::Colours::orangered;
        const auto muted = skin != nullptr ? skin->mutedColour() : juce::Colours::grey;
        const auto socket = (dark ? juce::Colour (21, 16, 11) : juce::Colour (229, 220, 207)).withAlpha (0.96f);
        const auto hole = (dark ? juce::Colours::black : juce::Colours::white).withAlpha (0.35f);

        for (int row = 0; row < numModes(); ++row)
        {
            const auto c = static_cast<float> (rowCentre (row));

            const auto s = pixelScale;

            g.setColour (socket);
            // Each dot is centred 18 units from the left: a 10-unit socket, an 8-unit fill, and a
            // 4-unit hole on unselected rows.
            g.fillEllipse (13.0f * s, c - 5.0f * s, 10.0f * s, 10.0f * s);

            g.setColour (row == selected ? highlight : muted.withAlpha (0.65f));
            g.fillEllipse (14.0f * s, c - 4.0f * s, 8.0f * s, 8.0f * s);

            if (row != selected)
            {
                g.setColour (hole);
                g.fillEllipse (16.0f * s, c - 2.0f * s, 4.0f * s, 4.0f * s);
            }
        }
    }
} // namespace quarrow
