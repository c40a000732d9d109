// The scene list: insertion and the tail group, moving, parking and
// restoring, TDP trees, and taking items out of the world.
#include "ai/docking.h"
#include "ai/weapons.h"
#include "framework/resource.h"
#include "framework/scene.h"
#include "framework/scene_state.h"
#include "screens/bridge.h"
#include "system/calltrace.h"
#include "system/frameclock.h"
#include "tests/framework/hx_fixture.h"
#include "tests/support/world_fixture.h"
#include "view/cameras.h"
#include "ui/dialogue.h"
#include "ui/contacts.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "world/itemmessages.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/simframe.h"

using worldtest::FatalStops;
using worldtest::MakeItem;
using worldtest::WorldTest;

namespace {

std::vector<SceneItem*> ListOrder(SceneItem* head = &gSceneList)
{
    std::vector<SceneItem*> order;
    for (SceneItem* s = head->next; s != head; s = s->next)
        order.push_back(s);
    return order;
}

SceneItem* Bare()
{ // an item not yet in the list
    SceneItem* item = NewSceneItem();
    AttachSim(item, nullptr);
    return item;
}

void NoMessages(SceneItem*) {}

} // namespace

// Items inserted with plain flags stand ahead of the tail group, and tail-group items gather at
// the end behind the marker held in gTailGroup.
TEST_F(WorldTest, OrdinaryItemsStandBeforeTheTailGroup)
{
    SceneItem* a = Bare();
    SceneItem* t1 = Bare();
    SceneItem* b = Bare();
    SceneItem* t2 = Bare();
    InsertSceneItem(a, 0);
    // The first item inserted with kItemTailGroup becomes the marker, since the group had no
    // member before it.
    InsertSceneItem(t1, kItemTailGroup);
    EXPECT_EQ(gTailGroup, t1);
    // A non-tail item goes in just ahead of the marker, so b lands after a and before t1.
    InsertSceneItem(b, 0x20);
    // A second tail item goes to the end of the list, and the marker stays on t1.
    InsertSceneItem(t2, kItemTailGroup);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{a, b, t1, t2}));
    // Insertion adds bit 1 to the flags it is given, so 0x20 becomes 0x21.
    EXPECT_EQ(b->flags, 1 | 0x20);

    // Inserting again changes neither the place nor the flags.
    InsertSceneItem(a, kItemTailGroup);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{a, b, t1, t2}));
    EXPECT_EQ(a->flags, 1);

    // Into a group with members: second place, behind the marker.
    MoveSceneItemToTailGroup(a);
    // A move into a group that has members puts the item right after the marker, not at the end,
    // so t2 stays last.
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{b, t1, a, t2}));
    EXPECT_EQ(gTailGroup, t1);
    // Neither a tail-group item nor the first item moves to the front.
    MoveSceneItemToFront(t2);
    MoveSceneItemToFront(b);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{b, t1, a, t2}));
    SceneItem* c = Bare();
    InsertSceneItem(c, 0);
    // c first goes in ahead of the marker, after b, and only the move brings it to the front.
    MoveSceneItemToFront(c);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{c, b, t1, a, t2}));

    // Deleting the marker hands the marker to the next member.
    DeleteSceneItem(t1);
    EXPECT_EQ(gTailGroup, a);
    // When the last member of the group goes, gTailGroup falls back to the list head itself, which
    // stands for an empty group.
    DeleteSceneItem(a);
    DeleteSceneItem(t2);
    EXPECT_EQ(gTailGroup, &gSceneList);
    SceneItem* d = Bare();
    // With the marker on the head, "ahead of the marker" means the end of the list, so d follows
    // b.
    InsertSceneItem(d, 0);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{c, b, d}));
    // None of the inserts, moves or deletes above reported a fatal stop.
    EXPECT_TRUE(FatalStops().empty());
}

