// Event conditions against real game objects and teams: the update at which
// each class first holds, the area shapes, the condition natives with their
// keys and refusals, the online mirror through the link, and the sample
// mission's timed event run through the mission update.
#include "script/mission/EventFactors.h"

#include "flow/host/GameMissionLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"
#include "tests/game/objects/GameObjectRig.h"
#include "tools/datakit/bvm/BvmAssembler.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

namespace {

using gameobjtest::TestGameObject;

// The fixture lends the mission everything it reaches through globals or pointers: the scene and
// teams of the base class, a game link and a map manager. Tests either evaluate a condition
// directly or run an assembled script through the mission update.
class MissionFactorTest : public gameobjtest::GameObjectTest {
protected:
    // The scene must exist before the link is installed, so the base set-up runs first.
    void SetUp() override {
        gameobjtest::GameObjectTest::SetUp();
        SetMissionGameLink(&m_game);
    }
    void TearDown() override {
        // The global link points into this fixture, so it is cleared before the scene goes down
        // and before m_game is destroyed.
        SetMissionGameLink(nullptr);
        gameobjtest::GameObjectTest::TearDown();
    }
    // Puts a new object into the team at once. The object stays in the scene for the rest of the
    // test, so later cases of a table still count it.
    TestGameObject* Member(TeamID team) {
        TestGameObject* object = Make();
        object->SetTeam(team, true);
        return object;
    }
    tpk::ut::WeakPtr<xgs::game::SceneObject> Weak(TestGameObject* object) {
        return tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    }
    // Assembles a mission into "app:/<name>" and initialises the mission on it.
    void StartMission(const std::string& name, const std::string& source) {
        // The ASSERT lines leave only this helper: a source that fails to assemble marks the test
        // as failed, but the calling test goes on with an uninitialised mission.
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(source);
        ASSERT_TRUE(assembly.Ok()) << assembly.error;
        ASSERT_TRUE(WriteFile(name, assembly.image));
        m_mission.Initialize(tpk::text::Utf8ToUtf16("app:/" + name).c_str());
    }
    // The update (1-based) in which the event starts; 0 when none does in `updates`.
    int32_t UpdateStarting(const std::string& event, int32_t updates) {
        for (int32_t update = 1; update <= updates; ++update) {
            // The trace is emptied before the update, so a match can only come from the update
            // being counted.
            m_trace.Clear();
            m_mission.Update();
            if (m_trace.Contains("MissionScript::Event(" + event + ")")) return update;
        }
        return 0;
    }

