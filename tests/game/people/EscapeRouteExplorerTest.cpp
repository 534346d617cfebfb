/*
 * Checks how an escape route explorer picks a lane on a route, aims ahead within it, changes
 * segments and stops. Each test builds a small route, places an owner and creates an explorer with
 * a known seed; all but the first then call Step, which reports the target point. The tests read
 * the explorer's fields directly, and where a value is random they repeat the draws on a copy of
 * the random state. The order of those draws is therefore part of what is tested.
 */
#include "game/people/EscapeRouteExplorer.h"

#include "base/math/Random.h"
#include "tests/game/people/PeopleRig.h"

namespace escape_route_test {

using routedata::PointSpec;
using routedata::RouteData;
using tpk::mt::Vector;

class EscapeRouteExplorerTest : public peoplerig::PeopleScene {
protected:
    humanrig::TestHuman* Owner(const Vector& at) {
        humanrig::TestHuman* owner = Make("owner.tpo", HumanParams(), at);
        // The segment-end test relies on this 5: the explorer moves on once the owner is less than
        // that from the segment's end. The owner may be null here, so each test asserts on it
        // before use.
        if (owner) owner->routeUpdateDistance = 5.0f;
        return owner;
    }
    static void Place(GameObjectBase* object, const Vector& at) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        // Row 3 is the translation, so the object is moved without being turned.
        world.SetRow(3, at);
        object->SetWorld(world);
    }
};

// Along z: p0 (0, 0, 0) - p1 (0, 0, 20) - p2 (0, 0, 40), every point 3 wide.
const std::vector<PointSpec> kStreet = {{0, 0, 0, {1}, 3.0f}, {0, 0, 20, {0, 2}, 3.0f}, {0, 0, 40, {1}, 3.0f}};

TEST_F(EscapeRouteExplorerTest, TheLaneComesFromTheSeed) {
    RouteData data(kStreet);
    humanrig::TestHuman* owner = Owner({0, 0, 0, 1});
    ASSERT_NE(owner, nullptr);
    for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{0xBEEF}, uint64_t{0xFFFF}}) {
        SCOPED_TRACE(seed);
        EscapeRouteExplorer explorer(owner, data.Route(), 0, seed);
        uint64_t state = seed;
        const uint64_t first = tpk::mt::RandomStep(state);
        // Scales the upper 32 bits to 0..299 without a modulo: an upper half of 0x80000000 gives
        // 150. Later timers run from 300 to 599, so the first lane is held for a shorter time.
        EXPECT_EQ(explorer.laneTimer, static_cast<int32_t>(((first >> 32) * 300) >> 32));
        const uint64_t second = tpk::mt::RandomStep(state);
        EXPECT_FLOAT_EQ(explorer.lateralOffset, tpk::mt::RandomUnitOf(second) * 2.0f - 1.0f);
        // Equal states show that construction makes exactly two draws, the timer first and the
        // lane second. One draw more would shift every later value.
        EXPECT_EQ(explorer.random, state);
        // p0 links only to p1, so the first segment runs from 0 to 1 whatever the seed.
        EXPECT_EQ(explorer.second, 0);
        EXPECT_EQ(explorer.current, 1);
        EXPECT_FLOAT_EQ(explorer.wayPointWidth, 3.0f);
        EXPECT_GE(explorer.lateralOffset, -1.0f);
        EXPECT_LT(explorer.lateralOffset, 1.0f);
    }
}