TEST_F(WorldTest, MovingTheOnlyTailItemKeepsItTheMarker)
{
    SceneItem* a = MakeItem();
    SceneItem* t = MakeItem(nullptr, nullptr, nullptr, kItemTailGroup);
    // Moving the group's only member into the group leaves it where it is and keeps it as the
    // marker.
    MoveSceneItemToTailGroup(t);
    EXPECT_EQ(gTailGroup, t);
    // a goes behind the marker, which is also the end here.
    MoveSceneItemToTailGroup(a);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{t, a}));
    // A parked item stays parked.
    ParkSceneItem(a, 0, 0, 0);
    MoveSceneItemToTailGroup(a);
    EXPECT_EQ(ListOrder(), std::vector<SceneItem*>{t});
    EXPECT_EQ(ListOrder(&gParkedList), std::vector<SceneItem*>{a});
    EXPECT_EQ(gParkedLast, a);
}

TEST_F(WorldTest, ABrokenListIsReported)
{
    SceneItem* a = MakeItem();
    MakeItem();
    // The check answers true on a sound list and false, with one fatal stop each time, on either
    // kind of break.
    EXPECT_TRUE(CheckSceneListIntegrity());
    SceneItem* saved = a->next;
    a->next = nullptr;
    EXPECT_FALSE(CheckSceneListIntegrity());
    a->next = a; // a loop that misses the head
    EXPECT_FALSE(CheckSceneListIntegrity());
    // The link is put back so that the fixture's teardown finds a sound list.
    a->next = saved;
    EXPECT_EQ(FatalStops(), (std::vector<std::string>{"SceneList has lost its integrity",
                                                      "SceneList has lost its integrity"}));
}

TEST_F(WorldTest, AFrameWalksTheWholeListOnce)
{
    SceneItem* a = MakeItem();
    MakeItem();
    SceneItem* saved = a->next;
    a->next = nullptr; // a break that no insert sees
    gFreezeView = 255; // the walk comes first, before anything else reads the list
    RunSimulationFrame();
    // The link is put back before the fatal stops are read.
    a->next = saved;
    // The frame's walk reports the broken link once.
    EXPECT_EQ(FatalStops(), std::vector<std::string>{"SceneList has lost its integrity"});
}

TEST_F(WorldTest, AResetListHoldsNoItemAnyMore)
{
    SceneItem* a = MakeItem();
    SceneItem* b = MakeItem();
    ParkSceneItem(b, 0, 0, 0);
    // ResetSceneList empties both the scene list and the parked list without freeing the records.
    ResetSceneList();
    EXPECT_FALSE(IsInSceneList(a));
    // Both records are still live: each goes back in as a new member.
    InsertSceneItem(b, 0);
    InsertSceneItem(a, 0);
    // After the reset, the list order is simply the order of the new inserts.
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{b, a}));
    // b was parked before the reset but now sits only in the scene list.
    EXPECT_EQ(ListOrder(&gParkedList), std::vector<SceneItem*>{});
    EXPECT_TRUE(FatalStops().empty());
}

TEST_F(WorldTest, AnInnerWalkThatTakesOutTheOuterWalksNextItemMovesBothOn)
{
    SceneItem* a = MakeItem();
    SceneItem* b = MakeItem();
    SceneItem* c = MakeItem();
    std::vector<SceneItem*> outer, inner;
    // The inner walk deletes b, the outer walk's next item; the outer walk then goes straight on
    // to c and never visits the deleted record.
    ForEachSceneItem([&](SceneItem* item) {
        outer.push_back(item);
        if (item == a)
            ForEachSceneItem([&](SceneItem* visited) {
                inner.push_back(visited);
                if (visited == b)
                    DeleteSceneItem(b);
                return true;
            });
        return true;
    });
    // The inner walk saw b before deleting it and went on to c afterwards.
    EXPECT_EQ(inner, (std::vector<SceneItem*>{a, b, c}));
    EXPECT_EQ(outer, (std::vector<SceneItem*>{a, c}));
    // A visit that answers false ends its walk.
    outer.clear();
    ForEachSceneItem([&](SceneItem* item) {
        outer.push_back(item);
        return false;
    });
    EXPECT_EQ(outer, std::vector<SceneItem*>{a});
}

