#include "editor/preset_browser.h"

#include "core/processor.h"
#include "editor/editor_look_and_feel.h"
#include "editor/juce_compat.h"

#include <cmath>
#include <limits>

namespace quarrow
{
    namespace
    {
        constexpr int arrowZoneWidth = 40;

        juce::String failureReason (PresetFailure failure)
        {
            switch (failure)
            {
                case PresetFailure::none:
                    break;
                case PresetFailure::noPresetsFolder:
                    return "the home folder's path is not UTF-8 text, so there is no presets folder.";
                case PresetFailure::folderIsAFile:
                    return "a file stands where the presets folder should be.";
                case PresetFailure::folderNotCreated:
                    return "the presets folder cannot be created.";
                case PresetFailure::folderNotWritable:
                    return "the presets folder cannot be written.";
                case PresetFailure::nameTakenByFolder:
                    return "a folder in the presets folder has the preset's file name.";
                case PresetFailure::noFreeFileName:
                    return "every file name it could take holds another preset.";
                case PresetFailure::nameTooLong:
                    return "its name is too long to be saved.";
                case PresetFailure::diskFull:
                    return "the disk is full.";
                case PresetFailure::fileNotWritten:
                    return "the file could not be written.";
                case PresetFailure::fileMissing:
                    return "the file is no longer there.";
                case PresetFailure::fileUnreadable:
                    return "the file cannot be read.";
                case PresetFailure::fileTooLarge:
                    return "the file is too large to be a preset.";
                case PresetFailure::notAPreset:
                    return "the file is not a Brimvale preset, or it is damaged.";
            }

            return "the reason is not known.";
        }

        // The delete question. A delete cannot be undone, so Return must never delete unasked:
        // keyboard focus that comes into the window, whether it opens, is clicked or gets the
        // focus back, lands on "Cancel". "Delete" takes a key press only once the user has moved
        // the focus there with Tab, where the look's focus ring shows it.
        class DeleteQuestionWindow : public juce::AlertWindow
        {
        public:
            DeleteQuestionWindow (const juce::String& question, juce::Component& over, juce::LookAndFeel& look) :
                AlertWindow (question, {}, juce::MessageBoxIconType::QuestionIcon, &over)
            {
                // A desktop window inherits nothing from the bar; it takes the bar's look before
                // its buttons are measured.
                setLookAndFeel (&look);
                addButton ("Delete", 1);
                addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

                // JUCE gives every button the same place in the focus order, which leaves the
                // leftmost, "Delete", first: the one a window hands its focus to.
                deleteButton = buttonNamed ("Delete");
                cancelButton = buttonNamed ("Cancel");
                cancelButton->setExplicitFocusOrder (1);
                deleteButton->setExplicitFocusOrder (2);
            }

            void focusOfChildComponentChanged (FocusChangeType cause) override
            {
                AlertWindow::focusOfChildComponentChanged (cause);

                // A window that gets the focus back returns it to the button that had it last;
                // one that had "Delete" gives "Cancel" instead. Tab between the buttons moves
                // the focus within the window and never comes here.
                if (deleteButton->hasKeyboardFocus (false))
                    cancelButton->grabKeyboardFocus();
            }

        private:
            juce::Button* buttonNamed (const juce::String& buttonText) const
            {
                for (auto* child : getChildren())
                    if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == buttonText)
                        return button;

                jassertfalse;
                return nullptr;
            }

