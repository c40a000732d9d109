// The Smacker decoder on its own: our writer's films read back sample for
// sample, and small films built here bit by bit for what the writer never
// writes (mono blocks and the recent-value cache, SMK4's half-resolution
// full blocks, palette copy and skip codes, packed audio, ring frames,
// interlaced and doubled rows), then damaged files and the error each one
// gets.
#include "platform/film.h"
#include "platform/smacker.h"
#include "tools/film_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using platform::smacker::Decoder;
using platform::smacker::Error;

// Bits least significant first, as a Smacker file holds them.
struct Bits {
    std::vector<uint8_t> bytes;
    size_t count = 0;

    Bits& Put(uint64_t value, int n)
    {
        for (int i = 0; i < n; ++i, ++count) {
            if (count % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1u)
                bytes.back() |= static_cast<uint8_t>(1u << (count % 8));
        }
        return *this;
    }
    Bits& Path(const std::string& path)
    {
        for (char c : path)
            Put(c == '1', 1);
        return *this;
    }
};

// A balanced tree over `leaves`, in order: 1 for a node, 0 and the leaf for
// a leaf; every leaf's path goes into `paths`.
template <typename Leaf>
void PutTree(Bits& b, const std::vector<uint16_t>& leaves, size_t lo, size_t hi, const std::string& path,
             std::map<uint16_t, std::string>& paths, Leaf leaf)
{
    if (lo == hi) {
        b.Put(0, 1);
        leaf(leaves[lo]);
        paths[leaves[lo]] = path;
        return;
    }
    b.Put(1, 1);
    const size_t mid = (lo + hi) / 2;
    PutTree(b, leaves, lo, mid, path + "0", paths, leaf);
    PutTree(b, leaves, mid + 1, hi, path + "1", paths, leaf);
}

using Codes = std::map<uint16_t, std::string>;

Codes PutByteTree(Bits& b, const std::vector<uint16_t>& values)
{
    Codes codes;
    PutTree(b, values, 0, values.size() - 1, "", codes, [&](uint16_t v) { b.Put(v, 8); });
    return codes;
}

// A present video tree over 16-bit `leaves` (escape values among them are
// cache leaves); its paths.
Codes PutBigTree(Bits& b, const std::vector<uint16_t>& leaves, const uint16_t (&escapes)[3])
{
    std::vector<uint16_t> lows, highs;
    for (uint16_t v : leaves) {
        lows.push_back(v & 0xFF);
        highs.push_back(v >> 8);
    }
    for (auto* bytes : {&lows, &highs}) {
        std::sort(bytes->begin(), bytes->end());
        bytes->erase(std::unique(bytes->begin(), bytes->end()), bytes->end());
    }
    b.Put(1, 1).Put(1, 1);
    const Codes low = PutByteTree(b, lows);
    b.Put(0, 1).Put(1, 1);
    const Codes high = PutByteTree(b, highs);
    b.Put(0, 1);
    for (uint16_t e : escapes)
        b.Put(e, 16);
    Codes codes;
    PutTree(b, leaves, 0, leaves.size() - 1, "", codes, [&](uint16_t v) { b.Path(low.at(v & 0xFF)).Path(high.at(v >> 8)); });
    b.Put(0, 1);
    return codes;
}

constexpr uint16_t kNoEscapes[3] = {0xFFF0, 0xFFF1, 0xFFF2};

struct Chunks {
    std::vector<uint8_t> palette; // the chunk's codes (no size byte); empty: none
    std::vector<uint8_t> audio;   // track 0's data (no size); empty: none
    Bits video;
};

