#pragma once

#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarrow
{
    // Translucent overlay button: nothing at rest, a highlight while hovered or pressed and
    // another while toggled on. Its label is part of the background artwork.
    class BitmapButton : public juce::Button
    {
    public:
        explicit BitmapButton (const juce::String& name);
        ~BitmapButton() override;

        void setSkin (SkinSet* newSkin);

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        SkinSet* skin = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitmapButton)
    };
} // namespace quarrow
