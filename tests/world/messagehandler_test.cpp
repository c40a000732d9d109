// The default message handler: every kind from the body sent to the state
// after handling (fields, flags, follow-up messages and their delays), the
// end of handling after kinds 0 and 21, the repair chain run by its own
// messages, the destruction bookkeeping, and items that died meanwhile.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/combat.h"
#include "ai/combathelpers.h"
#include "ai/docking.h"
#include "screens/bridge.h"
#include "screens/vesselorders.h"
#include "system/calltrace.h"
#include "system/crand.h"
#include "system/film.h"
#include "system/frameclock.h"
#include "tests/support/effects_probe.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/universe_fixture.h"
#include "tests/support/world_fixture.h"
#include "ui/dialogue.h"
#include "ui/shiplog.h"
#include "ui/contacts.h"
#include "view/cameras.h"
#include "world/actions.h"
#include "world/behaviours.h"
#include "world/damage.h"
#include "world/itemmessages.h"
#include "world/messagehandler.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/tally.h"
#include "world/universe.h"

using worldtest::FatalStops;
using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::WorldTest;

namespace {

// The items of a handler test: the player's ship, a ship, a second ship
// and a rock (no ShipInfo), all handled by the real handler.
struct Scene {
    // Made first, and BuildScene also makes it both gPlayerItem and gControlledItem, so the
    // handler's checks for the player see this item.
    SceneItem* player;
    SceneItem* ship;
    SceneItem* other;
    // BuildScene gives it a hull of 100 and no name. The impact cases subtract from that 100, so a
    // hit of 40 leaves 60.
    SceneItem* rock;
};

// Makes four items, each with HandleItemMessages as its handler; only the three ships get a ship
// record and a name from MakeShip. It sets the player globals itself, so a case that wants another
// player item must reassign gPlayerItem after this call, as the kind 5 case does.
Scene BuildScene()
{
    Scene s{};
    s.player = MakeItem(nullptr, nullptr, HandleItemMessages);
    MakeShip(s.player)->name = "Player";
    // Both globals point at the player's ship; ADestroyedItemLeavesNoReferenceBehind later expects
    // gControlledItem to be back on this item after a remote link is dropped.
    gPlayerItem = gControlledItem = s.player;
    s.ship = MakeItem(nullptr, nullptr, HandleItemMessages);
    MakeShip(s.ship)->name = "Raider";
    s.other = MakeItem(nullptr, nullptr, HandleItemMessages);
    MakeShip(s.other)->name = "Escort";
    s.rock = MakeItem(nullptr, nullptr, HandleItemMessages);
    // The rock's starting hull; the impact cases trace from it, for example 100 - 150 = -50 when
    // an impact destroys it.
    s.rock->sim->hull = 100;
    return s;
}

using Bytes = std::vector<uint8_t>;

// Copies the raw bytes of a body, padding included, so two Pending entries compare equal only when
// their bodies match byte for byte; Body must be trivially copyable for memcpy.
template <typename Body>
Bytes BodyBytes(const Body& body)
{
    Bytes bytes(sizeof body);
    std::memcpy(bytes.data(), &body, sizeof body);
    return bytes;
}

Bytes ItemBytes(const SceneItem* item)
{
    // Bodies for kinds that name an item carry an ItemHandle, not a pointer, so a test can keep
    // the bytes of an item it then deletes and check that the handler ignores them.
    return BodyBytes(ItemBody{ItemHandle(item)});
}

// Builds the hit body used for kinds 6 and 7 and for NoteItemDestroyed; value-initialisation
// zeroes every field this function doesn't set.
HitPayload HitFrom(const SceneItem* attacker, int32_t amount)
{
    HitPayload hit{};
    hit.point[0] = 5.0f;
    hit.amount = amount;
    // With armour at 1000, the amount set above is what reaches the hull in the object cases, for
    // example 40 from 100 leaves 60.
    hit.armour = 1000; // goes through any armour
    hit.attacker = ItemHandle(attacker);
    return hit;
}

// Posts to the item from `from` (delay 0) and runs its handler once.
void Deliver(SceneItem* item, uint16_t kind, const Bytes& body, const SceneItem* from = nullptr)
{
    // Without a sender the item posts to itself, the same self-addressed form the deletion and
    // repair tests post by hand.
    const uint32_t sender = from ? from->receiver : item->receiver;
    // A failed ASSERT here returns only from Deliver, so the handler is not run and the calling
    // test goes on to its checks, which then fail too.
    ASSERT_TRUE(PostItemMessage(sender, item->receiver, 0, kind, static_cast<int32_t>(body.size()),
                                body.empty() ? nullptr : body.data()));
    // The message was posted with delay 0, so it is due at the current clock and this single
    // handling pass sees it.
    HandleItemMessages(item);
}

// The messages now waiting for a receiver, by kind with ticks until due;
// they stay queued.
struct Pending {
    // Kind of the queued message as read back by Queued.
    uint16_t kind;
    // Ticks from the clock at the time of the call until the message first became fetchable, for
    // example 70 for a jump posted 70 ahead.
    int32_t delay;
    // Exact body bytes, compared against BodyBytes of the expected body.
    Bytes body;
    // Compares all three fields, so EXPECT_EQ on two vectors checks order, kinds, delays and
    // bodies at once.
    bool operator==(const Pending& o) const { return kind == o.kind && delay == o.delay && body == o.body; }
};

// Moves the clock one tick at a time from now to now + 1000 and drains everything fetchable at
// each tick. A message is therefore recorded once, at the first tick it is due; a message due at
// clock 1070 with now 1000 shows up at ahead 70. Messages due more than 1000 ticks ahead are
// neither seen nor moved.
std::vector<Pending> Queued(uint32_t receiver)
{
    // Read them by moving the clock forward, then put everything back.
    std::vector<Pending> found;
    // Saved so that the clock can be restored and every repost delay measured from the same
    // starting point.
    const uint32_t now = gFrameClock.gameClock;
    std::vector<ItemMessage> taken;
    for (int32_t ahead = 0; ahead <= 1000; ++ahead) {
        gFrameClock.gameClock = now + static_cast<uint32_t>(ahead);
        ItemMessage m;
        // Draining with while takes every message due by this tick; a message taken now can't be
        // fetched again at a later tick, so nothing is counted twice.
        while (FetchItemMessage(receiver, &m)) {
            found.push_back({m.kind, ahead, Bytes(m.body, m.body + m.BodyLength())});
            taken.push_back(m);
        }
    }
    // The clock is restored before reposting, otherwise the delays below would be counted from now
    // + 1000.
    gFrameClock.gameClock = now;
    for (const ItemMessage& m : taken)
        PostItemMessage(m.sender, receiver, m.due - static_cast<int32_t>(now), m.kind, m.BodyLength(), m.body);
    return found;
}

// Calls counted by RecordHit; SetUp and each RunCases case set it back to zero.
int gHitResponses = 0;
// Copy of the last record given to RecordHit, so cases can check its amount and attacker.
HitPayload gLastHit{};
// Used as an item's hit response: counts the call and copies the record as a HitPayload, which
// assumes the handler passes a hit payload.
void RecordHit(SceneItem*, const void* record)
{
    ++gHitResponses;
    std::memcpy(&gLastHit, record, sizeof gLastHit);
}
// A collision hook that does nothing; the kind 2 cases only compare its address.
void AnyCollision(SceneItem*, TDP*, SceneItem*, TDP*, int16_t*, const Vector3*) {}

struct KindCase {
    // Passed to SCOPED_TRACE, so a failure names the case.
    const char* name;
    // The kind delivered to the target once arrange has run.
    uint16_t kind;
    // Sets the scene up and gives the body to send to the ship (or to
    // `target` when it sets one).
    std::function<Bytes(Scene&, SceneItem*& target)> arrange;
    // Runs right after the single handling pass and gets the item the message went to.
    std::function<void(Scene&, SceneItem* target)> check;
};

// The handler's sounds: hit, impact, docked.
bool Heard(int slot) { return CapturedSound::TakePlay(slot); }

// Couples the ship (follower) to the other item at a port each.
void DockShipToOther(Scene& s)
{
    // Both ports are created with kDockFree so that CoupleAtDockPoints can take them; the ship's
    // port is passed first, which makes the ship the follower.
    AddDockPoint(s.ship, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
    AddDockPoint(s.other, kDockFree, 1, 0, 0, 0, 0, 0, 0, 50);
    // The couple must report 1 or the helper returns here; the dock, undock and jump cases need
    // the pair already docked.
    ASSERT_EQ(CoupleAtDockPoints(s.ship, s.other, NthDockPoint(s.ship, 0, nullptr), NthDockPoint(s.other, 0, nullptr), 0), 1);
}

// Fixture that loads sound slots 10, 20 and 30 for Heard, seeds CRand with 11 so the combat code's
// damage rolls repeat from run to run, and clears the globals the handler writes.
class HandlerTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The slots that the cases check after a hit, an impact and a docking.
        sound_.LoadSlots({10, 20, 30});
        CRandSeed(11);
        ClearTally();
        gHitResponses = 0;
        // These globals outlive a single test; each is reset here so that no test inherits another
        // test's ignored item, pending jump or remote link.
        gTargetSearchIgnoredItem = nullptr;
        gPendingJumpSystem = 0;
        gPendingJumpBody = nullptr;
        gDockingAligned = 0;
        gRemoteLinkItem = nullptr;
    }
    // Clears the same globals again before the base teardown, because some tests leave a pending
    // jump or a remote link set.
    void TearDown() override
    {
        gTargetSearchIgnoredItem = nullptr;
        gPendingJumpSystem = 0;
        gPendingJumpBody = nullptr;
        gRemoteLinkItem = nullptr;
        WorldTest::TearDown();
    }

