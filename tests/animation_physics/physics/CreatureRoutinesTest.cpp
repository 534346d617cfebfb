#include "animation_physics/physics/CreatureRoutines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/animation_physics/physics/HitQueryFixture.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using namespace hittest;
using tpk::mt::Vector;

// Locators of group 3 at the origin's node, with or without the key.
class FakeLocators : public LocatorSet {
public:
    void Add(const std::u16string& name, bool strikes, float radius, const Vector& at) {
        datakit::TpoWriter writer;
        writer.Add(strikes ? u"auto_map_collision" : u"other_key", datakit::TpoNode::Int(1));
        blobs.push_back(writer.Write(datakit::Endian::Big));
        Locator l;
        l.name = name;
        l.translation = at;
        l.radius = radius;
        l.node = &node;
        locators.push_back(l);
    }
    uint32_t GetCount(int32_t group) const override { return group == 3 ? static_cast<uint32_t>(locators.size()) : 0; }
    bool GetLocator(int32_t group, uint32_t index, Locator& out) const override {
        if (group != 3 || index >= locators.size()) return false;
        out = locators[index];
        auto& blob = const_cast<std::vector<uint8_t>&>(blobs[index]);
        out.params = blob.data();
        out.paramsSize = blob.size();
        return true;
    }
    std::vector<Locator> locators;
    std::vector<std::vector<uint8_t>> blobs;
    tpk::mt::Matrix node = tpk::mt::kIdentityMatrix;
};

class CreatureRoutinesTest : public HitQueryFixture {};

TEST_F(CreatureRoutinesTest, PartsStrikeInTurnOrAllTogetherWhenForced) {
    Target* giant = MakeTarget(1);
    Target* house = MakeTarget(0);
    AddSphere(house, 0.0f, 0.0f, 0.0f, 3.0f, 13);  // layer 13 meets 9 and 19
    FakeLocators locators;
    // Ten points: "arm" has six, three of them striking; "leg" four, two.
    for (int i = 0; i < 6; ++i) locators.Add(u"arm", i % 2 == 0, 0.5f, {0.2f * i, 0.0f, 0.0f, 1.0f});
    for (int i = 0; i < 4; ++i) locators.Add(u"leg", i % 2 == 1, 0.5f, {0.0f, 0.2f * i, 0.0f, 1.0f});
    PartStateMap parts;
    parts.Build(giant, locators);
    ASSERT_EQ(parts.totalPoints, 10u);
    ASSERT_EQ(parts.groups.size(), 2u);
    EXPECT_EQ(parts.groups[u"arm"].record.kind, 4);
    EXPECT_EQ(parts.groups[u"arm"].record.attackerTeam, 1);
    for (int step = 0; step < 10; ++step) parts.Update();
    EXPECT_EQ(house->received.size(), 5u);  // each striking point once in ten steps
    // A step the legs do not strike in empties their hit set.
    parts.Update();
    // Forced, a group strikes with all points every step, once per object
    // until it is reset, through filter word 9.
    house->received.clear();
    parts.Set(u"leg", 30.0f, 2.0f, 1.0f, 0x10);
    for (int step = 0; step < 5; ++step) parts.Update();
    size_t forcedHits = 0;
    for (const auto& r : house->received) forcedHits += r.amount == 30.0f;
    EXPECT_EQ(forcedHits, 1u);
    EXPECT_EQ(parts.groups[u"leg"].record.flags, 0x10);
    m_bodies.back()->SetCollisionFilterInfo(5);  // meets 9, not 19
    TheWorld().UpdateCollisionFilterOnObject(m_bodies.back().Get());
    parts.ResetAll();
    parts.Update();
    parts.Set(u"arm", 20.0f, 2.0f, 1.0f, 0);
    house->received.clear();
    for (int step = 0; step < 10; ++step) parts.Update();
    ASSERT_EQ(house->received.size(), 1u);  // only the forced arm reaches layer 5
    EXPECT_EQ(house->received[0].amount, 20.0f);
    EXPECT_EQ(parts.groups[u"leg"].forced, 0);
}

TEST_F(CreatureRoutinesTest, TheFirstStrikeOfAPointCarriesNoDirection) {
    Target* giant = MakeTarget(1);
    struct Recorder : Target {
        using Target::Target;
        bool OnMessage(uint32_t code, void* data) override {
            if (code == DamageInfo::kMessage) directions.push_back(static_cast<DamageInfo*>(data)->direction);
            return true;
        }
        std::vector<Vector> directions;
    };
    xgs::game::SceneObjectHandle handle;
    Target::InitParam param;
    param.selfHolder = &handle;
    auto* house = new Recorder(param);
    AddSphere(house, 0.0f, 0.0f, 0.0f, 3.0f, 13);
    FakeLocators locators;
    locators.Add(u"hand", true, 0.5f, {0.0f, 0.0f, 0.0f, 1.0f});
    PartStateMap parts;
    parts.Build(giant, locators);
    parts.Update();
    locators.node.m[3][0] = 0.5f;  // the hand moves 0.5 in a step
    parts.Update();
    ASSERT_EQ(house->directions.size(), 2u);
    EXPECT_EQ(house->directions[0].x, 0.0f);
    EXPECT_EQ(house->directions[0].w, 1.0f);
    EXPECT_FLOAT_EQ(house->directions[1].x, 30.0f);
    m_bodies.clear();
    TheWorld().RemoveAll();
}

