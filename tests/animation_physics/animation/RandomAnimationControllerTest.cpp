/*
 * Runs the random idle controller against a small controller file in steps of one frame and checks
 * how it reads its groups, picks by weight and waits between picks. The fixture writes both the
 * animations and the group parameters, and fixes the global random seed for each test. A test
 * hands the "random" value to Initialize, chooses a group with SetGroup and then calls Step, which
 * lets the random controller act before the animation advances. The timer and the idle layer's
 * animation index show which phase it is in.
 */
#include "animation_physics/animation/RandomAnimationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "base/data/Tpo.h"
#include "framework/app/GlobalRandom.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using namespace datakit;
using xgl::anm::CASController;

// Builds one group as nested arrays: [[minWait, maxWait], restart, [[name, weight], ...]]. The
// reader goes by position, so the order of the elements is the format.
TpoNode Group(float minWait, float maxWait, int32_t restart, std::vector<std::pair<std::u16string, float>> picks) {
    std::vector<TpoNode> entries;
    for (const auto& [name, weight] : picks)
        entries.push_back(TpoNode::Array({TpoNode::String(name), TpoNode::Float(weight)}));
    return TpoNode::Array({TpoNode::Array({TpoNode::Float(minWait), TpoNode::Float(maxWait)}), TpoNode::Int(restart),
                           TpoNode::Array(entries)});
}

class RandomAnimationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Layer "idle": "twitch" ends at 10, "look" at 20, "clean" at 30.
        CasSpec spec;
        // The clip has no nodes and the animations play no sequence, so only layer time and the
        // end frames matter to these tests.
        spec.clips.clips = {CanmClipSpec{u"still", 0, 60, 1, 0, {}}};
        CasLayerSpec idle{u"idle", {}};
        for (const auto& [name, end] : {std::pair{u"twitch", 10.0f}, {u"look", 20.0f}, {u"clean", 30.0f}}) {
            CasAnimationSpec a;
            a.name = name;
            a.end = CasEndFrame(end);
            idle.animations.push_back(a);
        }
        // The empty layer in front puts "idle" at index 1, which Step and Idle use directly. It
        // also means that a name lookup which merely returned 0 would be noticed.
        spec.layers = {{u"base", {}}, idle};
        m_file = WriteCas(spec);
        ASSERT_TRUE(m_controller.Initialize(m_file.data(), m_file.size(), m_model.map));

        TpoWriter writer;
        // Group 0 never waits and has uneven weights, group 1 waits 30 to 60 and has a single
        // pick, and group 2 names an animation that the layer lacks.
        writer.Add(u"random", TpoNode::Array({TpoNode::Array({
                                  Group(0, 0, 0, {{u"twitch", 1}, {u"look", 1}, {u"clean", 2}}),
                                  Group(30, 60, 1, {{u"look", 3}}),
                                  Group(5, 5, 0, {{u"missing", 1}, {u"look", 1}}),
                              })}));
        m_parameters = writer.Write(Endian::Big);
        ASSERT_TRUE(m_document.Attach(m_parameters.data(), m_parameters.size()));
        // The seed is shared by the whole process, so it is saved here and put back in TearDown;
        // other tests then see no change.
        m_seed = xgs::GlobalRandomSeed();
        xgs::GlobalRandomSeed() = 1977;
    }
    void TearDown() override { xgs::GlobalRandomSeed() = m_seed; }

    // One fixed step of the owner: the idle controller, then the animation.
    void Step() {
        // Must come before the controller's update: a pick made here is advanced in the same step
        // and stands at frame 1 when Step returns. The step counts in the tests depend on this.
        m_random.Update(1.0f);
        m_controller.Update(1.0f);
        m_controller.ComputePose(1);
    }
    CASController::Layer& Idle() { return *m_controller.GetLayer(1); }

    animtest::FakeModel m_model{{u"Root"}};
    // The buffers are declared ahead of the document and the controllers that are given pointers
    // to them, and m_random after m_controller. Members are destroyed in reverse order, so nothing
    // outlives what it was pointed at.
    std::vector<uint8_t> m_file;
    std::vector<uint8_t> m_parameters;
    tpk::TpoDocument m_document;
    CASController m_controller;
    RandomAnimationController m_random;
    uint64_t m_seed = 0;
};

TEST_F(RandomAnimationControllerTest, InitializeReadsGroupsAndTracesUnknownNames) {
    testsupport::TraceCapture trace;
    m_random.Initialize(&m_controller, u"idle", m_document.FindValue(u"random"));
    EXPECT_EQ(m_random.GetLayer(), 1);
    EXPECT_EQ(m_random.GetGroup(), -1);
    ASSERT_EQ(m_random.GetGroups().Count(), 3u);
    const RandomAnimationController::Group& first = m_random.GetGroups()[0];
    EXPECT_FLOAT_EQ(first.totalWeight, 4.0f);
    EXPECT_EQ(first.entries[2].animation, 2);
    EXPECT_EQ(m_random.GetGroups()[1].restart, 1);
    EXPECT_FLOAT_EQ(m_random.GetGroups()[1].maximumWait, 60.0f);
    // An unknown name keeps its place in the group with index -1 instead of being dropped, so the
    // entries still line up with the parameters.
    EXPECT_EQ(m_random.GetGroups()[2].entries[0].animation, -1);
    EXPECT_TRUE(trace.Contains("CASController::GetAnimationIndex(not found. : missing)"));
    EXPECT_TRUE(trace.Contains("RandomAnimationController::Initialize( not found. group:2 name:missing)"));
}

