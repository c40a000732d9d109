// script_dump: compiles scripts the way the game does and prints the token
// stream, the symbols the scripts made and the briefing index.
//
//   script_dump [-C data-folder] name...
//
// Names are looked up like the game's (a bare "m01.scr" is read from
// zqk\resource\scripts\missions), relative to the data folder (default: the
// current folder). A script fault prints the game's message and exits 1; so
// does a name that does not open, with the path it was looked for at and
// why, and nothing is printed of the scripts that did.
#include "script/scriptbase.h"
#include "script/scriptdump.h"
#include "script/scriptfiles.h"
#include "script/symbols.h"
#include "script/tokenise.h"
#include "system/errors.h"
#include "tools/tool_usage.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void PrintAndStop(const char* text, const char* title)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: script_dump [-C data-folder] name...\n"
                                   "  a name as a script names it (m01.scr, zqk\\resource\\scripts\\init\\init.scr),\n"
                                   "  looked up below the data folder (default: the current folder)\n";
    if (tools::AsksForHelp(argc, argv))
        tools::ExitWithUsage(kUsage, true);
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-C") == 0) {
        std::error_code error;
        std::filesystem::current_path(argv[2], error);
        if (error) {
            std::fprintf(stderr, "script_dump: cannot enter %s: %s\n", argv[2], error.message().c_str());
            return 1;
        }
        first = 3;
    }
    if (first >= argc)
        tools::ExitWithUsage(kUsage, false);
    for (int i = first; i < argc; ++i)
        if (tools::LooksLikeOption(argv[i]))
            tools::ExitWithUsage(kUsage, false);
    SetMessageBoxHook(PrintAndStop);
    InitializeScriptSystem();
    const uint32_t firstSymbol = MarkedSymbolCount();
    std::string dump;
    for (int i = first; i < argc; ++i) {
        ScriptToken* start = TokeniseScript(argv[i]);
        if (!start) {
            const char* why = ScriptFileFailure(argv[i]);
            std::fprintf(stderr,
                         "script_dump: cannot open %s: %s: %s (a name is looked up as the game looks it up, "
                         "below the data folder that -C gives)\n",
                         argv[i], ScriptFilePath(argv[i]).c_str(), why ? why : "unreadable");
            return 1;
        }
        const uint32_t position = static_cast<uint32_t>(start - gScriptBuffers.tokens);
        dump += std::string(argv[i]) + ":\n" + DumpScriptTokens(position, gScriptBuffers.tokenCursor);
    }
    std::printf("%ssymbols:\n%s%s", dump.c_str(), DumpScriptSymbols(firstSymbol).c_str(), DumpBriefingIndex().c_str());
    std::printf("used: %u of %u token pairs, %u of %u data bytes, %u of %u symbols\n", gScriptBuffers.tokenCursor,
                kTokenCapacity, gScriptBuffers.dataCursor, kDataCapacity, gSymbols.count, kSymbolCapacity);
    return 0;
}
