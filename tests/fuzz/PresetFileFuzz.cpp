// Fuzzes the preset file reader: each input is written as a user preset file, then read as the
// preset library reads it: the guarded reader itself, the listing, a load of every user entry,
// the dirty test and the document a save would write.
#include "FuzzRig.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = tolvakor::fuzz::Rig::get();
    // Written plainly: the framework's writer flushes to the disk, which would cost more than
    // the read under test.
    const auto file = rig.presets.getChildFile ("Input.tolvakor");
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return 0;
    const auto written = std::fwrite (data, 1, size, out);
    if (std::fclose (out) != 0 || written != size)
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
