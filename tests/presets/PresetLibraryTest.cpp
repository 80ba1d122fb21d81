/*
 * Tests for saving, creating, importing, exporting and removing presets, run against real files. A
 * typical test takes a snapshot with disk(), calls a library operation and hands the snapshot to
 * expectUnchangedExcept with the paths that may differ, so a stray write shows up as well as a
 * wrong result. New presets go through placeNew and then saveNew, imports through readImport and
 * then copyIn. Some tests change the disk between the two steps, because the second has to cope
 * with what happened since the first.
 */
#include "presets/PresetLibrary.h"
#include "plugin/PluginProcessor.h"
#include "support/FileSizeLimit.h"
#include "support/PresetFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include <sys/stat.h>

namespace
{
using tolvakor::presets::FileOutcome;
using tolvakor::presets::PresetLibrary;
using Result = FileOutcome::Result;
using tolvakor::testing::FileSizeLimit;

using tolvakor::testing::document;

class PresetLibraryTest : public tolvakor::testing::PresetFolderTest
{
protected:
    // Initialised while the fixture is constructed, before SetUp, so the base class must have made
    // the processor in its constructor. Sharing the processor's manager means that a value changed
    // with set() is part of the state the next save writes.
    PresetLibrary library {processor->presetManager};

    // Takes the value in the parameter's own units, such as 33.0 for "res", and converts it
    // because setValueNotifyingHost expects the 0 to 1 range. The id must name an existing
    // parameter, as the pointer is used unchecked.
    void set (const char* id, float value)
    {
        auto* parameter = manager().state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Renders the manager's state as it is at the time of the call, so compare a file with it
    // before set() is called again.
    juce::String expectedDocument (const juce::String& name)
    {
        return manager().stateXml (name)->toString();
    }
};

//==============================================================================
TEST_F (PresetLibraryTest, saveWritesTheStateUnderItsNameOverThatFileOnly)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    // The same stored name in a subfolder: a save that picked its target by name instead of by
    // file could hit this one.
    writePreset ("F/Bass.tolvakor", "Bass");
    set ("res", 33.0f);

    const auto before = disk();
    const auto outcome = library.save (bass, "Bass");
    EXPECT_EQ (outcome.result, Result::done);
    EXPECT_EQ (outcome.file, bass);
    expectUnchangedExcept (before, {relative (bass)});
    EXPECT_EQ (bass.loadFileAsString(), expectedDocument ("Bass"));

