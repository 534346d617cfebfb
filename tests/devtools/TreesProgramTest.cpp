// The sample map's trees and props in the running program, headless on the
// null GPU backend with "bat/map.bat": the pines, bushes and the stone stand
// in the tree group with their bodies in the world and their models drawn
// by the map's model renderer; the Vuduvi's rifle, turned by the pad, fells
// a pine (it tips over on its falling body and its stump stays), makes a
// bush vanish and leaves the stone standing; the ground's growth map plants
// more pines and bushes on the hill's slope at the ground's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_AnyObject.h"
#include "map/objects/MapObject_Tree.h"
#include "map/objects/MapObject_Trees.h"
#include "map/objects/TreeModel.h"
#include "map/rendering/TreeRenderers.h"
#include "platform/physics/Body.h"
#include "tools/sampledata/MapData.h"

namespace trees_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class TreesProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }

    // Turns the rifle to the point and fires while it points there, until
    // `done` or the frames run out; false when they ran out.
    template <typename Done>
    bool FireAt(testsupport::ProbedApplication& app, WeaponBase& rifle, const Vector& target, int frames, Done done) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done()) {
                Pad(0.0f, false);
                return true;
            }
            const float yaw = aimrig::WeaponYawTo(rifle, target);
            Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.012f);
            Frames(app, 1, 3);
        }
        Pad(0.0f, false);
        return done();
    }
};

