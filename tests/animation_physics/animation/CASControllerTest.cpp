/*
 * Drives a CASController with small controller files built in memory and checks the results: layer
 * times and fades, pose channels, node matrices, callbacks, trace lines and the shared data
 * registry. Many tests take BaseSpec, change a few fields, serialise it with WriteCas and pass the
 * bytes to Initialize together with a FakeModel's node map. The usual order after that is Play,
 * Update to move time on, then ComputePose, which writes the model's local matrices. Clip values
 * are constants or straight lines over time, so each expected number can be worked out by hand.
 */
#include "animation_physics/animation/CASController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace datakit;
using animtest::Command;
using animtest::FakeModel;
using animtest::Keys;
using animtest::Moves;
using animtest::SampleInto;
using xgl::anm::CASController;
namespace anm = xgl::anm;

// Node map order: Arm 0, Hand 1, Root 2.
const std::vector<std::u16string> kNodes = {u"Root", u"Arm", u"Hand"};

// Key i lies at frame i * interval, so the last key is at (keys - 1) * interval. For "a10" that is
// (3 - 1) * 5 = 10, the same as its length; keep the two in step when changing one. Flag value 1
// makes a clip loop.
CanmClipSpec Clip(const std::u16string& name, float length, float interval, uint32_t keys, uint32_t flags,
                  std::vector<CanmNodeSpec> nodes) {
    CanmClipSpec c;
    c.name = name;
    c.length = length;
    c.keyInterval = interval;
    c.keyCount = keys;
    c.flags = flags;
    c.nodes = std::move(nodes);
    return c;
}

// Clips: 0 "a10" (x = 2t over 10 frames), 1 "b20" (x = 100 + 10t over 20),
// 2 "b20loop" (as b20, looping), 3 "one" (a single key, 7), 4 "none" (no
// keys: the base, 9). Sequences: 0 "ab" = a10 then b20, 1 "b", 2 "bloop",
// 3 "one", 4 "none". Layer 0 "base" plays one sequence per animation.
CasSpec BaseSpec() {
    CasSpec spec;
    // An empty key list makes the sampler fall back to the track's base, so the 9 has to be stored
    // there. Keys() by itself leaves the base at 0.
    CanmTrackSpec none = Keys({});
    none.base[0] = 9.0f;
    CanmTrackSpec one = Keys({{7, 0, 0}});
    // A track's position in this list is the number Moves() takes below, and a clip's position is
    // what the sequences name. Inserting an entry in the middle shifts both.
    spec.clips.tracks = {Keys({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), Keys({{100, 0, 0}, {200, 0, 0}, {300, 0, 0}}), one,
                         none};
    spec.clips.clips = {Clip(u"a10", 10, 5, 3, 0, {Moves(u"Arm", 0)}), Clip(u"b20", 20, 10, 3, 0, {Moves(u"Arm", 1)}),
                        Clip(u"b20loop", 20, 10, 3, 1, {Moves(u"Arm", 1)}),
                        Clip(u"one", 20, 10, 1, 0, {Moves(u"Arm", 2)}),
                        Clip(u"none", 20, 10, 0, 0, {Moves(u"Arm", 3)})};
    // "ab" is the only sequence with two clips, so it alone exercises the step from one clip to
    // the next: "b20" begins at frame 10 and the whole sequence is 30 frames long.
    spec.sequences = {{u"ab", {0, 1}}, {u"b", {1}}, {u"bloop", {2}}, {u"one", {3}}, {u"none", {4}}};
    CasLayerSpec base{u"base", {}};
    // Animation s samples sequence s under the same name, so the tests can use one number for
    // both: PlayIndex(0, 4, 0) plays "none", and a transition with source 0 means coming from
    // "ab".
    for (uint32_t s = 0; s < spec.sequences.size(); ++s)
        base.animations.push_back(animtest::SequenceAnimation(spec.sequences[s].name, s));
    spec.layers = {base};
    return spec;
}

// Members are destroyed in reverse order of declaration, so the controller goes before the file
// bytes and the matrices it was given. Keep m_controller last.
class CASControllerTest : public ::testing::Test {
protected:
    // The serialised bytes are kept in the fixture rather than in a local, because the controller
    // is used long after this returns. Gives back Initialize's result, so a test can require
    // success before it touches any layer.
    bool Load(const CasSpec& spec) {
        m_file = WriteCas(spec);
        return m_controller.Initialize(m_file.data(), m_file.size(), m_model.map);
    }
    float ArmX() { return m_model.Local(u"Arm").m[3][0]; }
    // Plays an animation from its start, advances and evaluates layer 0.
    void PlayAt(const char16_t* animation, float time) {
        // The restart flag matters when one test plays the same animation twice in a row: without
        // it the second call would leave the old time running and Update would add to it. A failed
        // ASSERT here returns from this helper only, not from the calling test.
        ASSERT_TRUE(m_controller.Play(0, animation, CASController::kPlayRestart));
        m_controller.Update(time);
        m_controller.ComputePose(0);
    }

    FakeModel m_model{kNodes};
    std::vector<uint8_t> m_file;
    CASController m_controller;
};

TEST_F(CASControllerTest, SamplesSequencesAndKeysByTime) {
    ASSERT_TRUE(Load(BaseSpec()));
    struct Case {
        const char* name;
        const char16_t* animation;
        float time;
        float x;
    };
    // Worked from the clip formulas. In "ab", 25 - 10 = 15 frames into "b20" gives 100 + 10 * 15 =
    // 250, while 40 - 10 = 30 is past the last key at 20 and holds 300. "bloop" at 35 wraps to 35
    // - 20 = 15 and gives 250 again. The two "ab" times on either side of frame 10 cover both
    // clips of the sequence.
    const Case kCases[] = {
        {"first clip of the sequence", u"ab", 4.0f, 8.0f},
        {"25 into 10 + 20 is the second clip at 15", u"ab", 25.0f, 250.0f},
        {"40 into 10 + 20 is the second clip at 30: held", u"ab", 40.0f, 300.0f},
        {"non-looping clip past its last key holds it", u"b", 35.0f, 300.0f},
        {"looping clip past its last key wraps, fraction kept", u"bloop", 35.0f, 250.0f},
        {"one key: key 0 at any time", u"one", 13.0f, 7.0f},
        {"no keys: the base", u"none", 13.0f, 9.0f},
    };
    // The rows share one controller, so an exact value also shows that nothing of the previous
    // row's pose is mixed into the next one.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlayAt(c.animation, c.time);
        EXPECT_FLOAT_EQ(ArmX(), c.x);
        EXPECT_FLOAT_EQ(m_model.Local(u"Arm").m[3][3], 1.0f);
    }
    // Nodes no clip names keep their transforms.
    animtest::ExpectNear(m_model.Local(u"Hand"), tpk::mt::kIdentityMatrix);
}

