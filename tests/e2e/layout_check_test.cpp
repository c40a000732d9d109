// The layout check: every screen of the demo data, as the game lays it out
// and draws it, read back from its trace. Each caption sits inside the
// window it is drawn in, windows of one screen meet only where the layout
// says they may ("// overlap A B" in its file), and text that the game draws
// at fixed places lies inside some window made for it. A screen's main window
// is its frame, not one of its windows, and so is a window over the whole
// screen (a console picture, the end of the flight's backdrop), which hides
// the windows made before it; a window marked "// clips A" (a 3D view, whose
// labels follow the ships off its edges) may cut its text, and the caption
// of a view marked "// caption A TEXT" has its place to itself: nothing
// else the view draws as text (its HUD, its labels) meets it. A button's
// caption (centred on it, as a button draws it: the comms arm's reply
// lines stand at the left of buttons without frames) and a text in a
// window marked "// framed A" (whose frame its screen draws on its edges)
// keep a pixel clear of the frame. A text written straight on a screen's
// picture (a station's console: a list's names, a panel's readouts) lies
// on one plain face of it: no line of the picture (a panel's edge, a
// well's rim, an engraved title) runs under its letters. A text typed
// into the log breaks its lines at blanks: only a word longer than a whole
// line is cut. A failure names the screen, the windows and by how many
// pixels.
#include "system/res/font.h"
#include "system/res/iff.h"
#include "system/res/pcx.h"

#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive

    bool Empty() const { return right < left || bottom < top; }
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool Contains(const Box& b) const { return Holds(b.left, b.top) && Holds(b.right, b.bottom); }
    bool Meets(const Box& b) const
    {
        return left <= b.right && b.left <= right && top <= b.bottom && b.top <= bottom;
    }
    long Area() const { return long(right - left + 1) * (bottom - top + 1); }
};

// A window as the trace shows it live on a screen: its box, and when it was
// made (a window over the whole screen hides those made before it).
struct Live {
    Box box;
    long made = 0;
};
constexpr Box kWholeScreen{0, 0, 639, 479};

// The bitmap fonts of the tree by line height (fonts of one height are
// measured together: the check takes the widest).
class Fonts {
public:
    explicit Fonts(const fs::path& folder)
    {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".fon")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t size = FontBuildSize(file, FontFile::Fon);
            if (size == 0)
                continue;
            blocks_.emplace_back(new uint64_t[size / 8 + 1]);
            std::span<uint8_t> block(reinterpret_cast<uint8_t*>(blocks_.back().get()), size);
            if (const RasterFont* font = FontBuild(file, FontFile::Fon, block))
                byHeight_[font->height].push_back(font);
        }
    }

    // The pixels the text's glyphs cover with the pen at (x, y), as the
    // game places them; empty for a height no font has.
    Box Ink(const std::string& text, int x, int y, int height) const
    {
        Box all;
        const auto found = byHeight_.find(height);
        if (found == byHeight_.end())
            return all;
        bool any = false;
        for (const RasterFont* font : found->second) {
            int px = x, py = y;
            for (const char c : text) {
                const auto code = static_cast<uint8_t>(c);
                if (c == '\n') {
                    px = x;
                    py += font->height;
                    continue;
                }
                const Raster* g = font->glyphs[code];
                if (c != ' ' && g && g->width > 0 && g->height > 0) {
                    const Box b{px - g->xOffset, py - g->yOffset, px - g->xOffset + g->width - 1,
                                py - g->yOffset + g->height - 1};
                    all = any ? Box{std::min(all.left, b.left), std::min(all.top, b.top),
                                    std::max(all.right, b.right), std::max(all.bottom, b.bottom)}
                              : b;
                    any = true;
                }
                px += font->widths[code];
            }
        }
        return all;
    }

private:
    std::vector<std::unique_ptr<uint64_t[]>> blocks_;
    std::map<int, std::vector<const RasterFont*>> byHeight_;
};

// The layouts' screens: each screen's window names in the order the files
// make them, and the overlaps the files allow.
struct Layouts {
    std::vector<std::pair<std::string, std::string>> windows; // screen, window
    std::set<std::pair<std::string, std::string>> overlaps;   // both orders
    std::set<std::string> mains, clipping;
    std::set<std::string> buttons, framed;        // framed: marked so in the layout
    std::map<std::string, std::string> captions;  // a view, its caption
    std::map<std::string, std::string> pictures;  // a picture's symbol, its "zqk\\..." file
    std::map<std::string, std::string> backdrops; // a picture window over the whole screen, its picture's symbol
};

void ReadLayout(const fs::path& file, Layouts& layouts)
{
    std::ifstream in(file);
    std::set<std::string> symbols;
    std::string screen;
    const std::regex overlap(R"re(//\s*overlap\s+(\S+)\s+(\S+))re"), clips(R"re(//\s*clips\s+(\S+))re"),
        caption(R"re(//\s*caption\s+(\S+)\s+(\S+))re"), framed(R"re(//\s*framed\s+(\S+))re"),
        picture(R"re(^\s*REGLOAD\s+(\S+)\s+"([^"]+)"\s+PCX2RAST)re"),
        backdrop(R"re(^\s*WIN_RAST\s+\S+\s+(\S+)\s+\S+\s+(\S+)\s+0\s+0\s+640\s+480\b)re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, overlap)) {
            layouts.overlaps.insert({m[1], m[2]});
            layouts.overlaps.insert({m[2], m[1]});
            continue;
        }
        if (std::regex_search(line, m, clips)) {
            layouts.clipping.insert(m[1]);
            continue;
        }
        if (std::regex_search(line, m, caption)) {
            layouts.captions[m[1]] = m[2];
            continue;
        }
        if (std::regex_search(line, m, framed)) {
            layouts.framed.insert(m[1]);
            continue;
        }
        if (std::regex_search(line, m, picture)) {
            layouts.pictures[m[1]] = m[2];
            continue;
        }
        if (std::regex_search(line, m, backdrop))
            layouts.backdrops[m[1]] = m[2];
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "WINDOW") {
            while (words >> word)
                symbols.insert(word);
        } else if (word == "SCREEN_BEGIN") {
            words >> screen;
            screen = screen.substr(1, screen.size() - 2);
        } else if (word == "SCREEN_END") {
            screen.clear();
        } else if (!screen.empty() && word.rfind("WIN_", 0) == 0 && word != "WIN_FONT") {
            const bool main = word == "WIN_MAIN", button = word == "WIN_BUTT";
            while (words >> word)
                if (symbols.count(word)) {
                    layouts.windows.push_back({screen, word});
                    if (main)
                        layouts.mains.insert(word);
                    if (button)
                        layouts.buttons.insert(word);
                    break;
                }
        }
    }
}

