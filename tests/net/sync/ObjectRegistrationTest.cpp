// The registration of networked objects and the hooks around their messages
// over two in-process game sessions: the records and control bits a
// registration leaves (parts numbered 1, 2, 3; a guest's copy follows, the
// host's sends; offline nothing is remote), the hooks' rewrites, the damage
// gate and the rate a remote damage holds, the push after an applied damage,
// the sync timing, and an object event from the host's object to the
// guest's copy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "flow/host/GameMissionLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/NetworkObject.h"
#include "net/session/Clock.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"
#include "net/sync/MissionMembers.h"
#include "net/sync/ObjectRegistration.h"
#include "tests/net/session/SyncThing.h"
#include "tests/net/sync/GameMachine.h"
#include "tests/support/TestSupport.h"

namespace object_registration_test {
namespace {

using gamemachine::Machine;
using net::NetworkInfo;
using net::NetworkObject;
using net::UniqueKey;

// A game object whose handler keeps what it was given: the code, and the
// damage rate in force while it handled the message, which it then changes.
class Target final : public GameObjectBase {
public:
    explicit Target(GameObjectBase::InitParam& param) : GameObjectBase(param) {}
    bool OnMessage(uint32_t code, void* payload) override {
        codes.push_back(code);
        payloads.push_back(payload);
        ratesSeen.push_back(damageTakenMultiplier);
        damageTakenMultiplier = 7.0f;
        return true;
    }
    // Every int of the payload, in order.
    void ReceiveEvent(tpk::SerialStream& stream) override {
        for (int64_t value = stream.ReadInt(); !stream.IsFailed(); value = stream.ReadInt())
            events.push_back(static_cast<int32_t>(value));
    }
    std::vector<uint32_t> codes;
    std::vector<void*> payloads;
    std::vector<float> ratesSeen;
    std::vector<int32_t> events;
};

tpk::ut::SmartPtr<xgs::game::SceneObject> MakeTarget(bool networked) {
    auto made = synctest::MakeNetworked<Target>(UniqueKey{8, 21, 0, 0, 0}, NetworkObject::kSend);
    if (!networked) dynamic_cast<Target*>(made.Get())->info.Reset();
    return made;
}

Target& AsTarget(const tpk::ut::SmartPtr<xgs::game::SceneObject>& object) { return *dynamic_cast<Target*>(object.Get()); }

// The message as a sender delivers it: the hook before, the handler, the hook after.
void Deliver(net::GameSession* game, bool host, Target& target, uint32_t code, void* payload) {
    net::BeforeObjectMessage(game, host, target, code, payload);
    target.OnMessage(code, payload);
    net::AfterObjectMessage(game, target, code, payload);
}

class ObjectRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { net::SetSessionResendCount(0); }

