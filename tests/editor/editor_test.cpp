/*
 * Tests the plug-in editor without a host. An EditorFixture sets the theme and size parameters on
 * a real processor, builds the editor, and records its info messages and delete questions so a
 * test can read them and answer them. Most tests stand in for the editor's timer by calling
 * timerCallback by hand, then read child bounds, parameter values, painted pixels or recorded
 * repaint areas. RepaintRecorder takes the place of the component's cached image to log repaint
 * requests, and GestureChecker listens to the processor to check that each parameter change falls
 * inside a begin/end gesture. Tests that open real windows or menus skip when there is no display
 * and pump the message loop until those windows are gone.
 */
#include "editor/deployment.h"
#include "editor/editor.h"
#include "editor/juce_compat.h"
#include "editor/settings_menu.h"
#include "tests/editor/link_recorder.h"
#include "tests/support/background_audio.h"
#include "tests/support/test_display.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace
{
    using Rect = juce::Rectangle<int>;

    // Looks the parameter up by id, converts the plain value (for example 125 for ui_size) into
    // the 0–1 range through the parameter's own mapping, and sets it with host notification, so
    // listeners and attachments see it as a host change. ASSERT_NE inside a void helper returns
    // only from the helper: a missing id fails the test, but the caller keeps running.
    void setPlain (VelloranAudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // A processor with the theme and size set before its editor opens, as a saved state would.
    struct EditorFixture
    {
        // Theme and size go in before the editor exists, so the editor reads them while it is
        // built; setting them afterwards would test the tick's resize path instead. The two hooks
        // swap the editor's message box and delete question for recorders, so no window opens, and
        // a test answers the question later through pendingChoice.
        explicit EditorFixture (int theme = 0, float uiSize = 100.0f)
        {
            setPlain (processor, "theme", (float) theme);
            setPlain (processor, "ui_size", uiSize);
            editor = std::make_unique<VelloranAudioProcessorEditor> (processor);
            editor->showInfoMessage = [this] (const juce::String& message)
            { messages.add (message); };
            editor->presetBrowser.confirm = [this] (const juce::String& question, std::function<void (bool)> onChoice)
            {
                // Each question replaces the stored answer callback, so only the most recent
                // unanswered question can be answered.
                questions.add (question);
                pendingChoice = std::move (onChoice);
            };
        }

        ~EditorFixture()
        {
            // The editor is destroyed first, while messages, questions and pendingChoice still
            // exist. Its hooks capture this fixture and write into those members, so anything they
            // do during the editor's teardown still finds them. The processor outlives the editor
            // in any case, because it is declared before it.
            editor.reset();
        }

        juce::Image paintAll()
        {
            // Paints the editor and all its children into a new, fully transparent image of the
            // editor's size, with no window or peer involved.
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            return image;
        }

        // Only the editor's own surface, without its children.
        juce::Image paintSurface()
        {
            // Calls only the editor's own paint, so children draw nothing and the pixels show the
            // editor's own drawings: lamps, info boxes and footer. The tests also count on this
            // paint to set footerRect.
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paint (g);
            return image;
        }

        void releaseAt (juce::Point<int> position)
        {
            // Sends one mouse-up with no modifiers and a click count of one straight to mouseUp,
            // with no mouse-down before it, so only behaviour triggered by the release is
            // exercised. The event and originating component are both the editor, so the position
            // is in editor coordinates.
            const auto p = position.toFloat();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(), now, p, now, 1, false);
            editor->mouseUp (event);
        }

        // Declared before the editor, so it is built first and destroyed last.
        VelloranAudioProcessor processor;
        std::unique_ptr<VelloranAudioProcessorEditor> editor;
        juce::StringArray messages;
        juce::StringArray questions;
        // The answer callback of the most recent delete question. Calling it with true or false
        // answers the question as the dialog's buttons would.
        std::function<void (bool)> pendingChoice;
    };

    // Other tests may leave anything in the maker's folder, even a file where a folder belongs.
    void clearPresetFolders()
    {
        // Deletes the folder two levels above the presets folder, with everything under it, so the
        // test starts with no user presets and no stray files. The next save then has to create
        // the folders again.
        PresetManager::getPresetFolder().getParentDirectory().getParentDirectory().deleteRecursively();
    }

    int factoryIndexOf (const juce::String& name)
    {
        // Linear search of the factory table by exact name. It returns -1 when no preset matches,
        // and callers assert against that.
        const auto& table = getFactoryPresets();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name)
                return (int) i;
        return -1;
    }

    bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        // All four channels, alpha included, must each differ by no more than the tolerance. The
        // default of 2 absorbs anti-aliasing and blend rounding. Callers raise it to 8 or 12 when
        // they only need to tell inked pixels from background.
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance
            && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected)
    {
        const auto actual = image.getPixelAt (x, y);
        // Returns an AssertionResult rather than a bool, so a failing EXPECT_TRUE prints the
        // actual and expected colours with their alpha.
        if (coloursClose (actual, expected))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }

    // Records what the editor asks to have repainted, without a window.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        // Once installed with setCachedComponentImage, the editor's repaint requests arrive here
        // instead of reaching a window, and each one is recorded. Drawing is never needed, so
        // paint does nothing.
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            // A repaint of the whole component is counted apart from partial areas; touched and
            // covered both treat it as covering everything.
            ++wholeRepaints;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}

        bool touched (Rect region) const
        {
            // A region counts as touched if any whole repaint happened or any recorded area
            // overlaps it by even one pixel. This lets a test assert both that a region was asked
            // for and that it was left alone.
            if (wholeRepaints > 0)
                return true;
            for (auto& area : areas)
                if (area.intersects (region))
                    return true;
            return false;
        }

        // Whether every pixel of the region was asked to be repainted.
        bool covered (Rect region) const
        {
            // Unlike touched, the union of all recorded areas must contain the whole region. A
            // RectangleList is used because several partial repaints can cover the region together
            // when none of them does alone.
            juce::RectangleList<int> repainted;
            for (auto& area : areas)
                repainted.add (area);
            return wholeRepaints > 0 || repainted.containsRectangle (region);
        }

        void clear()
        {
            // Clears both the whole-repaint count and the areas, so each step of a test sees only
            // its own requests.
            wholeRepaints = 0;
            areas.clear();
        }

        int wholeRepaints = 0;
        std::vector<Rect> areas;
    };

    // Counts, per parameter, changes that arrive outside a begin/end gesture.
    struct GestureChecker : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // Every change is counted per index. A change to an index that has no open gesture is
            // also counted as outside a gesture.
            ++changes[index];
            if (open.count (index) == 0)
                ++outsideGesture;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            ++begins[index];
            // open is a set, so two begins on the same index without an end in between leave one
            // entry, and the first end closes it. The begins and ends maps still count both.
            open.insert (index);
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            ++ends[index];
            open.erase (index);
        }

        std::map<int, int> changes, begins, ends;
        std::set<int> open;
        int outsideGesture = 0;
    };
} // namespace

TEST (EditorTest, WindowSizeFollowsThemeAndUiSize)
{
    // The editor is built at its theme's own size: a host reads it then, and a tick that resized
    // it later would reach the host at a moment of the plug-in's choosing.
    struct Case
    {
        int theme;
        float uiSize;
        int width, height;
    };

    // Width is 1120 at 100 % and scales in proportion: 840, 1400 and 1680. Height follows each
    // theme's aspect and is cut to a whole pixel. For theme 0, 1680 × 476 / 1196 ≈ 668.6 gives
    // 668, not 669. For theme 1, every height is 0.35 of the width, for example 1120 × 0.35 = 392.
    const Case cases[] = {
        { 0, 75.0f, 840, 334 },
        { 0, 100.0f, 1120, 445 },
        { 0, 125.0f, 1400, 557 },
        { 0, 150.0f, 1680, 668 },
        { 1, 75.0f, 840, 294 },
        { 1, 100.0f, 1120, 392 },
        { 1, 125.0f, 1400, 490 },
        { 1, 150.0f, 1680, 588 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.uiSize));
        // A new fixture for each case, so the editor is built with that theme and size already
        // set.
        EditorFixture f (c.theme, c.uiSize);

        EXPECT_EQ (f.editor->getWidth(), c.width);
        EXPECT_EQ (f.editor->getHeight(), c.height);

        // Ticks find nothing to redo.
        f.editor->timerCallback();
        // Two ticks: the first would apply anything construction left pending, and the second
        // shows that nothing keeps changing. The size must match the table after both.
        f.editor->timerCallback();
        EXPECT_EQ (f.editor->getWidth(), c.width);
        EXPECT_EQ (f.editor->getHeight(), c.height);
    }
}