    // Nothing outside the user folder, nor the folder itself, is a preset file to save over.
    const auto elsewhere = write (outside.getChildFile ("Bass.tolvakor"), "kept");
    // A path outside the user folder, the folder itself and the empty File each have to be refused
    // without touching the disk.
    for (const auto& file : {elsewhere, presets, juce::File()})
    {
        const auto unchanged = disk();
        EXPECT_EQ (library.save (file, "Bass").result, Result::failed);
        expectUnchangedExcept (unchanged);
    }
}

TEST_F (PresetLibraryTest, newPresetsAreFiledInsideTheUserFolderWhateverTheTextSays)
{
    struct Case
    {
        const char* text;
        const char* file; // where it lands, relative to the user folder; null when refused
    };
    // Parts made only of dots, tildes or blanks are dropped, not resolved: "a/../../x2" gives
    // "a/x2.tolvakor", where following the ".." parts would climb out of the folder. A leading "/"
    // or "~" loses its special meaning, so "/etc/x4" lands in "etc" below the user folder. Text
    // with nothing left after this is refused.
    const Case cases[] = {
        {"", nullptr},
        {"   ", nullptr},
        {"/", nullptr},
        {"~", nullptr},
        {"..", nullptr},
        {"\\\\", nullptr},
        {"~~/ /", nullptr},
        {"  Wobble ", "Wobble.tolvakor"},
        {"X/Y", "X/Y.tolvakor"},
        {"~/x", "x.tolvakor"},
        {"../x1", "x1.tolvakor"},
        {"a/../../x2", "a/x2.tolvakor"},
        {"..\\..\\x3", "x3.tolvakor"},
        {"/etc/x4", "etc/x4.tolvakor"},
        {"~root/x5", "root/x5.tolvakor"},
    };

    for (const auto& c : cases)
    {
        // Taken anew in each round, since earlier rows that succeed leave their files behind.
        const auto before = disk();
        const auto preset = library.placeNew (c.text);
        if (c.file == nullptr)
        {
            // An empty file is how placeNew reports a refusal.
            EXPECT_EQ (preset.file, juce::File()) << "[" << c.text << "]";
            expectUnchangedExcept (before);
            continue;
        }

        const auto file = presets.getChildFile (c.file);
        ASSERT_EQ (preset.file, file) << c.text;
        // With false an existing preset is not replaced. The rows that succeed all name different
        // files, so none of them meets an earlier one.
        const auto outcome = library.saveNew (preset, false);
        EXPECT_EQ (outcome.result, Result::done) << c.text;
        EXPECT_EQ (outcome.file, file);
        expectUnchangedExcept (before, {relative (file)});
        // The document has to carry the cleaned name, not the typed text: "  Wobble " is stored as
        // "Wobble".
        EXPECT_EQ (file.loadFileAsString(), expectedDocument (preset.name)) << c.text;
    }
}

TEST_F (PresetLibraryTest, aNewPresetUnderAnExistingNameGoesToThatPresetsFile)
{
    // File names and stored names disagree on purpose: "Bass" is stored in old.tolvakor, while
    // Bass.tolvakor stores "Other". Only a lookup by stored name finds the right file in both
    // directions.
    const auto old = writePreset ("old.tolvakor", "Bass");
    writePreset ("Bass.tolvakor", "Other");

    const auto preset = library.placeNew ("Bass");
    EXPECT_EQ (preset.name, "Bass");
    EXPECT_EQ (preset.folder, presets);
    EXPECT_EQ (preset.file, old);

    const auto before = disk();
    EXPECT_TRUE (library.saveNew (preset, true).succeeded());
    expectUnchangedExcept (before, {relative (old)});
    EXPECT_EQ (old.loadFileAsString(), expectedDocument ("Bass"));

    // A new name next to a file that holds another preset takes the next free file name.
    EXPECT_EQ (library.placeNew ("Other").file, presets.getChildFile ("Bass.tolvakor"));
    // This file stores no preset name, so it cannot match "Wob", yet it still occupies
    // Wob.tolvakor. The new preset therefore moves on to "Wob 2.tolvakor".
    write (presets.getChildFile ("Wob.tolvakor"), "not a preset");
    EXPECT_EQ (library.placeNew ("Wob").file, presets.getChildFile ("Wob 2.tolvakor"));
}

TEST_F (PresetLibraryTest, aFolderThatCannotBeMadeFailsAndChangesNothing)
{
    write (presets.getChildFile ("X"), "a file where the folder would go");
    // Taken before placeNew, so the comparison at the end covers both steps: neither the lookup
    // nor the failed save may leave anything behind.
    const auto before = disk();
    const auto preset = library.placeNew ("X/Y");
    EXPECT_EQ (library.saveNew (preset, false).result, Result::failed);
    expectUnchangedExcept (before);
}

TEST_F (PresetLibraryTest, removeDeletesThePresetFileAndNothingOutsideTheUserFolder)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    const auto other = writePreset ("Other.tolvakor", "Other");
    // The content is a valid preset, so only its place outside the user folder can be the ground
    // for refusing to remove it.
    const auto elsewhere = write (outside.getChildFile ("Bass.tolvakor"), document ("Bass"));

    const auto before = disk();
    EXPECT_EQ (library.remove (bass).result, Result::done);
    expectUnchangedExcept (before, {relative (bass)});
    EXPECT_FALSE (bass.exists());
    EXPECT_TRUE (other.existsAsFile());

    // A second snapshot is needed because the first still contains the preset just removed.
    const auto after = disk();
    EXPECT_NE (library.remove (elsewhere).result, Result::done);
    // Removing the user folder itself must not succeed either, as that would take every preset
    // with it.
    EXPECT_NE (library.remove (presets).result, Result::done);
    expectUnchangedExcept (after);
}

