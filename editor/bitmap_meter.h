#pragma once

#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarrow
{
    // Two-channel bar meter: 24 segments per channel from -60 to +12 dB (3 dB each) and a clip lamp
    // per channel. It shows exactly the levels it is given; the editor's timer supplies them.
    class BitmapMeter : public juce::Component
    {
    public:
        static constexpr int numSegments = 24;

        BitmapMeter();

        void setLevels (float leftDb, float rightDb, bool leftClip, bool rightClip);
        void setSkin (SkinSet* newSkin);

        // How many segments a level lights.
        static int litSegments (float levelDb);

        void paint (juce::Graphics& g) override;
        void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float levelDb, bool clipping);

        float levelDb[2] { -100.0f, -100.0f };
        bool clip[2] { false, false };
        SkinSet* skin = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitmapMeter)
    };
} // namespace quarrow
