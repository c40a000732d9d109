// The Smacker decoder. See smacker.h.
//
// The trees: every tree in the header's bit stream starts with a bit that
// says whether it is there (an absent tree gives 0 for every code and reads
// no bits). A present tree holds two byte trees (the low and the high byte
// of its values, each again behind a presence bit and followed by a 0 bit),
// three 16-bit escape values, then the tree of 16-bit values itself and a 0
// bit. In every tree a 1 bit is a node (its 0-side follows, then its
// 1-side) and a 0 bit a leaf (8 bits of value for a byte tree; a low and a
// high byte, each coded through its byte tree, for a big tree). A big-tree
// leaf whose value is an escape stands for one of the three most recent
// values decoded (the cache, cleared at every frame): every decoded value
// that differs from the most recent pushes the cache along.
#include "platform/smacker.h"

#include <algorithm>
#include <cstring>

namespace platform::smacker {

namespace {

constexpr size_t kHeaderBytes = 104;
constexpr int kByteTreeDepth = 32;     // no byte needs a longer code
constexpr size_t kByteTreeNodes = 511; // 256 leaves
constexpr int kBigTreeDepth = 500;     // deeper is damage (and would exhaust the stack)

constexpr uint32_t kFlagRing = 0x01;
constexpr uint32_t kFlagInterlaced = 0x02;
constexpr uint32_t kFlagDoubled = 0x04;

constexpr uint32_t kAudioPacked = 0x80000000u;
constexpr uint32_t kAudio16Bit = 0x20000000u;
constexpr uint32_t kAudioStereo = 0x10000000u;
constexpr uint32_t kAudioPacking = 0x0C000000u;

constexpr uint8_t kTypePalette = 0x01;

// The low two bits of a type code; bits 2-7 index the run lengths, bits
// 8-15 are a fill block's colour.
enum Block : uint16_t {
    kMono,
    kFull,
    kSkip,
    kFill
};
constexpr int kRuns[64] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};

uint32_t Le32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint8_t Expand6(uint8_t v)
{
    v &= 0x3F;
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

// Bits least significant first; reading past the end gives zeros and marks
// the reader overrun.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t size) : bytes_(bytes), bits_(size * 8) {}
    uint32_t Bit()
    {
        if (at_ >= bits_) {
            overrun_ = true;
            return 0;
        }
        const uint32_t b = (bytes_[at_ >> 3] >> (at_ & 7)) & 1u;
        ++at_;
        return b;
    }
    uint32_t Bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= Bit() << i;
        return v;
    }
    bool Overrun() const { return overrun_; }

private:
    const uint8_t* bytes_;
    size_t bits_;
    size_t at_ = 0;
    bool overrun_ = false;
};

// A tree of byte values; empty when absent (every code is 0).
struct ByteTree {
    struct Node {
        uint16_t right = 0;
        int16_t value = -1; // -1: a node
    };
    std::vector<Node> nodes;

    uint8_t Decode(BitReader& r) const
    {
        if (nodes.empty())
            return 0;
        size_t i = 0;
        while (nodes[i].value < 0)
            i = r.Bit() ? nodes[i].right : i + 1;
        return static_cast<uint8_t>(nodes[i].value);
    }
};

bool ReadByteTree(BitReader& r, ByteTree& tree, int depth)
{
    if (depth > kByteTreeDepth || tree.nodes.size() >= kByteTreeNodes || r.Overrun())
        return false;
    const size_t at = tree.nodes.size();
    tree.nodes.emplace_back();
    if (!r.Bit()) {
        tree.nodes[at].value = static_cast<int16_t>(r.Bits(8));
        return !r.Overrun();
    }
    if (!ReadByteTree(r, tree, depth + 1))
        return false;
    tree.nodes[at].right = static_cast<uint16_t>(tree.nodes.size());
    return ReadByteTree(r, tree, depth + 1);
}

// A byte tree behind its presence bit, with the 0 bit that ends it.
bool ReadPresentByteTree(BitReader& r, ByteTree& tree)
{
    if (!r.Bit())
        return true;
    if (!ReadByteTree(r, tree, 0))
        return false;
    r.Bit();
    return !r.Overrun();
}

struct BigTreeReading {
    BitReader& r;
    BigTree& tree;
    ByteTree low, high;
    uint16_t escapes[3] = {};
    int32_t cacheLeaf[3] = {-1, -1, -1};

