/*
 * Drives scripted pads, keys and mouse moves through the input rig and checks what comes out as
 * player bindings and as menu words. In most tests Frame polls the devices, and then an Update
 * turns the channel states into held, pressed, released and repeat. The global UsePadScheme picks
 * the pad or the keyboard table, but writing it does not rebind the player buttons by itself;
 * RefreshBindings or the manager's own scheme choice does that. UiInputTest steps the menu side
 * directly and leaves the player bindings aside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "InputRig.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/PlayerOptions.h"

using namespace xgs::controller;
using xgs::ControllerManager;
using xgs::UiInput;
namespace pad = pal::pad;

namespace {

class Options : public PlayerOptionsSource {
public:
    uint8_t vibration = 1;
    // -1 matches none of the slots asked for, so GetKeyCode returns the default for each of them
    // until a test sets an override.
    int32_t overrideSlot = -1;
    int32_t overrideCode = 0;
    uint8_t GetVibration(int32_t) override { return vibration; }
    int32_t GetKeyCode(int32_t, int32_t slot) override {
        return slot == overrideSlot ? overrideCode : GetDefaultKeyCode(slot);
    }
};

class ControllerManagerTest : public inputrig::InputRig {
protected:
    void SetUp() override {
        InputRig::SetUp();
        // Installed before the manager is created and removed only after it is destroyed, so the
        // source is there for the manager's whole life.
        SetPlayerOptions(&options);
        manager = ControllerManager::CreateInstance();
    }
    void TearDown() override {
        ControllerManager::DestroyInstance();
        SetPlayerOptions(nullptr);
        InputRig::TearDown();
    }
    Options options;
    ControllerManager* manager = nullptr;
};

TEST(InputBindingTest, HeldTwentyStepsRepeatsOnSteps1_17_19) {
    Channel c;
    InputBinding b;
    b.source = &c;
    std::vector<int> repeats;
    c.state = 1;
    for (int step = 1; step <= 20; ++step) {
        b.Update(1);
        if (b.repeat) repeats.push_back(step);
        EXPECT_EQ(b.pressed, step == 1);
    }
    // The first repeat comes with the press, the next after 16 ticks (1 + 16 = 17), and then one
    // every 2 ticks (19). The next would be step 21, after the loop has ended.
    EXPECT_EQ(repeats, (std::vector<int>{1, 17, 19}));
    c.state = 0;
    b.Update(1);
    EXPECT_EQ(b.released, 1);
    EXPECT_EQ(b.held, 0);
}

TEST(InputBindingTest, TicksPerFrameRunTheCounterDown) {
    struct Case {
        const char* name;
        int32_t ticks;
        std::vector<int> repeats;
    };
    // At two ticks a frame, the 16-tick delay takes 8 frames, so the second repeat falls on frame
    // 9, and the 2-tick interval then gives one every frame. With no ticks the counter stands
    // still and only the press repeats.
    const Case kCases[] = {
        {"two ticks", 2, {1, 9, 10, 11, 12}},
        {"no ticks", 0, {1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Channel ch;
        ch.state = 1;
        InputBinding b;
        b.source = &ch;
        std::vector<int> repeats;
        for (int frame = 1; frame <= 12; ++frame) {
            b.Update(c.ticks);
            if (b.repeat) repeats.push_back(frame);
        }
        EXPECT_EQ(repeats, c.repeats);
    }
}

TEST_F(ControllerManagerTest, ConstructionUsesThePadSchemeEvenForKeyboard) {
    // The fixture has already built a manager, so it is replaced to see what construction does
    // while the flag asks for the keyboard.
    ControllerManager::DestroyInstance();
    UsePadScheme = 0;
    manager = ControllerManager::CreateInstance();
    auto* p0 = manager->GetPlayerInput(0);
    // Pad table: button 13 is KeyT; keyboard table would bind slot 36 there.
    ASSERT_NE(p0->buttons[0].source, nullptr);
    EXPECT_EQ(p0->buttons[0].source->name, u"LeftStickX");
    EXPECT_EQ(manager->GetUiInput().playerSets[0], 0);
    EXPECT_EQ(manager->GetUiInput().playerSets[1], 1);

    manager->RefreshBindings();  // now the keyboard scheme applies
    EXPECT_EQ(p0->buttons[9].source->name, u"KeyW");
    EXPECT_EQ(p0->buttons[20].source->name, u"MouseMoveZ");
    EXPECT_EQ(p0->buttons[21].source->name, u"MouseReverseMoveZ");
    EXPECT_EQ(p0->buttons[0].source->name, u"LeftStickX");  // left as it was

    // Back to the pad scheme: buttons 8 and 37..78 keep their keyboard keys.
    UsePadScheme = 1;
    manager->RefreshBindings();
    EXPECT_EQ(p0->buttons[8].source->name, u"KeyEscape");
    EXPECT_EQ(p0->buttons[37].source->name, u"MouseR");  // slot 53
    EXPECT_EQ(p0->buttons[13].source->name, u"KeyT");
}

TEST_F(ControllerManagerTest, TheStartSchemeFollowsWhetherAPadIsConnected) {
    auto* p0 = manager->GetPlayerInput(0);
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "pad connected" : "no pad");
        pads.Connect(0, connected);
        manager->ChooseSchemeByConnectedPad();
        EXPECT_EQ(UsePadScheme, connected ? 1 : 0);
        // Stops the test before the next line reads the name through the pointer.
        ASSERT_NE(p0->buttons[18].source, nullptr);
        EXPECT_EQ(p0->buttons[18].source->name, connected ? u"RightTrigger" : u"MouseL");
    }
}

TEST_F(ControllerManagerTest, APadConnectedOrRemovedChoosesAgainUntilAScreenDecides) {
    struct Case {
        const char* name;
        // What a screen does after the start-up choice (no pad): nothing,
        // writes the flag itself, or decides through the manager.
        int decision;  // -1 none; 0 or 1 written; 10 + scheme DecideScheme
        uint8_t withPad;
        uint8_t afterRemoval;
    };
    // In the second case the flag is written behind the manager's back, and the value survives the
    // pad's removal. In the third, 10 means DecideScheme(0), and keyboard and mouse stay through
    // both plugging in and pulling out.
    const Case kCases[] = {
        {"followed", -1, 1, 0},
        {"the title chose the pad itself", 1, 1, 1},
        {"decided for keyboard and mouse", 10, 0, 0},
    };
    auto* p0 = manager->GetPlayerInput(0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        pads.Connect(0, false);
        manager->ChooseSchemeByConnectedPad();
        ASSERT_EQ(UsePadScheme, 0);
        if (c.decision == 0 || c.decision == 1) UsePadScheme = static_cast<uint8_t>(c.decision);
        if (c.decision >= 10) manager->DecideScheme(static_cast<uint8_t>(c.decision - 10));
        // One update while the pad is still absent, so that the connection below is a change
        // between two updates.
        manager->Update();
        pads.Connect(0, true);
        manager->Update();
        EXPECT_EQ(UsePadScheme, c.withPad);
        if (c.decision < 0) {
            EXPECT_EQ(p0->buttons[18].source->name, u"RightTrigger") << "bound again";
        }
        pads.Connect(0, false);
        manager->Update();
        EXPECT_EQ(UsePadScheme, c.afterRemoval);
    }
}

TEST_F(ControllerManagerTest, AButtonHeldAsItsPadIsPluggedInReadsHeldInTheStepOfTheSwitch) {
    // No pad: player 0 reads the keyboard and mouse, and device 1 reads pad 0.
    pads.Connect(0, false);
    manager->ChooseSchemeByConnectedPad();
    ASSERT_EQ(UsePadScheme, 0);
    Frame();
    manager->Update();
    // The pad comes in with A and the right trigger held. This step's poll
    // still runs under the keyboard scheme; the switch happens in Update.
    // Scripted, one state a read: the switch must not read the pad again.
    pads.Connect(0, true);
    pad::State s;
    s.buttons = pad::kA;
    s.rightTrigger = 255;
    pads.Script(0, s);
    pad::State second = s;
    second.buttons = pad::kA | pad::kB;
    // Each read consumes one scripted state. A second read during the switch would use this one up
    // early, so B would not be newly pressed in the next step and X would appear too soon.
    pads.Script(0, second);
    pad::State third = second;
    third.buttons = pad::kA | pad::kB | pad::kX;
    pads.Script(0, third);
    Frame();
    manager->Update();
    ASSERT_EQ(UsePadScheme, 1);
    auto* p0 = manager->GetPlayerInput(0);
    auto* p1 = manager->GetPlayerInput(1);
    EXPECT_EQ(p0->axes[6].held, 1) << "A, in the step of the switch";
    EXPECT_EQ(p0->buttons[18].held, 1) << "fire on the right trigger";
    EXPECT_EQ(p1->axes[6].held, 0) << "player 1 has no pad: pad 0's buttons are not his";
    // Held on: no let-go, no second press; the script's second state.
    Frame();
    manager->Update();
    EXPECT_EQ(p0->buttons[18].held, 1);
    EXPECT_EQ(p0->buttons[18].released, 0);
    EXPECT_EQ(p0->buttons[18].pressed, 0);
    EXPECT_EQ(p0->axes[7].pressed, 1) << "B, the second scripted state";
    EXPECT_EQ(p0->axes[8].held, 0) << "X belongs to the third";
    // Pulled out while held: player 0 reads the keyboard and mouse again at
    // once, and nothing of the pad stays held on either player.
    pads.Connect(0, false);
    Frame();
    manager->Update();
    ASSERT_EQ(UsePadScheme, 0);
    EXPECT_EQ(p0->buttons[18].source->name, u"MouseL");
    EXPECT_EQ(p0->buttons[18].held, 0);
    EXPECT_EQ(p1->axes[6].held, 0);
}

// When slot 43 holds the wheel, button 20 takes one direction and button 21 the reverse. When it
// holds an ordinary key there is no reverse, so button 21 is left without a source.
TEST_F(ControllerManagerTest, WheelRuleFollowsSlot43) {
    UsePadScheme = 0;
    options.overrideSlot = 43;
    options.overrideCode = 15 + 16;  // KeyQ
    manager->RefreshBindings();
    auto* p0 = manager->GetPlayerInput(0);
    EXPECT_EQ(p0->buttons[20].source->name, u"KeyQ");
    EXPECT_EQ(p0->buttons[21].source, nullptr);

    options.overrideSlot = -1;
    manager->RefreshBindings();
    inputrig::g_now += 1000000000ull;
    // Negative wheel movement must come out on the reverse button alone.
    Wheel(-2);
    Frame();
    manager->Update();
    EXPECT_EQ(p0->buttons[21].held, 1);  // wheel backward
    EXPECT_EQ(p0->buttons[20].held, 0);
}

TEST_F(ControllerManagerTest, UnassignedSlotReadsReleasedAndStopsMotors) {
    pads.Connect(1, true);
    pad::State s;
    s.buttons = pad::kA;
    pads.Set(1, s);
    auto* p1 = manager->GetPlayerInput(1);
    // The channel pointer is kept because unassigning the pad clears the one in the player's
    // binding, and the motor's final value still has to be read.
    Channel* motor = p1->lowMotor.channel;
    ASSERT_NE(motor, nullptr);
    motor->value = 0.8f;
    // -1 takes the pad away from player 1 while A is held and the motor is running. The buttons
    // must read released, and the motor must be set to zero so that it does not go on running with
    // no owner.
    manager->AssignPad(1, -1);
    Frame();
    manager->Update();
    for (const auto& b : p1->buttons) EXPECT_EQ(b.held, 0);
    for (const auto& b : p1->axes) EXPECT_EQ(b.source, nullptr);
    EXPECT_EQ(p1->lowMotor.channel, nullptr);
    EXPECT_EQ(motor->value, 0.0f);
    EXPECT_EQ(motor->state, 1);
}

TEST_F(ControllerManagerTest, PadAndKeysReachPlayerBindingsAndVibrationOption) {
    pads.Connect(0, true);
    pad::State s;
    s.buttons = pad::kA;
    pads.Set(0, s);
    options.vibration = 0;
    Frame();
    manager->Update();
    auto* p0 = manager->GetPlayerInput(0);
    EXPECT_EQ(p0->axes[6].held, 1);  // A
    EXPECT_EQ(p0->axes[6].pressed, 1);
    EXPECT_EQ(p0->lowMotor.enabled, 0);
    EXPECT_EQ(p0->highMotor.enabled, 0);

    ControllerManager::DestroyInstance();
    UsePadScheme = 0;
    manager = ControllerManager::CreateInstance();
    // Needed because construction binds the pad scheme even though the flag says keyboard; without
    // it, Space would not be on button 17.
    manager->RefreshBindings();
    Key(0x20, true);  // Space: slot 42 (jump) on button 17
    Frame();
    manager->Update();
    EXPECT_EQ(manager->GetPlayerInput(0)->buttons[17].pressed, 1);
}

class UiInputTest : public ControllerManagerTest {
protected:
    uint32_t Held(int32_t set) { return manager->GetUiInput().sets[set].words[UiInput::kHeld]; }
    // Calls the menu update directly with one tick, so these tests do not depend on the manager's
    // Update or on its scheme choice.
    void Step() {
        Frame();
        manager->GetUiInput().Update(1);
    }
};

TEST_F(UiInputTest, DecideWinsOverCancel) {
    Key(0x20, true);  // Space
    Key(0x1B, true);  // Escape
    Step();
    auto& ui = manager->GetUiInput();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // On the first step of a press, the held, pressed and repeat words carry the decide bit
        // and the released word is empty. The bits from Escape must be missing from all of them.
        uint32_t expected = k == UiInput::kHeld || k == UiInput::kPressed || k == UiInput::kRepeat ? 0x40u : 0u;
        EXPECT_EQ(ui.sets[0].words[k], expected);
        // Only set 0 has input, so the combined words and the player's words must equal that set's
        // words.
        EXPECT_EQ(ui.anyWords[k], expected);
        EXPECT_EQ(ui.playerWords[k], expected);
    }
}

// Cancel without decide keeps only menu, cancel and the escape key in all
// four words: held directions, aux and chat drop out.
TEST_F(UiInputTest, CancelKeepsOnlyMenuCancelAndEscape) {
    Key(0x1B, true);  // Escape: menu, cancel and the escape key
    Key(0x28, true);  // Down arrow
    Key(0xA2, true);  // ControlL: aux
    Key(0x54, true);  // T: chat
    Step();
    auto& ui = manager->GetUiInput();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // 0x40A0 is three bits, 0x4000, 0x80 and 0x20, for the three actions that survive. The
        // released word is empty because no key has been let go.
        const uint32_t expected = k == UiInput::kReleased ? 0u : 0x40A0u;
        EXPECT_EQ(ui.sets[0].words[k], expected);
    }
}

TEST_F(UiInputTest, ArrowKeysJoinDirectionsUnlessSeparate) {
    struct Case {
        uint8_t separate;
        uint32_t held;
    };
    // The arrow sets its own bit, 0x0200, and normally the shared direction bit, 0x0002, as well.
    // With the arrows separate, only its own bit remains. The key stays down through both cases,
    // so only the held word is compared.
    const Case kCases[] = {{0, 0x0202}, {1, 0x0200}};
    Key(0x28, true);  // Down arrow
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.separate);
        manager->GetUiInput().arrowsSeparate = c.separate;
        Step();
        EXPECT_EQ(Held(0), c.held);
    }
}

TEST_F(UiInputTest, KeyboardSchemeIgnoresPadOnSetZeroAndDisabledSetKeepsAux) {
    UsePadScheme = 0;
    pads.Connect(0, true);
    pad::State s;
    s.buttons = pad::kA;
    pads.Set(0, s);
    Step();
    EXPECT_EQ(Held(0) & 0x40, 0u);  // set 0: keyboard only
    EXPECT_EQ(Held(1) & 0x40, 0x40u);  // set 1 reads user 0 in this scheme

    inputrig::g_now += 1000000000ull;
    Step();
    MoveMouse(25, -7);
    Key(0xA2, true);  // ControlL
    // Disabling the set drops its menu actions but keeps aux (0x1000), and the mouse movement
    // still arrives as the pointer.
    manager->GetUiInput().setEnabled[0] = 0;
    Step();
    EXPECT_EQ(Held(0), 0x1000u);
    EXPECT_FLOAT_EQ(manager->GetUiInput().sets[0].pointerX, 25.0f);
    EXPECT_FLOAT_EQ(manager->GetUiInput().sets[0].pointerY, -7.0f);

    UsePadScheme = 1;
    // The same movement again, so the zero below comes from the scheme and not from a mouse at
    // rest.
    MoveMouse(25, -7);
    Step();
    EXPECT_FLOAT_EQ(manager->GetUiInput().sets[0].pointerX, 0.0f);  // pad scheme: no pointer
}

TEST_F(UiInputTest, APlayersGameInputSwitchesTheSetThePlayerListensTo) {
    UiInput& ui = manager->GetUiInput();
    struct Case {
        const char* name;
        int32_t playerSets[2];
        int32_t player;
        bool changed;
        uint8_t set0, set1;
    };
    // The set switched off is the one the player listens to, not the one with the player's number:
    // player 0 on set 1 turns off set 1. A player without a set, or an index outside the two
    // players, changes nothing and returns false.
    const Case kCases[] = {
        {"player 0 on set 0", {0, 1}, 0, true, 0, 1},
        {"player 1 on set 1", {0, 1}, 1, true, 1, 0},
        {"player 0 on set 1", {1, -1}, 0, true, 1, 0},
        {"a player without a set", {-1, -1}, 0, false, 1, 1},
        {"no such player", {0, 1}, 2, false, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ui.setEnabled[0] = ui.setEnabled[1] = 1;
        ui.playerSets[0] = c.playerSets[0];
        ui.playerSets[1] = c.playerSets[1];
        EXPECT_EQ(ui.SetPlayerGameInput(c.player, false), c.changed);
        EXPECT_EQ(ui.setEnabled[0], c.set0);
        EXPECT_EQ(ui.setEnabled[1], c.set1);
        // Turning it back on must leave both sets enabled, also in the cases where nothing was
        // switched off.
        ui.SetPlayerGameInput(c.player, true);
        EXPECT_EQ(ui.setEnabled[0], 1);
        EXPECT_EQ(ui.setEnabled[1], 1);
    }
}

// Under the developer console's hold the menus read nothing, pads included,
// through every lookup; a pad button held across the hold is no press once
// it ends, and pressed anew it is one.
TEST_F(UiInputTest, UnderTheConsolesHoldTheMenusSeeNothingAndWhatWasHeldIsNoPressAfter) {
    UiInput& ui = manager->GetUiInput();
    pads.Connect(1, true);
    pad::State a;
    a.buttons = pad::kA;
    pads.Set(1, a);
    Step();
    // Shows that pad A reaches the menus before the hold begins; without this, the zeros below
    // would prove nothing.
    ASSERT_NE(ui.anyWords[UiInput::kPressed] & xgs::kUiDecide, 0u);
    xgs::platform::WindowThread::SetInputOwned(true);
    Key(0x53, true);  // S: down
    // Twenty steps go beyond the points where a held binding repeats, steps 17 and 19, so a repeat
    // leaking through the hold would have had time to occur.
    for (int i = 0; i < 20; ++i) Step();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ui.anyWords[k], 0u);
        EXPECT_EQ(ui.playerWords[k], 0u);
        EXPECT_EQ(ui.GetPadBindings(-1).words[k], 0u);
        EXPECT_EQ(ui.GetPadBindings(1).words[k], 0u);
    }
    EXPECT_EQ(*ui.GetPressedWord(-1), 0u);
    EXPECT_EQ(ui.MenuButtons(1), 0);
    EXPECT_EQ(UiInput::FindBinding(ui.mergedSet, u"A")->held, 0);
    EXPECT_EQ(UiInput::FindBinding(ui.sets[1], u"A")->held, 0);
    EXPECT_EQ(UiInput::FindBinding(ui.sets[0], u"KeyS")->held, 0);
    // The hold ends with A and S both still down, which is the moment when a stale state could be
    // mistaken for a new press.
    xgs::platform::WindowThread::SetInputOwned(false);
    Step();
    EXPECT_EQ(ui.anyWords[UiInput::kPressed], 0u) << "neither A held all along nor S is a press";
    EXPECT_EQ(ui.anyWords[UiInput::kRepeat], 0u);
    EXPECT_EQ(UiInput::FindBinding(ui.sets[1], u"A")->held, 1) << "the pad reads held again";
    pads.Set(1, pad::State{});
    Key(0x53, false);
    // A step with everything released has to come between the two, or the A that follows would
    // count as still held and not as pressed.
    Step();
    pads.Set(1, a);
    Step();
    EXPECT_NE(ui.anyWords[UiInput::kPressed] & xgs::kUiDecide, 0u);
}

}  // namespace
