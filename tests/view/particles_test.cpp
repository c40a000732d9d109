// Particle emitters on items of a fresh world with the view started: what each
// updater does to the points frame by frame, hostile arguments, and full
// pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/scene.h"
#include "screens/bridge.h"
#include "system/gamemath.h"
#include "tests/support/world_fixture.h"
#include "tests/view/view_fixture.h"
#include "view/particles.h"
#include "view/renderpasses.h"
#include "world/pools.h"
#include "world/records.h"
#include "world/responses.h"

namespace {

// Counts points with life above zero over the whole capacity, not just pointCount, so a point
// written past the emitted count still shows; zero or negative life counts as free.
int LivePoints(const ParticleEmitter* e)
{
    int n = 0;
    for (int i = 0; i < e->capacity; ++i)
        n += e->points[i].life > 0;
    return n;
}

// Tests read the kTdpInUse bit to see whether the update routine has removed the emitter's part.
bool InUse(const TDP* tdp)
{
    return tdp->flags & kTdpInUse;
}

// Euclidean length, used for point speeds and for distances from the owner's origin.
float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Each test gets a fresh item of radius 1000 and a frame step of 10; tests that need finer frames
// set step 1 or 5 themselves.
class Particles : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        item = worldtest::MakeItem();
        // The swirl, ring and band tests measure against this radius: swirl points sit 1000 out,
        // and the ring's outlines lie at 1000 and 4000.
        item->sim->radius = 1000.0f;
        // The timed test adds 10 ticks per Frame to match this step, and the fast-motion test's
        // expected move assumes 0.1 seconds per frame at this setting.
        worldtest::SetFrameStep(10);
    }
    void TearDown() override
    {
        // Cleared before the base teardown so the frozen test cannot leave later tests with a
        // frozen view.
        gFreezeView = 0;
        ViewTest::TearDown();
    }
    // One frame of the emitter's TDP routine at the item's place.
    void Frame(TDP* tdp) { UpdateEmitterTdp(tdp, &item->sim->matrix); }
    // Defaults are speed 100, rate 0 and spread 30; rate 0 matters, since a type 2 emitter that is
    // not a burst then emits nothing.
    TDP* Attach(int32_t type, uint32_t flags, int32_t life, int32_t count, int32_t pointLife, float speed = 100.0f,
                int32_t rate = 0, float spread = 30.0f)
    {
        return AttachParticleEmitter(item, nullptr, type, flags, life, count, pointLife, speed, rate, spread);
    }
    SceneItem* item = nullptr;
};

TEST_F(Particles, ABurstEmitsItsCountAtAttachAndNoMore)
{
    TDP* tdp = Attach(2, kEmitterBurst | kEmitterGeneral, 1000, 200, 20);
    ASSERT_NE(tdp, nullptr);
    ParticleEmitter* e = tdp->emitter;
    // A burst fills all 200 points during the attach call, before any Frame runs.
    EXPECT_EQ(LivePoints(e), 200);
    // alive is already 0, since a burst does not go on emitting.
    EXPECT_EQ(e->alive, 0);
    int before = LivePoints(e);
    // With point life 20 and step 10, five frames are enough for every point to die, and the loop
    // stops early once the part is gone.
    for (int frame = 0; frame < 5 && InUse(tdp); ++frame) {
        Frame(tdp);
        EXPECT_LE(LivePoints(e), before); // freed points are never refilled
        before = LivePoints(e);
    }
    EXPECT_FALSE(InUse(tdp)); // removed once its last point died
}