TEST_F(EscapeRouteExplorerTest, TheTargetLiesAheadInTheLane) {
    RouteData data(kStreet);
    humanrig::TestHuman* owner = Owner({0, 0, 0, 1});
    ASSERT_NE(owner, nullptr);
    struct Case {
        const char* name;
        Vector at;
        float lateral;
        Vector target;
    };
    // Width 3: 6 ahead of the projection, 3 x lateral to the left (-x) of the line.
    const Case kCases[] = {
        {"on the line", {0, 0, 5, 1}, 0.0f, {0, 0, 11, 1}},
        {"right lane", {1, 0, 2, 1}, -1.0f, {3, 0, 8, 1}},
        {"left lane, off the line", {-4, 0, 7, 1}, 0.5f, {-1.5f, 0, 13, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EscapeRouteExplorer explorer(owner, data.Route(), 0, 7);
        // Replaces the drawn lane so that the target can be worked out by hand. In the last case z
        // is 7 + 6 = 13 and x is -3 x 0.5 = -1.5; the owner's own x of -4 plays no part.
        explorer.lateralOffset = c.lateral;
        Place(owner, c.at);
        Vector target;
        EXPECT_TRUE(explorer.Step(target));
        EXPECT_NEAR(target.x, c.target.x, 1e-4f);
        EXPECT_NEAR(target.y, c.target.y, 1e-4f);
        EXPECT_NEAR(target.z, c.target.z, 1e-4f);
        EXPECT_FLOAT_EQ(target.w, 1.0f);
        EXPECT_FALSE(explorer.finished);
    }
}

TEST_F(EscapeRouteExplorerTest, ItMovesOnAtTheSegmentsEndAndFinishesAtADeadEnd) {
    RouteData data(kStreet);
    humanrig::TestHuman* owner = Owner({0, 0, 0, 1});
    ASSERT_NE(owner, nullptr);
    EscapeRouteExplorer explorer(owner, data.Route(), 0, 7);
    Vector target;
    // 20^2 < (along + 5)^2 from along 15 on (strictly beyond).
    Place(owner, {0, 0, 14.9f, 1});
    explorer.Step(target);
    EXPECT_EQ(explorer.current, 1);
    // 14.9 + 5 = 19.9 falls short of the length 20, while 15.1 + 5 = 20.1 passes it.
    Place(owner, {0, 0, 15.1f, 1});
    explorer.Step(target);
    EXPECT_EQ(explorer.second, 1);
    EXPECT_EQ(explorer.current, 2);
    // p2 leads only back to p1, so this segment is the last one. endReached is set on entering it,
    // finished only near its end.
    EXPECT_TRUE(explorer.endReached);
    EXPECT_FALSE(explorer.finished);
    // This is 16 along the segment from p1 to p2, and 16 + 5 is beyond 20. Step still returns true
    // on the call that finishes.
    Place(owner, {0, 0, 36, 1});
    EXPECT_TRUE(explorer.Step(target));
    EXPECT_TRUE(explorer.finished);
}

TEST_F(EscapeRouteExplorerTest, AStartWithoutLinksFinishesAtOnce) {
    RouteData data({{0, 0, 0, {}, 3.0f}, {0, 0, 20, {0}, 3.0f}});
    humanrig::TestHuman* owner = Owner({0, 0, 0, 1});
    ASSERT_NE(owner, nullptr);
    EscapeRouteExplorer explorer(owner, data.Route(), 0, 7);
    // -1 means that there is no next point. The link from p1 back to p0 does not help, as only the
    // start point's own links count.
    EXPECT_EQ(explorer.current, -1);
    Vector target;
    EXPECT_TRUE(explorer.Step(target));
    EXPECT_TRUE(explorer.finished);
}

TEST_F(EscapeRouteExplorerTest, TheLaneIsDrawnAgainWhenItsTimerRunsOut) {
    RouteData data(kStreet);
    humanrig::TestHuman* owner = Owner({0, 0, 1, 1});
    ASSERT_NE(owner, nullptr);
    EscapeRouteExplorer explorer(owner, data.Route(), 0, 3);
    const int32_t timer = explorer.laneTimer;
    const float lane = explorer.lateralOffset;
    Vector target;
    // The owner stands still at z 1, so no segment change interferes and each Step takes one off
    // the timer. Reaching 0 keeps the lane; the Step after that draws a new one.
    for (int32_t i = 0; i < timer; ++i) explorer.Step(target);
    EXPECT_EQ(explorer.laneTimer, 0);
    EXPECT_FLOAT_EQ(explorer.lateralOffset, lane);
    // Copied before the redraw so that the same draws can be repeated here, again the timer first
    // and then the lane.
    uint64_t state = explorer.random;
    const int32_t next = tpk::mt::RandomInt(state, 300, 600);
    const float nextLane = tpk::mt::RandomFloat(state) * 2.0f - 1.0f;
    explorer.Step(target);
    EXPECT_EQ(explorer.laneTimer, next);
    EXPECT_FLOAT_EQ(explorer.lateralOffset, nextLane);
    EXPECT_GE(explorer.laneTimer, 300);
    EXPECT_LT(explorer.laneTimer, 600);
}

}  // namespace escape_route_test
