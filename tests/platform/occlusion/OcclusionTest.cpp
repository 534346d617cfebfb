// Our culler: what a camera reports of a cell's objects (frustum, cull
// planes, cull distances, bit masks, hiding and user pointers), the order of
// its reports, resolved views kept until they are processed, the debug lines
// of the box flags, and the projection it reports.
#include "platform/occlusion/Occlusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace occ = pal::occlusion;

namespace occlusion_test {

// Records the reports and the objects each visible-objects report carries.
class RecordingCommander : public occ::Commander {
public:
    void Command(Code code) override {
        codes.push_back(code);
        if (code == kVisibleObjects) {
            reported.clear();
            for (size_t i = 0; i < GetDataCount(); ++i) {
                reported.push_back(GetObjectData(i).userPointer);
                occluders.push_back(GetObjectData(i).occluder);
            }
        }
        if (code == kViewParameters) viewer = GetViewer();
        if (code == kDebugLine) lines.push_back(GetLine3D());
    }
    std::vector<Code> codes;
    std::vector<void*> reported;
    std::vector<bool> occluders;
    std::vector<Line3D> lines;
    Viewer viewer;
};

occ::Matrix4 Translation(float x, float y, float z) {
    occ::Matrix4 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

occ::Matrix4 Scaled(float half, float x, float y, float z) {
    occ::Matrix4 m = Translation(x, y, z);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = half;
    return m;
}

class OcclusionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cell = occ::Cell::Create();
        m_model = occ::Model::CreateBox(occ::Matrix4{});
        m_camera = occ::Camera::Create();
        m_camera->SetCell(m_cell);
        // At the origin looking along +z, 90 degrees each way, 1 to 100.
        m_camera->SetFrustum({-1, 1, 1, -1, 1, 100, occ::Frustum::Type::Perspective});
    }
    void TearDown() override { occ::ClearFlags(0xFFFFFFFFu); }

    // A unit box (half-extent `half`) at the point, user pointer `tag`.
    std::shared_ptr<occ::Object> Box(float x, float y, float z, void* tag, float half = 0.5f) {
        auto object = occ::Object::Create(m_model);
        object->SetObjectToCellMatrix(Scaled(half, x, y, z));
        object->SetUserPointer(tag);
        object->SetCell(m_cell);
        return object;
    }
    std::vector<void*> Reported() {
        m_camera->ResolveVisibility();
        RecordingCommander commander;
        EXPECT_TRUE(m_camera->ProcessVisibility(commander));
        return commander.reported;
    }

    std::shared_ptr<occ::Cell> m_cell;
    std::shared_ptr<occ::Model> m_model;
    std::shared_ptr<occ::Camera> m_camera;
    int m_tags[8] = {};
};

