// World-object keys and the game session's unique-key holder over two
// in-process game sessions and a real physics world: the keys' wire form,
// registration once the owner has a sync entry (state 0 on the host, 1 on a
// guest before its key is bound), a body reported twice registered once,
// removal and the 60 s memory of removed bodies and keys with its exact
// boundary, a body that comes back at a removed body's address, and an
// owner whose end, in the holder's clear, takes its body out of the world.
#include <gtest/gtest.h>

#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "net/session/Clock.h"
#include "net/session/GameSession.h"
#include "net/sync/UniqueKeyHolder.h"
#include "platform/physics/World.h"
#include "tests/net/session/SyncThing.h"
#include "tests/net/sync/GameMachine.h"

namespace unique_key_holder_test {
namespace {

using gamemachine::Machine;
using net::UniqueKey;
using net::UniqueKeyHolder;
using net::WorldObjectKey;
using pal::physics::AabbPhantom;
using pal::physics::Ref;

std::vector<int64_t> ReadInts(const tpk::SerialStream& written) {
    tpk::SerialStream stream(written.Data(), static_cast<size_t>(written.Size()));
    std::vector<int64_t> out;
    while (stream.Cursor() < stream.Size()) {
        out.push_back(stream.ReadInt());
        if (stream.IsFailed()) break;
    }
    return out;
}

TEST(WorldObjectKeyTest, WritesEachStateAsTheWireHasIt) {
    const UniqueKey key{5, 0x101, 7, 0xFFFFFFFFu, 9};
    struct Case {
        const char* name;
        int32_t state;
        bool ownerOnly;
        bool written;
        int firstByte;  // -1: nothing written
        std::vector<int64_t> items;
    };
    const Case kCases[] = {
        {"posted", 0, false, true, 0x00, {0, 0x123, 3}},
        {"unposted: four words, never n", 1, false, true, 0x01, {1, 5, 0x101, 7, -1, 3}},
        {"none", 2, false, true, 0x02, {2, 3}},
        {"removed travels as none", 3, false, true, 0x02, {2, 3}},
        {"invalid writes nothing", 4, false, false, -1, {}},
        {"owner only: the part alone", 0, true, true, 0x03, {3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WorldObjectKey k;
        k.state = c.state;
        k.objectKey = c.state == 0 ? 0x123 : -1;
        k.key = key;
        k.part = 3;
        tpk::SerialStream stream;
        EXPECT_EQ(k.Write(c.ownerOnly, stream), c.written);
        if (c.firstByte < 0) {
            EXPECT_EQ(stream.Size(), 0u);
            continue;
        }
        ASSERT_GT(stream.Size(), 0u);
        EXPECT_EQ(stream.Data()[0], c.firstByte);
        EXPECT_EQ(ReadInts(stream), c.items);
    }
}

TEST(WorldObjectKeyTest, KeysAreTheSameByPartWordsAndNButNotByState) {
    WorldObjectKey x;
    x.state = 0;
    x.objectKey = 101;
    x.key = UniqueKey{8, 21, 0, 0, 0};
    x.part = 1;
    WorldObjectKey y = x;
    y.state = 1;
    y.objectKey = -1;
    EXPECT_TRUE(x == y);
    y.key.n = 1;
    EXPECT_FALSE(x == y);
    y = x;
    y.part = 2;
    EXPECT_TRUE(x < y);
}

class UniqueKeyHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        net::SetSessionResendCount(0);
        world = pal::physics::World::Create(pal::physics::WorldInfo{});
    }

    static UniqueKeyHolder& Holder(Machine& m) {
        auto* holder = dynamic_cast<UniqueKeyHolder*>(m.game->GetKeyHolder().Get());
        EXPECT_NE(holder, nullptr);
        return *holder;
    }
    // A box phantom owned by the thing as its part `part`.
    static Ref<AabbPhantom> Body(const tpk::ut::SmartPtr<xgs::game::SceneObject>& owner, int32_t part) {
        Ref<AabbPhantom> body = AabbPhantom::Create({{-1, -1, -1, 0}, {1, 1, 1, 0}}, 0);
        body->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner.Get()));
        body->SetProperty(xgs::havok::kPropertyPartIndex, static_cast<uint64_t>(part));
        return body;
    }

