/*
 * Defines the parameter ids and builds the layout with each parameter's range, default and display
 * text. Callers work in plain units throughout. readPlain clamps a parameter's normalised value
 * and converts it back into its range. setParameterValue does the reverse: it snaps a plain value
 * to the range and sends it to the host as one gesture. readParameterSnapshot fills every field of
 * the snapshot, rounding choice parameters to their index and reading switches as on above 0.5.
 * storedParameterIds lists the 16 parameters a preset saves; bypass, theme and UI size are left
 * out.
 */
#include "core/parameters.h"

#include <cmath>

namespace ParameterIds
{
    // These strings are the keys under which presets store values; an entry whose id no longer
    // matches is ignored when a preset loads.
    const juce::String inputGain { "input_gain" };
    const juce::String outputGain { "output_gain" };
    const juce::String memory { "memory" };
    const juce::String confession { "confession" };
    const juce::String burden { "burden" };
    const juce::String quarrow { "quarrow" };
    const juce::String shame { "shame" };
    const juce::String spiral { "spiral" };
    const juce::String erase { "erase" };
    const juce::String punishment { "punishment" };
    const juce::String decay { "decay" };
    const juce::String collapse { "collapse" };
    const juce::String mix { "mix" };
    const juce::String mode { "mode" };
    const juce::String oversample { "oversample" };
    const juce::String sync { "sync" };
    const juce::String bypass { "bypass" };
    const juce::String theme { "theme" };
    const juce::String uiSize { "ui_size" };
} // namespace ParameterIds

namespace
{
    // Every parameter's ParameterID carries this version number.
    constexpr int parameterVersion = 1;

    juce::String oneDecimal (float value)
    {
        return juce::String (value, 1);
    }

    juce::String wholeNumber (float value)
    {
        // Rounds to the nearest integer, so 549.6 shows as "550".
        return juce::String (juce::roundToInt (value));
    }

    using StringFromValue = juce::String (*) (float, int);

    // The formatter's int argument (a maximum length) is ignored by every formatter in this file.
    std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id,
        const juce::String& name,
        juce::NormalisableRange<float> range,
        float defaultValue,
        const juce::String& label,
        StringFromValue toText)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (label)
                              .withStringFromValueFunction (toText);
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion },
            name,
            range,
            defaultValue,
            attributes);
    }

    std::unique_ptr<juce::AudioParameterFloat> makeGainParameter (const juce::String& id, const juce::String& name)
    {
        // Gain runs from -24 to +24 dB in 0.1 dB steps on a linear scale, with 0 dB as the
        // default.
        return makeFloatParameter (id, name, { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f, "dB", formatDecibels);
    }

    std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const juce::String& id,
        const juce::String& name,
        float defaultValue)
    {
        // Percent runs from 0 to 100 in 0.1 steps on a linear scale.
        return makeFloatParameter (id, name, { 0.0f, 100.0f, 0.1f, 1.0f }, defaultValue, "%", formatPercentOneDecimal);
    }

    std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& id,
        const juce::String& name,
        const juce::StringArray& choices,
        int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersion },
            name,
            choices,
            defaultIndex);
    }

    std::unique_ptr<juce::AudioParameterBool> makeSwitchParameter (const juce::String& id, const juce::String& name)
    {
        // Switches start off.
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion }, name, false);
    }
} // namespace

juce::String formatDecibels (float value, int) { return oneDecimal (value) + " dB"; }
juce::String formatMilliseconds (float value, int) { return wholeNumber (value) + " ms"; }
juce::String formatPercentOneDecimal (float value, int) { return oneDecimal (value) + " %"; }
juce::String formatSeconds (float value, int) { return oneDecimal (value) + " s"; }
juce::String formatPercentInteger (float value, int) { return wholeNumber (value) + " %"; }

juce::String formatFrequency (float value, int)
{
    // The test uses the unrounded value, so 999.6 shows as "1000 Hz" rather than "1.0 kHz".
    if (value >= 1000.0f)
        return oneDecimal (value / 1000.0f) + " kHz";

    return wholeNumber (value) + " Hz";
}

