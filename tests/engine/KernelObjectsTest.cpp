// The vector kernels are compiled with wider instruction sets than the rest of the product. An
// inline function they share with another unit is emitted as a weak symbol in each object and
// the linker keeps one of the copies, possibly the AVX-512 one for a CPU without it; so the
// kernels' objects must define no weak function at all.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::vector<std::string> kKernelUnits = {
    "DraskBankBaseline",   "DraskBankAvx2",         "DraskBankAvx512",
    "CeilingClippersAvx2", "CeilingClippersAvx512", "WavetableLanesAvx512",
};

std::filesystem::path objectOf (const std::string& unit)
{
    return std::filesystem::path (TOLVAKOR_BINARY_DIR) / "CMakeFiles" / "Tolvakor.dir" / "engine" /
           (unit + ".cpp.o");
}

// The symbols nm lists as defined weak functions (W), unique globals (u) or indirect
// functions (i), one per line.
std::string sharedSymbols (const std::filesystem::path& object)
{
    const std::string command = "nm --defined-only -C '" + object.string() + "'";
    std::FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return "(nm did not run)";
    std::string found;
    char line[4096];
    while (std::fgets (line, sizeof (line), pipe) != nullptr)
    {
        const std::string s (line);
        // "<address> <type> <name>"
        const auto space = s.find (' ');
        if (space == std::string::npos || space + 2 >= s.size())
            continue;
        const char type = s[space + 1];
        if (type == 'W' || type == 'u' || type == 'i')
            found += s;
    }
    if (pclose (pipe) != 0)
        return "(nm failed)";
    return found;
}
} // namespace

TEST (KernelObjects, DefineNoFunctionAnotherUnitCouldShare)
{
    for (const auto& unit : kKernelUnits)
    {
        const auto object = objectOf (unit);
        ASSERT_TRUE (std::filesystem::exists (object)) << object;
        EXPECT_EQ (sharedSymbols (object), "") << unit;
    }
}
