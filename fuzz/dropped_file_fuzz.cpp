// Fuzz target: files dropped on the window. The first byte of the input
// chooses the dropped file's name (an object ".LWO", a film ".smk", a script
// ".Scr"), the rest is the file. Its host path (inside the data folder) is
// made a data path as a drop makes it, and the file goes to the reader a
// drop of that kind reaches: the shape loader through the resource manager,
// the film player (which looks in the film folder), the script tokeniser
// (a check aside after the stock definitions first, then, as a mission's
// start does, the stock definitions compiled and run and the script
// compiled after them). A script the check passes compiles for real.
// Whatever the file holds, the data path is the file's own and every reader
// gives up cleanly.
#include "framework/scene.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/hx_scene_fuzz.h"
#include "platform/files.h"
#include "script/interpreter.h"
#include "script/scriptbase.h"
#include "script/symbols.h"
#include "script/tokenise.h"
#include "system/film.h"
#include "system/res/resman.h"
#include "world/pools.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

enum class Reader {
    Shape,
    Film,
    Script
};
struct DropKind {
    const char* name;
    Reader reader;
};
constexpr DropKind kKinds[] = {
    {"dropped.LWO", Reader::Shape},
    {"dropped.smk", Reader::Film},
    {"zqk/resource/scripts/missions/dropped.Scr", Reader::Script},
};

// Stock definitions of our own: a variable, a label that a stock script
// stands at and a label that it calls, which a mission may define.
constexpr const char* kStockScript = "zqk\\resource\\scripts\\init\\stock.scr";
constexpr const char kStockText[] = "VAR kills\nSET kills 0\nEND\nDRONE_0:\nCALL HOOK\nEND\n";

bool Start()
{
    if (!HxFuzzCoreBegun() || !ResInit())
        return false;
    fuzz::StartScriptScratch({"zqk/resource/video", "zqk/resource/scripts/missions", "zqk/resource/scripts/init"});
    fuzz::WriteFile("zqk/resource/scripts/init/stock.scr", reinterpret_cast<const uint8_t*>(kStockText),
                    sizeof kStockText - 1);
    ResMark();
    return true;
}

// The stock definitions compiled and run, as a mission's start has them.
void RunStockScript()
{
    ScriptToken* start = TokeniseScript(kStockScript);
    if (!start)
        __builtin_trap();
    uint32_t position = static_cast<uint32_t>(start - gScriptBuffers.tokens);
    RunScript(&position, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size == 0 || HxSceneBegin() != HX_OK)
        return 0;
    const DropKind& kind = kKinds[data[0] % 3];
    fuzz::WriteFile(kind.name, data + 1, size - 1);
    fuzz::WriteFile(std::string("zqk/resource/video/") + "dropped.smk", data + 1, size - 1);
    // The data path is the file's own, in the game's spelling.
    std::string expected = kind.name;
    std::replace(expected.begin(), expected.end(), '/', '\\');
    const std::string path = platform::DataPathOfHostFile((fuzz::ScratchRoot() / kind.name).c_str());
    if (path != expected)
        __builtin_trap();
    try {
        switch (kind.reader) {
        case Reader::Shape:
            ResRegisterLoad(path.c_str(), ResType::LwoModel);
            break;
        case Reader::Film:
            PlayFilm(path.c_str());
            break;
        case Reader::Script:
            // A drop compiles the script aside first, and for real only when
            // that found no fault: then it compiles after the stock
            // definitions' run without fault too.
            if (CheckScriptCompiles(path.c_str(), kStockScript).empty()) {
                RunStockScript();
                try {
                    TokeniseScript(path.c_str());
                } catch (const fuzz::Stopped&) {
                    __builtin_trap();
                }
            }
            break;
        }
    } catch (const fuzz::Stopped&) {
    }
    StopFilm();
    ResetMissionScript();
    ResReleaseToMark();
    HxSceneEnd();
    ResetPools();
    return 0;
}
