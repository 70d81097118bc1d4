#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/parameter_snapshot.h"

// The plug-in's 19 parameters and the few operations through which the system itself reads
// and writes them. Everything outside JUCE's attachments works in plain (real-unit) values.
namespace ParameterIds
{
    extern const juce::String inputGain;
    extern const juce::String outputGain;
    extern const juce::String memory;
    extern const juce::String confession;
    extern const juce::String burden;
    extern const juce::String quarrow;
    extern const juce::String shame;
    extern const juce::String spiral;
    extern const juce::String erase;
    extern const juce::String punishment;
    extern const juce::String decay;
    extern const juce::String collapse;
    extern const juce::String mix;
    extern const juce::String mode;
    extern const juce::String oversample;
    extern const juce::String sync;
    extern const juce::String bypass;
    extern const juce::String theme;
    extern const juce::String uiSize;
} // namespace ParameterIds

juce::String formatDecibels (float value, int maximumLength);
juce::String formatMilliseconds (float value, int maximumLength);
juce::String formatPercentOneDecimal (float value, int maximumLength);
juce::String formatFrequency (float value, int maximumLength);
juce::String formatSeconds (float value, int maximumLength);
juce::String formatPercentInteger (float value, int maximumLength);

// Reads a typed frequency: a "k" after the number ("5.2 kHz", "5.2k") means kilohertz.
float parseFrequency (const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::StringArray storedParameterIds();
juce::StringArray modeChoiceNames();
juce::StringArray oversampleChoiceNames();
juce::StringArray themeChoiceNames();

float getParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
void setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float plainValue);

// Runs on the audio thread: no allocation, no lock of its own.
ParameterSnapshot readParameterSnapshot (juce::AudioProcessorValueTreeState& tree);
