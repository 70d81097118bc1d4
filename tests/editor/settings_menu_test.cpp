/*
 * Tests the settings popup menu: the rows that settings_menu::build lays out, which action or link
 * settings_menu::handleResult runs for each menu result, how the visual-effects item switches back
 * and forth, and that toggleThemeParameter flips the theme as one host gesture. describeItems
 * turns a menu into text rows, so a whole layout can be compared as one string array. ActionLog
 * hands out callbacks that record their calls by name, and a LinkRecorder created for each case
 * collects the links that were opened.
 */
#include "core/processor.h"
#include "editor/deployment.h"
#include "editor/settings_menu.h"
#include "link_recorder.h"

#include <gtest/gtest.h>

namespace
{
    // Turns a menu into one string per row: "---" for a separator, "[text]" for a section header,
    // and otherwise the item ID and text, with " (disabled)" and " (ticked)" added when they
    // apply. For example, an enabled, ticked item 14 reads "14 Disable visual effects (ticked)".
    juce::StringArray describeItems (const juce::PopupMenu& menu)
    {
        juce::StringArray rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                rows.add ("---");
            else if (item.isSectionHeader)
                rows.add ("[" + item.text + "]");
            else
                rows.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (disabled)")
                    + (item.isTicked ? " (ticked)" : ""));
        }
        return rows;
    }

    struct ActionLog
    {
        juce::StringArray calls;
        bool visuals = true;

        // Builds the Actions in the order theme, tutorial, about, visual-effects getter,
        // visual-effects setter, and leaves the last member empty. Every callback captures this,
        // so the returned Actions must not outlive the log.
        settings_menu::Actions actions()
        {
            return { [this]
                { calls.add ("theme"); },
                [this]
                { calls.add ("tutorial"); },
                [this]
                { calls.add ("about"); },
                [this]
                { return visuals; },
                [this] (bool on)
                {
                    // Records which way the switch went and stores it, so the next getter call,
                    // and any menu built from log.visuals, sees the new state.
                    calls.add (on ? "visuals on" : "visuals off");
                    visuals = on;
                },
                {} };
        }
    };
} // namespace

TEST (SettingsMenuTest, ItemsSectionsAndSeparatorsInOrderWithTheTickFollowingTheSwitch)
{
    // Item 14 comes before item 13 even though its ID is higher, so the comparison checks the
    // order of the rows and not only which rows are present.
    const juce::StringArray withVisualsOn {
        "[Look]",
        "1 Toggle theme (dark / light)",
        "---",
        "[Help]",
        "10 Quick tutorial",
        "11 Open manual (browser)",
        "12 Contact support",
        "---",
        "14 Disable visual effects",
        "13 About Brimvale",
    };
    EXPECT_EQ (describeItems (settings_menu::build (true)), withVisualsOn);

    // Index 8 is the visual-effects row. Turning visuals off only adds its tick and leaves every
    // other row unchanged.
    auto withVisualsOff = withVisualsOn;
    withVisualsOff.set (8, "14 Disable visual effects (ticked)");
    EXPECT_EQ (describeItems (settings_menu::build (false)), withVisualsOff);
}

TEST (SettingsMenuTest, EachResultRunsItsOwnActionOrOpensItsLink)
{
    struct Case
    {
        int result;
        juce::StringArray calls;
        juce::StringArray links;
    };
    // Results 1 and 10 to 14 each lead to exactly one call or one link. Result 14 calls the setter
    // with false because the log starts with visuals on. Results 0 and -1 and the unused IDs 2, 15
    // and 99 must do nothing.
    const Case cases[] = {
        { 1, { "theme" }, {} },
        { 10, { "tutorial" }, {} },
        { 11, {}, { deployment::manualPage } },
        { 12, {}, { deployment::supportMailLink() } },
        { 13, { "about" }, {} },
        { 14, { "visuals off" }, {} },
        { 0, {}, {} },
        { -1, {}, {} },
        { 2, {}, {} },
        { 15, {}, {} },
        { 99, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        // A fresh recorder and log for each case keep the calls and links of earlier cases out of
        // this case's comparison.
        LinkRecorder recorder;
        ActionLog log;
        settings_menu::handleResult (c.result, log.actions());
        EXPECT_EQ (log.calls, c.calls);
        EXPECT_EQ (recorder.opened, c.links);
    }
}

TEST (SettingsMenuTest, VisualEffectsItemSwitchesBackAndForthAndEmptyActionsAreSkipped)
{
    ActionLog log;
    settings_menu::handleResult (settings_menu::visualEffects, log.actions());
    EXPECT_FALSE (log.visuals);
    EXPECT_TRUE (describeItems (settings_menu::build (log.visuals)).contains ("14 Disable visual effects (ticked)"));
    settings_menu::handleResult (settings_menu::visualEffects, log.actions());
    EXPECT_TRUE (log.visuals);
    EXPECT_EQ (log.calls, juce::StringArray ("visuals off", "visuals on"));

    // An empty Actions is passed for the IDs that would call a callback, so the test passes as
    // long as these calls return without running anything.
    for (const auto id : { 1, 10, 13, 14 })
        settings_menu::handleResult (id, {});
}

TEST (SettingsMenuTest, ThemeSwitchFlipsDarkAndLightAsOneGestureEach)
{
    struct Recorder : juce::AudioProcessorListener
    {
        int begun = 0, ended = 0, changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    } recorder;

    // The theme parameter starts at 0. Each toggle must send one gesture begin, one value change
    // and one gesture end, so two toggles give two of each.
    VelloranAudioProcessor processor;
    auto& tree = processor.parameterTree;
    processor.addListener (&recorder);

    ASSERT_EQ (getParameterValue (tree, "theme"), 0.0f);
    settings_menu::toggleThemeParameter (tree);
    EXPECT_EQ (getParameterValue (tree, "theme"), 1.0f);
    settings_menu::toggleThemeParameter (tree);
    EXPECT_EQ (getParameterValue (tree, "theme"), 0.0f);
    EXPECT_EQ (recorder.begun, 2);
    EXPECT_EQ (recorder.ended, 2);
    EXPECT_EQ (recorder.changes, 2);

    processor.removeListener (&recorder);
}
