// The turret aim: its axes (full circles, limits, the released stick), the
// node rotations, the angles a peer sends and their following, the motor
// sounds, and the recoils its weapons kick it and the body with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleShotRecoil.h"
#include "game/vehicles/VehicleWeaponAim.h"
#include "graphics/model/ModelInstance.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "tests/game/vehicles/VehicleSoundRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace vehicle_weapon_aim_test {

using datakit::TpoNode;

// A full circle is an axis limited to -kPi and kPi: with those limits it wraps, with narrower ones
// it clamps.
constexpr float kPi = 3.14159265f;

// Sets the limits and the angle and leaves rate, drift, damped and node as Axis initialises them,
// so a test that depends on one of those sets it afterwards.
VehicleWeaponAim::Axis MakeAxis(float minimum, float maximum, float angle) {
    VehicleWeaponAim::Axis axis;
    axis.minimum = minimum;
    axis.maximum = maximum;
    axis.angle = angle;
    return axis;
}

// Step takes the stick, the rise factor, the fall factor and the top speed, then a flag. With a
// rise factor of 1 the rate reaches the stick in one step, so each step moves the angle by the
// whole 0.1.
TEST(VehicleWeaponAimTest, AFullCircleWrapsPastPiAndALimitHoldsTheAngleWithRateZero) {
    VehicleWeaponAim::Axis circle = MakeAxis(-kPi, kPi, 3.1f);
    circle.Step(1.0f, 1.0f, 0.5f, 0.1f, false);
    // 3.1 + 0.1 = 3.2 lies 0.0584 past pi, so the angle goes on from -pi by that excess to about
    // -3.083. Setting it to -pi outright would lose the excess and make the turn stutter at the
    // seam.
    EXPECT_NEAR(circle.angle, -kPi + (3.2f - kPi), 1e-5f) << "on from -pi";
    circle.Step(1.0f, 1.0f, 0.5f, 0.1f, false);
    EXPECT_NEAR(circle.angle, -kPi + (3.3f - kPi), 1e-5f) << "and never stops";
    EXPECT_FLOAT_EQ(circle.rate, 1.0f);
    VehicleWeaponAim::Axis back = MakeAxis(-kPi, kPi, -3.1f);
    back.Step(-1.0f, 1.0f, 0.5f, 0.1f, false);
    // The mirror case: -3.2 is 0.0584 below -pi and comes back in at about 3.083.
    EXPECT_NEAR(back.angle, kPi - (3.2f - kPi), 1e-5f);

    VehicleWeaponAim::Axis limited = MakeAxis(-0.5f, 0.5f, 0.45f);
    // The drift is given a value so that the limit can be seen clearing it along with the rate;
    // left over, it would go on pushing the gun against the stop.
    limited.drift = 0.01f;
    for (int i = 0; i < 3; ++i) {
        limited.Step(1.0f, 1.0f, 0.5f, 0.1f, false);
        EXPECT_FLOAT_EQ(limited.angle, 0.5f);
        EXPECT_FLOAT_EQ(limited.rate, 0.0f);
        EXPECT_FLOAT_EQ(limited.drift, 0.0f);
    }
    // This works because the limit zeroed the rate. Had it stayed at 1, above the fall factor of
    // 0.5, the pull back would give 1 + (-1 - 1) x 0.5 = 0, and the first step would not move the
    // gun.
    limited.Step(-1.0f, 1.0f, 0.5f, 0.1f, false);
    EXPECT_FLOAT_EQ(limited.angle, 0.4f) << "pulling back moves off at once";
}

