/*
 * Tests for the preset bar: where a click steps through presets or opens the menu, which items and
 * ids the menu lists, how a menu result or delete answer maps back to what was shown, how long
 * names are cut, what callbacks do once the bar is gone, and how the bar paints. The fixture swaps
 * the bar's menu, question and message hooks for captures, so a test can call the stored callbacks
 * itself with any result. The bar's own question hook is kept aside for the windowed tests. The
 * preset folder is deleted before and after each test, so every user listing starts empty.
 */
#include "core/processor.h"
#include "editor/juce_compat.h"
#include "editor/preset_browser.h"
#include "tests/support/byte_named_files.h"
#include "tests/support/test_display.h"
#include "tests/support/wait_for.h"
#include "tests/editor/recording_renderer.h"
#include "tests/editor/widget_paint.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
    // One menu entry reduced to the fields the tests compare, so whole menus can be checked as
    // plain vectors.
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    // Walks only the top level of the menu. A submenu shows up as one entry under its own text,
    // and separators are yielded as entries too, so positions count them.
    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }

        return items;
    }

    // Pixels are stored premultiplied, so a translucent colour reads back within two steps.
    bool nearlyEqual (juce::Colour a, juce::Colour b)
    {
        // Alpha must match exactly, while each colour channel may differ by up to 2.
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
    }

    // Looks only at top-level entries and returns the submenu of the first one whose text matches.
    // Returns null when no entry has that text.
    const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().subMenu.get();

        return nullptr;
    }

    // Takes the topmost modal component. The result is null when nothing is modal or when that
    // component is not an alert window.
    juce::AlertWindow* openWindow()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    // Searches only the window's direct children and returns the first button whose text matches
    // exactly, or null if there is none.
    juce::Button* buttonOf (juce::Component& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    // Input as a window's peer delivers it from the windowing system: a key goes to the focused
    // component and up through its parents (Tab moves the focus when nothing takes it), a click
    // to whatever lies under the pointer. Input reaches only the window that holds the display's
    // focus, and JUCE moves the focus only within such a window, so the window takes that focus
    // first.
    void press (juce::Component& window, const juce::KeyPress& key)
    {
        window.getPeer()->grabFocus();
        window.getPeer()->handleKeyPress (key);
    }

    void click (juce::Component& window, juce::Point<int> where)
    {
        window.getPeer()->grabFocus();

        // Sends a press with the left button held and then a release with no buttons at the same
        // point. The peer turns that pair into one click on whatever lies there.
        for (const auto buttons : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where.toFloat(), buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Shared keys for the windowed tests; Shift+Tab is built where it is used.
    const juce::KeyPress tabKey (juce::KeyPress::tabKey), returnKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);

    // A bar on a fresh processor whose menu and confirm window are captured instead of shown.
    class PresetBrowserTest : public ::testing::Test
    {
    protected:
        // Deleting the folder first means saved presets from an earlier run cannot show up in the
        // user listing.
        void SetUp() override
        {
            PresetManager::getPresetFolder().deleteRecursively();
            browser = std::make_unique<quarrow::PresetBrowser> (processor);
            browser->setBounds (0, 0, 300, 36);
            // Must happen before the confirm hook is replaced a few lines below, or the bar's own
            // question window would be lost.
            shownQuestion = browser->confirm;
            // Counts each menu and keeps the menu and its result callback. The test then plays the
            // user by calling menuCallback with an item id.
            browser->showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
            {
                ++menusShown;
                shownMenu = menu;
                menuCallback = std::move (onResult);
            };
            // Keeps every question asked, but only the newest answer callback.
            browser->confirm = [this] (const juce::String& question, std::function<void (bool)> onChoice)
            {
                questions.add (question);
                confirmCallback = std::move (onChoice);
            };
            browser->inform = [this] (const juce::String& message)
            { messages.add (message); };
        }

        void TearDown() override { PresetManager::getPresetFolder().deleteRecursively(); }

        // Returns the path the manager uses for that name even when saving fails. The failure is
        // only recorded, so the test goes on.
        juce::File saveUserPreset (const juce::String& name)
        {
            EXPECT_TRUE (manager().savePreset (name, "User", {}));
            return PresetManager::presetFileFor (name);
        }

        PresetManager& manager() { return processor.presetManager; }

        // Declared before browser, so the processor is built first and destroyed after the bar
        // that refers to it.
        VelloranAudioProcessor processor;
        std::unique_ptr<quarrow::PresetBrowser> browser;
        int menusShown = 0;
        juce::PopupMenu shownMenu;
        std::function<void (int)> menuCallback;
        juce::StringArray questions;
        std::function<void (bool)> confirmCallback;
        juce::StringArray messages;

        // The bar's own question window, which the captured confirm stands in for.
        quarrow::PresetBrowser::ConfirmFunction shownQuestion;
    };

    // The number of built-in presets, so expectations follow the factory list instead of a fixed
    // count.
    int factoryCount() { return (int) getFactoryPresets().size(); }
} // namespace

// In the 300-pixel bar, x below 40 steps back (3 → 2) and x above width − 40 (260) steps forward
// (3 → 4). Everything from 40 through 260 opens the menu and leaves the preset alone.
TEST_F (PresetBrowserTest, ClickZonesStepBackOpenTheMenuOrStepForward)
{
    const int width = browser->getWidth();
    struct Case
    {
        int x;
        int expectedIndex; // -1: the menu opens and the preset stays
    };

    const Case cases[] = { { 0, 2 }, { 39, 2 }, { 40, -1 }, { 150, -1 }, { width - 40, -1 }, { width - 39, 4 }, { width - 1, 4 } };

    for (const auto& c : cases)
    {
        // Reloaded on each pass because a step in the previous case changed the current preset.
        manager().loadFactoryPreset (3);
        const auto menusBefore = menusShown;
        browser->mouseDown (pressAt (*browser, c.x, 10));
        EXPECT_EQ (manager().getCurrentIndex(), c.expectedIndex < 0 ? 3 : c.expectedIndex) << "x " << c.x;
        EXPECT_EQ (menusShown - menusBefore, c.expectedIndex < 0 ? 1 : 0) << "x " << c.x;
    }

    // In a bar narrower than 80 pixels the zones overlap and the previous step wins.
    browser->setSize (60, 36);
    // At width 60, x = 30 lies both below 40 and above 60 − 40 = 20, and the result is index 2, so
    // the previous zone takes the click.
    manager().loadFactoryPreset (3);
    browser->mouseDown (pressAt (*browser, 30, 10));
    EXPECT_EQ (manager().getCurrentIndex(), 2);
}

TEST_F (PresetBrowserTest, StepsWrapAtBothEndsAndStepBackFromTheLastFactoryPresetAfterAUserPreset)
{
    // x = 10 falls inside the previous zone, and width − 10 inside the next zone, whatever the
    // width.
    const auto clickPrevious = [this]
    { browser->mouseDown (pressAt (*browser, 10, 10)); };
    const auto clickNext = [this]
    { browser->mouseDown (pressAt (*browser, browser->getWidth() - 10, 10)); };

    manager().loadFactoryPreset (0);
    clickPrevious();
    EXPECT_EQ (manager().getCurrentIndex(), factoryCount() - 1);
    clickNext();
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_TRUE (manager().isCurrentFactoryPreset());

    // A user preset loaded after factory preset 6 steps back to factory 5. The step counts from
    // the factory preset that was current before the user one.
    manager().loadFactoryPreset (6);
    ASSERT_TRUE (manager().loadPresetFile (saveUserPreset ("Mine")));
    clickPrevious();
    EXPECT_TRUE (manager().isCurrentFactoryPreset());
    EXPECT_EQ (manager().getCurrentIndex(), 5);
    EXPECT_EQ (manager().getCurrentName(), getFactoryPresets()[5].name);
}

TEST_F (PresetBrowserTest, MenuListsPresetsWithTicksForTheCurrentOne)
{
    // "bright" is lowercase on purpose. A case-sensitive sort would put it after "Cinders", while
    // the expected order puts it between the other two.
    const auto ashes = saveUserPreset ("Ashes");
    saveUserPreset ("bright");
    saveUserPreset ("Cinders");

    // Runs once with a factory preset current and once with a user preset current, so the ticks
    // and the delete item's enabled state are checked both ways.
    for (const auto userCurrent : { false, true })
    {
        if (userCurrent)
            ASSERT_TRUE (manager().loadPresetFile (PresetManager::presetFileFor ("bright")));
        else
            manager().loadFactoryPreset (4);

        const auto menu = browser->buildPresetMenu();
        const auto top = itemsOf (menu);
        // Five top entries: Factory, User, an entry at index 2 left unchecked, save (id 1) and
        // delete (id 2). Delete is enabled only while a user preset is current.
        ASSERT_EQ (top.size(), 5u);
        EXPECT_EQ (top[0].text, "Factory");
        EXPECT_EQ (top[1].text, "User");
        EXPECT_EQ (top[3].id, 1);
        EXPECT_EQ (top[3].text, "Save current as user preset");
        EXPECT_TRUE (top[3].enabled);
        EXPECT_EQ (top[4].id, 2);
        EXPECT_EQ (top[4].text, "Delete current user preset");
        EXPECT_EQ (top[4].enabled, userCurrent);

        const auto factory = itemsOf (*subMenuOf (menu, "Factory"));
        ASSERT_EQ ((int) factory.size(), factoryCount());

        for (int i = 0; i < factoryCount(); ++i)
        {
            // Factory items carry 1000 plus their position in the factory list.
            EXPECT_EQ (factory[(size_t) i].id, 1000 + i);
            EXPECT_EQ (factory[(size_t) i].text, getFactoryPresets()[(size_t) i].name);
            EXPECT_TRUE (factory[(size_t) i].enabled);
            EXPECT_EQ (factory[(size_t) i].ticked, ! userCurrent && i == 4);
        }

        const auto user = itemsOf (*subMenuOf (menu, "User"));
        ASSERT_EQ (user.size(), 3u);
        const char* names[] = { "Ashes", "bright", "Cinders" }; // by name, ignoring case

        for (int i = 0; i < 3; ++i)
        {
            // User items carry 2000 plus their position in the sorted listing, not in folder
            // order.
            EXPECT_EQ (user[(size_t) i].id, 2000 + i);
            EXPECT_EQ (user[(size_t) i].text, names[i]);
            EXPECT_TRUE (user[(size_t) i].enabled);
            EXPECT_EQ (user[(size_t) i].ticked, userCurrent && i == 1);
        }
    }

    // The bar keeps the files it listed in menu order, and Ashes sorts first.
    EXPECT_EQ (browser->listedUserFiles.getFirst(), ashes);
}

TEST_F (PresetBrowserTest, EmptyUserFolderShowsOneDisabledPlaceholder)
{
    // With no user files, the User submenu holds one disabled item with id 3, which loads nothing.
    const auto user = itemsOf (*subMenuOf (browser->buildPresetMenu(), "User"));
    ASSERT_EQ (user.size(), 1u);
    EXPECT_EQ (user[0].id, 3);
    EXPECT_EQ (user[0].text, "No user presets");
    EXPECT_FALSE (user[0].enabled);
    EXPECT_FALSE (user[0].ticked);
}

TEST_F (PresetBrowserTest, MenuResultsActOnTheItemsTheMenuShowed)
{
    saveUserPreset ("Bravo");
    const auto charlie = saveUserPreset ("Charlie");
    manager().loadFactoryPreset (2);
    // The menu opens with Bravo as 2000 and Charlie as 2001.
    browser->showPresetMenu();
    ASSERT_TRUE (menuCallback != nullptr);

    // A file sorted before the others appears while the menu is open, and another menu is built
    // meanwhile: the item still loads the file it showed.
    saveUserPreset ("Alpha");
    browser->buildPresetMenu();
    menuCallback (2001);
    EXPECT_FALSE (manager().isCurrentFactoryPreset());
    EXPECT_EQ (manager().getCurrentUserPresetFile(), charlie);

    // The same callback can be used again, here with factory item 7.
    menuCallback (1007);
    EXPECT_TRUE (manager().isCurrentFactoryPreset());
    EXPECT_EQ (manager().getCurrentIndex(), 7);

    // A file removed while the menu was open loads nothing, and the user is told.
    ASSERT_TRUE (charlie.deleteFile());
    EXPECT_TRUE (messages.isEmpty());
    menuCallback (2001);
    EXPECT_TRUE (manager().isCurrentFactoryPreset());
    EXPECT_EQ (manager().getCurrentIndex(), 7);
    EXPECT_EQ (messages, juce::StringArray ("The preset could not be loaded: the file is no longer there."));

    // Dismissal, ids no item carries and indices past the listing change nothing.
    for (const auto result : { 0, -1, 3, 999, 2002, 2998, 2999, 3000, 100000 })
    {
        menuCallback (result);
        EXPECT_TRUE (manager().isCurrentFactoryPreset()) << result;
        EXPECT_EQ (manager().getCurrentIndex(), 7) << result;
    }

    // Alpha and Bravo remain. The save item (id 1) then writes "<factory name> User" without
    // asking or reporting anything.
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 2);
    menuCallback (1);
    EXPECT_TRUE (PresetManager::presetFileFor (getFactoryPresets()[7].name + " User").existsAsFile());
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (messages.size(), 1);
}

