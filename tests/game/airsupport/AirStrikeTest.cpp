// The air strikes made by class name from parameter files: the bombing
// plane's release distance and HUD line, its fly-over cue and its bombs
// aimed at the target's height; the scripted air strike's plane, pattern,
// level message and failure; the artillery strike kept alive by its shells;
// the shared seed conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "game/airsupport/BombingPlane.h"
#include "game/airsupport/DemoAirStrike.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/bullets/CarrierRig.h"
#include "tests/support/TestSupport.h"

namespace air_strike_test {

using bullettest::ChildNode;
using bullettest::P;
using bullettest::ParamNode;
using bullettest::Translation;
using datakit::TpoNode;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgs::game::SceneObject;

// A camera that keeps the HUD pings it is sent.
class PingCamera : public xgs::game::SceneCamera {
public:
    explicit PingCamera(InitParamBase& param) : SceneCamera(param) {}
    bool OnMessage(uint32_t code, void* data) override {
        // The record is copied, so a ping can still be checked after the message call that brought
        // it has returned.
        if (code == GameObjectMessage::HudPing) pings.push_back(*static_cast<HudPingInfo*>(data));
        return false;
    }
    std::vector<HudPingInfo> pings;
};

// Counts the surround cues started by name.
class CueRecorder : public xgl::anm::SoundPresetPlayer {
public:
    // Plain preset sounds are dropped, so the count in the fly-over test sees surround cues alone.
    void PlayPresetSe(const char16_t*, const Vector&) override {}
    xgl::anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const Vector&) override {
        // Copies the name into a string of its own; the caller gets back an empty handle, as
        // nothing is really played.
        cues.emplace_back(name);
        return {};
    }
    std::vector<std::u16string> cues;
};

// A child that only records where it was launched and how fast.
class ProbeBullet : public SceneObject {
public:
    using InitParam = BulletBase::InitParam;
    explicit ProbeBullet(InitParam& param) : SceneObject(param) {
        // The world matrix at construction holds the launch point in row 3 and the launch
        // direction in row 2, which is what Landing reads. It is taken here because the tests hold
        // no pointer to a probe.
        launches.push_back(GetWorld());
        speeds.push_back(param.m_speed);
    }
    // Shared by every probe and so not tied to a fixture's lifetime: SetUp empties both lists, and
    // a test that runs several cases clears the launches again between them.
    static inline std::vector<Matrix> launches;
    static inline std::vector<float> speeds;
};

