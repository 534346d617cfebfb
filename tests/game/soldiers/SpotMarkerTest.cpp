// The spot marker and the soldier lamps on the sample soldier in the human
// tests' scene (a 64 x 64 floor with its top at y 0): the marker ray, the
// marker that replaces the last one and follows what it sticks to, and lamps
// that follow their locator, or the soldier when the model lacks it.
#include <gtest/gtest.h>

#include "game/soldiers/SpotMarker.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "tests/game/soldiers/PlayableRig.h"

namespace spot_marker_test {

using playablerig::Joined;
using playablerig::TestHuman;
using tpk::mt::Matrix;
using tpk::mt::Vector;

// The tests split spot marking into its two steps and then cover the lamps. CastSpotRay turns an
// origin and direction into a point and a target, and PlaceSpot takes such a pair and makes the
// marker. The pair belongs together: with a target the point is in the target's frame, without one
// it is in world space. Scene steps run between placing or moving something and reading the
// marker's matrix.
class SpotMarkerTest : public playablerig::PlayableScene {};

// Something to stick a marker to that moves only when the test moves it.
class Post : public xgs::game::SceneObject {
public:
    explicit Post(InitParamBase& param) : SceneObject(param) {}
};

TEST_F(SpotMarkerTest, TheRayStartsTwoAboveAndReachesAThousand) {
    struct Case {
        const char* name;
        Vector origin, direction;
        bool hit;
        float y;
    };
    // The length of 1000 counts from the lifted start, not from the origin. An origin at 997
    // starts at 999 and ends at -1, so it crosses the floor at 0; one at 999.5 starts at 1001.5
    // and ends at 1.5, short of it. A zero direction must count as a miss. The y of a missing case
    // is not read.
    const Case kCases[] = {
        {"down onto the floor", {1, 0, 1, 1}, {0, -1, 0, 0}, true, 0.0f},
        // Starts at y 2: 999 down still reaches the floor at 1001 below.
        {"from 999 above", {0, 997, 0, 1}, {0, -1, 0, 0}, true, 0.0f},
        {"from 1001 above, out of reach", {0, 999.5f, 0, 1}, {0, -1, 0, 0}, false, 0.0f},
        {"into the sky", {0, 0, 0, 1}, {0, 1, 0, 0}, false, 0.0f},
        {"no direction", {0, 0, 0, 1}, {0, 0, 0, 0}, false, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector point{};
        // A junk non-null value, so the null check below proves that a floor hit writes the target
        // instead of leaving it alone. It is compared, never dereferenced.
        xgs::game::SceneObject* target = reinterpret_cast<xgs::game::SceneObject*>(1);
        ASSERT_EQ(SoldierSpot::CastSpotRay(c.origin, c.direction, nullptr, nullptr, &point, &target), c.hit);
        if (c.hit) {
            EXPECT_NEAR(point.y, c.y, 0.01f);
            EXPECT_EQ(target, nullptr) << "the floor is no scene object";
        }
    }
}

TEST_F(SpotMarkerTest, AHitSoldierIsTheTargetAndTheCasterIsSkipped) {
    TestHuman* caster = MakeSoldier(sampledata::kVuduviFile, {0, 0, 0, 1});
    TestHuman* other = MakeSoldier(sampledata::kVuzEraridFile, {6, 0, 0, 1});
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(other, nullptr);
    Steps(2);
    // From the caster's feet at y -1 the ray runs at y 1 through both bodies.
    Vector point{};
    xgs::game::SceneObject* target = nullptr;
    ASSERT_TRUE(SoldierSpot::CastSpotRay({0, -1, 0, 1}, {1, 0, 0, 0}, caster, nullptr, &point, &target));
    EXPECT_EQ(target, other);
    // The other soldier stands at x 6 and the ray comes from x 0, so a world hit at 5.7 would read
    // -0.3 here.
    EXPECT_LT(point.x, 0.0f) << "the point is in the target's frame, on its near side";
    EXPECT_GT(point.x, -1.0f);
    EXPECT_NEAR(point.y + other->GetWorld().m[3][1], 1.0f, 0.01f);
    // Skipping the target too, the ray goes on to nothing.
    EXPECT_FALSE(SoldierSpot::CastSpotRay({0, -1, 0, 1}, {1, 0, 0, 0}, caster, other, &point, &target));
}

TEST_F(SpotMarkerTest, AMarkerFollowsItsTargetAndTheNextReplacesIt) {
    Matrix at = tpk::mt::kIdentityMatrix;
    at.SetRow(3, {6, 0, 0, 1});
    xgs::game::SceneObject::InitParamBase record;
    Post* other = m_system->CreateTyped<Post>(&at, record);
    ASSERT_NE(other, nullptr);
    other->SetWorld(at);
    Steps(1);
    SoldierSpot spot;
    // The result tells of the spot event, not of the marker: it is false here, yet a marker exists
    // after the next step.
    EXPECT_FALSE(spot.PlaceSpot({-0.3f, 1.0f, 0.0f, 1.0f}, other, nullptr, false)) << "offline: no spot event";
    Steps(1);
    SpotEffect* first = spot.GetSpot();
    ASSERT_NE(first, nullptr);
    // Target x 6 plus the local -0.3 gives 5.7.
    EXPECT_NEAR(first->GetWorld().m[3][0], 5.7f, 1e-4f);
    // The target moves: the marker keeps its place on it.
    Matrix moved = other->GetWorld();
    // Moving z alone shows that the local offset is kept: z becomes 0 + 4 while the height stays
    // 1.
    moved.m[3][2] = 4.0f;
    other->SetWorld(moved);
    Steps(1);
    EXPECT_NEAR(first->GetWorld().m[3][2], 4.0f, 1e-4f);
    EXPECT_NEAR(first->GetWorld().m[3][1], 1.0f, 1e-4f);

    // A hit into the sky places nothing: the marker stays.
    Vector point{};
    xgs::game::SceneObject* target = nullptr;
    EXPECT_FALSE(SoldierSpot::CastSpotRay({0, 0, 0, 1}, {0, 1, 0, 0}, nullptr, nullptr, &point, &target));
    // The cast is not given the spot, so a miss cannot disturb the marker already placed.
    EXPECT_EQ(spot.GetSpot(), first);

    EXPECT_TRUE(spot.PlaceSpot({1, 0, 2, 1}, nullptr, nullptr, true));
    // The old marker is flagged within PlaceSpot itself, so this is read before the next step.
    // After that step first serves just as an address to compare.
    EXPECT_TRUE(first->IsRemoving()) << "one marker per soldier";
    EXPECT_FLOAT_EQ(spot.spotWorldPosition.z, 2.0f);
    EXPECT_TRUE(spot.spotTarget.IsEmpty() || spot.spotTarget.Expired());
    Steps(1);
    ASSERT_NE(spot.GetSpot(), nullptr);
    EXPECT_NE(spot.GetSpot(), first);
    EXPECT_FLOAT_EQ(spot.GetSpot()->GetWorld().m[3][2], 2.0f);
}

TEST_F(SpotMarkerTest, LampsFollowTheirLocatorOrElseTheSoldier) {
    TestHuman* soldier = MakeSoldier(sampledata::kVuduviFile, {3, 0, -2, 1});
    ASSERT_NE(soldier, nullptr);
    Steps(1);
    datakit::TpoWriter writer;
    // One lamp entry in the order the loader reads it: locator name, cone angle, range, then three
    // colour components.
    auto lamp = [](const char16_t* node, float angle, float range) {
        return datakit::TpoNode::Array({datakit::TpoNode::String(node), datakit::TpoNode::Float(angle),
                                        datakit::TpoNode::Float(range),
                                        datakit::TpoNode::Array({datakit::TpoNode::Float(0.5f),
                                                                 datakit::TpoNode::Float(0.25f),
                                                                 datakit::TpoNode::Float(1.0f)})});
    };
    writer.Add(SoldierSpotlights::kKey, datakit::TpoNode::Array({lamp(u"light_head", 0.6f, 30.0f),
                                                                 lamp(u"nowhere", 0.8f, 10.0f)}));
    // Attach gets a bare pointer and size, so the buffer is a named local that outlives the
    // document.
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));