// Covers the three outcomes of asking for an animation by index: a fresh start, a request for what
// is already playing, and a refusal. The self transition is what makes a restart distinguishable
// from a first play, since it starts at 2 instead of 0.
TEST_F(CASControllerTest, PlayIndexKeepsOrRestartsTheAnimationPlaying) {
    CasSpec spec = BaseSpec();
    // The animation's transition from itself starts at frame 2.
    CasTransitionSpec self;
    self.source = 0;
    self.startFrame = 2.0f;
    spec.layers[0].animations[0].transitions = {self};
    ASSERT_TRUE(Load(spec));
    CASController::Layer& layer = *m_controller.GetLayer(0);
    // Nothing is playing yet, so the transition whose source is animation 0 does not match and the
    // time starts at 0, not at 2.
    ASSERT_TRUE(m_controller.PlayIndex(0, 0, 0));
    EXPECT_EQ(layer.animation, 0);
    EXPECT_FLOAT_EQ(layer.time, 0.0f);
    m_controller.Update(6.0f);
    m_controller.ComputePose(0);
    // Asking for the running animation without the restart flag succeeds and changes nothing: the
    // time stays at 6. With the flag, the self transition is looked up and sets the time to 2.
    EXPECT_TRUE(m_controller.PlayIndex(0, 0, 0));
    EXPECT_FLOAT_EQ(layer.time, 6.0f);
    EXPECT_TRUE(m_controller.PlayIndex(0, 0, CASController::kPlayRestart));
    EXPECT_FLOAT_EQ(layer.time, 2.0f);
    // A negative animation index, one past the table and a layer that does not exist all give
    // false instead of reading outside the tables.
    EXPECT_FALSE(m_controller.PlayIndex(0, -1, 0));
    EXPECT_FALSE(m_controller.PlayIndex(0, 99, 0));
    EXPECT_FALSE(m_controller.PlayIndex(5, 0, 0));
    // Capture begins only now, so the lines checked below come from the failed name lookup. Two
    // are expected: one from the lookup itself and one from Play, which reports its own failure as
    // well.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_controller.Play(0, u"missing", 0));
    EXPECT_TRUE(trace.Contains("CASController::GetAnimationIndex(not found. : missing)"));
    EXPECT_TRUE(trace.Contains("CASController::Play( not found. : missing)"));
}

// Each transition belongs to the animation being entered and names the one being left as its
// source. Entering "b" therefore gives different start times, fades, ends and command lists
// depending on what played before, with the default transition used when no source matches.
TEST_F(CASControllerTest, TransitionsChooseStartTimeFadeAndEnd) {
    CasSpec spec = BaseSpec();
    auto& animations = spec.layers[0].animations;
    // "b" (1) from "ab" (0): starts where clip 1 of "ab" begins (10), fades
    // over 8 frames, ends at 50; from "none" (4): keeps the time.
    CasTransitionSpec fromAb;
    fromAb.source = 0;
    fromAb.fadeLength = 8.0f;
    // Kind 1 takes the start time from a sequence: the summed length of its first startClips
    // clips. With sequence 0 and one clip that is the length of "a10", so "b" starts at 10. Kind
    // 2, used below, carries the time of the animation being left over instead.
    fromAb.startKind = 1;
    fromAb.startSequence = 0;
    fromAb.startClips = 1;
    fromAb.end = CasEndFrame(50.0f);
    fromAb.commands = CasCommandList{Command(anm::kOpSetInt, CasInt(1), CasInt(5))};
    CasTransitionSpec fromNone;
    fromNone.source = 4;
    fromNone.startKind = 2;
    animations[1].transitions = {fromAb, fromNone};
    // The start list and the transition lists write to different variables, so the test can tell
    // which lists ran: variable 0 becomes 1 from the start list, and variable 1 becomes 2 from the
    // default transition or 5 from the one out of "ab".
    animations[1].start = CasCommandList{Command(anm::kOpSetInt, CasInt(0), CasInt(1))};
    animations[1].defaultTransition->commands = CasCommandList{Command(anm::kOpSetInt, CasInt(1), CasInt(2))};
    spec.variables = {{u"started", 1, 0, 0}, {u"transition", 1, 0, 0}};
    ASSERT_TRUE(Load(spec));
    CASController::Layer& layer = *m_controller.GetLayer(0);

    // The first play: time 0, no fade, start list then the default
    // transition's list, the animation's own end (its sequence, 20).
    ASSERT_TRUE(m_controller.PlayIndex(0, 1, 0));
    EXPECT_FLOAT_EQ(layer.time, 0.0f);
    EXPECT_FLOAT_EQ(layer.fadeWeight, 0.0f);
    EXPECT_EQ(m_controller.GetVariable(0)->intValue, 1);
    EXPECT_EQ(m_controller.GetVariable(1)->intValue, 2);
    EXPECT_FLOAT_EQ(layer.endFrame, 20.0f);
    EXPECT_FLOAT_EQ(m_controller.GetAnimationLength(0, 1), 20.0f);
    // An animation index that names nothing gives a length of -1, which cannot be mistaken for a
    // real length.
    EXPECT_FLOAT_EQ(m_controller.GetAnimationLength(0, -1), -1.0f);

    ASSERT_TRUE(m_controller.PlayIndex(0, 0, 0));
    m_controller.Update(3.0f);
    m_controller.ComputePose(0);
    ASSERT_TRUE(m_controller.PlayIndex(0, 1, 0));
    EXPECT_FLOAT_EQ(layer.time, 10.0f);
    // The fade weight starts at 1 when a transition with a fade is taken and falls in a straight
    // line over its length. After 2 of 8 frames it is 1 - 2 / 8 = 0.75, as checked below.
    EXPECT_FLOAT_EQ(layer.fadeWeight, 1.0f);
    EXPECT_EQ(m_controller.GetVariable(1)->intValue, 5);
    EXPECT_FLOAT_EQ(layer.endFrame, 50.0f);
    m_controller.Update(2.0f);
    m_controller.ComputePose(0);
    EXPECT_FLOAT_EQ(layer.fadeWeight, 0.75f);

    // "none" has no transition from "b", so it enters through its default one at time 0 and stands
    // at 13 after the update. Going back to "b" then has to show 13, a number no clip boundary or
    // start frame in this file would give.
    ASSERT_TRUE(m_controller.PlayIndex(0, 4, 0));
    m_controller.Update(13.0f);
    m_controller.ComputePose(0);
    ASSERT_TRUE(m_controller.PlayIndex(0, 1, 0));
    EXPECT_FLOAT_EQ(layer.time, 13.0f);  // continued from "none"
}

