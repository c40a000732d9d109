// What a walk leaves behind, read back: whole files, captured frames, the
// trace's frames, and the little-endian fields of the career files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

// The trace's frame of the input table's `state` event at `pass` (its
// " pass <pass>" line, traced after that frame's drawing); -1 when none.
inline long FrameOfState(const std::string& trace, long pass)
{
    const std::string mark = " pass " + std::to_string(pass);
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > mark.size() && line.compare(line.size() - mark.size(), mark.size(), mark) == 0)
            return std::stol(line);
    return -1;
}

// The pass of the trace's first line that holds the text; -1 when none does.
inline long FirstPassWith(const std::string& trace, const std::string& text)
{
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos)
            return std::atol(line.c_str());
    return -1;
}
