// Fuzzes the plug-in state restore: each input is handed to setStateInformation as a host
// would. Whatever it accepts, the state it then saves must restore to itself: a block we write
// and then refuse, or read differently, would lose a session.
#include "FuzzRig.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& processor = *tolvakor::fuzz::Rig::get().processor;
    processor.setStateInformation (data, static_cast<int> (size));

    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    processor.getStateInformation (second);
    if (first != second)
        std::abort();
    return 0;
}