    GameMissionLink m_game;
    rmpaManager m_maps;
    // The mission takes the address of m_maps, so the map manager is declared first: it is
    // constructed before the mission and destroyed after it.
    MissionScript m_mission{&m_maps};
    testsupport::TraceCapture m_trace;
};

// Evaluates bare conditions without any event or script. The cases share one scene and run in
// order, which is why the two team count cases use different teams (0 and 2).
TEST_F(MissionFactorTest, EachConditionFirstHoldsAtItsUpdate) {
    struct Case {
        // `make` gets the hook by reference and may replace it; a case that leaves it alone keeps
        // the empty hook set up by the loop.
        const char* name;
        // Builds the condition; `each` runs before every update's test.
        std::function<tpk::ut::SmartPtr<FactorBase>(std::function<void(int32_t)>& each)> make;
        int32_t holdsAt;  // 0: not within 200 updates
    };
    // Lives outside the cases because the timer condition keeps a pointer to it and reads it at
    // every evaluation.
    int32_t timer = 0;
    const Case kCases[] = {
        {"timer target 120 holds when it reads 121",
         [&](auto& each) {
             auto f = tpk::ut::MakeShared<EventFactor_Timer>();
             f->timer = &timer;
             f->target = 120;
             timer = 0;
             // The hook runs before the test, so update n evaluates with the timer at n. At 120
             // the comparison with the target is still false, and 121 is the first value past it.
             each = [&](int32_t) { ++timer; };
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         121},
        {"wait of 30 steps",
         [&](auto&) {
             auto f = tpk::ut::MakeShared<EventFactor_Wait>();
             // 0.5 s at 60 steps a second is 30 steps. The evaluation itself counts down, so the
             // 30th one already holds.
             f->remaining = MissionSecondsToSteps(0.5f);
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         30},
        {"wait of 0.01 s is 0 steps",
         [&](auto&) {
             auto f = tpk::ut::MakeShared<EventFactor_Wait>();
             // 0.01 s is 0.6 of a step. With nothing left to count the wait still needs one
             // evaluation to report, hence update 1 and not 0.
             f->remaining = MissionSecondsToSteps(0.01f);
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         1},
        {"all enemies destroyed, 60 steps after team 1 emptied in update 5",
         [&](auto& each) {
             // The enemy leaves before the evaluation of update 5, which is the first to see team
             // 1 empty. The delay of 60 runs from there: 5 + 60 = 65.
             TestGameObject* enemy = Member(1);
             each = [enemy](int32_t update) {
                 if (update == 5) enemy->LeaveTeam();
             };
             auto f = tpk::ut::MakeShared<EventFactor_AllEnemyDestroy>();
             f->delay = 60;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         65},
        {"all enemies destroyed without delay",
         [&](auto&) {
             // This case adds nobody to team 1, and the enemy of the case before has left it by
             // now, so the first evaluation finds the team empty.
             auto f = tpk::ut::MakeShared<EventFactor_AllEnemyDestroy>();
             f->delay = 0;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         1},
        {"team count at most -1 compares unsigned: always",
         [&](auto&) {
             Member(0);
             Member(0);
             auto f = tpk::ut::MakeShared<EventFactor_TeamObjectCount>();
             f->team = 0;
             // Taken as unsigned, -1 is 4294967295, so a team of two is within the limit at the
             // first evaluation.
             f->threshold = -1;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         1},
        {"team count at most 1 with two members: never",
         [&](auto&) {
             Member(2);
             Member(2);
             auto f = tpk::ut::MakeShared<EventFactor_TeamObjectCount>();
             f->team = 2;
             // Two members are more than 1 and nobody leaves, so all 200 evaluations answer no.
             f->threshold = 1;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         0},
        {"durability under 50 % at 49.9 of 100",
         [&](auto&) {
             TestGameObject* object = Make();
             // 49.9 is just under half of the 100 the object has at full strength; the next case
             // sits exactly on the limit and shows that the comparison is strict.
             object->durability = 49.9f;
             auto f = tpk::ut::MakeShared<EventFactor_ObjectDurability>();
             f->handle = Weak(object);
             f->object = object;
             f->percent = 50.0f;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         1},
        {"durability under 50 % not at 50.0",
         [&](auto&) {
             TestGameObject* object = Make();
             object->durability = 50.0f;
             auto f = tpk::ut::MakeShared<EventFactor_ObjectDurability>();
             f->handle = Weak(object);
             f->object = object;
             f->percent = 50.0f;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         0},
        {"durability once the object is gone",
         [&](auto&) {
             // Neither handle nor object is set, so the weak handle finds nothing. A missing
             // object counts as being under any percentage.
             auto f = tpk::ut::MakeShared<EventFactor_ObjectDurability>();
             f->percent = 50.0f;
             return tpk::ut::SmartPtr<FactorBase>(f);
         },
         1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::function<void(int32_t)> each = [](int32_t) {};
        tpk::ut::SmartPtr<FactorBase> factor = c.make(each);
        int32_t held = 0;
        // The loop stops at the first hold, so a condition is not evaluated again once it has
        // reported done. A result of 0 means that it did not hold in 200 updates.
        for (int32_t update = 1; update <= 200 && held == 0; ++update) {
            each(update);
            if (factor->Evaluate(m_mission) == kFactorDone) held = update;
        }
        EXPECT_EQ(held, c.holdsAt);
    }
}

// The test lifts a point by 10 before comparing it with the shape, so a table point at y -10 lies
// at height 0 of shapes that stand at the origin.
TEST_F(MissionFactorTest, AreaShapesTestTheLiftedPointStrictly) {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec> group;
    group.name = u"G";
    datakit::RmpaAreaSetSpec set;
    set.name = u"S";
    // The shape comes in by value, so the caller can change its own copy and reuse it. The areas
    // collect in `set`, which is copied into the group only after the last call.
    const auto area = [&set](const char16_t* name, const char16_t* type, datakit::RmpaAreaShapeSpec shape) {
        datakit::RmpaAreaSpec a;
        a.name = name;
        a.shapeType = type;
        a.shapes.push_back(shape);
        set.areas.push_back(a);
    };
    datakit::RmpaAreaShapeSpec round;
    round.radius = 5.0f;
    round.height = 4.0f;
    area(u"Ball", u"Sphere", round);
    area(u"Can", u"Cylinder", round);
    datakit::RmpaAreaShapeSpec box;
    box.halfExtents = {1.0f, 1.0f, 4.0f, 0.0f};
    area(u"Box", u"Rectangle", box);
    // A quarter turn about y (pi / 2) swaps the box's long axis: half extents of 1 by 4 in x and z
    // act as 4 by 1.
    box.rotation = {0.0f, 1.5707964f, 0.0f, 0.0f};
    area(u"Turned", u"Rectangle", box);
    // Type names are compared with their case: "sphere" is not "Sphere", and this area is there to
    // be refused.
    area(u"Odd", u"sphere", round);
    group.items.push_back(set);
    spec.areaGroups.push_back(group);
    const std::vector<uint8_t> bytes = datakit::WriteRmpa(spec, datakit::Endian::Little);
    // Words instead of bytes give the map data 4-byte alignment. The extra word covers a size that
    // is no multiple of 4: 10 bytes need 10 / 4 + 1 = 3 words.
    std::vector<uint32_t> blob(bytes.size() / 4 + 1);
    std::memcpy(blob.data(), bytes.data(), bytes.size());
    ASSERT_TRUE(m_maps.Add(blob.data(), bytes.size()));

    struct Case {
        const char* name;
        const char16_t* area;
        tpk::mt::Vector point;  // before the lift of 10
        bool inside;
    };
    // Points exactly on a limit show which sides are open. On the sphere -5 + 10 = 5 equals the
    // radius and is outside; on the cylinder -6 + 10 = 4 equals the height and is still inside,
    // while 4.1 and -0.1 are not.
    const Case kCases[] = {
        {"sphere centre", u"Ball", {0.0f, -10.0f, 0.0f, 1.0f}, true},
        {"sphere surface is outside", u"Ball", {0.0f, -5.0f, 0.0f, 1.0f}, false},
        {"cylinder base height is inside", u"Can", {1.0f, -10.0f, 0.0f, 1.0f}, true},
        {"cylinder top height is inside", u"Can", {1.0f, -6.0f, 0.0f, 1.0f}, true},
        {"above the cylinder's top", u"Can", {1.0f, -5.9f, 0.0f, 1.0f}, false},
        {"below the cylinder's base", u"Can", {1.0f, -10.1f, 0.0f, 1.0f}, false},
        {"rectangle long along z", u"Box", {0.0f, -10.0f, 3.0f, 1.0f}, true},
        {"rectangle narrow along x", u"Box", {3.0f, -10.0f, 0.0f, 1.0f}, false},
        {"turned 90 degrees about y: long along x", u"Turned", {3.0f, -10.0f, 0.0f, 1.0f}, true},
        {"turned 90 degrees about y: narrow along z", u"Turned", {0.0f, -10.0f, 3.0f, 1.0f}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const rmpa::Area found = m_maps.FindArea(c.area);
        ASSERT_TRUE(found);
        EXPECT_EQ(IsPointInMissionArea(c.point, found.Shape(0), MissionAreaKindOf(found)), c.inside);
    }
    EventFactor_AreaTeamObjectCountCheck odd;
    EXPECT_FALSE(odd.Initialize(m_maps.FindArea(u"Odd"), 1, 0));
    EXPECT_TRUE(m_trace.Contains("EventFactor_AreaTeamObjectCountCheck::Initialize( エリアのタイプが未対応 : sphere)"));
    // A refused condition can still be evaluated: it answers "not yet" and so cannot start its
    // event.
    EXPECT_EQ(odd.OnCheckFactor(m_mission), kFactorNotYet);
}

TEST_F(MissionFactorTest, ConditionNativesKeyByCallSiteAndRefuseBadArguments) {
    // Main waits one step (the test registers an object meanwhile), then one
    // Factor_ObjectDestroy instruction runs three times, then the refusals.
    StartMission("KEYS.BVM",
                 ".function Main\n"
                 "    PUSHI 4\n    PUSHF 1.0\n    NATIVE0 41\n"  // before any event: ignored
                 "    PUSHS \"E\"\n    PUSHF 1.0\n    NATIVE0 2\n"
                 "    PUSHF 0.02\n    NATIVE0 72\n"
                 "    PUSHI 3\n"
                 "again:\n"
                 "destroy:\n    PUSHI 0\n    NATIVE0 113\n"
                 "    DEC i\n    DUP\n    JNZ again\n    POP\n"
                 "    PUSHI -1\n    NATIVE0 113\n"          // handle -1
                 "    PUSHI 1\n    NATIVE0 113\n"           // handle = the table's length
                 "    PUSHI 16\n    PUSHF 1.0\n    NATIVE0 41\n"  // timer 16
                 "    PUSHI 7\n    PUSHI 0\n    NATIVE0 22\n"     // team 7
                 "    END\n");
    // Initialising already runs Main up to its first wait. The timer native called before any
    // event has been refused by now, and event "E" is registered.
    EXPECT_TRUE(m_trace.Contains("Factor_Timer( no event registered : ignored )"));
    ASSERT_EQ(m_mission.GetEvents().size(), 1u);
    TestGameObject* object = Make();
    // The object has to be in the table before the update below, because the loop in Main asks for
    // handle 0 as soon as the wait ends.
    EXPECT_EQ(m_mission.AddObject(Weak(object)), 0);
    m_mission.Update();
    const MissionScript::MissionEvent& event = m_mission.GetEvents().front();
    const uint32_t site = 0;
    std::vector<int32_t> keys;
    for (const auto& entry : event.factors) keys.push_back(entry.first);
    // Three passes through one instruction give three conditions; the four refused calls after
    // them add none.
    ASSERT_EQ(keys.size(), 3u);
    // A key is the call's offset shifted left by 8 with a running number in the low byte, so
    // repeated calls from one place stay apart and the offset can be read back.
    const int32_t offset = keys[0] >> 8;
    EXPECT_GT(offset, static_cast<int32_t>(site));
    EXPECT_EQ(keys, (std::vector<int32_t>{offset << 8 | 0, offset << 8 | 1, offset << 8 | 2}));
    // A refused argument voids the newest event instead of leaving it with fewer conditions, which
    // would let it start too early.
    EXPECT_EQ(event.valid, 0);
    EXPECT_TRUE(m_trace.Contains("Factor_Timer( timer 16 out of range )"));
    // The table holds one object, so valid handles end at 0; -1 and 1 are the nearest values on
    // either side.
    EXPECT_EQ(m_mission.FindGameObject(-1), nullptr);
    EXPECT_EQ(m_mission.FindGameObject(1), nullptr);
    EXPECT_EQ(m_mission.FindGameObject(0), object);
}

TEST_F(MissionFactorTest, RegistrationsBeyondTheKeySpaceAreRefused) {
    // Registering works on an event that no mission holds, which keeps script and update out of
    // this test.
    MissionScript::MissionEvent event;
    for (int32_t i = 0; i < MissionScript::kFactorsPerOffset; ++i)
        ASSERT_NE(m_mission.RegisterFactor<EventFactor_Wait>(event, 0x10), nullptr);
    // The low byte is used up after 256 entries. One more would run into the keys of offset 0x11,
    // so it gets null.
    EXPECT_EQ(m_mission.RegisterFactor<EventFactor_Wait>(event, 0x10), nullptr);
    EXPECT_EQ(event.factors.size(), 256u);
    // The last key is 0x10FF, that is 4351.
    EXPECT_EQ(event.factors.rbegin()->first, 0x10 << 8 | 255);
    EXPECT_NE(m_mission.RegisterFactor<EventFactor_Wait>(event, 0x11), nullptr);
    // The offset must fit a signed 32-bit key after the shift by 8: 1 << 23 would become 2^31,
    // while one less gives 0x7FFFFF00 and fits.
    EXPECT_EQ(m_mission.RegisterFactor<EventFactor_Wait>(event, 1u << 23), nullptr);
    EXPECT_NE(m_mission.RegisterFactor<EventFactor_Wait>(event, (1u << 23) - 1), nullptr);
}

TEST_F(MissionFactorTest, AnObjectThatDoesNotCountItsPartsCancelsItsEvent) {
    StartMission("PARTS.BVM",
                 ".function Main\n    PUSHS \"Parts\"\n    PUSHF 1.0\n    NATIVE0 2\n"
                 "    PUSHF 0.02\n    NATIVE0 72\n"
                 "    PUSHI 0\n    PUSHI 1\n    PUSHI 5\n    NATIVE0 23\n    END\n"
                 ".function Parts\n    END\n");
    TestGameObject* object = Make();
    m_mission.AddObject(Weak(object));
    // The object is asked once and gives no count, so the event is dropped; the single PartsCount
    // message over five updates shows that the question is not repeated.
    EXPECT_EQ(UpdateStarting("Parts", 5), 0);
    EXPECT_TRUE(m_mission.GetEvents().empty());
    EXPECT_EQ(object->Count(GameObjectMessage::PartsCount), 1u);
}

TEST_F(MissionFactorTest, AWaitDoesNotCountWhileTheCurrentThreadRuns) {
    // Main registers a wait of three steps, then runs three more steps
    // itself: the wait counts from update 4 and holds in update 6.
    StartMission("WAIT.BVM",
                 ".function Main\n    PUSHS \"Go\"\n    PUSHF 1.0\n    NATIVE0 2\n"
                 "    PUSHF 0.05\n    NATIVE0 3240\n    PUSHF 0.05\n    NATIVE0 72\n    END\n"
                 ".function Go\n    END\n");
    // 0.05 s is 3 steps for both natives. Had the condition counted alongside Main, the event
    // would have started in update 3.
    EXPECT_EQ(UpdateStarting("Go", 10), 6);
}

TEST_F(MissionFactorTest, TheTimedEventStartsWhenTimerZeroReads181AndAPlayerAreaWithoutPlayersCancels) {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec> group;
    datakit::RmpaAreaSetSpec set;
    datakit::RmpaAreaSpec a1;
    a1.name = u"A1";
    a1.shapes.push_back({});
    set.areas.push_back(a1);
    group.items.push_back(set);
    spec.areaGroups.push_back(group);
    // The map shares the script's base name; that is how the mission finds the point and area
    // names its script uses.
    ASSERT_TRUE(WriteFile("TIMED.RMPA", datakit::WriteRmpa(spec, datakit::Endian::Little)));
    StartMission("TIMED.BVM",
                 ".function Main\n    NATIVE0 11\n"
                 "    PUSHS \"Clear\"\n    PUSHF 1.0\n    NATIVE0 2\n    PUSHI 0\n    PUSHF 3.0\n    NATIVE0 41\n"
                 "    PUSHS \"Never\"\n    PUSHF 2.0\n    NATIVE0 2\n    PUSHS \"A1\"\n    NATIVE0 56\n    END\n"
                 ".function Clear\n    PUSHI 1\n    NATIVE0 3\n    END\n"
                 ".function Never\n    PUSHI 2\n    NATIVE0 3\n    END\n");
    int32_t timerAtStart = -1;
    bool never = false;
    for (int32_t update = 0; update < 200 && timerAtStart < 0; ++update) {
        // Read before the update, this is the value the timer condition is tested against. 3 s are
        // 180 steps and the comparison is strict, so 181 is the first to pass.
        const int32_t before = m_mission.GetTimer(0);
        m_trace.Clear();
        m_mission.Update();
        never = never || m_trace.Contains("MissionScript::Event(Never)");
        if (m_trace.Contains("MissionScript::Event(Clear)")) timerAtStart = before;
    }
    EXPECT_EQ(timerAtStart, 181);
    // "Never" carries the higher priority, 2.0 against 1.0, yet does not run because its area
    // condition cancels it without players. Result 1 comes from Clear, where Never would have set
    // 2.
    EXPECT_FALSE(never);
    EXPECT_EQ(m_mission.GetResult(), 1);
}

// A peer whose answers the test sets.
class TestNetLink : public MissionNetLink {
public:
    bool HasSession() const override { return session; }
    bool IsGuest() const override { return guest; }
    bool IsCurrentHost(int32_t peer) const override { return peer == host; }
    // Keeps every report in sending order, so a repeated one shows up as an extra entry.
    void SendFactorState(int32_t key, int32_t state) override { sent.emplace_back(key, state); }
    bool session = true;
    bool guest = false;
    int32_t host = 3;
    std::vector<std::pair<int32_t, int32_t>> sent;
};

// One mission plays both roles in turn: `guest` starts false, so it first acts as host. The timer
// target of 100 s is 6000 steps away, so only a received state can start the event here.
TEST_F(MissionFactorTest, GuestsReadTheHostsStatesAndHostsReportChanges) {
    TestNetLink net;
    SetMissionNetLink(&net);
    StartMission("NET.BVM",
                 ".function Main\n    PUSHS \"E\"\n    PUSHF 1.0\n    NATIVE0 2\n"
                 "    PUSHI 0\n    PUSHF 100.0\n    NATIVE0 41\n    END\n"
                 ".function E\n    END\n");
    ASSERT_EQ(m_mission.GetEvents().size(), 1u);
    const int32_t key = m_mission.GetEvents().front().factors.begin()->first;
    // The host computes 0 and reports the change from "no value" once.
    m_mission.Update();
    m_mission.Update();
    EXPECT_EQ(net.sent, (std::vector<std::pair<int32_t, int32_t>>{{key, 0}}));
    // A guest without a received state reads 0; states from another peer
    // than the host are dropped.
    net.guest = true;
    EXPECT_EQ(UpdateStarting("E", 2), 0);
    // Refused for its sender: peer 2 is not the current host, which is 3. The call for key + 1
    // further down has the right sender but names no condition.
    EXPECT_FALSE(ApplyFactorState(m_mission, 2, key, kFactorDone));
    EXPECT_EQ(UpdateStarting("E", 1), 0);
    EXPECT_FALSE(ApplyFactorState(m_mission, 3, key + 1, kFactorDone));
    EXPECT_TRUE(ApplyFactorState(m_mission, 3, key, kFactorDone));
    // The accepted state is not acted on at once; the next update reads it and starts the event.
    EXPECT_EQ(UpdateStarting("E", 1), 1);
    // `net` is local to the test, so the global link is cleared before it goes out of scope.
    SetMissionNetLink(nullptr);
}

}  // namespace
