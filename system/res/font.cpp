// Font files: parsing and building fonts in memory, the two writers, vector
// fonts and fonts built from pictures. See font.h.
#include "system/res/font.h"

#include "platform/files.h"
#include "system/res/bytes.h"
#include "system/res/resman.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A .fon file starts with a two-byte width for each character, a two-byte height and two spare
// bytes; the offset table follows them.
constexpr std::size_t kFonPrefix = 2 * kFontChars + 4; // widths, height, spare
// One four-byte header offset per character.
constexpr std::size_t kOffsetTable = 4 * kFontChars;

// Rounds up to a multiple of 8: (13 + 7) & ~7 = 16, while 16 stays 16.
constexpr std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// A glyph header as read from the file; offset is where the header starts, and its pixels follow
// the header.
struct FileGlyph {
    uint32_t offset;
    int width, height, xOffset, yOffset;
};

std::size_t TableStart(FontFile kind) { return kind == FontFile::Fon ? kFonPrefix : 0; }

// Reads and checks the 256 glyph headers: each glyph must lie in the file.
bool ReadGlyphs(std::span<const uint8_t> file, FontFile kind, FileGlyph glyphs[kFontChars])
{
    std::size_t table = TableStart(kind);
    // The whole offset table must fit before any entry is read.
    if (file.size() < table + kOffsetTable)
        return false;
    for (int i = 0; i < kFontChars; ++i) {
        uint64_t offset = res::GetU32LE(file.data() + table + 4 * i);
        // The 64-bit offset is checked against the size first, so file.size() - offset cannot
        // wrap; then a full header must fit after it.
        if (offset > file.size() || file.size() - offset < kRasterFileHeaderSize)
            return false;
        const uint8_t* h = file.data() + offset;
        FileGlyph& g = glyphs[i];
        // Bytes 4 to 11 of a header hold width, height, x offset and y offset as signed 16-bit
        // values; the first four bytes are the pointer slot.
        g = {static_cast<uint32_t>(offset), res::GetI16LE(h + 4), res::GetI16LE(h + 6),
             res::GetI16LE(h + 8), res::GetI16LE(h + 10)};
        if (g.width < 0 || g.height < 0)
            return false;
        uint64_t pixels = static_cast<uint64_t>(g.width) * static_cast<uint64_t>(g.height);
        // Width times height pixel bytes must fit after the header; the 64-bit product cannot
        // overflow from two 16-bit sizes.
        if (pixels > file.size() - offset - kRasterFileHeaderSize)
            return false;
    }
    return true;
}

// True when character i is the first to use its glyph's offset.
bool FirstUse(const FileGlyph glyphs[kFontChars], int i)
{
    // Characters whose offsets match share one header, and only the first of them gets a Raster of
    // its own; the scan is quadratic in the character count.
    for (int j = 0; j < i; ++j)
        if (glyphs[j].offset == glyphs[i].offset)
            return false;
    return true;
}

// Rows below the baseline: height 10 and yOffset 7 give 10 - 7 - 1 = 2. A null glyph, or one lying
// wholly above the baseline, gives 0.
int Descent(const Raster* g) { return g ? std::max(g->height - g->yOffset - 1, 0) : 0; }

} // namespace

std::size_t FontBuildSize(std::span<const uint8_t> file, FontFile kind)
{
    FileGlyph glyphs[kFontChars];
    if (!ReadGlyphs(file, kind, glyphs))
        return 0;
    // The RasterFont record comes first, then each distinct glyph's Raster followed by its pixels,
    // every piece rounded up to 8 bytes; FontBuild lays out the block in the same order.
    std::size_t size = Align8(sizeof(RasterFont));
    for (int i = 0; i < kFontChars; ++i)
        if (FirstUse(glyphs, i))
            size += Align8(sizeof(Raster) + static_cast<std::size_t>(glyphs[i].width) * glyphs[i].height);
    return size;
}

