/*
 * Checks replacing and creating files in one step against the real file system. Each test puts a
 * known state into a fresh folder, runs one write, then compares the target's bytes, its
 * permissions and the list of names left in the folder, so a temporary file left behind shows as
 * an extra name. Failures are provoked through the system itself: a file-size limit in a child
 * process, missing folders, links and permission bits. The race test forks eight writers and lets
 * them go together through a pipe. Child processes report only through their exit codes, because a
 * failed expectation inside them would not reach the parent.
 */
#include "presets/AtomicFile.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tolvakor::presets::replaceFileAtomically;

namespace
{
// Every test gets its own instance, so no file of one test can be seen by the next.
class AtomicFile : public ::testing::Test
{
protected:
    // Must stay declared before the folder: members are initialised in declaration order, and the
    // folder's path is taken from this one.
    tolvakor::testing::TemporaryHome home;
    juce::File folder = home.path().getChildFile ("presets");

    void SetUp() override { folder.createDirectory(); }

    // The load's result is dropped on purpose of comparison: a file that is missing gives an empty
    // block, which then differs from any non-empty pattern.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // The content repeats every 23 bytes from the first character: with 'a' it runs from 'a' to
    // 'w', and byte 23 is 'a' again. Another first character changes every byte, so a mixture of
    // old and new content equals neither pattern. The highest start used here, 'h', ends at 104 +
    // 22 = 126, which still fits a signed char.
    static juce::MemoryBlock pattern (size_t size, char first)
    {
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] =
                static_cast<char> (first + static_cast<char> (i % 23));
        return bytes;
    }

    // Collects visible and hidden names in two searches, because a temporary name starts with a
    // dot. A name found by both is added once, and the sorting makes the result independent of the
    // order in which the folder returns its entries.
    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (
                 juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
            names.add (f.getFileName());
        for (const auto& f :
             folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.addIfNotAlreadyThere (f.getFileName());
        names.sort (false);
        return names;
    }

    // Runs one replace in a child process whose file-size limit is `limit` bytes, as on a
    // nearly full disk, with the size signal ignored so the write itself reports the failure.
    // Returns 1 when the replace reported success, 0 when it reported failure, -1 when the
    // child did not finish normally.
    static int replaceUnderSizeLimit (const juce::File& target, const juce::MemoryBlock& bytes,
                                      rlim_t limit)
    {
        // A process cannot raise a lowered hard limit again without privileges, so the limit is
        // set in a child and the test process keeps its own.
        const auto child = ::fork();
        if (child == 0)
        {
            // The default action of this signal ends the process. With the signal ignored, a write
            // past the limit returns an error that the code under test has to handle.
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit small {limit, limit};
            // Leaving through _exit runs no destructors and no exit handlers, so the child cannot
            // tidy away the fixture that the parent still uses. Code 3 stands apart from the two
            // results and becomes -1 below.
            if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
                ::_exit (3);
            ::_exit (replaceFileAtomically (target, bytes) ? 1 : 0);
        }

        int status = 0;
        // The order matters: with a failed fork there is no child to wait for, and the status
        // means something only after waitpid returned this child.
        if (child < 0 || ::waitpid (child, &status, 0) != child || !WIFEXITED (status))
            return -1;
        const auto code = WEXITSTATUS (status);
        // Codes 0 and 1 pass through as the result; the 3 of a failed setrlimit becomes -1, so it
        // cannot be taken for a refused replace.
        return code <= 1 ? code : -1;
    }
};
} // namespace

TEST_F (AtomicFile, ReplacesTheWholeFileAndLeavesNothingElseBehind)
{
    const auto target = folder.getChildFile ("Bass.tolvakor");
    ASSERT_TRUE (replaceFileAtomically (target, pattern (500, 'a')));
    EXPECT_EQ (bytesOf (target), pattern (500, 'a'));

    // The sizes go 500, 3000, 10, so the test covers both growing and shrinking. Writing in place
    // without truncating would leave 2990 old bytes after the last step.
    ASSERT_TRUE (replaceFileAtomically (target, pattern (3000, 'A')));
    EXPECT_EQ (bytesOf (target), pattern (3000, 'A')) << "a longer file replaces the old one";

    ASSERT_TRUE (replaceFileAtomically (target, pattern (10, 'k')));
    EXPECT_EQ (bytesOf (target), pattern (10, 'k')) << "a shorter one leaves no old tail";

    EXPECT_EQ (namesInFolder(), juce::StringArray ("Bass.tolvakor"));
}

