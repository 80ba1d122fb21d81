// Fuzzes the preset file reader: each input is written as a user preset file, then read as the
// preset library reads it: the guarded reader itself, the listing, a load of every user entry,
// the dirty test and the document a save would write. A file that is listed and loads must be
// written back by the library in a form that is listed again under its name and loads the same
// values, and a session naming it must find it again.
#include "FuzzRig.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <cstdint>
#include <cstdio>

namespace
{
// Written plainly: the framework's writer flushes to the disk, which would cost more than the
// read under test.
bool writePlainly (const juce::File& file, const void* data, std::size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;
    const auto written = std::fwrite (data, 1, size, out);
    return std::fclose (out) == 0 && written == size;
}

int indexOfFile (const PresetManager& manager, const juce::File& file)
{
    for (size_t i = 0; i < manager.entries.size(); ++i)
        if (manager.entries[i].file == file)
            return static_cast<int> (i);
    return -1;
}

// Saves the loaded preset as the library writes it into `copy`, then checks that the copy is
// listed under the same name and loads the same values.
void checkWrittenBack (PluginProcessor& processor, const juce::String& name, const juce::File& copy)
{
    using namespace tolvakor::fuzz;
    auto& manager = processor.presetManager;
    const auto loaded = outcomeOf (processor).values;

    const auto text = manager.stateXml (name)->toString();
    if (static_cast<juce::int64> (text.getNumBytesAsUTF8()) > tolvakor::presets::maximumFileBytes)
        fail ("a loaded preset is saved larger than the reader reads");
    if (!writePlainly (copy, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return;

    manager.list();
    const auto index = indexOfFile (manager, copy);
    if (index < 0)
        fail ("a saved preset is not listed");
    if (manager.entries[static_cast<size_t> (index)].name != name)
        fail ("a saved preset is listed under another name");
    if (!manager.load (index))
        fail ("a saved preset does not load");
    if (outcomeOf (processor).values != loaded)
        fail ("a saved preset loads other values");
    copy.deleteFile();
}

// The session of the loaded preset restores to the same preset and values.
void checkSession (PluginProcessor& processor)
{
    using namespace tolvakor::fuzz;
    const auto before = outcomeOf (processor);
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    if (static_cast<juce::int64> (session.getSize()) > tolvakor::presets::maximumFileBytes)
        fail ("the session of a loaded preset is larger than a restore reads");
    processor.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    const auto after = outcomeOf (processor);
    if (after.values != before.values || after.current != before.current)
        fail ("the session of a loaded preset restores to another state");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = tolvakor::fuzz::Rig::get();
    const auto file = rig.presets.getChildFile ("Input.tolvakor");
    if (!writePlainly (file, data, size))
        return 0;

    if (auto root = tolvakor::presets::parseFile (file))
        root->getStringAttribute ("name");

    auto& manager = rig.processor->presetManager;
    const auto& entries = manager.list();
    for (int i = static_cast<int> (tolvakor::presets::factory().size());
         i < static_cast<int> (entries.size()); ++i)
    {
        if (manager.load (i))
        {
            manager.isDirty();
            manager.stateXml (manager.entries[static_cast<size_t> (i)].name)->toString();
        }
    }

    // The round trip of the input itself, when it is listed and loads.
    const auto input = indexOfFile (manager, file);
    if (input >= 0 && manager.load (input))
    {
        const auto name = manager.entries[static_cast<size_t> (input)].name;
        checkSession (*rig.processor);
        checkWrittenBack (*rig.processor, name, rig.presets.getChildFile ("Copy/Written.tolvakor"));
    }
    return 0;
}
