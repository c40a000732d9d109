// Every talk text of the demo, shown in the game as a player meets it and
// read back from what is drawn: the texts the scripts play (radio lines,
// briefings, the crew's conversations) are played one after another by a
// mission of the walk's own, in English, French and German, at COM, with
// each reply of a conversation taken in a run of its own; every word of a
// text's source, its markup aside, must be drawn while it plays (typed in
// the log, on the reply buttons or in the MESSAGES box).
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(KV_SOURCE_DIR) / "data";

// The language's switch and the folder that stands for "text" in the
// names of its texts.
struct Language {
    const char* name;
    const char* switchWord; // none for English
    const char* textFolder;
};
constexpr Language kLanguages[] = {{"English", nullptr, "text"}, {"French", "-french", "frn_"}, {"German", "-german", "ger_"}};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path in the tree of a "zqk\..." name.
fs::path InTree(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return kData / name;
}

// The talk texts of the demo: every text that a script of the tree
// registers and plays with DIALOGUE or MONOLOGUE, by its "zqk\..." name.
std::set<std::string> TalkTexts()
{
    std::set<std::string> texts;
    const std::regex registered(R"re(^\s*(?:REGISTER|REGLOAD)\s+(\S+)\s+"([^"]+)"\s+TXT2TXT)re");
    const std::regex played(R"re(^\s*(?:DIALOGUE|MONOLOGUE)\s+(\S+))re");
    for (const auto& entry : fs::recursive_directory_iterator(kData / "zqk/resource/scripts")) {
        if (entry.path().extension() != ".scr")
            continue;
        std::map<std::string, std::string> files; // symbol -> text
        std::set<std::string> symbols;
        std::istringstream lines(ReadFile(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, registered))
                files[m[1]] = m[2];
            else if (std::regex_search(line, m, played))
                symbols.insert(m[1]);
        }
        for (const std::string& symbol : symbols)
            if (files.count(symbol))
                texts.insert(files[symbol]);
    }
    return texts;
}

// The language's own text of a name (every "text" in it becomes the
// language's folder), or the English one where the language has none.
std::string SourceOf(const std::string& name, const Language& language)
{
    std::string own = name;
    for (std::size_t at = own.find("text"); at != std::string::npos; at = own.find("text", at + 4))
        own.replace(at, 4, language.textFolder);
    return ReadFile(fs::exists(InTree(own)) ? InTree(own) : InTree(name));
}

bool IsConversation(const std::string& source)
{
    return !source.empty() && source[0] == '<';
}

// The words a player is to read of a text, its markup aside: of a
// conversation, the speakers' names of its header, its lines and the
// short labels of its replies, without the speaker tags, the reply's
// addressee and flags, the groups' brackets and the value nodes; of any
// text, without the log's pause and speech marks.
std::vector<std::string> WordsOf(std::string source)
{
    if (IsConversation(source)) {
        const std::size_t close = source.find('>');
        std::string header = source.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        std::string body = close == std::string::npos ? "" : source.substr(close + 1);
        header = std::regex_replace(header, std::regex("[A-Z]="), " ");
        body = std::regex_replace(body, std::regex(R"re([A-Z]:\s*(\[[^\]]*\])?\s*(\{([^}]*)\})?)re"), " $3 ");
        body = std::regex_replace(body, std::regex(R"re([=*]-?\d+|[()&|])re"), " ");
        source = header + " " + body;
    }
    std::vector<std::string> words;
    std::string word;
    for (const char c : source + " ") {
        if (c == '~' || c == '#' || c == '\r')
            continue;
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The replies a conversation offers (one run takes each), 1 for a text
// without any.
int RepliesOf(const std::string& source)
{
    int replies = 0;
    for (std::size_t at = source.find("P:"); at != std::string::npos; at = source.find("P:", at + 2))
        ++replies;
    return IsConversation(source) ? std::max(replies, 1) : 1;
}

// One text played: the text, the reply button clicked while it plays
// ('A' to 'E'; none for a text without replies), and its passes.
struct Showing {
    std::string name;
    char reply = 0;
    long from = 0, to = 0;
};

// A pass is a tenth of a second: the script's time runs ten ticks a pass.
constexpr const char* kFrameSeconds = "0.1";
constexpr long kTicksAPass = 10;
constexpr long kLeadIn = 300; // ticks before the first text

// Time for a text to be typed and spoken whole, with room to spare: its
// characters at the log's pace and a little more, a pause at each end of
// a sentence or line, and each conversation line's own time and the
// speaker's name typed before it.
long TicksFor(const std::string& source)
{
    long pauses = 0, lines = 0;
    for (const char c : source) {
        pauses += c == '.' || c == '\n' || c == '~' || c == '!' || c == '?';
        lines += c == ':';
    }
    return 400 + 6 * static_cast<long>(source.size()) + 60 * pauses + 200 * lines;
}

// The walk's mission: the corvette alone, then each text played in turn
// and given its time; the table clicks each conversation's reply button
// through its time, and quits after the last.
std::vector<Showing> WriteWalk(const fs::path& folder, const Language& language, const std::set<std::string>& texts)
{
    std::string script = "SCENEITEM hero\nREGISTER corvette \"zqk\\resource\\shapes\\CorvAsm.lwo\" LWO2HXM\n"
                         "CREATE_SHIP hero corvette \"Vorn\" CORVETTE NAVY 0 0 0\nPLAYER hero\nVAR answer\n"
                         "WAIT_TIME " +
                         std::to_string(kLeadIn) + "\n";
    std::string table = "10 key F1\n";
    std::vector<Showing> shown;
    long ticks = kLeadIn;
    int number = 0;
    for (const std::string& name : texts) {
        const std::string source = SourceOf(name, language);
        const int replies = RepliesOf(source);
        const std::string symbol = "talk" + std::to_string(number++);
        script += "REGISTER " + symbol + " \"" + name + "\" TXT2TXT\n";
        for (int reply = 0; reply < replies; ++reply) {
            const long length = TicksFor(source);
            script += "DIALOGUE " + symbol + " answer\nWAIT_TIME " + std::to_string(length) + "\n";
            Showing s{name, IsConversation(source) ? static_cast<char>('A' + reply) : char(0), ticks / kTicksAPass,
                      (ticks + length) / kTicksAPass};
            if (s.reply)
                for (long pass = s.from + 10; pass < s.to - 5; pass += 5)
                    table += std::to_string(pass) + " click CmComBut" + s.reply + "\n";
            shown.push_back(s);
            ticks += length;
        }
    }
    script += "idle:\nWAIT_TIME 100\nBRA idle\n";
    table += std::to_string(ticks / kTicksAPass + 20) + " quit\n";
    std::ofstream(folder / "zqk/resource/scripts/missions/talktexts.scr") << script;
    std::ofstream(folder / "table.txt") << SortedByPass(table);
    return shown;
}

// The words drawn at each pass of the trace.
std::map<long, std::set<std::string>> WordsDrawn(const std::string& trace)
{
    std::map<long, std::set<std::string>> drawn;
    const std::regex text(R"re((\d+) text -?\d+ -?\d+ -?\d+ -?\d+ ("(?:[^"\\]|\\.)*"))re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, text))
            continue;
        std::set<std::string>& words = drawn[std::stol(m[1])];
        std::istringstream said(TraceUnquote(m[2]));
        for (std::string word; said >> word;)
            words.insert(word);
    }
    return drawn;
}

} // namespace

