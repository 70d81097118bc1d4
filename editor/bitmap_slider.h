#pragma once

#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarrow
{
    // Vertical gain fader: a track with a centre line and a thumb, coloured by the current theme.
    class BitmapSlider : public juce::Slider
    {
    public:
        BitmapSlider();
        ~BitmapSlider() override;

        void setSkin (SkinSet* newSkin);

        // The thumb's centre in component pixels for a value 0..1 along the range.
        static float thumbCentreY (float height, double proportion);

        void paint (juce::Graphics& g) override;

        SkinSet* skin = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitmapSlider)
    };
} // namespace quarrow
