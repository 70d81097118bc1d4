#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A software renderer that paints as usual and also logs every filled path and rectangle with the
// solid colour it was filled in, so tests can count what a paint drew in a given colour.
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Fill
    {
        bool isPath = false;
        bool isSolid = false;
        juce::Colour colour;
        juce::Rectangle<float> bounds;
    };

    explicit RecordingRenderer (const juce::Image& target) :
        juce::LowLevelGraphicsSoftwareRenderer (target)
    {
    }

    void setFill (const juce::FillType& fill) override
    {
        currentFill = fill;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        record (true, path.getBoundsTransformed (transform));
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    void fillRect (const juce::Rectangle<float>& area) override
    {
        record (false, area);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (area);
    }

    using juce::LowLevelGraphicsSoftwareRenderer::fillRect;

    std::vector<Fill> fills;

private:
    void record (bool isPath, juce::Rectangle<float> bounds)
    {
        fills.push_back ({ isPath, currentFill.isColour(), currentFill.colour, bounds });
    }

    juce::FillType currentFill;
};

// What one paint drew: the picture and every fill, in order.
struct RecordedPaint
{
    juce::Image image;
    std::vector<RecordingRenderer::Fill> fills;

    // Fills whose solid colour has these red, green and blue values, whatever their alpha.
    std::vector<RecordingRenderer::Fill> fillsInColour (juce::Colour colour) const
    {
        std::vector<RecordingRenderer::Fill> found;

        for (const auto& fill : fills)
            if (fill.isSolid && fill.colour.withAlpha ((juce::uint8) 255) == colour.withAlpha ((juce::uint8) 255))
                found.push_back (fill);

        return found;
    }
};

// Paints a component (at its current size) into a transparent image and logs the fills.
inline RecordedPaint paintRecorded (juce::Component& widget)
{
    RecordedPaint result { juce::Image (juce::Image::ARGB, juce::jmax (1, widget.getWidth()), juce::jmax (1, widget.getHeight()), true), {} };
    RecordingRenderer renderer (result.image);

    {
        juce::Graphics g (renderer);
        widget.paint (g);
    }

    result.fills = renderer.fills;
    return result;
}