std::string Describe(const Box& b)
{
    return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + ")";
}

// By how many pixels `inner` reaches out of `outer` on its worst side.
int Overreach(const Box& inner, const Box& outer)
{
    return std::max({outer.left - inner.left, inner.right - outer.right, outer.top - inner.top,
                     inner.bottom - outer.bottom, 0});
}

// A screen's picture beneath its windows (a station's console), 8-bit.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Picture ReadPicture(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PcxInfo info{};
    Picture picture;
    if (!PcxReadInfo(bytes, &info))
        return picture;
    picture.pixels.assign(static_cast<std::size_t>(info.width) * info.height, 0);
    PcxDecodeBody(bytes, info, picture.pixels.data(), info.width, info.width, info.height);
    picture.width = info.width;
    picture.height = info.height;
    return picture;
}

// Where a picture's line (a panel's edge, a well's rim, an engraved title)
// runs under the box: the leftmost, then topmost, pixel whose colour is
// not the one most of the box has; none when the box lies on one plain
// face.
std::optional<std::pair<int, int>> LineUnder(const Picture& picture, const Box& box)
{
    std::map<uint8_t, long> colours;
    const auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * picture.width + x]; };
    const int left = std::max(box.left, 0), right = std::min(box.right, picture.width - 1);
    const int top = std::max(box.top, 0), bottom = std::min(box.bottom, picture.height - 1);
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            ++colours[at(x, y)];
    if (colours.size() < 2)
        return std::nullopt;
    const uint8_t face =
        std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (at(x, y) != face)
                return std::pair{x, y};
    return std::nullopt;
}

bool Centred(const Box& ink, const Box& window)
{
    return std::abs((ink.left + ink.right) - (window.left + window.right)) <= 4;
}

bool StartsInsideOrCentred(const Box& ink, const Box& window)
{
    return (ink.left >= window.left && ink.top >= window.top) || Centred(ink, window);
}

// How far past a 3D view's edges its labels may be drawn (and cut): a
// ship's name and hull beside its box at the view's edge.
constexpr int kViewLabelReach = 64;
// A line of a window drawn at this many places along its row or more is a
// name scrolling in a column.
constexpr std::size_t kScrollingPlaces = 8;
// A glyph's ink may reach a pixel past the point it is drawn from (a T's
// bar, a 0's bowl): text drawn flush with a window's edge, and clipped to
// it, is not a caption that does not fit.
constexpr int kGlyphBearing = 1;