struct Header {
    char version = '2';
    uint32_t width = 4, height = 4, frames = 1;
    int32_t frameTime = -10000;
    uint32_t flags = 0;
    uint32_t audio = 0; // track 0's rate and flags
};

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Assemble(const Header& h, const Bits& trees, const std::vector<Chunks>& frames)
{
    std::vector<std::vector<uint8_t>> data;
    std::vector<uint8_t> types;
    for (const Chunks& c : frames) {
        std::vector<uint8_t> bytes;
        uint8_t type = 0;
        if (!c.palette.empty()) {
            type |= 1;
            const size_t units = (1 + c.palette.size() + 3) / 4;
            bytes.push_back(static_cast<uint8_t>(units));
            bytes.insert(bytes.end(), c.palette.begin(), c.palette.end());
            bytes.resize(bytes.size() + (4 * units - 1 - c.palette.size()), 0);
        }
        if (!c.audio.empty()) {
            type |= 2;
            Put32(bytes, static_cast<uint32_t>(4 + c.audio.size()));
            bytes.insert(bytes.end(), c.audio.begin(), c.audio.end());
        }
        bytes.insert(bytes.end(), c.video.bytes.begin(), c.video.bytes.end());
        bytes.resize((bytes.size() + 4 + 3) / 4 * 4, 0); // spare bytes after the video, as encoders leave
        data.push_back(bytes);
        types.push_back(type);
    }
    std::vector<uint8_t> out = {'S', 'M', 'K', static_cast<uint8_t>(h.version)};
    for (uint32_t v : {h.width, h.height, h.frames, static_cast<uint32_t>(h.frameTime), h.flags})
        Put32(out, v);
    for (int i = 0; i < 7; ++i)
        Put32(out, 0);
    Put32(out, static_cast<uint32_t>(trees.bytes.size()));
    for (int i = 0; i < 4; ++i)
        Put32(out, 64);
    Put32(out, h.audio);
    for (int i = 0; i < 7; ++i)
        Put32(out, 0);
    for (const auto& d : data)
        Put32(out, static_cast<uint32_t>(d.size()));
    out.insert(out.end(), types.begin(), types.end());
    out.insert(out.end(), trees.bytes.begin(), trees.bytes.end());
    for (const auto& d : data)
        out.insert(out.end(), d.begin(), d.end());
    return out;
}

// Skip codes keeping the entries from `entry` to the last as they are: a
// chunk accounts for all 256.
void KeepTheRest(std::vector<uint8_t>& codes, int entry)
{
    for (; entry < 256; entry += 128)
        codes.push_back(static_cast<uint8_t>(0x80 | (std::min(128, 256 - entry) - 1)));
}

// A palette chunk setting entries 0..n-1 to (i, 2i, 3i) in 6-bit units.
std::vector<uint8_t> SetEntries(int n)
{
    std::vector<uint8_t> codes;
    for (int i = 0; i < n; ++i)
        codes.insert(codes.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i)});
    KeepTheRest(codes, n);
    return codes;
}

uint8_t Expand(int sixBits)
{
    return smk::Expand6(static_cast<uint8_t>(sixBits));
}

// Type codes: the block kind, the run-length index and a fill colour.
constexpr uint16_t TypeCode(uint16_t kind, int runIndex, uint8_t colour = 0)
{
    return static_cast<uint16_t>(kind | runIndex << 2 | colour << 8);
}
constexpr uint16_t kMono = 0, kFull = 1, kFill = 3;

// Trees with only a TYPE tree of single leaf: every frame is that code.
Bits OnlyTypeTree(const std::vector<uint16_t>& types, Codes* codes = nullptr)
{
    Bits trees;
    trees.Put(0, 3); // no MMAP, MCLR or FULL tree
    const Codes c = PutBigTree(trees, types, kNoEscapes);
    if (codes)
        *codes = c;
    return trees;
}

std::string Block(const Decoder& d, int left)
{
    std::string rows;
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = left; x < left + 4; ++x)
            rows += static_cast<char>('0' + d.Pixels()[y * d.Width() + x]);
        rows += y + 1 < d.Height() ? "/" : "";
    }
    return rows;
}

