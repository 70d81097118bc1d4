/*
 * Loads the built VST3 bundle through JUCE's plug-in hosting and drives it as a host would. The
 * format and the bundle's single description are found once for the suite, and SetUp creates a new
 * instance at 48 kHz with 512-sample blocks for every test. The helpers read the plug-in's own XML
 * out of the host's state block, going through the host XML, then the base64 IComponent text, then
 * the text between the VelloranState tags, and can edit that text in place. settle runs the
 * message loop so that queued parameter changes land before anything is read. The tests cover
 * identity, buses, parameters, programs, state round trips, audio under odd hosting and the editor
 * on a display, which EditorOnScreen places inside a window as a host does.
 */
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <atomic>

#include "support/background_audio.h"
#include "support/signal_checks.h"
#include "support/test_display.h"
#include "support/wait_for.h"
#include "window_pixels.h"

namespace
{
    // BRIMVALE_VST3_BINARY_DIR is the architecture folder, so two getParentDirectory calls reach
    // the bundle folder.
    juce::File bundle()
    {
        // The module sits in <bundle>/Contents/<architecture>/.
        return juce::File (BRIMVALE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
    }

    class Vst3HostTest : public ::testing::Test
    {
    protected:
        // The bundle must hold exactly one plug-in type. Its description is copied into a static
        // so that every test's SetUp can create an instance from it.
        static void SetUpTestSuite()
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, bundle().getFullPathName());
            ASSERT_EQ (found.size(), 1) << bundle().getFullPathName();
            description = *found[0];
        }

        // The format is released only after the whole suite, when each test's instance has already
        // been destroyed with its fixture.
        static void TearDownTestSuite() { format.reset(); }

        void SetUp() override
        {
            juce::String error;
            // Every test gets a fresh instance, so programs, parameters and state never carry over
            // between tests.
            instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
            ASSERT_NE (instance, nullptr) << error;
        }

        // No bounds check is made, so index must be below the 21 parameters the host reports.
        juce::AudioProcessorParameter* parameter (int index) { return instance->getParameters()[index]; }

        // The plug-in's own document, read out of the component state the host stores.
        std::unique_ptr<juce::XmlElement> pluginState()
        {
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            // Returns null if the block is not host XML, has no IComponent child, or the decoded
            // bytes lack either tag.
            auto hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
                return {};

            juce::MemoryBlock component;
            component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
            const std::string_view bytes (static_cast<const char*> (component.getData()), component.getSize());
            const auto start = bytes.find ("<VelloranState");
            const auto end = bytes.find ("</VelloranState>");
            if (start == std::string_view::npos || end == std::string_view::npos)
                return {};

            // end is the start of the closing tag. Adding its 16 characters includes
            // "</VelloranState>" in the text that is parsed.
            return juce::parseXML (juce::String (std::string (bytes.substr (start, end + 16 - start))));
        }

        // A copy of a host state block with one same-length edit in the plug-in's own document
        // (the wrapper frames the document with its length); empty when the text is not found.
        static juce::MemoryBlock editPluginDocument (const juce::MemoryBlock& hostState, const std::string& from, const std::string& to)
        {
            jassert (from.size() == to.size());
            auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
            juce::MemoryBlock componentState;
            if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
                return {};

            std::string bytes (static_cast<const char*> (componentState.getData()), componentState.getSize());
            // Only the first occurrence of from is replaced.
            const auto at = bytes.find (from);
            if (at == std::string::npos)
                return {};

            bytes.replace (at, from.size(), to);
            // The edited bytes go back as new base64 text and the host XML is serialised again, so
            // the result has the same form as a block from getStateInformation.
            component->deleteAllTextElements();
            component->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
            juce::MemoryBlock edited;
            juce::AudioProcessor::copyXmlToBinary (*hostXml, edited);
            return edited;
        }

        // The host side learns of the plug-in's own parameter changes through queued messages.
        static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

        static inline std::unique_ptr<juce::VST3PluginFormat> format;
        static inline juce::PluginDescription description;
        // Created per test in SetUp. The tests call programs, state, processing and editor methods
        // on it directly.
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };
} // namespace

