// The homing launcher carried by a kit-made soldier: it locks while the
// trigger is held and fires one guided shot per lock on the release; a
// release without locks fires nothing in any mode; one volley empties a
// distribution-0 magazine; types 3 and 4 fire while held with no action lock.
#include "game/soldiers/weapons/Weapon_HomingShoot.h"
#include "tests/game/objects/GameObjectRig.h"
#include "tests/game/soldiers/SoldierRig.h"

namespace homing_shoot_test {

using datakit::TpoNode;
using soldierrig::ShootKeys;
using soldierrig::SoldierScene;
using soldierrig::TestSoldier;

// Shared ground of the homing tests: an enemy of team 1 for targets to belong to, and a soldier of
// team 0 whom Armed makes anew for each weapon. SetUp must register both factories before anything
// is created by class name, and PlaceTargets needs the armed weapon, as it places the targets
// along that weapon's aim.
class HomingShootTest : public SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // code below would run on a scene that was not set up.
        if (HasFatalFailure()) return;
        m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_HomingShoot>>(u"Weapon_HomingShoot"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<xgs::game::SceneObjectFactory<gameobjtest::TestGameObject>>(u"TestGameObject"));
        gameobjtest::TestGameObject::InitParam param;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        m_enemy = static_cast<gameobjtest::TestGameObject*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"TestGameObject"), param));
        ASSERT_NE(m_enemy, nullptr);
        m_enemy->SetTeam(1, true);
        m_enemy->durability = 100.0f;
    }
    // A homing launcher of mode `mode` locking over 10 steps, up to two locks.
    static weapontest::WeaponKeys Keys(int32_t mode, int32_t type = 1) {
        // Mode 2 takes another fire animation than modes 0 and 1. The burst count of 2 further
        // down is what limits the launcher to two locks.
        weapontest::WeaponKeys keys = ShootKeys(mode == 2 ? u"human_fire" : u"rifle_fire", 0, mode);
        keys.Set(u"LockonType", TpoNode::Int(type))
            .Set(u"LockonTime", TpoNode::Int(10))
            .Set(u"LockonAngle", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Float(1.5f)}))
            .Set(u"FireBurstCount", TpoNode::Int(2))
            .Set(u"FireBurstInterval", TpoNode::Int(1))
            .Set(u"FireInterval", TpoNode::Int(1));
        return keys;
    }
    Weapon_HomingShoot* Armed(const weapontest::WeaponKeys& keys) {
        m_soldier = MakeArmed(keys, ShootKeys(), u"Weapon_HomingShoot");
        if (!m_soldier) return nullptr;
        // The soldier and the owner of the targets must be on different teams for the launcher to
        // lock on them.
        m_soldier->SetTeam(0, true);
        Bind(m_soldier);
        Steps(1);
        // Gives null when the first weapon is of another class, which the tests catch with their
        // assertion.
        return dynamic_cast<Weapon_HomingShoot*>(m_soldier->GetWeapons()[0]);
    }
    // `n` targets ten units ahead of the weapon's aim.
    void PlaceTargets(const WeaponBase& weapon, int n) {
        // Row 3 of the weapon's world matrix is its position and row 2 of the aim matrix the
        // direction it points in.
        const tpk::mt::Vector at = weapon.GetWorld().GetRow(3), ahead = weapon.aimMatrix.GetRow(2);
        for (int i = 0; i < n; ++i) {
            AttackTargetRef target = AttackTargetManager::GetInstance()->AddTarget(m_enemy, 0);
            // Targets are stacked half a unit apart so that they stay distinct. The second is 0.5
            // up at a distance of 10, about 0.05 radians off the aim and far inside the lock angle
            // of 1.5.
            target->position = {at.x + ahead.x * 10.0f, at.y + ahead.y * 10.0f + static_cast<float>(i) * 0.5f,
                                at.z + ahead.z * 10.0f, 1.0f};
            // Kept in the order of placing, so that a test can compare the target of each shot
            // with the one it expects.
            m_targets.push_back(target);
        }
    }
    TestSoldier* m_soldier = nullptr;
    gameobjtest::TestGameObject* m_enemy = nullptr;
    std::vector<AttackTargetRef> m_targets;
};

TEST_F(HomingShootTest, ReleaseWithoutLocksFiresNothing) {
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Weapon_HomingShoot* gun = Armed(Keys(mode));
        ASSERT_NE(gun, nullptr);
        Hold(kTriggerAction, true);
        Steps(5);
        Hold(kTriggerAction, false);
        Steps(1);
        EXPECT_TRUE(gun->ReleasedThisStep());
        // Mode 2 passes through WaitLock on the release and needs one more step to find that there
        // is nothing to fire at and return to Idle.
        if (mode == 2) {
            EXPECT_TRUE(gun->IsInState(&Weapon_HomingShoot::WaitLock));
            Steps(1);
            EXPECT_TRUE(gun->IsInState(&Weapon_HomingShoot::Idle));
        }
        Steps(5);
        EXPECT_EQ(Bullets(), 0u);
        EXPECT_EQ(gun->ammo, gun->GetParams().ammoCount);
        // Removed before the next mode arms a new soldier, so that just one of them is in the
        // scene at a time.
        m_soldier->Remove();
        Steps(1);
    }
}

// Two locks, then the release: one shot at each, and the magazine is spent.
TEST_F(HomingShootTest, ReleaseFiresOneGuidedShotPerLockAndEmptiesTheMagazine) {
    Weapon_HomingShoot* gun = Armed(Keys(0));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->singleBurstMagazine, 1);
    PlaceTargets(*gun, 2);
    Hold(kTriggerAction, true);
    // Two locks of 10 steps each take about 20; the rest is slack, and it also shows that complete
    // locks alone don't fire.
    Steps(30);
    ASSERT_EQ(gun->lockedTargets.size(), 2u);
    EXPECT_EQ(Bullets(), 0u) << "nothing fires while the trigger is held";
    Hold(kTriggerAction, false);
    Steps(6);
    ASSERT_EQ(Bullets(), 2u);
    // Shot i goes to target i, so the locks are made and served in the order in which the targets
    // were placed.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(m_log.bullets[i]->record.m_attack_target.Lock().Get(), m_targets[i].Get());
    EXPECT_EQ(gun->ammo, 0);
}

TEST_F(HomingShootTest, TypeThreeFiresWhileHeldWithoutActionLock) {
    Weapon_HomingShoot* gun = Armed(Keys(0, 3).Set(u"Lockon_AutoTimeOut", TpoNode::Int(1)));
    ASSERT_NE(gun, nullptr);
    PlaceTargets(*gun, 1);
    Hold(kTriggerAction, true);
    size_t fired = 0;
    for (int i = 0; i < 40; ++i) {
        Steps(1);
        // Checked on each step and not just at the end, since a lock of the soldier's actions that
        // lasted a single step would otherwise go unseen.
        EXPECT_EQ(m_soldier->GetLockLevel(), 0);
        fired = Bullets();
    }
    EXPECT_GE(fired, 1u);
}

}  // namespace homing_shoot_test