// Gives each test a scene that reads its parameter files from a temporary directory, with one
// camera collecting HUD pings and one player collecting cues. A test writes a strike file, makes
// the object by file name, steps the scene with Frames and then looks at the recorded pings, cues
// and launches.
class AirStrikeTest : public bullettest::CarrierScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // Puts the temporary directory behind app:/. The tests ask for names such as
        // app:/Plane.tpo while the files are written in capitals, as PLANE.TPO, so a new file
        // should follow the same pattern.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        m_scene->SetFileCache(&m_cache);
        // The emitters create their bombs by class name, so the name registered here has to match
        // the one given to ChildNode.
        m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<ProbeBullet>>(u"ProbeBullet"));
        ProbeBullet::launches.clear();
        ProbeBullet::speeds.clear();
        WriteClass("PLANE.TPO", u"BombingPlane");
        // A file that loads properly but yields an object that is not a BombingPlane, for the test
        // of the failing strike.
        WriteClass("NOPLANE.TPO", u"DemoIndirectFire");
        // Kept so that TearDown can put it back: m_cues is a member of the fixture, and the global
        // player pointer would dangle once the fixture is destroyed.
        m_previousPlayer = xgl::anm::GetSoundPresetPlayer();
        xgl::anm::SetSoundPresetPlayer(&m_cues);
        m_scene->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase view;
        view.viewIndex = 0;
        view.world = Translation(P(0, 1, -8));
        view.cell = m_scene->GetCell();
        m_camera = new PingCamera(view);
        m_scene->RegisterView(view.self);
        Frames(1);
    }
    void TearDown() override {
        Stop();
        xgl::anm::SetSoundPresetPlayer(m_previousPlayer);
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // Writes the smallest usable parameter file, one that names the class and nothing else. A
    // failed ASSERT_TRUE leaves this helper but not its caller, so the test is marked as failed
    // and still runs on.
    void WriteClass(const std::string& file, const char16_t* cls) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(cls));
        ASSERT_TRUE(m_dir.Write(file, writer.Write(datakit::Endian::Little)));
    }
    BombingPlane* MakePlane(const Vector& at) {
        Matrix world = Translation(at);
        GameObjectBase::InitParam record;
        // The cast gives null both when nothing was made and when the object is of another class,
        // so callers assert the result before using it.
        return dynamic_cast<BombingPlane*>(m_scene->CreateSceneObjectFromParameters(&world, u"app:/Plane.tpo", record));
    }
    // A strike file: the plane of `planeFile`, 8 probes 2 steps apart.
    void WriteStrike(const std::string& file, const char16_t* planeFile, float height = 60.0f, float spread = 5.0f) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DemoAirStrike"));
        writer.Add(u"bombing_plane_object", TpoNode::String(planeFile));
        writer.Add(u"bombing_plane_speed", TpoNode::Float(20.0f));
        writer.Add(u"bombing_plane_target_adjust", TpoNode::Float(1.0f));
        writer.Add(u"bombing_plane_target_distance", TpoNode::Float(30.0f));
        writer.Add(u"bombing_plane_height", TpoNode::Float(height));
        writer.Add(u"bombing_plane_spread", TpoNode::Float(spread));
        writer.Add(u"bombing_plane_damage", TpoNode::Float(2000.0f));
        writer.Add(u"bombing_plane_param", ChildNode(8, 2, u"ProbeBullet", 3.0f));
        ASSERT_TRUE(m_dir.Write(file, writer.Write(datakit::Endian::Little)));
    }
    SceneObject* Make(const char16_t* file, const Vector& at, float yaw = 0.0f) {
        // Builds a turn about the vertical axis with the position in row 3. Row 2 is the heading:
        // a yaw of 0 gives (0, 0, 1), so such a strike flies towards +z and its plane starts on
        // the -z side of the target.
        Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(0, {std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f});
        world.SetRow(2, {std::sin(yaw), 0.0f, std::cos(yaw), 0.0f});
        world.SetRow(3, {at.x, at.y, at.z, 1.0f});
        SceneObject::InitParamBase record;
        return m_scene->CreateSceneObjectFromParameters(&world, file, record);
    }
    static bool Gone(const tpk::ut::WeakPtr<SceneObject>& handle) {
        // An object marked for removal counts as gone even while a reference still keeps it in
        // memory. Waiting for the weak handle to expire would not do for a test that holds such a
        // reference itself.
        const auto locked = handle.Lock();
        return !locked || locked->IsRemoving();
    }
    // Where a probe launched by `launch` reaches the height y.
    static Vector Landing(const Matrix& launch, float y) {
        // Follows the launch direction in a straight line, without gravity. The length of the
        // direction cancels out, but its y must not be 0. From height 30 with direction (0, -25,
        // 10), the height 5 is reached at t = (5 - 30) / -25 = 1, which is 10 further along z.
        const Vector from = launch.GetRow(3);
        const Vector d = launch.GetRow(2);
        const float t = (y - from.y) / d.y;
        return {from.x + d.x * t, y, from.z + d.z * t, 1.0f};
    }

    testsupport::TempDir m_dir;
    tpk::fs::FileBufferCacheBase m_cache;
    CueRecorder m_cues;
    xgl::anm::SoundPresetPlayer* m_previousPlayer = nullptr;
    // Used to read the pings; the fixture does not delete it.
    PingCamera* m_camera = nullptr;
};