    // Each case starts from a fresh simulation, tally, call trace, loop flags, silence, hit record
    // and clock 1000, then gets a new scene. The target defaults to the ship, arrange may redirect
    // it, and check runs after one delivery.
    void RunCases(const std::vector<KindCase>& cases)
    {
        for (const KindCase& c : cases) {
            SCOPED_TRACE(c.name);
            ResetSimulation();
            ClearTally();
            ClearCallTrace();
            // Resets the per-frame flags, so that only this case can set jumpArrivalRequest.
            gLoopFlags = LoopFlags{};
            SoundStopAll();
            gHitResponses = 0;
            gLastHit = {};
            // The same clock for every case, so the delays that Queued reads are all counted from
            // 1000.
            gFrameClock.gameClock = 1000;
            Scene scene = BuildScene();
            SceneItem* target = scene.ship;
            // arrange runs first; it may replace target, which is taken by reference.
            const Bytes body = c.arrange(scene, target);
            // Sent by the target to itself, with no sender given, and handled once.
            Deliver(target, c.kind, body);
            c.check(scene, target);
        }
    }

    CapturedSound sound_;
};

// For kinds whose cases need neither a body nor any setup.
Bytes None(Scene&, SceneItem*&) { return {}; }

} // namespace

TEST_F(HandlerTest, EveryKindActsOnItsBody)
{
    // Cases run in this order, each one isolated by RunCases.
    const std::vector<KindCase> cases = {
        {"0 deletes the item and drops every reference to it", kMsgDelete,
         [](Scene& s, SceneItem*&) {
             // References to the ship from the other ship and from the player, so the check can
             // see that the delete clears each one.
             s.other->sim->target = s.ship;
             s.other->avatar->escort = s.ship;
             s.other->sim->shipInfo->leader = s.ship;
             s.player->sim->target = s.ship;
             // Being a group leader makes the delete move gLastGroupNumber, which is seeded to 60
             // on the next line and expected to be 61 afterwards.
             s.ship->sim->shipInfo->flags |= kShipGroupLeader;
             gLastGroupNumber = 60;
             gContacts.playerTarget = s.other; // replaced by what lies ahead: nothing
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             EXPECT_FALSE(s.ship->flags & kItemInUse);
             EXPECT_FALSE(IsInSceneList(s.ship));
             EXPECT_EQ(s.other->sim->target, nullptr);
             EXPECT_EQ(s.other->avatar->escort, nullptr);
             EXPECT_EQ(s.other->sim->shipInfo->leader, nullptr);
             EXPECT_EQ(s.player->sim->target, nullptr);
             // A new target was looked for ahead, and nothing lies there.
             EXPECT_EQ(gContacts.playerTarget, nullptr);
             EXPECT_EQ(gContacts.navTarget, nullptr);
             EXPECT_EQ(gLastGroupNumber, 61); // the leader left its group
         }},
        {"1 marks the parts in the scene breakable", kMsgMarkBreakable,
         [](Scene& s, SceneItem*&) {
             // The root is in use and in the scene; of its two children only the second is in the
             // scene as well.
             TDP* root = s.ship->avatar->root;
             root->flags = kTdpInUse | kTdpInScene;
             // In use but not in the scene, so it must stay unmarked; that is why marked is
             // expected to be 1 and not 2.
             AddChildTDP(root, nullptr, 0, 0, 0)->flags = kTdpInUse;
             AddChildTDP(root, nullptr, 0, 0, 0)->flags = kTdpInUse | kTdpInScene;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             const TDP* root = s.ship->avatar->root;
             EXPECT_TRUE(root->flags & kTdpBreakable);
             // Counts breakable children over the sibling chain of the root.
             int marked = 0;
             for (const TDP* t = root->firstChild; t; t = t->nextSibling)
                 marked += (t->flags & kTdpBreakable) ? 1 : 0;
             EXPECT_EQ(marked, 1);
         }},
        {"2 copies hooks of exactly the hooks' size", kMsgSetResponses,
         [](Scene&, SceneItem*&) { return BodyBytes(ResponseHooksBody{AnyCollision, RecordHit}); },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(s.ship->avatar->collision, AnyCollision);
             EXPECT_EQ(s.ship->avatar->hitResponse, RecordHit);
         }},
        {"2 refuses a body of another size", kMsgSetResponses,
         [](Scene&, SceneItem*&) {
             Bytes b = BodyBytes(ResponseHooksBody{AnyCollision, RecordHit});
             // Four bytes short of the hook size, so neither hook changes and both stay null.
             b.resize(b.size() - 4);
             return b;
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(s.ship->avatar->collision, nullptr);
             EXPECT_EQ(s.ship->avatar->hitResponse, nullptr);
         }},
        {"5 sets the target", kMsgSetTarget, [](Scene& s, SceneItem*&) { return ItemBytes(s.other); },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->target, s.other); }},
        {"5 leaves a ship that keeps its target alone", kMsgSetTarget,
         [](Scene& s, SceneItem*&) {
             // With this flag set, the ship must keep its empty target.
             s.ship->sim->flags |= kSimKeepsTarget;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->target, nullptr); }},
        {"5 leaves the player's ship alone", kMsgSetTarget,
         [](Scene& s, SceneItem*&) {
             // Reassigned after BuildScene made the player item the player, so the player check
             // applies to the ship that receives the message.
             gPlayerItem = s.ship;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->target, nullptr); }},
        {"5 ignores the item the target searches skip", kMsgSetTarget,
         [](Scene& s, SceneItem*&) {
             // The global the target searches skip; naming it in the body leaves the target
             // unchanged.
             gTargetSearchIgnoredItem = s.other;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->target, nullptr); }},
        {"6 records the player's kill, fires key 0 and calls the hit response", kMsgHit,
         [](Scene& s, SceneItem*&) {
             // Registers the ship in the tally, which fills params[kParamTallySerial] with the
             // serial that FindTallyEntry looks up.
             AddTallyItem(s.ship);
             const int16_t cycle = kActionColourCycle;
             // An action on the hit event whose callback cycles the colour; a colour of 9
             // afterwards shows that it fired.
             AddAction(s.ship, kEventHit, kActionCallback, &cycle);
             s.ship->avatar->hitResponse = RecordHit;
             // A hit of 40 from the player, so the kill is the player's, and the response must see
             // amount 40.
             return BodyBytes(HitFrom(s.player, 40));
         },
         [](Scene& s, SceneItem*) {
             const TallyEntry* row = FindTallyEntry(s.ship->avatar->params[kParamTallySerial]);
             ASSERT_NE(row, nullptr);
             // A hit from the player's ship marks the row 255; in the next case a hit from another
             // ship leaves it at 0.
             EXPECT_EQ(row->destroyed, 255);
             EXPECT_EQ(s.ship->avatar->colour, 9); // the Action fired
             EXPECT_EQ(gHitResponses, 1);
             EXPECT_EQ(gLastHit.amount, 40);
             // No destruction effect after the player's hit, while the same hit from another ship
             // starts one.
             EXPECT_EQ(effectsprobe::Count(s.ship, effectsprobe::kDestruction), 0);
             EXPECT_TRUE(Heard(10));
         }},
        {"6 from another ship counts no kill and breaks off by default", kMsgHit,
         [](Scene& s, SceneItem*&) {
             AddTallyItem(s.ship);
             return BodyBytes(HitFrom(s.other, 40));
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(FindTallyEntry(s.ship->avatar->params[kParamTallySerial])->destroyed, 0);
             EXPECT_EQ(effectsprobe::Count(s.ship, effectsprobe::kDestruction), 1);
         }},
        {"7 on a ship goes to the combat code, which wears the hull down by 50 to 149 %", kMsgImpact,
         [](Scene& s, SceneItem*&) {
             // A maximum hull of 1000 makes the percentage readable: 40 damage leaves a hull of
             // 100 - 40 * 100 / 1000 = 96.
             s.ship->sim->shipInfo->damage.maximumHull = 1000;
             return BodyBytes(HitFrom(s.other, 40));
         },
         [](Scene& s, SceneItem*) {
             const int32_t taken = s.ship->sim->shipInfo->damage.hullDamage;
             // 50 % of 40 is 20 and 149 % is 59.6, which integer damage caps at 59.
             EXPECT_GE(taken, 20);
             EXPECT_LE(taken, 59);
             EXPECT_EQ(s.ship->sim->hull, 100 - taken * 100 / 1000);
             EXPECT_TRUE(Heard(20));
             // The combat path plays the impact sound only, not the hit sound.
             EXPECT_FALSE(Heard(10));
         }},
        {"7 on an object wears its hull down", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.rock;
             return BodyBytes(HitFrom(s.other, 40));
         },
         [](Scene& s, SceneItem*) {
             // 100 - 40 = 60, with one hit burst and no follow-up message left queued.
             EXPECT_EQ(s.rock->sim->hull, 60);
             EXPECT_EQ(effectsprobe::Count(s.rock, effectsprobe::kHitBurst), 1);
             EXPECT_TRUE(Queued(s.rock->receiver).empty());
         }},
        {"7 takes at least 1", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.rock;
             // An amount of 0 still takes 1, so the hull goes from 100 to 99.
             return BodyBytes(HitFrom(s.other, 0));
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.rock->sim->hull, 99); }},
        {"7 past the hull destroys the object: the hit follows at once, in the same handling", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.rock;
             // The other ship aims at the rock, so the check can see that the destruction clears
             // that reference.
             s.other->sim->target = s.rock;
             return BodyBytes(HitFrom(s.other, 150));
         },
         [](Scene& s, SceneItem*) {
             // 100 - 150 = -50; the destruction happened in the same handling, so nothing is left
             // waiting in the queue.
             EXPECT_EQ(s.rock->sim->hull, -50);
             EXPECT_EQ(s.other->sim->target, nullptr);
             EXPECT_EQ(effectsprobe::Count(s.rock, effectsprobe::kDestruction), 1);
             EXPECT_TRUE(Queued(s.rock->receiver).empty());
         }},
        {"7 on an object already destroyed destroys nothing more", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.rock;
             // Already at or below zero, so this hit lowers the hull but must not start a second
             // destruction.
             s.rock->sim->hull = -5;
             return BodyBytes(HitFrom(s.other, 10));
         },
         [](Scene& s, SceneItem*) {
             // -5 - 10 = -15, and no destruction effect.
             EXPECT_EQ(s.rock->sim->hull, -15);
             EXPECT_EQ(effectsprobe::Count(s.rock, effectsprobe::kDestruction), 0);
         }},
        {"7 never wraps the hull around", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.rock;
             // -2,000,000,000 - 2,000,000,000 falls below the int32 range; the hull stops at
             // INT32_MIN instead of wrapping to a positive value.
             s.rock->sim->hull = -2000000000;
             return BodyBytes(HitFrom(s.other, 2000000000));
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.rock->sim->hull, INT32_MIN); }},
        {"7 on an object that takes no damage only flashes", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.rock;
             // The hull stays at 100 whatever the amount, but the hit burst still shows.
             s.rock->sim->flags |= kSimNoDamage;
             return BodyBytes(HitFrom(s.other, 150));
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(s.rock->sim->hull, 100);
             EXPECT_EQ(effectsprobe::Count(s.rock, effectsprobe::kHitBurst), 1);
         }},
        {"7 on the player while the director runs is skipped", kMsgImpact,
         [](Scene& s, SceneItem*& target) {
             target = s.player;
             // Set back to 0 at the start of the check, before any expectation, so that later
             // cases start with the director off.
             gDirectorOn = 1;
             return BodyBytes(HitFrom(s.other, 40));
         },
         [](Scene& s, SceneItem*) {
             gDirectorOn = 0;
             EXPECT_EQ(s.player->sim->shipInfo->damage.hullDamage, 0);
             EXPECT_FALSE(Heard(20));
         }},
        {"8 clears the link that names the sender's item", kMsgUnlink,
         [](Scene& s, SceneItem*&) {
             // The link names the item in the body, so kind 8 clears it; the next case links the
             // rock instead and keeps it.
             s.ship->avatar->linkItem = s.other;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->avatar->linkItem, nullptr); }},
        {"8 keeps a link to another item", kMsgUnlink,
         [](Scene& s, SceneItem*&) {
             s.ship->avatar->linkItem = s.rock;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->avatar->linkItem, s.rock); }},
        {"9 undocks", kMsgUndock,
         [](Scene& s, SceneItem*&) {
             // Starts docked, so the check can see that nothing is docked afterwards.
             DockShipToOther(s);
             return Bytes{};
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(FindDockedItem(s.ship, nullptr), nullptr); }},
        {"10 far from its target: a hit from itself", kMsgBlast,
         [](Scene& s, SceneItem*&) {
             // The hit response records the blast's hit, whose attacker must be the ship itself
             // and whose amount must be 0.
             s.ship->avatar->hitResponse = RecordHit;
             s.ship->sim->target = s.other;
             // Sets element 12 of the target's matrix to 1e6, which counts as far; the next case
             // sets 200000, which counts as within 300,000 of the surface.
             s.other->avatar->matrix.m[12] = 1e6f;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(gHitResponses, 1);
             EXPECT_EQ(gLastHit.attacker, ItemHandle(s.ship));
             EXPECT_EQ(gLastHit.amount, 0);
             EXPECT_TRUE(Heard(10));
         }},
        {"10 within 300,000 of its target's surface: nothing", kMsgBlast,
         [](Scene& s, SceneItem*&) {
             s.ship->avatar->hitResponse = RecordHit;
             s.ship->sim->target = s.other;
             s.other->avatar->matrix.m[12] = 200000.0f;
             return Bytes{};
         },
         [](Scene&, SceneItem*) {
             EXPECT_EQ(gHitResponses, 0);
             EXPECT_FALSE(Heard(10));
         }},
        {"11 enables the dock point", kMsgEnableDockPoint,
         [](Scene& s, SceneItem*&) {
             // Three points without kDockFree; the body's 2 opens the one at NthDockPoint index 2,
             // the third point, while index 1 stays closed.
             for (int n = 0; n < 3; ++n)
                 AddDockPoint(s.ship, 0, 1, 0, 0, 0, 0, 0, 0, 50);
             return BodyBytes(DockPointBody{2});
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(NthDockPoint(s.ship, 1, nullptr)->flags & kDockFree, 0u);
             EXPECT_EQ(NthDockPoint(s.ship, 2, nullptr)->flags & kDockFree, kDockFree);
         }},
        {"13 docks at the first points and fires key 5 with the other item", kMsgDock,
         [](Scene& s, SceneItem*&) {
             const int16_t cycle = kActionColourCycle;
             // An action on the docked event; a colour of 9 shows it fired once the docking was
             // made.
             AddAction(s.ship, kEventDocked, kActionCallback, &cycle);
             // With the director running, the docking becomes a director shot, which the check
             // reads and then clears with ResetCameras.
             StartDirector();
             // Neither point has kDockFree set, yet kind 13 still docks the two items at their
             // first points.
             AddDockPoint(s.ship, 0, 1, 0, 0, 0, 0, 0, 0, 50);
             AddDockPoint(s.other, 0, 1, 0, 0, 0, 0, 0, 0, 50);
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(FindDockedItem(s.ship, s.other), s.other);
             EXPECT_EQ(s.ship->avatar->colour, 9);
             // The director cuts to the docking pair.
             EXPECT_EQ(gCameras.director.event, kShotDocking);
             EXPECT_EQ(gCameras.director.subject.Get(), s.ship);
             EXPECT_EQ(gCameras.director.target.Get(), s.other);
             // Cleared so that the docking shot does not reach later cases.
             ResetCameras();
             EXPECT_TRUE(Heard(30));
         }},
        {"14 a ship without a side takes any escort", kMsgEscort,
         [](Scene& s, SceneItem*&) {
             // Only the escort has a side; the ship keeps the side BuildScene left it with and
             // takes the escort anyway.
             s.other->sim->shipInfo->side = 3;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->avatar->escort, s.other); }},
        {"14 a ship of a side takes an escort of its own side", kMsgEscort,
         [](Scene& s, SceneItem*&) {
             // Both ships on side 2: same side, so the escort is taken.
             s.ship->sim->shipInfo->side = s.other->sim->shipInfo->side = 2;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->avatar->escort, s.other); }},
        {"14 but never one of another side", kMsgEscort,
         [](Scene& s, SceneItem*&) {
             s.ship->sim->shipInfo->side = 2;
             s.other->sim->shipInfo->side = 3;
             return ItemBytes(s.other);
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->avatar->escort, nullptr); }},
        {"15 with a positive system takes the docked ships and jumps after 70", kMsgJumpStart,
         [](Scene& s, SceneItem*&) {
             DockShipToOther(s);
             // A positive system: the started ship passes the jump on to its docked partner with
             // the system negated.
             return BodyBytes(JumpStartBody{4});
         },
         [](Scene& s, SceneItem*) {
             // The partner gets kind 15 with -4, due 6 ticks later; the negation keeps the partner
             // from passing it on once more.
             const std::vector<Pending> along = {{kMsgJumpStart, 6, BodyBytes(JumpStartBody{-4})}};
             EXPECT_EQ(Queued(s.other->receiver), along);
             EXPECT_TRUE(s.ship->sim->flags & kSimJumpUnderWay);
             EXPECT_EQ(effectsprobe::Sweeps(s.ship, -1), 1);
             // The capsule jump follows 70 ticks after the start and carries the system as a
             // positive 4.
             const std::vector<Pending> expected = {{kMsgCapsuleJump, 70, BodyBytes(CapsuleJumpBody{4})}};
             EXPECT_EQ(Queued(s.ship->receiver), expected);
         }},
        {"15 with a negated system (a docked ship) only jumps", kMsgJumpStart,
         [](Scene& s, SceneItem*&) {
             DockShipToOther(s);
             // The negated form that a docked partner receives: nothing is forwarded, and the
             // capsule jump still carries 4.
             return BodyBytes(JumpStartBody{-4});
         },
         [](Scene& s, SceneItem*) {
             EXPECT_TRUE(Queued(s.other->receiver).empty());
             const std::vector<Pending> expected = {{kMsgCapsuleJump, 70, BodyBytes(CapsuleJumpBody{4})}};
             EXPECT_EQ(Queued(s.ship->receiver), expected);
         }},
        {"16 parks another ship in the destination's group", kMsgCapsuleJump,
         [](Scene& s, SceneItem*&) {
             // Marks the jump as under way, so the check can see the flag cleared; the player's
             // target on the ship must be dropped.
             s.ship->sim->flags |= kSimJumpUnderWay;
             s.player->sim->target = s.ship;
             return BodyBytes(CapsuleJumpBody{4});
         },
         [](Scene& s, SceneItem*) {
             // The ship leaves the scene list but stays in use, parked with scene generation 4 and
             // set to be placed near the L4 point.
             EXPECT_FALSE(IsInSceneList(s.ship));
             EXPECT_TRUE(s.ship->flags & kItemInUse);
             EXPECT_EQ(s.ship->sceneGeneration, 4);
             EXPECT_FALSE(s.ship->sim->flags & kSimJumpUnderWay);
             EXPECT_TRUE(s.ship->sim->flags & kSimPlaceNearL4);
             EXPECT_EQ(s.player->sim->target, nullptr);
         }},
        {"16 to its own group leaves a ship where it is", kMsgCapsuleJump,
         [](Scene& s, SceneItem*&) { return BodyBytes(CapsuleJumpBody{s.ship->sceneGeneration}); },
         [](Scene& s, SceneItem*) {
             EXPECT_TRUE(IsInSceneList(s.ship));
         }},
        {"16 on the player plays the capsule film and asks the frame for the jump", kMsgCapsuleJump,
         [](Scene& s, SceneItem*& target) {
             target = s.player;
             gFilmName.clear();
             gDialogue.commsState = 0;
             // A universe with system 4 and a body named L4, id 301, which the jump should take as
             // the arrival body.
             worldtest::LoadTestUniverse("id,name,parent,class,number,value,mass,radius,orbit,period,longitude,ecc,incl\n"
                                         "300,Vessa,300,S,0,0,0,0,0,0,0,0,0\n"
                                         "301,L4,300,L4,0,0,0,0,0,0,0,0,0\n",
                                         {{"Vessa", 4, 0, {0, 0, 0}}});
             return BodyBytes(CapsuleJumpBody{4});
         },
         [](Scene& s, SceneItem*) {
             EXPECT_TRUE(IsInSceneList(s.player));
             EXPECT_EQ(gLoopFlags.jumpArrivalRequest, 1);
             EXPECT_EQ(gPendingJumpSystem, 4);
             EXPECT_EQ(gFilmName, "zqk\\resource\\video\\hyper.smk"); // asked for; not on disc here
             ASSERT_NE(gPendingJumpBody, nullptr);                    // system 4's L4, where the ship arrives
             EXPECT_STREQ(gPendingJumpBody->name, "L4");
             EXPECT_EQ(gPendingJumpBody->id, 301);
             // Cleared before the remaining checks so later cases start with no universe loaded.
             ResetUniverse();
             EXPECT_EQ(gDialogue.commsState, -1) << "the conversations were stopped";
             // Set back so that the -1 the jump wrote does not reach later cases.
             gDialogue.commsState = 0;
         }},
        {"17 elects a leader", kMsgElectLeader, None,
         [](Scene& s, SceneItem*) {
             // Alone in its group: it leads, with the "FixedAttack" order.
             EXPECT_NE(s.ship->sim->shipInfo->flags & kShipGroupLeader, 0u);
             EXPECT_STREQ(s.ship->sim->shipInfo->orders[1].name, "FixedAttack");
         }},
        {"18 jolts a ship in LDS, bars the drive and releases it after 250", kMsgInterdiction,
         [](Scene& s, SceneItem*&) {
             // Only a ship with LDS engaged gets the jolt and the bar.
             s.ship->sim->flags |= kSimLdsEngaged;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             const Vector3 kick = s.ship->sim->turnRates; // the jolt
             EXPECT_NE(kick.x * kick.x + kick.y * kick.y + kick.z * kick.z, 0.0f);
             EXPECT_TRUE(s.ship->sim->flags & kSimLdsBarred);
             // A single release, due 250 ticks later.
             const std::vector<Pending> expected = {{kMsgLdsRelease, 250, {}}};
             EXPECT_EQ(Queued(s.ship->receiver), expected);
         }},
        {"18 on a barred drive: no jolt", kMsgInterdiction,
         [](Scene& s, SceneItem*&) {
             // Already barred, so the turn rates stay at zero.
             s.ship->sim->flags |= kSimLdsEngaged | kSimLdsBarred;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             const Vector3 rates = s.ship->sim->turnRates;
             EXPECT_EQ(rates.x * rates.x + rates.y * rates.y + rates.z * rates.z, 0.0f);
         }},
        {"18 on a projectile posts no release", kMsgInterdiction,
         [](Scene& s, SceneItem*&) {
             // A projectile still gets the bar but is given no release message.
             s.ship->avatar->classFlags |= kSenseProjectile;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             EXPECT_TRUE(s.ship->sim->flags & kSimLdsBarred);
             EXPECT_TRUE(Queued(s.ship->receiver).empty());
         }},
        {"19 lifts the bar", kMsgLdsRelease,
         [](Scene& s, SceneItem*&) {
             // Kind 19 must clear the bar and leave LDS engaged.
             s.ship->sim->flags |= kSimLdsBarred | kSimLdsEngaged;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->flags & (kSimLdsBarred | kSimLdsEngaged), kSimLdsEngaged); }},
        {"20 turns the item by the impact", kMsgImpactTorque,
         [](Scene&, SceneItem*&) { return BodyBytes(ImpactTorqueBody{{1, 2, 3}, {4, 5, 6}, 7, {0, 0}}); },
         [](Scene& s, SceneItem*) {
             const Vector3& r = s.ship->sim->turnRates;
             // Every turn axis moved, so the impact reaches all three.
             EXPECT_TRUE(r.x != 0.0f && r.y != 0.0f && r.z != 0.0f);
         }},
        {"21 repairs another ship and schedules the next step", kMsgRepair,
         [](Scene& s, SceneItem*&) {
             // A maximum hull of 1000 gives the repair a hull to work on.
             s.ship->sim->shipInfo->damage.maximumHull = 1000;
             // Two to mend: one step mends at most one, and the chain goes on.
             s.ship->sim->shipInfo->damage.capabilities = kCapMainThrust | kCapLdsDrive;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             const auto queued = Queued(s.ship->receiver);
             ASSERT_EQ(queued.size(), 1u);
             EXPECT_EQ(queued[0].kind, kMsgRepair);
         }},
        {"21 never repairs the player's ship", kMsgRepair,
         [](Scene& s, SceneItem*& target) {
             // The player's ship has a broken drive and room to repair, yet kind 21 changes
             // nothing and queues no next step.
             target = s.player;
             s.player->sim->shipInfo->damage.maximumHull = 1000;
             s.player->sim->shipInfo->damage.capabilities = kCapMainThrust;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(s.player->sim->shipInfo->damage.capabilities, kCapMainThrust);
             EXPECT_TRUE(Queued(s.player->receiver).empty());
         }},
        {"22 makes collisions bounce hard for 200", kMsgHardBounce, None,
         [](Scene& s, SceneItem*) {
             // The flag is set and kind 23, which ends it, is due 200 ticks later.
             EXPECT_TRUE(s.ship->sim->flags & kSimHardBounce);
             const std::vector<Pending> expected = {{kMsgHardBounceEnd, 200, {}}};
             EXPECT_EQ(Queued(s.ship->receiver), expected);
         }},
        {"23 ends it", kMsgHardBounceEnd,
         [](Scene& s, SceneItem*&) {
             s.ship->sim->flags |= kSimHardBounce;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) { EXPECT_FALSE(s.ship->sim->flags & kSimHardBounce); }},
        {"24 a ship lets go of a dead leader its order aimed at", kMsgShipDied,
         [](Scene& s, SceneItem*&) {
             AddTallyItem(s.other);
             s.ship->sim->shipInfo->orderTarget = s.other;
             // The body carries the dead ship's tally serial, the same one AddTallyItem wrote into
             // its params.
             return BodyBytes(ShipDiedBody{s.other->avatar->params[kParamTallySerial]});
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->shipInfo->orderTarget, nullptr); }},
        {"24 keeps an order aimed elsewhere", kMsgShipDied,
         [](Scene& s, SceneItem*&) {
             AddTallyItem(s.other);
             s.ship->sim->shipInfo->orderTarget = s.rock;
             return BodyBytes(ShipDiedBody{s.other->avatar->params[kParamTallySerial]});
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->shipInfo->orderTarget, s.rock); }},
        {"25 turns a missile aimed at the protected ship to the flare", kMsgDecoy,
         [](Scene& s, SceneItem*&) {
             s.ship->avatar->classFlags |= kSenseMissile;
             s.ship->sim->target = s.player;
             // The body names the protected ship, the player, and the flare, here the rock; only a
             // missile aimed at the protected ship turns to the flare.
             return BodyBytes(DecoyBody{ItemHandle(s.player), ItemHandle(s.rock)});
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(s.ship->sim->target, s.rock);
             EXPECT_EQ(s.ship->sim->secondTarget, s.rock);
         }},
        {"25 leaves a missile aimed at another ship alone", kMsgDecoy,
         [](Scene& s, SceneItem*&) {
             s.ship->avatar->classFlags |= kSenseMissile;
             s.ship->sim->target = s.other;
             return BodyBytes(DecoyBody{ItemHandle(s.player), ItemHandle(s.rock)});
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->target, s.other); }},
        {"25 is nothing to a ship that is not a missile", kMsgDecoy,
         [](Scene& s, SceneItem*&) {
             s.ship->sim->target = s.player;
             return BodyBytes(DecoyBody{ItemHandle(s.player), ItemHandle(s.rock)});
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->target, s.player); }},
        {"26 clears the brake and nothing else", kMsgUnbrake,
         [](Scene& s, SceneItem*&) {
             s.ship->sim->flags |= kSimBraked | kSimScattering;
             // A closed dock point must stay closed after kind 26, which changes only the brake.
             AddDockPoint(s.ship, 0, 1, 0, 0, 0, 0, 0, 0, 50);
             return Bytes{};
         },
         [](Scene& s, SceneItem*) {
             EXPECT_EQ(s.ship->sim->flags & (kSimBraked | kSimScattering), kSimScattering);
             EXPECT_EQ(NthDockPoint(s.ship, 0, nullptr)->flags & kDockFree, 0u);
         }},
        {"27 clears the scattering", kMsgUnscatter,
         [](Scene& s, SceneItem*&) {
             s.ship->sim->flags |= kSimBraked | kSimScattering;
             return Bytes{};
         },
         [](Scene& s, SceneItem*) { EXPECT_EQ(s.ship->sim->flags & (kSimBraked | kSimScattering), kSimBraked); }},
    };
    // Each case gets its own fresh scene and clock inside RunCases.
    RunCases(cases);
}

