#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tolvakor::standalone
{
// The standalone application's settings file, in the framework's layout (a PROPERTIES element
// with one VALUE child per key), read and written with the care the preset library takes:
//
// - The file is read once, through the guarded reader of preset and state text, and only a
//   PROPERTIES document is taken. The framework's own parser recurses once per nesting level,
//   so a deeply nested file would crash every start; it never sees the file.
// - Values the framework decodes unchecked are checked first: a "filterState" whose base-64
//   size prefix is not a positive size within the state limit that matches the text (a
//   negative one made the decoder ask for all of memory) and an "audioSetup" that is not a
//   document the guarded reader takes are left out, so the framework's defaults apply.
// - A file that exists but cannot be read or is refused is moved aside first (to
//   "<name>.bad", replacing an older one) with a note on standard error, so a session that was
//   unreadable for a moment is still there afterwards. If it cannot even be moved, it is left
//   alone and nothing is written in this run.
// - Every write replaces the whole file atomically and is checked: a write that fails (a full
//   disk, a size limit) leaves the old file whole and returns false. Nothing is written that
//   the reader would refuse.
//
// The framework's PropertiesFile is the base, so the standalone wrapper keeps and reads its
// keys as before; its own reading and writing are bypassed by giving it no file of its own (its
// save is not virtual: with no file it writes nothing), and this class reads and writes the
// file instead. Changes are written the options' delay after the last change, as the framework
// does.
class SettingsFile final : public juce::PropertiesFile
{
public:
    // The largest settings file read: a state block at its limit takes 1.4 MB in base 64, and the
    // rest of the settings are small.
    static constexpr juce::int64 maximumBytes = 4 * 1048576;

    // Where the notes on a file set aside or a failed write go; standard error by default.
    using Reporter = std::function<void (const juce::String&)>;
    static void toStandardError (const juce::String& message);

    SettingsFile (const juce::File& settingsFile, const Options& settingsOptions,
                  Reporter reporter = toStandardError);
    ~SettingsFile() override;

    // Hide the framework's, whose write does not notice a short write and so reports a cut-off
    // file as saved.
    bool save();
    bool saveIfNeeded();

    const juce::File& getLocation() const noexcept { return location; }

    // Where a file that could not be read is moved.
    static juce::File setAsidePath (const juce::File& settingsFile);

    // True when `text` is a base-64 block as the framework writes it ("<size>.<characters>") that
    // its decoder takes whole: a decimal size from 1 to the state limit, then exactly as many
    // characters of its alphabet as that size needs.
    static bool isDecodableBlock (const juce::String& text);

private:
    class WriteTimer final : public juce::Timer
    {
    public:
        explicit WriteTimer (SettingsFile& owner);
        void timerCallback() override;

    private:
        SettingsFile& owner;
    };

    juce::File location;
    int writeDelayMs;
    Reporter report;
    bool writable = true;
    WriteTimer writeTimer {*this};

    void read();
    void setAside (const juce::String& reason);
    void readValues (const juce::XmlElement& document);
    juce::String toText();

    void propertyChanged() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
} // namespace tolvakor::standalone