    bool Node(int depth)
    {
        if (depth > kBigTreeDepth || r.Overrun())
            return false;
        const size_t at = tree.nodes.size();
        tree.nodes.emplace_back();
        if (r.Bit()) {
            if (!Node(depth + 1))
                return false;
            tree.nodes[at].right = static_cast<uint32_t>(tree.nodes.size());
            return Node(depth + 1);
        }
        const auto value = static_cast<uint16_t>(low.Decode(r) | high.Decode(r) << 8);
        const auto index = static_cast<int32_t>(tree.values.size());
        tree.nodes[at].leaf = index;
        int escape = 0;
        while (escape < 3 && value != escapes[escape])
            ++escape;
        if (escape < 3)
            cacheLeaf[escape] = index; // this leaf reads the cache
        tree.values.push_back(escape < 3 ? 0 : value);
        return !r.Overrun();
    }
};

bool ReadBigTree(BitReader& r, BigTree& tree)
{
    if (!r.Bit())
        return true; // absent
    BigTreeReading reading{r, tree, {}, {}};
    if (!ReadPresentByteTree(r, reading.low) || !ReadPresentByteTree(r, reading.high))
        return false;
    for (uint16_t& e : reading.escapes)
        e = static_cast<uint16_t>(r.Bits(16));
    if (!reading.Node(0))
        return false;
    r.Bit();
    // Escapes no leaf holds still get a cache slot of their own.
    for (int i = 0; i < 3; ++i) {
        if (reading.cacheLeaf[i] < 0) {
            reading.cacheLeaf[i] = static_cast<int32_t>(tree.values.size());
            tree.values.push_back(0);
        }
        tree.cache[i] = static_cast<uint32_t>(reading.cacheLeaf[i]);
    }
    return !r.Overrun();
}

void ClearCache(BigTree& tree)
{
    if (!tree.nodes.empty())
        for (uint32_t slot : tree.cache)
            tree.values[slot] = 0;
}

uint16_t Code(BitReader& r, BigTree& tree)
{
    if (tree.nodes.empty())
        return 0;
    size_t i = 0;
    while (tree.nodes[i].leaf < 0)
        i = r.Bit() ? tree.nodes[i].right : i + 1;
    uint16_t* v = tree.values.data();
    const uint16_t value = v[tree.nodes[i].leaf];
    const uint32_t* c = tree.cache;
    if (value != v[c[0]]) {
        v[c[2]] = v[c[1]];
        v[c[1]] = v[c[0]];
        v[c[0]] = value;
    }
    return value;
}

int16_t From8Bit(uint8_t s)
{
    return static_cast<int16_t>((s - 128) * 256);
}

// Raw samples: unsigned 8-bit or signed 16-bit little-endian, interleaved.
void TakeRawAudio(const uint8_t* data, size_t size, const Track& track, std::vector<int16_t>& out)
{
    const size_t frame = static_cast<size_t>(track.channels) * (track.bits / 8);
    size = size / frame * frame;
    if (track.bits == 16)
        for (size_t i = 0; i + 1 < size; i += 2)
            out.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
    else
        for (size_t i = 0; i < size; ++i)
            out.push_back(From8Bit(data[i]));
}