// Checks the screens the trace shows against the layouts; one line for each
// fault (each named once however many frames show it).
std::set<std::string> CheckLayouts(const std::string& trace, const Layouts& layouts, const Fonts& fonts,
                                   const std::map<std::string, Picture>& backdrops)
{
    std::set<std::string> faults;
    std::map<std::string, std::map<std::string, Live>> live; // screen -> window -> box
    long made = 0;
    std::size_t cursor = 0;
    std::string screen, screenPass;
    std::set<std::string> seen;
    // The texts one pass drew in each window so far: two that meet there
    // are drawn over each other.
    std::string textPass;
    std::map<std::string, std::vector<std::pair<std::string, Box>>> inCaptionedView;
    // The texts drawn in each window in this pass, and where along its row
    // each line of a window has been drawn: a name that scrolls in a
    // column of its window is drawn at many places along its row, cut by
    // the column (which the trace does not give), so a meeting with it
    // is held back and counted only when neither text scrolls.
    using Line = std::tuple<std::string, std::string, int>; // window, text, baseline
    struct Drawn {
        std::string text;
        Box ink;
        Line line;
    };
    std::map<std::string, std::vector<Drawn>> drawn;
    std::map<Line, std::set<int>> places;
    std::vector<std::tuple<std::string, Line, Line>> meetings; // fault, the two lines
    const std::regex window(R"re((\d+) window([+-]) ("(?:[^"\\]|\\.)*") -?\d+ (-?\d+) (-?\d+) (-?\d+) (-?\d+))re");
    const std::regex screenLine(R"re((\d+) screen "(.*)")re");
    const std::regex text(R"re((\d+) text (-?\d+) (-?\d+) -?\d+ (-?\d+) ("(?:[^"\\]|\\.)*"))re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, window)) {
            const std::string name = TraceUnquote(m[3]);
            const Box box{std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
            std::string owner = screen;
            if (m[1] == "0") {
                // Made with the layouts: the screen whose file makes it.
                std::size_t at = cursor;
                while (at < layouts.windows.size() && layouts.windows[at].second != name)
                    ++at;
                if (at == layouts.windows.size())
                    continue;
                owner = layouts.windows[at].first;
                cursor = at + 1;
            }
            if (layouts.mains.count(name))
                continue;
            if (m[2] == "+")
                live[owner][name] = {box, ++made};
            else
                live[owner].erase(name);
        } else if (std::regex_match(line, m, screenLine)) {
            screen = m[2];
            screenPass = m[1];
            if (seen.insert(screen).second) {
                // Windows that meet without one holding the other.
                const auto& windows = live[screen];
                for (auto a = windows.begin(); a != windows.end(); ++a)
                    for (auto b = std::next(a); b != windows.end(); ++b) {
                        const Box& p = a->second.box;
                        const Box& q = b->second.box;
                        if (p.Empty() || q.Empty() || !p.Meets(q) || p.Contains(q) || q.Contains(p) ||
                            layouts.overlaps.count({a->first, b->first}))
                            continue;
                        const int across = std::min(p.right, q.right) - std::max(p.left, q.left) + 1;
                        const int down = std::min(p.bottom, q.bottom) - std::max(p.top, q.top) + 1;
                        faults.insert(screen + ": windows " + a->first + " " + Describe(p) + " and " + b->first +
                                      " " + Describe(q) + " overlap by " + std::to_string(across) + " x " +
                                      std::to_string(down) + " pixels");
                    }
            }
        } else if (std::regex_match(line, m, text) && !screen.empty() && m[1] != screenPass) {
            // (The pass that changes the screen still ends the old one's
            // drawing.)
            const std::string said = TraceUnquote(m[5]);
            const Box ink = fonts.Ink(said, std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
            if (ink.Empty())
                continue;
            // The windows shown: none that a later window over the whole
            // screen covers. A window over the whole screen is a backdrop,
            // not a frame made for text.
            std::map<std::string, Box> shown;
            // (The pair is named rather than bound: clang before 16, the
            // fuzz preset's compiler among them, cannot capture a structured
            // binding in a lambda.)
            for (const auto& named : live[screen]) {
                const auto& w = named.second;
                if (!w.box.Contains(kWholeScreen) && std::none_of(live[screen].begin(), live[screen].end(), [&](const auto& over) {
                        return over.second.made > w.made && over.second.box.Contains(kWholeScreen);
                    }))
                    shown[named.first] = w.box;
            }
            if (m[1] != textPass) {
                textPass = m[1];
                drawn.clear();
                inCaptionedView.clear();
            }
            // A view's caption and the view's other texts of the pass (drawn
            // before or after it) must not meet.
            for (const auto& [view, caption] : layouts.captions) {
                const auto w = shown.find(view);
                if (w == shown.end() || !w->second.Holds(ink.left, ink.top))
                    continue;
                for (const auto& [other, box] : inCaptionedView[view])
                    if ((said == caption) != (other == caption) && box.Meets(ink)) {
                        const bool isCaption = said == caption;
                        faults.insert(screen + ": \"" + (isCaption ? other : said) + "\" " +
                                      Describe(isCaption ? box : ink) + " is drawn over the caption \"" + caption +
                                      "\" " + Describe(isCaption ? ink : box) + " in " + view);
                    }
                inCaptionedView[view].push_back({said, ink});
            }
            // Text that starts inside a 3D view is the view's: its clip cuts
            // what reaches past the view's edge.
            if (std::any_of(shown.begin(), shown.end(), [&](const auto& w) {
                    return layouts.clipping.count(w.first) && w.second.Holds(ink.left, ink.top);
                }))
                continue;
            // The smallest window holding the middle of the ink is the one
            // the text is drawn in.
            const int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
            const std::pair<const std::string, Box>* in = nullptr;
            for (const auto& w : shown)
                if (!w.second.Empty() && w.second.Holds(cx, cy) && (!in || w.second.Area() < in->second.Area()))
                    in = &w;
            // A 3D view's labels follow their ships a little past its
            // edges, where the view's clip cuts them.
            const bool byAView = std::any_of(shown.begin(), shown.end(), [&](const auto& w) {
                const Box& b = w.second;
                return layouts.clipping.count(w.first) &&
                       Box{b.left - kViewLabelReach, b.top - kViewLabelReach, b.right + kViewLabelReach,
                           b.bottom + kViewLabelReach}
                           .Holds(cx, cy);
            });
            if (in && !layouts.clipping.count(in->first)) {
                const Line line{in->first, said, std::stoi(m[3])};
                places[line].insert(std::stoi(m[2]));
                for (const Drawn& d : drawn[in->first])
                    if (d.ink.Meets(ink) && !(d.text == said && d.ink.left == ink.left && d.ink.top == ink.top))
                        meetings.push_back({screen + ": \"" + said + "\" " + Describe(ink) + " is drawn over \"" +
                                                d.text + "\" " + Describe(d.ink) + " in " + in->first,
                                            line, d.line});
                drawn[in->first].push_back({said, ink, line});
            }
            // A text written straight on the screen's picture (not on a
            // button's face nor in a view) lies on one plain panel: a line
            // of the picture running through its letters reads as part of
            // them.
            // (The picture is the one of the window over the whole screen
            // made last; none when that window is not a picture of the
            // layouts.)
            const std::pair<const std::string, Live>* top = nullptr;
            for (const auto& w : live[screen])
                if (w.second.box.Contains(kWholeScreen) && (!top || w.second.made > top->second.made))
                    top = &w;
            if (const auto picture = backdrops.find(top ? top->first : std::string());
                in && picture != backdrops.end() && !layouts.clipping.count(in->first) && !layouts.buttons.count(in->first))
                // (What reaches out of the window is named as such.)
                if (const auto line = LineUnder(picture->second, {std::max(ink.left, in->second.left),
                                                                  std::max(ink.top, in->second.top),
                                                                  std::min(ink.right, in->second.right),
                                                                  std::min(ink.bottom, in->second.bottom)}))
                    faults.insert(screen + ": \"" + said + "\" " + Describe(ink) + " in " + in->first +
                                  " crosses a line of the screen's picture at (" + std::to_string(line->first) + "," +
                                  std::to_string(line->second) + ")");
            if (!in && !byAView) {
                faults.insert(screen + ": text \"" + said + "\" at " + Describe(ink) + " lies in no window");
            } else if (const int out = in ? Overreach(ink, in->second) : 0;
                       out > kGlyphBearing && !layouts.clipping.count(in->first) &&
                       // a caption starts inside its window or is centred
                       // on it; a view's label that runs into a window
                       // beside the view is neither, and the view cuts it
                       !(byAView && !StartsInsideOrCentred(ink, in->second))) {
                faults.insert(screen + ": \"" + said + "\" " + Describe(ink) + " reaches " + std::to_string(out) +
                              " pixels out of " + in->first + " " + Describe(in->second));
            } else if (const Box& b = in ? in->second : kWholeScreen;
                       in && (layouts.framed.count(in->first) || (layouts.buttons.count(in->first) && Centred(ink, b))) &&
                       Overreach(ink, {b.left + 2, b.top + 2, b.right - 2, b.bottom - 2}) > 0) {
                // A pixel clear of the frame drawn on the window's edges: a
                // letter touching it reads as part of the frame.
                faults.insert(screen + ": \"" + said + "\" " + Describe(ink) + " touches the frame of " + in->first +
                              " " + Describe(b));
            }
        }
    }
    for (const auto& [fault, a, b] : meetings)
        if (places[a].size() < kScrollingPlaces && places[b].size() < kScrollingPlaces)
            faults.insert(fault);
    return faults;
}

// The texts typed into the log (its "log" lines) against the texts drawn:
// a line of a drawn text that ends inside a word of a typed text while it
// holds more than that word is a word cut in the middle (a line breaks at
// a blank, and only a word longer than the whole line is cut).
std::set<std::string> CheckLogWraps(const std::string& trace)
{
    std::set<std::string> faults, typed, drawn;
    const std::regex log(R"re(\d+ log ("(?:[^"\\]|\\.)*"))re");
    const std::regex text(R"re(\d+ text -?\d+ -?\d+ -?\d+ -?\d+ ("(?:[^"\\]|\\.)*"))re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, log))
            typed.insert(TraceUnquote(m[1]));
        else if (std::regex_match(line, m, text) && m[1].str().find("\\n") != std::string::npos)
            drawn.insert(TraceUnquote(m[1]));
    }
    const auto inWord = [](char c) { return c != ' ' && c != '\n'; };
    for (const std::string& said : drawn)
        for (std::size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at + 1)) {
            std::size_t from = at, to = at + 1;
            while (from > 0 && inWord(said[from - 1]))
                --from;
            while (to < said.size() && inWord(said[to]))
                ++to;
            const std::size_t before = at > 0 ? said.rfind('\n', at - 1) : std::string::npos;
            const std::size_t lineStart = before == std::string::npos ? 0 : before + 1;
            // (a word still being typed at the text's end is not judged)
            if (from == at || to == at + 1 || to == said.size() || from == lineStart)
                continue;
            const std::string joined = said.substr(from, at - from) + said.substr(at + 1, to - at - 1);
            if (std::any_of(typed.begin(), typed.end(),
                            [&](const std::string& t) { return t.find(joined) != std::string::npos; }))
                faults.insert("the log cuts \"" + joined + "\" after \"" + said.substr(lineStart, at - lineStart) +
                              "\"");
        }
    return faults;
}

