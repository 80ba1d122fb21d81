// Fuzzes the preset file reader: each input is written as a user preset file, then read as the
// preset library reads it: the guarded reader itself, the listing, a load of every user entry,
// the dirty test and the document a save would write.
#include "FuzzRig.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = tolvakor::fuzz::Rig::get();
    const auto file = rig.presets.getChildFile ("Input.tolvakor");
    if (!file.replaceWithData (data, size))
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
    return 0;
}
