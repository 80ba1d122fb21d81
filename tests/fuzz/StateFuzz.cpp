// Fuzzes the plug-in state restore: each input is handed to setStateInformation as a host
// would. Whatever it accepts, the state it then saves must stay within the size the restore
// reads, be accepted again and give the same state, and save to the same bytes: a block we
// write and then refuse, or read differently, would lose a session.
#include "FuzzRig.h"
#include "presets/PresetFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// An editor scale no restore leaves behind (it always clamps into 0.5 to 1.5): still there
// afterwards, the block was refused.
constexpr float notRestored = 7.0f;

bool restore (PluginProcessor& processor, const void* data, std::size_t size)
{
    processor.editorScale.store (notRestored);
    processor.setStateInformation (data, static_cast<int> (size));
    return processor.editorScale.load() != notRestored;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace tolvakor::fuzz;
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& processor = *Rig::get().processor;
    if (!restore (processor, data, size))
        return 0;
    const auto accepted = outcomeOf (processor);

    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    if (static_cast<juce::int64> (first.getSize()) > tolvakor::presets::maximumFileBytes)
        fail ("an accepted state is saved larger than a restore reads");

    if (!restore (processor, first.getData(), first.getSize()))
        fail ("the saved form of an accepted state is refused");
    if (outcomeOf (processor) != accepted)
        fail ("the saved form of an accepted state restores to another state");

    processor.getStateInformation (second);
    if (first != second)
        fail ("a restored state saves to other bytes");
    return 0;
}