//==============================================================================
TEST_F (PresetLibraryTest, importRefusesAnythingALoadWouldRefuse)
{
    // Several of the bad files below carry the name "Bass" too, so an import accepted by mistake
    // could land on this preset.
    const auto kept = writePreset ("Bass.tolvakor", "Bass");
    struct Case
    {
        const char* file;
        juce::String text;
    };
    // Each row fails in its own way: no XML, wrong root, wrong or absent state child, empty name,
    // text cut short, or too much text. The 300000 arrows become 1200000 characters once escaped,
    // more than the 1100000 of the huge name, though the file as read is far smaller.
    const Case cases[] = {
        {"notes.tolvakor", "hello"},
        {"other.tolvakor",
         "<?xml version=\"1.0\"?><SOMETHING name=\"Bass\"><TOLVAKOR/></SOMETHING>"},
        {"broken.tolvakor", document ("Bass", "1.0", "SETTINGS")}, // right root, wrong state child
        {"childless.tolvakor", "<TOLVAKOR_PRESET name=\"Bass\"/>"},
        {"nameless.tolvakor", document ("")},
        {"cut.tolvakor", document ("Bass").substring (0, 52)},
        {"huge.tolvakor", document (juce::String::repeatedString ("x", 1100000))},
        // Under the size limit as read, but far over it once each '>' is written as "&gt;".
        {"arrows.tolvakor", document (juce::String::repeatedString (">", 300000))},
    };

    for (const auto& c : cases)
    {
        const auto source = write (outside.getChildFile (c.file), c.text);
        const auto before = disk();
        const auto import = library.readImport (source);
        // As with placeNew, an empty destination is the sign of a refusal.
        EXPECT_EQ (import.dest, juce::File()) << c.file;
        // The destination is a usable path and replacing is allowed, so the failure can come only
        // from the refused import itself. A caller that ignores the empty dest still copies
        // nothing.
        EXPECT_EQ (library.copyIn (import, presets.getChildFile ("x.tolvakor"), true).result,
                   Result::failed)
            << c.file;
        expectUnchangedExcept (before);
        EXPECT_EQ (kept.loadFileAsString(), document ("Bass"));
    }

    // No file at all and a path where nothing exists are refused in the same way as bad content.
    EXPECT_EQ (library.readImport (juce::File()).dest, juce::File());
    EXPECT_EQ (library.readImport (outside.getChildFile ("missing.tolvakor")).dest, juce::File());
}

TEST_F (PresetLibraryTest, importCopiesTheCheckedBytesToTheFileOfTheStoredName)
{
    const auto source =
        write (outside.getChildFile ("whatever.tolvakor"), document ("Deep/Bass", "55.0"));
    const auto import = library.readImport (source);
    EXPECT_EQ (import.name, "Deep/Bass");
    // The slash of the stored name is dropped from the file name and makes no subfolder:
    // "Deep/Bass" goes to DeepBass.tolvakor directly in the user folder. The import's name keeps
    // the slash.
    const auto dest = presets.getChildFile ("DeepBass.tolvakor");
    ASSERT_EQ (import.dest, dest);

    // The source changes after the check: the bytes that passed are the bytes copied.
    write (source, "changed since");
    const auto before = disk();
    const auto outcome = library.copyIn (import, import.dest, false);
    EXPECT_EQ (outcome.result, Result::done);
    EXPECT_EQ (outcome.file, dest);
    expectUnchangedExcept (before, {relative (dest)});
    EXPECT_EQ (dest.loadFileAsString(), document ("Deep/Bass", "55.0"));

    // A file already in place is not copied over itself.
    const auto again = library.readImport (dest);
    ASSERT_EQ (again.dest, dest);
    const auto unchanged = disk();
    EXPECT_TRUE (library.copyIn (again, again.dest, true).succeeded());
    expectUnchangedExcept (unchanged);
}

