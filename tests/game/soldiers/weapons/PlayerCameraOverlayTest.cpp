// The player camera's overlays over real weapons: the screen projection, the
// lock-on markers' scales, the cone outline's facing test, the counters'
// limit, the throw arc of the weapon sets and the seat markers of vehicles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/objects/cameras/CameraOverlays.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/vehicles/VehicleBase.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"

namespace camera_overlay_test {

namespace mt = tpk::mt;
using datakit::TpoNode;
using weapontest::TestWeapon;
using weapontest::WeaponKeys;

// Screen size shared by the projections and the camera rectangle. Its centre, 320 by 240, is the
// expected position of a point straight ahead.
constexpr float kWidth = 640.0f;
constexpr float kHeight = 480.0f;

// A vehicle with four seats around its origin.
class SeatVehicle : public VehicleBase {
public:
    struct InitParam : VehicleBase::InitParam {};
    // The seats exist from construction, so a test can fill indices 0 to 3 without resizing.
    explicit SeatVehicle(InitParam& param) : VehicleBase(param) { seats.resize(4); }
};

// Reports the followed object as a soldier whose weapon sets hold `weapons`,
// riding a seat while `riding`.
class OverlayLink : public CameraSubjectLink {
public:
    bool IsSoldier(const xgs::game::SceneObject&) const override { return true; }
    // When not riding, the output is left untouched, so a caller must look at the result before
    // reading it.
    bool ReadRideView(const xgs::game::SceneObject&, RideView& out) const override {
        if (!riding) return false;
        out = ride;
        return true;
    }
    // Writes no more than capacity entries but returns the full number of weapons. With two
    // weapons and a capacity of 1, one pointer is written and 2 is returned, so a caller must
    // bound its own loop.
    int32_t GetCurrentWeapons(const xgs::game::SceneObject&, WeaponBase** out, int32_t capacity) const override {
        for (size_t i = 0; i < weapons.size() && static_cast<int32_t>(i) < capacity; ++i) out[i] = weapons[i];
        return static_cast<int32_t>(weapons.size());
    }
    // Plain pointers that the link does not own; the tests fill them with weapons made by the
    // fixture.
    std::vector<WeaponBase*> weapons;
    bool riding = false;
    RideView ride;
};

// The camera at the origin looking along +z, as the screen overlay sees it.
mt::Matrix ViewProjection() {
    mt::Matrix projection;
    // The angle is pi / 4, or 45 degrees, with a 4:3 aspect and a depth range from 0.1 to 1000.
    // The test points at a depth of 10 lie well inside it.
    mt::Matrix::PerspectiveFov(projection, 0.7853982f, kWidth / kHeight, 0.1f, 1000.0f);
    return projection;  // the view of an identity camera is the identity
}

class PlayerCameraOverlayTest : public weapontest::WeaponTest {
protected:
    // The base set-up runs first because registering a class and making the enemy need its scene.
    // The link is in place before a test creates a camera.
    void SetUp() override {
        WeaponTest::SetUp();
        SetCameraSubjectLink(&m_link);
        Register<SeatVehicle>(u"SeatVehicle");
        m_enemy = Make({0.0f, 0.0f, 10.0f, 1.0f});
        m_enemy->SetTeam(1, true);
    }
    // The camera reference is dropped while the link and the scene still exist. The link is a
    // member of this fixture, so the global pointer to it has to be cleared before the fixture
    // goes away.
    void TearDown() override {
        m_camera.Reset();
        SetCameraSubjectLink(nullptr);
        WeaponTest::TearDown();
    }
    // A camera following the owner in a 640 x 480 rectangle, at the origin
    // looking along +z.
    CharacterGhostCamera* MakeCamera() {
        CharacterGhostCamera::InitParam param;
        param.object = tpk::ut::WeakPtr<xgs::game::SceneObject>(m_owner->LockSelf());
        param.rect = {0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        auto* camera = new CharacterGhostCamera(param);
        // The fixture keeps the camera through the reference in param.self, read after
        // construction. The returned pointer is a plain one, and a second call replaces the held
        // reference, so use a camera only until the next MakeCamera or TearDown.
        m_camera = param.self;
        return camera;
    }
    static void CameraStep(CharacterGhostCamera* camera) { camera->OnUpdate(xgs::game::UpdateContext{}); }
    // Each call adds a target for the same enemy and then moves it to the given point, so one
    // enemy can stand for several marks. Weapons store weak references; a test keeps the returned
    // one in a local while it needs the target.
    AttackTargetRef Target(const mt::Vector& at) {
        AttackTargetRef target = AttackTargetManager::GetInstance()->AddTarget(m_enemy, 0);
        target->position = at;
        return target;
    }
    // The x position tells the weapons apart later, since an arc's start shows which one it came
    // from. Each weapon needs its own file name.
    TestWeapon* PreviewWeapon(int32_t preview, float x, const std::string& file) {
        TestWeapon* weapon = MakeWeapon(WeaponKeys(), file);
        if (!weapon) return nullptr;
        weapon->trajectoryPreview = preview;
        mt::Matrix world = mt::kIdentityMatrix;
        world.SetRow(3, {x, 1.0f, 0.0f, 1.0f});
        weapon->SetWorld(world);
        // The muzzles are placed by hand as well, because no weapon update runs in between to
        // carry the new world matrix over to them.
        for (WeaponBase::Muzzle& muzzle : weapon->GetMuzzles()) muzzle.world = world;
        return weapon;
    }

    OverlayLink m_link;
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_camera;
    gameobjtest::TestGameObject* m_enemy = nullptr;
};

TEST(ProjectToScreenTest, AheadIsTheCentreAndBehindSlidesToTheBorder) {
    struct Case {
        const char* name;
        mt::Vector point;
        bool clamp;
        float margin;
        float x, y;
        uint32_t flags;
    };
    // A margin of 0.1 leaves 5 percent on each side: the point behind slides down to 0.95 * 480 =
    // 456, and the one far along X stops at 0.05 * 640 = 32. The last two rows differ by the bit
    // 0x04, which appears with clamping (0x26) and not without (0x22).
    const Case kCases[] = {
        {"straight ahead", {0.0f, 0.0f, 10.0f, 1.0f}, false, 0.0f, kWidth / 2, kHeight / 2, 0u},
        {"straight behind", {0.0f, 0.0f, -10.0f, 1.0f}, true, 0.1f, kWidth / 2, 0.95f * kHeight, 0x15u},
        // The camera's X axis shows on the screen's left.
        {"far along X", {100.0f, 0.0f, 10.0f, 1.0f}, true, 0.1f, 0.05f * kWidth, kHeight / 2, 0x26u},
        {"far along X unclamped keeps its flags", {100.0f, 0.0f, 10.0f, 1.0f}, false, 0.0f, -1.0f, -1.0f, 0x22u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenPoint p;
        EXPECT_EQ(ProjectToScreen(p, c.point, ViewProjection(), kWidth, kHeight, c.clamp, c.margin), c.flags);
        // A negative x in the table means that the position is not checked, just the flags.
        if (c.x >= 0.0f) {
            EXPECT_NEAR(p.x, c.x, 1e-3f);
            EXPECT_NEAR(p.y, c.y, 1e-3f);
        }
    }
}

// A locked target's marker starts at twice its size and loses 0.1 per step, while a guided shot's
// marker grows from zero by the same amount. After step 3 they stand at 1.7 and 0.3, and both
// reach 1.0 at step 10.
TEST_F(PlayerCameraOverlayTest, CursorsShrinkGuidedMarksGrowAndLostTargetsFade) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys());
    ASSERT_NE(weapon, nullptr);
    AttackTargetRef locked = Target({0.0f, 0.0f, 10.0f, 1.0f});
    AttackTargetRef guided = Target({1.0f, 0.0f, 10.0f, 1.0f});
    LockonDisplay display;
    display.Bind(weapon);
    weapon->lockedTargets.push_back(AttackTargetWeak(locked));
    // The shot's own object is left empty; the marker needs just the target it is guided to.
    weapon->guidedShots.push_back({tpk::ut::WeakPtr<xgs::game::SceneObject>(), AttackTargetWeak(guided)});
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        display.Step();
        const std::vector<LockonMarker> markers = display.Markers();
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(markers[0].kind, 0) << "locked targets come first";
        EXPECT_NEAR(markers[0].scale, 2.0f - 0.1f * static_cast<float>(step), 1e-5f);
        EXPECT_NEAR(markers[1].scale, 0.1f * static_cast<float>(step), 1e-5f);
    }
    // Compared exactly on purpose: adding 0.1 ten times in float does not land on 1.0, so this
    // holds only if the scale is set to its end value.
    EXPECT_EQ(display.Markers()[0].scale, 1.0f) << "snapped exactly";
    EXPECT_EQ(display.Markers()[1].scale, 1.0f);
    display.Step();
    EXPECT_EQ(display.Markers()[0].scale, 1.0f) << "held while seen";