TEST(BombingPlaneRuleTest, ReleaseDistanceAndStrikeLineFollowTheStick) {
    struct Case {
        int32_t count, interval;
        float speed, adjust, offset, release, line;
    };
    // The release distance is offset + (count - 1) x interval x speed x adjust: 40 + 7 x 5 x 2 x 1
    // = 110, and 40 + 7 x 2 x 4 x 0.75 = 82. The line uses interval + 1 and leaves out adjust: 7 x
    // 6 x 2 = 84 and 7 x 3 x 4 = 84. With a count of 0 the distance stays at the offset, 12,
    // instead of dropping below it, and the line is 0.
    const Case kCases[] = {
        {1, 5, 2.0f, 1.0f, 40.0f, 40.0f, 0.0f},
        {8, 5, 2.0f, 1.0f, 40.0f, 110.0f, 84.0f},
        {8, 2, 4.0f, 0.75f, 40.0f, 82.0f, 84.0f},
        {0, 5, 2.0f, 1.0f, 12.0f, 12.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        EXPECT_FLOAT_EQ(BombingPlane::ReleaseDistance(c.count, c.interval, c.speed, c.adjust, c.offset), c.release);
        EXPECT_FLOAT_EQ(BombingPlane::StrikeLineLength(c.count, c.interval, c.speed), c.line);
    }
}

TEST(AirStrikeSeedTest, TheProductOrINT32_MINForWhatNoIntHolds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector at;
        int32_t seed;
    };
    // The seed comes from x x y x z: 10 x 2 x 3 = 60, and 2.5 becomes 2, not 3. 1300 cubed is
    // 2197000000, above the largest int32 of 2147483647, while 1024 cubed is 2^30 and fits
    // exactly. INT32_MIN on its own does not tell an unrepresentable product from a true -2^31,
    // since both give the same seed.
    const Case kCases[] = {
        {{10.0f, 2.0f, 3.0f, 1.0f}, 60},
        {{-10.0f, 2.0f, 3.5f, 1.0f}, -70},
        {{2.5f, 1.0f, 1.0f, 1.0f}, 2},
        {{1300.0f, 1300.0f, 1300.0f, 1.0f}, INT32_MIN},
        {{-1300.0f, 1300.0f, 1300.0f, 1.0f}, INT32_MIN},
        {{nan, 1.0f, 1.0f, 1.0f}, INT32_MIN},
        {{std::numeric_limits<float>::infinity(), 1.0f, 1.0f, 1.0f}, INT32_MIN},
        // 2^31 itself does not fit; -2^31 does.
        {{2147483648.0f, 1.0f, 1.0f, 1.0f}, INT32_MIN},
        {{-2147483648.0f, 1.0f, 1.0f, 1.0f}, INT32_MIN},
        {{1024.0f, 1024.0f, 1024.0f, 1.0f}, 1073741824},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(AirStrikeSeed(c.at), c.seed);
    }
}

