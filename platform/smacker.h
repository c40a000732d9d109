// Smacker films ("SMK2" and "SMK4") decoded by our own code: the header,
// the frame table, the four Huffman trees of the video, the palette chunks,
// the audio chunks (raw 8/16-bit and the packed Huffman DPCM, mono and
// stereo) and the block-coded video. The film layer (film.h) plays them;
// this module knows only bytes, frames and samples.
//
// File layout (little-endian):
//   0   "SMK2" or "SMK4"
//   4   width, height, frames (u32 each)
//   16  frame time (i32: > 0 milliseconds, < 0 tens of microseconds, 0 a tenth of a second)
//   20  flags (bit 0 ring frame, bit 1 rows interlaced, bit 2 rows doubled)
//   24  largest audio chunk of each of 7 tracks (u32 x 7)
//   52  bytes of the tree bit stream
//   56  node counts of the MMAP, MCLR, FULL and TYPE trees (u32 x 4, in 4-byte units)
//   72  audio of each of 7 tracks (u32 x 7): rate in bits 0-23, then
//       bit 31 packed, bit 30 present, bit 29 16-bit, bit 28 stereo,
//       bits 26-27 the packing (0 is the Huffman DPCM we read)
//   100 spare
//   104 a size per frame (u32, the low two bits are flags), a type per frame
//       (u8: bit 0 palette chunk, bit 1 + n audio of track n), the tree bit
//       stream, then the frames. A film with a ring frame has one more of
//       each: the step from the last frame back to the first, for looping.
// Bits are read least significant first within each byte.
//
// A frame: the palette chunk (its size in 4-byte units in its first byte),
// an audio chunk per track it holds (its size, u32, then the data), then the
// video bit stream, 4 x 4 blocks from the top left, row by row.
//
// The whole file stays in the caller's memory; every read is checked
// against its bytes, and every allocation is bounded by the header's sizes
// after they are checked against the file: hostile input ends in a named
// error, never a read outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::smacker {

enum class Error : uint8_t {
    None,
    NotSmacker, // no "SMK2" or "SMK4" signature
    BadHeader,  // a size of zero or past what we play, a frame table the file cannot hold
    BadTrees,   // a Huffman tree that runs past its bytes or nests too deep
    Truncated,  // the frame lies past the end of the file
    BadFrame,   // a chunk larger than its frame
    BadVideo,   // the block codes run past the frame's bits
    BadAudio,   // an audio chunk that cannot be unpacked (its frame still shows)
    End,        // no frame after the last
};

// A name for an error, for messages.
const char* ErrorName(Error error);

constexpr int kTracks = 7;
// Films wider or taller than this (after doubling) are refused.
constexpr int kMaxSide = 4096;
// The most an audio chunk may unpack to: a few seconds, far above a frame's.
constexpr uint32_t kMaxUnpackedAudio = uint32_t{1} << 20;

struct Track {
    uint32_t rate = 0; // samples a second; 0: no track
    uint8_t channels = 1;
    uint8_t bits = 8;
    bool packed = false;
    bool readable = true; // false for packings other than the Huffman DPCM
};

// One Huffman tree of 16-bit values with its three-value cache (see
// smacker.cpp). Public for the decoder's own use only.
struct BigTree {
    struct Node {
        uint32_t right = 0; // internal: index of the 1-child (the 0-child follows)
        int32_t leaf = -1;  // leaf: index into values
    };
    std::vector<Node> nodes; // empty: an absent tree, every code is 0
    std::vector<uint16_t> values;
    uint32_t cache[3] = {};
};

class Decoder {
public:
    // Reads the header, the frame table and the trees of `size` bytes at
    // `bytes`, which must outlive the decoder. With `audioTrack` in 0..6
    // that track's samples are decoded with each frame (-1: none). Errors:
    // NotSmacker, BadHeader, BadTrees.
    Error Open(const uint8_t* bytes, size_t size, int audioTrack = 0);

    // The picture's size (its height doubled for interlaced or doubled films).
    int Width() const { return width_; }
    int Height() const { return height_ * (rowStep_ > 1 ? 2 : 1); }
    // Frames, not counting the ring frame.
    int FrameCount() const { return frameCount_; }
    bool HasRingFrame() const { return ring_; }
    double FrameSeconds() const { return frameSeconds_; }
    // Whether the file ends before its last frame (it plays up to the cut).
    bool CutShort() const { return cutShort_; }
    const Track& AudioTrack(int track) const { return tracks_[track]; }

    // Decodes the next frame (after the last, the ring frame when there is
    // one). Errors: End after the last, Truncated, BadFrame, BadVideo (the
    // picture is then as far as it was decoded); BadAudio leaves the frame
    // whole and only its samples empty.
    Error Next();
    // Back to before frame 0: the next Next decodes frame 0.
    void Rewind();

    // The number of the last decoded frame (-1 before the first).
    int Current() const { return current_; }
    // Width() x Height() palette indices.
    const uint8_t* Pixels() const { return display_.empty() ? picture_.data() : display_.data(); }
    // 256 entries of red, green, blue, 8 bits each.
    const uint8_t* Palette() const { return palette_; }
    bool PaletteChanged() const { return paletteChanged_; }
    // The chosen track's samples of the current frame, channels interleaved.
    const std::vector<int16_t>& Samples() const { return samples_; }

private:
    Error ReadHeader(const uint8_t* bytes, size_t size, int audioTrack);
    void DecodePalette(const uint8_t* chunk, size_t size, uint8_t* palette) const;
    Error DecodeVideo(const uint8_t* bits, size_t size, uint8_t* picture);
    void Unfold();

    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    bool version4_ = false;
    int width_ = 0, height_ = 0, rowStep_ = 1;
    bool interlaced_ = false;
    int frameCount_ = 0;
    bool ring_ = false;
    double frameSeconds_ = 0.1;
    Track tracks_[kTracks];
    int audioTrack_ = -1;
    std::vector<uint32_t> frameSizes_;
    std::vector<uint8_t> frameTypes_;
    size_t firstFrame_ = 0;
    bool cutShort_ = false;
    BigTree mmap_, mclr_, full_, type_;

    int current_ = -1;
    size_t nextAt_ = 0;            // where the next frame starts
    std::vector<uint8_t> picture_; // width x height as coded
    std::vector<uint8_t> work_;    // the frame being decoded
    std::vector<uint8_t> display_; // interlaced or doubled: the rows spread out
    uint8_t palette_[768] = {};
    bool paletteChanged_ = false;
    std::vector<int16_t> samples_;
};

} // namespace platform::smacker