TEST_F(Particles, BurstSparksFlyInTheirConeAtAroundTheirSpeed)
{
    struct Case {
        float spread;
    } cases[] = {{30.0f}, {90.0f}, {180.0f}, {350.0f}};
    for (const Case& c : cases) {
        TDP* tdp = Attach(2, kEmitterBurst | kEmitterNoInherit, 1000, 250, 100, 400.0f, 0, c.spread);
        ASSERT_NE(tdp, nullptr);
        for (int i = 0; i < 250; ++i) {
            const Vector3& v = tdp->emitter->points[i].velocity;
            const float speed = Length(v);
            // Speeds must fall in 400 × 0.75 = 300 up to 400 × 1.25 = 500, with 0.01 of slack for
            // rounding.
            EXPECT_GE(speed, 400.0f * 0.75f - 0.01f);
            EXPECT_LT(speed, 400.0f * 1.25f + 0.01f);
            // The angle from the -Z axis is at most half the spread.
            const float fromAxis = std::acos(std::clamp(-v.z / speed, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
            EXPECT_LE(fromAxis, std::min(c.spread / 2, 180.0f) + 0.05f) << c.spread;
        }
        // Each case's emitter is released before the next case attaches its own.
        RemoveParticleSystem(tdp);
    }
}

TEST_F(Particles, SpikesLeaveInRunsSharingAStartAndADirection)
{
    TDP* tdp = Attach(4, kEmitterBurst | kEmitterNoInherit, 1000, 250, 50, 300.0f);
    ASSERT_NE(tdp, nullptr);
    const ParticleEmitter* e = tdp->emitter;
    // 250 = 35 × 7 + 5: runs fill from index 249 downward, run r starting at 249 - 7r (run 1 is
    // 242 down to 236), and only the 35 full runs are checked.
    EXPECT_EQ(LivePoints(e), 250); // 35 runs of 7 and one of 5
    for (int run = 0; run < 35; ++run) {
        const EmitterPoint& first = e->points[249 - run * 7];
        // Each run's first point starts 20 units from the owner's origin; the six after it share
        // its x, have colour 71 and life 50.
        EXPECT_NEAR(Length(first.position), 20.0f, 1e-3f);
        for (int k = 1; k < 7; ++k) {
            const EmitterPoint& p = e->points[249 - run * 7 - k];
            EXPECT_EQ(p.colour, 71);
            EXPECT_EQ(p.life, 50);
            EXPECT_FLOAT_EQ(p.position.x, first.position.x);
            // Along the run's direction: the velocity is parallel to the start.
            Vector3 cross;
            VecCross(p.velocity, first.position, cross);
            // A velocity parallel to the start position has a zero cross product with it; the
            // tolerance grows with the speed so fast points are not held to a tighter relative
            // bound.
            EXPECT_NEAR(Length(cross), 0.0f, 1e-2f * (Length(p.velocity) + 1.0f));
        }
    }
}

TEST_F(Particles, JetHeadsTrailSparksBehindThem)
{
    TDP* tdp = Attach(2, kEmitterJet | kEmitterGeneral, 1000, 250, 10, 300.0f);
    ASSERT_NE(tdp, nullptr);
    const ParticleEmitter* e = tdp->emitter;
    std::vector<int> heads;
    // Heads are the points alive right after attach, gathered from the top index down.
    for (int i = 249; i >= 0; --i)
        if (e->points[i].life > 0)
            heads.push_back(i);
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.front(), 249);
    for (size_t h = 1; h < heads.size(); ++h) {
        // Successive heads are 10 to 15 indices apart, leaving free points below each head for its
        // trail.
        EXPECT_GE(heads[h - 1] - heads[h], 10);
        EXPECT_LE(heads[h - 1] - heads[h], 15);
    }
    for (int head : heads)
        EXPECT_TRUE(e->points[head].colour == 11 || e->points[head].colour == 13);
    // At step 1, one frame is enough for the heads to fill free points below them with sparks.
    worldtest::SetFrameStep(1);
    Frame(tdp);
    int sparks = 0;
    for (int i = 0; i < 249; ++i)
        if (e->points[i].life > 0 && e->points[i].life <= 2 * e->pointLife) {
            ++sparks;
            EXPECT_TRUE(e->points[i].colour == 11 || e->points[i].colour == 13);
        }
    // More than 100 of the 249 points below the top head must have become sparks.
    EXPECT_GT(sparks, 100); // most free points behind a head became sparks
}

TEST_F(Particles, SwirlPointsCircleOnTheOwnersSphere)
{
    // Speed 0 with spread 120 and the swirl flag places points on the owner's sphere rather than
    // throwing them outward.
    TDP* tdp = Attach(2, kEmitterBurst | kEmitterSwirl | kEmitterNoInherit, 1000, 60, 100, 0.0f, 0, 120.0f);
    ASSERT_NE(tdp, nullptr);
    const ParticleEmitter* e = tdp->emitter;
    ASSERT_EQ(LivePoints(e), 60);
    for (int i = 0; i < 60; ++i) {
        const EmitterPoint& p = e->points[i];
        EXPECT_NEAR(Length(p.position), 1000.0f, 0.5f);
        const float along = p.position.x * p.velocity.x + p.position.y * p.velocity.y + p.position.z * p.velocity.z;
        // |p · v| / 1000 ≤ 1 with |p| ≈ 1000 bounds the velocity's component along the radius, so
        // the motion is tangential within that tolerance.
        EXPECT_NEAR(along / 1000.0f, 0.0f, 1.0f); // tangential
        EXPECT_EQ(p.velocity.z, 0.0f);
    }
}

TEST_F(Particles, TypeZeroRefillsEveryFreePointEachFrame)
{
    // At step 1, type 0 fills all 30 free points in its first frame even though the rate is 0.
    worldtest::SetFrameStep(1);
    TDP* plain = Attach(0, kEmitterGeneral, 1000, 30, 20);
    TDP* ramped = Attach(2, kEmitterGeneral, 1000, 30, 20); // rate 0: emits nothing
    ASSERT_TRUE(plain && ramped);
    EXPECT_EQ(LivePoints(plain->emitter), 0);
    Frame(plain);
    EXPECT_EQ(LivePoints(plain->emitter), 30);
    EXPECT_EQ(plain->emitter->owner.Get(), item);
    Frame(ramped);
    // The type 2 emitter with rate 0 emits nothing and is removed after its first frame.
    EXPECT_FALSE(InUse(ramped));
}

TEST_F(Particles, ATimedEmitterStopsAtHalfItsLifeAndGoesWithItsLastPoint)
{
    // Life 1120, rate 1000, point life 100; emission is expected to stop near half the life, 560
    // ticks.
    TDP* tdp = Attach(2, kEmitterTimed | kEmitterGeneral, 1120, 250, 100, 100.0f, 1000);
    ASSERT_NE(tdp, nullptr);
    ParticleEmitter* e = tdp->emitter;
    int ticks = 0, stoppedAt = -1;
    // The 2000-tick cap bounds the loop if the part is never removed.
    while (InUse(tdp) && ticks < 2000) {
        Frame(tdp);
        ticks += 10;
        if (stoppedAt < 0 && !e->alive)
            stoppedAt = ticks;
    }
    // stoppedAt is the first tick total at which alive reads 0; it must lie in 550 to 580, around
    // 1120 / 2 = 560.
    EXPECT_GE(stoppedAt, 550);
    EXPECT_LE(stoppedAt, 580);
    EXPECT_FALSE(InUse(tdp));
    // The last points must die within 100 ticks of the stop, one point life.
    EXPECT_LE(ticks, stoppedAt + 100); // the last points live under 100 ticks
}

TEST_F(Particles, FrozenNothingMovesAgesOrGoes)
{
    TDP* tdp = Attach(2, kEmitterBurst | kEmitterGeneral, 1000, 50, 20);
    ASSERT_NE(tdp, nullptr);
    // Copy of the first 50 points, taken before freezing, to compare with afterward.
    const std::vector<EmitterPoint> before(tdp->emitter->points, tdp->emitter->points + 50);
    gFreezeView = 1;
    for (int frame = 0; frame < 10; ++frame)
        Frame(tdp);
    // Ten frozen frames of step 10 would be well past point life 20, so the part surviving shows
    // that nothing aged.
    ASSERT_TRUE(InUse(tdp));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(tdp->emitter->points[i].life, before[i].life);
        EXPECT_EQ(tdp->emitter->points[i].position.x, before[i].position.x);
    }
}