// The step added to the time is a fixed one frame, not the size of the last update. Both checks on
// "b" depend on that: after a step of 18.5 the sum is 19.5 and not 37, and after a step of 0.5 it
// is 20 and not 19.5.
TEST_F(CASControllerTest, IsFinishedComparesOneMoreStepWithTheEnd) {
    CasSpec spec = BaseSpec();
    spec.layers[0].animations[3].end = CasOperand{};  // "one" has no end
    ASSERT_TRUE(Load(spec));
    EXPECT_TRUE(m_controller.IsFinished(0));     // plays nothing
    ASSERT_TRUE(m_controller.Play(0, u"b", 0));  // ends at 20
    m_controller.Update(18.5f);
    m_controller.ComputePose(0);
    EXPECT_FALSE(m_controller.IsFinished(0));  // 18.5 + 1 < 20
    m_controller.Update(0.5f);
    m_controller.ComputePose(0);
    EXPECT_TRUE(m_controller.IsFinished(0));  // 19 + 1 reaches 20
    ASSERT_TRUE(m_controller.Play(0, u"one", 0));
    // Without an end operand the end frame is -1. IsFinished must treat that as having no end,
    // because a plain comparison of time + 1 with -1 would report the animation finished at once.
    EXPECT_FLOAT_EQ(m_controller.GetLayer(0)->endFrame, -1.0f);
    EXPECT_FALSE(m_controller.IsFinished(0));
}

// At weights 0 and 1 the blend takes one side as it is and keeps it in angle form, so
// quaternionValid is 0. Only a weight in between converts both sides and interpolates the
// rotations, after which the quaternion is the form to read.
TEST_F(CASControllerTest, BlendWeightsZeroHalfAndOne) {
    CasSpec spec;
    // A node's three track numbers are translation, rotation and scale, in that order, so Arm has
    // tracks 0 to 2 in clip "a" and 3 to 5 in "b". The clips have no keys because the tracks are
    // constant, which makes the result independent of time.
    spec.clips.tracks = {ConstantTrack(1, 2, 3), ConstantTrack(0.2f, 0, 0), ConstantTrack(2, 2, 2),
                         ConstantTrack(5, 6, 7), ConstantTrack(0, 0.6f, 0), ConstantTrack(3, 3, 3)};
    spec.clips.clips = {Clip(u"a", 10, 1, 0, 0, {{u"Arm", {0, 1, 2}}}), Clip(u"b", 10, 1, 0, 0, {{u"Arm", {3, 4, 5}}})};
    spec.sequences = {{u"a", {0}}, {u"b", {1}}};
    spec.variables = {{u"w", 0, 0, 0}};
    CasAnimationSpec blend;
    blend.name = u"blend";
    // Each clip goes into its own work pose of this layer before the blend writes the layer's
    // output. In CasPose the first number is the layer, -1 meaning this one, and the second is the
    // work pose, -1 meaning the output.
    blend.update =
        CasCommandList{SampleInto(0, CasPose(-1, 0)), SampleInto(1, CasPose(-1, 1)),
                       Command(anm::kOpBlend, CasPose(-1, -1), CasPose(-1, 0), CasPose(-1, 1), CasVariable(0))};
    spec.layers = {{u"base", {blend}}};
    ASSERT_TRUE(Load(spec));
    ASSERT_TRUE(m_controller.Play(0, u"blend", 0));
    const tpk::mt::Quaternion qa = anm::QuaternionFromAngles({0.2f, 0, 0, 1});
    const tpk::mt::Quaternion qb = anm::QuaternionFromAngles({0, 0.6f, 0, 1});

    struct Case {
        float w;
        tpk::mt::Vector translation;
        uint8_t quaternionValid;
    };
    // At 0.5 the translation is the mean of the two clips: (1 + 5) / 2 = 3 for x and (3 + 7) / 2 =
    // 5 for z.
    const Case kCases[] = {{0.0f, {1, 2, 3, 1}, 0}, {0.5f, {3, 4, 5, 1}, 1}, {1.0f, {5, 6, 7, 1}, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.w);
        // The weight is read from the variable while the list runs, so it must be set before
        // ComputePose. No Update is needed between rows: each ComputePose evaluates the layer
        // again.
        m_controller.GetVariable(0)->floatValue = c.w;
        m_controller.ComputePose(0);
        const anm::Pose& out = m_controller.GetLayer(0)->output;
        const anm::PoseNode& arm = out.nodes[0];
        EXPECT_EQ(out.quaternionValid, c.quaternionValid);
        EXPECT_EQ(arm.channels, anm::kChannelTranslation | anm::kChannelRotation | anm::kChannelScale);
        EXPECT_FLOAT_EQ(arm.translation.x, c.translation.x);
        EXPECT_FLOAT_EQ(arm.translation.z, c.translation.z);
        EXPECT_FLOAT_EQ(arm.scale.x, 2.0f);  // scale is never blended
        if (c.w == 0.0f) {
            EXPECT_FLOAT_EQ(arm.angles.x, 0.2f);
        }
        if (c.w == 1.0f) {
            EXPECT_FLOAT_EQ(arm.angles.y, 0.6f);
        }
        if (c.w == 0.5f) {
            tpk::mt::Quaternion half;
            tpk::mt::Quaternion::Slerp(half, 0.5f, qa, qb);
            EXPECT_FLOAT_EQ(arm.rotation.x, half.x);
            EXPECT_FLOAT_EQ(arm.rotation.y, half.y);
            EXPECT_FLOAT_EQ(arm.rotation.w, half.w);
        }
    }
    // The written node: rotation, then each axis row times the scale.
    tpk::mt::Matrix expected = tpk::mt::kIdentityMatrix;
    // The last row left the weight at 1, so the matrix holds the rotation and translation of "b".
    // The scale is still the 2 of "a", not the 3 of "b", because blending passes on the first
    // pose's scale even at full weight.
    anm::RotationFromAngles(expected, {0, 0.6f, 0, 1});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) expected.m[r][c] *= 2.0f;
    expected.SetRow(3, {5, 6, 7, 1});
    animtest::ExpectNear(m_model.Local(u"Arm"), expected);
}

