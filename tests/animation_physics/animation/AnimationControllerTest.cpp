// The game-side clip controller and the shared asynchronous file loads it is
// fed from: an appeal clip file read through AsyncFile, played on a model's
// nodes, its "se" events played as sound presets at the model's position.
#include "animation_physics/animation/AnimationController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "animation_physics/animation/AsyncFile.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/model/ModelInstance.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using namespace datakit;
using game::util::AnimationController;
using game::util::AsyncFile;

// One recorded preset sound. The name and the coordinates are held by value, so a record stays
// readable after the call that made it.
struct Played {
    std::u16string name;
    float x, y, z;
};

// Stands in for the game's sound output: playing a preset only appends to a list, which the tests
// compare by size and content.
class FakeSoundPlayer : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t* name, const tpk::mt::Vector& position) override {
        played.push_back({name, position.x, position.y, position.z});
    }
    std::vector<Played> played;
};

// "Appeal": 60 frames, the arm's x = 10 t, turned a quarter about Z; a node
// the model lacks; a scale that is never applied.
std::vector<uint8_t> AppealClip(uint32_t flags, Endian endian = Endian::Little) {
    // The two keys lie 60 frames apart at x 0 and 600, so linear sampling gives 10 a frame: x = 30
    // at frame 3. The other two tracks hold one value for the whole clip.
    CanmSpec spec;
    spec.tracks = {animtest::Keys({{0, 0, 0}, {600, 0, 0}}),
                   ConstantTrack(0, 0, static_cast<float>(std::numbers::pi / 2)), ConstantTrack(5, 5, 5)};
    CanmClipSpec clip;
    clip.name = u"Appeal";
    clip.flags = flags;
    clip.length = 60;
    clip.keyInterval = 60;
    clip.keyCount = 2;
    // A node picks its tracks by index, in the order translation, rotation, scale; kCanmNoTrack
    // leaves that part out. Ghost and Arm share track 0.
    clip.nodes = {{u"Ghost", {0, kCanmNoTrack, kCanmNoTrack}}, {u"Arm", {0, 1, 2}}};
    spec.clips = {clip};
    spec.endian = endian;
    return WriteCanm(spec);
}

// Builds an event's parameter document. An empty name gives a valid document that holds only a
// volume, which is how the tests make a "se" event that names no sound.
std::vector<uint8_t> Parameters(const std::u16string& soundName) {
    TpoWriter writer;
    if (!soundName.empty())
        writer.Add(u"name", TpoNode::String(soundName));
    else
        writer.Add(u"volume", TpoNode::Float(1.0f));
    return writer.Write(Endian::Big);
}

// The appeal's events live in the list named "APPEAL"; a later list of the
// same name is never looked at.
std::vector<uint8_t> AppealEvents() {
    return WriteAnimationEventBundle(
        {{u"other", {{u"se", 1, Parameters(u"wrong")}}},
         {u"APPEAL", {{u"se", 10, Parameters(u"clap")}, {u"se", 20, Parameters(u"")}, {u"wave", 30, {}}}},
         {u"appeal", {{u"se", 2, Parameters(u"second list")}}}});
}

// Gives each test a two-node model, Root with Arm below it, and registers the recording sound
// player for the test's duration.
class AnimationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        xgl::anm::SetSoundPresetPlayer(&m_sound);
        m_model.nodes.resize(2);
        m_model.nodes[0].name = u"Root";
        m_model.nodes[1].name = u"Arm";
        m_model.nodes[1].parent = 0;
        // Set by hand as the place where sounds are expected; these tests never compute world
        // matrices from the local ones.
        m_model.nodes[0].world = animtest::Translation(5, 6, 7);
    }
    // The registered pointer refers to a member of this fixture, so it is cleared before the
    // fixture is destroyed.
    void TearDown() override { xgl::anm::SetSoundPresetPlayer(nullptr); }
    // Translation sits in the fourth row of the matrix, so m[3][0] is the arm's local x.
    float ArmX() const { return m_model.nodes[1].local.m[3][0]; }

    FakeSoundPlayer m_sound;
    tpm::ModelGpuData m_model;
};

