// Messages and receivers: ids, delivery times and order, purges and the
// compaction of the arena, checked against a plain reference queue.
#include <deque>
#include <span>

#include "system/frameclock.h"
#include "tests/support/world_fixture.h"
#include "world/itemmessages.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"

using worldtest::FatalStops;
using worldtest::WorldTest;

namespace {

// Posts a four-byte int32 body from sender 0x10000, which is also the id the first allocated
// receiver gets, and returns what PostItemMessage reports; the tests assert true wherever a post
// must be accepted.
bool Post(uint32_t to, int32_t delay, uint16_t kind, int32_t value)
{
    return PostItemMessage(0x10000, to, delay, kind, value);
}

int32_t ValueOf(const ItemMessage& m) { return MessageBody<int32_t>(m); }

// The plain model the randomised traffic is checked against: the pending
// messages in posting order.
struct Pending {
    uint32_t receiver;
    // Absolute game-clock time at which the message becomes fetchable; case 6 of the randomised
    // test moves it the same way DelayItemMessages is expected to.
    int32_t due;
    uint16_t kind;
    int32_t value;
};

// A fetch for `id` gives the first message to it that is due in the model,
// which is then gone from the model, or nothing when there is none.
void FetchAgreesWithTheModel(std::deque<Pending>& reference, uint32_t id, int32_t clock)
{
    ItemMessage m;
    ItemMessage* got = FetchItemMessage(id, &m);
    auto it = reference.begin();
    // The scan skips entries to `id` that are not yet due, so a message posted later but already
    // due is delivered before an earlier one still waiting.
    while (it != reference.end() && !(it->receiver == id && it->due <= clock))
        ++it;
    if (it == reference.end()) {
        ASSERT_EQ(got, nullptr);
    } else {
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(ValueOf(m), it->value);
        ASSERT_EQ(m.kind, it->kind);
        // Erasing the matched entry mirrors the fetch consuming the record, so the next fetch for
        // `id` looks for the following due message.
        reference.erase(it);
    }
}

void PendingCountsAgreeWithTheModel(const std::deque<Pending>& reference, std::span<const uint32_t> ids)
{
    // Model entries stay until fetched or purged, so these counts include messages that are not
    // yet due.
    for (uint32_t each : ids) {
        int16_t pending = 0;
        for (const Pending& p : reference)
            pending += p.receiver == each;
        ASSERT_EQ(ReceiverPendingCount(each), pending);
    }
}

} // namespace

TEST_F(WorldTest, ReceiverIdsCarryTheTagAndSlotsAreReused)
{
    // Slots are handed out lowest first: slot n gives 0x10000 | n, for each of the kMaxReceivers
    // slots.
    for (int slot = 0; slot < kMaxReceivers; ++slot)
        ASSERT_EQ(AllocReceiver(), 0x10000u | slot);
    // With every slot taken, allocation returns kNoReceiver and records exactly one fatal stop.
    EXPECT_EQ(AllocReceiver(), kNoReceiver);
    EXPECT_EQ(FatalStops(), std::vector<std::string>{"Exceeded max RECEIVERs"});
    // Slot 5 is then the only free slot, so the next allocation must return its id.
    FreeReceiver(0x10005);
    EXPECT_EQ(AllocReceiver(), 0x10005u);
    // Ids of another generation are ignored.
    FreeReceiver(5);
    FreeReceiver(kNoReceiver);
    // Neither ignored free released a slot, so every slot is still counted as in use.
    EXPECT_EQ(GetMessageStats().receiversInUse, kMaxReceivers);
}