// Packed audio: the unpacked size (u32, bytes), then bits: whether there is
// sound at all, stereo, 16-bit, a byte tree for each channel (two for 16-bit:
// low and high byte), the first sample of each channel (right before left;
// 16-bit ones high byte first), then for every further sample its
// difference from the channel's previous one, through the trees. The sums
// wrap around.
Error UnpackAudio(const uint8_t* data, size_t size, const Track& track, std::vector<int16_t>& out)
{
    if (size < 4)
        return Error::BadAudio;
    const uint32_t unpacked = Le32(data);
    BitReader r(data + 4, size - 4);
    if (!r.Bit())
        return Error::None; // a silent chunk
    const uint32_t stereo = r.Bit();
    const uint32_t wide = r.Bit();
    const uint32_t channels = stereo + 1, sampleBytes = wide + 1;
    if (channels != track.channels || sampleBytes * 8 != track.bits || unpacked > kMaxUnpackedAudio ||
        unpacked % (channels * sampleBytes) != 0)
        return Error::BadAudio;
    ByteTree trees[4];
    for (uint32_t i = 0; i < 1u << (stereo + wide); ++i) {
        r.Bit();
        if (!ReadByteTree(r, trees[i], 0))
            return Error::BadAudio;
        r.Bit();
    }
    const size_t count = unpacked / sampleBytes;
    if (count == 0)
        return Error::None;
    out.reserve(count);
    if (wide) {
        uint16_t last[2] = {};
        for (int c = static_cast<int>(stereo); c >= 0; --c) {
            const uint32_t v = r.Bits(16);
            last[c] = static_cast<uint16_t>((v & 0xFF) << 8 | v >> 8);
        }
        for (uint32_t c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(last[c]));
        for (size_t i = channels; i < count; ++i) {
            const size_t c = i & stereo;
            const auto step = static_cast<uint16_t>(trees[2 * c].Decode(r) | trees[2 * c + 1].Decode(r) << 8);
            last[c] = static_cast<uint16_t>(last[c] + step);
            out.push_back(static_cast<int16_t>(last[c]));
        }
    } else {
        uint8_t last[2] = {};
        for (int c = static_cast<int>(stereo); c >= 0; --c)
            last[c] = static_cast<uint8_t>(r.Bits(8));
        for (uint32_t c = 0; c < channels; ++c)
            out.push_back(From8Bit(last[c]));
        for (size_t i = channels; i < count; ++i) {
            const size_t c = i & stereo;
            last[c] = static_cast<uint8_t>(last[c] + trees[c].Decode(r));
            out.push_back(From8Bit(last[c]));
        }
    }
    if (r.Overrun()) {
        out.clear();
        return Error::BadAudio;
    }
    return Error::None;
}

} // namespace

const char* ErrorName(Error error)
{
    switch (error) {
    case Error::None: return "no error";
    case Error::NotSmacker: return "not a Smacker film";
    case Error::BadHeader: return "damaged Smacker header";
    case Error::BadTrees: return "damaged Smacker trees";
    case Error::Truncated: return "Smacker frame past the end of the file";
    case Error::BadFrame: return "Smacker chunk larger than its frame";
    case Error::BadVideo: return "damaged Smacker video";
    case Error::BadAudio: return "damaged Smacker audio";
    case Error::End: return "no more Smacker frames";
    }
    return "unknown Smacker error";
}

Error Decoder::Open(const uint8_t* bytes, size_t size, int audioTrack)
{
    *this = Decoder{};
    const Error error = ReadHeader(bytes, size, audioTrack);
    if (error != Error::None)
        *this = Decoder{}; // no frames: Next ends at once
    return error;
}

Error Decoder::ReadHeader(const uint8_t* bytes, size_t size, int audioTrack)
{
    if (size < 4 || std::memcmp(bytes, "SMK", 3) != 0 || (bytes[3] != '2' && bytes[3] != '4'))
        return Error::NotSmacker;
    if (size < kHeaderBytes)
        return Error::BadHeader;
    bytes_ = bytes;
    size_ = size;
    version4_ = bytes[3] == '4';
    const uint32_t width = Le32(bytes + 4), height = Le32(bytes + 8), frames = Le32(bytes + 12);
    const auto frameTime = static_cast<int32_t>(Le32(bytes + 16));
    const uint32_t flags = Le32(bytes + 20);
    const uint32_t treeBytes = Le32(bytes + 52);
    ring_ = (flags & kFlagRing) != 0;
    interlaced_ = (flags & kFlagInterlaced) != 0;
    rowStep_ = (flags & (kFlagInterlaced | kFlagDoubled)) ? 2 : 1;
    if (width == 0 || height == 0 || width > kMaxSide || height * static_cast<uint32_t>(rowStep_) > kMaxSide ||
        frames == 0)
        return Error::BadHeader;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // The frame table and the trees must lie in the file; the frames may be
    // cut short.
    const uint64_t total = uint64_t{frames} + (ring_ ? 1 : 0);
    if (total * 5 + treeBytes > size - kHeaderBytes)
        return Error::BadHeader;
    frameCount_ = static_cast<int>(frames);
    if (frameTime > 0)
        frameSeconds_ = frameTime / 1000.0;
    else if (frameTime < 0)
        frameSeconds_ = -static_cast<double>(frameTime) / 100000.0;
    for (int t = 0; t < kTracks; ++t) {
        const uint32_t a = Le32(bytes + 72 + 4 * t);
        Track& track = tracks_[t];
        track.rate = a & 0xFFFFFF;
        track.channels = (a & kAudioStereo) ? 2 : 1;
        track.bits = (a & kAudio16Bit) ? 16 : 8;
        track.packed = (a & kAudioPacked) != 0;
        track.readable = !track.packed || (a & kAudioPacking) == 0;
    }
    audioTrack_ = audioTrack >= 0 && audioTrack < kTracks && tracks_[audioTrack].rate ? audioTrack : -1;

    frameSizes_.resize(total);
    frameTypes_.resize(total);
    const uint8_t* table = bytes + kHeaderBytes;
    uint64_t frameBytes = 0;
    for (size_t i = 0; i < total; ++i) {
        frameSizes_[i] = Le32(table + 4 * i) & ~3u;
        frameTypes_[i] = table[4 * total + i];
        frameBytes += frameSizes_[i];
    }
    firstFrame_ = kHeaderBytes + total * 5 + treeBytes;
    cutShort_ = frameBytes > size - firstFrame_;

    BitReader r(bytes + kHeaderBytes + total * 5, treeBytes);
    for (BigTree* tree : {&mmap_, &mclr_, &full_, &type_})
        if (!ReadBigTree(r, *tree))
            return Error::BadTrees;
    Rewind();
    return Error::None;
}