TEST_F (PresetBrowserTest, EveryUserPresetCanBeChosenHoweverManyThereAre)
{
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // 1005 user presets push user ids from 2000 up to 3004, past 3000, where the previous test
    // found no item.
    constexpr int count = 1005;

    for (int i = 0; i < count; ++i)
    {
        // Zero-padding to four digits makes name order match number order, so item i is P followed
        // by i, for example P0998.
        const auto name = "P" + juce::String (i).paddedLeft ('0', 4);
        ASSERT_TRUE (folder.getChildFile (name + ".vlpreset").replaceWithText ("<VelloranPreset presetName=\"" + name + "\"/>"));
    }

    manager().loadFactoryPreset (3);
    browser->showPresetMenu();
    ASSERT_TRUE (menuCallback != nullptr);

    // No id is carried by two items, across the factory list, the user list and the actions.
    std::set<int> ids;
    int items = 0;
    // Passing true walks into the submenus as well. Submenu headers and separators are skipped, so
    // only entries that can be chosen are counted.
    for (juce::PopupMenu::MenuItemIterator it (shownMenu, true); it.next();)
    {
        if (it.getItem().subMenu == nullptr && ! it.getItem().isSeparator)
        {
            ids.insert (it.getItem().itemID);
            ++items;
        }
    }
    EXPECT_EQ ((int) ids.size(), items);
    // The actions add exactly save and delete. The placeholder is absent because the folder has
    // files.
    EXPECT_EQ (items, factoryCount() + count + 2);

    const auto user = itemsOf (*subMenuOf (shownMenu, "User"));
    ASSERT_EQ ((int) user.size(), count);
    EXPECT_EQ (user[0].id, 2000);

    // 998 and 999 give ids 2998 and 2999, and 1004 gives 3004. Each of these must load the file
    // listed at that position.
    for (const auto index : { 998, 999, count - 1 })
    {
        SCOPED_TRACE (index);
        manager().loadFactoryPreset (3);
        menuCallback (user[(size_t) index].id);
        EXPECT_FALSE (manager().isCurrentFactoryPreset());
        EXPECT_EQ (manager().getCurrentName(), "P" + juce::String (index).paddedLeft ('0', 4));
        EXPECT_EQ (manager().getCurrentUserPresetFile(), folder.getChildFile (user[(size_t) index].text + ".vlpreset"));
    }
}

