#include "core/presets.h"

#include "core/parameters.h"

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
    const juce::String& description)
{
    using namespace ParameterIds;

    FactoryPreset preset;
    preset.name = name;
    preset.modeName = modeName;
    preset.category = "Factory";
    preset.description = description;
    preset.values = {
        { mode, (float) modeIndex },
        { ParameterIds::memory, memory },
        { ParameterIds::confession, confession },
        { ParameterIds::burden, burden },
        { ParameterIds::quarrow, quarrow },
        { ParameterIds::shame, shame },
        { ParameterIds::spiral, spiral },
        { ParameterIds::erase, erase },
        { ParameterIds::punishment, punishment },
        { ParameterIds::decay, decay },
        { ParameterIds::collapse, collapse },
        { ParameterIds::mix, mix },
        { oversample, (float) oversampleIndex },
    };
    return preset;
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    static const std::vector<FactoryPreset> table {
        makeFactoryPreset ("Ghost Behind Each Note", "Relapse", 3, 260.0f, 42.0f, 34.0f, 76.0f, 6000.0f, 54.0f, 56.0f, 28.0f, 2.2f, 52.0f, 42.0f, 2,
            "A haunted shadow trailing every note you play."),
        makeFactoryPreset ("Aftermath Cathedral", "Aftermath", 2, 680.0f, 28.0f, 36.0f, 58.0f, 7200.0f, 24.0f, 12.0f, 32.0f, 5.8f, 8.0f, 42.0f, 1,
            "Cinematic tail that stays playable."),
        makeFactoryPreset ("Velvet Tremor", "Absolution", 5, 280.0f, 12.0f, 24.0f, 30.0f, 9600.0f, 38.0f, 4.0f, 18.0f, 3.0f, 4.0f, 24.0f, 1,
            "Soft pitch-drift shimmer for clean chords."),
        makeFactoryPreset ("Backwards Prayer", "Confession", 0, 400.0f, 56.0f, 20.0f, 44.0f, 8800.0f, 16.0f, 8.0f, 22.0f, 3.2f, 6.0f, 34.0f, 1,
            "Reverse swells that bloom under arpeggios."),
        makeFactoryPreset ("Tape Grief", "Buried", 1, 340.0f, 20.0f, 56.0f, 52.0f, 4200.0f, 22.0f, 44.0f, 28.0f, 2.8f, 34.0f, 38.0f, 1,
            "Worn tape memory, lo-fi and characterful."),
        makeFactoryPreset ("The Weight of One Note", "The Weight", 4, 520.0f, 12.0f, 90.0f, 66.0f, 3400.0f, 9.0f, 18.0f, 28.0f, 2.6f, 16.0f, 34.0f, 1,
            "Heavy low-end grief for slow notes."),
        makeFactoryPreset ("Absolution Glow", "Absolution", 5, 450.0f, 18.0f, 22.0f, 40.0f, 11000.0f, 28.0f, 3.0f, 22.0f, 4.8f, 5.0f, 38.0f, 1,
            "Bright wounded clean sustain."),
        makeFactoryPreset ("Memory Furnace", "Aftermath", 2, 310.0f, 26.0f, 58.0f, 78.0f, 4800.0f, 32.0f, 68.0f, 36.0f, 2.4f, 34.0f, 44.0f, 2,
            "Hot damaged memory for riffs."),
        makeFactoryPreset ("Last Sunrise", "Absolution", 5, 760.0f, 20.0f, 32.0f, 52.0f, 9800.0f, 36.0f, 9.0f, 24.0f, 6.0f, 8.0f, 46.0f, 1,
            "Hopeful final shimmer, not a flood."),
    };
    return table;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree)
    : parameterTree (&tree),
      currentName ("Ghost Behind Each Note")
{
}

void PresetManager::loadFactoryPreset (int index)
{
    const auto& table = getFactoryPresets();
    if (table.empty())
        return;

    currentIndex = juce::jlimit (0, (int) table.size() - 1, index);
    const auto& preset = table[(size_t) currentIndex];

    for (const auto& [id, value] : preset.values)
        setParameterValue (*parameterTree, id, value);

    currentName = preset.name;
    currentUserPresetFile = juce::File();
    isFactoryPreset = true;
}

void PresetManager::previousPreset()
{
    const auto count = (int) getFactoryPresets().size();
    loadFactoryPreset (currentIndex <= 0 ? count - 1 : currentIndex - 1);
}

void PresetManager::nextPreset()
{
    const auto count = (int) getFactoryPresets().size();
    loadFactoryPreset (currentIndex + 1 < count ? currentIndex + 1 : 0);
}
