/*
 * Drives route explorers over small hand-built routes and checks which point they head for, when a
 * point counts as reached and how their state crosses a stream. Step is the centre: it fills a
 * target from the owner's situation and, once current is reached, moves current to a linked point
 * and keeps the old one in second. The first tests move the owner by hand between Steps, while the
 * walk tests leave that to a RouteWalker's AI update. The last group writes one object's state and
 * reads it into another, finding routes by index in the running mission.
 */
#include "game/objects/AiRouteExplorer.h"

#include <cstring>
#include <memory>
#include <string>

#include "GameObjectRig.h"
#include "tests/game/objects/RouteData.h"
#include "game/objects/MoveAreaManager.h"
#include "script/mission/MissionMgr.h"
#include "script/mission/RmpaManager.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

namespace route_explorer_test {

using datakit::RmpaRoutePointSpec;
using gameobjtest::GameObjectTest;
using gameobjtest::TestGameObject;
using tpk::mt::Vector;

using routedata::PointSpec;
using routedata::RouteData;

class AiRouteExplorerTest : public GameObjectTest {
protected:
    // An object at position facing along forward.
    TestGameObject* Owner(const Vector& position, const Vector& forward = {0, 0, 1, 0}) {
        TestGameObject* object = Make(position);
        object->Face(forward);
        return object;
    }
};

// Tells two flags apart: endReached is raised when the point just picked is an end, finished when
// the owner arrives and has no way on. With three points, arriving at 1 picks 2 and raises
// endReached, but finished stays false because the owner has yet to walk to 2.
TEST_F(AiRouteExplorerTest, SimpleEndsAreReachedOnlyAfterAFirstMove) {
    struct Case {
        const char* name;
        std::vector<PointSpec> points;
        // After arriving at the start, then at the next point.
        int32_t firstPick;
        bool endAfterFirst;
        // Can be true without endReached: with two points the owner arrives at 1, whose one link
        // leads back to 0, and the walk finishes although the first pick raised no flag.
        bool finishedAtSecond;
        bool endAfterSecond;
    };
    const Case kCases[] = {
        // 0 - 1: the first move reaches a point with one link, but came from nowhere.
        {"two points", {{0, 0, 0, {1}}, {0, 0, 20, {0}}}, 1, false, true, false},
        // 0 - 1 - 2: the second move ends at a single link after a move.
        {"three points", {{0, 0, 0, {1}}, {0, 0, 20, {0, 2}}, {0, 0, 40, {1}}}, 1, false, false, true},
        // 0 -> 1 with no links back: an end at once.
        {"one-way link", {{0, 0, 0, {1}}, {0, 0, 20, {}}}, 1, true, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RouteData data(c.points);
        TestGameObject* owner = Owner({0, 0, 0, 1});
        GameObject_SimpleRouteExplorer explorer(owner, data.Route(), 0);
        Vector target;
        EXPECT_TRUE(explorer.Step(target));
        // The target is the point that was current when Step began. The owner stands on point 0,
        // so the call hands out z 0 while current has already moved on to point 1 at z 20.
        EXPECT_EQ(target.z, 0.0f);
        EXPECT_EQ(target.w, 1.0f);
        EXPECT_EQ(explorer.current, c.firstPick);
        // second holds the point just left, so the next choice can tell the way back from the ways
        // on.
        EXPECT_EQ(explorer.second, 0);
        EXPECT_EQ(explorer.endReached, c.endAfterFirst);
        EXPECT_FALSE(explorer.finished);
        // Exactly on point 1, so the second Step sees an arrival however small the reach is.
        owner->MoveTo({0, 0, 20, 1});
        explorer.Step(target);
        EXPECT_EQ(explorer.finished, c.finishedAtSecond);
        EXPECT_EQ(explorer.endReached, c.endAfterSecond);
    }
}

TEST_F(AiRouteExplorerTest, ReachIgnoresHeightWithoutThe3DFlag) {
    RouteData data({{0, 10, 0, {1}}, {0, 10, 30, {0}}});
    for (bool reach3D : {true, false}) {
        SCOPED_TRACE(reach3D ? "3D" : "flat");
        TestGameObject* owner = Owner({0, 0, 1, 1});  // 10 below point 0, 1 beside it
        owner->routeReach3D = reach3D;
        GameObject_SimpleRouteExplorer explorer(owner, data.Route(), 0);
        Vector target;
        // The owner is 1 from point 0 on the ground but about 10.05 away in space, the root of 1 +
        // 100. The reach lies between the two, so the flag alone decides whether this Step moves
        // on to 1.
        explorer.Step(target);
        EXPECT_EQ(explorer.current, reach3D ? 0 : 1);
    }
}

TEST_F(AiRouteExplorerTest, SimpleTakesTheLinkAlongTheFacingAndKnowsWhenAPointIsPassed) {
    // A junction at 0 with branches east (1), north (2) and west (3).
    RouteData data({{0, 0, 0, {1, 2, 3}}, {20, 0, 0, {0}}, {0, 0, 20, {0}, 2.5f}, {-20, 0, 0, {0}}});
    // The facing leans slightly east but is still nearest to the branch to 2: the cosine is about
    // 0.995 there, 0.1 toward 1 and negative toward 3. Point 1 is first in the link list, so
    // taking the first link would fail the test.
    TestGameObject* owner = Owner({0, 0, 0, 1}, {0.1f, 0, 1, 0});
    GameObject_SimpleRouteExplorer explorer(owner, data.Route(), 0);
    // -1 stands for a point without a width of its own, as point 0 is here; the value becomes 2.5
    // when point 2 is made current.
    EXPECT_EQ(explorer.wayPointWidth, -1.0f);
    Vector target;
    explorer.Step(target);
    EXPECT_EQ(explorer.current, 2);
    EXPECT_EQ(explorer.wayPointWidth, 2.5f);
    // Passed along the segment 0 -> 2 although 5 away from point 2.
    const Vector point2{0, 0, 20, 1};
    owner->MoveTo({3, 0, 24, 1});
    EXPECT_TRUE(explorer.IsPointReached(point2, *owner, 1.0f));
    // Again 5 away, the root of 9 + 16, but now short of point 2 along z, so the radius decides: 1
    // is too small and 6 is enough.
    owner->MoveTo({3, 0, 16, 1});
    EXPECT_FALSE(explorer.IsPointReached(point2, *owner, 1.0f));
    EXPECT_TRUE(explorer.IsPointReached(point2, *owner, 6.0f));
}

// The nearest segment gives the pair of points and the facing decides which of them becomes
// current. At (1, 0, 30) the segment 1 - 2 is 1 away: facing +z makes 2 current and 1 second,
// facing -z swaps them.
TEST_F(AiRouteExplorerTest, MeshStartsOnTheNearestSegmentFacingForward) {
    // 0 - 1 - 2 along z, and a far branch 1 - 3.
    RouteData data({{0, 0, 0, {1}}, {0, 0, 20, {0, 2, 3}}, {0, 0, 40, {1}}, {100, 0, 20, {1}}});
    struct Case {
        const char* name;
        Vector position;
        Vector forward;
        int32_t current;
        int32_t second;
    };
    // The last case shows that the nearer end does not win: point 3 is about 20 away and point 1
    // about 80, yet the owner faces -x along their segment and so heads for 1.
    const Case kCases[] = {
        {"between 1 and 2 facing +z", {1, 0, 30, 1}, {0, 0, 1, 0}, 2, 1},
        {"between 1 and 2 facing -z", {1, 0, 30, 1}, {0, 0, -1, 0}, 1, 2},
        {"beside 0 facing +z", {-3, 0, -2, 1}, {0, 0, 1, 0}, 1, 0},
        {"near the branch facing -x", {80, 0, 22, 1}, {-1, 0, 0, 0}, 1, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* owner = Owner(c.position, c.forward);
        GameObject_MeshRouteExplorer explorer(owner, GameObject_MeshRouteExplorer::kGoalPoint, data.Route());
        EXPECT_EQ(explorer.current, c.current);
        EXPECT_EQ(explorer.second, c.second);
    }
    // Without links there is no segment: the explorer stays put.
    RouteData lonely({{0, 0, 0, {}}});
    GameObject_MeshRouteExplorer explorer(Owner({0, 0, 0, 1}), GameObject_MeshRouteExplorer::kGoalPoint, lonely.Route());
    EXPECT_EQ(explorer.current, -1);
    // Filled with 9 beforehand, so that a Step returning false can be seen to leave the target
    // untouched.
    Vector target{9, 9, 9, 9};
    EXPECT_FALSE(explorer.Step(target));
    EXPECT_EQ(target.x, 9.0f);
}

TEST_F(AiRouteExplorerTest, MeshSteersTowardOrAwayFromItsGoalAndTurnsBackAtDeadEnds) {
    // A junction at 1 (reached from 0): a chain east through 2 to the fork 4,
    // and a branch north to 3.
    RouteData data({{0, 0, -20, {1}},
                    {0, 0, 0, {0, 2, 3}},
                    {10, 0, 0, {1, 4}},
                    {0, 0, 20, {1}},
                    {20, 0, 0, {2, 5, 6}},
                    {30, 0, 10, {4}},
                    {30, 0, -10, {4}}});
    struct Case {
        const char* name;
        Vector goal;
        // Non-zero turns the choice round, so that the link leading away from the goal is taken.
        int32_t flee;
        int32_t next;
    };
    const Case kCases[] = {
        {"toward a goal in the east", {100, 0, 0, 1}, 0, 2},
        {"toward a goal in the north", {0, 0, 100, 1}, 0, 3},
        {"away from a goal in the north-east", {100, 0, 60, 1}, 1, 0},
        {"away from a goal in the north-west", {-100, 0, 60, 1}, 1, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* owner = Owner({0, 0, -15, 1});
        GameObject_MeshRouteExplorer explorer(owner, GameObject_MeshRouteExplorer::kGoalPoint, data.Route());
        // The choice under test is made on arrival at the junction, so the loop is pointless
        // unless the explorer has started on 0 - 1 heading for 1.
        ASSERT_EQ(explorer.current, 1);
        explorer.goalPoint = c.goal;
        explorer.flee = c.flee;
        // Coming from 0 the way back is never offered, so a flee that
        // points back takes the branch least toward the goal.
        explorer.second = c.flee && c.next == 0 ? 2 : 0;
        // One unit short of the junction, which is near enough to arrive. In the third case second
        // is 2, which leaves 0 and 3: point 0 is about 128 from the goal and point 3 about 108, so
        // fleeing picks 0.
        owner->MoveTo({0, 0, -1, 1});
        Vector target;
        EXPECT_TRUE(explorer.Step(target));
        EXPECT_EQ(explorer.current, c.next);
    }

    // At the dead end 3 the explorer turns back toward the junction.
    TestGameObject* owner = Owner({0, 0, 19, 1});
    GameObject_MeshRouteExplorer explorer(owner, GameObject_MeshRouteExplorer::kGoalPoint, data.Route());
    // Set by hand to put the owner on its way from 1 to 3, one unit short of it. Point 3 links
    // only to 1, so Step exchanges the two values instead of finishing.
    explorer.current = 3;
    explorer.second = 1;
    explorer.goalPoint = {0, 0, 100, 1};
    Vector target;
    EXPECT_TRUE(explorer.Step(target));
    EXPECT_EQ(explorer.current, 1);
    EXPECT_EQ(explorer.second, 3);
    EXPECT_FALSE(explorer.finished);
}

TEST_F(AiRouteExplorerTest, MeshFollowsItsTargetOnlyOnceEncountered) {
    RouteData data({{0, 0, 0, {1}}, {0, 0, 20, {0}}});
    TestGameObject* owner = Owner({0, 0, 5, 1});
    TestGameObject* prey = Owner({0, 0, 50, 1});
    // The owner holds the explorer in its handle, so this bare pointer is usable only as long as
    // the owner keeps it.
    GameObject_MeshRouteExplorer* explorer = CreateMeshRouteExplorer(owner, data.Route());
    ASSERT_EQ(owner->GetRouteExplorer().Get(), explorer);
    // A target alone is not enough: Step returns false until Encount has been called. After that
    // it hands out point 1 at z 20, not the prey's own place at z 50.
    owner->SetTarget(prey);
    Vector target;
    EXPECT_FALSE(explorer->Step(target));
    owner->Encount();
    EXPECT_TRUE(explorer->Step(target));
    EXPECT_EQ(target.z, 20.0f);
    // Reverse swaps the points.
    explorer->Reverse();
    EXPECT_EQ(explorer->current, 0);
    EXPECT_EQ(explorer->second, 1);
    EXPECT_EQ(explorer->GetKind(), 1);
}

TEST_F(AiRouteExplorerTest, RoughAdvancesOncePastThePointEvenOutOfReach) {
    RouteData data({{0, 0, 0, {1}}, {0, 0, 20, {0, 2}}, {0, 0, 40, {1}}});
    TestGameObject* owner = Owner({0, 0, 10, 1});
    // The last two arguments are current and second, which puts the explorer on the segment 0 ->
    // 1. At z 10 the owner is halfway along it, so the first Step leaves current at 1.
    GameObject_RoughRouteExplorer explorer(owner, data.Route(), 1, 0);
    Vector target;
    explorer.Step(target);
    EXPECT_EQ(explorer.current, 1);
    owner->MoveTo({30, 0, 21, 1});  // far beside, but past point 1 along the segment
    explorer.Step(target);
    EXPECT_EQ(explorer.current, 2);
    // Point 2 links only back to 1, so picking it raises the flag before the owner gets there.
    EXPECT_TRUE(explorer.endReached);
    // The point is 969 to the side and the radius is zero, so sideways distance plays no part in
    // this answer.
    EXPECT_TRUE(explorer.IsPointReached({999, 0, 0, 1}, *owner, 0.0f));
}

// An AI-driven object that walks toward its explorer's point one unit a
// step, kept inside the move area, noting each point it heads for.
class RouteWalker : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit RouteWalker(InitParam& param) : GameObjectBase(param) {
        // The 10 is the margin by which the walker may go beyond the sides of the move area.
        bounds.Init(GetPosition(), MoveBounds::kClampSides, 10.0f, -100.0f, 100.0f);
    }
    void OnAiUpdate(const xgs::game::UpdateContext& context) override {
        // The base update has to come first, since the explorer, moving and moveTarget are read
        // after it. A walker that starts on point 0 therefore notes 1 as its first heading.
        GameObjectBase::OnAiUpdate(context);
        if (const auto& explorer = GetRouteExplorer()) {
            // Only adjacent repeats are dropped, so a walk that turns back still shows up as 1, 2,
            // 1, 0.
            if (headings.empty() || headings.back() != explorer->current) headings.push_back(explorer->current);
            // Remembered here because a finished explorer is released, and its own flag goes with
            // it.
            endReached = endReached || explorer->endReached;
        }
        if (!moving) return;
        Vector to = tpk::mt::Vec3Sub(moveTarget, GetPosition());
        to.y = 0.0f;
        // Normalizes to in place and returns the former length, which caps the step below: 0.4
        // from the target the walker moves 0.4, and from further off one unit.
        const float length = tpk::mt::Vec3Normalize(to);
        // With no length there is no direction to move or face in, so the world matrix stays as it
        // is.
        if (length <= 0.0f) return;
        Vector next = tpk::mt::Vec3Add(GetPosition(), tpk::mt::Vec3Scale(to, std::min(length, 1.0f)));
        next.w = 1.0f;
        Vector kept;
        // Extend puts the position the bounds allow into kept. The lines below use kept, not next,
        // so furthestX records where the walker got and not where it was heading.
        bounds.Extend(kept, next);
        tpk::mt::Matrix world;
        tpk::mt::Matrix::FromDirection(world, to);
        // FromDirection fills the matrix, so the position goes into row 3 after it.
        world.SetRow(3, kept);
        SetWorld(world);
        furthestX = std::max(furthestX, kept.x);
    }
    MoveBounds bounds;
    std::vector<int32_t> headings;
    bool endReached = false;
    float furthestX = -1e9f;
};

class RouteWalkTest : public GameObjectTest {
protected:
    void SetUp() override {
        GameObjectTest::SetUp();
        MoveAreaManager::CreateInstance();
        // Walker looks the factory up by this name, and its static_cast relies on the factory
        // making RouteWalker objects.
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<RouteWalker>>(u"RouteWalker"));
    }
    void TearDown() override {
        // The scene ends while the move area manager still exists, the reverse of the order in
        // SetUp.
        m_system->EndScene();
        MoveAreaManager::DestroyInstance();
        GameObjectTest::TearDown();
    }
    RouteWalker* Walker(const Vector& position) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, position);
        RouteWalker::InitParam param;
        auto* walker = static_cast<RouteWalker*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"RouteWalker"), param));
        walker->SetAiLevel(1.0f);
        return walker;
    }
};

