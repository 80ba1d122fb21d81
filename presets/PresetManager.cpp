#include "presets/PresetManager.h"

#include "engine/Parameters.h"
#include "presets/AtomicFile.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
constexpr auto presetPattern = "*.tolvakor";
constexpr auto presetExtension = ".tolvakor";
constexpr int maximumNameLength = 64;

// A file name holds at most 255 bytes of UTF-8: a base name keeps room for the extension and
// for the " 1234567" that tells apart two files of one base name.
constexpr int longestBaseNameBytes = 255 - 9 - 8;

bool isFactoryIndex (int index)
{
    return index >= 0 && index < static_cast<int> (tolvakor::presets::factory().size());
}

// A stored value as its parameter would hold it: read as a number (not a number, or a
// non-finite one, reads as 0), narrowed to float and snapped to the parameter's grid. A child
// without a value gives its parameter the default when the state is replaced.
float heldValue (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    if (stored.isVoid())
        return parameter.convertFrom0to1 (parameter.getDefaultValue());

    const auto number = stored.isString() ? tolvakor::presets::readNumber (stored.toString())
                                          : static_cast<double> (stored);
    const auto finite = std::isfinite (number) ? number : 0.0;
    const auto narrowed = static_cast<float> (
        juce::jlimit (-static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX), finite));
    return parameter.getNormalisableRange().snapToLegalValue (narrowed);
}

// A tree of the parameter state's own type holding the element's properties and children,
// so a document whose tag differs only in case still gives the state its usual type.
juce::ValueTree treeOfType (const juce::XmlElement& element, const juce::Identifier& type)
{
    auto parsed = juce::ValueTree::fromXml (element);
    if (parsed.getType() == type)
        return parsed;

    juce::ValueTree tree (type);
    tree.copyPropertiesAndChildrenFrom (parsed, nullptr);
    return tree;
}

// The code points of `text`, each upper-cased: two of these compare as the preset library's
// comparison ignoring case compares the texts.
std::u32string upperCased (const juce::String& text)
{
    std::u32string upper;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        upper.push_back (
            static_cast<char32_t> (juce::CharacterFunctions::toUpperCase (p.getAndAdvance())));
    return upper;
}

// Bounds of the walk through the user folder: how many folders deep it goes, and how many
// folder entries it looks at in all, so no folder tree (however linked) makes a listing
// endless.
constexpr int maximumFolderDepth = PresetManager::maximumFolderDepth;
constexpr int maximumFolderEntries = 100000;

using NodeId = std::pair<dev_t, ino_t>;

// The preset files under `root` and its sub-folders, following links, breadth first with each
// folder's entries in name order. The framework's own recursive search only compares a link
// with the folders above it on the same path, so a link to a parent folder elsewhere in the tree
// lists its presets over and over, and a few links to their own folder make the walk explode;
// here every real folder (device and inode) is entered once, and a file reached by two paths is
// listed once, under the first (shortest) one.
struct FoundFile
{
    juce::String path;
    juce::String folder; // the folder's path relative to the root, as the list gives it
    tolvakor::presets::FileStamp stamp;
};

