// Firing through the scene's steps: the spread and pellets of a shot, bursts
// and their waits, the magazine's edges, muzzles taken in turn, the looping
// fire sound, and spawn points pulled out of a kit-made wall.
#include <cmath>

#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "game/bullets/BulletNetLink.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace weapon_fire_test {

using namespace weapontest;

// Builds weapons from small sets of file keys, drives them with Press and Step, and checks what
// each shot left behind: the bullets in m_log.bullets, in firing order, and the weapon's own
// counters, waits and sounds. Tests with a case table make a fresh weapon per case under one
// fixture, so the shared log is cleared or compared with an earlier size before it is counted. The
// tests that install a net link or a physics world register a local object through a static
// setter, and set it back to null before that object leaves scope.
TEST_F(WeaponTest, APelletFanSpreadsEvenlyAndCostsOneRound) {
    struct Case {
        const char* name;
        int32_t count;
        int32_t spreadType;
        std::vector<float> yaws;
    };
    // FireSpreadWidth is the half width of the fan: five pellets over 0.2 lie 2 * 0.2 / (5 - 1) =
    // 0.1 apart, from -0.2 to 0.2. A single pellet has no gaps to divide by and flies at yaw 0.
    // With type 0 the width is set but has no effect on the yaw.
    const Case cases[] = {
        {"even yaw fan", 5, 2, {-0.2f, -0.1f, 0.0f, 0.1f, 0.2f}},
        {"no spread", 3, 0, {0.0f, 0.0f, 0.0f}},
        {"one pellet of a fan", 1, 2, {0.0f}},
        {"shotgun", 8, 0, std::vector<float>(8, 0.0f)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Weapons of earlier cases are not removed and their bullets stay in the log, so it is
        // emptied to make the size below count this shot alone.
        m_log.bullets.clear();
        TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                            .Set(u"FireCount", TpoNode::Int(c.count))
                                            .Set(u"FireSpreadType", TpoNode::Int(c.spreadType))
                                            .Set(u"FireSpreadWidth", TpoNode::Float(0.2f)),
                                        "fan" + std::to_string(n++) + ".tpo");
        ASSERT_NE(weapon, nullptr);
        Press(weapon);
        ASSERT_EQ(m_log.bullets.size(), c.yaws.size());
        for (size_t i = 0; i < c.yaws.size(); ++i) EXPECT_NEAR(YawOf(m_log.bullets[i]->made), c.yaws[i], 1e-5f);
        // The magazine starts at 10 and loses one round per shot, not per pellet: eight shotgun
        // pellets still leave 9.
        EXPECT_EQ(weapon->ammo, 9);
        EXPECT_EQ(weapon->fireState, WeaponBase::kFired);
        EXPECT_FLOAT_EQ(weapon->recoil, 0.25f);
    }
}