TEST_F(AnimationControllerTest, PastTheEndALoopMovesBackOneLengthAndAnyOtherClipHolds) {
    struct Case {
        const char* name;
        uint32_t flags;
        float x;     // sampled on the update at time 61
        float time;  // the time after that update
    };
    const Case kCases[] = {{"looping", 1, 10.0f, 2.0f}, {"once", 0, 600.0f, 62.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> clip = AppealClip(c.flags, Endian::Big);
        AnimationController controller;
        ASSERT_TRUE(controller.Initialize(u"appeal", clip.data(), clip.size(), nullptr, 0));
        ASSERT_TRUE(controller.HasClip());
        EXPECT_FLOAT_EQ(controller.GetLength(), 60.0f);
        // An update samples at the time reached so far and only then advances it. This one poses
        // the arm at time 0 and leaves the clock at 61, one frame past the end.
        controller.Update(m_model, 61.0f);
        EXPECT_FLOAT_EQ(ArmX(), 0.0f);
        EXPECT_FLOAT_EQ(controller.GetTime(), 61.0f);
        // Now 61 is sampled. The looping clip goes back to 61 - 60 = 1, giving x = 10 and then
        // time 2; the other holds its last pose at x = 600 while its time runs on to 62.
        controller.Update(m_model, 1.0f);
        EXPECT_FLOAT_EQ(ArmX(), c.x);
        EXPECT_FLOAT_EQ(controller.GetTime(), c.time);
        // The rotation of the sampled angles; the scale is not applied.
        EXPECT_NEAR(m_model.nodes[1].local.m[0][1], 1.0f, 1e-6f);
        // For row vectors a quarter turn about Z puts 1 at m[0][1] and -1 at m[1][0]. Had the
        // scale track been applied, these would be 5 and -5.
        EXPECT_NEAR(m_model.nodes[1].local.m[1][0], -1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(m_model.nodes[1].local.m[3][3], 1.0f);
    }
}

TEST_F(AnimationControllerTest, EventsOfTheMatchingListReportedWhenTheSamplingTimeCrossesThem) {
    std::vector<uint8_t> clip = AppealClip(0);
    std::vector<uint8_t> events = AppealEvents();
    AnimationController controller;
    ASSERT_TRUE(controller.Initialize(u"appeal", clip.data(), clip.size(), events.data(), events.size()));
    // Three bindings show that "APPEAL" was matched to the clip name without regard to case; the
    // lists before and after it hold one event each.
    ASSERT_EQ(controller.GetEventBindings().size(), 3u);
    testsupport::TraceCapture trace;
    std::vector<float> playedAt;
    for (int i = 0; i < 40; ++i) {
        // Read before the update, because this is the time the update will sample at. The 40
        // updates sample 0 to 39 and so pass all three events.
        const float sampled = controller.GetTime();
        const size_t before = m_sound.played.size();
        controller.Update(m_model, 1.0f);
        if (m_sound.played.size() != before) playedAt.push_back(sampled);
    }
    // The event at 10 is reported by the update that samples at 11; the one
    // at 20 names no sound; "wave" has no callback.
    EXPECT_EQ(playedAt, std::vector<float>{11.0f});
    ASSERT_EQ(m_sound.played.size(), 1u);
    EXPECT_EQ(m_sound.played[0].name, u"clap");
    // The position is the root's world translation; the arm's own x is already 110 when this sound
    // plays.
    EXPECT_FLOAT_EQ(m_sound.played[0].x, 5.0f);
    EXPECT_FLOAT_EQ(m_sound.played[0].z, 7.0f);
    EXPECT_TRUE(trace.Contains("AnimationController::EventCheck( Unknown event : wave)"));
}

TEST_F(AnimationControllerTest, ARejectedClipFileLeavesNoClipAndNothingToPlay) {
    std::vector<uint8_t> clip = AppealClip(1);
    clip[4] = 0x7F;  // another version
    AnimationController controller;
    // Initialize returns true even though the clip is rejected, so HasClip is what tells whether
    // there is anything to play.
    EXPECT_TRUE(controller.Initialize(u"appeal", clip.data(), clip.size(), nullptr, 0));
    EXPECT_FALSE(controller.HasClip());
    EXPECT_FLOAT_EQ(controller.GetLength(), 0.0f);
    controller.Update(m_model, 5.0f);
    // Without a clip the clock does not advance and the arm keeps its initial identity matrix.
    EXPECT_FLOAT_EQ(controller.GetTime(), 0.0f);
    tpk::mt::Matrix identity = tpk::mt::kIdentityMatrix;
    animtest::ExpectNear(m_model.nodes[1].local, identity);
}

// Adds a temporary directory mounted as APP:/, so that game paths in any of the tested spellings
// lead to files the test writes.
class AsyncFileTest : public AnimationControllerTest {
protected:
    void SetUp() override {
        AnimationControllerTest::SetUp();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    void TearDown() override {
        tpk::fs::IoPathConverter::DestroyInstance();
        AnimationControllerTest::TearDown();
    }
    // Polls until the read has finished; the bound is only a safety net.
    static bool WaitFor(AsyncFile::Record* record) {
        // At least 500 microseconds a round makes the bound ten seconds or more. True means only
        // that the read has ended; a failed read ends too, so callers check succeeded separately.
        for (int i = 0; i < 20000; ++i) {
            if (AsyncFile::Poll(record)) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
    testsupport::TempDir m_dir;
};

TEST_F(AsyncFileTest, TwoUsersShareOneReadAndTheLastCloseRemovesIt) {
    const std::vector<uint8_t> clip = AppealClip(1);
    ASSERT_TRUE(m_dir.Write("HUMAN/APPEAL.CANM", std::string(clip.begin(), clip.end())));
    testsupport::TraceCapture trace;
    // Counts are compared with this starting value, since the records are shared beyond this test.
    const size_t before = AsyncFile::Count();
    AsyncFile::Record* first = AsyncFile::Open(u"app:/human/appeal.canm");
    // Differs from the first path in case and slash direction, yet must find the same record.
    AsyncFile::Record* second = AsyncFile::Open(u"APP:\\HUMAN\\Appeal.canm");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->uses, 2);
    EXPECT_EQ(AsyncFile::Count(), before + 1);
    EXPECT_TRUE(trace.Contains("~AsyncFile::AsyncFile( new : app:/human/appeal.canm )"));
    ASSERT_TRUE(WaitFor(first));
    ASSERT_TRUE(first->succeeded);
    ASSERT_EQ(first->bytes.Count(), clip.size());

    // The human's appeal: a controller on the loaded bytes.
    AnimationController controller;
    ASSERT_TRUE(controller.Initialize(u"appeal", first->bytes.Data(), first->bytes.Count(), nullptr, 0));
    controller.Update(m_model, 3.0f);
    controller.Update(m_model, 1.0f);
    // The second update samples at time 3, hence 3 * 10 = 30.
    EXPECT_FLOAT_EQ(m_model.nodes[1].local.m[3][0], 30.0f);

    // Each Open needs its own Close. The first one here only lowers the use count, so the record
    // stays until the second; after that neither pointer may be used.
    AsyncFile::Close(first);
    EXPECT_EQ(AsyncFile::Count(), before + 1);
    EXPECT_FALSE(trace.Contains("remove"));
    AsyncFile::Close(second);
    EXPECT_EQ(AsyncFile::Count(), before);
    EXPECT_TRUE(trace.Contains("~AsyncFile::~AsyncFile( remove : app:/human/appeal.canm )"));

    // A file that does not exist still gets a record. The failure shows only once the read has
    // finished, and the record has to be closed like any other.
    AsyncFile::Record* missing = AsyncFile::Open(u"app:/human/none.canm");
    ASSERT_TRUE(WaitFor(missing));
    EXPECT_TRUE(missing->finished);
    EXPECT_FALSE(missing->succeeded);
    AsyncFile::Close(missing);
    EXPECT_EQ(AsyncFile::Count(), before);
}

}  // namespace