TEST(SmackerDecoder, OurWritersFilmsComeBackWithTheirPixelsPaletteAndSamples)
{
    const smk::FixtureShape shape{64, 32, 5, 2, 22050};
    const smk::Film film = smk::MakeFixtureFilm(shape);
    const std::vector<uint8_t> bytes = smk::Write(film);
    Decoder d;
    ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
    EXPECT_EQ(d.FrameCount(), 5);
    EXPECT_DOUBLE_EQ(d.FrameSeconds(), 0.1);
    EXPECT_EQ(d.AudioTrack(0).rate, 22050u);
    EXPECT_EQ(d.AudioTrack(0).bits, 16);
    EXPECT_FALSE(d.CutShort());
    smk::Palette palette{};
    for (size_t n = 0; n < film.frames.size(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(d.Next(), Error::None);
        const smk::Frame& f = film.frames[n];
        EXPECT_EQ(std::memcmp(d.Pixels(), f.pixels.data(), f.pixels.size()), 0);
        EXPECT_EQ(d.PaletteChanged(), f.palette.has_value());
        if (f.palette)
            palette = *f.palette;
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(d.Palette()[i], smk::RoundTrip(palette[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(d.Samples(), f.audio);
    }
    EXPECT_EQ(d.Next(), Error::End);
    d.Rewind();
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_EQ(std::memcmp(d.Pixels(), film.frames[0].pixels.data(), film.frames[0].pixels.size()), 0);
}

TEST(SmackerDecoder, MonoBlocksTakeTwoColoursAndTheCacheRecallsRecentOnesWithinAFrame)
{
    // Colour pairs (high byte: the colour of set map bits) and three cache
    // leaves; the map is a single leaf (no bits): the diagonal.
    constexpr uint16_t kA = 0x0201, kC = 0x0403, kE = 0x0605;
    constexpr uint16_t kRecent = 0x0807, kSecond = 0x0A09, kThird = 0x0C0B;
    const uint16_t escapes[3] = {kRecent, kSecond, kThird};
    Bits trees;
    PutBigTree(trees, {0x8421}, kNoEscapes);                                                 // MMAP
    const Codes colour = PutBigTree(trees, {kA, kC, kE, kRecent, kSecond, kThird}, escapes); // MCLR
    trees.Put(0, 1);                                                                         // no FULL tree
    PutBigTree(trees, {TypeCode(kMono, 3)}, kNoEscapes);                                     // four mono blocks
    std::vector<Chunks> frames(2);
    frames[0].palette = SetEntries(1);
    for (uint16_t c : {kA, kC, kE, kThird})
        frames[0].video.Path(colour.at(c));
    // The cache starts empty in every frame.
    for (uint16_t c : {kRecent, kA, kRecent, kSecond})
        frames[1].video.Path(colour.at(c));
    const std::vector<uint8_t> bytes = Assemble({'2', 16, 4, 2}, trees, frames);

    Decoder d;
    ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_EQ(Block(d, 0), "2111/1211/1121/1112");
    EXPECT_EQ(Block(d, 4), "4333/3433/3343/3334");
    EXPECT_EQ(Block(d, 8), "6555/5655/5565/5556");
    EXPECT_EQ(Block(d, 12), "2111/1211/1121/1112"); // the third most recent
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_EQ(Block(d, 0), "0000/0000/0000/0000");
    EXPECT_EQ(Block(d, 4), "2111/1211/1121/1112");
    EXPECT_EQ(Block(d, 8), "2111/1211/1121/1112"); // a repeat does not push the cache along
    EXPECT_EQ(Block(d, 12), "0000/0000/0000/0000");
}

TEST(SmackerDecoder, Smk4FullBlocksMayBeCodedAtHalfResolution)
{
    constexpr uint16_t kAB = 0x0201, kCD = 0x0403;
    Bits trees;
    trees.Put(0, 2); // no MMAP or MCLR tree
    const Codes full = PutBigTree(trees, {kAB, kCD}, kNoEscapes);
    PutBigTree(trees, {TypeCode(kFull, 0)}, kNoEscapes);
    std::vector<Chunks> frames(1);
    frames[0].palette = SetEntries(1);
    Bits& v = frames[0].video;
    v.Path("1").Path(full.at(kAB)).Path(full.at(kCD));                                        // doubled: 2 x 2 pixels a byte
    v.Path("01").Path(full.at(kAB)).Path(full.at(kCD)).Path(full.at(kCD)).Path(full.at(kAB)); // rows in pairs
    v.Path("00");                                                                             // whole
    for (int row = 0; row < 4; ++row)
        v.Path(full.at(kAB)).Path(full.at(kCD));
    const std::vector<uint8_t> bytes = Assemble({'4', 12, 4, 1}, trees, frames);

    Decoder d;
    ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_EQ(Block(d, 0), "1122/1122/3344/3344");
    EXPECT_EQ(Block(d, 4), "3412/3412/1234/1234");
    EXPECT_EQ(Block(d, 8), "3412/3412/3412/3412");
}

TEST(SmackerDecoder, PaletteChunksKeepCopyAndSetEntries)
{
    Bits trees = OnlyTypeTree({TypeCode(kFill, 0, 0)});
    std::vector<Chunks> frames(3);
    frames[0].palette = SetEntries(4);
    // Keep entries 0-1, copy the old 0-1 to 2-3, set 4.
    frames[1].palette = {0x81, 0x41, 0x00, 0x3F, 0x00, 0x20};
    KeepTheRest(frames[1].palette, 5);
    // Copies read the palette as it was before the chunk: entry 1 gets the
    // old entry 0, not the one this chunk has just set.
    frames[2].palette = {0x01, 0x01, 0x01, 0x40, 0x00};
    KeepTheRest(frames[2].palette, 2);
    const std::vector<uint8_t> bytes = Assemble({'2', 4, 4, 3}, trees, frames);

    Decoder d;
    ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
    auto entry = [&](int i) {
        const uint8_t* p = d.Palette() + 3 * i;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_EQ(entry(3), std::to_string(Expand(3)) + "," + std::to_string(Expand(6)) + "," + std::to_string(Expand(9)));
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_TRUE(d.PaletteChanged());
    EXPECT_EQ(entry(0), entry(2));
    EXPECT_EQ(entry(1), entry(3));
    EXPECT_EQ(entry(1), std::to_string(Expand(1)) + "," + std::to_string(Expand(2)) + "," + std::to_string(Expand(3)));
    EXPECT_EQ(entry(4), "255,0,130");
    const std::string oldZero = entry(0);
    ASSERT_EQ(d.Next(), Error::None);
    EXPECT_EQ(entry(0), "4,4,4");
    EXPECT_EQ(entry(1), oldZero);
}

// Packed audio: the unpacked size, then the bits.
std::vector<uint8_t> Packed(uint32_t unpackedBytes, const Bits& bits)
{
    std::vector<uint8_t> out;
    Put32(out, unpackedBytes);
    out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
    return out;
}

constexpr uint32_t kPacked = 0x80000000u, kPresent = 0x40000000u, k16Bit = 0x20000000u, kStereo = 0x10000000u;

TEST(SmackerDecoder, PackedAudioAddsHuffmanCodedStepsToEachChannelWrappingAround)
{
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<uint8_t> chunk;
        std::vector<int16_t> samples;
    };
    // 16-bit mono: low and high step trees with two leaves each (+1 is
    // 01/00, -1 is FF/FF); the first sample's high byte comes first.
    Bits mono16;
    mono16.Put(1, 1).Put(0, 1).Put(1, 1);
    mono16.Put(1, 1);
    const Codes low = PutByteTree(mono16, {0x01, 0xFF});
    mono16.Put(0, 1).Put(1, 1);
    const Codes high = PutByteTree(mono16, {0x00, 0xFF});
    mono16.Put(0, 1);
    mono16.Put(0x7F, 8).Put(0xFE, 8);
    for (int step : {+1, +1, -1})
        mono16.Path(low.at(step > 0 ? 0x01 : 0xFF)).Path(high.at(step > 0 ? 0x00 : 0xFF));
    // 8-bit stereo: one single-leaf tree a channel (no bits a sample); the
    // right channel's first sample comes first.
    Bits stereo8;
    stereo8.Put(1, 1).Put(1, 1).Put(0, 1);
    stereo8.Put(1, 1);
    PutByteTree(stereo8, {0x01});
    stereo8.Put(0, 1).Put(1, 1);
    PutByteTree(stereo8, {0xFF});
    stereo8.Put(0, 1);
    stereo8.Put(0x90, 8).Put(0x70, 8);
    // 16-bit stereo: four single-leaf trees, the left channel's low and
    // high byte, then the right's: +2 and -2 a sample.
    Bits stereo16;
    stereo16.Put(1, 1).Put(1, 1).Put(1, 1);
    for (uint16_t leaf : {0x02, 0x00, 0xFE, 0xFF}) {
        stereo16.Put(1, 1);
        PutByteTree(stereo16, {leaf});
        stereo16.Put(0, 1);
    }
    stereo16.Put(0x01, 8).Put(0x00, 8).Put(0xFF, 8).Put(0x80, 8);
    const Case cases[] = {
        {"16-bit stereo", kPacked | kPresent | k16Bit | kStereo, Packed(12, stereo16), {-128, 256, -126, 254, -124, 252}},
        {"16-bit mono", kPacked | kPresent | k16Bit, Packed(8, mono16), {32766, 32767, -32768, 32767}},
        {"8-bit stereo", kPacked | kPresent | kStereo, Packed(6, stereo8), {-4096, 4096, -3840, 3840, -3584, 3584}},
        {"a silent chunk", kPacked | kPresent | k16Bit, Packed(8, Bits().Put(0, 1)), {}},
        {"raw 8-bit stereo", kPresent | kStereo, {0x80, 0xFF, 0x00, 0x81}, {0, 32512, -32768, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Chunks> frames(1);
        frames[0].palette = SetEntries(1);
        frames[0].audio = c.chunk;
        Header header;
        header.audio = c.flags | 11025;
        const std::vector<uint8_t> bytes = Assemble(header, OnlyTypeTree({TypeCode(kFill, 0, 1)}), frames);
        Decoder d;
        ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
        EXPECT_EQ(d.AudioTrack(0).channels, (c.flags & kStereo) ? 2 : 1);
        ASSERT_EQ(d.Next(), Error::None);
        EXPECT_EQ(d.Samples(), c.samples);
    }
}

TEST(SmackerDecoder, DamagedPackedAudioSilencesItsFrameOnly)
{
    // The chunk says 16-bit stereo; the track is 16-bit mono.
    Bits bits;
    bits.Put(1, 1).Put(1, 1).Put(1, 1);
    std::vector<Chunks> frames(1);
    frames[0].palette = SetEntries(1);
    frames[0].audio = Packed(8, bits);
    Header header;
    header.audio = kPacked | kPresent | k16Bit | 22050;
    const std::vector<uint8_t> bytes = Assemble(header, OnlyTypeTree({TypeCode(kFill, 0, 7)}), frames);
    Decoder d;
    ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
    EXPECT_EQ(d.Next(), Error::BadAudio);
    EXPECT_EQ(d.Current(), 0);
    EXPECT_EQ(d.Pixels()[0], 7);
    EXPECT_TRUE(d.Samples().empty());
    // The film shows it.
    platform::Film* film = platform::FilmOpenBytes(bytes, platform::FilmSound::On);
    ASSERT_TRUE(film);
    platform::FilmClose(film);
}

TEST(SmackerDecoder, TheRingFrameFollowsTheLastButIsNotCountedAmongTheFilmsFrames)
{
    Codes type;
    Bits trees = OnlyTypeTree({TypeCode(kFill, 0, 5), TypeCode(kFill, 0, 6)}, &type);
    std::vector<Chunks> frames(3);
    frames[0].palette = SetEntries(1);
    frames[0].video.Path(type.at(TypeCode(kFill, 0, 5)));
    frames[1].video.Path(type.at(TypeCode(kFill, 0, 6)));
    frames[2].video.Path(type.at(TypeCode(kFill, 0, 5))); // back to the first
    Header header;
    header.frames = 2;
    header.flags = 1;
    const std::vector<uint8_t> bytes = Assemble(header, trees, frames);

    Decoder d;
    ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
    EXPECT_EQ(d.FrameCount(), 2);
    EXPECT_TRUE(d.HasRingFrame());
    EXPECT_FALSE(d.CutShort());
    for (uint8_t colour : {5, 6, 5}) {
        ASSERT_EQ(d.Next(), Error::None);
        EXPECT_EQ(d.Pixels()[15], colour);
    }
    EXPECT_EQ(d.Next(), Error::End);

    platform::Film* film = platform::FilmOpenBytes(bytes, platform::FilmSound::Off);
    ASSERT_TRUE(film);
    EXPECT_EQ(platform::FilmFrameCount(film), 2);
    EXPECT_TRUE(platform::FilmNext(film));
    EXPECT_FALSE(platform::FilmNext(film));
    platform::FilmClose(film);
}

TEST(SmackerDecoder, InterlacedAndDoubledFilmsSpreadTheirRowsOverTwiceTheHeight)
{
    Codes full;
    Bits trees;
    trees.Put(0, 2);
    full = PutBigTree(trees, {0x0201, 0x0403}, kNoEscapes);
    PutBigTree(trees, {TypeCode(kFull, 0)}, kNoEscapes);
    std::vector<Chunks> frames(1);
    frames[0].palette = SetEntries(1);
    for (int row = 0; row < 4; ++row)
        frames[0].video.Path(full.at(row % 2 ? 0x0403 : 0x0201)).Path(full.at(0x0201));
    for (const auto& [flags, rows] : {std::pair{2u, "1212/0000/1234/0000/1212/0000/1234/0000"},
                                      std::pair{4u, "1212/1212/1234/1234/1212/1212/1234/1234"}}) {
        Header header;
        header.flags = flags;
        const std::vector<uint8_t> bytes = Assemble(header, trees, frames);
        Decoder d;
        ASSERT_EQ(d.Open(bytes.data(), bytes.size()), Error::None);
        EXPECT_EQ(d.Height(), 8);
        ASSERT_EQ(d.Next(), Error::None);
        EXPECT_EQ(Block(d, 0), rows);
    }
}

TEST(SmackerDecoder, DamagedFilesGetTheirNamedError)
{
    const std::vector<uint8_t> good = smk::Write(smk::MakeFixtureFilm({16, 8, 3}));
    auto with = [&](std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> patches) {
        std::vector<uint8_t> b = good;
        for (const auto& [at, patch] : patches)
            std::copy(patch.begin(), patch.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const uint32_t treeBytes = good[52] | good[53] << 8;
    const size_t firstFrame = 104 + 3 * 5 + treeBytes;
    // A video tree with a node in every bit, nested past any real tree.
    Bits nested;
    nested.Put(1, 1).Put(0, 2).Put(0, 48);
    for (int i = 0; i < 8000; ++i)
        nested.Put(1, 1);
    std::vector<uint8_t> deepTree(good.begin(), good.begin() + 104 + 15);
    deepTree.insert(deepTree.end(), nested.bytes.begin(), nested.bytes.end());
    deepTree[52] = static_cast<uint8_t>(nested.bytes.size());
    deepTree[53] = static_cast<uint8_t>(nested.bytes.size() >> 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Error open, first;
    };
    const Case cases[] = {
        {"no signature", with({{0, {'S', 'M', 'K', '3'}}}), Error::NotSmacker, Error::End},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 60), Error::BadHeader, Error::End},
        {"zero width", with({{4, {0, 0, 0, 0}}}), Error::BadHeader, Error::End},
        {"4097 wide", with({{4, {0x01, 0x10, 0, 0}}}), Error::BadHeader, Error::End},
        {"3072 high doubled", with({{8, {0x00, 0x0C, 0, 0}}, {20, {4}}}), Error::BadHeader, Error::End},
        {"a frame table past the file", with({{12, {0, 0, 0x95, 0}}}), Error::BadHeader, Error::End},
        {"trees past the file", with({{52, {0xFF, 0xFF, 0, 0}}}), Error::BadHeader, Error::End},
        {"trees nested too deep", deepTree, Error::BadTrees, Error::End},
        {"trees cut", with({{52, {4, 0, 0, 0}}}), Error::BadTrees, Error::End},
        {"a frame past the file", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(firstFrame) + 8),
         Error::None, Error::Truncated},
        {"a palette chunk larger than its frame", with({{firstFrame, {0xFF}}}), Error::None, Error::BadFrame},
        // Frame 0 holds its 772-byte palette chunk and no video bits.
        {"video bits cut", with({{104, {0x04, 0x03, 0, 0}}}), Error::None, Error::BadVideo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder d;
        const Error open = d.Open(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(open, c.open) << platform::smacker::ErrorName(open);
        EXPECT_EQ(d.Next(), c.first); // a film that did not open has no frames
    }
}

} // namespace
