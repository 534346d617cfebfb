/*
 * Runs people generators in a stepped scene and checks when civilians appear, where they stand,
 * which route they get and when they go. A generator waits until the camera is near its start
 * point, spawns at its interval, waits for its civilians to live out their time and then enters
 * removal. Online, the host's generator sends an event for each spawn, and a guest's copy repeats
 * the spawn from it. The network rig records registrations and events in order, and the tests
 * match them by index. Tests with several cases share one scene, so each case has to clear away
 * its civilians.
 */
#include "game/people/PeopleGenerator.h"

#include <algorithm>
#include <cmath>

#include "flow/host/GameMissionLink.h"
#include "game/objects/TeamManager.h"
#include "game/people/EscapeRouteExplorer.h"
#include "tests/game/people/PeopleRig.h"

namespace people_generator_test {

using peoplerig::TestPeople;
using routedata::PointSpec;
using routedata::RouteData;
using tpk::mt::Vector;

// Along z from the start point p0 (0, 0, -20) through p1 (0, 0, 0) to p2 (0, 0, 20).
std::vector<PointSpec> Street(float width) {
    // Links are indices into this list: the middle point leads both ways, the outer ones only
    // inwards.
    return {{0, 0, -20, {1}, width}, {0, 0, 0, {0, 2}, width}, {0, 0, 20, {1}, width}};
}

// Collects plain pointers that keep nothing alive, so a result should be used before the next
// step, which may remove civilians.
class Gather : public TeamManager::EnumCallback {
public:
    void Invoke(GameObjectBase* object) override { found.push_back(object); }
    std::vector<GameObjectBase*> found;
};

class PeopleGeneratorTest : public peoplerig::PeopleScene {
protected:
    void SetUp() override {
        PeopleScene::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so it has to be asked
        // for here before the scene is used.
        if (HasFatalFailure()) return;
        Write("PEOPLE.TPO", PeopleParams().Write(datakit::Endian::Little));
    }
    // Gives a valid record for the tests to vary. spawnsLeft counts the civilians after the first,
    // so 4 makes five of them; interval and lifetime are counted in steps. The class file is the
    // one written in SetUp.
    PeopleGenerator::InitParam Record(const RouteData& data, int32_t spawnsLeft, int32_t interval, int32_t lifetime) {
        PeopleGenerator::InitParam param;
        param.route = data.Route();
        param.startPoint = 0;
        param.activationRadius = 50.0f;
        param.spawnsLeft = spawnsLeft;
        param.interval = interval;
        param.lifetime = lifetime;
        param.classFiles = {{u"app:/people.tpo", 0}};
        return param;
    }
    // Asks for the whole team and so sees the civilians of all generators in the scene, while
    // GetSpawned lists those of one generator.
    std::vector<GameObjectBase*> Civilians() {
        Gather gather;
        TeamManager::GetInstance()->EnumerateTeam(PeopleGenerator::kTeam, gather);
        return gather.found;
    }
    // Steps until the generator spawns (at most `limit` steps); the steps taken.
    int StepUntilSpawning(PeopleGenerator* generator, int limit = 10) {
        int steps = 0;
        // Entering the spawning state does not spawn yet; the first civilian comes with the next
        // step. If the limit ends the loop nothing fails here, so a caller that depends on the
        // state has to check it.
        while (!generator->IsSpawning() && steps < limit) {
            Steps(1);
            ++steps;
        }
        return steps;
    }
};

TEST_F(PeopleGeneratorTest, SpawnsComeOneIntervalPlusOneApartThenItWaits) {
    RouteData data(Street(1.0f));
    PutCamera({0, 2, -20, 1});
    PeopleGenerator::InitParam param = Record(data, 4, 60, 300);
    PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->IsWaitingForView());
    StepUntilSpawning(generator);
    ASSERT_TRUE(generator->IsSpawning());
    std::vector<int> attempts;
    size_t seen = 0;
    for (int step = 0; step < 300; ++step) {
        Steps(1);
        // Nobody leaves during this loop: the civilian of step 0 has a lifetime of 300 and is
        // still there after step 299. A larger list therefore marks a spawn.
        if (generator->GetSpawned().size() > seen) attempts.push_back(step);
        seen = generator->GetSpawned().size();
    }
    // An interval of 60 puts the spawns 61 steps apart, and spawnsLeft 4 gives five of them, the
    // last at 4 x 61 = 244.
    EXPECT_EQ(attempts, (std::vector<int>{0, 61, 122, 183, 244}));
    EXPECT_TRUE(generator->IsWaitingForEnd());
    EXPECT_EQ(Civilians().size(), 5u);
    // The last one lives out its 300 steps at the 301st walk after step 244.
    int last = 300;
    // last is one past the step just run, so 546 means that removal was first seen after step 545,
    // 301 steps after the last spawn. The bound of 700 ends the loop if removal never comes.
    while (!generator->IsRemoving() && last < 700) {
        Steps(1);
        ++last;
    }
    EXPECT_EQ(last, 244 + 301 + 1);
    EXPECT_TRUE(generator->IsRemoving());
    Steps(1);
    EXPECT_TRUE(Civilians().empty());
}