TEST_F (Vst3HostTest, IdentityBusesAndCapabilities)
{
    // Identity comes from the scanned description. The instance must report no MIDI, an editor, a
    // 20 s tail, and one bus each way that is stereo by default.
    EXPECT_EQ (description.name, "Brimvale");
    EXPECT_EQ (description.manufacturerName, "Ostrandia");
    EXPECT_EQ (description.version, "1.0.6");
    EXPECT_FALSE (description.isInstrument);

    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 20.0);

    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    using Set = juce::AudioChannelSet;
    // Mono input to mono or stereo output and stereo to stereo are accepted, and stereo input to
    // mono output is refused.
    const std::tuple<Set, Set, bool> layouts[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& [in, out, accepted] : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), accepted)
            << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F (Vst3HostTest, ParametersInOrderWithTextsAndStableIds)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* label;
        const char* defaultText;
        const char* lowText;
        const char* highText;
    };
    const Expected expected[] = {
        { "input_gain", "Input Gain", "dB", "0.0 dB", "-24.0 dB", "24.0 dB" },
        { "output_gain", "Output Gain", "dB", "0.0 dB", "-24.0 dB", "24.0 dB" },
        { "memory", "Memory", "ms", "550 ms", "50 ms", "4000 ms" },
        { "confession", "Confession", "%", "42.0 %", "0.0 %", "100.0 %" },
        { "burden", "Burden", "%", "63.0 %", "0.0 %", "100.0 %" },
        { "quarrow", "Quarrow", "%", "72.0 %", "0.0 %", "100.0 %" },
        { "shame", "Shame", "Hz", "5.2 kHz", "800 Hz", "12.0 kHz" },
        { "spiral", "Spiral", "%", "38.0 %", "0.0 %", "100.0 %" },
        { "erase", "Erase", "%", "46.0 %", "0.0 %", "100.0 %" },
        { "punishment", "Punishment", "%", "58.0 %", "0.0 %", "100.0 %" },
        { "decay", "Decay", "s", "6.2 s", "0.2 s", "20.0 s" },
        { "collapse", "Collapse", "%", "37.0 %", "0.0 %", "100.0 %" },
        { "mix", "Mix", "%", "54.0 %", "0.0 %", "100.0 %" },
        { "mode", "Mode", "", "Aftermath", "Confession", "Absolution" },
        { "oversample", "Oversample", "", "2x", "Off", "4x" },
        { "sync", "Sync", "", "Off", "Off", "On" },
        { "bypass", "Bypass", "", "Off", "Off", "On" },
        { "theme", "Theme", "", "Dark", "Dark", "Light" },
        { "ui_size", "UI Size", "%", "100 %", "75 %", "150 %" },
    };

    const auto& parameters = instance->getParameters();
    // The host shows 21 parameters: the 19 listed in order, then two more named Bypass and
    // Program. Index 16, id "bypass", is also named Bypass, so a lookup by that name finds index
    // 16 first.
    ASSERT_EQ (parameters.size(), 21);

    for (int i = 0; i < 19; ++i)
    {
        const auto& e = expected[i];
        auto* p = parameters[i];
        SCOPED_TRACE (e.id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        // The host-side ID is the string ID's hashCode with the sign bit cleared, written in
        // decimal, so it stays stable as long as the string ID does.
        EXPECT_EQ (hosted->getParameterID(), juce::String (juce::String (e.id).hashCode() & 0x7fffffff));
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        // Texts are checked at the default value and at the normalised ends 0 and 1.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
        EXPECT_EQ (p->getText (0.0f, 100), e.lowText);
        EXPECT_EQ (p->getText (1.0f, 100), e.highText);
        EXPECT_TRUE (p->isAutomatable());
    }

    EXPECT_EQ (parameters[19]->getName (100), "Bypass");
    EXPECT_EQ (parameters[20]->getName (100), "Program");
}

