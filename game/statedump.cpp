// The state dump at a flight's first frame. See statedump.h.
#include "game/statedump.h"

#include "game/statehandles.h"
#include "screens/comstation.h"
#include "system/errors.h"
#include "ui/windows.h"
#include "world/universe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KV_STATE_DUMP_KNOWS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_STATE_DUMP_KNOWS_HEAP 1
#endif
#endif
#if defined(KV_STATE_DUMP_KNOWS_HEAP)
#include <sanitizer/asan_interface.h>
// The allocator's own question, which not every compiler's headers declare:
// whether the address is the start of a block in use.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

namespace {

namespace fs = std::filesystem;

bool gFlightStarted = false;
int gFlightsDumped = 0;

// Variables of at most this many bytes are written whole; larger ones as
// block hashes.
constexpr std::size_t kSmallDump = 64;
constexpr std::size_t kBlocks = 64;

// A loaded module: its file, where it was loaded and the ranges it fills.
struct Module {
    std::string path;
    std::string name; // the file's leaf
    uintptr_t base = 0;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges; // [begin, end)
    bool ours = false;
};

// A named object or routine of the game's own code.
struct Symbol {
    uintptr_t address = 0;
    std::size_t size = 0;
    std::string key;
    bool variable = false; // a variable of static storage that the dump writes
};

uint64_t Fnv(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ull)
{
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

int CollectModule(dl_phdr_info* info, std::size_t, void* data)
{
    auto& modules = *static_cast<std::vector<Module>*>(data);
    Module module;
    module.path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "";
    module.base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD)
            module.ranges.emplace_back(module.base + segment.p_vaddr, module.base + segment.p_vaddr + segment.p_memsz);
    }
    modules.push_back(std::move(module));
    return 0;
}

// The modules loaded now; the program (named by its own file) and those
// loaded from its folder are the game's own.
std::vector<Module> LoadedModules()
{
    std::vector<Module> modules;
    dl_iterate_phdr(CollectModule, &modules);
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = program.parent_path();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        Module& module = modules[i];
        if (i == 0 && module.path.empty()) {
            module.path = program.string();
            module.ours = true;
        } else if (!module.path.empty()) {
            module.ours = fs::weakly_canonical(fs::path(module.path), error).parent_path() == folder;
        }
        module.name = fs::path(module.path).filename().string();
    }
    return modules;
}

