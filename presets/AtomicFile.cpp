#include "presets/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvakor::presets
{
namespace
{
constexpr auto temporaryPrefix = ".tolvakor-";
constexpr auto temporarySuffix = ".tmp";
constexpr int temporaryHexDigits = 16;

// Writes all of `size` bytes, going on after a partial write; the error number when the
// system stops taking them (no space, a size limit, an I/O error).
int writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }

        if (written == 0)
            return EIO;

        data += written;
        size -= static_cast<size_t> (written);
    }

    return 0;
}

bool isHex (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdef");
}

// Opens a new file in `folder` whose name no listing picks up (it starts with a dot and does
// not end in a preset extension), so one left behind by a crash is never shown as a preset.
int createTemporaryIn (const juce::String& folder, juce::String& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = folder + "/" + temporaryName();
        const auto fd =
            ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd >= 0 ? fd : -errno;
    }

    return -EEXIST;
}

// Makes the rename itself durable. The target already holds the new content at this point,
// so a failure here is not a failed write.
void flushFolder (const juce::String& folder)
{
    const auto fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

// Moves the finished temporary file to the target's name without ever replacing what is
// there. File systems without the no-replace rename get a hard link, which fails on an
// existing name just the same, and the temporary name is dropped after it.
int placeNew (const juce::String& temporary, const juce::String& target)
{
    if (::renameat2 (AT_FDCWD, temporary.toRawUTF8(), AT_FDCWD, target.toRawUTF8(),
                     RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    if (::link (temporary.toRawUTF8(), target.toRawUTF8()) != 0)
        return errno;

    ::unlink (temporary.toRawUTF8());
    return 0;
}

// The path the write goes to: the target itself, or with Links::writeThrough the file its
// link chain ends at. A link that leads nowhere is an error, not a new file somewhere.
int resolveTarget (const juce::File& target, Links links, juce::String& path)
{
    path = target.getFullPathName();

    struct stat info
    {
    };
    if (links != Links::writeThrough || ::lstat (path.toRawUTF8(), &info) != 0 ||
        !S_ISLNK (info.st_mode))
        return 0;

    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return errno;

    path = juce::String::fromUTF8 (resolved);
    return 0;
}
} // namespace

juce::String temporaryName()
{
    juce::Random random;
    juce::String hex;
    while (hex.length() < temporaryHexDigits)
        hex << juce::String::toHexString (random.nextInt (16));

    return temporaryPrefix + hex + temporarySuffix;
}

bool isWriteProtected (const juce::File& file)
{
    struct stat info
    {
    };
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
        return false;

    // The permission test alone passes everything for a privileged process; the bits still
    // say what the user meant.
    return (info.st_mode & 0222) == 0 || ::access (path.toRawUTF8(), W_OK) != 0;
}

int writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes,
                         Placement placement, Links links)
{
    if (target.getFullPathName().isEmpty())
        return EINVAL;

    juce::String path;
    if (const auto error = resolveTarget (target, links, path); error != 0)
        return error;

    struct stat existing
    {
    };
    const auto exists = ::lstat (path.toRawUTF8(), &existing) == 0;
    if (exists && placement == Placement::onlyIfNew)
        return EEXIST;

    if (exists && S_ISDIR (existing.st_mode))
        return EISDIR;

    const auto replacingFile = exists && S_ISREG (existing.st_mode);
    if (replacingFile && isWriteProtected (juce::File (path)))
        return EACCES;

    const auto folder = path.upToLastOccurrenceOf ("/", false, false);
    juce::String temporary;
    const auto fd = createTemporaryIn (folder.isEmpty() ? juce::String ("/") : folder, temporary);
    if (fd < 0)
        return -fd;

    // A preset replaced in place keeps the permissions the user gave it.
    if (replacingFile)
        ::fchmod (fd, existing.st_mode & 07777);

    auto error = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (::fsync (fd) != 0 && error == 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error == 0)
    {
        if (placement == Placement::onlyIfNew)
            error = placeNew (temporary, path);
        else if (::rename (temporary.toRawUTF8(), path.toRawUTF8()) != 0)
            error = errno;
    }

    if (error != 0)
    {
        ::unlink (temporary.toRawUTF8());
        return error;
    }

    flushFolder (folder);
    return 0;
}

bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return writeFileAtomically (target, bytes, Placement::replaceExisting, Links::replace) == 0;
}

bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    return replaceFileAtomically (target,
                                  juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool removeStaleTemporary (const juce::String& path, const juce::String& name)
{
    // This version's names, and the older ones that carried the target's name
    // (".Bass.tolvakor.tmp-1f2e…").
    const auto current = name.startsWith (temporaryPrefix) && name.endsWith (temporarySuffix) &&
                         isHex (name.fromFirstOccurrenceOf (temporaryPrefix, false, false)
                                    .upToLastOccurrenceOf (temporarySuffix, false, false));
    const auto older = name.startsWithChar ('.') && name.contains (".tmp-") &&
                       isHex (name.fromLastOccurrenceOf (".tmp-", false, false)) &&
                       name.fromLastOccurrenceOf (".tmp-", false, false).length() <= 16;
    if (!current && !older)
        return false;

    struct stat info
    {
    };
    if (::lstat (path.toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
        return false;

    if (std::time (nullptr) - info.st_mtime < staleTemporarySeconds)
        return false;

    return ::unlink (path.toRawUTF8()) == 0;
}
} // namespace tolvakor::presets
