// The lightning gun and the pile bunker in the running program. The sample
// data's lightning batch gives the Vuduvi the pile bunker and the lightning
// gun on the open grid, with two giant ants coming at him in a row:
// under a scripted pad he turns to the nearest ant and rams it with the
// pile, which goes through both ants with one spark burst each; then his
// bolts zigzag toward the ants and spark where they touch and hurt one.
// Nothing names a texture, a sound preset, a class or a custom parameter
// child the sample data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/LightningBullet01.h"
#include "game/bullets/PileBunkerBullet01.h"
#include "game/effects/LineParticleObject.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace lightning_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class LightningProgramTest : public aimrig::AimProgramTest {
protected:
    const char* Batch() const override { return "lightning.bat"; }
    static GiantAnt* Nearest(xgs::game::System& scene, const AssultSoldier& soldier) {
        std::vector<GiantAnt*> ants;
        for (GiantAnt* ant : LiveOf<GiantAnt>(scene))
            if (ant->durability > 0.0f) ants.push_back(ant);
        if (ants.empty()) return nullptr;
        return *std::min_element(ants.begin(), ants.end(), [&](GiantAnt* a, GiantAnt* b) {
            return Distance(a->GetPosition(), soldier.GetPosition()) < Distance(b->GetPosition(), soldier.GetPosition());
        });
    }
    // Turns the soldier's weapon toward the nearest ant, firing once on it,
    // for one frame; false without an ant.
    bool AimAndFire(xgs::game::System& scene, AssultSoldier& soldier, WeaponBase& weapon) {
        GiantAnt* prey = Nearest(scene, soldier);
        if (!prey) return false;
        const float yaw = aimrig::WeaponYawTo(weapon, aimrig::BodyCentre(*prey));
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        return true;
    }
};

TEST_F(LightningProgramTest, ThePileRamsThroughTwoAntsInARowAndTheBoltsZigzagSparkAndHurt) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = SettledSoldier(run.app, 2);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();

    // The pile bunker, in the first slot: rammed at the first ant of the
    // row while the two still come on in line, a pile strikes both, one
    // burst each.
    WeaponBase* bunker = soldier->GetWeapons()[0];
    size_t mostStruck = 0, bursts = 0;
    // The bursts join the scene in the frame after the strike.
    int after = 0;
    for (int frame = 0; frame < 300 && after < 3; ++frame) {
        if (mostStruck >= 2) {
            Pad(0.0f, false);
            ++after;
        } else {
            ASSERT_TRUE(AimAndFire(*scene, *soldier, *bunker));
        }
        Frames(run.app, 1, 3);
        for (PileBunkerBullet01* pile : LiveOf<PileBunkerBullet01>(*scene))
            mostStruck = std::max(mostStruck, pile->StruckCount());
        bursts = std::max(bursts, LiveOf<BlowHit01>(*scene).size());
    }
    Pad(0.0f, false);
    EXPECT_GE(mostStruck, 2u) << "a pile went through two ants";
    EXPECT_GE(bursts, 2u) << "one spark burst on each";
    EXPECT_TRUE(LiveOf<PileBunkerBulletHit01>(*scene).empty()) << "it struck nothing but ants";

    // The lightning gun: the bolts wander off their guide line; they touch
    // the ants, sparking, and hurt one.
    soldier->SelectWeaponSlot(1);
    Frames(run.app, 60, 3);
    WeaponBase* gun = soldier->GetWeapons()[1];
    std::map<const GiantAnt*, float> before;
    for (const GiantAnt* ant : LiveOf<GiantAnt>(*scene)) before[ant] = ant->durability;
    ASSERT_FALSE(before.empty());
    float wander = 0.0f;
    size_t sparks = 0;
    bool hurt = false;
    for (int frame = 0; frame < 600 && (!hurt || sparks == 0); ++frame) {
        if (!AimAndFire(*scene, *soldier, *gun)) break;
        Frames(run.app, 1, 3);
        for (LightningBullet01* bolt : LiveOf<LightningBullet01>(*scene))
            wander = std::max(wander, Distance(bolt->Head(), bolt->GuidePosition()));
        sparks = std::max(sparks, LiveOf<LineParticleObject>(*scene).size());
        for (const GiantAnt* ant : LiveOf<GiantAnt>(*scene)) {
            const auto was = before.find(ant);
            hurt = hurt || (was != before.end() && ant->durability < was->second);
        }
    }
    Pad(0.0f, false);
    EXPECT_GT(wander, 0.2f) << "bolts zigzag around their guide";
    EXPECT_GT(sparks, 0u) << "a touching bolt sparks";
    EXPECT_TRUE(hurt) << "a bolt hurt an ant";

    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace lightning_program_test