    // The target itself still exists through the local reference. It counts as lost because the
    // weapon no longer lists it, while the guided shot stays listed and keeps its marker.
    weapon->lockedTargets.clear();
    float last = 1.0f;
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        display.Step();
        const std::vector<LockonMarker> markers = display.Markers();
        ASSERT_EQ(markers.size(), 2u) << "a lost target keeps its marker for 10 steps";
        EXPECT_EQ(markers[0].state, LockonMarker::kVanishing);
        // The fade may pause but must not grow again, so each scale is compared with the one
        // before.
        EXPECT_LE(markers[0].scale, last);
        last = markers[0].scale;
    }
    // A wide tolerance: the last visible scale may lie anywhere from about 0 to 0.21.
    EXPECT_NEAR(last, 0.1f, 0.11f);
    display.Step();
    display.Step();
    // The marker that remains is the guided one.
    EXPECT_EQ(display.Markers().size(), 1u) << "then it is gone";

    display.Bind(nullptr);
    EXPECT_TRUE(display.Markers().empty()) << "another weapon clears the display";
}

TEST_F(PlayerCameraOverlayTest, TheConeOutlineIsSkippedWhenItsRectangleFacesAway) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys());
    ASSERT_NE(weapon, nullptr);
    struct Case {
        const char* name;
        float forward;
        size_t outlines;
    };
    const Case kCases[] = {{"along the view", 1.0f, 1u}, {"towards the camera", -1.0f, 0u}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LockonDisplay display;
        display.Bind(weapon);
        // Set by hand because the weapon is not updated here, and the display needs a lock-on step
        // to have run before it shows a cone.
        weapon->lockCandidate.stepRan = 1;
        // X axis and forward change sign together, which is a half turn about Y. Turning just one
        // of them would mirror the cone and change the winding that the facing test depends on.
        weapon->lockonCone.axisX = {c.forward, 0.0f, 0.0f, 0.0f};
        weapon->lockonCone.axisY = {0.0f, 1.0f, 0.0f, 0.0f};
        weapon->lockonCone.forward = {0.0f, 0.0f, c.forward, 0.0f};
        // The origin lies 5 units in front of the camera in both cases, so the direction alone
        // decides whether an outline is drawn.
        weapon->lockonCone.origin = {0.0f, 0.0f, 5.0f, 1.0f};
        weapon->lockonCone.maxAngleX = 0.2f;
        weapon->lockonCone.maxAngleY = 0.1f;
        display.Step();
        // Order matters: Step updates the display, Snapshot takes the state to draw, and Build
        // turns it into screen shapes.
        display.Snapshot();
        ScreenDrawList list;
        display.Build(list, ViewProjection(), kWidth, kHeight, {0.0f, 0.0f, 1.0f, 0.0f}, 32.0f, 32.0f);
        ASSERT_EQ(list.outlines.size(), c.outlines);
        if (c.outlines) {
            // Four corners, with the first repeated as the fifth point to close the line.
            ASSERT_EQ(list.outlines[0].size(), 5u);
            EXPECT_EQ(list.outlines[0][0].x, list.outlines[0][4].x) << "closed";
            EXPECT_LT(std::fabs(list.outlines[0][0].x - list.outlines[0][1].x), kWidth) << "on screen";
        }
    }
}

