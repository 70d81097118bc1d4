#include "core/presets.h"
#include "core/processor.h"

#include <gtest/gtest.h>

namespace
{
    // Records every change gesture the processor sends to a host, in order.
    struct GestureRecorder : juce::AudioProcessorListener
    {
        explicit GestureRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~GestureRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }

        juce::AudioProcessor& processor;
        juce::Array<int> begun, ended;
    };

    juce::String idOf (juce::AudioProcessor& processor, int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }
} // namespace

TEST (FactoryPresetsTest, TableHoldsNinePresetsInOrder)
{
    const auto& table = getFactoryPresets();
    EXPECT_EQ (&table, &getFactoryPresets());
    ASSERT_EQ (table.size(), 9u);

    const char* names[] = { "Ghost Behind Each Note", "Aftermath Cathedral", "Velvet Tremor", "Backwards Prayer",
        "Tape Grief", "The Weight of One Note", "Absolution Glow", "Memory Furnace", "Last Sunrise" };
    const auto modes = modeChoiceNames();

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& preset = table[i];
        EXPECT_EQ (preset.name, names[i]);
        EXPECT_EQ (preset.category, "Factory");
        ASSERT_EQ (preset.values.size(), 13u);
        EXPECT_EQ (preset.values.front().first, "mode");
        EXPECT_EQ (preset.values.back().first, "oversample");
        EXPECT_EQ (modes[(int) preset.values.front().second], preset.modeName);
    }

    EXPECT_EQ (table[5].description, "Heavy low-end grief for slow notes.");
}

TEST (FactoryPresetsTest, LoadingAppliesThirteenValuesAsSeparateGesturesAndLeavesTheRest)
{
    VelloranAudioProcessor processor;
    auto& tree = processor.parameterTree;
    setParameterValue (tree, "input_gain", 3.0f);
    setParameterValue (tree, "ui_size", 150.0f);
    setParameterValue (tree, "bypass", 1.0f);

    GestureRecorder recorder (processor);
    processor.presetManager.loadFactoryPreset (5);

    ASSERT_EQ (recorder.begun.size(), 13);
    EXPECT_EQ (recorder.begun, recorder.ended);
    const auto& preset = getFactoryPresets()[5];
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (idOf (processor, recorder.begun[i]), preset.values[(size_t) i].first);
        EXPECT_NEAR (getParameterValue (tree, preset.values[(size_t) i].first), preset.values[(size_t) i].second, 1.0e-4f);
    }

    EXPECT_FLOAT_EQ (getParameterValue (tree, "input_gain"), 3.0f);
    EXPECT_FLOAT_EQ (getParameterValue (tree, "ui_size"), 150.0f);
    EXPECT_FLOAT_EQ (getParameterValue (tree, "bypass"), 1.0f);
    EXPECT_EQ (processor.presetManager.getCurrentName(), "The Weight of One Note");
}

TEST (FactoryPresetsTest, IndicesClampAndSteppingWraps)
{
    VelloranAudioProcessor processor;
    auto& manager = processor.presetManager;

    const std::pair<int, int> loads[] = { { -3, 0 }, { 42, 8 }, { 4, 4 } };
    for (const auto& [requested, expected] : loads)
    {
        manager.loadFactoryPreset (requested);
        EXPECT_EQ (manager.getCurrentIndex(), expected);
        EXPECT_EQ (manager.getCurrentName(), getFactoryPresets()[(size_t) expected].name);
    }

    manager.loadFactoryPreset (0);
    manager.previousPreset();
    EXPECT_EQ (manager.getCurrentIndex(), 8);
    manager.nextPreset();
    EXPECT_EQ (manager.getCurrentIndex(), 0);

    // A user preset leaves the factory index alone; the next factory load clears the file.
    manager.loadFactoryPreset (4);
    manager.isFactoryPreset = false;
    manager.currentUserPresetFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x.vlpreset");
    processor.selectNextPreset();
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (manager.isCurrentFactoryPreset());
    EXPECT_EQ (manager.getCurrentUserPresetFile(), juce::File());
}