TEST_F (PresetBrowserTest, MenuLeavesOutFilesWhoseNamesAreNotUtf8)
{
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const FolderRemovedByBytes removed (folder);

    // Three files whose names are not valid UTF-8, one of them without the preset extension, all
    // written by raw bytes.
    for (const auto& name : { std::string ("Caf\xE9.vlpreset"), "\x80" + std::string (200, 'A') + ".vlpreset", std::string ("abc\xE9") })
        ASSERT_TRUE (writeByteNamedFile (folder, name, "<VelloranPreset presetName=\"Strange\"/>"));
    const auto good = saveUserPreset ("Good");
    manager().loadFactoryPreset (1);

    browser->showPresetMenu();
    ASSERT_TRUE (menuCallback != nullptr);
    const auto user = itemsOf (*subMenuOf (shownMenu, "User"));
    ASSERT_EQ (user.size(), 1u);
    EXPECT_EQ (user[0].text, "Good");

    // The skipped files take no position, so the only item's id loads Good and not one of them.
    menuCallback (user[0].id);
    EXPECT_EQ (manager().getCurrentUserPresetFile(), good);
    EXPECT_EQ (manager().getCurrentName(), "Good");
}

TEST_F (PresetBrowserTest, DeletingAsksFirstAndOnlyDeleteDeletesTheFileItAskedAbout)
{
    const auto ember = saveUserPreset ("Ember");
    const auto other = saveUserPreset ("Other");
    ASSERT_TRUE (manager().loadPresetFile (ember));

    // Id 2 is the delete action. It only asks, and keeps the answer callback for later.
    browser->handlePresetMenuResult (2);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], "Delete the user preset \"Ember\"?");
    EXPECT_TRUE (ember.existsAsFile()); // asking deletes nothing

    confirmCallback (false);
    EXPECT_TRUE (ember.existsAsFile());

    browser->handlePresetMenuResult (2);
    // Confirming deletes the file, and a factory preset becomes current again.
    confirmCallback (true);
    EXPECT_FALSE (ember.existsAsFile());
    EXPECT_TRUE (manager().isCurrentFactoryPreset());

    // The answer applies to the preset it named: another one loaded meanwhile stays.
    ASSERT_TRUE (manager().loadPresetFile (other));
    browser->handlePresetMenuResult (2);
    // The current preset changes twice before the answer comes, and the test expects that neither
    // Other nor Third is deleted.
    manager().loadFactoryPreset (1);
    ASSERT_TRUE (manager().loadPresetFile (saveUserPreset ("Third")));
    confirmCallback (true);
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (PresetManager::presetFileFor ("Third").existsAsFile());

    // With a factory preset current there is nothing to delete and nothing to ask.
    manager().loadFactoryPreset (0);
    questions.clear();
    browser->handlePresetMenuResult (2);
    EXPECT_TRUE (questions.isEmpty());
}

