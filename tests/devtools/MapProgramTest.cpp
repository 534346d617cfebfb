// The sample map in the running program: "bat/map.bat" loads it in clear
// weather (every load step timed in the trace), its lighting and fog reach
// the renderer, its "move_limit" rectangle becomes the playable box, its
// ground piece's body is in the world and the Vuduvi stands on it and walks
// its ground, the placed models' bodies are in the world and their models
// are drawn, and "map Sample rain" brings the rain's lighting: one program
// headless on the null GPU backend with the game flow's mission manager.
// One program on the offscreen GL backend draws the pictures: the ground's
// 16 blocks in the occlusion world, the farther ones coarser, the grass and
// rock layers in the frame read back and no gap where blocks of two levels
// meet; the sun ahead; the sky and both houses in one draw from the east.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
#include "map/rendering/MapRenderer.h"
#include "map/rendering/ShfRender.h"
#include "platform/pad/Pad.h"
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

// The ground's height under (x, z), by a ray down through the scene's world.
float GroundAt(float x, float z) {
    pal::physics::World* world = xgs::game::PhysicsWorld::GetScene()->GetWorld();
    pal::physics::RayInput ray;
    ray.from = {x, 100.0f, z, 0.0f};
    ray.to = {x, -100.0f, z, 0.0f};
    pal::physics::ClosestRayHitCollector hit;
    world->CastRay(ray, hit);
    return hit.HasHit() ? 100.0f - 200.0f * hit.GetHit().fraction : 0.0f;
}

// One program on the null backend for the map's state: loaded with its
// weather, playable box, bodies and drawn models; the Vuduvi walked over
// its ground; then the rain loaded over it.
TEST_F(MapProgramTest, TheSampleMapLoadsWithItsWeatherAndTheVuduviWalksItsGround) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Frames(run.app, 5, 2);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->MapKey(), tpk::fs::PathKey(u"app:/Map/Sample.mac"));
    for (const char* label : {"map::async::rab_init = ", "map::async::obj_init = ", "map::sync::weather_resource = ",
                              "map::sync::cable_init = ", "rmpa_cable_init = "})
        EXPECT_TRUE(run.trace.Contains(label)) << label;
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
    EXPECT_FALSE(run.trace.Contains("the ground slab stands in"));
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
    Frames(run.app, 30, 2);
    const std::vector<AssultSoldier*> soldiers = programgl::LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    EXPECT_NEAR(soldiers[0]->GetWorld().m[3][1], 0.0f, 0.5f);
    // The placed models were drawn by the map renderer in the opaque and
    // the shadow passes, instanced.
    xgl::gs::Device::Get().WaitIdle();
    const tpk::ut::SmartPtr<map::ModelRenderer> models3d = manager->GetMapRenderer().Models();
    ASSERT_TRUE(models3d);
    EXPECT_TRUE(manager->GetMapRenderer().IsRegistered());
    EXPECT_GT(models3d->DrawnItems(xgs::umbra::kPhaseOpaque), 0u);
    EXPECT_GT(models3d->DrawnItems(xgs::umbra::kPhaseShadow), 0u);
    EXPECT_GT(models3d->Queue().DrawCalls(), 0u);

    // The Vuduvi under pad 0, put down at the hill's foot, walks up the
    // slope; put down north of the first house and walking south, its walls
    // stop him.
    AssultSoldier* walker = soldiers[0];
    // Put down at (x, z) on the ground, facing `yaw` (0 along +z), then
    // walked forward with the pad's left stick for `frames` frames.
    auto walk = [&](float x, float z, float yaw, int frames) {
        pal::pad::State idle{};
        m_pads.Set(0, idle);
        walker->walk.body.GetRigidBody()->SetPosition({x, GroundAt(x, z) + 0.2f, z, 1.0f});
        Frames(run.app, 10, 2);
        walker->aimAngles.y = walker->smoothedAim.y = yaw;
        pal::pad::State forward{};
        forward.thumbLY = 32767;
        m_pads.Set(0, forward);
        Frames(run.app, frames, 2);
        m_pads.Set(0, idle);
        Frames(run.app, 5, 2);
        return walker->GetPosition();
    };
    // From 50 west of the hill's top, walking east up its slope.
    const float footY = GroundAt(sampledata::kGroundHillCentre[0] - 50.0f, sampledata::kGroundHillCentre[1]);
    const tpk::mt::Vector up = walk(sampledata::kGroundHillCentre[0] - 50.0f, sampledata::kGroundHillCentre[1],
                                    1.5707964f, 120);
    EXPECT_GT(up.x, sampledata::kGroundHillCentre[0] - 45.0f) << "he walked east";
    EXPECT_GT(up.y, footY + 2.0f) << "and up the slope";
    // On the ground beside him (a ray at his own place meets his capsule).
    EXPECT_NEAR(up.y, GroundAt(up.x, up.z + 1.0f), 0.6f) << "on the ground";

    // The first house stands at (45, 40), 8 wide and 10 deep: its north
    // wall is at z 45. From 13 north of it, walking south.
    const tpk::mt::Vector stopped = walk(45.0f, 58.0f, 3.1415927f, 150);
    EXPECT_LT(stopped.z, 50.0f) << "he walked up to the house";
    EXPECT_GT(stopped.z, 45.2f) << "and its walls stopped him";
    EXPECT_NEAR(stopped.x, 45.0f, 2.0f);

    xgs::debug::System* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(debug->ExecuteLine(u"map Sample rain"));
    Frames(run.app, 3, 2);
    // "rain": fog from 20 to 200, the light at 0.5.
    EXPECT_FLOAT_EQ(Renderer().fogMul, 1.0f / 180.0f);
    EXPECT_FLOAT_EQ(Renderer().systemConstants.lights[0].color[0], 0.5f);
    EXPECT_EQ(manager->Weather(), u"rain");
    EXPECT_EQ(MissionMgr::GetInstance()->GetMaps().EntryCount(), 1u);
}

