/*
 * Checks a cache that gives a preset file's name by path and reads the file again when its stamp
 * differs or it changed too recently. The disk tests change real files between two listings and
 * compare the cached result with a plain read of everything, counting reads per path. The others
 * pass made-up stamps and a fixed or movable clock, so timing is exact. A listing runs from
 * beginListing() to endListing(), and entries not asked for in between are dropped at its end.
 */
#include "presets/PresetNameCache.h"
#include "support/CaseNames.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>

using tolvakor::presets::FileStamp;
using tolvakor::presets::PresetNameCache;

namespace
{
// A cache whose reader gives a file's text as its name and counts the reads per path.
struct CountingCache
{
    // The reader holds a pointer to this object, so a CountingCache must stay where it was built
    // and not be copied or moved.
    explicit CountingCache (PresetNameCache::Clock clock)
        : cache (
              [this] (const juce::File& file)
              {
                  ++reads[file.getFullPathName()];
                  return file.loadFileAsString();
              },
              std::move (clock))
    {
    }

    std::map<juce::String, int> reads;
    PresetNameCache cache;
};

// The empty braces zero the struct, so if stat fails the test records it and goes on with a stamp
// made of zeros.
FileStamp stampOf (const juce::File& file)
{
    struct stat info
    {
    };
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    return FileStamp::of (info);
}

// Lists every file directly in `folder` through the cache, as the preset list does.
std::map<juce::String, juce::String> listThrough (PresetNameCache& cache, const juce::File& folder)
{
    std::map<juce::String, juce::String> names;
    cache.beginListing();
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names[file.getFullPathName()] = cache.nameOf (file.getFullPathName(), stampOf (file));
    cache.endListing();
    return names;
}

// The reference answer: every file is read afresh, without touching the read counts.
std::map<juce::String, juce::String> listUncached (const juce::File& folder)
{
    std::map<juce::String, juce::String> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names[file.getFullPathName()] = file.loadFileAsString();
    return names;
}

// Everything on disk counts as long settled.
std::int64_t farFuture() { return PresetNameCache::systemClock() + 3'600'000'000'000; }

// Splits nanoseconds into seconds and a remainder, so 4'000'000'001 becomes 4 s and 1 ns, and
// leaves the access time as it is. Setting times this way updates the file's change time, which
// therefore cannot be put back.
void putBackModificationTime (const juce::File& file, const FileStamp& old)
{
    const timespec times[2] {{0, UTIME_OMIT},
                             {static_cast<time_t> (old.modifiedNs / 1'000'000'000),
                              static_cast<long> (old.modifiedNs % 1'000'000'000)}};
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

// Keeps the inode, unlike replaceWithText, which swaps in a temporary file. JUCE opens an existing
// file at its end, so the position must go back to 0 before truncate() cuts the rest; otherwise
// the text would be appended.
void rewriteInPlace (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.setPosition (0);
    ASSERT_TRUE (out.truncate().wasOk());
    out.writeText (text, false, false, nullptr);
}

struct DiskCase
{
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change) (const juce::File& folder);
    const char* readAgain; // the file that must be read again, or "" for none
};

// Each change starts from a folder holding "a" with "Alpha" and "b" with "Beta". A renamed file is
// read again because the cache goes by path.
const DiskCase diskCases[] = {
    {"nothing changed", [] (const juce::File&) {}, ""},
    {"a file added", [] (const juce::File& f) { f.getChildFile ("c").replaceWithText ("Gamma"); },
     "c"},
    {"a file deleted", [] (const juce::File& f) { f.getChildFile ("b").deleteFile(); }, ""},
    {"a file renamed",
     [] (const juce::File& f) { f.getChildFile ("b").moveFileTo (f.getChildFile ("d")); }, "d"},
    {"rewritten in place, other size",
     [] (const juce::File& f) { rewriteInPlace (f.getChildFile ("a"), "Alphabet"); }, "a"},
    {"replaced by another file of the same size and time",
     [] (const juce::File& f)
     {
         const auto target = f.getChildFile ("a");
         const auto old = stampOf (target);
         // Built outside the listed folder and then renamed over "a". "ALPHA" has the same five
         // bytes as "Alpha" and gets the old modification time, so size and time cannot reveal the
         // swap, but the inode can.
         const auto other = f.getParentDirectory().getChildFile ("replacement");
         other.replaceWithText ("ALPHA");
         putBackModificationTime (other, old);
         ASSERT_EQ (
             ::rename (other.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()),
             0);
     },
     "a"},
};

class PresetNameCacheDiskTest : public ::testing::TestWithParam<DiskCase>
{
};
} // namespace

TEST_P (PresetNameCacheDiskTest, GivesWhatAnUncachedListingGivesAndReadsOnlyChangedFiles)
{
    tolvakor::testing::TemporaryHome home;
    const auto folder = home.path().getChildFile ("lib");
    folder.createDirectory();
    folder.getChildFile ("a").replaceWithText ("Alpha");
    folder.getChildFile ("b").replaceWithText ("Beta");

    // This clock runs an hour ahead, so files written a moment ago count as settled. With the real
    // time the second listing could read them all again and the counts would mean nothing.
    CountingCache counting (farFuture);
    EXPECT_EQ (listThrough (counting.cache, folder), listUncached (folder));
    const auto readsBefore = counting.reads;

    GetParam().change (folder);

    EXPECT_EQ (listThrough (counting.cache, folder), listUncached (folder));
    // A deleted or renamed file must not leave its old path behind in the cache.
    EXPECT_EQ (counting.cache.size(), folder.getNumberOfChildFiles (juce::File::findFiles));

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        const auto path = file.getFullPathName();
        // A path not seen before starts from 0. An added "c" ends at 0 + 1 = 1 read, a rewritten
        // "a" at 1 + 1 = 2, and an untouched "b" stays at 1.
        const auto expected = readsBefore.count (path) != 0 ? readsBefore.at (path) : 0;
        const auto readAgain = file.getFileName() == GetParam().readAgain;
        EXPECT_EQ (counting.reads[path], expected + (readAgain ? 1 : 0)) << file.getFileName();
    }
}

INSTANTIATE_TEST_SUITE_P (Changes, PresetNameCacheDiskTest, ::testing::ValuesIn (diskCases),
                          tolvakor::testing::NamedByWhat());

// A write in place that keeps the size and puts the old modification time back: the change
// time shows it, or, when it falls within the same tick as the first read, the file was still
// too fresh to be trusted.
TEST (PresetNameCache, ReadsAgainAFileRewrittenInPlaceWithTheSameSizeAndTime)
{
    tolvakor::testing::TemporaryHome home;
    const auto file = home.path().getChildFile ("a");
    file.replaceWithText ("Alpha");
    const auto inode = stampOf (file).inode;

    CountingCache counting (PresetNameCache::systemClock);
    EXPECT_EQ (listThrough (counting.cache, home.path())[file.getFullPathName()], "Alpha");

    const auto old = stampOf (file);
    rewriteInPlace (file, "Omega");
    putBackModificationTime (file, old);
    // Confirms the setup: with inode, size and modification time all equal, no difference but the
    // change time is left to find.
    ASSERT_EQ (stampOf (file).inode, inode);
    ASSERT_EQ (stampOf (file).size, old.size);
    ASSERT_EQ (stampOf (file).modifiedNs, old.modifiedNs);

    EXPECT_EQ (listThrough (counting.cache, home.path())[file.getFullPathName()], "Omega");
}

// Every part of the stamp tells a new version; only the same stamp of a settled file is trusted.
TEST (PresetNameCache, ReadsAgainWhenAnyPartOfTheStampDiffers)
{
    // The fields are device, inode, size, modification time and change time, both times in
    // nanoseconds. The clock below stands at 60 s, 55 s after the change, so these stamps count as
    // settled.
    const FileStamp base {1, 2, 3, 4'000'000'000, 5'000'000'000};
    const std::pair<const char*, FileStamp> changes[] = {
        {"device", {9, 2, 3, 4'000'000'000, 5'000'000'000}},
        {"inode", {1, 9, 3, 4'000'000'000, 5'000'000'000}},
        {"size", {1, 2, 9, 4'000'000'000, 5'000'000'000}},
        {"modified", {1, 2, 3, 4'000'000'001, 5'000'000'000}},
        {"changed", {1, 2, 3, 4'000'000'000, 5'000'000'001}},
    };

    for (const auto& [what, changed] : changes)
    {
        int reads = 0;
        // The reader returns its running count as the name, so the name itself tells which read it
        // came from.
        PresetNameCache cache ([&reads] (const juce::File&) { return juce::String (++reads); },
                               [] { return std::int64_t {60'000'000'000}; });
        EXPECT_EQ (cache.nameOf ("/p", base), "1") << what;
        EXPECT_EQ (cache.nameOf ("/p", base), "1") << what;
        EXPECT_EQ (cache.nameOf ("/p", changed), "2") << what;
        EXPECT_EQ (cache.nameOf ("/p", changed), "2") << what;
        // The same stamp under another path is a separate entry and needs its own read.
        EXPECT_EQ (cache.nameOf ("/q", changed), "3") << what;
    }
}

TEST (PresetNameCache, ReadsAFileAgainUntilItHasBeenQuietForTheSettleTime)
{
    const FileStamp stamp {1, 2, 3, 10'000'000'000, 10'000'000'000};
    // One nanosecond short of the settle time, the last moment at which a name must not be kept.
    std::int64_t now = stamp.changedNs + PresetNameCache::settleTime - 1;
    int reads = 0;
    PresetNameCache cache ([&reads] (const juce::File&) { return juce::String (++reads); },
                           [&now] { return now; });

    EXPECT_EQ (cache.nameOf ("/p", stamp), "1");
    EXPECT_EQ (cache.nameOf ("/p", stamp), "2");
    now += 1;
    // Exactly at the settle time the file is read once more, since the earlier results were not
    // kept, and this third name then stays.
    EXPECT_EQ (cache.nameOf ("/p", stamp), "3");
    EXPECT_EQ (cache.nameOf ("/p", stamp), "3");
}

TEST (PresetNameCache, ForgetsWhatAListingDidNotName)
{
    int reads = 0;
    PresetNameCache cache ([&reads] (const juce::File&) { return juce::String (++reads); },
                           [] { return std::int64_t {60'000'000'000}; });
    const FileStamp stamp {1, 2, 3, 4, 5};

    cache.beginListing();
    cache.nameOf ("/p", stamp);
    cache.nameOf ("/q", stamp);
    cache.endListing();
    EXPECT_EQ (cache.size(), 2u);

    cache.beginListing();
    // Still "2" from the first listing, so "/q" was not read again. Since "/p" is not asked for
    // here, it is dropped at the end and the next listing has to read it as "3".
    EXPECT_EQ (cache.nameOf ("/q", stamp), "2");
    cache.endListing();
    EXPECT_EQ (cache.size(), 1u);

    cache.beginListing();
    EXPECT_EQ (cache.nameOf ("/p", stamp), "3");
    cache.endListing();
}