    // Both machines take game events, and one object of key {8, 21} on
    // each is bound to the other's: the host's drives unless hostRemote.
    void BindEventPair(Target& host, Target& guest, bool hostRemote) {
        for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
        const UniqueKey key{8, 21, 0, 0, 0};
        net::RegisterObject(a.game.Get(), host, key, hostRemote);
        net::RegisterObject(b.game.Get(), guest, key, !hostRemote);
        a.Frame();
        a.RunExchange();
        b.Take(a.Sent());
        b.Frame();
        ASSERT_EQ(guest.info->objectKey, host.info->objectKey);
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    gamemachine::GameEventBindings bindings;
    Machine a{true, 1, 2};
    Machine b{false, 2, 1};
};

TEST(NetworkInfoTest, ConsumeLowersTheCountdownNotBelowZero) {
    NetworkInfo info;
    EXPECT_EQ(info.level, 12);
    EXPECT_EQ(info.resetLevel, 12);
    EXPECT_EQ(info.objectKey, -1);
    EXPECT_EQ(info.flags, NetworkInfo::kMadeAtRunTime);
    info.Consume(16);
    EXPECT_EQ(info.level, 0);
    info.Consume(16);
    EXPECT_EQ(info.level, 0);
    info.level = 12;
    info.Consume(5);
    EXPECT_EQ(info.level, 7);
}

TEST(NetworkObjectTest, SyncTimingAveragesHalfAndHalfAndKeepsTheRatio) {
    NetworkObject object;
    const uint64_t f = 1000;
    object.lastSyncTime = 5000;
    object.RecordSyncAt(5100, f);  // 0.1 s after construction
    EXPECT_NEAR(object.averageSyncInterval, 0.55f, 1e-6f);
    EXPECT_NEAR(object.intervalRatio, 5.5f, 1e-5f);
    EXPECT_EQ(object.lastSyncTime, 5100u);
    object.RecordSyncAt(5200, f);
    EXPECT_NEAR(object.averageSyncInterval, 0.325f, 1e-6f);
    EXPECT_NEAR(object.intervalRatio, 3.25f, 1e-5f);
    object.RecordSyncAt(5200, f);  // no time passed: no ratio
    EXPECT_EQ(object.intervalRatio, 0.0f);
}

// Without a record an object is not networked: its messages pass unchanged
// and it sends nothing.
TEST_F(ObjectRegistrationTest, AnObjectWithoutARecordPassesItsMessagesAndSendsNothing) {
    auto made = MakeTarget(false);
    Target& target = AsTarget(made);
    DamageInfo damage;
    RemoteDamageInfo remote{0.5f, 0, &damage};
    for (uint32_t code : {0x4000001u, 0x4000002u, 0x4000003u, 0x80000000u}) {
        uint32_t c = code;
        void* p = &remote;
        net::BeforeObjectMessage(a.game.Get(), false, target, c, p);
        EXPECT_EQ(c, code);
        EXPECT_EQ(p, &remote);
    }
    tpk::SerialStream payload;
    payload.WriteInt(9);
    EXPECT_FALSE(net::SendObjectEvent(a.game.Get(), target, payload, net::kEventSceneObject, false));
    EXPECT_EQ(net::GetEventController(a.game.Get())->TakeWrittenBytes(), 0);
}

TEST_F(ObjectRegistrationTest, TheHookRewritesTheNetworkCodes) {
    struct Case {
        uint32_t code;
        uint32_t handled;
    };
    const Case kCases[] = {{0x4000002u, 0x20100u}, {0x4000003u, 0x20101u}, {0x80000005u, 0x80000005u}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        auto made = MakeTarget(true);
        Target& target = AsTarget(made);
        int32_t data = 0;
        Deliver(a.game.Get(), true, target, c.code, &data);
        ASSERT_EQ(target.codes.size(), 1u);
        EXPECT_EQ(target.codes[0], c.handled);
        EXPECT_EQ(target.payloads[0], &data);
    }
}

// A remote damage is handled as a damage at the rate it brings; afterwards
// the object has exactly the rate it had before, also when its handler
// changed the rate meanwhile.
TEST_F(ObjectRegistrationTest, ARemoteDamageHoldsItsRateAndRestoresTheExactRateAfter) {
    auto made = MakeTarget(true);
    Target& target = AsTarget(made);
    target.damageTakenMultiplier = 0.8125f;
    DamageInfo damage;
    damage.flags = DamageFlags::Forced;
    RemoteDamageInfo remote{0.25f, 1, &damage};
    Deliver(a.game.Get(), false, target, GameObjectMessage::RemoteDamage, &remote);
    ASSERT_EQ(target.codes.size(), 1u);
    EXPECT_EQ(target.codes[0], GameObjectMessage::Damage);
    EXPECT_EQ(target.payloads[0], &damage);
    EXPECT_EQ(target.ratesSeen[0], 0.25f);
    EXPECT_EQ(target.damageTakenMultiplier, 0.8125f);
    EXPECT_FALSE(target.networkState);
}

// Damage that nobody living dealt is applied only where the game is hosted;
// a forced damage (0x40) and one with a living attacker pass everywhere. The
// kill bit of the result is cleared before the handler decides it again.
TEST_F(ObjectRegistrationTest, TheDamageGateRejectsAttackerlessDamageOnAGuestOnly) {
    auto attacker = MakeTarget(false);
    struct Case {
        const char* name;
        bool host;
        uint16_t flags;
        bool withAttacker;
        uint32_t handled;
    };
    const Case kCases[] = {
        {"guest, no attacker", false, 0, false, 0x4000004u},
        {"host, no attacker", true, 0, false, 0x80000000u},
        {"guest, forced", false, DamageFlags::Forced, false, 0x80000000u},
        {"guest, living attacker", false, 0, true, 0x80000000u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto made = MakeTarget(true);
        Target& target = AsTarget(made);
        DamageInfo damage;
        damage.flags = c.flags;
        damage.Result() = 1;
        if (c.withAttacker) damage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(attacker);
        testsupport::TraceCapture trace;
        Deliver(b.game.Get(), c.host, target, GameObjectMessage::Damage, &damage);
        ASSERT_EQ(target.codes.size(), 1u);
        EXPECT_EQ(target.codes[0], c.handled);
        EXPECT_EQ(damage.Result() & 1, 0);
        EXPECT_EQ(trace.Contains("Reject DamageInfo"), c.handled == 0x4000004u);
    }
}

// An applied damage sends the object's state at the next pass (countdown 0)
// and, for an object not posted yet, flushes the posts so that it has its
// key; a forced damage (0x40) does neither.
TEST_F(ObjectRegistrationTest, AnAppliedDamagePushesTheStateUnlessForced) {
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced" : "plain");
        auto made = MakeTarget(false);
        Target& target = AsTarget(made);
        net::RegisterObject(a.game.Get(), target, UniqueKey{4, forced ? 2u : 1u, 0, 0, 0}, false);
        ASSERT_EQ(target.info->objectKey, -1) << "posted, not flushed";
        DamageInfo damage;
        damage.flags = forced ? DamageFlags::Forced : 0;
        Deliver(a.game.Get(), true, target, GameObjectMessage::Damage, &damage);
        EXPECT_EQ(target.info->level, forced ? 12 : 0);
        EXPECT_EQ(target.info->objectKey != -1, !forced);
    }
}

// Registration on each side: the host's object sends, the guest's copy
// follows; the parts get the object's key with n = 1, 2, 3 and the same
// bits; a map object is no run-time object.
TEST_F(ObjectRegistrationTest, RegistrationSetsControlBitsAndNumbersTheParts) {
    struct Case {
        const char* name;
        Machine* machine;
        bool map;
        uint32_t bits;
        uint32_t runTime;
    };
    const Case kCases[] = {
        {"host object", &a, false, NetworkObject::kSend, NetworkInfo::kMadeAtRunTime},
        {"guest object", &b, false, NetworkObject::kReceive, NetworkInfo::kMadeAtRunTime},
        {"host map object", &a, true, NetworkObject::kSend, 0},
        {"guest map object", &b, true, NetworkObject::kReceive, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto thing = synctest::MakeThing(UniqueKey{}, 0);
        synctest::Thing* t = synctest::AsThing(thing);
        t->info.Reset();
        std::vector<tpk::ut::SmartPtr<xgs::game::SceneObject>> parts;
        for (int i = 0; i < 3; ++i) {
            parts.push_back(synctest::MakeThing(UniqueKey{}, 0));
            synctest::AsThing(parts.back())->info.Reset();
            t->parts.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(parts.back()));
        }
        const bool host = c.machine == &a;
        const UniqueKey key{5, 101, 1, 2, 0};
        if (c.map) {
            net::RegisterMapObject(c.machine->game.Get(),
                                   net::SyncObjectDesc::Build(tpk::ut::WeakPtr<xgs::game::SceneObject>(thing)), host);
        } else {
            net::RegisterObject(c.machine->game.Get(), *thing, key, !host);
        }
        const UniqueKey expected = c.map ? UniqueKey{2, 0, 0, 0, 0} : key;
        ASSERT_TRUE(t->info);
        EXPECT_EQ(t->info->key, expected);
        EXPECT_EQ(t->networkFlags, c.bits);
        EXPECT_EQ(t->info->flags & NetworkInfo::kMadeAtRunTime, c.runTime);
        for (int i = 0; i < 3; ++i) {
            synctest::Thing* part = synctest::AsThing(parts[static_cast<size_t>(i)]);
            ASSERT_TRUE(part->info);
            UniqueKey partKey = expected;
            partKey.n = i + 1;
            EXPECT_EQ(part->info->key, partKey);
            EXPECT_EQ(part->networkFlags, c.bits);
            EXPECT_EQ(part->info->flags & NetworkInfo::kMadeAtRunTime, c.runTime);
        }
    }
}

// Offline (no facade, no game) this peer hosts: an object registered with a
// key is no remote copy, gets its record and is traced; nothing is posted.
TEST_F(ObjectRegistrationTest, OfflineAnObjectRegisteredWithAKeyIsNotRemote) {
    net::GameLink link;
    auto made = MakeTarget(false);
    Target& target = AsTarget(made);
    testsupport::TraceCapture trace;
    link.RegisterObjectWithKey(target, 6, 0x65, 3);
    ASSERT_TRUE(target.info);
    EXPECT_EQ(target.info->key, (UniqueKey{6, 0x65, 3, 0, 0}));
    EXPECT_FALSE(target.IsRemoteCopy());
    EXPECT_EQ(target.networkFlags, NetworkObject::kSend);
    EXPECT_EQ(target.info->objectKey, -1);
    EXPECT_TRUE(trace.Contains("Vehicle :: 0x6,0x65,0x3,0x0(0)"));
}

// The host's object sends an event; the guest's copy of the same key gets
// it once the keys are bound. A copy that no longer lives drops it.
TEST_F(ObjectRegistrationTest, AnObjectEventFromTheHostReachesTheGuestsCopy) {
    auto hostMade = MakeTarget(false);
    auto guestMade = MakeTarget(false);
    Target& host = AsTarget(hostMade);
    Target& guest = AsTarget(guestMade);
    BindEventPair(host, guest, false);

    tpk::SerialStream payload;
    payload.WriteInt(42);
    ASSERT_TRUE(net::SendObjectEvent(a.game.Get(), host, payload, net::kEventSceneObject, false));
    net::GetEventController(a.game.Get())->Update();
    b.Take(a.Sent());
    net::GetEventController(b.game.Get())->Update();
    b.Frame();
    EXPECT_EQ(guest.events, std::vector<int32_t>{42});
    EXPECT_TRUE(host.events.empty());
}

// Over a running game session a payload too big for its record is reported
// unsent by every layer that sends it, and an event's re-post of one too.
TEST_F(ObjectRegistrationTest, APayloadTooBigForItsRecordIsReportedUnsent) {
    for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
    const std::vector<uint8_t> big(1501, 0x11), small(10, 0x11);
    const auto game = a.game->GetWeakHandle();
    EXPECT_FALSE(net::SendEvent(game, {}, net::kEventItemDrop, big.data(), big.size(), false));
    EXPECT_TRUE(net::SendEvent(game, {}, net::kEventItemDrop, small.data(), small.size(), false));
    auto hostMade = MakeTarget(false);
    auto guestMade = MakeTarget(false);
    BindEventPair(AsTarget(hostMade), AsTarget(guestMade), false);
    tpk::SerialStream payload;
    ASSERT_TRUE(payload.WriteBytes(big.data(), big.size()));
    EXPECT_FALSE(net::SendObjectEvent(a.game.Get(), AsTarget(hostMade), payload, net::kEventSceneObject, false));

    const auto controller = net::GetEventController(a.game.Get());
    const auto entry = controller->Post(net::kEventItemDrop, small.data(), small.size());
    ASSERT_TRUE(entry);
    EXPECT_FALSE(controller->Repost(entry->event.Get(), big.data(), big.size()));
    EXPECT_TRUE(controller->Repost(entry->event.Get(), small.data(), small.size()));
}

// A guest's shots reach the host's copy of its vehicle while the guest
// plays; its last shot, held by the channel until after the guest left the
// game, is dropped with a line.
TEST_F(ObjectRegistrationTest, AShotFromAMemberWhoLeftBeforeItArrivedIsDropped) {
    auto hostMade = MakeTarget(false);
    auto guestMade = MakeTarget(false);
    Target& host = AsTarget(hostMade);
    Target& guest = AsTarget(guestMade);
    BindEventPair(host, guest, true);
    const auto shoot = [&](int32_t shot) {
        tpk::SerialStream payload;
        payload.WriteInt(shot);
        ASSERT_TRUE(net::SendObjectEvent(b.game.Get(), guest, payload, net::kEventSceneObject, false));
        net::GetEventController(b.game.Get())->Update();
    };
    shoot(1);
    a.Take(b.Sent());
    net::GetEventController(a.game.Get())->Update();
    a.Frame();
    ASSERT_EQ(host.events, std::vector<int32_t>{1});

    // The second shot is in the host's channel when the guest leaves.
    shoot(2);
    a.Take(b.Sent());
    const int32_t gone = a.remote->GetAddress().id;
    ASSERT_TRUE(a.room->GetUserList()->RemoveUser(a.remote));
    testsupport::TraceCapture trace;
    for (int32_t i = 0; i < 3; ++i) {
        net::GetEventController(a.game.Get())->Update();
        a.Frame();
    }
    EXPECT_EQ(host.events, std::vector<int32_t>{1}) << "the gone guest's shot was taken";
    EXPECT_TRUE(trace.Contains("Event_SceneObject_Handler : so for object " + std::to_string(host.info->objectKey) +
                               " from a gone member " + std::to_string(gone) + " dropped"));
}

// A talk line the host's event controller takes: every int of its payload.
class TalkProbe final : public net::EventBase {
public:
    TalkProbe(const InitParam& param, int32_t timeoutMs) : EventBase(param, timeoutMs) {}
    uint64_t Execute(const uint64_t* sender, int32_t mode, const uint8_t* data, uint64_t size) override {
        if (mode != kDelivered || !sender) return size;
        tpk::SerialStream stream(data, static_cast<size_t>(size));
        for (int64_t value = stream.ReadInt(); !stream.IsFailed(); value = stream.ReadInt())
            s_received->push_back(static_cast<int32_t>(value));
        return size;
    }
    static inline std::vector<int32_t>* s_received = nullptr;
};

class TalkProbeFactory final : public net::EventBase::FactoryBase {
public:
    int16_t TypeId() const override { return net::kEventTalkManager; }
    net::EventPtr Create(const net::EventBase::InitParam& param) override { return Make<TalkProbe>(param, 10000); }
};

// Events that name another object by key, sent by a guest before the host's
// key of the named object came: they wait, with the sender's later events
// behind them, then reach the host in order with that key once it is bound.
// An event whose keys never come gives up after its wait.
class KeyedEventTest : public ObjectRegistrationTest {
protected:
    KeyedEventTest() { TalkProbe::s_received = &talks; }
    ~KeyedEventTest() override { TalkProbe::s_received = nullptr; }

