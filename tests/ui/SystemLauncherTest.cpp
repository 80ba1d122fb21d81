#include "ui/SystemLauncher.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include <unistd.h>

namespace
{
// The processes whose parent is this one, finished ones included, from the process table.
std::set<juce::String> childrenOfThisProcess()
{
    std::set<juce::String> children;
    const auto self = juce::String (static_cast<int> (::getpid()));
    for (const auto& entry :
         juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "[0-9]*"))
    {
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ")".
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (
            stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        if (fields.size() > 1 && fields[1] == self)
            children.insert (entry.getFileName() + " " + fields[0]);
    }
    return children;
}

// Points PATH at a folder whose only programs stand in for the file manager and the browsers
// and end at once, for the life of the object.
class StandInPrograms
{
public:
    explicit StandInPrograms (const juce::File& folder)
    {
        folder.createDirectory();
        for (const auto* name : {"xdg-open", "x-www-browser", "firefox"})
        {
            const auto program = folder.getChildFile (name);
            program.replaceWithText ("#!/bin/sh\nexit 0\n");
            program.setExecutePermission (true);
        }
        if (const auto* path = std::getenv ("PATH"))
            old = path;
        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~StandInPrograms() { setenv ("PATH", old.toRawUTF8(), 1); }

private:
    juce::String old;
};
} // namespace

TEST (SystemLauncher, opensFoldersAndLinksWithoutLeavingAChildProcessBehind)
{
    tolvakor::testing::TemporaryHome home;
    const StandInPrograms programs (home.path().getChildFile ("bin"));
    const auto launcher = tolvakor::ui::SystemLauncher::system();

    const auto before = childrenOfThisProcess();
    EXPECT_TRUE (launcher.revealFolder (home.path()));
    EXPECT_TRUE (launcher.openInBrowser (juce::URL ("https://example.com/tolvakor/updates/")));

    // The program runs on as a grandchild: once started, nothing remains for this process
    // to reap, whether it has finished yet or not.
    EXPECT_EQ (childrenOfThisProcess(), before);
}

TEST (SystemLauncher, refusesToRevealAFolderThatIsNotThere)
{
    tolvakor::testing::TemporaryHome home;
    const StandInPrograms programs (home.path().getChildFile ("bin"));
    const auto before = childrenOfThisProcess();
    EXPECT_FALSE (
        tolvakor::ui::SystemLauncher::system().revealFolder (home.path().getChildFile ("missing")));
    EXPECT_EQ (childrenOfThisProcess(), before);
}