TEST_F(CreatureRoutinesTest, NodeTargetsFollowTheirNodes) {
    Target* owner = MakeTarget(1);
    FakeLocators locators;
    locators.Add(u"eye", false, 0.0f, {1.0f, 2.0f, 3.0f, 1.0f});
    NodeTargetList targets;
    targets.Build(owner, locators, 3);
    ASSERT_EQ(targets.entries.size(), 1u);
    locators.node.m[3][1] = 10.0f;
    targets.Update();
    EXPECT_EQ(targets.entries[0].target->position.y, 12.0f);
    EXPECT_EQ(targets.entries[0].target->position.z, 3.0f);
}

TEST(FollowPointListTest, RopesOnlyPullAndDegenerateLinksAreSkipped) {
    struct Case {
        const char* name;
        int32_t linkKind;
        float stretch;  // how far b moves from its rest place before the update
        float massA, massB;
        int32_t kindA;
        float expectedA, expectedB;  // x after one pass
    };
    const Case kCases[] = {
        {"a slack rope does nothing", FollowPointList::kRope, -0.5f, 1, 1, 0, 0.0f, 0.5f},
        {"a stretched rope pulls both ends", FollowPointList::kRope, 1.0f, 1, 1, 0, 0.5f, 1.5f},
        {"a strut pushes a slack pair apart", 0, -0.5f, 1, 1, 0, -0.25f, 0.75f},
        {"a pinned end does not move", FollowPointList::kRope, 1.0f, 1, 1, FollowPointList::kPinned, 0.0f, 1.0f},
        {"the heavier end moves less", FollowPointList::kRope, 1.0f, 3, 1, 0, 0.25f, 1.25f},
        {"no mass at all: no number that is not one", FollowPointList::kRope, 1.0f, 0, 0, 0, 0.0f, 2.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector a{0.0f, 0.0f, 0.0f, 1.0f};
        Vector b{1.0f, 0.0f, 0.0f, 1.0f};
        FollowPointList list;
        list.AddPoint(&a, c.massA, 0.0f, c.kindA);
        list.AddPoint(&b, c.massB, 0.0f, 0);
        ASSERT_EQ(list.AddLink(0, 1, 1.0f, c.linkKind), 0);
        EXPECT_EQ(list.links[0].restLength, 1.0f);
        b.x += c.stretch;
        list.points[1].previous = b;  // no velocity
        list.Update(1);
        EXPECT_FLOAT_EQ(a.x, c.expectedA);
        EXPECT_FLOAT_EQ(b.x, c.expectedB);
    }
    // Ends that coincide: skipped rather than divided by zero.
    Vector p{2.0f, 2.0f, 2.0f, 1.0f};
    Vector q = p;
    FollowPointList list;
    list.AddPoint(&p, 1.0f, 1.0f, 0);
    list.AddPoint(&q, 1.0f, 1.0f, 0);
    list.AddLink(0, 1, 1.0f, 0);
    list.links[0].restLength = 1.0f;
    list.Update(3);
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_FALSE(std::isnan(q.y));
    EXPECT_EQ(list.AddLink(0, 5, 1.0f, 0), -1);
    tpk::mt::Box box;
    list.GetBounds(box);
    EXPECT_EQ(box.centre.x, 2.0f);
    EXPECT_EQ(box.extent.x, 0.0f);
}

TEST(FlightMotionTest, ATetheredPointKeepsItsLengthAndItsSide) {
    FlightMotion motion;
    motion.anchor = {0.0f, 0.0f, 0.0f, 1.0f};
    motion.current = {0.0f, -2.0f, 0.0f, 1.0f};
    motion.previous = {-0.5f, -2.0f, 0.0f, 1.0f};
    motion.length = 2.0f;
    motion.inertia = 1.0f;
    motion.UpdateFrame();
    EXPECT_NEAR(tpk::mt::Vec3Length(motion.current), 2.0f, 1e-5f);
    EXPECT_GT(motion.current.x, 0.0f);
    EXPECT_EQ(motion.previous.y, -2.0f);
    // On the plane or in front of it nothing moves; behind it the point is
    // lifted onto the plane at the tether's length.
    struct Case {
        Vector at;
        Vector expected;
    };
    const Case kCases[] = {
        {{2.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 1.0f}},
        {{0.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 0.0f, 1.0f}},
        {{1.0f, -1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : kCases) {
        motion.current = c.at;
        motion.ClampToHalfSpace({0.0f, 1.0f, 0.0f, 0.0f});
        EXPECT_NEAR(motion.current.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(motion.current.y, c.expected.y, 1e-5f);
    }
    motion.current = {0.0f, 2.0f, 0.0f, 1.0f};
    const tpk::mt::Quaternion none = motion.TurnTowards({0.0f, 1.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_EQ(none.w, 1.0f);
    const tpk::mt::Quaternion half = motion.TurnTowards({1.0f, 0.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_NEAR(2.0f * std::acos(half.w), 0.785398f, 1e-4f);
}

}  // namespace
