#include "ui/SystemLauncher.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tolvakor::ui
{
namespace
{
// The programs that open a web address, in the order they are tried.
const char* const browsers[] = {"xdg-open", "x-www-browser", "firefox", "chromium",
                                "google-chrome"};

// The full path of `program` along the search path; empty when it is not there.
std::string findProgram (const std::string& program)
{
    const char* searchPath = std::getenv ("PATH");
    const std::string folders = searchPath != nullptr ? searchPath : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const auto end = std::min (folders.find (':', start), folders.size());
        const auto folder = folders.substr (start, end - start);
        const auto candidate = (folder.empty() ? std::string (".") : folder) + "/" + program;
        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}
} // namespace

bool SystemLauncher::startDetached (const juce::StringArray& programs, const juce::String& argument)
{
    // Everything the new process needs is made before the fork: after it, in a process whose
    // other threads may hold the allocator's lock, only plain system calls are safe.
    std::vector<std::string> paths;
    for (const auto& program : programs)
        if (auto path = findProgram (program.toStdString()); !path.empty())
            paths.push_back (std::move (path));

    if (paths.empty())
        return false;

    const auto text = argument.toStdString();
    std::vector<std::vector<char*>> commands;
    for (auto& path : paths)
        commands.push_back ({path.data(), const_cast<char*> (text.c_str()), nullptr});

    // The program runs as a grandchild: the child that starts it ends at once and is reaped
    // here, so no finished process is left waiting for this one to collect it, however long
    // the application runs; the grandchild belongs to the system once its parent is gone.
    const auto child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        ::setsid();
        if (::fork() == 0)
        {
            for (auto& command : commands)
                ::execve (command[0], command.data(), environ);
            ::_exit (127);
        }
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

SystemLauncher SystemLauncher::system()
{
    SystemLauncher launcher;
    launcher.openInBrowser = [] (const juce::URL& url)
    {
        juce::StringArray programs;
        for (const auto* browser : browsers)
            programs.add (browser);
        return startDetached (programs, url.toString (true));
    };
    launcher.revealFolder = [] (const juce::File& folder)
    {
        if (!folder.isDirectory())
            return false;

        return startDetached ({"xdg-open"}, folder.getFullPathName());
    };
    return launcher;
}
} // namespace tolvakor::ui