TEST_F (Vst3HostTest, ProgramsAreTheFactoryPresets)
{
    const char* names[] = { "Ghost Behind Each Note", "Aftermath Cathedral", "Velvet Tremor", "Backwards Prayer", "Tape Grief", "The Weight of One Note", "Absolution Glow", "Memory Furnace", "Last Sunrise" };
    const double memories[] = { 260, 680, 280, 400, 340, 520, 450, 310, 760 };
    const double modes[] = { 3, 2, 5, 0, 1, 4, 5, 2, 5 };
    const double shames[] = { 6000, 7200, 9600, 8800, 4200, 3400, 11000, 4800, 9800 };

    ASSERT_EQ (instance->getNumPrograms(), 9);
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (instance->getProgramName (i), names[i]);
        instance->setCurrentProgram (i);
        // Settling lets the queued notifications of the program's parameter changes arrive before
        // the state is read.
        settle();
        EXPECT_EQ (instance->getCurrentProgram(), i);
        const auto state = pluginState();
        ASSERT_NE (state, nullptr);
        const auto* parameters = state->getChildByName ("PARAMETERS");
        ASSERT_NE (parameters, nullptr);
        const auto plain = [&] (const char* id)
        {
            auto* element = parameters->getChildByAttribute ("id", id);
            // A missing element yields −1, so the comparison below fails instead of dereferencing
            // null.
            return element != nullptr ? element->getDoubleAttribute ("value") : -1.0;
        };
        EXPECT_NEAR (plain ("memory"), memories[i], 1.0e-3);
        EXPECT_NEAR (plain ("mode"), modes[i], 1.0e-6);
        EXPECT_NEAR (plain ("shame"), shames[i], 1.0e-2);
    }
}

TEST_F (Vst3HostTest, StateRoundTripsAndCorruptedStateChangesNothing)
{
    // What the plug-in holds, as its own document says: all parameters, both slots, the active slot.
    const auto pluginView = [this]
    {
        // Removing the version attribute and writing the document on one line lets equal states
        // compare equal as strings. An empty string means the document could not be read.
        auto state = pluginState();
        if (state == nullptr)
            return juce::String();
        state->removeAttribute ("version");
        return state->toString (juce::XmlElement::TextFormat().singleLine());
    };

    instance->setCurrentProgram (3);
    // Input gain runs from −24 to 24 dB, so normalised 0.75 is −24 + 0.75 × 48 = 12 dB, the "12.0"
    // checked below. Parameter 17 at 1.0 is the Light theme.
    parameter (0)->setValueNotifyingHost (0.75f);
    parameter (17)->setValueNotifyingHost (1.0f);
    settle();
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto savedView = pluginView();
    ASSERT_TRUE (savedView.contains ("<PARAM id=\"input_gain\" value=\"12.0\"/>")) << savedView;

    // A different program and gain make the view differ before the saved block is loaded back.
    instance->setCurrentProgram (7);
    parameter (0)->setValueNotifyingHost (0.1f);
    settle();
    ASSERT_NE (pluginView(), savedView);

    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();
    EXPECT_EQ (pluginView(), savedView);

    // Damage the plug-in's own document inside the component state, leaving the wrapper's framing
    // (and the host's XML around it) intact.
    const auto damaged = editPluginDocument (saved, "<VelloranState", "<XelloranState");
    // An empty block would mean the root tag was not found in the component state.
    ASSERT_FALSE (damaged.isEmpty());

    instance->setCurrentProgram (5);
    settle();
    const auto before = pluginView();
    // After the damaged load the view must equal the one after program 5, so a document with the
    // wrong root changes nothing at all.
    instance->setStateInformation (damaged.getData(), (int) damaged.getSize());
    settle();
    EXPECT_EQ (pluginView(), before);
}