TEST_F(WorldTest, ParkedItemsKeepTheirOrderAndComeBackShifted)
{
    SceneItem* a = MakeItem();
    SceneItem* b = MakeItem(nullptr, nullptr, nullptr, kItemTailGroup);
    SceneItem* c = MakeItem();
    a->sim->position = {100, 200, 300};
    // Parking subtracts the offsets from the position, so x goes from 100 to 90.
    ParkSceneItem(a, 10, 20, 30);
    ParkSceneItem(b, 0, 0, 0);
    // Parking the group's only member resets the marker to the list head.
    EXPECT_EQ(gTailGroup, &gSceneList);
    EXPECT_EQ(ListOrder(), std::vector<SceneItem*>{c});
    // The parked list keeps the order in which items were parked.
    EXPECT_EQ(ListOrder(&gParkedList), (std::vector<SceneItem*>{a, b}));
    EXPECT_EQ(gParkedLast, b);
    EXPECT_EQ(a->sim->position.x, 90);

    // ShiftSceneItem takes b off the parked list, so gParkedLast falls back to a, and reinserts b
    // into the scene list by its own flags.
    ShiftSceneItem(b, 1, 1, 1);
    EXPECT_EQ(gParkedLast, a);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{c, b}));
    EXPECT_EQ(gTailGroup, b); // back with its own flags
    // The shift adds to the parked position, 90 + 1000 = 1090, and a goes in ahead of the marker
    // b.
    ShiftSceneItem(a, 1000, 0, 0);
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{c, a, b}));
    EXPECT_EQ(ListOrder(&gParkedList), std::vector<SceneItem*>{});
    EXPECT_EQ(a->sim->position.x, 1090);
    // The matrix's translation follows the position: x is 1090, and z is 300 − 30 = 270.
    EXPECT_EQ(a->sim->matrix.m[12], 1090.0f);
    EXPECT_EQ(a->sim->matrix.m[14], 270.0f);
}

TEST_F(WorldTest, MakersBuildCompleteRecords)
{
    // The maker copies the game clock into the new sim's startTime.
    gFrameClock.gameClock = 777;
    SceneItem* item = MakeItem(nullptr, nullptr, NoMessages);
    EXPECT_EQ(item->avatar->flags, 1);
    EXPECT_EQ(item->sim->startTime, 777u);
    // The new sim's matrix starts as the identity, so both corner diagonal entries are 1.
    EXPECT_EQ(item->sim->matrix.m[0], 1.0f);
    EXPECT_EQ(item->sim->matrix.m[15], 1.0f);
    // An item made with a message function gets a receiver whose upper 16 bits hold 1.
    EXPECT_EQ(item->receiver & 0xFFFF0000u, 0x10000u);
    uint32_t receiver = item->receiver;
    SetMessageFunction(item, NoMessages); // keeps the receiver it has
    EXPECT_EQ(item->receiver, receiver);

    TDP* root = item->avatar->root;
    EXPECT_EQ(root->owner, item);
    // A new root node is marked both in use and new.
    EXPECT_EQ(root->flags, kTdpInUse | kTdpNew);
    EXPECT_EQ(root->colour[1], 255);
    // The three numbers go both into the node's local translation (y into m[13]) and into its
    // offset.
    TDP* c1 = AddChildTDP(root, nullptr, 1, 2, 3);
    TDP* c2 = AddChildTDP(root, nullptr, 0, 0, 0);
    TDP* g1 = AppendChildTDP(c1, nullptr, 0, 0, 0);
    TDP* s1 = AddSiblingTDP(c2, nullptr, 0, 0, 0);
    EXPECT_EQ(c1->local.m[13], 2.0f);
    EXPECT_EQ(c1->offset.z, 3.0f);
    EXPECT_EQ(g1->owner, item);
    TDP* g2 = AppendChildTDP(c1, nullptr, 4, 5, 6); // after the last child
    // c1 kept its first child when the second child was appended.
    EXPECT_EQ(c1->firstChild, g1);
    EXPECT_EQ(g1->nextSibling, g2);
    EXPECT_EQ(g2->offset.x, 4.0f);
    EXPECT_EQ(g2->owner, item);
    TDP** link = nullptr;
    // FindTDPLink returns the node that holds the link to the given node and sets link to that
    // field; for the root there is neither, so link stays null.
    EXPECT_EQ(FindTDPLink(item, root, &link), nullptr);
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(FindTDPLink(item, c1, &link), root);
    // c1 is still root's first child after c2 was added.
    EXPECT_EQ(link, &root->firstChild);
    EXPECT_EQ(FindTDPLink(item, g1, &link), c1);
    // The node returned is the one whose field points at the node, not its parent: s1 hangs from
    // c2's nextSibling.
    EXPECT_EQ(FindTDPLink(item, s1, &link), c2);
    EXPECT_EQ(link, &c2->nextSibling);
    // s1 is found once under root, and root is not found under c1.
    EXPECT_EQ(CountTDPInTree(root, s1), 1);
    EXPECT_EQ(CountTDPInTree(c1, root), 0);

    AddTDPAttribute(c1, 3, 2);
    AddTDPAttribute(c1, 4, 9);
    ASSERT_NE(c1->attributes, nullptr);
    // The second attribute is linked after the first, and its third argument becomes valueNumber.
    EXPECT_EQ(c1->attributes->next->valueNumber, 9);

    SceneItem* other = MakeItem();
    other->sim->matrix.m[12] = 3;
    other->sim->matrix.m[13] = 4;
    Vector3 d;
    // other sits at (3, 4, 0) and item at the origin, so the separation is 5, and d holds the
    // difference vector itself, not a unit vector (x is 3, not 0.6).
    EXPECT_FLOAT_EQ(GetItemSeparation(other, item, &d), 5.0f);
    EXPECT_EQ(d.x, 3.0f);

    // The view is set up from an item in use only: its TDP syncs then run.
    static int syncs;
    syncs = 0;
    item->avatar->tdpSync = [](SceneItem*) { ++syncs; };
    other->avatar->tdpSync = item->avatar->tdpSync;
    ViewRect view{0, 0, 640, 480};
    SetViewFromSceneItem(item, &view);
    // The syncs of both items in the list ran, so the count is 2.
    EXPECT_EQ(syncs, 2);

    DeleteSceneItem(item); // the tree and its attributes go with it
    // c1 and s1 are read after the delete to check that their in-use bits were cleared.
    EXPECT_EQ(c1->flags & kTdpInUse, 0u);
    EXPECT_EQ(s1->flags & kTdpInUse, 0u);
    EXPECT_EQ(c1->attributes, nullptr);
    SetViewFromSceneItem(item, &view);
    // Once the item has been deleted, the call runs no sync.
    EXPECT_EQ(syncs, 2);
}