// The pixels the contact icons ("art/icons/cw_*.bbm") set, together, with
// the picture's top-left corner at (0, 0): a card draws its row's icon
// there, opaque, and only its set pixels show as the icon.
Box ContactIconInk(const fs::path& folder)
{
    Box all;
    bool any = false;
    for (const auto& entry : fs::directory_iterator(folder / "zqk/resource/art/icons")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("cw_", 0) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        IffPicture picture;
        if (!IffParse(file, &picture, {}, nullptr) || picture.width <= 0 || picture.height <= 0)
            continue;
        std::vector<uint8_t> pixels(static_cast<std::size_t>(picture.width) * picture.height);
        if (!IffParse(file, &picture, pixels, nullptr))
            continue;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (pixels[static_cast<std::size_t>(y) * picture.width + x]) {
                    all = any ? Box{std::min(all.left, x), std::min(all.top, y), std::max(all.right, x),
                                    std::max(all.bottom, y)}
                              : Box{x, y, x, y};
                    any = true;
                }
    }
    return all;
}

// The contact cards of the stations' lists ("CdC0".."CdW6") as the trace
// shows them drawn: a row's label "C<n>" at the text origin x, then its
// columns at fixed places after it (kind code x + 21, side code x + 61,
// range x + 97; the name of a body or "INERT" at x + 31), and its icon's
// picture with its top-left corner 8 pixels above the baseline at x + 48,
// or at x + 21 on a row with a text at x + 31. The card is 158 pixels wide
// (268 on a list of bodies, whose range stands at x + 181) whatever the
// layout gives. Each text of a row keeps a pixel clear of the icon's
// pixels on either side, and stays inside the card's edges.
std::set<std::string> CheckCards(const std::string& trace, const Box& iconInk, const Fonts& fonts)
{
    std::set<std::string> faults;
    std::map<std::string, Box> cards; // name -> the layout's box
    std::string screen;
    struct Text {
        std::string said;
        int x, y;
        Box ink;
    };
    std::map<std::string, std::vector<Text>> pass; // card -> texts of this pass
    const std::regex labelText(R"re(C\d+)re");
    const auto judge = [&]() {
        for (const auto& [card, texts] : pass) {
            const auto label = std::find_if(texts.begin(), texts.end(),
                                            [&](const Text& t) { return std::regex_match(t.said, labelText); });
            if (label == texts.end())
                continue;
            const int x = label->x, y = label->y;
            const auto at = [&](int dx) {
                return std::any_of(texts.begin(), texts.end(), [&](const Text& t) { return t.x == x + dx; });
            };
            const Box& layout = cards[card];
            const int right = layout.left + (at(181) ? 267 : 157);
            std::string row;
            for (const Text& t : texts)
                row += (row.empty() ? "" : " ") + t.said;
            int iconX = -1;
            if (at(31))
                iconX = x + 21;
            else if (at(61) || !at(21))
                iconX = x + 48;
            if (iconX >= 0 && !iconInk.Empty()) {
                // A pixel of clearance either side: an icon touching a
                // letter reads as part of the word.
                const Box icon{iconX + iconInk.left - 1, y - 8 + iconInk.top, iconX + iconInk.right + 1,
                               y - 8 + iconInk.bottom};
                for (const Text& t : texts)
                    if (t.ink.Meets(icon))
                        faults.insert(screen + ": the icon " + Describe(icon) + " of the row \"" + row + "\" in " +
                                      card + " meets \"" + t.said + "\" " + Describe(t.ink));
            }
            for (const Text& t : texts)
                if (t.ink.right >= right || t.ink.left <= layout.left)
                    faults.insert(screen + ": \"" + t.said + "\" " + Describe(t.ink) + " of the row \"" + row +
                                  "\" in " + card + " reaches past the card's edges at " +
                                  std::to_string(layout.left) + " and " + std::to_string(right));
        }
        pass.clear();
    };
    // The target panel beside the list ("CInfC", "CInfN", "CInfW"): a line
    // drawn once a pass at the panel's text origin (left + 4) stays inside
    // the name column, whose right edge is at left + 63; only a name too
    // wide for it scrolls, drawn twice a pass and mostly elsewhere.
    std::map<std::string, Box> panels;
    std::map<std::string, std::map<std::string, std::vector<Box>>> panelTexts; // panel -> text -> inks
    const auto judgePanels = [&]() {
        for (const auto& [panel, texts] : panelTexts)
            for (const auto& [said, inks] : texts)
                if (inks.size() == 1 && inks[0].right > panels[panel].left + 63 + kGlyphBearing)
                    faults.insert(screen + ": \"" + said + "\" " + Describe(inks[0]) + " is cut by the name column of " +
                                  panel + " at " + std::to_string(panels[panel].left + 63));
        panelTexts.clear();
    };
    const std::regex panel(R"re(\d+ window\+ "(CInf[A-Z])" -?\d+ (-?\d+) (-?\d+) (-?\d+) (-?\d+))re");
    const std::regex window(R"re(\d+ window\+ "(Cd[A-Z]\d)" -?\d+ (-?\d+) (-?\d+) (-?\d+) (-?\d+))re");
    const std::regex screenLine(R"re(\d+ screen "(.*)")re");
    const std::regex text(R"re((\d+) text (-?\d+) (-?\d+) -?\d+ (-?\d+) ("(?:[^"\\]|\\.)*"))re");
    std::string textPass;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, window)) {
            cards[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
        } else if (std::regex_match(line, m, panel)) {
            panels[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
        } else if (std::regex_match(line, m, screenLine)) {
            judge();
            judgePanels();
            screen = m[1];
        } else if (std::regex_match(line, m, text)) {
            if (m[1] != textPass) {
                judge();
                judgePanels();
                textPass = m[1];
            }
            // The cards of the station shown: "CdC" on COM, "CdN" on NAV,
            // "CdW" on WEP.
            const int x = std::stoi(m[2]), y = std::stoi(m[3]);
            for (const auto& [name, box] : panels)
                if (!screen.empty() && name[4] == screen[0] && box.Holds(x, y)) {
                    const std::string said = TraceUnquote(m[5]);
                    panelTexts[name][said].push_back(fonts.Ink(said, x, y, std::stoi(m[4])));
                    // (the pen's place marks a line at the text origin)
                    if (x != box.left + 4)
                        panelTexts[name][said].push_back({});
                }
            for (const auto& [card, box] : cards)
                if (!screen.empty() && card[2] == screen[0] && box.Holds(x, y)) {
                    const std::string said = TraceUnquote(m[5]);
                    pass[card].push_back({said, x, y, fonts.Ink(said, x, y, std::stoi(m[4]))});
                    break;
                }
        }
    }
    judge();
    judgePanels();
    return faults;
}

