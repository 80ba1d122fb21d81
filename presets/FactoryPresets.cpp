/*
 * Parses the preset files compiled into the program into one list, built on the first call to
 * factory() and handed out by const reference from then on. Folder and file name come from the
 * embedded path, display name and settings from the XML. The list is sorted by path, behind an
 * entry without settings.
 */
#include "presets/FactoryPresets.h"

#include "presets/EmbeddedPresets.h"
#include "presets/PresetFiles.h"

#include <algorithm>

namespace tolvakor::presets
{
namespace
{
std::vector<Preset> build()
{
    std::vector<Preset> presets;

    for (int i = 0; i < embedded::count; ++i)
    {
        const auto& file = embedded::list[i];

        juce::String text;
        if (file.data != nullptr && file.size > 0)
            text = juce::String::fromUTF8 (file.data, file.size);

        const auto root = parseText (text);
        // A file skipped here leaves no gap, so an index into the result is not an index into
        // embedded::list.
        if (root == nullptr || !root->getTagName().equalsIgnoreCase ("TOLVAKOR_PRESET"))
            continue;

        const juce::String path = juce::CharPointer_UTF8 (file.path);
        Preset preset;
        preset.fileName = path.fromLastOccurrenceOf ("/", false, false);
        // "QUELM/Name.tolvakor" gives folder "QUELM" and file name "Name.tolvakor"; without a
        // slash the folder stays empty.
        preset.folder = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", false, false)
                                                : juce::String();

        preset.name = root->getStringAttribute ("name");
        if (preset.name.isEmpty())
            preset.name = preset.fileName.containsChar ('.')
                              ? preset.fileName.upToLastOccurrenceOf (".", false, false)
                              : preset.fileName;

        // Only the first child element is searched, whatever its tag; ids and values are not
        // checked against the parameter list here.
        if (auto* parameters = root->getFirstChildElement())
        {
            for (auto* param : parameters->getChildIterator())
            {
                if (!param->getTagName().equalsIgnoreCase ("PARAM"))
                    continue;

                preset.settings.push_back (
                    {param->getStringAttribute ("id"),
                     static_cast<float> (readNumber (param->getStringAttribute ("value")))});
            }
        }

        presets.push_back (std::move (preset));
    }

    std::stable_sort (presets.begin(), presets.end(),
                      [] (const Preset& a, const Preset& b)
                      { return pathLess (a.folder, a.fileName, b.folder, b.fileName); });

    // Inserted after the sort, so it stays at index 0 whatever the other names are.
    Preset init;
    init.name = "Init";
    presets.insert (presets.begin(), std::move (init));
    return presets;
}
} // namespace

const std::vector<Preset>& factory()
{
    // A function-local static: the one-time build is thread-safe, and concurrent first
    // callers wait until the list is complete.
    static const std::vector<Preset> list = build();
    return list;
}
} // namespace tolvakor::presets