TEST_F (AtomicFile, TextIsWrittenAsUtf8WithoutAByteOrderMark)
{
    const auto target = folder.getChildFile ("Text.tolvakor");
    // The text holds two-byte characters and a CR LF, so a conversion of either the encoding or
    // the line endings would change the bytes compared below.
    const auto text =
        juce::String (juce::CharPointer_UTF8 ("<a name=\"D\xc3\xa9j\xc3\xa0\"/>\r\n"));
    ASSERT_TRUE (replaceFileAtomically (target, text));

    const auto bytes = bytesOf (target);
    EXPECT_EQ (bytes, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    // A UTF-8 byte-order mark is EF BB BF, so looking at the first byte is enough.
    EXPECT_NE (static_cast<const unsigned char*> (bytes.getData())[0], 0xef);
}

TEST_F (AtomicFile, AShortWriteIsAFailureAndTheOldFileIsByteIdentical)
{
    const auto target = folder.getChildFile ("Bass.tolvakor");
    const auto old = pattern (500, 'a');
    // The old file is made by JUCE rather than by the function under test, so the starting state
    // does not depend on it.
    ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);

    // The first 1000 of the 3000 bytes fit under the limit, so the failure comes in the middle of
    // the content and not at opening the file.
    EXPECT_EQ (replaceUnderSizeLimit (target, pattern (3000, 'A'), 1000), 0)
        << "a replace cut off at 1000 bytes must report failure";
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Bass.tolvakor")) << "no temporary file left";

    // The same child succeeds with content under the limit, so the limit alone made it fail,
    // and the replaced file keeps the permissions it had.
    EXPECT_EQ (replaceUnderSizeLimit (target, pattern (900, 'A'), 1000), 1);
    // 900 bytes replace 500 here, so this also proves that the child's write is visible to the
    // parent.
    EXPECT_EQ (bytesOf (target), pattern (900, 'A'));
    struct stat info
    {
    };
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file-type bits of st_mode and leaves the nine permission bits. 0640 is
    // set by hand above, so that a file newly made with the usual default mode would be noticed.
    EXPECT_EQ (info.st_mode & 0777, 0640u);
}

TEST_F (AtomicFile, AMissingFolderOrAFolderInTheTargetsPlaceFailsAndChangesNothing)
{
    EXPECT_FALSE (
        replaceFileAtomically (folder.getChildFile ("missing/Bass.tolvakor"), pattern (10, 'a')));
    EXPECT_FALSE (folder.getChildFile ("missing").exists()) << "no folder is made";

    // The folder holds a file, so the test can tell a folder left alone from one that was removed
    // and made anew.
    const auto dir = folder.getChildFile ("Dir.tolvakor");
    ASSERT_TRUE (dir.createDirectory());
    ASSERT_TRUE (dir.getChildFile ("inside.tolvakor").replaceWithText ("kept"));
    EXPECT_FALSE (replaceFileAtomically (dir, pattern (10, 'a')));
    EXPECT_TRUE (dir.isDirectory());
    EXPECT_EQ (dir.getChildFile ("inside.tolvakor").loadFileAsString(), "kept");

    // A default-constructed juce::File has an empty path; it must be refused like the other bad
    // targets and leave no file in the folder.
    EXPECT_FALSE (replaceFileAtomically (juce::File(), pattern (10, 'a')));
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Dir.tolvakor"));
}