TEST_F(Particles, AStreamEmitsOnlyTowardATarget)
{
    TDP* tdp = Attach(2, kEmitterStream | kEmitterGeneral, 1000, 100, 100, 0.0f, 1000);
    ASSERT_NE(tdp, nullptr);
    ParticleEmitter* e = tdp->emitter;
    // With no target, the stream emits no point and its part is removed after one frame.
    Frame(tdp);
    EXPECT_EQ(LivePoints(e), 0);
    EXPECT_FALSE(InUse(tdp));

    SceneItem* target = worldtest::MakeItem();
    // A second item, moved by setting m[12] = 50000, is made the owner's target.
    target->sim->matrix.m[12] = 50000.0f;
    item->sim->target = target;
    tdp = Attach(2, kEmitterStream | kEmitterGeneral, 1000, 100, 100, 0.0f, 1000);
    ASSERT_NE(tdp, nullptr);
    Frame(tdp);
    // With a target, all 100 points are emitted in one frame, each with a nonzero x velocity.
    EXPECT_EQ(LivePoints(tdp->emitter), 100);
    for (int i = 0; i < 100; ++i) // along the line, toward the other end
        EXPECT_NE(tdp->emitter->points[i].velocity.x, 0.0f);
}

TEST_F(Particles, FastMotionStepsFourAndAHalfTimesTheSecondsSquared)
{
    TDP* tdp = Attach(2, kEmitterBurst | kEmitterGeneral | kEmitterFastMotion, 1000, 10, 1000, 500.0f);
    ASSERT_NE(tdp, nullptr);
    const EmitterPoint p = tdp->emitter->points[9];
    Frame(tdp);
    const EmitterPoint& q = tdp->emitter->points[9];
    // At 0.1 seconds per frame the position moves by 4.5 × 0.1² = 0.045 of the velocity; a point
    // with vx 400 moves 18.
    const float s = 4.5f * 0.1f * 0.1f;
    EXPECT_NEAR(q.position.x - p.position.x, p.velocity.x * s, 1e-3f);
    EXPECT_NEAR(q.position.z - p.position.z, p.velocity.z * s, 1e-3f);
    // Checks the speed is large enough that a wrong step factor would show beyond the 1e-3
    // tolerance.
    EXPECT_GT(Length(p.velocity), 300.0f);
}

