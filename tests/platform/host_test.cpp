// Host services: the instance lock, drives, text conversion, modules.
#include "platform/files.h"
#include "platform/host.h"
#include "tests/support/scratch_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// The lock belongs to the folder, whatever path reaches it; a folder the
// user may only read is locked too.
TEST(InstanceLock, OneHolderPerFolderWhateverThePath)
{
    // The folder gets a `data` and an `other` subfolder, plus a symbolic link `link` to `data`, so
    // that three different paths reach one folder.
    ScratchFolder scratch("lock");
    const fs::path data = scratch.Path() / "data";
    const fs::path other = scratch.Path() / "other";
    fs::create_directories(data);
    fs::create_directories(other);
    fs::create_directory_symlink(data, scratch.Path() / "link");
    // Only owner read and search rights are left, so `data` has no write permission when its lock
    // is taken; the next expectation still wants `Acquired`.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(platform::AcquireInstanceLock(data.c_str()), platform::InstanceLock::Acquired);
    std::string problem;
    // The second request comes through the link and gets `AlreadyHeld`. `problem` is filled with
    // the path as the caller spelled it, not the resolved folder, as the next check shows.
    EXPECT_EQ(platform::AcquireInstanceLock((scratch.Path() / "link").c_str(), &problem),
              platform::InstanceLock::AlreadyHeld);
    EXPECT_EQ(problem, (scratch.Path() / "link").string());
    // A path that leaves and re-enters `data` through `..` still reaches the held folder.
    EXPECT_EQ(platform::AcquireInstanceLock((data / ".." / "data").c_str()), platform::InstanceLock::AlreadyHeld);
    // Another folder gets its own lock, so holding one folder's lock does not block others in the
    // same process.
    EXPECT_EQ(platform::AcquireInstanceLock(other.c_str()), platform::InstanceLock::Acquired);
    // Owner write permission comes back before the scratch folder goes out of scope.
    fs::permissions(data, fs::perms::owner_all);

    const fs::path missing = scratch.Path() / "missing";
    // For a folder that does not exist the result is `Failed`. `problem` holds the path, a colon
    // and the system's error text, here the one for a missing entry.
    EXPECT_EQ(platform::AcquireInstanceLock(missing.c_str(), &problem), platform::InstanceLock::Failed);
    EXPECT_EQ(problem, missing.string() + ": No such file or directory");
}

TEST(Drives, LettersMapToHostFoldersAndDataPathsFollowThem)
{
    ScratchFolder scratch("disc");
    scratch.Write("Video/B01.SMK", "film");
    const fs::path& disc = scratch.Path();
    // The letter is given in lower case and queried in upper case below, so drive letters ignore
    // case.
    platform::SetDrive('e', platform::DriveType::CdRom, disc.c_str());
    EXPECT_EQ(platform::QueryDriveType('E'), platform::DriveType::CdRom);
    // An unmapped letter and a character that is no letter both answer `NoRootDir`.
    EXPECT_EQ(platform::QueryDriveType('Q'), platform::DriveType::NoRootDir);
    EXPECT_EQ(platform::QueryDriveType('?'), platform::DriveType::NoRootDir);
    // The file was written as `Video/B01.SMK` and is found as `video\b01.smk`, so path separators
    // and case are both folded when a drive path becomes a host path.
    EXPECT_TRUE(platform::DataFileExists("E:\\video\\b01.smk"));
    // With no separator after the colon, the rest of the path is taken from the drive's root.
    EXPECT_TRUE(platform::DataFileExists("e:video\\B01.smk")); // drive-relative
    EXPECT_FALSE(platform::DataFileExists("Q:\\video\\b01.smk"));
    // A null folder removes the mapping, and the same file is no longer found.
    platform::SetDrive('E', platform::DriveType::CdRom, nullptr);
    EXPECT_FALSE(platform::DataFileExists("E:\\video\\b01.smk"));
    // The table goes back to its default so that later tests do not see drive `E`.
    platform::ResetDrives();
}