// Runs the three pose operators on the same pair of poses, one in angle form and one in quaternion
// form, so the operators have to bring both to quaternions before they combine the rotations.
TEST_F(CASControllerTest, PoseArithmeticComposesRotationsAndTranslations) {
    CasSpec spec;
    spec.clips.tracks = {ConstantTrack(1, 2, 3), ConstantTrack(0.3f, 0, 0), ConstantTrack(10, 20, 30),
                         ConstantTrack(0, 0, 0.5f)};
    spec.clips.clips = {
        Clip(u"a", 10, 1, 0, 0, {{u"Arm", {0, 1, kCanmNoTrack}}}),
        Clip(u"b", 10, 1, 0, 0, {{u"Arm", {2, 3, kCanmNoTrack}}, {u"Hand", {2, kCanmNoTrack, kCanmNoTrack}}})};
    spec.sequences = {{u"a", {0}}, {u"b", {1}}};
    CasLayerSpec layer{u"base", {}};
    // Builds one animation per operator. The names chosen here are the ones the case table plays,
    // so the two must be changed together. Blending pose 1 with itself at 0.5 leaves its values as
    // they were and only changes its rotation to quaternion form.
    for (uint32_t op : {anm::kOpRotateAdd, anm::kOpPoseAdd, anm::kOpPoseSubtract}) {
        CasAnimationSpec a;
        a.name = op == anm::kOpRotateAdd ? u"rotateadd" : (op == anm::kOpPoseAdd ? u"add" : u"subtract");
        a.update = CasCommandList{SampleInto(0, CasPose(-1, 0)), SampleInto(1, CasPose(-1, 1)),
                                  Command(anm::kOpBlend, CasPose(-1, 1), CasPose(-1, 1), CasPose(-1, 1),
                                          CasFloat(0.5f)),  // b in quaternion form
                                  Command(op, CasPose(-1, -1), CasPose(-1, 0), CasPose(-1, 1))};
        layer.animations.push_back(a);
    }
    spec.layers = {layer};
    ASSERT_TRUE(Load(spec));
    const tpk::mt::Quaternion qa = anm::QuaternionFromAngles({0.3f, 0, 0, 1});
    const tpk::mt::Quaternion qb = anm::QuaternionFromAngles({0, 0, 0.5f, 1});
    tpk::mt::Quaternion ba;  // qb qa: a's turn, then b's
    tpk::mt::Quaternion::Multiply(ba, qa, qb);
    struct Case {
        const char16_t* animation;
        float armX;
        float handX;  // only b has the hand: b's, or its negation
    };
    // Arm x is 1 in "a" and 10 in "b": rotate-add keeps 1, add gives 11, subtract gives -9. Hand
    // exists only in "b", so subtracting has to negate it to -10 rather than copy it.
    const Case kCases[] = {{u"rotateadd", 1, 0}, {u"add", 11, 10}, {u"subtract", -9, -10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.armX));
        ASSERT_TRUE(m_controller.Play(0, c.animation, 0));
        m_controller.ComputePose(0);
        const anm::Pose& out = m_controller.GetLayer(0)->output;
        EXPECT_EQ(out.quaternionValid, 1);
        EXPECT_FLOAT_EQ(out.nodes[0].translation.x, c.armX);
        // RotateAdd takes no translation channel from b.
        if (std::u16string(c.animation) != u"rotateadd") {
            EXPECT_FLOAT_EQ(out.nodes[1].translation.x, c.handX);
        }
        // The same product is expected for all three operators. Subtraction differs from addition
        // in the translation only; its rotation is composed in the same order, a's turn and then
        // b's.
        EXPECT_NEAR(out.nodes[0].rotation.x, ba.x, 1e-6f);
        EXPECT_NEAR(out.nodes[0].rotation.z, ba.z, 1e-6f);
        EXPECT_NEAR(out.nodes[0].rotation.w, ba.w, 1e-6f);
    }
}