TEST_F(WorldTest, DelayedMessagesWaitForTheGameClock)
{
    uint32_t r = AllocReceiver();
    ItemMessage m;
    gFrameClock.gameClock = 1000;
    // Posted at clock 1000 with delay 300, the message is due at 1300: 1299 is too early and 1300
    // delivers.
    Post(r, 300, 12, 7);
    EXPECT_EQ(FetchItemMessage(r, &m), nullptr);
    gFrameClock.gameClock = 1299;
    EXPECT_EQ(FetchItemMessage(r, &m), nullptr);
    gFrameClock.gameClock = 1300;
    ASSERT_EQ(FetchItemMessage(r, &m), &m);
    EXPECT_EQ(m.kind, 12);
    EXPECT_EQ(m.sender, 0x10000u);
    EXPECT_EQ(m.due, 1300);
    // The length covers the whole record: a 24-byte header plus the four body bytes.
    EXPECT_EQ(m.length, 24 + 4);
    EXPECT_EQ(ValueOf(m), 7);
    int32_t copied = 0;
    // CopyMessageBody returns how many body bytes it wrote, here length 28 minus the 24-byte
    // header.
    EXPECT_EQ(CopyMessageBody(&m, &copied), 4);
    EXPECT_EQ(copied, 7);
    // The earlier fetch consumed the record, so nothing is left for r.
    EXPECT_EQ(FetchItemMessage(r, &m), nullptr);
    // A record claiming less than its header copies nothing.
    m.length = 10;
    EXPECT_EQ(CopyMessageBody(&m, &copied), 0);
}

TEST_F(WorldTest, DueMessagesComeInPostingOrderThenNone)
{
    uint32_t r = AllocReceiver();
    uint32_t other = AllocReceiver();
    Post(r, 0, 12, 1);
    // The message to `other` sits between r's two, so the fetch order for r must skip it.
    Post(other, 0, 12, 99);
    Post(r, 0, 12, 2);
    ItemMessage m;
    ASSERT_NE(FetchItemMessage(r, &m), nullptr);
    EXPECT_EQ(ValueOf(m), 1);
    // A post between fetches compacts the arena; the copy stays intact and
    // the order holds.
    PurgeStaleMessages();
    Post(other, 0, 12, 100);
    EXPECT_EQ(ValueOf(m), 1);
    ASSERT_NE(FetchItemMessage(r, &m), nullptr);
    EXPECT_EQ(ValueOf(m), 2);
    EXPECT_EQ(FetchItemMessage(r, &m), nullptr);
    // Neither of other's messages (99 and 100) was fetched, so both are still counted.
    EXPECT_EQ(ReceiverPendingCount(other), 2);
}

TEST_F(WorldTest, MessagesToOtherGenerationsAreNeverCountedAndDieAtTheFrameEnd)
{
    uint32_t r = AllocReceiver();
    Post(r & 0xFFFF, 0, 3, 0); // the id an item gets before it has a receiver
    Post(kNoReceiver, 0, 3, 0);
    Post(r, 0, 3, 0);
    // Only the post to r's current id is counted; the slot-only id and kNoReceiver are not.
    EXPECT_EQ(ReceiverPendingCount(r), 1);
    PurgeStaleMessages();
    // 28 bytes is exactly one record of header plus a four-byte body.
    EXPECT_EQ(GetMessageStats().bytesUsed, 28); // only the live one is left
    ItemMessage m;
    ASSERT_NE(FetchItemMessage(r, &m), nullptr);
    PurgeStaleMessages(); // consumed records go too
    EXPECT_EQ(GetMessageStats().bytesUsed, 0);
}

TEST_F(WorldTest, FreeingAReceiverPurgesItsMessages)
{
    uint32_t r = AllocReceiver();
    Post(r, 100, 3, 0);
    Post(r, 0, 3, 0);
    // Freeing purges both the delayed and the already-due message.
    FreeReceiver(r);
    EXPECT_EQ(ReceiverPendingCount(r), 0);
    uint32_t again = AllocReceiver();
    ASSERT_EQ(again, r);
    // Both old messages would be due by now, yet the new owner of the same id gets neither.
    gFrameClock.gameClock += 200;
    ItemMessage m;
    EXPECT_EQ(FetchItemMessage(again, &m), nullptr);
}

