#pragma once

#include "editor/skin_set.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quarrow
{
    // A column of one dot per mode; a press on a row selects that mode through the "mode"
    // parameter. It keeps no selection of its own and always shows the parameter.
    class ModeSelector : public juce::Component
    {
    public:
        explicit ModeSelector (juce::AudioProcessorValueTreeState* tree);

        void setSkin (SkinSet* newSkin);

        // How many screen pixels one pixel of the default-size window is. The background artwork
        // prints the mode names where the rows fall at the default size; scaling the row offsets
        // and the dots with the window keeps every dot beside its name at every size. At 1 (the
        // default) the geometry is the unscaled one.
        void setPixelScale (float newScale);

        // Row geometry shared by clicks and painting.
        int rowHeight() const;
        int rowCentre (int row) const;
        int rowAt (int y) const;

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        juce::AudioProcessorValueTreeState* parameterTree = nullptr;
        SkinSet* skin = nullptr;
        float pixelScale = 1.0f;

    private:
        static constexpr int topOffset = 26;

        int numModes() const;
        int defaultHeight() const;
        int defaultRowHeight() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSelector)
    };
} // namespace quarrow