TEST_F(RandomAnimationControllerTest, PicksByWeight) {
    m_random.Initialize(&m_controller, u"idle", m_document.FindValue(u"random"));
    m_random.SetGroup(0);
    struct Case {
        float r;
        int32_t pick;
    };
    // Weights 1, 1, 2 (total 4): r x 4 minus each weight until below 0.
    const Case kCases[] = {{0.0f, 0}, {0.24f, 0}, {0.3f, 1}, {0.5f, 2}, {0.9f, 2}, {0.9999f, 2}};
    // For r = 0.3 the value is 1.2; less 1 leaves 0.2, less 1 again is below 0, so entry 1 wins.
    // For r = 0.5 the value 2 drops to exactly 0 after two entries, which is not below 0, so entry
    // 2 is taken.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(m_random.PickAnimationAt(c.r), c.pick);
    }
}

TEST_F(RandomAnimationControllerTest, TheWaitStartsOnlyAfterThePickHasFinishedAndTheLayerIsClearedMeanwhile) {
    m_random.Initialize(&m_controller, u"idle", m_document.FindValue(u"random"));
    m_random.speed = 1.0f;
    Step();  // no group yet: nothing plays
    EXPECT_EQ(Idle().animation, -1);

    m_random.SetGroup(1);
    // The first wait may be anywhere from 0 up to the maximum of 60; the minimum of 30 is expected
    // only of the wait drawn along with a pick, further down.
    const float firstWait = m_random.GetTimer();
    EXPECT_GE(firstWait, 0.0f);
    EXPECT_LT(firstWait, 60.0f);
    m_random.SetGroup(1);  // the current group again keeps the running wait
    EXPECT_FLOAT_EQ(m_random.GetTimer(), firstWait);

    int waited = 0;
    while (Idle().animation < 0 && waited < 100) {
        Step();
        ++waited;
    }
    // Each step takes 1 off the wait and the pick comes in the step that uses it up: 12.3 needs 13
    // steps. A wait of 0 still needs the one step that makes the pick.
    EXPECT_EQ(waited, std::max(1, static_cast<int>(std::ceil(firstWait))));
    ASSERT_EQ(Idle().animation, 1);  // "look", the group's only pick
    // The next wait is already drawn when the pick starts, and the timer holds it unchanged until
    // the animation has finished.
    const float wait = m_random.GetTimer();
    EXPECT_GE(wait, 30.0f);
    EXPECT_LT(wait, 60.0f);

    // While "look" plays (to 20) the wait does not run and the layer stays.
    int playing = 0;
    while (!m_controller.IsFinished(1) && playing < 100) {
        Step();
        ++playing;
        ASSERT_FLOAT_EQ(m_random.GetTimer(), wait);
        ASSERT_EQ(Idle().animation, 1);
    }
    // 1 + 18 = 19, so the layer counts as finished one step short of its end frame 20.
    EXPECT_EQ(playing, 18);  // from frame 1 (the pick's own step) to 19
    // Finished: the wait runs, with the layer cleared, then the next pick.
    Step();
    EXPECT_EQ(Idle().animation, -1);
    EXPECT_FLOAT_EQ(m_random.GetTimer(), wait - 1.0f);
    // Starts at 1 because the step above both cleared the layer and took the first unit off the
    // wait. A wait of 41.5 thus gives 42 steps in all.
    int cleared = 1;
    while (Idle().animation < 0 && cleared < 100) {
        Step();
        ++cleared;
    }
    EXPECT_EQ(cleared, static_cast<int>(std::ceil(wait)));
    EXPECT_EQ(Idle().animation, 1);
}

TEST_F(RandomAnimationControllerTest, AWaitOfZeroPlaysAsSoonAsTheLayerIsFree) {
    m_random.Initialize(&m_controller, u"idle", m_document.FindValue(u"random"));
    m_random.speed = 2.0f;
    m_random.SetGroup(0);
    EXPECT_FLOAT_EQ(m_random.GetTimer(), 0.0f);
    Step();
    ASSERT_GE(Idle().animation, 0);
    EXPECT_FLOAT_EQ(Idle().speed, 2.0f);
    // Each pick is followed at once by the next when it finishes: the layer
    // never stands empty.
    for (int i = 0; i < 60; ++i) {
        // At speed 2 the longest pick, ending at 30, takes no more than 15 steps, so 60 steps
        // cover several changes from one pick to the next.
        Step();
        ASSERT_GE(Idle().animation, 0) << "step " << i;
    }
}

}  // namespace
