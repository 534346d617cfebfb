// The spot marker in a scene of game objects with teams: its colour by how
// the target's team stands to the spotter's, its beeps, following its
// target and its end; and where it sits on the screen for points in front
// of the camera and behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/effects/SpotEffect.h"
#include "tests/game/objects/GameObjectRig.h"

namespace spot_effect_test {

using gameobjtest::TestGameObject;
using tpk::mt::Matrix;
using tpk::mt::Vector;

// Global because the beep player is a plain function pointer, which cannot carry a counter along.
// SetUp clears it so that tests do not see each other's beeps.
int g_beeps = 0;
// Counts calls with the marker's own preset and ignores others, so a different sound would not
// pass for a beep.
void CountBeep(const char16_t* preset) {
    if (std::u16string(preset) == SpotEffect::kBeepPreset) ++g_beeps;
}

class SpotEffectTest : public gameobjtest::GameObjectTest {
protected:
    void SetUp() override {
        GameObjectTest::SetUp();
        g_beeps = 0;
        SpotEffect::SetBeepPlayer(&CountBeep);
    }
    void TearDown() override {
        // The player is shared by all markers, so it is taken out again; otherwise later tests
        // would go on calling CountBeep.
        SpotEffect::SetBeepPlayer(nullptr);
        GameObjectTest::TearDown();
    }
    TestGameObject* MakeInTeam(TeamID team, const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f}) {
        TestGameObject* object = Make(at);
        // An object for kNoTeam is left as Make returned it, without a call to SetTeam.
        if (team != kNoTeam) object->SetTeam(team, true);
        return object;
    }
    // Makes a marker the way a caller does: weak handles to both objects, the offset, and a
    // starting matrix. A null spotter or target leaves its handle empty.
    SpotEffect* Mark(xgs::game::SceneObject* spotter, xgs::game::SceneObject* target, const Vector& offset) {
        SpotEffect::InitParam param;
        if (spotter) param.m_spotter = spotter->LockSelf();
        if (target) param.m_target = target->LockSelf();
        param.m_offset = offset;
        Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, offset);
        // The offset comes first in the product, so it is taken in the target's space: (0, 2, 0)
        // on a target at (10, 0, 0) starts at (10, 2, 0). Without a target the offset is the world
        // position itself.
        if (target) Matrix::Multiply(world, world, target->GetWorld());
        return m_system->CreateTyped<SpotEffect>(&world, param);
    }
};

// A scene object that is no game object.
class Post : public xgs::game::SceneObject {
public:
    explicit Post(InitParamBase& param) : SceneObject(param) {}
};

TEST_F(SpotEffectTest, TheMarkersColourFollowsHowTheTargetStandsToTheSpotter) {
    TestGameObject* spotter = MakeInTeam(0);
    xgs::game::SceneObject::InitParamBase record;
    Post* post = m_system->CreateTyped<Post>(record);
    struct Case {
        const char* name;
        xgs::game::SceneObject* target;
        Vector color;
    };
    // The colours are seen from team 0, the spotter's. A target that is no game object has no team
    // to compare and gets white, just like no target at all.
    const Case kCases[] = {
        {"hostile", MakeInTeam(1), {1.0f, 0.0f, 0.0f, 1.0f}},
        {"friendly", MakeInTeam(2), {0.25f, 0.25f, 1.0f, 1.0f}},
        {"same team", MakeInTeam(0), {0.25f, 0.25f, 1.0f, 1.0f}},
        {"neutral", MakeInTeam(3), {1.0f, 1.0f, 1.0f, 1.0f}},
        {"no team counts as hostile", MakeInTeam(kNoTeam), {1.0f, 0.0f, 0.0f, 1.0f}},
        {"no game object", post, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"nothing", nullptr, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SpotEffect* marker = Mark(spotter, c.target, {0, 1, 0, 1});
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->Color().x, c.color.x);
        EXPECT_EQ(marker->Color().y, c.color.y);
        EXPECT_EQ(marker->Color().z, c.color.z);
        EXPECT_EQ(marker->Color().w, 1.0f);
        EXPECT_EQ(marker->FollowsTarget(), c.target != nullptr);
    }
    // A spotter without a team sees every game object as hostile.
    TestGameObject* loner = MakeInTeam(kNoTeam);
    // Team 2 is friendly to team 0 in the table above. Green alone tells the colours apart: 0 for
    // hostile, 0.25 for friendly and 1 for neutral.
    EXPECT_EQ(Mark(loner, MakeInTeam(2), {0, 0, 0, 1})->Color().y, 0.0f);
}