std::vector<FoundFile> presetFilesUnder (const juce::File& root)
{
    std::vector<FoundFile> found;

    struct stat info
    {
    };
    if (::stat (root.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return found;

    std::set<NodeId> foldersSeen {{info.st_dev, info.st_ino}};
    std::set<NodeId> filesSeen;
    std::deque<std::pair<juce::String, int>> folders {{root.getFullPathName(), 0}};
    int entriesSeen = 0;

    while (!folders.empty() && entriesSeen < maximumFolderEntries)
    {
        const auto [folder, depth] = folders.front();
        folders.pop_front();

        // Once per folder: the framework looks at the disk to find a relative path.
        auto relative = juce::File (folder).getRelativePathFrom (root).replaceCharacter ('\\', '/');
        if (relative == ".")
            relative = {};

        // Kept open while its entries are looked at: each is then found from the folder, not
        // through the whole path again.
        const std::unique_ptr<DIR, int (*) (DIR*)> dir (::opendir (folder.toRawUTF8()), ::closedir);
        if (dir == nullptr)
            continue;

        std::vector<juce::String> names;
        while (const auto* entry = ::readdir (dir.get()))
        {
            if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
                continue;
            if (++entriesSeen > maximumFolderEntries)
                break;
            names.push_back (juce::String::fromUTF8 (entry->d_name));
        }
        std::sort (names.begin(), names.end());

        for (const auto& name : names)
        {
            // Joined by hand: the framework reads a child name that starts with "~" as a path
            // in a home folder.
            const auto path = folder + "/" + name;

            // A save cut off by a crash leaves its hidden temporary file behind.
            if (name.startsWithChar ('.') && tolvakor::presets::removeStaleTemporary (path, name))
                continue;

            if (::fstatat (::dirfd (dir.get()), name.toRawUTF8(), &info, 0) != 0)
                continue;

            const NodeId id {info.st_dev, info.st_ino};
            if (S_ISDIR (info.st_mode))
            {
                if (depth < maximumFolderDepth && foldersSeen.insert (id).second)
                    folders.emplace_back (path, depth + 1);
            }
            else if (S_ISREG (info.st_mode) && name.endsWith (presetExtension) &&
                     filesSeen.insert (id).second)
            {
                found.push_back ({path, relative, tolvakor::presets::FileStamp::of (info)});
            }
        }
    }

    return found;
}

// `text` with every character the state reader refuses replaced by U+FFFD. A file system
// name can hold any of them (a raw surrogate in a file name is read back as one), but a session
// that stored one would be refused as a whole.
juce::String writable (const juce::String& text)
{
    juce::String result;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += tolvakor::presets::isAllowedCharacter (c) ? c : juce::juce_wchar (0xfffd);
    }
    return result;
}

juce::String withoutLeadingTildes (juce::String text)
{
    // The framework reads a path that starts with "~" as absolute (a home folder), so a name
    // such as "~/Bass" or "~root" would lead out of the preset folder.
    while (text.startsWithChar ('~'))
        text = text.substring (1).trimStart();
    return text;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterState,
                              const juce::File& presetFolder)
    : state (parameterState)
    , userDir (presetFolder)
{
    list();
    baseline = state.copyState();
}

const std::vector<PresetManager::Entry>& PresetManager::list()
{
    juce::File currentFile;
    if (current >= 0 && current < static_cast<int> (entries.size()))
        currentFile = entries[static_cast<size_t> (current)].file;

    entries.clear();

    for (const auto& preset : tolvakor::presets::factory())
        entries.push_back ({preset.name, juce::File(), preset.folder});

    struct Sorted
    {
        Entry entry;
        int folderRank;
        std::u32string upperName;
    };

    std::vector<Sorted> user;
    std::map<juce::String, int> folderRanks;

    names.beginListing();
    for (auto& found : presetFilesUnder (userDir))
    {
        auto name = names.nameOf (found.path, found.stamp);
        if (name.isEmpty())
            continue;

        folderRanks.emplace (found.folder, 0);
        user.push_back ({{name, juce::File (found.path), found.folder}, 0, upperCased (name)});
    }
    names.endListing();

    // The one order of presets, with its parts worked out once per folder and once per name
    // rather than once per comparison: folders that the order holds equal share a rank, and
    // within one the names decide, ignoring case.
    std::vector<juce::String> distinctFolders;
    for (const auto& [folder, rank] : folderRanks)
        distinctFolders.push_back (folder);
    std::sort (distinctFolders.begin(), distinctFolders.end(),
               [] (const juce::String& a, const juce::String& b)
               { return tolvakor::presets::pathLess (a, {}, b, {}); });
    for (size_t i = 0, rank = 0; i < distinctFolders.size(); ++i)
    {
        if (i > 0 &&
            tolvakor::presets::pathLess (distinctFolders[i - 1], {}, distinctFolders[i], {}))
            ++rank;
        folderRanks[distinctFolders[i]] = static_cast<int> (rank);
    }
    for (auto& sorted : user)
        sorted.folderRank = folderRanks[sorted.entry.folder];

    // Two files can hold the same folder and name (a file manager's copy keeps the name inside);
    // their file paths order them, so an index names the same file from one listing to the next
    // whatever order the folder lists them in.
    std::sort (user.begin(), user.end(),
               [] (const Sorted& a, const Sorted& b)
               {
                   if (a.folderRank != b.folderRank)
                       return a.folderRank < b.folderRank;
                   if (a.upperName != b.upperName)
                       return a.upperName < b.upperName;
                   return a.entry.file.getFullPathName() < b.entry.file.getFullPathName();
               });

    for (auto& sorted : user)
        entries.push_back (std::move (sorted.entry));

    if (currentFile != juce::File())
    {
        current = -1;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].file == currentFile)
            {
                current = static_cast<int> (i);
                break;
            }
        }
    }

    return entries;
}