            juce::Button* deleteButton = nullptr;
            juce::Button* cancelButton = nullptr;
        };
    } // namespace

    juce::String shownPresetName (const juce::String& name, int maximumLength)
    {
        // Walked only as far as the cut: measuring a long name whole would cost as much as
        // laying it out.
        juce::String shown;
        auto p = name.getCharPointer();

        for (int i = 0; i < maximumLength && ! p.isEmpty(); ++i)
        {
            const auto c = p.getAndAdvance();
            shown += juce::CharacterFunctions::isWhitespace (c) || c < 0x20 || c == 0x7f ? (juce::juce_wchar) ' ' : c;
        }

        if (! p.isEmpty())
            shown = shown.trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);

        return shown;
    }

    juce::String deleteQuestion (const juce::String& name, juce::LookAndFeel& look, int windowWidth)
    {
        const auto question = [] (const juce::String& shownName)
        { return "Delete the user preset \"" + shownName + "\"?"; };

        // JUCE 7 lays an alert window's text out on lines at most 300 + 2 sqrt (h w) pixels wide
        // (w the text's width on one line in the message font, h that font's height, and no more
        // than 0.7 of the screen), never breaks a word that is wider, and makes the window 120
        // pixels wider than the text for the icon and margins and at least 350 pixels wide. In a
        // window too narrow for even that, only a word too wide for its line is cut.
        constexpr int edgeGap = 12, iconAndMargins = 120, narrowestBox = 350;
        const auto widestBox = windowWidth - 2 * edgeGap;
        const auto titleFont = look.getAlertWindowTitleFont();
        const auto messageFont = look.getAlertWindowMessageFont();
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto screenLimit = display != nullptr ? (int) (0.7f * (float) display->userArea.getWidth()) : std::numeric_limits<int>::max();

        const auto fits = [&] (const juce::String& text)
        {
            const auto lineLimit = (float) juce::jmin (screenLimit, 300 + 2 * (int) std::sqrt (messageFont.getHeight() * (float) messageFont.getStringWidth (text)));

            for (const auto& word : juce::StringArray::fromTokens (text, false))
                if (titleFont.getStringWidthFloat (word) > lineLimit)
                    return false;

            const auto textWidth = juce::jmin (titleFont.getStringWidthFloat (text), lineLimit);
            return widestBox < narrowestBox || juce::jmax ((float) narrowestBox, textWidth + (float) iconAndMargins) <= (float) widestBox;
        };

        // The shown name, or the longest beginning of it that fits (at least its ellipsis): each
        // character fewer narrows the question.
        const auto questionKeeping = [&] (int characters)
        { return question (shownPresetName (name, characters)); };

        auto low = 0, high = maximumShownNameLength;
        if (fits (questionKeeping (high)))
            return questionKeeping (high);

        while (low + 1 < high)
        {
            const auto middle = (low + high) / 2;
            (fits (questionKeeping (middle)) ? low : high) = middle;
        }

        return questionKeeping (low);
    }

    juce::String saveFailureMessage (PresetFailure failure)
    {
        return "The preset could not be saved: " + failureReason (failure);
    }

    juce::String loadFailureMessage (PresetFailure failure)
    {
        return "The preset could not be loaded: " + failureReason (failure);
    }

    PresetBrowser::PresetBrowser (VelloranAudioProcessor& processorToUse) :
        processor (processorToUse)
    {
        showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
        {
            juce::PopupMenu themed (menu);
            EditorLookAndFeel::applyTo (themed, *this);
            themed.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), std::move (onResult));
        };
        confirm = [this] (const juce::String& question, std::function<void (bool)> onChoice)
        { showConfirmWindow (question, std::move (onChoice)); };
        inform = [this] (const juce::String& message)
        { openWindows.keep (showMessageBoxAsync (*this, juce::MessageBoxIconType::InfoIcon, "Brimvale", message)); };
        repaint();
    }

    PresetBrowser::~PresetBrowser()
    {
        // Deleting the question cancels it; its callback then reports "not confirmed".
        openWindows.closeAll();
    }

    void PresetBrowser::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void PresetBrowser::mouseDown (const juce::MouseEvent& event)
    {
        const auto x = event.getPosition().x;

        // In a bar narrower than 80 pixels the zones overlap; the previous box wins.
        if (x < arrowZoneWidth)
            selectPreviousFactoryPreset();
        else if (x > getWidth() - arrowZoneWidth)
            processor.selectNextPreset();
        else
            showPresetMenu();

        repaint();
    }

    void PresetBrowser::selectPreviousFactoryPreset()
    {
        // Steps from the last factory index even while a user preset is current.
        processor.selectPreviousPreset();
    }

    juce::Rectangle<float> PresetBrowser::previousBox() const
    {
        return { 2.0f, 4.0f, 36.0f, juce::jmax (0.0f, static_cast<float> (getHeight()) - 8.0f) };
    }

    juce::Rectangle<float> PresetBrowser::nameBox() const
    {
        return { 44.0f,
            4.0f,
            juce::jmax (0.0f, static_cast<float> (getWidth()) - 88.0f),
            juce::jmax (0.0f, static_cast<float> (getHeight()) - 8.0f) };
    }

    juce::Rectangle<float> PresetBrowser::nextBox() const
    {
        return { static_cast<float> (getWidth()) - 38.0f, 4.0f, 36.0f, juce::jmax (0.0f, static_cast<float> (getHeight()) - 8.0f) };
    }

    void PresetBrowser::paint (juce::Graphics& g)
    {
        const auto light = skin != nullptr && skin->isLight != 0;
        const auto textColour = skin != nullptr ? skin->textColour() : juce::Colours::white;
        const auto boxFill = light ? juce::Colour ((juce::uint8) 238, 230, 218, (juce::uint8) 245)
                                   : juce::Colour ((juce::uint8) 13, 10, 8, (juce::uint8) 245);

        const auto names = nameBox();
        g.setColour (boxFill);
        g.fillRoundedRectangle (names, 3.0f);

        g.setColour (textColour);
        g.setFont (compat::makeFont (12.0f, true));
        const auto nameWidth = juce::roundToInt (names.getWidth());
        const auto nameHeight = juce::roundToInt (names.getHeight());
        g.drawFittedText (shownPresetName (processor.presetManager.getCurrentName()),
            juce::Rectangle<int> (48, 4, juce::jmax (0, nameWidth - 8), nameHeight),
            juce::Justification::centred,
            1,
            0.0f);

        g.setColour (boxFill);
        g.fillRoundedRectangle (previousBox(), 3.0f);
        g.fillRoundedRectangle (nextBox(), 3.0f);

        const auto chevronColour = textColour.withAlpha ((juce::uint8) 235);
        drawChevron (g, previousBox(), true, chevronColour);
        drawChevron (g, nextBox(), false, chevronColour);
    }

    void PresetBrowser::drawChevron (juce::Graphics& g, juce::Rectangle<float> box, bool pointsLeft, juce::Colour colour)
    {
        const auto centre = box.getCentre();
        const auto s = juce::jmin (14.0f, box.getHeight()) * 0.5f;
        const auto d = (pointsLeft ? 0.62f : -0.62f) * s;

        juce::Path chevron;
        chevron.startNewSubPath (centre.x + d, centre.y - s);
        chevron.lineTo (centre.x - d, centre.y);
        chevron.lineTo (centre.x + d, centre.y + s);

        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void PresetBrowser::resized()
    {
    }

    juce::PopupMenu PresetBrowser::buildPresetMenu()
    {
        auto& manager = processor.presetManager;
        const auto isFactory = manager.isCurrentFactoryPreset();
        const auto currentIndex = manager.getCurrentIndex();
        const auto currentFile = manager.getCurrentUserPresetFile();

        juce::PopupMenu factoryMenu;
        const auto& factory = getFactoryPresets();

        for (int i = 0; i < (int) factory.size(); ++i)
            factoryMenu.addItem (firstFactoryItemId + i, factory[(size_t) i].name, true, isFactory && currentIndex == i);

        juce::PopupMenu userMenu;
        listedUserFiles = PresetManager::getUserPresetFiles();

        for (int i = 0; i < listedUserFiles.size(); ++i)
        {
            const auto& file = listedUserFiles.getReference (i);
            userMenu.addItem (firstUserItemId + i, shownPresetName (file.getFileNameWithoutExtension()), true, ! isFactory && file == currentFile);
        }

        if (listedUserFiles.isEmpty())
            userMenu.addItem (noUserPresetsItemId, "No user presets", false, false);

        juce::PopupMenu menu;
        menu.addSubMenu ("Factory", factoryMenu);
        menu.addSubMenu ("User", userMenu);
        menu.addSeparator();
        menu.addItem (saveItemId, "Save current as user preset", true, false);
        menu.addItem (deleteItemId, "Delete current user preset", ! isFactory, false);
        return menu;
    }

    void PresetBrowser::showPresetMenu()
    {
        if (! showMenu)
            return;

        // The bar may be gone by the time the menu returns (the editor closed meanwhile). Each
        // menu keeps the files it listed, so a menu built later cannot change what this one loads.
        auto menu = buildPresetMenu();
        showMenu (menu,
            [safeThis = juce::Component::SafePointer<PresetBrowser> (this), files = listedUserFiles] (int result)
            {
                if (safeThis == nullptr)
                    return;

                safeThis->listedUserFiles = files;
                safeThis->handlePresetMenuResult (result);
            });
    }

    void PresetBrowser::handlePresetMenuResult (int result)
    {
        if (result == 0)
            return;

        if (result == saveItemId)
        {
            saveCurrentAsUserPreset();
        }
        else if (result == deleteItemId)
        {
            askToDeleteCurrentUserPreset ([this] (DeleteRefusal refusal)
                {
                    if (refusal == DeleteRefusal::fileNotDeleted && inform)
                        inform ("The preset file could not be deleted."); });
        }
        else if (result >= firstFactoryItemId && result < firstUserItemId)
        {
            processor.selectFactoryPreset (result - firstFactoryItemId);
        }
        else if (result >= firstUserItemId)
        {
            // The file the item showed, not whatever sits at that index now: files may have been
            // added or removed while the menu was open.
            const auto index = result - firstUserItemId;

            if (index < listedUserFiles.size())
                loadUserPreset (listedUserFiles[index]);
        }

        repaint();
    }

    void PresetBrowser::saveCurrentAsUserPreset()
    {
        PresetFailure failure {};
        if (! processor.presetManager.saveCurrentAsUserPreset (&failure) && inform)
            inform (saveFailureMessage (failure));

        repaint();
    }

    void PresetBrowser::loadUserPreset (const juce::File& file)
    {
        PresetFailure failure {};
        if (! processor.presetManager.loadPresetFile (file, &failure) && inform)
            inform (loadFailureMessage (failure));

        repaint();
    }

    void PresetBrowser::askToDeleteCurrentUserPreset (std::function<void (DeleteRefusal)> onRefused)
    {
        const auto current = processor.presetManager.getCurrentPreset();

        if (current.isFactory)
        {
            if (onRefused)
                onRefused (DeleteRefusal::factoryPreset);

            repaint();
            return;
        }

        if (! confirm)
            return;

        // The answer comes later; by then the bar may be gone or another preset current, so the
        // file asked about is the one deleted, and only while it is still the current preset.
        const auto file = current.userFile;
        const auto name = current.name.isNotEmpty() ? current.name : file.getFileNameWithoutExtension();

        confirm (deleteQuestion (name, getLookAndFeel(), windowOf (*this).getScreenBounds().getWidth()),
            [safeThis = juce::Component::SafePointer<PresetBrowser> (this), file, onRefused = std::move (onRefused)] (bool confirmed)
            {
                if (! confirmed || safeThis == nullptr)
                    return;

                auto& presets = safeThis->processor.presetManager;
                auto refused = false;

                {
                    const juce::ScopedLock lock (presets.getLock());

                    if (! presets.isCurrentFactoryPreset() && presets.getCurrentUserPresetFile() == file)
                        refused = ! presets.deleteCurrentUserPreset();
                }

                if (refused && onRefused)
                    onRefused (DeleteRefusal::fileNotDeleted);

                safeThis->repaint();
            });
    }

    void PresetBrowser::showConfirmWindow (const juce::String& question, std::function<void (bool)> onChoice)
    {
        delete confirmWindow.getComponent();

        auto* window = new DeleteQuestionWindow (question, windowOf (*this), getLookAndFeel());
        confirmWindow = window;
        openWindows.keep (window);
        placeOver (*window, *this);
        window->enterModalState (true,
            juce::ModalCallbackFunction::create ([onChoice = std::move (onChoice)] (int result)
                { onChoice (result == 1); }),
            true);
    }
} // namespace quarrow
