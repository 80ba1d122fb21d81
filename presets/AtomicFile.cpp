#include "presets/AtomicFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvakor::presets
{
namespace
{
// Writes all of `size` bytes, going on after a partial write; false when the system stops
// taking them (no space, a size limit, an I/O error).
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }

        if (written == 0)
            return false;

        data += written;
        size -= static_cast<size_t> (written);
    }

    return true;
}

// Opens a new file next to the target whose name no listing picks up (it starts with a dot
// and does not end in the target's extension), so one left behind by a crash is never shown
// as a preset.
int createTemporaryBeside (const juce::File& target, juce::File& temporary)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = target.getSiblingFile ("." + target.getFileName() + ".tmp-" +
                                           juce::String::toHexString (random.nextInt64()));
        const auto fd = ::open (temporary.getFullPathName().toRawUTF8(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    return -1;
}

// Makes the rename itself durable. The target already holds the new content at this point,
// so a failure here is not a failed write.
void flushFolder (const juce::File& folder)
{
    const auto fd =
        ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    juce::File temporary;
    const auto fd = createTemporaryBeside (target, temporary);
    if (fd < 0)
        return false;

    // A preset replaced in place keeps the permissions the user gave it.
    struct stat existing
    {
    };
    if (::lstat (target.getFullPathName().toRawUTF8(), &existing) == 0 &&
        S_ISREG (existing.st_mode))
        ::fchmod (fd, existing.st_mode & 07777);

    auto ok = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize());
    ok = ::fsync (fd) == 0 && ok;
    ok = ::close (fd) == 0 && ok;

    if (ok)
        ok = ::rename (temporary.getFullPathName().toRawUTF8(),
                       target.getFullPathName().toRawUTF8()) == 0;

    if (!ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    flushFolder (target.getParentDirectory());
    return true;
}

bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    return replaceFileAtomically (target,
                                  juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace tolvakor::presets