TEST(VehicleWeaponAimTest, AReleasedStickFallsWithTheFallFactorAndSnapsBelowFourTenthsOfIt) {
    VehicleWeaponAim::Axis axis = MakeAxis(-kPi, kPi, 0.0f);
    // Set directly so that the decay starts at exactly 1. The limits are a full circle because
    // reaching a narrower one would zero the rate before the fall factor did.
    axis.rate = 1.0f;
    // 0.9^30 = 0.042 is above 0.4 x 0.1; 0.9^31 = 0.038 snaps.
    for (int i = 0; i < 30; ++i) axis.Step(0.0f, 0.5f, 0.1f, 0.01f, false);
    EXPECT_NEAR(axis.rate, 0.0424f, 1e-4f);
    axis.Step(0.0f, 0.5f, 0.1f, 0.01f, false);
    // An exact comparison: multiplying by 0.9 approaches zero without reaching it, so the snap is
    // what brings the gun to a real standstill.
    EXPECT_EQ(axis.rate, 0.0f);

    // Pushed from rest the rate rises by the rise factor; against a rate
    // above the fall factor it falls back by the fall factor.
    axis.Step(1.0f, 0.5f, 0.1f, 0.01f, false);
    EXPECT_FLOAT_EQ(axis.rate, 0.5f);
    axis.Step(-1.0f, 0.5f, 0.1f, 0.01f, false);
    // 0.5 - 1.5 x 0.1 = 0.35: the rate is still positive, so a reversed stick slows the gun first
    // and does not turn it round within the step.
    EXPECT_FLOAT_EQ(axis.rate, 0.5f + (-1.0f - 0.5f) * 0.1f);

    // The drift decays by the fall factor, or by 0.02 when damped.
    VehicleWeaponAim::Axis drifting = MakeAxis(-kPi, kPi, 0.0f);
    // The stick is released and the rate is zero, so the drift alone moves this axis.
    drifting.drift = 0.1f;
    drifting.Step(0.0f, 0.5f, 0.1f, 0.01f, false);
    EXPECT_FLOAT_EQ(drifting.drift, 0.09f);
    // The drift decays before it is added: 0.1 x 0.9 = 0.09 goes into the angle, not 0.1. It is
    // added as it stands, without the top speed of 0.01 scaling it.
    EXPECT_NEAR(drifting.angle, 0.09f, 1e-6f);
    drifting.damped = true;
    drifting.Step(0.0f, 0.5f, 0.1f, 0.01f, true);
    // 0.09 x 0.98 = 0.0882, where the fall factor would have given 0.081: damping makes this drift
    // last longer.
    EXPECT_FLOAT_EQ(drifting.drift, 0.09f * 0.98f);
}

// GetMatrices turns the matrices it is handed, yaw first in the argument list, and keeps row 3,
// the translation. The two rows differ so that mixing up the matrices would show.
TEST(VehicleWeaponAimTest, TheNodeRotationsTurnAboutTheirAxesAndLeaveTheTranslation) {
    VehicleWeaponAim aim;
    aim.yaw.angle = 0.7f;
    aim.pitch.angle = -0.3f;
    tpk::mt::Matrix yaw = tpk::mt::kIdentityMatrix, pitch = tpk::mt::kIdentityMatrix;
    yaw.SetRow(3, {1.0f, 2.0f, 3.0f, 1.0f});
    pitch.SetRow(3, {4.0f, 5.0f, 6.0f, 1.0f});
    aim.GetMatrices(yaw, pitch);
    EXPECT_FLOAT_EQ(yaw.m[3][2], 3.0f);
    EXPECT_FLOAT_EQ(pitch.m[3][1], 5.0f);
    EXPECT_NEAR(yaw.m[1][1], 1.0f, 1e-6f) << "about Y";
    // The magnitude alone is compared here; the sign is covered below by turning the opposite way.
    EXPECT_NEAR(std::fabs(yaw.m[0][2]), std::sin(0.7f), 1e-6f);
    EXPECT_NEAR(pitch.m[0][0], 1.0f, 1e-6f) << "about X";
    EXPECT_NEAR(std::fabs(pitch.m[1][2]), std::sin(0.3f), 1e-6f);
    // Opposite signs give opposite turns.
    tpk::mt::Matrix mirrored = tpk::mt::kIdentityMatrix, unused = tpk::mt::kIdentityMatrix;
    aim.yaw.angle = -0.7f;
    // Written to separate matrices because yaw and pitch still have to hold the first call's
    // rotations for the product further down.
    aim.GetMatrices(mirrored, unused);
    EXPECT_NEAR(mirrored.m[0][2], -yaw.m[0][2], 1e-6f);

    // One matrix given twice: the pitch turn, then the yaw turn.
    aim.yaw.angle = 0.7f;
    tpk::mt::Matrix both = tpk::mt::kIdentityMatrix, expected = tpk::mt::kIdentityMatrix;
    aim.GetMatrices(both, both);
    // The expected value is built from the two rotations checked above. Mat33Multiply covers the
    // upper 3x3 part, so that is the part compared.
    tpk::mt::Mat33Multiply(expected, pitch, yaw);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(both.m[r][c], expected.m[r][c], 1e-6f) << r << c;
}