TEST_F (PresetLibraryTest, onAFirstRunNewPresetsAndImportsMakeTheUserFolder)
{
    // Kept outside the user folder, so it survives the deletions below.
    const auto source = write (outside.getChildFile ("in.tolvakor"), document ("First", "9.0"));
    ASSERT_TRUE (presets.deleteRecursively());

    // placeNew runs first and has to work out a path while the folder is still absent; the folder
    // is needed only when saveNew writes.
    EXPECT_TRUE (library.saveNew (library.placeNew ("Mine"), false).succeeded());
    EXPECT_EQ (presets.getChildFile ("Mine.tolvakor").loadFileAsString(),
               expectedDocument ("Mine"));
    // Deleted again so that the import also starts without a folder and cannot lean on the one
    // just made.
    ASSERT_TRUE (presets.deleteRecursively());

    const auto import = library.readImport (source);
    EXPECT_TRUE (library.copyIn (import, import.dest, false).succeeded());
    EXPECT_EQ (presets.getChildFile ("First.tolvakor").loadFileAsString(),
               source.loadFileAsString());

    ASSERT_TRUE (presets.deleteRecursively());
    EXPECT_EQ (library.makeUserFolder().result, Result::done);
    EXPECT_TRUE (presets.isDirectory());
}

//==============================================================================
TEST_F (PresetLibraryTest, exportGivesEveryChosenNameThePresetExtensionAndAUsableName)
{
    struct Case
    {
        const char* chosen;
        const char* file;
        const char* name;
    };
    // Built by hand: the framework's child lookup would read a leading "~" as a home folder.
    const auto in = [this] (const char* name)
    { return juce::File (outside.getFullPathName() + "/" + name); };
    // The extension is recognised in either case and kept as typed, so "Bass.TOLVAKOR" stays,
    // while another one such as ".txt" is replaced. File and stored name are cleaned separately:
    // "~root.txt" keeps its tilde in the file but stores "root". A name with nothing left becomes
    // "Preset".
    const Case cases[] = {
        {"Name.txt", "Name.tolvakor", "Name"},
        {"Bass.tolvakor", "Bass.tolvakor", "Bass"},
        {"Bass.TOLVAKOR", "Bass.TOLVAKOR", "Bass"},
        {"Bass", "Bass.tolvakor", "Bass"},
        {"~.txt", "~.tolvakor", "Preset"},
        {".tolvakor", "Preset.tolvakor", "Preset"},
        {"  .TOLVAKOR", "Preset.tolvakor", "Preset"},
        {"~root.txt", "~root.tolvakor", "root"},
    };

    for (const auto& c : cases)
    {
        const auto target = PresetLibrary::exportFor (in (c.chosen));
        EXPECT_EQ (target.file, in (c.file)) << c.chosen;
        EXPECT_EQ (target.name, c.name) << c.chosen;

        const auto before = disk();
        // Some rows share a target, such as "Bass.tolvakor" and "Bass", so this also shows that an
        // export replaces a file already there.
        EXPECT_TRUE (library.exportTo (target).succeeded()) << c.chosen;
        expectUnchangedExcept (before, {relative (target.file)});
        EXPECT_EQ (target.file.loadFileAsString(), expectedDocument (c.name));
    }
}

TEST_F (PresetLibraryTest, anExportThatCannotBeWrittenFailsAndChangesNothing)
{
    // Two parents that cannot take a file: one is a plain file, the other does not exist. An
    // export does not create missing folders, which the unchanged disk confirms.
    const auto notAFolder = write (outside.getChildFile ("file.txt"), "plain");
    for (const auto& file :
         {notAFolder.getChildFile ("Out.tolvakor"), outside.getChildFile ("missing/Out.tolvakor")})
    {
        const auto before = disk();
        EXPECT_EQ (library.exportTo ({file, "Out"}).result, Result::failed);
        expectUnchangedExcept (before);
    }
}

