#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

struct stat;

namespace tolvakor::presets
{
// What tells one version of a file from another without reading it: the file it names (device
// and inode, so a file replaced by another one under the same path differs even with the same
// size and times), its size, and its modification and status-change times to the nanosecond
// (the status-change time moves on every write, even one that puts the old modification time
// back).
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    static FileStamp of (const struct stat& info);

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return !(*this == other); }
};

// The preset name of every file of the user folder, read once per version of the file. A
// listing names each file it finds with its stamp; a file whose stamp is unchanged since it was
// read is not read again, any other is. A listing forgets the files it did not find, so the
// cache never holds more than the folder does.
//
// A file written within `settleTime` of its reading may still change within the resolution of
// its times without its stamp showing it; such a file is read again on every listing until it
// has been quiet that long.
class PresetNameCache
{
public:
    using Reader = std::function<juce::String (const juce::File&)>;

    // Nanoseconds since the epoch, on the clock file times are taken from.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t settleTime = 2'000'000'000;

    explicit PresetNameCache (Reader reader, Clock clock = systemClock);

    // A listing: begin, then the name of every file found, then end, which forgets the files
    // this listing did not name (deleted, renamed away or no longer reachable).
    void beginListing();
    juce::String nameOf (const juce::String& path, const FileStamp& stamp);
    void endListing();

    // How many files the cache knows.
    size_t size() const { return known.size(); }

    static std::int64_t systemClock();

private:
    struct Known
    {
        FileStamp stamp;
        juce::String name;
        std::uint64_t listing = 0;
        bool settled = false;
    };

    Reader reader;
    Clock clock;
    std::unordered_map<juce::String, Known> known;
    std::uint64_t listing = 0;
};
} // namespace tolvakor::presets
