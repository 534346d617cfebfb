// The lock-on of WeaponBase: progress by weight against LockonTime, the
// fail counter, the hold rule with and without Lockon_AutoTimeOut, the full
// list, re-locking flagged targets, the search sound's pace, losing the
// candidate and the locks, and how bursts spend the locks on their bullets.
#include <string>
#include <vector>

#include "tests/game/soldiers/weapons/WeaponRig.h"

namespace weapon_lockon_test {

using datakit::TpoNode;
using weapontest::WeaponKeys;

// Runs the lock step after the base update while `locking` is set (as the
// lock-on classes do while their trigger is held); starts a burst on a press.
class LockWeapon : public WeaponBase {
public:
    struct InitParam : WeaponBase::InitParam {};
    explicit LockWeapon(InitParam& param) : WeaponBase(param) {}
    void SafeUpdate() override {}
    // The base update comes first, as it turns the triggerLatch set by a test into triggerPressed.
    // Locking runs before the burst, so a lock gained in this step can already be spent by a press
    // in the same step.
    void Update(const xgs::game::UpdateContext&) override {
        OnUpdate();
        if (locking) UpdateLockon();
        if (triggerPressed) StartBurst();
    }
    void OnShoot(int32_t shot) override { FireShot(shot, nullptr); }
    // Tests clear it to keep this class from running the lock step, either because the base update
    // does so itself (type 3) or to leave the list alone while shots spend it.
    bool locking = true;
};

// Holds one enemy that all targets of a test belong to. Tests with a case table remove the weapon
// and step once at the end of each case, since a weapon left behind would go on running its own
// lock step.
class WeaponLockonTest : public weapontest::WeaponTest {
protected:
    void SetUp() override {
        WeaponTest::SetUp();
        // The class name in the weapon file is looked up among the registered ones, so this must
        // come before MakeLockWeapon.
        Register<LockWeapon>(u"LockWeapon", true);
        m_enemy = Make({0.0f, 0.0f, 10.0f, 1.0f});
        m_enemy->SetTeam(1, true);
        m_enemy->durability = 100.0f;
    }
    // The tests count steps from these numbers: a lock comes in step 61, a lost candidate is
    // dropped in step 11, and a lock runs out 300 steps after it was made. FireInterval 0 keeps
    // waits between bursts out of the way.
    static WeaponKeys Keys(int32_t type = 1) {
        WeaponKeys keys;
        keys.Set(u"LockonType", TpoNode::Int(type))
            .Set(u"LockonTime", TpoNode::Int(60))
            .Set(u"LockonFailedTime", TpoNode::Int(10))
            .Set(u"LockonHoldTime", TpoNode::Int(300))
            .Set(u"FireInterval", TpoNode::Int(0));
        return keys;
    }
    LockWeapon* MakeLockWeapon(const WeaponKeys& keys) {
        // A failed write is reported with EXPECT because ASSERT returns without a value and cannot
        // stand in a function that returns a pointer. Callers check the result for null instead.
        EXPECT_TRUE(WriteFile("lock.tpo", keys.Write(u"LockWeapon")));
        LockWeapon::InitParam param;
        param.owner = m_owner;
        param.slotIndex = 1;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        auto* weapon =
            static_cast<LockWeapon*>(m_system->CreateSceneObjectFromParameters(&world, u"app:/lock.tpo", param));
        if (weapon) weapon->Activate();
        return weapon;
    }
    // A target of the enemy at `at` (straight ahead is inside the cone).
    AttackTargetRef Target(const tpk::mt::Vector& at = {0.0f, 0.0f, 10.0f, 1.0f}, float weight = 1.0f) {
        AttackTargetRef target = AttackTargetManager::GetInstance()->AddTarget(m_enemy, 0);
        // The position is set by hand and not taken from the enemy, so a test can move a target
        // out of the cone while the enemy stays where it is.
        target->position = at;
        target->weight = weight;
        return target;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_system->Step(1);
    }
    // The weapon looks along +z, so a point at z = -10 is outside the cone.
    static constexpr tpk::mt::Vector kBehind{0.0f, 0.0f, -10.0f, 1.0f};
    gameobjtest::TestGameObject* m_enemy = nullptr;
};

TEST_F(WeaponLockonTest, ProgressByWeightPassesLockonTime) {
    struct Case {
        const char* name;
        float weight;
        int stepsToLock;
    };
    // Each step adds the weight, and the lock needs more than 60. Weight 1 reaches 61 in step 61;
    // weight 2 stands at exactly 60 after 30 steps, which is not enough, and reaches 62 in step
    // 31.
    const Case kCases[] = {{"weight 1 locks when progress reaches 61", 1.0f, 61}, {"weight 2", 2.0f, 31}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LockWeapon* weapon = MakeLockWeapon(Keys());
        ASSERT_NE(weapon, nullptr);
        AttackTargetRef target = Target({0.0f, 0.0f, 10.0f, 1.0f}, c.weight);
        // Stops one step short, to show that a progress of just LockonTime does not lock yet.
        Steps(c.stepsToLock - 1);
        EXPECT_TRUE(weapon->lockedTargets.empty());
        EXPECT_EQ(weapon->lockCandidate.target.Get(), target.Get());
        // This counter goes up by one per step whatever the weight: with weight 2 it reads 30
        // where the progress is 60.
        EXPECT_EQ(target->counters[2], c.stepsToLock - 1);
        Steps(1);
        ASSERT_EQ(weapon->lockedTargets.size(), 1u);
        EXPECT_EQ(weapon->lockedTargets[0].target.Lock().Get(), target.Get());
        // The finished candidate moves to the list and its place is emptied, ready for the next
        // search.
        EXPECT_FALSE(weapon->lockCandidate.target);
        EXPECT_EQ(m_sound.named.back(), std::u16string(WeaponBase::kLockCompleteSound));
        weapon->Remove();
        Steps(1);
    }
}

TEST_F(WeaponLockonTest, CandidateOutsideTheConeStaysForFailedTimeSteps) {
    LockWeapon* weapon = MakeLockWeapon(Keys());
    ASSERT_NE(weapon, nullptr);
    AttackTargetRef target = Target();
    Steps(5);
    ASSERT_EQ(weapon->lockCandidate.target.Get(), target.Get());
    target->position = kBehind;
    // The candidate is dropped when failCount exceeds LockonFailedTime, so at exactly 10 it is
    // still there and the eleventh step loses it.
    Steps(10);
    EXPECT_EQ(weapon->lockCandidate.target.Get(), target.Get());
    EXPECT_EQ(weapon->lockCandidate.failCount, 10);
    Steps(1);
    EXPECT_FALSE(weapon->lockCandidate.target);
}

TEST_F(WeaponLockonTest, HoldRuleReleasesLocks) {
    struct Case {
        const char* name;
        int32_t autoTimeOut;
        bool leaveCone;
        int stepsKept;  // steps after the lock that it survives; -1 kept for good
    };
    // With Lockon_AutoTimeOut the hold time of 300 runs even while the target is in the cone.
    // Without it the time runs only outside the cone, so the middle case never loses its lock.
    const Case kCases[] = {
        {"timing out inside the cone", 1, false, 299},
        {"persistent inside the cone", 0, false, -1},
        {"persistent outside the cone", 0, true, 299},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LockWeapon* weapon = MakeLockWeapon(Keys().Set(u"Lockon_AutoTimeOut", TpoNode::Int(c.autoTimeOut)));
        ASSERT_NE(weapon, nullptr);
        AttackTargetRef target = Target();
        Steps(61);
        ASSERT_EQ(weapon->lockedTargets.size(), 1u);
        // Moved after the lock is made, since a target behind the weapon would not be picked in
        // the first place.
        if (c.leaveCone) target->position = kBehind;
        // A lock kept for good is tried for 1000 steps, more than three times the hold time.
        const int kept = c.stepsKept < 0 ? 1000 : c.stepsKept;
        Steps(kept);
        EXPECT_EQ(weapon->lockedTargets.size(), 1u);
        EXPECT_GE(target->counters[1], kept);
        // The 300th step after the lock is the one that releases it.
        Steps(1);
        EXPECT_EQ(weapon->lockedTargets.size(), c.stepsKept < 0 ? 1u : 0u);
        weapon->Remove();
        Steps(1);
    }
}

TEST_F(WeaponLockonTest, FullListAndFlaggedTargets) {
    struct Case {
        const char* name;
        int32_t maxLocks;
        bool flag;
        bool second;  // a second target in the cone
        size_t locksAfter;
        bool candidateAfter;
    };
    const Case kCases[] = {
        {"a full list picks no candidate", 1, false, true, 1, false},
        {"a locked target is not picked again", 3, false, false, 1, false},
        {"a flagged target fills the list", 3, true, false, 3, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // FireBurstCount sets how many locks the list can hold here.
        LockWeapon* weapon = MakeLockWeapon(Keys().Set(u"FireBurstCount", TpoNode::Int(c.maxLocks)));
        ASSERT_NE(weapon, nullptr);
        AttackTargetRef target = Target();
        // The flag lets a target that is already locked be picked again, so a single one can take
        // all three places.
        target->flag = c.flag;
        Steps(61);
        ASSERT_EQ(weapon->lockedTargets.size(), 1u);
        AttackTargetRef other;
        if (c.second) other = Target({0.5f, 0.0f, 10.0f, 1.0f});
        // Time for three more locks, though the flagged case needs just two. The first lock is
        // then 183 steps old, well below the hold time of 300, so a missing lock cannot be put
        // down to a timeout.
        Steps(61 * 3);
        EXPECT_EQ(weapon->lockedTargets.size(), c.locksAfter);
        EXPECT_EQ(static_cast<bool>(weapon->lockCandidate.target), c.candidateAfter);
        weapon->Remove();
        Steps(1);
    }
}

TEST_F(WeaponLockonTest, SearchSoundPlaysOnTheFirstStepThenEveryThirtyOne) {
    // Room for two locks, so that the search goes on to the second target after the first is
    // locked.
    LockWeapon* weapon = MakeLockWeapon(Keys().Set(u"FireBurstCount", TpoNode::Int(2)));
    ASSERT_NE(weapon, nullptr);
    AttackTargetRef first = Target();
    AttackTargetRef second = Target({0.5f, 0.0f, 10.0f, 1.0f});
    std::vector<int> searches;
    std::vector<int> completes;
    for (int step = 1; step <= 70; ++step) {
        // Cleared before each step so that a sound found below belongs to this step.
        m_sound.named.clear();
        Steps(1);
        for (const std::u16string& name : m_sound.named) {
            if (name == WeaponBase::kLockSearchSound) searches.push_back(step);
            if (name == WeaponBase::kLockCompleteSound) completes.push_back(step);
        }
    }
    // The second target's search starts with the timer at 0 after the first lock.
    EXPECT_EQ(searches, (std::vector<int>{1, 32, 62}));
    EXPECT_EQ(completes, (std::vector<int>{61}));
}

TEST_F(WeaponLockonTest, PuttingAwayLosesEverythingASkippedStepOnlyTheCandidate) {
    LockWeapon* weapon = MakeLockWeapon(Keys(3).Set(u"FireBurstCount", TpoNode::Int(2)));
    ASSERT_NE(weapon, nullptr);
    // Left on, UpdateLockon would run twice a step, and the step counts below would no longer
    // hold.
    weapon->locking = false;  // type 3 locks inside the base update
    AttackTargetRef first = Target();
    AttackTargetRef second = Target({0.5f, 0.0f, 10.0f, 1.0f});
    // The first target is locked in step 61, and the second has then gathered 10 steps of
    // progress.
    Steps(61 + 10);
    ASSERT_EQ(weapon->lockedTargets.size(), 1u);
    ASSERT_TRUE(weapon->lockCandidate.target);
    // One step with this at 0 skips the lock step. That drops the candidate but not the lock
    // already made.
    weapon->reloadMayProgress = 0;
    Steps(1);
    weapon->reloadMayProgress = 1;
    Steps(1);
    EXPECT_EQ(weapon->lockedTargets.size(), 1u);
    // One step at weight 1. Had the progress survived the skipped step, it would be 11.
    EXPECT_EQ(weapon->lockCandidate.progress, 1.0f) << "the candidate starts again";
    // Takes effect at once: both checks below follow with no step in between.
    weapon->Deactivate();
    EXPECT_TRUE(weapon->lockedTargets.empty());
    EXPECT_FALSE(weapon->lockCandidate.target);
}

// Shots spend the locks: one per shot (distribution 0) or per bullet (1),
// used up or persistent; each bullet is aimed at its lock and guided.
TEST_F(WeaponLockonTest, BurstsSpendTheLocksOnTheirBullets) {
    struct Case {
        const char* name;
        int32_t distribution;
        int32_t autoTimeOut;
        size_t bullets;
        std::vector<int> targets;  // index of each bullet's target
        size_t locksLeft;
    };
    const Case kCases[] = {
        {"per shot, used up", 0, 1, 2, {0, 1}, 0},
        {"per shot, persistent", 0, 0, 2, {0, 1}, 2},
        {"per bullet, used up", 1, 1, 2, {0, 1}, 0},
        {"per bullet, persistent", 1, 0, 2, {0, 1}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.bullets.clear();
        // The two counts swap places with the distribution: two shots of one bullet, or one shot
        // of two. Either way two bullets meet two locks. The long hold time outlasts the roughly
        // 130 steps of a case, so locksLeft shows what the shots spent and not what ran out.
        WeaponKeys keys = Keys()
                              .Set(u"Lockon_DistributionType", TpoNode::Int(c.distribution))
                              .Set(u"Lockon_AutoTimeOut", TpoNode::Int(c.autoTimeOut))
                              .Set(u"FireBurstCount", TpoNode::Int(c.distribution == 0 ? 2 : 1))
                              .Set(u"FireCount", TpoNode::Int(c.distribution == 0 ? 1 : 2))
                              .Set(u"LockonHoldTime", TpoNode::Int(10000));
        LockWeapon* weapon = MakeLockWeapon(keys);
        ASSERT_NE(weapon, nullptr);
        AttackTargetRef targets[] = {Target(), Target({0.5f, 0.0f, 10.0f, 1.0f})};
        // Targets are locked one after the other, 61 steps each.
        Steps(61 * 2);
        ASSERT_EQ(weapon->lockedTargets.size(), 2u);
        // Stopped before the press, so that the shots are the only thing still changing the list.
        weapon->locking = false;
        weapon->triggerLatch = 1;
        Steps(4);
        ASSERT_EQ(m_log.bullets.size(), c.bullets);
        for (size_t i = 0; i < c.bullets; ++i) {
            SCOPED_TRACE(i);
            // The bullets take the locks in the order they were made, and carry both the target
            // point and the object it belongs to.
            EXPECT_EQ(m_log.bullets[i]->record.m_attack_target.Lock().Get(), targets[c.targets[i]].Get());
            EXPECT_EQ(m_log.bullets[i]->record.m_target.Lock().Get(), m_enemy);
        }
        EXPECT_EQ(weapon->guidedShots.size(), c.bullets);
        EXPECT_EQ(weapon->lockedTargets.size(), c.locksLeft);
        // A bullet marked as finished is dropped from guidedShots in the weapon's next step; the
        // other one stays guided.
        m_log.bullets[0]->finished = 1;
        Steps(1);
        EXPECT_EQ(weapon->guidedShots.size(), c.bullets - 1);
        weapon->Remove();
        // Clearing the log merely forgets the pointers, so the bullets are removed from the scene
        // here, before the next case.
        for (weapontest::RecordingBullet* bullet : m_log.bullets) bullet->Remove();
        Steps(1);
    }
}

// A lock-on weapon fires nothing without a lock.
TEST_F(WeaponLockonTest, NoLockNoBurst) {
    LockWeapon* weapon = MakeLockWeapon(Keys());
    ASSERT_NE(weapon, nullptr);
    // No target was added, so the list is empty when the press arrives.
    weapon->triggerLatch = 1;
    Steps(3);
    EXPECT_TRUE(m_log.bullets.empty());
    // The refused press costs no round either.
    EXPECT_EQ(weapon->ammo, weapon->GetParams().ammoCount);
}

}  // namespace weapon_lockon_test
