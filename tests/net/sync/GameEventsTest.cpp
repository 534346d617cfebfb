// The game event kinds over two game sessions in one process (host A, guest
// B): each machine's session makes its event controller through the real
// binding (InstallGameEvents), a record posted on one machine travels as a
// datagram to the other's channel, the controller's update there posts the
// kind's job and the game's frame runs it. The authority rules of the system,
// mission and drop kinds, the jobs that wait for their target and their time
// limit, the camera kind's short payload and its host-only word, and the
// re-post as its own event.
#include <gtest/gtest.h>

#include <vector>

#include "game/objects/GameObjectBase.h"
#include "net/session/Clock.h"
#include "net/session/Room.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"
#include "script/mission/FactorBase.h"
#include "script/mission/MissionMgr.h"
#include "tests/net/session/SyncThing.h"
#include "tests/net/sync/GameMachine.h"
#include "tests/support/TestSupport.h"

namespace game_events_test {
namespace {

using gamemachine::Machine;
using net::EventController;
using net::EventKey;

std::vector<int32_t> g_states;
void RecordState(int32_t state) { g_states.push_back(state); }

tpk::ut::SmartPtr<EventController> Events(Machine& m) { return net::GetEventController(m.game.Get()); }

tpk::SerialStream SystemPayload(int32_t request, int32_t value) {
    tpk::SerialStream payload;
    payload.WriteInt8(static_cast<int8_t>(request));
    payload.WriteInt8(static_cast<int8_t>(value));
    return payload;
}

// Installs the bindings before the machines start their games.
struct Bindings {
    Bindings() {
        net::InstallGameEvents();
        net::SetSessionStateSink(&RecordState);
        g_states.clear();
    }
    ~Bindings() {
        net::SetSessionStateSink(nullptr);
        net::UninstallGameEvents();
    }
};

class GameEventsTest : public ::testing::Test {
protected:
    GameEventsTest() {
        for (Machine* m : {&a, &b}) {
            // The game session stands for the room here: both kinds' factories.
            net::RegisterGameEventFactories(*Events(*m));
            net::RegisterRoomEventFactories(*Events(*m));
        }
    }
    void SetUp() override { net::SetSessionResendCount(0); }

