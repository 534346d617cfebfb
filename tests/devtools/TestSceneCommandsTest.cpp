// The test-scene and camera console commands run as console lines: the test
// city from the shared random rule or a seed of its own, the vehicle ramps,
// dropped bodies in front of the free camera and its placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DevToolsRig.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/cameras/FreeViewCamera.h"

namespace test_scene_commands_test {

namespace mt = tpk::mt;

class TestSceneCommandsTest : public devtest::DevToolsScene {
protected:
    std::vector<mt::Matrix> Buildings() {
        std::vector<mt::Matrix> out;
        for (BuildingObject* b : Live<BuildingObject>()) out.push_back(b->GetWorld());
        return out;
    }
    // Runs the line and answers the blocks it stood (none when it failed).
    std::vector<mt::Matrix> City(const std::u16string& line) {
        if (!Run(line)) return {};
        Steps(1);
        return Buildings();
    }
    // Whether two runs stood the same 400 blocks, each exactly in place.
    static bool SameCity(const std::vector<mt::Matrix>& a, const std::vector<mt::Matrix>& b) {
        if (a.size() != 400u || b.size() != a.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    if (a[i].m[r][c] != b[i].m[r][c]) return false;
        return true;
    }
    FreeViewCamera* SlotCamera(uint32_t slot) {
        return dynamic_cast<FreeViewCamera*>(m_scene->GetView(slot).LockActive().Get());
    }
};

TEST_F(TestSceneCommandsTest, TheTestSceneIsAGridASphereAndFourHundredBuildings) {
    uint64_t& seed = xgs::GlobalRandomSeed();
    const uint64_t saved = seed;
    seed = 1977;
    ASSERT_TRUE(Run(u"build_test_scene"));
    Steps(1);
    EXPECT_EQ(Live<GridTileObject>().size(), 1u);
    ASSERT_EQ(Live<SphereObject>().size(), 1u);
    EXPECT_FLOAT_EQ(Live<SphereObject>()[0]->GetWorld().m[3][2], 40.0f);
    const std::vector<mt::Matrix> first = Buildings();
    ASSERT_EQ(first.size(), 400u);
    // 1600 draws of the shared state.
    uint64_t expected = 1977;
    for (int i = 0; i < 1600; ++i) mt::RandomStep(expected);
    EXPECT_EQ(seed, expected);
    // Every building stands on the ground in its cell of the 20 x 20 grid.
    for (const mt::Matrix& m : first) {
        const float h = mt::Vec3Length(m.GetRow(1));
        EXPECT_GE(h, 0.5f - 1e-4f);
        EXPECT_LE(h, 40.0f + 1e-4f);
        EXPECT_NEAR(m.m[3][1], h, 1e-3f);
        const float cellX = m.m[3][0] / 20.0f + 0.5f;
        EXPECT_NEAR(cellX, std::round(cellX), 1e-4f);
    }
    // The same seed gives the same city; the next call another one.
    seed = 1977;
    EXPECT_TRUE(SameCity(City(u"build_test_scene"), first));
    const std::vector<mt::Matrix> other = City(u"build_test_scene");
    ASSERT_EQ(other.size(), 400u);
    EXPECT_NE(other[0].m[1][1], first[0].m[1][1]);
    seed = saved;
}

// With a seed the city is the seed's, whatever the shared state holds, and
// the shared state is left alone: two programs that ran different numbers of
// frames before it (the peers of an online test game) stand the same blocks.
TEST_F(TestSceneCommandsTest, ASeededTestSceneIsTheSeedsCityWhateverTheSharedStateHolds) {
    uint64_t& seed = xgs::GlobalRandomSeed();
    const uint64_t saved = seed;
    seed = 7612;
    const std::vector<mt::Matrix> drawn = City(u"build_test_scene");
    ASSERT_EQ(drawn.size(), 400u);
    for (const uint64_t shared : {uint64_t{1977}, uint64_t{0x8000000000000001ull}}) {
        seed = shared;
        EXPECT_TRUE(SameCity(City(u"build_test_scene 7612"), drawn)) << shared;
        EXPECT_EQ(seed, shared) << "the shared state is not drawn";
    }
    // Another seed, another city.
    const std::vector<mt::Matrix> other = City(u"build_test_scene 7613");
    ASSERT_EQ(other.size(), 400u);
    EXPECT_NE(other[0].m[1][1], drawn[0].m[1][1]);
    seed = saved;
}

TEST_F(TestSceneCommandsTest, TheVehicleSceneHasThreeRamps) {
    ASSERT_TRUE(Run(u"build_vehicle_test_scene"));
    Steps(1);
    EXPECT_EQ(Live<GridTileObject>().size(), 1u);
    const auto ramps = Live<BuildingObject>();
    ASSERT_EQ(ramps.size(), 3u);
    for (BuildingObject* ramp : ramps) {
        EXPECT_NEAR(ramp->HalfExtents().x, 40.0f, 1e-4f);
        EXPECT_NEAR(ramp->HalfExtents().y, 40.0f, 1e-4f);
        EXPECT_NEAR(ramp->HalfExtents().z, 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(ramp->GetWorld().m[3][2], 190.0f);
    }
}

TEST_F(TestSceneCommandsTest, DroppedBodiesNeedACameraAndFallInFrontOfIt) {
    EXPECT_FALSE(Run(u"drop_rigidbody 1"));
    ASSERT_TRUE(Run(u"make_ground"));
    EXPECT_FALSE(Run(u"free_camera 4 0"));
    EXPECT_FALSE(Run(u"free_camera 0 4"));
    EXPECT_TRUE(Run(u"free_camera -1 0"));
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"camera_set 0 0 20 -30"));
    Steps(1);
    FreeViewCamera* camera = SlotCamera(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetWorld().m[3][1], 20.0f, 1e-3f);
    EXPECT_NEAR(camera->GetWorld().m[3][2], -30.0f, 1e-3f);
    EXPECT_FALSE(Run(u"camera_set 1 0 0 0"));
    EXPECT_FALSE(Run(u"camera_set 4 0 0 0"));

