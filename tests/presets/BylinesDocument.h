/*
 * Holds the expected content of one built-in preset twice over: as a list of id and value pairs,
 * and as the complete text of its file built from that list. Both come from the same table, so a
 * changed value reaches the two forms together.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace tolvakor::testing
{
// The built-in preset "Bylines", value by value, in the order its file lists them.
inline const std::vector<std::pair<const char*, const char*>>& bylinesValues()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The values are text and not numbers because the document is compared character by
    // character: 60.0 and 60 would be the same number but different files. The ids stand in
    // alphabetical order, and a new one has to be put in its place.
    static const std::vector<std::pair<const char*, const char*>> values = {
        {"ampAttack", "7.97"},   {"ampDecay", "2886.12"}, {"ampRelease", "60.0"},
        {"ampSustain", "35.3"},  {"bendRange", "2.0"},    {"chorusDepth", "51.1"},
        {"chorusMix", "50.0"},   {"chorusOn", "1.0"},     {"chorusRate", "0.461"},
        {"chorusStereo", "1.0"}, {"cleanupHz", "80.0"},   {"cleanupMode", "0.0"},
        {"cutoffSemis", "17.9"}, {"draskDrop", "0.0"},    {"draskDropMs", "20.0"},
        {"draskLevel", "0.0"},   {"draskPos", "81.87"},   {"envAttack", "12.09"},
        {"envDecay", "120.0"},   {"envRelease", "80.0"},  {"envSustain", "0.0"},
        {"envToCut", "12.0"},    {"envToDrv", "0.0"},     {"envToPos", "0.0"},
        {"envToRes", "0.0"},     {"fltDrive", "6.0"},     {"glideLegato", "1.0"},
        {"glideTime", "40.0"},   {"haasLevel", "100.0"},  {"haasMs", "0.0"},
        {"keytrack", "100.0"},   {"knock", "0.0"},        {"lfoDiv", "15.0"},
        {"lfoRate", "2.0"},      {"lfoShape", "2.0"},     {"lfoSync", "1.0"},
        {"lfoToCut", "0.0"},     {"lfoToDrv", "10.0"},    {"lfoToPos", "0.0"},
        {"lfoToRes", "0.0"},     {"lfoTrigger", "0.0"},   {"mode", "0.0"},
        {"outTrim", "-1.2"},     {"res", "65.76"},        {"shapeBias", "100.0"},
        {"shapeDrive", "14.9"},  {"shapeFlavor", "1.0"},  {"shapeMix", "37.4"},
        {"softClipOn", "1.0"},   {"subDrive", "15.0"},    {"subLevel", "-6.0"},
        {"subOct", "0.0"},       {"subRelOfs", "0.0"},    {"subWave", "0.0"},
        {"tiltDraskDb", "-1.5"}, {"tiltPivot", "45.0"},   {"tiltSubDb", "-3.0"},
        {"uniDetune", "12.0"},   {"uniSpread", "60.0"},   {"uniVoices", "1.0"},
        {"velocity", "0.0"},     {"wheelToCut", "0.0"},   {"wheelToDrv", "49.5"},
        {"wheelToPos", "0.0"},   {"wheelToRes", "0.0"},
    };
    return values;
}

// The whole "Bylines" document as the preset writer lays it out: declaration, an empty line,
// two spaces per level, CR LF after every line.
inline juce::String bylinesDocument (const juce::String& version)
{
    // The version is a parameter, so the caller decides which one the document carries. It goes
    // into the attribute as it is, without XML escaping.
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
         << "<TOLVAKOR_PRESET name=\"Bylines\" schema=\"2\" version=\"" << version << "\">\r\n"
         << "  <TOLVAKOR>\r\n";
    // One line per pair, indented by four spaces because it lies two levels below the root. The
    // first line holds the id ampAttack with the value 7.97.
    for (const auto& [id, value] : bylinesValues())
        text << "    <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\r\n";
    text << "  </TOLVAKOR>\r\n"
         << "</TOLVAKOR_PRESET>\r\n";
    return text;
}
} // namespace tolvakor::testing