TEST_F(PeopleGeneratorTest, ACivilianIsRetiredAtTheWalkAfterItsLifetime) {
    struct Case {
        const char* name;
        int32_t lifetime;
    };
    const Case kCases[] = {{"lifetime 0: in the update that made it", 0}, {"lifetime 3", 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RouteData data(Street(1.0f));
        PutCamera({0, 2, -20, 1});
        PeopleGenerator::InitParam param = Record(data, 0, 60, c.lifetime);
        PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
        ASSERT_NE(generator, nullptr);
        StepUntilSpawning(generator);
        Steps(1);  // the spawn
        // Held weakly so that the test itself does not keep the civilian alive, which would stop
        // it from ever expiring.
        tpk::ut::WeakPtr<xgs::game::SceneObject> civilian;
        if (!generator->GetSpawned().empty()) civilian = generator->GetSpawned()[0].object;
        // With lifetime 0 the generator's walk over its civilians retires the new one within the
        // step that made it, so neither list shows it.
        EXPECT_EQ(generator->GetSpawned().empty(), c.lifetime == 0);
        EXPECT_EQ(Civilians().size(), c.lifetime == 0 ? 0u : 1u);
        // For lifetime 3 this takes two steps and the civilian is still there; the step after the
        // check retires it. For lifetime 0 the loop does not run.
        for (int32_t walk = 1; walk < c.lifetime; ++walk) Steps(1);
        EXPECT_EQ(generator->GetSpawned().size(), c.lifetime == 0 ? 0u : 1u);
        Steps(1);
        EXPECT_TRUE(generator->GetSpawned().empty());
        EXPECT_TRUE(Civilians().empty());
        // Leaving both lists comes before the object's destruction, so the scene gets two more
        // steps to let go of it.
        Steps(2);
        EXPECT_TRUE(civilian.Expired());
    }
}

TEST_F(PeopleGeneratorTest, NoCameraNearNoSpawns) {
    RouteData data(Street(1.0f));
    PutCamera({0, 2, 40, 1});  // 60 from the start point, the radius 50
    PeopleGenerator::InitParam param = Record(data, 2, 10, 100);
    PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
    ASSERT_NE(generator, nullptr);
    Steps(100);
    EXPECT_TRUE(generator->IsWaitingForView());
    EXPECT_TRUE(Civilians().empty());
    // The distance is now 49.9 along z, about 49.94 with the height of 2, just inside the radius
    // of 50. The first step changes the state and the second spawns.
    PutCamera({0, 2, 29.9f, 1});
    Steps(2);
    EXPECT_TRUE(generator->IsSpawning());
    EXPECT_EQ(Civilians().size(), 1u);
}

TEST_F(PeopleGeneratorTest, TheWidthSpreadsSpawnsAndLanes) {
    RouteData data(Street(3.0f));
    PutCamera({0, 2, -20, 1});
    GoOnline(true);
    // 39 + 1 spawns at interval 0 fill the 40 steps below with one each, and the lifetime of 1000
    // keeps anyone from being retired meanwhile.
    PeopleGenerator::InitParam param = Record(data, 39, 0, 1000);
    PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
    ASSERT_NE(generator, nullptr);
    m_net.keyed = generator;
    StepUntilSpawning(generator);
    float low = 0.0f, high = 0.0f, laneLow = 0.0f, laneHigh = 0.0f;
    for (int step = 0; step < 40; ++step) {
        // Exactly one registration per step means that the last entry is the civilian just made,
        // looked at before it has walked away from z -20.
        const size_t before = m_net.registrations.size();
        Steps(1);
        ASSERT_EQ(m_net.registrations.size(), before + 1);
        GameObjectBase* civilian = m_net.registrations.back().object;
        const Vector at = civilian->GetPosition();
        EXPECT_NEAR(at.z, -20.0f, 1e-4f);
        EXPECT_NEAR(at.y, 0.0f, 0.05f);  // on the floor
        EXPECT_LE(std::fabs(at.x), 3.0f);
        low = std::min(low, at.x);
        high = std::max(high, at.x);
        const auto* explorer = dynamic_cast<const EscapeRouteExplorer*>(civilian->GetRouteExplorer().Get());
        ASSERT_NE(explorer, nullptr);
        // The sideways distance of the lane from the line: a factor between -1 and 1 times the
        // width 3, so at most 3 to either side.
        const float lane = explorer->wayPointWidth * explorer->lateralOffset;
        EXPECT_LE(std::fabs(lane), 3.0f);
        laneLow = std::min(laneLow, lane);
        laneHigh = std::max(laneHigh, lane);
        EXPECT_EQ(civilian->GetTeam(), PeopleGenerator::kTeam);
        EXPECT_TRUE(civilian->HasFlag(GameObjectFlags::Invulnerable));
        EXPECT_EQ(civilian->GetCarrier(), generator);
        EXPECT_EQ(m_net.registrations.back().ownerKey, 77);
        // Numbers start at 0 and follow the order of spawning, which at one spawn per step equals
        // the step.
        EXPECT_EQ(m_net.registrations.back().number, step);
        EXPECT_FALSE(m_net.registrations.back().remote);
        EXPECT_EQ(m_net.registrations.back().syncPeriod, PeopleGenerator::kSyncPeriod);
    }
    // The limits above would also hold if everyone stood in the middle. These checks require that
    // the 40 spawns and their lanes come near both edges.
    EXPECT_LT(low, -2.0f);
    EXPECT_GT(high, 2.0f);
    EXPECT_LT(laneLow, -2.0f);
    EXPECT_GT(laneHigh, 2.0f);
    EXPECT_EQ(m_net.events.size(), 40u);
}

TEST_F(PeopleGeneratorTest, AGuestsCopySpawnsTheSameCiviliansFromTheHostsEvents) {
    RouteData data(Street(3.0f));
    PutCamera({0, 2, -20, 1});
    GoOnline(true);
    PeopleGenerator::InitParam hostParam = Record(data, 4, 5, 1000);
    PeopleGenerator* host = CreatePeopleGenerator(*m_system, hostParam);
    PeopleGenerator::InitParam copyParam = Record(data, 4, 5, 1000);
    // This flag is the only difference between the two records. Route, width and counts must agree
    // for the copy to arrive at the same places and lanes.
    copyParam.remoteCopy = true;
    PeopleGenerator* copy = CreatePeopleGenerator(*m_system, copyParam);
    ASSERT_TRUE(host && copy);
    m_net.keyed = host;
    std::vector<Vector> made;
    std::vector<float> lanes;
    for (int step = 0; step < 60; ++step) {
        // Hands over only the events added in this step, each one once. The copy thus spawns
        // directly after the host, and the registrations alternate: host at 2k, copy at 2k + 1.
        const size_t sent = m_net.events.size();
        Steps(1);
        for (size_t e = sent; e < m_net.events.size(); ++e) {
            // A new stream over the recorded bytes lets the copy read the event from its start.
            tpk::SerialStream event(m_net.events[e].data(), m_net.events[e].size());
            copy->ReceiveEvent(event);
        }
        // The host's civilian of this step has not moved yet.
        for (size_t r = made.size(); r < m_net.registrations.size(); ++r) {
            GameObjectBase* civilian = m_net.registrations[r].object;
            made.push_back(civilian->GetPosition());
            const auto* lane = dynamic_cast<const EscapeRouteExplorer*>(civilian->GetRouteExplorer().Get());
            // -2 lies outside the lane range, so a missing explorer fails the check against -1
            // below; otherwise two missing ones would compare as equal.
            lanes.push_back(lane ? lane->lateralOffset : -2.0f);
        }
    }
    // An interval of 5 puts the spawns 6 steps apart, so all five fit well within the 60 steps.
    // Ten registrations leave no room for a spawn the copy made without an event.
    ASSERT_EQ(m_net.events.size(), 5u);
    ASSERT_EQ(m_net.registrations.size(), 10u);
    EXPECT_TRUE(copy->IsSpawning());  // a copy never spawns by itself
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& original = m_net.registrations[2 * k];
        const auto& repeated = m_net.registrations[2 * k + 1];
        EXPECT_FALSE(original.remote);
        EXPECT_TRUE(repeated.remote);
        EXPECT_TRUE(repeated.object->IsRemoteCopy());
        EXPECT_EQ(original.number, static_cast<int32_t>(k));
        EXPECT_EQ(repeated.number, static_cast<int32_t>(k));
        // Compared for exact equality, without a tolerance: the copy has to repeat the host's
        // result, not just come close to it.
        EXPECT_EQ(made[2 * k].x, made[2 * k + 1].x);
        EXPECT_EQ(made[2 * k].y, made[2 * k + 1].y);
        EXPECT_EQ(made[2 * k].z, made[2 * k + 1].z);
        EXPECT_GE(lanes[2 * k], -1.0f);
        EXPECT_EQ(lanes[2 * k], lanes[2 * k + 1]);
        EXPECT_EQ(repeated.object->GetCarrier(), copy);
    }
}
TEST_F(PeopleGeneratorTest, SpawnEventsAreTakenOnlyByACopyAndOnlyAsOftenAsTheHostSpawns) {
    RouteData data(Street(1.0f));
    PutCamera({0, 2, 100, 1});  // far: neither spawns by itself
    struct Case {
        const char* name;
        bool remoteCopy;
        int sent;
        size_t taken;
    };
    // spawnsLeft 2 allows three spawns, so the copy takes three of its six events and ignores the
    // rest. A generator that is not a copy takes none.
    const Case kCases[] = {{"the host's own generator", false, 3, 0}, {"a copy: spawns left 2 + 1", true, 6, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PeopleGenerator::InitParam param = Record(data, 2, 60, 1000);
        param.remoteCopy = c.remoteCopy;
        PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
        ASSERT_NE(generator, nullptr);
        Steps(1);
        // Made anew for each case, so that a message from the first case cannot satisfy the checks
        // of the second.
        testsupport::TraceCapture trace;
        for (int i = 0; i < c.sent; ++i) {
            tpk::SerialStream event;
            event.WriteInt(100 + i);
            event.WriteInt(i);
            tpk::SerialStream received(event.Data(), event.Size());
            generator->ReceiveEvent(received);
        }
        tpk::SerialStream cut;
        // A spawn event has two ints, so this one ends too early. It must be reported and must not
        // add to the number of civilians checked below.
        cut.WriteInt(5);
        tpk::SerialStream cutReceived(cut.Data(), cut.Size());
        generator->ReceiveEvent(cutReceived);
        EXPECT_TRUE(trace.Contains("PeopleGenerator::ReceiveEvent( cut short )"));
        EXPECT_EQ(generator->GetSpawned().size(), c.taken);
        // Both cases send three more spawns than are taken (3 - 0 and 6 - 3), so this trace is
        // expected in both.
        EXPECT_TRUE(trace.Contains("PeopleGenerator::ReceiveEvent( spawn"));
        // Clears the scene for the next case, as neither the generator nor its civilians would be
        // gone by then with a lifetime of 1000.
        generator->DeliverMessage(PeopleGenerator::kMsgRemoveAll, nullptr);
        Steps(1);
        EXPECT_TRUE(Civilians().empty());
    }
}

TEST_F(PeopleGeneratorTest, TheBroadcastRemovesTheGeneratorAndItsCivilians) {
    RouteData data(Street(1.0f));
    PutCamera({0, 2, -20, 1});
    PeopleGenerator::InitParam param = Record(data, 5, 0, 1000);
    PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
    ASSERT_NE(generator, nullptr);
    Steps(6);
    ASSERT_FALSE(Civilians().empty());
    // A message the generator does not know is answered with false, and the removal below still
    // finds it at work.
    EXPECT_FALSE(generator->OnMessage(0x8000001a, nullptr));
    EXPECT_TRUE(generator->DeliverMessage(PeopleGenerator::kMsgRemoveAll, nullptr));
    // The state changes during the delivery itself; the civilians are gone after the next step.
    EXPECT_TRUE(generator->IsRemoving());
    Steps(1);
    EXPECT_TRUE(Civilians().empty());
}

TEST_F(PeopleGeneratorTest, BrokenRecordsAreRefused) {
    RouteData data(Street(1.0f));
    RouteData lonely({{0, 0, 0, {}, 1.0f}, {0, 0, 20, {0}, 1.0f}});
    struct Case {
        const char* name;
        // A plain function pointer allows only lambdas without captures, so the route with the
        // unlinked start point is passed in as an argument.
        void (*change)(PeopleGenerator::InitParam&, const rmpa::Route&);
        const char* trace;
    };
    // An index outside the route, 9 with three points, is refused with the same message as a point
    // that has no links.
    const Case kCases[] = {
        {"no class files", [](PeopleGenerator::InitParam& p, const rmpa::Route&) { p.classFiles.clear(); },
         "CreatePeopleGenerator( 0 class files )"},
        {"start point without links", [](PeopleGenerator::InitParam& p, const rmpa::Route& r) { p.route = r; },
         "CreatePeopleGenerator( start point 0 has no links )"},
        {"start point outside the route", [](PeopleGenerator::InitParam& p, const rmpa::Route&) { p.startPoint = 9; },
         "CreatePeopleGenerator( start point 9 has no links )"},
        {"negative spawns", [](PeopleGenerator::InitParam& p, const rmpa::Route&) { p.spawnsLeft = -1; },
         "CreatePeopleGenerator( spawns -1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts from a valid record each time, so that the case's own change is the only reason
        // for the refusal.
        PeopleGenerator::InitParam param = Record(data, 2, 10, 10);
        c.change(param, lonely.Route());
        testsupport::TraceCapture trace;
        EXPECT_EQ(CreatePeopleGenerator(*m_system, param), nullptr);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    // Without a route it stands at the origin and gives no escape routes.
    PeopleGenerator::InitParam param = Record(data, 0, 10, 100);
    // With this set, an empty route is accepted although start point 0 has no links in it.
    param.noRoute = 1;
    param.route = rmpa::Route();
    PutCamera({0, 2, 0, 1});
    PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
    ASSERT_NE(generator, nullptr);
    StepUntilSpawning(generator);
    Steps(1);
    ASSERT_EQ(Civilians().size(), 1u);
    EXPECT_FALSE(Civilians()[0]->GetRouteExplorer());
}

// A civilian that joins a leader while it is made keeps the leader's route.
class FollowingPeople : public TestPeople {
public:
    struct InitParam : TestPeople::InitParam {};
    explicit FollowingPeople(InitParam& param) : TestPeople(param) {
        // Joining in the constructor means that the civilian already follows someone when the
        // generator comes to hand out routes.
        if (s_leader) JoinFormation(s_leader, false);
    }
    // Static because the factory makes the object and the test has no constructor call through
    // which to pass a leader. Null makes a civilian that walks alone.
    static inline GameObjectBase* s_leader = nullptr;
};

TEST_F(PeopleGeneratorTest, AFollowerGetsNoEscapeRoute) {
    // The registered name has to match the class name written into FOLLOW.TPO below, as that is
    // how the file leads to this class.
    m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<FollowingPeople>>(u"FollowingPeople"));
    Write("FOLLOW.TPO", HumanParams(u"app:/people.cas", {}, u"FollowingPeople").Write(datakit::Endian::Little));
    humanrig::TestHuman* leader = Make("leader.tpo", HumanParams(), {5, 0, 5, 1});
    ASSERT_NE(leader, nullptr);
    RouteData data(Street(1.0f));
    PutCamera({0, 2, -20, 1});
    struct Case {
        const char* name;
        GameObjectBase* leader;
        bool escapes;
    };
    const Case kCases[] = {{"alone", nullptr, true}, {"following", leader, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FollowingPeople::s_leader = c.leader;
        PeopleGenerator::InitParam param = Record(data, 0, 10, 100);
        param.classFiles = {{u"app:/follow.tpo", 0}};
        PeopleGenerator* generator = CreatePeopleGenerator(*m_system, param);
        ASSERT_NE(generator, nullptr);
        StepUntilSpawning(generator);
        Steps(1);
        ASSERT_EQ(generator->GetSpawned().size(), 1u);
        const LockedGameObject civilian = LockGameObject(generator->GetSpawned()[0].object);
        ASSERT_NE(civilian.object, nullptr);
        // The cast asks for the type alone: having no explorer and having one of another type both
        // count as not escaping.
        EXPECT_EQ(dynamic_cast<const EscapeRouteExplorer*>(civilian.object->GetRouteExplorer().Get()) != nullptr,
                  c.escapes);
        // Takes the civilian out of the formation before it is removed, while the leader stays in
        // the scene.
        civilian.object->LeaveFormation();
        generator->DeliverMessage(PeopleGenerator::kMsgRemoveAll, nullptr);
        Steps(1);
    }
    // The static outlives this test, and a leader left in it would be joined by the next
    // FollowingPeople made.
    FollowingPeople::s_leader = nullptr;
}

}  // namespace people_generator_test

namespace people_generator_test {

// The mission's crowd command reaches the scene through the game's mission
// link: the generator it makes carries the command's numbers, and on a guest
// it is the copy that waits for the host's spawns.
TEST_F(PeopleGeneratorTest, TheMissionLinkMakesTheGeneratorTheCrowdCommandAsksFor) {
    RouteData data(Street(2.0f));
    struct Case {
        const char* name;
        bool online, host;
        bool copy;
    };
    // The offline case has to come first, because nothing in the loop goes back offline; its host
    // value is not used.
    const Case kCases[] = {{"offline", false, true, false}, {"the host", true, true, false}, {"a guest", true, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.online) GoOnline(c.host);
        MissionGameLink::PeopleGeneratorParam param;
        param.route = data.Route();
        param.point = 0;
        param.personSteps = 1800;
        param.count = 2;
        param.intervalSteps = 240;
        param.classes = {{u"app:/people.tpo", 0.5f}};
        GameMissionLink link;
        auto* generator = dynamic_cast<PeopleGenerator*>(link.CreatePeopleGenerator(param));
        ASSERT_NE(generator, nullptr);
        // The command's personSteps arrives as the lifetime and its count as spawnsLeft, so a
        // count of 2 stands for up to three civilians.
        EXPECT_EQ(generator->Record().lifetime, 1800);
        EXPECT_EQ(generator->Record().spawnsLeft, 2);
        EXPECT_EQ(generator->Record().interval, 240);
        // The test sets no radius in the command, so the generator's default has to be in the
        // record.
        EXPECT_FLOAT_EQ(generator->Record().activationRadius, PeopleGenerator::kDefaultActivationRadius);
        ASSERT_EQ(generator->Record().classFiles.size(), 1u);
        EXPECT_EQ(generator->Record().classFiles[0].first, u"app:/people.tpo");
        // Nothing in the command says whether this is a copy; the expected value follows from the
        // network role set for the case.
        EXPECT_EQ(generator->Record().remoteCopy, c.copy);
        // The generator stands at the command's route point, and point 0 of the street lies at z
        // -20.
        EXPECT_NEAR(generator->GetWorld().GetRow(3).z, -20.0f, 1e-4f);
        generator->Remove();
        Steps(1);
    }
}

}  // namespace people_generator_test