TEST_F (Vst3HostTest, TheActiveComparisonSlotSurvivesAHostRoundTrip)
{
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    // Only the attribute value changes, and both texts have the same length, as editPluginDocument
    // requires.
    const auto withSlotB = editPluginDocument (saved, "activeABSlot=\"A\"", "activeABSlot=\"B\"");
    ASSERT_FALSE (withSlotB.isEmpty());

    instance->setStateInformation (withSlotB.getData(), (int) withSlotB.getSize());
    settle();
    juce::MemoryBlock resaved;
    instance->getStateInformation (resaved);

    // A second fresh instance loads the resaved block, so the slot must survive a full save and
    // load, not just stay in the first instance.
    std::unique_ptr<juce::AudioPluginInstance> other;
    {
        juce::String error;
        other = format->createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (other, nullptr) << error;
    }
    other->setStateInformation (resaved.getData(), (int) resaved.getSize());
    settle();
    // After the swap, pluginState reads from the second instance, and both instances are destroyed
    // when the test ends.
    std::swap (instance, other);
    const auto restored = pluginState();
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("activeABSlot"), "B");
    // Each comparison slot holds 16 child elements.
    EXPECT_EQ (restored->getChildByName ("ABSlotA")->getNumChildElements(), 16);
    EXPECT_EQ (restored->getChildByName ("ABSlotB")->getNumChildElements(), 16);
}

TEST_F (Vst3HostTest, EveryProgramSoundsDifferentAndAnImpulseLeavesATail)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    std::vector<std::vector<float>> responses;

    for (int program = 0; program < 9; ++program)
    {
        SCOPED_TRACE (program);
        instance->setCurrentProgram (program);
        // The program is set and settled before prepareToPlay, and each run ends with
        // releaseResources.
        settle();
        instance->prepareToPlay (rate, blockSize);

        std::vector<float> response;
        juce::MidiBuffer midi;
        // 94 blocks of 512 samples make 48128 samples, just over a second at 48 kHz.
        for (int block = 0; block < 94; ++block) // about one second
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            if (block == 0)
            {
                // A unit impulse goes into both channels at the very first sample, and only the
                // left channel is recorded.
                buffer.setSample (0, 0, 1.0f);
                buffer.setSample (1, 0, 1.0f);
            }
            instance->processBlock (buffer, midi);
            response.insert (response.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        instance->releaseResources();

        double tailEnergy = 0.0;
        // The energy of the second half of the response, after about half a second, must exceed
        // 1e-6, so every program leaves a tail.
        for (size_t i = response.size() / 2; i < response.size(); ++i)
            tailEnergy += (double) response[i] * response[i];
        EXPECT_GT (tailEnergy, 1.0e-6);

        // Each response must differ, sample for sample, from every earlier program's response.
        for (const auto& earlier : responses)
            EXPECT_NE (earlier, response);
        responses.push_back (response);
    }
}

