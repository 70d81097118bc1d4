#pragma once

#include "core/processor.h"
#include "editor/bitmap_button.h"
#include "editor/bitmap_knob.h"
#include "editor/bitmap_meter.h"
#include "editor/bitmap_slider.h"
#include "editor/editor_look_and_feel.h"
#include "editor/lava_ring.h"
#include "editor/link_opener.h"
#include "editor/mode_selector.h"
#include "editor/preset_browser.h"
#include "editor/settings_menu.h"
#include "editor/skin_set.h"
#include "editor/wave_display.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// One editor knob: what it controls, its tooltip words, the widget and the readout under it.
// The readout is declared after the knob so that it goes first when a slot is destroyed.
struct KnobSlot
{
    juce::String paramId;
    juce::String name;
    juce::String caption;
    juce::String skinKey;
    std::unique_ptr<quarrow::BitmapKnob> knob;
    std::unique_ptr<juce::Label> valueLabel;
};

// percent x 0.01, limited to the four sizes' range 0.75..1.5.
float uiScaleFromPercent (float percent);

// The plug-in's window. Everything is laid out from the current theme's layout rectangles scaled
// to the window, follows the "theme" and "ui_size" parameters, and is fed by a 33 ms timer.
//
// Its code is split by concern: construction, knobs and theme in editor.cpp; size and layout in
// editor_layout.cpp; its own surface in editor_paint.cpp; the timer in editor_tick.cpp; mouse,
// keys, buttons and menus in editor_input.cpp.
class VelloranAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    explicit VelloranAudioProcessorEditor (VelloranAudioProcessor& owner);
    ~VelloranAudioProcessorEditor() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    KnobSlot& addKnob (const juce::String& paramId,
        const juce::String& name,
        const juce::String& caption,
        bool isLarge,
        double doubleClickValue);

    void styleValueLabel (juce::Label& label);
    void styleComboBox (juce::ComboBox& box);

    void applyTheme();
    void applyUiSize();
    void refreshValueLabels();

    // A rectangle of the current theme's layout in editor pixels; every coordinate is scaled and
    // rounded on its own (ties to even).
    juce::Rectangle<int> scaleSkinRect (juce::Rectangle<float> layoutRect) const;
    juce::Rectangle<float> lookupComponentRect (const juce::String& key, juce::Rectangle<float> fallback) const;

    void layoutKnob (KnobSlot& slot);
    juce::Rectangle<float> valueLabelRect (const KnobSlot& slot, const KnobSkin& knobSkin) const;

    // The current theme's layout size, or the built-in Dark size when the theme's own size is
    // empty or negative in either direction (a broken document or picture), so that no scaling
    // ever divides by zero.
    juce::Rectangle<int> layoutSize() const;

    // Settings menu, help windows and the visual-effects switch.
    void showSettingsMenu();
    void handleSettingsMenuResult (int result);
    void showTutorial();
    void showAbout();
    void setVisualsEnabled (bool shouldBeEnabled);
    bool isVisualsEnabled() const;

    // Opens a link of the settings menu, the help windows or the footer; when no program could be
    // started for it, tells the user where it leads.
    void openLink (links::Link link);

    // The save and delete zones over the artwork's icons, in editor pixels at the current size.
    juce::Rectangle<int> saveZone() const;
    juce::Rectangle<int> deleteZone() const;

    VelloranAudioProcessor& processor;
    SkinSet skin;

    // The look of the menus and windows the editor opens. Declared before every child so that
    // it outlives them and the windows they close as they go.
    quarrow::EditorLookAndFeel editorLook;

    // The message boxes the editor opened that are still open; they close with it.
    quarrow::OwnedWindows openBoxes;

    std::vector<std::unique_ptr<KnobSlot>> knobSlots;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboAttachments;
    quarrow::PresetBrowser presetBrowser;
    quarrow::ModeSelector modeSelector;
    quarrow::WaveDisplay waveDisplay;
    quarrow::LavaRing lavaRing;
    quarrow::BitmapMeter inputMeter;
    quarrow::BitmapMeter outputMeter;
    quarrow::BitmapSlider inputGainSlider;
    quarrow::BitmapSlider outputGainSlider;
    quarrow::BitmapButton bypassButton { "BYPASS" };
    quarrow::BitmapButton abButton { "A / B" };
    quarrow::BitmapButton copyAbButton { "A > B" };
    quarrow::BitmapButton settingsButton { "THEME" };
    quarrow::BitmapButton oversampleButton { "OVERSAMPLE" };
    quarrow::BitmapButton uiSizeButton { "UI SIZE" };
    juce::ComboBox oversampleBox;
    juce::ComboBox uiSizeBox;
    juce::Label inputValueLabel;
    juce::Label outputValueLabel;
    juce::Rectangle<int> footerRect;
    int lastTheme = -1;
    float lastUiSizePercent = -1.0f;
    int lastSkinWidth = 0;

    // How the editor tells the user why something did not happen. Defaults to a non-blocking
    // alert window over the editor, kept in openBoxes; tests replace it to see what would have
    // been shown. The save and delete zones run the preset bar's own flows, so they ask and tell
    // exactly as the preset menu does, and what the bar tells comes here too.
    std::function<void (const juce::String& message)> showInfoMessage;

    // The editor's size rules for whoever resizes it. Its own check (the standalone window's and
    // the corner resizer's) keeps the layout's aspect and cuts heights, as the UI-size steps do
    // (1120 / 2.513 gives 445, where JUCE's check would round to 446). A VST3 host's check never
    // comes here: JUCE's wrapper reads the fixed aspect ratio and works a width out from the
    // height itself, rounding up, which with the layout's ratio turns 1120 x 445 into 1119 x 445.
    // So the ratio it reads is that of the size the editor gave itself, under which that size
    // comes back unchanged.
    struct SizeConstrainer : juce::ComponentBoundsConstrainer
    {
        void setAspects (double layoutAspect, int chosenWidth, int chosenHeight);

        void checkBounds (juce::Rectangle<int>& bounds,
            const juce::Rectangle<int>& previous,
            const juce::Rectangle<int>& limits,
            bool isStretchingTop,
            bool isStretchingLeft,
            bool isStretchingBottom,
            bool isStretchingRight) override;

        double layoutAspect = 0.0;
    };
    SizeConstrainer sizeConstrainer;

    // What the editor's own surface showed at the last tick; the tick repaints only what moved.
    struct SurfaceState
    {
        juce::String oversampleText;
        juce::String uiSizeText;
        bool bypassOn = false;
        bool slotB = false;
        int theme = -1;
    };
    SurfaceState paintedSurface;