// ReadAngles stores the angles a peer sent and derives from them the rate at which that peer
// turns; FollowAngle then draws an axis towards a received angle. In the stream the pitch comes
// before the yaw.
TEST(VehicleWeaponAimTest, APeersAnglesGiveRatesThatHoldThirtyStepsAndTheAimFollowsTheShortWay) {
    VehicleWeaponAim aim;
    aim.yaw = MakeAxis(-kPi, kPi, 0.0f);
    aim.pitch = MakeAxis(-0.2f, 0.5f, 0.0f);
    aim.maxSpeed = 0.1f;
    tpk::SerialStream out;
    // A copy of aim, so both sides share limits and top speed and differ just in the angles set
    // next.
    VehicleWeaponAim sender = aim;
    sender.pitch.angle = 0.2f;
    sender.yaw.angle = 0.4f;
    sender.WriteAngles(out);
    tpk::SerialStream in(out.Data(), out.Size());
    ASSERT_TRUE(aim.ReadAngles(in));
    // The tolerance is loose because the angles travel as short floats, which round.
    EXPECT_NEAR(aim.receivedPitch, 0.2f, 1e-3f);
    EXPECT_NEAR(aim.receivedYaw, 0.4f, 1e-3f);
    // An eighth of the change, as a fraction of the top speed: 0.4 x 0.125 / 0.1 = 0.5 for the yaw
    // and 0.25 for the pitch.
    EXPECT_NEAR(aim.remoteYawRate, 0.4f * 0.125f / 0.1f, 1e-3f);
    EXPECT_NEAR(aim.remotePitchRate, 0.2f * 0.125f / 0.1f, 1e-3f);
    EXPECT_EQ(aim.remoteHold, 30);

    // Across pi the short way is 0.28 turns, not 6.
    aim.receivedYaw = 3.0f;
    tpk::SerialStream across;
    across.WriteFloat(0.2f);
    across.WriteFloat(-3.0f);
    tpk::SerialStream acrossIn(across.Data(), across.Size());
    ASSERT_TRUE(aim.ReadAngles(acrossIn));
    EXPECT_NEAR(aim.remoteYawRate, (2.0f * kPi - 6.0f) * 0.125f / 0.1f, 1e-4f);
    aim.yaw.angle = 3.0f;
    aim.FollowAngle(aim.yaw, -3.0f);
    // One call closes a twentieth of the gap: 0.05 x 0.283 = 0.014, on towards pi and not back
    // through zero.
    EXPECT_NEAR(aim.yaw.angle, 3.0f + 0.05f * (2.0f * kPi - 6.0f), 1e-5f);
    aim.pitch.angle = 0.0f;
    aim.FollowAngle(aim.pitch, 0.4f);
    // The limited pitch uses the same twentieth, 0.4 x 0.05 = 0.02, and takes the direct way.
    EXPECT_FLOAT_EQ(aim.pitch.angle, 0.02f);

    testsupport::TraceCapture trace;
    tpk::SerialStream broken;
    // Written as a raw 32-bit float because the short form cannot carry a NaN.
    broken.WriteFloat32(std::numeric_limits<float>::quiet_NaN());
    broken.WriteFloat(1.0f);
    tpk::SerialStream brokenIn(broken.Data(), broken.Size());
    EXPECT_FALSE(aim.ReadAngles(brokenIn));
    // The second number was a good one, yet the yaw is not taken: one bad angle drops the pair.
    EXPECT_NEAR(aim.receivedYaw, -3.0f, 1e-3f) << "kept";
    // A single byte is too short for two angles, so this exercises the failed read and not the bad
    // number.
    tpk::SerialStream shortIn(broken.Data(), 1);
    EXPECT_FALSE(aim.ReadAngles(shortIn));
    EXPECT_TRUE(trace.Contains("VehicleWeaponAim::ReadAngles( broken angles"));
}

