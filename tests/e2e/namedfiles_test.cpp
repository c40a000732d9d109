// Every file that the game's code and the demo's own files name is in the
// demo tree: the names in the code's string literals and tables (films,
// pictures, sounds, shapes, texts, fonts, scripts) and the names in the
// tree's scripts, layouts, tables and pages, the texts in each language's
// folder. A file the game asks for and the tree lacks is otherwise met by a
// player only as a line on stderr (a jump without its film); here each
// missing one is named, with where it is named.
#include "screens/frontscreens.h"
#include "system/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern SoundSlot gSoundSlots[kSoundSlotCount];

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(KV_SOURCE_DIR);
const fs::path kData = kSource / "data";

// The game's folders whose code names data files (the framework and the
// platform layer name none of the tree's).
const char* const kCodeFolders[] = {"game", "world", "system", "screens", "ui", "view", "ai", "script"};

// Files the game writes itself, which the tree does not ship: the debug
// log, the small font it makes at start-up and the ship's log page.
const char* const kWrittenByTheGame[] = {"debug.txt", "zqk\\resource\\fonts\\tiny.fnt",
                                         "zqk\\resource\\text\\docs\\test.htm"};

// Files the code names but the demo never asks for: the loader gives the
// small font "fsmall.fon" an icon ("b.bbm") when a script loads that font,
// and the demo's scripts load fonts of their own.
const char* const kNeverAskedByTheDemo[] = {"zqk\\resource\\fonts\\fsmall.fon",
                                            "zqk\\resource\\art\\icons\\b.bbm"};

// The language folders that stand for "text" in a name, in French and German.
const char* const kOtherLanguageFolders[] = {"frn_", "ger_"};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tree's files as the file layer finds them: data paths ('\' between
// folders) and bare file names, both without case.
struct Tree {
    std::set<std::string> paths, names;

    Tree()
    {
        for (const auto& entry : fs::recursive_directory_iterator(kData)) {
            if (!entry.is_regular_file())
                continue;
            std::string path = fs::relative(entry.path(), kData).generic_string();
            std::replace(path.begin(), path.end(), '/', '\\');
            paths.insert(Lower(path));
            names.insert(Lower(entry.path().filename().string()));
        }
    }

    // A film is found by its file name in the video folder, whatever folder
    // its name gives; a name with no folder by its file name anywhere.
    bool Has(const std::string& name) const
    {
        const std::string lower = Lower(name);
        const std::size_t slash = lower.rfind('\\');
        const std::string file = slash == std::string::npos ? lower : lower.substr(slash + 1);
        const std::string extension = file.substr(file.rfind('.') + 1);
        if (extension == "smk")
            return paths.count("zqk\\resource\\video\\" + file) != 0;
        if (slash == std::string::npos)
            return names.count(file) != 0;
        return paths.count(lower) != 0;
    }
};

// Every name to look for, with the first place that names it.
using Names = std::map<std::string, std::string>;

void Add(Names& names, std::string name, const std::string& where)
{
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    const auto listed = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char* file) { return Lower(file) == Lower(name); });
    };
    if (!listed(kWrittenByTheGame) && !listed(kNeverAskedByTheDemo))
        names.emplace(name, where);
}

// The code's literal file names: a data path ("zqk\\...") or a bare file
// name of a kind the tree holds; names with a format ("%s"), a pattern or
// a drive are built or looked for elsewhere.
void AddCodeNames(Names& names)
{
    const std::regex literal(
        R"re("((?:[A-Za-z0-9_]+\\\\)*[A-Za-z0-9][A-Za-z0-9_]*\.(?:smk|pcx|bbm|lbm|wav|lwo|txt|htm|fnt|fon|scr|gui|csv|bin|ini))")re",
        std::regex::icase);
    for (const char* folder : kCodeFolders)
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h")
                continue;
            const std::string where = fs::relative(entry.path(), kSource).generic_string();
            std::istringstream lines(ReadText(entry.path()));
            for (std::string line; std::getline(lines, line);) {
                // Comments only describe; a name in one asks for nothing.
                const std::string code = line.substr(0, line.find("//"));
                for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m) {
                    std::string name = (*m)[1];
                    for (std::size_t at; (at = name.find("\\\\")) != std::string::npos;)
                        name.replace(at, 2, "\\");
                    Add(names, name, where);
                }
            }
        }
    // The names the code keeps in tables.
    for (const SoundSlot& slot : gSoundSlots)
        if (slot.name)
            Add(names, std::string("zqk\\resource\\sounds\\") + slot.name + ".wav", "the sound slots");
    for (const FrontStateRow& row : kFrontStates)
        if (row.clip)
            Add(names, row.clip, "the front end's states");
}

