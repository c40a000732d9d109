// The start-up routines that stand alone: the mission number of a script's
// name and the look-at turn of an object toward its target.
#include "system/datalocation.h"
#include "game/startup.h"
#include "system/gamemath.h"
#include "tests/support/world_fixture.h"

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

class LookAtTarget : public worldtest::WorldTest {
protected:
    SceneItem* Placed(double x, double y, double z)
    {
        SceneItem* item = worldtest::MakeItem();
        item->sim->position = {x, y, z};
        return item;
    }
    static Vector3 Row(const SceneItem* item, int r)
    {
        const float* m = item->sim->matrix.m;
        return {m[r * 4], m[r * 4 + 1], m[r * 4 + 2]};
    }
};

TEST_F(LookAtTarget, TheObjectFacesItsTargetWithAnUprightFrame)
{
    SceneItem* object = Placed(1e6, 2, 3);
    SceneItem* target = Placed(1e6, 2, 13);
    object->sim->target = target;
    ASSERT_TRUE(::LookAtTarget(object));
    // forward (0,0,1); side = forward x (0,-1,0) = (1,0,0); up = forward x side = (0,1,0)
    const Vector3 expected[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(Row(object, r).x, expected[r].x, 1e-6f) << r;
        EXPECT_NEAR(Row(object, r).y, expected[r].y, 1e-6f) << r;
        EXPECT_NEAR(Row(object, r).z, expected[r].z, 1e-6f) << r;
    }

    // Straight above: still an orthonormal frame, facing up.
    target->sim->position = {1e6, 502, 3};
    ASSERT_TRUE(::LookAtTarget(object));
    EXPECT_NEAR(Row(object, 2).y, 1.0f, 1e-6f);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(VecLength(Row(object, r)), 1.0f, 1e-5f) << r;
        EXPECT_NEAR(VecDot(Row(object, r), Row(object, (r + 1) % 3)), 0.0f, 1e-5f) << r;
    }

    // On the target, or without one, the matrix is kept.
    const Matrix4 kept = object->sim->matrix;
    target->sim->position = object->sim->position;
    EXPECT_FALSE(::LookAtTarget(object));
    object->sim->target = nullptr;
    EXPECT_FALSE(::LookAtTarget(object));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(object->sim->matrix.m[i], kept.m[i]) << i;
}

} // namespace