// The global list runs once in each Update, even though no animation is playing here. Division by
// zero and INT_MIN / -1 are undefined in C++, so the controller has to catch both before dividing;
// it answers 0.
TEST_F(CASControllerTest, VariableArithmeticIncludingDivisionByZero) {
    CasSpec spec = BaseSpec();
    spec.variables = {{u"a", 1, 0, 0}, {u"b", 1, 0, 0}, {u"r", 1, 0, 0}, {u"f", 0, 0, 0}};
    // The global list: r = a / b, then f = lerp(1, 3, f).
    spec.global = CasCommandList{Command(anm::kOpDivInt, CasInt(2), CasVariable(0), CasVariable(1)),
                                 Command(anm::kOpLerpFloat, CasInt(3), CasFloat(1), CasFloat(3), CasVariable(3))};
    ASSERT_TRUE(Load(spec));
    struct Case {
        const char* name;
        int32_t a, b, quotient;
        float weight, lerp;
    };
    // The lerp weight is clamped to 0..1: 0.5 gives 1 + 0.5 * (3 - 1) = 2, -1 gives the lower end
    // 1, and 2 gives the upper end 3.
    const Case kCases[] = {
        {"truncated toward zero", -7, 2, -3, 0.5f, 2.0f},
        {"zero divisor", 5, 0, 0, -1.0f, 1.0f},
        {"no 32-bit quotient", INT_MIN, -1, 0, 2.0f, 3.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_controller.GetVariable(0)->intValue = c.a;
        m_controller.GetVariable(1)->intValue = c.b;
        // The float variable is both the weight and the destination of the lerp, so it has to be
        // set again for each row. A second run of the list in one Update would show: the 2 from
        // the first row would be taken as a weight and end up as 3.
        m_controller.GetVariable(3)->floatValue = c.weight;
        m_controller.Update(1.0f);
        EXPECT_EQ(m_controller.GetVariable(2)->intValue, c.quotient);
        EXPECT_FLOAT_EQ(m_controller.GetVariable(3)->floatValue, c.lerp);
    }
}

// Operands are checked when the file is loaded, not when a command runs: no animation is played
// here, yet each file is refused. The message gives the bad index and the size of the table it
// missed.
TEST_F(CASControllerTest, InitializeRejectsCommandsNamingWhatDoesNotExist) {
    struct Case {
        const char* name;
        CasCommandSpec command;
        const char* trace;
    };
    const Case kCases[] = {
        {"variable past the table", Command(anm::kOpSetInt, CasInt(4), CasInt(1)), "names variable 4 of 1"},
        {"int operand variable", Command(anm::kOpSetInt, CasInt(0), CasVariable(9)), "names variable 9 of 1"},
        {"pose of a missing layer", Command(anm::kOpPoseAdd, CasPose(3, 0), CasPose(-1, 0), CasPose(-1, 1)),
         "names layer 3 of 1"},
        {"work pose 4", Command(anm::kOpPoseAdd, CasPose(-1, 4), CasPose(-1, 0), CasPose(-1, 1)), "names pose 4 of 4"},
        {"aim at a missing bound node", Command(anm::kOpAim, CasInt(0), CasInt(0), CasInt(2)),
         "names bound node 2 of 1"},
        {"clip commands of a missing layer", Command(anm::kOpRunClipCommands, CasRaw(1)), "names layer 1 of 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a file that loads and gets one variable, one bound node and one
        // layer, which is where the "of 1" in the messages comes from. Work poses are numbered 0
        // to 3, so 4 is the first one refused.
        CasSpec spec = BaseSpec();
        spec.variables = {{u"v", 1, 0, 0}};
        spec.boundNodes = {u"Arm"};
        spec.layers[0].animations[0].update->push_back(c.command);
        CASController controller;
        testsupport::TraceCapture trace;
        std::vector<uint8_t> file = WriteCas(spec);
        EXPECT_FALSE(controller.Initialize(file.data(), file.size(), m_model.map));
        EXPECT_TRUE(trace.Contains(c.trace)) << (trace.Lines().empty() ? "" : trace.Lines().back());
        EXPECT_FALSE(controller.IsInitialized());
    }
    // A rejected file leaves an initialised controller as it was.
    ASSERT_TRUE(Load(BaseSpec()));
    CasSpec bad = BaseSpec();
    // Clip 9 does not exist among the five, so this load fails. The controller must go on with its
    // earlier data, which playing "ab" at 25 and getting 250 proves.
    bad.sequences[0].clips = {0, 9};
    std::vector<uint8_t> file = WriteCas(bad);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_controller.Initialize(file.data(), file.size(), m_model.map));
    EXPECT_TRUE(trace.Contains("sequence 0 names clip 9 of 5"));
    PlayAt(u"ab", 25.0f);
    EXPECT_FLOAT_EQ(ArmX(), 250.0f);
}

// A pose operand that names another layer's output causes that layer to be evaluated first, so
// computing layer 1 is enough to bring layer 0 up to date.
TEST_F(CASControllerTest, LayersEvaluateEachOtherAndALoopEndsAfterOnePass) {
    CasSpec spec = BaseSpec();
    // "upper" adds its own sample to the base layer's output each time it
    // is evaluated; "loop" blends the base layer with its own output.
    CasAnimationSpec upper;
    upper.name = u"upper";
    upper.update = CasCommandList{SampleInto(1, CasPose(-1, 0)),
                                  Command(anm::kOpPoseAdd, CasPose(-1, -1), CasPose(0, -1), CasPose(-1, 0))};
    CasAnimationSpec loop;
    loop.name = u"loop";
    loop.update = CasCommandList{
        SampleInto(1), Command(anm::kOpBlend, CasPose(-1, -1), CasPose(1, -1), CasPose(0, -1), CasFloat(0.5f))};
    spec.layers.push_back({u"upper", {upper, loop}});
    ASSERT_TRUE(Load(spec));
    ASSERT_TRUE(m_controller.Play(0, u"ab", 0));
    ASSERT_TRUE(m_controller.Play(1, u"upper", 0));
    m_controller.Update(4.0f);
    m_controller.ComputePose(1);
    // Both layers advanced; the base was evaluated through the operand.
    EXPECT_FLOAT_EQ(m_controller.GetLayer(0)->time, 4.0f);
    // At time 4 the base layer gives 2 * 4 = 8 and the upper layer's own sample of "b" gives 100 +
    // 10 * 4 = 140; the addition writes 148.
    EXPECT_FLOAT_EQ(ArmX(), 8.0f + 140.0f);

    testsupport::TraceCapture trace;
    ASSERT_TRUE(m_controller.Play(1, u"loop", 0));
    ASSERT_TRUE(m_controller.Play(0, u"b", 0));
    // While layer 1 is being evaluated its list asks for layer 1 again. That inner request has to
    // stop there and not recurse, and the trace line appears for the first time only, so a looping
    // file does not fill the log on every frame.
    m_controller.Update(1.0f);
    m_controller.ComputePose(1);
    EXPECT_TRUE(trace.Contains("layer 1 refers back to itself"));
    m_controller.ComputePose(1);
    EXPECT_EQ(trace.Lines().size(), 1u);  // reported once
}

// A file word in the file's byte order.
uint32_t FileWord(const std::vector<uint8_t>& b, size_t at, Endian endian) {
    // Little-endian puts byte i at bit 8 * i, big-endian at 8 * (3 - i): the bytes 01 00 00 00
    // read as 1 or as 0x01000000. The byte is widened to 32 unsigned bits first so that a shift by
    // 24 cannot overflow an int. Four bytes must exist from `at` on.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = b[at + static_cast<size_t>(i)];
        v |= endian == Endian::Little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return v;
}
void SetFileWord(std::vector<uint8_t>& b, size_t at, uint32_t v, Endian endian) {
    // The buffer is moved into a writer of the wanted byte order, patched and moved back, so no
    // copy is made and the file's size does not change.
    ByteWriter w(endian);
    w.Bytes() = std::move(b);
    w.PatchU32(at, v);
    b = std::move(w.Bytes());
}

// A controller whose layer table is moved behind its embedded clip image,
// where the image's one keyed track lays its key (six bytes) over the
// layer's animation count and animation table.
std::vector<uint8_t> ClipKeysOverLayerRecord(Endian endian) {
    CasSpec spec;
    spec.endian = endian;
    spec.clips.tracks = {Keys({{5, 0, 0}})};
    spec.clips.clips = {Clip(u"a", 10, 10, 1, 0, {Moves(u"Arm", 0)})};
    spec.sequences = {{u"a", {0}}};
    spec.layers = {{u"base", {animtest::SequenceAnimation(u"a", 0), animtest::SequenceAnimation(u"b", 0)}}};
    std::vector<uint8_t> file = WriteCas(spec);
    const size_t layer = FileWord(file, 32, endian);
    const size_t moved = file.size();
    file.resize(moved + 12);
    // The record's first and third words are offsets counted from the record itself. Moving the
    // record forward by `back` bytes means taking `back` off both, or they would point too far on.
    // Their targets now lie before the record, so the unsigned results wrap round and stand for
    // negative distances. The count in the middle word is copied as it is.
    const uint32_t back = static_cast<uint32_t>(moved - layer);
    SetFileWord(file, moved, FileWord(file, layer, endian) - back, endian);
    SetFileWord(file, moved + 4, FileWord(file, layer + 4, endian), endian);
    SetFileWord(file, moved + 8, FileWord(file, layer + 8, endian) - back, endian);
    SetFileWord(file, 32, static_cast<uint32_t>(moved), endian);
    const size_t image = FileWord(file, 8, endian);
    const size_t track = image + FileWord(file, image + 20, endian);
    // The track's key offset is counted from the track, hence the subtraction. The six key bytes
    // then start at the record's second word: they cover the whole animation count and the first
    // two bytes of the table offset.
    SetFileWord(file, track + 28, static_cast<uint32_t>(moved + 4 - track), endian);
    return file;
}

// The same bytes would be read as 16-bit keys and as 32-bit words, so converting one would spoil
// the other. The file has to be refused before anything is converted, which the comparison with
// the copy taken beforehand confirms for both byte orders.
TEST_F(CASControllerTest, AClipImageLaidOverControllerRecordsIsRefusedUntouched) {
    for (Endian endian : {Endian::Big, Endian::Little}) {
        SCOPED_TRACE(endian == Endian::Big ? "other byte order" : "host byte order");
        std::vector<uint8_t> file = ClipKeysOverLayerRecord(endian);
        const std::vector<uint8_t> before = file;
        testsupport::TraceCapture trace;
        CASController controller;
        EXPECT_FALSE(controller.Initialize(file.data(), file.size(), m_model.map));
        EXPECT_TRUE(trace.Contains("CASClip::Prepare( rejected : fields overlap"));
        EXPECT_TRUE(trace.Contains("invalid clip image"));
        EXPECT_FALSE(controller.IsInitialized());
        EXPECT_EQ(file, before);
    }
}

TEST_F(CASControllerTest, AControllerInOneOrderWithItsClipImageInTheOtherLoads) {
    // The layout does not depend on the order: the image of a host-order
    // controller can be swapped for its twin in the other order.
    CasSpec spec = BaseSpec();
    // Both files come from the same spec and differ in byte order only. Everything before the
    // image offset is then taken from the host-order file, leaving a host-order controller
    // followed by an image in the other order.
    std::vector<uint8_t> native = WriteCas(spec);
    spec.endian = Endian::Big;
    m_file = WriteCas(spec);
    const size_t image = FileWord(native, 8, Endian::Little);
    ASSERT_EQ(image, FileWord(m_file, 8, Endian::Big));
    std::copy(native.begin(), native.begin() + static_cast<std::ptrdiff_t>(image), m_file.begin());
    ASSERT_NE(m_file, native);
    // Preparing the controller converts its image with it.
    ASSERT_TRUE(anm::PrepareControllerFile(m_file.data(), m_file.size()));
    ASSERT_TRUE(anm::PrepareControllerFile(native.data(), native.size()));
    EXPECT_EQ(m_file, native);
    ASSERT_TRUE(m_controller.Initialize(m_file.data(), m_file.size(), m_model.map));
    PlayAt(u"ab", 25.0f);
    EXPECT_FLOAT_EQ(ArmX(), 250.0f);
}

// Layers 0 to count - 1: the last one samples sequence "ab" into its output;
// every other one tells the owner its index and adds the next layer's output
// to itself, reading it twice, or once when `fanOut` is false.
CasSpec Chain(int32_t count, bool fanOut) {
    // Reading the next layer twice doubles the value at each step, and without sharing it would
    // also double the number of evaluations. Work pose 3 is written by no command here, so with
    // `fanOut` false the addition leaves the next layer's value as it is.
    CasSpec spec = BaseSpec();
    spec.layers.clear();
    for (int32_t l = 0; l < count; ++l) {
        CasAnimationSpec a;
        a.name = u"chain";
        if (l == count - 1) {
            a.update = CasCommandList{SampleInto(0)};
        } else {
            const CasOperand next = CasPose(l + 1, -1);
            a.update = CasCommandList{
                Command(anm::kOpUserCommand, CasInt(l)),
                Command(anm::kOpPoseAdd, CasPose(-1, -1), next, fanOut ? next : CasPose(-1, 3))};
        }
        spec.layers.push_back({u"layer", {a}});
    }
    return spec;
}

// Records the values in call order, so a test can check which layers ran, how often and in what
// order. The list is never cleared here; callers empty it between requests.
struct Counter : CASController::UserCallback {
    void OnUserCommand(int32_t value) override { values.push_back(value); }
    std::vector<int32_t> values;
};

TEST_F(CASControllerTest, ALayerReadTwiceIsEvaluatedOncePerComputePose) {
    struct Case {
        const char* name;
        int32_t layers;
        float x;  // at time 4 the last layer's x is 8, doubled by every layer above
    };
    // Six layers double the 8 five times, 8 * 32 = 256. Twenty double it nineteen times, 8 *
    // 524288 = 4194304, which a float still holds exactly. Evaluating a layer again for every read
    // would take 2^19 samples of the last one.
    const Case kCases[] = {
        {"six layers", 6, 8.0f * 32.0f},
        {"twenty layers", 20, 8.0f * 524288.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CASController controller;
        m_file = WriteCas(Chain(c.layers, true));
        ASSERT_TRUE(controller.Initialize(m_file.data(), m_file.size(), m_model.map));
        Counter counter;
        controller.userCallback = &counter;
        for (int32_t l = 0; l < c.layers; ++l) ASSERT_TRUE(controller.Play(l, u"chain", 0));
        controller.Update(4.0f);
        // The second pass has no Update before it and must still run every list again: a layer's
        // result is reused within one ComputePose, not from one to the next. The last layer
        // samples and issues no user command, hence one value fewer than there are layers.
        for (int frame = 0; frame < 2; ++frame) {
            counter.values.clear();
            controller.ComputePose(0);
            EXPECT_FLOAT_EQ(ArmX(), c.x);
            // Every layer above the last one, once, in the order they are reached.
            ASSERT_EQ(counter.values.size(), static_cast<size_t>(c.layers - 1));
            for (int32_t l = 0; l + 1 < c.layers; ++l) EXPECT_EQ(counter.values[static_cast<size_t>(l)], l);
        }
    }
}

// Layers 0 to 63 are evaluated and each reports its index, which makes 64 values. The request for
// layer 64 is refused with a trace line, so the depth of recursion stays bounded however many
// layers a file has.
TEST_F(CASControllerTest, AChainDeeperThanTheLimitIsCutShort) {
    CASController controller;
    m_file = WriteCas(Chain(70, false));
    ASSERT_TRUE(controller.Initialize(m_file.data(), m_file.size(), m_model.map));
    Counter counter;
    controller.userCallback = &counter;
    for (int32_t l = 0; l < 70; ++l) ASSERT_TRUE(controller.Play(l, u"chain", 0));
    testsupport::TraceCapture trace;
    controller.ComputePose(0);
    EXPECT_TRUE(trace.Contains("layers nested deeper than 64 at layer 64"));
    EXPECT_EQ(counter.values.size(), 64u);
}

TEST_F(CASControllerTest, AClipListReachedTwiceRunsOncePerRequest) {
    // Every layer's clip list calls back with its index and then asks for the
    // next layer's clip list twice.
    CasSpec spec = Chain(20, true);
    for (size_t l = 0; l < spec.layers.size(); ++l) {
        CasCommandList clip{Command(anm::kOpUserCommand, CasInt(static_cast<int32_t>(l)))};
        if (l + 1 < spec.layers.size()) {
            clip.push_back(Command(anm::kOpRunClipCommands, CasRaw(static_cast<uint32_t>(l + 1))));
            clip.push_back(Command(anm::kOpRunClipCommands, CasRaw(static_cast<uint32_t>(l + 1))));
        }
        // Here the last layer calls back too, so all twenty indices are expected. ComputePose is
        // never called in this test, so the user commands in the update lists do not run and the
        // recorded values come from the clip lists alone.
        spec.layers[l].animations[0].clip = clip;
    }
    m_file = WriteCas(spec);
    CASController controller;
    ASSERT_TRUE(controller.Initialize(m_file.data(), m_file.size(), m_model.map));
    struct Owner : Counter, CASController::PostProcedureCallback {
        void OnAim(const CASController::NodeMapEntry*, const CASController::NodeMapEntry*,
                   const CASController::NodeMapEntry*) override {}
        void OnTwoBoneIk(const CASController::NodeMapEntry*, const CASController::NodeMapEntry*,
                         const CASController::NodeMapEntry*) override {}
    } owner;
    controller.userCallback = &owner;
    controller.postProcedure = &owner;
    for (int32_t l = 0; l < 20; ++l) ASSERT_TRUE(controller.Play(l, u"chain", 0));
    // Within one request a list that has run is skipped when asked for again; otherwise layer 19
    // would run 2^19 times. The second request must give the full set once more, so the record of
    // what has run is not kept between requests.
    for (int request = 0; request < 2; ++request) {
        owner.values.clear();
        controller.RunClipCommands(0);
        ASSERT_EQ(owner.values.size(), 20u);
        for (int32_t l = 0; l < 20; ++l) EXPECT_EQ(owner.values[static_cast<size_t>(l)], l);
    }
}

TEST_F(CASControllerTest, LayersTimesNodesAboveTheLimitAreRefused) {
    struct Case {
        const char* name;
        uint32_t layers;
        size_t nodes;
        bool loads;
    };
    // The limit applies to the product, not to either number: 64 * 1024 = 65536 is accepted, and
    // one more layer makes 65 * 1024 = 66560, which is refused. The first row gives 2,000,000 with
    // few nodes and many layers.
    const Case kCases[] = {
        {"20,000 layers on 100 nodes", 20000, 100, false},
        {"exactly at the limit", 64, 1024, true},
        {"one layer past the limit", 65, 1024, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CasSpec spec = BaseSpec();
        spec.layers.assign(c.layers, CasLayerSpec{u"l", {}});
        std::vector<std::u16string> names;
        for (size_t n = 0; n < c.nodes; ++n) {
            const std::string digits = std::to_string(n);
            names.emplace_back(digits.begin(), digits.end());
        }
        FakeModel model(names);
        // Guards the set-up: if two names were equal the map would be smaller than c.nodes, and
        // the product under test would not be the one the row states.
        ASSERT_EQ(model.map.size(), c.nodes);
        std::vector<uint8_t> file = WriteCas(spec);
        testsupport::TraceCapture trace;
        CASController controller;
        EXPECT_EQ(controller.Initialize(file.data(), file.size(), model.map), c.loads);
        EXPECT_EQ(controller.IsInitialized(), c.loads);
        if (!c.loads) {
            const std::string line = std::to_string(c.layers) + " layers x " + std::to_string(c.nodes) +
                                     " nodes above the limit of 65536";
            EXPECT_TRUE(trace.Contains(line)) << (trace.Lines().empty() ? "" : trace.Lines().back());
        }
    }
}

// A motion node's movement is given to the owner as a delta per evaluation and kept out of the
// matrix written for it. The clip takes Root from (0, 0, 0) to (6, 0, 3) in 60 frames, so x grows
// by 0.1 and z by 0.05 per frame.
TEST_F(CASControllerTest, MotionNodeDeltasAndNodeWrites) {
    CasSpec spec;
    spec.clips.tracks = {Keys({{0, 0, 0}, {6, 0, 3}}), ConstantTrack(0, 0, 0.25f), ConstantTrack(0, 3, 0)};
    CanmNodeSpec root{u"Root", {0, 1, kCanmNoTrack}};
    CanmNodeSpec hand{u"Hand", {kCanmNoTrack, kCanmNoTrack, 2}};
    spec.clips.clips = {Clip(u"walk", 60, 60, 2, 0, {root, hand})};
    spec.sequences = {{u"walk", {0}}};
    spec.layers = {{u"base", {animtest::SequenceAnimation(u"walk", 0)}}};
    ASSERT_TRUE(Load(spec));
    m_model.Local(u"Hand") = animtest::Translation(1, 2, 3);
    m_model.Local(u"Hand").m[1][1] = 0.5f;
    m_model.Local(u"Hand").m[0][0] = 0.0f;  // a zero-length axis stays as it is
    // The odd starting translation makes the later identity check meaningful: it can only pass if
    // ComputePose really wrote the node.
    m_model.Local(u"Root") = animtest::Translation(40, 40, 40);
    testsupport::TraceCapture trace;
    m_controller.SetMotionNode(0, u"Nowhere");
    EXPECT_TRUE(trace.Contains("CASController::SetMotionNode( not found. : Nowhere)"));
    EXPECT_EQ(m_controller.GetLayer(0)->motionNode, -1);
    m_controller.SetMotionNode(0, u"Root");
    EXPECT_EQ(m_controller.GetLayer(0)->motionNode, 2);
    ASSERT_TRUE(m_controller.Play(0, u"walk", 0));

    // Evaluating after each of two equal steps takes x from 1 to 2 and z from 0.5 to 1, so the
    // second delta is 1 and 0.5. A total counted from the start would be 2 and 1.
    for (float step : {10.0f, 10.0f}) {
        m_controller.Update(step);
        m_controller.ComputePose(0);
    }
    const CASController::Layer& layer = *m_controller.GetLayer(0);
    EXPECT_EQ(layer.motionValid, 1);
    EXPECT_FLOAT_EQ(layer.motionTranslation.x, 1.0f);  // 2 - 1 over the second step
    EXPECT_FLOAT_EQ(layer.motionTranslation.z, 0.5f);
    EXPECT_FLOAT_EQ(layer.motionTranslation.w, 1.0f);
    // A constant rotation turns nothing from step to step.
    EXPECT_NEAR(layer.motionRotation.z, 0.0f, 1e-7f);
    EXPECT_NEAR(layer.motionRotation.w, 1.0f, 1e-7f);
    // The root's motion was taken out of the pose: identity written.
    animtest::ExpectNear(m_model.Local(u"Root"), tpk::mt::kIdentityMatrix);
    // Scale without rotation rescales the axis rows: y to 3, x (zero) kept.
    const tpk::mt::Matrix& h = m_model.Local(u"Hand");
    EXPECT_FLOAT_EQ(h.m[0][0], 0.0f);
    EXPECT_FLOAT_EQ(h.m[1][1], 3.0f);
    EXPECT_FLOAT_EQ(h.m[2][2], 0.0f);  // max(0, 0) of a unit row
    EXPECT_FLOAT_EQ(h.m[3][1], 2.0f);
    // The next Update marks the delta as no longer valid, so an owner has to read it after
    // ComputePose and before moving time on again.
    m_controller.Update(1.0f);
    EXPECT_EQ(layer.motionValid, 0);
}

TEST_F(CASControllerTest, CapturePoseFadesFromTheModelsCurrentNodes) {
    ASSERT_TRUE(Load(BaseSpec()));
    // The half angle is 0.25, so this is a turn of 0.5 radians about z. Capturing has to bring the
    // stretched y row back to unit length before it extracts a quaternion, or the result would not
    // match this one.
    const tpk::mt::Quaternion turn{0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)};
    tpk::mt::Matrix arm = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::FromQuaternion(arm, turn);
    for (int c = 0; c < 3; ++c) arm.m[1][c] *= 2.0f;  // a scaled axis is normalised away
    arm.SetRow(3, {3, 4, 5, 1});
    m_model.Local(u"Arm") = arm;
    m_controller.CapturePose(0);
    const anm::Pose& fade = m_controller.GetLayer(0)->fade;
    EXPECT_EQ(fade.quaternionValid, 1);
    // The scale channel is left out of a captured pose, so the doubled axis does not reach the
    // fade. Nothing has been played at this point: the capture reads the model's matrices, not the
    // layer's output.
    EXPECT_EQ(fade.nodes[0].channels, anm::kChannelTranslation | anm::kChannelRotation);
    EXPECT_FLOAT_EQ(fade.nodes[0].translation.y, 4.0f);
    EXPECT_NEAR(fade.nodes[0].rotation.z, std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(fade.nodes[0].rotation.w, std::cos(0.25f), 1e-6f);
}

TEST_F(CASControllerTest, UserCommandAndClipCommandsCallTheOwner) {
    struct Owner : CASController::UserCallback, CASController::PostProcedureCallback {
        void OnUserCommand(int32_t value) override { values.push_back(value); }
        void OnAim(const CASController::NodeMapEntry*, const CASController::NodeMapEntry*,
                   const CASController::NodeMapEntry*) override {}
        void OnTwoBoneIk(const CASController::NodeMapEntry*, const CASController::NodeMapEntry*,
                         const CASController::NodeMapEntry*) override {}
        std::vector<int32_t> values;
    } owner;
    CasSpec spec = BaseSpec();
    // The clip list calls back, then asks for its own layer's clip list.
    spec.layers[0].animations[0].clip =
        CasCommandList{Command(anm::kOpUserCommand, CasInt(42)), Command(anm::kOpRunClipCommands, CasRaw(0))};
    ASSERT_TRUE(Load(spec));
    m_controller.userCallback = &owner;
    ASSERT_TRUE(m_controller.Play(0, u"ab", 0));
    // The user callback is already set, yet nothing arrives: running clip commands depends on the
    // post-procedure callback being present, even for a list that uses only the other one. Play
    // has not run the list either, as the empty record shows.
    m_controller.RunClipCommands(0);  // without a post-procedure callback: nothing
    EXPECT_TRUE(owner.values.empty());
    m_controller.postProcedure = &owner;
    m_controller.RunClipCommands(0);
    // The list asks for itself in its second command. A single 42 shows that the inner request
    // ended at once instead of starting the list again.
    EXPECT_EQ(owner.values, std::vector<int32_t>{42});
}

TEST(CASDataRegistry, OneEntryPerFileAndNodeNames) {
    std::vector<uint8_t> file = WriteCas(BaseSpec());
    FakeModel model(kNodes);
    FakeModel other({u"Arm"});
    anm::CASDataRegistry& registry = anm::CASDataRegistry::Instance();
    // The registry is a single object for the whole process and may hold entries from elsewhere,
    // so the counts are compared with this starting value and not with zero.
    const size_t before = registry.EntryCount();
    testsupport::TraceCapture trace;
    {
        // The inner block destroys all three controllers before the final counts are taken. The
        // trace capture is outside it and so also sees the lines written when the entries are
        // released.
        CASController a, b, c;
        ASSERT_TRUE(a.Initialize(file.data(), file.size(), model.map));
        ASSERT_TRUE(b.Initialize(file.data(), file.size(), model.map));
        EXPECT_EQ(a.GetSharedData(), b.GetSharedData());
        EXPECT_EQ(a.GetSharedData()->count, 2);
        // The bytes are the same but the node names differ, so this one needs an entry of its own:
        // node numbers resolved against one model would be wrong for the other. That makes two
        // entries for three controllers.
        ASSERT_TRUE(c.Initialize(file.data(), file.size(), other.map));
        EXPECT_NE(c.GetSharedData(), a.GetSharedData());
        EXPECT_EQ(registry.EntryCount(), before + 2);
        // All five clips bind node Arm alike: one binding array serves them.
        EXPECT_EQ(c.GetSharedData()->bindingSet.size(), 1u);
        EXPECT_EQ(c.GetSharedData()->clips.size(), 5u);
    }
    EXPECT_EQ(registry.EntryCount(), before);
    int created = 0;
    int deleted = 0;
    for (const std::string& line : trace.Lines()) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. Two creations and two deletions are expected, one pair per entry and not
        // per controller.
        created += line.rfind("CASController(new : ", 0) == 0;
        deleted += line.rfind("CASController(delete : ", 0) == 0;
    }
    EXPECT_EQ(created, 2);
    EXPECT_EQ(deleted, 2);
}

TEST(CASDataRegistry, AThreadAskingDuringABuildWaitsAndSharesIt) {
    std::vector<uint8_t> file = WriteCas(BaseSpec());
    FakeModel model(kNodes);
    anm::CASDataRegistry& registry = anm::CASDataRegistry::Instance();
    // The first build holds until the second thread waits for it (a bounded
    // wait, only as a safety net against a registry that never makes it wait).
    struct Hold {
        // The build counter is atomic because a second build, if one took place, would call the
        // observer from the other thread. sawWaiter can be a plain bool: the observer's first call
        // alone writes it, and the test reads it after both threads have been joined.
        anm::CASDataRegistry* registry;
        std::atomic<int> builds{0};
        bool sawWaiter = false;
    } hold{&registry};
    registry.SetBuildObserver(
        [](void* user) {
            auto* h = static_cast<Hold*>(user);
            if (h->builds++ != 0) return;
            // The wait ends after at most 20000 sleeps of 500 microseconds, about ten seconds. If
            // no thread ever waits, sawWaiter becomes false and the test fails instead of hanging.
            for (int i = 0; i < 20000 && h->registry->WaitingCount() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            h->sawWaiter = h->registry->WaitingCount() == 1;
        },
        &hold);
    CASController first, second;
    std::thread a([&] { EXPECT_TRUE(first.Initialize(file.data(), file.size(), model.map)); });
    // The second thread starts only once a build is pending, so the first thread is the builder
    // and the second finds the entry unfinished.
    for (int i = 0; i < 20000 && registry.PendingCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    std::thread b([&] { EXPECT_TRUE(second.Initialize(file.data(), file.size(), model.map)); });
    a.join();
    b.join();
    // The observer points at a local object while the registry lives on, so it has to be removed
    // before this test returns. Both threads have been joined by then, so no build of theirs can
    // still be using it.
    registry.SetBuildObserver(nullptr, nullptr);
    EXPECT_TRUE(hold.sawWaiter);
    EXPECT_EQ(hold.builds.load(), 1);
    EXPECT_EQ(first.GetSharedData(), second.GetSharedData());
    EXPECT_EQ(first.GetSharedData()->count, 2);
    EXPECT_EQ(registry.WaitingCount(), 0);
}

}  // namespace