// The names in the tree's own scripts, layouts, tables and pages: data
// paths in any of them, and the pages a page links to beside it.
void AddDataNames(Names& names)
{
    const std::regex path(R"re((zqk\\(?:[A-Za-z0-9_ .\-]+\\)*[A-Za-z0-9_\-]+\.[A-Za-z0-9]{2,3})\b)re");
    const std::regex link(R"re((?:HREF|SRC)="([^"#:/\\]+)")re", std::regex::icase);
    for (const auto& entry : fs::recursive_directory_iterator(kData / "zqk")) {
        const std::string extension = Lower(entry.path().extension().string());
        if (!entry.is_regular_file() ||
            !(extension == ".scr" || extension == ".gui" || extension == ".csv" || extension == ".htm" ||
              extension == ".txt"))
            continue;
        const std::string where = fs::relative(entry.path(), kData).generic_string();
        const std::string text = ReadText(entry.path());
        for (std::sregex_iterator m(text.begin(), text.end(), path), end; m != end; ++m)
            Add(names, (*m)[1], where);
        if (extension != ".htm")
            continue;
        // A page in a language's folder links to pages of its language, or
        // the English ones where the language has none of its own.
        std::string folder = fs::relative(entry.path().parent_path(), kData).generic_string();
        std::replace(folder.begin(), folder.end(), '/', '\\');
        for (const char* language : kOtherLanguageFolders)
            if (const std::size_t at = folder.find(std::string("\\") + language + "\\"); at != std::string::npos)
                folder.replace(at + 1, std::strlen(language), "text");
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            // A link to "<name>.smf" plays the film "<name>.smk" full screen.
            std::string target = (*m)[1];
            if (Lower(target.substr(target.size() > 4 ? target.size() - 4 : 0)) == ".smf")
                target.replace(target.size() - 4, 4, ".smk");
            Add(names, folder + "\\" + target, where);
        }
    }
}

// A text or page in the "text" folder is read from the player's language's
// folder: each language has its own, unless the name says its language
// ("<name>_frn", "<name>_ger", or such a file beside it, as the code picks
// it by the language).
void AddLanguageNames(Names& names, const Tree& tree)
{
    const std::string text = "zqk\\resource\\text\\";
    Names more;
    for (const auto& [name, where] : names) {
        const std::string lower = Lower(name), extension = lower.substr(lower.rfind('.') + 1);
        if (lower.rfind(text, 0) != 0 || (extension != "txt" && extension != "htm"))
            continue;
        const std::string stem = lower.substr(0, lower.rfind('.'));
        const std::string ending = stem.substr(stem.size() > 4 ? stem.size() - 4 : 0);
        if (ending == "_frn" || ending == "_ger" || tree.Has(stem + "_frn." + extension))
            continue;
        for (const char* folder : kOtherLanguageFolders)
            more.emplace("zqk\\resource\\" + std::string(folder) + "\\" + name.substr(text.size()),
                         where + " (in each language)");
    }
    for (const auto& [name, where] : more)
        Add(names, name, where);
}

// Every name, from the code and from the tree.
Names NamedFiles(const Tree& tree)
{
    Names names;
    AddCodeNames(names);
    AddDataNames(names);
    AddLanguageNames(names, tree);
    return names;
}

} // namespace

TEST(NamedFiles, EveryFileTheCodeAndTheDemoNameIsInTheTree)
{
    const Tree tree;
    const Names names = NamedFiles(tree);
    std::string missing;
    for (const auto& [name, where] : names)
        if (!tree.Has(name))
            missing += "  " + name + "  (named in " + where + ")\n";
    EXPECT_EQ(missing, "") << "files named but not in data/";
    // The list reaches every kind of file the game reads, from both sides.
    int films = 0, shapes = 0, sounds = 0, pictures = 0, texts = 0;
    for (const auto& [name, where] : names) {
        const std::string extension = Lower(name.substr(name.rfind('.') + 1));
        films += extension == "smk";
        shapes += extension == "lwo";
        sounds += extension == "wav";
        pictures += extension == "pcx" || extension == "bbm";
        texts += extension == "txt" || extension == "htm";
    }
    EXPECT_GT(films, 20);
    EXPECT_GT(shapes, 20);
    EXPECT_GT(sounds, 40);
    EXPECT_GT(pictures, 40);
    EXPECT_GT(texts, 40);
    EXPECT_EQ(names.count("zqk\\resource\\video\\hyper.smk"), 1u) << "the jump's film, which the code names";
}
