#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/header/PresetNavigator.h"

#include <benchmark/benchmark.h>

// The preset navigator's work on the message thread, with a user folder of N presets spread
// over ten sub-folders: opening the menu (the folder listed and parsed, the menu built), a step
// to the next preset, and one run of the 100 ms poll (the dirty test).

namespace
{
struct UnshownMenus : tolvakor::ui::HeaderDialogs
{
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options&,
                   std::function<void (int)>) override
    {
        items = menu.getNumItems();
    }
    int items = 0;
};

void initialiseJuce()
{
    // Kept to the end of the process: JUCE's own statics go down before a static one would.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) initialiser;
}

struct Rig
{
    explicit Rig (int userPresets)
    {
        // Full preset documents of the default sound, as Save As writes them.
        const auto folder = home.presetFolder();
        auto document = plugin->presetManager.stateXml ({});
        for (int i = 0; i < userPresets; ++i)
        {
            const auto name = "Preset " + juce::String (i);
            document->setAttribute ("name", name);
            const auto file =
                folder.getChildFile ("F" + juce::String (i % 10)).getChildFile (name + ".tolvakor");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (document->toString());
        }
    }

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

void menuOpening (benchmark::State& state)
{
    initialiseJuce();
    Rig rig (static_cast<int> (state.range (0)));
    for (auto _ : state)
        press (rig.navigator, 184.0f);
    state.counters["items"] = rig.dialogs->items;
}
BENCHMARK (menuOpening)->Arg (0)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

// One press of the next arrow while a user preset is current: the list, the load (which lists
// again) and the refresh.
void stepping (benchmark::State& state)
{
    initialiseJuce();
    Rig rig (static_cast<int> (state.range (0)));
    rig.plugin->presetManager.list();
    rig.plugin->presetManager.current = 34;
    for (auto _ : state)
        press (rig.navigator, 360.0f);
}
BENCHMARK (stepping)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

void poll (benchmark::State& state)
{
    initialiseJuce();
    Rig rig (0);
    for (auto _ : state)
        rig.navigator.timerCallback();
}
BENCHMARK (poll)->Unit (benchmark::kMicrosecond);
} // namespace