TEST_F (Vst3HostTest, HostileHostingNeverCrashesOrEmitsBadSamples)
{
    // The fixed seed gives the same parameter values, block sizes and samples on every run.
    juce::Random random (1234);
    const double rates[] = { 8000.0, 44100.0, 96000.0, 384000.0 };
    const int maxBlocks[] = { 1, 333, 8192 };

    for (auto rate : rates)
    {
        for (auto maxBlock : maxBlocks)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, up to " + juce::String (maxBlock));
            instance->prepareToPlay (rate, maxBlock);
            juce::MidiBuffer midi;

            for (int block = 0; block < 12; ++block)
            {
                // Parameters 0 to 17 get random normalised values before every block. Index 18,
                // the UI size, is left alone.
                for (int p = 0; p < 19; ++p)
                    if (p != 18) // the editor's size is of no interest to the sound
                        parameter (p)->setValueNotifyingHost (random.nextFloat());

                // nextInt (maxBlock) gives 0 to maxBlock − 1, so sizes run from 1 to maxBlock.
                // With maxBlock 1, every block is a single sample.
                const auto size = 1 + random.nextInt (maxBlock);
                juce::AudioBuffer<float> buffer (2, size);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                // A NaN goes mid-block on the left in blocks 0, 3, 6 and 9, and minus infinity
                // goes at the start of the right in blocks 1, 5 and 9.
                if (block % 3 == 0)
                    buffer.setSample (0, size / 2, std::numeric_limits<float>::quiet_NaN());
                if (block % 4 == 1)
                    buffer.setSample (1, 0, -std::numeric_limits<float>::infinity());

                instance->processBlock (buffer, midi);
                // Every output sample must stay within ±1 despite those inputs and the random
                // settings.
                ASSERT_LE (largestMagnitude (buffer), 1.0f) << "block " << block;
            }
            instance->releaseResources();
        }
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The GUI initialiser sets up JUCE's message manager, which instances, settle and editors
    // need. It lives until all tests have run.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}

namespace
{
    // Finds a parameter by the name the host shows (compared up to 64 characters) and returns the
    // first match, or −1 if none matches.
    int parameterIndex (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        const auto& parameters = plugin.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getName (64) == name)
                return i;
        return -1;
    }

    bool hasSize (const juce::Component& editor, int width, int height) { return editor.getWidth() == width && editor.getHeight() == height; }

    // Formats the size as "width x height" for failure messages.
    juce::String sizeOf (const juce::Component& editor) { return juce::String (editor.getWidth()) + " x " + juce::String (editor.getHeight()); }

    // The hosted editor on the desktop, as a host shows it: inside a window of the host's own that
    // follows its size (JUCE's hosted view must not be a desktop window itself: it crashes as it
    // is deleted). Like a real host, it takes a moment to build that window after creating the
    // view, and the plug-in's timers already run meanwhile, on a thread of the plug-in's own until
    // the view is attached.
    struct EditorOnScreen : private juce::ComponentListener
    {
        // Returns early with editor null when the plug-in gives no editor, so callers must check
        // editor before use.
        explicit EditorOnScreen (juce::AudioPluginInstance& plugin) :
            editor (plugin.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;

            // The size is recorded before any messages run. After that, 150 ms of messages pass
            // with the view not yet on screen, the always-false predicate simply running out the
            // wait.
            sizeAtCreation = editor->getLocalBounds();
            editor->addComponentListener (this);
            runMessagesUntil ([]
                { return false; },
                150);

            // The window takes the editor's size at (40, 40), holds the editor as a child, and is
            // the only component put on the desktop.
            window.setBounds (editor->getBounds().withPosition (40, 40));
            window.addAndMakeVisible (*editor);
            window.addToDesktop (0);
            window.setVisible (true);
        }

        ~EditorOnScreen() override
        {
            // Listening stops before the editor is destroyed, and the editor goes before the
            // window that contains it.
            if (editor != nullptr)
                editor->removeComponentListener (this);

            editor.reset();
        }

        // Off the message thread, a resize is only counted for the tests to check. On the message
        // thread, a resize makes the window follow the editor's new size.
        void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
        {
            // A resize from any other thread races the host's own use of its window.
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            {
                ++resizesOffMessageThread;
                return;
            }

            if (wasResized)
                window.setSize (component.getWidth(), component.getHeight());
        }

        juce::Component window;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Rectangle<int> sizeAtCreation;
        // The counter is atomic because it may be incremented off the message thread while the
        // test reads it.
        std::atomic<int> resizesOffMessageThread { 0 };
    };

    // Whether two pictures show the same thing: no pixel differs by more than the tolerance in
    // any colour. A paint of part of a window may blend an edge one step differently from a paint
    // of all of it; other text differs by far more.
    bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
    {
        // An invalid first picture or different bounds count as different. Only red, green and
        // blue are compared, not alpha.
        if (! a.isValid() || a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                    || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                    return false;
            }

        return true;
    }

    // Allows a difference of up to 8 in each colour, enough for edge blending but not for
    // different text.
    bool lookAlike (const juce::Image& a, const juce::Image& b) { return samePixels (a, b, 8); }

    // Mean perceived brightness over all pixels, or 0 for an invalid picture.
    float brightness (const juce::Image& image)
    {
        if (! image.isValid())
            return 0.0f;

        auto sum = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return sum / (float) (image.getWidth() * image.getHeight());
    }

    // The preset bar of the Dark editor at 100 %.
    const juce::Rectangle<int> presetBarArea { 24, 22, 197, 31 };
} // namespace