TEST_F(RouteWalkTest, AWalkerFollowsAKitMadeRouteToItsEnd) {
    RouteData data({{0, 0, 0, {1}}, {0, 0, 20, {0, 2}}, {20, 0, 20, {1}}});
    RouteWalker* walker = Walker({0, 0, 0, 1});
    walker->SetRouteExplorer(
        GameObjectBase::RouteExplorerHandle(new GameObject_SimpleRouteExplorer(walker, data.Route(), 0)));
    // The route is 20 + 20 units long, so 80 steps of up to one unit are about twice what the walk
    // needs.
    Steps(80);
    EXPECT_EQ(walker->headings, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(walker->endReached);
    EXPECT_FALSE(walker->GetRouteExplorer());  // finished at the end, then released
    EXPECT_FALSE(walker->moving);
    // Stopped within reach of the end (one last step after the last decision).
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(walker->GetPosition(), {20, 0, 20, 1})), 6.0f);
}

TEST_F(RouteWalkTest, AMeshWalkerTurnsBackAtADeadEnd) {
    RouteData data({{0, 0, 0, {1}}, {0, 0, 20, {0, 2}}, {0, 0, 40, {1}}});
    RouteWalker* walker = Walker({0, 0, 1, 1});
    GameObject_MeshRouteExplorer* explorer =
        CreateMeshRouteExplorer(walker, data.Route(), GameObject_MeshRouteExplorer::kGoalPoint);
    explorer->goalPoint = {0, 0, 200, 1};
    Steps(110);
    // Coming from 2, the walker goes on from 1 to 0 although its goal lies at z 200, because 0 is
    // the only link besides the way back. More turns may follow within the 110 steps, so only the
    // first four headings are compared.
    ASSERT_GE(walker->headings.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(walker->headings.begin(), walker->headings.begin() + 4),
              (std::vector<int32_t>{1, 2, 1, 0}));
    EXPECT_TRUE(walker->GetRouteExplorer());
}

