/*
 * Turns stat results into comparable stamps and remembers preset names by path, so a listing reads
 * only files that are new, changed or too recently written. Each listing raises a counter, each
 * lookup marks its entry with it, and the end of the listing drops entries still carrying an older
 * number.
 */
#include "presets/PresetNameCache.h"

#include <chrono>

#include <sys/stat.h>

namespace tolvakor::presets
{
FileStamp FileStamp::of (const struct stat& info)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t> (info.st_dev);
    stamp.inode = static_cast<std::uint64_t> (info.st_ino);
    stamp.size = static_cast<std::int64_t> (info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t> (info.st_mtim.tv_sec) * 1'000'000'000 +
                       static_cast<std::int64_t> (info.st_mtim.tv_nsec);
    stamp.changedNs = static_cast<std::int64_t> (info.st_ctim.tv_sec) * 1'000'000'000 +
                      static_cast<std::int64_t> (info.st_ctim.tv_nsec);
    return stamp;
}

bool FileStamp::operator== (const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::int64_t PresetNameCache::systemClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

PresetNameCache::PresetNameCache (Reader readerToUse, Clock clockToUse)
    : reader (std::move (readerToUse))
    , clock (std::move (clockToUse))
{
}

void PresetNameCache::beginListing() { ++listing; }

juce::String PresetNameCache::nameOf (const juce::String& path, const FileStamp& stamp)
{
    // A path not yet known gets a default entry here, unsettled, so it falls through to the read.
    auto& entry = known[path];
    entry.listing = listing;

    if (entry.settled && entry.stamp == stamp)
        return entry.name;

    // The time is taken before the read: a write that lands during the read is then within
    // the settle time and read again next time.
    const auto now = clock();
    // An empty name is kept too, so a settled file that yields none is not read again.
    entry.name = reader (juce::File (path));
    entry.stamp = stamp;
    // The later time counts: changed at 10 s, a read at 11.5 s stays unsettled, one at 12 s
    // settles.
    entry.settled = juce::jmax (stamp.modifiedNs, stamp.changedNs) + settleTime <= now;
    return entry.name;
}

void PresetNameCache::endListing()
{
    for (auto it = known.begin(); it != known.end();)
    {
        // Erasing returns the next iterator, so only the other branch advances.
        if (it->second.listing != listing)
            it = known.erase (it);
        else
            ++it;
    }
}
} // namespace tolvakor::presets
