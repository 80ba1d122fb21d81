#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/header/PresetNavigator.h"
#include "ui/theme/ShownMenu.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The preset navigator's work on the message thread, with a user folder of N presets spread
// over ten sub-folders (or all at the top level, the "flat" cases): opening the menu (the folder
// listed, new files parsed, the menu built), a step to the next preset, one run of the 100 ms
// poll (the dirty test), and the start of a processor that restores a state naming a user
// preset (what an application or a host's project does on opening). The menu* cases show the
// menu in a real window and need a display (Xvfb is fine).

namespace
{
struct UnshownMenus : tolvakor::ui::HeaderDialogs
{
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)>) override
    {
        items = menu.getNumItems();
        shown = menu;
        shownOptions = options;
    }
    int items = 0;
    juce::PopupMenu shown;
    juce::PopupMenu::Options shownOptions;
};

bool initialiseJuce()
{
    // Kept to the end of the process: JUCE's own statics go down before a static one would.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    return initialiser != nullptr;
}

struct Rig
{
    // Arguments: the number of user presets, and 1 to put them all at the top level.
    explicit Rig (const benchmark::State& state)
        : Rig (static_cast<int> (state.range (0)), state.range (1) != 0)
    {
    }

    explicit Rig (int userPresets, bool flat = false)
    {
        // Full preset documents of the default sound, as Save As writes them.
        const auto folder = home.presetFolder();
        auto document = plugin->presetManager.stateXml ({});
        for (int i = 0; i < userPresets; ++i)
        {
            const auto name = "Preset " + juce::String (i);
            document->setAttribute ("name", name);
            const auto file = (flat ? folder : folder.getChildFile ("F" + juce::String (i % 10)))
                                  .getChildFile (name + ".tolvakor");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (document->toString());
        }

        // Files written within the last moments are read on every listing (their times may
        // not show a change yet); a library on disk is older than that.
        if (userPresets > 0)
            juce::Thread::sleep (2100);
        plugin->presetManager.list();
    }

    const bool juceRunning = initialiseJuce();
    tolvakor::testing::TemporaryHome home;
    std::unique_ptr<PluginProcessor> plugin = std::make_unique<PluginProcessor>();
    std::shared_ptr<UnshownMenus> dialogs = std::make_shared<UnshownMenus>();
    tolvakor::ui::PresetNavigator navigator {*plugin, plugin->presetManager, dialogs,
                                             tolvakor::ui::SystemLauncher {}};
};

void press (juce::Component& component, float x)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {x, 17.0f},
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &component, &component, now, {x, 17.0f}, now, 1, false);
    component.mouseDown (event);
}

// Libraries of 100 to 5000 presets in ten folders, then 1000 and 5000 at the top level.
void libraries (benchmark::internal::Benchmark* b)
{
    for (const int presets : {100, 1000, 5000})
        b->Args ({presets, 0});
    for (const int presets : {1000, 5000})
        b->Args ({presets, 1});
    b->Unit (benchmark::kMillisecond);
}

void menuOpening (benchmark::State& state)
{
    Rig rig (state);
    for (auto _ : state)
        press (rig.navigator, 184.0f);
    state.counters["items"] = rig.dialogs->items;
}
BENCHMARK (menuOpening)->Args ({0, 0})->Apply (libraries);

// One press of the next arrow while a user preset is current: the list, the load (which lists
// again) and the refresh.
void stepping (benchmark::State& state)
{
    Rig rig (state);
    rig.plugin->presetManager.current = 34;
    for (auto _ : state)
        press (rig.navigator, 360.0f);
}
BENCHMARK (stepping)->Apply (libraries);

// A new processor (its preset list read from an empty cache) restoring a state that names a
// user preset: the list of the constructor, the list and the load of the restore.
void startUp (benchmark::State& state)
{
    Rig rig (state);
    auto& manager = rig.plugin->presetManager;
    manager.load (static_cast<int> (manager.entries.size()) - 1);
    juce::MemoryBlock stored;
    rig.plugin->getStateInformation (stored);

    for (auto _ : state)
    {
        auto plugin = std::make_unique<PluginProcessor>();
        plugin->setStateInformation (stored.getData(), static_cast<int> (stored.getSize()));
        benchmark::DoNotOptimize (plugin->presetManager.current);
    }
}
BENCHMARK (startUp)->Args ({0, 0})->Args ({1000, 0})->Args ({5000, 0})->Args ({5000, 1})->Unit (
    benchmark::kMillisecond);

void poll (benchmark::State& state)
{
    Rig rig (0);
    for (auto _ : state)
        rig.navigator.timerCallback();
}
BENCHMARK (poll)->Unit (benchmark::kMicrosecond);

// The menu of a library of N user presets at the top level, as the navigator opens it, in a
// real window: how long it takes to appear, one Up from no highlight (which wraps to "Show
// presets folder" and scrolls the list to the end) and one wheel notch down the list. The
// counters say how many notches cross the whole list from the top to the commands.
struct ShownMenuRig : Rig
{
    // Argument: the number of user presets.
    explicit ShownMenuRig (const benchmark::State& state)
        : Rig (static_cast<int> (state.range (0)), true)
    {
        press (navigator, 184.0f);
    }

    std::unique_ptr<tolvakor::testing::ShownMenu> show() const
    {
        return std::make_unique<tolvakor::testing::ShownMenu> (dialogs->shown,
                                                               dialogs->shownOptions);
    }

    juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    tolvakor::testing::FocusedWindow foreground;
};

// The menu window's cases: 1000 and 5000 presets at the top level.
void flatLibraries (benchmark::internal::Benchmark* b)
{
    b->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond);
}

void menuWindowOpening (benchmark::State& state)
{
    ShownMenuRig rig (state);
    for (auto _ : state)
    {
        auto shown = rig.show();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (menuWindowOpening)->Apply (flatLibraries);

void menuUpToTheLastCommand (benchmark::State& state)
{
    ShownMenuRig rig (state);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto shown = rig.show();
        state.ResumeTiming();
        shown->press (juce::KeyPress::upKey);
        state.PauseTiming();
        state.counters["inSight"] = shown->rowInSight (shown->rows() - 1) ? 1.0 : 0.0;
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (menuUpToTheLastCommand)->Apply (flatLibraries);

void menuWheelNotch (benchmark::State& state)
{
    ShownMenuRig rig (state);
    auto shown = rig.show();
    const auto atEnd = [&]
    { return shown->rowBounds (shown->rows() - 1).getBottom() <= shown->height(); };

    // Counted up to 200 notches; beyond that, estimated from the travel of those.
    const auto distance = shown->rowBounds (shown->rows() - 1).getBottom() - shown->height();
    const auto top = shown->rowBounds (0).getY();
    int notches = 0;
    while (!atEnd() && notches < 200)
    {
        shown->wheel (-50.0f / 256.0f, {40.0f, 300.0f});
        ++notches;
    }
    const auto travel = static_cast<double> (top - shown->rowBounds (0).getY()) / notches;
    state.counters["notchesToTheEnd"] =
        atEnd() ? notches : std::ceil (static_cast<double> (distance) / travel);

    for (auto _ : state)
    {
        if (atEnd())
        {
            state.PauseTiming();
            shown.reset(); // closes every open menu, so before the next one opens
            shown = rig.show();
            state.ResumeTiming();
        }
        shown->wheel (-50.0f / 256.0f, {40.0f, 300.0f});
    }
}
BENCHMARK (menuWheelNotch)->Apply (flatLibraries);
} // namespace