// Opens the real question window, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST_F (PresetBrowserTest, TheQuestionsReturnDeletesOnlyOnceTabHasMovedTheFocusToDelete)
{
    // Skips the test when no display is available, since the real alert window needs one.
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("the question needs a display");

    // The bar's own question, its answers recorded on their way to the delete flow.
    std::vector<bool> answers;
    // Wraps the bar's own question so each answer is recorded and then passed on unchanged to the
    // delete flow.
    browser->confirm = [this, &answers] (const juce::String& question, std::function<void (bool)> onChoice)
    {
        const auto recorded = [&answers, onChoice = std::move (onChoice)] (bool confirmed)
        {
            answers.push_back (confirmed);
            onChoice (confirmed);
        };
        shownQuestion (question, recorded);
    };
    // Putting the bar on the desktop gives it a peer of its own.
    browser->addToDesktop (0);
    browser->setVisible (true);

    using Step = std::function<void (juce::AlertWindow&)>;
    const auto key = [] (juce::KeyPress k) -> Step
    {
        return [k] (auto& window)
        { press (window, k); };
    };
    // The button's bounds are in window coordinates, and their centre is where the click lands.
    const auto clickOn = [] (const char* text) -> Step
    {
        return [text] (auto& window)
        { click (window, buttonOf (window, text)->getBounds().getCentre()); };
    };
    const Step tab = key (tabKey), enter = key (returnKey), escape = key (escapeKey);
    const Step shiftTab = key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    // Clears any keyboard focus first, so a click on the window's body at (12, 12) decides what
    // gets focus.
    const Step clickOnTheBodyFromElsewhere = [] (auto& window)
    {
        juce::Component::unfocusAllComponents();
        click (window, { 12, 12 });
    };
    // Acts as if the window lost the system focus and then got it back.
    const Step focusLeavesAndComesBack = [] (auto& window)
    {
        window.getPeer()->handleFocusLoss();
        window.getPeer()->grabFocus();
        window.getPeer()->handleFocusGain();
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool deletes;
    };
    // Cancel starts focused, so Return on its own keeps the file. One Tab, or one Shift+Tab,
    // reaches Delete, and a second Tab comes back to Cancel. Escape never deletes, and the focus
    // leaving and coming back is expected to leave Return on Cancel even after a Tab.
    const Case cases[] = {
        { "Return", { enter }, false },
        { "Escape", { escape }, false },
        { "a click on Cancel", { clickOn ("Cancel") }, false },
        { "a click on Delete", { clickOn ("Delete") }, true },
        { "Tab, Return", { tab, enter }, true },
        { "Shift+Tab, Return", { shiftTab, enter }, true },
        { "Tab, Tab, Return", { tab, tab, enter }, false },
        { "Tab, Escape", { tab, escape }, false },
        { "a click on the body, Return", { clickOnTheBodyFromElsewhere, enter }, false },
        { "focus away and back, Return", { focusLeavesAndComesBack, enter }, false },
        { "Tab, focus away and back, Return", { tab, focusLeavesAndComesBack, enter }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Saved again for each case, because the cases that delete remove the file.
        const auto ember = saveUserPreset ("Ember");
        ASSERT_TRUE (manager().loadPresetFile (ember));
        answers.clear();

        browser->askToDeleteCurrentUserPreset();
        // The SafePointer turns null once the window is deleted, and the wait below relies on
        // that.
        juce::Component::SafePointer<juce::AlertWindow> window (openWindow());
        ASSERT_NE (window, nullptr);
        ASSERT_NE (buttonOf (*window, "Cancel"), nullptr);
        // The first checks confirm that Cancel holds the focus before any step runs.
        EXPECT_TRUE (buttonOf (*window, "Cancel")->hasKeyboardFocus (false));

        for (const auto& step : c.steps)
            step (*window);

        // The question closes with one answer, which alone decides the file's fate.
        ASSERT_TRUE (runMessagesUntil ([&]
            { return window == nullptr && ! answers.empty(); }));
        // Exactly one answer, matching what the case expects.
        EXPECT_EQ (answers, std::vector<bool> { c.deletes });
        EXPECT_EQ (ember.existsAsFile(), ! c.deletes);
    }
}

// Opens the real question window, so it is one of the windowed tests (tests/CMakeLists.txt).
TEST_F (PresetBrowserTest, TheQuestionRingsTheFocusedButtonInBothThemes)
{
    BRIMVALE_SKIP_WITHOUT_DISPLAY ("the question needs a display");

    // Both themes are drawn from this skin set through the look and feel set on the bar.
    SkinSet skins;
    quarrow::EditorLookAndFeel look;
    browser->setLookAndFeel (&look);
    // Uses the bar's real question window instead of the capture installed in SetUp.
    browser->confirm = shownQuestion;
    browser->addToDesktop (0);
    browser->setVisible (true);
    ASSERT_TRUE (manager().loadPresetFile (saveUserPreset ("Ember")));

    for (const auto theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        skins.setTheme (theme);
        look.setTheme (skins);
        // Reads the ring colour from the look and feel after each theme change, so the check
        // follows whichever theme is set.
        const auto ring = look.findColour (quarrow::EditorLookAndFeel::focusRingColourId);

        browser->askToDeleteCurrentUserPreset();
        juce::Component::SafePointer<juce::AlertWindow> window (openWindow());
        ASSERT_NE (window, nullptr);

        // The pixels of a button, as the window paints it, that are near the ring's colour. No
        // other colour of the palette, nor a blend of two, comes near it.
        const auto ringPixels = [&window, ring] (const char* text)
        {
            // Starts from a transparent image and paints the window into it at its own size.
            juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
            juce::Graphics g (image);
            window->paintEntireComponent (g, false);

            const auto bounds = buttonOf (*window, text)->getBounds();
            auto count = 0;

            for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
                for (int x = bounds.getX(); x < bounds.getRight(); ++x)
                    if (const auto c = image.getPixelAt (x, y); std::abs (c.getRed() - ring.getRed()) + std::abs (c.getGreen() - ring.getGreen()) + std::abs (c.getBlue() - ring.getBlue()) <= 30)
                        ++count;

            return count;
        };

        // Cancel first, then Delete after a Tab: the focused one ringed all round, the other not
        // at all.
        for (const auto& [focused, other] : { std::pair ("Cancel", "Delete"), std::pair ("Delete", "Cancel") })
        {
            SCOPED_TRACE (focused);
            const auto* button = buttonOf (*window, focused);
            ASSERT_NE (button, nullptr);
            EXPECT_TRUE (button->hasKeyboardFocus (false));
            // Needs at least as many ring pixels as the button's perimeter. An 80 by 24 button,
            // for example, needs 2 × (80 + 24) = 208.
            EXPECT_GE (ringPixels (focused), 2 * (button->getWidth() + button->getHeight()));
            EXPECT_EQ (ringPixels (other), 0);
            press (*window, tabKey);
        }

        // Closes the question before the next theme opens a new one.
        press (*window, escapeKey);
        ASSERT_TRUE (runMessagesUntil ([&window]
            { return window == nullptr; }));
    }

    // The look and feel is a local of this test, while the bar lives in the fixture, so it is
    // detached first. JUCE asserts when a look and feel is deleted while still in use.
    browser->setLookAndFeel (nullptr);
}

TEST_F (PresetBrowserTest, NamesAreLaidOutOnOneLineCutAfterTheirFirst200Characters)
{
    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    const auto repeated = [] (const char* piece, int count)
    { return juce::String::repeatedString (juce::String::fromUTF8 (piece), count); };

    // Limits count characters, not bytes, so two-byte and four-byte UTF-8 characters are also cut
    // after 200. The name of 199 a's plus " and more" would keep a trailing space at 200, yet it
    // shows 199 a's and an ellipsis. In the last case CR and LF become two spaces, and the tab and
    // the control byte become one space each.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Tape Grief", "Tape Grief" },
        { "", "" },
        { repeated ("a", 200), repeated ("a", 200) },
        { repeated ("a", 201), repeated ("a", 200) + ellipsis },
        { repeated ("\xc3\xa9", 300), repeated ("\xc3\xa9", 200) + ellipsis },
        { repeated ("\xf0\x9f\x8e\xb8", 201), repeated ("\xf0\x9f\x8e\xb8", 200) + ellipsis },
        { repeated ("a", 199) + " and more", repeated ("a", 199) + ellipsis },
        { "Line one\r\nLine two\ttab\x01", "Line one  Line two tab " },
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ (quarrow::shownPresetName (name), shown) << name.substring (0, 40);

    // A name that fills most of the largest preset file read loads whole; the question about it
    // holds the cut name, where JUCE's alert window would take minutes to lay out the whole one.
    const auto folder = PresetManager::getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The name is 2^20 − 64 = 1,048,512 characters long.
    const auto name = repeated ("x", (1 << 20) - 64);
    ASSERT_TRUE (folder.getChildFile ("Long.vlpreset").replaceWithText ("<VelloranPreset presetName=\"" + name + "\"/>"));

    // A file name of 240 characters, near the file system's limit, is cut in the menu too.
    ASSERT_TRUE (writeByteNamedFile (folder, std::string (240, 'f') + ".vlpreset", "<VelloranPreset presetName=\"f\"/>"));

    const auto userItems = itemsOf (*subMenuOf (browser->buildPresetMenu(), "User"));
    ASSERT_EQ (userItems.size(), 2u);
    EXPECT_EQ (userItems[0].text, repeated ("f", 200) + ellipsis);
    EXPECT_EQ (userItems[1].text, "Long");

    // firstUserItemId + 1 is the second listed item, "Long", and its name loads in full.
    browser->handlePresetMenuResult (quarrow::PresetBrowser::firstUserItemId + 1);
    EXPECT_EQ (manager().getCurrentName(), name);

    // The bar draws the cut name: in a bar wide enough for it, its text spans just that.
    const auto shown = repeated ("x", 200) + ellipsis;
    // Finds the leftmost and rightmost opaque bright pixels between the arrow areas. That span
    // must match the measured width of the cut name within 5 %.
    const auto image = paintWidget (*browser, 3000, 36);
    auto left = image.getWidth(), right = -1;
    for (int y = 4; y < 32; ++y)
        for (int x = 48; x < 2952; ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && image.getPixelAt (x, y).getBrightness() > 0.5f)
                left = juce::jmin (left, x), right = juce::jmax (right, x);
    const auto shownWidth = compat::makeFont (12.0f, true).getStringWidthFloat (shown);
    EXPECT_NEAR ((float) (right - left + 1), shownWidth, 0.05f * shownWidth);

    // The question holds a beginning of the name short enough for no word of it to run past the
    // line of its window.
    browser->handlePresetMenuResult (quarrow::PresetBrowser::deleteItemId);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].startsWith ("Delete the user preset \"xxxxxxxxxx")) << questions[0];
    EXPECT_TRUE (questions[0].endsWith ("x" + ellipsis + "\"?")) << questions[0];
    EXPECT_LT (questions[0].length(), 100);
}