TEST_F(WorldTest, AMakerWithAnEmptyPoolReportsAndGivesNothing)
{
    // Takes every avatar out of the pool, so the item maker can't find one.
    for (int i = 0; i < kMaxAvatars; ++i)
        AllocAvatar();
    EXPECT_EQ(NewSceneItem(), nullptr);
    // Both fatal stops come from the one failed NewSceneItem call, in this order.
    EXPECT_EQ(FatalStops(), (std::vector<std::string>{"Exceeded max Avatars", "No more Avatars left"}));
    // The SceneItem went back to the pool.
    int inUse = 0;
    // Counts the records whose bit 1 (in use) is still set.
    for (int i = 0; i < kMaxSceneItems; ++i)
        inUse += SceneItemPool()[i].flags & 1;
    EXPECT_EQ(inUse, 0);
}

TEST_F(WorldTest, DeletingTwiceIsReportedAndHarmless)
{
    SceneItem* a = MakeItem(nullptr, nullptr, NoMessages);
    SceneItem* t = MakeItem(nullptr, nullptr, nullptr, kItemTailGroup);
    // A delete that succeeds returns the item; a second delete of the same record reports a fatal
    // stop and returns nullptr.
    EXPECT_EQ(DeleteSceneItem(t), t);
    EXPECT_EQ(DeleteSceneItem(t), nullptr);
    EXPECT_EQ(FatalStops(), std::vector<std::string>{"Can't delete non-current SceneItem"});
    EXPECT_EQ(gTailGroup, &gSceneList);
    EXPECT_EQ(ListOrder(), std::vector<SceneItem*>{a});
    // Only a was made with a message function, so it holds the one receiver in use until its
    // delete frees it.
    EXPECT_EQ(GetMessageStats().receiversInUse, 1);
    EXPECT_EQ(DeleteSceneItem(a), a);
    EXPECT_EQ(GetMessageStats().receiversInUse, 0);
    EXPECT_EQ(ListOrder(), std::vector<SceneItem*>{});
}

