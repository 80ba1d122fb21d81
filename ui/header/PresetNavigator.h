#pragma once

#include "presets/PresetLibrary.h"
#include "presets/PresetManager.h"
#include "ui/SystemLauncher.h"
#include "ui/header/HeaderDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace tolvakor::ui
{
// The bar in the middle of the editor's header: the current preset's name with a mark while the
// parameters differ from it, arrows that step through the list, and the preset menu with Save,
// Save As, Delete, Import, Export and Show presets folder. It keeps no preset data of its own:
// every list, name, document and load goes through the processor's PresetManager.
//
// It asks the questions and shows the results of the preset file commands; the files
// themselves are written, copied and removed by the PresetLibrary, always on the file the user
// chose (captured when the choice was made, never an index re-read later). After a save it
// moves the manager's current entry and baseline itself.
class PresetNavigator : public juce::Component, private juce::Timer
{
public:
    static constexpr int barWidth = 368;
    static constexpr int barHeight = 34;
    static constexpr int arrowWidth = 34;

    enum MenuItem
    {
        noUserPresets = -1,
        save = 100000,
        saveAs = 100001,
        deletePreset = 100002,
        importPreset = 100003,
        exportPreset = 100004,
        showPresetsFolder = 100005
    };

    // Names longer than this many characters are cut for the label and the menu.
    static constexpr int longestShownName = 64;

    PresetNavigator (juce::AudioProcessor& processor, PresetManager& manager,
                     std::shared_ptr<HeaderDialogs> dialogs = std::make_shared<HeaderDialogs>(),
                     SystemLauncher launcher = SystemLauncher::system());
    ~PresetNavigator() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // The 100 ms poll: shows a load by the host and every parameter edit.
    void timerCallback() override;
    static constexpr int pollRateHz = 10;
    // The poll runs on the navigator's own timer until an owner that ticks it at pollRateHz
    // (the editor, from the display's refresh) takes it over; the timer then stops, so that it
    // wakes nothing of its own.
    void takeOverPoll() { stopTimer(); }
    bool pollsOnItsOwn() const { return isTimerRunning(); }
    // Seams: the repaints the poll asked for, and how often it compared the whole state with
    // the preset.
    int pollRepaints = 0;
    int dirtyChecks = 0;

    // The label as drawn: the name (cut to longestShownName) with " *" while changed, or
    // "(unsaved)" without a current preset.
    juce::String labelText() const;

    // A name as the label and the menu show it: cut to longestShownName with an ellipsis.
    static juce::String shownForm (const juce::String& name);

    // How the preset menu and its sub-menus are laid out, whatever their length.
    static juce::PopupMenu::Options menuOptions();

private:
    void changed();
    void step (int delta);
    void openMenu();
    void menuChosen (int id, const std::vector<PresetManager::Entry>& listed,
                     const juce::File& currentFile);

    // Loads a listed entry: a factory preset by its index, a user preset by its file, found
    // again in a fresh list.
    bool loadEntry (const std::vector<PresetManager::Entry>& listed, int index);
    bool loadFile (const juce::File& file);
    int indexOf (const juce::File& file) const;

    void saveCurrent (const juce::File& chosen);
    void saveAsDialog();
    void askForName (const juce::String& title, const juce::String& initial,
                     std::function<void (juce::String)> onName);
    void saveAsNamed (const juce::String& text);
    void writeNewPreset (tolvakor::presets::PresetLibrary::NewPreset preset, bool replace);

    // Asks before `target` is replaced when it exists; `action` then gets whether the user
    // agreed to replace it (false when there was nothing to replace).
    void confirmReplace (const juce::File& target, std::function<void (bool)> action);

    void deleteCurrent();
    void deleteChosen (const juce::File& file);

    void importDialog();
    void importChosen (const juce::File& chosen);
    void copyIn (const tolvakor::presets::PresetLibrary::Import& import, const juce::File& dest,
                 bool replace);

    void exportDialog();
    void exportChosen (const juce::File& chosen);
    void writeExport (const tolvakor::presets::PresetLibrary::Export& target);

    void revealPresetsFolder();

    // A failure the user must see: what was being done, then why when the library knows.
    void showFailure (const juce::String& what, const tolvakor::presets::FileOutcome& outcome);
    juce::String currentName() const;
    // Whether the parameters differ from the preset, as the poll sees it.
    bool dirtyNow();

    juce::AudioProcessor& processor;
    PresetManager& manager;
    juce::String shownName;
    bool shownDirty = false;
    // What the poll last compared: the parameters' values, the preset's baseline (a new tree
    // each time it is taken) and the answer.
    std::vector<float> checkedValues;
    juce::ValueTree checkedBaseline;
    bool checkedDirty = false;
    bool checkedOnce = false;
    std::shared_ptr<HeaderDialogs> dialogs;
    SystemLauncher launcher;
    tolvakor::presets::PresetLibrary library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavigator)
};
} // namespace tolvakor::ui