TEST(TargetCounterTest, SquaresRowByRowAndAtMost55) {
    struct Case {
        const char* name;
        int32_t counters[3];
        float time;
        size_t squares;
        float lastColor[4];
    };
    // The third counter's colour follows the time in quarter seconds: 0.25 is quarter 1, odd, so
    // yellow; 0.5 is quarter 2, even, so green. In the full case 30 + 20 + 10 = 60 squares are
    // asked for and the last 5 are dropped; the first two counters take 50, so square 55 still
    // belongs to the third.
    const Case kCases[] = {
        {"a few, the third yellow on odd quarter seconds", {2, 1, 1}, 0.25f, 4u, {1.0f, 1.0f, 0.0f, 1.0f}},
        {"green on even ones", {2, 1, 1}, 0.5f, 4u, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"more than 55 stop at 55", {30, 20, 10}, 0.0f, 55u, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"none", {0, 0, 0}, 0.0f, 0u, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TargetCounterMarker marker;
        marker.position = {0.0f, 0.0f, 10.0f, 1.0f};
        for (int k = 0; k < 3; ++k) marker.counters[k] = c.counters[k];
        ScreenDrawList list;
        marker.Build(list, ViewProjection(), kWidth, kHeight, c.time);
        ASSERT_EQ(list.squares.size(), c.squares);
        // With no squares there is no first or last element to read.
        if (c.squares == 0) continue;
        // The marker lies straight ahead, so the first square's corner falls on the screen centre
        // and the others are offset from it.
        EXPECT_FLOAT_EQ(list.squares[0].corner.x, kWidth / 2);
        EXPECT_FLOAT_EQ(list.squares[0].color[1], 0.0f) << "the first counter is red";
        const ScreenDrawList::Square& last = list.squares.back();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(last.color[k], c.lastColor[k]) << k;
        // Eleven to a line, ten pixels apart.
        const size_t n = c.squares - 1;
        // For 55 squares the last index is 54: column 54 % 11 = 10 and row 54 / 11 = 4, which puts
        // the corner at 420, 280. For 4 squares it is column 3 of the first row, at 350, 240.
        EXPECT_FLOAT_EQ(last.corner.x, kWidth / 2 + 10.0f * static_cast<float>(n % 11));
        EXPECT_FLOAT_EQ(last.corner.y, kHeight / 2 + 10.0f * static_cast<float>(n / 11));
    }
}

TEST_F(PlayerCameraOverlayTest, TheArcFollowsTheLastSetWithAPreview) {
    struct Case {
        const char* name;
        int32_t first, second;
        bool active;
        int32_t points;
        float startX;
    };
    // A preview of 1 or less gives no arc, and longer ones are capped at 240 points. The start x
    // names the winner: 0 is the first weapon, 5 the second. With 30 and 20 the second wins
    // although it is shorter; with 30 and 1 the first one's arc stays.
    const Case kCases[] = {
        {"a preview of 1 draws nothing", 1, 0, false, 0, 0.0f},
        {"500 is cut to 240", 500, 0, true, 240, 0.0f},
        {"the later set wins", 30, 20, true, 20, 5.0f},
        {"a later set without a preview leaves the earlier", 30, 1, true, 30, 0.0f},
    };
    // Counts up for each weapon and not for each case, so no two weapons of the test share a file
    // name.
    int file = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWeapon* a = PreviewWeapon(c.first, 0.0f, "arc" + std::to_string(file++) + ".tpo");
        TestWeapon* b = PreviewWeapon(c.second, 5.0f, "arc" + std::to_string(file++) + ".tpo");
        ASSERT_TRUE(a && b);
        // The order in this list is the order of the weapon sets, which decides which preview is
        // the later one.
        m_link.weapons = {a, b};
        CharacterGhostCamera* camera = MakeCamera();
        camera->OnFrame();
        const ArcState& arc = camera->GetArc();
        EXPECT_EQ(arc.active, c.active);
        // The count, start and points are checked just for an active arc.
        if (!c.active) continue;
        EXPECT_EQ(arc.count, c.points);
        EXPECT_FLOAT_EQ(arc.start.x, c.startX);
        std::vector<xgl::ren::LinePoint> points;
        arc.BuildPoints(points);
        ASSERT_EQ(points.size(), static_cast<size_t>(c.points));
        // The fourth colour component is alpha, so the line fades out at both ends.
        EXPECT_EQ(points.front().color[3], 0.0f);
        EXPECT_EQ(points.back().color[3], 0.0f);
        // The highlight is reduced by the point count before it is used as an index, so it stays
        // in range. Its red value of 5.0 is far above the usual 1.0.
        EXPECT_FLOAT_EQ(points[static_cast<size_t>(arc.highlight % arc.count)].color[0], 5.0f) << "the pulse";
    }
}

