// The vehicle guns under a test owner that writes their trigger latch as a
// vehicle would: held or pressed triggers, the factory's check of the
// optional "custom_parameter", the preview arc (shown while it can fire, or
// always with entry 2), and the rail gun that never draws nor moves its
// model but fires and locks.
#include <string>
#include <vector>

#include "game/soldiers/weapons/Weapon_VehicleShoot.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"
#include "tests/support/TestSupport.h"

namespace weapon_vehicle_test {

using datakit::TpoNode;
using weapontest::WeaponKeys;

// Registers both gun classes beside the recording ones. Guns are driven through Steps instead of
// Step, so that the latch is written in every step, released or held.
class WeaponVehicleTest : public weapontest::WeaponTest {
protected:
    void SetUp() override {
        WeaponTest::SetUp();
        Register<Weapon_VehicleShoot>(u"Weapon_VehicleShoot", true);
        Register<Weapon_VehicleRailGun>(u"Weapon_VehicleRailGun", true);
    }
    // A FireInterval of 2 gives one shot in two steps, and a gravity factor of 1 lets the arc be
    // compared with the plain scene gravity.
    static WeaponKeys Keys() {
        WeaponKeys keys;
        keys.Set(u"FireInterval", TpoNode::Int(2)).Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
        return keys;
    }
    // Builds a full custom_parameter: entry 1 scales the speed used for the arc, and a nonzero
    // entry 2 keeps the arc shown while the gun cannot fire.
    static TpoNode Preview(float scale, int32_t always) {
        return TpoNode::Array({TpoNode::Int(0), TpoNode::Float(scale), TpoNode::Int(always)});
    }
    // Returns null when the factory refuses the parameters, which the custom_parameter test relies
    // on. The cast also accepts the rail gun, which derives from Weapon_VehicleShoot. Each call
    // rewrites the same gun.tpo, so keys do not carry over from an earlier gun.
    Weapon_VehicleShoot* MakeGun(const WeaponKeys& keys, const std::u16string& cls = u"Weapon_VehicleShoot") {
        EXPECT_TRUE(WriteFile("gun.tpo", keys.Write(cls)));
        Weapon_VehicleShoot::InitParam param;
        param.owner = m_owner;
        param.slotIndex = 1;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        auto* gun = dynamic_cast<Weapon_VehicleShoot*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/gun.tpo", param));
        if (gun) gun->Activate();
        return gun;
    }
    // `n` steps with the trigger written as `trigger` before each.
    void Steps(Weapon_VehicleShoot* gun, int n, bool trigger) {
        for (int i = 0; i < n; ++i) {
            // Writing 0 matters as much as writing 1, since this is how the owner reports a
            // released trigger.
            gun->triggerLatch = trigger ? 1 : 0;
            m_system->Step(1);
        }
    }
};

TEST_F(WeaponVehicleTest, HeldTriggerOrOneBurstPerPress) {
    struct Case {
        const char* name;
        int32_t burst;
        size_t bullets;  // over 20 held steps
    };
    // Held for 20 steps at an interval of 2, burst 1 gives 20 / 2 = 10 bullets. Burst 2 takes the
    // whole hold as one press and stops after its 2 bullets.
    const Case kCases[] = {{"burst 1 fires while held", 1, 10}, {"burst 2 fires one burst per press", 2, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.bullets.clear();
        // The 100 rounds keep a reload from cutting into the 20 steps.
        Weapon_VehicleShoot* gun =
            MakeGun(Keys().Set(u"FireBurstCount", TpoNode::Int(c.burst)).Set(u"AmmoCount", TpoNode::Int(100)));
        ASSERT_NE(gun, nullptr);
        Steps(gun, 20, true);
        EXPECT_EQ(m_log.bullets.size(), c.bullets);
        EXPECT_EQ(m_owner->Count(WeaponBase::kMessageTakeLock), 0u) << "no action lock";
        // The gun is removed and the scene stepped once, so that it is gone before the next case
        // makes its own.
        gun->Remove();
        m_system->Step(1);
    }
}

TEST_F(WeaponVehicleTest, CustomParameterIsEmptyOrHasThreeEntries) {
    struct Case {
        const char* name;
        bool present;
        TpoNode custom;
        bool made;
    };
    // Absent and empty both give a gun without an arc. A list that is not empty needs all three
    // entries with a numeric scale, or no gun is made.
    const Case kCases[] = {
        {"absent", false, TpoNode::Array({}), true},
        {"empty", true, TpoNode::Array({}), true},
        {"one entry", true, TpoNode::Array({TpoNode::Int(0)}), false},
        {"two entries", true, TpoNode::Array({TpoNode::Int(0), TpoNode::Float(1.0f)}), false},
        {"scale of another type", true, TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"x"), TpoNode::Int(1)}),
         false},
        {"three entries", true, Preview(1.0f, 1), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WeaponKeys keys = Keys();
        // The writer starts with its default keys, so the absent case has to remove the key
        // instead of merely not setting it.
        if (c.present)
            keys.Set(u"custom_parameter", c.custom);
        else
            keys.Remove(u"custom_parameter");
        // Created before the gun, so that the factory's message is caught, and anew for each case,
        // so that a message from an earlier row cannot satisfy the check.
        testsupport::TraceCapture trace;
        Weapon_VehicleShoot* gun = MakeGun(keys);
        EXPECT_EQ(gun != nullptr, c.made);
        if (!c.made) {
            EXPECT_TRUE(trace.Contains("Weapon_VehicleShoot: custom_parameter entry"));
        }
        if (gun) {
            // Refused rows never get here, so of the guns made only the one with three entries has
            // a preview. Comparing with a std::string compares the text, not the pointers.
            EXPECT_EQ(gun->GetPreview() != nullptr, c.present && c.name != std::string("empty"));
            gun->Remove();
            m_system->Step(1);
        }
    }
}