void Decoder::Rewind()
{
    current_ = -1;
    nextAt_ = firstFrame_;
    picture_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    display_.clear();
    std::memset(palette_, 0, sizeof palette_);
    paletteChanged_ = false;
    samples_.clear();
}

// The chunk: its size in 4-byte units (this byte included), then codes:
// 1sssssss keeps the next s + 1 entries as they were; 01cccccc and a byte
// o copy c + 1 entries from the previous palette's entry o on; 00rrrrrr and
// two more bytes (green, blue) set an entry, 6 bits a component.
void Decoder::DecodePalette(const uint8_t* chunk, size_t size, uint8_t* palette) const
{
    uint8_t previous[768];
    std::memcpy(previous, palette, sizeof previous);
    size_t at = 1;
    int entry = 0;
    while (entry < 256 && at < size) {
        const uint8_t code = chunk[at++];
        if (code & 0x80) {
            entry += (code & 0x7F) + 1;
        } else if (code & 0x40) {
            if (at >= size)
                break;
            int from = chunk[at++];
            for (int n = (code & 0x3F) + 1; n > 0 && entry < 256 && from < 256; --n, ++entry, ++from)
                std::memcpy(palette + 3 * entry, previous + 3 * from, 3);
        } else {
            if (size - at < 2)
                break;
            palette[3 * entry] = Expand6(code);
            palette[3 * entry + 1] = Expand6(chunk[at]);
            palette[3 * entry + 2] = Expand6(chunk[at + 1]);
            at += 2;
            ++entry;
        }
    }
}

Error Decoder::DecodeVideo(const uint8_t* bits, size_t size, uint8_t* picture)
{
    BitReader r(bits, size);
    for (BigTree* tree : {&mmap_, &mclr_, &full_, &type_})
        ClearCache(*tree);
    const int across = width_ / 4;
    const int blocks = across * (height_ / 4);
    const size_t stride = static_cast<size_t>(width_);
    for (int block = 0; block < blocks;) {
        const uint16_t type = Code(r, type_);
        int run = std::min(kRuns[(type >> 2) & 0x3F], blocks - block);
        // SMK4 full blocks may be coded at half resolution.
        enum {
            kWhole,
            kDoubled,
            kHalf
        } mode = kWhole;
        if ((type & 3) == kFull && version4_) {
            if (r.Bit())
                mode = kDoubled;
            else if (r.Bit())
                mode = kHalf;
        }
        for (; run > 0; --run, ++block) {
            uint8_t* out = picture + static_cast<size_t>(block / across) * 4 * stride + static_cast<size_t>(block % across) * 4;
            switch (type & 3) {
            case kMono: {
                const uint16_t colours = Code(r, mclr_);
                uint16_t map = Code(r, mmap_);
                const auto high = static_cast<uint8_t>(colours >> 8), low = static_cast<uint8_t>(colours);
                for (int row = 0; row < 4; ++row, out += stride)
                    for (int x = 0; x < 4; ++x, map >>= 1)
                        out[x] = (map & 1) ? high : low;
                break;
            }
            case kFull:
                if (mode == kWhole) {
                    // Each row: pixels 2 and 3, then 0 and 1, the low byte leftmost.
                    for (int row = 0; row < 4; ++row, out += stride) {
                        const uint16_t right = Code(r, full_);
                        const uint16_t left = Code(r, full_);
                        out[0] = static_cast<uint8_t>(left);
                        out[1] = static_cast<uint8_t>(left >> 8);
                        out[2] = static_cast<uint8_t>(right);
                        out[3] = static_cast<uint8_t>(right >> 8);
                    }
                } else if (mode == kDoubled) {
                    // Two codes: the top and the bottom half, 2 x 2 pixels a byte.
                    for (int half = 0; half < 2; ++half) {
                        const uint16_t pair = Code(r, full_);
                        for (int row = 0; row < 2; ++row, out += stride) {
                            out[0] = out[1] = static_cast<uint8_t>(pair);
                            out[2] = out[3] = static_cast<uint8_t>(pair >> 8);
                        }
                    }
                } else {
                    // Two codes for each pair of rows, both rows alike.
                    for (int half = 0; half < 2; ++half) {
                        const uint16_t right = Code(r, full_);
                        const uint16_t left = Code(r, full_);
                        for (int row = 0; row < 2; ++row, out += stride) {
                            out[0] = static_cast<uint8_t>(left);
                            out[1] = static_cast<uint8_t>(left >> 8);
                            out[2] = static_cast<uint8_t>(right);
                            out[3] = static_cast<uint8_t>(right >> 8);
                        }
                    }
                }
                break;
            case kSkip: break;
            case kFill:
                for (int row = 0; row < 4; ++row, out += stride)
                    std::memset(out, type >> 8, 4);
                break;
            }
        }
        if (r.Overrun())
            return Error::BadVideo;
    }
    return Error::None;
}