TEST_F(PlayerCameraOverlayTest, OnlyFreeOfferedSeatsOfTheSoldiersClassShowMarkers) {
    // Compared with each seat's mask: 0x1 shares a bit with a seat of 0x1 and none with one of
    // 0x2.
    m_owner->vehicleMask = 0x1;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    SeatVehicle::InitParam param;
    auto* vehicle = static_cast<SeatVehicle*>(
        m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"SeatVehicle"), param));
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetTeam(5, true);
    for (int i = 0; i < 4; ++i) {
        vehicle->seats[i].mask = 0x1;
        // The seat index is used as the x position, so a marker's position tells which seat it
        // belongs to. The vehicle stands at the identity, which keeps local and world positions
        // equal.
        vehicle->seats[i].rideLocator.SetRow(3, {static_cast<float>(i), 0.0f, 3.0f, 1.0f});
        vehicle->seats[i].rideRadius = 1.5f;
    }
    // Seats 1 to 3 each break one condition: the first is occupied, the second has a mask the
    // soldier lacks, the third is not offered. Seat 0 meets them all, so one marker is left, at x
    // 0.
    vehicle->seats[1].occupant = m_enemy;
    vehicle->seats[2].mask = 0x2;
    vehicle->seats[3].parameterFlags = VehicleSeat::kNotOffered;
    CharacterGhostCamera* camera = MakeCamera();
    camera->OnFrame();
    ASSERT_EQ(camera->GetSeatMarkers().markers.size(), 1u);
    EXPECT_EQ(camera->GetSeatMarkers().markers[0].position.x, 0.0f);
    EXPECT_EQ(camera->GetSeatMarkers().markers[0].radius, 1.5f);

    // The same camera is used again, so the marker found before must be removed by the next frame
    // and not just left out of a new list.
    m_link.riding = true;
    camera->OnFrame();
    EXPECT_TRUE(camera->GetSeatMarkers().markers.empty()) << "riding shows none";
}

