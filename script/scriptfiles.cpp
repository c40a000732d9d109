// Script files and the script name store. See scriptfiles.h.
#include "script/scriptfiles.h"

#include "platform/files.h"
#include "system/errors.h"
#include "system/res/slab.h"

#include <cstring>
#include <string_view>

ScriptNameStore gScriptNames;

namespace {

struct ExtensionFolder {
    const char* extension;
    const char* folder;
};

// A bare name is matched by its last three characters, compared exactly and in table order:
// "m1.scr" becomes zqk\resource\scripts\missions\m1.scr.
constexpr ExtensionFolder kExtensionFolders[] = {
    {"shp", "zqk\\resource\\scripts\\ships"},
    {"ord", "zqk\\resource\\scripts\\orders"},
    {"gui", "zqk\\resource\\scripts\\gui"},
    {"scr", "zqk\\resource\\scripts\\missions"},
    {"lwo", "zqk\\resource\\shapes"},
    {"box", "zqk\\resource\\scripts\\bounds"},
    {"htm", "zqk\\resource\\text\\docs"},
};

// These start at 1 and 0, so a roll-back before any mark keeps only the empty name, just as
// ResetScriptNameStore leaves the store.
uint32_t gNameStoreMark = 1;
std::size_t gBeyondMark = 0; // names beside the store kept at the mark

// A name already recorded is used again rather than recorded twice, so
// compiling the same files over and over never fills the store. One that
// does not fit in the store goes beside it.
uint32_t RecordScriptName(std::string_view path)
{
    // Walks the zero-terminated names from offset 1, each step skipping one name and its zero; a
    // repeated path gets its first offset back.
    for (uint32_t at = 1; at < gScriptNames.cursor;) {
        std::string_view stored(gScriptNames.bytes + at);
        if (stored == path)
            return at;
        at += static_cast<uint32_t>(stored.size()) + 1;
    }
    std::deque<std::string>& beyond = gScriptNames.beyond;
    for (std::size_t i = 0; i < beyond.size(); ++i)
        if (beyond[i] == path)
            return kScriptNameStoreSize + static_cast<uint32_t>(i);
    // One byte beyond the terminator is kept spare: with the cursor at 1990 and 10 bytes free, an
    // 8-character path is stored at 1990, while a 9-character one goes beside the store as offset
    // 2000 plus its index.
    if (path.size() + 1 >= kScriptNameStoreSize - gScriptNames.cursor) {
        beyond.emplace_back(path);
        return kScriptNameStoreSize + static_cast<uint32_t>(beyond.size() - 1);
    }
    uint32_t at = gScriptNames.cursor;
    std::memcpy(gScriptNames.bytes + at, path.data(), path.size());
    gScriptNames.bytes[at + path.size()] = 0;
    gScriptNames.cursor += static_cast<uint32_t>(path.size()) + 1;
    return at;
}

} // namespace

const char* ScriptNameAt(uint32_t offset)
{
    // Any offset below the cursor reads as the text that starts there.
    if (offset < gScriptNames.cursor)
        return gScriptNames.bytes + offset;
    // Offsets from kScriptNameStoreSize upward index the names beside the store; anything else,
    // including one dropped by a roll-back, reads as the empty name.
    if (offset >= kScriptNameStoreSize && offset - kScriptNameStoreSize < gScriptNames.beyond.size())
        return gScriptNames.beyond[offset - kScriptNameStoreSize].c_str();
    return "";
}

std::string ScriptFilePath(const char* name)
{
    std::string_view view(name);
    // A second character ':' counts as a drive, as in "c:\...", and such a path keeps its own
    // folder.
    bool qualified = view.starts_with("zqk\\") || (view.size() >= 2 && view[1] == ':');
    // Names shorter than three characters, or whose ending is not in the table, come back
    // unchanged.
    if (!qualified && view.size() >= 3) {
        std::string_view extension = view.substr(view.size() - 3);
        for (const ExtensionFolder& row : kExtensionFolders)
            if (extension == row.extension)
                return std::string(row.folder) + "\\" + name;
    }
    return std::string(name);
}

