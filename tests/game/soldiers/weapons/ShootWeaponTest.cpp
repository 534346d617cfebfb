// The shooting weapons carried by a kit-made soldier: trigger modes, the
// mode-2 fire action and its lock, the held fire animation, the heavy gun's
// owner modifiers and kick, the marker shooter's reload, and the factory's
// check of "custom_parameter".
#include "tests/game/soldiers/SoldierRig.h"

namespace shoot_weapon_test {

using datakit::TpoNode;
using soldierrig::ShootKeys;
using soldierrig::SoldierScene;
using soldierrig::TestSoldier;

class ShootWeaponTest : public SoldierScene {
protected:
    // A soldier whose first weapon is made from `keys` (class `cls`), ready to fire.
    Weapon_BasicShoot* Armed(const weapontest::WeaponKeys& keys, const std::u16string& cls = u"Weapon_BasicShoot") {
        m_soldier = MakeArmed(keys, ShootKeys(), cls);
        if (!m_soldier) return nullptr;
        Bind(m_soldier);
        Steps(1);
        return dynamic_cast<Weapon_BasicShoot*>(m_soldier->GetWeapons()[0]);
    }
    TestSoldier* m_soldier = nullptr;
};

TEST_F(ShootWeaponTest, BurstCountTwoFiresOneBurstPerPress) {
    weapontest::WeaponKeys keys = ShootKeys();
    keys.Set(u"FireBurstCount", TpoNode::Int(2)).Set(u"FireBurstInterval", TpoNode::Int(2));
    Weapon_BasicShoot* gun = Armed(keys);
    ASSERT_NE(gun, nullptr);
    Hold(kTriggerAction, true);
    Steps(40);
    EXPECT_EQ(Bullets(), 2u);
    Hold(kTriggerAction, false);
    Steps(2);
    Hold(kTriggerAction, true);
    Steps(10);
    Hold(kTriggerAction, false);
    EXPECT_EQ(Bullets(), 4u);
}

// Mode 2 with a fire animation that is not found never fires: FireAction
// goes back to Idle on its first update.
TEST_F(ShootWeaponTest, ModeTwoWithoutFireAnimationNeverFires) {
    Weapon_BasicShoot* gun = Armed(ShootKeys(u"no_such_clip", 0, 2));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetFireAnimation(), -1);
    EXPECT_TRUE(gun->IsInState(&Weapon_BasicShoot::Idle));
    Hold(kTriggerAction, true);
    for (int i = 0; i < 30; ++i) {
        Steps(1);
        EXPECT_LE(gun->GetStateClock().steps, 1);
    }
    EXPECT_EQ(Bullets(), 0u);
    EXPECT_EQ(m_soldier->GetLockLevel(), 0);
}

// Mode 2: the body plays the fire clip and the burst starts from its "発射" event.
TEST_F(ShootWeaponTest, ModeTwoFiresFromTheFireEvent) {
    Weapon_BasicShoot* gun = Armed(ShootKeys(u"human_fire", 0, 2));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetFireAnimation(), -1);
    Hold(kTriggerAction, true);
    Steps(1);
    Hold(kTriggerAction, false);
    EXPECT_TRUE(gun->IsInState(&Weapon_BasicShoot::FireAction));
    EXPECT_EQ(m_soldier->GetLockOwner(), gun);
    EXPECT_EQ(m_soldier->GetLockLevel(), 2);
    EXPECT_EQ(gun->ownerRequest.active, 1);
    EXPECT_EQ(gun->ownerRequest.weaponLayer, 0);
    EXPECT_EQ(Bullets(), 0u);
    datakit::TpoWriter blob;
    blob.Add(u"name", TpoNode::String(u"発射"));
    std::vector<uint8_t> bytes = blob.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    xgl::anm::EventInfo info{static_cast<uint32_t>(m_soldier->mainLayer), gun->GetFireAnimation(), 0};
    m_soldier->OnWeaponAnimationEvent(&document, &info);
    EXPECT_EQ(Bullets(), 1u);
    Steps(20);
    EXPECT_TRUE(gun->IsInState(&Weapon_BasicShoot::Idle));
    EXPECT_EQ(m_soldier->GetLockLevel(), 0);
}