TEST_F(TreesProgramTest, TheRifleFellsAPineAndABushButNotTheStone) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_TRUE(manager && manager->placement);
    ASSERT_EQ(manager->objects.size(), sampledata::kSamplePlacements);
    const tpk::ut::SmartPtr<xgs::game::SceneObject> group = manager->objects[sampledata::kSampleFirstTree].Lock();
    auto* trees = dynamic_cast<map::MapObject_Trees*>(group.Get());
    ASSERT_NE(trees, nullptr);

    // Five pines with trunks and stumps, two bushes, a stone and a birch,
    // all hit through their bodies.
    const uint32_t first = sampledata::kSampleFirstTree;
    const uint32_t grown = sampledata::kSampleGrownPines + sampledata::kSampleGrownBushes;
    EXPECT_EQ(trees->BodyCount(), 9u + grown);
    const uint32_t stumps = sampledata::kSamplePineCount + sampledata::kSampleGrownPines;
    EXPECT_EQ(trees->Stumps().size(), stumps);
    // The hill's pines and bushes stand on its slope, at the ground's height
    // (15 - 0.25 x the distance from its centre).
    int hillPines = 0, hillBushes = 0;
    for (const map::MapObject_IAnyObject* member : trees->Members()) {
        const tpk::mt::Vector at = member->GetWorldMatrix().GetRow(3);
        const float dx = at.x - sampledata::kGroundHillCentre[0], dz = at.z - sampledata::kGroundHillCentre[1];
        const float ring = std::sqrt(dx * dx + dz * dz);
        if (ring > 45.0f) continue;
        const float ground = sampledata::kGroundHillHeight - sampledata::kGroundHillSlope * ring;
        EXPECT_NEAR(at.y, ground, 1.0f) << "at " << at.x << ", " << at.z;
        hillPines += dynamic_cast<const map::MapObject_Tree*>(member) ? 1 : 0;
        hillBushes += dynamic_cast<const map::MapObject_AnyObject*>(member) ? 1 : 0;
    }
    EXPECT_EQ(hillPines, static_cast<int>(sampledata::kSampleGrownPines));
    EXPECT_EQ(hillBushes, static_cast<int>(sampledata::kSampleGrownBushes));
    for (uint32_t i = 0; i < sampledata::kSamplePineCount; ++i) {
        SCOPED_TRACE(i);
        const auto member = trees->IndexTable()[first + i].Lock();
        auto* pine = dynamic_cast<map::MapObject_Tree*>(member.Get());
        ASSERT_NE(pine, nullptr);
        ASSERT_TRUE(pine->GetBody());
        EXPECT_NE(pine->GetBody()->Main()->GetWorld(), nullptr);
        ASSERT_TRUE(pine->Model());
        EXPECT_TRUE(pine->Model()->HasDrawing()) << "the trunk model is drawn";
        const auto* drawn = dynamic_cast<const map::TreeModel*>(pine->Model().Get());
        ASSERT_NE(drawn, nullptr) << "a standing pine is drawn by its tree block";
        EXPECT_GE(drawn->LeafRecord(), 0) << "with its needle tufts";
        EXPECT_EQ(drawn->Cells(), sampledata::kSampleLeafCells);
        EXPECT_GE(drawn->BillboardRecord(), 0) << "and its billboard far off";
        EXPECT_FLOAT_EQ(pine->GetWorldMatrix().m[3][0], sampledata::kSamplePines[i][0]);
    }
    for (const auto& stump : trees->Stumps()) EXPECT_TRUE(stump.body.Main() && stump.body.Main()->GetWorld());
    // The birch sways: a skinned trunk whose two upper nodes take the wind.
    const auto birch = trees->IndexTable()[first + sampledata::kSamplePineCount + 3].Lock();
    auto* birchTree = dynamic_cast<map::MapObject_Tree*>(birch.Get());
    ASSERT_NE(birchTree, nullptr);
    const auto* swaying = dynamic_cast<const map::TreeSkinningModel*>(birchTree->Model().Get());
    ASSERT_NE(swaying, nullptr) << "the birch's trunk is a skinned model";
    int swayingBones = 0;
    for (const auto& bone : swaying->Bones()) swayingBones += bone.weight > 0.01f ? 1 : 0;
    EXPECT_EQ(swayingBones, 2);
    const auto bush = trees->IndexTable()[first + sampledata::kSamplePineCount].Lock();
    const auto stone = trees->IndexTable()[first + sampledata::kSamplePineCount + 2].Lock();
    ASSERT_TRUE(bush && stone);
    EXPECT_TRUE(bush->IsHittable());
    EXPECT_FALSE(stone->IsHittable());
    EXPECT_TRUE(dynamic_cast<map::MapObject_AnyObject*>(stone.Get())->Object().Library()) << "the stone is drawn";

    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    WeaponBase& rifle = *soldiers[0]->GetWeapons()[0];

    // The first pine falls when shot.
    const tpk::ut::WeakPtr<map::MapObject_IAnyObject> pine = trees->IndexTable()[first];
    const float* at = sampledata::kSamplePines[0];
    ASSERT_TRUE(FireAt(run.app, rifle, {at[0], 1.5f, at[1], 1.0f}, 900, [&] { return !trees->FallingTrees().empty(); }))
        << "the pine did not fall";
    const auto falling = trees->FallingTrees().front();
    ASSERT_TRUE(falling->body.Main());
    EXPECT_NE(dynamic_cast<const map::TreeRenderer_Umbra*>(falling->model.Get()), nullptr)
        << "the felled pine carries its leaves along with an occlusion object of its own";
    EXPECT_EQ(falling->body.Main()->GetCollisionFilterInfo(), map::MapObject_Trees::kFallFilter);
    float lowest = 1.0f;
    for (int frame = 0; frame < 90 && !trees->FallingTrees().empty(); ++frame) {
        Frames(run.app, 1, 3);
        lowest = std::min(lowest, falling->world.m[1][1]);
    }
    EXPECT_LT(lowest, 0.9f) << "the falling pine tipped over";
    EXPECT_FALSE(pine.Lock()) << "the standing pine is gone";
    EXPECT_EQ(trees->Stumps().size(), stumps) << "its stump stays";

    // The bush vanishes.
    const tpk::ut::WeakPtr<map::MapObject_IAnyObject> bushHandle(bush);
    const auto* bushBody = bush->GetBody()->Main();
    const float* b = sampledata::kSampleBushes[0];
    const size_t before = trees->BodyCount();
    ASSERT_TRUE(FireAt(run.app, rifle, {b[0], 1.0f, b[1], 1.0f}, 900, [&] { return trees->BodyCount() < before; }))
        << "the bush was not hit";
    EXPECT_EQ(trees->FindByBody(bushBody), nullptr);

    // The stone takes the same fire and stays.
    const float* s = sampledata::kSampleStoneAt;
    const pal::physics::RigidBody* stoneBody = stone->GetBody()->Main();
    int shots = 0;
    FireAt(run.app, rifle, {s[0], 1.0f, s[1], 1.0f}, 240, [&] { return ++shots > 200; });
    EXPECT_EQ(trees->FindByBody(stoneBody), stone.Get());
    EXPECT_NE(stoneBody->GetWorld(), nullptr);
}

}  // namespace trees_program_test
