#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
// The suites share a display with each other and with the end-to-end run, so a window they ask
// about can be gone by the time the question reaches the server. Such an error must cost the
// suite nothing, as it costs the application nothing.
TEST (DisplayErrors, aQuestionAboutAWindowThatIsGoneLeavesTheSuiteRunning)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";

    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE (x11, nullptr);
    using OpenDisplay = void* (*) (const char*);
    using QueryTree = int (*) (void*, unsigned long, unsigned long*, unsigned long*,
                               unsigned long**, unsigned int*);
    using Sync = int (*) (void*, int);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    auto queryTree = reinterpret_cast<QueryTree> (::dlsym (x11, "XQueryTree"));
    auto sync = reinterpret_cast<Sync> (::dlsym (x11, "XSync"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
    ASSERT_TRUE (openDisplay != nullptr && queryTree != nullptr && sync != nullptr &&
                 closeDisplay != nullptr);

    auto* display = openDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    // No client is given window 1: the server answers BadWindow, as for a closed window.
    unsigned long root = 0, parent = 0;
    unsigned long* children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ (queryTree (display, 1, &root, &parent, &children, &count), 0);
    sync (display, 0);
    closeDisplay (display);

    SUCCEED() << "the suite is still running";
}
} // namespace
