// The sample helicopters standing on a floor in the nests' headless scene:
// what a peer sends reaches a copy (the pilot's inputs and the pose, each
// variant's own part, a seat index past the seats refused) and a copy's
// pilot goes neutral after 31 silent steps; a rotor under the water sinks
// it and a wet skid does not; a rotor strike hurts it and pushes it, and
// shows its sparks only where the model says how long a revolution takes;
// the 409's laser sight casts in its first enabled step and stops at what
// it meets; the 410's pilot fires nothing while its gunners fire their
// cannons; the 409's gatling fires nothing in its first 27 trigger steps.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleHelicopterVariants.h"
#include "tests/game/vehicles/SampleVehicleScene.h"
#include "tests/support/TestSupport.h"

namespace heli_scene_test {

namespace mt = tpk::mt;
using mt::Vector;
using Base = VehicleHelicopterBase;
using H302 = VehicleHelicopter302;
using H409 = VehicleHelicopter409;
using H410 = VehicleHelicopter410;

class HeliSceneTest : public vehiclescene::SampleVehicleScene {
protected:
    std::vector<const char16_t*> Archives() const override {
        return {u"app:/object/Heli302.rab", u"app:/object/Heli409.rab", u"app:/object/Heli410.rab"};
    }
    // A rider in the seat; a remote one makes the helicopter a copy too.
    nesttest::KitAnt* Board(Base* heli, int32_t seat, bool remote) {
        auto* rider = Make<nesttest::KitAnt>(u"app:/ant.tpo", heli->GetPosition().x, 0.0f, -6.0f);
        if (!rider) return nullptr;
        if (remote) {
            rider->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
            heli->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        }
        return heli->SetRider(rider, seat, true) ? rider : nullptr;
    }
    static Vector BodyAt(Base* heli) { return xgs::havok::FromPhysics(heli->GetBody()->GetPosition()); }
    static WeaponBase* Gun(Base* heli, size_t slot) {
        return slot < heli->WeaponSlots().size() ? heli->WeaponSlots()[slot].Live() : nullptr;
    }
    static tpk::SerialStream Cut(const tpk::SerialStream& whole, size_t drop) {
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(whole.Data()),
                                   static_cast<const uint8_t*>(whole.Data()) + whole.Size() - drop);
        return tpk::SerialStream(bytes.data(), bytes.size());
    }

    // A map block of a kind the contact damage breaks (kind 4).
    mapblock::MapBlock* MakeBlock(const Vector& at, const Vector& half) {
        return mapblock::MakeMapBlock(*m_system, World(), *m_link, at, half, 4);
    }

};

