/*
 * Checks how a human drives its animation: clip lookup by prefix, aim pitch turned into a blend
 * variable, fewer poses with distance, and poses handed to the worker pool. Each test builds a
 * human in the shared scene, writes inputs straight into its fields, advances with Steps or the
 * update calls and reads the result back. An index of -1 stands for a clip that was not found.
 */
#include <gtest/gtest.h>

#include "animation_physics/animation/CASMtCalculate.h"
#include "tests/game/soldiers/HumanRig.h"

namespace human_animation_test {

using namespace humanrig;

class HumanAnimationTest : public HumanScene {};

TEST_F(HumanAnimationTest, MissingBaseClipsAreTracedOnceEachAndLeaveTheClipPlaying) {
    TestHuman* human = Make("h.tpo", HumanParams());
    ASSERT_NE(human, nullptr);
    testsupport::TraceCapture trace;
    human->SetBaseAnimation(u"human");
    // The capture may hold lines from other code, so only those that start with the function's
    // name are kept; rfind with position 0 matches at the start and nowhere else.
    std::vector<std::string> ours;
    for (const std::string& line : trace.Lines())
        if (line.rfind("HumanBase::SetBaseAnimation", 0) == 0) ours.push_back(line);
    const std::vector<std::string> expected = {"HumanBase::SetBaseAnimation( not found : human_wake_up_u)\n",
                                               "HumanBase::SetBaseAnimation( not found : human_wake_up_d)\n"};
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(human->baseAnimations[HumanBase::kWakeUpU], -1);
    EXPECT_GE(human->baseAnimations[HumanBase::kJumpLandR], 0);
    EXPECT_GE(human->plainAnimations[HumanBase::kSwimF], 0);
    ASSERT_EQ(human->prefixes.size(), 1u);
    EXPECT_EQ(human->prefixes[0], u"human");

    Steps(2);
    const int32_t playing = human->Playing();
    ASSERT_EQ(playing, human->baseAnimations[HumanBase::kStand]);
    // The wake-up clip is missing, so this asks for index -1, which has to leave the current clip
    // playing.
    human->PlayMain(human->baseAnimations[HumanBase::kWakeUpU]);
    EXPECT_EQ(human->Playing(), playing);

    // A prefix with no clips at all: one line per name.
    trace.Clear();
    human->SetBaseAnimation(u"nobody");
    size_t lines = 0;
    for (const std::string& line : trace.Lines()) lines += line.rfind("HumanBase::SetBaseAnimation", 0) == 0;
    EXPECT_EQ(lines, 37u);
}

TEST_F(HumanAnimationTest, TheAngleVariableMapsThePitchLimitsToZeroAndOne) {
    TestHuman* human = Make("h.tpo", HumanParams());
    ASSERT_NE(human, nullptr);
    struct Case {
        const char* name;
        float pitch;
        float expected;
    };
    const Case kCases[] = {
        {"ahead", 0.0f, 0.5f},
        {"up to the limit", 1.5707964f, 0.0f},
        {"down to the limit", -1.5707964f, 1.0f},
    };
    auto* angle = human->Model().Controller().GetVariable(human->variableIndex[HumanBase::kVAngle]);
    ASSERT_NE(angle, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Aim and smoothed aim get the same pitch, so one step is enough without smoothing lag.
        // The expected values follow 0.5 - pitch / pi: for 1.5707964 that is 0.5 - 0.5 = 0.
        human->aimAngles.x = c.pitch;
        human->smoothedAim.x = c.pitch;
        Steps(1);
        EXPECT_NEAR(angle->floatValue, c.expected, 1e-6f);
    }
}

TEST_F(HumanAnimationTest, TheFrameSkipThinsOutPosesWithDistance) {
    struct Case {
        const char* name;
        bool visible;
        float distance;
        int32_t divisor;
    };
    const Case kCases[] = {
        {"visible at 25", true, 25.0f, 1},
        {"visible at 50", true, 50.0f, 4},
        {"visible at 100", true, 100.0f, 8},
        {"visible at 130", true, 130.0f, 16},
        {"not visible", false, 10.0f, 16},
    };
    datakit::TpoWriter writer = HumanParams();
    writer.Add(u"human_frame_skip_enable", TpoNode::Int(1));
    TestHuman* human = Make("skip.tpo", writer);
    ASSERT_NE(human, nullptr);
    EXPECT_TRUE(human->turn.frameSkip);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HumanBase::FrameSkipDivisor(c.visible, c.distance * c.distance), c.divisor);
        int posed = 0;
        // Sixteen steps span the longest skip interval, so every divisor fits a whole number of
        // times: divisor 4 gives 4 poses, divisor 16 gives 1.
        for (int i = 0; i < 16; ++i) {
            // What the renderer would have reported for the frame before.
            human->Model().drawnThisFrame = c.visible ? 1 : 0;
            human->Model().nearestThisFrame = c.distance * c.distance;
            Steps(1);
            posed += human->posedThisStep ? 1 : 0;
        }
        EXPECT_EQ(posed, 16 / c.divisor);
    }
    // Without the key every step is posed.
    TestHuman* plain = Make("plain.tpo", HumanParams());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->turn.frameSkip);
    int posed = 0;
    for (int i = 0; i < 8; ++i) {
        Steps(1);
        posed += plain->posedThisStep ? 1 : 0;
    }
    EXPECT_EQ(posed, 8);
}

TEST_F(HumanAnimationTest, ThePoseIsQueuedForTheWorkersWhenThePoolExists) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    // The pool has to exist before PreUpdate, which then queues the pose as one job; Run empties
    // the queue before Update carries on with the human.
    auto* pool = xgl::anm::CASMtCalculate::CreateInstance(1);
    xgs::game::UpdateContext context;
    human->PreUpdate(context);
    EXPECT_TRUE(human->posedThisStep);
    EXPECT_EQ(pool->GetJobCount(), 1u);
    pool->Run();
    EXPECT_EQ(pool->GetJobCount(), 0u);
    human->Update(context);
    // The pool is reached through a static instance, so it is destroyed here to keep later tests
    // from queueing into it.
    xgl::anm::CASMtCalculate::DestroyInstance();
}

}  // namespace human_animation_test
