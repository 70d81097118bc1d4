#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor shows a knob's value readout, in layout coordinates, from the knob's centre
// and crop size. The editor places its readouts here, and the artwork leaves room for them and
// the preview draws values in the same place, so all three take it from this one function.
inline juce::Rectangle<float> knobReadoutRect (bool light, const juce::String& id, juce::Point<float> centre, float knobWidth, float knobHeight)
{
    const auto c = centre;

    // Light's readouts sit at fixed heights, not below each knob.
    if (light)
    {
        if (id == "quarrow")
            return { c.x - 45.0f, 298.0f, 90.0f, 26.0f };

        return c.y < 330.0f ? juce::Rectangle<float> (c.x - 46.0f, 289.0f, 92.0f, 26.0f)
                            : juce::Rectangle<float> (c.x - 34.0f, 466.0f, 68.0f, 22.0f);
    }

    // Dark's hang from the knob's bottom edge.
    const auto y0 = c.y + knobHeight / 2.0f;

    if (id == "quarrow")
        return { c.x - 39.0f, y0 + 2.0f, 78.0f, 24.0f };

    if (c.y < 300.0f)
        return { c.x - 38.0f, y0 + 20.0f, 76.0f, 24.0f };

    const auto width = juce::jmax (0.85f * knobWidth, 58.0f);
    return { c.x - width / 2.0f, y0 - 3.0f, width, 20.0f };
}
