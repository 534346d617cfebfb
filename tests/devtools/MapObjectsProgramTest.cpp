// The sample map's objects in the running program, headless on the null GPU
// backend with "bat/map_ants.bat": every placement has its map object; the
// console finds the wooden fence by its key ("map_obj_break"); the
// windmill's sails turn with its map object; the giant ant comes for the
// Vuduvi straight through the fence (it gives way to the ant instead of
// being climbed); and the Vuduvi's rifle, turned to the fence by the pad,
// wears the fence's durability down until it breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "framework/debug/DebugSystem.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_AnimationModel.h"
#include "map/objects/MapObject_Model.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/preload/Preload_Model.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/Body.h"
#include "tools/sampledata/MapData.h"

namespace map_objects_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class MapObjectsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map_ants.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }

    // Starts the program and runs until the map and the batch's characters
    // are there; the fence (null when missing, a failure recorded).
    map::MapObject_Model* StartWithFence(testsupport::ProbedApplication& app) {
        Pad(0.0f, false);
        Frames(app, 10, 3);
        map::MapMgr* manager = map::MapMgr::GetInstance();
        EXPECT_TRUE(manager && manager->placement);
        if (!manager) return nullptr;
        const uint32_t* key = sampledata::kSampleFenceKey;
        m_fence = manager->FindObjectByKey(key[0], key[1], key[2], key[3]).Lock();
        auto* fence = dynamic_cast<map::MapObject_Model*>(m_fence.Get());
        EXPECT_NE(fence, nullptr);
        return fence;
    }

    tpk::ut::SmartPtr<xgs::game::SceneObject> m_fence;
};

TEST_F(MapObjectsProgramTest, TheMapsObjectsStandAndTheAntComesThroughTheFence) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    map::MapObject_Model* fence = StartWithFence(run.app);
    ASSERT_NE(fence, nullptr);
    // The fence in view is drawn by the map's instanced model renderer.
    EXPECT_FALSE(run.trace.Contains("of a map model has no instance data; not drawn"));
    xgs::game::System* scene = xgs::game::System::GetInstance();
    map::MapMgr* manager = map::MapMgr::GetInstance();

    // One live object per placement, the ground piece's included.
    ASSERT_EQ(manager->objects.size(), sampledata::kSamplePlacements);
    for (size_t i = 0; i < manager->objects.size(); ++i) EXPECT_TRUE(manager->objects[i].Lock()) << i;
    EXPECT_EQ(fence->Kind(), sampledata::kSampleFenceKind);
    EXPECT_FLOAT_EQ(fence->maxDurability, sampledata::kSampleFenceDurability);
    const auto* preload = dynamic_cast<const map::Preload_Model*>(fence->GetPreload().Get());
    ASSERT_TRUE(preload && preload->Body().Main());
    EXPECT_EQ(xgs::havok::PropertyPointer<xgs::game::SceneObject>(
                  preload->Body().Main()->GetProperty(xgs::havok::kPropertyOwner)),
              fence)
        << "hits on the fence's body reach the fence";

    // The console names the fence by its key.
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->ExecuteLine(u"map_obj_break MAP_GetObject(20,4D41,5001,9)"));
    EXPECT_FALSE(debug->ExecuteLine(u"map_obj_break MAP_GetObject(20,4D41,5001,8)"));
    EXPECT_FALSE(debug->ExecuteLine(u"map_obj_break MAP_GetObject(20,4D41,5001)"));
    EXPECT_TRUE(debug->ExecuteLine(u"map_obj_break MAP_GetObject(10,4D41,5001,1) x y")) << "the first house";

    // The windmill's sails turn with its map object.
    map::MapObject_AnimationModel* mill = nullptr;
    for (const auto& handle : manager->objects)
        if (auto* animated = dynamic_cast<map::MapObject_AnimationModel*>(handle.Lock().Get())) mill = animated;
    ASSERT_NE(mill, nullptr);
    auto* sailsPreload = dynamic_cast<map::Preload_AnimationModel*>(mill->GetPreload().Get());
    ASSERT_TRUE(sailsPreload && sailsPreload->Model());
    const tpm::InstanceNode* sails = sailsPreload->Model()->InstanceData().FindNode(u"sails");
    ASSERT_NE(sails, nullptr);
    const tpk::mt::Matrix first = sails->local;
    Frames(run.app, 20, 3);
    EXPECT_GT(std::fabs(sails->local.m[0][0] - first.m[0][0]) + std::fabs(sails->local.m[0][1] - first.m[0][1]), 0.05f)
        << "the sails turned";

    // The ant notices the Vuduvi and comes for him through the fence.
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    const auto ants = LiveOf<GiantAnt>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_EQ(ants.size(), 1u);
    GiantAnt* ant = ants[0];
    EXPECT_GT(ant->GetPosition().z, sampledata::kSampleFenceAt[2] + 10.0f);
    ant->Encount();
    const float fenceZ = sampledata::kSampleFenceAt[2];
    float highest = 0.0f;
    bool through = false;
    for (int frame = 0; frame < 900 && !through; ++frame) {
        Frames(run.app, 1, 3);
        const Vector at = ant->GetPosition();
        highest = std::max(highest, at.y);
        through = at.z < fenceZ - 3.0f && std::fabs(at.x - sampledata::kSampleFenceAt[0]) < sampledata::kSampleFenceHalfLength;
    }
    EXPECT_TRUE(through) << "the ant stopped at z " << ant->GetPosition().z;
    EXPECT_LT(highest, 1.5f) << "it walked through the fence instead of climbing it";
}

TEST_F(MapObjectsProgramTest, TheRifleBreaksTheFence) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    map::MapObject_Model* fence = StartWithFence(run.app);
    ASSERT_NE(fence, nullptr);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    WeaponBase* rifle = soldiers[0]->GetWeapons()[0];
    // Aim a little beside the middle post.
    const Vector target{sampledata::kSampleFenceAt[0] + 1.5f, sampledata::kSampleFenceAt[1], sampledata::kSampleFenceAt[2],
                        1.0f};
    float lowest = fence->durability;
    for (int frame = 0; frame < 600 && !fence->IsDead(); ++frame) {
        const float yaw = aimrig::WeaponYawTo(*rifle, target);
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        Frames(run.app, 1, 3);
        lowest = std::min(lowest, fence->durability);
    }
    Pad(0.0f, false);
    EXPECT_TRUE(fence->IsDead()) << "durability " << fence->durability << " of " << fence->maxDurability;
    EXPECT_LT(lowest, sampledata::kSampleFenceDurability) << "the shots wore it down";
    EXPECT_EQ(fence->durability, 0.0f);
}

}  // namespace map_objects_program_test
