#include "editor/editor.h"

#include "editor/editor_surface.h"
#include "editor/help_windows.h"
#include "editor/link_opener.h"
#include "editor/settings_menu.h"

#include <array>

// What the editor does with the mouse, the keys, its buttons and its menus: the save and delete
// zones and the footer link, the preset keys, the UI-size, oversample and A/B buttons, the settings
// menu with its help windows and the visual-effects switch.

namespace
{
    constexpr std::array<float, 4> uiSizeSteps { 75.0f, 100.0f, 125.0f, 150.0f };

    // 75, 100, 125, 150, then 75 again; a value between steps goes to the step above its nearest.
    float nextUiSizeStep (float current)
    {
        for (size_t i = 0; i + 1 < uiSizeSteps.size(); ++i)
            if (current < 0.5f * (uiSizeSteps[i] + uiSizeSteps[i + 1]))
                return uiSizeSteps[i + 1];

        return uiSizeSteps.front();
    }
} // namespace

juce::Rectangle<int> VelloranAudioProcessorEditor::saveZone() const
{
    return scaleSkinRect (editor_surface::of (skin).saveZone);
}

juce::Rectangle<int> VelloranAudioProcessorEditor::deleteZone() const
{
    return scaleSkinRect (editor_surface::of (skin).deleteZone);
}

void VelloranAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (saveZone().contains (position))
    {
        // The preset menu's own save, which tells the user when it fails.
        presetBrowser.saveCurrentAsUserPreset();
    }
    else if (deleteZone().contains (position))
    {
        // The preset menu's own flow; only what a refusal shows is the zone's.
        presetBrowser.askToDeleteCurrentUserPreset ([this] (quarrow::PresetBrowser::DeleteRefusal refusal)
            {
                if (showInfoMessage != nullptr)
                    showInfoMessage (refusal == quarrow::PresetBrowser::DeleteRefusal::factoryPreset
                                         ? "Factory presets cannot be deleted."
                                         : "The preset file could not be deleted."); });
    }
    else if (footerRect.contains (position))
    {
        openLink (links::Link::makerWebsite);
    }
}

bool VelloranAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey)
    {
        processor.selectPreviousPreset();
        presetBrowser.repaint();
        return true;
    }

    if (code == juce::KeyPress::rightKey)
    {
        processor.selectNextPreset();
        presetBrowser.repaint();
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        presetBrowser.showPresetMenu();
        return true;
    }

    return false;
}

void VelloranAudioProcessorEditor::onUiSizeChosen()
{
    const auto index = uiSizeBox.getSelectedItemIndex();

    if (index < 0 || index >= (int) uiSizeSteps.size())
        return;

    setParameterValue (processor.parameterTree, ParameterIds::uiSize, uiSizeSteps[(size_t) index]);
    applyUiSize();
}

void VelloranAudioProcessorEditor::onUiSizeCycle()
{
    setParameterValue (processor.parameterTree, ParameterIds::uiSize, nextUiSizeStep (getParameterValue (processor.parameterTree, ParameterIds::uiSize)));
    applyUiSize();
}

void VelloranAudioProcessorEditor::onOversampleCycle()
{
    const auto current = juce::roundToInt (getParameterValue (processor.parameterTree, ParameterIds::oversample));
    setParameterValue (processor.parameterTree, ParameterIds::oversample, (float) ((current + 1) % 3));
}

void VelloranAudioProcessorEditor::onAbToggle()
{
    processor.toggleABSlot();
    abButton.setToggleState (processor.activeSlotIsB.load(), juce::dontSendNotification);
}

void VelloranAudioProcessorEditor::onCopyAToB()
{
    processor.copySlotAToB();
}

void VelloranAudioProcessorEditor::showSettingsMenu()
{
    settings_menu::showAsync (settingsButton, isVisualsEnabled(), settingsMenuActions());
}

void VelloranAudioProcessorEditor::handleSettingsMenuResult (int result)
{
    settings_menu::handleResult (result, settingsMenuActions());
}

settings_menu::Actions VelloranAudioProcessorEditor::settingsMenuActions()
{
    // The menu may answer after the editor has closed; then every action does nothing.
    juce::Component::SafePointer<VelloranAudioProcessorEditor> safeThis (this);

    settings_menu::Actions actions;
    actions.openLink = [safeThis] (links::Link link)
    {
        if (safeThis != nullptr)
            safeThis->openLink (link);
    };
    actions.toggleTheme = [safeThis]
    {
        if (safeThis != nullptr)
            settings_menu::toggleThemeParameter (safeThis->processor.parameterTree);
    };
    actions.showTutorial = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->showTutorial();
    };
    actions.showAbout = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->showAbout();
    };
    actions.isVisualsEnabled = [safeThis]
    { return safeThis == nullptr || safeThis->isVisualsEnabled(); };
    actions.setVisualsEnabled = [safeThis] (bool on)
    {
        if (safeThis != nullptr)
            safeThis->setVisualsEnabled (on);
    };
    return actions;
}

namespace
{
    // The help windows own themselves and may outlive the editor; once it has closed, their links
    // open without a word.
    help_windows::LinkOpener linkOpenerOf (VelloranAudioProcessorEditor& editor)
    {
        return [safeEditor = juce::Component::SafePointer<VelloranAudioProcessorEditor> (&editor)] (links::Link link)
        {
            if (safeEditor != nullptr)
                safeEditor->openLink (link);
            else
                links::open (link);
        };
    }
} // namespace

void VelloranAudioProcessorEditor::showTutorial()
{
    help_windows::showTutorial (&getLookAndFeel(), linkOpenerOf (*this));
}

void VelloranAudioProcessorEditor::showAbout()
{
    help_windows::showAbout (&getLookAndFeel(), linkOpenerOf (*this));
}

void VelloranAudioProcessorEditor::openLink (links::Link link)
{
    if (! links::open (link) && showInfoMessage != nullptr)
        showInfoMessage (links::unopenedMessage (link));
}

void VelloranAudioProcessorEditor::setVisualsEnabled (bool shouldBeEnabled)
{
    processor.setVisualsEnabled (shouldBeEnabled);
    lavaRing.setActive (shouldBeEnabled);
    waveDisplay.repaint();
}

bool VelloranAudioProcessorEditor::isVisualsEnabled() const
{
    // The processor's copy, which a host's state load on another thread keeps up to date, never
    // the tree that load may be replacing.
    return processor.isVisualsEnabled();
}
