// The start-up routine that stands alone: the mission number of a script's
// name.
#include "system/datalocation.h"
#include "game/startup.h"

#include <gtest/gtest.h>


namespace {

TEST(MissionNumberOf, TwoDigitsSixBeforeTheEndOrZero)
{
    const struct {
        const char* name;
        int32_t number;
    } rows[] = {
        {"mission07.scr", 7},
        {"mission12.scr", 12},
        {"demo00.scr", 0},
        {"7.scr", 7},         // shorter than six: read from its start
        {"missionxx.scr", 0}, // no number
        {"mis-5.scr", 0},     // outside 0..99
        {"", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MissionNumberOf(row.name), row.number) << row.name;
}

TEST(CheckVideoFolder, MovesToTheFirstDriveOnlyWhenOneExists)
{
    const CdDriveList savedDrives = gCdDrives;
    const std::string savedFolder = gVideoFolder;
    const struct {
        const char* folder;
        char drive;
        const char* expected;
    } rows[] = {
        {"zqk\\resource\\video", 'E', "E:zqk\\resource\\video"},
        {"D:\\zqk\\resource\\video", 'E', "E:\\zqk\\resource\\video"},
        {"E:zqk\\resource\\video", 'E', "E:zqk\\resource\\video"},
        {"zqk\\resource\\video", 0, "zqk\\resource\\video"}, // no drive: it stays
    };
    for (const auto& row : rows) {
        gCdDrives = CdDriveList{};
        gCdDrives.first = row.drive;
        gVideoFolder = row.folder;
        CheckVideoFolder();
        EXPECT_EQ(gVideoFolder, row.expected) << row.folder;
    }
    gCdDrives = savedDrives;
    gVideoFolder = savedFolder;
}

} // namespace