TEST_F (Vst3HostTest, EditorOpensOnTheDesktopAtItsSizeInBothThemesAtEverySize)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("the editor needs a display");

    struct Case
    {
        float theme, uiSize;
        int width, height;
    };
    // Width is 1120 at 100 %, scaled by the size. Height is 445 in Dark and 392 in Light, rounded
    // when scaled: 445 × 0.75 = 333.75 gives 334.
    const Case cases[] = {
        { 0, 75, 840, 334 },
        { 0, 100, 1120, 445 },
        { 0, 125, 1400, 557 },
        { 0, 150, 1680, 668 },
        { 1, 75, 840, 294 },
        { 1, 100, 1120, 392 },
        { 1, 125, 1400, 490 },
        { 1, 150, 1680, 588 },
    };

    const auto theme = parameterIndex (*instance, "Theme");
    const auto uiSize = parameterIndex (*instance, "UI Size");
    ASSERT_GE (theme, 0);
    ASSERT_GE (uiSize, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " at " + juce::String (c.uiSize) + " %");
        parameter (theme)->setValueNotifyingHost (c.theme);
        // Sizes 75 to 150 map to 0 to 1, so 100 % is (100 − 75) / 75 = 1/3.
        parameter (uiSize)->setValueNotifyingHost ((c.uiSize - 75.0f) / 75.0f);
        settle();

        // A new editor is made for each case, so its size at creation reflects the theme and size
        // set just before.
        EditorOnScreen shown (*instance);
        ASSERT_NE (shown.editor, nullptr);
        auto& editor = *shown.editor;

        // The host sizes its window from the view as it is created: the size must be final then.
        EXPECT_EQ (shown.sizeAtCreation.toString(), juce::Rectangle<int> (c.width, c.height).toString());
        EXPECT_TRUE (runMessagesUntil ([&]
            { return hasSize (editor, c.width, c.height); }))
            << sizeOf (editor);

        // And it stays there: nothing a host's size check or a tick does moves it afterwards.
        runMessagesUntil ([]
            { return false; },
            150);
        // After another 150 ms of messages the size must be unchanged, and no resize may have come
        // from another thread.
        EXPECT_TRUE (hasSize (editor, c.width, c.height)) << sizeOf (editor);
        EXPECT_EQ (shown.resizesOffMessageThread.load(), 0);
    }
}

TEST_F (Vst3HostTest, OpenEditorFollowsHostChangesOfSizeAndTheme)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("the editor needs a display");

    const auto uiSize = parameterIndex (*instance, "UI Size");
    const auto theme = parameterIndex (*instance, "Theme");
    ASSERT_GE (uiSize, 0);
    ASSERT_GE (theme, 0);

    // One editor stays open while the host changes parameters under it.
    EditorOnScreen shown (*instance);
    ASSERT_NE (shown.editor, nullptr);
    auto& editor = *shown.editor;

    // 75..150 in steps of 25: 150 is the top of the range.
    const std::tuple<int, float, int, int> steps[] = {
        { uiSize, 1.0f, 1680, 668 },
        { theme, 1.0f, 1680, 588 },
        { uiSize, 1.0f / 3.0f, 1120, 392 },
        { theme, 0.0f, 1120, 445 },
    };

    for (const auto& [index, value, width, height] : steps)
    {
        // Each step must reach the expected size within runMessagesUntil's default wait.
        parameter (index)->setValueNotifyingHost (value);
        EXPECT_TRUE (runMessagesUntil ([&]
            { return hasSize (editor, width, height); }))
            << "expected " << width << " x " << height << ", got " << sizeOf (editor);
    }
}