//==============================================================================
TEST_F (PresetLibraryTest, aNewNameTakenMeanwhileIsNeverReplaced)
{
    struct Case
    {
        const char* appeared; // the preset another instance saved under the chosen file name
        Result result;        // exists: the caller asks; done: filed under the next free name
        const char* written;
    };
    // Both rows find Fresh.tolvakor occupied at the moment of writing. If the file there stores
    // "Fresh" too, it is the same preset and the caller has to decide; if it stores another name,
    // only the file name clashes and the preset goes to "Fresh 2.tolvakor".
    const Case cases[] = {
        {"Fresh", Result::exists, nullptr},
        {"Someone else", Result::done, "Fresh 2.tolvakor"},
    };

    for (const auto& c : cases)
    {
        // Empties the folder for each row; otherwise the files of the first row would keep
        // placeNew from choosing Fresh.tolvakor in the second.
        presets.deleteRecursively();
        presets.createDirectory();
        set ("res", 12.0f);
        const auto preset = library.placeNew ("Fresh");
        ASSERT_EQ (preset.file, presets.getChildFile ("Fresh.tolvakor"));
        ASSERT_FALSE (preset.file.exists());

        // Between the lookup and the write, another instance saves to that same file name.
        const auto theirs = writePreset ("Fresh.tolvakor", c.appeared, "99.0");
        const auto before = disk();
        // The placement still holds the file chosen while it was free, so saveNew has to look
        // again by itself before writing.
        const auto outcome = library.saveNew (preset, false);

        EXPECT_EQ (outcome.result, c.result) << c.appeared;
        if (c.written == nullptr)
        {
            // The outcome names the file in the way, which is what the caller needs in order to
            // ask and try again.
            EXPECT_EQ (outcome.file, theirs);
            expectUnchangedExcept (before);
        }
        else
        {
            const auto file = presets.getChildFile (c.written);
            EXPECT_EQ (outcome.file, file);
            expectUnchangedExcept (before, {relative (file)});
            EXPECT_EQ (file.loadFileAsString(), expectedDocument ("Fresh"));
        }
        EXPECT_EQ (theirs.loadFileAsString(), document (c.appeared, "99.0"));

        // Told to replace it, the write replaces it.
        if (c.result == Result::exists)
        {
            // The repeat call aims at the file the outcome reported, not the one first placed, and
            // passes true to allow the replacement.
            EXPECT_TRUE (
                library.saveNew ({preset.name, preset.folder, outcome.file, {}}, true).succeeded());
            EXPECT_EQ (theirs.loadFileAsString(), expectedDocument ("Fresh"));
        }
    }

    // The same for an import of a new name.
    const auto source = write (outside.getChildFile ("in.tolvakor"), document ("Imp", "5.0"));
    const auto import = library.readImport (source);
    // Written after readImport, so the import still holds a destination that was free when it was
    // checked.
    const auto theirs = writePreset ("Imp.tolvakor", "Imp", "6.0");
    ASSERT_EQ (import.dest, theirs);
    const auto before = disk();
    const auto outcome = library.copyIn (import, import.dest, false);
    EXPECT_EQ (outcome.result, Result::exists);
    EXPECT_EQ (outcome.file, theirs);
    expectUnchangedExcept (before);
}

TEST_F (PresetLibraryTest, aPresetThatIsALinkIsSavedWhereItLeadsAndStaysALink)
{
    // The real file lies outside the user folder and only the link is inside, so a save must
    // accept the link by its own place and write through it.
    const auto synced = write (home.path().getChildFile ("Sync/Bass.tolvakor"), document ("Bass"));
    const auto link = presets.getChildFile ("Bass.tolvakor");
    ASSERT_TRUE (synced.createSymbolicLink (link, false));
    set ("res", 44.0f);

    const auto before = disk();
    EXPECT_TRUE (library.save (link, "Bass").succeeded());
    // A write that renamed a new file over the link's path would turn the link into a plain file
    // and leave the synced copy outdated.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), synced);
    EXPECT_EQ (synced.loadFileAsString(), expectedDocument ("Bass"));
    // Only the linked file changed; no temporary file is left in either folder.
    expectUnchangedExcept (before, {relative (synced), relative (link)});

    // Replacing it through Save As goes the same way.
    set ("res", 45.0f);
    // The lookup reads the stored name through the link, and has to return the link's path rather
    // than the target's.
    const auto preset = library.placeNew ("Bass");
    ASSERT_EQ (preset.file, link);
    EXPECT_TRUE (library.saveNew (preset, true).succeeded());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (synced.loadFileAsString(), expectedDocument ("Bass"));
}