TEST_F(AirStrikeTest, ThePlaneReleasesAtItsDistanceAndMarksTheStrikeLine) {
    struct Case {
        int32_t count, interval;
        float release, line;
    };
    for (const Case& c : {Case{1, 5, 40.0f, 0.0f}, Case{8, 5, 110.0f, 84.0f}}) {
        SCOPED_TRACE(c.count);
        // The second case would otherwise find the first one's ping still in the list and fail the
        // count of one.
        m_camera->pings.clear();
        BombingPlane* plane = MakePlane(P(0.0f, 50.0f, -500.0f));
        ASSERT_NE(plane, nullptr);
        const ParamNode node(ChildNode(c.count, c.interval, u"ProbeBullet"));
        // After the spread of 3 come the speed 2, the adjust 1 and the offset 40, the same values
        // that ReleaseDistance works from. The plane starts at z = -500 and the target is at 0, so
        // minus its z is the distance still ahead.
        plane->StartBombingRun(P(0.0f, 0.0f, 0.0f), {}, 10.0f, 3.0f, 2.0f, 1.0f, 40.0f, node.Get(), 7);
        EXPECT_FLOAT_EQ(plane->GetReleaseDistance(), c.release);
        ASSERT_EQ(m_camera->pings.size(), 1u);
        const HudPingInfo& ping = m_camera->pings[0];
        EXPECT_EQ(ping.active, 0);
        // From the first bomb's aim point along the flight.
        EXPECT_NEAR(ping.position.z, -(c.release - 40.0f), 1e-3f);
        // With 8 bombs the line starts at -(110 - 40) = -70 and ends at -70 + 84 = 14, beyond the
        // target. With one bomb both ends lie on the target at 0.
        EXPECT_NEAR(ping.vector.z - ping.position.z, c.line, 1e-3f);
        EXPECT_FLOAT_EQ(ping.position.x, 0.0f);
        EXPECT_FLOAT_EQ(ping.vector.x, 0.0f);
        EXPECT_FLOAT_EQ(ping.size, 30.0f) << "spread 3 + blast 0 is below the floor";
        EXPECT_EQ(ping.duration, 300);
        EXPECT_FLOAT_EQ(ping.colour.x, 1.0f);
        EXPECT_FLOAT_EQ(ping.colour.w, 0.5f);
        // The plane flies at 2 a step until the target is within the distance.
        int32_t steps = 0;
        // The cap merely stops a plane that never switches: at 2 a step, the way from 500 down to
        // 110 or 40 takes about 195 or 230 steps.
        while (plane->Running() && steps < 400) {
            Frames(1);
            ++steps;
        }
        ASSERT_TRUE(plane->Bombing() || plane->Leaving());
        // The state decides before the step's move: the switch came with
        // the target less than the distance ahead, one move of 2 later.
        const float ahead = -plane->GetPosition().z;
        // For a release distance of 110 the plane passes 110, which is not yet less, switches at
        // 108 and then moves to 106. That is the lower bound exactly, and it lies below the upper
        // bound of 108.
        EXPECT_LT(ahead, c.release - 2.0f + 1e-3f);
        EXPECT_GE(ahead, c.release - 4.0f);
        // Takes this plane out of the scene before the next case makes its own.
        plane->Remove();
        Frames(1);
    }
}

// The way-in line comes once the target is less than 300 ahead; the
// way-out line 240 steps into the leave after the last bomb, not a step
// sooner or later.
TEST_F(AirStrikeTest, TheRadioLinesComeOnTheWayInAndOnTheLeavesStep240) {
    BombingPlane* plane = MakePlane(P(0.0f, 50.0f, -500.0f));
    ASSERT_NE(plane, nullptr);
    const ParamNode node(ChildNode(1, 5, u"ProbeBullet"));
    plane->StartBombingRun(P(0.0f, 0.0f, 0.0f), {}, 10.0f, 3.0f, 2.0f, 1.0f, 40.0f, node.Get(), 7);
    plane->SetTalk(nullptr, u"RadioIn", u"RadioOut");
    float saidAt = 0.0f;
    // FirstTalk turns empty once the line has been said, so the text itself serves as the flag to
    // wait for.
    for (int32_t steps = 0; steps < 400 && !plane->FirstTalk().empty(); ++steps) {
        // Read before the frame, because the plane decides on its position before it moves. Coming
        // from 500 by 2, the distance 300 is not less than 300, so the line is said at 298; a
        // reading taken after the frame would give 296 and miss the lower bound.
        saidAt = -plane->GetPosition().z;
        Frames(1);
    }
    EXPECT_TRUE(plane->FirstTalk().empty());
    EXPECT_LT(saidAt, BombingPlane::kFirstTalkDistance) << "said once the target is that near";
    EXPECT_GT(saidAt, BombingPlane::kFirstTalkDistance - 2.0f - 1e-3f) << "and no later";
    for (int32_t steps = 0; steps < 400 && !plane->Leaving(); ++steps) Frames(1);
    ASSERT_TRUE(plane->Leaving());
    // The way-out line must still be pending when the leave begins, or the count below would stop
    // at 0.
    EXPECT_EQ(plane->LastTalk(), u"RadioOut");
    int32_t leaving = 0;
    while (!plane->LastTalk().empty() && leaving < 400) {
        Frames(1);
        ++leaving;
    }
    EXPECT_EQ(leaving, BombingPlane::kSecondTalkStep) << "240 steps into the leave";
    plane->Remove();
    Frames(1);
}

