#include "standalone/SettingsFile.h"

#include "presets/AtomicFile.h"
#include "presets/PresetFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace tolvakor::standalone
{
namespace
{
const juce::Identifier documentTag ("PROPERTIES");
const juce::Identifier valueTag ("VALUE");
const juce::Identifier nameAttribute ("name");
const juce::Identifier valueAttribute ("val");

// The framework's base-64 alphabet, in the order of its digit values.
constexpr const char* base64Alphabet =
    ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

juce::String quoted (const juce::File& file) { return "\"" + file.getFullPathName() + "\""; }

int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}

// Text beside elements anywhere inside. The framework's one-line writer hands the stream a null
// line ending for an element that follows a text node and holds elements of its own, so such a
// value is never written on one line; the device set-up the framework writes never holds it.
bool holdsMixedContent (const juce::XmlElement& element)
{
    bool text = false, elements = false;
    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            text = true;
            continue;
        }
        elements = true;
        if (holdsMixedContent (*child))
            return true;
    }
    return text && elements;
}

// A value the framework would store as a nested element ("audioSetup"), when it reads back as
// the same text and stays within the reader's depth below PROPERTIES and VALUE; anything else
// is stored as text, which always reads back unchanged.
std::unique_ptr<juce::XmlElement> asElement (const juce::String& value)
{
    if (!value.trimStart().startsWithChar ('<'))
        return {};

    auto element = presets::parseText (value);
    if (element == nullptr || depthOf (*element) > presets::maximumDepth - 2 ||
        holdsMixedContent (*element) ||
        element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != value)
        return {};
    return element;
}

// Keys whose values the framework's standalone wrapper decodes without a check of its own.
bool isReadable (const juce::String& key, const juce::String& value)
{
    if (key.equalsIgnoreCase ("filterState"))
        return SettingsFile::isDecodableBlock (value);
    if (key.equalsIgnoreCase ("audioSetup"))
        return presets::parseText (value) != nullptr;
    return true;
}
} // namespace

SettingsFile::WriteTimer::WriteTimer (SettingsFile& o)
    : owner (o)
{
}

void SettingsFile::WriteTimer::timerCallback()
{
    stopTimer();
    owner.saveIfNeeded();
}

void SettingsFile::toStandardError (const juce::String& message)
{
    std::fprintf (stderr, "Tolvakor: %s\n", message.toRawUTF8());
    std::fflush (stderr);
}

SettingsFile::SettingsFile (const juce::File& settingsFile, const Options& settingsOptions,
                            Reporter reporter)
    : juce::PropertiesFile (juce::File(), settingsOptions)
    , location (settingsFile)
    , writeDelayMs (settingsOptions.millisecondsBeforeSaving)
    , report (std::move (reporter))
{
    if (report == nullptr)
        report = [] (const juce::String&) {};
    read();
}

SettingsFile::~SettingsFile()
{
    writeTimer.stopTimer();
    saveIfNeeded();
}

juce::File SettingsFile::setAsidePath (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".bad");
}

bool SettingsFile::isDecodableBlock (const juce::String& text)
{
    // A block the decoder takes whole is ASCII, so its bytes are checked as they are stored,
    // without any of the string's own character stepping on text that came from outside.
    const std::string bytes = text.toStdString();
    const auto dot = bytes.find ('.');
    if (dot == std::string::npos || dot == 0 || dot > 9)
        return false;

    juce::int64 size = 0;
    for (size_t i = 0; i < dot; ++i)
    {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
        size = size * 10 + (bytes[i] - '0');
    }
    if (size <= 0 || size > presets::maximumFileBytes)
        return false;

    const auto characters = bytes.size() - dot - 1;
    if (characters != static_cast<size_t> ((size * 8 + 5) / 6))
        return false;
    return bytes.find_first_not_of (base64Alphabet, dot + 1) == std::string::npos;
}