bool PresetManager::load (int index)
{
    if (index < 0)
        return false;

    if (isFactoryIndex (index))
    {
        for (auto* parameter : state.processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        for (const auto& setting :
             tolvakor::presets::factory()[static_cast<size_t> (index)].settings)
            if (auto* parameter = state.getParameter (setting.id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value));

        if (entries.empty())
            list();
    }
    else
    {
        list();
        if (index >= static_cast<int> (entries.size()))
            return false;

        const auto root = tolvakor::presets::parseFile (entries[static_cast<size_t> (index)].file);
        if (root == nullptr || !root->getTagName().equalsIgnoreCase ("TOLVAKOR_PRESET"))
            return false;

        const auto type = state.state.getType();
        juce::XmlElement* stored = nullptr;
        for (auto* child : root->getChildIterator())
        {
            if (child->getTagName().equalsIgnoreCase (type.toString()))
            {
                stored = child;
                break;
            }
        }

        if (stored == nullptr)
            return false;

        // One value per known parameter, snapped, non-finite ones read as 0, before any reaches a
        // parameter; the state then holds exactly what a save writes back.
        tolvakor::presets::keepFirstValueOfEachParameter (*stored, state);
        state.replaceState (treeOfType (*stored, type));
        tolvakor::parameters::pinToState (state);
    }

    current = index;
    baseline = state.copyState();
    return true;
}

bool PresetManager::isDirty() const
{
    const auto now = state.copyState();
    if (!now.isValid())
        return false;

    // One pass over each tree: a crafted file with many unknown ids must not turn the 100 ms
    // poll into a quadratic search. Only ids that name a parameter can change the sound.
    std::unordered_map<const juce::RangedAudioParameter*, float> stored;
    for (const auto& child : baseline)
    {
        if (auto* parameter = state.getParameter (child[idProperty].toString()))
            if (stored.find (parameter) == stored.end())
                stored.emplace (parameter, heldValue (*parameter, child[valueProperty]));
    }

    for (const auto& child : now)
    {
        auto* parameter = state.getParameter (child[idProperty].toString());
        if (parameter == nullptr)
            continue;

        const auto found = stored.find (parameter);
        if (found == stored.end())
            return true;

        const auto value = heldValue (*parameter, child[valueProperty]);
        if (std::abs (static_cast<double> (value) - static_cast<double> (found->second)) > 1.0e-6)
            return true;
    }

    return false;
}

juce::String PresetManager::currentPath() const
{
    if (current < 0 || current >= static_cast<int> (entries.size()))
        return {};

    const auto& entry = entries[static_cast<size_t> (current)];
    return entry.folder.isEmpty() ? entry.name : entry.folder + "/" + entry.name;
}

juce::String PresetManager::keyOf (int index) const
{
    if (index < 0 || index >= static_cast<int> (entries.size()))
        return {};

    const auto& entry = entries[static_cast<size_t> (index)];
    if (entry.file == juce::File())
        return entry.folder.isEmpty() ? entry.name : entry.folder + "/" + entry.name;

    return writable (entry.file.getRelativePathFrom (userDir).replaceCharacter ('\\', '/'));
}

int PresetManager::indexOfKey (const juce::String& key, int storedIndex) const
{
    if (key.isEmpty())
        return -1;

    // A user preset's file path names one file; only a display path can name several.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].file != juce::File() && keyOf (static_cast<int> (i)) == key)
            return static_cast<int> (i);

    int match = -1;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto path = entry.folder.isEmpty() ? entry.name : entry.folder + "/" + entry.name;
        if (path == key && (match < 0 || static_cast<int> (i) == storedIndex))
            match = static_cast<int> (i);
    }
    return match;
}

