#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace tolvakor::testing
{
// JUCE 7 looks its window-manager atoms up once, when it opens the display, and fails with
// BadAtom on a bare X server (xvfb-run) that has not made them yet. They are made here, before
// main() starts JUCE, over a connection that stays open so that the server does not reset and
// forget them.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        for (const auto* name :
             {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_TAKE_FOCUS", "_NET_WM_NAME",
              "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
              "_NET_WM_PING", "_NET_WM_ICON", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW",
              "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_STATE_HIDDEN",
              "_NET_WM_STATE_FULLSCREEN", "_NET_WM_USER_TIME"})
            internAtom (display, name, 0);
    }

    void* display = nullptr;
};

inline const WindowManagerAtoms windowManagerAtoms;
} // namespace tolvakor::testing