// The table gives sound entry 0 two names, the loop and the stop. Node 1 stands at height 2 so
// that a sound placed at the yaw node can be told from one at the origin.
TEST(VehicleWeaponAimTest, ATurretThatStopsPlaysItsStopSoundOnceAndNotAgainWithinTwentySteps) {
    vehiclesound::FakePlayer player;
    datakit::TpoWriter writer;
    writer.Add(u"table", TpoNode::Array({TpoNode::String(u"motor"), TpoNode::String(u"stop")}));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    SeManager table;
    table.Load(document.FindValue(u"table"));
    table.SetHandleCount(0, 1);
    tpm::ModelGpuData model;
    model.nodes.resize(2);
    model.nodes[1].world.SetRow(3, {0.0f, 2.0f, 0.0f, 1.0f});

    VehicleWeaponAimAddSe aim;
    aim.yaw = MakeAxis(-kPi, kPi, 0.0f);
    aim.yaw.node = 1;
    aim.pitch = MakeAxis(-0.5f, 0.5f, 0.0f);
    aim.maxSpeed = 0.05f;
    aim.riseFactor = 0.5f;
    aim.fallFactor = 0.5f;
    // Update has to run before PlaySe, which sounds the state the update left behind. The result
    // is the number of stop sounds since the test began, not those of this step.
    auto step = [&](float stick) {
        aim.Update(stick, 0.0f);
        aim.PlaySe(table, 0, 0, model);
        return player.Count(u"stop");
    };
    for (int i = 0; i < 10; ++i) step(1.0f);
    EXPECT_EQ(aim.turning, VehicleWeaponAimAddSe::kTurning);
    ASSERT_EQ(player.Count(u"motor"), 1u) << "the motor loop runs";
    EXPECT_FLOAT_EQ(player.starts[0].position.y, 2.0f) << "at the yaw node";
    EXPECT_FLOAT_EQ(player.starts[0].playback->volume, 0.5f) << "full volume while turning";
    // The sound comes on the first step with the stick released, without waiting for further
    // steps.
    EXPECT_EQ(step(0.0f), 1u) << "stopped: the stop sound";
    EXPECT_EQ(player.starts.back().position.y, 2.0f);
    // Turned and stopped again at once: silent for the next 20 steps.
    for (int i = 0; i < 3; ++i) step(1.0f);
    size_t stops = 0;
    // 3 turning steps and 16 released ones make 19 since the stop sound, still inside the hold of
    // 20; the 4 after them make 23 and pass it.
    for (int i = 0; i < 16; ++i) stops = step(0.0f);
    EXPECT_EQ(stops, 1u);
    // The hold ran out while the turret stood: it stops now.
    for (int i = 0; i < 4; ++i) stops = step(0.0f);
    EXPECT_EQ(stops, 2u);
    // The loop falls quiet with the level.
    for (int i = 0; i < 300; ++i) step(0.0f);
    EXPECT_FALSE(player.starts[0].playback->playing);
}

// The rate is the jump in angle divided by the top speed, held to -1..1: 0.05 / 0.1 = 0.5, while
// -0.5 / 0.1 = -5 becomes -1. The angle itself is taken whole, and the sound level ends at 1, the
// size of the larger rate.
TEST(VehicleWeaponAimTest, CodeSetAnglesGiveTheirRates) {
    VehicleWeaponAimAddSe aim;
    aim.maxSpeed = 0.1f;
    aim.SetAnglesDirect(0.05f, -0.5f);
    EXPECT_FLOAT_EQ(aim.pitch.rate, 0.5f);
    EXPECT_FLOAT_EQ(aim.yaw.rate, -1.0f) << "clamped";
    EXPECT_FLOAT_EQ(aim.yaw.angle, -0.5f);
    EXPECT_FLOAT_EQ(aim.level, 1.0f);
}

// ---- recoils ----

