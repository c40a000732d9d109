// slabpack: packs a folder into a slab library, or lists a library.
//
//   slabpack OUT.slb FOLDER [PREFIX]   every file below FOLDER becomes an entry
//                                      named PREFIX + its path with '\'
//                                      separators (PREFIX defaults to "\", as
//                                      model and English text libraries use;
//                                      the French and German text libraries
//                                      use an empty prefix)
//   slabpack -l FILE.slb               lists the entries: offset, size, name
//
// Entries are packed in sorted name order so the same folder always gives the
// same bytes.
#include "platform/files.h"
#include "system/res/bytes.h"
#include "system/res/slab.h"
#include "tools/tool_usage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What keeps the bytes of a file from being read as a library: its header,
// its directory, or an entry that names no file or lies outside it; empty
// when the file reads as a library.
std::string LibraryDamage(const std::vector<uint8_t>& file)
{
    char text[160];
    if (file.size() < kSlabHeaderSize)
        return "is not a slab library: shorter than its 12-byte header";
    const uint64_t count = res::GetU32LE(&file[4]);
    const uint64_t directory = res::GetU32LE(&file[8]);
    if (count == 0 && file.size() > kSlabHeaderSize) {
        std::snprintf(text, sizeof text, "is not a slab library: it lists no entries but holds %zu bytes",
                      file.size());
        return text;
    }
    if (directory < kSlabHeaderSize || directory > file.size()) {
        std::snprintf(text, sizeof text, "is not a slab library: its directory at %llu lies %s its %zu bytes",
                      static_cast<unsigned long long>(directory), directory < kSlabHeaderSize ? "in the header of" : "past",
                      file.size());
        return text;
    }
    if (count > (file.size() - directory) / kSlabEntrySize)
        return "has a damaged directory: it runs past the end of the file";
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = &file[directory + i * kSlabEntrySize];
        const uint64_t offset = res::GetU32LE(e + 64), size = res::GetU32LE(e + 68);
        const bool named = e[0] != 0 && std::memchr(e, 0, kSlabNameSize) != nullptr;
        if (!named || offset < kSlabHeaderSize || offset + size > file.size()) {
            std::snprintf(text, sizeof text, "has a damaged directory: entry %llu %s",
                          static_cast<unsigned long long>(i + 1),
                          named ? "lies outside the file" : "has no name of up to 63 characters");
            return text;
        }
    }
    return {};
}

int List(const char* path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadWholeFile(path, file)) {
        std::fprintf(stderr, "slabpack: cannot read %s: %s\n", path, platform::DataFileFailure());
        return 1;
    }
    if (const std::string damage = LibraryDamage(file); !damage.empty()) {
        std::fprintf(stderr, "slabpack: %s %s\n", path, damage.c_str());
        return 1;
    }
    const uint64_t count = res::GetU32LE(&file[4]);
    const uint64_t directory = res::GetU32LE(&file[8]);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = &file[directory + i * kSlabEntrySize];
        std::printf("%10u %10u %s\n", res::GetU32LE(e + 64), res::GetU32LE(e + 68), reinterpret_cast<const char*>(e));
    }
    return 0;
}

int Pack(const char* out, const char* folder, const char* prefix)
{
    std::vector<SlabPackItem> items;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = prefix + fs::relative(entry.path(), folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        SlabPackItem item{name, {}};
        if (!platform::ReadWholeFile(entry.path().c_str(), item.data)) {
            std::fprintf(stderr, "slabpack: cannot read %s\n", entry.path().c_str());
            return 1;
        }
        items.push_back(std::move(item));
    }
    if (error) {
        std::fprintf(stderr, "slabpack: cannot read %s\n", folder);
        return 1;
    }
    std::sort(items.begin(), items.end(), [](const SlabPackItem& a, const SlabPackItem& b) { return a.name < b.name; });
    std::vector<uint8_t> bytes;
    if (!SlabBuild(items, bytes)) {
        std::fprintf(stderr, "slabpack: a name is longer than %zu characters, or the library passes 4 GiB\n",
                     kSlabNameSize - 1);
        return 1;
    }
    if (!platform::WriteFileAtomically(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "slabpack: cannot write %s\n", out);
        return 1;
    }
    std::printf("slabpack: %zu entries, %zu bytes\n", items.size(), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: slabpack OUT.slb FOLDER [PREFIX]\n"
                                   "       slabpack -l FILE.slb\n";
    if (tools::AsksForHelp(argc, argv))
        tools::ExitWithUsage(kUsage, true);
    if (argc == 3 && std::strcmp(argv[1], "-l") == 0)
        return List(argv[2]);
    // A prefix may begin with anything; the library and the folder are names.
    if ((argc == 3 || argc == 4) && !tools::LooksLikeOption(argv[1]) && !tools::LooksLikeOption(argv[2]))
        return Pack(argv[1], argv[2], argc == 4 ? argv[3] : "\\");
    tools::ExitWithUsage(kUsage, false);
}
