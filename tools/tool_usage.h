// What the command lines of the tools share: "--help" (or "-h") anywhere
// prints the tool's usage on standard output and ends it with 0, before it
// reads or writes anything; a command line the tool cannot take prints the
// usage on standard error and ends it with 2. A failure of the work itself
// (an input that cannot be read or is not what it should be, an output that
// cannot be written) is the tool's own message and exit code 1.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {

inline bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// An argument that reads as an option ("-x", "--x"), where the tool expects
// a file or folder: taken as a name, it would make a file called "--x".
inline bool LooksLikeOption(const char* argument) { return argument[0] == '-' && argument[1] != 0; }

// Prints `usage` (its lines, each ending with a line end) and ends the
// program: with 0 on standard output when help was asked for, with 2 on
// standard error when the command line is wrong.
[[noreturn]] inline void ExitWithUsage(const char* usage, bool asked)
{
    std::fputs(usage, asked ? stdout : stderr);
    std::exit(asked ? 0 : 2);
}

// The start of every tool's main: help when asked for; a wrong command line
// when the argument count lies outside [least, most] or an argument that is
// not one of the tool's options (`options`, null-terminated) reads as one.
inline void CheckCommandLine(int argc, char** argv, int least, int most, const char* usage,
                             const char* const* options = nullptr)
{
    if (AsksForHelp(argc, argv))
        ExitWithUsage(usage, true);
    const int count = argc - 1;
    if (count < least || count > most)
        ExitWithUsage(usage, false);
    for (int i = 1; i < argc; ++i) {
        if (!LooksLikeOption(argv[i]))
            continue;
        bool known = false;
        for (const char* const* o = options; o && *o; ++o)
            known = known || std::strcmp(argv[i], *o) == 0;
        if (!known)
            ExitWithUsage(usage, false);
    }
}

} // namespace tools