class ShotRecoilTest : public ::testing::Test {
protected:
    // The scene pointer is shared state outside the fixture, so TearDown sets it back to null
    // before m_holder is destroyed with the fixture. TearDown otherwise runs in reverse: the
    // filter goes first, then the world's contents, then the world.
    void SetUp() override {
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_holder.Create(nullptr);
        CollisionFilter::CreateInstance();
    }
    void TearDown() override {
        CollisionFilter::DestroyInstance();
        m_holder.EmptyWorld();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }
    // Wraps one node in a document and returns its value. Each call overwrites m_bytes and
    // attaches m_document again, so use the result before calling it a second time. Both are
    // members so that the data outlives the call.
    const tpk::TpoValue* Setting(const TpoNode& node) {
        datakit::TpoWriter writer;
        writer.Add(u"recoil", node);
        m_bytes = writer.Write(datakit::Endian::Little);
        EXPECT_TRUE(m_document.Attach(m_bytes.data(), m_bytes.size()));
        return m_document.FindValue(u"recoil");
    }
    xgs::game::PhysicsWorld m_holder;
    std::vector<uint8_t> m_bytes;
    tpk::TpoDocument m_document;
};

TEST_F(ShotRecoilTest, TheSettingNamesTheRecoilAndABareArrayIsABodyRecoil) {
    // What first and second mean depends on the kind: linear and angular kick for a body recoil,
    // pitch and yaw kick for an aim recoil. For kNone they are not read.
    struct Case {
        const char* name;
        TpoNode setting;
        int32_t kind;
        float first, second;
    };
    // Besides the names, the cases pin how parameters are read: an integer counts as a number (2
    // gives 2.0) and a missing second parameter gives 0.
    const Case kCases[] = {
        {"a bare array", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Float(0.5f)}), VehicleShotRecoil::kBody, 1.5f,
         0.5f},
        {"named body",
         TpoNode::Array({TpoNode::String(u"BodyRecoil"), TpoNode::Array({TpoNode::Int(2), TpoNode::Float(1.0f)})}),
         VehicleShotRecoil::kBody, 2.0f, 1.0f},
        {"named aim",
         TpoNode::Array({TpoNode::String(u"AimRecoil"), TpoNode::Array({TpoNode::Float(0.1f), TpoNode::Float(0.2f)})}),
         VehicleShotRecoil::kAim, 0.1f, 0.2f},
        {"an unknown name", TpoNode::Array({TpoNode::String(u"TailRecoil"), TpoNode::Array({TpoNode::Float(1.0f)})}),
         VehicleShotRecoil::kNone, 0.0f, 0.0f},
        {"no array", TpoNode::Int(1), VehicleShotRecoil::kNone, 0.0f, 0.0f},
        {"short parameters", TpoNode::Array({TpoNode::Float(3.0f)}), VehicleShotRecoil::kBody, 3.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VehicleShotRecoil::Holder holder;
        // The holder starts out filled, so every case also has to replace or clear an earlier
        // recoil, including those that end with none.
        holder.kind = VehicleShotRecoil::kAim;
        holder.recoil = tpk::ut::MakeShared<VehicleShotRecoil::AimRecoil>();
        // A weak pointer does not keep the recoil alive, so Lock comes back empty once the holder
        // has let go of it.
        tpk::ut::WeakPtr<VehicleShotRecoil::CustomRecoil> old(holder.recoil);
        VehicleShotRecoil::CreateRecoil(holder, Setting(c.setting));
        EXPECT_FALSE(old.Lock()) << "the old recoil is released";
        EXPECT_EQ(holder.kind, c.kind);
        if (c.kind == VehicleShotRecoil::kNone) {
            EXPECT_FALSE(holder.recoil);
        } else if (c.kind == VehicleShotRecoil::kBody) {
            // The holder stores the base type, so the cast proves that the object made agrees with
            // the kind recorded beside it.
            auto* body = dynamic_cast<VehicleShotRecoil::BodyRecoil*>(holder.recoil.Get());
            ASSERT_NE(body, nullptr);
            EXPECT_FLOAT_EQ(body->linearKick, c.first);
            EXPECT_FLOAT_EQ(body->angularKick, c.second);
        } else {
            auto* aim = dynamic_cast<VehicleShotRecoil::AimRecoil*>(holder.recoil.Get());
            ASSERT_NE(aim, nullptr);
            EXPECT_FLOAT_EQ(aim->pitchKick, c.first);
            EXPECT_FLOAT_EQ(aim->yawKick, c.second);
        }
    }
    VehicleShotRecoil::Holder none;
    VehicleShotRecoil::CreateRecoil(none, nullptr);
    EXPECT_EQ(none.kind, VehicleShotRecoil::kNone);
}