TEST_F(HeliSceneTest, TheRecordCarriesThePilotsInputsAndPoseAndACopyGoesNeutralOnThe31stSilentStep) {
    m_data.online = true;
    H302* owner = Make<H302>(u"app:/object/Heli302.tpo", 0.0f, 0.0f, 0.0f);
    H302* copy = Make<H302>(u"app:/object/Heli302.tpo", 20.0f, 0.0f, 0.0f);
    ASSERT_TRUE(owner && copy);
    ASSERT_TRUE(owner->IsBuilt() && copy->IsBuilt());
    ASSERT_TRUE(Board(owner, 0, false));
    ASSERT_TRUE(Board(copy, 0, true));
    Frames(5);

    tpk::SerialStream none;
    copy->Serialize(none);
    {
        tpk::SerialStream in(none);
        EXPECT_EQ(in.ReadInt(), -1) << "seat 0 is driven on another peer";
        EXPECT_EQ(in.Cursor(), in.Size()) << "the 302 adds nothing of its own";
    }

    // The pilot's sticks and collective go out (mask: move x and y, view
    // x, trigger 1); the pose goes with them.
    VehicleRiderInput& in = owner->seats[0].input;
    in.move = {0.25f, -0.5f, 0.0f, 1.0f};
    in.aim = {0.75f, 0.5f, 0.0f, 1.0f};
    in.triggers[0] = 0.625f;
    owner->GetBody()->SetPosition({3.0f, 7.5f, -2.25f, 1.0f});
    tpk::SerialStream out;
    owner->Serialize(out);
    tpk::SerialStream read(out);
    ASSERT_TRUE(copy->Deserialize(read));
    EXPECT_EQ(read.Cursor(), read.Size()) << "read to its end";
    const VehicleRiderInput& got = copy->seats[0].input;
    EXPECT_FLOAT_EQ(got.move.x, 0.25f);
    EXPECT_FLOAT_EQ(got.move.y, -0.5f);
    EXPECT_FLOAT_EQ(got.aim.x, 0.75f);
    EXPECT_FLOAT_EQ(got.triggers[0], 0.625f);
    EXPECT_FALSE(copy->noTarget);
    EXPECT_NEAR(copy->targetPosition.x, 3.0f, 0.01f);
    EXPECT_NEAR(copy->targetPosition.y, 7.5f, 0.01f);
    EXPECT_NEAR(copy->targetPosition.z, -2.25f, 0.01f);
    const mt::Quaternion q = copy->targetRotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);

    // Cut short: refused.
    tpk::SerialStream cut = Cut(out, 1);
    EXPECT_FALSE(copy->Deserialize(cut));

    // Held for 30 silent steps, neutral on the 31st.
    tpk::SerialStream again(out);
    ASSERT_TRUE(copy->Deserialize(again));
    Frames(30);
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.25f) << "held while the peer is silent";
    EXPECT_FLOAT_EQ(copy->seats[0].input.triggers[0], 0.625f);
    Frames(1);
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.0f) << "neutral on the 31st silent step";
    EXPECT_FLOAT_EQ(copy->seats[0].input.triggers[0], 0.0f);
}