TEST (EditorTest, ChildrenLandOnTheScaledLayout)
{
    struct Case
    {
        int theme;
        int width, height;
        const char* what;
        std::function<juce::Component&(VelloranAudioProcessorEditor&)> child;
        Rect expected;
    };

    // Each accessor takes the editor it is given and picks the child from it when called, because
    // every case builds its own editor.
    const auto knob = [] (int index)
    { return [index] (VelloranAudioProcessorEditor& e) -> juce::Component&
      { return *e.knobSlots[(size_t) index]->knob; }; };
    const auto readout = [] (int index)
    { return [index] (VelloranAudioProcessorEditor& e) -> juce::Component&
      { return *e.knobSlots[(size_t) index]->valueLabel; }; };
    const auto ring = [] (VelloranAudioProcessorEditor& e) -> juce::Component&
    { return e.lavaRing; };
    const auto bypass = [] (VelloranAudioProcessorEditor& e) -> juce::Component&
    { return e.bypassButton; };

    // Expected bounds in editor pixels. The 1196 × 476 case is the dark layout size itself, where
    // the scale is one, so that knob's bounds come from the layout with no scaling.
    const Case cases[] = {
        { 0, 1120, 445, "memory knob", knob (0), { 135, 160, 66, 65 } },
        { 0, 1120, 445, "memory readout", readout (0), { 132, 244, 71, 22 } },
        { 0, 1120, 445, "quarrow knob", knob (3), { 511, 153, 88, 88 } },
        { 0, 1120, 445, "quarrow readout", readout (3), { 519, 243, 73, 22 } },
        { 0, 1120, 445, "ember ring", ring, { 436, 79, 238, 237 } },
        { 0, 1120, 445, "punishment readout", readout (7), { 272, 387, 54, 19 } },
        { 0, 1120, 445, "bypass", bypass, { 1012, 417, 75, 26 } },
        { 0, 1196, 476, "punishment knob, halves to even", knob (7), { 288, 356, 61, 61 } },
        { 1, 1120, 392, "memory knob", knob (0), { 152, 138, 47, 47 } },
        { 1, 1120, 392, "memory readout", readout (0), { 141, 211, 67, 19 } },
        { 1, 1120, 392, "punishment readout", readout (7), { 280, 340, 50, 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + c.what);
        EditorFixture f (c.theme);
        // The tick runs before setSize, so the bounds read afterwards come from the layout that
        // setSize triggers, not from anything the tick changes.
        f.editor->timerCallback();
        f.editor->setSize (c.width, c.height);
        EXPECT_EQ (c.child (*f.editor).getBounds(), c.expected);
    }
}

TEST (EditorTest, AtTheLayoutSizeEveryComponentSitsOnItsRectangle)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // At exactly the dark layout size the scale is one, so each child must sit on its rectangle
    // from the skin's components table. uiSizeBox and uiSizeButton share one key, as do the
    // oversample box and button, so each overlay button lies exactly over its box.
    e.setSize (1196, 476);
    const auto& components = e.skin.dark.components;

    const std::pair<const char*, juce::Component*> placed[] = {
        { "preset_bar", &e.presetBrowser },
        { "mode_panel", &e.modeSelector },
        { "wave_display", &e.waveDisplay },
        { "input_meter", &e.inputMeter },
        { "output_meter", &e.outputMeter },
        { "input_gain", &e.inputGainSlider },
        { "output_gain", &e.outputGainSlider },
        { "input_value", &e.inputValueLabel },
        { "output_value", &e.outputValueLabel },
        { "ab", &e.abButton },
        { "copy_ab", &e.copyAbButton },
        { "settings", &e.settingsButton },
        { "ui_size", &e.uiSizeBox },
        { "ui_size", &e.uiSizeButton },
        { "oversample", &e.oversampleBox },
        { "oversample", &e.oversampleButton },
        { "bypass", &e.bypassButton },
    };

    for (const auto& [key, child] : placed)
    {
        // ASSERT first, so at() below cannot throw on a key missing from the table.
        ASSERT_EQ (components.count (key), 1u) << key;
        EXPECT_EQ (child->getBounds(), components.at (key)) << key;
    }
}

TEST (EditorTest, MissingKeyUsesBuiltInRectangleAndShortEntryGivesEmptyOne)
{
    // The embedded layout.json is looked up twice: once to copy its bytes and once for its size,
    // which findEmbeddedResource reports through its out-parameter.
    const auto document = juce::JSON::parse (juce::String::createStringFromData (
        []
        {
            size_t size = 0;
            const auto* data = SkinSet::findEmbeddedResource ("layout.json", size);
            return juce::MemoryBlock (data, size);
        }()
            .getData(),
        (int) [] {
            size_t size = 0;
            SkinSet::findEmbeddedResource ("layout.json", size);
            return size;
        }()));
    ASSERT_TRUE (document.isObject());

    auto* darkComponents = document["Dark"]["components"].getDynamicObject();
    ASSERT_NE (darkComponents, nullptr);
    // Removing bypass leaves that key to the built-in rectangle. A settings entry with three
    // numbers instead of four is the short entry.
    darkComponents->removeProperty ("bypass");
    darkComponents->setProperty ("settings", juce::Array<juce::var> { 1136, 24, 36 });

    EditorFixture f (0);
    auto& e = *f.editor;
    // The edited JSON text is fed back into the skin, and resized lays the children out again from
    // it.
    e.skin.readLayoutDocument (juce::JSON::toString (document));
    e.setSize (1196, 476);
    e.resized();

    // At the layout size the built-in rectangle applies unscaled, and the short entry yields an
    // empty rectangle rather than a partly filled one.
    EXPECT_EQ (e.bypassButton.getBounds(), Rect (1098, 444, 94, 30));
    EXPECT_EQ (e.settingsButton.getBounds(), Rect());

    e.setSize (1120, 445);
    // At 1120 × 445 the built-in rectangle scales like any rectangle from the skin.
    EXPECT_EQ (e.bypassButton.getBounds(), e.scaleSkinRect ({ 1098, 444, 94, 30 }));
}

TEST (EditorTest, EmptyOrNegativeLayoutSizeFallsBackToTheBuiltInSize)
{
    // Four broken sizes: empty, zero height, negative width and negative height.
    for (const auto& broken : { Rect(), Rect (0, 0, 1196, 0), Rect (0, 0, -5, 476), Rect (0, 0, 1536, -1) })
    {
        SCOPED_TRACE (broken.toString());
        EditorFixture f (0);
        auto& e = *f.editor;
        // The broken size goes straight into the skin; applyUiSize and a tick then recompute the
        // editor's size from it.
        e.skin.dark.size = broken;
        e.applyUiSize();
        e.timerCallback();

        EXPECT_EQ (e.getWidth(), 1120);
        EXPECT_EQ (e.getHeight(), 445);
        // Scaling falls back to the built-in 1196 × 476: 1098 × 1120/1196 ≈ 1028.2 gives 1028, and
        // 94 × 1120/1196 ≈ 88.0 gives 88.
        EXPECT_EQ (e.scaleSkinRect ({ 1098, 444, 94, 30 }), Rect (1028, 415, 88, 28));
        EXPECT_EQ (e.bypassButton.getBounds(), e.scaleSkinRect (e.skin.dark.components.at ("bypass").toFloat()));

        // Painting must still work with a broken size, and it must still set a non-empty footer
        // rectangle.
        const auto image = f.paintAll();
        EXPECT_FALSE (e.footerRect.isEmpty());
        EXPECT_TRUE (image.isValid());

        // The tick's size check compares against the same size, so it stays quiet.
        e.setSize (1300, 517);
        e.timerCallback();
        EXPECT_EQ (e.getWidth(), 1300);
    }
}

TEST (EditorTest, ChildrenStackInTheirOrderAndTheCopyButtonIsNeverAChild)
{
    EditorFixture f (0);
    auto& e = *f.editor;

    // The expected stacking order, back to front. The ring comes first, so every other child is
    // drawn above it.
    std::vector<juce::Component*> expected { &e.lavaRing, &e.presetBrowser, &e.modeSelector, &e.waveDisplay, &e.inputMeter, &e.outputMeter, &e.inputGainSlider, &e.outputGainSlider, &e.bypassButton, &e.abButton, &e.settingsButton, &e.oversampleBox, &e.uiSizeBox, &e.oversampleButton, &e.uiSizeButton, &e.inputValueLabel, &e.outputValueLabel };

    // Knob slots follow the other children, and each knob comes directly before its readout.
    for (auto& slot : e.knobSlots)
    {
        expected.push_back (slot->knob.get());
        expected.push_back (slot->valueLabel.get());
    }

    std::vector<juce::Component*> actual;
    // The corner resizer is left out here and checked on its own below.
    for (auto* child : e.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            actual.push_back (child);

    EXPECT_EQ (actual, expected);

    // JUCE's corner resizer stays above everything.
    ASSERT_GT (e.getNumChildComponents(), 0);
    // The resizer must be the last child, so it sits above every other child.
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (e.getChildComponent (e.getNumChildComponents() - 1)), nullptr);

    // The copy button is never added as a child, and it stays hidden and disabled.
    EXPECT_EQ (e.copyAbButton.getParentComponent(), nullptr);
    EXPECT_FALSE (e.copyAbButton.isVisible());
    EXPECT_FALSE (e.copyAbButton.isEnabled());

    // The boxes under the overlay buttons never take a click.
    for (auto* box : { &e.oversampleBox, &e.uiSizeBox })
    {
        // Both flags start true, so the call itself must clear the first one.
        bool self = true, children = true;
        box->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_EQ (box->getAlpha(), 0.0f);
    }

    // getComponentAt skips invisible components, so the editor must be visible before hit testing.
    // The boxes ignore clicks, so the point lands on the overlay buttons above them.
    e.setVisible (true);
    EXPECT_EQ (e.getComponentAt (e.oversampleBox.getBounds().getCentre()), &e.oversampleButton);
    EXPECT_EQ (e.getComponentAt (e.uiSizeBox.getBounds().getCentre()), &e.uiSizeButton);
}

TEST (EditorTest, KnobsCarryTheirTooltipsDoubleClickValuesAndBindings)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // Eleven knob slots and thirteen attachments: two more attachments than there are slots.
    ASSERT_EQ (e.knobSlots.size(), 11u);
    ASSERT_EQ (e.sliderAttachments.size(), 13u);

    EXPECT_EQ (e.knobSlots[0]->knob->getTooltip(), "MEMORY - DELAY TIME");
    EXPECT_EQ (e.knobSlots[10]->knob->getTooltip(), "MIX - DRY / WET");
    EXPECT_TRUE (e.knobSlots[3]->knob->isLarge);
    EXPECT_FALSE (e.knobSlots[2]->knob->isLarge);

    for (auto& slot : e.knobSlots)
    {
        SCOPED_TRACE (slot->paramId);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (f.processor.parameterTree.getParameter (slot->paramId));
        ASSERT_NE (parameter, nullptr);
        // Each slot's skin key is the same string as its parameter id.
        EXPECT_EQ (slot->skinKey, slot->paramId);
        const auto defaultValue = (double) parameter->convertFrom0to1 (parameter->getDefaultValue());
        // The tolerance is relative to the default, so a default of zero must be matched exactly.
        EXPECT_NEAR (slot->knob->getDoubleClickReturnValue(), defaultValue, 1.0e-4 * std::abs (defaultValue));

        // Bound both ways: the knob moves the parameter and follows it.
        slot->knob->setValue (slot->knob->getMinimum(), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-6f);
        // The host path moves the knob, and the check follows immediately, with no message
        // pumping.
        parameter->setValueNotifyingHost (1.0f);
        EXPECT_DOUBLE_EQ (slot->knob->getValue(), slot->knob->getMaximum());
    }

    // triggerClick posts the click to the message loop, so the test pumps messages until the
    // parameter turns on.
    e.bypassButton.triggerClick();
    EXPECT_TRUE (runMessagesUntil ([&]
        { return getParameterValue (f.processor.parameterTree, "bypass") > 0.5f; }));
}