// The demo's three languages: the switch that chooses one, the front end's
// layout file it runs, the folder of its texts, and how mission 1's
// briefing and the demonstration's debrief begin in it.
struct Language {
    const char* name;
    const char* switchWord; // none for English
    const char* frontLayout;
    const char* textFolder;
    const char* briefing;
    const char* debrief;
};
constexpr Language kEnglish{"English", nullptr, "front.gui", "text", "Captain, a raider", "That was Kelvandrist"};
constexpr Language kLanguages[] = {
    kEnglish,
    {"French", "-french", "front_frn.gui", "frn_", "Capitaine, un pillard", "C'\351tait Kelvandrist"},
    {"German", "-german", "front_ger.gui", "ger_", "Kapit\344n, beim Au\337enposten", "Das war Kelvandrist"}};

Layouts ReadLayouts(const fs::path& folder, const Language& language)
{
    Layouts layouts;
    for (const char* file : {"stations.gui", language.frontLayout, "bridge.gui"})
        ReadLayout(folder / "zqk/resource/scripts/gui" / file, layouts);
    return layouts;
}

// The objectives of the walks' lost mission: long lines, all failed (our
// own, so the same in every language).
constexpr const char* kLostObjectives =
    "1:Find the raiders in the belt with a recon probe\n2:Destroy the raiders\n"
    "3:Separate the command section and clear the hull\n4:See the loaded hauler dock at the outpost\n"
    "5:Come out at Sol: set all three rings to orange\n6:Destroy the second wave of raiders\n";

