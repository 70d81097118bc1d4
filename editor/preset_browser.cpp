#include "editor/preset_browser.h"

#include "core/processor.h"

namespace quarrow
{
    PresetBrowser::PresetBrowser (VelloranAudioProcessor& processorToUse) :
        processor (processorToUse)
    {
        repaint();
    }

    void PresetBrowser::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void PresetBrowser::mouseDown (const juce::MouseEvent&)
    {
    }

    void PresetBrowser::paint (juce::Graphics&)
    {
    }

    void PresetBrowser::resized()
    {
    }

    void PresetBrowser::showPresetMenu()
    {
    }

    juce::PopupMenu PresetBrowser::buildPresetMenu()
    {
        return {};
    }

    void PresetBrowser::handlePresetMenuResult (int)
    {
    }

    void PresetBrowser::askToDeleteCurrentUserPreset()
    {
    }

    void PresetBrowser::selectPreviousFactoryPreset()
    {
    }

    juce::Rectangle<float> PresetBrowser::previousBox() const
    {
        return {};
    }

    juce::Rectangle<float> PresetBrowser::nameBox() const
    {
        return {};
    }

    juce::Rectangle<float> PresetBrowser::nextBox() const
    {
        return {};
    }

    void PresetBrowser::drawChevron (juce::Graphics&, juce::Rectangle<float>, bool, juce::Colour)
    {
    }

    void PresetBrowser::showConfirmWindow (const juce::String&, std::function<void (bool)>)
    {
    }
} // namespace quarrow