TEST_F(WeaponTest, ASinglePelletFliesAlongTheFireVectorWithTheRecordOfItsShot) {
    // The fan type and a width of 0.3 are set on purpose: with one pellet they must not turn it
    // away from FireVector.
    TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                        .Set(u"FireVector", TpoNode::Array({TpoNode::Float(1), TpoNode::Float(0),
                                                                            TpoNode::Float(0)}))
                                        .Set(u"FireSpreadType", TpoNode::Int(2))
                                        .Set(u"FireSpreadWidth", TpoNode::Float(0.3f)));
    ASSERT_NE(weapon, nullptr);
    weapon->ownerVelocity = {60.0f, 0.0f, -120.0f, 1.0f};
    weapon->bulletTeam = 0;
    weapon->bulletPowerFactor = 1.5f;
    Press(weapon);
    ASSERT_EQ(m_log.bullets.size(), 1u);
    const RecordingBullet& bullet = *m_log.bullets[0];
    // Row 2 of the matrix is the bullet's forward, so a FireVector of (1, 0, 0) puts 1 in its x
    // and 0 in its z.
    EXPECT_NEAR(bullet.made.m[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(bullet.made.m[2][2], 0.0f, 1e-5f);
    // AmmoOwnerMove 0.5 of the owner's velocity per second, per step.
    EXPECT_FLOAT_EQ(bullet.record.m_owner_velocity.x, 0.5f);
    // Worked through at 60 steps per second: -120 * 0.5 / 60 = -1, and for x above 60 * 0.5 / 60 =
    // 0.5.
    EXPECT_FLOAT_EQ(bullet.record.m_owner_velocity.z, -1.0f);
    EXPECT_EQ(bullet.record.m_team, 0);
    EXPECT_FLOAT_EQ(bullet.record.m_damage_rate, 1.5f);
    // The power factor goes into the bullet's copy of the record. The weapon's own record stays at
    // 1, so the factor cannot pile up from shot to shot.
    EXPECT_FLOAT_EQ(weapon->bulletRecord.m_damage_rate, 1.0f);
    EXPECT_EQ(weapon->bulletRecord.m_shot_index, 1);
    // The next step clears the recoil and waits.
    Step(weapon);
    EXPECT_FLOAT_EQ(weapon->recoil, 0.0f);
    EXPECT_EQ(weapon->fireState, WeaponBase::kWaiting);
}

// A bullet net link that keeps the registrations (and numbers the bullets
// as the offline base does).
class RegisteringNet : public BulletNetLink {
public:
    // Notes the call first and then forwards it. Without the base call the bullets would get no
    // network id, which the online case compares with slot and serial.
    void RegisterBullet(BulletBase& bullet, int32_t slot, int32_t serial) override {
        registered.push_back({&bullet, slot, serial});
        BulletNetLink::RegisterBullet(bullet, slot, serial);
    }
    struct Entry {
        // A borrowed pointer used for identity checks; the scene owns the bullet.
        BulletBase* bullet;
        int32_t slot;
        int32_t serial;
    };
    std::vector<Entry> registered;
};

TEST_F(WeaponTest, OnlineEveryPelletIsRegisteredUnderTheWeaponsSlotWithTheNextSerial) {
    RegisteringNet net;
    SetBulletNetLink(&net);
    struct Case {
        const char* name;
        bool online;
        std::vector<int32_t> serials;
    };
    // Two shots of three pellets give six serials, 0 to 5: the count runs on from the first shot
    // to the second instead of starting again. Offline the same six bullets are made but none is
    // registered.
    const Case cases[] = {{"offline", false, {}}, {"online", true, {0, 1, 2, 3, 4, 5}}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the weapon is made, so that its creation and its shots see the same mode.
        m_data.online = c.online;
        net.registered.clear();
        m_log.bullets.clear();
        TestWeapon* weapon =
            MakeWeapon(WeaponKeys().Set(u"FireCount", TpoNode::Int(3)).Set(u"FireInterval", TpoNode::Int(1)),
                       "net" + std::to_string(n++) + ".tpo");
        ASSERT_NE(weapon, nullptr);
        Press(weapon);
        // A step without the trigger between the presses makes the second one a new press, and
        // uses up the FireInterval of 1.
        Step(weapon);
        Press(weapon);
        ASSERT_EQ(m_log.bullets.size(), 6u);
        ASSERT_EQ(net.registered.size(), c.serials.size());
        for (size_t i = 0; i < c.serials.size(); ++i) {
            EXPECT_EQ(net.registered[i].bullet, m_log.bullets[i]);
            EXPECT_EQ(net.registered[i].slot, 1);
            EXPECT_EQ(net.registered[i].serial, c.serials[i]);
            // The id holds the slot above bit 24 and the serial below it: slot 1 and serial 5 give
            // 0x01000005.
            EXPECT_EQ(m_log.bullets[i]->GetNetworkId(), (1 << 24) | c.serials[i]);
        }
        for (RecordingBullet* bullet : m_log.bullets) {
            EXPECT_EQ(bullet->networked, c.online ? 1 : 0);
            EXPECT_EQ(bullet->remote, 0) << "the owner fires here";
        }
    }
    m_data.online = false;
    // The link points at the local `net`, so it is taken back before `net` is destroyed.
    SetBulletNetLink(nullptr);
}

TEST_F(WeaponTest, ABurstWaitsItsBurstIntervalBetweenShotsAndFireIntervalAfter) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                        .Set(u"FireBurstCount", TpoNode::Int(3))
                                        .Set(u"FireBurstInterval", TpoNode::Int(2))
                                        .Set(u"FireInterval", TpoNode::Int(10)));
    ASSERT_NE(weapon, nullptr);
    // Pressed at step 0, then held from step 5: the second burst waits out
    // FireInterval after the last shot of the first.
    std::vector<int> shotSteps;
    for (int step = 0; step < 20; ++step) {
        // A held trigger counts only while `automatic` is set. Steps 1 to 4 have no trigger at
        // all, yet shots 2 and 3 still come: a burst once begun runs to its end.
        weapon->automatic = step >= 5;
        const size_t before = m_log.bullets.size();
        Step(weapon, step == 0 || step >= 5);
        if (m_log.bullets.size() != before) {
            shotSteps.push_back(step);
            // After a shot with more of the burst to come the wait is FireBurstInterval, after the
            // last one FireInterval. Shots at 0, 2 and 4 therefore put the next burst at 4 + 10 =
            // 14.
            EXPECT_EQ(weapon->fireWait, weapon->burstLeft > 0 ? 2 : 10);
        }
    }
    EXPECT_EQ(shotSteps, (std::vector<int>{0, 2, 4, 14, 16, 18}));
    // Shot numbers go on across bursts; the second burst gets 3, 4 and 5, not 0 to 2 again.
    EXPECT_EQ(weapon->shots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(WeaponTest, EmptyingTheMagazineWaitsTwentyStepsOnlyForLongReloads) {
    struct Case {
        const char* name;
        int32_t reloadTime;
        int32_t wait;
    };
    // The threshold is a ReloadTime of 20, itself included. Below it the wait is 0, and in no case
    // is it the FireInterval of 5 that a shot with rounds left would set.
    const Case cases[] = {{"reload 30", 30, 20}, {"reload 20", 20, 20}, {"reload 19", 19, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                            .Set(u"AmmoCount", TpoNode::Int(1))
                                            .Set(u"FireInterval", TpoNode::Int(5))
                                            .Set(u"ReloadTime", TpoNode::Int(c.reloadTime)),
                                        "empty" + std::to_string(n++) + ".tpo");
        ASSERT_NE(weapon, nullptr);
        Press(weapon);
        EXPECT_EQ(weapon->ammo, 0);
        EXPECT_EQ(weapon->fireWait, c.wait);
        // With a ReloadTime of 19 the wait is already 0, so fireWait is not what holds fire there.
        EXPECT_FALSE(weapon->CanFire());
    }
    // Ammunition added beyond the magazine is capped.
    TestWeapon* weapon = MakeWeapon(WeaponKeys(), "cap.tpo");
    weapon->AddAmmo(-3);
    // Whatever the -3 did to the full magazine of 10, adding 50 overshoots it and the cap brings
    // it back to 10.
    weapon->AddAmmo(50);
    EXPECT_EQ(weapon->ammo, 10);
}

TEST_F(WeaponTest, MuzzlesTakeTurnsAndAModelDirectionMuzzleIgnoresTheAim) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys().Set(u"FireInterval", TpoNode::Int(1)));
    ASSERT_NE(weapon, nullptr);
    tpm::InstanceNode node;
    node.world = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::RotateY(node.world, 1.0f);
    // Written after the turn, so the node's origin is exactly (0, 1, 0) and only its axes are
    // rotated.
    node.world.SetRow(3, {0.0f, 1.0f, 0.0f, 1.0f});
    WeaponBase::Muzzle left, right;
    left.node = right.node = &node;
    left.local.SetRow(3, {-1.0f, 0.0f, 0.0f, 1.0f});
    right.local.SetRow(3, {1.0f, 0.0f, 0.0f, 1.0f});
    // Mode 1 takes the direction from the node; `left` keeps the default and follows the aim. Both
    // hang on the same node, so a difference in direction can come only from the mode.
    right.directionMode = 1;
    weapon->GetMuzzles() = {left, right};
    weapon->automatic = true;
    for (int i = 0; i < 3; ++i) Step(weapon, true);  // a shot a step
    ASSERT_EQ(m_log.bullets.size(), 3u);
    // The expected positions go through the node's world matrix, so a muzzle's local offset turns
    // with the node: its x is about 0.54 away from 0, not 1.
    const tpk::mt::Vector leftAt = tpk::mt::Vector::Transform(left.local.GetRow(3), node.world);
    const tpk::mt::Vector rightAt = tpk::mt::Vector::Transform(right.local.GetRow(3), node.world);
    // Shots 0 and 2 from the left muzzle along the aim (identity); shot 1
    // from the right one along the node's forward.
    for (size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(m_log.bullets[i]->made.m[3][0], leftAt.x, 1e-5f);
        EXPECT_NEAR(m_log.bullets[i]->made.m[3][1], 1.0f, 1e-5f);
        EXPECT_NEAR(m_log.bullets[i]->made.m[2][2], 1.0f, 1e-5f);
    }
    EXPECT_NEAR(m_log.bullets[1]->made.m[3][0], rightAt.x, 1e-5f);
    EXPECT_NEAR(m_log.bullets[1]->made.m[3][2], rightAt.z, 1e-5f);
    EXPECT_NEAR(YawOf(m_log.bullets[1]->made), YawOf(node.world), 1e-5f);
    // Guards the check above: had the node's yaw been near 0, a bullet that wrongly followed the
    // aim would have passed as well.
    EXPECT_GT(std::fabs(YawOf(node.world)), 0.5f);
}

