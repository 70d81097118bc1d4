#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// One built-in preset: 13 plain parameter values in a fixed order, from "mode" to "oversample".
struct FactoryPreset
{
    juce::String name;
    juce::String modeName;
    juce::String category;
    juce::String description;
    std::vector<std::pair<juce::String, float>> values;
};

FactoryPreset makeFactoryPreset (const juce::String& name,
    const juce::String& modeName,
    int modeIndex,
    float memory,
    float confession,
    float burden,
    float quarrow,
    float shame,
    float spiral,
    float erase,
    float punishment,
    float decay,
    float collapse,
    float mix,
    int oversampleIndex,
    const juce::String& description);

// Built on first use and kept for the life of the program; every call returns the same table.
const std::vector<FactoryPreset>& getFactoryPresets();

// Remembers which preset is current and applies factory presets to the parameter tree.
// Not thread safe: callers keep to one thread at a time.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    void loadFactoryPreset (int index);
    void previousPreset();
    void nextPreset();

    int getCurrentIndex() const { return currentIndex; }
    juce::String getCurrentName() const { return currentName; }
    bool isCurrentFactoryPreset() const { return isFactoryPreset; }
    juce::File getCurrentUserPresetFile() const { return currentUserPresetFile; }
    const std::vector<FactoryPreset>& factoryPresets() const { return getFactoryPresets(); }

    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    int currentIndex = 0;
    juce::String currentName;
    juce::File currentUserPresetFile;
    bool isFactoryPreset = true;
};