TEST_F (PresetLibraryTest, aWriteProtectedPresetIsRefusedWithAReasonAndKept)
{
    const auto kept = writePreset ("Bass.tolvakor", "Bass");
    // Only the file is protected and the folder stays as it was. Renaming a new file over it needs
    // write permission on the folder alone, so the refusal has to come from looking at the file's
    // own mode.
    ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 0444), 0);
    set ("res", 12.0f);

    const auto before = disk();
    const auto preset = library.placeNew ("Bass");
    ASSERT_EQ (preset.file, kept);
    // Both calls run while the list is built, before the first check, so the snapshot comparison
    // after the loop covers the two together.
    for (const auto& outcome : {library.save (kept, "Bass"), library.saveNew (preset, true)})
    {
        EXPECT_EQ (outcome.result, Result::failed);
        EXPECT_EQ (outcome.reason, "\"" + kept.getFullPathName() + "\" is write-protected.");
    }
    expectUnchangedExcept (before);

    // The word struct is required here because the function stat has the same name and would hide
    // the type.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (kept.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type and leaves the permission bits, which must still be the ones
    // set above.
    EXPECT_EQ (info.st_mode & 0777, 0444u);
}

TEST_F (PresetLibraryTest, namesLongInBytesGiveFileNamesThatFitAndSave)
{
    const auto emoji = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8")); // 4 bytes
    // With 4 bytes for each character and 9 for ".tolvakor", the counts give file names of 237,
    // 253 and 265 bytes. The last is over the 255 allowed, so it has to be cut; the folder, with 7
    // more bytes for "Folder ", reaches 263 and is cut as well.
    for (const int count : {57, 61, 64})
    {
        const auto name = juce::String::repeatedString (emoji, count);
        const auto preset = library.placeNew ("Folder " + name + "/" + name);
        ASSERT_NE (preset.file, juce::File()) << count;
        EXPECT_LE (preset.file.getFileName().getNumBytesAsUTF8(), 255u) << count;
        EXPECT_LE (preset.folder.getFileName().getNumBytesAsUTF8(), 255u) << count;
        // Shortening applies to the file name only; the name stored in the preset stays whole.
        EXPECT_EQ (preset.name, name);

        const auto outcome = library.saveNew (preset, false);
        ASSERT_TRUE (outcome.succeeded()) << count << ": " << outcome.reason;
        EXPECT_EQ (PresetManager::nameOf (outcome.file), name);

        // A second preset of another name that cuts to the same file name gets its own file.
        const auto other =
            library.placeNew ("Folder " + name + "/" + name.dropLastCharacters (1) + "x");
        EXPECT_NE (other.file, outcome.file);
        EXPECT_LE (other.file.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (library.saveNew (other, false).succeeded()) << count;
    }
}

TEST_F (PresetLibraryTest, failuresSayWhatFailedAndTheSystemsReason)
{
    // A file where the folder would go.
    write (presets.getChildFile ("X"), "a file where the folder would go");
    auto outcome = library.saveNew (library.placeNew ("X/Y"), false);
    EXPECT_EQ (outcome.result, Result::failed);
    EXPECT_EQ (outcome.reason,
               "The folder \"" + presets.getChildFile ("X").getFullPathName() +
                   "\" could not be made: " + juce::String (std::strerror (ENOTDIR)) + ".");

    // Something that is no file in the preset's place when it is removed.
    const auto gone = presets.getChildFile ("Gone.tolvakor");
    // Creates the parents too, so "Gone.tolvakor" becomes a folder with something in it, which a
    // removal must neither delete nor empty.
    ASSERT_TRUE (gone.getChildFile ("inside").createDirectory());
    outcome = library.remove (gone);
    EXPECT_EQ (outcome.result, Result::failed);
    EXPECT_EQ (outcome.reason, "\"" + gone.getFullPathName() + "\" could not be removed: " +
                                   juce::String (std::strerror (EISDIR)) + ".");
    EXPECT_TRUE (gone.getChildFile ("inside").isDirectory());

    // A file already removed by someone else is what the user asked for.
    EXPECT_TRUE (library.remove (presets.getChildFile ("Never.tolvakor")).succeeded());

    // No user folder can be made where a file stands.
    ASSERT_TRUE (presets.deleteRecursively());
    write (presets, "a file where the folder would go");
    outcome = library.makeUserFolder();
    EXPECT_EQ (outcome.result, Result::failed);
    EXPECT_EQ (outcome.reason,
               "The folder \"" + presets.getFullPathName() +
                   "\" could not be made: " + juce::String (std::strerror (ENOTDIR)) + ".");
}

TEST_F (PresetLibraryTest, aSaveOnAFullDiskFailsWithTheReasonAndKeepsTheOldFile)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    set ("res", 12.0f);
    const auto before = disk();

    // Declared outside the block so that the result outlives the limit.
    FileOutcome outcome;
    {
        // Confined to the block so that only the save runs under the limit. A write beyond a file
        // size limit fails with EFBIG, which takes the place of a full disk's error here.
        const FileSizeLimit limit (100);
        outcome = library.save (bass, "Bass");
    }
    EXPECT_EQ (outcome.result, Result::failed);
    EXPECT_EQ (outcome.reason, "\"" + bass.getFullPathName() + "\" could not be written: " +
                                   juce::String (std::strerror (EFBIG)) + ".");
    // The old preset must be intact and no half-written temporary file may remain.
    expectUnchangedExcept (before);
}

