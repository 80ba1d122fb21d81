#include "presets/AtomicFile.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tolvakor::presets::replaceFileAtomically;

namespace
{
class AtomicFile : public ::testing::Test
{
protected:
    tolvakor::testing::TemporaryHome home;
    juce::File folder = home.path().getChildFile ("presets");

    void SetUp() override { folder.createDirectory(); }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    static juce::MemoryBlock pattern (size_t size, char first)
    {
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] =
                static_cast<char> (first + static_cast<char> (i % 23));
        return bytes;
    }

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
        const auto child = ::fork();
        if (child == 0)
        {
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit small {limit, limit};
            if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
                ::_exit (3);
            ::_exit (replaceFileAtomically (target, bytes) ? 1 : 0);
        }

        int status = 0;
        if (child < 0 || ::waitpid (child, &status, 0) != child || !WIFEXITED (status))
            return -1;
        const auto code = WEXITSTATUS (status);
        return code <= 1 ? code : -1;
    }
};
} // namespace

TEST_F (AtomicFile, ReplacesTheWholeFileAndLeavesNothingElseBehind)
{
    const auto target = folder.getChildFile ("Bass.tolvakor");
    ASSERT_TRUE (replaceFileAtomically (target, pattern (500, 'a')));
    EXPECT_EQ (bytesOf (target), pattern (500, 'a'));

    ASSERT_TRUE (replaceFileAtomically (target, pattern (3000, 'A')));
    EXPECT_EQ (bytesOf (target), pattern (3000, 'A')) << "a longer file replaces the old one";

    ASSERT_TRUE (replaceFileAtomically (target, pattern (10, 'k')));
    EXPECT_EQ (bytesOf (target), pattern (10, 'k')) << "a shorter one leaves no old tail";

    EXPECT_EQ (namesInFolder(), juce::StringArray ("Bass.tolvakor"));
}

TEST_F (AtomicFile, TextIsWrittenAsUtf8WithoutAByteOrderMark)
{
    const auto target = folder.getChildFile ("Text.tolvakor");
    const auto text =
        juce::String (juce::CharPointer_UTF8 ("<a name=\"D\xc3\xa9j\xc3\xa0\"/>\r\n"));
    ASSERT_TRUE (replaceFileAtomically (target, text));

    const auto bytes = bytesOf (target);
    EXPECT_EQ (bytes, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    EXPECT_NE (static_cast<const unsigned char*> (bytes.getData())[0], 0xef);
}

TEST_F (AtomicFile, AShortWriteIsAFailureAndTheOldFileIsByteIdentical)
{
    const auto target = folder.getChildFile ("Bass.tolvakor");
    const auto old = pattern (500, 'a');
    ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);

    EXPECT_EQ (replaceUnderSizeLimit (target, pattern (3000, 'A'), 1000), 0)
        << "a replace cut off at 1000 bytes must report failure";
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Bass.tolvakor")) << "no temporary file left";

    // The same child succeeds with content under the limit, so the limit alone made it fail,
    // and the replaced file keeps the permissions it had.
    EXPECT_EQ (replaceUnderSizeLimit (target, pattern (900, 'A'), 1000), 1);
    EXPECT_EQ (bytesOf (target), pattern (900, 'A'));
    struct stat info
    {
    };
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);
}

TEST_F (AtomicFile, AMissingFolderOrAFolderInTheTargetsPlaceFailsAndChangesNothing)
{
    EXPECT_FALSE (
        replaceFileAtomically (folder.getChildFile ("missing/Bass.tolvakor"), pattern (10, 'a')));
    EXPECT_FALSE (folder.getChildFile ("missing").exists()) << "no folder is made";

    const auto dir = folder.getChildFile ("Dir.tolvakor");
    ASSERT_TRUE (dir.createDirectory());
    ASSERT_TRUE (dir.getChildFile ("inside.tolvakor").replaceWithText ("kept"));
    EXPECT_FALSE (replaceFileAtomically (dir, pattern (10, 'a')));
    EXPECT_TRUE (dir.isDirectory());
    EXPECT_EQ (dir.getChildFile ("inside.tolvakor").loadFileAsString(), "kept");

    EXPECT_FALSE (replaceFileAtomically (juce::File(), pattern (10, 'a')));
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Dir.tolvakor"));
}

TEST_F (AtomicFile, ALinkAtTheTargetIsReplacedAndWhatItPointedAtIsKept)
{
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
