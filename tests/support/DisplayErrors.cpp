#include "support/DisplayErrors.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace tolvakor::testing
{
namespace
{
// The leading fields of Xlib's XErrorEvent; the tests do not link Xlib's headers, as the
// framework loads the library at run time.
struct DisplayError
{
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};

int reportAndCarryOn (void*, DisplayError* error)
{
    std::fprintf (stderr, "display error %d on request %d for resource 0x%lx, carried on\n",
                  error->errorCode, error->requestCode, error->resourceId);
    return 0;
}
} // namespace

void carryOnAfterDisplayErrors()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // The library stays loaded: the framework loads the same one and its handler is global.
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using Handler = int (*) (void*, DisplayError*);
    using SetErrorHandler = Handler (*) (Handler);
    if (auto setErrorHandler =
            reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
        setErrorHandler (reportAndCarryOn);
}
} // namespace tolvakor::testing