TEST_F (PresetBrowserTest, CallbacksOutlivingTheBarTouchNothing)
{
    const auto ember = saveUserPreset ("Ember");
    ASSERT_TRUE (manager().loadPresetFile (ember));
    browser->showPresetMenu();
    // Opens both a menu and a question, so both callbacks are held before the bar goes away.
    browser->handlePresetMenuResult (2);
    ASSERT_TRUE (menuCallback != nullptr && confirmCallback != nullptr);

    browser.reset();
    // Save, factory item 0 and a delete answer are all sent after the bar is destroyed. The test
    // expects none of them to change the presets.
    menuCallback (1);
    menuCallback (1000);
    confirmCallback (true);

    EXPECT_TRUE (ember.existsAsFile());
    EXPECT_EQ (manager().getCurrentUserPresetFile(), ember);
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 1);
}

TEST_F (PresetBrowserTest, PaintsTheNameAndChevronsInsideTheBoxesOnly)
{
    SkinSet skins;
    manager().loadFactoryPreset (1);

    struct Case
    {
        int theme; // -1: no skin set
        juce::Colour text, box;
    };

    // With no skin the bar uses white text. Theme 0 keeps the same dark box, and theme 1 uses a
    // light box with dark text.
    const Case cases[] = {
        { -1, juce::Colours::white, juce::Colour ((juce::uint8) 13, 10, 8, (juce::uint8) 245) },
        { 0, juce::Colour (229, 212, 184), juce::Colour ((juce::uint8) 13, 10, 8, (juce::uint8) 245) },
        { 1, juce::Colour (45, 36, 30), juce::Colour ((juce::uint8) 238, 230, 218, (juce::uint8) 245) },
    };

    for (const auto& c : cases)
    {
        if (c.theme >= 0)
            skins.setTheme (c.theme);

        browser->setSkin (c.theme >= 0 ? &skins : nullptr);
        const auto painted = paintRecorded (*browser);
        const auto& image = painted.image;

        // Sample points inside the previous box (5, 8), the name box (60, 30) and the next box
        // (295, 8).
        EXPECT_TRUE (nearlyEqual (image.getPixelAt (5, 8), c.box)) << c.theme;
        EXPECT_TRUE (nearlyEqual (image.getPixelAt (60, 30), c.box)) << c.theme;
        EXPECT_TRUE (nearlyEqual (image.getPixelAt (295, 8), c.box)) << c.theme;

        // The artwork shows through around and between the boxes.
        for (const auto& [x, y] : { std::pair { 150, 1 }, std::pair { 41, 18 }, std::pair { 258, 18 }, std::pair { 299, 18 }, std::pair { 150, 34 } })
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << c.theme << " " << x << "," << y;

        // Two chevrons in the text colour at alpha 235, one in each arrow box.
        const auto chevrons = painted.fillsInColour (c.text);
        auto inPrevious = 0, inNext = 0, opaqueText = 0;

        for (const auto& fill : chevrons)
        {
            if (fill.colour.getAlpha() == 235)
            {
                inPrevious += browser->previousBox().contains (fill.bounds.getCentre()) ? 1 : 0;
                inNext += browser->nextBox().contains (fill.bounds.getCentre()) ? 1 : 0;
            }
        }

        // Counts name-area pixels that match the text colour exactly, including alpha, so at least
        // part of the name is drawn fully opaque.
        for (int y = 4; y < 32; ++y)
            for (int x = 48; x < 252; ++x)
                opaqueText += image.getPixelAt (x, y) == c.text ? 1 : 0;

        EXPECT_EQ (inPrevious, 1) << c.theme;
        EXPECT_EQ (inNext, 1) << c.theme;
        EXPECT_GT (opaqueText, 20) << c.theme;
    }
}