TEST_F(SpotEffectTest, ItBeepsAtSteps15_75_135And195AndLives602Steps) {
    SpotEffect* marker = Mark(nullptr, nullptr, {3, 0, 0, 1});
    ASSERT_NE(marker, nullptr);
    // The raw pointer must not be used after the removal is carried out, so the last check asks
    // this handle.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(marker->LockSelf());
    std::vector<int> beeps;
    for (int step = 0; step < 602; ++step) {
        // Checked before each step, so the marker must still be live after 601 steps; the step
        // numbered 601, counting from 0, is the one that ends it.
        ASSERT_FALSE(marker->IsRemoving()) << step;
        const int before = g_beeps;
        Steps(1);
        if (g_beeps != before) beeps.push_back(step);
    }
    // The first beep comes at step 15 and the others follow 60 steps apart; four beeps and no more
    // in the whole life.
    EXPECT_EQ(beeps, (std::vector<int>{15, 75, 135, 195}));
    EXPECT_TRUE(marker->IsRemoving()) << "the 602nd step is its last";
    // The last step just marks the marker for removal, so its matrix can still be read here; the
    // next step lets it go.
    EXPECT_EQ(marker->GetWorld().m[3][0], 3.0f) << "without a target it stays where it was placed";
    Steps(1);
    EXPECT_FALSE(handle.Lock());
}

TEST_F(SpotEffectTest, ItFollowsItsTargetAndGoesTheStepAfterTheTargetIsGone) {
    TestGameObject* spotter = MakeInTeam(0);
    TestGameObject* target = MakeInTeam(1, {10, 0, 0, 1});
    SpotEffect* marker = Mark(spotter, target, {0, 2, 0, 1});
    ASSERT_NE(marker, nullptr);
    Steps(1);
    target->MoveTo({10, 0, 7, 1});
    Steps(1);
    EXPECT_EQ(marker->GetWorld().m[3][2], 7.0f);
    // The target moved along z and the offset of 2 in y is kept on top of that.
    EXPECT_EQ(marker->GetWorld().m[3][1], 2.0f);
    // A further step with the target at rest lets the drawn position catch up with the simulated
    // one before it is checked.
    Steps(1);
    EXPECT_EQ(marker->DrawPosition().z, 7.0f) << "what the frame draws";
    target->Remove();
    Steps(1);
    EXPECT_TRUE(marker->IsRemoving());
}

TEST_F(SpotEffectTest, AMarkerWhoseTargetWasGoneAtCreationStaysWhereItWasPlaced) {
    TestGameObject* target = MakeInTeam(1, {4, 0, 0, 1});
    const tpk::ut::WeakPtr<xgs::game::SceneObject> gone(target->LockSelf());
    target->Remove();
    Steps(1);
    // Makes sure that the handle is dead before the marker is made; a target still waiting for
    // removal would be a different case.
    ASSERT_FALSE(gone.Lock());
    SpotEffect::InitParam param;
    // The record is filled by hand because Mark needs a live target to take a handle from.
    param.m_target = gone;
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {4, 1, 0, 1});
    SpotEffect* marker = m_system->CreateTyped<SpotEffect>(&world, param);
    ASSERT_NE(marker, nullptr);
    // Whether there is a target to follow is settled at creation. This marker has none to lose, so
    // the missing target does not end it as it does in the test above.
    EXPECT_FALSE(marker->FollowsTarget());
    Steps(10);
    EXPECT_FALSE(marker->IsRemoving());
    EXPECT_EQ(marker->GetWorld().m[3][0], 4.0f);
}

// The camera at the origin looking along -z (view space), 90 degrees up
// and down, depth 0 at the near plane 0.1 and 1 at the far plane 1000.
TEST_F(SpotEffectTest, APointBehindTheCameraIsMarkedAtTheScreensEdgeNotItsCentre) {
    Matrix projection;
    Matrix::PerspectiveFovRH(projection, 1.5707964f, 1.0f, 0.1f, 1000.0f);
    struct Case {
        const char* name;
        Vector at;
        float x, y;
    };
    // With 90 degrees and an aspect of 1 the screen position is x / -z: 5 / 10 = 0.5. A point
    // outside is scaled back to 0.9 along its direction: (5, 0.5) times 0.18 gives (0.9, 0.09).
    // Behind the camera a plain division would flip the side, since -3 / -10 is 0.3 to the right;
    // the marker must stay at the left edge. At the eye there is nothing to divide by, and the
    // centre is expected.
    const Case kCases[] = {
        {"ahead, centred", {0, 0, -10, 1}, 0.0f, 0.0f},
        {"ahead, half right", {5, 0, -10, 1}, 0.5f, 0.0f},
        {"ahead, far right", {50, 5, -10, 1}, 0.9f, 0.09f},
        {"ahead, far up", {0, 30, -10, 1}, 0.0f, 0.9f},
        // Pushed out by 10^7 first: a hair below the axis is the lower edge.
        {"straight behind, a hair low", {0, -1e-6f, 10, 1}, 0.0f, -0.9f},
        {"behind, to the left", {-3, 0, 10, 1}, -0.9f, 0.0f},
        {"at the eye", {0, 0, 0, 1}, 0.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector p = SpotEffect::ScreenPoint(c.at, tpk::mt::kIdentityMatrix, projection);
        EXPECT_NEAR(p.x, c.x, 1e-5f);
        EXPECT_NEAR(p.y, c.y, 1e-5f);
        EXPECT_EQ(p.z, 0.5f);
    }
}

}  // namespace spot_effect_test