TEST_F(AirStrikeTest, TheFlyOverCuePlaysOnceWhenThePlaneCrossesTheMarkTwice) {
    BombingPlane* plane = MakePlane(P(0.0f, 50.0f, 0.0f));
    ASSERT_NE(plane, nullptr);
    const ParamNode node(ChildNode(0, 0, u"ProbeBullet"));
    // No bombs and an offset of 0 give a release distance of 0, so the plane stays in its run for
    // the whole 1100 to the target. At 150 a step that is more than 7 steps, room enough for the 3
    // frames below.
    plane->StartBombingRun(P(0.0f, 0.0f, 1100.0f), {}, 10.0f, 0.0f, 150.0f, 1.0f, 0.0f, node.Get(), 7);
    Frames(3);
    ASSERT_EQ(m_cues.cues.size(), 1u);
    EXPECT_EQ(m_cues.cues[0], BombingPlane::kFlyOverSe);
    // Back beyond the mark and over it again.
    Matrix world = plane->GetWorld();
    // From -500, the 7 frames that follow carry the plane to about 550. This covers the whole
    // stretch from 0 to 450 where the first cue sounded, yet stays short of the target at 1100, so
    // the run has not ended.
    world.SetRow(3, {0.0f, 50.0f, -500.0f, 1.0f});
    plane->SetWorld(world);
    Frames(1);
    ASSERT_TRUE(plane->Running());
    Frames(6);
    EXPECT_EQ(m_cues.cues.size(), 1u);
    EXPECT_TRUE(plane->FlyOverPlayed());
}

TEST_F(AirStrikeTest, BombsAimAtTheTargetHeightWhateverThePlaneFlies) {
    for (const float height : {30.0f, 120.0f}) {
        SCOPED_TRACE(height);
        // The list is shared by all probes, so the bombs of the first height would satisfy the
        // wait for 3 launches at once.
        ProbeBullet::launches.clear();
        BombingPlane* plane = MakePlane(P(0.0f, height, -100.0f));
        ASSERT_NE(plane, nullptr);
        const ParamNode node(ChildNode(3, 2, u"ProbeBullet", 2.0f));
        // The target lies at height 5, not 0, so bombs aimed at the ground or at a fixed drop
        // below the plane would miss. A spread of 0 keeps them on the plane's line, and the offset
        // of 10 is how far ahead each one has to land.
        plane->StartBombingRun(P(0.0f, 5.0f, 0.0f), {}, 10.0f, 0.0f, 1.0f, 1.0f, 10.0f, node.Get(), 7);
        for (int32_t step = 0; step < 200 && ProbeBullet::launches.size() < 3; ++step) Frames(1);
        ASSERT_EQ(ProbeBullet::launches.size(), 3u);
        for (const Matrix& launch : ProbeBullet::launches) {
            const Vector from = launch.GetRow(3);
            EXPECT_NEAR(from.y, height, 1e-3f) << "the bombs leave the plane";
            const Vector lands = Landing(launch, 5.0f);
            // 10 ahead of where the plane was, on its line.
            EXPECT_NEAR(lands.z - from.z, 10.0f, 0.05f);
            EXPECT_NEAR(lands.x, 0.0f, 0.05f);
        }
        plane->Remove();
        Frames(1);
    }
}