TEST_F(Particles, ARingLaysTwoOutlinesPairedByAngle)
{
    TDP* tdp = Attach(2, kEmitterRing, 1000, 0, 10);
    ASSERT_NE(tdp, nullptr);
    const ParticleEmitter* e = tdp->emitter;
    // A ring lays out 201 points even with a count of 0.
    ASSERT_EQ(e->pointCount, 201);
    // Point 0 is left dead; points 1 to 100 form the inner outline at the owner's radius of 1000,
    // and 101 to 200 the outer one at 4000.
    EXPECT_EQ(e->points[0].life, 0);
    for (int i = 1; i <= 100; ++i) {
        const Vector3& in = e->points[i].offset;
        const Vector3& out = e->points[i + 100].offset;
        EXPECT_NEAR(Length(in), 1000.0f, 0.5f);
        EXPECT_NEAR(Length(out), 4000.0f, 0.5f);
        // Inner point i and outer point i + 100 share the same angle in the x-z plane.
        EXPECT_NEAR(std::atan2(in.z, in.x), std::atan2(out.z, out.x), 1e-4f) << i;
        EXPECT_EQ(e->points[i].life, 100);
    }
}

TEST_F(Particles, OrbitersCircleAtTheirDistanceWithoutPassingTheArray)
{
    TDP* tdp = Attach(2, kEmitterOrbiters, 1000, 250, 10);
    // A second emitter attached right after the first takes the next 250 points in memory, which
    // the following assert checks.
    TDP* next = Attach(2, 0, 1000, 250, 10);
    ASSERT_TRUE(tdp && next);
    ParticleEmitter* e = tdp->emitter;
    ASSERT_EQ(next->emitter->points, e->points + 250); // the neighbour in memory
    // A marker written into the neighbour's first point must survive three orbiter updates,
    // showing that the first emitter's updates stay within its own 250 points.
    next->emitter->points[0].offset = {1, 2, 3};
    for (int frame = 0; frame < 3; ++frame)
        UpdateOrbiters(tdp, e);
    // 7000 × √(1 + 0.1²) ≈ 7034.9: a point 7000 out moved sideways by a tenth of its distance in
    // one step.
    EXPECT_NEAR(Length(e->points[248].offset), 7000.0f * std::sqrt(1.0f + 0.1f * 0.1f), 1.0f); // unit step, one frame
    // The last point, 249, is updated as well and ends with a nonzero x.
    EXPECT_NE(e->points[249].offset.x, 0.0f);
    EXPECT_EQ(next->emitter->points[0].offset.x, 1.0f);
    EXPECT_EQ(next->emitter->points[0].offset.z, 3.0f);
}

// A model of `n` vertices along z from -length/2 to +length/2, bounds to match.
struct Spine {
    // The n > 1 guard avoids a division by zero, so a one-vertex model sits at -length/2; n = 3
    // with length 2000 gives z -1000, 0 and +1000.
    explicit Spine(int n, float length)
    {
        vertices.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            vertices[size_t(i)].p = {0.0f, 0.0f, -length / 2 + length * float(i) / float(n > 1 ? n - 1 : 1)};
        // model.vertices points into the vector, so the Spine must outlive every use of the model
        // and its vector must not be resized.
        model.vertices = vertices.data();
        model.nvertices = uint16_t(n);
        model.bounds = {{-100.0f, -100.0f, -length / 2}, {100.0f, 100.0f, length / 2}};
    }
    std::vector<hx_vertex> vertices;
    hx_model model{};
};