TEST(Drives, EnvironmentListReplacesTheTable)
{
    ::setenv("KELVANDRIST_DRIVES", "E=/media/cd:cdrom;h=/srv/h;bad;Z;G=/mnt/g:cdrom", 1);
    // `ResetDrives` reads the list: `;` separates entries, each entry is `letter=folder`, and an
    // optional `:cdrom` makes it a CD drive. The entries `bad` and `Z` have no `=` and add
    // nothing. `h` in lower case is accepted and, without `:cdrom`, is `Fixed`.
    platform::ResetDrives();
    std::string root;
    EXPECT_EQ(platform::QueryDriveType('E'), platform::DriveType::CdRom);
    EXPECT_EQ(platform::QueryDriveType('G'), platform::DriveType::CdRom);
    EXPECT_EQ(platform::QueryDriveType('H'), platform::DriveType::Fixed);
    // `C` is not in the list and has no root, so the list replaces the default table instead of
    // adding to it.
    EXPECT_EQ(platform::QueryDriveType('C'), platform::DriveType::NoRootDir);
    // The root reported for `E` is the folder without its `:cdrom` suffix.
    ASSERT_TRUE(platform::DriveRoot('e', root));
    EXPECT_EQ(root, "/media/cd");
    ::unsetenv("KELVANDRIST_DRIVES");
    platform::ResetDrives();
    // With the variable gone, the default table is back, and it maps `C` as a fixed drive.
    EXPECT_EQ(platform::QueryDriveType('C'), platform::DriveType::Fixed);
}

TEST(Drives, DiscMountsAreTakenInTableOrderWithTheirEscapesDecoded)
{
    // The table has the mount-table layout: device, mount point, file system, options. Only the
    // three disc lines are kept, in their order, while the `sysfs` and `ext4` lines are dropped.
    // Three-digit octal escapes become their character (`\040` a space, `\134` a backslash). The
    // two-digit `\04` stays as written, and the line without fields is skipped.
    const char* table = "sysfs /sys sysfs rw 0 0\n"
                        "/dev/sr0 /media/user/VORN\\040DISC\\0401 iso9660 ro 0 0\n"
                        "/dev/sda1 / ext4 rw 0 0\n"
                        "/dev/sr1 /mnt/dvd\\134b udf ro 0 0\n"
                        "/dev/sr2 /mnt/short\\04 iso9660 ro 0 0\n"
                        "broken-line-without-fields";
    EXPECT_EQ(platform::DiscMountFolders(table),
              (std::vector<std::string>{"/media/user/VORN DISC 1", "/mnt/dvd\\b", "/mnt/short\\04"}));
    // An empty table gives an empty list.
    EXPECT_TRUE(platform::DiscMountFolders("").empty());
}

TEST(HostText, Cp1252AndUtf8RoundTrip)
{
    // The code page 1252 bytes used are `0x80` (euro sign), `0xE9` (e acute), `0x9C` (oe ligature)
    // and `0xFF` (y diaeresis), so both two- and three-byte UTF-8 forms are exercised.
    const char cp1252[] = "Vorn \x80 \xE9t\xE9 \x9C \xFF";
    std::string utf8 = platform::Cp1252ToUtf8(cp1252);
    EXPECT_EQ(utf8, "Vorn \xE2\x82\xAC \xC3\xA9t\xC3\xA9 \xC5\x93 \xC3\xBF");
    EXPECT_EQ(platform::Utf8ToCp1252(utf8.c_str()), cp1252);
    // A three-byte character with no code page 1252 form becomes one `?`, and the lead byte `0xC3`
    // with its continuation cut off also becomes one `?`.
    EXPECT_EQ(platform::Utf8ToCp1252("\xE4\xB8\xAD|\xC3"), "?|?"); // no such character; cut short
    // `0x81` has no character in code page 1252, so it converts to `?`.
    EXPECT_EQ(platform::Cp1252ToUtf8("\x81"), "?");
}

