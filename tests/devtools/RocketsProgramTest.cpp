// The rocket and missile launchers in the running program. The sample
// data's rockets batch gives the Vuduvi the rocket launcher: under a
// scripted pad he turns to the nearest ant and fires, a rocket speeds up
// along its line with its trails and its blast hurts the ant. The missiles
// batch gives him the missile launcher: a missile drifts, ignites and splits
// into dim rockets. Nothing names a texture, a sound preset, a class or a
// custom parameter child the sample data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/bullets/MissileBullet01.h"
#include "game/bullets/RocketBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace rockets_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class RocketsProgramTest : public aimrig::AimProgramTest {
protected:
    const char* Batch() const override { return "rockets.bat"; }
    // The rocket launcher's rockets, not a missile's dim children.
    static RocketBullet01* AnyRocket(xgs::game::System& scene) {
        for (RocketBullet01* rocket : LiveOf<RocketBullet01>(scene))
            if (!dynamic_cast<RocketBullet01_LowLight*>(rocket) && !rocket->Control().m_finished) return rocket;
        return nullptr;
    }
};

TEST_F(RocketsProgramTest, ARocketSpeedsUpAndHurtsTheAntItHits) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = SettledSoldier(run.app, 1);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    WeaponBase* launcher = soldier->GetWeapons()[0];
    const auto ants = LiveOf<GiantAnt>(*scene);
    ASSERT_FALSE(ants.empty());
    GiantAnt* prey = *std::min_element(ants.begin(), ants.end(), [&](GiantAnt* a, GiantAnt* b) {
        return Distance(a->GetPosition(), soldier->GetPosition()) < Distance(b->GetPosition(), soldier->GetPosition());
    });
    const tpk::ut::WeakPtr<xgs::game::SceneObject> preyHandle(prey->LockSelf());
    const float full = prey->durability;

    // Turned to the ant, he fires until it is hurt; the first rocket is
    // watched for five frames of its flight.
    float launchSpeed = 0.0f, laterSpeed = 0.0f;
    bool trailed = false;
    tpk::ut::WeakPtr<xgs::game::SceneObject> watched;
    int watchedFrames = 0;
    for (int frame = 0; frame < 600 && prey->durability >= full; ++frame) {
        ASSERT_TRUE(preyHandle.Lock());
        const float yaw = aimrig::WeaponYawTo(*launcher, aimrig::BodyCentre(*prey));
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        Frames(run.app, 1, 3);
        if (watched.Expired() && watchedFrames == 0) {
            if (RocketBullet01* rocket = AnyRocket(*scene)) {
                watched = tpk::ut::WeakPtr<xgs::game::SceneObject>(rocket->LockSelf());
                launchSpeed = tpk::mt::Vec3Length(rocket->Control().m_velocity);
            }
        } else if (const auto keep = watched.Lock(); keep && ++watchedFrames == 5) {
            const auto* rocket = dynamic_cast<const RocketBullet01*>(keep.Get());
            if (rocket && !rocket->Control().m_finished) {
                laterSpeed = tpk::mt::Vec3Length(rocket->Control().m_velocity);
                trailed = rocket->Flame().RingCount() > 0 && rocket->Smoke().RingCount() > 0;
            }
        }
    }
    Pad(0.0f, false);
    EXPECT_GT(launchSpeed, 0.0f) << "the launcher fired";
    EXPECT_GT(laterSpeed, launchSpeed) << "the rocket speeds up along its line";
    EXPECT_TRUE(trailed) << "flame and smoke behind it";
    EXPECT_LT(prey->durability, full) << "a rocket hurt the ant";
    aimrig::ExpectNothingMissing(run.trace);
}

class MissilesProgramTest : public RocketsProgramTest {
protected:
    const char* Batch() const override { return "missiles.bat"; }
};

TEST_F(MissilesProgramTest, AMissileDriftsIgnitesAndSplitsIntoDimRockets) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);
    ASSERT_EQ(LiveOf<AssultSoldier>(*run.scene).size(), 1u);
    bool drifted = false, ignited = false, split = false;
    for (int frame = 0; frame < 200 && !split; ++frame) {
        Pad(0.0f, true);
        Frames(run.app, 1, 3);
        for (MissileBullet02* missile : LiveOf<MissileBullet02>(*run.scene)) {
            drifted = drifted || !missile->Ignited();
            ignited = ignited || missile->Ignited();
            split = split || missile->Splitting();
        }
    }
    Pad(0.0f, false);
    EXPECT_TRUE(drifted) << "a missile drifted before it ignited";
    EXPECT_TRUE(ignited);
    EXPECT_TRUE(split);
    Frames(run.app, 2, 3);
    const size_t children = LiveOf<RocketBullet01_LowLight>(*run.scene).size();
    EXPECT_GT(children, 0u) << "its children fly";
    EXPECT_EQ(children % 8, 0u) << "eight children a missile";
    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace rockets_program_test