TEST_F(Particles, ASweepEndsWithItsCountdown)
{
    Spine spine(2, 2000.0f);
    item->avatar->root->model = &spine.model;
    TDP* tdp = Attach(2, kEmitterSweep, 100, 30, 10);
    ASSERT_NE(tdp, nullptr);
    // The first frame emits all 30 points along the two-vertex spine.
    Frame(tdp);
    EXPECT_EQ(LivePoints(tdp->emitter), 30);
    int frames = 1;
    while (InUse(tdp) && frames < 50) {
        Frame(tdp);
        ++frames;
    }
    // Life 100 at step 10 gives 10 frames, counting the first one.
    EXPECT_EQ(frames, 10);
}

TEST_F(Particles, ASweepOverAnOwnerOfNoLengthDrawsNothing)
{
    Spine flat(2, 0.0f);
    item->avatar->root->model = &flat.model;
    TDP* tdp = Attach(2, kEmitterSweep, 100, 30, 10);
    ASSERT_NE(tdp, nullptr);
    Frame(tdp);
    // With zero length the part stays in use, but no point is emitted.
    EXPECT_TRUE(InUse(tdp));
    EXPECT_EQ(LivePoints(tdp->emitter), 0);
}

TEST_F(Particles, TheVertexBandMovesFromBowToStern)
{
    Spine spine(201, 2000.0f); // z from -1000 to +1000, the owner's radius
    // In a model's order, not sorted by z: the band's search tries a few
    // dozen vertices in turn from a random one.
    for (int i = 0; i < 201; ++i)
        spine.vertices[size_t(i)].p.z = -1000.0f + 10.0f * float(i * 97 % 201);
    item->avatar->root->model = &spine.model;
    worldtest::SetFrameStep(1);
    TDP* tdp = Attach(2, kEmitterVertexBand | kEmitterTimed | kEmitterGeneral | kEmitterNoInherit, 100, 250, 4,
                      0.0f, 10000);
    ASSERT_NE(tdp, nullptr);
    auto meanZ = [&] {
        float sum = 0;
        int n = 0;
        for (int i = 0; i < 250; ++i)
            if (tdp->emitter->points[i].life > 0) {
                sum += tdp->emitter->points[i].position.z;
                ++n;
            }
        // Returns 0 when no point is alive, so an empty band does not divide by zero.
        return n ? sum / float(n) : 0.0f;
    };
    Frame(tdp);
    Frame(tdp);
    const float early = meanZ();
    for (int frame = 0; frame < 33; ++frame)
        Frame(tdp);
    const float late = meanZ();
    // After two frames the band sits near +1000; after 35 it has passed below -250.
    EXPECT_GT(early, 750.0f);
    EXPECT_LT(late, -250.0f);
}

// A disruptor's glow on a braked ship: sparks leave its hull in the band
// while the brake lasts (a timed glow for its life, counted down twice a
// frame; one without a time for as long as the ship stays braked), and the
// glow goes once it is spent or the brake is cleared.
TEST_F(Particles, ADisruptorGlowSparksOverTheHullUntilItsTimeOrTheBrakeEnds)
{
    Spine spine(201, 2000.0f);
    for (int i = 0; i < 201; ++i)
        spine.vertices[size_t(i)].p = {300.0f, -200.0f, -1000.0f + 10.0f * float(i * 97 % 201)};
    item->avatar->root->model = &spine.model;
    worldtest::SetFrameStep(5);
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t life;
        int litFrames; // frames the glow is seen to spark, at least
    } cases[] = {{"timed", 0x1000012, 400, 30}, {"held", 0x1000010, 100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item->sim->flags |= kSimBraked;
        TDP* tdp = nullptr;
        // Before each attach, no child may still carry an emitter, so the previous case's glow
        // must already have been removed.
        for (TDP* t = item->avatar->root->firstChild; t; t = t->nextSibling)
            ASSERT_FALSE(t->emitter) << "the last case's glow is gone";
        AttachDisruptorGlow(item, c.flags, c.life);
        for (TDP* t = item->avatar->root->firstChild; t; t = t->nextSibling)
            tdp = t->emitter ? t : tdp;
        ASSERT_NE(tdp, nullptr);
        for (int frame = 0; frame < c.litFrames; ++frame) {
            Frame(tdp);
            ASSERT_TRUE(InUse(tdp)) << frame;
            ASSERT_GT(LivePoints(tdp->emitter), 0) << frame;
            // Out from the hull's line; the odd spark whose band search
            // found no vertex starts at the centre.
            int onHull = 0;
            for (int i = 0; i < tdp->emitter->capacity; ++i) {
                const Vector3& p = tdp->emitter->points[i].position;
                onHull += tdp->emitter->points[i].life > 0 && std::hypot(p.x, p.y) > 300.0f;
            }
            // More than nine tenths of the live points must be on the hull, using integer
            // division: with 50 live points, more than 45.
            ASSERT_GT(onHull, LivePoints(tdp->emitter) * 9 / 10) << frame;
        }
        // Clearing the brake must end the glow within 200 frames.
        item->sim->flags &= ~kSimBraked;
        for (int frame = 0; frame < 200 && InUse(tdp); ++frame)
            Frame(tdp);
        EXPECT_FALSE(InUse(tdp));
    }
}

