// Fuzzes the standalone application's settings file as every start reads it: each input is the
// file's content. Reading must neither crash nor leave a value the framework's wrapper cannot
// decode (the state block, the device setup). A file it refuses is moved aside byte for byte;
// whatever it accepts is written back in a form it reads again as the same values.
#include "standalone/SettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
using tolvakor::standalone::SettingsFile;

// A folder of its own on a memory file system where there is one: every input is written,
// read, set aside or written back, and each write is flushed.
struct Folder
{
    juce::File path;

    Folder()
    {
        const juce::File shm ("/dev/shm");
        const auto base =
            shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        path = base.getNonexistentChildFile ("tolvakor-fuzz-settings", {}, false);
        path.createDirectory();
        where() = path;
        std::atexit ([] { where().deleteRecursively(); });
    }

    static juce::File& where()
    {
        static juce::File f;
        return f;
    }
};

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Tolvakor";
    o.filenameSuffix = ".settings";
    o.millisecondsBeforeSaving = -1;
    return o;
}

void quiet (const juce::String&) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const Folder folder;
    const auto file = folder.path.getChildFile ("Tolvakor.settings");
    const auto aside = SettingsFile::setAsidePath (file);
    const auto copy = folder.path.getChildFile ("Copy.settings");
    aside.deleteFile();
    copy.deleteFile();
    // An empty input is an empty file, which the framework's own write would delete instead.
    file.deleteFile();
    const auto written = size == 0 ? file.create().wasOk() : file.replaceWithData (data, size);
    if (!written)
        return 0;

    SettingsFile settings (file, options(), quiet);

    if (!file.exists())
    {
        // Compared by hand: the framework's comparison passes a null pointer for an empty block.
        juce::MemoryBlock kept;
        if (!aside.loadFileAsData (kept) || kept.getSize() != size ||
            (size > 0 && std::memcmp (kept.getData(), data, size) != 0) ||
            settings.getAllProperties().size() != 0)
            std::abort();
        return 0;
    }

    // What the standalone wrapper does with the values at start-up.
    juce::MemoryBlock state;
    if (state.fromBase64Encoding (settings.getValue ("filterState")) &&
        (state.getSize() == 0 || state.getSize() > 1048576))
        std::abort();
    settings.getXmlValue ("audioSetup");

    {
        SettingsFile written (copy, options(), quiet);
        written.getAllProperties() = settings.getAllProperties();
        if (!written.save())
            std::abort();
    }

    SettingsFile again (copy, options(), quiet);
    if (!copy.exists() || !(again.getAllProperties() == settings.getAllProperties()))
        std::abort();
    return 0;
}
