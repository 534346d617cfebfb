// The laser variants and the plasma cannon in the running program. The
// sample data's lasers batch gives the Vuduvi the chasing laser, the
// bouncing laser and the plasma cannon among the test blocks: under a
// scripted pad he turns to the nearest ant and fires; the chasing beam's
// tail runs after its head, the bouncing laser's path grows, and the plasma
// bolts trail glowing points and hurt the ant they hit. Nothing names a
// texture, a sound preset, a class or a custom parameter child the sample
// data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/bullets/LaserBullet02.h"
#include "game/bullets/PlasmaBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace lasers_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class LasersProgramTest : public aimrig::AimProgramTest {
protected:
    const char* Batch() const override { return "lasers.bat"; }
    static GiantAnt* Nearest(xgs::game::System& scene, const AssultSoldier& soldier) {
        const auto ants = LiveOf<GiantAnt>(scene);
        if (ants.empty()) return nullptr;
        return *std::min_element(ants.begin(), ants.end(), [&](GiantAnt* a, GiantAnt* b) {
            return Distance(a->GetPosition(), soldier.GetPosition()) < Distance(b->GetPosition(), soldier.GetPosition());
        });
    }
};

TEST_F(LasersProgramTest, TheChasingBouncingAndPlasmaGunsFireTheirShotsAndThePlasmaHurtsAnAnt) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = SettledSoldier(run.app, 3);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();

    // The chasing laser: one beam watched; its tail leaves the muzzle and
    // runs after the head.
    tpk::ut::WeakPtr<xgs::game::SceneObject> watched;
    Vector firstTail{};
    float tailRun = 0.0f;
    for (int frame = 0; frame < 120 && tailRun <= 0.5f; ++frame) {
        Pad(0.0f, true);
        Frames(run.app, 1, 3);
        if (const auto keep = watched.Lock()) {
            if (const auto* beam = dynamic_cast<const LaserBullet02*>(keep.Get()))
                tailRun = Distance(beam->Tail(), firstTail);
        } else if (const auto beams = LiveOf<LaserBullet02>(*scene); !beams.empty()) {
            EXPECT_EQ(beams[0]->Mode(), LaserBullet02::kChasing);
            watched = tpk::ut::WeakPtr<xgs::game::SceneObject>(beams[0]->LockSelf());
            firstTail = beams[0]->Tail();
        }
    }
    Pad(0.0f, false);
    EXPECT_GT(tailRun, 0.5f) << "a chasing beam whose tail follows its head";

    // The bouncing laser, in the next slot: its path grows at each bounce.
    soldier->SelectWeaponSlot(1);
    Frames(run.app, 60, 3);
    size_t longest = 0;
    bool fired = false;
    for (int frame = 0; frame < 240 && longest < 2; ++frame) {
        Pad(frame < 120 ? 0.0f : 0.6f, true);
        Frames(run.app, 1, 3);
        for (LaserBullet03* laser : LiveOf<LaserBullet03>(*scene)) {
            fired = true;
            longest = std::max(longest, laser->Path().size());
        }
    }
    Pad(0.0f, false);
    EXPECT_TRUE(fired) << "the bouncing laser fired";
    EXPECT_GE(longest, 2u) << "a laser that bounced off something";

    // The plasma cannon: turned to the nearest ant, it fires until the ant
    // is hurt; the bolts trail glowing points.
    soldier->SelectWeaponSlot(2);
    Frames(run.app, 60, 3);
    GiantAnt* prey = Nearest(*scene, *soldier);
    ASSERT_NE(prey, nullptr);
    const tpk::ut::WeakPtr<xgs::game::SceneObject> preyHandle(prey->LockSelf());
    const float full = prey->durability;
    WeaponBase* cannon = soldier->GetWeapons()[2];
    bool trailed = false;
    for (int frame = 0; frame < 600 && prey->durability >= full; ++frame) {
        ASSERT_TRUE(preyHandle.Lock());
        const float yaw = aimrig::WeaponYawTo(*cannon, aimrig::BodyCentre(*prey));
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        Frames(run.app, 1, 3);
        for (PlasmaBullet01* bolt : LiveOf<PlasmaBullet01>(*scene))
            trailed = trailed || bolt->TrailCore().RingCount() > 0;
    }
    Pad(0.0f, false);
    EXPECT_TRUE(trailed) << "plasma bolts leave glowing trails";
    EXPECT_LT(prey->durability, full) << "a plasma bolt hurt the ant";

    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace lasers_program_test