TEST_F(AirStrikeTest, TheStrikeSendsItsPlaneFromBehindAndEndsWithIt) {
    WriteStrike("STRIKE.TPO", u"app:/Plane.tpo");
    SceneObject* made = Make(u"app:/Strike.tpo", P(10.0f, 2.0f, 30.0f));
    auto* strike = dynamic_cast<DemoAirStrike*>(made);
    ASSERT_NE(strike, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(strike->LockSelf());
    // This reference lives until the end of the test and keeps the raw plane pointer usable. Gone
    // therefore has to recognise the plane's end by its removal mark.
    const auto locked = strike->Plane().Lock();
    auto* plane = dynamic_cast<BombingPlane*>(locked.Get());
    ASSERT_NE(plane, nullptr);
    const Vector start = plane->GetPosition();
    EXPECT_FLOAT_EQ(start.x, 10.0f);
    // The file's height of 60 is added to the target's own height of 2, so the plane flies
    // relative to the point struck.
    EXPECT_FLOAT_EQ(start.y, 62.0f);
    EXPECT_FLOAT_EQ(start.z, 30.0f - DemoAirStrike::kRunIn);
    EXPECT_EQ(plane->GetTeam(), DemoAirStrike::kPlaneTeam);
    EXPECT_FLOAT_EQ(plane->Speed(), 20.0f);
    EXPECT_EQ(plane->Emitter().m_random, 600u) << "the seed of 10 x 2 x 30";
    // Level 1.0 at normal difficulty: 2000 / 10 x 0.8.
    EXPECT_FLOAT_EQ(plane->Emitter().m_bullet_param.m_damage, 160.0f);
    float level = 2.0f;
    EXPECT_TRUE(strike->DeliverMessage(GameObjectMessage::AirStrike, &level));
    // The level scales the damage worked out from the file: 2000 / 10 x 0.8 x 2 = 320. It reaches
    // the emitter of a plane already under way, so bombs not yet dropped use it.
    EXPECT_FLOAT_EQ(plane->Emitter().m_bullet_param.m_damage, 320.0f);
    // A neighbouring code is refused, which shows that the true above answers this message and not
    // just any.
    EXPECT_FALSE(strike->DeliverMessage(GameObjectMessage::AirStrike + 1, &level));

    const tpk::ut::WeakPtr<SceneObject> planeHandle(plane->LockSelf());
    int32_t steps = 0;
    while (!Gone(planeHandle) && steps < 2000) {
        Frames(1);
        ++steps;
    }
    ASSERT_TRUE(Gone(planeHandle));
    // One launch for each of the 8 bombs in the file: the plane does not go before its stick is
    // finished.
    EXPECT_EQ(ProbeBullet::launches.size(), 8u);
    Frames(2);
    EXPECT_TRUE(Gone(handle)) << "the strike goes with its plane";
}

TEST_F(AirStrikeTest, AStrikeWhosePlaneIsGoneStillAcceptsTheLevel) {
    WriteStrike("STRIKE.TPO", u"app:/Plane.tpo");
    auto* strike = dynamic_cast<DemoAirStrike*>(Make(u"app:/Strike.tpo", P(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(strike, nullptr);
    // No frame runs after the removal, so the strike has not yet had a step in which to follow its
    // plane, and the message meets it in between.
    strike->Plane().Lock()->Remove();
    float level = 3.0f;
    EXPECT_TRUE(strike->DeliverMessage(GameObjectMessage::AirStrike, &level));
    // The message is accepted without a level value too, so the handler has to allow for null
    // data.
    EXPECT_TRUE(strike->DeliverMessage(GameObjectMessage::AirStrike, nullptr));
}

TEST_F(AirStrikeTest, TwoStrikesAtOnePointFireTheSamePattern) {
    WriteStrike("STRIKE.TPO", u"app:/Plane.tpo", 60.0f, 12.0f);
    // Position and yaw are the same for both strikes, so both get the seed 7 x 1 x 40 = 280 and
    // should draw the same scatter. Moving one of them would change its seed as well as its aim.
    ASSERT_NE(Make(u"app:/Strike.tpo", P(7.0f, 1.0f, 40.0f), 0.3f), nullptr);
    ASSERT_NE(Make(u"app:/Strike.tpo", P(7.0f, 1.0f, 40.0f), 0.3f), nullptr);
    for (int32_t step = 0; step < 400 && ProbeBullet::launches.size() < 16; ++step) Frames(1);
    ASSERT_EQ(ProbeBullet::launches.size(), 16u);
    // Both planes release in the same steps, one after the other.
    std::vector<Vector> first, second;
    // Even entries belong to one plane and odd ones to the other. The landing points are taken at
    // height 1, the height of the target.
    for (size_t i = 0; i < 16; ++i) (i % 2 == 0 ? first : second).push_back(Landing(ProbeBullet::launches[i], 1.0f));
    bool spread = false;
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(first[i].x, second[i].x, 1e-4f) << i;
        EXPECT_NEAR(first[i].z, second[i].z, 1e-4f) << i;
        if (i > 0 && std::fabs(first[i].x - first[i - 1].x) > 0.5f) spread = true;
    }
    EXPECT_TRUE(spread) << "the bombs scatter within the spread";
}

TEST_F(AirStrikeTest, AStrikeThatMakesNoPlaneTracesAndGoesWithoutAMarker) {
    WriteStrike("STRIKE.TPO", u"app:/NoPlane.tpo");
    m_camera->pings.clear();
    testsupport::TraceCapture trace;
    // Creation as a whole returns null when the plane file yields another class; the caller does
    // not get a strike without a plane.
    EXPECT_EQ(Make(u"app:/Strike.tpo", P(0.0f, 0.0f, 0.0f)), nullptr);
    EXPECT_TRUE(trace.Contains("DemoAirStrike( error object. app:/NoPlane.tpo)"));
    // Gives the scene time to drop what was marked for removal before the live objects are looked
    // up.
    Frames(2);
    EXPECT_TRUE(Live<DemoAirStrike>().empty());
    EXPECT_TRUE(Live<DemoIndirectFire>().empty()) << "what the blob made goes too";
    // The indirect fire the wrong blob made marked its own point; the strike none.
    for (const HudPingInfo& ping : m_camera->pings) EXPECT_FLOAT_EQ(ping.vector.z, ping.position.z);
    // A strike's own line would be 7 x 3 x 20 = 420 long with the values of WriteStrike, so the
    // equal ends checked above tell the two kinds of marker apart.
    EXPECT_LE(m_camera->pings.size(), 1u);
}

TEST_F(AirStrikeTest, ShellsInTheAirKeepTheArtilleryStrike) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DemoIndirectFire"));
    // Two slow shells from 40 away: long in the air after the last is fired.
    writer.Add(u"indirect_fire_param", ChildNode(2, 1, u"SolidBullet01", 0.2f, 0.6f, 40.0f));
    writer.Add(u"indirect_fire_damage", TpoNode::Float(100.0f));
    ASSERT_TRUE(m_dir.Write("FIRE.TPO", writer.Write(datakit::Endian::Little)));
    m_camera->pings.clear();
    auto* fire = dynamic_cast<DemoIndirectFire*>(Make(u"app:/Fire.tpo", P(0.0f, 0.0f, 20.0f), 0.5f));
    ASSERT_NE(fire, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(fire->LockSelf());
    // The same scaling as for the plane's bombs: 100 / 10 x 0.8 = 8.
    EXPECT_FLOAT_EQ(fire->Emitter().m_bullet_param.m_damage, 8.0f);
    // The yaw reaches the emitter from the world matrix that Make built, as no angle is passed on
    // its own.
    EXPECT_FLOAT_EQ(fire->Emitter().m_base_yaw, 0.5f);
    ASSERT_EQ(m_camera->pings.size(), 1u);
    EXPECT_FLOAT_EQ(m_camera->pings[0].size, 30.0f);
    EXPECT_FLOAT_EQ(m_camera->pings[0].position.z, 20.0f);
    Frames(5);
    // Nothing is left to fire, so from here on the two shells alone can hold the strike; without
    // this check it might be alive just because it was still shooting.
    ASSERT_EQ(fire->Emitter().Remaining(), 0);
    ASSERT_EQ(fire->Emitter().Children().size(), 2u);
    Frames(5);
    EXPECT_FALSE(Gone(handle)) << "its shells are still in the air";
    // The children are weak handles and a shell may have ended by itself, so each one is locked
    // before it is removed.
    for (const auto& child : fire->Emitter().Children())
        if (const auto shell = child.Lock()) shell->Remove();
    Frames(2);
    EXPECT_TRUE(Gone(handle));
}

}  // namespace air_strike_test