TEST_F(HeliSceneTest, APeersSeatIndexPastTheSeatsIsRefused) {
    H409* gunship = Make<H409>(u"app:/object/Heli409.tpo", 0.0f, 0.0f, 0.0f);
    H410* transport = Make<H410>(u"app:/object/Heli410.tpo", 20.0f, 0.0f, 0.0f);
    ASSERT_TRUE(gunship && transport);
    ASSERT_EQ(gunship->SeatCount(), 1);
    ASSERT_EQ(transport->SeatCount(), 3);
    struct Case {
        const char* name;
        Base* heli;
        std::vector<int32_t> indices;
        bool accepted;
    } const kCases[] = {
        {"409 all empty", gunship, {-1}, true},
        {"409 seat 1 of 1", gunship, {1}, false},
        {"409 seat 100", gunship, {100}, false},
        {"410 all empty", transport, {-1, -1, -1}, true},
        {"410 seat 3 of 3", transport, {-1, 3, -1}, false},
        {"410 seat 7", transport, {7, -1, -1}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream out;
        out.WriteInt(-1);  // no pilot block
        for (int32_t index : c.indices) out.WriteInt(index);
        tpk::SerialStream in(out);
        EXPECT_EQ(c.heli->Deserialize(in), c.accepted);
    }

    // The 410's gunner's cannon angles reach a copy's cannon.
    H410* copy = Make<H410>(u"app:/object/Heli410.tpo", -20.0f, 0.0f, 0.0f);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(Board(transport, 1, false));
    transport->cannons[0].yaw.angle = 0.4f;
    transport->cannons[0].pitch.angle = -0.2f;
    tpk::SerialStream out;
    transport->Serialize(out);
    tpk::SerialStream in(out);
    ASSERT_TRUE(copy->Deserialize(in));
    EXPECT_EQ(in.Cursor(), in.Size());
    EXPECT_NEAR(copy->cannons[0].receivedYaw, 0.4f, 1e-3f);
    EXPECT_NEAR(copy->cannons[0].receivedPitch, -0.2f, 1e-3f);
}

TEST_F(HeliSceneTest, ARotorUnderTheWaterSinksItAndWaterBelowTheRotorOnlyWetsIt) {
    H302* heli = Make<H302>(u"app:/object/Heli302.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(heli, nullptr);
    ASSERT_TRUE(heli->IsBuilt());
    Frames(20);
    const float full = heli->durability;
    ASSERT_GT(full, 0.0f);
    // The rotor's point: submerge_height (2.4) up the body's up axis.
    const float rotorY = BodyAt(heli).y + 2.4f;
    WaterNoticeInfo notice;
    notice.body = heli->GetBody();
    notice.height = rotorY - 0.05f;
    heli->OnMessage(GameObjectMessage::WaterNotice, &notice);
    Frames(1);
    EXPECT_FALSE(heli->IsWrecked()) << "water below the rotor";
    EXPECT_FLOAT_EQ(heli->durability, full);

    WaterNoticeInfo other = notice;
    other.body = nullptr;
    other.height = rotorY + 5.0f;
    heli->OnMessage(GameObjectMessage::WaterNotice, &other);
    Frames(1);
    EXPECT_FALSE(heli->IsWrecked()) << "a notice for another body";

    notice.height = rotorY + 0.05f;
    heli->OnMessage(GameObjectMessage::WaterNotice, &notice);
    Frames(1);
    EXPECT_LE(heli->durability, 0.0f) << "the sink damage is twice the durability";
    EXPECT_TRUE(heli->IsWrecked());
}

TEST_F(HeliSceneTest, ARotorStrikeHurtsBothSidesPushesItAwayAndSparksWhileBladesPassFastEnough) {
    H302* heli = Make<H302>(u"app:/object/Heli302.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(heli, nullptr);
    Frames(20);
    ASSERT_GT(heli->GetRevolutionSteps(), 0.0f);
    const float full = heli->durability;
    pal::physics::RigidBody* body = heli->GetBody();
    const Vector hub = heli->Model().Nodes().nodes[static_cast<size_t>(heli->GetRotorNode())].world.GetRow(3);

    // A map block in the rotor disc's left edge (radius 4.5).
    mapblock::MapBlock* block = MakeBlock({hub.x + 4.2f, hub.y, hub.z, 1.0f}, {0.3f, 0.3f, 0.3f, 0.0f});
    ASSERT_NE(block, nullptr);
    heli->rotor.spin = 1.0f;
    heli->rotor.liftIndicator = 1.0f;
    const int32_t spawns = heli->strikeSpawns;
    Frames(1);
    ASSERT_GE(heli->strikeCount, 1) << "the disc meets the block";
    EXPECT_EQ(heli->strikeSpawns, spawns + 1) << "a spin of 1 passes blades fast enough";
    Frames(1);
    EXPECT_FALSE(block->flags.empty()) << "the blades hurt the block";
    EXPECT_LT(heli->durability, full) << "and themselves";
    EXPECT_GT(heli->durability, 0.0f);

    // The push: the strength as an impulse on the body of mass 1, away
    // from what was struck (the normal points from the block to the rotor).
    pal::physics::CdPoint point;
    point.position = {hub.x + 3.9f, hub.y, hub.z, 1.0f};
    point.normal = {-1.0f, 0.0f, 0.0f, 0.0f};
    point.objectA = heli->rotor.phantom.Get();
    point.objectB = block->body.Get();
    body->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    heli->OnRotorStrike(point, 2.0f, 2);
    const pal::physics::Vector4 v = body->GetLinearVelocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-3f);
    EXPECT_LT(v.x, -0.1f) << "pushed away from the block";
    EXPECT_NE(heli->flight.ReadContactFlags() & HeliFlightControl::kRotorStrike, 0);

    // Below L / (60 B) spin (12 / 240) no blade a second passes the point:
    // a strike, no sparks.
    const int32_t before = heli->strikeSpawns;
    heli->rotor.spin = 0.04f;
    heli->OnRotorStrike(point, 0.08f, 2);
    EXPECT_EQ(heli->strikeSpawns, before);
    heli->rotor.spin = 0.06f;
    heli->OnRotorStrike(point, 0.12f, 2);
    EXPECT_EQ(heli->strikeSpawns, before + 1);
    m_link->block = nullptr;
}

TEST_F(HeliSceneTest, TheRevolutionIsTheRoterRollClipsLengthAndWithoutOneAStrikeShowsNothing) {
    struct Case {
        const char* name;
        float revolution;  // the clip's length, 0: no clip on the layer
        int32_t sparks;    // strike effects at spin 1
    } const kCases[] = {{"a 20-frame turn", 20.0f, 1}, {"no RoterRoll", 0.0f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write("OBJECT/HELI302.CAS", sampledata::HeliController(c.revolution, false));
        H302* heli = Make<H302>(u"app:/object/Heli302.tpo", 0.0f, 0.0f, 0.0f);
        ASSERT_NE(heli, nullptr);
        EXPECT_FLOAT_EQ(heli->GetRevolutionSteps(), c.revolution);
        Frames(2);
        heli->rotor.spin = 1.0f;
        heli->rotor.liftIndicator = 1.0f;
        const Vector hub = heli->Model().Nodes().nodes[static_cast<size_t>(heli->GetRotorNode())].world.GetRow(3);
        pal::physics::CdPoint point;
        point.position = {hub.x + 3.9f, hub.y, hub.z, 1.0f};
        point.normal = {-1.0f, 0.0f, 0.0f, 0.0f};
        heli->OnRotorStrike(point, 2.0f, 0);
        EXPECT_EQ(heli->strikeCount, 1);
        EXPECT_EQ(heli->strikeSpawns, c.sparks);
        heli->Remove();
        Frames(1);
    }
}

TEST_F(HeliSceneTest, TheRotorClipTurnsTheRotorAsFastAsItSpins) {
    H302* heli = Make<H302>(u"app:/object/Heli302.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(heli, nullptr);
    EXPECT_FLOAT_EQ(heli->GetRevolutionSteps(), 12.0f) << "the sample's RoterRoll";
    const auto& rotor = heli->Model().Nodes().nodes[static_cast<size_t>(heli->GetRotorNode())];
    auto angle = [&] { return std::atan2(-rotor.local.m[0][2], rotor.local.m[0][0]); };
    Frames(3);
    const float still = angle();
    Frames(3);
    EXPECT_FLOAT_EQ(angle(), still) << "nobody aboard, no spin: the rotor stands";
    ASSERT_TRUE(Board(heli, 0, false));
    for (int i = 0; i < 200 && heli->rotor.spin < 0.5f; ++i) Frames(1);
    ASSERT_GE(heli->rotor.spin, 0.5f);
    // Hold the spin and watch one step: 2 pi / 12 x spin.
    heli->rotor.spinUpRate = heli->rotor.spinDownRate = 0.0f;
    const float spin = heli->rotor.spin;
    const float before = angle();
    Frames(1);
    float turned = std::fabs(angle() - before);
    if (turned > mt::kPi) turned = mt::kTwoPi - turned;
    EXPECT_NEAR(turned, mt::kTwoPi / 12.0f * spin, 0.02f);
}

TEST_F(HeliSceneTest, TheLaserCastsInItsFirstEnabledStepAndStopsTenAheadAtTheGround) {
    // The beam points straight down from 10 above the floor.
    mt::Matrix node = mt::kIdentityMatrix;
    node.SetRow(1, {0.0f, 0.0f, 1.0f, 0.0f});
    node.SetRow(2, {0.0f, -1.0f, 0.0f, 0.0f});
    node.SetRow(3, {0.0f, 10.0f, 0.0f, 1.0f});
    HeliLaserSite::InitParam p;
    p.length = 100.0f;
    p.node = &node;
    p.physicsWorld = &World();
    HeliLaserSite* laser = m_system->CreateTyped<HeliLaserSite>(p);
    ASSERT_NE(laser, nullptr);
    Frames(3);
    EXPECT_EQ(laser->casts, 0) << "nothing cast while off";
    laser->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(laser->casts, 1) << "the first enabled step casts";
    EXPECT_TRUE(laser->hit);
    EXPECT_NEAR(laser->length, 10.0f, 1e-3f);
    Frames(2);
    EXPECT_EQ(laser->casts, 1) << "every third step";
    EXPECT_NEAR(laser->box.m[2][2], 5.5f, 1e-3f) << "half the beam and the dot";
    Frames(1);
    EXPECT_EQ(laser->casts, 2);
    node.SetRow(3, {0.0f, 4.0f, 0.0f, 1.0f});
    Frames(3);
    EXPECT_NEAR(laser->length, 4.0f, 1e-3f) << "it follows its node";
    node.SetRow(1, {0.0f, 0.0f, -1.0f, 0.0f});
    node.SetRow(2, {0.0f, 1.0f, 0.0f, 0.0f});
    Frames(3);
    EXPECT_FALSE(laser->hit) << "nothing above";
    EXPECT_FLOAT_EQ(laser->length, 100.0f);
    laser->SetEnabled(false);
    Frames(1);
    EXPECT_FLOAT_EQ(laser->length, 0.0f);
}

TEST_F(HeliSceneTest, The410sPilotNeverFiresWhileEachGunnerFiresHisCannon) {
    H410* heli = Make<H410>(u"app:/object/Heli410.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(heli, nullptr);
    WeaponBase* left = Gun(heli, 0);
    WeaponBase* right = Gun(heli, 1);
    ASSERT_TRUE(left && right) << "both cannons mounted";
    ASSERT_TRUE(Board(heli, 0, false));
    VehicleRiderInput& pilot = heli->seats[0].input;
    const int32_t leftAmmo = left->ammo, rightAmmo = right->ammo;
    for (int step = 0; step < 90; ++step) {
        pilot.triggers[0] = 0.0f;
        pilot.triggers[1] = 1.0f;
        pilot.buttons = 0xFF;
        Frames(1);
        ASSERT_EQ(left->triggerLatch, 0) << "step " << step;
        ASSERT_EQ(right->triggerLatch, 0) << "step " << step;
    }
    EXPECT_EQ(left->ammo, leftAmmo);
    EXPECT_EQ(right->ammo, rightAmmo);

    // The right gunner fires the right cannon, the left stays silent.
    ASSERT_TRUE(Board(heli, 2, false));
    bool fired = false;
    for (int step = 0; step < 90 && !fired; ++step) {
        heli->seats[2].input.triggers[1] = 1.0f;
        Frames(1);
        fired = right->ammo != rightAmmo;
    }
    EXPECT_TRUE(fired) << "the gunner in seat 2 fires the right cannon";

    // His stick turns his cannon only; the empty seat's cannon stands.
    for (int i = 0; i < 20; ++i) {
        heli->seats[2].input.aim.x = 1.0f;
        heli->seats[0].input.aim.x = 1.0f;
        Frames(1);
    }
    EXPECT_GT(std::fabs(heli->cannons[1].yaw.angle), 0.1f) << "the right cannon turned";
    EXPECT_EQ(heli->cannons[0].yaw.angle, 0.0f) << "the pilot's stick turns no cannon";
    EXPECT_EQ(left->ammo, leftAmmo);
}

TEST_F(HeliSceneTest, The409FiresNoShotInItsFirst27TriggerSteps) {
    H409* heli = Make<H409>(u"app:/object/Heli409.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(heli, nullptr);
    WeaponBase* gatling = Gun(heli, 0);
    ASSERT_NE(gatling, nullptr);
    ASSERT_TRUE(Board(heli, 0, false));
    Frames(2);
    const int32_t ammo = gatling->ammo;
    int firstShot = -1;
    for (int step = 1; step <= 40 && firstShot < 0; ++step) {
        heli->seats[0].input.triggers[1] = 1.0f;
        Frames(1);
        if (gatling->ammo != ammo) firstShot = step;
    }
    EXPECT_GT(firstShot, 27) << "the barrels reach 2.0 on the 27th step";
    EXPECT_LE(firstShot, 29);
}

}  // namespace heli_scene_test