TEST (EditorTest, ReadoutAndLampColoursFollowTheTheme)
{
    struct Case
    {
        int theme;
        bool bypassOn;
        juce::uint32 text, background, lamp;
    };

    // Per row: theme, bypass state, then the readout text colour, the plain background and the
    // lamp colour. The lamp colours carry alpha, so the expected lamp pixel is the background with
    // the lamp blended over it.
    const Case cases[] = {
        { 0, true, 0xFFE5D4B8, 0xFF090807, 0xF2A33122 },
        { 0, false, 0xFFE5D4B8, 0xFF090807, 0x8CA68E6C },
        { 1, true, 0xFF2D241E, 0xFFEDE6D9, 0xF28B6841 },
        { 1, false, 0xFF2D241E, 0xFFEDE6D9, 0x8C806B54 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + (c.bypassOn ? " on" : " off"));
        // Every case starts in theme 0 and switches afterwards, so the colours must follow a
        // change made while the editor is open.
        EditorFixture f (0);
        auto& e = *f.editor;
        e.timerCallback();

        // Switched while open, as a host would.
        setPlain (f.processor, "theme", (float) c.theme);
        setPlain (f.processor, "bypass", c.bypassOn ? 1.0f : 0.0f);
        e.timerCallback();

        for (auto& slot : e.knobSlots)
            EXPECT_EQ (slot->valueLabel->findColour (juce::Label::textColourId), juce::Colour (c.text));
        EXPECT_EQ (e.inputValueLabel.findColour (juce::Label::textColourId), juce::Colour (c.text));
        EXPECT_EQ (e.outputValueLabel.findColour (juce::Label::textColourId), juce::Colour (c.text));
        EXPECT_EQ (e.outputValueLabel.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);

        // Without the picture, the lamp sits on the plain background colour.
        e.skin.dark.background = {};
        e.skin.light.background = {};
        const auto image = f.paintSurface();
        // The lamp's rectangle in each theme's layout units, scaled to the editor. The centre
        // pixel must show the blended lamp, and the pixel two to its left the bare background.
        const auto lamp = e.scaleSkinRect (c.theme == 0 ? juce::Rectangle<float> (1158, 461, 9, 9) : juce::Rectangle<float> (1495, 520, 11, 11));
        EXPECT_TRUE (pixelIs (image, lamp.getCentreX(), lamp.getCentreY(), juce::Colour (c.background).overlaidWith (juce::Colour (c.lamp))));
        EXPECT_TRUE (pixelIs (image, lamp.getX() - 2, lamp.getCentreY(), juce::Colour (c.background)));
    }
}

TEST (EditorTest, AbLampShowsOnlyWhileSlotBIsActive)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.skin.dark.background = {};
    // 906 × 1120/1196 ≈ 848.4 gives x 848, and 36 scaled by the same factor ≈ 33.7 lands on y 34.
    const auto lamp = e.scaleSkinRect ({ 906, 36, 6, 6 });
    EXPECT_EQ (lamp, Rect (848, 34, 6, 6));

    // Before the switch the lamp's centre shows only the background: no lamp is drawn while slot A
    // is active.
    EXPECT_TRUE (pixelIs (f.paintSurface(), lamp.getCentreX(), lamp.getCentreY(), juce::Colour (0xFF090807)));

    // Calling onClick directly toggles to slot B synchronously, with no message loop involved.
    e.abButton.onClick();
    EXPECT_TRUE (f.processor.activeSlotIsB.load());
    EXPECT_TRUE (e.abButton.getToggleState());
    EXPECT_TRUE (pixelIs (f.paintSurface(), lamp.getCentreX(), lamp.getCentreY(), juce::Colour (0xFF090807).overlaidWith (juce::Colour (0xE6A33122))));
}

TEST (EditorTest, InfoBoxesAndFooterAfterAPaint)
{
    struct Case
    {
        int theme;
        int width, height;
        Rect oversampleBox, uiSizeBox, footer;
        juce::uint32 background, fill;
    };

    // Per row: the editor size, then the expected info boxes, footer, background colour and the
    // box fill, whose alpha blends over the background.
    const Case cases[] = {
        { 0, 1196, 476, { 116, 456, 36, 15 }, { 1076, 31, 48, 18 }, { 820, 449, 260, 24 }, 0xFF090807, 0xF5050403 },
        { 0, 1120, 445, { 109, 426, 34, 14 }, { 1008, 29, 45, 17 }, { 768, 420, 243, 22 }, 0xFF090807, 0xF5050403 },
        { 1, 1120, 392, { 106, 368, 48, 18 }, { 973, 17, 71, 25 }, { 751, 375, 241, 15 }, 0xFFEDE6D9, 0xF5EEE6DA },
        { 1, 1680, 588, { 159, 552, 72, 27 }, { 1459, 26, 107, 37 }, { 1127, 563, 361, 22 }, 0xFFEDE6D9, 0xF5EEE6DA },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.width));
        EditorFixture f (c.theme);
        auto& e = *f.editor;
        // footerRect stays empty until the first paint sets it.
        EXPECT_TRUE (e.footerRect.isEmpty());

        e.timerCallback();
        e.setSize (c.width, c.height);
        e.skin.dark.background = {};
        e.skin.light.background = {};
        const auto image = f.paintSurface();

        EXPECT_EQ (e.footerRect, c.footer);

        const auto background = juce::Colour (c.background);
        const auto boxFill = background.overlaidWith (juce::Colour (c.fill));

        for (const auto& box : { c.oversampleBox, c.uiSizeBox })
        {
            SCOPED_TRACE (box.toString());
            // Inside the left edge (the centred text never reaches it) and just outside it.
            EXPECT_TRUE (pixelIs (image, box.getX() + 1, box.getCentreY(), boxFill));
            // getRight is one past the last column, so right − 2 is just inside the box and
            // getRight itself is the first column outside it.
            EXPECT_TRUE (pixelIs (image, box.getRight() - 2, box.getCentreY(), boxFill));
            EXPECT_TRUE (pixelIs (image, box.getX() - 1, box.getCentreY(), background));
            EXPECT_TRUE (pixelIs (image, box.getRight(), box.getCentreY(), background));

            // The value's text is drawn in the box.
            int textPixels = 0;
            // The inner band, away from the edges, must hold more than five pixels that differ
            // from the fill by over 12 per channel, which is the text.
            for (int x = box.getX() + 2; x < box.getRight() - 2; ++x)
                for (int y = box.getY(); y < box.getBottom(); ++y)
                    if (! coloursClose (image.getPixelAt (x, y), boxFill, 12))
                        ++textPixels;
            EXPECT_GT (textPixels, 5);
        }

        // The footer's text area holds text; the background right of the footer holds nothing.
        int footerPixels = 0;
        // More than twenty pixels in the footer area must differ from the background, so the
        // footer text was drawn.
        for (int x = c.footer.getX(); x < c.footer.getRight(); ++x)
            for (int y = c.footer.getY(); y < c.footer.getBottom(); ++y)
                if (! coloursClose (image.getPixelAt (x, y), background, 12))
                    ++footerPixels;
        EXPECT_GT (footerPixels, 20);
    }
}

TEST (EditorTest, TickFollowsHostChangesOfSizeAndTheme)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.timerCallback();
    EXPECT_EQ (e.uiSizeBox.getText(), "100%");

    // A host-set 125 % resizes on the next tick: 1400 wide and 1400 × 476/1196 ≈ 557.2, giving
    // 557.
    setPlain (f.processor, "ui_size", 125.0f);
    e.timerCallback();
    EXPECT_EQ (e.uiSizeBox.getText(), "125%");
    EXPECT_EQ (e.getBounds().getWidth(), 1400);
    EXPECT_EQ (e.getHeight(), 557);

    // The theme switch keeps the width and changes only the aspect: 1400 × 0.35 = 490.
    setPlain (f.processor, "theme", 1.0f);
    e.timerCallback();
    EXPECT_EQ (e.skin.isLight, 1);
    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_EQ (e.getHeight(), 490);
    EXPECT_EQ (e.knobSlots[0]->valueLabel->findColour (juce::Label::textColourId), juce::Colour (0xFF2D241E));

    // A host that sets the size while the box shows it must not run the box's callback.
    int chosen = 0;
    const auto original = e.uiSizeBox.onChange;
    // The wrapper counts calls and still runs the original, so the box keeps its normal behaviour
    // if it is called.
    e.uiSizeBox.onChange = [&]
    { ++chosen; original(); };
    setPlain (f.processor, "ui_size", 75.0f);
    e.timerCallback();
    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (e.uiSizeBox.getText(), "75%");
    EXPECT_EQ (e.getWidth(), 840);
}

TEST (EditorTest, CornerDragKeepsAspectAndLimitsAndTheTickLeavesIt)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // The last two flags move the bottom and right edges, as a corner drag does. The constrainer
    // must pull 1300 × 300 back to the 1196:476 aspect within 0.01, and keep the width between 840
    // and 1680, the 75 % and 150 % widths.
    constrainer->setBoundsForComponent (&e, { 0, 0, 1300, 300 }, false, false, true, true);
    EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 1196.0 / 476.0, 0.01);
    EXPECT_GE (e.getWidth(), 840);
    EXPECT_LE (e.getWidth(), 1680);
    const auto dragged = e.getBounds();

    // Ticks leave a dragged size alone, and dragging does not write the ui_size parameter.
    e.timerCallback();
    e.timerCallback();
    EXPECT_EQ (e.getBounds(), dragged);
    EXPECT_FLOAT_EQ (getParameterValue (f.processor.parameterTree, "ui_size"), 100.0f);

    // An oversized request is held to the 150 % size, 1680 × 668.
    constrainer->setBoundsForComponent (&e, { 0, 0, 4000, 2000 }, false, false, true, true);
    EXPECT_LE (e.getWidth(), 1680);
    EXPECT_LE (e.getHeight(), 668);

    // A window that checks the step sizes against the constrainer (as the standalone program
    // does when it opens) keeps them: heights are cut, not rounded, in both themes.
    for (const auto theme : { 0, 1 })
        for (const auto uiSize : { 75.0f, 100.0f, 125.0f, 150.0f })
        {
            // Each of the eight step sizes is passed back with no edge moving and must come back
            // unchanged. At 150 % dark the height is 668 from 668.6, so a constrainer that rounded
            // would move it to 669.
            EditorFixture g (theme, uiSize);
            g.editor->timerCallback();
            const auto stepSize = g.editor->getBounds();
            g.editor->getConstrainer()->setBoundsForComponent (g.editor.get(), stepSize, false, false, false, false);
            EXPECT_EQ (g.editor->getBounds(), stepSize) << theme << " " << uiSize;
        }
}

