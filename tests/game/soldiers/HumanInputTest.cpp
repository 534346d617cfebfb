/*
 * Follows player input from the raw pad, key and mouse values through the human's input record to
 * aim, velocity and state changes such as Stand, Move, Jump and Swim. Some tests fill the pad and
 * run whole scene steps. Others detach the player input, set velocities by hand and call a state
 * function directly, so that a single decision can be checked. The scheme flag is global and the
 * pad's device number has to match it, so tests that depend on the device set both together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/soldiers/HumanRig.h"

namespace human_input_test {

using namespace humanrig;

class HumanInputTest : public HumanScene {};

TEST_F(HumanInputTest, KeyboardMouseAndPadBecomeTheInputRecord) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    xgs::controller::UsePadScheme = 0;
    m_pad.device = 0;
    struct Case {
        const char* name;
        std::vector<int32_t> held;
        float moveX, moveZ;
    };
    // Positive x is the human's left and positive z its front. Opposite keys do not cancel out:
    // the lower action number wins. Two keys at right angles would give (1, 1) with length 1.41,
    // so each part is cut to 0.707.
    const Case kCases[] = {
        {"11 and 12: 11 wins, sideways left", {11, 12}, 1.0f, 0.0f},
        {"12 alone", {12}, -1.0f, 0.0f},
        {"9 and 10: 9 wins, forward", {9, 10}, 0.0f, 1.0f},
        {"10 alone", {10}, 0.0f, -1.0f},
        {"diagonal keys are cut to length 1", {9, 11}, std::sqrt(0.5f), std::sqrt(0.5f)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both the pad and the record start empty in each row, or a key held in the row before
        // would still count.
        for (auto& b : m_pad.buttons) b.Clear();
        for (int32_t action : c.held) m_pad.buttons[action].held = 1;
        human->ClearInput();
        human->ReadPlayerInput(m_pad, 0.05f);
        EXPECT_NEAR(human->input.move.x, c.moveX, 1e-6f);
        EXPECT_NEAR(human->input.move.z, c.moveZ, 1e-6f);
    }

    // Mouse: 600 units -> 25 -> 16; with carry 1 comes out and 15 stays.
    for (auto& b : m_pad.buttons) b.Clear();
    m_pad.buttons[6].value = 600.0f;
    EXPECT_EQ(human->GetAimInput(false).x, 16.0f);
    // Calls with carry change the remainder, so the order of these lines matters. The call without
    // carry left it at 0, as 0 + 16 - 1 = 15 shows.
    EXPECT_EQ(human->GetAimInput(true).x, 1.0f);
    EXPECT_EQ(human->aimRemainder.x, 15.0f);
    // 15 + 16 - 1 = 30, then 30 + 16 - 1 = 45, cut to 32.
    human->GetAimInput(true);
    EXPECT_EQ(human->aimRemainder.x, 30.0f);
    human->GetAimInput(true);
    EXPECT_EQ(human->aimRemainder.x, 32.0f);
    // Without movement the remainder drains by one a step.
    m_pad.buttons[6].value = 0.0f;
    EXPECT_EQ(human->GetAimInput(true).x, 1.0f);
    EXPECT_EQ(human->aimRemainder.x, 31.0f);

    // Buttons: jump is action 17 for human type 0, copied pressed and held.
    m_pad.buttons[17].pressed = 1;
    m_pad.buttons[17].held = 1;
    // For type 0 action 16 ends up in record slot 15; after the switch to type 1 the same pressed
    // button must leave that slot at 0.
    m_pad.buttons[16].pressed = 1;
    human->ClearInput();
    human->ReadPlayerInput(m_pad, 0.05f);
    EXPECT_EQ(human->input.buttons[HumanInput::kJumpPressed], 1);
    EXPECT_EQ(human->input.buttons[HumanInput::kJumpHeld], 1);
    EXPECT_EQ(human->input.buttons[15], 1);
    human->humanType = 1;  // the other layout reads action 33 for jump
    human->ClearInput();
    human->ReadPlayerInput(m_pad, 0.05f);
    EXPECT_EQ(human->input.buttons[HumanInput::kJumpPressed], 0);
    EXPECT_EQ(human->input.buttons[15], 0);

    // A full diagonal pad stick gives length 1.
    xgs::controller::UsePadScheme = 1;
    m_pad.device = 1;
    // Both stick axes are turned round on the way into the record: right (+1) becomes -x, and up
    // (-1) becomes +z, forward.
    Stick(1.0f, -1.0f);
    human->ClearInput();
    human->ReadPlayerInput(m_pad, 0.05f);
    EXPECT_NEAR(human->input.move.x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(human->input.move.z, std::sqrt(0.5f), 1e-6f);
}

TEST_F(HumanInputTest, ThePitchStaysWithinItsLimit) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    struct Case {
        const char* name;
        float limit;
        float stick;
        float expected;
    };
    // A negative limit stands for no limit of its own; the pitch then still stops at a quarter
    // turn, straight up or straight down.
    const Case kCases[] = {
        {"limit 0.3, up", 0.3f, 1.0f, 0.3f},
        {"limit 0.3, down", 0.3f, -1.0f, -0.3f},
        {"no limit, up", -1.0f, 1.0f, 1.5707964f},
        {"no limit, down", -1.0f, -1.0f, -1.5707964f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        human->aimLimits.x = c.limit;
        m_pad.axes[3].value = c.stick;  // the right stick's y
        // The angle carries over from row to row. The last row therefore starts at +1.57 and has
        // to cover half a turn within these 80 steps to reach its lower stop.
        Steps(80);
        EXPECT_FLOAT_EQ(human->aimAngles.x, c.expected);
    }
}

TEST_F(HumanInputTest, AFullStickWalksAtSixUnitsASecondThenStands) {
    TestHuman* human = MakeWalker({0, 0, 0, 1});
    ASSERT_NE(human, nullptr);
    Steps(10);  // settle on the floor
    ASSERT_EQ(human->StateName(), "Stand");
    EXPECT_EQ(human->Playing(), human->baseAnimations[HumanBase::kStand]);
    Stick(0.0f, -1.0f);  // forward: +z for a human facing +z
    std::vector<float> speeds;
    std::vector<std::string> states;
    const float startZ = human->GetPosition().z;
    // Each speed is recorded after its step, so speeds[n - 1] is the speed after n steps.
    for (int n = 0; n < 60; ++n) {
        Steps(1);
        speeds.push_back(std::hypot(human->smoothedVelocity.x, human->smoothedVelocity.z));
        states.push_back(human->StateName());
    }
    EXPECT_FLOAT_EQ(std::hypot(human->localTargetVelocity.x, human->localTargetVelocity.z), 6.0f);
    // Each step closes a tenth of the gap to the target speed of 6: 0.6 after one step, about 2.46
    // after five and 5.27 after twenty.
    for (int n : {1, 5, 20}) EXPECT_NEAR(speeds[n - 1], 6.0f * (1.0f - std::pow(0.9f, n)), 1e-4f) << n;
    // Already moving after the first step, at a speed of just 0.6, because the state goes by the
    // target velocity and not by the smoothed one.
    EXPECT_EQ(states[0], "Move");
    EXPECT_EQ(states.back(), "Move");
    // Above the walk/run border it runs; the clip's speed follows the pace.
    EXPECT_EQ(human->Playing(), human->baseAnimations[HumanBase::kRunF]);
    EXPECT_NEAR(human->Model().Controller().GetLayer(human->mainLayer)->speed,
                speeds.back() * kRunAnimationSpeed / 60.0f, 1e-3f);
    // The body went forward, about as far as the smoothed speed says.
    float expected = 0.0f;
    // Adds up speed times step length; with the smoothing above, sixty steps come to about 5.1
    // units instead of the 6 of an immediate start.
    for (float s : speeds) expected += s / 60.0f;
    EXPECT_NEAR(human->GetPosition().z - startZ, expected, 0.35f);
    EXPECT_NEAR(human->GetPosition().x, 0.0f, 0.05f);

    Stick(0.0f, 0.0f);
    // Letting go changes the state within one step, while the standing clip is only checked after
    // thirty more.
    Steps(1);
    EXPECT_EQ(human->StateName(), "Stand");
    Steps(30);
    EXPECT_EQ(human->Playing(), human->baseAnimations[HumanBase::kStand]);
}

TEST_F(HumanInputTest, TheMovingThresholdSeparatesStandFromMove) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    // Without player input, nothing from the pad can replace the target velocities set by hand
    // below.
    human->playerInput = nullptr;
    // A speed whose square is exactly the threshold.
    float v = 0.08f;
    // Steps through neighbouring floats until the square hits the threshold exactly. Eight tries
    // are allowed, and the assertion after the loop stops the test if none fits.
    for (int i = 0; i < 8 && v * v != HumanBase::kMovingSquared; ++i)
        v = std::nextafter(v, v * v < HumanBase::kMovingSquared ? 1.0f : 0.0f);
    ASSERT_EQ(v * v, HumanBase::kMovingSquared);
    human->localTargetVelocity = {v, 0.0f, 0.0f, 1.0f};
    // Exactly at the threshold neither state gives way: Stand needs more to start moving, and Move
    // needs less to stop. This keeps the human from flickering between the two at the border.
    human->Stand(1, nullptr, nullptr);
    EXPECT_EQ(human->StateName(), "Stand");
    human->localTargetVelocity = {v, 0.0f, 0.0f, 1.0f};
    human->ChangeAction(&HumanBase::Move);
    EXPECT_EQ(human->StateName(), "Move");
    human->Move(1, nullptr, nullptr);
    EXPECT_EQ(human->StateName(), "Move");
    // The next float below v is the smallest possible step under the threshold, and it must
    // already end Move.
    human->localTargetVelocity = {std::nextafter(v, 0.0f), 0.0f, 0.0f, 1.0f};
    human->Move(1, nullptr, nullptr);
    EXPECT_EQ(human->StateName(), "Stand");
}

TEST_F(HumanInputTest, TheMoveClipFollowsTheBodysMotionAndACutBackTheStick) {
    // The stick points forward (6 units a second along the facing); the
    // smoothed world velocity is where the body really goes, as a blast's
    // push or a turn the smoothing has not caught up with leaves it.
    struct Case {
        const char* name;
        float facing;
        Vector motion;
        int32_t clip;
    };
    // At yaw 0 the human looks along +z with +x on its left. At a quarter turn it looks along +x,
    // which puts +z on its right, so the same motion along +z asks for a different clip.
    const Case kCases[] = {
        {"pushed to its left", 0.0f, {6.0f, 0.0f, 0.5f, 1.0f}, HumanBase::kRunL},
        {"pushed to its right", 0.0f, {-6.0f, 0.0f, 0.5f, 1.0f}, HumanBase::kRunR},
        {"carried backwards", 0.0f, {0.5f, 0.0f, -6.0f, 1.0f}, HumanBase::kRunB},
        {"facing +x, moving along +z", 1.5707964f, {0.0f, 0.0f, 6.0f, 1.0f}, HumanBase::kRunR},
        {"facing +x, moving along +x", 1.5707964f, {6.0f, 0.0f, 0.0f, 1.0f}, HumanBase::kRunF},
    };
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    human->playerInput = nullptr;
    human->turn.adjustCount = 1;  // direction clips on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        human->smoothedAim.y = c.facing;
        // The stick points forward in each row, so a clip other than the forward one can only have
        // come from the motion.
        human->localTargetVelocity = {0.0f, 0.0f, 6.0f, 1.0f};
        human->smoothedVelocity = c.motion;
        // Target and smoothed velocity are equal, so there is no gap for the smoothing to close
        // and the motion stays as the row gives it.
        human->worldTargetVelocity = c.motion;
        human->ChangeAction(&HumanBase::Move);
        human->Move(1, nullptr, nullptr);
        ASSERT_EQ(human->StateName(), "Move");
        EXPECT_EQ(human->Playing(), human->baseAnimations[c.clip]);
        // The chosen clip already covers the direction, leaving little for the body to twist: 0.5
        // sideways against 6 is about 0.083 radians.
        EXPECT_LT(std::fabs(human->turn.yawOffsetTarget), 0.1f);
    }
    // Running against the stick's way the cut-back turns to the stick: forward.
    human->smoothedAim.y = 0.0f;
    human->smoothedVelocity = {0.0f, 0.0f, -6.0f, 1.0f};
    human->worldTargetVelocity = {0.0f, 0.0f, 6.0f, 1.0f};
    // The motion points backwards and the target forwards, so the forward clip proves that the
    // target decides here, the opposite of Move.
    human->ChangeAction(&HumanBase::CutBack);
    human->CutBack(1, nullptr, nullptr);
    ASSERT_EQ(human->StateName(), "CutBack");
    EXPECT_EQ(human->Playing(), human->baseAnimations[HumanBase::kCutBackF]);
}

TEST_F(HumanInputTest, AJumpGoesThroughStartUpFallAndLandBackToMove) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    Steps(10);
    Stick(0.0f, -0.5f);
    Steps(20);
    ASSERT_EQ(human->StateName(), "Move");
    const float groundY = human->GetPosition().y;
    // Pressed for a single step only, so that the landing does not start another jump and the
    // chain of states ends in Move.
    m_pad.buttons[17].pressed = 1;
    Steps(1);
    m_pad.buttons[17].pressed = 0;
    std::vector<std::string> states{"Move"};
    float highest = groundY;
    // The list begins with Move, so the loop must not stop until another state has been added; 200
    // steps is the limit if the human never gets back.
    for (int i = 0; i < 200 && !(states.back() == "Move" && states.size() > 1); ++i) {
        Steps(1);
        highest = std::max(highest, human->GetPosition().y);
        // Records changes only, so the comparison below checks the exact order of states, however
        // many steps each one lasts.
        if (human->StateName() != states.back()) states.push_back(human->StateName());
    }
    const std::vector<std::string> expected = {"Move", "JumpStart", "Jump", "Fall", "Land", "Move"};
    EXPECT_EQ(states, expected);
    // 7.2 up against gravity 14.7 rises about 1.76.
    EXPECT_NEAR(highest - groundY, 7.2f * 7.2f / (2.0f * 14.7f), 0.2f);
    // Back on the floor, within the support distance.
    EXPECT_NEAR(human->GetPosition().y, groundY, 0.1f);
}

TEST_F(HumanInputTest, AJumpStepThatLandsWhileFallingEndsInFallThenLand) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    human->ChangeAction(&HumanBase::Jump);
    // No airborne steps together with a downward speed describes a human already on the floor
    // while still in Jump. It must pass through Fall, and the landing follows on Fall's own call.
    human->airborneSteps = 0;
    human->walk.verticalVelocity.y = -1.0f;
    human->Jump(1, nullptr, nullptr);
    EXPECT_EQ(human->StateName(), "Fall");
    human->Fall(1, nullptr, nullptr);
    EXPECT_EQ(human->StateName(), "Land");
}

TEST_F(HumanInputTest, DeepWaterStartsSwimmingUnlessHeldByTheNeck) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    human->playerInput = nullptr;
    Steps(10);
    struct Case {
        const char* name;
        float depth;
        int32_t capture;
        const char* state;
    };
    const Case kCases[] = {
        {"1.5 above the feet", 1.5f, 0, "Stand"},
        {"1.6 above the feet", 1.6f, 0, "Swim"},
        {"1.6, held by the neck", 1.6f, 1, "Stand"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A row may have left the human swimming, so each one starts again from Stand.
        human->ChangeAction(&HumanBase::Stand);
        human->captureState = c.capture;
        const float y = human->GetPosition().y;
        // Adding the depth to y and taking y off again can round to slightly more than the depth.
        // The surface is nudged down until it does not, or the 1.5 row could land on the swimming
        // side of the limit.
        float surface = y + c.depth;
        while (surface - y > c.depth) surface = std::nextafter(surface, 0.0f);
        human->DeliverMessage(HumanBase::kMsgWater, &surface);
        Steps(1);
        EXPECT_EQ(human->StateName(), c.state);
        // The mode is 2 in each row, even when the human stays standing, and the step uses the
        // report up.
        EXPECT_EQ(human->waterMode, 2);
        EXPECT_FALSE(human->waterReported);
    }
    // With no new water message before this step, the mode falls back to 1, so water has to be
    // reported again for each step.
    Steps(1);
    EXPECT_EQ(human->waterMode, 1);
}

TEST_F(HumanInputTest, ThePauseKeyAsksForThePauseScreen) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    xgs::controller::UsePadScheme = 0;
    m_pad.device = 0;
    human->playerIndex = 0;
    testsupport::TraceCapture trace;
    // Stays pressed for the rest of the test, so the paused scene below is checked with the key
    // still down.
    m_pad.buttons[8].pressed = 1;
    Steps(1);
    EXPECT_TRUE(trace.Contains("HumanBase::OpenPauseMenu( no screen UiPause_Main : pad 0 )"));
    // Static, so that the lambda can write it without a capture. It starts at -1 because 0 is a
    // real pad index.
    static int opened = -1;
    SetPauseMenuOpener([](int32_t pad) {
        opened = pad;
        return true;
    });
    // A paused scene opens nothing.
    m_system->SetPauseFlags(1);
    human->PreUpdate(xgs::game::UpdateContext{});
    m_system->SetPauseFlags(0);
    EXPECT_EQ(opened, -1);
    trace.Clear();
    Steps(1);
    // Taken out before the checks, so the global opener does not stay behind for later tests.
    SetPauseMenuOpener(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(trace.Contains("OpenPauseMenu"));
}

TEST_F(HumanInputTest, AnOpenChatWheelTakesThePadsWalkOrTheMousesAimUntilItCloses) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    auto wheel = tpk::ut::MakeShared<int32_t>(1);
    // The human gets only a weak pointer. The wheel counts as open while the shared pointer here
    // lives, and resetting that pointer is all it takes to close it.
    human->OpenChatWheel(tpk::ut::WeakPtr<int32_t>(wheel));
    EXPECT_TRUE(human->IsChatWheelOpen());
    // Pad: the left stick walks no more (the right stick points at the wheel
    // and still turns the view).
    xgs::controller::UsePadScheme = 1;
    m_pad.device = 1;
    Stick(1.0f, 0.0f);
    human->ClearInput();
    human->ReadPlayerInput(m_pad, 0.05f);
    EXPECT_EQ(human->input.move.x, 0.0f);
    // Keyboard and mouse: the mouse points at the wheel, the keys still walk.
    xgs::controller::UsePadScheme = 0;
    m_pad.device = 0;
    for (auto& b : m_pad.buttons) b.Clear();
    // Key and mouse are active together, which shows that the open wheel takes only the mouse; its
    // sideways travel arrives in aim.y, the turn about the vertical axis.
    m_pad.buttons[12].held = 1;
    m_pad.buttons[6].value = 600.0f;
    human->ClearInput();
    human->ReadPlayerInput(m_pad, 0.05f);
    EXPECT_EQ(human->input.aim.y, 0.0f);
    EXPECT_EQ(human->input.move.x, -1.0f);
    // The wheel closed: the mouse aims again.
    wheel.Reset();
    EXPECT_FALSE(human->IsChatWheelOpen());
    human->ClearInput();
    human->ReadPlayerInput(m_pad, 0.05f);
    EXPECT_NE(human->input.aim.y, 0.0f);
    m_pad.buttons[6].value = 0.0f;
}

TEST_F(HumanInputTest, TheChatKeysAreTheShortcutAndFreeTextButtonsOfThePlayersLayout) {
    TestHuman* human = MakeWalker();
    ASSERT_NE(human, nullptr);
    struct Case {
        const char* name;
        int32_t humanType;
        int32_t button;
        bool shortcut;
        bool freeText;
    };
    // The shortcut moves with the layout, from button 25 for type 0 to 36 for type 1, while free
    // text stays on 13 for both.
    const Case kCases[] = {
        {"free text, button 13", 0, 13, false, true},
        {"shortcut, button 25", 0, 25, true, false},
        {"heavy layout: shortcut 36", 1, 36, true, false},
        {"heavy layout: 25 is not the shortcut", 1, 25, false, false},
        {"heavy layout: free text is 13 too", 1, 13, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (auto& b : m_pad.buttons) b.Clear();
        human->humanType = c.humanType;
        // Both queries read the pad directly, so neither a scene step nor ReadPlayerInput is
        // needed between pressing and asking.
        m_pad.buttons[c.button].held = 1;
        EXPECT_EQ(human->IsChatShortcutHeld(), c.shortcut);
        EXPECT_EQ(human->IsChatFreeTextHeld(), c.freeText);
    }
    for (auto& b : m_pad.buttons) b.Clear();
    human->humanType = 0;
}

}  // namespace human_input_test
