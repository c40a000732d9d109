// Films: Smacker through our own decoder, AVI through FFmpeg. See film.h.
#include "platform/film.h"

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/host.h"

#include "platform/ffmpeg.h"
#include "platform/smacker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Films larger than this are refused: nothing the game shows comes near it,
// and a hostile header cannot make the decoder allocate without bound.
constexpr int kMaxFilmSide = 4096;
// The most a film's file may hold, 1 << 30 = 1073741824 bytes; FilmOpen hands it to ReadWholeFile,
// which refuses a larger file instead of reading it.
constexpr size_t kMaxFilmBytes = size_t{1} << 30;
// Size of the buffer FFmpeg's I/O context reads through, so ReadBytes is asked for at most this
// many bytes a call.
constexpr int kIoBufferBytes = 32768;
constexpr double kStreamSeconds = 2.0; // audio queued ahead at most

// When set, film timing reads this clock instead of the performance counter; SetFilmClock installs
// it, null restores real time.
FilmClock gClock = nullptr;

// A frame falls due this much before its time: a frame due on the very
// pass a fixed clock reaches is due on it, whatever the rounding of the
// clock's seconds so far in the run, so a film takes as many passes in a
// run's first mission as in a later one.
constexpr double kDueSlack = 1e-6;

// Seconds as a double, from the installed clock or from the performance counter divided by its
// frequency; callers compare these values to due times taken from the same function.
double Now()
{
    if (gClock)
        return gClock();
    return static_cast<double>(PerformanceCounter()) / static_cast<double>(PerformanceFrequency());
}

// FFmpeg's table; only called for films FFmpeg decodes, once Ffmpeg() has
// loaded it (FilmOpenBytes checks before opening one).
const FfmpegLibrary& Av()
{
    return *Ffmpeg();
}

void QuietLog()
{
    // The flag makes the log level be set once, at the first FFmpeg film opened; later films skip
    // the call.
    static bool done = false;
    if (!done) {
        Av().av_log_set_level(AV_LOG_QUIET);
        done = true;
    }
}

} // namespace

// One open film. `smacker` picks one of two decoding paths: the Smacker decoder over `bytes`, or
// FFmpeg reading `bytes` through ReadBytes and SeekBytes. Both fill the shared frame state
// (pixels, pitch, palette, current) that the copy functions read, and dueAt with timedFrame pace
// playback.
struct Film {
    // The whole file: the Smacker decoder is given a pointer into it and FFmpeg copies out of it,
    // so it must stay unchanged while the film is open.
    std::vector<uint8_t> bytes;
    bool cutShort = false; // its frames run past the end of its bytes
    FilmSound sound = FilmSound::Off;

    // A Smacker film: our decoder over `bytes`.
    bool smacker = false;
    smacker::Decoder decoder;

    // Any other film: FFmpeg reading `bytes` from `position`.
    size_t position = 0;
    // The custom I/O context over `bytes`; its buffer comes from av_malloc and CloseDecoding frees
    // it before the context.
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    // One packet reused for every av_read_frame, unreferenced after each.
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr; // the current video frame
    AVFrame* audioFrame = nullptr;
    bool flushed = false; // the decoder was told the input ended
    bool muted = false;   // decoding forward to a frame: no sound

    // The current frame's palette indices (null when it has none: FFmpeg's
    // frames in other pixel formats), `pitch` bytes a row.
    const uint8_t* pixels = nullptr;
    int pitch = 0;

    // `current` is the index of the frame decoded last, -1 before any; FilmNext stops once current
    // + 1 reaches frameCount.
    int width = 0, height = 0, frameCount = 1, current = -1;
    // Replaced at open by a value clamped to 0.001..1 seconds.
    double frameSeconds = 0.1;
    PaletteColour palette[256]{};
    bool paletteChanged = false;
    // Film palette index to game palette index, built by BuildRemap and used only while
    // `remapping` is true.
    uint8_t remap[256]{};
    bool remapping = false;