std::string Demangled(const char* name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && plain ? plain : name;
    std::free(plain);
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Objects the compiler and the start-up files make, which hold no state of
// the game's: the guards of local statics, coverage counters and sanitizer
// records, and the start-up files' own.
bool CompilerMade(std::string_view name)
{
    for (const std::string_view prefix : {"_ZGV", "__gcov", "__asan", "__odr_asan", "__ubsan", "__sancov", "__llvm",
                                          "completed.", "__cpu_", "__dso_handle", "__TMC_END__", "DW.ref.", "__FRAME_END__"})
        if (name.starts_with(prefix))
            return true;
    return name.starts_with('.');
}

bool Pread(int file, void* into, std::size_t size, uint64_t at)
{
    return ::pread(file, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

// The module's named objects and routines, from its symbol table.
void ReadSymbols(const Module& module, std::vector<Symbol>& symbols)
{
    const int file = ::open(module.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    ElfW(Ehdr) header{};
    std::vector<ElfW(Shdr)> sections;
    if (Pread(file, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_shentsize == sizeof(ElfW(Shdr))) {
        sections.resize(header.e_shnum);
        if (!Pread(file, sections.data(), sections.size() * sizeof(ElfW(Shdr)), header.e_shoff))
            sections.clear();
    }
    const auto readSection = [&](const ElfW(Shdr) & section) {
        std::string bytes(section.sh_size, '\0');
        if (!Pread(file, bytes.data(), bytes.size(), section.sh_offset))
            bytes.clear();
        return bytes;
    };
    std::string sectionNames;
    if (header.e_shstrndx < sections.size())
        sectionNames = readSection(sections[header.e_shstrndx]);
    const auto sectionName = [&](std::size_t index) -> std::string_view {
        const std::size_t at = sections[index].sh_name;
        return at < sectionNames.size() ? std::string_view(sectionNames.c_str() + at) : std::string_view();
    };
    for (const ElfW(Shdr) & table : sections) {
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size())
            continue;
        const std::string entries = readSection(table), names = readSection(sections[table.sh_link]);
        std::string sourceFile;
        for (std::size_t at = 0; at + sizeof(ElfW(Sym)) <= entries.size(); at += sizeof(ElfW(Sym))) {
            ElfW(Sym) entry;
            std::memcpy(&entry, entries.data() + at, sizeof entry);
            if (entry.st_name >= names.size())
                continue;
            const char* name = names.c_str() + entry.st_name;
            const int type = ELF64_ST_TYPE(entry.st_info);
            if (type == STT_FILE) {
                sourceFile = name;
                continue;
            }
            if ((type != STT_OBJECT && type != STT_FUNC) || entry.st_size == 0 || entry.st_shndx == SHN_UNDEF ||
                entry.st_shndx >= sections.size())
                continue;
            const ElfW(Shdr)& section = sections[entry.st_shndx];
            const std::string_view where = sectionName(entry.st_shndx);
            Symbol symbol;
            symbol.address = module.base + entry.st_value;
            symbol.size = entry.st_size;
            symbol.key = Demangled(name);
            if (ELF64_ST_BIND(entry.st_info) == STB_LOCAL)
                symbol.key = sourceFile + ":" + symbol.key;
            symbol.variable = type == STT_OBJECT && !(section.sh_flags & SHF_TLS) && (section.sh_flags & SHF_WRITE) &&
                              (where == ".data" || where == ".bss" ||
                               (where.starts_with(".data.") && !where.starts_with(".data.rel.ro")) ||
                               where.starts_with(".bss.")) &&
                              !CompilerMade(name);
            symbols.push_back(std::move(symbol));
        }
    }
    ::close(file);
}

// Writes words of memory as what they point at (see statedump.h).
class Describer {
public:
    Describer(const std::vector<Module>& modules, std::vector<Symbol> targets,
              std::map<uintptr_t, std::string> handles)
        : modules_(modules), targets_(std::move(targets)), handles_(std::move(handles))
    {
        std::sort(targets_.begin(), targets_.end(),
                  [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            unsigned long long begin = 0, end = 0;
            char permissions[5] = {};
            if (std::sscanf(line.c_str(), "%llx-%llx %4s", &begin, &end, permissions) == 3 && permissions[0] == 'r')
                readable_.emplace_back(begin, end);
        }
        std::sort(readable_.begin(), readable_.end());
    }

    // Hands `piece(offset, text, address)` each word that points somewhere
    // known or is a handle (the text of its target, `address` true) and
    // each run of other bytes between them (their bytes as they are).
    template <class Piece>
    void Visit(uintptr_t address, std::size_t size, int depth, Piece piece)
    {
        const auto* bytes = reinterpret_cast<const char*>(address);
        std::size_t plainFrom = 0;
        auto handle = handles_.lower_bound(address);
        for (std::size_t at = 0; at < size;) {
            while (handle != handles_.end() && handle->first < address + at)
                ++handle;
            if (handle != handles_.end() && handle->first == address + at && at + 4 <= size) {
                if (plainFrom < at)
                    piece(plainFrom, std::string_view(bytes + plainFrom, at - plainFrom), false);
                piece(at, std::string_view(handle->second), true);
                ++handle;
                at += 4;
                plainFrom = at;
                continue;
            }
            // A word that holds a handle in its other half is no address.
            if ((address + at) % 8 != 0 || at + 8 > size ||
                (handle != handles_.end() && handle->first < address + at + 8)) {
                ++at;
                continue;
            }
            uint64_t word = 0;
            std::memcpy(&word, bytes + at, 8);
            const std::string target = Target(word, depth);
            if (target.empty()) {
                at += 8;
                continue;
            }
            if (plainFrom < at)
                piece(plainFrom, std::string_view(bytes + plainFrom, at - plainFrom), false);
            piece(at, std::string_view(target), true);
            at += 8;
            plainFrom = at;
        }
        if (plainFrom < size)
            piece(plainFrom, std::string_view(bytes + plainFrom, size - plainFrom), false);
    }

private:
    bool Readable(uintptr_t address) const
    {
        auto it = std::upper_bound(readable_.begin(), readable_.end(), std::make_pair(address, ~uintptr_t{0}));
        return it != readable_.begin() && address < std::prev(it)->second;
    }

    // What the word points at, or empty when it is no address known.
    std::string Target(uint64_t word, int depth)
    {
        const auto address = static_cast<uintptr_t>(word);
        if (word < 0x10000 || !Readable(address))
            return {};
        auto it = std::upper_bound(targets_.begin(), targets_.end(), address,
                                   [](uintptr_t a, const Symbol& s) { return a < s.address; });
        if (it != targets_.begin() && address < std::prev(it)->address + std::prev(it)->size)
            return "&" + std::prev(it)->key + "+" + std::to_string(address - std::prev(it)->address);
        for (const Module& module : modules_)
            for (const auto& [begin, end] : module.ranges)
                if (address >= begin && address < end)
                    return "&" + module.name + "+" + Hex(address - module.base);
        return HeapTarget(address, depth);
    }

    std::string HeapTarget(uintptr_t address, int depth)
    {
#if defined(KV_STATE_DUMP_KNOWS_HEAP)
        char name[8];
        void* begin = nullptr;
        std::size_t size = 0;
        const char* kind = __asan_locate_address(reinterpret_cast<void*>(address), name, sizeof name, &begin, &size);
        if (!kind || std::strcmp(kind, "heap") != 0 || !begin)
            return "mapped";
        const auto start = reinterpret_cast<uintptr_t>(begin);
        // The sanitizer names the block nearest an address it does not
        // hold: only one inside a block is the block's.
        if (address < start || address >= start + std::max<std::size_t>(size, 1))
            return "mapped";
        // A block given back holds no value: the address is a stale one.
        if (!__sanitizer_get_ownership(begin))
            return "freed(" + std::to_string(size) + ")+" + std::to_string(address - start);
        std::string text = "heap(" + std::to_string(size) + ")+" + std::to_string(address - start);
        if (depth > 0)
            return text;
        auto known = blockHashes_.find(start);
        if (known == blockHashes_.end()) {
            uint64_t hash = Fnv({});
            Visit(start, size, depth + 1, [&](std::size_t, std::string_view text, bool) { hash = Fnv(text, hash); });
            known = blockHashes_.emplace(start, Hex(hash)).first;
        }
        return text + "=" + known->second;
#else
        (void)address;
        (void)depth;
        return "mapped";
#endif
    }

    const std::vector<Module>& modules_;
    std::vector<Symbol> targets_;
    // The handle words of the state by address, each with what it names.
    std::map<uintptr_t, std::string> handles_;
    std::vector<std::pair<uintptr_t, uintptr_t>> readable_;
    std::map<uintptr_t, std::string> blockHashes_;
};

// Appends the bytes from `address` as the dump writes them whole: each word
// that points somewhere known or is a handle as "{its target}", every other
// byte in hexadecimal.
void AppendWhole(Describer& describer, uintptr_t address, std::size_t size, std::string& text)
{
    describer.Visit(address, size, 0, [&](std::size_t, std::string_view piece, bool pointer) {
        if (pointer) {
            text += "{" + std::string(piece) + "}";
            return;
        }
        for (const char c : piece) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(c));
            text += hex;
        }
    });
}

// The variable's value as written in the dump.
std::string ValueText(Describer& describer, const Symbol& symbol)
{
    std::string text;
    const char* whole = std::getenv(kStateDumpWholeVariable);
    if (symbol.size <= kSmallDump || (whole && *whole && symbol.key.find(whole) != std::string::npos)) {
        AppendWhole(describer, symbol.address, symbol.size, text);
        return text;
    }
    // A run of plain bytes may span blocks: each block hashes its share.
    const std::size_t block = (symbol.size + kBlocks - 1) / kBlocks;
    std::vector<uint64_t> hashes((symbol.size + block - 1) / block, Fnv({}));
    describer.Visit(symbol.address, symbol.size, 0, [&](std::size_t offset, std::string_view piece, bool address) {
        if (address) {
            hashes[offset / block] = Fnv("{" + std::string(piece) + "}", hashes[offset / block]);
            return;
        }
        for (std::size_t at = 0; at < piece.size();) {
            const std::size_t inBlock = (offset + at) / block, end = std::min(piece.size(), (inBlock + 1) * block - offset);
            hashes[inBlock] = Fnv(piece.substr(at, end - at), hashes[inBlock]);
            at = end;
        }
    });
    text = "#" + std::to_string(block);
    for (const uint64_t hash : hashes)
        text += ":" + Hex(hash);
    return text;
}

// ---- The universe's tables, field by field ----------------------------------------------

// The star and body tables hold the catalogue as loaded, which is the run's
// (read once, by whichever mission first needs it), and what a mission
// writes into it. They are written one field at a time across the table,
// "gStars.flags" and so on, instead of whole: each row whose field holds
// what the catalogue as loaded holds there is written as "=", any other as
// its value. So the catalogue is never compared, and whatever a mission
// leaves in a field of it is, named by the field; the bytes of a row that
// no listed field covers are compared too, as "other".
struct TableField {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // offset and size in the row
};

struct UniverseTable {
    const char* key;
    const std::byte* rows;
    const std::byte* asLoaded;
    std::size_t count, stride;
    std::vector<TableField> fields;
};

template <class Row, class Member>
TableField FieldOf(const char* name, const Row& row, const Member& member)
{
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&member) -
                                                 reinterpret_cast<const std::byte*>(&row));
    return {name, {{offset, sizeof member}}};
}

// The bytes of a row that no field listed covers (padding, and a field
// added to the record but not to the list), as one more field, "other".
TableField OtherBytes(const std::vector<TableField>& fields, std::size_t stride)
{
    std::vector<bool> covered(stride);
    for (const TableField& field : fields)
        for (const auto& [offset, size] : field.spans)
            std::fill(covered.begin() + static_cast<std::ptrdiff_t>(offset),
                      covered.begin() + static_cast<std::ptrdiff_t>(offset + size), true);
    TableField other{"other", {}};
    for (std::size_t at = 0; at < stride;) {
        std::size_t end = at;
        while (end < stride && covered[end] == covered[at])
            ++end;
        if (!covered[at])
            other.spans.emplace_back(at, end - at);
        at = end;
    }
    return other;
}

#define KV_FIELD(row, field) FieldOf(#field, row, row.field)

const std::byte* BytesOf(const void* table)
{
    return static_cast<const std::byte*>(table);
}

std::vector<UniverseTable> UniverseTables()
{
    const Star& star = gStars[0];
    UniverseTable stars{"gStars", BytesOf(gStars), BytesOf(StarsAsLoaded()), kStarCount, sizeof(Star), {}};
    stars.fields = {
        KV_FIELD(star, position),
        KV_FIELD(star, name),
        KV_FIELD(star, namePointer),
        KV_FIELD(star, map),
        KV_FIELD(star, catalogueValue),
        KV_FIELD(star, magnitude),
        KV_FIELD(star, system),
        KV_FIELD(star, flags),
    };
    const SystemBody& body = gBodies[0];
    UniverseTable bodies{"gBodies", BytesOf(gBodies), BytesOf(BodiesAsLoaded()), kMaxBodies, sizeof(SystemBody), {}};
    bodies.fields = {
        KV_FIELD(body, id),
        KV_FIELD(body, name),
        KV_FIELD(body, parent),
        KV_FIELD(body, firstChild),
        KV_FIELD(body, nextSibling),
        KV_FIELD(body, position),
        KV_FIELD(body, sceneItem),
        KV_FIELD(body, classFlags),
        KV_FIELD(body, number),
        KV_FIELD(body, value),
        KV_FIELD(body, mass),
        KV_FIELD(body, radius),
        KV_FIELD(body, orbitRadius),
        KV_FIELD(body, period),
        KV_FIELD(body, longitude),
        KV_FIELD(body, eccentricity),
        KV_FIELD(body, inclination),
        KV_FIELD(body, phase),
        KV_FIELD(body, largestChildOrbit),
    };
    for (UniverseTable* table : {&stars, &bodies})
        table->fields.push_back(OtherBytes(table->fields, table->stride));
    return {stars, bodies};
}

#undef KV_FIELD

// Whether the generic walk leaves the variable to the field-by-field lines.
bool WrittenByField(const std::string& key)
{
    return key == "gStars" || key == "gBodies";
}

// One row's field as the dump writes it: "=" when it holds what the
// catalogue as loaded holds, else its bytes, addresses by what they point at.
std::string RowFieldText(Describer& describer, const UniverseTable& table, std::size_t row, const TableField& field)
{
    const std::byte* rowAt = table.rows + row * table.stride;
    const std::byte* loadedAt = table.asLoaded + row * table.stride;
    bool asLoaded = true;
    for (const auto& [offset, size] : field.spans)
        asLoaded = asLoaded && std::memcmp(rowAt + offset, loadedAt + offset, size) == 0;
    if (asLoaded)
        return "=";
    std::string text;
    for (const auto& [offset, size] : field.spans)
        AppendWhole(describer, reinterpret_cast<uintptr_t>(rowAt + offset), size, text);
    return text;
}

// "<table>.<field> <size of the field> <value>" for every field of the
// universe's tables. The value is one hash for each of up to 64 equal
// blocks of rows ("#<rows a block>:<hash>:..."); with
// KELVANDRIST_STATE_DUMP_WHOLE holding text of the key, the rows that
// differ from the catalogue as loaded, as "<row>=<value>" apart by commas.
std::string UniverseFieldLines(Describer& describer)
{
    const char* whole = std::getenv(kStateDumpWholeVariable);
    std::string lines;
    for (const UniverseTable& table : UniverseTables())
        for (const TableField& field : table.fields) {
            const std::string key = std::string(table.key) + "." + field.name;
            std::string value;
            if (whole && *whole && key.find(whole) != std::string::npos) {
                for (std::size_t row = 0; row < table.count; ++row)
                    if (const std::string text = RowFieldText(describer, table, row, field); text != "=")
                        value += (value.empty() ? "" : ",") + std::to_string(row) + "=" + text;
                if (value.empty())
                    value = "=";
            } else {
                const std::size_t block = (table.count + kBlocks - 1) / kBlocks;
                std::vector<uint64_t> hashes((table.count + block - 1) / block, Fnv({}));
                for (std::size_t row = 0; row < table.count; ++row)
                    hashes[row / block] = Fnv(RowFieldText(describer, table, row, field) + ";", hashes[row / block]);
                value = "#" + std::to_string(block);
                for (const uint64_t hash : hashes)
                    value += ":" + Hex(hash);
            }
            std::size_t size = 0;
            for (const auto& span : field.spans)
                size += span.second;
            lines += key + " " + std::to_string(size) + " " + value + "\n";
        }
    return lines;
}

// ---- The stations' contact windows --------------------------------------------------

// The window pool is the run's: its windows are the layout's, made once.
// What the stations' contact rows and target panels show, and a panel's
// countdown, are the flight's: each bound one is written as
// "gWindows.<element> <size> <value>", its value field, then its subject's
// kind and row.
std::string StationWindowLines(Describer& describer)
{
    std::string lines;
    for (const StationContactWindow& kept : StationContactWindows()) {
        const WindowHandle* window = kept.window;
        if (!window)
            continue;
        std::string value;
        const auto field = [&](const auto& member) {
            AppendWhole(describer, reinterpret_cast<uintptr_t>(&member), sizeof member, value);
            return sizeof member;
        };
        const std::size_t size = field(window->value) + field(window->subject.kind) + field(window->subject.row);
        lines += "gWindows." + std::string(kept.name) + " " + std::to_string(size) + " " + value + "\n";
    }
    return lines;
}

void WriteStateDump(const char* path)
{
    const std::vector<Module> modules = LoadedModules();
    std::vector<Symbol> symbols;
    for (const Module& module : modules)
        if (module.ours)
            ReadSymbols(module, symbols);
    std::vector<Symbol> variables;
    for (const Symbol& symbol : symbols)
        if (symbol.variable)
            variables.push_back(symbol);
    Describer describer(modules, symbols, HandleWordsOfTheState());
    std::map<std::string, int> seen;
    std::string text;
    for (const Symbol& variable : variables) {
        if (WrittenByField(variable.key))
            continue;
        // The same name in two modules (an inline variable each shared
        // library keeps a copy of) gets a number.
        const int copies = seen[variable.key]++;
        text += variable.key + (copies ? "#" + std::to_string(copies + 1) : "") + " " + std::to_string(variable.size) +
                " " + ValueText(describer, variable) + "\n";
    }
    text += UniverseFieldLines(describer);
    text += StationWindowLines(describer);
    const std::string name = std::string(path) + "." + std::to_string(gFlightsDumped);
    const std::string temporary = name + ".tmp";
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (std::fclose(file) == 0 && written && std::rename(temporary.c_str(), name.c_str()) == 0)
            return;
    }
    DebugPrintf("Kelvandrist: cannot write the state dump %s\n", name.c_str());
}

} // namespace

void MarkFlightStartForStateDump()
{
    gFlightStarted = true;
}

void WriteStateDumpIfDue()
{
    if (!gFlightStarted)
        return;
    gFlightStarted = false;
    const char* path = std::getenv(kStateDumpVariable);
    if (!path || !*path)
        return;
    ++gFlightsDumped;
    WriteStateDump(path);
}
