// The test-scene objects in a headless scene with the real physics world:
// typed creation, bodies that fall and rest on the slab, the sphere's record
// rule, the building's extents and the world test's scan.
#include <gtest/gtest.h>

#include <cmath>

#include "DevToolsRig.h"
#include "platform/physics/World.h"

namespace test_scene_objects_test {

namespace mt = tpk::mt;
using xgs::game::SceneObject;

class TestSceneObjectsTest : public devtest::DevToolsScene {
protected:
    mt::Matrix At(float x, float y, float z) {
        mt::Matrix m = mt::kIdentityMatrix;
        m.SetRow(3, {x, y, z, 1.0f});
        return m;
    }
};

TEST_F(TestSceneObjectsTest, TypedCreationQueuesTheObjectAndClearsTheRecord) {
    const mt::Matrix place = At(1.0f, 2.0f, 3.0f);
    SceneObject::InitParamBase record;
    tpk::fs::FileBufferHandle stray;
    record.source = &stray;
    const size_t before = m_scene->PendingCount();
    BoxObject* first = m_scene->CreateBoxObject(&place, record);
    BuildingObject* second = m_scene->CreateBuildingObject(&place, record);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_scene->PendingCount(), before + 2);
    EXPECT_EQ(record.world, &place);
    EXPECT_EQ(record.source, nullptr);
    EXPECT_EQ(record.params, nullptr);
    EXPECT_EQ(record.selfHolder, nullptr);
    // The identity form points the record at the identity matrix.
    WorldTestObject* test = m_scene->CreateWorldTestObject(record);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(record.world, &mt::kIdentityMatrix);
    Steps(1);
    EXPECT_EQ(Live<BoxObject>().size(), 1u);
    EXPECT_EQ(Live<BuildingObject>().size(), 1u);
}

TEST_F(TestSceneObjectsTest, ABoxDroppedAboveTheGridComesToRestOnIt) {
    SceneObject::InitParamBase grid;
    GridTileObject* tile = m_scene->CreateGridTileObject(&mt::kIdentityMatrix, grid);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Body().GetBody()->GetCollisionFilterInfo(), 15u);
    EXPECT_FLOAT_EQ(tile->GetWorld().m[3][1], -1.0f);
    const mt::Matrix place = At(3.0f, 10.0f, -2.0f);
    SceneObject::InitParamBase record;
    BoxObject* box = m_scene->CreateBoxObject(&place, record);
    ASSERT_NE(box, nullptr);
    Steps(2);
    const float early = box->GetWorld().m[3][1];
    EXPECT_LT(early, 10.0f);
    Steps(300);
    // Half extent 1 on a slab whose top is at 0.
    EXPECT_NEAR(box->GetWorld().m[3][1], 1.0f, 0.05f);
    EXPECT_NEAR(box->GetWorld().m[3][0], 3.0f, 0.5f);
    const float rest = box->GetWorld().m[3][1];
    Steps(30);
    EXPECT_NEAR(box->GetWorld().m[3][1], rest, 1e-3f);
    EXPECT_FLOAT_EQ(box->Body().GetBody()->GetMass(), xgs::havok::RigidBody::kSimpleMass);
}

