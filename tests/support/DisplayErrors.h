#pragma once

namespace tolvakor::testing
{
// Xlib's own error handler ends the process at the first protocol error. The framework replaces
// it in an application, where such an error is harmless, but a test binary is not an
// application, so it would keep Xlib's. The suites share one display and run side by side, and
// asking which window holds the focus races with the process that owns that window closing it:
// the BadWindow that follows ended a whole suite. Installed before the framework opens the
// display, this handler reports each error on stderr and carries on, as the application does.
void carryOnAfterDisplayErrors();
} // namespace tolvakor::testing