    // A thing of the key posted on the host, and a body of it (part) in the
    // world, registered by the host's next frame.
    Ref<AabbPhantom> PostedBody(tpk::ut::SmartPtr<xgs::game::SceneObject>& thing, const UniqueKey& key, int32_t part) {
        thing = synctest::MakeThing(key, net::NetworkObject::kSend);
        a.Post(thing);
        a.Frame();
        Ref<AabbPhantom> body = Body(thing, part);
        EXPECT_TRUE(world->AddPhantom(body.Get()));
        return body;
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    gamemachine::GameEventBindings bindings;
    Machine a{true, 1, 2};
    Machine b{false, 2, 1};
    Ref<pal::physics::World> world;
};

// A body added before its owner is a sync object waits; the first update
// after the owner's entry exists registers it: state 0 with the key on the
// host, state 1 on the guest whose key is not bound yet.
TEST_F(UniqueKeyHolderTest, ABodyBeforeItsOwnersEntryIsRegisteredByTheNextUpdate) {
    struct Case {
        const char* name;
        Machine* machine;
        uint32_t flags;
        int32_t state;
        int32_t objectKey;
    };
    const Case kCases[] = {
        {"host", &a, net::NetworkObject::kSend, WorldObjectKey::kPosted, 101},
        {"guest", &b, net::NetworkObject::kReceive, WorldObjectKey::kUnposted, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Machine& m = *c.machine;
        UniqueKeyHolder& holder = Holder(m);
        holder.AttachTo(*world);
        auto thing = synctest::MakeThing(UniqueKey{8, 21, 0, 0, 0}, c.flags);
        Ref<AabbPhantom> body = Body(thing, 2);
        ASSERT_TRUE(world->AddPhantom(body.Get()));
        EXPECT_EQ(holder.PendingCount(), 1u);
        m.Frame();
        EXPECT_EQ(holder.PendingCount(), 1u) << "no sync entry yet";
        EXPECT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kInvalid);

        m.Post(thing);
        m.Frame();
        EXPECT_EQ(holder.PendingCount(), 0u);
        const WorldObjectKey key = holder.GetWorldObjectKey(body.Get());
        EXPECT_EQ(key.state, c.state);
        EXPECT_EQ(key.objectKey, c.objectKey);
        EXPECT_EQ(key.part, 2);
        WorldObjectKey lookup = key;
        EXPECT_EQ(holder.FindWorldObject(lookup), body.Get());
        world->RemovePhantom(body.Get());
        holder.Clear();
    }
}

TEST_F(UniqueKeyHolderTest, ABodyReportedTwiceIsRegisteredOnce) {
    UniqueKeyHolder& holder = Holder(a);
    holder.AttachTo(*world);
    tpk::ut::SmartPtr<xgs::game::SceneObject> thing;
    Ref<AabbPhantom> body = PostedBody(thing, UniqueKey{4, 101, 1, 0, 0}, 0);
    holder.AddBody(*body, false);  // the object registers its phantom itself too
    EXPECT_EQ(holder.PendingCount(), 1u);
    a.Frame();
    EXPECT_EQ(holder.KeyCount(), 1u);
    holder.AddBody(*body, false);
    EXPECT_EQ(holder.PendingCount(), 0u) << "a registered body is not queued again";
    world->RemovePhantom(body.Get());
}

TEST_F(UniqueKeyHolderTest, BodiesWithoutOwnerOrPartAreNotTracked) {
    UniqueKeyHolder& holder = Holder(a);
    auto thing = synctest::MakeThing(UniqueKey{4, 1, 1, 0, 0}, net::NetworkObject::kSend);
    Ref<AabbPhantom> noPart = AabbPhantom::Create({{-1, -1, -1, 0}, {1, 1, 1, 0}}, 0);
    noPart->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(thing.Get()));
    Ref<AabbPhantom> negative = Body(thing, -1);
    negative->SetProperty(xgs::havok::kPropertyPartIndex, static_cast<uint64_t>(-1));
    holder.AddBody(*noPart, false);
    holder.AddBody(*negative, false);
    EXPECT_EQ(holder.PendingCount(), 0u);
    EXPECT_EQ(holder.GetWorldObjectKey(nullptr).state, WorldObjectKey::kNone);
}