TEST(HostServices, CounterMemoryVolumeAndModules)
{
    uint64_t a = platform::PerformanceCounter();
    uint64_t b = platform::PerformanceCounter();
    // Two readings in a row never go backwards.
    EXPECT_LE(a, b);
    // At one million ticks per second, each counter step is one microsecond.
    EXPECT_EQ(platform::PerformanceFrequency(), 1000000u);
    EXPECT_GT(platform::QueryMemoryStatus().availablePhysical, 0u);

    platform::VolumeInfo info;
    ASSERT_TRUE(platform::QueryVolumeInfo("/", info));
    // The volume name reported for `/` is `/` itself.
    EXPECT_EQ(info.name, "/");
    EXPECT_GT(info.maxComponentLength, 0u);
    // A path that does not exist gives `false`.
    EXPECT_FALSE(platform::QueryVolumeInfo("/no/such/folder", info));

    void* libc = platform::LoadModule("libc.so.6");
    ASSERT_NE(libc, nullptr);
    // The symbol's address is cast to the signature of `strlen` and called directly.
    auto length = reinterpret_cast<std::size_t (*)(const char*)>(platform::ModuleSymbol(libc, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("Vorn"), 4u);
    // An unknown symbol in a loaded module gives null, and so does an unknown module below.
    EXPECT_EQ(platform::ModuleSymbol(libc, "NoSuchSymbolAnywhere"), nullptr);
    platform::UnloadModule(libc);
    EXPECT_EQ(platform::LoadModule("no_such_module.so"), nullptr);
}

// Large blocks come zeroed and usable to their last byte; SDL's own large
// buffers come from them once it is told to, and keep their contents when
// they grow, while its small ones stay the C library's.
TEST(HostServices, LargeBlocksAreZeroedAndServeSdl)
{
    // Zero bytes gives null rather than an empty block.
    EXPECT_EQ(platform::AllocateLargeBlock(0), nullptr);
    // 3 MiB plus 5 bytes (3145733) ends part way into a page, so the checks on the last byte show
    // the block is usable to its exact end.
    const std::size_t bytes = (std::size_t{3} << 20) + 5;
    auto* block = static_cast<unsigned char*>(platform::AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes / 2], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    block[0] = block[bytes - 1] = 0x5A;
    EXPECT_EQ(block[bytes - 1], 0x5A);
    // The size is passed back with the block. A null block is accepted and does nothing.
    platform::FreeLargeBlock(block, bytes);
    platform::FreeLargeBlock(nullptr, bytes);

    // This block comes from the C library before the switch, so `SDL_free` must still release it
    // correctly after the switch.
    void* before = SDL_malloc(64); // taken before the switch, freed after it
    platform::UseLargeBlocksInSdl();
    // The switch is made twice, and the second call leaves SDL working.
    platform::UseLargeBlocksInSdl();
    SDL_free(before);

    // 1024 × 1024 = 1 MiB, and it must come back zeroed up to its last byte.
    auto* zeroed = static_cast<unsigned char*>(SDL_calloc(1 << 10, 1 << 10));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[0], 0);
    EXPECT_EQ(zeroed[(1 << 20) - 1], 0);
    SDL_free(zeroed);
    // `SIZE_MAX / 2 * 4` overflows `size_t`, so the call must fail with null instead of allocating
    // a wrapped small size.
    EXPECT_EQ(SDL_calloc(SIZE_MAX / 2, 4), nullptr);

    auto* grown = static_cast<unsigned char*>(SDL_malloc(std::size_t{1} << 20));
    ASSERT_NE(grown, nullptr);
    std::memset(grown, 0x33, std::size_t{1} << 20);
    // The block grows from 1 MiB to 3 MiB. Its first MiB keeps the `0x33` fill, and its new last
    // byte can be written.
    grown = static_cast<unsigned char*>(SDL_realloc(grown, std::size_t{3} << 20));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 0x33);
    EXPECT_EQ(grown[(std::size_t{1} << 20) - 1], 0x33);
    grown[(std::size_t{3} << 20) - 1] = 1;
    SDL_free(grown);

    auto* small = static_cast<char*>(SDL_malloc(16));
    ASSERT_NE(small, nullptr);
    std::strcpy(small, "Vorn");
    // A 16-byte block grown to 4096 bytes keeps its string.
    small = static_cast<char*>(SDL_realloc(small, 4096));
    ASSERT_NE(small, nullptr);
    EXPECT_STREQ(small, "Vorn");
    SDL_free(small);
}