TEST (EditorTest, ReadoutsShowTheParameterTexts)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // A readout is empty until the first tick fills it.
    EXPECT_TRUE (e.knobSlots[0]->valueLabel->getText().isEmpty());

    setPlain (f.processor, "memory", 550.0f);
    setPlain (f.processor, "shame", 5200.0f);
    setPlain (f.processor, "input_gain", -24.0f);
    e.timerCallback();

    // The texts come from the parameters' own formatting: 550 becomes "550 ms" and 5200 becomes
    // "5.2 kHz".
    EXPECT_EQ (e.knobSlots[0]->valueLabel->getText(), "550 ms");
    EXPECT_EQ (e.knobSlots[4]->valueLabel->getText(), "5.2 kHz");
    EXPECT_EQ (e.inputValueLabel.getText(), "-24.0 dB");
    // The output readout must show exactly the parameter's current text, whatever that is.
    EXPECT_EQ (e.outputValueLabel.getText(), f.processor.parameterTree.getParameter ("output_gain")->getCurrentValueAsText());
}

TEST (EditorTest, VisualsOffFeedsNothingToTheDisplaysButUpdatesTheRest)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.timerCallback();

    // Stands in for the audio side: an amount, a peak, and one ring sample at index 100, with the
    // write position just after it.
    f.processor.quarrowAmount = 0.9f;
    f.processor.wetPeak = 0.5f;
    f.processor.waveformRing[100] = 0.25f;
    f.processor.waveformWritePos = 101;

    const auto frames = e.waveDisplay.frameCounter;
    e.timerCallback();
    EXPECT_EQ (e.waveDisplay.frameCounter, frames + 1);
    EXPECT_FLOAT_EQ (e.lavaRing.targetLevel, 0.9f);
    EXPECT_FLOAT_EQ (e.waveDisplay.quarrowAmount, 0.9f);
    // (writePosition + 1023) % 1024 is writePosition − 1, wrapped in a 1024-sample buffer. That
    // slot is the display's newest sample, and it must hold the 0.25 written at ring index 100.
    EXPECT_FLOAT_EQ (e.waveDisplay.samples[(size_t) ((e.waveDisplay.writePosition + 1023) % 1024)], 0.25f);

    e.setVisualsEnabled (false);
    EXPECT_FALSE (e.isVisualsEnabled());
    // Switching visuals off stops the ring at once, without waiting for a tick.
    EXPECT_FALSE (e.lavaRing.active);

    // Snapshots of the display's frame count and samples, to show that the tick below feeds them
    // nothing.
    const auto framesOff = e.waveDisplay.frameCounter;
    const auto samplesOff = e.waveDisplay.samples;
    f.processor.quarrowAmount = 0.3f;
    f.processor.waveformRing[101] = 0.75f;
    f.processor.waveformWritePos = 102;
    f.processor.meters.inputDb[0] = -6.0f;
    f.processor.meters.outputClipHold[1] = 10;
    f.processor.toggleABSlot();
    setPlain (f.processor, "mix", 10.0f);
    setPlain (f.processor, "ui_size", 125.0f);
    setPlain (f.processor, "theme", 1.0f);

    // Every source of change moves at once: audio values, meters, A/B slot, a parameter, size and
    // theme. Only the displays may ignore them.
    e.timerCallback();

    EXPECT_EQ (e.waveDisplay.frameCounter, framesOff);
    EXPECT_FLOAT_EQ (e.waveDisplay.quarrowAmount, 0.9f);
    EXPECT_EQ (e.waveDisplay.samples, samplesOff);
    // While visuals are off, the ring's target is held at zero rather than taken from the
    // processor.
    EXPECT_FLOAT_EQ (e.lavaRing.targetLevel, 0.0f);

    EXPECT_EQ (e.knobSlots[10]->valueLabel->getText(), "10.0 %");
    EXPECT_EQ (e.skin.isLight, 1);
    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_EQ (e.getHeight(), 490);
    EXPECT_FLOAT_EQ (e.inputMeter.levelDb[0], -6.0f);
    EXPECT_TRUE (e.outputMeter.clip[1]);
    EXPECT_TRUE (e.abButton.getToggleState());

    // Turning visuals back on restarts the ring, and the next tick feeds the current amount, 0.3.
    e.setVisualsEnabled (true);
    EXPECT_TRUE (e.lavaRing.active);
    e.timerCallback();
    EXPECT_EQ (e.waveDisplay.frameCounter, framesOff + 1);
    EXPECT_FLOAT_EQ (e.lavaRing.targetLevel, 0.3f);
}

TEST (EditorTest, UiSizeAndOversampleButtonsCycle)
{
    EditorFixture f (0);
    auto& e = *f.editor;

    // The size button steps 75 → 100 → 125 → 150 and then wraps to 75, resizing the editor at
    // once, for example 1120 wide at 100 %.
    const std::tuple<float, float, int> sizes[] = { { 75.0f, 100.0f, 1120 }, { 100.0f, 125.0f, 1400 }, { 125.0f, 150.0f, 1680 }, { 150.0f, 75.0f, 840 } };
    for (const auto& [from, to, width] : sizes)
    {
        setPlain (f.processor, "ui_size", from);
        e.uiSizeButton.onClick();
        EXPECT_FLOAT_EQ (getParameterValue (f.processor.parameterTree, "ui_size"), to) << from;
        EXPECT_EQ (e.getWidth(), width) << from;
    }

    // Oversampling steps 0 → 1 → 2 and wraps back to 0.
    const std::pair<int, int> steps[] = { { 0, 1 }, { 1, 2 }, { 2, 0 } };
    for (const auto& [from, to] : steps)
    {
        setPlain (f.processor, "oversample", (float) from);
        e.oversampleButton.onClick();
        EXPECT_EQ (juce::roundToInt (getParameterValue (f.processor.parameterTree, "oversample")), to) << from;

        // The box follows through its attachment, on the message loop.
        EXPECT_TRUE (runMessagesUntil ([&, to = to]
            { return e.oversampleBox.getSelectedItemIndex() == to; }))
            << from;
    }

    // Choosing in the hidden box sets and applies the size; no selection does nothing.
    e.uiSizeBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (getParameterValue (f.processor.parameterTree, "ui_size"), 150.0f);
    EXPECT_EQ (e.getWidth(), 1680);

    // 1000 × 398 is not a step size. With no item selected, onChange must leave it as it is.
    e.setSize (1000, 398);
    e.uiSizeBox.setSelectedId (0, juce::dontSendNotification);
    e.uiSizeBox.onChange();
    EXPECT_EQ (e.getWidth(), 1000);
}

TEST (EditorTest, SaveZoneWritesAUserCopyOfTheFactoryPreset)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // A known factory preset, so the save writes a user copy of it.
    const auto index = factoryIndexOf ("Ghost Behind Each Note");
    ASSERT_GE (index, 0);
    f.processor.presetManager.loadFactoryPreset (index);

    clearPresetFolders();
    // The expected name of the copy: the factory preset's name followed by " User".
    const auto file = PresetManager::getPresetFolder().getChildFile ("Ghost Behind Each Note User.vlpreset");

    // A release at the centre of the save zone writes the copy, and no message is shown.
    f.releaseAt (e.saveZone().getCentre());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (f.messages.isEmpty());
    file.deleteFile();
}

TEST (EditorTest, FailedPresetSavesLoadsAndDeletesAreToldAndSuccessesAreNot)
{
    clearPresetFolders();
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& bar = e.presetBrowser;
    const auto folder = PresetManager::getPresetFolder();
    using Ids = quarrow::PresetBrowser::MenuIds;

    // A file where the presets folder belongs: the save zone and the menu's save both tell why.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    // A plain file is written at the presets folder's path, so creating the folder fails.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    f.releaseAt (e.saveZone().getCentre());
    bar.handlePresetMenuResult (Ids::saveItemId);
    const juce::String notSaved ("The preset could not be saved: a file stands where the presets folder should be.");
    // The save zone and the menu's save each report the same reason once.
    EXPECT_EQ (f.messages, juce::StringArray (notSaved, notSaved));

    // Saves that succeed tell nothing.
    ASSERT_TRUE (folder.deleteFile());
    f.messages.clear();
    f.releaseAt (e.saveZone().getCentre());
    bar.handlePresetMenuResult (Ids::saveItemId);
    EXPECT_TRUE (f.messages.isEmpty());
    // After the first save its file is current, and the second save writes back to it, so only one
    // user file exists.
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 1);

    // Listed files that cannot be loaded, chosen from the menu: one the check refuses, one that
    // went away after the menu was built. The saved one and a good one load and tell nothing.
    const auto good = "<VelloranPreset presetName=\"Good\"><Parameters><Parameter id=\"memory\" value=\"1900\"/></Parameters></VelloranPreset>";
    // A listed file the load check refuses.
    ASSERT_TRUE (folder.getChildFile ("Binary.vlpreset").replaceWithText ("<VelloranPreset presetName=\"Boom\" base64:x=\"-1.A\"><Parameters/></VelloranPreset>"));
    ASSERT_TRUE (folder.getChildFile ("Gone.vlpreset").replaceWithText (good));
    ASSERT_TRUE (folder.getChildFile ("Good.vlpreset").replaceWithText (good));
    // Building the menu lists four user files: the saved one, the refused one, the one about to be
    // removed, and the good one.
    bar.buildPresetMenu();
    ASSERT_EQ (bar.listedUserFiles.size(), 4);
    // Removed only after the menu was built, so the menu still offers it.
    ASSERT_TRUE (folder.getChildFile ("Gone.vlpreset").deleteFile());

    for (int i = 0; i < bar.listedUserFiles.size(); ++i)
        bar.handlePresetMenuResult (Ids::firstUserItemId + i);

    EXPECT_EQ (f.messages, juce::StringArray ("The preset could not be loaded: the file is not a Brimvale preset, or it is damaged.", "The preset could not be loaded: the file is no longer there."));
    // The failed loads leave the current preset as set by a load that succeeded.
    EXPECT_EQ (f.processor.presetManager.getCurrentName(), "Good");

    // The menu's delete, confirmed after the file went away, tells as the delete zone does.
    f.messages.clear();
    // The menu's delete stores the question's answer callback; the file is then removed before the
    // answer is given.
    bar.handlePresetMenuResult (Ids::deleteItemId);
    ASSERT_NE (f.pendingChoice, nullptr);
    ASSERT_TRUE (folder.getChildFile ("Good.vlpreset").deleteFile());
    f.pendingChoice (true);
    EXPECT_EQ (f.messages, juce::StringArray ("The preset file could not be deleted."));

    clearPresetFolders();
}