TEST_F(WeaponVehicleTest, PreviewShowsWhileItCanFireOrAlways) {
    struct Case {
        const char* name;
        int32_t always;
        bool shownWhileReloading;
    };
    const Case kCases[] = {{"hidden while reloading", 0, false}, {"entry 2 keeps it shown", 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Weapon_VehicleShoot* gun = MakeGun(Keys().Set(u"custom_parameter", Preview(2.0f, c.always)));
        ASSERT_NE(gun, nullptr);
        WeaponAimLine* preview = gun->GetPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_FLOAT_EQ(preview->width, 0.1f);
        // One step without trigger is enough to build the arc and advance its phase once.
        Steps(gun, 1, false);
        EXPECT_EQ(preview->visible, 1);
        EXPECT_FLOAT_EQ(preview->phase, WeaponAimLine::kPhaseStep);
        // AmmoSpeed 4 times the scale 2 along the muzzle's forward axis; gravity per step squared.
        const std::vector<tpk::mt::Vector>& p = preview->GetPoints();
        ASSERT_EQ(p.size(), 60u);
        EXPECT_NEAR(p[1].z - p[0].z, 8.0f, 1e-4f);
        const float g = xgs::game::PhysicsWorld::SceneGravity().y / 3600.0f;
        // The second difference of three points cancels the constant speed and leaves the gravity
        // of one step. At 60 steps a second that is the scene gravity over 60 * 60, so -9 would
        // give -0.0025.
        EXPECT_NEAR(p[2].y - 2.0f * p[1].y + p[0].y, g, 1e-5f);
        // An empty magazine stops the gun from firing, which hides the arc unless entry 2 is set.
        gun->ammo = 0;
        Steps(gun, 1, false);
        EXPECT_EQ(preview->visible, c.shownWhileReloading ? 1 : 0);
        gun->Remove();
        m_system->Step(1);
    }
}

// Entry 2 is set here, which would keep the arc of the plain vehicle gun shown, so the hidden
// preview at the end comes from the rail gun class itself.
TEST_F(WeaponVehicleTest, RailGunFiresAndLocksButNeverDraws) {
    AttackTargetRef target;
    gameobjtest::TestGameObject* enemy = Make({0.0f, 0.0f, 10.0f, 1.0f});
    enemy->SetTeam(1, true);
    enemy->durability = 100.0f;
    target = AttackTargetManager::GetInstance()->AddTarget(enemy, 0);
    // The target's position is written by hand to match the enemy's, 10 units ahead of the gun.
    target->position = {0.0f, 0.0f, 10.0f, 1.0f};
    Weapon_VehicleShoot* gun = MakeGun(Keys()
                                           .Set(u"custom_parameter", Preview(1.0f, 1))
                                           .Set(u"LockonType", TpoNode::Int(1))
                                           .Set(u"LockonTime", TpoNode::Int(5))
                                           .Set(u"LockonHoldTime", TpoNode::Int(300)),
                                       u"Weapon_VehicleRailGun");
    ASSERT_NE(dynamic_cast<Weapon_VehicleRailGun*>(gun), nullptr);
    // Six steps cover the LockonTime of 5, and the hold time of 300 keeps the lock well past the
    // shot that follows.
    Steps(gun, 6, false);
    ASSERT_EQ(gun->lockedTargets.size(), 1u) << "the lock step runs every step without the trigger";
    Steps(gun, 1, true);
    ASSERT_EQ(m_log.bullets.size(), 1u);
    // The bullet's record refers to its target through a handle that must be locked first, and it
    // has to be the very object that was locked on.
    EXPECT_EQ(m_log.bullets[0]->record.m_attack_target.Lock().Get(), target.Get());
    ASSERT_NE(gun->GetPreview(), nullptr);
    EXPECT_EQ(gun->GetPreview()->visible, 0);
    // The preview object exists, but its points are never computed, so it is not just a hidden
    // arc.
    EXPECT_TRUE(gun->GetPreview()->GetPoints().empty());
}

}  // namespace weapon_vehicle_test
