// Damage information and bullet messages between two in-process game
// sessions: a kill on the host reaches the guest's copy through the batch,
// the damage event and its job (also when the copy appears later); the
// batch's rules (forced and non-killing hits, shared records, counts, the
// frame's payload limit); the receiver's refusals; the bullet manager's
// ids, passes, parsing and delivery; the online attack-target list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/ObjectGenerator.h"
#include "net/session/Clock.h"
#include "net/sync/BulletManager.h"
#include "net/sync/DamageInfoBatch.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"
#include "net/sync/ObjectRegistration.h"
#include "tests/net/session/SyncThing.h"
#include "tests/net/sync/GameMachine.h"
#include "tests/support/TestSupport.h"

namespace damage_bullet_test {
namespace {

using gamemachine::Machine;
using net::UniqueKey;
using ObjectPtr = tpk::ut::SmartPtr<xgs::game::SceneObject>;

// Adds nothing to GameObjectBase but a public constructor, so what the tests see of damage and
// durability is the base's own behaviour.
class Victim final : public GameObjectBase {
public:
    explicit Victim(GameObjectBase::InitParam& param) : GameObjectBase(param) {}
};

// Makes code that asks the data link take its online path. SetUp installs a plain pointer to the
// fixture's instance, so the instance has to outlive that installation.
class OnlineData final : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// The cast result is dereferenced unchecked: pass objects made as a Victim, since another type or
// an empty handle would give a null here.
Victim& AsVictim(const ObjectPtr& object) { return *dynamic_cast<Victim*>(object.Get()); }

// Drops the info the helper left on the object. A test that later reads info->objectKey therefore
// sees what RegisterObject and the frames after it set up, not a leftover of the construction.
ObjectPtr MakeVictim() {
    ObjectPtr made = synctest::MakeNetworked<Victim>(UniqueKey{8, 21, 0, 0, 0}, 0);
    AsVictim(made).info.Reset();
    return made;
}

// A hit as the hit list delivers it on the machine's peer.
DamageInfo Hit(float amount) {
    // Result() is left alone here. Tests that call the batch's Add directly set it to 1 themselves
    // to mark a kill; tests that go through DeliverHit leave that to the message handling.
    DamageInfo damage;
    damage.amount = amount;
    damage.position = {1.0f, 2.0f, 3.0f, 1.0f};
    damage.direction = {0.0f, 0.0f, 2.0f, 0.0f};
    return damage;
}

// Runs a hit through the same three steps in a fixed order: the hook before, the object's own
// handler, the hook after. Whether the hit killed is settled by the handler, so the batch can't
// take a kill before it has run.
void DeliverHit(net::GameSession* game, bool host, GameObjectBase& target, DamageInfo& damage) {
    uint32_t code = GameObjectMessage::Damage;
    // The steps work on the caller's record, not on a copy, so what the handler writes into the
    // damage is there for the after hook and for the test.
    void* payload = &damage;
    net::BeforeObjectMessage(game, host, target, code, payload);
    target.OnMessage(code, payload);
    net::AfterObjectMessage(game, target, code, payload);
}

// The session gives out its damage table by its base type; the cast reaches PendingCount, Flush,
// Queue and Table. The reference is good as long as the machine's session holds that table.
net::DamageInfoBatch& BatchOf(Machine& m) { return *dynamic_cast<net::DamageInfoBatch*>(m.game->GetDamageTable().Get()); }

// Two sessions in one process, a as the host and b as the guest. Nothing passes between them by
// itself: a test moves bytes by handing one machine's Sent() to the other's Take(), which lets it
// stop at any point in between.
class DamageBulletTest : public ::testing::Test {
protected:
    void SetUp() override {
        net::SetSessionResendCount(0);
        SetGameDataLink(&online);
        // Both machines already exist here, being members built before SetUp runs. Each has its
        // own event controller, and the receiving one needs the factories to turn incoming bytes
        // into events.
        for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
    }
    // Runs before the members are destroyed, so the global link is cleared while online is still
    // alive and doesn't dangle into the next test.
    void TearDown() override { SetGameDataLink(nullptr); }

    // The host's object and the guest's copy under one key, bound.
    void Pair(Victim& host, Victim& guest, bool registerGuest = true) {
        // Both sides must register under an identical key, since it is what ties the guest's copy
        // to the host's object. The last argument of RegisterObject is false for the host's own
        // object and true for the copy.
        const UniqueKey key{8, 21, 0, 0, 0};
        net::RegisterObject(a.game.Get(), host, key, false);
        if (registerGuest) net::RegisterObject(b.game.Get(), guest, key, true);
        // The host's frame and exchange have to come before Sent() is read, and the guest's frame
        // after Take(), or the guest's copy would still have the object key -1. With registerGuest
        // false the same traffic flows, but the guest has no object to bind it to.
        a.Frame();
        a.RunExchange();
        b.Take(a.Sent());
        b.Frame();
    }
    // The host's frame (the batch flushes), its events to the guest, the
    // guest's frame (its jobs run).
    void Carry() {
        a.Frame();
        net::GetEventController(a.game.Get())->Update();
        // Sent() is read after the host's frame and controller update, because the flushed batch
        // becomes outgoing bytes there. The guest's controller then runs before its frame, so a
        // job made by the event gets its first try within this same call.
        b.Take(a.Sent());
        net::GetEventController(b.game.Get())->Update();
        b.Frame();
    }

