/*
 * Checks the parameters VelloranAudioProcessor shows a host, along with the helpers around them.
 * It covers the order of IDs, names, labels and default texts, and the rules that turn values into
 * text and text into values. It also covers snapping and clamping through setParameterValue, what
 * unknown IDs and non-finite values do, and the snapshot and stored-ID lists read from the tree.
 * Each fixture test gets a fresh processor and reaches parameters by ID through its parameterTree.
 */
#include "core/parameters.h"
#include "core/processor.h"

#include <gtest/gtest.h>

namespace
{
    // One row of a text check: a parameter ID, a plain (unnormalised) value, and the exact text
    // that value must show.
    struct TextCase
    {
        const char* id;
        float plainValue;
        const char* text;
    };

    class ParametersTest : public ::testing::Test
    {
    protected:
        VelloranAudioProcessor processor;
        // Declared after processor, so the reference is bound only once the processor it points
        // into has been constructed.
        juce::AudioProcessorValueTreeState& tree = processor.parameterTree;

        // The pointer from getParameter is dereferenced as it comes back, so only IDs the layout
        // creates are passed here.
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree.getParameter (id); }
    };
} // namespace

TEST_F (ParametersTest, HostSeesNineteenParametersInCreationOrder)
{
    // These four arrays run in parallel, with index i describing the i-th parameter in the order
    // the host sees it.
    const juce::StringArray expectedIds { "input_gain", "output_gain", "memory", "confession", "burden", "quarrow", "shame", "spiral", "erase", "punishment", "decay", "collapse", "mix", "mode", "oversample", "sync", "bypass", "theme", "ui_size" };
    const juce::StringArray expectedNames { "Input Gain", "Output Gain", "Memory", "Confession", "Burden", "Quarrow", "Shame", "Spiral", "Erase", "Punishment", "Decay", "Collapse", "Mix", "Mode", "Oversample", "Sync", "Bypass", "Theme", "UI Size" };
    const juce::StringArray expectedLabels { "dB", "dB", "ms", "%", "%", "%", "Hz", "%", "%", "%", "s", "%", "%", "", "", "", "", "", "%" };
    // Defaults are compared as the text shown. For example, shame's 5200 Hz default shows as "5.2
    // kHz", and mode's default index shows as its name "Aftermath".
    const juce::StringArray expectedDefaults { "0.0 dB", "0.0 dB", "550 ms", "42.0 %", "63.0 %", "72.0 %", "5.2 kHz", "38.0 %", "46.0 %", "58.0 %", "6.2 s", "37.0 %", "54.0 %", "Aftermath", "2x", "Off", "Off", "Dark", "100 %" };

    const auto& parameters = processor.getParameters();
    // ASSERT, so that the loop never indexes past the nineteen entries of the expected arrays.
    ASSERT_EQ (parameters.size(), 19);

    for (int i = 0; i < parameters.size(); ++i)
    {
        // Every parameter must be a RangedAudioParameter; the ASSERT stops the iteration before a
        // null pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (expectedIds[i]);
        EXPECT_EQ (ranged->getParameterID(), expectedIds[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // A length of 100 leaves room for every name, so the comparison sees the full name and not
        // a shortened one.
        EXPECT_EQ (ranged->getName (100), expectedNames[i]);
        EXPECT_EQ (ranged->getLabel(), expectedLabels[i]);
        EXPECT_TRUE (ranged->isAutomatable());
        // getText takes a normalised value, so the default is passed exactly as the parameter
        // reports it.
        EXPECT_EQ (ranged->getText (ranged->getDefaultValue(), 100), expectedDefaults[i]);
    }
}

TEST_F (ParametersTest, ValueTextsFollowTheUnitRules)
{
    // The rows sit at the edges of the unit rules. Memory shows whole milliseconds. Decay shows
    // one decimal of seconds. Shame switches from Hz to kHz at 1000, so 999 shows "999 Hz" and
    // 1000 shows "1.0 kHz". Choice parameters show their names.
    const TextCase cases[] = {
        { "input_gain", -24.0f, "-24.0 dB" },
        { "output_gain", 24.0f, "24.0 dB" },
        { "memory", 4000.0f, "4000 ms" },
        { "memory", 50.0f, "50 ms" },
        { "shame", 800.0f, "800 Hz" },
        { "shame", 999.0f, "999 Hz" },
        { "shame", 1000.0f, "1.0 kHz" },
        { "shame", 12000.0f, "12.0 kHz" },
        { "decay", 20.0f, "20.0 s" },
        { "decay", 0.2f, "0.2 s" },
        { "mix", 100.0f, "100.0 %" },
        { "mode", 5.0f, "Absolution" },
        { "oversample", 2.0f, "4x" },
        { "sync", 1.0f, "On" },
        { "theme", 1.0f, "Light" },
        { "ui_size", 150.0f, "150 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.plainValue));
        auto& p = parameter (c.id);
        // The plain value is normalised first, because getText works on the 0..1 value the host
        // holds.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plainValue), 100), juce::String (c.text));
    }

    // The text never depends on the length a host allows.
    auto& confession = parameter ("confession");
    // Even with a limit of two characters, the full "42.0 %" comes back.
    EXPECT_EQ (confession.getText (confession.convertTo0to1 (42.0f), 2), "42.0 %");
}

TEST_F (ParametersTest, TypedFrequencyTextReadsBackAsTheValueItShows)
{
    auto& shame = parameter ("shame");
    // The typed forms: a "k" suffix means kHz, a bare number means Hz, and "20 kHz" lies above the
    // range and clamps to its top, 12000 Hz.
    const std::pair<const char*, float> cases[] = {
        { "5.2 kHz", 5200.0f },
        { "5.2k", 5200.0f },
        { "999 Hz", 999.0f },
        { "4000", 4000.0f },
        { "20 kHz", 12000.0f },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        // getValueForText returns a normalised value, which convertFrom0to1 turns back into Hz for
        // the comparison.
        EXPECT_FLOAT_EQ (shame.convertFrom0to1 (shame.getValueForText (text)), expected);
    }

    // The round trip goes through the text the parameter shows. kHz text keeps one decimal, which
    // is 100 Hz steps, so a read-back may differ by up to 50 Hz.
    for (const auto plain : { 800.0f, 999.0f, 1000.0f, 5200.0f, 12000.0f })
        EXPECT_NEAR (shame.convertFrom0to1 (shame.getValueForText (formatFrequency (plain, 0))), plain, 50.0f);
}

TEST_F (ParametersTest, SetParameterValueSnapsAndClamps)
{
    // Each row is ID, value set, and value read back. Memory clamps to its 50..4000 range; mode
    // rounds 2.6 to index 3; ui_size goes to the nearer step, so 110 falls to 100 and 113 rises to
    // 125; sync reads 0.7 as on.
    const std::tuple<const char*, float, float> cases[] = {
        { "memory", 5000.0f, 4000.0f },
        { "memory", -10.0f, 50.0f },
        { "mode", 2.6f, 3.0f },
        { "ui_size", 110.0f, 100.0f },
        { "ui_size", 113.0f, 125.0f },
        { "decay", 6.2f, 6.2f },
        { "sync", 0.7f, 1.0f },
    };

    for (const auto& [id, value, expected] : cases)
    {
        SCOPED_TRACE (juce::String (id) + " " + juce::String (value));
        setParameterValue (tree, id, value);
        // A small tolerance, because the value passes through the parameter's normalised float on
        // its way back.
        EXPECT_NEAR (getParameterValue (tree, id), expected, 1.0e-4f);
    }
}

TEST_F (ParametersTest, UnknownIdsAndNonFiniteValuesChangeNothing)
{
    // Counts change gestures that begin. A change that reaches the host begins one, so a count of
    // zero shows that nothing was sent.
    struct GestureCounter : juce::AudioProcessorListener
    {
        int gestures = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    } counter;
    // The counter is local, so it is removed again at the end before it goes out of scope.
    processor.addListener (&counter);

    const auto before = getParameterValue (tree, "memory");
    setParameterValue (tree, "no_such_parameter", 1.0f);
    setParameterValue (tree, "memory", std::numeric_limits<float>::quiet_NaN());
    setParameterValue (tree, "memory", std::numeric_limits<float>::infinity());

    EXPECT_EQ (counter.gestures, 0);
    // Reading an ID the tree lacks gives 0.0 rather than failing.
    EXPECT_EQ (getParameterValue (tree, "no_such_parameter"), 0.0f);
    EXPECT_EQ (getParameterValue (tree, "memory"), before);

    // A finite value for a real ID begins exactly one gesture, which shows the counter was
    // listening for the calls above.
    setParameterValue (tree, "memory", 1000.0f);
    EXPECT_EQ (counter.gestures, 1);
    processor.removeListener (&counter);
}

TEST (ParameterSnapshotTest, FreshTreeReadsTheDefaultsAndMissingParametersReadZero)
{
    // A bare AudioProcessor that exists only so that an AudioProcessorValueTreeState can be built
    // from any layout, since the tree needs a processor to attach to.
    struct Host : juce::AudioProcessor
    {
        explicit Host (juce::AudioProcessorValueTreeState::ParameterLayout layout) :
            tree (*this, nullptr, "PARAMETERS", std::move (layout)) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState tree;
    };

    // Built from the full layout, so every snapshot field has a parameter to read.
    Host full (createParameterLayout());
    const auto snapshot = readParameterSnapshot (full.tree);
    // A default-constructed snapshot; only its memoryMs default is checked below.
    const ParameterSnapshot defaults;
    const float actualFloats[] = { snapshot.inputGainDb, snapshot.outputGainDb, snapshot.memoryMs, snapshot.confession, snapshot.burden, snapshot.quarrow, snapshot.shameHz, snapshot.spiral, snapshot.erase, snapshot.punishment, snapshot.decaySeconds, snapshot.collapse, snapshot.mix };
    const float expectedFloats[] = { 0.0f, 0.0f, 550.0f, 42.0f, 63.0f, 72.0f, 5200.0f, 38.0f, 46.0f, 58.0f, 6.2f, 37.0f, 54.0f };
    // Compares the float fields in the order both arrays list them; "field i" names the failing
    // position.
    for (size_t i = 0; i < std::size (expectedFloats); ++i)
        EXPECT_NEAR (actualFloats[i], expectedFloats[i], 1.0e-4f) << "field " << i;
    EXPECT_EQ (defaults.memoryMs, 550.0f);
    // Index 2 is the mode whose text is "Aftermath", and oversample index 1 shows "2x".
    EXPECT_EQ (snapshot.mode, 2);
    EXPECT_EQ (snapshot.oversample, 1);
    EXPECT_FALSE (snapshot.sync);
    EXPECT_FALSE (snapshot.bypass);
    EXPECT_EQ (snapshot.theme, 0);
    EXPECT_EQ (snapshot.uiSize, 100.0f);

    // A layout with only memory. Memory reads its own 550 default, while fields whose parameters
    // are absent read zero, not the snapshot's defaults.
    juce::AudioProcessorValueTreeState::ParameterLayout partial;
    // The NormalisableRange arguments are start, end, interval and skew, matching the memory range
    // the full layout uses.
    partial.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "memory", 1 }, "Memory", juce::NormalisableRange<float> { 50.0f, 4000.0f, 1.0f, 0.55f }, 550.0f));
    Host sparse (std::move (partial));
    const auto sparseSnapshot = readParameterSnapshot (sparse.tree);
    EXPECT_EQ (sparseSnapshot.memoryMs, 550.0f);
    EXPECT_EQ (sparseSnapshot.uiSize, 0.0f);
    EXPECT_EQ (sparseSnapshot.mode, 0);
    EXPECT_EQ (sparseSnapshot.shameHz, 0.0f);
}

TEST (StoredParameterIdsTest, CarriesSixteenIdsWithoutTheSessionSettings)
{
    // The first sixteen IDs in host order, from input_gain to sync; bypass, theme and ui_size are
    // left out.
    const auto ids = storedParameterIds();
    EXPECT_EQ (ids.size(), 16);
    EXPECT_EQ (ids[0], "input_gain");
    EXPECT_EQ (ids[15], "sync");
    for (const auto* excluded : { "bypass", "theme", "ui_size" })
        EXPECT_FALSE (ids.contains (excluded));
}