TEST_F(WorldTest, KeptReceiversAndTheirMailSurviveTheWorldsReset)
{
    const uint32_t item = AllocReceiver();
    const uint32_t kept = AllocKeptReceiver();
    Post(item, 0, 3, 1);
    Post(kept, 50, 3, 2);
    Post(item, 0, 3, 3);
    Post(kept, 0, 3, 4);
    // The reset drops ordinary receivers and their mail but keeps the kept receiver and both of
    // its messages.
    ClearMessageBuffer();
    EXPECT_EQ(GetMessageStats().receiversInUse, 1);
    EXPECT_EQ(ReceiverPendingCount(item), 0);
    EXPECT_EQ(ReceiverPendingCount(kept), 2);
    // Two surviving records, each a header plus a four-byte body.
    EXPECT_EQ(GetMessageStats().bytesUsed, 2 * (kMessageHeaderBytes + 4));
    // The item's slot goes to the next owner; the kept one stays taken.
    EXPECT_EQ(AllocReceiver(), item);
    // The kept receiver's slot is still taken, so this allocation must return some other id.
    EXPECT_NE(AllocReceiver(), kept);
    ItemMessage m;
    // Value 4 comes first although 2 was posted earlier, because 2 is only due 50 ticks later.
    ASSERT_NE(FetchItemMessage(kept, &m), nullptr);
    EXPECT_EQ(ValueOf(m), 4);
    gFrameClock.gameClock += 50;
    ASSERT_NE(FetchItemMessage(kept, &m), nullptr);
    EXPECT_EQ(ValueOf(m), 2);
    // Freed, it is an ordinary slot again: the next reset frees it.
    FreeReceiver(kept);
    EXPECT_EQ(AllocReceiver(), kept);
    ClearMessageBuffer();
    // The reallocated slot was ordinary, so the reset leaves no receiver in use.
    EXPECT_EQ(GetMessageStats().receiversInUse, 0);
}

TEST_F(WorldTest, ANewOwnerOfASlotNeverGetsTheLastOwnersMail)
{
    uint32_t r = AllocReceiver();
    FreeReceiver(r);
    Post(r, 0, 3, 1); // a sender still holding the old id
    // Mail to a freed id is never counted for that slot.
    EXPECT_EQ(ReceiverPendingCount(r), 0);
    PurgeReceiverMessages(r); // counts nothing down: nothing was counted
    EXPECT_EQ(ReceiverPendingCount(r), 0);
    ASSERT_EQ(AllocReceiver(), r);
    // After reallocation, only the post made to the new owner is delivered.
    Post(r, 0, 3, 2);
    ItemMessage m;
    ASSERT_NE(FetchItemMessage(r, &m), nullptr);
    EXPECT_EQ(ValueOf(m), 2);
    EXPECT_EQ(FetchItemMessage(r, &m), nullptr);
    FreeReceiver(r);
    Post(r, 0, 3, 3);
    // The post to the freed id is stale, so the frame-end purge leaves the arena empty.
    PurgeStaleMessages();
    EXPECT_EQ(GetMessageStats().bytesUsed, 0);
}

// Due times count like the game clock, modulo 2^32, whatever the delay.
TEST_F(WorldTest, HugeDelaysWrapInsteadOfOverflowing)
{
    uint32_t r = AllocReceiver();
    gFrameClock.gameClock = 1000;
    // 1000 + 0x7FFFFFFF is 2147484647 as unsigned, which becomes -2147482649 as int32.
    const int32_t wrapped = static_cast<int32_t>(1000u + 0x7FFFFFFFu);
    ItemMessage m;
    Post(r, 100, 3, 1);
    // The message is due at 1100, which the clock has not reached.
    EXPECT_EQ(FetchItemMessage(r, &m), nullptr);
    SceneItem probe{};
    probe.receiver = r;
    // Only the receiver field of the zeroed probe is set, and it selects r's kind-3 messages; the
    // return value counts them.
    EXPECT_EQ(DelayItemMessages(&probe, 0x7FFFFFFF, 3), 1);
    ASSERT_NE(FetchItemMessage(r, &m), nullptr);
    EXPECT_EQ(m.due, wrapped);
    Post(r, 0x7FFFFFFF, 3, 2);
    ASSERT_NE(FetchItemMessage(r, &m), nullptr);
    EXPECT_EQ(m.due, wrapped);
    EXPECT_EQ(ValueOf(m), 2);
}