// Pixels whose colour leans to the grass (green above red and blue) and to
// the lit rock (grey, darker than the white sky), in the given rows.
struct GroundCount {
    int grass = 0, rock = 0, other = 0;
};
GroundCount CountGround(const testsupport::ProbedApplication& app, uint32_t firstRow, uint32_t endRow) {
    GroundCount count;
    for (uint32_t y = firstRow; y < endRow && y < app.height; ++y)
        for (uint32_t x = 0; x < app.width; ++x) {
            const uint8_t* p = &app.back[(size_t(y) * app.width + x) * 4];
            const int r = p[0], g = p[1], b = p[2];
            if (g > r + 25 && g > b + 25)
                ++count.grass;
            else if (std::abs(r - g) < 20 && std::abs(g - b) < 25 && r > 60 && r < 210)
                ++count.rock;
            else
                ++count.other;
        }
    return count;
}

// Pixels of the sun (nearly white), of the open sky (blue well above red),
// of the grass (green well above red and blue) and of anything else (the
// houses among it), in the columns [firstColumn, endColumn) of the rows
// [firstRow, endRow).
struct SkyCount {
    int sun = 0, sky = 0, grass = 0, other = 0;
};
SkyCount CountSky(const testsupport::ProbedApplication& app, uint32_t firstColumn, uint32_t endColumn,
                  uint32_t firstRow, uint32_t endRow) {
    SkyCount count;
    for (uint32_t y = firstRow; y < endRow && y < app.height; ++y)
        for (uint32_t x = firstColumn; x < endColumn && x < app.width; ++x) {
            const uint8_t* p = &app.back[(size_t(y) * app.width + x) * 4];
            const int r = p[0], g = p[1], b = p[2];
            if (r > 240 && g > 240 && b > 225)
                ++count.sun;
            else if (b > r + 30)
                ++count.sky;
            else if (g > r + 25 && g > b + 25)
                ++count.grass;
            else
                ++count.other;
        }
    return count;
}

