// The program on its sample data with the map batch, headless on the null
// GPU backend: `map Sample clear` reads the sample's collision container,
// and a model's collision built from it at a placement stands in the
// scene's world after the next step, where a ray finds it.
#include <gtest/gtest.h>

#include "ProgramGlRig.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapStartup.h"
#include "map/physics/RigidBody.h"
#include "map/resource/Holder_Collision.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"

namespace map_collision_program_test {

class MapCollisionProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map.bat"; }
    // The map manager, as the program's entry plugs it in.
    void InstallLayers() override { map::InstallMapManager(); }
    void UninstallLayers() override { map::UninstallMapManager(); }
};

TEST_F(MapCollisionProgramTest, TheSampleMapsCollisionIsFoundByModelAndItsBodiesAreHitInTheWorld) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    map::MapMgr* manager = nullptr;
    for (int frame = 0; frame < 60; ++frame) {
        Frames(*m_app, 1);
        manager = map::MapMgr::GetInstance();
        if (manager && manager->Resources() && !manager->IsLoading()) break;
    }
    ASSERT_TRUE(manager && manager->Resources());
    map::MapResources& resources = *manager->Resources();
    EXPECT_TRUE(resources.HasCollisionFile());
    struct Case {
        const char16_t* key;
        size_t entries;
    };
    const Case kCases[] = {{u"house.hkt", 2}, {u"lowwall.hkt", 1}, {u"glasspane.hkt", 1}, {u"ground.hkt", 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.key)));
        auto holder = resources.Store().GetResource(c.key, u"hkt");
        ASSERT_TRUE(holder);
        ASSERT_EQ(holder->Kind(), map::res::HolderKind::Collision);
        EXPECT_EQ(static_cast<map::res::Holder_Collision*>(holder.Get())->Entries().size(), c.entries);
    }
    EXPECT_FALSE(resources.Store().GetResource(u"tower.hkt", u"hkt"));

    // The house where the sample places it: 40 units along z.
    auto house = resources.Store().GetResource(u"house.hkt", u"hkt");
    tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
    placement.SetRow(3, {0.0f, 0.0f, 40.0f, 1.0f});
    map::RigidBody body;
    ASSERT_TRUE(static_cast<map::res::Holder_Collision*>(house.Get())->CreateBodies(body, placement, 13));
    pal::physics::World* world = xgs::game::PhysicsWorld::GetScene()->GetWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(body.Main()->GetWorld(), nullptr);
    // The map's free camera holds the scene paused; run it as its Start
    // button does, so that the world steps.
    EXPECT_NE(scene->GetPauseFlags() & FreeViewCamera::kPauseBit, 0u);
    scene->SetPauseFlags(scene->GetPauseFlags() & ~FreeViewCamera::kPauseBit);
    Frames(*m_app, 1);
    EXPECT_EQ(body.Main()->GetWorld(), world);
    // Along z at waist height: the walls' front face is 5 units before the centre.
    pal::physics::RayInput ray;
    ray.from = {0.0f, 1.0f, 20.0f, 0.0f};
    ray.to = {0.0f, 1.0f, 60.0f, 0.0f};
    ray.filterInfo = 0;
    pal::physics::ClosestRayHitCollector hit;
    world->CastRay(ray, hit);
    ASSERT_TRUE(hit.HasHit());
    EXPECT_NEAR(20.0f + 40.0f * hit.GetHit().fraction, 35.0f, 0.05f);
    body.Destroy();
    Frames(*m_app, 1);
}

}  // namespace map_collision_program_test