private:
    // The callbacks of the UI-size box and of the UI SIZE, OVERSAMPLE, A / B and copy buttons.
    void onUiSizeChosen();
    void onUiSizeCycle();
    void onOversampleCycle();
    void onAbToggle();
    void onCopyAToB();

    settings_menu::Actions settingsMenuActions();
    SurfaceState currentSurface() const;
    void repaintChangedSurface();
    const juce::Image& scaledBackground();
    const juce::Image& scaledLogo (float width, float height);

    // The background picture scaled once to the editor's size, redone only when the size or the
    // theme changes.
    juce::Image backgroundCache;
    int backgroundCacheTheme = -1;
    juce::Image logoCache;
    int logoCacheTheme = -1;

    // The mode the selector showed at the last tick.
    int modeShown = -1;

    // The preset the bar showed at the last tick.
    PresetManager::CurrentPreset presetShown;

    // The program's other windows (menus, dialogs) that lay over the editor's window at the last
    // tick, and the part of that window each covered.
    struct WindowOver
    {
        juce::Component::SafePointer<juce::Component> window;
        juce::Rectangle<int> covered;
    };
    std::vector<WindowOver> windowsOver;
    void repaintWhereWindowsWent();

    // The readouts' text height at the current window size.
    float readoutFontHeight = 13.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelloranAudioProcessorEditor)
};