// The screens a player walks through, each held for a few passes: the
// front end's home, roster and a new career's timeline, the yes/no question
// its Delete asks, the disc request that Play makes without the disc's film,
// the credits and the options, mission 1's four stations, the end of its
// flight, the demonstration's summary and debrief, a lost mission's
// summary, COM with the remote link to mission 7's recon probe while the
// log speaks (the small remote view drawn live with its HUD) and after, when
// the link's caption shows, and a flight whose HUD says in turn how strong
// the FTL beacon's signal is, how many waypoints are left and for how long
// the ship runs on emergency power; all in the given language.
std::vector<std::string> TracesOfTheScreens(const fs::path& folder, const Language& language)
{
    std::ofstream(folder / "front.txt") << "100 click FrRosSq\n250 click RosSlot\n400 click TimDelete\n"
                                           "450 click CnfCancel\n500 key Up\n520 click TimPlayMN\n"
                                           "600 click InsCDCancel\n650 quit\n";
    std::ofstream(folder / "credits.txt") << "100 click FrCrdSq\n250 quit\n";
    std::ofstream(folder / "options.txt") << "100 click FrSysSq\n250 quit\n";
    // A contact made current first, so that each list has its highlighted
    // row.
    std::ofstream(folder / "stations.txt") << "90 key .\n100 key F2\n140 key F3\n180 key F4\n220 key F1\n260 quit\n";
    // The end key at WEP: the flight is over and its summary shows.
    std::ofstream(folder / "summary.txt") << "100 key F3\n140 key q\n200 quit\n";
    // The demonstration is won after half a minute: its summary and its
    // debrief's text.
    std::ofstream(folder / "debrief.txt") << "700 quit\n";
    // Mission 7 under a name of its own (its place is taken below): the
    // probe launched at WEP, then flown from COM.
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    fs::copy_file(missions / "mission07.scr", missions / "laststand.scr", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "remote.txt") << "610 click CMDObjv\n640 key F1\n1150 click CmComButA\n1200 key F3\n"
                                            "1220 key M\n1240 key Return\n1500 quit\n";
    // The HUD's warning line: the beacon's signal, then the waypoints left
    // (one of three reached), then the blinking emergency power once the
    // main thrusters are gone.
    std::ofstream(missions / "hudwords.scr")
        << "SCENEITEM hero beacon\nREGISTER corvette \"zqk\\resource\\shapes\\CorvAsm.lwo\" LWO2HXM\n"
           "CREATE_SHIP hero corvette \"Vorn\" CORVETTE NAVY 0 0 0\nPLAYER hero\n"
           "CREATE_SHIP beacon corvette \"Atlas\" CORVETTE NAVY 0 0 100000\nFTLSOURCE beacon\nCOUNT_WAYPTS 3\n"
           "WAIT_TIME 300\nSET NWAYPTS 2\nWAIT_TIME 300\nPLAYER_DAMAGE \"MAIN THRS\" 0\nwait:\nWAIT_TIME 100\nBRA wait\n";
    std::ofstream(folder / "hud.txt") << "200 quit\n";
    // A mission lost at once, with long objective texts that all failed:
    // its summary lists every objective, with its status, down to the score
    // and the rating. It stands in the copy in mission 7's place, so that
    // it has a row of the mission table (a title and a score to rate by).
    std::ofstream(folder / "zqk/resource/text/lostobjv.txt") << kLostObjectives;
    std::ofstream(missions / "mission07.scr")
        << "SCENEITEM hero\nREGISTER corvette \"zqk\\resource\\shapes\\CorvAsm.lwo\" LWO2HXM\n"
           "CREATE_SHIP hero corvette \"Vorn\" CORVETTE NAVY 0 0 0\nPLAYER hero\n"
           "REGISTER objectives \"zqk\\resource\\text\\lostobjv.txt\" TXT2TXT\nDEC_OBJV objectives\n"
           "SHOW_OBJV ON 1 2 3 4 5 6 0\nWAIT_TIME 100\nSET_OBJV FAIL 1 2 3 4 5 6 0\nFAILURE\nEND\n";
    std::ofstream(folder / "lost.txt") << "200 quit\n";
    // Without the first disc's film, Play asks for the disc.
    const fs::path probe = folder / "zqk/resource/video/m01_3.smk", aside = folder / "m01_3.smk";
    fs::rename(probe, aside);
    std::vector<std::string> traces;
    for (const auto& [table, args] : {std::pair<std::string, std::vector<std::string>>{"front", {"-w"}},
                                      {"credits", {"-w"}},
                                      {"options", {"-w"}},
                                      {"stations", {"-w", "mission01.scr"}},
                                      {"summary", {"-w", "mission01.scr"}},
                                      {"debrief", {"-w", "demo00.scr"}},
                                      {"lost", {"-w", "mission07.scr"}},
                                      {"remote", {"-w", "laststand.scr"}},
                                      {"hud", {"-w", "hudwords.scr"}}}) {
        const fs::path file = folder / (table + ".trace");
        fs::remove(file);
        std::vector<std::string> words = args;
        if (language.switchWord)
            words.insert(words.begin(), language.switchWord);
        const GameRun run = RunGame(words,
                                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                                     "KELVANDRIST_FRAME_SECONDS=0.05", "ASAN_OPTIONS=detect_leaks=0",
                                     "KELVANDRIST_INPUT=" + (folder / (table + ".txt")).string(),
                                     "KELVANDRIST_TRACE=" + file.string()},
                                    folder);
        EXPECT_EQ(run.exitCode, 0) << language.name << " " << table << "\n"
                                   << run.output;
        std::ifstream in(file);
        traces.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (table == "front")
            fs::rename(aside, probe);
    }
    return traces;
}