TEST_F(HandlerTest, KindsWithoutEffectAndUnknownKindsChangeNothing)
{
    // LDS engaged, so a kind that changed drive state would show in the snapshot below.
    Scene s = BuildScene();
    s.ship->sim->flags |= kSimLdsEngaged;
    // Byte snapshots: memcmp also compares padding, so any write into these structs counts as a
    // change.
    const Sim before = *s.ship->sim;
    const Avatar avatarBefore = *s.ship->avatar;
    ClearCallTrace();
    // Kinds with no effect and kinds out of range, each with a 4-byte body of 77 that none of them
    // may read into state.
    for (uint16_t kind : {uint16_t{3}, uint16_t{4}, uint16_t{12}, uint16_t{28}, uint16_t{200}, uint16_t{0xFFFF}})
        Deliver(s.ship, kind, BodyBytes(int32_t{77}));
    EXPECT_EQ(std::memcmp(&before, s.ship->sim, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&avatarBefore, s.ship->avatar, sizeof avatarBefore), 0);
    EXPECT_TRUE(RecordedCalls().empty());
    // Handling went on past the unknown kinds.
    Deliver(s.ship, 29, {});
    Deliver(s.ship, kMsgHardBounce, {});
    EXPECT_TRUE(s.ship->sim->flags & kSimHardBounce);
}