// One program on the offscreen GL backend for the pictures. From the
// Vuduvi's start: the ground's 16 blocks are in the occlusion world, each
// at the level of its distance from the view's camera (the farther ones
// coarser), the grass and rock layers show in the frame read
// back with no gap where blocks of two levels meet (VEXARA_TEST_MAP_PPM
// keeps it), and the sun shines ahead (VEXARA_TEST_SKY_PPM, the same
// frame). From the east, the sky pass paints the gradient over the open sky
// and both houses stand in the frame, drawn by the map renderer as two
// instances of one model in one draw (VEXARA_TEST_HOUSES_PPM).
TEST_F(MapProgramTest, TheGroundTheSkyAndBothHousesInOneDrawAreInTheFrame) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // The map's load and the landing: sixty steps, only the frames before
    // each read drawn (the ground blocks' levels and the houses' group are
    // chosen as the frame is built, drawn or not).
    FramesBeforeRead(app, 20, 3);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_NE(manager, nullptr);
    const map::ShfRender* ground = nullptr;
    for (const auto& preload : manager->preloads)
        if (const auto* piece = dynamic_cast<const map::Preload_Shf*>(preload.Get()))
            ground = piece->Renderer();
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(ground->Blocks().size(), 16u);
    for (const auto& block : ground->Blocks()) {
        EXPECT_NE(block->Library(), nullptr);
        EXPECT_TRUE(block->Bitmask() & xgs::umbra::Object::kShadowBit);
    }
    ASSERT_TRUE(manager->GetMapRenderer().IsRegistered());
    ASSERT_TRUE(manager->GetMapRenderer().GetPostPass().IsCreated());
    app.probe = true;
    Frames(app, 2, 2);
    programgl::WritePicture("VEXARA_TEST_MAP_PPM", app);
    programgl::WritePicture("VEXARA_TEST_SKY_PPM", app);
    {
        // The blocks ahead of the view's camera were drawn last at the level
        // of their distance from that camera; a block past the first band
        // from it takes a coarser one.
        tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
        ASSERT_TRUE(camera);
        const tpk::mt::Vector eye = camera->GetWorld().GetRow(3);
        const tpk::mt::Vector forward = camera->GetWorld().GetRow(2);
        int checked = 0, coarser = 0;
        for (const auto& block : ground->Blocks()) {
            const tpk::mt::Vector to = tpk::mt::Vec3Sub(block->Centre(), eye);
            const int32_t drawn = block->Level();
            block->SelectLod(eye);
            if (std::sqrt(to.x * to.x + to.z * to.z) > map::ShfRender::kFirstBand)
                coarser += block->Level() > 0 ? 1 : 0;
            if (to.x * forward.x + to.z * forward.z <= 0.0f) continue;
            EXPECT_EQ(block->Level(), drawn) << "block at " << block->Centre().x << ", " << block->Centre().z;
            ++checked;
        }
        EXPECT_GE(checked, 3);
        EXPECT_GE(coarser, 1) << "the far corner's block lies past the first band";
    }
    ASSERT_EQ(app.back.size(), size_t(app.width) * app.height * 4);
    // The lower half of the frame looks at the ground: grass nearly all of it.
    const GroundCount lower = CountGround(app, app.height / 2, app.height);
    EXPECT_GT(lower.grass, int(app.width * app.height / 4)) << lower.rock << " rock, " << lower.other << " other";
    // The hill's rock top stands against the sky in the upper half.
    const GroundCount upper = CountGround(app, 0, app.height / 2);
    EXPECT_GT(upper.rock, programgl::FrameShare(app, 5.5e-4)) << upper.grass << " grass, " << upper.other << " other";
    const SkyCount ahead = CountSky(app, 0, app.width, 0, app.height / 2);
    EXPECT_GT(ahead.sun, programgl::FrameShare(app, 1.1e-3)) << ahead.sky << " sky";

    const std::vector<AssultSoldier*> soldiers = programgl::LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    AssultSoldier* vuduvi = soldiers[0];
    app.probe = false;
    app.draw = false;
    vuduvi->walk.body.GetRigidBody()->SetPosition({140.0f, GroundAt(140.0f, -9.0f) + 0.2f, -9.0f, 1.0f});
    Frames(app, 5, 2);
    vuduvi->aimAngles.y = vuduvi->smoothedAim.y = -1.5707964f;
    FramesBeforeRead(app, 10, 2);
    app.probe = true;
    Frames(app, 2, 2);
    programgl::WritePicture("VEXARA_TEST_HOUSES_PPM", app);
    const SkyCount sky = CountSky(app, 0, app.width, 0, app.height / 2);
    EXPECT_GT(sky.sky, int(app.width * app.height / 8)) << sky.other << " other, " << sky.sun << " sun";
    // The houses stand on the horizon left and right of the Vuduvi, who
    // fills the middle.
    const SkyCount left = CountSky(app, 0, app.width * 2 / 5, 0, app.height / 2);
    const SkyCount right = CountSky(app, app.width * 3 / 5, app.width, 0, app.height / 2);
    EXPECT_GT(left.other, int(app.width * app.height / 200)) << right.other << " on the right";
    EXPECT_GT(right.other, int(app.width * app.height / 200)) << left.other << " on the left";
    // The last pass drawn (the main view's) queued both houses in one group.
    xgl::gs::Device::Get().WaitIdle();
    const tpk::ut::SmartPtr<map::ModelRenderer> models3d = manager->GetMapRenderer().Models();
    ASSERT_TRUE(models3d);
    const map::res::Holder* near = manager->Resources()->Store().GetResource(u"house.mdb", u"mb").Get();
    const map::res::Holder* far = manager->Resources()->Store().GetResource(u"house_lod.mdb", u"mb").Get();
    uint32_t houses = 0;
    for (const auto& group : models3d->GetEnv().groups)
        if ((group->model.Get() == near || group->model.Get() == far) && group->stamp == models3d->GetEnv().stamp)
            houses = std::max(houses, group->count);
    EXPECT_EQ(houses, 2u);
    EXPECT_GE(models3d->Queue().LargestDraw(), 2u);
}

}  // namespace map_program_test