TEST (EditorTest, ZonesScaleAndTheirRightAndBottomEdgesAreOutside)
{
    struct Case
    {
        int theme;
        int width, height;
        Rect save, remove;
    };

    // Save and delete zones in editor pixels for each size. At 1120 wide they scale from the
    // layout values, for example 262 × 1120/1196 ≈ 245.4, giving 245.
    const Case cases[] = {
        { 0, 1196, 476, { 262, 24, 36, 42 }, { 306, 24, 42, 42 } },
        { 0, 1120, 445, { 245, 22, 34, 39 }, { 287, 22, 39, 39 } },
        { 1, 1120, 392, { 248, 16, 32, 35 }, { 286, 16, 34, 35 } },
    };

    const auto presetFiles = []
    { return PresetManager::getUserPresetFiles().size(); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.width));
        clearPresetFolders();
        EditorFixture f (c.theme);
        auto& e = *f.editor;
        e.timerCallback();
        e.setSize (c.width, c.height);

        EXPECT_EQ (e.saveZone(), c.save);
        EXPECT_EQ (e.deleteZone(), c.remove);

        // Just outside both zones: the right edge of save, the bottom edges, the right edge of delete.
        for (const auto& outside : { juce::Point<int> (c.save.getRight(), c.save.getY()),
                 juce::Point<int> (c.save.getX(), c.save.getBottom()),
                 juce::Point<int> (c.remove.getRight(), c.remove.getY()),
                 juce::Point<int> (c.remove.getX(), c.remove.getBottom()),
                 juce::Point<int> (5, 5) })
            if (! c.remove.contains (outside) && ! c.save.contains (outside))
                f.releaseAt (outside);

        // Nothing outside the zones may save, report or ask.
        EXPECT_EQ (presetFiles(), 0);
        EXPECT_TRUE (f.messages.isEmpty());
        EXPECT_TRUE (f.questions.isEmpty());

        // Bottom-right minus one is the last pixel inside the zone. The current preset is a
        // factory one, so delete refuses with its message.
        f.releaseAt (c.remove.getBottomRight() - juce::Point<int> (1, 1));
        EXPECT_EQ (f.messages, juce::StringArray ("Factory presets cannot be deleted."));

        // The last pixel inside the save zone still saves, creating exactly one file.
        f.releaseAt (c.save.getBottomRight() - juce::Point<int> (1, 1));
        EXPECT_EQ (presetFiles(), 1);
    }

    clearPresetFolders();
}

TEST (EditorTest, DeleteZoneAsksBeforeDeletingAUserPreset)
{
    clearPresetFolders();
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& presets = f.processor.presetManager;

    // A factory preset is refused with its message and nothing is asked.
    f.releaseAt (e.deleteZone().getCentre());
    EXPECT_EQ (f.messages, juce::StringArray ("Factory presets cannot be deleted."));
    EXPECT_TRUE (f.questions.isEmpty());

    // Saving and then loading the file makes a user preset current, so the delete zone has
    // something to ask about.
    ASSERT_TRUE (presets.savePreset ("Night Drive", "User", ""));
    const auto file = PresetManager::presetFileFor ("Night Drive");
    ASSERT_TRUE (presets.loadPresetFile (file));
    f.messages.clear();

    // Asked, and nothing is deleted until the answer comes.
    f.releaseAt (e.deleteZone().getCentre());
    EXPECT_EQ (f.questions, juce::StringArray ("Delete the user preset \"Night Drive\"?"));
    EXPECT_TRUE (file.existsAsFile());
    ASSERT_NE (f.pendingChoice, nullptr);

    // Cancel keeps the file; Delete removes it.
    f.pendingChoice (false);
    EXPECT_TRUE (file.existsAsFile());
    f.pendingChoice (true);
    EXPECT_FALSE (file.existsAsFile());
    // Deleting the current user preset falls back to a factory preset, and shows no message.
    EXPECT_TRUE (presets.isCurrentFactoryPreset());
    EXPECT_TRUE (f.messages.isEmpty());

    // A file that went away before the answer is reported as not deletable, not as a factory preset.
    ASSERT_TRUE (presets.savePreset ("Night Drive", "User", ""));
    ASSERT_TRUE (presets.loadPresetFile (file));
    f.releaseAt (e.deleteZone().getCentre());
    ASSERT_TRUE (file.deleteFile());
    f.pendingChoice (true);
    EXPECT_EQ (f.messages, juce::StringArray ("The preset file could not be deleted."));

    // An answer that arrives after the editor closed does nothing.
    ASSERT_TRUE (presets.savePreset ("Night Drive", "User", ""));
    ASSERT_TRUE (presets.loadPresetFile (file));
    f.releaseAt (e.deleteZone().getCentre());
    // The callback is copied before the editor goes away. Answering it afterwards must leave the
    // file in place.
    auto late = f.pendingChoice;
    f.editor.reset();
    late (true);
    EXPECT_TRUE (file.existsAsFile());

    clearPresetFolders();
}

TEST (EditorTest, ArrowKeysStepFactoryPresetsOnlyWithoutModifiers)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& presets = f.processor.presetManager;
    const auto last = (int) getFactoryPresets().size() - 1;

    // The steps wrap: left from the first preset goes to the last, right from the last goes back
    // to 0, then right again goes to 1.
    presets.loadFactoryPreset (0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (presets.getCurrentIndex(), last);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (presets.getCurrentIndex(), 1);

    // Modified arrows, up, return and a letter must all go unhandled and leave the preset at index
    // 1.
    const juce::KeyPress ignored[] = {
        { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0 },
        { juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0 },
        { juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0 },
        { juce::KeyPress::upKey, {}, 0 },
        { juce::KeyPress::returnKey, {}, 0 },
        { 'a', {}, 'a' },
    };

    for (const auto& key : ignored)
    {
        EXPECT_FALSE (e.keyPressed (key)) << key.getTextDescription();
        EXPECT_EQ (presets.getCurrentIndex(), 1);
    }
}

TEST (EditorTest, EveryParameterChangeTheEditorMakesIsOneGesture)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // The listener is added after the editor was built, so only the actions below are counted.
    GestureChecker checker;
    f.processor.addListener (&checker);

    e.uiSizeButton.onClick();
    e.oversampleButton.onClick();
    e.uiSizeBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    e.abButton.onClick();
    e.abButton.onClick();
    e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    e.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    // The bypass click is asynchronous, so the test waits until the value changes from this
    // reading.
    const auto bypassBefore = getParameterValue (f.processor.parameterTree, "bypass");
    e.bypassButton.triggerClick();
    EXPECT_TRUE (runMessagesUntil ([&]
        { return getParameterValue (f.processor.parameterTree, "bypass") != bypassBefore; }));

    f.processor.removeListener (&checker);

    EXPECT_EQ (checker.outsideGesture, 0);
    EXPECT_FALSE (checker.changes.empty());
    // Every begin has a matching end for each index, and every changed index saw at least one
    // begin.
    EXPECT_EQ (checker.begins, checker.ends);

    for (const auto& [index, count] : checker.changes)
        EXPECT_GE (checker.begins[index], 1) << index;
}

TEST (EditorTest, RepaintsOnlyWhatChanged)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.setVisible (true);
    // With visuals off, no tick repaints the displays, so any repaint seen comes from the change
    // being tested.
    e.setVisualsEnabled (false);
    e.timerCallback();
    // This first paint sets footerRect, which the checks below use.
    f.paintAll();

    // setCachedComponentImage takes ownership of the recorder; installing nullptr at the end
    // deletes it.
    auto* recorder = new RepaintRecorder();
    e.setCachedComponentImage (recorder);
    recorder->wholeRepaints = 0; // installing it repaints once

    const auto surface = [&] (juce::Rectangle<float> r)
    { return e.scaleSkinRect (r); };
    // Areas the editor draws itself, given in dark layout units and scaled to the editor.
    const auto oversampleBox = surface ({ 116, 456, 36, 15 });
    const auto bypassLamp = surface ({ 1158, 461, 9, 9 });
    const auto abLamp = surface ({ 906, 36, 6, 6 });

    // A paint asks for nothing, and a quiet tick repaints none of the editor's own drawings.
    f.paintSurface();
    e.timerCallback();
    EXPECT_EQ (recorder->wholeRepaints, 0);
    for (const auto& r : { oversampleBox, bypassLamp, abLamp, e.footerRect, e.modeSelector.getBounds(), e.inputMeter.getBounds(), e.outputMeter.getBounds() })
        EXPECT_FALSE (recorder->touched (r)) << r.toString();

    // Mode and one output meter change, so their components repaint and the input meter, left
    // unchanged, must not.
    setPlain (f.processor, "mode", 5.0f);
    f.processor.meters.outputDb[0] = -12.0f;
    e.timerCallback();
    EXPECT_TRUE (recorder->touched (e.modeSelector.getBounds()));
    EXPECT_TRUE (recorder->touched (e.outputMeter.getBounds()));
    EXPECT_FALSE (recorder->touched (e.inputMeter.getBounds()));
    // There have been no whole repaints so far, so clearing the areas is enough to start fresh.
    recorder->areas.clear();

    setPlain (f.processor, "bypass", 1.0f);
    e.timerCallback();
    EXPECT_TRUE (recorder->touched (bypassLamp));
    EXPECT_FALSE (recorder->touched (abLamp));
    EXPECT_EQ (recorder->wholeRepaints, 0);

    recorder->areas.clear();
    const auto oversample = juce::roundToInt (getParameterValue (f.processor.parameterTree, "oversample"));
    // Moves oversampling to its next value, wrapping after 2, so the oversample info box must
    // repaint.
    setPlain (f.processor, "oversample", (float) ((oversample + 1) % 3));
    e.timerCallback();
    EXPECT_TRUE (recorder->touched (oversampleBox));

    recorder->areas.clear();
    f.processor.toggleABSlot();
    e.timerCallback();
    EXPECT_TRUE (recorder->touched (abLamp));

    // A theme change repaints the whole editor.
    setPlain (f.processor, "theme", 1.0f);
    e.timerCallback();
    EXPECT_GT (recorder->wholeRepaints, 0);

    e.setCachedComponentImage (nullptr);
}