TEST_F(HandlerTest, MessagesAboutItemsThatDiedMeanwhileDoNothing)
{
    Scene s = BuildScene();
    // Taken while the other ship still lives, so these bytes hold a handle that goes stale once it
    // is deleted.
    const Bytes gone = ItemBytes(s.other);
    const Bytes decoy = BodyBytes(DecoyBody{ItemHandle(s.player), ItemHandle(s.other)});
    s.ship->avatar->linkItem = nullptr;
    DeleteSceneItem(s.other);
    // A missile aimed at the player, so a decoy naming the player would retarget it if the dead
    // flare still counted.
    s.ship->avatar->classFlags |= kSenseMissile;
    s.ship->sim->target = s.player;
    ClearCallTrace();
    // Each kind names the dead item; none may set a target, an escort or a docking.
    for (uint16_t kind : {kMsgSetTarget, kMsgUnlink, kMsgDock, kMsgEscort})
        Deliver(s.ship, kind, gone);
    Deliver(s.ship, kMsgDecoy, decoy);
    EXPECT_EQ(s.ship->sim->target, s.player);
    EXPECT_EQ(s.ship->avatar->escort, nullptr);
    EXPECT_EQ(FindDockedItem(s.ship, nullptr), nullptr);
    // The slot taken again by a new item does not make the old handle live.
    SceneItem* reused = MakeItem(nullptr, nullptr, HandleItemMessages);
    ASSERT_NE(reused, nullptr);
    Deliver(s.ship, kMsgSetTarget, gone);
    EXPECT_EQ(s.ship->sim->target, s.player);
}

