// The sentry gun: the device made by class name on the bullet scene (its
// order, refused in effect while arming, the countdown of delay x order
// number, the one unfold into a turret riding on it), the turret's rhythm
// of shots and its end with the device, its search for the strictly
// nearest hostile, and the traced gaps in its data; then, on the nest
// tests' kit-made doll as the turret's model (barrel "Chest"), the aim:
// the elevation limit, the turn step and the wait, and team -1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bullets/SentryGunBullet01.h"
#include "game/bullets/SentryGunBullet_Open01.h"
#include "game/objects/TeamManager.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/support/TestSupport.h"

namespace sentry_gun_test {

using bullettest::Character;
using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

// The settings the tests vary; SentryTpo fixes the rest. Tests name only the fields they care
// about, and designated initializers must follow the declaration order, so a new field belongs
// where that order still holds. Arm, delay, wait and interval count steps; turn is in radians per
// aim.
struct Sentry {
    int32_t arm = 0;
    int32_t delay = 0;
    float radius = 30.0f;
    float turn = 0.1f;
    int32_t wait = 0;
    const char16_t* barrel = u"Chest";
    int32_t shots = 3;
    int32_t interval = 0;
    const char16_t* bullet = u"";
};

// The device and the turret read the same array, by position: moving or dropping an entry shifts
// the meaning of those after it. The three floats after the barrel name are the muzzle's offset in
// the barrel's frame, half a unit forward, which the elevation test measures.
TpoNode SentryTpo(const Sentry& s) {
    return TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(s.arm), TpoNode::Int(s.delay),
                           TpoNode::Float(s.radius), TpoNode::Float(s.turn), TpoNode::Int(s.wait),
                           TpoNode::String(s.barrel),
                           TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Float(0.5f)}),
                           TpoNode::String(s.bullet), TpoNode::Int(s.shots), TpoNode::Int(s.interval), TpoNode::Int(60),
                           TpoNode::Float(2.0f), TpoNode::Float(0.1f), TpoNode::Array({}), TpoNode::Array({}),
                           TpoNode::String(u""), TpoNode::Array({})});
}

using Hold = xgs::game::SceneObjectHandle;

class SentryGunTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        // The base builds the scene first, since the floor is put into it.
        SolidScene::SetUp();
        AddFloor(8, 5.0f, 0.0f);
    }
    // A device dropped onto the floor; the update in which it stuck has run.
    SentryGunBullet01* Drop(const ParamNode& node) {
        BulletBase::InitParam param = Record(nullptr, 0.2f);
        // Longer than the 20 steps allowed for sticking below, so the device cannot run out of
        // life while it falls, yet short enough for a later test to outlast it.
        param.m_alive_time = 30;
        param.m_gravity_factor = 1.0f;
        param.m_custom_parameter = node.Get();
        auto* device = Shoot<SentryGunBullet01>(u"SentryGunBullet01", param, P(0, 0.3f, 0), P(0, -1, 0));
        for (int i = 0; i < 20 && device && !device->Control().m_stuck; ++i) Frames(1);
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // The device may therefore come back null, and callers must check it.
        EXPECT_TRUE(device && device->Control().m_stuck);
        return device;
    }
    // The result is the device's answer to the message, which says only that the order was taken,
    // not that a countdown began.
    static bool Order(SentryGunBullet01* device, int32_t number) { return device->DeliverMessage(0x2100, &number); }
    // A turret made directly at `at`, without a model.
    SentryGunBullet_Open01* MakeTurret(const ParamNode& node, const Vector& at, int32_t team) {
        // No animation model is set, so this turret has no barrel and needs no wake-up clip.
        SentryGunBullet_Open01::InitParam param;
        param.m_custom_parameter = node.Get();
        param.m_team = team;
        tpk::mt::Matrix world = bullettest::Translation(at);
        return SentryGunBullet_Open01::Create(*m_scene, &world, param);
    }
};

