// What a walk leaves behind, read back: whole files, captured frames, and
// the little-endian fields of the career files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole file; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A captured frame's palette indices (a ".pgm" shot of the 640 x 480
// screen); empty when it was not written.
inline std::string FrameIndices(const std::filesystem::path& file)
{
    const std::string bytes = Slurp(file);
    const std::string header = "P5\n640 480\n255\n";
    return bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string();
}

// A little-endian int16 of a career file; -9999 past its end.
inline int16_t I16(const std::string& bytes, std::size_t at)
{
    return bytes.size() >= at + 2 ? static_cast<int16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : -9999;
}