TEST_F(WorldTest, DelayItemMessagesOnlyPushesOut)
{
    SceneItem* item = worldtest::MakeItem(nullptr, nullptr, [](SceneItem*) {});
    gFrameClock.gameClock = 500;
    // No body is sent. Due times are 600, 1300 and 510.
    PostItemMessage(0x10000, item->receiver, 100, 19, 0, nullptr);
    PostItemMessage(0x10000, item->receiver, 800, 19, 0, nullptr);
    PostItemMessage(0x10000, item->receiver, 10, 18, 0, nullptr);
    // From clock 500, a delay of 300 sets a floor of 800: the 600 message moves to 800 and the
    // 1300 one stays. Both kind-19 messages are counted, so the result is 2; kind 18 is untouched.
    EXPECT_EQ(DelayItemMessages(item, 300, 19), 2);
    ItemMessage m;
    gFrameClock.gameClock = 799;
    ASSERT_NE(FetchItemMessage(item->receiver, &m), nullptr);
    EXPECT_EQ(m.kind, 18);
    EXPECT_EQ(FetchItemMessage(item->receiver, &m), nullptr);
    gFrameClock.gameClock = 800;
    ASSERT_NE(FetchItemMessage(item->receiver, &m), nullptr);
    EXPECT_EQ(m.due, 800);
    gFrameClock.gameClock = 1299;
    EXPECT_EQ(FetchItemMessage(item->receiver, &m), nullptr);
    gFrameClock.gameClock = 1300;
    EXPECT_NE(FetchItemMessage(item->receiver, &m), nullptr);
}

TEST_F(WorldTest, BroadcastReachesEveryShipButTheSender)
{
    auto noop = [](SceneItem*) {};
    SceneItem* sender = worldtest::MakeItem(nullptr, nullptr, noop);
    SceneItem* ship = worldtest::MakeItem(nullptr, nullptr, noop);
    SceneItem* rock = worldtest::MakeItem(nullptr, nullptr, noop);
    // Only sender and ship become ships; the rock stays a plain item and must get nothing.
    worldtest::MakeShip(sender);
    worldtest::MakeShip(ship);
    ShipDiedBody body{42};
    BroadcastItemMessage(sender->receiver, 0, kMsgShipDied, sizeof body, &body);
    EXPECT_EQ(ReceiverPendingCount(ship->receiver), 1);
    EXPECT_EQ(ReceiverPendingCount(sender->receiver), 0);
    EXPECT_EQ(ReceiverPendingCount(rock->receiver), 0);
    ItemMessage m;
    ASSERT_NE(FetchItemMessage(ship->receiver, &m), nullptr);
    EXPECT_EQ(MessageBody<ShipDiedBody>(m).tallySerial, 42);
}