// A refused lock in mode 2 is back in Idle within the same step, the
// request untouched.
TEST_F(ShootWeaponTest, ModeTwoRefusedLockReturnsToIdleAtOnce) {
    Weapon_BasicShoot* gun = Armed(ShootKeys(u"human_fire", 0, 2));
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(m_soldier->TakeActionLock(m_soldier->GetWeapons()[1], 5));
    Hold(kTriggerAction, true);
    Steps(1);
    EXPECT_TRUE(gun->IsInState(&Weapon_BasicShoot::Idle));
    EXPECT_EQ(gun->ownerRequest.active, 0);
    EXPECT_EQ(m_soldier->GetLockOwner(), m_soldier->GetWeapons()[1]);
}

// With a held fire animation, releasing the trigger ends the request and the lock.
TEST_F(ShootWeaponTest, HeldFireAnimationEndsWithTheTrigger) {
    Weapon_BasicShoot* gun = Armed(ShootKeys(u"rifle_fire", 1, 0));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetFireAnimation(), -1);
    Steps(SoldierBase::kSwitchFireBlock);
    Hold(kTriggerAction, true);
    Steps(3);
    EXPECT_EQ(Bullets(), 1u);
    EXPECT_EQ(gun->ownerRequest.active, 1);
    EXPECT_EQ(gun->ownerRequest.hold, 1);
    EXPECT_EQ(gun->ownerRequest.weaponLayer, 1);
    ASSERT_TRUE(m_soldier->GetWeaponSets()[0].agent.IsRunning(&SoldierBase::WeaponSet::Action));
    ASSERT_TRUE(m_soldier->TakeActionLock(gun, 1));
    Hold(kTriggerAction, false);
    Steps(1);
    EXPECT_EQ(gun->ownerRequest.active, 0);
    EXPECT_EQ(m_soldier->GetLockLevel(), 0);
}

TEST_F(ShootWeaponTest, HeavyShootStartsAtZeroFactorsClampedByTheOwner) {
    weapontest::WeaponKeys keys = ShootKeys();
    keys.Set(u"custom_parameter",
             TpoNode::Array({TpoNode::String(u"rifle_fire"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(1.0f),
                             TpoNode::Int(0), TpoNode::Array({TpoNode::Float(0.8f), TpoNode::Float(0.9f), TpoNode::Float(0.7f)}),
                             TpoNode::Array({TpoNode::Float(0.3f), TpoNode::Float(0.2f), TpoNode::Float(0.1f)}),
                             TpoNode::Float(0.1f), TpoNode::Array({TpoNode::Float(0.05f), TpoNode::Float(0.2f)}),
                             TpoNode::Float(0.5f)}));
    auto* heavy = dynamic_cast<Weapon_HeavyShoot*>(Armed(keys, u"Weapon_HeavyShoot"));
    ASSERT_NE(heavy, nullptr);
    // After the first steps the factors have risen only a little from 0: the
    // soldier clamps them to its floors.
    Steps(1);
    EXPECT_FLOAT_EQ(m_soldier->speedMultiplier, 0.25f);
    EXPECT_GT(m_soldier->aimSpeedLimit, 0.03125f);
    EXPECT_LT(m_soldier->aimSpeedLimit, 0.2f);
    Steps(200);
    EXPECT_NEAR(m_soldier->speedMultiplier, 0.8f, 1e-3f);
    EXPECT_NEAR(m_soldier->aimSpeedLimit, 0.9f, 1e-3f);

    // The kick: an odd slot kicks the other yaw; the yaw factor lies in [-0.5, 1).
    auto* other = dynamic_cast<Weapon_HeavyShoot*>(m_soldier->GetWeapons()[1]);
    ASSERT_EQ(other, nullptr);  // the second weapon is a basic gun
    const int64_t slot = heavy->GetSlotIndex();
    EXPECT_EQ(slot, 0);
    for (uint64_t seed : {1ull, 77ull, 123456789ull, 987654321ull}) {
        SCOPED_TRACE(seed);
        heavy->randomState = seed;
        heavy->Kick();
        const float factor = heavy->GetCurrentKick().y / 0.2f;
        EXPECT_GE(factor, -0.5f);
        EXPECT_LT(factor, 1.0f);
        EXPECT_FLOAT_EQ(heavy->GetCurrentKick().x, 0.05f);
        EXPECT_FLOAT_EQ(heavy->GetCurrentModifiers().x, 0.3f);
    }
}

TEST_F(ShootWeaponTest, HeavyShootInAnOddSlotKicksTheOtherYaw) {
    weapontest::WeaponKeys keys = ShootKeys();
    keys.Set(u"custom_parameter",
             TpoNode::Array({TpoNode::String(u"rifle_fire"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(1.0f),
                             TpoNode::Int(0), TpoNode::Array({TpoNode::Float(1.0f)}), TpoNode::Array({TpoNode::Float(1.0f)}),
                             TpoNode::Float(0.1f), TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.2f)}),
                             TpoNode::Float(0.5f)}));
    WriteWeapon("rifle.tpo", keys, u"Weapon_HeavyShoot");
    WriteWeapon("second.tpo", keys, u"Weapon_HeavyShoot");
    TestSoldier* soldier = MakeSoldier(SoldierParams({Set({0, 1})}, {u"app:/rifle.tpo", u"app:/second.tpo"}));
    ASSERT_NE(soldier, nullptr);
    auto* even = dynamic_cast<Weapon_HeavyShoot*>(soldier->GetWeapons()[0]);
    auto* odd = dynamic_cast<Weapon_HeavyShoot*>(soldier->GetWeapons()[1]);
    ASSERT_TRUE(even && odd);
    even->randomState = odd->randomState = 42;
    even->Kick();
    odd->Kick();
    EXPECT_NE(even->GetCurrentKick().y, 0.0f);
    EXPECT_FLOAT_EQ(odd->GetCurrentKick().y, -even->GetCurrentKick().y);
}

