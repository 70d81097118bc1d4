#include "editor/mode_selector.h"

#include "core/parameters.h"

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

    int ModeSelector::numModes() const
    {
        return modeChoiceNames().size();
    }

    int ModeSelector::rowHeight() const
    {
        return juce::jmax (0, getHeight() - 52) / numModes();
    }

    int ModeSelector::rowCentre (int row) const
    {
        const auto r = rowHeight();
        return topOffset + row * r + r / 2;
    }

    int ModeSelector::rowAt (int y) const
    {
        return juce::jlimit (0, numModes() - 1, (y - topOffset) / juce::jmax (1, rowHeight()));
    }

    void ModeSelector::mouseDown (const juce::MouseEvent& event)
    {
        if (parameterTree != nullptr)
            setParameterValue (*parameterTree, ParameterIds::mode, static_cast<float> (rowAt (event.getPosition().y)));

        repaint();
    }

    void ModeSelector::paint (juce::Graphics& g)
    {
        const auto selected = parameterTree != nullptr ? juce::roundToInt (getParameterValue (*parameterTree, ParameterIds::mode)) : 0;
        const auto dark = skin == nullptr || skin->isLight == 0;
        const auto highlight = skin != nullptr ? skin->highlightColour() : juce::Colours::orangered;
        const auto muted = skin != nullptr ? skin->mutedColour() : juce::Colours::grey;
        const auto socket = (dark ? juce::Colour (21, 16, 11) : juce::Colour (229, 220, 207)).withAlpha (0.96f);
        const auto hole = (dark ? juce::Colours::black : juce::Colours::white).withAlpha (0.35f);

        for (int row = 0; row < numModes(); ++row)
        {
            const auto c = static_cast<float> (rowCentre (row));

            g.setColour (socket);
            g.fillEllipse (13.0f, c - 5.0f, 10.0f, 10.0f);

            g.setColour (row == selected ? highlight : muted.withAlpha (0.65f));
            g.fillEllipse (14.0f, c - 4.0f, 8.0f, 8.0f);

            if (row != selected)
            {
                g.setColour (hole);
                g.fillEllipse (16.0f, c - 2.0f, 4.0f, 4.0f);
            }
        }
    }
} // namespace quarrow