    ASSERT_TRUE(Run(u"drop_rigidbody 1"));
    ASSERT_TRUE(Run(u"drop_rigidbody 0"));
    Steps(1);
    const auto spheres = Live<SphereObject>();
    const auto boxes = Live<BoxObject>();
    ASSERT_EQ(spheres.size(), 100u);
    ASSERT_EQ(boxes.size(), 100u);
    // Ten units ahead of the eye, stacked 2.1 apart along the camera's up axis.
    float lowest = 1e9f, highest = -1e9f;
    for (SphereObject* s : spheres) {
        lowest = std::fmin(lowest, s->GetWorld().m[3][1]);
        highest = std::fmax(highest, s->GetWorld().m[3][1]);
        EXPECT_NEAR(s->GetWorld().m[3][2], -20.0f, 1e-3f);
    }
    EXPECT_NEAR(lowest, 20.0f, 1e-3f);
    EXPECT_NEAR(highest, 20.0f + 99 * 2.1f, 1e-2f);

    // The free camera pauses the scene; the console runs it again.
    EXPECT_TRUE(m_scene->IsPaused());
    const float before = spheres[0]->GetWorld().m[3][1];
    Steps(5);
    EXPECT_FLOAT_EQ(spheres[0]->GetWorld().m[3][1], before);
    ASSERT_TRUE(Run(u"free_camera_pause 0 0"));
    Steps(5);
    EXPECT_FALSE(m_scene->IsPaused());
    EXPECT_LT(spheres[0]->GetWorld().m[3][1], before);
}

TEST_F(TestSceneCommandsTest, CameraSetTurnsByPitchYawAndRollInDegrees) {
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"camera_set 0 1 2 3 0 90 0"));
    Steps(1);
    FreeViewCamera* camera = SlotCamera(0);
    ASSERT_NE(camera, nullptr);
    // Ry(90 degrees) turns the forward row (0, 0, 1) to (1, 0, 0).
    EXPECT_NEAR(camera->GetWorld().m[2][0], 1.0f, 1e-4f);
    EXPECT_NEAR(camera->GetWorld().m[3][0], 1.0f, 1e-3f);
}

TEST_F(TestSceneCommandsTest, WorldTestAndGroundAddToTheScene) {
    ASSERT_TRUE(Run(u"make_ground"));
    ASSERT_TRUE(Run(u"world_test"));
    Steps(1);
    EXPECT_EQ(Live<GroundObject>().size(), 1u);
    EXPECT_EQ(Live<WorldTestObject>().size(), 1u);
}

}  // namespace test_scene_commands_test
