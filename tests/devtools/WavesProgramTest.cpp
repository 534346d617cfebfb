// The wave guns in the running program. The sample data's waves batch gives
// the Vuduvi the shock-wave gun and the slash gun among the test blocks,
// with giant ants ahead: under a scripted pad he turns to the nearest ant
// and fires a shock wave, which runs along the ground, sparks once on each
// ant it passes, never shows more than three dust crowns and leaves rubble;
// then he turns to a block and his slash slides into it and stops there.
// Nothing names a texture, a sound preset, a class or a custom parameter
// child the sample data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "game/bullets/ShockWaveBullet01.h"
#include "game/bullets/SlashWaveBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace waves_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class WavesProgramTest : public aimrig::AimProgramTest {
protected:
    const char* Batch() const override { return "waves.bat"; }
    // Turns the weapon toward the point, firing once it points there.
    void AimAndFire(const WeaponBase& weapon, const Vector& point) {
        const float yaw = aimrig::WeaponYawTo(weapon, point);
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
    }
};

TEST_F(WavesProgramTest, TheShockWaveMarksTheAntsItPassesOnceAndTheSlashStopsAtABlock) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = SettledSoldier(run.app, 2);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();

    // The shock wave, in the first slot, at the nearest ant.
    WeaponBase* gun = soldier->GetWeapons()[0];
    int32_t bursts = 0;
    size_t rings = 0, slabs = 0;
    bool seen = false;
    for (int frame = 0; frame < 400 && (bursts == 0 || slabs == 0); ++frame) {
        std::vector<GiantAnt*> ants;
        for (GiantAnt* ant : LiveOf<GiantAnt>(*scene))
            if (ant->durability > 0.0f) ants.push_back(ant);
        if (ants.empty()) break;
        GiantAnt* prey = *std::min_element(ants.begin(), ants.end(), [&](GiantAnt* a, GiantAnt* b) {
            return Distance(a->GetPosition(), soldier->GetPosition()) < Distance(b->GetPosition(), soldier->GetPosition());
        });
        AimAndFire(*gun, aimrig::BodyCentre(*prey));
        Frames(run.app, 1, 3);
        for (ShockWaveBullet01* wave : LiveOf<ShockWaveBullet01>(*scene)) {
            seen = true;
            rings = std::max(rings, wave->Rings().size());
            slabs = std::max(slabs, wave->Slabs().size());
            bursts = std::max(bursts, wave->Marks().Bursts());
            // One burst per ant, however long it touches the wave.
            EXPECT_LE(wave->Marks().Bursts(), 2);
        }
    }
    Pad(0.0f, false);
    ASSERT_TRUE(seen) << "the gun fired a wave";
    EXPECT_GE(bursts, 1) << "a wave sparked on an ant";
    EXPECT_EQ(rings, 3u) << "never more than three crowns";
    EXPECT_GT(slabs, 0u) << "rubble behind it";

    // The slash, in the second slot, at the nearest tall block.
    soldier->SelectWeaponSlot(1);
    Frames(run.app, 60, 3);
    WeaponBase* slasher = soldier->GetWeapons()[1];
    BuildingObject* block = nullptr;
    float nearest = 1e9f;
    for (BuildingObject* b : LiveOf<BuildingObject>(*scene)) {
        const Vector at = b->GetWorld().GetRow(3);
        const float d = Distance({at.x, 0.0f, at.z, 1.0f}, soldier->GetPosition());
        if (b->HalfExtents().y > 2.0f && d < nearest) {
            nearest = d;
            block = b;
        }
    }
    ASSERT_NE(block, nullptr);
    const Vector target = block->GetWorld().GetRow(3);
    bool stopped = false, visibleWhenStopped = false;
    for (int frame = 0; frame < 400 && !stopped; ++frame) {
        AimAndFire(*slasher, {target.x, 1.0f, target.z, 1.0f});
        Frames(run.app, 1, 3);
        for (SlashWaveBullet01* slash : LiveOf<SlashWaveBullet01>(*scene)) {
            if (!slash->IsSlowed()) continue;
            stopped = true;
            visibleWhenStopped = slash->IsVisible();
            EXPECT_EQ(tpk::mt::Vec3LengthSq(slash->Control().m_velocity), 0.0f);
        }
    }
    Pad(0.0f, false);
    EXPECT_TRUE(stopped) << "a slash slid into the block and stopped";
    EXPECT_TRUE(visibleWhenStopped) << "a stopped slash keeps its crescent";

    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace waves_program_test