// A full marker shooter's reload notifies its live markers and stays full.
TEST_F(ShootWeaponTest, MarkerShooterReloadNotifiesAndKeepsAFullMagazine) {
    Weapon_BasicShoot* gun = Armed(ShootKeys(), u"Weapon_MarkerShooter");
    ASSERT_NE(dynamic_cast<Weapon_MarkerShooter*>(gun), nullptr);
    m_log.persistent = true;
    Steps(SoldierBase::kSwitchFireBlock);
    Hold(kTriggerAction, true);
    Steps(1);
    Hold(kTriggerAction, false);
    ASSERT_EQ(Bullets(), 1u);
    ASSERT_EQ(gun->GetSpawnedObjects().size(), 1u);
    gun->AddAmmo(gun->GetParams().ammoCount);
    const int32_t full = gun->ammo;
    m_log.bullets[0]->answer = true;
    gun->Reload(true);
    EXPECT_EQ(gun->ammo, full);
    EXPECT_EQ(m_log.bullets[0]->notices.size(), 1u);
    EXPECT_EQ(gun->GetSpawnedObjects().size(), 1u);
    // A magazine that is not full empties for the reload; the marker stays.
    gun->ammo = full - 1;
    gun->Reload(true);
    EXPECT_EQ(gun->ammo, 0);
    EXPECT_EQ(gun->GetSpawnedObjects().size(), 1u);
}

// Entries missing or of another type refuse the weapon with a trace naming
// the file and the entry.
TEST_F(ShootWeaponTest, CustomParameterEntriesAreChecked) {
    struct Case {
        const char* name;
        std::vector<TpoNode> entries;
        const char* trace;  // null: made
    };
    const Case kCases[] = {
        {"complete", {TpoNode::String(u"a"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(1)}, nullptr},
        {"missing 3", {TpoNode::String(u"a"), TpoNode::Int(0), TpoNode::Int(0)}, "custom_parameter entry 3 missing"},
        {"name int", {TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(1)}, "entry 0 missing"},
        {"mode float", {TpoNode::String(u"a"), TpoNode::Int(0), TpoNode::Float(2), TpoNode::Float(1)},
         "entry 2 missing"},
        {"none", {}, "entry 0 missing"},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        weapontest::WeaponKeys keys;
        keys.Set(u"custom_parameter", TpoNode::Array(c.entries));
        const std::string file = "gun" + std::to_string(n++) + ".tpo";
        WriteWeapon(file, keys);
        WeaponBase::InitParam param;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        const std::u16string path = u"app:/" + std::u16string(file.begin(), file.end());
        xgs::game::SceneObject* made = m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param);
        if (!c.trace) {
            EXPECT_NE(made, nullptr);
            continue;
        }
        EXPECT_EQ(made, nullptr);
        EXPECT_TRUE(trace.Contains(c.trace));
        // The file as the cache keys it.
        EXPECT_TRUE(trace.Contains("GUN" + std::to_string(n - 1) + ".TPO"));
    }
}

}  // namespace shoot_weapon_test