TEST_F(TestSceneObjectsTest, TheSpheresRadiusComesOnlyFromASphereRecord) {
    const mt::Matrix place = At(0.0f, 5.0f, 0.0f);
    SceneObject::InitParamBase plain;
    SphereObject* fromBase = m_scene->CreateSphereObject(&place, plain);
    SphereObject::InitParam sized;
    sized.radius = 3.0f;
    SphereObject* fromRecord = m_scene->CreateSphereObject(&place, sized);
    ASSERT_NE(fromBase, nullptr);
    ASSERT_NE(fromRecord, nullptr);
    EXPECT_FLOAT_EQ(fromBase->GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(fromRecord->GetRadius(), 3.0f);
}

TEST_F(TestSceneObjectsTest, ABuildingTakesItsExtentsFromTheRecordsAxes) {
    mt::Matrix place = mt::kIdentityMatrix;
    place.SetRow(0, {0.0f, 0.0f, 2.0f, 0.0f});
    place.SetRow(1, {0.0f, 40.0f, 0.0f, 0.0f});
    place.SetRow(2, {-3.0f, 0.0f, 0.0f, 0.0f});
    place.SetRow(3, {5.0f, 40.0f, 6.0f, 1.0f});
    SceneObject::InitParamBase record;
    BuildingObject* building = m_scene->CreateBuildingObject(&place, record);
    ASSERT_NE(building, nullptr);
    EXPECT_NEAR(building->HalfExtents().x, 2.0f, 1e-5f);
    EXPECT_NEAR(building->HalfExtents().y, 40.0f, 1e-5f);
    EXPECT_NEAR(building->HalfExtents().z, 3.0f, 1e-5f);
    // The unit box drawn with the world matrix covers the body: 4 x 80 x 6.
    const mt::Matrix& world = building->GetWorld();
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(mt::Vec3Length(world.GetRow(row)), (row == 0 ? 2.0f : row == 1 ? 40.0f : 3.0f), 1e-4f);
    EXPECT_NEAR(world.m[0][2], 2.0f, 1e-4f);
    pal::physics::Aabb box;
    building->Body().GetBody()->GetAabb(box);
    EXPECT_NEAR(box.max.y - box.min.y, 80.0f, 0.2f);
    EXPECT_NEAR(box.max.x - box.min.x, 6.0f, 0.2f);
    EXPECT_EQ(building->Body().GetBody()->GetCollisionFilterInfo(), 13u);
}

TEST_F(TestSceneObjectsTest, TheWorldTestUsesTheDefaultScanBoxWithoutSmallBodies) {
    // The slab's diagonal is far over 1000, so it is left out.
    SceneObject::InitParamBase grid;
    m_scene->CreateGridTileObject(&mt::kIdentityMatrix, grid);
    testsupport::TraceCapture trace;
    SceneObject::InitParamBase record;
    WorldTestObject* test = m_scene->CreateWorldTestObject(record);
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(trace.Contains("check_area : (-1000.000000:-100.000000:-1000.000000:1.000000) - "
                               "(1000.000000:300.000000:1000.000000:1.000000)"));
    EXPECT_FLOAT_EQ(test->GetWorld().m[3][0], -1000.0f);
    // Thirty-one steps: the 31st sphere retires the first in the same step.
    Steps(31);
    EXPECT_EQ(test->DroppedCount(), 30u);
    Steps(1);
    EXPECT_EQ(Live<SphereObject>().size(), 30u);
    // y runs fastest: 31 steps from -100 by 40 wrapped once after 11.
    EXPECT_FLOAT_EQ(test->GetWorld().m[3][2], -1000.0f);
}

TEST_F(TestSceneObjectsTest, TheWorldTestScansTheBoundsOfSmallBodiesAndRetires) {
    const mt::Matrix place = At(0.0f, 0.0f, 0.0f);
    mt::Matrix block = place;
    block.SetRow(0, {50.0f, 0.0f, 0.0f, 0.0f});
    block.SetRow(1, {0.0f, 10.0f, 0.0f, 0.0f});
    block.SetRow(2, {0.0f, 0.0f, 50.0f, 0.0f});
    SceneObject::InitParamBase blockRecord;
    m_scene->CreateBuildingObject(&block, blockRecord);
    SceneObject::InitParamBase record;
    WorldTestObject* test = m_scene->CreateWorldTestObject(record);
    ASSERT_NE(test, nullptr);
    EXPECT_NEAR(test->ScanMin().x, -50.0f, 0.1f);
    EXPECT_NEAR(test->ScanMax().y, 10.0f, 0.1f);
    auto weak = tpk::ut::WeakPtr<SceneObject>(test->LockSelf());
    // One height, three columns in x and three rows in z: nine drops.
    Steps(9);
    EXPECT_EQ(Live<SphereObject>().size(), 8u);
    Steps(2);
    EXPECT_FALSE(weak.Lock());
    EXPECT_EQ(Live<SphereObject>().size(), 9u);
}

}  // namespace test_scene_objects_test
