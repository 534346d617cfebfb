// The laser markers in the running program. The sample data's laser batch
// gives the Vuduvi the laser marker and the call-fire marker among the test
// blocks: turned to a tall block under a scripted pad, the marker's beam
// ends on it with a kind-1 target of his side, a dot and two rings; the
// call-fire marker rested there locks, counts down and sweeps 61 lasers
// down across the point, every one made as a scene object. Nothing names a
// texture, a sound preset, a class or a custom parameter child the sample
// data lacks. On the offscreen OpenGL backend the marked block shows the red
// beam, dot and rings in the frame read back (VEXARA_TEST_LASER_PPM keeps it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "game/bullets/LaserBullet02.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/Weapon_LaserMarker.h"
#include "game/soldiers/weapons/Weapon_LaserMarkerCallFire.h"

namespace laser_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class LaserProgramTest : public aimrig::AimProgramTest {
protected:
    const char* Batch() const override { return "laser.bat"; }

    // The nearest block taller than the muzzle, at least 8 units away.
    static Vector TallBlock(xgs::game::System& scene, const Vector& from) {
        Vector best{0.0f, 0.0f, 0.0f, 0.0f};
        float nearest = 1.0e9f;
        for (BuildingObject* block : LiveOf<BuildingObject>(scene)) {
            const tpk::mt::Matrix& world = block->GetWorld();
            const Vector centre = world.GetRow(3);
            const float distance = std::hypot(centre.x - from.x, centre.z - from.z);
            if (world.GetRow(1).y < 4.0f || distance < 8.0f || distance > 60.0f || distance >= nearest) continue;
            nearest = distance;
            best = {centre.x, 1.5f, centre.z, 1.0f};
        }
        return best;
    }
    // Turns the weapon's aim to the point; whether it got there.
    bool TurnTo(testsupport::ProbedApplication& app, const WeaponBase& weapon, const Vector& point, bool fire) {
        for (int frame = 0; frame < 240; ++frame) {
            const float yaw = aimrig::WeaponYawTo(weapon, point);
            if (std::fabs(yaw) < 0.02f) return true;
            Pad(aimrig::StickFor(yaw), fire);
            Frames(app, 1, 1);
        }
        return false;
    }
};

TEST_F(LaserProgramTest, TheMarkerMarksABlockAndTheCallFireSweepsSixtyOneLasersAcrossIt) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = SettledSoldier(run.app, 2);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    auto* marker = dynamic_cast<Weapon_LaserMarker*>(soldier->GetWeapons()[0]);
    auto* caller = dynamic_cast<Weapon_LaserMarkerCallFire*>(soldier->GetWeapons()[1]);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(caller, nullptr);

    const Vector block = TallBlock(*scene, soldier->GetPosition());
    ASSERT_GT(block.w, 0.0f) << "a tall block near the soldier";
    ASSERT_TRUE(TurnTo(run.app, *marker, block, false));

    // The plain marker: the beam ends on the block with its target, dot and rings.
    Pad(0.0f, true);
    ASSERT_TRUE(FramesUntil(run.app, [&] { return marker->Beam().IsHit(); }, 30, 1));
    Frames(run.app, 45, 1);
    const LaserMarkerCommon& beam = marker->Beam();
    ASSERT_TRUE(beam.IsHit());
    const Vector marked = beam.MarkedPoint();
    EXPECT_LT(Distance(marked, soldier->GetPosition()), Distance(block, soldier->GetPosition()) + 1.0f)
        << "the beam stops at the block's near face";
    ASSERT_NE(beam.Target(), nullptr);
    EXPECT_EQ(beam.Target()->kind, 1);
    EXPECT_TRUE(beam.Target()->active);
    EXPECT_TRUE(AttackTargetManager::IsTargetFor(*beam.Target(), soldier->GetTeam())) << "a target for his side";
    std::vector<LaserMarkerCommon::Mark> marks;
    beam.BuildMarks(marks);
    ASSERT_EQ(marks.size(), 3u) << "two rings and a dot";
    EXPECT_GT(marks[0].size + marks[1].size, 0.0f);
    std::vector<xgl::ren::LinePoint> strip;
    beam.BuildBeam(strip);
    ASSERT_GE(strip.size(), 2u);
    EXPECT_FLOAT_EQ(strip.back().position[2], marked.z) << "the strip ends on the block";
    EXPECT_TRUE(beam.OcclusionVisible());
    Pad(0.0f, false);
    Frames(run.app, 2, 1);
    EXPECT_FALSE(beam.Target()->active) << "released, the mark goes";

    // The call-fire marker: rested on the block it locks, counts down and
    // sweeps 61 lasers down across the point.
    soldier->SelectWeaponSlot(1);
    Frames(run.app, 60, 3);
    ASSERT_TRUE(TurnTo(run.app, *caller, block, false));
    // Every live sweep laser not seen before counts once (a handle that
    // expired matches nothing, so a reused address counts anew).
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> seen;
    size_t made = 0;
    auto count = [&] {
        for (LaserBullet02* laser : LiveOf<LaserBullet02>(*scene)) {
            const bool known = std::any_of(seen.begin(), seen.end(),
                                           [&](const auto& handle) { return handle.Lock().Get() == laser; });
            if (known) continue;
            seen.emplace_back(laser->LockSelf());
            ++made;
        }
    };
    Pad(0.0f, true);
    const bool swept = FramesUntil(
        run.app,
        [&] {
            count();
            return caller->SweepShots() >= 61 && caller->IsRunning(&Weapon_LaserMarkerCallFire::Idle);
        },
        600, 1);
    Pad(0.0f, false);
    ASSERT_TRUE(swept) << "the lock, countdown and sweep ran to the end";
    Frames(run.app, 1, 1);
    count();
    EXPECT_EQ(caller->SweepShots(), 61);
    EXPECT_EQ(made, 61u) << "each sweep laser made as a scene object";
    EXPECT_EQ(caller->ammo, caller->GetParams().ammoCount - 1) << "the call spent one round";
    aimrig::ExpectNothingMissing(run.trace);
}