RasterFont* FontBuild(std::span<const uint8_t> file, FontFile kind, std::span<uint8_t> block)
{
    FileGlyph glyphs[kFontChars];
    // The block must hold the size that FontBuildSize computes and be aligned for RasterFont;
    // FontBuildSize reads and checks the headers again.
    if (!ReadGlyphs(file, kind, glyphs) || block.size() < FontBuildSize(file, kind) ||
        reinterpret_cast<uintptr_t>(block.data()) % alignof(RasterFont) != 0)
        return nullptr;

    auto* font = reinterpret_cast<RasterFont*>(block.data());
    std::memset(font, 0, sizeof *font);
    std::size_t cursor = Align8(sizeof(RasterFont));
    for (int i = 0; i < kFontChars; ++i) {
        const FileGlyph& g = glyphs[i];
        // A shared glyph takes the Raster of the first earlier character with the same offset,
        // which FirstUse guarantees is already built.
        if (!FirstUse(glyphs, i)) {
            for (int j = 0; j < i; ++j)
                if (glyphs[j].offset == g.offset) {
                    font->glyphs[i] = font->glyphs[j];
                    break;
                }
            continue;
        }
        auto* r = reinterpret_cast<Raster*>(block.data() + cursor);
        std::size_t pixels = static_cast<std::size_t>(g.width) * g.height;
        // The pixels sit right after their Raster, so the font and all its glyphs form one piece
        // of the caller's block.
        r->pixels = reinterpret_cast<uint8_t*>(r + 1);
        r->width = static_cast<int16_t>(g.width);
        r->height = static_cast<int16_t>(g.height);
        r->xOffset = static_cast<int16_t>(g.xOffset);
        r->yOffset = static_cast<int16_t>(g.yOffset);
        // A zero-size glyph copies nothing but still gets a Raster.
        if (pixels)
            std::memcpy(r->pixels, file.data() + g.offset + kRasterFileHeaderSize, pixels);
        font->glyphs[i] = r;
        cursor += Align8(sizeof(Raster) + pixels);
    }

    // A .fnt file holds no widths or height, so they are derived: each width is the glyph width
    // plus 1, and the height is A's height plus g's descent plus 2, for example 9 + 2 + 2 = 13.
    if (kind == FontFile::Fnt) {
        for (int i = 0; i < kFontChars; ++i)
            font->widths[i] = static_cast<int16_t>(font->glyphs[i]->width + 1);
        font->height = static_cast<int16_t>(font->glyphs['A']->height + Descent(font->glyphs['g']) + 2);
    } else {
        for (int i = 0; i < kFontChars; ++i)
            font->widths[i] = res::GetI16LE(file.data() + 2 * i);
        int tallest = 0, deepest = 0;
        for (int c = 'A'; c <= 'Z'; ++c)
            tallest = std::max<int>(tallest, font->glyphs[c]->height);
        for (int c = 'a'; c <= 'z'; ++c)
            deepest = std::max(deepest, Descent(font->glyphs[c]));
        font->height = static_cast<int16_t>(tallest + deepest);
    }
    return font;
}

std::vector<uint8_t> FontFileBytes(const RasterFont& font, FontFile kind)
{
    std::vector<uint8_t> out;
    if (kind == FontFile::Fon) {
        for (int16_t w : font.widths)
            res::AppendU16LE(out, static_cast<uint16_t>(w));
        res::AppendU16LE(out, static_cast<uint16_t>(font.height));
        // The spare bytes keep the prefix kFonPrefix bytes long, so TableStart finds the table
        // when the file is read back.
        res::AppendU16LE(out, 0);
    }
    const std::size_t table = out.size();
    // The table is zero-filled here, and each entry is patched as its glyph is appended.
    out.resize(table + kOffsetTable, 0);

    static const Raster kEmpty = {nullptr, 0, 0, 0, 0};
    // A font without a space glyph writes an empty 0 by 0 header in its place.
    const Raster* space = font.glyphs[' '] ? font.glyphs[' '] : &kEmpty;
    uint32_t spaceOffset = 0;
    auto append = [&out](const Raster& g) {
        uint32_t offset = static_cast<uint32_t>(out.size());
        res::AppendU32LE(out, 0); // pointer slot, set in memory when loaded
        res::AppendU16LE(out, static_cast<uint16_t>(g.width));
        res::AppendU16LE(out, static_cast<uint16_t>(g.height));
        res::AppendU16LE(out, static_cast<uint16_t>(g.xOffset));
        res::AppendU16LE(out, static_cast<uint16_t>(g.yOffset));
        // A zero or negative size writes the header alone.
        if (g.width > 0 && g.height > 0) {
            std::size_t n = static_cast<std::size_t>(g.width) * g.height;
            if (g.pixels)
                res::AppendBytes(out, g.pixels, n);
            else
                out.resize(out.size() + n, 0); // a glyph without pixels is blank
        }
        return offset;
    };
    for (int i = 0; i < kFontChars; ++i) {
        const Raster* g = font.glyphs[i];
        uint32_t offset;
        // Null glyphs and the space glyph share one header, written the first time one of them is
        // met; spaceOffset 0 can mean "not yet written" because the table always comes before any
        // header.
        if (!g || g == space) {
            if (!spaceOffset)
                spaceOffset = append(*space);
            offset = spaceOffset;
        } else {
            // Every other character gets its own header and pixels, even when it shares a Raster
            // with another character.
            offset = append(*g);
        }
        res::PutU32LE(&out[table + 4 * i], offset);
    }
    return out;
}