// Interlaced films show each coded row on every other line (the lines
// between stay colour 0); doubled films show each row twice.
void Decoder::Unfold()
{
    if (rowStep_ == 1)
        return;
    const size_t stride = static_cast<size_t>(width_);
    display_.assign(stride * static_cast<size_t>(height_) * 2, 0);
    for (size_t y = 0; y < static_cast<size_t>(height_); ++y) {
        std::memcpy(display_.data() + 2 * y * stride, picture_.data() + y * stride, stride);
        if (!interlaced_)
            std::memcpy(display_.data() + (2 * y + 1) * stride, picture_.data() + y * stride, stride);
    }
}

Error Decoder::Next()
{
    const int n = current_ + 1;
    if (n >= frameCount_ + (ring_ ? 1 : 0))
        return Error::End;
    const size_t frameSize = frameSizes_[static_cast<size_t>(n)];
    if (nextAt_ > size_ || frameSize > size_ - nextAt_)
        return Error::Truncated;
    const uint8_t* at = bytes_ + nextAt_;
    size_t left = frameSize;
    const uint8_t type = frameTypes_[static_cast<size_t>(n)];

    // A damaged frame leaves the last good one as it was: it is decoded
    // into copies.
    uint8_t palette[768];
    std::memcpy(palette, palette_, sizeof palette);
    if (type & kTypePalette) {
        const size_t chunk = left ? size_t{at[0]} * 4 : 0;
        if (chunk == 0 || chunk > left)
            return Error::BadFrame;
        DecodePalette(at, chunk, palette);
        at += chunk;
        left -= chunk;
    }
    std::vector<int16_t> samples;
    Error audio = Error::None;
    for (int t = 0; t < kTracks; ++t) {
        if (!(type & (2u << t)))
            continue;
        const size_t chunk = left >= 4 ? Le32(at) : 0;
        if (chunk < 4 || chunk > left)
            return Error::BadFrame;
        if (t == audioTrack_) {
            const Track& track = tracks_[t];
            if (!track.readable)
                audio = Error::BadAudio;
            else if (track.packed)
                audio = UnpackAudio(at + 4, chunk - 4, track, samples);
            else
                TakeRawAudio(at + 4, chunk - 4, track, samples);
        }
        at += chunk;
        left -= chunk;
    }
    work_ = picture_;
    const Error video = DecodeVideo(at, left, work_.data());
    if (video != Error::None)
        return video;

    picture_.swap(work_);
    paletteChanged_ = n == 0 || std::memcmp(palette, palette_, sizeof palette) != 0;
    std::memcpy(palette_, palette, sizeof palette);
    samples_.swap(samples);
    current_ = n;
    nextAt_ += frameSize;
    Unfold();
    return audio;
}

} // namespace platform::smacker