    // Members are built in this order and destroyed in reverse: the manual clock is in force and
    // the event bindings exist before either machine is built, and both outlast the machines.
    OnlineData online;
    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    gamemachine::GameEventBindings bindings;
    Machine a{true, 1, 2};
    Machine b{false, 2, 1};
};

TEST(DamageCrcTest, TheChecksumIsTheReflectedIeeeCrc32) {
    net::Crc32Table table;
    // The table must be filled before the first checksum; Crc32 takes it as an argument and keeps
    // no table of its own here.
    net::MakeCrc32Table(table);
    const char* text = "123456789";
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. The length is
    // given as 9, so the terminating zero stays out of the sum.
    EXPECT_EQ(net::Crc32(table, reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
    // With no bytes the initial and the final inversion cancel out, giving 0. The null pointer is
    // fine because the size is 0.
    EXPECT_EQ(net::Crc32(table, nullptr, 0), 0u);
}

TEST(DamageMapPartTest, AMapHitPartComesBackWithinOneCell) {
    const tpk::mt::Vector hit{10.0f, 0.0f, -5.0f, 1.0f};
    // Relative to the hit this is (1.5, -2.5, -3.9). Counted from the box's low corner at -4, the
    // cells are x 5 (5.5 cut down), y 0 (1.5 / 2) and z 0 (0.1 cut down).
    const tpk::mt::Vector part{11.5f, -2.5f, -8.9f, 1.0f};
    const tpk::mt::Vector direction{0.0f, 0.0f, 1.0f, 0.0f};
    uint8_t bytes[2];
    net::WriteMapHitPart(hit, 2.0f, part, direction, bytes);
    tpk::mt::Vector position, back;
    net::ReadMapHitPart(hit, 2.0f, bytes, position, back);
    // Half-size 4 (the radius is smaller): cells of 1 unit across x and z, 2 up.
    EXPECT_NEAR(position.x, 11.0f, 1e-5f);
    // Reading gives the low edge of the cell, not its middle: x = 10 - 4 + 5 = 11, y = 0 - 4 + 0 =
    // -4, z = -5 - 4 + 0 = -9. The result can thus lie almost a full cell below the part that was
    // written.
    EXPECT_NEAR(position.y, -4.0f, 1e-5f);
    EXPECT_NEAR(position.z, -9.0f, 1e-5f);
    EXPECT_GT(back.z, 0.9f);
    // Far outside the box: clamped to the last cell, not wrapped.
    net::WriteMapHitPart(hit, 2.0f, tpk::mt::Vector{500.0f, 500.0f, -500.0f, 1.0f}, direction, bytes);
    // The first byte is the whole position: three bits of x, two of y, three of z, from the top
    // down. x and y end in their highest cells 7 and 3, z in cell 0, which makes 248. The
    // direction is left to the second byte.
    EXPECT_EQ(bytes[0], 7 << 5 | 3 << 3 | 0);
}

TEST_F(DamageBulletTest, AKillOnTheHostKillsTheGuestsCopy) {
    ObjectPtr hostMade = MakeVictim(), guestMade = MakeVictim();
    Victim& host = AsVictim(hostMade);
    Victim& guest = AsVictim(guestMade);
    Pair(host, guest);
    // A key of -1 means the copy isn't bound yet; going on would test the waiting case instead of
    // the direct one.
    ASSERT_NE(guest.info->objectKey, -1);

    // Built from the current durability, so the hit kills whatever value the base class starts
    // with.
    DamageInfo damage = Hit(host.durability + 10.0f);
    DeliverHit(a.game.Get(), true, host, damage);
    ASSERT_TRUE(host.IsDead());
    // The kill sits in the host's batch until the next frame; the guest learns nothing of it
    // before Carry.
    EXPECT_EQ(BatchOf(a).PendingCount(), 1u);
    Carry();
    EXPECT_EQ(BatchOf(a).PendingCount(), 0u);
    EXPECT_TRUE(guest.IsDead()) << guest.durability;
    EXPECT_EQ(BatchOf(b).PendingCount(), 0u) << "an applied remote kill is not sent back";
}

TEST_F(DamageBulletTest, AKillWaitsForTheCopyThatHasNoKeyYet) {
    ObjectPtr hostMade = MakeVictim(), guestMade = MakeVictim();
    Victim& host = AsVictim(hostMade);
    Victim& guest = AsVictim(guestMade);
    // The guest's object exists but isn't registered, so the event names a key that its session
    // can't resolve yet.
    Pair(host, guest, false);
    DamageInfo damage = Hit(host.durability + 10.0f);
    DeliverHit(a.game.Get(), true, host, damage);
    Carry();
    EXPECT_FALSE(guest.IsDead());
    // The copy appears: the waiting job applies the kill at the next frame.
    net::RegisterObject(b.game.Get(), guest, UniqueKey{8, 21, 0, 0, 0}, true);
    // The host isn't hit again and the damage event isn't sent a second time. What kills the copy
    // is the job left over from the first Carry, which is why the guest gets two frames here: time
    // for the key and for the job.
    a.Frame();
    b.Take(a.Sent());
    b.Frame();
    b.Frame();
    EXPECT_TRUE(guest.IsDead()) << guest.durability;
}

TEST_F(DamageBulletTest, TheBatchTakesOnlyKillsThatAreNotForced) {
    ObjectPtr made = MakeVictim();
    Victim& target = AsVictim(made);
    net::RegisterObject(a.game.Get(), target, UniqueKey{8, 21, 0, 0, 0}, false);
    a.Frame();
    net::DamageInfoBatch& batch = BatchOf(a);
    DamageInfo damage = Hit(5.0f);
    // The return value tells a refusal from a hit with nothing to send: true with an unchanged
    // PendingCount is the normal answer to a non-killing hit.
    EXPECT_TRUE(batch.Add(a.game.Get(), target, damage)) << "no kill: nothing to send, nothing wrong";
    EXPECT_EQ(batch.PendingCount(), 0u);
    damage.Result() = 1;
    // A forced hit is refused even though it is now marked as a kill, so the flag outweighs the
    // result.
    damage.flags = DamageFlags::Forced;
    EXPECT_FALSE(batch.Add(a.game.Get(), target, damage));
    EXPECT_EQ(batch.PendingCount(), 0u);
    // Cleared first, so that the missing session is the sole reason for the next refusal.
    damage.flags = 0;
    EXPECT_FALSE(batch.Add(nullptr, target, damage)) << "no game session";
    EXPECT_TRUE(batch.Add(a.game.Get(), target, damage));
    EXPECT_EQ(batch.PendingCount(), 1u);
}

TEST_F(DamageBulletTest, KillsOfOneBlastShareARecordAndCountInTheRightForm) {
    std::vector<ObjectPtr> made;
    for (uint32_t i = 0; i < 16; ++i) {
        // The objects differ in the third number of their keys; with equal keys the targets
        // couldn't be told apart.
        made.push_back(MakeVictim());
        net::RegisterObject(a.game.Get(), AsVictim(made.back()), UniqueKey{8, 21, i, 0, 0}, false);
    }
    a.Frame();
    net::DamageInfoBatch& batch = BatchOf(a);
    DamageInfo blast = Hit(50.0f);
    blast.Result() = 1;
    // The very same damage goes in for both objects. Equal hits fold into one record with a list
    // of targets, so PendingCount counts records and stays at 1.
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(batch.Add(a.game.Get(), *made[i], blast));
    EXPECT_EQ(batch.PendingCount(), 1u);
    std::vector<net::DamageInfoBatch::Payload> sent;
    // Captures nothing, so it can be passed as a plain function with a context pointer; the
    // context is the vector to fill. It copies the bytes, as they are lent for the call, and
    // stores the inverse of the unreliable flag as urgent.
    auto keep = [](void* context, const uint8_t* data, size_t size, bool unreliable) {
        static_cast<std::vector<net::DamageInfoBatch::Payload>*>(context)->push_back(
            {std::vector<uint8_t>(data, data + size), !unreliable, 0});
        return true;
    };
    batch.Flush(keep, &sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].urgent) << "a kill goes reliably";

    // The record's bytes, then the count: one byte for 2, 13-bit for 16.
    bool mark = false;
    net::DamageRecord record;
    // Serializes the same hit separately to learn how long the shared record is. The target count
    // starts right behind it, so recordSize is the index of the count's first byte in the sent
    // payload.
    ASSERT_TRUE(net::GameDamageInfo_Serialize(mark, a.game.Get(), *made[0], blast, record, batch.Table()));
    const size_t recordSize = static_cast<size_t>(record.stream.Size());
    ASSERT_GT(sent[0].bytes.size(), recordSize);
    EXPECT_EQ(sent[0].bytes[recordSize], 2);
    sent.clear();
    for (const ObjectPtr& object : made) ASSERT_TRUE(batch.Add(a.game.Get(), *object, blast));
    batch.Flush(keep, &sent);
    ASSERT_EQ(sent.size(), 1u) << "16 short target records stay under 200 bytes";
    // The top three bits of the first byte name the integer's form. A count of 16 no longer uses
    // the one-byte form that 2 had, so a reader must go by the tag and not assume a fixed width.
    EXPECT_EQ(sent[0].bytes[recordSize] >> 5, tpk::kSerialTagInt13);
}

TEST_F(DamageBulletTest, AFrameSendsAtMostSevenPayloads) {
    ObjectPtr made = MakeVictim();
    Victim& target = AsVictim(made);
    net::RegisterObject(a.game.Get(), target, UniqueKey{8, 21, 0, 0, 0}, false);
    a.Frame();
    net::DamageInfoBatch& batch = BatchOf(a);
    for (int i = 0; i < 8; ++i) {
        // The amounts run from 100 to 107. Any difference in the hit keeps records apart, so even
        // the same target doesn't fold them together.
        DamageInfo damage = Hit(100.0f + static_cast<float>(i));  // eight records, eight payloads
        damage.Result() = 1;
        ASSERT_TRUE(batch.Add(a.game.Get(), target, damage));
    }
    size_t count = 0, bytes = 0;
    // Holds pointers because the sink captures nothing; the totals live in the test and go on
    // counting over both flushes.
    struct Tally {
        size_t* count;
        size_t* bytes;
    } tally{&count, &bytes};
    auto sink = [](void* context, const uint8_t*, size_t size, bool) {
        auto* t = static_cast<Tally*>(context);
        ++*t->count;
        *t->bytes += size;
        return true;
    };
    batch.Flush(sink, &tally);
    // Payloads of some 45 bytes: the seventh passes 300 bytes, so the byte
    // budget and the count cap both end the frame there.
    EXPECT_GT(bytes, net::DamageInfoBatch::kFrameBytes);
    // Six payloads make about 270 bytes, still under the budget; the seventh brings some 315 and
    // is sent all the same. The budget is thus checked before a payload goes out and can be
    // overrun by the last one.
    EXPECT_EQ(count, 7u);
    // What doesn't fit stays queued as a finished payload, and the next flush sends it without a
    // new Add.
    EXPECT_EQ(batch.Queue().size(), 1u);
    batch.Flush(sink, &tally);
    EXPECT_EQ(count, 8u);
}

// A damage event of one killing hit on the object of that key, at that rate.
tpk::SerialStream KillingEvent(int32_t key, float amount, float rate) {
    // The order of the writes is the wire format: the shared hit first, then the number of
    // targets, then one block per target. The reader takes the fields by position, so a field
    // moved or written in another width shifts everything behind it.
    tpk::SerialStream s;
    s.WriteInt(-1);
    s.WriteInt8(0);
    s.WriteInt8(-1);
    s.WriteVector3Half(tpk::mt::Vector{0.0f, 0.0f, 0.0f, 1.0f});
    s.WriteScaledVector(tpk::mt::Vector{0.0f, 0.0f, 1.0f, 0.0f});
    // Amount and rate go out as full floats, so NaN, infinity and -0 reach the receiver as they
    // are and its own checks are what gets tested.
    s.WriteFloat32(amount);
    s.WriteFloat(0.0f);
    s.WriteInt(0);
    s.WriteFloat(0.5f);
    // One target follows; small counts take a single byte.
    s.WriteInt8(1);
    tpk::SerialStream target;
    target.WriteInt(key);
    target.WriteInt8(1);
    target.WriteFloat32(rate);
    target.WriteInt8(0);
    // The target goes in as a block with its length in front, unlike the fields before it, which
    // stand bare in the stream.
    s.WriteBytes(target.Data(), static_cast<size_t>(target.Size()));
    // A new stream over the bytes, so that reading starts at the beginning.
    return tpk::SerialStream(s.Data(), static_cast<size_t>(s.Size()));
}

TEST_F(DamageBulletTest, TheReceiverDropsBrokenRecordsAndBadRates) {
    ObjectPtr made = MakeVictim();
    Victim& target = AsVictim(made);
    net::RegisterObject(a.game.Get(), target, UniqueKey{8, 21, 0, 0, 0}, false);
    a.Frame();
    const int32_t key = target.info->objectKey;
    ASSERT_NE(key, -1);
    // Varies the two values under test alone; key and layout stay valid, so a refusal can't come
    // from a malformed event.
    auto event = [&](float amount, float rate) { return KillingEvent(key, amount, rate); };
    const float before = target.durability;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordinary comparison, so a check for rate <= 0 alone would let it through,
    // and infinity passes such a check as well. Each has to be refused on its own account.
    for (float rate : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
        tpk::SerialStream in = event(500.0f, rate);
        net::DamageEventState state;
        // A refused rate still answers true: the event counts as dealt with, and the sign of the
        // refusal is the unchanged durability.
        EXPECT_TRUE(net::ApplyDamageEvent(a.game.Get(), in, state)) << rate;
        EXPECT_EQ(target.durability, before) << rate;
    }
    // The counter runs on over all events so far, so the test compares with a value taken just
    // before.
    const uint64_t broken = net::GetBrokenDamageEvents();
    tpk::SerialStream in = event(nan, 1.0f);
    net::DamageEventState state;
    EXPECT_TRUE(net::ApplyDamageEvent(a.game.Get(), in, state));
    EXPECT_EQ(net::GetBrokenDamageEvents(), broken + 1);
    EXPECT_EQ(target.durability, before);

    // The same event with sound values does kill, which shows that the hits above were stopped by
    // their values and not by the key or the state of the target.
    tpk::SerialStream good = event(500.0f, 1.0f);
    net::DamageEventState applied;
    EXPECT_TRUE(net::ApplyDamageEvent(a.game.Get(), good, applied));
    EXPECT_TRUE(target.IsDead());
}

TEST_F(DamageBulletTest, AKillingHitAtARateOf0LeavesALivingTargetAsItIs) {
    ObjectPtr made = MakeVictim();
    Victim& target = AsVictim(made);
    net::RegisterObject(a.game.Get(), target, UniqueKey{8, 21, 0, 0, 0}, false);
    a.Frame();
    const int32_t key = target.info->objectKey;
    ASSERT_NE(key, -1);
    // The killing record sets a living target's durability from the amount
    // and the rate: a rate of 0 would divide by it.
    struct Case {
        const char* name;
        float rate;
        bool changes;
    };
    // -0 compares equal to 0, yet dividing a positive number by it gives minus infinity, so it
    // needs a case of its own.
    const Case kCases[] = {
        {"rate 0", 0.0f, false},
        {"rate -0", -0.0f, false},
        {"rate 2", 2.0f, true},
        {"rate 1000", 1000.0f, true},
    };
    // Leaves plenty of room above the starting durability of 100 that each case sets.
    target.maxDurability = 1000.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set again for every case, because the cases with a usable rate change it and the
        // comparison below is against exactly 100.
        target.SetDurability(100.0f);
        tpk::SerialStream in = KillingEvent(key, 500.0f, c.rate);
        net::DamageEventState state;
        EXPECT_TRUE(net::ApplyDamageEvent(a.game.Get(), in, state));
        EXPECT_EQ(target.durability != 100.0f, c.changes) << target.durability;
        EXPECT_TRUE(std::isfinite(target.durability));
    }
}

// ---- Bullets ----

TEST(BulletIdTest, SlotAndSerialMakeTheIdAndComeBack) {
    // The slot takes the top byte and the serial the 24 bits below: 2 << 24 | 0x123.
    EXPECT_EQ(net::MakeBulletId(2, 0x123), 0x02000123);
    const net::BulletKey key = net::MakeBulletKey(40, net::MakeBulletId(2, 0x123));
    EXPECT_EQ(key.slot, 2);
    EXPECT_EQ(key.serial, 0x123);
    // The slot byte comes back signed: 0xFF reads as -1, not as 255.
    EXPECT_EQ(net::MakeBulletKey(40, net::MakeBulletId(0xFF, 7)).slot, -1);
    EXPECT_EQ(net::MakeBulletKey(-1, 5), net::BulletKey{}) << "no owner key, no bullet key";
}

// The bullet manager over the machines' live sessions (a table each).
class BulletManagerTest : public DamageBulletTest {};

TEST_F(BulletManagerTest, APassSendsThreeMessagesOfFourBlocksAtMost) {
    // The manager gets a weak handle, so it doesn't keep the session alive.
    net::BulletManager manager(a.game->GetWeakHandle());
    ASSERT_TRUE(manager.HasTable());
    std::vector<std::vector<uint8_t>> sent;
    auto sink = [&sent](const uint8_t* data, size_t size, bool unreliable) {
        EXPECT_FALSE(unreliable);
        sent.emplace_back(data, data + size);
        return true;
    };
    // Each message's block takes 100 bytes on the wire: head 2, owner, slot
    // and serial one byte each, the payload block 2 + 93.
    tpk::SerialStream payload;
    payload.WriteBytes(std::vector<uint8_t>(93, 0x11).data(), 93);
    tpk::SerialStream content;
    // WriteBytes put a length in front of the 93 bytes; ReadBytes takes it off again, leaving the
    // bare bytes in content. Posting the framed stream instead would put a second length inside
    // the block and spoil the sizes below.
    ASSERT_TRUE(tpk::SerialStream(payload.Data(), static_cast<size_t>(payload.Size())).ReadBytes(content));
    for (int i = 0; i < 10; ++i) manager.Post(5, net::MakeBulletId(1, i), content);
    manager.SendQueued(sink);
    // Ten blocks of 100 bytes go out as 4, 4 and 2.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].size(), 400u);
    EXPECT_EQ(sent[1].size(), 400u);
    EXPECT_EQ(sent[2].size(), 200u);
    EXPECT_EQ(manager.QueuedCount(), 0u);

    sent.clear();
    for (int i = 0; i < 40; ++i) manager.Post(5, net::MakeBulletId(1, i), content);
    manager.SendQueued(sink);
    EXPECT_EQ(sent.size(), 3u);
    // Three messages of four blocks leave 40 - 12 = 28. The rest stays queued and isn't lost.
    EXPECT_EQ(manager.QueuedCount(), 28u) << "blocks 13-40 wait for the next pass";
    // The receiver reads the blocks back in order.
    net::BulletManager receiver(b.game->GetWeakHandle());
    for (const auto& message : sent) receiver.OnReceive(message.data(), static_cast<uint32_t>(message.size()));
    EXPECT_EQ(receiver.IncomingCount(), 12u);
    EXPECT_EQ(receiver.BrokenBlocks(), 0u);
    // Nobody registered these bullets: dropped at the next delivery.
    receiver.Deliver();
    EXPECT_EQ(receiver.IncomingCount(), 0u);
}

// A peer's flood between two frames: the queue for the main thread holds
// kMaxIncoming messages, the rest are dropped and counted, and after a
// delivery the queue takes messages again.
TEST_F(BulletManagerTest, AFloodBetweenTwoFramesIsCutAtTheIncomingBound) {
    net::BulletManager receiver(b.game->GetWeakHandle());
    tpk::SerialStream payload;
    payload.WriteInt(7);
    // Builds by hand the block a peer would send: owner 5, slot 1, the serial and the payload, all
    // inside one length-prefixed frame.
    auto block = [&payload](int32_t serial) {
        tpk::SerialStream one;
        one.WriteInt(5);
        one.WriteInt8(1);
        one.WriteInt(serial);
        one.WriteBytes(payload.Data(), static_cast<size_t>(payload.Size()));
        tpk::SerialStream framed;
        framed.WriteBytes(one.Data(), static_cast<size_t>(one.Size()));
        return std::vector<uint8_t>(framed.Data(), framed.Data() + framed.Size());
    };
    const size_t bound = net::BulletManager::kMaxIncoming;
    // Messages of ten blocks each, until 25 blocks past the bound came.
    const size_t sentBlocks = bound + 25;
    for (size_t first = 0; first < sentBlocks; first += 10) {
        std::vector<uint8_t> message;
        // The second condition cuts the last message short, so exactly bound + 25 blocks arrive
        // whether or not that is a multiple of ten.
        for (size_t i = first; i < first + 10 && i < sentBlocks; ++i) {
            const std::vector<uint8_t> one = block(static_cast<int32_t>(i));
            message.insert(message.end(), one.begin(), one.end());
        }
        receiver.OnReceive(message.data(), static_cast<uint32_t>(message.size()));
    }
    EXPECT_EQ(receiver.IncomingCount(), bound);
    // The bound is applied block by block, so a message that straddles it is taken in part.
    // Dropped blocks were well formed and don't count as broken.
    EXPECT_EQ(receiver.DroppedIncoming(), 25u);
    EXPECT_EQ(receiver.BrokenBlocks(), 0u);
    {
        testsupport::TraceCapture trace;
        receiver.Deliver();
        // The loss is reported once per delivery with its number; a line for each block would let
        // a flood fill the trace as well.
        EXPECT_EQ(trace.Lines().size(), 1u) << testing::PrintToString(trace.Lines());
        EXPECT_TRUE(trace.Contains("BulletMgr : 25 bullet messages from peers dropped")) << testing::PrintToString(trace.Lines());
    }
    EXPECT_EQ(receiver.IncomingCount(), 0u);
    const std::vector<uint8_t> after = block(1);
    receiver.OnReceive(after.data(), static_cast<uint32_t>(after.size()));
    EXPECT_EQ(receiver.IncomingCount(), 1u) << "a delivery makes room again";
    // The count is a running total: the delivery reported it but didn't set it back, and the new
    // block added nothing.
    EXPECT_EQ(receiver.DroppedIncoming(), 25u);
}

TEST_F(BulletManagerTest, ABlockTooLongOrCutShortEndsTheMessage) {
    net::BulletManager receiver(b.game->GetWeakHandle());
    // A head claiming 4000 bytes.
    const uint8_t tooLong[] = {0xA0 | 0x0F, 0xA0, 1, 2, 3};
    // The head's top bits 101 mark a 13-bit integer. The other bits, 0x0F and 0xA0, make 0x0FA0 =
    // 4000, far more than the three bytes behind it.
    receiver.OnReceive(tooLong, sizeof tooLong);
    EXPECT_EQ(receiver.IncomingCount(), 0u);
    EXPECT_EQ(receiver.BrokenBlocks(), 1u);
    // A block claiming 10 bytes of which 3 came.
    const uint8_t cut[] = {0xA0, 10, 1, 2, 3};
    // Here the head reads 0 << 8 | 10 = 10, an acceptable length, so it is the shortage of data
    // that ends the reading.
    receiver.OnReceive(cut, sizeof cut);
    EXPECT_EQ(receiver.IncomingCount(), 0u);
    EXPECT_EQ(receiver.BrokenBlocks(), 2u);
    // The facade's manager has no table: it takes nothing and stops.
    net::BulletManager facade{tpk::ut::WeakPtr<net::ISession>()};
    // An empty session handle yields no table; the first message then marks the manager as
    // finished.
    EXPECT_FALSE(facade.HasTable());
    facade.OnReceive(cut, sizeof cut);
    EXPECT_TRUE(facade.IsFinished());
}

// A bullet as a weapon makes it: its shooter, and the network flags the
// weapon set (a copy's shot is remote).
class Shot final : public BulletBase {
public:
    explicit Shot(BulletBase::InitParam& param) : BulletBase(param, false), m_shooter(param.m_owner) {}
    // Register isn't told who fired, so the shooter has to be asked of the bullet itself. The
    // handle is weak: a bullet doesn't keep its shooter alive.
    tpk::ut::WeakPtr<xgs::game::SceneObject> GetOwner() const override { return m_shooter; }

private:
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_shooter;
};

ObjectPtr MakeShot(const ObjectPtr& shooter, bool remote) {
    // The constructor puts the new object into holder through selfHolder, and the returned handle
    // then owns it. The plain new therefore needs no delete, and the pointer to this local is used
    // during construction alone.
    xgs::game::SceneObjectHandle holder;
    BulletBase::InitParam param;
    param.selfHolder = &holder;
    param.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(shooter);
    auto* shot = new Shot(param);
    shot->networked = 1;
    shot->remote = remote ? 1 : 0;
    return holder;
}

BulletBase& AsShot(const ObjectPtr& object) { return *dynamic_cast<BulletBase*>(object.Get()); }

// A member who left: the bullets its soldier fired here (copies) go at once,
// and those of the vehicle gun slots its seat works; the other shooters'
// bullets, the vehicle's other slots and a shot this machine fired from
// the same slot stay; the retired bullets' registrations go with them.
TEST_F(BulletManagerTest, RemovingAShootersCopiesRetiresItsRegisteredBulletsOnly) {
    const ObjectPtr soldier = MakeVictim(), other = MakeVictim(), vehicle = MakeVictim();
    // The lookup reads this map by reference and compares raw addresses, so the map is declared
    // before the manager and the three objects are held for the whole test.
    std::map<const xgs::game::SceneObject*, int32_t> keys{{soldier.Get(), 40}, {other.Get(), 41}, {vehicle.Get(), 50}};
    net::BulletManager::Keys lookups;
    lookups.keyOf = [&keys](const xgs::game::SceneObject* object) {
        const auto found = keys.find(object);
        // -1 is the answer for an object without a key, as elsewhere in the session.
        return found == keys.end() ? -1 : found->second;
    };
    lookups.objectOf = [](int32_t) { return ObjectPtr(); };
    net::BulletManager manager(b.game->GetWeakHandle(), lookups);
    struct Made {
        const char* name;
        const ObjectPtr* shooter;
        int32_t slot;
        bool remote;
        bool retired;  // after both removals
    };
    const Made kMade[] = {
        {"the soldier's first shot", &soldier, 0, true, true},
        {"the soldier's second weapon", &soldier, 1, true, true},
        {"another member's shot", &other, 0, true, false},
        {"the seat's gun (slot 2)", &vehicle, 2, true, true},
        {"the other seat's gun (slot 0)", &vehicle, 0, true, false},
        {"this machine's own shot from slot 2", &vehicle, 2, false, false},
    };
    std::vector<ObjectPtr> shots;
    int32_t serial = 0;
    for (const Made& made : kMade) {
        shots.push_back(MakeShot(*made.shooter, made.remote));
        // The serial rises over all shooters, so no two registrations share one even where owner
        // and slot are the same.
        manager.Register(AsShot(shots.back()), made.slot, serial++);
    }
    ASSERT_EQ(manager.RegisteredCount(), 6u);
    testsupport::TraceCapture trace;
    // Without a slot list every copy of the shooter goes, from slot 0 and slot 1 alike.
    EXPECT_EQ(manager.RemoveCopiesOf(*soldier), 2);
    const std::vector<int32_t> seatSlots{2};
    // Of the vehicle's three bullets one goes: slot 0 isn't in the list, and the second one from
    // slot 2 was fired by this machine and isn't a copy.
    EXPECT_EQ(manager.RemoveCopiesOf(*vehicle, &seatSlots), 1);
    EXPECT_TRUE(trace.Contains("BulletMgr : 2 bullets of object 40 removed with their shooter's member"));
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_EQ(shots[i]->IsRemoving(), kMade[i].retired) << kMade[i].name;
    EXPECT_EQ(manager.RegisteredCount(), 3u) << "the retired bullets' registrations go with them";
    EXPECT_EQ(manager.RemoveCopiesOf(*soldier), 0) << "nothing left of the soldier";
    // The line is written even when nothing was removed.
    EXPECT_TRUE(trace.Contains("BulletMgr : 0 bullets of object 40 removed with their shooter's member"));
    const ObjectPtr stranger = MakeVictim();
    EXPECT_EQ(manager.RemoveCopiesOf(*stranger), 0) << "a shooter without a key has no bullets here";
}

// ---- The online attack-target list ----

TEST(AttackTargetListTest, FindTakesTheFirstLiveMatchOfObjectIdAndSerial) {
    ObjectPtr one = synctest::MakeNetworked<Victim>(UniqueKey{}, 0), two = synctest::MakeNetworked<Victim>(UniqueKey{}, 0);
    auto make = [](GameObjectBase* object, int32_t id, int32_t serial) {
        AttackTargetRef target(new AttackTarget);
        target->kind = 1;
        target->object = object;
        // The ids are plain signed integers here: ~2 is -3, the value the search below has to
        // meet.
        target->id1 = id;
        target->id2 = serial;
        return target;
    };
    // Two entries with equal fields, so that the search can show which one it prefers: the one
    // added first.
    AttackTargetRef first = make(&AsVictim(one), ~2, 9), second = make(&AsVictim(one), ~2, 9);
    AttackTargetRef other = make(&AsVictim(two), ~2, 9);
    net::AttackTargetList list;
    list.Add(AttackTargetWeak(first));
    list.Add(AttackTargetWeak(second));
    list.Add(AttackTargetWeak(second));
    list.Add(AttackTargetWeak());
    // Four additions make three nodes: a repeated entry is kept twice, an empty handle isn't kept
    // at all.
    EXPECT_EQ(list.Size(), 3u);
    // The 16-bit id 0xFFFD read sign-extended is -3; zero-extended it is 65533.
    const auto received = static_cast<uint16_t>(0xFFFD);
    // The width of the cast decides: through int16_t, 0xFFFD widens to -3 and matches; passed on
    // as uint16_t it widens to 65533 and finds nothing.
    EXPECT_EQ(list.Find(&AsVictim(one), static_cast<int16_t>(received), 9).Lock().Get(), first.Get());
    EXPECT_FALSE(list.Find(&AsVictim(one), received, 9).Lock());
    EXPECT_FALSE(list.Find(&AsVictim(two), -3, 9).Lock()) << "another object's";
    EXPECT_FALSE(list.Find(nullptr, -3, 9).Lock());
    list.Remove(second.Get());
    EXPECT_EQ(list.Size(), 1u) << "both nodes of the entry go";
    // The list holds weak handles, so dropping the last owner here kills the entry while its node
    // stays. Find has to lock each one and pass over those that fail.
    first.Reset();
    EXPECT_FALSE(list.Find(&AsVictim(one), -3, 9).Lock()) << "a dead entry is skipped";
    (void)other;
}

// The handle the facade keeps of a session answers it only while it lives.
TEST_F(DamageBulletTest, ASessionsWeakHandleLocksOnlyWhileItLives) {
    tpk::ut::WeakPtr<net::ISession> handle;
    {
        Machine third{true, 5, 6};
        handle = third.game->GetWeakHandle();
        // The handle locks to the very same session, not to a wrapper around it.
        EXPECT_EQ(handle.Lock().Get(), static_cast<net::ISession*>(third.game.Get()));
    }
    EXPECT_FALSE(handle.Lock());
}

// ---- The generator event ----

TEST_F(DamageBulletTest, TheGeneratorEventCarriesTheSpawnersRecord) {
    ObjectPtr made = MakeVictim();
    Victim& generator = AsVictim(made);
    net::RegisterObject(a.game.Get(), generator, UniqueKey{8, 21, 3, 0, 0}, false);
    a.Frame();
    SpawnerObject::InitParam record;
    record.owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(made);
    record.level = 2.5f;
    record.encounter = true;
    record.objectFile = u"GiantAnt.tpo";
    record.team = 1;
    SpawnerObject::Announcement announcement;
    // The announcement points to the record and doesn't copy it, so the record must live until the
    // event is written.
    announcement.record = &record;
    announcement.slot = 4;
    announcement.generatorIndex = 2;
    tpk::SerialStream out;
    ASSERT_TRUE(net::WriteGeneratorEvent(a.game.Get(), announcement, out));
    // Reads from a copy of the bytes, which leaves out whole for the two further reads below.
    tpk::SerialStream in(out.Data(), static_cast<size_t>(out.Size()));
    tpk::ut::WeakPtr<xgs::game::SceneObject> found;
    int32_t key = 0;
    net::GeneratorSpawnRecord read;
    ASSERT_TRUE(net::ReadGeneratorEvent(a.game.Get(), found, key, read, in));
    EXPECT_EQ(key, generator.info->objectKey);
    // The event carries the key, not the object. The reader looks it up in its own session, here
    // the one that wrote it, and so gets the same object back.
    EXPECT_EQ(found.Lock().Get(), made.Get());
    EXPECT_EQ(read.level, 2.5f);
    EXPECT_TRUE(read.encounter);
    EXPECT_EQ(read.objectFile, u"GiantAnt.tpo");
    EXPECT_EQ(read.team, 1);
    EXPECT_EQ(read.childIndex, 2);
    // The reader stops in front of the slot, so a handler must take this integer from the same
    // stream afterwards.
    EXPECT_EQ(in.ReadInt(), 4) << "the spawn number follows for the handler";
    tpk::SerialStream again(out.Data(), static_cast<size_t>(out.Size()));
    EXPECT_FALSE(net::ReadGeneratorEvent(nullptr, found, key, read, again)) << "no game session";
    // Three bytes can't hold the whole record; the reader has to report that rather than hand out
    // a half-filled one as valid.
    tpk::SerialStream cut(out.Data(), 3);
    EXPECT_FALSE(net::ReadGeneratorEvent(a.game.Get(), found, key, read, cut));
}

}  // namespace
}  // namespace damage_bullet_test