// Debris sparks start at the owner's vertices in turn, passing over those
// marked (the hull's torn-off parts).
TEST_F(Particles, SparksFromVerticesSkipTheMarkedOnes)
{
    Spine spine(3, 2000.0f); // z -1000, 0, +1000
    // Marks the middle vertex, at z = 0.
    spine.vertices[1].gap[0] = 1;
    item->avatar->root->model = &spine.model;
    // With speed 0 and no frame run, points keep their starting vertex's exact z, which makes the
    // exact comparisons below valid.
    TDP* tdp = Attach(2, kEmitterBurst | kEmitterFromVertices | kEmitterGeneral | kEmitterNoInherit, 100, 6, 50, 0.0f);
    ASSERT_NE(tdp, nullptr);
    int bow = 0, stern = 0;
    for (int i = 0; i < tdp->emitter->pointCount; ++i) {
        const EmitterPoint& p = tdp->emitter->points[i];
        if (p.life <= 0)
            continue;
        EXPECT_NE(p.position.z, 0.0f) << "a spark at the marked vertex";
        bow += p.position.z == 1000.0f;
        stern += p.position.z == -1000.0f;
    }
    // The six points split evenly between the two unmarked ends.
    EXPECT_EQ(bow, 3);
    EXPECT_EQ(stern, 3);
}

TEST_F(Particles, HostileArgumentsNeitherDivideByZeroNorWritePastThePoints)
{
    struct Case {
        int32_t count, life, pointLife;
    } cases[] = {{0, 100, 10}, {10000, 100, 10}, {50, 0, 10}, {50, -5, 10}, {50, 100, 0}};
    const uint32_t kinds[] = {
        kEmitterBurst | kEmitterGeneral | kEmitterRateByLife | kEmitterGrowing | kEmitterFastMotion,
        kEmitterGeneral | kEmitterTimed | kEmitterRateByLife,
        kEmitterSweep,
    };
    Spine spine(3, 500.0f);
    item->avatar->root->model = &spine.model;
    // 5 cases × 3 flag sets × 2 types make 30 attaches; each part is removed afterward so they do
    // not fill the pool.
    for (const Case& c : cases) {
        for (uint32_t flags : kinds) {
            for (int32_t type : {0, 2}) {
                TDP* tdp = Attach(type, flags, c.life, c.count, c.pointLife, 100.0f, 5000);
                ASSERT_NE(tdp, nullptr);
                ParticleEmitter* e = tdp->emitter;
                // The count is clamped to the capacity, and the emitter's life and point life are
                // clamped to at least 1.
                EXPECT_LE(e->pointCount, e->capacity);
                EXPECT_GE(e->life, 1);
                EXPECT_GE(e->pointLife, 1);
                for (int frame = 0; frame < 3 && InUse(tdp); ++frame)
                    Frame(tdp);
                if (InUse(tdp))
                    RemoveParticleSystem(tdp);
            }
        }
    }
}

TEST_F(Particles, FullPoolsAnswerNullAndAddNoPart)
{
    std::vector<TDP*> made;
    for (int i = 0; i < kMaxParticleEmitters; ++i)
        made.push_back(Attach(2, 0, 1000, 10, 10));
    for (TDP* tdp : made)
        ASSERT_NE(tdp, nullptr);
    auto parts = [&] {
        int n = 0;
        for (const TDP* t = item->avatar->root->firstChild; t; t = t->nextSibling)
            ++n;
        return n;
    };
    const int before = parts();
    // The next attach returns null and leaves the owner's child list at the same length.
    EXPECT_EQ(Attach(2, 0, 1000, 10, 10), nullptr);
    EXPECT_EQ(parts(), before);
    // Marker-light sets come from the small pool, still free.
    EXPECT_NE(Attach(2, kEmitterMarkerLights, 1000, 10, 10), nullptr);
}

} // namespace