TEST_F (Vst3HostTest, PresetBarShowsTheCurrentPresetAfterProgramChangesAndStateLoads)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("the editor needs a display");

    const auto program = parameterIndex (*instance, "Program");
    const auto theme = parameterIndex (*instance, "Theme");
    ASSERT_GE (program, 0);
    ASSERT_GE (theme, 0);

    // The state is saved at program 0, so the later state load can be checked to leave the shown
    // preset name alone.
    instance->setCurrentProgram (0);
    settle();
    juce::MemoryBlock stateAtFirstProgram;
    instance->getStateInformation (stateAtFirstProgram);

    EditorOnScreen shown (*instance);
    ASSERT_NE (shown.editor, nullptr);
    // Grabs the window's pixels inside presetBarArea, the bar at Dark and 100 %.
    const auto bar = [&]
    { return grabWindowPixels (shown.window, presetBarArea); };

    // What the bar shows once the editor has painted all of itself anew, which a switch to Light
    // and back makes it do: then it certainly shows the current preset.
    const auto barAfterAWholeRepaint = [&]
    {
        // Light makes the bar bright, and waiting for a brightness above 0.5 confirms the switch
        // has been painted.
        parameter (theme)->setValueNotifyingHost (1.0f);
        runMessagesUntil ([&]
            { return brightness (bar()) > 0.5f; });
        parameter (theme)->setValueNotifyingHost (0.0f);

        // Back in Dark at its size, and unchanged for a tenth of a second.
        juce::Image seen, previous;
        auto unchangedSince = juce::Time::getMillisecondCounter();
        // The clock restarts while the editor is not at its Dark 100 % size, the bar is still
        // bright, or the picture changed since the last poll. seen starts invalid, so the first
        // poll always restarts it.
        runMessagesUntil ([&]
            {
                previous = seen;
                seen = bar();
                if (! hasSize (*shown.editor, 1120, 445) || brightness (seen) > 0.3f || ! samePixels (previous, seen))
                    unchangedSince = juce::Time::getMillisecondCounter();
                return juce::Time::getMillisecondCounter() - unchangedSince > 100; });
        return seen;
    };

    auto before = barAfterAWholeRepaint();
    ASSERT_TRUE (before.isValid());

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool presetChanges;
    };
    // The Program parameter spans programs 0 to 8, so program 6 is normalised 6 / 8.
    const Case cases[] = {
        { "setCurrentProgram (4)", [&]
            { instance->setCurrentProgram (4); },
            true },
        { "the Program parameter moved to 6", [&]
            { parameter (program)->setValueNotifyingHost (6.0f / 8.0f); },
            true },
        // The state carries the parameters, not the preset, so the bar keeps its name.
        { "a state load", [&]
            { instance->setStateInformation (stateAtFirstProgram.getData(), (int) stateAtFirstProgram.getSize()); },
            false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();

        // After a preset change the bar must soon look different. Otherwise 300 ms of messages
        // pass before comparing.
        if (c.presetChanges)
            EXPECT_TRUE (runMessagesUntil ([&]
                { const auto now = bar(); return now.isValid() && ! lookAlike (now, before); }))
                << "the bar changes within a few ticks";
        else
            runMessagesUntil ([]
                { return false; },
                300);

        const auto shownAfterTheChange = bar();
        const auto shownAfterAWholeRepaint = barAfterAWholeRepaint();
        // What the bar shows right after the change must match a full repaint, so the change
        // itself repainted the bar correctly.
        EXPECT_TRUE (lookAlike (shownAfterTheChange, shownAfterAWholeRepaint)) << "the bar shows the current preset";
        // The repainted bar differs from the previous one exactly when the preset changed.
        EXPECT_NE (lookAlike (shownAfterAWholeRepaint, before), c.presetChanges);
        before = shownAfterAWholeRepaint;
    }
}

TEST_F (Vst3HostTest, ReopeningTheEditorWhileAudioRunsIsSafe)
{
    constexpr int blockSize = 256;
    instance->prepareToPlay (48000.0, blockSize);

    int blocks = 0;
    {
        // A BackgroundAudio runs the instance while an editor is created and destroyed 25 times.
        // Every fifth round waits 120 ms and the rest 10 ms.
        const BackgroundAudio audio (*instance, blockSize);

        for (int round = 0; round < 25; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (round % 5 == 0 ? 120 : 10);
            editor.reset();
        }

        // The count is read before the BackgroundAudio goes out of scope. Above zero shows audio
        // was processed alongside the editor rounds.
        blocks = audio.blocksProcessed();
    }
    EXPECT_GT (blocks, 0);
    // releaseResources comes only after the BackgroundAudio has been destroyed at the end of the
    // scope above.
    instance->releaseResources();
}