bool FontSave(const char* path, const RasterFont* font)
{
    if (!font)
        return false;
    std::vector<uint8_t> bytes = FontFileBytes(*font, FontFile::Fon);
    // The .fon form, with the width prefix, is written; FontSaveFnt writes the same glyphs without
    // it.
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

bool FontSaveFnt(const char* path, const RasterFont* font)
{
    if (!font)
        return false;
    std::vector<uint8_t> bytes = FontFileBytes(*font, FontFile::Fnt);
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

// --- Vector fonts ---------------------------------------------------------

namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

struct TextReader {
    std::span<const uint8_t> text;
    std::size_t p = 0;

    void SkipSpace()
    {
        while (p < text.size() && IsSpace(text[p]))
            ++p;
    }
    // A decimal number as scanf's %d reads it (after blanks), within +-1e6.
    bool Int(long* value)
    {
        SkipSpace();
        bool negative = false;
        if (p < text.size() && (text[p] == '-' || text[p] == '+'))
            negative = text[p++] == '-';
        std::size_t start = p;
        long v = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && v < 1'000'000)
            v = v * 10 + (text[p++] - '0');
        if (p == start || (p < text.size() && text[p] >= '0' && text[p] <= '9'))
            return false;
        *value = negative ? -v : v;
        return true;
    }
    // No blanks are skipped, so the comma must directly follow the number.
    bool Char(char c)
    {
        if (p < text.size() && text[p] == c) {
            ++p;
            return true;
        }
        return false;
    }
    // The next word of non-blank characters, at most `size` - 1 long.
    bool Word(char* word, std::size_t size)
    {
        SkipSpace();
        std::size_t n = 0;
        while (p < text.size() && !IsSpace(text[p])) {
            // A word too long for the buffer, terminator included, fails rather than being cut:
            // with size 32, at most 31 characters fit.
            if (n + 1 >= size)
                return false;
            word[n++] = static_cast<char>(text[p++]);
        }
        word[n] = '\0';
        return n > 0;
    }
};

} // namespace

bool PackStrokeWord(const char* word, uint8_t* packed)
{
    if (!word[0])
        return false;
    // The first character is the pen flag, where 'U' sets bit 0 and anything else leaves it clear;
    // the rest must be exactly x,y with nothing after it.
    std::span<const uint8_t> rest(reinterpret_cast<const uint8_t*>(word + 1), std::strlen(word + 1));
    TextReader r{rest};
    long x, y;
    if (!r.Int(&x) || !r.Char(',') || !r.Int(&y) || r.p != rest.size())
        return false;
    if (x < 0 || y < 0 || y > 15)
        return false;
    *packed = static_cast<uint8_t>(y * 16 + (x * 2) % 16 + (word[0] == 'U' ? 1 : 0));
    return true;
}