float parseFrequency (const juce::String& text)
{
    const auto trimmed = text.trim();
    // getFloatValue reads only the leading number, so "5.2 kHz" gives 5.2.
    const auto number = trimmed.getFloatValue();
    // Strips the number's characters and any spaces to leave the unit: "5.2 kHz" leaves "kHz",
    // which makes the result 5200.
    const auto unit = trimmed.trimCharactersAtStart ("+-0123456789.eE ").trimStart();

    if (unit.startsWithIgnoreCase ("k"))
        return number * 1000.0f;

    return number;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeGainParameter (inputGain, "Input Gain"));
    layout.add (makeGainParameter (outputGain, "Output Gain"));
    // Memory runs from 50 to 4000 ms in 1 ms steps. A skew below 1 gives short times more of the
    // control's travel.
    layout.add (makeFloatParameter (memory, "Memory", { 50.0f, 4000.0f, 1.0f, 0.55f }, 550.0f, "ms", formatMilliseconds));
    layout.add (makePercentParameter (confession, "Confession", 42.0f));
    layout.add (makePercentParameter (burden, "Burden", 63.0f));
    layout.add (makePercentParameter (quarrow, "Quarrow", 72.0f));

    // A frequency typed as "5.2 kHz" must come back as the value it shows, so Shame reads the unit.
    auto shameAttributes = juce::AudioParameterFloatAttributes()
                               .withLabel ("Hz")
                               .withStringFromValueFunction (formatFrequency)
                               .withValueFromStringFunction (parseFrequency);
    // Shame runs from 800 to 12000 Hz in 1 Hz steps, with a skew of 0.42 and a default of 5200 Hz.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { shame, parameterVersion },
        "Shame",
        juce::NormalisableRange<float> { 800.0f, 12000.0f, 1.0f, 0.42f },
        5200.0f,
        shameAttributes));

    layout.add (makePercentParameter (spiral, "Spiral", 38.0f));
    layout.add (makePercentParameter (erase, "Erase", 46.0f));
    layout.add (makePercentParameter (punishment, "Punishment", 58.0f));
    // Decay runs from 0.2 to 20 s in 0.01 s steps, with a default of 6.2 s.
    layout.add (makeFloatParameter (decay, "Decay", { 0.2f, 20.0f, 0.01f, 0.45f }, 6.2f, "s", formatSeconds));
    layout.add (makePercentParameter (collapse, "Collapse", 37.0f));
    layout.add (makePercentParameter (mix, "Mix", 54.0f));
    // These defaults are choice indices: mode 2 is "Aftermath", oversample 1 is "2x" and theme 0
    // is "Dark".
    layout.add (makeChoiceParameter (mode, "Mode", modeChoiceNames(), 2));
    layout.add (makeChoiceParameter (oversample, "Oversample", oversampleChoiceNames(), 1));
    layout.add (makeSwitchParameter (ParameterIds::sync, "Sync"));
    layout.add (makeSwitchParameter (bypass, "Bypass"));
    layout.add (makeChoiceParameter (theme, "Theme", themeChoiceNames(), 0));
    // The 25 % step allows only 75, 100, 125 and 150.
    layout.add (makeFloatParameter (uiSize, "UI Size", { 75.0f, 150.0f, 25.0f, 1.0f }, 100.0f, "%", formatPercentInteger));

    return layout;
}

juce::StringArray storedParameterIds()
{
    using namespace ParameterIds;
    // Only these parameters are written to a preset, so loading one never changes bypass, theme or
    // UI size.
    return { inputGain, outputGain, memory, confession, burden, quarrow, shame, spiral, erase, punishment, decay, collapse, mix, mode, oversample, ParameterIds::sync };
}

juce::StringArray modeChoiceNames()
{
    // The order sets each mode's index; factory presets rely on it, for example Relapse is 3.
    return { "Confession", "Buried", "Aftermath", "Relapse", "The Weight", "Absolution" };
}

juce::StringArray oversampleChoiceNames()
{
    return { "Off", "2x", "4x" };
}

juce::StringArray themeChoiceNames()
{
    return { "Dark", "Light" };
}

namespace
{
    // An unknown id reads 0. The normalised value is clamped first, so a value outside 0..1 cannot
    // map outside the range.
    float readPlain (juce::AudioProcessorValueTreeState& tree, juce::StringRef parameterId)
    {
        auto* parameter = tree.getParameter (parameterId);
        if (parameter == nullptr)
            return 0.0f;

        return parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
    }
} // namespace

float getParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    return readPlain (tree, parameterId);
}

void setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float plainValue)
{
    auto* parameter = tree.getParameter (parameterId);
    // Unknown ids and non-finite values are dropped without changing anything.
    if (parameter == nullptr || ! std::isfinite (plainValue))
        return;

    const auto& range = parameter->getNormalisableRange();
    // Snapping clamps to the range and rounds to the step. For example, UI size 110 gives 75 + 25
    // × floor(1.4 + 0.5) = 100, and Memory 5000 gives 4000.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

    // The begin/end pair makes the host record the change as one discrete gesture.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
}

ParameterSnapshot readParameterSnapshot (juce::AudioProcessorValueTreeState& tree)
{
    using namespace ParameterIds;
    // A parameter missing from the tree leaves its field at 0.
    ParameterSnapshot s;
    s.inputGainDb = readPlain (tree, inputGain);
    s.outputGainDb = readPlain (tree, outputGain);
    s.memoryMs = readPlain (tree, memory);
    s.confession = readPlain (tree, confession);
    s.burden = readPlain (tree, burden);
    s.quarrow = readPlain (tree, quarrow);
    s.shameHz = readPlain (tree, shame);
    s.spiral = readPlain (tree, spiral);
    s.erase = readPlain (tree, erase);
    s.punishment = readPlain (tree, punishment);
    s.decaySeconds = readPlain (tree, decay);
    s.collapse = readPlain (tree, collapse);
    s.mix = readPlain (tree, mix);
    // A choice's plain value is its index held as a float; rounding turns it back into an int.
    s.mode = juce::roundToInt (readPlain (tree, mode));
    s.oversample = juce::roundToInt (readPlain (tree, oversample));
    // Switches read as on only when their plain value is above 0.5.
    s.sync = readPlain (tree, ParameterIds::sync) > 0.5f;
    s.bypass = readPlain (tree, bypass) > 0.5f;
    s.theme = juce::roundToInt (readPlain (tree, theme));
    s.uiSize = readPlain (tree, uiSize);
    return s;
}