std::unique_ptr<juce::XmlElement> PresetManager::stateXml (const juce::String& name) const
{
    auto root = std::make_unique<juce::XmlElement> ("TOLVAKOR_PRESET");
    root->setAttribute ("name", name);
    root->setAttribute ("schema", 2);
    root->setAttribute ("version", JucePlugin_VersionString);

    if (auto parameters = state.copyState().createXml())
    {
        tolvakor::presets::tidyValues (*parameters, state);
        root->addChildElement (parameters.release());
    }

    return root;
}

juce::File PresetManager::folderFor (const juce::StringArray& parts) const
{
    auto folder = userDir;
    for (int i = 0; i + 1 < parts.size(); ++i)
        folder = folder.getChildFile (parts[i]);

    return contains (folder) ? folder : juce::File();
}

bool PresetManager::contains (const juce::File& file) const
{
    return userDir != juce::File() && (file == userDir || file.isAChildOf (userDir));
}

juce::String PresetManager::nameOf (const juce::File& file)
{
    const auto root = tolvakor::presets::parseFile (file);
    return root == nullptr ? juce::String() : tolvakor::presets::presetName (*root);
}

juce::String PresetManager::sanitizeName (const juce::String& text)
{
    auto name = text.trim().removeCharacters ("/\\");

    juce::String kept;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A character the reader refuses would make the saved preset vanish from the list.
        if (c >= 0x20 && c != 0x7f && tolvakor::presets::isAllowedCharacter (c))
            kept += c;
    }

    name = withoutLeadingTildes (kept.trim()).substring (0, maximumNameLength);

    if (name == "." || name == "..")
        return {};

    return name;
}

juce::String PresetManager::fileNameFor (const juce::String& text)
{
    // Removing characters can leave a new leading "~" or a bare ".." behind ("#~x", ".:."),
    // so both are checked again on the file name itself.
    auto name = withoutLeadingTildes (juce::File::createLegalFileName (sanitizeName (text)).trim());
    while (static_cast<int> (name.getNumBytesAsUTF8()) > longestBaseNameBytes)
        name = name.dropLastCharacters (1).trimEnd();

    if (name.isEmpty() || name == "." || name == "..")
        return "Preset";

    return name;
}

juce::StringArray PresetManager::splitPath (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text.replaceCharacter ('\\', '/'), "/", {});

    juce::StringArray result;
    for (const auto& part : parts)
    {
        const auto name = sanitizeName (part);
        if (name.trim().isNotEmpty())
            result.add (name);
    }

    for (int i = 0; i + 1 < result.size(); ++i)
        result.set (i, fileNameFor (result[i]));

    return result;
}

juce::File PresetManager::fileForName (const juce::File& folder, const juce::String& name)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern,
                                        juce::File::FollowSymlinks::noCycles);
    // The same order as the list gives files that hold the same name.
    files.sort();
    for (const auto& file : files)
        if (tolvakor::presets::isRegularFile (file) && nameOf (file) == name)
            return file;

    // A new file goes only where nothing is yet: not over a folder, a link or any other
    // thing that happens to carry the name.
    const auto base = fileNameFor (name);
    auto candidate = folder.getChildFile (base + ".tolvakor");
    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
        candidate = folder.getChildFile (base + " " + juce::String (n) + ".tolvakor");

    return candidate.getParentDirectory() == folder ? candidate : juce::File();
}