TEST_F(HandlerTest, DeletionEndsTheFramesHandlingAndLaterMessagesDieWithTheItem)
{
    Scene s = BuildScene();
    // Two messages due at once: the delete comes first, so the hard bounce never applies and dies
    // with the item.
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgDelete, 0, nullptr);
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgHardBounce, 0, nullptr);
    HandleItemMessages(s.ship);
    EXPECT_FALSE(s.ship->flags & kItemInUse);
    EXPECT_FALSE(s.ship->sim->flags & kSimHardBounce);
    // No message for the deleted item is left waiting.
    EXPECT_EQ(ReceiverPendingCount(s.ship->receiver), 0);
    EXPECT_TRUE(FatalStops().empty());
}

TEST_F(HandlerTest, ARepairEndsTheFramesHandlingLaterMessagesWait)
{
    Scene s = BuildScene();
    s.ship->sim->shipInfo->damage.maximumHull = 1000;
    // The repair ends this handling pass, so the hard bounce posted after it waits.
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgRepair, 0, nullptr);
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgHardBounce, 0, nullptr);
    HandleItemMessages(s.ship);
    EXPECT_FALSE(s.ship->sim->flags & kSimHardBounce);
    // A second pass at the same clock handles the waiting bounce.
    HandleItemMessages(s.ship);
    EXPECT_TRUE(s.ship->sim->flags & kSimHardBounce);
}

