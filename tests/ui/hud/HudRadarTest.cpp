// The radar, the sight and the follower bars on the null GPU backend: the
// radar's offsets (the rim at 200 units, the height limit), its yaw when
// the soldier looks straight down or up, the lists it draws by game mode
// in their order and colours, a player without a slot drawn white, the
// pings' ageing (paused steps do not count, a ping without time left goes
// at once), a strip whose ends meet, the stencil clip that holds strips and
// the area outline but not blips, and the depth by HUD size and players;
// when a sight shows; the follower bars' order, lengths and colours, and
// none behind the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <numbers>
#include <string>

#include "game/objects/GameDataLink.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "tests/ui/hud/HudDrawRig.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "ui/hud/HudPlayer_CrossHair.h"
#include "ui/hud/HudPlayer_FollowerDurability.h"
#include "ui/hud/HudPlayer_Rader.h"

namespace hud_radar_test {

using Radar = HudPlayer_Rader;
using Followers = HudPlayer_FollowerDurability;
using tpk::mt::Matrix;
using tpk::mt::Vector;

using hudrig::kFullHd;
using hudrig::Players;
constexpr float kPi = std::numbers::pi_v<float>;

// Compares exactly, with no tolerance, so a colour matches only when the radar records the table's
// value unchanged. The tests below use this to tell from a drawn record which list or slot it
// stands for.
bool SameColour(const float (&a)[4], const float (&b)[4]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// Gives the radar what it needs before it is built: a 1920 x 1080 rig, an archive with its three
// textures under "APP:/", and a data link with the player count. Tests build the radar with
// MakeRadar, feed it with Step, draw with DrawFrame and then read the draw record. The follower
// bar test borrows the fixture for its render thread alone.
class HudRadarTest : public uiwindowrig::DrawRig {
protected:
    void SetUp() override {
        Begin(1920, 1080);
        datakit::DdsSpec spec;
        spec.width = spec.height = 16;
        // One plain 16 x 16 image serves as all three textures, since the tests ask only whether
        // they load and never look at pixels.
        const std::vector<uint8_t> dds = datakit::WriteDds(spec);
        EXPECT_TRUE(m_dir.Write("EFFECT/HUD.RAB", datakit::WriteModelArchive({{Radar::kBlipTexture, u"Texture", dds},
                                                                              {Radar::kPointTexture, u"Texture", dds},
                                                                              {Radar::kAreaTexture, u"Texture", dds}})));
        // The converter must be mounted before MakeRadar runs, because the radar's texture paths
        // resolve to the temporary folder only through it. Backslashes are turned into slashes so
        // that either spelling finds the file.
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        SetGameDataLink(&m_players);
    }
    // The radar is released here by hand: as a member it would otherwise live until the fixture
    // itself is destroyed, after the data link, the rig and the path converter are gone. Clearing
    // the link keeps the global pointer from outliving m_players.
    void TearDown() override {
        m_radar.reset();
        SetGameDataLink(nullptr);
        Stop();
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // A second call builds the new radar before the old one is released, and references from the
    // earlier call then dangle. The trace capture ends with this function, so it covers the
    // constructor alone and not later steps or draws.
    Radar& MakeRadar() {
        testsupport::TraceCapture quiet;  // no frame file in this folder
        Radar::InitParam param;
        m_radar = std::make_unique<Radar>(param);
        return *m_radar;
    }
    // Draws what the last Step took in. The draw record covers this frame only, so tests read it
    // before they draw again.
    void DrawFrame(Radar& radar) {
        OnRenderThread([&](xgl::gs::Context& context) { radar.DrawOn(context, kFullHd); });
    }
    // The remaining fields keep their defaults, which the tests lean on: the radar switched on,
    // and the soldier at the origin facing +z.
    static Radar::Reading Alive() {
        Radar::Reading reading;
        reading.alive = true;
        return reading;
    }
    // The kind goes into `active`: the tests use 0 for a strip between the points a and b, and 1
    // for a single point. The duration counts steps, not seconds.
    static HudPingInfo Ping(int32_t kind, int32_t duration, Vector a = {0.0f, 0.0f, 10.0f, 1.0f},
                            Vector b = {0.0f, 0.0f, 10.0f, 1.0f}) {
        HudPingInfo ping;
        ping.active = static_cast<uint8_t>(kind);
        ping.position = a;
        ping.vector = b;
        ping.size = 50.0f;
        ping.duration = duration;
        return ping;
    }

    testsupport::TempDir m_dir;
    Players m_players;
    std::unique_ptr<Radar> m_radar;
};

// Plan distance and height are scaled separately. 200 units make 80 on the radar, a scale of 0.4:
// 199 aside gives 79.6, while 500 ahead is cut to the rim at 80, or gives the full 200 when the
// clamp is off. Height has limits of its own: 300 above would be 120 but stops at 80, and 100
// below would be 40 but gives 36.
TEST(HudRadarOffset, ClampsAtTheRimAndLimitsTheHeight) {
    struct Case {
        const char* name;
        Vector point;
        bool clamp;
        float distance, h;
        bool outOfRange;
    };
    // Standing off the origin makes the cases fail if the soldier's position is not subtracted:
    // the point at z = 480 is 500 ahead of z = -20.
    const Vector soldier{10.0f, 5.0f, -20.0f, 1.0f};
    const Case kCases[] = {
        {"500 ahead: on the rim", {10.0f, 5.0f, 480.0f, 1.0f}, true, 80.0f, 0.0f, true},
        {"199 aside: in range", {209.0f, 5.0f, -20.0f, 1.0f}, true, 79.6f, 0.0f, false},
        {"500 without the clamp", {10.0f, 5.0f, 480.0f, 1.0f}, false, 200.0f, 0.0f, false},
        {"300 above: 80 up the screen", {10.0f, 305.0f, -20.0f, 1.0f}, true, 0.0f, -80.0f, false},
        {"100 below: 36 down", {10.0f, -95.0f, -20.0f, 1.0f}, true, 0.0f, 36.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Radar::Offset o = Radar::RadarOffset(c.point, soldier, c.clamp);
        // Only the length is compared here, so the table says nothing about direction; the check
        // after the loop settles the sign.
        EXPECT_NEAR(std::sqrt(o.x * o.x + o.y * o.y), c.distance, 1e-3f);
        EXPECT_NEAR(o.h, c.h, 1e-4f);
        EXPECT_EQ(o.outOfRange, c.outOfRange);
    }
    // The offset points from the object to the soldier.
    const Radar::Offset ahead = Radar::RadarOffset({10.0f, 5.0f, 30.0f, 1.0f}, soldier, true);
    EXPECT_FLOAT_EQ(ahead.x, 0.0f);
    // From z = -20 to z = 30 is 50 ahead, times 0.4 is 20, and it is negative because the offset
    // runs back to the soldier.
    EXPECT_FLOAT_EQ(ahead.y, -20.0f);
}

// The yaw is 0 at +z and pi/2 at +x, taken from the x and z parts of an axis. Looking straight
// down or up leaves the forward axis with no such parts, so the up axis stands in, reversed when
// looking up: up = +x then gives -pi/2. The straight down case expects +pi; -pi is the same
// direction but would fail.
TEST(HudRadarOffset, TheYawFollowsTheUpAxisPastThePitchLimit) {
    struct Case {
        const char* name;
        Vector forward, up;
        float yaw;
    };
    const float s = std::sqrt(0.5f);
    const Case kCases[] = {
        {"level, to +x", {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, kPi / 2.0f},
        {"straight down: the up axis", {0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, kPi},
        {"straight up: the reversed up axis", {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, -kPi / 2.0f},
        {"45 degrees down: still the forward axis", {0.0f, -s, s, 0.0f}, {0.0f, s, s, 0.0f}, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Radar::RadarYaw(c.forward, c.up), c.yaw, 1e-5f);
    }
}

// The record is read back as a list order by matching blip colours against kListColours. This
// works only while those colours differ from one another, because a colour shared by two lists
// would enter both.
TEST_F(HudRadarTest, TheListsGoInTheirOrderAndColoursAndVersusShowsHostilesAndVehiclesOnly) {
    Radar& radar = MakeRadar();
    EXPECT_TRUE(radar.HasTextures());
    struct Case {
        int32_t modeKind;
        std::vector<int32_t> lists;  // in drawn order
        bool icons;
    };
    const Case kCases[] = {{0, {Radar::kCivilians, Radar::kItems, Radar::kFriends, Radar::kHostiles, Radar::kVehicles}, true},
                           {Radar::kVersusModeKind, {Radar::kHostiles, Radar::kVehicles}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.modeKind);
        Radar::Reading reading = Alive();
        reading.modeKind = c.modeKind;
        // Two points per shown list make a run of equal colours, so the check below sees whether a
        // list's blips are drawn together.
        for (int32_t list = 0; list < Radar::kListCount; ++list)
            if (Radar::ListShown(list, c.modeKind))
                reading.lists[list] = {{0.0f, 0.0f, 20.0f, 1.0f}, {30.0f, 0.0f, 0.0f, 1.0f}};
        // The icon has slot 1 and class 2: the slot picks its colour and the class its texture
        // cell, as checked below.
        if (Radar::ListShown(Radar::kPlayerIcons, c.modeKind)) reading.icons.push_back({{5.0f, 0.0f, 5.0f, 1.0f}, 1, 2});
        radar.Step(reading, false);
        DrawFrame(radar);
        std::vector<int32_t> drawn;
        int icons = 0;
        for (const Radar::Drawn& d : radar.GetDrawRecord()) {
            if (d.kind == Radar::Drawn::kIcon) {
                ++icons;
                EXPECT_TRUE(SameColour(d.colour, Radar::kSlotColours[1]));
                EXPECT_EQ(d.cell, 2);
            }
            if (d.kind != Radar::Drawn::kBlip) continue;
            EXPECT_FALSE(d.stencilEqual) << "blips are not clipped";
            for (int32_t list = 0; list < Radar::kListCount; ++list)
                if (SameColour(d.colour, Radar::kListColours[list])) {
                    // A run of blips from one list counts once. A list that was drawn in two
                    // separate runs would appear twice and fail the comparison with the expected
                    // order.
                    if (drawn.empty() || drawn.back() != list) drawn.push_back(list);
                }
        }
        EXPECT_EQ(drawn, c.lists);
        EXPECT_EQ(icons, c.icons ? 1 : 0);
    }
}

TEST_F(HudRadarTest, BlipsTurnWithTheSoldierAndPointAwayFromTheCentre) {
    Radar& radar = MakeRadar();
    Radar::Reading reading = Alive();
    // One hostile lies beyond the 200 unit range and one within it, at 50 x 0.4 = 20 from the
    // centre.
    reading.lists[Radar::kHostiles] = {{0.0f, 0.0f, 500.0f, 1.0f}, {0.0f, 0.0f, 50.0f, 1.0f}};
    radar.Step(reading, false);
    DrawFrame(radar);
    // The clip circle is recorded even though this frame has no strip or outline to hold inside
    // it.
    ASSERT_EQ(radar.GetDrawRecord().size(), 3u) << "two blips and the clip circle (no area read)";
    const Radar::Drawn& far = radar.GetDrawRecord()[0];
    EXPECT_TRUE(far.outOfRange);
    EXPECT_NEAR(far.x, Radar::kCentreX, 1e-3f);
    EXPECT_NEAR(far.y, Radar::kCentreY - 80.0f, 1e-3f) << "ahead is up the radar, on the rim";
    EXPECT_NEAR(far.angle, 0.0f, 1e-5f) << "its -y edge faces outward, up the radar";
    EXPECT_FALSE(radar.GetDrawRecord()[1].outOfRange);
    EXPECT_NEAR(radar.GetDrawRecord()[1].y, Radar::kCentreY - 20.0f, 1e-3f);

    // The soldier turned to +x: what lies ahead of him at +x shows up the radar.
    reading.forward = {1.0f, 0.0f, 0.0f, 0.0f};
    // With the soldier still facing +z this point would sit 20 to the side of the centre; his yaw
    // of pi/2 brings it to 20 above.
    reading.lists[Radar::kHostiles] = {{50.0f, 0.0f, 0.0f, 1.0f}};
    radar.Step(reading, false);
    DrawFrame(radar);
    ASSERT_FALSE(radar.GetDrawRecord().empty());
    EXPECT_NEAR(radar.GetDrawRecord()[0].x, Radar::kCentreX, 1e-3f);
    EXPECT_NEAR(radar.GetDrawRecord()[0].y, Radar::kCentreY - 20.0f, 1e-3f);
}

TEST_F(HudRadarTest, APlayerWithoutASlotIsDrawnWhite) {
    Radar& radar = MakeRadar();
    Radar::Reading reading = Alive();
    // The slots test both edges of the range: -1 lies below it, 4 just past it, and 3 is the last
    // one with a colour of its own. Class 7 in the first icon has no cell.
    reading.icons = {{{5.0f, 0.0f, 5.0f, 1.0f}, -1, 7}, {{5.0f, 0.0f, 5.0f, 1.0f}, 4, 0}, {{5.0f, 0.0f, 5.0f, 1.0f}, 3, 3}};
    radar.Step(reading, false);
    DrawFrame(radar);
    // These pointers lead into the radar's own record, so no other frame may be drawn until the
    // checks are done.
    std::vector<const Radar::Drawn*> icons;
    for (const Radar::Drawn& d : radar.GetDrawRecord())
        if (d.kind == Radar::Drawn::kIcon) icons.push_back(&d);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_TRUE(SameColour(icons[0]->colour, Radar::kUnknownSlotColour));
    EXPECT_EQ(icons[0]->cell, 0) << "an unknown class takes cell 0";
    EXPECT_TRUE(SameColour(icons[1]->colour, Radar::kUnknownSlotColour));
    EXPECT_TRUE(SameColour(icons[2]->colour, Radar::kSlotColours[3]));
    EXPECT_EQ(icons[2]->cell, 3);
}

// The ping of 3 goes 3, 2 on the first step, stays at 2 through two paused steps and one without a
// soldier, then goes to 1 and is removed on reaching 0.
TEST_F(HudRadarTest, PingsAgeByUnpausedStepsAndGoAtZero) {
    Radar& radar = MakeRadar();
    HudPingInfo three = Ping(1, 3);
    HudPingInfo spent = Ping(1, 0);
    EXPECT_TRUE(radar.OnMessage(Radar::kPingMessage, &three));
    EXPECT_TRUE(radar.OnMessage(Radar::kPingMessage, &spent));
    // A refused message must also leave the list alone: the count below is still 2.
    EXPECT_FALSE(radar.OnMessage(0x80000019, &three)) << "other messages are not the radar's";
    ASSERT_EQ(radar.GetPings().size(), 2u);
    const Radar::Reading alive = Alive();
    radar.Step(alive, false);
    ASSERT_EQ(radar.GetPings().size(), 1u) << "a ping without time left goes at once";
    EXPECT_EQ(radar.GetPings()[0].duration, 2);
    radar.Step(alive, true);
    radar.Step(alive, true);
    EXPECT_EQ(radar.GetPings()[0].duration, 2) << "paused steps do not count";
    radar.Step(Radar::Reading{}, false);
    EXPECT_EQ(radar.GetPings()[0].duration, 2) << "nor steps without the soldier";
    radar.Step(alive, false);
    EXPECT_EQ(radar.GetPings().size(), 1u);
    radar.Step(alive, false);
    EXPECT_TRUE(radar.GetPings().empty()) << "gone after its third counted step";
}

TEST_F(HudRadarTest, AStripWhoseEndsMeetHasOpposedCapsAndIsClippedToTheCircle) {
    Radar& radar = MakeRadar();
    // Both ends are the same point, so the strip has no direction of its own. It still makes three
    // records: two caps at plus and minus pi/2, and a middle part of length 0.
    HudPingInfo strip = Ping(0, 10, {30.0f, 0.0f, 40.0f, 1.0f}, {30.0f, 0.0f, 40.0f, 1.0f});
    HudPingInfo point = Ping(1, 10);
    radar.OnMessage(Radar::kPingMessage, &strip);
    radar.OnMessage(Radar::kPingMessage, &point);
    Radar::Reading reading = Alive();
    reading.hasArea = true;
    // The area reaches 500 to either side, well past the radar's 200 units, so its outline needs
    // the clip circle.
    reading.areaMin = {-500.0f, -1000.0f, -500.0f, 1.0f};
    reading.areaMax = {500.0f, 500.0f, 500.0f, 1.0f};
    radar.Step(reading, false);
    DrawFrame(radar);
    std::vector<Radar::Drawn> strips;
    int clips = 0, points = 0, outlines = 0;
    // The record keeps the draw order. The circle has to be in the stencil before anything
    // compares against it, while points are drawn earlier and stay unclipped.
    bool clipSeen = false;
    for (const Radar::Drawn& d : radar.GetDrawRecord()) {
        if (d.kind == Radar::Drawn::kClip) {
            ++clips;
            clipSeen = true;
        }
        if (d.kind == Radar::Drawn::kStrip) {
            strips.push_back(d);
            EXPECT_TRUE(clipSeen) << "strips come after the clip circle";
        }
        if (d.kind == Radar::Drawn::kPoint) {
            ++points;
            EXPECT_FALSE(clipSeen) << "points come before the circle";
            EXPECT_FALSE(d.stencilEqual);
        }
        if (d.kind == Radar::Drawn::kOutline) {
            ++outlines;
            EXPECT_TRUE(d.stencilEqual);
        }
    }
    EXPECT_EQ(clips, 1);
    EXPECT_EQ(points, 1);
    EXPECT_EQ(outlines, 1);
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_FLOAT_EQ(strips[0].angle, kPi / 2.0f);
    EXPECT_FLOAT_EQ(strips[1].angle, -kPi / 2.0f);
    EXPECT_FLOAT_EQ(strips[2].length, 0.0f);
    for (const Radar::Drawn& d : strips) EXPECT_TRUE(d.stencilEqual);
    // The reference has to fit an 8-bit stencil and must not be 0, since a buffer cleared to 0
    // would then match everywhere.
    EXPECT_GE(radar.GetStencilReference(), 1u);
    EXPECT_LE(radar.GetStencilReference(), 255u);
    // Ends that differ only in height: angle 0.
    EXPECT_FLOAT_EQ(Radar::StripAngle({1.0f, 5.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 2.0f, 1.0f}), 0.0f);
}

TEST_F(HudRadarTest, TheDepthFollowsTheHudSizeAndThePlayerCountAndTheSwitchHidesIt) {
    struct Case {
        int32_t players, uiSize;
        float depth;
    };
    const Case kCases[] = {{1, 0, -600.0f}, {1, 1, -600.0f * 1.333f}, {2, 2, -1200.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.depth);
        // The count is set before the radar is built, so the case holds whether it is read at
        // construction or while drawing.
        m_players.count = c.players;
        Radar& radar = MakeRadar();
        Radar::Reading reading = Alive();
        reading.uiSize = c.uiSize;
        radar.Step(reading, false);
        DrawFrame(radar);
        EXPECT_FLOAT_EQ(radar.GetDrawnDepth(), c.depth);
        EXPECT_FALSE(radar.GetDrawRecord().empty());
    }
    Radar::Reading off = Alive();
    off.radarOn = false;
    // m_radar is still the last case's radar, whose record was just shown not to be empty. An
    // empty record here therefore means that the switch dropped it.
    m_radar->Step(off, false);
    DrawFrame(*m_radar);
    EXPECT_TRUE(m_radar->GetDrawRecord().empty()) << "the player's radar switch is off";
}

// The sight needs the held weapon, slot 0 ready, and neither riding nor a camera override. Class 3
// is excused from the readiness rule alone.
TEST(HudCrossHair, ShowsOnlyForTheHeldReadyWeaponOnFoot) {
    using Sight = HudPlayer_CrossHair;
    struct Case {
        const char* name;
        bool current, firstReady;
        int32_t soldierClass;
        bool riding, overridden, shows;
    };
    const Case kCases[] = {
        {"held and ready", true, true, 0, false, false, true},
        {"another weapon of the slot is held", false, true, 0, false, false, false},
        {"slot 0 reloads", true, false, 0, false, false, false},
        {"slot 0 reloads, class 3 keeps it", true, false, 3, false, false, true},
        {"riding", true, true, 0, true, false, false},
        {"camera override", true, true, 0, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sight::Reading r;
        r.alive = true;
        r.current = c.current;
        r.firstReady = c.firstReady;
        r.soldierClass = c.soldierClass;
        r.riding = c.riding;
        r.overridden = c.overridden;
        EXPECT_EQ(Sight::Shows(r), c.shows);
    }
    EXPECT_FALSE(Sight::Shows(Sight::Reading{})) << "no soldier";
}

struct Node {
    std::list<Node*> followers;
};

// Not a plain breadth-first walk: the leader's own followers come first, then all that is below a,
// level by level, and only then what is below b. That is why a11 stands before b1. The leader is
// not listed, even though a1 leads back to him.
TEST(HudFollowerOrder, GoesLevelByLevelBelowEachMember) {
    Node a, b, a1, a2, b1, a11;
    Node leader;
    leader.followers = {&a, &b};
    a.followers = {&a1, &a2};
    b.followers = {&b1};
    a1.followers = {&a11, &leader};  // a loop back to the top is left out
    std::vector<Node*> order;
    Followers::Order(&leader, [](Node* n) -> const std::list<Node*>& { return n->followers; }, order);
    const std::vector<Node*> expected = {&a, &b, &a1, &a2, &a11, &b1};
    EXPECT_EQ(order, expected);
}

// A bar is 60 long at full armour, and its colour goes by the quarter reached. 0.24 gives 14.4 in
// quarter 0, 0.6 gives quarter 2, and 1.0 stays in quarter 3 although 1.0 x 4 is 4. The record
// keeps the members' order, so drawn[2] is the fourth member, after the third is left out.
TEST_F(HudRadarTest, FollowerBarsShowTheirArmourAndNoneBehindTheCamera) {
    Followers::InitParam param;
    Followers bars(param);
    Followers::Reading reading;
    reading.alive = true;
    reading.shown = true;
    // The camera at the origin looking down -z.
    reading.members = {{{0.0f, 0.0f, -10.0f, 1.0f}, 1.0f},
                       {{2.0f, 0.0f, -10.0f, 1.0f}, 0.24f},
                       {{0.0f, 0.0f, 10.0f, 1.0f}, 0.5f},
                       {{0.0f, 0.0f, -10.0f, 1.0f}, 0.6f}};
    Matrix projection;
    // The view is the identity, so a member on the z axis lands at the screen centre, 960 by 540.
    // Behind the camera the perspective divisor turns negative and would mirror a point back onto
    // the screen, so such a member has to be dropped before the division.
    Matrix::PerspectiveFov(projection, 0.8f, 16.0f / 9.0f, 0.1f, 1000.0f);
    bars.Step(reading);
    OnRenderThread([&](xgl::gs::Context& context) {
        bars.DrawOn(context, kFullHd, tpk::mt::kIdentityMatrix, projection);
    });
    const std::vector<Followers::Drawn>& drawn = bars.GetDrawRecord();
    ASSERT_EQ(drawn.size(), 3u) << "the one behind the camera gets none";
    EXPECT_FLOAT_EQ(drawn[0].length, 60.0f);
    EXPECT_EQ(drawn[0].quarter, 3);
    EXPECT_TRUE(SameColour(Followers::BarColour(1.0f), Followers::kQuarterColours[3]));
    EXPECT_NEAR(drawn[0].x, 960.0f, 1e-2f);
    EXPECT_NEAR(drawn[0].y, 540.0f, 1e-2f);
    EXPECT_NEAR(drawn[1].length, 14.4f, 1e-4f);
    EXPECT_EQ(drawn[1].quarter, 0);
    EXPECT_GT(drawn[1].x, drawn[0].x);
    EXPECT_EQ(drawn[2].quarter, 2);

    reading.shown = false;  // "soldier_config"[0] is 0
    bars.Step(reading);
    OnRenderThread([&](xgl::gs::Context& context) {
        bars.DrawOn(context, kFullHd, tpk::mt::kIdentityMatrix, projection);
    });
    EXPECT_TRUE(bars.GetDrawRecord().empty());
}

}  // namespace hud_radar_test