StrokeFont* VectorFontBuild(std::span<const uint8_t> text, std::span<uint8_t> block)
{
    // The block must hold at least the record and the one byte shared as the empty string.
    if (block.size() < sizeof(StrokeFont) + 1 ||
        reinterpret_cast<uintptr_t>(block.data()) % alignof(StrokeFont) != 0)
        return nullptr;
    auto* font = reinterpret_cast<StrokeFont*>(block.data());
    uint8_t* strings = block.data() + sizeof(StrokeFont);
    // The stroke strings may fill everything between the record and this last byte.
    uint8_t* empty = block.data() + block.size() - 1; // shared by characters 128-255
    *empty = 0;
    std::size_t room = static_cast<std::size_t>(empty - strings);
    std::size_t used = 0;

    TextReader reader{text};
    for (int i = 0; i < kVectorFontFileChars; ++i) {
        long number, count;
        if (!reader.Int(&number) || !reader.Char(',') || !reader.Int(&count))
            return nullptr;
        // Entries must come in order 0, 1, 2 and so on, and count must leave room for its strokes
        // plus the terminating zero.
        if (number != i || count < 0 || static_cast<std::size_t>(count) >= room - used)
            return nullptr;
        font->strokes[i] = strings + used;
        for (long s = 0; s < count; ++s) {
            char word[32];
            uint8_t packed;
            if (!reader.Word(word, sizeof word) || !PackStrokeWord(word, &packed))
                return nullptr;
            strings[used++] = packed;
        }
        font->lengths[i] = static_cast<uint16_t>(count);
        // Each string ends with a 0 byte, and its length is recorded as well.
        strings[used++] = 0;
    }
    // Characters beyond those in the file all point at the shared empty byte.
    for (int i = kVectorFontFileChars; i < kFontChars; ++i) {
        font->strokes[i] = empty;
        font->lengths[i] = 0;
    }
    return font;
}

// --- Fonts from pictures --------------------------------------------------

namespace {

// Loads "<folder>\cNNN.bbm" as a picture resource; the first time it loads,
// its y offset moves one lower so glyphs sit on the text line. Null when
// there is no such picture, or (with `unusable` set; the loader has named
// it) when the file is there but holds no picture.
Raster* LoadCharacterPicture(const char* folder, unsigned code, bool* unusable)
{
    *unusable = false;
    char name[kResNameSize];
    // A name too long for the resource name buffer counts as missing, not as unusable.
    int n = std::snprintf(name, sizeof name, "%s\\c%03u.bbm", folder, code);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof name || !ResFileExists(name))
        return nullptr;
    Resource* r = ResRegister(name, ResType::LbmRaster);
    if (!r)
        return nullptr;
    // Whether the resource already held data tells whether this call loaded it, so the one-row
    // shift is applied only on the load that this call makes.
    bool loadedBefore = r->data != nullptr;
    auto* raster = static_cast<Raster*>(ResGet(r));
    if (raster && !loadedBefore)
        raster->yOffset = static_cast<int16_t>(raster->yOffset + 1);
    *unusable = !raster;
    return raster;
}

} // namespace

int BuildPictureFont(RasterFont* font, const char* folder)
{
    int unusable = 0;
    bool damaged = false;
    // Every character starts as the space picture, or null when there is none; the ranges below
    // replace the characters that have pictures of their own.
    Raster* space = LoadCharacterPicture(folder, ' ', &damaged);
    unusable += damaged;
    for (Raster*& g : font->glyphs)
        g = space;
    struct Range {
        unsigned first, last;
    };
    constexpr Range kRanges[] = {{33, 126}, {145, 148}, {192, 255}};
    for (const Range& range : kRanges)
        for (unsigned c = range.first; c <= range.last; ++c) {
            if (Raster* g = LoadCharacterPicture(folder, c, &damaged))
                font->glyphs[c] = g;
            unusable += damaged;
        }
    // When a space picture exists, lower-case letters take the capitals' pictures, replacing any
    // lower-case pictures loaded above.
    if (space)
        for (int c = 'a'; c <= 'z'; ++c)
            font->glyphs[c] = font->glyphs[c - 'a' + 'A'];
    // Counts pictures that are present but unloadable; missing pictures are not counted.
    return unusable;
}