TEST_F(HandlerTest, AnInterdictionRepeatedWithin300HoldsTheBarFrom300AfterTheLast)
{
    Scene s = BuildScene();
    gFrameClock.gameClock = 1000;
    // First interdiction at 1000; alone, its release would be due at 1250.
    Deliver(s.ship, kMsgInterdiction, {});
    gFrameClock.gameClock = 1200;
    // Repeated 200 ticks later, within 300; one message is left pending, and the bar now holds
    // until 1200 + 300 = 1500.
    Deliver(s.ship, kMsgInterdiction, {});
    EXPECT_EQ(ReceiverPendingCount(s.ship->receiver), 1);
    // 1250 is when the first release was due and 1499 is the last tick before 1500; the bar must
    // hold at both.
    for (uint32_t clock : {1250u, 1499u}) {
        gFrameClock.gameClock = clock;
        HandleItemMessages(s.ship);
        EXPECT_TRUE(s.ship->sim->flags & kSimLdsBarred) << clock;
    }
    gFrameClock.gameClock = 1500;
    HandleItemMessages(s.ship);
    EXPECT_FALSE(s.ship->sim->flags & kSimLdsBarred);
}

TEST_F(HandlerTest, APlasmaBallDestroysAnObjectButOnlyDamagesThePlayersShip)
{
    Scene s = BuildScene();
    // An item that runs PlasmaBallStep; its hits are sent with the ball as sender.
    SceneItem* ball = MakeItem(PlasmaBallStep, nullptr, HandleItemMessages);
    const Bytes hit = BodyBytes(HitFrom(ball, 5));
    gFrameClock.gameClock = 1000;
    // The rock's own delete is due at once: it goes in the same handling.
    Deliver(s.rock, kMsgImpact, hit, ball);
    EXPECT_FALSE(s.rock->flags & kItemInUse);
    EXPECT_TRUE(Heard(10));
    EXPECT_TRUE(Heard(20));

    // The player's ship gets the hit from the ball instead: handled in the
    // same pass, it only goes to the hit response.
    ClearCallTrace();
    s.player->avatar->hitResponse = RecordHit;
    // A maximum hull of 1000 gives the combat code a hull to damage.
    s.player->sim->shipInfo->damage.maximumHull = 1000;
    Deliver(s.player, kMsgImpact, hit, ball);
    EXPECT_GT(s.player->sim->shipInfo->damage.hullDamage, 0); // the combat code's damage
    EXPECT_EQ(gHitResponses, 1);
    // The response sees the ball as attacker, and the player's ship stays in use.
    EXPECT_EQ(gLastHit.attacker, ItemHandle(ball));
    EXPECT_TRUE(s.player->flags & kItemInUse);
    EXPECT_TRUE(Heard(10)); // the hit that followed, not the impact itself
}