TEST_F(SentryGunTest, AnOrderDeploysAfterDelayTimesItsNumberStepsOnceAndTheCaseStopsDrawing) {
    struct Case {
        const char* name;
        int32_t order;
        int32_t deployUpdate;  // the update after the order that makes the turret
    };
    // The countdown is delay times order number, and the turret comes in the update after it runs
    // out: 30 * 0 gives update 1, 30 * 2 = 60 gives update 61.
    const Case kCases[] = {{"order 0: the first update", 0, 1}, {"order 2 of delay 30: the 61st", 2, 61}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node(SentryTpo({.arm = 0, .delay = 30}));
        SentryGunBullet01* device = Drop(node);
        ASSERT_NE(device, nullptr);
        const Hold keep = device->LockSelf();
        EXPECT_FALSE(device->Control().m_expire) << "a stuck device no longer ends with its lifetime";
        Frames(1);
        EXPECT_TRUE(device->DrawsCase());
        ASSERT_TRUE(Order(device, c.order));
        // True even for order 0: the message only starts the countdown, and the turret is made in
        // a later update, never inside the call.
        EXPECT_TRUE(device->CountingDown());
        int32_t update = 0;
        // The limit of 80 lies past the latest expected update, 61, so a device that never deploys
        // fails the comparison instead of hanging the test.
        while (update < 80 && !device->Turret()) {
            Frames(1);
            ++update;
        }
        EXPECT_EQ(update, c.deployUpdate);
        SentryGunBullet_Open01* turret = device->Turret();
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->GetCarrier(), device) << "it rides on the device";
        EXPECT_FALSE(device->PendingDeploy());
        // The case is still checked one frame after the turret appears, not in the frame that
        // makes it.
        Frames(1);
        EXPECT_FALSE(device->DrawsCase()) << "only the turret is seen";
        // Well past the 30 steps of its lifetime: stuck, it stays.
        Frames(40);
        EXPECT_EQ(Live<SentryGunBullet_Open01>().size(), 1u) << "it unfolds once";
        EXPECT_FALSE(device->IsRemoving());
        device->Remove();
        // No step lies between: removing the device marks its turret at once.
        EXPECT_TRUE(turret->IsRemoving()) << "the turret goes with its device";
        // Lets both objects go, so that the next case again counts exactly one live turret.
        Frames(1);
    }
}

TEST_F(SentryGunTest, AnOrderWhileArmingIsAnsweredTrueAndTheDeviceNeverDeploys) {
    // Forty steps of arming outlast the drop, which takes at most 20, so the order can still be
    // sent with exactly five steps left.
    const ParamNode node(SentryTpo({.arm = 40, .delay = 0}));
    SentryGunBullet01* device = Drop(node);
    ASSERT_NE(device, nullptr);
    const Hold keep = device->LockSelf();
    while (device->ArmSteps() > 5) Frames(1);
    ASSERT_EQ(device->ArmSteps(), 5);
    EXPECT_TRUE(Order(device, 0)) << "taken, so the weapon does not send it again";
    EXPECT_FALSE(device->CountingDown());
    // Far beyond the five steps left: the order was dropped, not kept until arming ended, so the
    // device stays ready to deploy but does not.
    Frames(60);
    EXPECT_EQ(device->ArmSteps(), 0);
    EXPECT_EQ(device->Turret(), nullptr);
    EXPECT_TRUE(device->PendingDeploy());
    EXPECT_FALSE(device->DeliverMessage(0x2101, nullptr)) << "other messages are not its";
}