TEST_F(WorldTest, DeletingClearsLocksAndTellsTheShipsWhenALeaderDies)
{
    SceneItem* leader = MakeItem(nullptr, nullptr, NoMessages);
    SceneItem* wing = MakeItem(nullptr, nullptr, NoMessages);
    SceneItem* rock = MakeItem(nullptr, nullptr, NoMessages);
    // A second MarkCounted on the same item does not count it twice.
    MarkCounted(rock);
    MarkCounted(rock);
    EXPECT_EQ(gCountedItems, 1);
    ShipInfo* info = worldtest::MakeShip(leader);
    info->flags |= kShipGroupLeader;
    worldtest::MakeShip(wing);
    // This param becomes the tallySerial of the death message sent to the other ships.
    leader->avatar->params[10] = 1234;
    wing->avatar->lockedOn = leader;
    wing->avatar->lockedAmount = 9;
    Action* hook = AllocAction();
    leader->sim->actions = hook;
    Weapon* mount = AllocWeapon();
    leader->sim->weapons = mount;
    ResetContactList();
    gContacts.rows[0].item = leader;
    gContacts.rows[0].rowFlags = kContactUsed;
    AddDockPoint(leader, kDockFree, 1, 0, 0, 0, 0, 0, 0, 50);
    AddDockPoint(wing, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
    // CoupleAtDockPoints answers 1 when the two free dock points are joined.
    ASSERT_EQ(CoupleAtDockPoints(leader, wing, NthDockPoint(leader, 0, nullptr), NthDockPoint(wing, 0, nullptr), 0), 1);

    ASSERT_NE(ParseConversation("<A=Lead>(A: Holding.)", nullptr, nullptr, leader), nullptr);
    // Deleting the leader ends its conversation, drops every lock on it, and frees its ShipInfo,
    // actions, weapons, contact row and dock points.
    DeleteSceneItem(leader);
    EXPECT_EQ(gDialogue.active, nullptr) << "the leader's conversation ended with it";
    EXPECT_EQ(wing->avatar->lockedOn, nullptr);
    EXPECT_EQ(wing->avatar->lockedAmount, 0);
    EXPECT_EQ(info->flags & kShipInUse, 0u);
    EXPECT_EQ(hook->flags & kActionInUse, 0u);
    ItemMessage m;
    // The wing ship, which has a ShipInfo, gets the kMsgShipDied message; rock, which has none,
    // gets nothing.
    ASSERT_NE(FetchItemMessage(wing->receiver, &m), nullptr);
    EXPECT_EQ(m.kind, kMsgShipDied);
    EXPECT_EQ(MessageBody<ShipDiedBody>(m).tallySerial, 1234);
    EXPECT_EQ(FetchItemMessage(rock->receiver, &m), nullptr);
    EXPECT_EQ(FindDockedItem(wing, nullptr), nullptr) << "its dock points went with it";
    // After the delete, the wing ship is left with no per-frame function.
    EXPECT_EQ(wing->perFrame, nullptr);
    EXPECT_EQ(mount->flags & kWeaponInUse, 0u);
    EXPECT_EQ(gContacts.rows[0].rowFlags, 0); // its contact row went with it

    DeleteSceneItem(rock);
    // Deleting the counted item brings gCountedItems back from 1 to 0.
    EXPECT_EQ(gCountedItems, 0);
    // A flag set past the count never takes it below 0.
    SceneItem* stray = MakeItem(nullptr, nullptr, NoMessages, kItemCounted);
    DeleteSceneItem(stray);
    EXPECT_EQ(gCountedItems, 0);
}

TEST_F(WorldTest, ABeltShipOfThePlayersSystemIsRespawnedNotDeleted)
{
    SceneItem* player = MakeItem();
    gPlayerItem = player;
    SceneItem* ship = MakeItem(nullptr, nullptr, nullptr, kItemBeltShip);
    worldtest::MakeShip(ship);
    ship->sim->velocity = {5, 6, 7};
    // A belt ship of the player's system is respawned instead of deleted, so the call returns
    // nullptr and the item stays in use in the list.
    EXPECT_EQ(DeleteSceneItem(ship), nullptr);
    EXPECT_EQ(ship->sim->velocity.x, 0.0f); // respawned: its motion stopped
    EXPECT_EQ(ListOrder(), (std::vector<SceneItem*>{player, ship}));
    EXPECT_TRUE(ship->flags & kItemInUse);
    // Of another system it goes.
    ship->sceneGeneration = 4;
    EXPECT_EQ(DeleteSceneItem(ship), ship);
}

// A screen whose set-up binds nothing.
void NoScreenSetup() {}

TEST_F(WorldTest, DeletingThePlayersShipLeavesADriftingBody)
{
    SceneItem* player = MakeItem();
    worldtest::MakeShip(player);
    gPlayerItem = gControlledItem = player;
    Matrix4& m = player->sim->matrix;
    // The matrix entries 8 to 10 give the body's drift direction (0, 0.6, 0.8).
    m.m[8] = 0;
    m.m[9] = 0.6f;
    m.m[10] = 0.8f;
    player->sim->velocity = {10, 0, 0};
    player->sim->position = {5, 6, 7};
    // The window pool is reset so that the registration starts from an empty pool, and reset again
    // at the end so that later tests don't see the NAV screen.
    guiResetWindowPool();
    guiRegisterScreen("NAV", NoScreenSetup, nullptr);

    DeleteSceneItem(player);
    SceneItem* body = gPlayerItem;
    ASSERT_NE(body, player);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(gControlledItem, body);
    EXPECT_EQ(ListOrder(), std::vector<SceneItem*>{body});
    // The body's y and z velocities are 2000 times matrix entries 9 and 10: 0.6 gives 1200 and 0.8
    // gives 1600.
    EXPECT_FLOAT_EQ(body->sim->velocity.y, 1200.0f);
    EXPECT_FLOAT_EQ(body->sim->velocity.z, 1600.0f);
    // The body keeps the lost ship's position.
    EXPECT_EQ(body->sim->position.z, 7.0);
    EXPECT_EQ(body->sim->mass, 50.0f);
    // The test only bounds the body's pitch demand, to between -25 and 24.
    EXPECT_GE(body->pitchDemand, -25.0f);
    EXPECT_LE(body->pitchDemand, 24.0f);
    ASSERT_NE(body->sim->shipInfo, nullptr);
    EXPECT_EQ(body->sim->shipInfo->kind, 4);
    EXPECT_STREQ(body->sim->shipInfo->shortName, "CNV-301");
    // The body gets its own receiver and a root node in the scene.
    EXPECT_NE(body->receiver & 0xFFFF0000u, 0u);
    EXPECT_TRUE(body->avatar->root->flags & kTdpInScene);
    EXPECT_TRUE(gPlayerShipLost);
    EXPECT_EQ(gDirectorOn, 255); // the director films the body
    // The director camera is switched on and given the body as subject, with the player-ship shot.
    EXPECT_EQ(gCameras.director.subject.Get(), body);
    EXPECT_EQ(gCameras.director.event, kShotPlayerShip);
    EXPECT_EQ(gScreens.current, guiFindScreen("NAV")) << "the player sees the body from the navigation screen";
    guiResetWindowPool();
}

namespace {

// The scene layer runs: TDPs carry real framework actors.
class SceneActors : public WorldTest {
protected:
    // Begins the framework with the diagnostics log as handler, and gives every test a bare root
    // actor to hang node actors under.
    void SetUp() override
    {
        WorldTest::SetUp();
        HxDiagLog::Clear();
        HxDiagHandlerSet(HxDiagLog::Handler());
        ASSERT_EQ(HxBegin(), HX_OK);
        scene = HxActorAllocate(HX_ACTOR_NONE, nullptr);
    }
    void TearDown() override
    {
        // ResetSimulation runs first, while the framework is still begun and the scene actor
        // exists, and HxEnd comes only after the scene actor is freed.
        ResetSimulation();
        HxActorFree(scene);
        HxEnd();
        HxDiagHandlerSet(nullptr);
        WorldTest::TearDown();
    }
    // Gives a node an actor under `parent` and marks it in the scene.
    static hx_actor* Show(TDP* node, hx_actor* parent, hx_model* model)
    {
        // A model actor is added under the parent, and HxActorAdd's result becomes the node's
        // actor.
        node->actor = HxActorAdd(parent, HxActorAllocate(HX_ACTOR_MODEL, nullptr));
        node->actor->model = model;
        node->model = model;
        node->flags |= kTdpInScene;
        return node->actor;
    }
    // Whether the block is still among the framework's live blocks (a freed
    // one is only compared, never read).
    static bool Live(void* block)
    {
        // The callback answers 1 when the enumerated child is the wanted block, which comes in as
        // its context argument, and a non-zero result means the block was found.
        return HxResChildEnum(
                   v1db.res, [](void* child, void* wanted) { return child == wanted ? 1 : 0; }, block) != 0;
    }

    hx_actor* scene = nullptr;
};

TEST_F(SceneActors, ParkingFreesTheTreesActorsAndShiftingKeepsTheirPlaceInTheScene)
{
    hx_model* shared = HxModelAllocate("hull", 3, 1);
    SceneItem* item = MakeItem();
    TDP* root = AttachRootTDP(item);
    TDP* child = AddChildTDP(root, shared, 1, 0, 0);
    hx_actor* rootActor = Show(root, scene, shared);
    hx_actor* childActor = Show(child, rootActor, shared);

    // Parking frees every actor in the item's tree, which leaves the scene actor with no children.
    ParkSceneItem(item, 0, 0, 0);
    EXPECT_EQ(root->actor, nullptr);
    EXPECT_EQ(child->actor, nullptr);
    EXPECT_FALSE(Live(rootActor));
    EXPECT_FALSE(Live(childActor));
    EXPECT_EQ(scene->children, nullptr);
    // The nodes stay marked, so that the item comes back whole, and the
    // model they show is not the actors' to free.
    EXPECT_TRUE(root->flags & kTdpInScene);
    EXPECT_TRUE(child->flags & kTdpInScene);
    EXPECT_TRUE(Live(shared));

    // Back in the scene, both nodes are attached again by their models (the
    // actors come when the view's worlds exist: tests/view).
    ShiftSceneItem(item, 0, 0, 0);
    EXPECT_TRUE(IsInSceneList(item));
    EXPECT_EQ(root->model, shared);
    EXPECT_EQ(child->model, shared);
    EXPECT_TRUE(root->flags & kTdpInScene);
    EXPECT_TRUE(child->flags & kTdpInScene);
    // The shared model belongs to the test, so the test frees it.
    HxModelFree(shared);
}

TEST_F(SceneActors, DeletingAnItemFreesItsActorsAndTheModelsItOwns)
{
    hx_model* shared = HxModelAllocate("hull", 3, 1);
    hx_model* own = HxModelAllocate("piece", 3, 1);
    SceneItem* item = MakeItem();
    TDP* root = AttachRootTDP(item);
    TDP* child = AddChildTDP(root, own, 1, 0, 0);
    hx_actor* rootActor = Show(root, scene, shared);
    hx_actor* childActor = Show(child, rootActor, own);
    // Only the child owns its model, so deleting the item frees own but not shared.
    child->flags |= kTdpOwnsModels;
    // An emitter's node: its actor goes too.
    TDP* spray = AddSiblingTDP(child, nullptr, 0, 0, 0);
    spray->flags |= kTdpEmitter;
    // The emitter's actor is a plain actor added under the root's actor.
    spray->actor = HxActorAdd(rootActor, HxActorAllocate(HX_ACTOR_NONE, nullptr));
    hx_actor* sprayActor = spray->actor;

    DeleteSceneItem(item);
    EXPECT_FALSE(Live(rootActor));
    EXPECT_FALSE(Live(childActor));
    EXPECT_FALSE(Live(sprayActor));
    EXPECT_EQ(scene->children, nullptr);
    EXPECT_FALSE(Live(own));
    EXPECT_TRUE(Live(shared));
    EXPECT_EQ(child->actor, nullptr);
    // The delete also clears the node's in-scene mark, which parking keeps.
    EXPECT_FALSE(child->flags & kTdpInScene);
    HxModelFree(shared);

    // Taking a lone node out of the renderer frees its actor and clears its mark.
    TDP* node = NewTDP();
    // The lone node belongs to no item and shows no model.
    hx_actor* lone = Show(node, scene, nullptr);
    RemoveTDPFromRenderer(node);
    EXPECT_FALSE(Live(lone));
    EXPECT_EQ(node->actor, nullptr);
    EXPECT_FALSE(node->flags & kTdpInScene);
}

} // namespace
