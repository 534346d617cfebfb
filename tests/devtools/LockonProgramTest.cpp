// The homing launcher in the running program. The sample data's lock-on
// batch gives the Vuduvi the homing laser and puts two giant ants ahead:
// under a scripted pad he aims between them and holds the trigger until both
// are locked, and the release fires one guided laser at each ant. Nothing
// names a sound preset, texture, class or custom parameter child the sample
// data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/bullets/HomingLaserBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/Weapon_HomingShoot.h"
#include "platform/pad/Pad.h"

namespace lockon_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class LockonProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "lockon.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }
};

TEST_F(LockonProgramTest, HoldingLocksBothAntsAndTheReleaseFiresAGuidedShotAtEach) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);
    const auto soldiers = LiveOf<AssultSoldier>(*run.scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    auto* launcher = dynamic_cast<Weapon_HomingShoot*>(soldiers[0]->GetWeapons()[0]);
    ASSERT_NE(launcher, nullptr);
    const auto ants = LiveOf<GiantAnt>(*run.scene);
    ASSERT_EQ(ants.size(), 2u);
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> antHandles;
    for (GiantAnt* ant : ants) antHandles.emplace_back(ant->LockSelf());

    // Aimed between the two ants with the trigger held, until both are locked.
    for (int frame = 0; frame < 400 && launcher->lockedTargets.size() < 2; ++frame) {
        for (const auto& handle : antHandles) ASSERT_TRUE(handle.Lock());
        const Vector a = aimrig::BodyCentre(*ants[0]), b = aimrig::BodyCentre(*ants[1]);
        const Vector between{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
        Pad(aimrig::StickFor(aimrig::WeaponYawTo(*launcher, between)), true);
        Frames(run.app, 1, 3);
        EXPECT_TRUE(LiveOf<HomingLaserBullet01>(*run.scene).empty()) << "nothing fires while the trigger is held";
    }
    ASSERT_EQ(launcher->lockedTargets.size(), 2u);
    std::set<const GameObjectBase*> lockedAnts;
    for (const auto& lock : launcher->lockedTargets)
        if (AttackTargetRef target = lock.Lock()) lockedAnts.insert(target->object);
    EXPECT_EQ(lockedAnts.size(), 2u) << "one lock on each ant";

    // The release: one guided laser at each ant.
    std::set<const GameObjectBase*> aimedAt;
    size_t lasers = 0;
    for (int frame = 0; frame < 30; ++frame) {
        Pad(0.0f, false);
        Frames(run.app, 1, 3);
        for (HomingLaserBullet01* laser : LiveOf<HomingLaserBullet01>(*run.scene)) {
            if (AttackTargetRef target = laser->Control().m_param.m_attack_target.Lock()) aimedAt.insert(target->object);
        }
        lasers = std::max(lasers, LiveOf<HomingLaserBullet01>(*run.scene).size());
    }
    EXPECT_EQ(lasers, 2u);
    EXPECT_EQ(aimedAt, lockedAnts);
    EXPECT_EQ(launcher->ammo, 0) << "one volley empties the magazine";
    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace lockon_program_test