TEST_F (PresetBrowserTest, NarrowAndLowBarsShrinkTheirBoxesWithoutFailing)
{
    SkinSet skins;
    browser->setSkin (&skins);
    manager().loadFactoryPreset (0);
    const auto textColour = skins.textColour();

    const auto nameDrawn = [&] (int width, int height)
    {
        browser->setSize (width, height);
        const auto image = paintRecorded (*browser).image;
        auto count = 0;

        // Counts opaque pixels with red above 100 between the 44-pixel arrow areas. The lower
        // bound stays at 44 so narrow widths give an empty range.
        for (int y = 0; y < height; ++y)
            for (int x = 44; x < juce::jmax (44, width - 44); ++x)
                count += image.getPixelAt (x, y).getAlpha() != 0 && image.getPixelAt (x, y).getRed() > 100 ? 1 : 0;

        return count > 0;
    };

    EXPECT_TRUE (nameDrawn (200, 36));
    EXPECT_FALSE (nameDrawn (96, 36)); // the text rectangle has no width left
    // At width 88 the name box has no width left, while the arrow box keeps its full 36 pixels.
    EXPECT_FALSE (nameDrawn (88, 36));
    EXPECT_EQ (browser->nameBox().getWidth(), 0.0f);
    EXPECT_EQ (browser->previousBox().getWidth(), 36.0f);

    // At 6 pixels high the arrow boxes shrink to no height. Painting must still produce an image
    // and still record the chevron fills.
    browser->setSize (300, 6);
    EXPECT_EQ (browser->previousBox().getHeight(), 0.0f);
    const auto low = paintRecorded (*browser);
    EXPECT_TRUE (low.image.isValid());
    EXPECT_FALSE (low.fillsInColour (textColour).empty()); // chevrons shrink to a point, still drawn
}