    // Sends what the machine's controller holds to the other machine, whose
    // controller then delivers it (posting the jobs).
    void Carry(Machine& from, Machine& to) {
        Events(from)->Update();
        to.Take(from.Sent());
        Events(to)->Update();
    }
    void Post(Machine& from, int16_t kind, const tpk::SerialStream& payload) {
        ASSERT_TRUE(Events(from)->Post(kind, payload.Data(), payload.Size()));
        Carry(from, &from == &a ? b : a);
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    Bindings bindings;
    Machine a{true, 1, 2};
    Machine b{false, 2, 1};
};

TEST_F(GameEventsTest, TheGameSessionMakesOurControllerWithItsKinds) {
    const auto events = Events(a);
    ASSERT_TRUE(events);
    EXPECT_EQ(events->GetCode(), 0x3400);
    for (int16_t kind : {1, 2, 3, 6, 7, 8, 10, 100, 101}) EXPECT_TRUE(events->HasFactory(kind)) << kind;
    EXPECT_FALSE(events->HasFactory(5));
}

TEST_F(GameEventsTest, ASystemRequestIsObeyedOnlyFromTheHostAndOnlyToLeaveOrRetry) {
    struct Case {
        const char* name;
        bool fromHost;
        int32_t value;
        std::vector<int32_t> queued;
        const char* trace;
    };
    const Case kCases[] = {
        {"retry from the host", true, 2, {2}, "system_event {0, 2} queued"},
        {"leave from the host", true, 1, {1}, "system_event {0, 1} queued"},
        {"retry from a guest", false, 2, {}, "system_event {0, 2} refused, not from the room's host"},
        {"state 7 from the host", true, 7, {}, "system_event {0, 7} refused, no such request"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_states.clear();
        testsupport::TraceCapture trace;
        Machine& from = c.fromHost ? a : b;
        Machine& to = c.fromHost ? b : a;
        Post(from, net::kEventSystem, SystemPayload(net::kSystemRequestState, c.value));
        EXPECT_TRUE(g_states.empty()) << "nothing happens before the frame";
        to.Frame();
        EXPECT_EQ(g_states, c.queued);
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(to.game->Handlers().RunningCount(), 1u);
        to.Frame();
        EXPECT_EQ(to.game->Handlers().RunningCount(), 0u) << "the job ran once";
    }
}

TEST_F(GameEventsTest, HostOnlyKindsFromAGuestAreRefusedAndAMissionEventWaitsForItsMission) {
    struct Case {
        const char* name;
        bool fromHost;
        int16_t kind;
        tpk::SerialStream payload;
        size_t runningAfterTwoFrames;
        const char* trace;
    };
    tpk::SerialStream mission;
    net::WriteMissionEventPayload(12, 1, mission);
    tpk::SerialStream drop;
    drop.WriteInt8(0);
    drop.WriteInt(1);
    tpk::SerialStream result;
    result.WriteInt8(2);
    result.WriteInt(1);
    tpk::SerialStream request;
    request.WriteInt8(1);
    request.WriteInt(3);
    request.WriteInt(5);
    const std::vector<uint8_t> place(16, 0);
    tpk::SerialStream camera(place.data(), place.size());
    Case cases[] = {
        {"mission event from the host, no mission yet", true, net::kEventMission, tpk::SerialStream(mission), 1u, ""},
        {"mission event from a guest", false, net::kEventMission, tpk::SerialStream(mission), 0u,
         "mission_event refused, not from the host"},
        {"drop from a guest", false, net::kEventItemDrop, tpk::SerialStream(drop), 0u,
         "item type 0 refused, not from the host"},
        {"pick-up result from a guest", false, net::kEventItemDrop, tpk::SerialStream(result), 0u,
         "item type 2 refused, not from the host"},
        {"pick-up request reaching a guest", true, net::kEventItemDrop, tpk::SerialStream(request), 0u,
         "item pick-up request left to the host"},
        {"generator from a guest", false, net::kEventGenerator, tpk::SerialStream(mission), 0u,
         "dmg_object refused, not from the host"},
        {"free camera moved by a guest", false, net::kEventDebugCameraSync, tpk::SerialStream(camera), 0u,
         "dc refused, not from the host"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        Machine& from = c.fromHost ? a : b;
        Machine& to = c.fromHost ? b : a;
        to.game->ClearHandlers();
        Post(from, c.kind, c.payload);
        to.Frame();
        to.Frame();
        EXPECT_EQ(to.game->Handlers().RunningCount(), c.runningAfterTwoFrames);
        if (*c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
}

TEST_F(GameEventsTest, AnObjectEventForAKeyNotBoundRunsEachFrameAndIsDroppedAfterSixtySeconds) {
    tpk::SerialStream payload;
    payload.WriteInt(4242);
    payload.WriteInt(7);
    Post(a, net::kEventSceneObject, payload);
    EXPECT_EQ(b.game->Handlers().PendingCount(), 1u);
    const uint64_t dropped = net::GetDroppedEventJobs();
    for (int32_t i = 0; i < 5; ++i) {
        b.Frame();
        clock.AdvanceMs(11000);
        EXPECT_EQ(b.game->Handlers().RunningCount(), 1u) << "frame " << i;
    }
    testsupport::TraceCapture trace;
    clock.AdvanceMs(5000);
    b.Frame();
    EXPECT_EQ(net::GetDroppedEventJobs(), dropped + 1);
    EXPECT_TRUE(trace.Contains("EventJob : so dropped, its target did not appear in 60000 ms"));
    b.Frame();
    EXPECT_EQ(b.game->Handlers().RunningCount(), 0u);
}

TEST_F(GameEventsTest, ACameraSyncOfEightBytesPostsNoJobAndOfNineBytesOne) {
    struct Case {
        size_t size;
        size_t jobs;
    };
    for (const Case c : {Case{8, 0}, Case{9, 1}}) {
        SCOPED_TRACE(c.size);
        b.game->ClearHandlers();
        const std::vector<uint8_t> bytes(c.size, 0);
        tpk::SerialStream payload(bytes.data(), bytes.size());
        Post(a, net::kEventDebugCameraSync, payload);
        EXPECT_EQ(b.game->Handlers().PendingCount(), c.jobs);
    }
}

TEST_F(GameEventsTest, ADamagePayloadOf20BytesPostsNoJobAndOf21BytesOne) {
    struct Case {
        size_t size;
        size_t jobs;
        bool traced;
    };
    for (const Case c : {Case{20, 0, true}, Case{21, 1, false}}) {
        SCOPED_TRACE(c.size);
        testsupport::TraceCapture trace;
        b.game->ClearHandlers();
        const std::vector<uint8_t> bytes(c.size, 0);
        tpk::SerialStream payload(bytes.data(), bytes.size());
        Post(a, net::kEventDamageObject, payload);
        EXPECT_EQ(b.game->Handlers().PendingCount(), c.jobs);
        EXPECT_EQ(trace.Contains("Event_DamageObject :: cause=-1 , len=20"), c.traced);
    }
}

TEST_F(GameEventsTest, ARepostOfSerial7ArrivesAsEventMinus7) {
    const auto events = Events(a);
    events->SetNextSerial(7);
    const tpk::SerialStream payload = SystemPayload(0, 0);
    const auto entry = events->Post(net::kEventSynchronizeGate, payload.Data(), payload.Size());
    ASSERT_TRUE(entry);
    // A synchronisation point's reply on its event is the re-post.
    ASSERT_TRUE(entry->event->Reply(payload));
    Carry(a, b);
    const uint64_t sender = net::PackUserId(b.remote->GetAddress());
    EXPECT_TRUE(Events(b)->HasPending(EventKey{7, sender}));
    EXPECT_TRUE(Events(b)->HasPending(EventKey{-7, sender}));
    EXPECT_EQ(b.game->Handlers().PendingCount(), 2u);
}

}  // namespace
}  // namespace game_events_test

namespace game_events_test {
namespace {

// The debug probe (kind 100): a record with revision 3 is answered by a
// re-post; on the host the answer carries revision 4 and the probe finishes,
// elsewhere it carries 3 and the probe stays; revision 4 gets no answer.
TEST_F(GameEventsTest, TheDebugProbeIsAnsweredUntilItsRevisionPassesThree) {
    struct Case {
        const char* name;
        bool atHost;
        int32_t revision;
        bool answered;
        int32_t answerRevision;
        bool finished;
    };
    const Case kCases[] = {
        {"revision 3 at the host", true, 3, true, 4, true},
        {"revision 3 at a guest", false, 3, true, 3, false},
        {"revision 4 at the host", true, 4, false, 0, true},
    };
    int32_t serial = 20;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Machine& at = c.atHost ? a : b;
        Machine& other = c.atHost ? b : a;
        const uint64_t sender = net::PackUserId(at.remote->GetAddress());
        tpk::SerialStream message;
        const uint8_t probe[2] = {0x63, 0x00};
        ASSERT_TRUE(EventController::EncodeRecord(message, net::kEventDebug, ++serial, c.revision, probe, 2));
        Events(at)->OnReceive(sender, message.Data(), message.Size());
        Events(at)->Update();
        Events(at)->Update();
        EXPECT_EQ(!Events(at)->HasPending(EventKey{serial, sender}), c.finished);
        other.Take(at.Sent());
        const uint64_t back = net::PackUserId(other.remote->GetAddress());
        const auto answer = Events(other)->FindEntry(EventKey{-serial, back});
        ASSERT_EQ(static_cast<bool>(answer), c.answered);
        if (!answer) continue;
        ASSERT_EQ(answer->records.size(), 1u);
        EXPECT_EQ(answer->records[0].revision, c.answerRevision);
        EXPECT_EQ(answer->records[0].payload, std::vector<uint8_t>({0x63, 0x00}));
        other.game->ClearHandlers();
        Events(other)->Update();
    }
}

}  // namespace
}  // namespace game_events_test

namespace game_events_test {
namespace {

// A game object that is also a networked copy: what its two event receivers
// get (the first number after the key) is kept.
class EventTarget final : public GameObjectBase {
public:
    explicit EventTarget(GameObjectBase::InitParam& param) : GameObjectBase(param) {}
    void ReceiveEvent(tpk::SerialStream& stream) override { events.push_back(static_cast<int32_t>(stream.ReadInt())); }
    void ReceiveNoteEvent(tpk::SerialStream& stream) override { notes.push_back(static_cast<int32_t>(stream.ReadInt())); }
    std::vector<int32_t> events;
    std::vector<int32_t> notes;
};

tpk::ut::SmartPtr<xgs::game::SceneObject> MakeTarget(const net::UniqueKey& key) {
    return synctest::MakeNetworked<EventTarget>(key, net::NetworkObject::kReceive);
}

EventTarget* AsTarget(const tpk::ut::SmartPtr<xgs::game::SceneObject>& object) {
    return dynamic_cast<EventTarget*>(object.Get());
}

tpk::SerialStream ObjectPayload(int32_t key, int32_t value) {
    tpk::SerialStream payload;
    payload.WriteInt(key);
    payload.WriteInt(value);
    return payload;
}

// The host's thing of that unique key, registered there (its key handed out).
tpk::ut::SmartPtr<xgs::game::SceneObject> HostThing(Machine& host, const net::UniqueKey& key) {
    auto thing = synctest::MakeThing(key, net::NetworkObject::kSend);
    host.Post(thing);
    host.Frame(0);
    return thing;
}

// An object event (kind 6) or note (kind 7) reaches a guest before the
// guest's copy holds the key: the job runs every frame and keeps waiting;
// the frame that binds the key hands the payload to the copy's receiver of
// the kind, once, and the job ends.
TEST_F(GameEventsTest, AnObjectEventWaitsUntilItsKeyIsBoundThenReachesTheCopyOnce) {
    struct Case {
        const char* name;
        int16_t kind;
        bool note;
    };
    const Case kCases[] = {
        {"object event", net::kEventSceneObject, false},
        {"note event", net::kEventNoteSceneObject, true},
    };
    uint32_t unique = 30;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        b.game->ClearHandlers();
        const net::UniqueKey key{2, ++unique, 0, 0, 0};
        const auto thing = HostThing(a, key);
        const int32_t objectKey = synctest::AsThing(thing)->info->objectKey;
        ASSERT_GT(objectKey, 100);
        Post(a, c.kind, ObjectPayload(objectKey, 7));
        for (int32_t frame = 0; frame < 3; ++frame) {
            b.Frame();
            EXPECT_EQ(b.game->Handlers().RunningCount(), 1u) << "frame " << frame;
        }
        // The guest's copy is registered; its key is not bound before the pair arrives.
        const auto copy = MakeTarget(key);
        b.Post(copy);
        b.Frame();
        EXPECT_EQ(b.game->Handlers().RunningCount(), 1u);
        EXPECT_TRUE(AsTarget(copy)->events.empty());
        EXPECT_TRUE(AsTarget(copy)->notes.empty());
        a.RunExchange();
        b.Take(a.Sent());
        b.Frame();
        ASSERT_EQ(synctest::AsThing(thing)->info->objectKey, AsTarget(copy)->info->objectKey);
        EXPECT_EQ(AsTarget(copy)->events, c.note ? std::vector<int32_t>{} : std::vector<int32_t>{7});
        EXPECT_EQ(AsTarget(copy)->notes, c.note ? std::vector<int32_t>{7} : std::vector<int32_t>{});
        b.Frame();
        b.Frame();
        EXPECT_EQ(b.game->Handlers().RunningCount(), 0u) << "the job ended";
        EXPECT_EQ(AsTarget(copy)->events.size() + AsTarget(copy)->notes.size(), 1u) << "delivered once";
    }
}

// A key that was bound and whose object is no longer registered ends the
// job at its first run, while a key never bound keeps it waiting.
TEST_F(GameEventsTest, AnObjectEventForAKeyWhoseObjectIsGoneEndsAtOnce) {
    const net::UniqueKey key{2, 40, 0, 0, 0};
    auto thing = HostThing(a, key);
    const int32_t objectKey = synctest::AsThing(thing)->info->objectKey;
    auto copy = MakeTarget(key);
    b.Post(copy);
    b.Frame();
    a.RunExchange();
    b.Take(a.Sent());
    b.Frame();
    ASSERT_EQ(AsTarget(copy)->info->objectKey, objectKey);
    // The copy goes: the next frame queues its deletion, the flush after it deletes.
    copy.Reset();
    b.Frame();
    b.game->FlushSyncObjectRequests();
    ASSERT_TRUE(b.game->GetSyncObjects().IsObjectGone(objectKey));
    ASSERT_FALSE(b.game->GetSyncObjects().IsObjectGone(objectKey + 50));

    b.game->ClearHandlers();
    Post(a, net::kEventSceneObject, ObjectPayload(objectKey + 50, 1));
    Post(a, net::kEventSceneObject, ObjectPayload(objectKey, 2));
    EXPECT_EQ(b.game->Handlers().PendingCount(), 2u);
    b.Frame();
    b.Frame();
    EXPECT_EQ(b.game->Handlers().RunningCount(), 1u) << "only the job of the key never bound waits";
    b.Frame();
    EXPECT_EQ(b.game->Handlers().RunningCount(), 1u);
}

// A condition a guest never decides itself: it takes the host's state.
class HostDecidedFactor final : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript&) override { return kFactorNotYet; }
};

struct MissionManager {
    MissionManager() {
        MissionMgr::CreateInstance();
        MissionMgr::GetInstance()->CreateMission(u"app:/none.bvm");
    }
    ~MissionManager() { MissionMgr::DestroyInstance(); }
    MissionScript& Mission() { return *MissionMgr::GetInstance()->GetMission(); }
};

// A mission event (kind 3) from the host waits while the mission holds no
// condition of its key (no event, an event without it), and is applied in
// the frame after the mission registers it: the condition takes the host's
// state, once, and the job ends.
TEST_F(GameEventsTest, AMissionEventIsAppliedOnceTheMissionRegistersItsCondition) {
    MissionManager missions;
    ASSERT_NE(MissionMgr::GetInstance()->GetMission(), nullptr);
    MissionScript& mission = missions.Mission();
    constexpr uint32_t kOffset = 5;
    const int32_t key = static_cast<int32_t>(kOffset << 8);
    tpk::SerialStream payload;
    ASSERT_TRUE(net::WriteMissionEventPayload(key, kFactorHolds, payload));
    Post(a, net::kEventMission, payload);
    b.Frame();
    b.Frame();
    EXPECT_EQ(b.game->Handlers().RunningCount(), 1u) << "no event yet";
    mission.RegisterEvent(u"Reinforcements", 1.0f);
    mission.RegisterFactor<HostDecidedFactor>(*mission.NewestEvent(), kOffset + 1);
    b.Frame();
    EXPECT_EQ(b.game->Handlers().RunningCount(), 1u) << "an event without the key";
    HostDecidedFactor* factor = mission.RegisterFactor<HostDecidedFactor>(*mission.NewestEvent(), kOffset);
    ASSERT_NE(factor, nullptr);
    ASSERT_EQ(factor->key, key);
    EXPECT_EQ(factor->remoteState, kFactorNoValue);
    b.Frame();
    EXPECT_EQ(factor->remoteState, kFactorHolds);
    factor->remoteState = kFactorNotYet;
    b.Frame();
    b.Frame();
    EXPECT_EQ(factor->remoteState, kFactorNotYet) << "applied once";
    EXPECT_EQ(b.game->Handlers().RunningCount(), 0u);
}

}  // namespace
}  // namespace game_events_test