TEST (EditorTest, TickRepaintsThePresetBarWhenTheCurrentPresetChangesElsewhere)
{
    clearPresetFolders();
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& presets = f.processor.presetManager;

    // Two files that both hold the preset "Night Drive".
    ASSERT_TRUE (presets.savePreset ("Night Drive", "User", ""));
    const auto nightDrive = PresetManager::presetFileFor ("Night Drive");
    const auto copy = nightDrive.getSiblingFile ("Night Drive copy.vlpreset");
    ASSERT_TRUE (nightDrive.copyFileTo (copy));

    // A second processor provides a saved state with mix at 10, loaded later as a host would load
    // it.
    VelloranAudioProcessor other;
    juce::MemoryBlock otherState;
    setPlain (other, "mix", 10.0f);
    other.getStateInformation (otherState);

    presets.loadFactoryPreset (0);
    e.setVisible (true);
    // The tick records the current preset before the recorder starts.
    e.timerCallback();

    auto* recorder = new RepaintRecorder();
    e.setCachedComponentImage (recorder);
    const auto bar = e.presetBrowser.getBounds();

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool barRepainted;
    };
    // Per step: a change, then whether the bar must repaint. Loading the same name from another
    // file repaints, so the tick has to tell presets apart by more than their name.
    const Step steps[] = {
        { "nothing", [] {}, false },
        { "a host's program change", [&]
            { f.processor.setCurrentProgram (4); },
            true },
        { "the same program again", [&]
            { f.processor.setCurrentProgram (4); },
            false },
        { "a user preset loaded elsewhere", [&]
            { presets.loadPresetFile (nightDrive); },
            true },
        { "the same name from another file", [&]
            { presets.loadPresetFile (copy); },
            true },
        { "a state load, which keeps the preset", [&]
            { f.processor.setStateInformation (otherState.getData(), (int) otherState.getSize()); },
            false },
        { "a save, which writes back to the file that is current", [&]
            { presets.saveCurrentAsUserPreset(); },
            false },
        { "a delete, back to the last factory preset", [&]
            { presets.deleteCurrentUserPreset(); },
            true },
        { "a save of the factory preset, which makes its own file current", [&]
            { presets.saveCurrentAsUserPreset(); },
            true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Each step starts with no recorded requests and ends with a tick, so only that step's
        // repaint is seen.
        recorder->clear();
        step.change();
        e.timerCallback();
        EXPECT_EQ (recorder->touched (bar), step.barRepainted);
    }

    e.setCachedComponentImage (nullptr);
    clearPresetFolders();
}

// Opens real menus and windows, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST (EditorTest, WhatAClosedMenuOrWindowCoveredIsRepainted)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("menus and windows need a display");

    const auto pressReturn = [] (juce::Component& window)
    { static_cast<juce::Component&> (window).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); };
    // Menus are closed through JUCE's global dismiss, so the window argument is not used.
    const auto dismissMenus = [] (juce::Component&)
    { juce::PopupMenu::dismissAllActiveMenus(); };

    struct Case
    {
        const char* name;
        std::function<void (VelloranAudioProcessorEditor&)> open;
        std::function<void (juce::Component& window)> close;
    };
    const Case cases[] = {
        { "settings menu, dismissed", [] (auto& e)
            { e.showSettingsMenu(); },
            dismissMenus },
        { "preset menu, dismissed", [] (auto& e)
            { e.presetBrowser.showPresetMenu(); },
            dismissMenus },
        { "tutorial, closed with its button", [] (auto& e)
            { e.showTutorial(); },
            pressReturn },
        { "message, closed with its button", [] (auto& e)
            { e.showInfoMessage ("Factory presets cannot be deleted."); },
            pressReturn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelloranAudioProcessor processor;
        auto editor = std::make_unique<VelloranAudioProcessorEditor> (processor);
        auto& e = *editor;
        e.setVisualsEnabled (false);
        e.addToDesktop (0);
        // Centring the editor on the primary display puts windows that JUCE centres there on top
        // of it.
        e.setCentrePosition (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());
        e.setVisible (true);

        c.open (e);
        juce::Component::SafePointer<juce::Component> window;
        // Waits until the look reports a window and that window is showing. The SafePointer
        // becomes null once the window is deleted.
        ASSERT_TRUE (runMessagesUntil ([&]
            {
                const auto open = e.editorLook.findOpenWindows();
                window = open.isEmpty() ? nullptr : open.getFirst();
                return window != nullptr && window->isShowing(); }));

        // The screen area of the window in editor coordinates, cut to the editor's bounds.
        const auto covered = e.getLocalArea (nullptr, window->getScreenBounds()).getIntersection (e.getLocalBounds());
        ASSERT_FALSE (covered.isEmpty()) << "the window lies over the editor";
        // The tick runs before the recorder is installed, so changes left over from opening are
        // not counted.
        e.timerCallback();

        auto* recorder = new RepaintRecorder();
        e.setCachedComponentImage (recorder);
        // Clearing after installation drops the repaint that installing the recorder triggers.
        recorder->clear();

        c.close (*window);
        ASSERT_TRUE (runMessagesUntil ([&]
            { return window == nullptr; }));
        e.timerCallback();
        // After the window is gone, the next tick must ask for every pixel the window covered, not
        // just part of it.
        EXPECT_TRUE (recorder->covered (covered)) << covered.toString();

        e.setCachedComponentImage (nullptr);
        editor.reset();
    }
}

TEST (EditorTest, ProcessorCreatesThisEditor)
{
    VelloranAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VelloranAudioProcessorEditor*> (editor.get()), nullptr);
    // Default parameters give the 100 % dark size.
    EXPECT_EQ (editor->getWidth(), 1120);
    EXPECT_EQ (editor->getHeight(), 445);
}

TEST (EditorTest, ClosingAndReopeningWhileAudioRunsIsSafe)
{
    VelloranAudioProcessor processor;
    constexpr int blockSize = 128;
    processor.prepareToPlay (48000.0, blockSize);

    int blocks = 0;
    {
        // Blocks keep being processed for as long as this object lives, while editors open and
        // close.
        const BackgroundAudio audio (processor, blockSize);

        for (int round = 0; round < 30; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);

            // The editor lives while the audio goes on: a block or two, now and then many more.
            const auto blocksBefore = audio.blocksProcessed();
            // On rounds 0, 6, 12, 18 and 24 the editor stays for 30 blocks; on the others, for 2.
            EXPECT_TRUE (runMessagesUntil ([&]
                { return audio.blocksProcessed() >= blocksBefore + (round % 6 == 0 ? 30 : 2); }));

            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            editor.reset();
            // Destroying the editor must clear the processor's record of its active editor.
            EXPECT_EQ (processor.getActiveEditor(), nullptr);
        }

        blocks = audio.blocksProcessed();
    }
    // Blocks were really processed while the editors came and went.
    EXPECT_GT (blocks, 0);
}

TEST (EditorTest, FooterClickOpensTheMakersSiteOnlyAfterAPaint)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    LinkRecorder recorder;
    // The footer's layout rectangle, scaled to the editor. The first paint must set footerRect to
    // this.
    const auto footer = e.scaleSkinRect ({ 820, 449, 260, 24 });

    // Before the first paint the footer is no link yet.
    f.releaseAt (footer.getCentre());
    EXPECT_TRUE (recorder.opened.isEmpty());

    f.paintSurface();
    ASSERT_EQ (e.footerRect, footer);
    // getRight is one past the last column, so this release lands just outside the footer and
    // opens nothing.
    f.releaseAt ({ footer.getRight(), footer.getCentreY() });
    EXPECT_TRUE (recorder.opened.isEmpty());

    f.releaseAt (footer.getCentre());
    // Exactly one link opens, with no message.
    EXPECT_EQ (recorder.opened, juce::StringArray (deployment::makerWebsite));
    EXPECT_TRUE (f.messages.isEmpty());
}

TEST (EditorTest, SettingsMenuResultsReachThisEditor)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    GestureChecker checker;
    f.processor.addListener (&checker);

    // Result 1 sets the theme parameter to 1, and the tick applies it: the light height of 392 at
    // 1120 wide.
    e.handleSettingsMenuResult (1);
    EXPECT_EQ (juce::roundToInt (getParameterValue (f.processor.parameterTree, "theme")), 1);
    e.timerCallback();
    EXPECT_EQ (e.skin.isLight, 1);
    EXPECT_EQ (e.getHeight(), 392);

    // Result 14 toggles visuals. The switch is stored as a property of the state tree, not as a
    // parameter; the default of true in getProperty means the property must exist and be false.
    e.handleSettingsMenuResult (14);
    EXPECT_FALSE (e.isVisualsEnabled());
    EXPECT_FALSE (e.lavaRing.active);
    EXPECT_FALSE (e.processor.parameterTree.state.getProperty ("visualsEnabled", true));

    // Result 0, a menu closed without a choice, does nothing, so the second 14 turns visuals back
    // on.
    e.handleSettingsMenuResult (0);
    e.handleSettingsMenuResult (14);
    EXPECT_TRUE (e.isVisualsEnabled());
    EXPECT_TRUE (e.lavaRing.active);

    f.processor.removeListener (&checker);
    EXPECT_EQ (checker.outsideGesture, 0);
    EXPECT_EQ (checker.begins, checker.ends);

    // Only the theme moved: the switch is no parameter.
    EXPECT_EQ (checker.changes.size(), 1u);
}

TEST (EditorTest, AStateLoadThatTurnsVisualsOffStopsTheFeedAtTheNextTick)
{
    EditorFixture f (0);
    auto& e = *f.editor;

    VelloranAudioProcessor other;
    // A state saved by another processor with visuals off.
    other.setVisualsEnabled (false);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    f.processor.setStateInformation (state.getData(), (int) state.getSize());
    // The editor reflects the loaded state at once, before any tick.
    EXPECT_FALSE (e.isVisualsEnabled());

    const auto frames = e.waveDisplay.frameCounter;
    e.timerCallback();
    // The next tick must not advance the display.
    EXPECT_EQ (e.waveDisplay.frameCounter, frames);
}

