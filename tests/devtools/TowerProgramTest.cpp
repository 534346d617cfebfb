// The sample map's stone tower in the running program, headless on the null
// GPU backend with "bat/tower.bat": the Vuduvi's rifle, aimed at the wall he
// faces, knocks that wall out (it falls in chunks; the rest of the tower
// stands and has lost no durability); more fire on the core behind the gap
// wears the tower down until it comes down whole: it leaves the scene, its
// parts fall as collapses and its footing and a heap of rubble stay; no
// model, collision or sound it names is missing.
#include <gtest/gtest.h>

#include <cmath>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/objects/MapObject_Structure.h"
#include "map/preload/Preload_Structure.h"
#include "tools/sampledata/MapData.h"
#include "platform/physics/Body.h"
#include "tools/sampledata/TowerData.h"

namespace tower_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class TowerProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "tower.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    // Made before the program, so that the program's trace reaches it.
    testsupport::TraceCapture trace;
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }
    // Turns to the target and fires when the aim is on it, until `done`
    // or the frame bound.
    template <typename Done>
    void FireAt(testsupport::ProbedApplication& app, WeaponBase& rifle, const Vector& target, int frames, Done done) {
        for (int frame = 0; frame < frames && !done(); ++frame) {
            const float yaw = aimrig::WeaponYawTo(rifle, target);
            Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
            Frames(app, 1, 3);
        }
        Pad(0.0f, false);
    }
};

TEST_F(TowerProgramTest, AShotWallFallsOutAndMoreFireOnTheCoreBringsTheTowerDown) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    tpk::ut::SmartPtr<xgs::game::SceneObject> handle = MapObjectByKey(sampledata::kSampleTowerKey);
    auto* tower = dynamic_cast<map::MapObject_Structure*>(handle.Get());
    ASSERT_NE(tower, nullptr);
    map::Preload_Structure* preload = tower->StructurePreload();
    ASSERT_NE(preload, nullptr);
    ASSERT_EQ(preload->Parts().Count(), 1u + sampledata::kSampleTowerBreakableParts);
    EXPECT_FLOAT_EQ(tower->maxDurability, sampledata::kSampleTowerDurability);
    map::StructurePart& north = preload->Parts()[1];
    map::StructurePart& south = preload->Parts()[2];
    map::StructurePart& roof = preload->Parts()[3];
    ASSERT_NE(north.body.Main(), nullptr);
    ASSERT_NE(north.body.Main()->GetWorld(), nullptr) << "the tower stands in the world";
    EXPECT_TRUE(tower->IsPartVisible(north));
    EXPECT_TRUE(tower->IsPartVisible(roof));
    // Its three render objects stand in the occlusion scene: the walls and
    // pillars, the roof, the footing.
    using Kind = map::Preload_Structure::ObjectKind;
    const tpk::ut::SmartPtr<map::Preload_Base> kept = manager->preloads[sampledata::kSampleTowerPlacement];
    ASSERT_EQ(kept.Get(), preload);
    for (Kind kind : {Kind::Default, Kind::Kind3, Kind::Kind1}) {
        EXPECT_NE(preload->Object(kind).Library(), nullptr) << static_cast<int>(kind);
        EXPECT_FALSE(preload->Object(kind).items.Empty()) << static_cast<int>(kind);
    }

    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    WeaponBase& rifle = *soldiers[0]->GetWeapons()[0];
    const float* at = sampledata::kSampleTowerAt;
    const Vector wall{at[0], sampledata::kSampleTowerMiddle, at[2] + sampledata::kSampleTowerSide, 1.0f};

    // The wall he faces goes; nothing else does.
    FireAt(run.app, rifle, wall, 600, [&] { return tower->IsPartBroken(north); });
    ASSERT_TRUE(tower->IsPartBroken(north));
    Frames(run.app, 2, 3);
    EXPECT_FALSE(tower->IsPartVisible(north)) << "hidden at the next pass";
    EXPECT_EQ(north.body.Main()->GetWorld(), nullptr) << "its bodies left the world";
    EXPECT_TRUE(tower->IsPartVisible(south));
    EXPECT_TRUE(tower->IsPartVisible(roof));
    EXPECT_NE(south.body.Main()->GetWorld(), nullptr);
    EXPECT_NE(preload->Core()->body.Main()->GetWorld(), nullptr);
    EXPECT_FALSE(handle->IsRemoving());
    const auto chunks = LiveOf<map::MapObject_CrashModel>(*scene);
    ASSERT_EQ(chunks.size(), 1u) << "the wall falls as a collapse";
    EXPECT_FALSE(chunks[0]->Pieces().empty());
    EXPECT_NE(chunks[0]->Effect(), nullptr) << "its dust, and with it its crash sound";
    EXPECT_LE(chunks[0]->Pieces().size(), sampledata::kSampleTowerWallChunks);
    EXPECT_TRUE(LiveOf<map::MapObject_FixedCrashModel>(*scene).empty());
    const float worn = tower->durability;

    // More fire through the gap lands on the stair column: the core.
    FireAt(run.app, rifle, wall, 1200, [&] { return tower->IsDead(); });
    ASSERT_TRUE(tower->IsDead()) << "durability " << tower->durability << " after the wall at " << worn;
    Frames(run.app, 2, 3);
    EXPECT_TRUE(handle->IsRemoving()) << "the standing tower is gone";
    tower = nullptr;
    handle.Reset();
    Frames(run.app, 1, 3);
    // Gone from the scene, it withdrew its preload: nothing of the standing
    // tower is drawn or collides.
    for (Kind kind : {Kind::Default, Kind::Kind3, Kind::Kind1})
        EXPECT_EQ(preload->Object(kind).Library(), nullptr) << static_cast<int>(kind);
    EXPECT_EQ(preload->Core()->body.Main()->GetWorld(), nullptr);
    EXPECT_EQ(south.body.Main()->GetWorld(), nullptr);
    preload = nullptr;
    const auto remainders = LiveOf<map::MapObject_FixedCrashModel>(*scene);
    ASSERT_EQ(remainders.size(), 1u);
    EXPECT_EQ(remainders[0]->Items().Count(), 2u) << "the footing and the rubble";
    EXPECT_FALSE(remainders[0]->MainCollision().IsEmpty());
    EXPECT_FALSE(remainders[0]->PieceCollision().IsEmpty());
    // The south wall and the core's pillars fall as collapses of their own.
    EXPECT_GE(LiveOf<map::MapObject_CrashModel>(*scene).size(), 2u);
    // Every model, collision and sound the tower names is in the sample data.
    aimrig::ExpectNothingMissing(trace, {"load error name", "Preload_Structure"});
}

}  // namespace tower_program_test