TEST_F (PresetLibraryTest, newPresetsNestOnlyAsDeepAsTheListLooks)
{
    juce::StringArray folders;
    // Runs up to and including the maximum, so the first path, "d1/d2/..." and so on, sits exactly
    // on the limit.
    for (int depth = 1; depth <= PresetManager::maximumFolderDepth; ++depth)
        folders.add ("d" + juce::String (depth));

    const auto deepest = library.placeNew (folders.joinIntoString ("/") + "/Deep");
    ASSERT_NE (deepest.file, juce::File());
    ASSERT_TRUE (library.saveNew (deepest, false).succeeded());
    // A preset filed deeper than the listing looks would be saved but never shown, so placing and
    // listing must agree on the same depth.
    const auto& listed = manager().list();
    EXPECT_TRUE (std::any_of (listed.begin(), listed.end(),
                              [&] (const PresetManager::Entry& e)
                              { return e.file == deepest.file; }));

    folders.add ("one more");
    const auto before = disk();
    const auto tooDeep = library.placeNew (folders.joinIntoString ("/") + "/Deeper");
    EXPECT_EQ (tooDeep.file, juce::File());
    // The number is written out in the expected text, so a change of maximumFolderDepth needs a
    // change here too.
    EXPECT_EQ (tooDeep.reason, "Folders can be nested at most 32 deep.");
    // Saving a refused placement anyway has to fail without making folders.
    EXPECT_EQ (library.saveNew (tooDeep, false).result, Result::failed);
    expectUnchangedExcept (before);
}

TEST_F (PresetLibraryTest, listingRemovesOnlyTheWritesOwnTemporaryFilesLeftLongAgo)
{
    struct Case
    {
        const char* path;
        bool old;
        bool removed;
    };
    // A file goes only if its name has one of the write's own forms and it is old enough. The
    // fourth row has a right name but is fresh; the last four are old but have names of another
    // form.
    const Case cases[] = {
        {".tolvakor-0123456789abcdef.tmp", true, true},
        {"Sub/.tolvakor-fedcba9876543210.tmp", true, true},
        {".Bass.tolvakor.tmp-1f2e3d4c5b6a7988", true, true}, // the older name form
        {".tolvakor-0123456789abcdee.tmp", false, false},    // a write still under way
        {".tolvakor-notahexnumber.tmp", true, false},
        {".notes.tmp", true, false},
        {"Bass.tmp-1f2e", true, false},
        {".config.tmp-xyz", true, false},
    };

    // Two hours back counts as left over, while the untouched rows keep the time of their creation
    // a moment ago.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    for (const auto& c : cases)
    {
        const auto file = write (presets.getChildFile (c.path), "left over");
        if (c.old)
        {
            ASSERT_TRUE (file.setLastModificationTime (longAgo));
        }
    }
    const auto kept = writePreset ("Kept.tolvakor", "Kept");

    // Called for its side effect: the clean-up happens as part of listing.
    manager().list();
    for (const auto& c : cases)
        EXPECT_EQ (presets.getChildFile (c.path).exists(), !c.removed) << c.path;
    EXPECT_TRUE (kept.existsAsFile());
}

} // namespace
