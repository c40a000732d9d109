// Data files on a case-sensitive file system: path translation and
// case-insensitive lookup, plus the atomic whole-file write that every saver
// uses. See files.h.
#include "platform/files.h"

#include "platform/host.h"

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A folder's names as last read, and the folder as it was then. A folder's
// modification time moves whenever a name in it is made, removed or renamed,
// so the names hold while it stays. A listing is kept only when the folder
// had not changed for two seconds when it was read: file times may tick
// coarsely, and a change within the tick of the read would not move it.
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    std::vector<std::string> names;
};

struct FolderListings {
    std::mutex lock;
    std::unordered_map<std::string, FolderListing> byFolder;
} gFolderListings;

bool SameFolderState(const FolderListing& listing, const struct stat& st)
{
    return listing.device == st.st_dev && listing.inode == st.st_ino && listing.modified.tv_sec == st.st_mtim.tv_sec &&
           listing.modified.tv_nsec == st.st_mtim.tv_nsec;
}

bool SettledBeforeNow(const struct stat& st)
{
    timespec now{};
    return ::clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec - st.st_mtim.tv_sec >= 2;
}

// The first in sorted order of the names equal to `name` but for case, so
// the choice never depends on the order in which the file system lists them.
bool FirstFolded(const std::vector<std::string>& names, std::string_view name, std::string& found)
{
    bool any = false;
    for (const std::string& candidate : names)
        if (SameNameIgnoringCase(candidate, name) && (!any || candidate < found)) {
            found = candidate;
            any = true;
        }
    return any;
}

// Finds the entry of `folder` whose name equals `name` but for case. A
// lookup that misses (a library that is not installed, asked for with every
// text) reads the folder once while it stays unchanged.
bool FindFolded(const std::string& folder, std::string_view name, std::string& found)
{
    const std::string path = folder.empty() ? "." : folder;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    {
        std::lock_guard<std::mutex> hold(gFolderListings.lock);
        const auto at = gFolderListings.byFolder.find(path);
        if (at != gFolderListings.byFolder.end() && SameFolderState(at->second, st))
            return FirstFolded(at->second.names, name, found);
    }
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    FolderListing listing{st.st_dev, st.st_ino, st.st_mtim, {}};
    while (dirent* entry = ::readdir(dir))
        listing.names.emplace_back(entry->d_name);
    ::closedir(dir);
    const bool any = FirstFolded(listing.names, name, found);
    std::lock_guard<std::mutex> hold(gFolderListings.lock);
    if (SettledBeforeNow(st))
        gFolderListings.byFolder[path] = std::move(listing);
    else
        gFolderListings.byFolder.erase(path);
    return any;
}

// Separators become '/', and a drive letter ("E:\video", or the
// drive-relative "E:video") becomes the host folder that the drive maps to.
std::string Translate(const char* path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    std::string root;
    if (out.size() >= 2 && out[1] == ':' && DriveRoot(out[0], root)) {
        std::string rest = out.substr(out.size() > 2 && out[2] == '/' ? 3 : 2);
        if (root.empty() || root.back() != '/')
            root += '/';
        out = root + rest;
    }
    return out;
}

} // namespace

long FileLength(std::FILE* file)
{
    return file && std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
}