TEST(TalkTexts, EveryWordOfEveryTalkTextIsDrawnInEachLanguage)
{
    const std::set<std::string> texts = TalkTexts();
    // The crew's calls of mission 7 and the stations' show are among them,
    // and so are the briefings and the stock lines.
    for (const char* name : {"zqk\\resource\\text\\m07breach.txt", "zqk\\resource\\text\\m07talk.txt",
                             "zqk\\resource\\text\\st96talk.txt", "zqk\\resource\\text\\m01brf1.txt",
                             "zqk\\resource\\text\\stock2.txt"})
        ASSERT_TRUE(texts.count(name)) << name;

    ScratchFolder scratch{"talktexts"};
    struct Walk {
        std::vector<Showing> shown;
        GameRun run;
        std::string trace;
    };
    std::vector<Walk> walks(std::size(kLanguages));
    FourAtATime(static_cast<uint32_t>(std::size(kLanguages)), [&](uint32_t i) {
        const Language& language = kLanguages[i];
        const fs::path folder = scratch / language.textFolder;
        CopyDemoData(folder);
        Walk& walk = walks[i];
        walk.shown = WriteWalk(folder, language, texts);
        std::vector<std::string> env = WalkEnvironment(folder, true);
        for (std::string& e : env)
            if (e.rfind("KELVANDRIST_FRAME_SECONDS=", 0) == 0)
                e = std::string("KELVANDRIST_FRAME_SECONDS=") + kFrameSeconds;
        std::vector<std::string> args = {"-w", "talktexts.scr"};
        if (language.switchWord)
            args.insert(args.begin(), language.switchWord);
        walk.run = RunGame(args, env, folder);
        walk.trace = Slurp(folder / "trace.txt");
    });

    for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
        const Language& language = kLanguages[i];
        SCOPED_TRACE(language.name);
        const Walk& walk = walks[i];
        ASSERT_EQ(walk.run.hung, "") << walk.run.output;
        ASSERT_EQ(walk.run.exitCode, 0) << walk.run.output;
        const std::map<long, std::set<std::string>> drawn = WordsDrawn(walk.trace);
        // The words drawn while each text played, in all its runs.
        std::map<std::string, std::set<std::string>> seen;
        for (const Showing& s : walk.shown)
            for (auto at = drawn.lower_bound(s.from); at != drawn.end() && at->first < s.to; ++at)
                seen[s.name].insert(at->second.begin(), at->second.end());
        for (const std::string& name : texts) {
            std::string missing;
            for (const std::string& word : WordsOf(SourceOf(name, language)))
                if (!seen[name].count(word))
                    missing += " \"" + word + "\"";
            EXPECT_EQ(missing, "") << name << " in " << language.name << ": words never drawn";
        }
    }
}
