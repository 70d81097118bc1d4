#pragma once

#include "editor/editor_look_and_feel.h"
#include "editor/skin_set.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelloranAudioProcessor;
enum class PresetFailure;

namespace quarrow
{
    // A preset's name as the bar, its menu and its questions lay it out: on one line, cut after
    // its first maximumShownNameLength characters and ended with an ellipsis. A preset file may
    // hold a name of a million characters, and JUCE lays a message out in time that grows with
    // the square of its length; the name itself, its file and what is saved are left whole.
    constexpr int maximumShownNameLength = 200;
    juce::String shownPresetName (const juce::String& name, int maximumLength = maximumShownNameLength);

    // The question the delete flow asks about a preset: its shown name, cut shorter where needed,
    // so that the whole question shows in the alert window the look lays out for it and that
    // window fits inside a window of the given width (with 12 pixels to spare on either side).
    juce::String deleteQuestion (const juce::String& name, juce::LookAndFeel& look, int windowWidth);

    // What the user is told when a save or a load of a user preset did not happen.
    juce::String saveFailureMessage (PresetFailure failure);
    juce::String loadFailureMessage (PresetFailure failure);

    // The preset bar: the current preset's name between a previous and a next box. A click on the
    // left box steps to the previous factory preset, on the right box to the next one, and anywhere
    // between opens the preset menu. It keeps no preset state of its own: it reads the processor's
    // preset manager on every paint and acts only through it.
    class PresetBrowser : public juce::Component
    {
    public:
        // Menu item ids. User items run from firstUserItemId upwards with no last id, so every
        // listed file can be chosen however many there are; nothing else takes an id from there.
        enum MenuIds
        {
            saveItemId = 1,
            deleteItemId = 2,
            noUserPresetsItemId = 3,
            firstFactoryItemId = 1000,
            firstUserItemId = 2000
        };

        // Asks the user a yes/no question without blocking and later calls back with true for
        // "Delete", false for anything else. The default shows an asynchronous alert window;
        // tests put their own in its place.
        using ConfirmFunction = std::function<void (const juce::String& question, std::function<void (bool confirmed)> onChoice)>;

        // Shows a built menu without blocking and later calls back with the chosen id (0 when
        // dismissed). The default opens it against the bar; tests put their own in its place.
        using MenuFunction = std::function<void (const juce::PopupMenu& menu, std::function<void (int result)> onResult)>;

        // Tells the user why something did not happen, without blocking. The default shows an
        // information box with an "OK" button; the editor and tests put their own in its place.
        using InformFunction = std::function<void (const juce::String& message)>;

        explicit PresetBrowser (VelloranAudioProcessor& processorToUse);

        // Closes the question and the message boxes it opened that are still open.
        ~PresetBrowser() override;

        void setSkin (SkinSet* newSkin);

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        // Builds the preset menu and shows it without blocking; returns at once. The editor's Down
        // key opens it too.
        void showPresetMenu();

        // The preset menu as it stands now. Remembers the user files it lists, so that a chosen
        // user item loads the very file it showed.
        juce::PopupMenu buildPresetMenu();

        // What a menu choice does; 0 (dismissed) does nothing at all.
        void handlePresetMenuResult (int result);

        // The menu's and the editor's save, and the menu's load of a listed file. What failed,
        // and why, is told through inform; a success tells nothing.
        void saveCurrentAsUserPreset();
        void loadUserPreset (const juce::File& file);

        // Why a delete that was asked for did not happen.
        enum class DeleteRefusal
        {
            factoryPreset, // a factory preset is current: there is no file, and nothing is asked
            fileNotDeleted // the answer was "Delete", but the file could not be deleted
        };

        // The one ask-then-delete flow of the preset bar's menu and the editor's delete zone. It
        // asks before deleting the current user preset; only a confirmed answer deletes it, and
        // only while that same file is still the current user preset. The bar repaints when the
        // flow ends, unless the question was cancelled. What a refusal shows is the caller's:
        // onRefused, when given, hears why (the menu tells only of a file that could not be
        // deleted, since it offers no delete for a factory preset; the delete zone tells both).
        void askToDeleteCurrentUserPreset (std::function<void (DeleteRefusal)> onRefused = {});

        // The previous step: the factory preset before the current index, wrapping to the last.
        void selectPreviousFactoryPreset();

        // The three boxes at the current size.
        juce::Rectangle<float> previousBox() const;
        juce::Rectangle<float> nameBox() const;
        juce::Rectangle<float> nextBox() const;

        static void drawChevron (juce::Graphics& g, juce::Rectangle<float> box, bool pointsLeft, juce::Colour colour);

        VelloranAudioProcessor& processor;
        SkinSet* skin = nullptr;

        // The user files the last built menu listed, in item order.
        juce::Array<juce::File> listedUserFiles;

        MenuFunction showMenu;
        ConfirmFunction confirm;
        InformFunction inform;

    private:
        void showConfirmWindow (const juce::String& question, std::function<void (bool)> onChoice);

        // The question asked last, while it is open; a new question takes its place.
        juce::Component::SafePointer<juce::AlertWindow> confirmWindow;
        OwnedWindows openWindows;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
    };
} // namespace quarrow
