// The sentry gun and the barrier in the running program, on "sentry.bat":
// a thrown sentry sticks, unfolds on the second button into a turret that
// turns to the approaching ants and shoots them, and folds away with its
// case after its last round; a thrown barrier stands where it lands, its
// wall rises, and an enemy's round stops at it and wears it. Nothing names
// a texture, a sound preset, a class or a custom parameter child the sample
// data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AimRig.h"
#include "DeviceProgramRig.h"
#include "game/bullets/BarrierBullet01.h"
#include "game/bullets/SentryGunBullet01.h"
#include "game/bullets/SentryGunBullet_Open01.h"
#include "game/bullets/SolidBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace sentry_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using Handle = tpk::ut::WeakPtr<xgs::game::SceneObject>;

class SentryProgramTest : public programgl::DeviceProgramTest {
protected:
    const char* Batch() const override { return "sentry.bat"; }
    // The first device of that class thrown while the trigger is pulled
    // every other half second (at most `frames` frames).
    template <typename T>
    Handle ThrowOne(testsupport::ProbedApplication& app, int frames) {
        xgs::game::System& scene = *xgs::game::System::GetInstance();
        Handle thrown;
        for (int frame = 0; frame < frames && thrown.Expired(); ++frame) {
            Buttons(frame % 16 < 8);
            Frames(app, 1, 3);
            const auto devices = LiveOf<T>(scene);
            if (!devices.empty()) thrown = Handle(devices[0]->LockSelf());
        }
        Buttons(false);
        return thrown;
    }
    // Notes each ant with the durability it had when first seen; true once
    // one of them has lost some or is gone.
    struct AntWatch {
        std::vector<std::pair<Handle, float>> seen;
        void Look(xgs::game::System& scene) {
            for (GiantAnt* ant : LiveOf<GiantAnt>(scene)) {
                const bool known = std::any_of(seen.begin(), seen.end(),
                                               [&](const auto& s) { return s.first.Lock().Get() == ant; });
                if (!known) seen.emplace_back(Handle(ant->LockSelf()), ant->durability);
            }
        }
        bool AnyHit() const {
            for (const auto& [handle, first] : seen) {
                const xgs::game::SceneObjectHandle ant = handle.Lock();
                if (!ant || ant->IsRemoving() || static_cast<const GiantAnt*>(ant.Get())->durability < first) return true;
            }
            return false;
        }
    };
};

TEST_F(SentryProgramTest, AThrownSentryUnfoldsOnTheSecondButtonShootsTheAntsAndFoldsAway) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = Settle(run.app, 0);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System& scene = *xgs::game::System::GetInstance();
    const Handle thrown = ThrowOne<SentryGunBullet01>(run.app, 200);
    const xgs::game::SceneObjectHandle keep = thrown.Lock();
    ASSERT_TRUE(keep) << "a sentry thrown";
    auto* device = static_cast<SentryGunBullet01*>(keep.Get());
    Frames(run.app, 40, 3);
    ASSERT_EQ(device->Control().m_stuck, 1) << "stuck where it landed";
    EXPECT_EQ(device->ArmSteps(), 0);
    EXPECT_EQ(device->Turret(), nullptr) << "it waits for the second button";
    WeaponBase* launcher = soldier->GetWeaponSets()[0].current;
    ASSERT_NE(launcher, nullptr);
    launcher->secondaryLatch = 1;
    for (int frame = 0; frame < 20 && !device->Turret(); ++frame) Frames(run.app, 1, 3);
    SentryGunBullet_Open01* turret = device->Turret();
    ASSERT_NE(turret, nullptr) << "the second button unfolded it";
    const xgs::game::SceneObjectHandle keepTurret = turret->LockSelf();
    EXPECT_TRUE(turret->HasBarrel());
    EXPECT_GE(turret->MainLayer(), 0);
    AntWatch ants;
    ants.Look(scene);
    bool aimedAtAnAnt = false, turned = false, woke = false;
    size_t rounds = 0;
    for (int frame = 0; frame < 400 && turret->Shots() < 60; ++frame) {
        Frames(run.app, 1, 3);
        ants.Look(scene);
        woke = woke || turret->Awake();
        aimedAtAnAnt = aimedAtAnAnt || dynamic_cast<GiantAnt*>(turret->Target()) != nullptr;
        turned = turned || turret->Yaw() != 0.0f;
        rounds = std::max(rounds, LiveOf<SolidBullet01>(scene).size());
    }
    EXPECT_TRUE(woke);
    EXPECT_TRUE(aimedAtAnAnt) << "it took an approaching ant";
    EXPECT_TRUE(turned) << "and turned its barrel to it";
    EXPECT_EQ(turret->Shots(), 60);
    EXPECT_GT(rounds, 0u) << "its rounds flew";
    EXPECT_TRUE(ants.AnyHit()) << "and hit";
    for (int frame = 0; frame < 120 && !turret->IsRemoving(); ++frame) Frames(run.app, 1, 3);
    EXPECT_TRUE(turret->IsRemoving()) << "folded away after its last round";
    EXPECT_TRUE(device->IsRemoving()) << "with its case";
    aimrig::ExpectNothingMissing(run.trace, {"class not found", "barrel node not found"});
}

