// The sample map in the running program: "bat/map.bat" loads it in clear
// weather (every load step timed in the trace), its lighting and fog reach
// the renderer, its "move_limit" rectangle becomes the playable box, its
// ground piece's body is in the world and the Vuduvi stands on it, the
// placed models' bodies are in the world and their models are drawn, and
// "map Sample rain" brings the rain's lighting. Headless on the null GPU
// backend with the game flow's mission manager.
#include <gtest/gtest.h>

#include <string>

#include "ProgramGlRig.h"
#include "flow/host/GameFlowStartup.h"
#include "framework/debug/DebugSystem.h"
#include "game/objects/MoveAreaManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/device/Device.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "map/physics/RigidBody.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/preload/Preload_Model.h"
#include "map/preload/Preload_Shf.h"
#include "platform/physics/World.h"
#include "script/mission/MissionMgr.h"
#include "tools/sampledata/MapData.h"

namespace map_program_test {

class MapProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void InstallLayers() override { InstallGameFlow(); }
    void UninstallLayers() override { UninstallGameFlow(); }
    // The renderer's state once the render thread has run what was sent;
    // the fog is read as stored (the image holds it only while the scene's
    // fog bit is on).
    static const xgl::ren::DeferredRenderSystem::Resource& Renderer() {
        xgl::gs::Device::Get().WaitIdle();
        return *xgl::ren::DeferredRenderSystem::Get();
    }
};

TEST_F(MapProgramTest, TheBatchLoadsTheSampleMapWithItsWeatherAndPlayableBox) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "null");
    testsupport::TraceCapture trace;
    testsupport::ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    Frames(app, 5, 2);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->MapKey(), tpk::fs::PathKey(u"app:/Map/Sample.mac"));
    for (const char* label : {"map::async::rab_init = ", "map::async::obj_init = ", "map::sync::weather_resource = ",
                              "map::sync::cable_init = ", "rmpa_cable_init = "})
        EXPECT_TRUE(trace.Contains(label)) << label;
    ASSERT_NE(xgl::ren::DeferredRenderSystem::Get(), nullptr);
    // "clear": fog from 100 to 1000, the light at 0.9.
    EXPECT_FLOAT_EQ(Renderer().fogMul, 1.0f / 900.0f);
    EXPECT_FLOAT_EQ(Renderer().systemConstants.lights[0].color[0], 0.9f);
    const MoveAreaManager* area = MoveAreaManager::GetInstance();
    ASSERT_NE(area, nullptr);
    EXPECT_FLOAT_EQ(area->boxMin.x, -sampledata::kSampleMoveHalfExtent);
    EXPECT_FLOAT_EQ(area->boxMax.z, sampledata::kSampleMoveHalfExtent);
    ASSERT_NE(MissionMgr::GetInstance(), nullptr);
    EXPECT_TRUE(MissionMgr::GetInstance()->GetMaps().FindAreaSet(u"move_limit"));

    // The ground piece: its body is in the scene's world (no slab stands in)
    // and the hill's top is where the sample data puts it.
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(manager->TerrainPreloadCount(), 1u);
    int bodies = 0;
    for (const auto& preload : manager->preloads)
        if (const auto* piece = dynamic_cast<const map::Preload_Shf*>(preload.Get()))
            bodies += piece->Terrain()->Body()->GetWorld() != nullptr ? 1 : 0;
    EXPECT_EQ(bodies, 1);
    EXPECT_FALSE(trace.Contains("the ground slab stands in"));
    // Every placed model's preload: its bodies are in the world, its
    // occlusion object in the scene.
    int models = 0, modelBodies = 0, shown = 0;
    for (const auto& preload : manager->preloads) {
        const map::RigidBody* body = nullptr;
        const xgs::umbra::Object* object = nullptr;
        if (const auto* model = dynamic_cast<const map::Preload_Model*>(preload.Get())) {
            body = &model->Body();
            object = &model->Object();
        } else if (const auto* animated = dynamic_cast<const map::Preload_AnimationModel*>(preload.Get())) {
            body = &animated->Body();
            object = animated;
        }
        if (!body) continue;
        ++models;
        modelBodies += body->Main() && body->Main()->GetWorld() ? 1 : 0;
        shown += object->Library() ? 1 : 0;
    }
    EXPECT_EQ(models, static_cast<int>(sampledata::kSamplePlacedModels));
    EXPECT_EQ(modelBodies, models);
    EXPECT_EQ(shown, models);
    pal::physics::World* world = xgs::game::PhysicsWorld::GetScene()->GetWorld();
    ASSERT_NE(world, nullptr);
    pal::physics::RayInput ray;
    ray.from = {sampledata::kGroundHillCentre[0], 100.0f, sampledata::kGroundHillCentre[1], 0.0f};
    ray.to = {sampledata::kGroundHillCentre[0], -100.0f, sampledata::kGroundHillCentre[1], 0.0f};
    pal::physics::ClosestRayHitCollector hit;
    world->CastRay(ray, hit);
    ASSERT_TRUE(hit.HasHit());
    EXPECT_NEAR(100.0f - 200.0f * hit.GetHit().fraction, sampledata::kGroundHillHeight, 0.1f);
    // The Vuduvi stands on the flat ground at the hill's foot.
    Frames(app, 30, 2);
    const std::vector<AssultSoldier*> soldiers = programgl::LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    EXPECT_NEAR(soldiers[0]->GetWorld().m[3][1], 0.0f, 0.5f);
    // The placed models were drawn by the model library in the opaque and
    // the shadow passes.
    xgl::gs::Device::Get().WaitIdle();
    const map::ModelRenderer& models3d = map::GetMapRendererLink().Models();
    EXPECT_GT(models3d.DrawnItems(xgs::umbra::kPhaseOpaque), 0u);
    EXPECT_GT(models3d.DrawnItems(xgs::umbra::kPhaseShadow), 0u);

    xgs::debug::System* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(debug->ExecuteLine(u"map Sample rain"));
    Frames(app, 3, 2);
    // "rain": fog from 20 to 200, the light at 0.5.
    EXPECT_FLOAT_EQ(Renderer().fogMul, 1.0f / 180.0f);
    EXPECT_FLOAT_EQ(Renderer().systemConstants.lights[0].color[0], 0.5f);
    EXPECT_EQ(manager->Weather(), u"rain");
    EXPECT_EQ(MissionMgr::GetInstance()->GetMaps().EntryCount(), 1u);
}

}  // namespace map_program_test