TEST_F(SentryGunTest, ShotsComeEveryIntervalPlusTwoStepsAndThePairGoesInThe302ndStepFromTheLast) {
    struct Case {
        const char* name;
        int32_t shots;
        int32_t interval;
        std::vector<int32_t> shotSteps;  // active steps of the shots
        int32_t removedStep;
    };
    // A shot comes every interval + 2 steps, the first after one full period: interval 2 gives 4
    // and 8. The end is the 302nd step counting the last shot's step as the first, so 6 + 301 =
    // 307 and 8 + 301 = 309. With no shots the count starts at the first active step, giving 302.
    const Case kCases[] = {
        {"interval 0, three shots", 3, 0, {2, 4, 6}, 307},
        {"interval 2, two shots", 2, 2, {4, 8}, 309},
        {"no shots", 0, 0, {}, 302},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A bullet class that does not exist: the shots are counted all the same.
        const ParamNode node(SentryTpo({.shots = c.shots, .interval = c.interval, .bullet = u"NoSuchBullet"}));
        SentryGunBullet01* device = Drop(node);
        ASSERT_NE(device, nullptr);
        const Hold keepDevice = device->LockSelf();
        ASSERT_TRUE(Order(device, 0));
        // Order 0 makes the turret in this one update.
        Frames(1);
        SentryGunBullet_Open01* turret = device->Turret();
        ASSERT_NE(turret, nullptr);
        const Hold keepTurret = turret->LockSelf();
        // Without a model it wakes in its first update.
        for (int i = 0; i < 3 && !turret->Awake(); ++i) Frames(1);
        ASSERT_TRUE(turret->Awake());
        std::vector<int32_t> shotSteps;
        int32_t removed = -1;
        // Step 1 is the first update after waking, which is why waking is waited for separately.
        // The limit of 320 lies past the latest end, 309; if nothing is removed by then, -1 fails
        // the comparison.
        for (int32_t step = 1; step <= 320 && removed < 0; ++step) {
            const int32_t before = turret->Shots();
            Frames(1);
            // The counter is compared around each single frame, which ties every shot to its step.
            if (turret->Shots() != before) shotSteps.push_back(step);
            if (turret->IsRemoving()) {
                removed = step;
                EXPECT_TRUE(device->IsRemoving()) << "with its device";
            }
        }
        EXPECT_EQ(shotSteps, c.shotSteps);
        EXPECT_EQ(removed, c.removedStep);
        Frames(1);
    }
}