TEST_F(RouteWalkTest, AWalkerHeadingOutOfTheMoveAreaStopsAtItsMargin) {
    // The second vector gives the distance from the centre to the sides, so the box ends at x 100
    // and the margin of 10 puts the limit at 110.
    MoveAreaManager::GetInstance()->SetBox({0, 0, 0, 1}, {100, 100, 100, 0});
    RouteData data({{80, 0, 0, {1}}, {150, 0, 0, {0}}});
    RouteWalker* walker = Walker({80, 0, 0, 1});
    walker->SetRouteExplorer(
        GameObjectBase::RouteExplorerHandle(new GameObject_SimpleRouteExplorer(walker, data.Route(), 0)));
    // Going from 80 to 110 takes 30 steps. Point 1 at 150 is never reached, so the walker presses
    // against the limit for the rest, and its furthest and final x are the same.
    Steps(100);
    EXPECT_EQ(walker->furthestX, 110.0f);
    EXPECT_EQ(walker->GetPosition().x, 110.0f);
}

}  // namespace route_explorer_test

namespace route_state_test {

using gameobjtest::TestGameObject;
using routedata::RouteData;
using tpk::mt::Vector;

// The route state of sync records, with the routes in the running mission's
// map data, whose indices the state names.
class AiRouteStateTest : public gameobjtest::GameObjectTest {
protected:
    void SetUp() override {
        GameObjectTest::SetUp();
        // The mission comes first because Maps reaches the map data through it, and the assertion
        // ends the set-up before a null instance could be used.
        ASSERT_NE(MissionMgr::CreateInstance(), nullptr);
        // Another route first, so that the route of the tests has index 1.
        m_other = std::make_unique<RouteData>(std::vector<routedata::PointSpec>{{0, 0, 0, {}}}, &Maps(), u"other");
        m_data = std::make_unique<RouteData>(
            std::vector<routedata::PointSpec>{
                {0, 0, 0, {1}}, {0, 0, 20, {0, 2}, 3.5f}, {0, 0, 40, {1, 3}}, {20, 0, 40, {2}}},
            &Maps());
    }
    void TearDown() override {
        // Both routes were built into the mission's map data, so they are dropped before the
        // mission is destroyed.
        m_data.reset();
        m_other.reset();
        MissionMgr::DestroyInstance();
        GameObjectTest::TearDown();
    }
    static rmpaManager& Maps() { return MissionMgr::GetInstance()->GetMaps(); }
    // The owner's state, as a copy reads it.
    static tpk::SerialStream StateOf(const GameObjectBase& owner) {
        tpk::SerialStream out;
        EXPECT_TRUE(owner.WriteAiRouteState(out));
        return tpk::SerialStream(out.Data(), static_cast<size_t>(out.Size()));
    }
    // Builds a state by hand, in stream order: kind, route index, current, second and a last item,
    // 0 in these tests. {0, 1, 2, 1, 0} is a simple explorer on route 1 that heads for 2 and comes
    // from 1.
    static tpk::SerialStream Items(std::initializer_list<int32_t> values) {
        tpk::SerialStream out;
        for (int32_t v : values) out.WriteInt(v);
        return tpk::SerialStream(out.Data(), static_cast<size_t>(out.Size()));
    }
    std::unique_ptr<RouteData> m_other;
    std::unique_ptr<RouteData> m_data;
};

TEST_F(AiRouteStateTest, EachKindOfExplorerCrossesTheStreamWithItsRoutePointsAndBits) {
    ASSERT_EQ(m_data->Index(), 1);
    TestGameObject* owner = Make({1, 0, 30, 1});
    owner->Face({0, 0, 1, 0});
    struct Case {
        const char* name;
        int kind;
        int32_t current, second;
        bool finished, end;
        int32_t flee;
    };
    const Case kCases[] = {
        {"simple", 0, 2, 1, false, true, 0},
        {"mesh", 1, 1, 2, true, false, 1},
        {"rough", 2, 3, 2, true, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.kind == 0) CreateSimpleRouteExplorer(owner, m_data->Route(), 0);
        else if (c.kind == 1) CreateMeshRouteExplorer(owner, m_data->Route());
        else CreateRoughRouteExplorer(owner, m_data->Route(), 0, -1);
        GameObjectBase::AiRouteExplorerBase& mine = *owner->GetRouteExplorer();
        // The fields are overwritten after creation, so a copy that merely built a fresh explorer
        // on the same route would not match.
        mine.current = c.current;
        mine.second = c.second;
        mine.finished = c.finished;
        mine.endReached = c.end;
        mine.flee = c.flee;
        TestGameObject* copy = Make({5, 0, 5, 1});
        tpk::SerialStream state = StateOf(*owner);
        copy->ReadAiRouteState(state);
        EXPECT_FALSE(state.IsFailed());
        EXPECT_EQ(state.Cursor(), state.Size()) << "all of it read";
        ASSERT_TRUE(copy->GetRouteExplorer());
        const GameObjectBase::AiRouteExplorerBase& read = *copy->GetRouteExplorer();
        EXPECT_EQ(read.GetKind(), c.kind);
        EXPECT_EQ(read.route, m_data->Route());
        EXPECT_EQ(read.current, c.current);
        EXPECT_EQ(read.second, c.second);
        EXPECT_EQ(read.finished, c.finished);
        EXPECT_EQ(read.endReached, c.end);
        EXPECT_EQ(read.flee, c.flee);
        // The copy takes the width from the route at the current point. In the mesh case current
        // was set to 1 by hand without touching the owner's width, and the copy still reads 3.5;
        // points 2 and 3 have none and give -1.
        EXPECT_EQ(read.wayPointWidth, c.current == 1 ? 3.5f : -1.0f) << "the width of the point taken";
    }
    // Without an explorer the state is the one item -1, a single byte 0x1F,
    // and it takes the copy's explorer away.
    owner->ReleaseRouteExplorer();
    tpk::SerialStream none;
    owner->WriteAiRouteState(none);
    ASSERT_EQ(none.Size(), 1u);
    EXPECT_EQ(none.Data()[0], 0x1F);
    TestGameObject* copy = Make();
    CreateSimpleRouteExplorer(copy, m_data->Route(), 0);
    tpk::SerialStream read(none.Data(), 1);
    copy->ReadAiRouteState(read);
    EXPECT_FALSE(copy->GetRouteExplorer());
}

TEST_F(AiRouteStateTest, TheCopyKeepsAMatchingExplorerRebuildsAnotherAndAFollowerGetsNone) {
    TestGameObject* copy = Make({1, 0, 30, 1});
    struct Case {
        const char* name;
        int have;  // -1 none, else the kind it has (current point 0, second -1)
        std::initializer_list<int32_t> state;
        bool kept;
        int32_t current, second;
    };
    const Case kCases[] = {
        {"same kind and route: kept, points taken", 0, {0, 1, 2, 1, 0}, true, 2, 1},
        {"rough at the same current point: kept", 2, {2, 1, 0, 3, 0}, true, 0, 3},
        {"rough at another current point: rebuilt", 2, {2, 1, 2, 3, 0}, false, 2, 3},
        {"another kind: rebuilt", 0, {2, 1, 2, 1, 0}, false, 2, 1},
        {"another route: rebuilt", 0, {0, 1, 2, 1, 0}, true, 2, 1},
        {"none before: made", -1, {0, 1, 3, 2, 0}, false, 3, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case name is part of the logic here: the words "another route" select m_other for
        // the explorer made beforehand and turn the expectation below into a new object. Rewording
        // that name changes what is tested.
        const bool otherRoute = std::string(c.name).find("another route") != std::string::npos;
        // The same copy serves the whole table, so the explorer left by the previous case goes
        // first. With have at -1 it then stays without one.
        copy->ReleaseRouteExplorer();
        if (c.have == 0) CreateSimpleRouteExplorer(copy, otherRoute ? m_other->Route() : m_data->Route(), 0);
        if (c.have == 2) CreateRoughRouteExplorer(copy, m_data->Route(), 0, -1);
        // Kept only to compare addresses later, since the read may release the object behind it;
        // null when the case starts without an explorer.
        const GameObjectBase::AiRouteExplorerBase* before = copy->GetRouteExplorer().Get();
        tpk::SerialStream state = Items(c.state);
        copy->ReadAiRouteState(state);
        ASSERT_TRUE(copy->GetRouteExplorer());
        EXPECT_EQ(copy->GetRouteExplorer().Get() == before, c.kept && !otherRoute);
        EXPECT_EQ(copy->GetRouteExplorer()->route, m_data->Route());
        EXPECT_EQ(copy->GetRouteExplorer()->current, c.current);
        EXPECT_EQ(copy->GetRouteExplorer()->second, c.second);
    }
    // A follower of a formation leader gets no explorer from the state.
    TestGameObject* leader = Make({0, 0, 0, 1});
    TestGameObject* follower = Make({2, 0, 0, 1});
    follower->JoinFormation(leader, true);
    ASSERT_EQ(follower->GetFormationLeader(), leader);
    // The same items were accepted in the first case of the table, so it is the formation that
    // keeps the follower from getting an explorer.
    tpk::SerialStream state = Items({0, 1, 2, 1, 0});
    follower->ReadAiRouteState(state);
    EXPECT_FALSE(follower->GetRouteExplorer());
    follower->LeaveFormation();
}

TEST_F(AiRouteStateTest, AStateNamingNoRouteOrPointsOffItReleasesTheExplorerAndAShortOneChangesNothingElse) {
    TestGameObject* copy = Make();
    struct Case {
        const char* name;
        std::initializer_list<int32_t> state;
    };
    // The route has points 0 to 3, so 4 is the first one past it, while -1 is still allowed as
    // second. INT32_MAX catches a range check that adds to the point before comparing, as the sum
    // would overflow.
    const Case kCases[] = {
        {"no route of that index", {0, 7, 0, -1, 0}},
        {"a negative route index", {1, -5, 0, -1, 0}},
        {"an unknown kind", {3, 1, 0, -1, 0}},
        {"a current point past the route", {0, 1, 4, -1, 0}},
        {"a second point below -1", {2, 1, 0, -2, 0}},
        {"a huge point", {2, 1, INT32_MAX, 0, 0}},
        {"cut short", {0, 1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an explorer, so finding none afterwards shows that the read took
        // it away.
        CreateSimpleRouteExplorer(copy, m_data->Route(), 0);
        tpk::SerialStream state = Items(c.state);
        testsupport::TraceCapture trace;
        copy->ReadAiRouteState(state);
        EXPECT_FALSE(copy->GetRouteExplorer());
        EXPECT_TRUE(trace.Contains("GameObjectBase::ReadAiRouteState"));
        tpk::SerialStream skipped = Items(c.state);
        // Skipping depends on the items being there, not on their values: the states with five
        // items pass in spite of their bad indices, and the one with three fails.
        EXPECT_EQ(GameObjectBase::SkipAiRouteState(skipped), c.state.size() >= 5);
    }
    // Without a mission there are no routes to find.
    m_data.reset();
    m_other.reset();
    // The last case has already released the copy's explorer, so it no longer refers to the routes
    // just dropped. TearDown later finds both pointers empty, and resetting them again does
    // nothing.
    MissionMgr::DestroyInstance();
    RouteData own({{0, 0, 0, {1}}, {0, 0, 20, {0}}});
    CreateSimpleRouteExplorer(copy, own.Route(), 0);
    // Points 1 and 0 would fit this two-point route, so the explorer is released because index 0
    // cannot be looked up without a mission, not because of a bad point.
    tpk::SerialStream state = Items({0, 0, 1, 0, 0});
    copy->ReadAiRouteState(state);
    EXPECT_FALSE(copy->GetRouteExplorer());
}

}  // namespace route_state_test
