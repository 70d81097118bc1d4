#pragma once

#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarrow
{
    // Rotary knob drawn from the skin set: the knob's cap picture with a pointer line over it (or,
    // without a cap, one frame of its filmstrip). Paints nothing until it has a skin set and an id
    // that the current theme knows, but still turns with the mouse.
    class BitmapKnob : public juce::Slider
    {
    public:
        explicit BitmapKnob (bool isLarge);
        ~BitmapKnob() override;

        void setSkin (SkinSet* newSkin);
        void setKnobId (const juce::String& newKnobId);
        void setUseCapImage();

        // The slider's value as 0..1 of its range (skew included);
        // 0 for an empty range.
        float normalisedValue();

        void paint (juce::Graphics& g) override;
        void paintCapAndPointer (juce::Graphics& g, const KnobSkin& knob);
        void paintFilmstripFrame (juce::Graphics& g, const KnobSkin& knob);

        SkinSet* skin = nullptr;
        juce::String knobId;
        bool useCapImage = true;
        bool isLarge = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitmapKnob)
    };
} // namespace quarrow