TEST_F(PlayerCameraOverlayTest, TheScreenOverlayPutsTheCursorWhereTheTargetProjects) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys());
    ASSERT_NE(weapon, nullptr);
    m_link.weapons = {weapon};
    AttackTargetRef target = Target({2.0f, 1.0f, 10.0f, 1.0f});
    weapon->lockedTargets.push_back(AttackTargetWeak(target));
    CharacterGhostCamera* camera = MakeCamera();
    CameraStep(camera);  // binds display 0 and steps it
    // Together with the call above this makes 10 steps, which bring the cursor's scale from 2.0
    // down to 1.0. After a single step it would still be 1.9 * 32 = 60.8 wide.
    for (int i = 0; i < 9; ++i) CameraStep(camera);
    camera->OnFrame();
    mt::Matrix viewProjection;
    float width = 0.0f, height = 0.0f;
    // The expected point comes from the camera's own matrix and size, so the check covers where
    // the overlay draws and not how the camera builds its projection.
    ASSERT_TRUE(camera->ComputeViewProjection(viewProjection, width, height));
    ScreenPoint expected;
    // Makes sure the target is on screen without clamping; otherwise the cursor could sit at the
    // border and the comparison below would mean little.
    ASSERT_EQ(ProjectToScreen(expected, target->position, viewProjection, width, height, false, 0.0f) & ScreenFlag::Outside,
              0u);
    ScreenDrawList list;
    camera->BuildScreenOverlay(list, 32.0f, 32.0f);
    // One locked target and no guided shots give a single quad.
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_NEAR(list.quads[0].centre.x, expected.x, 1e-3f);
    EXPECT_NEAR(list.quads[0].centre.y, expected.y, 1e-3f);
    EXPECT_NEAR(list.quads[0].width, 32.0f, 1e-3f) << "shrunk to its size after 10 steps";
    EXPECT_EQ(list.quads[0].texture, ScreenDrawList::kCursor);
}

}  // namespace camera_overlay_test