TEST_F(WeaponTest, ALoopingFireSoundOutlivesTheLastShotByFireIntervalPlusFour) {
    WeaponKeys keys;
    keys.Set(u"FireSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"loop")}))
        .Set(u"FireInterval", TpoNode::Int(6));
    TestWeapon* weapon = MakeWeapon(keys);
    ASSERT_NE(weapon, nullptr);
    weapon->automatic = true;
    for (int i = 0; i < 13; ++i) Step(weapon, true);  // shots at steps 0, 6 and 12
    ASSERT_EQ(m_log.bullets.size(), 3u);
    ASSERT_EQ(m_sound.Count(u"loop"), 1u);  // one loop for the whole burst of fire
    auto loop = m_sound.started[0].second;
    // The last shot came in the last step of the loop above, so the sound must live through the
    // next 6 + 4 = 10 steps and stop in the eleventh.
    for (int i = 0; i < 6 + 4; ++i) {
        Step(weapon);
        ASSERT_TRUE(loop->playing) << "step " << i;
    }
    Step(weapon);
    EXPECT_FALSE(loop->playing);
    EXPECT_FLOAT_EQ(loop->fade, 8.0f / 60.0f);

    // A remote owner's weapon replaying a shot holds its loop 20 steps longer.
    m_owner->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    int32_t serial = 0;
    weapon->EmitBullets(0, nullptr, serial, true);
    // That makes 26 steps, against the 10 measured above for the owner's own shots.
    EXPECT_EQ(weapon->GetFireLoopHold(), 6 + 20);
    // A remote copy starts no bursts of its own.
    const size_t before = m_log.bullets.size();
    Step(weapon, true);
    Step(weapon, true);
    // Clearing the wait and calling StartBurst directly leaves the remote flag as the reason that
    // nothing is fired.
    weapon->fireWait = 0;
    weapon->StartBurst();
    EXPECT_EQ(m_log.bullets.size(), before);
}

TEST_F(WeaponTest, AMuzzleInsideAKitMadeWallSpawnsAtNinetyNinePercentOfTheWayToIt) {
    xgs::game::PhysicsWorld holder;
    // Weapons reach the physics world through this static pointer, so it has to be set before the
    // shot.
    xgs::game::PhysicsWorld::SetScene(&holder);
    holder.Create(nullptr);
    HktReader::StartUp();
    datakit::MapMeshSpec wall;
    // A square of 4 by 4 standing at z = 1, across the way from the origin to the muzzle. Both
    // triangles are wound so that their normals point along -z, towards the shooter.
    wall.vertices = {-2, -2, 1, 2, -2, 1, 2, 2, 1, -2, 2, 1};
    wall.indices = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(m_dir.Write("WALL.SHKT", datakit::WriteMapMeshCollisionFile(wall)));
    {
        // The inner scope matters: the reader and the Ref to the owner's body are released at its
        // end, before the world is destroyed and HktReader shuts down.
        HktReader file;
        ASSERT_TRUE(file.Open(u"app:/wall.shkt"));
        ASSERT_NE(file.GetFirstPhysicsSystem(), nullptr);
        // Borrowed from the reader's list and needed again for RemoveEntity, so the reader has to
        // stay open until then.
        pal::physics::RigidBody* body = file.GetFirstPhysicsSystem()->bodies.at(0).Get();
        holder.GetWorld()->AddEntity(body);
        // The owner's own body in the way does not count.
        pal::physics::RigidBodyInfo info;
        pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(0.2f);
        info.m_shape = sphere.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        // The sphere fills z from 0.3 to 0.7, in front of the wall. If it counted as a hit, the
        // bullet would start near 0.3 instead of 0.99.
        info.m_position[2] = 0.5f;
        pal::physics::Ref<pal::physics::RigidBody> own = pal::physics::RigidBody::Create(info);
        // This property marks the body as the owner's. The cast to SceneObject fixes which base
        // address is stored, since under multiple inheritance it can differ from the address of
        // m_owner.
        own->SetProperty(xgs::havok::kPropertyOwner,
                         xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(m_owner)));
        holder.GetWorld()->AddEntity(own.Get());

        TestWeapon* weapon = MakeWeapon(WeaponKeys());
        ASSERT_NE(weapon, nullptr);
        WeaponBase::Muzzle muzzle;
        muzzle.local.SetRow(3, {0.0f, 0.0f, 2.0f, 1.0f});
        weapon->GetMuzzles() = {muzzle};
        Press(weapon);
        ASSERT_EQ(m_log.bullets.size(), 1u);
        // The way starts at z = 0 and the wall is hit at 1, so 0.99 of that distance leaves the
        // bullet just in front of the wall though the muzzle lies at 2.
        EXPECT_NEAR(m_log.bullets[0]->made.m[3][2], 0.99f, 1e-4f);
        // With the way clear the bullet leaves from the muzzle itself.
        holder.GetWorld()->RemoveEntity(body);
        Step(weapon);
        weapon->fireWait = 0;
        Press(weapon);
        ASSERT_EQ(m_log.bullets.size(), 2u);
        // The owner's sphere is still in the world here, so this also shows that it does not
        // shorten the way.
        EXPECT_NEAR(m_log.bullets.back()->made.m[3][2], 2.0f, 1e-5f);
        holder.GetWorld()->RemoveEntity(own.Get());
    }
    // The world is emptied, then destroyed, and the static pointer is cleared last, before
    // `holder` itself goes.
    holder.EmptyWorld();
    holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
    HktReader::ShutDown();
}

}  // namespace weapon_fire_test