// The texts drawn on one screen, each with the font heights it was drawn in.
using Texts = std::map<std::string, std::set<int>>;

// The screens a trace shows, with the texts drawn on each.
std::map<std::string, Texts> ScreensShown(const std::string& trace)
{
    std::map<std::string, Texts> screens;
    const std::regex screen(R"re(\d+ screen "(.*)")re"), text(R"re(\d+ text -?\d+ -?\d+ -?\d+ (-?\d+) (".*"))re");
    std::istringstream lines(trace);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, screen))
            screens[current = m[1]];
        else if (!current.empty() && std::regex_match(line, m, text))
            screens[current][TraceUnquote(m[2])].insert(std::stoi(m[1]));
    }
    return screens;
}

// The pictures of the layouts' windows over the whole screen, by window.
std::map<std::string, Picture> Backdrops(const fs::path& folder, const Layouts& layouts)
{
    std::map<std::string, Picture> backdrops;
    for (const auto& [window, symbol] : layouts.backdrops)
        if (const auto file = layouts.pictures.find(symbol); file != layouts.pictures.end()) {
            std::string path = file->second;
            std::replace(path.begin(), path.end(), '\\', '/');
            backdrops[window] = ReadPicture(folder / path);
        }
    return backdrops;
}

// The faults of every run's screens together; `shown` gets the screens
// the runs went through and the texts drawn on them.
std::set<std::string> CheckScreens(const fs::path& folder, const Language& language,
                                   std::map<std::string, Texts>* shown = nullptr)
{
    const Layouts layouts = ReadLayouts(folder, language);
    const Fonts fonts(folder / "zqk/resource/fonts");
    std::set<std::string> faults;
    const std::vector<std::string> traces = TracesOfTheScreens(folder, language);
    const Box iconInk = ContactIconInk(folder);
    const std::map<std::string, Picture> backdrops = Backdrops(folder, layouts);
    for (const std::string& trace : traces) {
        faults.merge(CheckLayouts(trace, layouts, fonts, backdrops));
        faults.merge(CheckCards(trace, iconInk, fonts));
        faults.merge(CheckLogWraps(trace));
    }
    if (shown)
        for (const std::string& trace : traces)
            for (const auto& [screen, texts] : ScreensShown(trace))
                for (const auto& [said, heights] : texts)
                    (*shown)[screen][said].insert(heights.begin(), heights.end());
    return faults;
}

// A text the three languages write alike: capitals' codes of four letters
// or fewer (stations, ships, drives, keys), figures and signs, the first
// letters of a line being typed, or one of the names and words the
// languages share: ships', places' and weapons' names, and words that are
// the same in French or German.
bool SharedByTheLanguages(const std::string& said)
{
    static const std::set<std::string> kShared = {
        // names of ships, places and weapons
        "Vorn", "Atlas", "Skarn", "Tarsis", "Sol", "Corvane", "Ashkelar", "Ferro", "KELVANDRIST", "Escort",
        "Picket", "Vessk", "RECON PROBE", "FWD MAG - REC PROBE",
        // the same word in French or German
        "Documents", "Mission", "Mission ", "Options", "Auto", "MESSAGES", "Zoom +", "Zoom -", "System", "OK",
        "CORVETTE", "PATCOM", "MISSILE", "MINE", "DRONE", "STATION", "TRANSPORT", "DESTROYER", "RING", "Comms",
        "NORMAL", "Taxi", "Stop", "Score", "Collisions", "Contacts", "Missiles", "Lieutenant", "Commodore"};
    if (kShared.count(said))
        return true;
    std::size_t letters = 0, run = 0, longest = 0;
    bool lower = false;
    for (const char c : said) {
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        letters += letter;
        run = letter ? run + 1 : 0;
        longest = std::max(longest, run);
        lower = lower || std::islower(static_cast<unsigned char>(c));
    }
    return letters <= 3 || (!lower && longest <= 4);
}

std::string Join(const std::set<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

std::string Join(const Texts& texts)
{
    std::string all;
    for (const auto& [said, heights] : texts) {
        all += said;
        for (const int h : heights)
            all += " " + std::to_string(h);
        all += "\n";
    }
    return all;
}

} // namespace