TEST_F(WorldTest, AFullBufferIsCompactedAndOverflowDropsTheMessage)
{
    uint32_t keep = AllocReceiver();
    uint32_t drop = AllocReceiver();
    int32_t n = 0;
    uint8_t body[40] = {};
    // 64-byte records: alternate kept and consumed ones until the arena is full.
    while (GetMessageStats().bytesUsed + 64 <= kMessageBufferBytes) {
        body[0] = static_cast<uint8_t>(n);
        // Even-numbered posts go to keep and odd ones to drop; body[0] records the post number so
        // order can be checked later.
        ASSERT_TRUE(PostItemMessage(0x10000, n % 2 ? drop : keep, 0, 12, sizeof body, body));
        ++n;
    }
    ItemMessage m;
    // Draining drop leaves its records consumed but still taking up arena space.
    while (FetchItemMessage(drop, &m)) {
    }
    ASSERT_TRUE(PostItemMessage(0x10000, keep, 0, 12, sizeof body, body)); // compacts
    // Example: with n = 10, keep holds posts 0, 2, 4, 6 and 8 plus the new one, giving 6 × 64
    // bytes; n / 2 + n % 2 counts the even numbers below n.
    EXPECT_EQ(GetMessageStats().bytesUsed, (n / 2 + n % 2 + 1) * 64);
    // Compaction must keep keep's records in posting order.
    for (int i = 0; i < n; i += 2) {
        ASSERT_NE(FetchItemMessage(keep, &m), nullptr);
        ASSERT_EQ(m.body[0], static_cast<uint8_t>(i));
    }
    EXPECT_TRUE(FatalStops().empty());

    ClearMessageBuffer();
    keep = AllocReceiver();
    // Posting continues until one fails. The failing post is dropped with a single "Message Buffer
    // Overflow" stop, so the count equals the records that fit.
    while (PostItemMessage(0x10000, keep, 0, 12, sizeof body, body)) {
    }
    EXPECT_EQ(FatalStops(), std::vector<std::string>{"Message Buffer Overflow"});
    EXPECT_EQ(ReceiverPendingCount(keep), kMessageBufferBytes / 64);
}

// Posting, delays, fetching, receiver purges and frame-end purges in a
// random mix, compared with a list of pending messages kept the plain way.
TEST_F(WorldTest, RandomisedTrafficAgreesWithAReferenceQueue)
{
    std::deque<Pending> reference;
    uint32_t ids[8];
    for (uint32_t& id : ids)
        id = AllocReceiver();
    SeedShiftRegisterRandom(99);
    // Shifts out the low bit, then reduces modulo n.
    auto draw = [](uint32_t n) { return (ShiftRegisterRandom() >> 1) % n; };
    int32_t serial = 0;
    for (int step = 0; step < 20000; ++step) {
        uint32_t id = ids[draw(8)];
        // Snapshot taken before the step, so model due times use the same clock the code saw.
        int32_t clock = static_cast<int32_t>(gFrameClock.gameClock);
        // Of ten outcomes: 0–3 post, 4–5 fetch, 6 delays one kind, 7 rarely purges a receiver, and
        // 8–9 advance the clock and purge at frame end.
        switch (draw(10)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            // One draw in four gives delay 0; otherwise the delay is 0 to 49.
            int32_t delay = static_cast<int32_t>(draw(4)) == 0 ? 0 : static_cast<int32_t>(draw(50));
            uint16_t kind = static_cast<uint16_t>(draw(4));
            ASSERT_TRUE(Post(id, delay, kind, serial));
            // The serial number is the value, so each model entry matches exactly one posted
            // message.
            reference.push_back({id, clock + delay, kind, serial++});
            break;
        }
        case 4:
        case 5:
            ASSERT_NO_FATAL_FAILURE(FetchAgreesWithTheModel(reference, id, clock)) << "step " << step;
            break;
        case 6: {
            uint16_t kind = static_cast<uint16_t>(draw(4));
            int32_t delay = static_cast<int32_t>(draw(40));
            SceneItem probe{};
            probe.receiver = id;
            int16_t expected = 0;
            for (Pending& p : reference) {
                if (p.receiver == id && p.kind == kind) {
                    ++expected;
                    // A message moves to clock + delay only when it would be due sooner; every
                    // match is counted, moved or not.
                    if (p.due - clock < delay)
                        p.due = clock + delay;
                }
            }
            ASSERT_EQ(DelayItemMessages(&probe, delay, kind), expected);
            break;
        }
        case 7:
            // Only one case-7 draw in twenty purges, so receivers build up mail between purges.
            if (draw(20) == 0) {
                PurgeReceiverMessages(id);
                std::erase_if(reference, [id](const Pending& p) { return p.receiver == id; });
            }
            break;
        default:
            // Advances the clock by 0 to 5 ticks. The frame purge must not change the pending
            // count of any live id.
            gFrameClock.gameClock += draw(6);
            PurgeStaleMessages();
            break;
        }
        ASSERT_NO_FATAL_FAILURE(PendingCountsAgreeWithTheModel(reference, ids)) << "step " << step;
    }
    EXPECT_TRUE(FatalStops().empty());
}