// The kick is a change of velocity: the body's mass of 100 does not enter the expected numbers.
// The linear part runs against the node's row 2, the angular part against its row 0.
TEST_F(ShotRecoilTest, ABodyRecoilKicksBackAlongTheNodeAndAVelocityThatIsNotFiniteIsDropped) {
    pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    pal::physics::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_mass = 100.0f;
    info.m_gravityFactor = 0.0f;
    info.m_linearVelocity[0] = 1.0f;
    pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
    VehicleShotRecoil::BodyRecoil recoil;
    recoil.linearKick = 0.5f;
    recoil.angularKick = 0.25f;
    // Outside the world nothing happens.
    recoil.Apply(body.Get(), 2.0f, tpk::mt::kIdentityMatrix);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().z, 0.0f);
    ASSERT_TRUE(m_holder.GetWorld()->AddEntity(body.Get()));
    // A barrel along +x: kicked back along -x, turned about its X axis (+z).
    tpk::mt::Matrix node = tpk::mt::kIdentityMatrix;
    node.SetRow(0, {0.0f, 0.0f, 1.0f, 0.0f});
    node.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
    recoil.Apply(body.Get(), 2.0f, node);
    // 1 - 2 x 0.5 x 59.999996 is about -59: the kick is added to the velocity the body already
    // had.
    EXPECT_NEAR(body->GetLinearVelocity().x, 1.0f - 2.0f * 0.5f * 59.999996f, 1e-3f);
    // 2 x 0.25 = 0.5 against row 0; the angular kick does not get the factor the linear one has.
    EXPECT_NEAR(body->GetAngularVelocity().z, -0.5f, 1e-6f);
    EXPECT_TRUE(body->IsActive());
    const pal::physics::Vector4 before = body->GetLinearVelocity();
    recoil.Apply(body.Get(), std::numeric_limits<float>::quiet_NaN(), node);
    recoil.Apply(body.Get(), std::numeric_limits<float>::infinity(), node);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, before.x) << "dropped whole";
    EXPECT_NEAR(body->GetAngularVelocity().z, -0.5f, 1e-6f);
    // The body is a local and ends with the test, before TearDown empties the world.
    m_holder.GetWorld()->RemoveEntity(body.Get());
}

// The kick goes into the drift of each axis, which Axis::Step then fades, so the gun jumps and
// settles.
TEST_F(ShotRecoilTest, AnAimRecoilKicksTheGunUpAndSidewaysFromTwoDraws) {
    VehicleWeaponAim aim;
    VehicleShotRecoil::AimRecoil recoil;
    recoil.pitchKick = 0.2f;
    recoil.yawKick = 0.4f;
    uint64_t& seed = xgs::GlobalRandomSeed();
    const uint64_t saved = seed;
    seed = 12345;
    // Drawing from a copy yields the numbers Apply is about to draw. It also shows the order,
    // pitch first, and that no third draw is made.
    uint64_t copy = seed;
    const float u1 = tpk::mt::RandomFloat(copy);
    const float u2 = tpk::mt::RandomFloat(copy);
    recoil.Apply(aim, 2.0f);
    EXPECT_FLOAT_EQ(aim.pitch.drift, u1 * 2.0f * 0.2f);
    // Half the range is taken off so that the yaw can go either way: a draw of 0.25 gives 0.2 -
    // 0.4 = -0.2, while the same draw kicks the pitch up by 0.1.
    EXPECT_FLOAT_EQ(aim.yaw.drift, u2 * 2.0f * 0.4f - 0.5f * 2.0f * 0.4f);
    EXPECT_EQ(seed, copy) << "two draws";
    // The seed is global, so it is put back for other tests. The checks above are EXPECTs, which
    // do not return early and skip this.
    seed = saved;
}

}  // namespace vehicle_weapon_aim_test