TEST (EditorTest, ModeDotsStayBesideTheArtworksNamesAtEverySize)
{
    for (const auto theme : { 0, 1 })
    {
        // Where the rows fall at the default size, in layout units: the artwork prints the names there.
        EditorFixture reference (theme, 100.0f);
        reference.editor->timerCallback();
        const auto& selector = reference.editor->modeSelector;
        const auto layoutHeight = (float) reference.editor->layoutSize().getHeight();
        std::vector<float> nameRows;
        // Each row centre is turned into layout units by dividing by the editor's height and
        // multiplying by the layout height. A row at 200 px in a 445-high editor is 200/445 × 476
        // ≈ 213.9 units; at 150 % (668 high) that row is expected at 213.9 × 668/476 ≈ 300.2 px,
        // within 1.5.
        for (int row = 0; row < 6; ++row)
            nameRows.push_back ((float) (selector.getY() + selector.rowCentre (row)) / (float) reference.editor->getHeight() * layoutHeight);

        for (const auto uiSize : { 75.0f, 125.0f, 150.0f })
        {
            SCOPED_TRACE (juce::String (theme) + " " + juce::String (uiSize));
            EditorFixture f (theme, uiSize);
            f.editor->timerCallback();
            const auto& scaled = f.editor->modeSelector;

            for (int row = 0; row < 6; ++row)
            {
                const auto expected = nameRows[(size_t) row] * (float) f.editor->getHeight() / layoutHeight;
                EXPECT_NEAR ((float) (scaled.getY() + scaled.rowCentre (row)), expected, 1.5f) << row;
            }
        }
    }
}

TEST (EditorTest, FooterTextIsDrawnWholeInItsPlace)
{
    // Where the footer text goes and how high it is: Dark at its layout size, and Dark and Light
    // at 100 % (their footer less the logo slot of 34 and 42 pixels and a margin of 2 each side).
    // At these sizes the text fits without being squeezed.
    struct Case
    {
        int theme;
        int width, height;
        Rect textArea;
        float fontHeight;
        juce::uint32 background, text;
    };
    // The text area is the footer minus the logo slot and a margin of 2 on each side: 820 + 34 + 2
    // = 856 and 260 − 34 − 4 = 222. For light at 100 %: 751 + 42 + 2 = 795 and 241 − 46 = 195.
    const Case cases[] = {
        { 0, 1196, 476, { 856, 449, 222, 24 }, 11.0f, 0xFF090807, 0xD1A68E6C },
        { 0, 1120, 445, { 804, 420, 205, 22 }, 11.0f, 0xFF090807, 0xD1A68E6C },
        { 1, 1120, 392, { 795, 375, 195, 15 }, 9.0f, 0xFFEDE6D9, 0xD1806B54 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.width));
        EditorFixture f (c.theme);
        auto& e = *f.editor;
        e.timerCallback();
        e.setSize (c.width, c.height);
        e.skin.dark.background = {};
        e.skin.light.background = {};
        const auto painted = f.paintSurface();

        // The text as it looks drawn whole, in its own width, at that place and height.
        const auto font = compat::makeFont (c.fontHeight, true);
        // The text must fit its area at that font height, so the reference drawing below is not
        // squeezed either.
        EXPECT_LE (font.getStringWidthFloat (deployment::footerText()), (float) c.textArea.getWidth());

        // A reference drawn on a flat background with the same font, colour and left-centred
        // placement as the expected footer text.
        juce::Image expected (juce::Image::ARGB, c.width, c.height, true);
        {
            juce::Graphics g (expected);
            g.fillAll (juce::Colour (c.background));
            g.setColour (juce::Colour (c.text));
            g.setFont (font);
            g.drawText (deployment::footerText(), c.textArea, juce::Justification::centredLeft, false);
        }

        auto differing = 0, inked = 0;
        for (int y = c.textArea.getY(); y < c.textArea.getBottom(); ++y)
            for (int x = c.textArea.getX(); x < c.textArea.getRight(); ++x)
            {
                // Painted and reference pixels may differ by up to 8 per channel. Pixels of the
                // reference that differ from the background by over 12 count as ink, and more than
                // 50 of them show the reference itself is not blank.
                differing += coloursClose (painted.getPixelAt (x, y), expected.getPixelAt (x, y), 8) ? 0 : 1;
                inked += coloursClose (expected.getPixelAt (x, y), juce::Colour (c.background), 12) ? 0 : 1;
            }

        EXPECT_GT (inked, 50);
        EXPECT_EQ (differing, 0);
    }
}

TEST (EditorTest, ReadoutsFitTheirBoxesAtEverySize)
{
    // Each readout's widest texts: both ends of its range and its default.
    const auto textsOf = [] (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id));
        juce::StringArray texts;
        // The texts at the normalised ends 0 and 1 and at the default value.
        for (const auto v : { 0.0f, 1.0f, parameter->getDefaultValue() })
            texts.add (parameter->getText (v, 64));
        return texts;
    };

    for (const auto theme : { 0, 1 })
    {
        // At 100 % the readouts' text is 13 pixels high; at other sizes it keeps its share of the
        // readout's height, growing and shrinking with the artwork.
        auto boxHeightAt100 = 0;

        // 100 comes first in this list, so boxHeightAt100 is set before the other sizes use it.
        for (const auto uiSize : { 100.0f, 75.0f, 125.0f, 150.0f })
        {
            SCOPED_TRACE (juce::String (theme) + " " + juce::String (uiSize));
            EditorFixture f (theme, uiSize);
            auto& e = *f.editor;
            e.timerCallback();

            std::vector<std::pair<juce::Label*, juce::String>> readouts { { &e.inputValueLabel, "input_gain" }, { &e.outputValueLabel, "output_gain" } };
            for (auto& slot : e.knobSlots)
                readouts.emplace_back (slot->valueLabel.get(), slot->paramId);

            if (uiSize == 100.0f)
                boxHeightAt100 = e.inputValueLabel.getHeight();

            ASSERT_GT (boxHeightAt100, 0);
            // The font height keeps the same share of the readout's height as at 100 %: 13 ×
            // height / height at 100 %, within one pixel.
            EXPECT_NEAR (e.inputValueLabel.getFont().getHeight(), 13.0f * (float) e.inputValueLabel.getHeight() / (float) boxHeightAt100, 1.0f);

            for (auto& [label, id] : readouts)
            {
                // The text area is the label's bounds less its border.
                const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
                for (const auto& text : textsOf (f.processor.parameterTree, id))
                {
                    // JUCE squeezes a line to 70 % of its width before it cuts it short.
                    EXPECT_LE (0.7f * label->getFont().getStringWidthFloat (text), (float) area.getWidth()) << id << " \"" << text << "\"";
                    // The font may be at most one pixel taller than the label.
                    EXPECT_LE (label->getFont().getHeight(), (float) label->getHeight() + 1.0f) << id;
                }
            }
        }
    }
}

TEST (EditorTest, DownKeyOpensThePresetMenu)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("a popup menu needs a display");

    EditorFixture f (0);
    auto& e = *f.editor;
    e.addToDesktop (0);
    e.setVisible (true);

    const auto index = f.processor.presetManager.getCurrentIndex();
    // Down opens the preset menu, and the key counts as handled.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // dismissAllActiveMenus returns true only when a menu was open to close.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (runMessagesUntil ([&]
        { return e.editorLook.findOpenWindows().isEmpty(); }));
    // Closing the menu without a choice leaves the preset unchanged.
    EXPECT_EQ (f.processor.presetManager.getCurrentIndex(), index);
    e.removeFromDesktop();
}

TEST (EditorTest, MenusAndWindowsOpenedFromAnyChildTakeTheEditorsTheme)
{
    EditorFixture f (0);
    auto& e = *f.editor;

    for (const auto theme : { 0, 1, 0 })
    {
        SCOPED_TRACE (theme);
        // The theme is switched through the parameter and applied by the tick, as a host change
        // would be.
        setPlain (f.processor, "theme", (float) theme);
        e.timerCallback();

        // Menus and windows take their look from the component that opens them.
        for (auto* opener : std::initializer_list<juce::Component*> { &e, &e.presetBrowser, &e.settingsButton })
            EXPECT_EQ (&opener->getLookAndFeel(), &e.editorLook);

        // The editor's look follows the theme, and menus and alert windows take the skin's own
        // colours.
        EXPECT_EQ (e.editorLook.getTheme(), theme);
        EXPECT_EQ (e.editorLook.findColour (juce::PopupMenu::backgroundColourId), e.skin.backgroundColour());
        EXPECT_EQ (e.editorLook.findColour (juce::PopupMenu::textColourId), e.skin.textColour());
        EXPECT_EQ (e.editorLook.findColour (juce::AlertWindow::backgroundColourId), e.skin.backgroundColour());
        EXPECT_EQ (e.editorLook.findColour (juce::AlertWindow::textColourId), e.skin.textColour());
    }
}