    // An unregistered target whose key will be {6, value}.
    static tpk::ut::SmartPtr<xgs::game::SceneObject> Made() {
        auto made = synctest::MakeNetworked<Target>(UniqueKey{6, 1, 0, 0, 0}, NetworkObject::kSend);
        AsTarget(made).info.Reset();
        return made;
    }
    void Register(Machine& m, const tpk::ut::SmartPtr<xgs::game::SceneObject>& made, uint32_t value, bool remote) {
        net::RegisterObject(m.game.Get(), AsTarget(made), UniqueKey{6, value, 0, 0, 0}, remote);
    }
    // The host's keys of what both registered so far, bound on the guest.
    void HostKeys() {
        a.Frame();
        a.RunExchange();
        b.Take(a.Sent());
        b.Frame();
    }
    // The guest drives its soldier, the host its vehicle: the soldier's key
    // comes first; the vehicle is the host's later.
    void KeySoldiersFirst(const tpk::ut::SmartPtr<xgs::game::SceneObject>& hostSoldier,
                          const tpk::ut::SmartPtr<xgs::game::SceneObject>& guestSoldier,
                          const tpk::ut::SmartPtr<xgs::game::SceneObject>& guestVehicle) {
        Register(a, hostSoldier, 1, true);
        Register(b, guestSoldier, 1, false);
        Register(b, guestVehicle, 2, true);
        HostKeys();
    }
    // The guest's events through both event controllers to the host's frame.
    void Deliver() {
        net::GetEventController(b.game.Get())->Update();
        a.Take(b.Sent());
        net::GetEventController(a.game.Get())->Update();
        a.Frame();
    }
    net::KeyedEventQueue queue;
    std::vector<int32_t> talks;
};

TEST_F(KeyedEventTest, EachEventNamingAnObjectWaitsForItsKeyAndGoesWithItInTheSendersOrder) {
    for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
    net::GetEventController(a.game.Get())->RegisterFactory(std::make_shared<TalkProbeFactory>());
    // Each case: a sender (keyed at once) and the object it names, whose
    // key the host makes later; value + 1 is the named object's key value.
    struct Case {
        const char* name;
        uint32_t value;
        // The named object is the guest's own (a talking human), else the host's.
        bool namedByGuest;
        // A game event (the talk) rather than an object event of the sender.
        bool gameEvent;
        int32_t code;
    };
    const Case cases[] = {
        {"seat event naming the host's vehicle", 10, false, false, 1},
        {"rescue naming the host's soldier", 20, false, false, 2},
        {"talk naming the guest's own human", 30, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hostSender = Made(), guestSender = Made(), hostNamed = Made(), guestNamed = Made();
        Register(a, hostSender, c.value, true);
        Register(b, guestSender, c.value, false);
        Register(b, guestNamed, c.value + 1, !c.namedByGuest);
        HostKeys();
        ASSERT_NE(AsTarget(guestSender).info->objectKey, -1);
        ASSERT_EQ(AsTarget(guestNamed).info->objectKey, -1);
        // The first event, then a second of the same sender that must not
        // overtake it: an object event names the sender itself, whose key is
        // there (a talk can only name its own human again).
        const auto send = [&](int32_t marker, xgs::game::SceneObject* named = nullptr) {
            const auto write = [code = c.code, marker](tpk::SerialStream& payload, int32_t namedKey) {
                payload.WriteInt(code);
                payload.WriteInt(namedKey);
                payload.WriteInt(marker);
            };
            return c.gameEvent ? queue.SendGameEvent(b.game.Get(), net::kEventTalkManager, *guestNamed, write, true)
                               : queue.Send(b.game.Get(), *guestSender, named ? named : guestNamed.Get(), write, false);
        };
        const int32_t senderKey = AsTarget(guestSender).info->objectKey;
        EXPECT_TRUE(send(1));
        EXPECT_TRUE(send(2, guestSender.Get()));
        tpk::SerialStream later;
        later.WriteInt(43);
        // The object event of a sender whose events wait waits behind them;
        // another sender's does not join.
        xgs::game::SceneObject& waitingSender = c.gameEvent ? *guestNamed : *guestSender;
        EXPECT_TRUE(queue.JoinIfWaiting(waitingSender, later, false));
        EXPECT_FALSE(queue.JoinIfWaiting(c.gameEvent ? *guestSender : *guestNamed, later, false));
        queue.Update(b.game.Get());
        Deliver();
        EXPECT_EQ(queue.Count(), 3u);
        EXPECT_TRUE(AsTarget(hostSender).events.empty());
        EXPECT_TRUE(AsTarget(hostNamed).events.empty());
        EXPECT_TRUE(talks.empty());

        Register(a, hostNamed, c.value + 1, c.namedByGuest);
        HostKeys();
        const int32_t namedKey = AsTarget(hostNamed).info->objectKey;
        ASSERT_NE(namedKey, -1);
        ASSERT_EQ(AsTarget(guestNamed).info->objectKey, namedKey);
        clock.AdvanceMs(250);
        testsupport::TraceCapture went;
        queue.Update(b.game.Get());
        EXPECT_EQ(queue.Count(), 0u);
        EXPECT_TRUE(went.Contains("KeyedEventQueue : an event of " +
                                  UniqueKey{6, c.gameEvent ? c.value + 1 : c.value, 0, 0, 0}.ToString() +
                                  " went after 250 ms waiting for keys"));
        Deliver();
        const std::vector<int32_t> both{c.code, namedKey, 1, c.code, c.gameEvent ? namedKey : senderKey, 2};
        if (c.gameEvent) {
            EXPECT_EQ(talks, both);
            EXPECT_EQ(AsTarget(hostNamed).events, std::vector<int32_t>{43});
        } else {
            std::vector<int32_t> all = both;
            all.push_back(43);
            EXPECT_EQ(AsTarget(hostSender).events, all);
        }
        // With the key there an event goes at once.
        talks.clear();
        EXPECT_TRUE(send(3));
        EXPECT_EQ(queue.Count(), 0u);
        Deliver();
        // An object that is not registered never gets a key: it is named as
        // none at once rather than holding the sender's events.
        AsTarget(hostSender).events.clear();
        talks.clear();
        guestNamed = Made();
        EXPECT_TRUE(send(5));
        EXPECT_EQ(queue.Count(), 0u);
        Deliver();
        EXPECT_EQ(c.gameEvent ? talks : AsTarget(hostSender).events, (std::vector<int32_t>{c.code, -1, 5}));

        // One whose named object goes while it waits is dropped with its line.
        auto guestLate = Made();
        Register(b, guestLate, c.value + 2, !c.namedByGuest);
        guestNamed = guestLate;
        ASSERT_TRUE(send(4));
        ASSERT_EQ(queue.Count(), 1u);
        testsupport::TraceCapture trace;
        guestNamed.Reset();
        guestLate.Reset();
        queue.Update(b.game.Get());
        EXPECT_EQ(queue.Count(), 0u);
        EXPECT_TRUE(trace.Contains(std::string("KeyedEventQueue : an event of ") +
                                   (c.gameEvent ? std::string("gone") : UniqueKey{6, c.value, 0, 0, 0}.ToString()) +
                                   " dropped (its sender or the object it names is gone)"));
        Deliver();
    }
}

// A talk of a soldier whose seat event waits for its vehicle's key waits
// behind it, though the soldier's own key is there.
TEST_F(KeyedEventTest, ATalkOfASenderWhoseEventWaitsWaitsBehindIt) {
    for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
    net::GetEventController(a.game.Get())->RegisterFactory(std::make_shared<TalkProbeFactory>());
    auto hostSoldier = Made(), hostVehicle = Made(), guestSoldier = Made(), guestVehicle = Made();
    KeySoldiersFirst(hostSoldier, guestSoldier, guestVehicle);
    const int32_t soldierKey = AsTarget(guestSoldier).info->objectKey;
    ASSERT_NE(soldierKey, -1);
    const auto keyOnly = [](tpk::SerialStream& payload, int32_t key) { payload.WriteInt(key); };
    ASSERT_TRUE(queue.Send(b.game.Get(), *guestSoldier, guestVehicle.Get(), keyOnly, false));
    ASSERT_TRUE(queue.SendGameEvent(b.game.Get(), net::kEventTalkManager, *guestSoldier, keyOnly, true));
    queue.Update(b.game.Get());
    Deliver();
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_TRUE(talks.empty());
    Register(a, hostVehicle, 2, false);
    HostKeys();
    queue.Update(b.game.Get());
    Deliver();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(AsTarget(hostSoldier).events, std::vector<int32_t>{AsTarget(hostVehicle).info->objectKey});
    EXPECT_EQ(talks, std::vector<int32_t>{soldierKey});
}

// An event that names no one (a spot without a target, a leader request
// for nobody) from a guest whose own key has not come waits for that key
// and goes naming -1.
TEST_F(KeyedEventTest, AnEventNamingNoOneWaitsForItsSendersKey) {
    for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
    auto hostSoldier = Made(), guestSoldier = Made();
    Register(b, guestSoldier, 1, false);
    b.Frame();
    ASSERT_EQ(AsTarget(guestSoldier).info->objectKey, -1);
    const auto write = [](tpk::SerialStream& payload, int32_t namedKey) {
        payload.WriteInt(namedKey);
        payload.WriteInt(7);
    };
    ASSERT_TRUE(queue.Send(b.game.Get(), *guestSoldier, nullptr, write, false));
    queue.Update(b.game.Get());
    Deliver();
    EXPECT_EQ(queue.Count(), 1u);
    Register(a, hostSoldier, 1, true);
    HostKeys();
    queue.Update(b.game.Get());
    Deliver();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(AsTarget(hostSoldier).events, (std::vector<int32_t>{-1, 7}));
}

TEST_F(KeyedEventTest, AnEventWhoseKeysNeverComeGivesUpAfterItsWaitAndOneWhoseObjectWentAtOnce) {
    auto guestSoldier = Made(), guestVehicle = Made(), other = Made();
    Register(b, guestSoldier, 1, false);
    Register(b, guestVehicle, 2, true);
    Register(b, other, 3, false);
    b.Frame();
    const auto seat = [](tpk::SerialStream& payload, int32_t vehicleKey) { payload.WriteInt(vehicleKey); };
    ASSERT_TRUE(queue.Send(b.game.Get(), *guestSoldier, guestVehicle.Get(), seat, false));
    ASSERT_TRUE(queue.Send(b.game.Get(), *other, guestVehicle.Get(), seat, false));
    testsupport::TraceCapture trace;
    clock.AdvanceMs(net::KeyedEventQueue::kWaitMs);
    queue.Update(b.game.Get());
    EXPECT_EQ(queue.Count(), 2u);
    other.Reset();
    queue.Update(b.game.Get());
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_TRUE(trace.Contains("KeyedEventQueue : an event of gone dropped (its sender or the object it names is gone)"));
    clock.AdvanceMs(1);
    queue.Update(b.game.Get());
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(trace.Contains("KeyedEventQueue : an event of 0x6,0x1,0x0,0x0(0) dropped after 10000 ms without the keys it needs"));
    // The queue is bounded.
    for (size_t i = 0; i < net::KeyedEventQueue::kMaxEvents; ++i)
        EXPECT_TRUE(queue.Send(b.game.Get(), *guestSoldier, guestVehicle.Get(), seat, false));
    EXPECT_FALSE(queue.Send(b.game.Get(), *guestSoldier, guestVehicle.Get(), seat, false));
    EXPECT_EQ(queue.Count(), net::KeyedEventQueue::kMaxEvents);
    // Without a game everything waiting goes.
    queue.Update(nullptr);
    EXPECT_EQ(queue.Count(), 0u);
}

// An event whose keys came but whose send fails says so, not that its
// objects went; the link's waiting events go when the game's events are
// uninstalled, so none reaches the next game.
TEST_F(KeyedEventTest, AFailedSendIsTracedAsSuchAndUninstallingTheEventsEmptiesTheWaitingOnes) {
    // The guest's event controller has no factories: its sends fail.
    auto hostSoldier = Made(), hostVehicle = Made(), guestSoldier = Made(), guestVehicle = Made();
    KeySoldiersFirst(hostSoldier, guestSoldier, guestVehicle);
    ASSERT_EQ(AsTarget(guestVehicle).info->objectKey, -1);
    const auto seat = [](tpk::SerialStream& payload, int32_t vehicleKey) { payload.WriteInt(vehicleKey); };
    ASSERT_TRUE(queue.Send(b.game.Get(), *guestSoldier, guestVehicle.Get(), seat, false));
    ASSERT_TRUE(net::GetKeyedEvents().Send(b.game.Get(), *guestSoldier, guestVehicle.Get(), seat, false));
    net::UninstallGameEvents();
    EXPECT_EQ(net::GetKeyedEvents().Count(), 0u);
    net::InstallGameEvents();

    Register(a, hostVehicle, 2, false);
    a.Frame();
    a.RunExchange();
    b.Take(a.Sent());
    b.Frame();
    ASSERT_NE(AsTarget(guestVehicle).info->objectKey, -1);
    testsupport::TraceCapture trace;
    queue.Update(b.game.Get());
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(trace.Contains("KeyedEventQueue : an event of 0x6,0x1,0x0,0x0(0) dropped (its send failed)"));
    EXPECT_FALSE(trace.Contains("is gone"));
}

// A mission's object (a member's soldier) is registered under the creating
// instruction's offset, its index (the member number) and its value on every
// peer: where it is driven it sends and the mission counts it as its own;
// on the other peer it is a copy that does not, and the two are paired.
TEST_F(ObjectRegistrationTest, AMissionObjectSendsWhereItIsDrivenAndIsACopyElsewhere) {
    auto hostMade = MakeTarget(false);
    auto guestMade = MakeTarget(false);
    Target& host = AsTarget(hostMade);
    Target& guest = AsTarget(guestMade);
    using Weak = tpk::ut::WeakPtr<xgs::game::SceneObject>;
    net::RegisterMissionObject(a.game.Get(), Weak(hostMade), false, 0x68, 1, 1.0f);
    net::RegisterMissionObject(b.game.Get(), Weak(guestMade), true, 0x68, 1, 1.0f);
    ASSERT_TRUE(host.info);
    ASSERT_TRUE(guest.info);
    EXPECT_EQ(host.info->key, (UniqueKey{net::kKeyScript, 0x68, 1, 0x3F800000u, 0}));
    EXPECT_EQ(guest.info->key, host.info->key);
    const GameMissionLink mission;
    EXPECT_TRUE(mission.HasLocalAuthority(host));
    EXPECT_FALSE(mission.HasLocalAuthority(guest));
    EXPECT_EQ(guest.networkFlags, NetworkObject::kReceive);
    a.Frame();
    a.RunExchange();
    b.Take(a.Sent());
    b.Frame();
    EXPECT_NE(host.info->objectKey, -1);
    EXPECT_EQ(guest.info->objectKey, host.info->objectKey);
    // Another member number is another object.
    EXPECT_NE(net::MissionObjectKey(0x68, 0, 1.0f), host.info->key);
    // A gone object registers nothing.
    net::RegisterMissionObject(a.game.Get(), Weak(), false, 0x68, 2, 1.0f);
}

TEST_F(ObjectRegistrationTest, ReadingAnEventsKeyTellsFoundGoneAndNotYet) {
    auto made = MakeTarget(false);
    Target& target = AsTarget(made);
    net::RegisterObject(a.game.Get(), target, UniqueKey{1, 1, 2, 3, 0}, false);
    a.Frame();
    const int32_t key = target.info->objectKey;
    ASSERT_NE(key, -1);
    auto read = [&](net::GameSession* game, int32_t k, tpk::ut::WeakPtr<xgs::game::SceneObject>& out) {
        tpk::SerialStream stream;
        stream.WriteInt(k);
        tpk::SerialStream in(stream.Data(), static_cast<size_t>(stream.Size()));
        return net::ReadObjectKeyTarget(game, out, in);
    };
    tpk::ut::WeakPtr<xgs::game::SceneObject> out;
    EXPECT_TRUE(read(a.game.Get(), key, out));
    EXPECT_EQ(out.Lock().Get(), made.Get());
    EXPECT_FALSE(read(a.game.Get(), key + 50, out)) << "no object has it yet";
    EXPECT_FALSE(out.Lock());
    EXPECT_TRUE(read(nullptr, key, out)) << "no game: handled";
}

}  // namespace
}  // namespace object_registration_test