TEST_F(HandlerTest, TheRepairChainRunsOnItsOwnMessagesUntilTheShipIsWhole)
{
    Scene s = BuildScene();
    ShipInfo& info = *s.ship->sim->shipInfo;
    info.damage.maximumHull = 1000;
    info.damage.hullDamage = 300;
    // Three broken capabilities and 300 hull damage; each step mends a part, so the chain needs
    // many steps.
    info.damage.capabilities = kCapMainThrust | kCapLdsDrive | kCapWeapons;
    // The loop below runs until the ship clears this flag itself.
    info.flags |= kShipRepairPending;
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgRepair, 0, nullptr);
    int frames = 0;
    // Capped at 20000 frames, so a chain that never ends fails instead of hanging.
    for (; frames < 20000 && (info.flags & kShipRepairPending); ++frames)
        worldtest::RunFrame(10);
    EXPECT_FALSE(info.flags & kShipRepairPending);
    EXPECT_EQ(info.damage.capabilities & kCapKeepRepairing, 0);
    EXPECT_LE(info.damage.hullDamage, 20);
    // At 10 ticks a frame, more than 100 frames means over 1000 ticks: the chain spreads its steps
    // out.
    EXPECT_GT(frames, 100); // one step every several seconds, never all at once
    EXPECT_EQ(ReceiverPendingCount(s.ship->receiver), 0);
}

TEST_F(HandlerTest, ADestructionIsLoggedWithKillerAndVictim)
{
    Scene s = BuildScene();
    SceneItem* missile = MakeItem(nullptr, nullptr, HandleItemMessages);
    missile->avatar->classFlags |= kSenseMissile;
    // The missile's tether anchor holds the other ship's handle, so the missile's kill goes to
    // that ship.
    missile->avatar->params[kParamTetherAnchor] = static_cast<int32_t>(ItemHandle(s.other));
    struct Case {
        const char* name;
        const SceneItem* attacker;
        size_t entries;
    };
    const Case cases[] = {
        {"a ship's kill", s.other, 1},
        {"a missile's kill goes to its launcher", missile, 1},
        {"no hit record", nullptr, 0},
        {"the ship itself", s.ship, 0},
        {"an attacker without a name", s.rock, 0},
    };
    for (const Case& c : cases) {
        // Emptied before each case, so the count is only that case's entries.
        ResetShipLog();
        if (c.attacker) {
            const HitPayload hit = HitFrom(c.attacker, 1);
            // Only a named attacker that isn't the victim itself adds an entry, directly or
            // through a missile's launcher.
            NoteItemDestroyed(s.ship, &hit);
        } else {
            NoteItemDestroyed(s.ship, nullptr);
        }
        EXPECT_EQ(gShipLog.count, static_cast<int16_t>(c.entries)) << c.name;
    }
}