// Opens real menus and windows, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST (EditorTest, MenusAndWindowsWearTheThemeAndTheEditorClosesSafelyUnderThem)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("menus and windows need a display");

    struct Case
    {
        const char* name;
        std::function<void (VelloranAudioProcessorEditor&)> open;
        int backgroundId;
        bool outlivesTheEditor; // else it closes with it
    };
    // Each confirmed answer adds 100 and each refused one adds 1, so the final total shows how
    // many answers came, and which.
    int confirmAnswers = 0;
    const Case cases[] = {
        { "settings menu", [] (auto& e)
            { e.showSettingsMenu(); },
            juce::PopupMenu::backgroundColourId,
            false },
        { "preset menu", [] (auto& e)
            { e.presetBrowser.showPresetMenu(); },
            juce::PopupMenu::backgroundColourId,
            false },
        { "tutorial", [] (auto& e)
            { e.showTutorial(); },
            juce::AlertWindow::backgroundColourId,
            true },
        { "about", [] (auto& e)
            { e.showAbout(); },
            juce::AlertWindow::backgroundColourId,
            true },
        { "message", [] (auto& e)
            { e.showInfoMessage ("Factory presets cannot be deleted."); },
            juce::AlertWindow::backgroundColourId,
            false },
        { "message from the preset bar", [] (auto& e)
            { e.presetBrowser.inform ("The preset could not be saved: the disk is full."); },
            juce::AlertWindow::backgroundColourId,
            false },
        { "delete question",
            [&confirmAnswers] (auto& e)
            { e.presetBrowser.confirm ("Delete the user preset \"Mine\"?", [&confirmAnswers] (bool confirmed)
                  { confirmAnswers += confirmed ? 100 : 1; }); },
            juce::AlertWindow::backgroundColourId,
            false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelloranAudioProcessor processor;
        setPlain (processor, "theme", 0.0f);

        // The default menu and window functions, as the plug-in runs them.
        auto editor = std::make_unique<VelloranAudioProcessorEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // No hooks are replaced, so each case opens its real menu or window.
        c.open (*editor);

        const auto open = editor->editorLook.findOpenWindows();
        // Exactly one window is open, and it wears the dark background.
        ASSERT_EQ (open.size(), 1);
        juce::Component::SafePointer<juce::Component> window (open.getFirst());
        EXPECT_EQ (window->findColour (c.backgroundId), editor->skin.backgroundColour());

        setPlain (processor, "theme", 1.0f);
        // Switching the theme while the window is open recolours it.
        editor->timerCallback();
        EXPECT_EQ (window->findColour (c.backgroundId), editor->skin.backgroundColour());

        // The editor goes away while the window is still open.
        editor.reset();

        if (c.outlivesTheEditor)
        {
            // Whatever the editor's end set going on the message loop has happened by now.
            ASSERT_TRUE (runPendingMessages());
            ASSERT_NE (window, nullptr);
            // A window that outlives the editor falls back to JUCE's default look, can still be
            // painted, and closes through exitModalState.
            EXPECT_EQ (&window->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

            juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
            juce::Graphics g (image);
            window->paintEntireComponent (g, false);
            window->exitModalState (0);
        }

        // Every window is deleted in the end, whether it closed with the editor or by hand.
        EXPECT_TRUE (runMessagesUntil ([&window]
            { return window == nullptr; }));
    }

    EXPECT_TRUE (runMessagesUntil ([&confirmAnswers]
        { return confirmAnswers != 0; }));
    EXPECT_TRUE (runPendingMessages());
    // Only the delete question gives an answer, and that answer is a refusal.
    EXPECT_EQ (confirmAnswers, 1) << "the question closed with the editor counts as not confirmed";
    // No modal component is left behind after all the cases.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (EditorTest, ALinkNoProgramCouldOpenSaysWhereItLeads)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // Every attempt to start a program fails while this launcher is in scope, so each link falls
    // back to a message naming where it leads.
    const links::ScopedLauncher noProgramStarts ([] (const juce::String&)
        { return false; });
    // The paint sets footerRect, which the footer case clicks.
    f.paintSurface();

    // The help windows' buttons answer through a real window, which needs a display.
    const auto hasDisplay = test_display::availableForSomeCases();
    // Makes a click that opens the help window through a member-function pointer, takes the top
    // modal component as that window, and presses the named button on it.
    const auto clickInWindow = [&e] (void (VelloranAudioProcessorEditor::*show)(), juce::String button)
    {
        return [&e, show, button]
        {
            (e.*show)();
            auto* window = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            ASSERT_NE (window, nullptr);
            window->triggerButtonClick (button);
        };
    };

    const juce::String noBrowser ("No web browser could be started. "), maker (deployment::makerName);
    struct Case
    {
        const char* what;
        std::function<void()> click;
        juce::String message;
        bool needsDisplay = false;
    };
    const Case cases[] = {
        { "footer", [&]
            { f.releaseAt (e.footerRect.getCentre()); },
            noBrowser + maker + "'s web site is at " + deployment::makerWebsite },
        { "manual", [&]
            { e.handleSettingsMenuResult (settings_menu::openManual); },
            noBrowser + "The manual is at " + deployment::manualPage },
        { "support mail", [&]
            { e.handleSettingsMenuResult (settings_menu::contactSupport); },
            "No mail program could be started. The support address is " + juce::String (deployment::supportAddress) },
        { "the tutorial's manual button", clickInWindow (&VelloranAudioProcessorEditor::showTutorial, "Open full manual"),
            noBrowser + deployment::productName + "'s page is at " + deployment::productPage,
            true },
        { "About's web site button", clickInWindow (&VelloranAudioProcessorEditor::showAbout, deployment::makerWebsiteButtonLabel),
            noBrowser + maker + "'s web site is at " + deployment::makerWebsite,
            true },
        { "About's video channel button", clickInWindow (&VelloranAudioProcessorEditor::showAbout, "YouTube channel"),
            noBrowser + maker + "'s video channel is at " + deployment::makerVideoChannel,
            true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Cases that need a real window are skipped when there is no display; the others still
        // run.
        if (c.needsDisplay && ! hasDisplay)
            continue;

        f.messages.clear();
        c.click();
        // The message can arrive through the message loop, so the test pumps until one is
        // recorded.
        EXPECT_TRUE (runMessagesUntil ([&f]
            { return ! f.messages.isEmpty(); }));
        EXPECT_EQ (f.messages, juce::StringArray (c.message));
    }
}

// Opens real windows, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST (EditorTest, MessageBoxesAndTheDeleteQuestionLieInsideTheWindowWithTheirWholeText)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("windows need a display");

    // What the window's text takes when laid out as the window lays it out.
    struct LayoutRecorder : quarrow::EditorLookAndFeel
    {
        void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout) override
        {
            // Records the width and height of the laid-out text, then draws exactly as the base
            // look does.
            textSize = { textLayout.getWidth(), textLayout.getHeight() };
            EditorLookAndFeel::drawAlertBox (g, alert, textArea, textLayout);
        }

        juce::Point<float> textSize;
    };

    clearPresetFolders();
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto presetNamed = [&folder] (const char* fileName, const juce::String& name)
    {
        const auto file = folder.getChildFile (fileName);
        // A minimal preset file holding only the given name.
        EXPECT_TRUE (file.replaceWithText ("<VelloranPreset presetName=\"" + name + "\"/>"));
        return file;
    };
    // A short name, one unbroken run of a million characters, and 100,000 ten-character words, to
    // test layout with no break points and with very many.
    const juce::File presets[] = {
        presetNamed ("Short.vlpreset", "Night Drive"),
        presetNamed ("Wide.vlpreset", juce::String::repeatedString ("M", 1000000)),
        presetNamed ("Words.vlpreset", juce::String::repeatedString ("MMMMMMMMM ", 100000)),
    };
    const juce::String messages[] = {
        "The preset could not be saved: the home folder's path is not UTF-8 text, so there is no presets folder.",
        "No web browser could be started. Ostrandia's video channel is at https://video.ostrandia.example/channel/ostrandia",
    };

    for (const auto theme : { 0, 1 })
    {
        for (const auto uiSize : { 75.0f, 100.0f, 125.0f, 150.0f })
        {
            VelloranAudioProcessor processor;
            setPlain (processor, "theme", (float) theme);
            setPlain (processor, "ui_size", uiSize);
            auto editor = std::make_unique<VelloranAudioProcessorEditor> (processor);
            editor->addToDesktop (0);

            // Near a corner, far from the screen's centre, where JUCE puts a box that belongs to no
            // window, a message among them: such a box lies inside the editor only because it was
            // placed there.
            const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            // Placed 30 pixels in from the corner of the usable area, so the editor does not
            // contain the display's centre.
            editor->setTopLeftPosition (userArea.getPosition() + juce::Point<int> (30, 30));
            editor->setVisible (true);
            ASSERT_FALSE (editor->getScreenBounds().contains (userArea.getCentre()))
                << "the display (" << userArea.toString() << ") is too small to place the editor away from its centre";

            std::vector<std::pair<juce::String, std::function<void()>>> openers;
            for (const auto& file : presets)
                openers.emplace_back ("the question about " + file.getFileName(), [&processor, &editor, file]
                    {
                        // Loading the file makes it the current user preset, so the delete
                        // question names it.
                        ASSERT_TRUE (processor.presetManager.loadPresetFile (file));
                        editor->presetBrowser.askToDeleteCurrentUserPreset();
                    });
            for (const auto& message : messages)
                openers.emplace_back (message, [&editor, message]
                    { editor->showInfoMessage (message); });

            for (const auto& [what, open] : openers)
            {
                SCOPED_TRACE (juce::String (theme) + " at " + juce::String (uiSize) + "%: " + what);
                open();
                // The window just opened is modal component 0.
                juce::Component::SafePointer<juce::AlertWindow> window (dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)));
                ASSERT_NE (window, nullptr);

                const auto inside = editor->getScreenBounds();
                // The window lies wholly inside the editor.
                EXPECT_TRUE (inside.contains (window->getScreenBounds())) << window->getScreenBounds().toString() << " in " << inside.toString();

                // The text starts beside the icon and ends above the buttons, as the look draws it.
                LayoutRecorder recorder;
                // The recorder gets the editor's theme, so it lays the text out as the editor's
                // look would.
                recorder.setTheme (editor->skin);
                const auto size = window->getBounds();
                // The look is swapped in for one paint and then restored. The unchanged bounds
                // show the swap did not resize the window.
                window->setLookAndFeel (&recorder);
                juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
                juce::Graphics g (image);
                window->paintEntireComponent (g, false);
                window->setLookAndFeel (&editor->editorLook);
                EXPECT_EQ (window->getBounds(), size);

                // The last child is taken as the buttons, so its top is where the text must end.
                const auto buttonsTop = window->getChildren().getLast()->getY();
                // The text starts 80 pixels in, beside the icon, and 30 down. It must end at least
                // 2 pixels inside the right edge and above the buttons.
                EXPECT_LE (80.0f + recorder.textSize.x, (float) window->getWidth() - 2.0f) << window->getName();
                EXPECT_LE (30.0f + recorder.textSize.y, (float) buttonsTop) << window->getName();

                // The window is closed and the test waits for it to be deleted before the next
                // case opens another.
                window->exitModalState (0);
                ASSERT_TRUE (runMessagesUntil ([&window]
                    { return window == nullptr; }));
            }
        }
    }

    clearPresetFolders();
}