// The purge works only above the first record that died. Receivers freed
// and taken again, messages to ids no one holds, and an arena kept near full
// (so posting compacts too) must still agree with the plain reference.
TEST_F(WorldTest, PurgesFromTheFirstDeadRecordAgreeWithAReferenceQueue)
{
    std::deque<Pending> reference;
    uint32_t ids[6];
    for (uint32_t& id : ids)
        id = AllocReceiver();
    SeedShiftRegisterRandom(7);
    auto draw = [](uint32_t n) { return (ShiftRegisterRandom() >> 1) % n; };
    uint8_t filler[200] = {};
    int32_t serial = 0;
    int compactedOnPost = 0;
    for (int step = 0; step < 20000; ++step) {
        // A reference into ids, so that a receiver replaced in case 8 stays in the table.
        uint32_t& id = ids[draw(6)];
        int32_t clock = static_cast<int32_t>(gFrameClock.gameClock);
        // Of twelve outcomes: 0–3 post, 4 posts filler to no one, 5–7 fetch, 8 rarely frees and
        // retakes a receiver, and 9–11 advance the clock with an occasional purge.
        switch (draw(12)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            int32_t delay = static_cast<int32_t>(draw(30));
            ASSERT_TRUE(Post(id, delay, 1, serial));
            reference.push_back({id, clock + delay, 1, serial++});
            break;
        }
        case 4: {
            // Large messages to no one: they die at once and fill the arena.
            int before = GetMessageStats().bytesUsed;
            // kNoReceiver, or an id with tag 0x20000 that no allocation in this test returns, so
            // the 200-byte record is dead as soon as it is posted.
            ASSERT_TRUE(PostItemMessage(0x10000, draw(2) ? kNoReceiver : 0x20000u | draw(8), 0, 2,
                                        sizeof filler, filler));
            // A drop in bytes used across a post shows that the post compacted the arena.
            compactedOnPost += GetMessageStats().bytesUsed < before;
            break;
        }
        case 5:
        case 6:
        case 7:
            ASSERT_NO_FATAL_FAILURE(FetchAgreesWithTheModel(reference, id, clock)) << "step " << step;
            break;
        case 8:
            if (draw(10) == 0) {
                // The old id is kept because `id` is overwritten by the new allocation.
                uint32_t old = id;
                FreeReceiver(old);
                std::erase_if(reference, [old](const Pending& p) { return p.receiver == old; });
                // The allocation may return the old id again; its model entries are already gone,
                // so the new owner must receive none of the old mail.
                id = AllocReceiver();
            }
            break;
        default:
            gFrameClock.gameClock += draw(4);
            // Frame purges happen about once in 300 such steps, so dead records pile up and posts
            // must compact.
            if (draw(300) == 0)
                PurgeStaleMessages();
            break;
        }
        ASSERT_NO_FATAL_FAILURE(PendingCountsAgreeWithTheModel(reference, ids)) << "step " << step;
    }
    // At least one post must have compacted the arena, or the near-full path went untested.
    EXPECT_GT(compactedOnPost, 0);
    EXPECT_TRUE(FatalStops().empty());
}
