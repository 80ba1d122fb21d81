/*
 * Puts odd files, links and folders beside one good preset and checks what a real processor lists,
 * loads and writes back. The main test is a table: each case makes its files, names what has to be
 * listed and may add a check of the loaded values. One shared loop then builds a processor on that
 * folder, loads what it lists, and sends it through a saved file and a session into a second
 * processor. A snapshot taken before the first processor exists is compared at the end, so any
 * write into the folder is noticed. Two shorter tests cover files that share one inner name and
 * the choice of a free file name.
 */
#include "plugin/PluginProcessor.h"
#include "presets/PresetFiles.h"
#include "support/FolderSnapshot.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

// Files that turn up in real preset folders (a download cut short, a hostile file, a file
// manager's copy, an editor's byte-order mark), each read through the real processor and its
// preset manager: the program keeps running, the file is listed or refused as stated, and no
// file in the folder changes.
namespace
{
// Name and parameters are inserted without escaping, so a case can put broken markup into either
// of them.
juce::String preset (const juce::String& name, const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TOLVAKOR_PRESET name=\"" + name +
           "\" schema=\"2\" version=\"1.1.1\">\r\n  <TOLVAKOR>\r\n" + params +
           "  </TOLVAKOR>\r\n</TOLVAKOR_PRESET>\r\n";
}

// The full size is reserved first, so the appends do not have to move a growing string: 20,000
// times a three-byte tag reserves 60,000 bytes.
juce::String repeated (const juce::String& text, int times)
{
    juce::String result;
    result.preallocateBytes (static_cast<size_t> (text.getNumBytesAsUTF8()) *
                             static_cast<size_t> (times));
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A preset whose TOLVAKOR element holds the PARAM inside `extra` more levels of <a>.
juce::String nestedPreset (const juce::String& name, int extra)
{
    // The PARAM lies extra + 3 levels deep, counting the root, the TOLVAKOR element, the added
    // levels and the PARAM itself.
    return "<TOLVAKOR_PRESET name=\"" + name + "\"><TOLVAKOR>" + repeated ("<a>", extra) +
           "<PARAM id=\"res\" value=\"5.0\"/>" + repeated ("</a>", extra) +
           "</TOLVAKOR></TOLVAKOR_PRESET>";
}

// The arguments ask for UTF-8 without a byte-order mark and with line endings left alone, so the
// file holds just the given text. A failed assertion only leaves this helper; the calling test
// goes on.
void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

// Bytes as they are, for characters a juce::String built from text would not carry unchanged.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// Works on std::string from start to end, so invalid UTF-8 reaches the file unchanged. It has no
// XML declaration, which the reader has to accept as well.
std::string presetBytes (const std::string& name, const std::string& params)
{
    return "<TOLVAKOR_PRESET name=\"" + name + "\"><TOLVAKOR>" + params +
           "</TOLVAKOR></TOLVAKOR_PRESET>";
}

// The target is stored as written. A relative one such as .. is resolved from the folder that
// holds the link, not from the working directory.
void link (const juce::String& target, const juce::File& at)
{
    at.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

// A parameter stores its value normalised to 0 to 1; the conversion gives the unit used in the
// preset files, so results can be compared with the numbers written there.
float valueOf (PluginProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Entries without a file are left out. A path is made from the folder and the name inside the
// file, not the file's name: Sub/a.tolvakor holding the name Looped gives Sub/Looped.
juce::StringArray userPaths (const PresetManager& manager)
{
    juce::StringArray paths;
    for (const auto& e : manager.entries)
        if (e.file != juce::File())
            paths.add (e.folder.isEmpty() ? e.name : e.folder + "/" + e.name);
    return paths;
}

// Compares files and not names, which keeps it exact where several entries share a name. It gives
// -1 when the file is not listed.
int indexOfFile (const PresetManager& manager, const juce::File& file)
{
    for (size_t i = 0; i < manager.entries.size(); ++i)
        if (manager.entries[i].file == file)
            return static_cast<int> (i);
    return -1;
}

// Gives the first match in list order, or -1. An entry without a file cannot match, even if it has
// the same name.
int indexOfName (const PresetManager& manager, const juce::String& name)
{
    for (size_t i = 0; i < manager.entries.size(); ++i)
        if (manager.entries[i].file != juce::File() && manager.entries[i].name == name)
            return static_cast<int> (i);
    return -1;
}
} // namespace

TEST (DamagedPresetFiles, AreListedOrRefusedAsStatedAndNoFileChanges)
{
    // One row of the table. What is listed is compared for every case, while the check is
    // optional: an empty function tests as false and is skipped.
    struct Case
    {
        const char* what;
        // Receives the preset folder after the good preset was written and before any processor
        // exists.
        std::function<void (const juce::File&)> make;
        juce::StringArray listed; // besides "Keep", in list order
        std::function<void (PluginProcessor&)> check;
    };

    const Case cases[] = {
        {"20,000 nested elements after the root's start tag",
         [] (const juce::File& f)
         {
             // None of the elements is closed, so a reader that calls itself for each level goes
             // 20,000 calls deep before it can find out that the file is incomplete.
             write (f.getChildFile ("D.tolvakor"),
                    "<TOLVAKOR_PRESET name=\"D\">" + repeated ("<a>", 20000));
         },
         {},
         {}},
        {"20,000 nested elements, all closed",
         [] (const juce::File& f)
         { write (f.getChildFile ("D.tolvakor"), nestedPreset ("D", 20000)); },
         {},
         {}},
        {"one level deeper than the limit",
         [] (const juce::File& f)
         {
             // With maximumDepth - 2 added levels the PARAM lies at maximumDepth + 1, one too
             // deep.
             write (f.getChildFile ("Deep.tolvakor"),
                    nestedPreset ("Deep", tolvakor::presets::maximumDepth - 2));
         },
         {},
         {}},
        {"nested exactly to the limit",
         [] (const juce::File& f)
         {
             // One level fewer puts the PARAM exactly at maximumDepth, which is still allowed. The
             // two cases together pin the limit from both sides.
             write (f.getChildFile ("Deep.tolvakor"),
                    nestedPreset ("Deep", tolvakor::presets::maximumDepth - 3));
         },
         {"Deep"},
         {}},
        {"cut inside the root's start tag",
         [] (const juce::File& f)
         { write (f.getChildFile ("Cut.tolvakor"), "<TOLVAKOR_PRESET name=\"Cut\""); },
         {},
         {}},
        {"cut after the root's start tag",
         [] (const juce::File& f)
         { write (f.getChildFile ("Cut.tolvakor"), "<TOLVAKOR_PRESET name=\"Cut\">"); },
         {},
         {}},
        {"cut inside a child's start tag",
         [] (const juce::File& f)
         {
             // The search text is kept in the result, so the file ends right after the letters id,
             // in the middle of the tag.
             write (f.getChildFile ("Cut.tolvakor"),
                    preset ("Cut", "<PARAM id=\"res\" value=\"5.0\"/>")
                        .upToFirstOccurrenceOf ("<PARAM id", true, false));
         },
         {},
         {}},
        {"text after the root",
         [] (const juce::File& f)
         {
             // The first root is complete and valid by itself. A reader that stops at its end tag
             // would accept the file without seeing the second one.
             write (f.getChildFile ("Tail.tolvakor"),
                    preset ("Tail", {}) + "<TOLVAKOR_PRESET name=\"Other\"/>");
         },
         {},
         {}},
        {"an entity reference that is none of XML's",
         [] (const juce::File& f)
         {
             // The only semicolon comes after the name's closing quote, so a reader that looks for
             // the end of the reference without minding the quote would run out of the attribute.
             write (f.getChildFile ("Ent.tolvakor"),
                    "<TOLVAKOR_PRESET name=\"E&x\"><TOLVAKOR/>;</TOLVAKOR_PRESET>");
         },
         {},
         {}},
        {"an attribute given twice",
         [] (const juce::File& f)
         {
             // XML allows an attribute name once per element. The two halves name different
             // parameters, so taking either of them would be a guess.
             write (f.getChildFile ("Twice.tolvakor"),
                    preset ("Twice",
                            "<PARAM id=\"res\" value=\"5.0\" id=\"outTrim\" value=\"-6.0\"/>"));
         },
         {},
         {}},
        {"a UTF-8 byte-order mark first",
         [] (const juce::File& f)
         {
             // The mark is put in as a character of the text, because the write helper adds none
             // itself.
             write (f.getChildFile ("Bom.tolvakor"),
                    juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) +
                        preset ("Bom", "<PARAM id=\"res\" value=\"44.0\"/>"));
         },
         {"Bom"},
         [] (PluginProcessor& p)
         {
             ASSERT_TRUE (p.presetManager.load (indexOfName (p.presetManager, "Bom")));
             EXPECT_FLOAT_EQ (valueOf (p, "res"), 44.0f);
         }},
        {"35,000 unknown ids",
         [] (const juce::File& f)
         {
             // Built in a stream: appending to a juce::String copies it each time.
             juce::MemoryOutputStream params;
             // The one known id comes first, and its value has to survive the 35,000 unknown ones
             // after it.
             params << "<PARAM id=\"res\" value=\"55.0\"/>";
             for (int i = 0; i < 35000; ++i)
                 params << "<PARAM id=\"u" << i << "\" value=\"1\"/>";
             write (f.getChildFile ("Many.tolvakor"), preset ("Many", params.toString()));
         },
         {"Many"},
         [] (PluginProcessor& p)
         {
             ASSERT_TRUE (p.presetManager.load (indexOfName (p.presetManager, "Many")));
             EXPECT_FLOAT_EQ (valueOf (p, "res"), 55.0f);
             // The state must not grow with what a file contains, or every later session would
             // carry the unknown ids along.
             EXPECT_EQ (p.apvts.state.getNumChildren(), tolvakor::parameters::numParameters)
                 << "only the known parameters are kept";
             const auto document = p.presetManager.stateXml ("Many");
             ASSERT_NE (document->getFirstChildElement(), nullptr);
             // The first child is the element that holds the parameters, so the written document
             // is held to the same count as the state.
             EXPECT_EQ (document->getFirstChildElement()->getNumChildElements(),
                        tolvakor::parameters::numParameters);
             // Dropping the unknown ids must not count as an edit by the user.
             EXPECT_FALSE (p.presetManager.isDirty());
         }},
        {"repeated ids, and another tag with a non-finite value",
         [] (const juce::File& f)
         {
             // Decides two things at once. For outTrim, -3.0 comes before -6.0 and before a nan
             // under another tag. For res, the lower-case tag with 12.0 comes before the usual one
             // with 99.0 and wins, so the order counts and not the tag's name.
             write (
                 f.getChildFile ("Twice.tolvakor"),
                 preset (
                     "Twice",
                     "<PARAM id=\"outTrim\" value=\"-3.0\"/><PARAM id=\"outTrim\" value=\"-6.0\"/>"
                     "<X id=\"outTrim\" value=\"nan\"/><param id=\"res\" value=\"12.0\"/>"
                     "<PARAM id=\"res\" value=\"99.0\"/>"));
         },
         {"Twice"},
         [] (PluginProcessor& p)
         {
             ASSERT_TRUE (p.presetManager.load (indexOfName (p.presetManager, "Twice")));
             EXPECT_FLOAT_EQ (valueOf (p, "outTrim"), -3.0f) << "the first valid child wins";
             EXPECT_FLOAT_EQ (valueOf (p, "res"), 12.0f);
             // If loading and the dirty test chose different children among the repeated ones, the
             // preset would count as changed right after loading.
             EXPECT_FALSE (p.presetManager.isDirty()) << "the dirty test reads the same values";
             EXPECT_EQ (p.apvts.state.getNumChildren(), tolvakor::parameters::numParameters);
         }},
        {"a link to the preset folder's own parent at its top",
         [] (const juce::File& f)
         {
             // Through this link the preset folder contains its own parent and so itself again. A
             // walk that followed it without a check would find the same file over and over at
             // growing paths, yet it has to be listed once.
             write (f.getChildFile ("Sub/a.tolvakor"), preset ("Looped", {}));
             link ("..", f.getChildFile ("up"));
         },
         {"Sub/Looped"},
         {}},
        {"that link, and three links to itself in a sub-folder",
         [] (const juce::File& f)
         {
             write (f.getChildFile ("Sub/a.tolvakor"), preset ("Looped", {}));
             link ("..", f.getChildFile ("up"));
             // Three links to their own folder triple the paths at every level: 3, 9, 27 and so
             // on. Limiting the depth alone would still leave a very long walk.
             for (const auto* name : {"Sub/s1", "Sub/s2", "Sub/s3"})
                 link (".", f.getChildFile (name));
         },
         {"Sub/Looped"},
         {}},
        {"a link to a preset file beside it",
         [] (const juce::File& f) { link ("Keep.tolvakor", f.getChildFile ("Link.tolvakor")); },
         {},
         {}},
        {"a link to a shared folder outside",
         [] (const juce::File& f)
         {
             // The shared folder lies beside the preset folder. Its preset is listed under the
             // link's name, so links are followed when they lead somewhere new.
             const auto shared = f.getParentDirectory().getChildFile ("Shared");
             write (shared.getChildFile ("s.tolvakor"), preset ("From Elsewhere", {}));
             link (shared.getFullPathName(), f.getChildFile ("Shared"));
         },
         {"Shared/From Elsewhere"},
         {}},
        {"a link that leads nowhere",
         [] (const juce::File& f)
         { link ("Nowhere.tolvakor", f.getChildFile ("Dangling.tolvakor")); },
         {},
         {}},
        {"a folder named like a preset",
         [] (const juce::File& f) { f.getChildFile ("Dir.tolvakor").createDirectory(); },
         {},
         {}},
        {"a name of 300,000 \">\", written back as 1.2 MB",
         [] (const juce::File& f)
         {
             // Each of these characters takes one byte here and four when written back as an
             // entity, so 300,000 become 1,200,000. The name is judged by its written size, not by
             // the size it has in this file.
             write (f.getChildFile ("Wide.tolvakor"),
                    preset (repeated (">", 300000), "<PARAM id=\"res\" value=\"5.0\"/>"));
         },
         {},
         {}},
        {"a name whose written form just fits",
         [] (const juce::File& f)
         {
             // A quarter of the limit, four bytes each, comes to at most the limit, so this name
             // is accepted.
             write (f.getChildFile ("Fits.tolvakor"),
                    preset (repeated (">", tolvakor::presets::maximumNameBytes / 4), {}));
         },
         {repeated (">", tolvakor::presets::maximumNameBytes / 4)},
         {}},
        {"a name one character past it",
         [] (const juce::File& f)
         {
             // The letter a needs no escaping and stays one byte, so this name is over the limit
             // by exactly one.
             write (f.getChildFile ("Past.tolvakor"),
                    preset (repeated ("a", tolvakor::presets::maximumNameBytes + 1), {}));
         },
         {},
         {}},
        {"a raw UTF-8 surrogate in the name",
         [] (const juce::File& f)
         { writeBytes (f.getChildFile ("Sur.tolvakor"), presetBytes ("S\xed\xa0\x80", {})); },
         {},
         {}},
        {"a raw U+FFFE in the name",
         [] (const juce::File& f)
         { writeBytes (f.getChildFile ("Fffe.tolvakor"), presetBytes ("N\xef\xbf\xbe", {})); },
         {},
         {}},
        {"a raw U+FFFF in an attribute of a value",
         [] (const juce::File& f)
         {
             // The bad character is in an attribute that would not be stored, and the file is
             // refused all the same: the rule covers the whole text, not just the parts in use.
             writeBytes (f.getChildFile ("Ffff.tolvakor"),
                         presetBytes ("F", "<PARAM id=\"res\" value=\"5.0\" n=\"\xef\xbf\xbf\"/>"));
         },
         {},
         {}},
        {"characters the rule allows: U+FFFD and U+1FFFE, raw and as references",
         [] (const juce::File& f)
         {
             // Each character appears twice, first raw and then as a reference; 131070 is 0x1FFFE
             // in decimal. The expected name therefore holds the same pair two times. U+1FFFE ends
             // in FFFE like the refused U+FFFE but lies in a higher plane, where XML allows it.
             writeBytes (f.getChildFile ("Ok.tolvakor"),
                         presetBytes ("\xef\xbf\xbd\xf0\x9f\xbf\xbe&#xFFFD;&#131070;", {}));
         },
         {juce::String (
             juce::CharPointer_UTF8 ("\xef\xbf\xbd\xf0\x9f\xbf\xbe\xef\xbf\xbd\xf0\x9f\xbf\xbe"))},
         {}},
        {"a raw surrogate in the file's name, and U+FFFE in its folder's",
         [] (const juce::File& f)
         {
             // Here the odd characters are in the paths and the content is plain. The character
             // rule applies to what a file holds, so both are listed, and the session further down
             // has to carry the strange paths.
             writeBytes (
                 f.getChildFile (juce::String (juce::CharPointer_UTF8 ("S\xed\xa0\x80.tolvakor"))),
                 presetBytes ("In A Strange File", {}));
             writeBytes (
                 f.getChildFile (juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbe/x.tolvakor"))),
                 presetBytes ("In A Strange Folder", {}));
         },
         {"In A Strange File",
          juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbe")) + "/In A Strange Folder"},
         {}},
        {"the id again in its base64: form",
         [] (const juce::File& f)
         {
             // The plain id and its value are valid by themselves; the additional form of the id
             // is what gets the file refused.
             write (
                 f.getChildFile ("B64.tolvakor"),
                 preset ("B64", "<PARAM base64:id=\"AAAA\" id=\"cutoffSemis\" value=\"17.9\"/>"));
         },
         {},
         {}},
        {"attributes beside the stored values",
         [] (const juce::File& f)
         {
             // One PARAM has an extra attribute and another has no value at all. Neither makes the
             // file unreadable.
             write (f.getChildFile ("Extra.tolvakor"),
                    "<TOLVAKOR_PRESET name=\"Extra\"><TOLVAKOR a=\"1\" b=\"2\">"
                    "<PARAM id=\"res\" value=\"45.0\" note=\"x\"/><PARAM note=\"y\" id=\"knock\"/>"
                    "</TOLVAKOR></TOLVAKOR_PRESET>");
         },
         {"Extra"},
         [] (PluginProcessor& p)
         {
             ASSERT_TRUE (p.presetManager.load (indexOfName (p.presetManager, "Extra")));
             EXPECT_FLOAT_EQ (valueOf (p, "res"), 45.0f);
             // The attributes a and b of the enclosing element would have become properties of the
             // state if it had been taken over as it was.
             EXPECT_EQ (p.apvts.state.getNumProperties(), 0);
             const auto text = p.presetManager.stateXml ("Extra")->toString();
             EXPECT_FALSE (text.contains ("note=")) << "only ids and values are kept";
             EXPECT_FALSE (text.contains (" a=\"1\""));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new home for each case, declared before both processors so that it is destroyed after
        // them.
        tolvakor::testing::TemporaryHome home;
        const auto folder = home.presetFolder();
        // The good neighbour shows that a bad file does not take the rest of the list with it. It
        // is expected in every case.
        write (folder.getChildFile ("Keep.tolvakor"),
               preset ("Keep", "<PARAM id=\"res\" value=\"33.0\"/>"));
        c.make (folder);
        // Taken after the case's files are made and before the first processor is built, so writes
        // made while listing are caught too.
        const auto before = tolvakor::testing::snapshotOf (folder);

        // Constructing lists the folder: a file that crashes the reader crashes every start.
        PluginProcessor processor;
        auto expected = c.listed;
        expected.add ("Keep");
        expected.sort (true);
        auto listed = userPaths (processor.presetManager);
        // Both lists are sorted the same way, so this compares what is listed and not its order.
        // The order has its own test below.
        listed.sort (true);
        EXPECT_EQ (listed.joinIntoString (", "), expected.joinIntoString (", "));

        if (c.check)
            c.check (processor);

        // Whatever is listed and loads is written back in a form that is read again: a save of
        // the preset is listed under its name, its session finds it again.
        PluginProcessor other;
        // Lies at the top of the home and not among the presets, so writing it does not change the
        // snapshot.
        const auto scratch = home.path().getChildFile ("Saved.tolvakor");
        const auto count = static_cast<int> (processor.presetManager.entries.size());
        for (int i = 34; i < count; ++i)
        {
            // Being listed does not promise that an entry loads; one that is refused here has
            // nothing to write back.
            if (!processor.presetManager.load (i))
                continue;
            const auto name = processor.presetManager.entries[static_cast<size_t> (i)].name;
            const auto text = processor.presetManager.stateXml (name)->toString();
            // Escaping can make the written text longer than the file it came from, so the
            // reader's size limit is checked again on the output.
            EXPECT_LE (static_cast<juce::int64> (text.getNumBytesAsUTF8()),
                       tolvakor::presets::maximumFileBytes);
            write (scratch, text);
            EXPECT_TRUE (PresetManager::nameOf (scratch) == name)
                << "a saved preset must stay listed";

            // The session takes its own way out, as a binary block, and is held to the same limit
            // as a file.
            juce::MemoryBlock session;
            processor.getStateInformation (session);
            EXPECT_LE (static_cast<juce::int64> (session.getSize()),
                       tolvakor::presets::maximumFileBytes);
            other.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
            // The second processor was built on the same unchanged folder, so both lists agree and
            // the index can be compared directly.
            EXPECT_EQ (other.presetManager.current, i) << "its session must find it again";
        }

        // Loading every entry, saving the session and restoring it elsewhere writes nothing.
        ASSERT_TRUE (processor.presetManager.load (indexOfName (processor.presetManager, "Keep")));
        // The value 33.0 comes from the good preset's file, which shows that nothing loaded before
        // it is left over in the parameters.
        EXPECT_FLOAT_EQ (valueOf (processor, "res"), 33.0f);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        other.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (other.presetManager.currentPath(), "Keep");

        // Compared last, after all the listing, loading, saving and restoring of this case.
        EXPECT_EQ (tolvakor::testing::snapshotOf (folder), before);
    }
}

TEST (DamagedPresetFiles, FilesHoldingOneNameKeepTheirPlacesAcrossSessions)
{
    // A file manager's copies keep the name inside. Made in an order unlike their paths', so a
    // list that followed the folder's own order would be unlikely to match by chance.
    tolvakor::testing::TemporaryHome home;
    const auto folder = home.presetFolder();
    // Two of the names differ only in the case of the first letter, so six separate files need a
    // case-sensitive file system.
    const char* fileNames[] = {"Bass (copy 2).tolvakor", "Bass.tolvakor", "Bass 2.tolvakor",
                               "Bass (copy).tolvakor",   "bass.tolvakor", "Bass - Copy.tolvakor"};
    juce::Array<juce::File> files;
    for (int i = 0; i < 6; ++i)
    {
        files.add (folder.getChildFile (fileNames[i]));
        // Each file gets its own value, from 10.0 for the first to 60.0 for the sixth. The shared
        // name cannot tell them apart, but the value shows which one was loaded.
        write (files.getLast(), preset ("Bass", "<PARAM id=\"res\" value=\"" +
                                                    juce::String (10 * (i + 1)) + ".0\"/>"));
    }
    // Sorted as a copy, because the loop below needs the files in the order in which they were
    // made, to match their values.
    auto byPath = files;
    byPath.sort();

    PluginProcessor first;
    juce::Array<juce::File> listed;
    for (const auto& e : first.presetManager.entries)
        if (e.file != juce::File())
            listed.add (e.file);
    EXPECT_EQ (listed, byPath) << "ties are ordered by file path, whatever the folder's order";
    EXPECT_EQ (PresetManager::fileForName (folder, "Bass"), byPath.getFirst())
        << "saving by name picks the first of them in the list's order";

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (fileNames[i]);
        // Found by its file: a search by name would return the first of the six every time.
        ASSERT_TRUE (first.presetManager.load (indexOfFile (first.presetManager, files[i])));
        juce::MemoryBlock block;
        first.getStateInformation (block);

        // A new processor each time, as when a session is opened again, so nothing remembered from
        // an earlier round can help.
        PluginProcessor second;
        second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        const auto current = second.presetManager.current;
        ASSERT_GE (current, 0);
        // All six entries have the same name, so only the file proves that the right one was
        // found.
        EXPECT_EQ (second.presetManager.entries[static_cast<size_t> (current)].file, files[i])
            << "a later save must go to the file the session had";
        // For the third file i is 2, so 30.0 is expected, the value written for it above.
        EXPECT_FLOAT_EQ (valueOf (second, "res"), 10.0f * static_cast<float> (i + 1));
        EXPECT_FALSE (second.presetManager.isDirty());
    }
}

TEST (DamagedPresetFiles, ANewFileNeverTakesThePlaceOfAFolderOrALink)
{
    tolvakor::testing::TemporaryHome home;
    const auto folder = home.presetFolder();
    folder.getChildFile ("Dir.tolvakor").createDirectory();
    // The link leads nowhere, so a test that follows links would call this name free. A file saved
    // there would take the link's place.
    ASSERT_EQ (
        ::symlink ("nowhere", folder.getChildFile ("Dir 2.tolvakor").getFullPathName().toRawUTF8()),
        0);
    const auto before = tolvakor::testing::snapshotOf (folder);

    // The plain name is taken by the folder and the one with 2 by the link, so the count goes on
    // to 3.
    EXPECT_EQ (PresetManager::fileForName (folder, "Dir"), folder.getChildFile ("Dir 3.tolvakor"));
    // Choosing a name only looks: it neither creates the file nor reserves its place.
    EXPECT_EQ (tolvakor::testing::snapshotOf (folder), before);
}