// A removed body answers "removed" (state 3) until an expiry pass finds its
// time more than 60000 ms past: at 60000 ms it stays, at 60001 ms it goes.
TEST_F(UniqueKeyHolderTest, RemovedBodiesAndKeysAreRememberedFor60000MsExactly) {
    UniqueKeyHolder& holder = Holder(a);
    holder.AttachTo(*world);
    tpk::ut::SmartPtr<xgs::game::SceneObject> thing;
    Ref<AabbPhantom> body = PostedBody(thing, UniqueKey{4, 7, 1, 0, 0}, 1);
    a.Frame();
    const WorldObjectKey registered = holder.GetWorldObjectKey(body.Get());
    ASSERT_EQ(registered.state, WorldObjectKey::kPosted);

    // Run to just before an expiry pass, then remove the body.
    while (holder.GetExpiryCountdown() > 1) holder.Update();
    holder.Update();
    ASSERT_EQ(holder.GetExpiryCountdown(), UniqueKeyHolder::kExpiryCalls);
    ASSERT_TRUE(world->RemovePhantom(body.Get()));
    EXPECT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kRemoved);
    WorldObjectKey lookup = registered;
    EXPECT_EQ(holder.FindWorldObject(lookup), nullptr);
    EXPECT_EQ(lookup.state, WorldObjectKey::kRemoved);

    clock.AdvanceMs(60000);
    for (int32_t i = 0; i < UniqueKeyHolder::kExpiryCalls; ++i) holder.Update();
    EXPECT_EQ(holder.RemovedBodyCount(), 1u) << "exactly 60000 ms: kept";
    EXPECT_EQ(holder.RemovedKeyCount(), 1u);

    clock.AdvanceMs(1);
    for (int32_t i = 0; i < UniqueKeyHolder::kExpiryCalls; ++i) holder.Update();
    EXPECT_EQ(holder.RemovedBodyCount(), 0u) << "60001 ms: erased";
    EXPECT_EQ(holder.RemovedKeyCount(), 0u);
    EXPECT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kInvalid);
    lookup = registered;
    EXPECT_EQ(holder.FindWorldObject(lookup), nullptr);
    EXPECT_EQ(lookup.state, WorldObjectKey::kPosted) << "in no table: the state stays";
}

// A body added again (a new body at a removed one's address) is not
// removed: unknown while it waits, then live.
TEST_F(UniqueKeyHolderTest, ABodyAddedAgainAfterItsRemovalIsNoLongerRemoved) {
    UniqueKeyHolder& holder = Holder(a);
    holder.AttachTo(*world);
    tpk::ut::SmartPtr<xgs::game::SceneObject> thing;
    Ref<AabbPhantom> body = PostedBody(thing, UniqueKey{4, 9, 1, 0, 0}, 0);
    a.Frame();
    ASSERT_TRUE(world->RemovePhantom(body.Get()));
    ASSERT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kRemoved);
    ASSERT_TRUE(world->AddPhantom(body.Get()));
    EXPECT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kInvalid) << "queued: not known yet, not removed";
    EXPECT_EQ(holder.RemovedBodyCount(), 0u);
    a.Frame();
    EXPECT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kPosted);
    world->RemovePhantom(body.Get());
}

// A networked thing that takes its body out of the world as it ends, as an
// insect's ragdoll does.
class BodyOwner final : public xgs::game::SceneObject, public net::NetworkObject {
public:
    struct InitParam : SceneObject::InitParamBase {};
    explicit BodyOwner(InitParam& param) : SceneObject(param) {}
    ~BodyOwner() override {
        if (world && body) world->RemovePhantom(body.Get());
    }

    Ref<pal::physics::World> world;
    Ref<AabbPhantom> body;
};

