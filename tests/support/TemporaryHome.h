#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tolvakor::testing
{
// Points HOME at a fresh temporary folder (and clears XDG_CONFIG_HOME, which would take
// precedence) for the life of the object, so nothing a test writes reaches the real home.
class TemporaryHome
{
public:
    TemporaryHome()
        : folder (juce::File::createTempFile ("tolvakor-home"))
    {
        folder.createDirectory();
        saveAndSet ("HOME", folder.getFullPathName().toRawUTF8(), oldHome, hadHome);
        saveAndSet ("XDG_CONFIG_HOME", nullptr, oldConfig, hadConfig);
    }

    ~TemporaryHome()
    {
        restore ("HOME", oldHome, hadHome);
        restore ("XDG_CONFIG_HOME", oldConfig, hadConfig);
        folder.deleteRecursively (false);
    }

    const juce::File& path() const { return folder; }

    // The user preset folder under this home, created.
    juce::File presetFolder() const
    {
        auto presets = folder.getChildFile (".config/Kelvanmoor/Tolvakor/Presets");
        presets.createDirectory();
        return presets;
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    static void saveAndSet (const char* name, const char* value, juce::String& old, bool& had)
    {
        const char* current = std::getenv (name);
        had = current != nullptr;
        old = had ? juce::String (current) : juce::String();
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    static void restore (const char* name, const juce::String& old, bool had)
    {
        if (had)
            setenv (name, old.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    juce::File folder;
    juce::String oldHome, oldConfig;
    bool hadHome = false, hadConfig = false;
};
} // namespace tolvakor::testing