// Every screen of the walks, in English, French and German: no layout
// fault in any language. Then the French and German walks show no text of
// the English walk but the words the languages share (names, codes,
// numbers, words that are the same in the language).
TEST(LayoutCheck, EveryScreenOfTheDemoDataPassesInEveryLanguage)
{
    std::map<std::string, std::map<std::string, Texts>> shownIn; // language -> screen -> texts
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        ScratchFolder scratch{std::string("layoutcheck_") + language.textFolder};
        const fs::path& folder = scratch.Path();
        CopyDemoData(folder);
        std::map<std::string, Texts>& shown = shownIn[language.name];
        const std::set<std::string> faults = CheckScreens(folder, language, &shown);
        EXPECT_TRUE(faults.empty()) << language.name << "\n"
                                    << Join(faults);
        for (const char* screen : {"FrontHome", "FrontRoster", "FrontTime", "Confirm", "InsertCD", "FrontCredits",
                                   "OptionScreen", "COM", "NAV", "WEP", "ENG"})
            EXPECT_TRUE(shown.count(screen)) << screen << " was not walked";
        // COM was walked with the recon probe flown by remote link, and
        // showed the link's caption; NAV's HUD said the beacon's signal,
        // the waypoints and the emergency power on its warning line.
        EXPECT_TRUE(shown["COM"].count("RECON PROBE")) << Join(shown["COM"]);
        EXPECT_TRUE(std::any_of(shown["COM"].begin(), shown["COM"].end(), [](const auto& text) {
            return text.first.find(" - 'RECON PROBE'") != std::string::npos;
        })) << Join(shown["COM"]);
        for (const char* figure : {"99.97%", ": 2", " 19 "})
            EXPECT_TRUE(std::any_of(shown["NAV"].begin(), shown["NAV"].end(), [&](const auto& text) {
                return text.first.find(figure) != std::string::npos;
            })) << figure
                << "\n"
                << Join(shown["NAV"]);
        // The lost mission's summary is whole: every objective with its
        // status, and the score and rating at its foot.
        const auto lost = std::find_if(shown.begin(), shown.end(), [](const auto& screen) {
            return screen.second.count("Destroy the second wave of raiders");
        });
        ASSERT_NE(lost, shown.end()) << "no screen showed the lost mission's summary";
        EXPECT_GE(lost->second.size(), 10u) << Join(lost->second);
        // Mission 1's briefing and the demonstration's debrief are read in
        // the language.
        for (const char* start : {language.briefing, language.debrief})
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& screen) {
                return std::any_of(screen.second.begin(), screen.second.end(),
                                   [&](const auto& text) { return text.first.rfind(start, 0) == 0; });
            })) << start;
        if (language.switchWord)
            continue;
        // The questions are drawn whole, however long their line.
        EXPECT_TRUE(shown["Confirm"].count("Delete this career and start again?")) << Join(shown["Confirm"]);
        EXPECT_TRUE(shown["InsertCD"].count("Please insert disc 1.")) << Join(shown["InsertCD"]);
        // The timeline showed the selected mission's box.
        EXPECT_TRUE(shown["FrontTime"].count("Best Time:")) << Join(shown["FrontTime"]);
        for (const char* line : {"Mission failed.", "FAILED", "Score", "Rating"})
            EXPECT_TRUE(lost->second.count(line)) << line << "\n"
                                                  << Join(lost->second);
        // The timeline's column of buttons is drawn as text the check
        // measures, all in one size with the career's heading, usable or
        // not.
        const Texts& timeline = shown["FrontTime"];
        ASSERT_TRUE(timeline.count("Career history")) << Join(timeline);
        const std::set<int>& heading = timeline.at("Career history");
        for (const char* button :
             {"Play", "Play again", "Extra", "Restart", "Delete", "Debrief", "Mission", "Back"}) {
            ASSERT_TRUE(timeline.count(button)) << button << "\n"
                                                << Join(timeline);
            EXPECT_EQ(timeline.at(button), heading) << button;
        }
    }

    // Texts the English walk shows that a French or German one shows too.
    std::set<std::string> english;
    for (const auto& [screen, texts] : shownIn["English"])
        for (const auto& [said, heights] : texts)
            english.insert(said);
    std::set<std::string> lostObjectives;
    std::istringstream objectives(kLostObjectives);
    for (std::string line; std::getline(objectives, line);)
        lostObjectives.insert(line.substr(line.find(':') + 1));
    for (const char* name : {"French", "German"}) {
        std::set<std::string> untranslated;
        for (const auto& [screen, texts] : shownIn[name])
            for (const auto& [said, heights] : texts)
                if (english.count(said) && !lostObjectives.count(said) && !SharedByTheLanguages(said))
                    untranslated.insert(screen + ": \"" + said + "\"");
        EXPECT_TRUE(untranslated.empty()) << name << " walk shows English texts:\n"
                                          << Join(untranslated);
    }
}

// One station button made too narrow for its caption: the check names the
// screen, the window and the pixels, where the layout as shipped has no
// such fault.
TEST(LayoutCheck, ACaptionTooLongForItsButtonIsNamedWithItsScreenAndPixels)
{
    ScratchFolder scratch{"layoutcheck_long"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    const std::set<std::string> before = CheckScreens(folder, kEnglish);
    const fs::path stations = folder / "zqk/resource/scripts/gui/stations.gui";
    std::ifstream in(stations);
    std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string wide = "WIN_BUTT TOP_L CMDDoc 0 510 52 120 ", narrow = "WIN_BUTT TOP_L CMDDoc 0 510 52 40 ";
    ASSERT_NE(layout.find(wide), std::string::npos);
    layout.replace(layout.find(wide), wide.size(), narrow);
    std::ofstream(stations) << layout;
    const std::set<std::string> after = CheckScreens(folder, kEnglish);
    const std::regex named(R"re(COM: "Documents" \(\d+,\d+\)-\(\d+,\d+\) reaches (\d+) pixels out of CMDDoc \(510,52\)-\(549,\d+\))re");
    int found = 0;
    for (const std::string& fault : after) {
        std::smatch m;
        if (std::regex_match(fault, m, named)) {
            EXPECT_GT(std::stoi(m[1]), 0);
            EXPECT_FALSE(before.count(fault)) << fault;
            ++found;
        }
    }
    EXPECT_EQ(found, 1) << Join(after);
}

// The stations' pictures are read for the line check: under ENG's fourth
// list, the panel's edge at x = 500 is a line beneath a name that reaches
// it, and one that ends where the list now ends lies on the plain face.
TEST(LayoutCheck, ThePanelsEdgeBesideEngsFourthListIsALineOfItsPicture)
{
    const fs::path data = fs::path(KV_SOURCE_DIR) / "data";
    const Layouts layouts = ReadLayouts(data, kEnglish);
    const std::map<std::string, Picture> backdrops = Backdrops(data, layouts);
    for (const char* console : {"ComConsole", "NavConsole", "WepConsole", "EngConsole"}) {
        ASSERT_TRUE(backdrops.count(console)) << console;
        EXPECT_EQ(backdrops.at(console).width, 640) << console;
        EXPECT_EQ(backdrops.at(console).height, 480) << console;
    }
    const Picture& eng = backdrops.at("EngConsole");
    const auto line = LineUnder(eng, {395, 413, 502, 423});
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->first, 500);
    EXPECT_FALSE(LineUnder(eng, {395, 413, 497, 423}).has_value());
}