namespace {

constexpr const char* kTooLarge = "larger than the size allowed";

// Opens the script at `path` as OpenScriptFile does; null and why when it
// cannot be compiled (an empty one opens).
std::FILE* OpenScriptPath(const std::string& path, uint32_t* bytes, const char** reason)
{
    *bytes = 0;
    // SlabOpen reports the size through bytes; on failure the reason is taken from the platform.
    std::FILE* file = SlabOpen("scripts", path.c_str(), bytes);
    if (!file) {
        *reason = platform::DataFileFailure();
        return nullptr;
    }
    // A file over the limit is closed here, so the caller never gets a handle it would have to
    // release.
    if (*bytes > kScriptFileMaxBytes) {
        std::fclose(file);
        *reason = kTooLarge;
        return nullptr;
    }
    *reason = nullptr;
    return file;
}

} // namespace

std::FILE* OpenScriptFile(const char* name, long* size)
{
    std::string path = ScriptFilePath(name);
    // The name is recorded before opening, so the current file name is the path tried even when
    // the open fails.
    gScriptNames.current = RecordScriptName(path);
    uint32_t bytes = 0;
    const char* reason = nullptr;
    std::FILE* file = OpenScriptPath(path, &bytes, &reason);
    // A missing file stays quiet; any other failure is reported, and so is an empty file, which is
    // still returned open with size 0.
    if (!file && std::strcmp(reason, platform::kDataFileNotFound) != 0)
        ReportDataFileFailure(path.c_str(), reason);
    else if (file && bytes == 0)
        ReportDataFileFailure(path.c_str(), "empty");
    *size = file ? static_cast<long>(bytes) : 0;
    return file;
}

const char* ScriptFileFailure(const char* name)
{
    uint32_t bytes = 0;
    const char* reason = nullptr;
    // Opens and closes without touching the name store or the current name, so any script can be
    // asked about at any time.
    std::FILE* file = OpenScriptPath(ScriptFilePath(name), &bytes, &reason);
    if (!file)
        return reason;
    std::fclose(file);
    return bytes == 0 ? "empty" : nullptr;
}

void ReportScriptIfNotFound(const char* name)
{
    // Nothing is opened again: the platform's last failure is read, so the result reflects
    // whichever file was tried last.
    if (std::strcmp(platform::DataFileFailure(), platform::kDataFileNotFound) == 0)
        ReportDataFileFailure(ScriptFilePath(name).c_str(), platform::kDataFileNotFound);
}

void ResetScriptNameStore()
{
    std::memset(gScriptNames.bytes, 0, sizeof gScriptNames.bytes);
    gScriptNames.cursor = 1; // offset 0 is the empty name
    gScriptNames.current = 0;
    gScriptNames.beyond.clear();
    gNameStoreMark = 1;
    gBeyondMark = 0;
}

void MarkScriptNameStore()
{
    gNameStoreMark = gScriptNames.cursor;
    // Both parts are saved: the store's cursor and how many names sit beside it.
    gBeyondMark = gScriptNames.beyond.size();
}

void RollBackScriptNameStore()
{
    // The last mission's names go with it.
    if (gNameStoreMark < sizeof gScriptNames.bytes)
        std::memset(gScriptNames.bytes + gNameStoreMark, 0, sizeof gScriptNames.bytes - gNameStoreMark);
    gScriptNames.cursor = gNameStoreMark;
    // The list beside the store is cut back only when it has grown since the mark.
    if (gScriptNames.beyond.size() > gBeyondMark)
        gScriptNames.beyond.resize(gBeyondMark);
    // A current name recorded after the mark now reads as empty, so current falls back to offset 0
    // rather than naming a dropped entry.
    if (*ScriptNameAt(gScriptNames.current) == 0)
        gScriptNames.current = 0;
}
