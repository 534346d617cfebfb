// The test-scene and camera console commands run as console lines: the test
// city from the shared random rule or a seed of its own, the vehicle ramps,
// dropped bodies in front of the free camera and its placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DevToolsRig.h"
#include "base/math/Random.h"
#include "base/text/Utf.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "tools/sampledata/OnlineWalkersData.h"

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

// How near a block comes to an upright axis at (x, z) from yLow to yHigh: a
// block's world rows are its half axes, the second one upright.
float BlockDistance(const mt::Matrix& block, float x, float z, float yLow, float yHigh) {
    const mt::Vector centre = block.GetRow(3);
    float outside = 0.0f;
    for (int axis : {0, 2}) {
        const mt::Vector half = block.GetRow(axis);
        const float length = std::hypot(half.x, half.z);
        const float along = std::fabs((x - centre.x) * half.x + (z - centre.z) * half.z) / length;
        outside += std::pow(std::fmax(along - length, 0.0f), 2.0f);
    }
    const float height = mt::Vec3Length(block.GetRow(1));
    const float below = std::fmax(yLow - (centre.y + height), 0.0f);
    const float above = std::fmax((centre.y - height) - yHigh, 0.0f);
    return std::sqrt(outside + below * below + above * above);
}

// Both programs of every online test game build the city of one seed; the
// games' objects stand and walk in the street along x = 0, and a block
// there would stop an owner or its copy where the other walks on (or lift
// a walker onto its roof). The seed's city keeps these places clear; a
// change to the city's rule that stands blocks there fails here rather than
// as a copy that leaves its owner's track in an online program test.
TEST_F(TestSceneCommandsTest, TheOnlineTestCityKeepsTheStreetOfTheStartsClear) {
    const std::vector<mt::Matrix> city =
        City(u"build_test_scene " + tpk::text::Utf8ToUtf16(std::to_string(sampledata::kOnlineTestCitySeed)));
    ASSERT_EQ(city.size(), 400u);
    // Upright axes along x = 0 from z0 to z1 and how near a block may come.
    struct Clear {
        const char* name;
        float z0, z1, yLow, yHigh, radius;
    };
    const Clear kClear[] = {
        // The Vuduvi starts at 10, runs ahead to about 27 and turns right to
        // (-3, 36); the walkers start at 70.
        {"the street of the starts and the Vuduvi's walk", 0.0f, 80.0f, 0.0f, 2.0f, 3.5f},
        // The Rarari's body is a capsule of radius 10 about an axis 10 to 25
        // high; it goes for the Vuduvi and backs off from him.
        {"the Rarari's body about its start", 64.0f, 80.0f, 10.0f, 25.0f, 10.0f},
    };
    for (const Clear& c : kClear) {
        SCOPED_TRACE(c.name);
        for (float z = c.z0; z <= c.z1; z += 0.25f) {
            for (const mt::Matrix& block : city) {
                const float d = BlockDistance(block, 0.0f, z, c.yLow, c.yHigh);
                ASSERT_GE(d, c.radius) << "z " << z << ": the block at " << block.m[3][0] << " " << block.m[3][2];
            }
        }
    }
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