TEST_F(OcclusionTest, AnObjectIsReportedOnlyWhereTheCameraSeesItAndWithinItsCullDistance) {
    struct Case {
        const char* name;
        float x, y, z;
        float cullFar;
        bool reported;
    };
    const Case kCases[] = {
        {"straight ahead", 0, 0, 10, 1e30f, true},
        {"behind the camera", 0, 0, -10, 1e30f, false},
        {"left of the frustum", -20, 0, 10, 1e30f, false},
        {"touching the left side", -10.6f, 0, 10, 1e30f, true},
        {"beyond the far plane", 0, 0, 101, 1e30f, false},
        {"within its cull distance", 0, 0, 50, 60, true},
        {"beyond its cull distance", 0, 0, 50, 40, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto object = Box(c.x, c.y, c.z, &m_tags[0]);
        object->SetCullDistance(0.0f, c.cullFar);
        EXPECT_EQ(Reported().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(OcclusionTest, MasksCullPlanesHidingAndUserPointersDecide) {
    auto seen = Box(0, 0, 10, &m_tags[0]);
    auto otherMask = Box(1, 0, 10, &m_tags[1]);
    otherMask->SetBitmask(0x40000000);
    auto noUser = Box(-1, 0, 10, nullptr);
    m_camera->SetBitmask(0x30000000);
    seen->SetBitmask(0x10000000);
    EXPECT_EQ(Reported(), std::vector<void*>{&m_tags[0]});
    // A cull plane keeping x >= 0.6 leaves only the object on the right.
    m_camera->SetBitmask(0xFFFFFFFFu);
    const occ::Plane right{1, 0, 0, 0.6f};
    m_camera->SetCullPlanes(&right, 1);
    EXPECT_EQ(Reported(), std::vector<void*>{&m_tags[1]});
    m_camera->SetCullPlanes(nullptr, 0);
    // Hidden after the resolve: hiding is read when the view is processed.
    m_camera->ResolveVisibility();
    seen->Set(occ::kEnabled, false);
    RecordingCommander commander;
    ASSERT_TRUE(m_camera->ProcessVisibility(commander));
    EXPECT_EQ(commander.reported, std::vector<void*>{&m_tags[1]});
}

TEST_F(OcclusionTest, AnOrthographicCascadeCullsAlongItsBox) {
    // Looking down -y from y = 50: the camera's +z is the world's -y.
    occ::Matrix4 down;
    down.m[1][1] = 0.0f;
    down.m[1][2] = 1.0f;
    down.m[2][1] = -1.0f;
    down.m[2][2] = 0.0f;
    down.m[3][1] = 50.0f;
    m_camera->SetCameraToCellMatrix(down);
    m_camera->SetFrustum({-5, 5, 5, -5, 1, 100, occ::Frustum::Type::Orthographic});
    auto under = Box(3, 0, 3, &m_tags[0]);
    auto outside = Box(8, 0, 0, &m_tags[1]);
    auto above = Box(0, 60, 0, &m_tags[2]);
    EXPECT_EQ(Reported(), std::vector<void*>{&m_tags[0]});
    // Cull distances measure from a viewer; a cascade has none, so a caster
    // far from the light's eye is still reported.
    under->SetCullDistance(0.0f, 10.0f);
    EXPECT_EQ(Reported(), std::vector<void*>{&m_tags[0]});
}

TEST_F(OcclusionTest, ReportsComeInOrderAndEachResolveIsProcessedOnce) {
    auto object = Box(0, 0, 10, &m_tags[0]);
    object->Set(occ::kOccluder, false);
    RecordingCommander none;
    EXPECT_FALSE(m_camera->ProcessVisibility(none));
    EXPECT_TRUE(none.codes.empty());
    // Two resolves, the object moved out of view between them: the two
    // processes report the two resolved views in order.
    m_camera->ResolveVisibility();
    object->SetObjectToCellMatrix(Scaled(0.5f, 0, 0, -10));
    m_camera->ResolveVisibility();
    EXPECT_EQ(m_camera->PendingResults(), 2u);
    RecordingCommander first, second;
    ASSERT_TRUE(m_camera->ProcessVisibility(first));
    ASSERT_TRUE(m_camera->ProcessVisibility(second));
    using C = occ::Commander;
    EXPECT_EQ(first.codes, (std::vector<C::Code>{C::kViewBegin, C::kViewParameters, C::kVisibleObjects,
                                                  C::kDrawPass, C::kViewEnd}));
    EXPECT_EQ(first.reported.size(), 1u);
    EXPECT_EQ(first.occluders, std::vector<bool>{false});
    EXPECT_TRUE(second.reported.empty());
    EXPECT_EQ(m_camera->PendingResults(), 0u);
}

TEST_F(OcclusionTest, BoxFlagsDrawTwelveEdgesPerReportedObjectThroughTheDebugLine) {
    auto object = Box(0, 0, 10, &m_tags[0], 1.0f);
    occ::SetFlags(occ::kDebugLineObjectObbs);
    m_camera->ResolveVisibility();
    RecordingCommander obbs;
    ASSERT_TRUE(m_camera->ProcessVisibility(obbs));
    ASSERT_EQ(obbs.lines.size(), 12u);
    for (const auto& line : obbs.lines) {
        const float length = std::hypot(line.to.x - line.from.x, line.to.y - line.from.y, line.to.z - line.from.z);
        EXPECT_FLOAT_EQ(length, 2.0f);
    }
    EXPECT_EQ(obbs.codes.back(), occ::Commander::kViewEnd);
    occ::SetFlags(occ::kDebugObjectBounds | occ::kDebugLineVoxels | occ::kDebugOcclusionQueries);
    m_camera->ResolveVisibility();
    RecordingCommander both;
    ASSERT_TRUE(m_camera->ProcessVisibility(both));
    EXPECT_EQ(both.lines.size(), 24u);
}

TEST_F(OcclusionTest, TheReportedProjectionIsTheFrustumsSeenLookingAlongMinusZ) {
    const float n = 0.5f, f = 200.0f, t = n * std::tan(0.4f), r = t * 1.5f;
    m_camera->SetFrustum({-r, r, t, -t, n, f, occ::Frustum::Type::Perspective});
    m_camera->SetCameraToCellMatrix(Translation(3, 4, 5));
    m_camera->ResolveVisibility();
    RecordingCommander commander;
    ASSERT_TRUE(m_camera->ProcessVisibility(commander));
    const occ::Matrix4& p = commander.viewer.projection;
    // A right-handed perspective of vertical field 0.8 and aspect 1.5, depth 0 to 1.
    const float yScale = 1.0f / std::tan(0.4f);
    EXPECT_NEAR(p.m[0][0], yScale / 1.5f, 1e-5f);
    EXPECT_NEAR(p.m[1][1], yScale, 1e-5f);
    EXPECT_NEAR(p.m[2][2], f / (n - f), 1e-6f);
    EXPECT_EQ(p.m[2][3], -1.0f);
    EXPECT_NEAR(p.m[3][2], n * f / (n - f), 1e-5f);
    EXPECT_EQ(commander.viewer.cellToCamera.m[3][0], -3.0f);
    EXPECT_EQ(commander.viewer.cellToCamera.m[3][2], -5.0f);
    EXPECT_EQ(commander.viewer.position.y, 4.0f);
}

TEST_F(OcclusionTest, BadInputIsRefusedAndAnObjectLeavesItsCellWhenItGoes) {
    m_camera->SetFrustum({-1, 1, 1, -1, 0, 100, occ::Frustum::Type::Perspective});
    EXPECT_EQ(m_camera->GetFrustum().zNear, 1.0f);
    auto object = Box(0, 0, 10, &m_tags[0]);
    object->SetCullDistance(10.0f, 5.0f);
    object->Set(40, true);
    EXPECT_FALSE(object->Get(40));
    EXPECT_EQ(Reported().size(), 1u);
    EXPECT_EQ(m_cell->ObjectCount(), 1u);
    object.reset();
    EXPECT_EQ(m_cell->ObjectCount(), 0u);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(OcclusionTest, EachObjectsPlacementLiesOnOneCacheLine) {
    // Owners write the placement every step; across a line boundary each
    // write would take two lines. Objects made one after another, with
    // other blocks allocated between them, all start theirs on a line.
    std::vector<std::shared_ptr<occ::Object>> objects;
    std::vector<std::unique_ptr<char[]>> between;
    for (int i = 0; i < 16; ++i) {
        objects.push_back(Box(0, 0, 10, &m_tags[0]));
        between.emplace_back(new char[static_cast<size_t>(8 + 24 * i)]);
        const uintptr_t at = reinterpret_cast<uintptr_t>(&objects.back()->GetObjectToCellMatrix());
        EXPECT_EQ(at % 64, 0u) << "object " << i;
    }
}

TEST_F(OcclusionTest, ObjectsThatLeaveKeepTheOthersInTheOrderTheyJoined) {
    // Objects leave a crowd's cell every step: the ones that stay are still
    // reported in the order they joined, across the closing up of the list,
    // and one that moves to another cell and back joins at the end.
    struct Case {
        const char* name;
        std::vector<int> leave;  // tags, in the order they go
    };
    const Case kCases[] = {
        {"the first", {0}},
        {"the last", {7}},
        {"every other one, the list closed up", {1, 3, 5, 7}},
        {"most of them, from the back", {7, 6, 5, 4, 3, 2}},
        {"all", {4, 0, 7, 1, 6, 2, 5, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<occ::Object>> objects;
        for (int i = 0; i < 8; ++i) objects.push_back(Box(static_cast<float>(i) - 3.5f, 0, 10, &m_tags[i]));
        for (int tag : c.leave) objects[static_cast<size_t>(tag)].reset();
        std::vector<void*> expected;
        for (int i = 0; i < 8; ++i)
            if (objects[static_cast<size_t>(i)]) expected.push_back(&m_tags[i]);
        EXPECT_EQ(m_cell->ObjectCount(), expected.size());
        EXPECT_EQ(Reported(), expected);
        // A newcomer and a returning object come after the others.
        auto newcomer = Box(0, 1, 10, &m_tags[0]);
        expected.push_back(&m_tags[0]);
        auto other = occ::Cell::Create();
        for (int i = 0; i < 8; ++i) {
            auto& object = objects[static_cast<size_t>(i)];
            if (!object) continue;
            object->SetCell(other);
            EXPECT_EQ(other->ObjectCount(), 1u);
            object->SetCell(m_cell);
            expected.erase(std::find(expected.begin(), expected.end(), &m_tags[i]));
            expected.push_back(&m_tags[i]);
            break;
        }
        EXPECT_EQ(other->ObjectCount(), 0u);
        EXPECT_EQ(m_cell->ObjectCount(), expected.size());
        EXPECT_EQ(Reported(), expected);
        objects.clear();
        newcomer.reset();
        EXPECT_EQ(m_cell->ObjectCount(), 0u);
        EXPECT_TRUE(Reported().empty());
    }
}

}  // namespace occlusion_test