    testsupport::TraceCapture trace;
    SoldierSpotlights lamps;
    lamps.Initialize(soldier->model, document, soldier->GetWorld());
    // A lamp whose locator is missing is reported but still made, so entries keep the order of the
    // file.
    ASSERT_EQ(lamps.entries.size(), 2u);
    EXPECT_TRUE(trace.Contains("locator not found : nowhere")) << Joined(trace);
    EXPECT_FLOAT_EQ(lamps.entries[0]->light.m_cone_angle, 0.6f);
    EXPECT_FLOAT_EQ(lamps.entries[1]->light.m_range, 10.0f);
    EXPECT_FLOAT_EQ(lamps.entries[0]->light.m_color.y, 0.25f);
    // The file gives three colour components; the fourth is filled with 1.
    EXPECT_FLOAT_EQ(lamps.entries[0]->light.m_color.w, 1.0f);

    // Refreshes the node matrices first, so the lamp and the expected head position come from the
    // same pose.
    soldier->model.Nodes().UpdateWorldMatrices(0);
    lamps.Update(soldier->GetWorld(), true);
    const Vector head = soldier->model.Nodes().FindNode(u"light_head")->world.GetRow(3);
    EXPECT_NEAR(lamps.entries[0]->light.m_matrix.m[3][0], head.x, 1e-4f);
    // The lamp sits 0.05 further along z than its locator.
    EXPECT_NEAR(lamps.entries[0]->light.m_matrix.m[3][2], head.z + 0.05f, 1e-4f);
    EXPECT_GT(head.y, 1.5f);
    EXPECT_FLOAT_EQ(lamps.entries[1]->light.m_matrix.m[3][0], 3.0f) << "the soldier's own matrix";
    EXPECT_FLOAT_EQ(lamps.entries[1]->light.m_matrix.m[3][2], -2.0f);
    EXPECT_TRUE(lamps.entries[0]->light.m_enabled);
    // The lamp's box reaches 30 ahead of the head along its cone.
    const Spotlight& headLamp = lamps.entries[0]->light;
    const tpk::mt::Matrix box = headLamp.ConeBox();
    // The box's centre lies half the range ahead of the lamp, 30 / 2 = 15 along matrix row 2.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(box.m[3][c], headLamp.m_matrix.m[3][c] + 15.0f * headLamp.m_matrix.m[2][c], 1e-3f) << c;
    // False switches the lamps off but keeps the entries; Release is what empties them.
    lamps.Update(soldier->GetWorld(), false);
    EXPECT_FALSE(lamps.entries[1]->light.m_enabled);
    lamps.Release();
    EXPECT_TRUE(lamps.entries.empty());
}

TEST_F(SpotMarkerTest, NoKeyNoLamps) {
    TestHuman* soldier = MakeSoldier(sampledata::kVuduviFile);
    ASSERT_NE(soldier, nullptr);
    datakit::TpoWriter writer;
    // An unrelated key makes a valid document that merely lacks the lamp key, which must give an
    // empty list.
    writer.Add(u"other", datakit::TpoNode::Int(1));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    SoldierSpotlights lamps;
    lamps.Initialize(soldier->model, document, soldier->GetWorld());
    EXPECT_TRUE(lamps.entries.empty());
}

}  // namespace spot_marker_test