void SettingsFile::read()
{
    if (!location.exists())
        return;

    if (!presets::isRegularFile (location))
        return setAside ("it is not a regular file");

    juce::FileInputStream stream (location);
    if (!stream.openedOk())
        return setAside (stream.getStatus().getErrorMessage());

    // One byte more than allowed, so a file that grows while it is read is still refused.
    juce::MemoryBlock bytes;
    const auto count = static_cast<juce::int64> (stream.readIntoMemoryBlock (
        bytes, static_cast<juce::pointer_sized_int> (maximumBytes) + 1));
    if (stream.getStatus().failed())
        return setAside (stream.getStatus().getErrorMessage());
    if (count > maximumBytes)
        return setAside ("it is larger than " + juce::String (maximumBytes) + " bytes");

    const auto document = presets::parseBytes (std::move (bytes));
    if (document == nullptr || !document->hasTagName (documentTag.toString()))
        return setAside ("it is not a complete settings document");

    readValues (*document);

    // Values grow when written back (a ">" becomes "&gt;"); a file whose values could not be
    // written again within the limit is refused now rather than lost at the next write.
    if (toText().getNumBytesAsUTF8() > static_cast<size_t> (maximumBytes))
    {
        getAllProperties().clear();
        setAside ("its values would not fit into a settings file again");
    }
}

void SettingsFile::setAside (const juce::String& reason)
{
    const auto aside = setAsidePath (location);
    const auto moved =
        std::rename (location.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8());
    const auto error = errno;
    if (moved == 0)
    {
        report ("the settings file " + quoted (location) + " could not be read (" + reason +
                "); it was moved to " + quoted (aside) + " and the default settings are used.");
        return;
    }

    // Writing here would destroy the only copy; this run keeps its settings in memory only.
    writable = false;
    report ("the settings file " + quoted (location) + " could not be read (" + reason +
            ") nor moved to " + quoted (aside) + " (" + juce::String (std::strerror (error)) +
            "); it is left as it is and no settings are saved while the application runs.");
}

void SettingsFile::readValues (const juce::XmlElement& document)
{
    auto& values = getAllProperties();
    for (auto* child : document.getChildIterator())
    {
        if (!child->hasTagName (valueTag.toString()))
            continue;

        const auto key = child->getStringAttribute (nameAttribute);
        if (key.isEmpty())
            continue;

        const auto* nested = child->getFirstChildElement();
        if (nested != nullptr && holdsMixedContent (*nested))
            continue;
        const auto value =
            nested != nullptr
                ? nested->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                : child->getStringAttribute (valueAttribute);

        // A value the wrapper could not decode is left out, so its default applies; the rest of
        // the file still counts.
        if (isReadable (key, value))
            values.set (key, value);
    }
}

juce::String SettingsFile::toText()
{
    juce::XmlElement document (documentTag);
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* child = document.createNewChildElement (valueTag);
        child->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto element = asElement (values.getAllValues()[i]))
            child->addChildElement (element.release());
        else
            child->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    return document.toString();
}

bool SettingsFile::save()
{
    const juce::ScopedLock scoped (getLock());
    writeTimer.stopTimer();

    if (!writable)
        return false;

    // What the next start would refuse is not written: the file on disk is the better copy.
    const auto text = toText();
    if (text.getNumBytesAsUTF8() > static_cast<size_t> (maximumBytes) ||
        presets::parseText (text) == nullptr)
    {
        report ("the settings could not be saved to " + quoted (location) +
                ": they would not be readable again.");
        return false;
    }

    if (!location.getParentDirectory().createDirectory() ||
        !presets::replaceFileAtomically (location, text))
    {
        report ("the settings could not be saved to " + quoted (location) +
                "; the file is left as it was.");
        return false;
    }

    setNeedsToBeSaved (false);
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock scoped (getLock());
    return !needsToBeSaved() || save();
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved (true);

    if (writeDelayMs > 0)
        writeTimer.startTimer (writeDelayMs);
    else if (writeDelayMs == 0)
        saveIfNeeded();
}
} // namespace tolvakor::standalone