long FileSize(std::FILE* file)
{
    struct stat st;
    if (!file || ::fstat(::fileno(file), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

bool ReadFileAt(std::FILE* file, uint64_t offset, void* buffer, std::size_t size)
{
    if (!file)
        return false;
    int fd = ::fileno(file);
    auto* to = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(fd, to, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Why a file was not opened: the system's error number, or 0 with a reason.
struct OpenRefusal {
    int error = 0;
    const char* reason = nullptr;
};

// The reason of the last failed open or whole read on this thread.
thread_local const char* tFailure = "";

const char* ReasonOf(int error)
{
    return error == ENOENT ? kDataFileNotFound : std::strerror(error);
}

// Opens an existing regular file without waiting: a FIFO, a device or a
// folder is refused before a byte is read or written, and so is a file larger
// than `limit`. `flags` are open(2)'s access flags. Returns the descriptor,
// blocking again, and the file's size when `size` is given, or -1 and why.
int OpenRegularFile(const std::string& real, int flags, std::size_t limit, OpenRefusal* refusal,
                    std::size_t* size = nullptr)
{
    // What exists and is not a file is refused by name before any open (a
    // write open of a FIFO or a folder would fail with a less telling
    // reason); the open itself checks again.
    struct stat before;
    if (::stat(real.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        *refusal = {0, "not a regular file"};
        return -1;
    }
    int fd = ::open(real.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *refusal = {errno, ReasonOf(errno)};
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *refusal = {0, "not a regular file"};
    } else if (static_cast<uint64_t>(st.st_size) > limit) {
        *refusal = {0, "larger than the size allowed"};
    } else {
        const int status = ::fcntl(fd, F_GETFL);
        if (status != -1 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0) {
            if (size)
                *size = static_cast<std::size_t>(st.st_size);
            return fd;
        }
        *refusal = {errno, ReasonOf(errno)};
    }
    ::close(fd);
    return -1;
}

// Reads what the descriptor holds, at most `limit` bytes, and closes it. The
// `expected` bytes (the size the open found) come in one read straight into
// the result; the rest, if any, in pieces to the end (files of the process
// folder report a size of 0, and a file may grow while it is read).
template <class Bytes>
bool ReadDescriptor(int fd, Bytes& out, std::size_t limit, std::size_t expected = 0)
{
    bool ok = true;
    if (expected > 0 && expected <= limit) {
        out.resize(expected);
        std::size_t got = 0;
        while (got < expected) {
            ssize_t n = ::read(fd, out.data() + got, expected - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
    }
    char buffer[4096];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (static_cast<std::size_t>(n) > limit - out.size()) {
            ok = false;
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

template <class Bytes>
bool ReadWholeFile(const char* path, Bytes& out, std::size_t limit)
{
    out.clear();
    std::string real;
    OpenRefusal refusal{ENOENT, kDataFileNotFound};
    std::size_t size = 0;
    int fd = ResolveDataPath(path, real) ? OpenRegularFile(real, O_RDONLY, limit, &refusal, &size) : -1;
    if (fd < 0) {
        tFailure = refusal.reason;
        return false;
    }
    if (!ReadDescriptor(fd, out, limit, size)) {
        tFailure = "cannot be read whole";
        return false;
    }
    tFailure = "";
    return true;
}

const char* DataFileFailure()
{
    return tFailure;
}

template bool ReadWholeFile(const char*, std::string&, std::size_t);
template bool ReadWholeFile(const char*, std::vector<uint8_t>&, std::size_t);

bool ResolveDataPath(const char* path, std::string& out)
{
    out = path ? Translate(path) : std::string();
    if (out.empty())
        return false;
    if (Exists(out))
        return true;

    std::string resolved;
    std::size_t pos = 0;
    if (out[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= out.size()) {
        std::size_t end = out.find('/', pos);
        if (end == std::string::npos)
            end = out.size();
        std::string_view part(out.data() + pos, end - pos);
        if (!part.empty() && part != ".") {
            std::string next = resolved;
            if (!next.empty() && next.back() != '/')
                next += '/';
            next += part;
            if (!Exists(next)) {
                std::string match;
                if (!FindFolded(resolved, part, match))
                    return false;
                next = resolved;
                if (!next.empty() && next.back() != '/')
                    next += '/';
                next += match;
            }
            resolved = std::move(next);
        }
        pos = end + 1;
    }
    out = std::move(resolved);
    return true;
}

bool ResolveNewDataPath(const char* path, std::string& out)
{
    if (ResolveDataPath(path, out))
        return true;
    std::size_t slash = out.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return !out.empty();
    std::string folder;
    if (!ResolveDataPath(out.substr(0, slash).c_str(), folder))
        return false;
    out = folder + out.substr(slash);
    return true;
}

namespace {

// open(2)'s flags for an fopen mode ("r", "w", "a", each with '+' and 'b'
// as they come); -1 for anything else. A file to be emptied ("w") is not
// truncated here: only once it is known to be a regular file.
int OpenFlagsOf(const char* mode)
{
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return update ? O_RDWR : O_RDONLY;
    case 'w':
        return (update ? O_RDWR : O_WRONLY) | O_CREAT;
    case 'a':
        return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

} // namespace

std::FILE* OpenDataFile(const char* path, const char* mode)
{
    tFailure = kDataFileNotFound;
    const int flags = mode ? OpenFlagsOf(mode) : -1;
    if (flags < 0) {
        tFailure = "no such way of opening";
        return nullptr;
    }
    // A mode that creates a file may name one that does not exist yet.
    std::string real;
    if (!((flags & O_CREAT) ? ResolveNewDataPath(path, real) : ResolveDataPath(path, real)))
        return nullptr;
    OpenRefusal refusal;
    const int fd = OpenRegularFile(real, flags, SIZE_MAX, &refusal);
    if (fd < 0) {
        tFailure = refusal.reason;
        return nullptr;
    }
    if (mode[0] == 'w' && ::ftruncate(fd, 0) != 0) {
        tFailure = ReasonOf(errno);
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        tFailure = ReasonOf(errno);
        ::close(fd);
        return nullptr;
    }
    tFailure = "";
    return file;
}

namespace {

// Takes the folder's prefix off `path` when the path lies below it.
bool TakeFolderOff(std::string& path, std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    path.erase(0, folder.size());
    return true;
}

} // namespace

std::string DataPathOfHostFile(const char* hostPath)
{
    // "a/../b" is "b": a path that only seems to lie in the folder is not
    // taken for one that does.
    std::string path = hostPath ? hostPath : "";
    if (!path.empty() && path[0] == '/')
        path = std::filesystem::path(path).lexically_normal().string();
    char here[4096];
    if (!path.empty() && path[0] == '/' && ::getcwd(here, sizeof here) && !TakeFolderOff(path, here)) {
        // The working folder is known by its resolved path: one reached
        // through a symbolic link is matched with the file's folders
        // resolved. The file's own name is kept, so that a link in the
        // data folder stays a file of it.
        std::error_code error;
        const std::filesystem::path file(path);
        const std::filesystem::path folder = std::filesystem::weakly_canonical(file.parent_path(), error);
        std::string resolved = (folder / file.filename()).string();
        if (!error && TakeFolderOff(resolved, here))
            path = resolved;
    }
    // In the game's own spelling, so that its readers that take a file's
    // name after the last '\' (the film player's) find it.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool DataPathLeavesDataFolder(std::string_view path)
{
    if (!path.empty() && (path[0] == '\\' || path[0] == '/'))
        return true;
    if (path.size() >= 2 && path[1] == ':')
        return true;
    int depth = 0;
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("\\/");
        const std::string_view part = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return false;
}

bool DataFileExists(const char* path)
{
    std::string real;
    struct stat st;
    return ResolveDataPath(path, real) && ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveDataFile(const char* path)
{
    std::string real;
    return ResolveDataPath(path, real) && std::remove(real.c_str()) == 0;
}

namespace {

constexpr const char* kTemporaryMark = ".tmp";
constexpr std::size_t kTemporaryRandomChars = 6;
constexpr int kTemporaryTries = 64;

// A fresh temporary name's random tail.
std::string RandomTail()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t bytes[kTemporaryRandomChars];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No kernel randomness: the exclusive create still keeps the name
        // safe, only less hard to guess.
        static uint64_t counter = 0;
        uint64_t mix = (static_cast<uint64_t>(::getpid()) << 24) ^ ++counter ^ static_cast<uint64_t>(::time(nullptr));
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(mix);
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string tail;
    for (uint8_t b : bytes)
        tail += kChars[b % (sizeof kChars - 1)];
    return tail;
}

// Removes the temporaries "<name>.tmp<letters and digits>" of `name` that a
// run which crashed mid-save left in `folder`.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = name + kTemporaryMark;
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view candidate(entry->d_name);
        if (candidate.size() <= prefix.size() || candidate.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view tail = candidate.substr(prefix.size());
        bool plain = tail.size() <= 16;
        for (char c : tail)
            plain = plain && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (plain)
            stale.emplace_back(candidate);
    }
    ::closedir(dir);
    for (const std::string& file : stale)
        ::unlink((folder + "/" + file).c_str());
}

// Makes a rename in `folder` durable.
bool SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void RemoveLeftoverTemporaries(const char* path)
{
    std::string target;
    if (!ResolveNewDataPath(path, target))
        return;
    const std::size_t slash = target.rfind('/');
    RemoveStaleTemporaries(slash == std::string::npos ? "." : slash == 0 ? "/"
                                                                         : target.substr(0, slash),
                           slash == std::string::npos ? target : target.substr(slash + 1));
}

std::FILE* CreateTemporaryBeside(const std::string& target, std::string& temp)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/"
                                                                             : target.substr(0, slash);
    RemoveStaleTemporaries(folder, slash == std::string::npos ? target : target.substr(slash + 1));
    // Created exclusively and never through a symbolic link: a name that
    // exists already (planted or left over) is passed by for another.
    for (int i = 0; i < kTemporaryTries; ++i) {
        temp = target + kTemporaryMark + RandomTail();
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        if (std::FILE* file = ::fdopen(fd, "wb"))
            return file;
        ::close(fd);
        ::unlink(temp.c_str());
        break;
    }
    temp.clear();
    return nullptr;
}

bool CommitTemporary(std::FILE* file, const std::string& temp, const std::string& target)
{
    bool ok = !std::ferror(file);
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const std::size_t slash = target.rfind('/');
    SyncFolder(slash == std::string::npos ? "." : slash == 0 ? "/"
                                                             : target.substr(0, slash));
    return true;
}

void AbandonTemporary(std::FILE* file, const std::string& temp)
{
    std::fclose(file);
    ::unlink(temp.c_str());
}

namespace {

// Whether `target` is a regular file (not a link) that holds exactly these
// bytes already.
bool FileHolds(const std::string& target, const void* data, std::size_t size)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != size)
        return false;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<uint8_t> held;
    const bool read = ReadDescriptor(fd, held, size, size); // closes it
    return read && held.size() == size && (size == 0 || std::memcmp(held.data(), data, size) == 0);
}

} // namespace

bool WriteFileAtomically(const char* path, const void* data, std::size_t size)
{
    std::string target, temp;
    if (!ResolveNewDataPath(path, target))
        return false;
    // A file that holds these bytes already is left alone: the game saves
    // its careers as it goes and again on the way out, and each write waits
    // for the disk twice, which on a busy disk holds the quit for seconds.
    if (FileHolds(target, data, size))
        return true;
    std::FILE* file = CreateTemporaryBeside(target, temp);
    if (!file)
        return false;
    if (std::fwrite(data, 1, size, file) != size) {
        AbandonTemporary(file, temp);
        return false;
    }
    return CommitTemporary(file, temp, target);
}

ConfigRead ReadConfigFile(const char* path, std::string& text)
{
    text.clear();
    std::string real;
    if (!ResolveDataPath(path, real))
        return ConfigRead::Missing;
    OpenRefusal refusal;
    int fd = OpenRegularFile(real, O_RDONLY, kConfigFileMaxBytes, &refusal);
    if (fd < 0 && refusal.error == ENOENT)
        return ConfigRead::Missing;
    if (fd >= 0) {
        if (ReadDescriptor(fd, text, kConfigFileMaxBytes))
            return ConfigRead::Ok;
        refusal.reason = "cannot be read whole";
    }
    std::string message = "Kelvandrist: the configuration file " + real + " is not read: " + refusal.reason + "\n";
    DebuggerOutput(message.c_str());
    return ConfigRead::Refused;
}

namespace {
int gBatchDepth = 0;
uint64_t gBatchCount = 0;
uint64_t gOpenBatch = 0;
} // namespace

ConfigReadBatch::ConfigReadBatch()
{
    if (gBatchDepth++ == 0)
        gOpenBatch = ++gBatchCount;
}

ConfigReadBatch::~ConfigReadBatch()
{
    if (--gBatchDepth == 0)
        gOpenBatch = 0;
}

uint64_t CurrentConfigBatch()
{
    return gOpenBatch;
}

} // namespace platform