TEST_F(SentryGunTest, TheStrictlyNearestHostileWithinTheRadiusIsTheTarget) {
    struct Case {
        const char* name;
        std::vector<float> hostiles;  // distances along x, team 1
        int32_t expected;             // index of the target, -1 none
    };
    // Turret and hostiles share a height and a line, so the distance is simply x. In the last row
    // the nearer one is made second, so the choice cannot come from the order of creation.
    const Case kCases[] = {
        {"10 and 12 in radius 11: the first", {12.0f, 10.0f}, 1},
        {"exactly at the radius: not taken", {11.0f}, -1},
        {"only beyond the radius", {12.0f}, -1},
        {"the nearer of two inside", {7.0f, 4.0f}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 11 lies between 10 and 12, and is also used as an exact distance: the comparison with
        // the radius is strict.
        const ParamNode node(SentryTpo({.radius = 11.0f}));
        SentryGunBullet_Open01* turret = MakeTurret(node, P(0, 1, 0), 0);
        ASSERT_NE(turret, nullptr);
        // A friendly character nearer than all is never a target.
        Character* friendly = MakeCharacter(P(0, 1, 2), 0);
        std::vector<Character*> hostiles;
        for (size_t i = 0; i < c.hostiles.size(); ++i)
            hostiles.push_back(MakeCharacter(P(c.hostiles[i], 1, 0), 1));
        Frames(2);
        GameObjectBase* target = turret->Target();
        if (c.expected < 0) {
            EXPECT_EQ(target, nullptr);
        } else {
            EXPECT_EQ(target, hostiles[static_cast<size_t>(c.expected)]);
        }
        // The search runs every step: a target that goes is dropped.
        for (Character* h : hostiles) h->Remove();
        Frames(2);
        // The friendly character is still there two units away, so this also shows that the turret
        // does not fall back on its own team.
        EXPECT_EQ(turret->Target(), nullptr);
        turret->Remove();
        friendly->Remove();
        Frames(1);
    }
}

TEST_F(SentryGunTest, AMissingBulletClassOrBarrelIsTracedAndTheTurretStillCountsItsShots) {
    // Capturing must start before the turret is made: both messages are written during creation,
    // and no frame runs before they are looked for.
    testsupport::TraceCapture trace;
    const ParamNode node(SentryTpo({.barrel = u"Nowhere", .shots = 2, .bullet = u"NoSuchBullet"}));
    SentryGunBullet_Open01* turret = MakeTurret(node, P(0, 1, 0), 0);
    ASSERT_NE(turret, nullptr);
    EXPECT_TRUE(trace.Contains("SentryGunBullet_Open01(class not found : NoSuchBullet)\n"));
    EXPECT_TRUE(trace.Contains("SentryGunBullet_Open01(barrel node not found : Nowhere)"));
    EXPECT_FALSE(turret->HasBarrel());
    // Waking takes one update and the shots come at active steps 2 and 4, so both fall within
    // eight frames. A third would come by the seventh, so the count also shows that firing stops.
    Frames(8);
    EXPECT_EQ(turret->Shots(), 2);
    turret->Remove();
    Frames(1);
}

// ---- the aim, on a model with a barrel ----

class SentryAimTest : public nesttest::NestTest {
protected:
    SentryGunBullet_Open01* MakeTurret(const Sentry& sentry, int32_t team) {
        // The nodes are members so that they outlive this call, as the record holds only what
        // Get() returns. A second call frees the nodes of the first turret, so a test should make
        // just one.
        m_node = std::make_unique<ParamNode>(SentryTpo(sentry));
        m_model = std::make_unique<ParamNode>(AnimationModelNode());
        SentryGunBullet_Open01::InitParam param;
        param.m_custom_parameter = m_node->Get();
        param.m_animation_model = m_model->Get();
        param.m_team = team;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        SentryGunBullet_Open01* turret = SentryGunBullet_Open01::Create(*m_system, &world, param);
        EXPECT_NE(turret, nullptr);
        if (turret) {
            // Checked here because the aim tests would mean nothing on a model whose barrel or
            // animation layer was not found.
            EXPECT_TRUE(turret->HasBarrel());
            EXPECT_GE(turret->MainLayer(), 0);
        }
        return turret;
    }
    nesttest::KitAnt* Ant(const Vector& at) {
        auto* ant = Make<nesttest::KitAnt>(u"app:/ant.tpo", at.x, at.y, at.z);
        EXPECT_NE(ant, nullptr);
        // Team 1, hostile to the turrets of team 0.
        if (ant) ant->SetTeam(1, true);
        return ant;
    }
    // Steps until the turret has woken (the waking step included).
    void Wake(SentryGunBullet_Open01* turret) {
        for (int i = 0; i < 60 && !turret->Awake(); ++i) Frames(1);
        // A fatal failure here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(turret->Awake());
    }
    // Reads the node's place as it is now. The clip moves the node, so a value taken earlier can
    // be slightly off.
    Vector Barrel(SentryGunBullet_Open01* turret) {
        return turret->Model().Nodes().nodes[static_cast<size_t>(turret->Model().Nodes().FindNodeIndex(u"Chest"))]
            .world.GetRow(3);
    }

    std::unique_ptr<ParamNode> m_node;
    std::unique_ptr<ParamNode> m_model;
};

TEST_F(SentryAimTest, ItWakesBeforeItAimsAndATargetStraightAboveStopsTheElevationAtHalfARadian) {
    // With no shots the turret still has about 300 active steps before it goes, enough for the aim
    // to settle.
    SentryGunBullet_Open01* turret = MakeTurret({.radius = 50.0f, .turn = 0.1f, .wait = 0, .shots = 0}, 0);
    ASSERT_NE(turret, nullptr);
    Ant(P(0, 20, 0));
    Frames(1);
    EXPECT_FALSE(turret->Awake()) << "the wake-up clip runs first";
    EXPECT_NE(turret->Target(), nullptr) << "the search runs while it wakes";
    Wake(turret);
    EXPECT_FLOAT_EQ(turret->Pitch(), 0.0f) << "no aim while waking";
    // At 0.1 a step with no wait, half a radian takes about five aims; the remaining frames show
    // that the pitch stays at its limit.
    Frames(40);
    // Despite its name, this is the limit for looking up: the forward row's y below comes out at
    // +sin(0.5), about 0.479.
    EXPECT_FLOAT_EQ(turret->Pitch(), SentryGunBullet_Open01::kPitchLow);
    EXPECT_NEAR(turret->MuzzleMatrix().GetRow(2).y, std::sin(0.5f), 1e-4f) << "the barrel looks up 0.5 rad";
    const Vector muzzle = turret->MuzzleMatrix().GetRow(3);
    const Vector barrel = Barrel(turret);
    EXPECT_NEAR(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(muzzle, barrel)), 0.5f, 1e-4f) << "the offset in the barrel's frame";
}