TEST_F(SentryProgramTest, ABarrierRisesWhereItLandsAndAnEnemyRoundStopsAtItsWall) {
    HeadlessRun run(Options());
    ASSERT_NE(Settle(run.app, 1), nullptr);
    xgs::game::System& scene = *xgs::game::System::GetInstance();
    const Handle thrown = ThrowOne<BarrierBullet01>(run.app, 200);
    const xgs::game::SceneObjectHandle keep = thrown.Lock();
    ASSERT_TRUE(keep) << "a barrier thrown";
    auto* barrier = static_cast<BarrierBullet01*>(keep.Get());
    for (int frame = 0; frame < 60 && !barrier->Control().m_stuck; ++frame) Frames(run.app, 1, 3);
    ASSERT_EQ(barrier->Control().m_stuck, 1);
    Frames(run.app, 10, 3);
    EXPECT_TRUE(barrier->Woken());
    EXPECT_FLOAT_EQ(barrier->Alpha(), 1.0f) << "the wall has risen";
    ASSERT_NE(barrier->Phantom(), nullptr);
    EXPECT_NE(barrier->Phantom()->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(barrier->Durability(), 400.0f);
    // An enemy's round from beyond the wall, through its middle, at the
    // emitter.
    const tpk::mt::Matrix& world = barrier->GetWorld();
    const BarrierVertex& middle = barrier->Front()[barrier->Segments()];
    const Vector wall = Vector::Transform({middle.position[0], 1.5f, middle.position[2], 1.0f}, world);
    const Vector base = Vector::Transform({0.0f, 1.5f, 0.0f, 1.0f}, world);
    const Vector out = tpk::mt::Vec3Sub(wall, base);
    const Vector from = tpk::mt::Vec3Add(wall, out);
    BulletBase::InitParam round;
    round.m_team = 1;
    round.m_damage = 25.0f;
    round.m_speed = 1.0f;
    round.m_size = 0.2f;
    round.m_alive_time = 60;
    tpk::mt::Matrix launch;
    tpk::mt::Matrix::FromDirection(launch, tpk::mt::Vec3Scale(out, -1.0f));
    launch.SetRow(3, {from.x, from.y, from.z, 1.0f});
    ASSERT_NE(scene.CreateSceneObject(&launch, scene.GetSceneObjectFactory(u"SolidBullet01"), round), nullptr);
    for (int frame = 0; frame < 20 && barrier->Durability() == 400.0f; ++frame) Frames(run.app, 1, 3);
    EXPECT_FLOAT_EQ(barrier->Durability(), 375.0f) << "stopped and worn";
    aimrig::ExpectNothingMissing(run.trace, {"no wall"});
}

}  // namespace sentry_program_test