TEST_F(HandlerTest, ADestroyedItemLeavesNoReferenceBehind)
{
    Scene s = BuildScene();
    // A tow link with the towed flag, which must be cleared together.
    s.other->sim->towLink = s.ship;
    s.other->sim->flags |= kSimTowed;
    s.other->sim->secondTarget = s.ship;
    s.other->avatar->linkItem = s.ship;
    s.other->avatar->lockedOn = s.ship;
    // The lock amount must drop to 0 with the lock.
    s.other->avatar->lockedAmount = 9;
    s.other->sim->shipInfo->hardPoints[1].target = s.ship;
    s.other->sim->shipInfo->orders[3].savedTarget = s.ship;
    s.other->sim->shipInfo->orders[7].savedLeader = s.ship;
    s.rock->sim->target = s.ship;
    // Parked after aiming at the ship, which shows that parked items are searched as well.
    ParkSceneItem(s.rock, 0, 0, 0);
    s.player->sim->secondTarget = s.ship;
    // Needed before ToggleRemoteLink can link the player's ship to the ship, as the ASSERT on the
    // next lines checks.
    s.ship->sim->flags |= kSimRemoteControllable;
    ToggleRemoteLink(s.player, s.ship);
    ASSERT_EQ(gRemoteLinkItem, s.ship);
    ResetContactList();
    // A used contact row for the ship; IsContact must report it gone afterwards.
    gContacts.rows[0].item = s.ship;
    gContacts.rows[0].rowFlags = kContactUsed;
    // The player's target is another item, so destroying the ship must not start a search for a
    // new one.
    gContacts.playerTarget = s.other;

    NoteItemDestroyed(s.ship, nullptr);

    EXPECT_EQ(s.other->sim->towLink, nullptr);
    EXPECT_FALSE(s.other->sim->flags & kSimTowed);
    EXPECT_EQ(s.other->sim->secondTarget, nullptr);
    EXPECT_EQ(s.other->avatar->linkItem, nullptr);
    EXPECT_EQ(s.other->avatar->lockedOn, nullptr);
    EXPECT_EQ(s.other->avatar->lockedAmount, 0);
    EXPECT_EQ(s.other->sim->shipInfo->hardPoints[1].target, nullptr);
    EXPECT_EQ(s.other->sim->shipInfo->orders[3].savedTarget, nullptr);
    EXPECT_EQ(s.other->sim->shipInfo->orders[7].savedLeader, nullptr);
    EXPECT_EQ(s.rock->sim->target, nullptr); // parked items too
    EXPECT_EQ(s.player->sim->secondTarget, nullptr);
    EXPECT_EQ(gRemoteLinkItem, nullptr);
    EXPECT_EQ(gCameras.remote.linked, 0); // the link released
    EXPECT_EQ(gControlledItem, s.player);
    EXPECT_EQ(IsContact(s.ship), 0);
    EXPECT_EQ(gContacts.playerTarget, s.other); // the target was another: none looked for
}

TEST_F(HandlerTest, AnEcmFlareDivertsTheMissilesAimedAtTheShipItProtects)
{
    Scene s = BuildScene();
    SceneItem* flare = MakeItem(nullptr, nullptr, HandleItemMessages);
    SceneItem* missiles[2];
    for (SceneItem*& m : missiles) {
        m = MakeItem(nullptr, nullptr, HandleItemMessages);
        m->avatar->classFlags |= kSenseMissile;
    }
    missiles[0]->sim->target = s.player;
    missiles[1]->sim->target = s.other;
    // Radius 1000 gives a reach of 12 x (1000 + 10,000) = 132,000.
    s.player->sim->radius = 1000.0f;

    // Far beyond 12 x (radius + 10,000) the flare never speaks.
    flare->sim->position = {12.5 * 11000.0, 0.0, 0.0};
    AnnounceDecoyToMissiles(flare, s.player);
    for (SceneItem* m : missiles)
        EXPECT_EQ(ReceiverPendingCount(m->receiver), 0);
    EXPECT_EQ(ReceiverPendingCount(s.ship->receiver), 0);

    // 3 x 11,000 = 33,000, inside the reach, so each missile is sent kind 25.
    flare->sim->position = {3.0 * 11000.0, 0.0, 0.0};
    AnnounceDecoyToMissiles(flare, s.player);
    for (SceneItem* m : missiles)
        HandleItemMessages(m);
    EXPECT_EQ(missiles[0]->sim->target, flare);
    EXPECT_EQ(missiles[0]->sim->secondTarget, flare);
    EXPECT_EQ(missiles[1]->sim->target, s.other);
    EXPECT_EQ(ReceiverPendingCount(s.ship->receiver), 0); // ships are not told
}

TEST_F(HandlerTest, HandlingStopsWhenAResponseDeletedTheItem)
{
    Scene s = BuildScene();
    // The response deletes the item mid-pass; the delete still queued must then not be handled for
    // a dead item.
    s.ship->avatar->hitResponse = [](SceneItem* item, const void*) { DeleteSceneItem(item); };
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgHit, HitFrom(s.other, 1));
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgDelete, 0, nullptr);
    HandleItemMessages(s.ship);
    EXPECT_FALSE(s.ship->flags & kItemInUse);
    // No fatal stop came from handling messages for the deleted item.
    EXPECT_TRUE(FatalStops().empty());
}

TEST_F(HandlerTest, AShipsJumpRunsOnTheWorldClockFrameByFrame)
{
    Scene s = BuildScene();
    gFrameClock.gameClock = 1000;
    // Posted at 1000 with delay 0; the first frame moves the clock to 1010 and handles it there.
    PostItemMessage(s.ship->receiver, s.ship->receiver, 0, kMsgJumpStart, JumpStartBody{6});
    worldtest::RunFrame(10);
    // One sweep effect and the jump flag come from handling the start.
    EXPECT_EQ(effectsprobe::Sweeps(s.ship, -1), 1);
    EXPECT_TRUE(s.ship->sim->flags & kSimJumpUnderWay);
    // The start was handled at 1010; the jump comes 70 later.
    for (int frame = 0; frame < 6; ++frame) {
        worldtest::RunFrame(10);
        ASSERT_TRUE(IsInSceneList(s.ship)) << gFrameClock.gameClock;
    }
    // The frame that reaches 1080, when the capsule jump is due.
    worldtest::RunFrame(10);
    EXPECT_EQ(gFrameClock.gameClock, 1080u);
    EXPECT_FALSE(IsInSceneList(s.ship));
    EXPECT_EQ(s.ship->sceneGeneration, 6);
    EXPECT_TRUE(s.ship->sim->flags & kSimPlaceNearL4);
    // A ship other than the player's doesn't set the frame's jump request.
    EXPECT_EQ(gLoopFlags.jumpArrivalRequest, 0); // only the player's jump asks the frame
}