    // The stream voice, 0 until QueueSamples makes one; FilmClose releases it.
    AudioBuffer stream = 0;
    bool streamPlaying = false;
    // The Now() time at which the next frame falls due; timedFrame is the frame it was last set
    // for, -1 before any frame is shown.
    double dueAt = 0.0;
    int timedFrame = -1;

    // Kept across FilmCopyFrame565 calls and reused through sws_getCachedContext.
    SwsContext* scaler = nullptr;
};

namespace {

// FFmpeg's read callback: copies up to `size` bytes from `position` and advances it, returning
// AVERROR_EOF rather than 0 at the end. With 100 bytes, position 90 and size 32768, it copies 10
// and the next call gets EOF.
int ReadBytes(void* opaque, uint8_t* buffer, int size)
{
    Film& f = *static_cast<Film*>(opaque);
    const size_t left = f.bytes.size() - f.position;
    const size_t n = std::min(left, static_cast<size_t>(size));
    if (n == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, f.bytes.data() + f.position, n);
    f.position += n;
    return static_cast<int>(n);
}

// FFmpeg's seek callback. AVSEEK_FORCE is masked off; AVSEEK_SIZE answers the length without
// moving. A target outside 0..size returns -1 and leaves the position; exactly size is allowed,
// after which reads give EOF.
int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    Film& f = *static_cast<Film*>(opaque);
    const int64_t size = static_cast<int64_t>(f.bytes.size());
    int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(f.position) + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
    }
    if (target < 0 || target > size)
        return -1;
    f.position = static_cast<size_t>(target);
    return target;
}

bool IsSmacker(const std::vector<uint8_t>& b)
{
    return b.size() >= 4 && std::memcmp(b.data(), "SMK", 3) == 0 && (b[3] == '2' || b[3] == '4');
}

// The RIFF size in bytes 4 to 7 is not checked, only the two signatures.
bool IsAvi(const std::vector<uint8_t>& b)
{
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "AVI ", 4) == 0;
}

// For Smacker this only rewinds, so the next DecodeNext yields frame 0. For FFmpeg each free takes
// the pointer's address and nulls it, so a second call does nothing; OpenFfmpegDecoding resets
// current.
void CloseDecoding(Film& f)
{
    f.pixels = nullptr;
    if (f.smacker) {
        f.decoder.Rewind();
        f.current = -1;
        return;
    }
    Av().avcodec_free_context(&f.video);
    Av().avcodec_free_context(&f.audio);
    Av().avformat_close_input(&f.format);
    if (f.io) {
        // The context's current buffer is freed, not the one handed in, since FFmpeg may have
        // replaced it.
        Av().av_freep(&f.io->buffer);
        Av().avio_context_free(&f.io);
    }
    Av().av_packet_free(&f.packet);
    Av().av_frame_free(&f.frame);
    Av().av_frame_free(&f.audioFrame);
    f.flushed = false;
}