TEST_F(SentryAimTest, TheBarrelTurnsAtMostTheTurnStepThenHoldsForTheAimWait) {
    constexpr int32_t kWait = 4;
    SentryGunBullet_Open01* turret = MakeTurret({.radius = 500.0f, .turn = 0.1f, .wait = kWait, .shots = 0}, 0);
    ASSERT_NE(turret, nullptr);
    Wake(turret);
    // Taken after waking, so that the target can be placed level with the barrel as it then
    // stands.
    const Vector barrel = Barrel(turret);
    // The target lies at yaw 1 and pitch 0, as yaw is measured from +z towards +x. It is made only
    // now, so the yaw starts from 0. At 200 units a small sway of the barrel hardly changes the
    // angle, and the radius of 500 keeps it in range.
    Ant(P(barrel.x + 200.0f * std::sin(1.0f), barrel.y, barrel.z + 200.0f * std::cos(1.0f)));
    // The yaw before the first frame is kept too, so 30 frames give 30 differences.
    std::vector<float> yaws{turret->Yaw()};
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        yaws.push_back(turret->Yaw());
    }
    std::string pattern;
    for (size_t i = 1; i < yaws.size(); ++i) {
        const float turn = yaws[i] - yaws[i - 1];
        // One letter a frame: '.' still, 'T' a full step forward, 't' a smaller turn, '?' anything
        // beyond the step or a full step back. For example 0.1 gives 'T' and 0.04 gives 't'.
        pattern += std::fabs(turn) < 1e-4f                ? '.'
                   : std::fabs(turn - 0.1f) < 1e-4f       ? 'T'
                   : std::fabs(turn) < 0.1f               ? 't'
                                                          : '?';
    }
    // The counter starts at 0: kWait + 1 steps before the first aim, ten
    // turns of 0.1 (the doll's clip sways the barrel a little, so the last
    // may be a little short), then kWait + 1 steps still before it aims
    // again (and finds itself on target).
    const std::string still(kWait + 1, '.');
    const std::string turns(9, 'T');
    // Five still, ten turning and five still make the 20 letters compared. The last ten frames are
    // left to the yaw check below.
    EXPECT_TRUE(pattern.substr(0, 20) == still + turns + "T" + still || pattern.substr(0, 20) == still + turns + "t" + still)
        << pattern;
    EXPECT_NEAR(turret->Yaw(), 1.0f, 0.01f);
    EXPECT_NEAR(turret->Pitch(), 0.0f, 0.01f);
}

TEST_F(SentryAimTest, TeamMinusOneSearchesNothingAndFiresStraightAhead) {
    SentryGunBullet_Open01* turret = MakeTurret({.radius = 50.0f, .turn = 0.1f, .wait = 0, .shots = 3}, kNoTeam);
    ASSERT_NE(turret, nullptr);
    // About seven units away, well inside the radius of 50, so only the team can explain why no
    // target is found.
    Ant(P(5, 1, 5));
    Wake(turret);
    Frames(10);
    EXPECT_EQ(turret->Target(), nullptr);
    // Having no target does not hold back the shots: at interval 0 they fall at active steps 2, 4
    // and 6, within these ten frames.
    EXPECT_EQ(turret->Shots(), 3);
    EXPECT_FLOAT_EQ(turret->Pitch(), 0.0f);
    EXPECT_FLOAT_EQ(turret->Yaw(), 0.0f);
    // The turret was made with the identity matrix, so straight ahead is +z.
    const Vector forward = turret->MuzzleMatrix().GetRow(2);
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
}

}  // namespace sentry_gun_test
