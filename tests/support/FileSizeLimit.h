#pragma once

#include <csignal>

#include <sys/resource.h>

namespace tolvakor::testing
{
// Lowers this process's file-size limit for its lifetime, as a nearly full disk would stop a
// write: a write past `bytes` then fails with EFBIG instead of raising the size signal. Only
// the soft limit moves, so the old one comes back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &old);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit lowered = old;
        lowered.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &lowered);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit old {};
    void (*oldHandler) (int) = nullptr;
};
} // namespace tolvakor::testing