// The holder's entry may hold the last reference to an owner (a dead
// insect's, at the scene's end): clearing the holder ends the owner, whose
// body leaving the world is reported to the holder in the middle of the
// clear; the holder comes out of it empty and still detached afterwards.
TEST_F(UniqueKeyHolderTest, AnOwnerEndedByTheClearMayTakeItsBodyOutOfTheWorld) {
    UniqueKeyHolder& holder = Holder(a);
    holder.AttachTo(*world);
    tpk::ut::SmartPtr<xgs::game::SceneObject> thing =
        synctest::MakeNetworked<BodyOwner>(UniqueKey{4, 11, 1, 0, 0}, net::NetworkObject::kSend);
    a.Post(thing);
    a.Frame();
    Ref<AabbPhantom> body = Body(thing, 0);
    ASSERT_TRUE(world->AddPhantom(body.Get()));
    a.Frame();
    ASSERT_EQ(holder.GetWorldObjectKey(body.Get()).state, WorldObjectKey::kPosted);
    auto* owner = dynamic_cast<BodyOwner*>(thing.Get());
    ASSERT_NE(owner, nullptr);
    owner->world = world;
    owner->body = body;
    bool ended = false;
    {
        tpk::ut::WeakPtr<xgs::game::SceneObject> watch(thing);
        thing.Reset();
        ASSERT_FALSE(watch.Expired()) << "the holder's entry holds the owner";
        holder.Clear();
        ended = watch.Expired();
    }
    EXPECT_TRUE(ended) << "the clear let go of the owner";
    EXPECT_EQ(holder.KeyCount(), 0u);
    EXPECT_FALSE(world->RemovePhantom(body.Get())) << "the owner took its body out";
    ASSERT_TRUE(world->AddPhantom(body.Get()));
    EXPECT_EQ(holder.PendingCount(), 0u) << "still detached";
    world->RemovePhantom(body.Get());
}

// An owner taken out of the scene while its bodies are still in the world
// (a soldier whose member left the game) is let go of at the holder's next
// update: its entry no longer keeps it, it ends and takes its body out, and
// the body and key read as removed. Before that update it is kept.
TEST_F(UniqueKeyHolderTest, AnOwnerTakenOutOfTheSceneIsLetGoAtTheNextUpdate) {
    UniqueKeyHolder& holder = Holder(a);
    holder.AttachTo(*world);
    tpk::ut::SmartPtr<xgs::game::SceneObject> thing =
        synctest::MakeNetworked<BodyOwner>(UniqueKey{1, 0x9a, 1, 0, 0}, net::NetworkObject::kReceive);
    a.Post(thing);
    a.Frame();
    Ref<AabbPhantom> body = Body(thing, 0);
    ASSERT_TRUE(world->AddPhantom(body.Get()));
    a.Frame();
    WorldObjectKey key = holder.GetWorldObjectKey(body.Get());
    ASSERT_EQ(key.state, WorldObjectKey::kPosted);
    auto* owner = dynamic_cast<BodyOwner*>(thing.Get());
    ASSERT_NE(owner, nullptr);
    owner->world = world;
    owner->body = body;
    tpk::ut::WeakPtr<xgs::game::SceneObject> watch(thing);
    thing->Remove();
    thing.Reset();
    ASSERT_FALSE(watch.Expired()) << "the entry holds the owner until the next update";
    a.Frame();
    EXPECT_TRUE(watch.Expired()) << "the removed owner is let go of and ends";
    EXPECT_EQ(holder.KeyCount(), 0u);
    EXPECT_FALSE(world->RemovePhantom(body.Get())) << "its end took its body out of the world";
    EXPECT_EQ(holder.FindWorldObject(key), nullptr);
    EXPECT_EQ(key.state, WorldObjectKey::kRemoved) << "a late message about it reads as removed";
    holder.Clear();
}

TEST_F(UniqueKeyHolderTest, AStoppedHolderTakesNoBodiesAndClearDetachesTheListener) {
    UniqueKeyHolder& holder = Holder(a);
    holder.AttachTo(*world);
    auto thing = synctest::MakeThing(UniqueKey{4, 3, 1, 0, 0}, net::NetworkObject::kSend);
    holder.Clear();
    Ref<AabbPhantom> body = Body(thing, 0);
    ASSERT_TRUE(world->AddPhantom(body.Get()));
    EXPECT_EQ(holder.PendingCount(), 0u) << "detached";
    holder.Finish();
    holder.AddBody(*body, false);
    EXPECT_EQ(holder.PendingCount(), 0u) << "stopped";
    world->RemovePhantom(body.Get());
}

}  // namespace
}  // namespace unique_key_holder_test