// Finds a decoder for the stream's codec, copies the stream parameters into a new context and
// opens it; any failure frees the context and gives null.
AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = Av().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = Av().avcodec_alloc_context3(codec);
    if (!context || Av().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        Av().avcodec_open2(context, codec, nullptr) < 0) {
        Av().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Opens the AVI container and its decoders at the start of the bytes. Only
// the container the game plays is probed for, by its signature: no other
// demuxer ever sees a film's bytes.
bool OpenFfmpegDecoding(Film& f)
{
    // Naming the demuxer means avformat_open_input does no probing.
    const AVInputFormat* container = Av().av_find_input_format("avi");
    if (!container)
        return false;
    // Reading restarts at byte 0, which FilmGoTo relies on when it reopens a film.
    f.position = 0;
    auto* buffer = static_cast<uint8_t*>(Av().av_malloc(kIoBufferBytes));
    // No write callback: read-only. `&f` comes back as the opaque pointer to ReadBytes and
    // SeekBytes, so the Film must not move while decoding.
    f.io = buffer ? Av().avio_alloc_context(buffer, kIoBufferBytes, 0, &f, ReadBytes, nullptr, SeekBytes) : nullptr;
    if (!f.io) {
        // No context owns the buffer yet, so it is freed here.
        Av().av_free(buffer);
        return false;
    }
    f.format = Av().avformat_alloc_context();
    // After this point a failure leaves the partly built objects in f, for CloseDecoding to free.
    if (!f.format)
        return false;
    f.format->pb = f.io;
    if (Av().avformat_open_input(&f.format, nullptr, container, nullptr) < 0)
        return false; // the context is freed by the failed open
    f.videoIndex = Av().av_find_best_stream(f.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (f.videoIndex < 0)
        return false;
    const AVStream* vs = f.format->streams[f.videoIndex];
    // Sizes outside 1..4096 are refused before a decoder can allocate frames for them.
    if (vs->codecpar->width <= 0 || vs->codecpar->height <= 0 || vs->codecpar->width > kMaxFilmSide ||
        vs->codecpar->height > kMaxFilmSide)
        return false;
    f.video = OpenDecoder(vs);
    if (!f.video)
        return false;
    f.audioIndex = Av().av_find_best_stream(f.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The audio decoder opens only with sound on; if it fails to open, audio stays null and the
    // film plays silent.
    if (f.audioIndex >= 0 && f.sound == FilmSound::On)
        f.audio = OpenDecoder(f.format->streams[f.audioIndex]);
    // Every other stream is discarded so av_read_frame skips its packets; the audio stream is kept
    // only when its decoder opened.
    for (unsigned i = 0; i < f.format->nb_streams; ++i)
        if (static_cast<int>(i) != f.videoIndex && !(f.audio && static_cast<int>(i) == f.audioIndex))
            f.format->streams[i]->discard = AVDISCARD_ALL;
    f.packet = Av().av_packet_alloc();
    f.frame = Av().av_frame_alloc();
    f.audioFrame = Av().av_frame_alloc();
    if (!f.packet || !f.frame || !f.audioFrame)
        return false;
    f.width = vs->codecpar->width;
    f.height = vs->codecpar->height;
    // nb_frames, else the duration in time-base units taken as frames, clamped to 1..16777215.
    const int64_t frames = vs->nb_frames > 0 ? vs->nb_frames : vs->duration;
    f.frameCount = static_cast<int>(std::clamp<int64_t>(frames, 1, 0xFFFFFF));
    double seconds = 0.0;
    // Seconds a frame: the reciprocal of the average rate (15/1 gives 0.0667), else one time-base
    // tick (1/10 gives 0.1), else 0.1, then clamped.
    if (vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0)
        seconds = 1.0 / av_q2d(vs->avg_frame_rate);
    else if (vs->time_base.num > 0 && vs->time_base.den > 0)
        seconds = av_q2d(vs->time_base);
    f.frameSeconds = std::clamp(seconds > 0.0 ? seconds : 0.1, 0.001, 1.0);
    f.current = -1;
    return true;
}

// One sample as signed 16 bits. Planar formats keep each channel in its own plane; packed ones
// interleave at index * channels + channel. U8 is centred and scaled: 255 gives 32512, 0 gives
// -32768. Other formats give 0.
int16_t Sample16(const AVFrame* a, int channel, int index)
{
    const bool planar = Av().av_sample_fmt_is_planar(static_cast<AVSampleFormat>(a->format));
    const int channels = a->ch_layout.nb_channels;
    const int at = planar ? index : index * channels + channel;
    const uint8_t* plane = a->extended_data[planar ? channel : 0];
    switch (Av().av_get_packed_sample_fmt(static_cast<AVSampleFormat>(a->format))) {
    case AV_SAMPLE_FMT_U8: return static_cast<int16_t>((plane[at] - 128) * 256);
    case AV_SAMPLE_FMT_S16: {
        int16_t s;
        // memcpy reads the two bytes whatever their alignment.
        std::memcpy(&s, plane + 2 * at, 2);
        return s;
    }
    default: return 0;
    }
}

// Queues 16-bit samples (`channels` of 1 or 2 interleaved) on the film's
// stream voice, made at the first sound.
void QueueSamples(Film& f, uint32_t rate, int channels, const std::vector<int16_t>& samples)
{
    // Silently drops muted, empty, zero-rate and over-stereo input.
    if (f.muted || samples.empty() || rate == 0 || channels < 1 || channels > 2)
        return;
    if (!f.stream) {
        if (!AudioIsOpen())
            return;
        const AudioFormat format{rate, static_cast<uint16_t>(channels), 16};
        // Room for two seconds: 22050 Hz stereo gives 2.0 * 22050 * 2 * 2 = 176400 bytes. The
        // voice's format is fixed by the first samples queued.
        const auto capacity = static_cast<uint32_t>(kStreamSeconds * rate * format.channels * 2);
        f.stream = AudioCreateStream(format, capacity);
        if (!f.stream)
            return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    // Written low byte first whatever the host's byte order.
    for (const int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    AudioStreamWrite(f.stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Queues a decoded audio frame (its first two channels).
void QueueAudio(Film& f, const AVFrame* a)
{
    // A six-channel frame keeps channels 0 and 1.
    const int channels = std::min(a->ch_layout.nb_channels, 2);
    if (f.muted || channels < 1 || a->sample_rate <= 0)
        return;
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(a->nb_samples) * static_cast<size_t>(channels));
    for (int i = 0; i < a->nb_samples; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(Sample16(a, c, i));
    QueueSamples(f, static_cast<uint32_t>(a->sample_rate), channels, samples);
}

void DecodeAudioPacket(Film& f)
{
    if (Av().avcodec_send_packet(f.audio, f.packet) < 0)
        return; // a bad audio packet costs its sound only
    // Drains every frame the packet produced, unreferencing each so audioFrame can be reused.
    while (Av().avcodec_receive_frame(f.audio, f.audioFrame) == 0) {
        QueueAudio(f, f.audioFrame);
        Av().av_frame_unref(f.audioFrame);
    }
}

// Takes the palette and its change flag from a freshly decoded frame.
void TakePalette(Film& f)
{
    // Frame 0 always reports a palette change; later frames report one only when some entry
    // differs.
    f.paletteChanged = f.current == 0;
    if (f.frame->format != AV_PIX_FMT_PAL8 || !f.frame->data[1])
        return;
    const uint8_t* entries = f.frame->data[1];
    for (int i = 0; i < 256; ++i) {
        uint32_t argb;
        // FFmpeg keeps a PAL8 palette as 256 native-endian 32-bit ARGB words in data[1]: red is
        // bits 16 to 23, green 8 to 15, blue 0 to 7.
        std::memcpy(&argb, entries + 4 * i, 4);
        const PaletteColour c{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb), 0};
        if (std::memcmp(&c, &f.palette[i], sizeof c) != 0)
            f.paletteChanged = true;
        f.palette[i] = c;
    }
}

// Decodes the next Smacker frame: an error at the end or on damage (a
// frame whose sound alone is damaged still shows, silent: no error).
smacker::Error DecodeNextSmacker(Film& f)
{
    const smacker::Error error = f.decoder.Next();
    if (error != smacker::Error::None && error != smacker::Error::BadAudio)
        return error;
    f.current = f.decoder.Current();
    f.pixels = f.decoder.Pixels();
    // Smacker pixels are packed rows, so the pitch is the width.
    f.pitch = f.width;
    const uint8_t* entries = f.decoder.Palette();
    for (int i = 0; i < 256; ++i)
        f.palette[i] = PaletteColour{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
    f.paletteChanged = f.decoder.PaletteChanged();
    if (f.sound == FilmSound::On) {
        // Track 0, the track OpenSmacker asked for when sound is on.
        const smacker::Track& track = f.decoder.AudioTrack(0);
        QueueSamples(f, track.rate, track.channels, f.decoder.Samples());
    }
    return smacker::Error::None;
}

// Decodes packets until the next video frame; false at the end or on an
// error (the film is then at its end).
bool DecodeNextFfmpeg(Film& f)
{
    // Null after a reopen that failed, so the film stays at its end.
    if (!f.format)
        return false;
    // A separate frame keeps the shown one intact when no new frame arrives.
    AVFrame* next = Av().av_frame_alloc();
    if (!next)
        return false;
    bool got = false;
    for (;;) {
        const int r = Av().avcodec_receive_frame(f.video, next);
        if (r == 0) {
            got = true;
            break;
        }
        // EAGAIN means the decoder wants input; anything else (its end after the flush, or an
        // error) ends the loop.
        if (r != AVERROR(EAGAIN))
            break;
        if (Av().av_read_frame(f.format, f.packet) < 0) {
            // At the end of input a null packet is sent once so the decoder yields its delayed
            // frames; a second end stops.
            if (f.flushed)
                break;
            Av().avcodec_send_packet(f.video, nullptr);
            f.flushed = true;
            continue;
        }
        bool failed = false;
        // Audio packets are decoded as the demuxer interleaves them, so sound is queued alongside
        // the pictures.
        if (f.packet->stream_index == f.videoIndex)
            failed = Av().avcodec_send_packet(f.video, f.packet) < 0;
        else if (f.audio && f.packet->stream_index == f.audioIndex)
            DecodeAudioPacket(f);
        Av().av_packet_unref(f.packet);
        if (failed)
            break;
    }
    if (got && (next->width != f.width || next->height != f.height))
        got = false; // a frame that is not the film's size is damage
    if (got) {
        Av().av_frame_unref(f.frame);
        // `pixels` points into f.frame's buffer and stays valid until the next decode replaces it.
        Av().av_frame_move_ref(f.frame, next);
        ++f.current;
        TakePalette(f);
        const bool indexed = f.frame->format == AV_PIX_FMT_PAL8;
        // Non-indexed frames leave pixels null: FilmCopyFrame refuses them, FilmCopyFrame565
        // scales them.
        f.pixels = indexed ? f.frame->data[0] : nullptr;
        f.pitch = indexed ? f.frame->linesize[0] : 0;
    }
    Av().av_frame_free(&next);
    return got;
}

// For each film colour, picks the entry in first..last with the least squared RGB distance; only a
// strictly smaller distance replaces, so ties keep the lower index: (10,10,10) against (0,0,0) and
// (20,20,20), both 300, takes the first.
void BuildRemap(Film& f, const PaletteColour* palette, int first, int last)
{
    for (int i = 0; i < 256; ++i) {
        // The largest distance, 3 * 255 * 255 = 195075, is far below the starting value, so the
        // first candidate always wins.
        int best = first, bestDistance = INT32_MAX;
        for (int j = first; j <= last; ++j) {
            const int dr = f.palette[i].red - palette[j].red;
            const int dg = f.palette[i].green - palette[j].green;
            const int db = f.palette[i].blue - palette[j].blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        f.remap[i] = static_cast<uint8_t>(best);
    }
}

} // namespace

namespace {

// Why the last Smacker film failed to open, for FilmOpen's message.
smacker::Error gSmackerError = smacker::Error::None;

// Opens a Smacker film at its first frame.
bool OpenSmacker(Film& f)
{
    f.smacker = true;
    // The third argument is 0 with sound on, -1 otherwise.
    gSmackerError = f.decoder.Open(f.bytes.data(), f.bytes.size(), f.sound == FilmSound::On ? 0 : -1);
    if (gSmackerError != smacker::Error::None)
        return false;
    f.width = f.decoder.Width();
    f.height = f.decoder.Height();
    f.frameCount = f.decoder.FrameCount();
    f.frameSeconds = std::clamp(f.decoder.FrameSeconds(), 0.001, 1.0);
    f.cutShort = f.decoder.CutShort();
    // The first frame is decoded at open, so an opened film has current 0 and pixels.
    gSmackerError = DecodeNextSmacker(f);
    return gSmackerError == smacker::Error::None;
}

// Opens an AVI film through FFmpeg (loaded now, if it was not) at its
// first frame.
bool OpenFfmpeg(Film& f)
{
    // A file that is neither Smacker nor AVI is refused before FFmpeg is loaded.
    if (!IsAvi(f.bytes) || !Ffmpeg())
        return false;
    QuietLog();
    return OpenFfmpegDecoding(f) && DecodeNextFfmpeg(f);
}

bool DecodeNext(Film& f)
{
    return f.smacker ? DecodeNextSmacker(f) == smacker::Error::None : DecodeNextFfmpeg(f);
}

} // namespace

Film* FilmOpenBytes(std::vector<uint8_t> bytes, FilmSound sound)
{
    // On failure FilmClose frees it; on success the caller owns it and must pass it to FilmClose.
    auto* f = new Film;
    f->bytes = std::move(bytes);
    f->sound = sound;
    if (!(IsSmacker(f->bytes) ? OpenSmacker(*f) : OpenFfmpeg(*f))) {
        FilmClose(f);
        return nullptr;
    }
    return f;
}

Film* FilmOpen(const char* path, FilmSound sound)
{
    std::vector<uint8_t> bytes;
    // A null path, an unreadable file or one over 1 GiB gives null with no message.
    if (!path || !ReadWholeFile(path, bytes, kMaxFilmBytes))
        return nullptr;
    // Tested before the bytes are moved away.
    const bool smackerFile = IsSmacker(bytes);
    Film* film = FilmOpenBytes(std::move(bytes), sound);
    // Only Smacker failures are reported, with gSmackerError's reason.
    if (!film && smackerFile)
        std::fprintf(stderr, "Kelvandrist: film %s: %s\n", path, smacker::ErrorName(gSmackerError));
    return film;
}

void FilmClose(Film* film)
{
    if (!film)
        return;
    if (film->stream)
        AudioRelease(film->stream);
    CloseDecoding(*film);
    if (film->scaler)
        Av().sws_freeContext(film->scaler);
    delete film;
}

// These accessors do not check for null.
int FilmWidth(const Film* film) { return film->width; }
int FilmHeight(const Film* film) { return film->height; }
int FilmFrameCount(const Film* film) { return film->frameCount; }
bool FilmCutShort(const Film* film) { return film->cutShort; }
int FilmCurrentFrame(const Film* film) { return film->current; }
double FilmFrameSeconds(const Film* film) { return film->frameSeconds; }
const PaletteColour* FilmPalette(const Film* film) { return film->palette; }
bool FilmPaletteChanged(const Film* film) { return film->paletteChanged; }

// Copies the current frame's indices into dest at (x, y), clipped to both sizes; with skipZero,
// index 0 leaves dest untouched. The first copy of a frame also sets when the next falls due.
bool FilmCopyFrame(Film* f, uint8_t* dest, int destWidth, int destHeight, int pitch, int x, int y, bool skipZero)
{
    if (f->current < 0 || !f->pixels)
        return false;
    if (f->timedFrame != f->current) {
        // This frame is shown now: the next one is due a frame's time after
        // this one was (or after now, when the player fell behind).
        const double now = Now();
        // With frameSeconds 0.1 and dueAt 5.0: now 5.02 gives 5.1; now 5.3 (behind) gives 5.4, so
        // the film does not race to catch up.
        f->dueAt = (f->timedFrame >= 0 && f->dueAt + f->frameSeconds > now) ? f->dueAt + f->frameSeconds
                                                                            : now + f->frameSeconds;
        f->timedFrame = f->current;
        // Sound starts with the first frame shown.
        if (f->stream && !f->streamPlaying)
            f->streamPlaying = AudioPlay(f->stream, false);
    }
    // A 320-wide film at x = -10 into a 640-wide dest: x0 = 10, x1 = 320, so film columns 10 to
    // 319 land in dest columns 0 to 309.
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int x1 = std::min(f->width, destWidth - x), y1 = std::min(f->height, destHeight - y);
    for (int row = y0; row < y1; ++row) {
        const uint8_t* from = f->pixels + static_cast<ptrdiff_t>(row) * f->pitch;
        uint8_t* to = dest + static_cast<ptrdiff_t>(row + y) * pitch + x;
        for (int col = x0; col < x1; ++col) {
            const uint8_t p = from[col];
            if (skipZero && p == 0)
                continue;
            to[col] = f->remapping ? f->remap[p] : p;
        }
    }
    return true;
}

namespace {

// A Smacker frame scaled to 5-6-5 pixels, each taking the nearest film pixel.
void CopyIndexed565(const Film& f, uint16_t* dest, int width, int height, int pitch)
{
    // RGB to 5-6-5: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
    uint16_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteColour& c = f.palette[i];
        colours[i] = static_cast<uint16_t>((c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3);
    }
    for (int y = 0; y < height; ++y) {
        // Nearest row: a 240-row film into 480 rows maps dest row 301 to film row 150; 64-bit
        // products cannot overflow.
        const uint8_t* from = f.pixels + static_cast<ptrdiff_t>(static_cast<int64_t>(y) * f.height / height) * f.pitch;
        auto* to = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dest) + static_cast<ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x)
            to[x] = colours[from[static_cast<int64_t>(x) * f.width / width]];
    }
}

} // namespace

bool FilmCopyFrame565(Film* f, uint16_t* dest, int width, int height, int pitch)
{
    if (f->current < 0 || width <= 0 || height <= 0)
        return false;
    // Here the next frame is always timed from now, and the sound voice is not started.
    if (f->timedFrame != f->current) {
        f->dueAt = Now() + f->frameSeconds;
        f->timedFrame = f->current;
    }
    if (f->smacker) {
        CopyIndexed565(*f, dest, width, height, pitch);
        return true;
    }
    // The cached scaler is reused while sizes and formats match, else replaced.
    f->scaler = Av().sws_getCachedContext(f->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->frame->format),
                                          width, height, AV_PIX_FMT_RGB565LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!f->scaler)
        return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(dest), nullptr, nullptr, nullptr};
    const int pitches[4] = {pitch, 0, 0, 0};
    // sws_scale returns the rows written; only all of them count as success.
    return Av().sws_scale(f->scaler, f->frame->data, f->frame->linesize, 0, f->height, planes, pitches) == height;
}

bool FilmNext(Film* film)
{
    // The declared frame count ends the film even when more data follows; a failed decode also
    // gives false.
    if (film->current + 1 >= film->frameCount)
        return false;
    return DecodeNext(*film);
}

bool FilmWaiting(const Film* film)
{
    // False before any frame is shown. With dueAt 2.0 and Now 1.9999995, adding kDueSlack gives
    // 2.0000005, so the frame is due.
    return film->timedFrame >= 0 && Now() + kDueSlack < film->dueAt;
}

// Forward, decodes up to the frame; backward, rewinds (Smacker) or reopens FFmpeg and decodes from
// frame 0, so going from 10 to 3 decodes 0 to 3. Muting keeps skipped frames from queuing sound.
bool FilmGoTo(Film* f, int frame)
{
    if (frame < 0 || frame >= f->frameCount)
        return false;
    if (frame == f->current)
        return true;
    if (frame < f->current) {
        CloseDecoding(*f);
        if (!f->smacker && !OpenFfmpegDecoding(*f))
            return false;
    }
    f->muted = true;
    bool ok = true;
    while (ok && f->current < frame)
        ok = DecodeNext(*f);
    f->muted = false;
    f->paletteChanged = true; // the palette may differ from the one last shown
    return ok;
}

void FilmSetRemap(Film* film, const PaletteColour* palette, int first, int last)
{
    // A null palette or a range outside 0..255 or reversed turns remapping off; the old table is
    // then ignored.
    film->remapping = palette != nullptr && first >= 0 && last <= 255 && first <= last;
    if (film->remapping)
        BuildRemap(*film, palette, first, last);
}

void SetFilmClock(FilmClock clock)
{
    gClock = clock;
}

// Writes frames of RGB triples, width * height * 3 bytes each, as raw BGR24 AVI to
// "<target>.part", renamed over the target only when every step succeeded; otherwise the partial
// file is removed.
bool WriteAviFile(const char* path, int width, int height, int framesPerSecond,
                  const std::vector<std::vector<uint8_t>>& frames)
{
    if (!Ffmpeg())
        return false;
    std::string target;
    platform::ResolveDataPath(path, target);
    const std::string temporary = target + ".part";
    AVFormatContext* out = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = Av().av_frame_alloc();
    AVPacket* packet = Av().av_packet_alloc();
    // Each step runs only while every earlier one succeeded.
    bool ok = frame && packet && Av().avformat_alloc_output_context2(&out, nullptr, "avi", temporary.c_str()) >= 0;
    const AVCodec* codec = Av().avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* stream = ok && codec ? Av().avformat_new_stream(out, nullptr) : nullptr;
    ok = ok && stream && (encoder = Av().avcodec_alloc_context3(codec)) != nullptr;
    if (ok) {
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_BGR24;
        // A time base of 1/fps makes pts n frame n: at 15 fps frame 30 is at 2 seconds.
        encoder->time_base = AVRational{1, framesPerSecond};
        stream->time_base = encoder->time_base;
        ok = Av().avcodec_open2(encoder, codec, nullptr) >= 0 &&
             Av().avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
             Av().avio_open(&out->pb, temporary.c_str(), AVIO_FLAG_WRITE) >= 0 && Av().avformat_write_header(out, nullptr) >= 0;
    }
    frame->format = AV_PIX_FMT_BGR24;
    frame->width = width;
    frame->height = height;
    ok = ok && Av().av_frame_get_buffer(frame, 0) >= 0;
    auto drain = [&] {
        while (ok && Av().avcodec_receive_packet(encoder, packet) == 0) {
            Av().av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = Av().av_interleaved_write_frame(out, packet) >= 0;
        }
    };
    for (size_t n = 0; ok && n < frames.size(); ++n) {
        // One frame of the wrong size fails the whole write.
        if (frames[n].size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3 ||
            Av().av_frame_make_writable(frame) < 0) {
            ok = false;
            break;
        }
        for (int yy = 0; yy < height; ++yy)
            for (int xx = 0; xx < width; ++xx) {
                const uint8_t* rgb = &frames[n][(static_cast<size_t>(yy) * width + xx) * 3];
                // Rows advance by linesize, which may exceed width * 3.
                uint8_t* bgr = frame->data[0] + yy * frame->linesize[0] + xx * 3;
                bgr[0] = rgb[2];
                bgr[1] = rgb[1];
                bgr[2] = rgb[0];
            }
        frame->pts = static_cast<int64_t>(n);
        ok = Av().avcodec_send_frame(encoder, frame) >= 0;
        // Writes every packet the encoder has ready after each frame.
        drain();
    }
    if (ok) {
        // A null frame flushes the encoder before the trailer.
        Av().avcodec_send_frame(encoder, nullptr);
        drain();
        ok = Av().av_write_trailer(out) >= 0;
    }
    // pb is closed only when avio_open set it.
    if (out && out->pb)
        Av().avio_closep(&out->pb);
    Av().avformat_free_context(out);
    Av().avcodec_free_context(&encoder);
    Av().av_frame_free(&frame);
    Av().av_packet_free(&packet);
    if (ok)
        ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace platform
