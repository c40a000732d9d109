// Fuzz target: Smacker (and AVI) input through the film path: open, copy
// every frame into a screen-sized buffer centred as the player does (the
// film may be larger), take palettes into a remap, go back to a frame, and
// play to the end; then the Smacker decoder on its own, through every
// frame, the ring frame and a rewind, reading every pixel and sample it
// hands out. Nothing may read or write outside its buffers, and every
// failure is one of the decoder's named errors.
#include "platform/film.h"
#include "platform/smacker.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void PlayThroughTheFilmLayer(const uint8_t* data, size_t size)
{
    platform::Film* film = platform::FilmOpenBytes(std::vector<uint8_t>(data, data + size), platform::FilmSound::On);
    if (!film)
        return;
    constexpr int kWidth = 640, kHeight = 480;
    std::vector<uint8_t> screen(kWidth * kHeight);
    std::vector<uint16_t> window(160 * 120);
    const int x = (kWidth - platform::FilmWidth(film)) / 2, y = (kHeight - platform::FilmHeight(film)) / 2;
    platform::PaletteColour game[256] = {};
    for (int frames = 0; frames < 64; ++frames) {
        if (platform::FilmPaletteChanged(film))
            platform::FilmSetRemap(film, game, 10, 245);
        platform::FilmCopyFrame(film, screen.data(), kWidth, kHeight, kWidth, x, y, frames % 2 == 1);
        if (frames == 1)
            platform::FilmCopyFrame565(film, window.data(), 160, 120, 320);
        if (frames == 2)
            platform::FilmGoTo(film, 1);
        else if (!platform::FilmNext(film))
            break;
    }
    platform::FilmClose(film);
}

// Sums every byte handed out, so that a read past a buffer is a read.
unsigned Touch(const platform::smacker::Decoder& d)
{
    unsigned sum = 0;
    const size_t pixels = static_cast<size_t>(d.Width()) * static_cast<size_t>(d.Height());
    for (size_t i = 0; i < pixels; ++i)
        sum += d.Pixels()[i];
    for (int i = 0; i < 768; ++i)
        sum += d.Palette()[i];
    for (int16_t s : d.Samples())
        sum += static_cast<uint16_t>(s);
    return sum;
}

void DecodeDirectly(const uint8_t* data, size_t size)
{
    using platform::smacker::Error;
    platform::smacker::Decoder d;
    const Error open = d.Open(data, size, 0);
    if (open != Error::None) {
        if (open != Error::NotSmacker && open != Error::BadHeader && open != Error::BadTrees)
            std::abort(); // opening fails only for these
        return;
    }
    volatile unsigned sink = 0;
    for (int frames = 0; frames < 64; ++frames) {
        const Error e = d.Next();
        if (e != Error::None && e != Error::BadAudio)
            break;
        sink = sink + Touch(d);
    }
    d.Rewind();
    if (d.Next() == Error::None)
        sink = sink + Touch(d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayThroughTheFilmLayer(data, size);
    DecodeDirectly(data, size);
    return 0;
}