// The beam meets the classes it is aimed at, not only blocks: held on a
// giant ant between the soldier and the blocks, it stops on the ant's body.
TEST_F(LaserProgramTest, TheMarkerStopsOnAGiantAntInItsWay) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = SettledSoldier(run.app, 1);
    ASSERT_NE(soldier, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    auto* marker = dynamic_cast<Weapon_LaserMarker*>(soldier->GetWeapons()[0]);
    ASSERT_NE(marker, nullptr);
    const Vector at = soldier->GetPosition();
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {at.x, at.y, at.z + 7.0f, 1.0f});
    GiantAnt::InitParam param;
    auto* ant = dynamic_cast<GiantAnt*>(scene->CreateSceneObjectFromParameters(&world, u"app:/object/GiantAnt.tpo", param));
    ASSERT_NE(ant, nullptr);
    const xgs::game::SceneObjectHandle keep = ant->LockSelf();
    Frames(run.app, 5, 1);
    const Vector body = ant->GetPosition();
    ASSERT_TRUE(TurnTo(run.app, *marker, {body.x, body.y + 0.5f, body.z, 1.0f}, false));
    Pad(0.0f, true);
    ASSERT_TRUE(FramesUntil(run.app, [&] { return marker->Beam().IsHit(); }, 30, 1));
    const Vector marked = marker->Beam().MarkedPoint();
    EXPECT_LT(Distance(marked, soldier->GetPosition()), Distance(ant->GetPosition(), soldier->GetPosition()) + 0.5f)
        << "the beam ends on the ant, not on a block behind it";
    Pad(0.0f, false);
}

// Strongly red pixels: the marker's beam, dot and rings (the blocks and the
// grid are grey).
int LaserRedPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4)
        if (image[i] > 150 && image[i + 1] < 90 && image[i + 2] < 90) ++count;
    return count;
}

class LaserGlTest : public LaserProgramTest {};

TEST_F(LaserGlTest, TheMarkedBlockShowsTheRedBeamWithItsDotAndRings) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // Only the frames before each read are drawn.
    app.draw = false;
    AssultSoldier* soldier = SettledSoldier(app, 2);
    ASSERT_NE(soldier, nullptr);
    auto* marker = dynamic_cast<Weapon_LaserMarker*>(soldier->GetWeapons()[0]);
    ASSERT_NE(marker, nullptr);
    const Vector block = TallBlock(*scene, soldier->GetPosition());
    ASSERT_GT(block.w, 0.0f);
    // Turning by the pad is the test above's; here the soldier is faced to
    // the block at once (yaw 0 along +z), and the pad turns the last bit.
    const Vector at = soldier->GetPosition();
    soldier->aimAngles.y = soldier->smoothedAim.y = std::atan2(block.x - at.x, block.z - at.z);
    Frames(app, 2, 1);
    ASSERT_TRUE(TurnTo(app, *marker, block, false));
    Pad(0.0f, false);
    FramesBeforeRead(app, kDrawnBeforeRead - 2, 1);
    app.probe = true;
    Frames(app, 2, 1);
    const int before = LaserRedPixels(app.back);
    Pad(0.0f, true);
    app.probe = false;
    app.draw = false;
    ASSERT_TRUE(FramesUntil(app, [&] { return marker->Beam().IsHit(); }, 30, 1));
    FramesBeforeRead(app, 10, 1);  // the rings spread
    app.probe = true;
    Frames(app, 2, 1);
    programgl::WritePicture("VEXARA_TEST_LASER_PPM", app);
    const int after = LaserRedPixels(app.back);
    EXPECT_GT(after, before + programgl::FrameShare(app, 1e-4)) << before << " red pixels before, " << after << " with the beam on";
    Pad(0.0f, false);
}

}  // namespace laser_program_test