TEST_F (AtomicFile, ALinkAtTheTargetIsReplacedAndWhatItPointedAtIsKept)
{
    // The shared file lies outside the preset folder, so writing through the link would change
    // something that the folder's own listing cannot show. That is why its content is read at the
    // end.
    const auto shared = home.path().getChildFile ("shared.tolvakor");
    ASSERT_TRUE (shared.replaceWithText ("shared"));
    const auto target = folder.getChildFile ("Link.tolvakor");
    ASSERT_EQ (
        ::symlink (shared.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (replaceFileAtomically (target, juce::String ("new")));
    EXPECT_FALSE (target.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (shared.loadFileAsString(), "shared");
}

TEST_F (AtomicFile, TemporaryNamesAreShortHiddenAndTheSameForAnyTarget)
{
    // The function takes no target, so the name cannot grow with the target's own name.
    const auto name = tolvakor::presets::temporaryName();
    EXPECT_TRUE (name.startsWith (".")) << name;
    EXPECT_LE (name.getNumBytesAsUTF8(), 32u) << name;
    // With the preset extension, a temporary file left by a crash could be taken for a preset.
    EXPECT_FALSE (name.endsWith (".tolvakor"));

    // A target whose own name takes all of the file system's 255 bytes still gets written.
    const auto longest = juce::String::repeatedString ("b", 255 - 9) + ".tolvakor";
    // The extension takes 9 bytes, so 246 letters and the extension make exactly 255. A temporary
    // name made by adding even one character to the target's name would be too long to create.
    const auto target = folder.getChildFile (longest);
    EXPECT_TRUE (replaceFileAtomically (target, pattern (10, 'a')));
    EXPECT_EQ (bytesOf (target), pattern (10, 'a'));
    EXPECT_EQ (namesInFolder(), juce::StringArray (longest));
}

TEST_F (AtomicFile, APlacementOnlyIfNewNeverReplacesAndExactlyOneRacingWriterWins)
{
    using tolvakor::presets::Links;
    using tolvakor::presets::Placement;
    using tolvakor::presets::writeFileAtomically;

    const auto target = folder.getChildFile ("New.tolvakor");
    ASSERT_EQ (
        writeFileAtomically (target, pattern (10, 'a'), Placement::onlyIfNew, Links::replace), 0);
    // The return value is an errno code, with 0 for success. The second content differs in both
    // length and letters, so the comparison below shows that the first file stayed whole.
    EXPECT_EQ (
        writeFileAtomically (target, pattern (20, 'b'), Placement::onlyIfNew, Links::replace),
        EEXIST);
    EXPECT_EQ (bytesOf (target), pattern (10, 'a'));
    EXPECT_EQ (namesInFolder(), juce::StringArray ("New.tolvakor"));

    // Eight processes place the same new name at the same moment: one file, from one of them.
    const auto racing = folder.getChildFile ("Race.tolvakor");
    // The pipe serves as a starting gate: nothing is ever written to it, and the children wait in
    // read until the last write end is closed.
    int go[2];
    ASSERT_EQ (::pipe (go), 0);
    std::vector<pid_t> children;
    for (char writer = 0; writer < 8; ++writer)
    {
        const auto child = ::fork();
        if (child == 0)
        {
            // The child has to close its inherited copy of the write end before it reads. If it
            // kept it, the pipe would never reach end of file and the child would wait for itself
            // forever.
            char byte = 0;
            ::close (go[1]);
            // End of file returns 0 and lets the child go on; only a negative result is an error,
            // and code 3 is not counted as a win.
            if (::read (go[0], &byte, 1) < 0)
                ::_exit (3);
            ::_exit (writeFileAtomically (racing, pattern (4000, static_cast<char> ('a' + writer)),
                                          Placement::onlyIfNew, Links::replace) == 0
                         ? 1
                         : 0);
        }
        children.push_back (child);
    }
    ::close (go[0]);
    ::close (go[1]); // every child reads end of file at once

    // Each child is waited for by its own id, so none is left behind as a zombie and each exit
    // code is counted once.
    int winners = 0;
    for (const auto child : children)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFEXITED (status));
        winners += WEXITSTATUS (status) == 1 ? 1 : 0;
    }
    EXPECT_EQ (winners, 1);
    // The file must equal one writer's 4000 bytes completely. Each writer starts at its own letter
    // from 'a' to 'h', so a mixture of two writers matches none of the eight patterns.
    bool whole = false;
    for (char writer = 0; writer < 8; ++writer)
        whole = whole || bytesOf (racing) == pattern (4000, static_cast<char> ('a' + writer));
    EXPECT_TRUE (whole);
    EXPECT_EQ (namesInFolder(), juce::StringArray ({"New.tolvakor", "Race.tolvakor"}));
}

TEST_F (AtomicFile, WritingThroughALinkReplacesTheFileItLeadsToInItsOwnFolder)
{
    using tolvakor::presets::Links;
    using tolvakor::presets::Placement;
    using tolvakor::presets::writeFileAtomically;

    // The real file sits in another folder than the link, so each folder can be checked separately
    // for leftovers.
    const auto elsewhere = home.path().getChildFile ("sync");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto shared = elsewhere.getChildFile ("shared.tolvakor");
    ASSERT_TRUE (shared.replaceWithText ("shared"));
    ::chmod (shared.getFullPathName().toRawUTF8(), 0640);
    const auto target = folder.getChildFile ("Link.tolvakor");
    ASSERT_TRUE (shared.createSymbolicLink (target, false));

    EXPECT_EQ (writeFileAtomically (target, pattern (30, 'n'), Placement::replaceExisting,
                                    Links::writeThrough),
               0);
    EXPECT_TRUE (target.isSymbolicLink());
    EXPECT_EQ (bytesOf (shared), pattern (30, 'n'));
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Link.tolvakor"));
    // One entry means that the shared file is alone in its folder: the new content took its place
    // and no temporary file stayed beside it.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    struct stat info
    {
    };
    ASSERT_EQ (::stat (shared.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);

    // A link that leads nowhere is not a place to create a file.
    const auto dangling = folder.getChildFile ("Dangling.tolvakor");
    // The link's own folder exists and only the file is missing, so the refusal comes from the
    // missing file and not from a missing path.
    ASSERT_TRUE (elsewhere.getChildFile ("gone.tolvakor").createSymbolicLink (dangling, false));
    EXPECT_EQ (writeFileAtomically (dangling, pattern (30, 'n'), Placement::replaceExisting,
                                    Links::writeThrough),
               ENOENT);
    EXPECT_FALSE (elsewhere.getChildFile ("gone.tolvakor").exists());
}

TEST_F (AtomicFile, AWriteProtectedTargetIsRefusedAndKept)
{
    const auto target = folder.getChildFile ("Locked.tolvakor");
    const auto old = pattern (50, 'o');
    ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));
    // On POSIX, renaming over a file needs write permission on the folder, not on the file. A
    // read-only target would therefore be replaced without complaint unless the code tests for it
    // first.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);

    EXPECT_TRUE (tolvakor::presets::isWriteProtected (target));
    EXPECT_EQ (tolvakor::presets::writeFileAtomically (
                   target, pattern (10, 'n'), tolvakor::presets::Placement::replaceExisting,
                   tolvakor::presets::Links::replace),
               EACCES);
    // The short form returns a bool, so it has to turn the EACCES seen above into false.
    EXPECT_FALSE (replaceFileAtomically (target, pattern (10, 'n')));
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Locked.tolvakor"));
}
