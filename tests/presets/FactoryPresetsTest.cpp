/*
 * Checks the built-in presets from two sides: the parsed list that factory() returns and the raw
 * bytes held in embedded::list. The list tests compare names, folders and order with a fixed
 * table, then hold each setting against the parameters of a live PluginProcessor. The file tests
 * parse each embedded document, tidy it and write it back, and compare the bytes with the source
 * tree. Init has no embedded file, so the parsed list has 34 entries against 33 files and the two
 * must not share an index.
 */
#include "presets/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "presets/BylinesDocument.h"
#include "presets/EmbeddedPresets.h"
#include "presets/PresetFiles.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <set>

using namespace tolvakor::presets;

namespace
{
// Each row is a name and its folder, with "" for the top level. Rows 0 to 17 are top-level and
// rows 18 to 33 are in QUELM. Position matters, because the test compares row i with preset i.
const char* const factoryOrder[][2] = {
    {"Init", ""},
    {"Bylines", ""},
    {"Byzorak", ""},
    {"Come Back Around", ""},
    {"DRASK IT IN", ""},
    {"Go Away", ""},
    {"Kickfinger", ""},
    {"Megalomania", ""},
    {"Pentadeux", ""},
    {"Receive This", ""},
    {"Saw it All", ""},
    {"Spies", ""},
    {"Swine", ""},
    {"Think I Got It", ""},
    {"Uhh what right", ""},
    {"Unikicker", ""},
    {"Whamp", ""},
    {"Wire Brush", ""},
    {"BibidiBass", "QUELM"},
    {"BoomPluck", "QUELM"},
    {"BooWa", "QUELM"},
    {"Bouncy Bendy", "QUELM"},
    {"Buzz Bend", "QUELM"},
    {"Da Sub", "QUELM"},
    {"DaSub2", "QUELM"},
    {"DooWa", "QUELM"},
    {"Filt Drask Unison", "QUELM"},
    {"Garage Door", "QUELM"},
    {"Offstab Bass", "QUELM"},
    {"Open Up", "QUELM"},
    {"Punchy", "QUELM"},
    {"Ready2Rumble", "QUELM"},
    {"SubWa", "QUELM"},
    {"WetNap", "QUELM"},
};

// Looks for an exact path match and decodes by the stored size, so the data needs no terminator.
// An unknown path gives an empty string.
juce::String embeddedText (const juce::String& path)
{
    for (int i = 0; i < embedded::count; ++i)
        if (path == embedded::list[i].path)
            return juce::String::fromUTF8 (embedded::list[i].data, embedded::list[i].size);
    return {};
}
} // namespace

TEST (FactoryPresets, HoldsInitAndTheThirtyThreeBuiltInPresetsInOrder)
{
    const auto& presets = factory();
    ASSERT_EQ (embedded::count, 33);
    // Must stop the test on a mismatch, since the loop uses the preset index to read the table.
    ASSERT_EQ (presets.size(), std::size (factoryOrder));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (presets[i].name, factoryOrder[i][0]);
        EXPECT_EQ (presets[i].folder, factoryOrder[i][1]);
        // Init stands for no file at all, so both its file name and its settings have to be empty.
        if (i == 0)
            EXPECT_TRUE (presets[i].fileName.isEmpty() && presets[i].settings.empty());
        else
            EXPECT_EQ (presets[i].fileName, presets[i].name + ".tolvakor")
                << "named after its file";
    }

    EXPECT_EQ (presets[4].name, "DRASK IT IN");
    EXPECT_EQ (presets[18].name, "BibidiBass");
    EXPECT_EQ (presets[18].folder, "QUELM");
    // Compares addresses: a second call has to return the same object, not an equal copy.
    EXPECT_EQ (&factory(), &presets) << "built once";
}

TEST (FactoryPresets, EachBuiltInFileSetsEveryParameterToAValueInItsRange)
{
    // Declared before the processor, so the temporary home exists first and is destroyed last.
    tolvakor::testing::TemporaryHome home;
    PluginProcessor processor;
    const auto& presets = factory();

    // Starts at 1 because Init carries no settings and would fail the size check.
    for (size_t i = 1; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name.toStdString());
        const auto& settings = presets[i].settings;
        ASSERT_EQ (settings.size(), static_cast<size_t> (tolvakor::parameters::numParameters));

        std::set<juce::String> seen;
        for (const auto& setting : settings)
        {
            auto* parameter = processor.apvts.getParameter (setting.id);
            // Stops here on an unknown id, because the pointer is dereferenced just below.
            ASSERT_NE (parameter, nullptr) << setting.id;
            seen.insert (setting.id);
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (setting.value, range.start) << setting.id;
            EXPECT_LE (setting.value, range.end) << setting.id;
            // Snapping a value already on the grid must return the very same float. An outTrim of
            // -1.23 would come back as -1.2 and fail.
            EXPECT_EQ (range.snapToLegalValue (setting.value), setting.value)
                << setting.id << " on its grid";
        }
        // The set drops repeats, so equal sizes mean distinct ids. With the count checked above,
        // no parameter can be left out.
        EXPECT_EQ (seen.size(), settings.size()) << "every parameter once";
    }
}

TEST (FactoryPresets, EachBuiltInFileIsWrittenExactlyAsThePresetWriterWritesIt)
{
    tolvakor::testing::TemporaryHome home;
    PluginProcessor processor;

    for (int i = 0; i < embedded::count; ++i)
    {
        const juce::String path = embedded::list[i].path;
        SCOPED_TRACE (path.toStdString());
        const auto text = juce::String::fromUTF8 (embedded::list[i].data, embedded::list[i].size);

        auto root = parseText (text);
        ASSERT_NE (root, nullptr);
        // Without a slash the whole path is kept, so this works for top-level files as well as for
        // those in a folder.
        EXPECT_EQ (root->getStringAttribute ("name") + ".tolvakor",
                   path.fromLastOccurrenceOf ("/", false, false));
        EXPECT_EQ (root->getStringAttribute ("schema"), "2");
        EXPECT_EQ (root->getStringAttribute ("version"), "1.0.2");

        // Tidying again and writing again gives the same bytes: every value is already in the
        // form the preset library writes, and the layout is the writer's.
        ASSERT_NE (root->getFirstChildElement(), nullptr);
        tidyValues (*root->getFirstChildElement(), processor.apvts);
        EXPECT_EQ (root->toString(), text);
        EXPECT_GE (embedded::list[i].size, 2800);
        EXPECT_LE (embedded::list[i].size, 2900);
    }
}

TEST (FactoryPresets, BylinesIsByteForByteTheShippedDocument)
{
    // The version passed here has to match the one that the embedded files carry.
    EXPECT_EQ (embeddedText ("Bylines.tolvakor"), tolvakor::testing::bylinesDocument ("1.0.2"));
}

TEST (FactoryPresets, EmbeddedFilesAreTheFilesInTheSourceTree)
{
    // The build must define TOLVAKOR_SOURCE_DIR as a string, and the source tree must still be
    // there when the test runs.
    const auto folder = juce::File (TOLVAKOR_SOURCE_DIR).getChildFile ("presets/factory");
    for (int i = 0; i < embedded::count; ++i)
    {
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (folder.getChildFile (embedded::list[i].path).loadFileAsData (onDisk))
            << embedded::list[i].path;
        // Block equality covers length as well as content, so even a changed line ending shows up.
        EXPECT_EQ (onDisk, juce::MemoryBlock (embedded::list[i].data,
                                              static_cast<size_t> (embedded::list[i].size)))
            << embedded::list[i].path;
    }
}
