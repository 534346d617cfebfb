#include <gtest/gtest.h>

#include "InputRig.h"
#include "framework/input/InputListener.h"
#include "framework/input/KeyTable.h"

using namespace xgs::controller;
namespace pad = pal::pad;

namespace {

class ControllerSystemTest : public inputrig::InputRig {};

TEST(StickDeadZoneTest, ScalesOutsideTheDeadZone) {
    struct Case {
        int16_t v;
        float expected;
    };
    const Case kCases[] = {{7849, 0.0f}, {-7849, 0.0f}, {32767, 1.0f}, {-32768, -1.0f}, {7850, 1.0f / 24918.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.v);
        float x = 0, y = 0;
        System::ApplyStickDeadZone(c.v, c.v, 7849, &x, &y);
        EXPECT_FLOAT_EQ(x, c.expected);
        EXPECT_FLOAT_EQ(y, -c.expected);
    }
}

TEST(KeyTableTest, NamesAndCodesAtTheEdges) {
    EXPECT_EQ(std::u16string(GetKeyName(0)), u"A");
    EXPECT_EQ(std::u16string(GetKeyName(60)), u"Yen");
    EXPECT_EQ(KeyIndexToVirtualKey(60), 0xDCu);
    EXPECT_EQ(std::u16string(GetKeyName(102)), u"Kana");
    EXPECT_EQ(KeyIndexToVirtualKey(102), 0x15u);
    EXPECT_EQ(std::u16string(GetKeyName(103)), u"");
    EXPECT_EQ(KeyIndexToVirtualKey(-1), 0u);
}

TEST_F(ControllerSystemTest, PadValuesReachTheChannels) {
    pads.Connect(0, true);
    pad::State s;
    s.leftTrigger = 76;
    s.rightTrigger = 77;
    s.thumbLY = 32767;  // pushed up
    s.buttons = pad::kA | pad::kStart;
    pads.Set(0, s);
    Frame();
    EXPECT_NEAR(Ch(0, kLeftTrigger).value, 0.298f, 0.001f);
    EXPECT_EQ(Ch(0, kLeftTrigger).state, 0);
    EXPECT_NEAR(Ch(0, kRightTrigger).value, 0.302f, 0.001f);
    EXPECT_EQ(Ch(0, kRightTrigger).state, 1);
    EXPECT_FLOAT_EQ(Ch(0, kLeftStickY).value, -1.0f);  // down positive
    EXPECT_EQ(Ch(0, kReverseLeftStickY).state, 1);
    EXPECT_EQ(Ch(0, kPadA).state, 1);
    EXPECT_EQ(Ch(0, kPadStart).state, 1);
    EXPECT_EQ(Ch(0, kPadB).state, 0);
    EXPECT_EQ(Ch(1, kPadA).state, 0);  // device 1: user 1 absent
}

TEST_F(ControllerSystemTest, SchemeAndSwapChooseThePadUser) {
    struct Case {
        const char* name;
        uint8_t usePadScheme;
        int32_t swap;
        uint32_t device0User;  // 9: none
        uint32_t device1User;
    };
    const Case kCases[] = {
        {"pad scheme", 1, 0, 0, 1},
        {"pad scheme swapped", 1, 1, 1, 0},
        {"keyboard scheme", 0, 0, 9, 0},
    };
    pads.Connect(0, true);
    pads.Connect(1, true);
    pad::State a;
    a.buttons = pad::kA;
    pad::State b;
    b.buttons = pad::kB;
    pads.Set(0, a);
    pads.Set(1, b);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        UsePadScheme = c.usePadScheme;
        SwapPads = c.swap;
        pads.ClearVibrations();
        Frame();
        auto user = [&](int32_t device) -> uint32_t {
            if (Ch(device, kPadA).state) return 0;
            if (Ch(device, kPadB).state) return 1;
            return 9;
        };
        EXPECT_EQ(user(0), c.device0User);
        EXPECT_EQ(user(1), c.device1User);
        size_t expectedCalls = c.device0User == 9 ? 1u : 2u;
        EXPECT_EQ(pads.Vibrations().size(), expectedCalls);
    }
}

TEST_F(ControllerSystemTest, VibrationIsClampedAndScaled) {
    pads.Connect(0, true);
    Ch(0, kLowFreqVibration).value = 2.0f;
    Ch(0, kHighFreqVibration).value = 0.5f;
    Frame();
    ASSERT_FALSE(pads.Vibrations().empty());
    EXPECT_EQ(pads.Vibrations().back().left, 65535);
    EXPECT_EQ(pads.Vibrations().back().right, 32767);
}

TEST_F(ControllerSystemTest, KeysAndMouseButtonsReachDeviceZero) {
    Key(0x57, true);  // W
    Key(pal::window::kVkRButton, true);
    Wheel(1);
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 22).state, 1);
    EXPECT_EQ(Ch(0, kMouseR).state, 1);
    EXPECT_FLOAT_EQ(Ch(0, kMouseMoveZ).value, 1.0f);
    EXPECT_EQ(Ch(0, kMouseWheel).state, 1);
    Key(0x57, false);
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 22).state, 0);
    EXPECT_EQ(Ch(0, kMouseWheel).state, 0);
}

// A press and its release that both reach the window thread between two
// polls still read as one poll's press: in the same round, and while the
// poll has not taken the last snapshot yet.
TEST_F(ControllerSystemTest, APressReleasedBeforeThePollReadsDownOnce) {
    const int32_t returnKey = kFirstKeyChannel + 80;
    Key(pal::window::kVkLButton, true);
    Key(pal::window::kVkLButton, false);
    Frame();
    EXPECT_EQ(Ch(0, kMouseL).state, 1);
    Frame();
    EXPECT_EQ(Ch(0, kMouseL).state, 0);

    window->RunOnce();  // a snapshot the poll has not taken yet
    Key(0x0D, true);
    Key(0x0D, false);
    window->RunOnce();
    system->Update();
    EXPECT_EQ(Ch(0, returnKey).state, 0) << "the older snapshot";
    Frame();
    EXPECT_EQ(Ch(0, returnKey).state, 1);
    Frame();
    EXPECT_EQ(Ch(0, returnKey).state, 0);
}

// A poll before the window thread's next round finds no new snapshot: the
// held key stays held rather than reading released and pressed anew.
TEST_F(ControllerSystemTest, AHeldKeyStaysHeldWhenNoNewSnapshotCame) {
    Key(0x57, true);  // W
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 22).state, 1);
    system->Update();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 22).state, 1);
    Key(0x57, false);
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 22).state, 0);
}

TEST_F(ControllerSystemTest, SuppressedKeyReadsReleasedWhileHeld) {
    Key(0x54, true);  // T
    SuppressedKeys[0x54] = 1;
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 19).state, 0);
    SuppressedKeys[0x54] = 0;
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel + 19).state, 1);
}

// While someone else owns the input (the developer console) the keyboard
// and the mouse read let go and still, pads read on; handed back, what was
// held all along stays let go until it is pressed anew.
TEST_F(ControllerSystemTest, KeysButtonsAndTheMouseReadStillWhileTheInputIsOwned) {
    UsePadScheme = 0;
    pads.Connect(0, true);
    pal::pad::State a;
    a.buttons = pal::pad::kA;
    pads.Set(0, a);
    const int32_t w = kFirstKeyChannel + 22;
    inputrig::g_now += 1000000000ull;  // past the half second after start-up
    Key(0x57, true);
    Frame();
    ASSERT_EQ(Ch(0, w).state, 1);
    xgs::platform::WindowThread::SetInputOwned(true);
    Key(pal::window::kVkRButton, true);
    Wheel(2);
    MoveMouse(300, 0);
    Frame();
    EXPECT_EQ(Ch(0, w).state, 0);
    EXPECT_EQ(Ch(0, kMouseR).state, 0);
    EXPECT_FLOAT_EQ(Ch(0, kMouseMoveZ).value, 0.0f);
    EXPECT_FLOAT_EQ(Ch(0, kMouseMoveX).value, 0.0f);
    EXPECT_EQ(Ch(1, kPadA).state, 1) << "the pad is not the owner's";
    xgs::platform::WindowThread::SetInputOwned(false);
    Frame();
    EXPECT_EQ(Ch(0, w).state, 0) << "no press when the input comes back";
    EXPECT_EQ(Ch(0, kMouseR).state, 0);
    EXPECT_FLOAT_EQ(Ch(0, kMouseMoveX).value, 0.0f) << "what moved meanwhile is dropped";
    Key(0x57, false);
    Key(pal::window::kVkRButton, false);
    Frame();
    Key(0x57, true);
    Frame();
    EXPECT_EQ(Ch(0, w).state, 1);
}

TEST_F(ControllerSystemTest, LosingForegroundInKeyboardSchemeReleasesKeys) {
    UsePadScheme = 0;
    Key(0x41, true);
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel).state, 1);
    pal::window::Event lost;
    lost.type = pal::window::EventType::kActivate;
    lost.activate = pal::window::kInactive;
    pal::window::InjectEvent(lost);
    Frame();
    EXPECT_EQ(Ch(0, kFirstKeyChannel).state, 0);
}

TEST_F(ControllerSystemTest, MouseMoveBecomesOneStepAtDefaultSensitivity) {
    inputrig::g_now += 1000000000ull;  // past the half second after start-up
    Frame();
    MoveMouse(400, 0);
    Frame();
    EXPECT_FLOAT_EQ(Ch(0, kMouseMoveX).value, 400.0f);
    EXPECT_NEAR(Ch(0, kMouseX).value, 358.4f, 0.01f);
    EXPECT_EQ(Ch(0, kMouseX).state, 1);
    EXPECT_NEAR(system->GetDevice(0).mouseAccumX, 41.6f, 0.01f);
    EXPECT_EQ(system->GetDevice(0).mouseLatch, 8);
}

// A vertical step lets the next poll pass without a step, then steps again
// while enough movement is left (menu cursors move one row at a time).
TEST_F(ControllerSystemTest, AVerticalStepSkipsOnePollBeforeTheNext) {
    inputrig::g_now += 1000000000ull;
    Frame();
    MoveMouse(0, 2 * 252 + 10);  // two steps of 360 x 0.7 and some
    const struct {
        int32_t state;
        int32_t latch;
    } kPolls[] = {{1, 5}, {0, 4}, {1, 5}, {0, 4}};
    for (size_t i = 0; i < std::size(kPolls); ++i) {
        SCOPED_TRACE(i);
        Frame();
        EXPECT_EQ(Ch(0, kMouseY).state, kPolls[i].state);
        EXPECT_EQ(system->GetDevice(0).mouseLatch, kPolls[i].latch);
    }
}

// After a horizontal step the vertical movement is dropped until the latch
// lets go: once more than 0.2 s times the poll's frames (at most 5) have
// passed since the step. The releasing poll drops its movement too.
TEST_F(ControllerSystemTest, AfterAStepTheOtherAxisWaitsForTheRelease) {
    inputrig::g_now += 1000000000ull;
    Frame();
    MoveMouse(400, 0);
    Frame();
    ASSERT_EQ(system->GetDevice(0).mouseLatch, 8);
    auto poll = [&](uint64_t ms) {
        MoveMouse(0, 300);
        inputrig::g_now += ms * 1000000ull;
        window->RunOnce();
        system->Update();
        return Ch(0, kMouseY).state;
    };
    // Polls 20 ms apart hold it for 0.24 s: after 0.22 s it still holds.
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(poll(20), 0) << "poll " << i;
    EXPECT_EQ(system->GetDevice(0).mouseLatch, 8);
    // A poll 5 ms later holds it for 0.06 s only: released.
    EXPECT_EQ(poll(5), 0);
    EXPECT_EQ(system->GetDevice(0).mouseLatch, 0);
    EXPECT_EQ(poll(20), 1);
    EXPECT_EQ(system->GetDevice(0).mouseLatch, 5);
}

TEST_F(ControllerSystemTest, BindingFindsOnlyExactNamesOnExistingDevices) {
    struct Case {
        const char* what;
        int32_t device;
        const char16_t* name;
        bool found;
    };
    const Case kCases[] = {
        {"pad stick", 0, u"LeftStickX", true},        {"device 1 key", 1, u"KeyA", true},
        {"device 3", 3, u"LeftStickX", false},        {"case differs", 0, u"leftstickx", false},
        {"prefix only", 0, u"LeftStick", false},      {"output by input", 0, u"LowFreqVibration", false},
        {"none", 0, u"None", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        InputBinding b;
        b.held = 1;
        b.value = 3.0f;
        EXPECT_EQ(system->BindInput(b, c.device, c.name), c.found);
        EXPECT_EQ(b.source != nullptr, c.found);
        EXPECT_EQ(b.held, 0);
        EXPECT_EQ(b.value, 0.0f);
    }
    OutputBinding out;
    EXPECT_TRUE(system->BindOutput(out, 1, u"HighFreqVibration"));
    out.channel->value = 0.7f;
    Channel* old = out.channel;
    EXPECT_FALSE(system->BindOutput(out, 2, u"HighFreqVibration"));
    EXPECT_EQ(out.channel, nullptr);
    EXPECT_EQ(old->value, 0.0f);
    EXPECT_EQ(old->state, 1);
}

TEST_F(ControllerSystemTest, ListenersByPriorityAndMode) {
    InputListener p1, p2, top, below;
    auto reg = [&](InputListener& l, uint32_t priority, uint32_t mask, int32_t mode) {
        system->Unregister(&l);
        l.priority = priority;
        l.mask = mask;
        l.mode = mode;
        l.registered = 1;
        system->AddListener(&l);
    };
    reg(p1, 0, 1, InputListener::kExclusive);
    reg(p2, 0, 2, InputListener::kExclusive);
    system->RecomputeListeners();
    EXPECT_EQ(p1.active, 1);
    EXPECT_EQ(p2.active, 1);

    reg(top, 5, 0xFFFFFFFF, InputListener::kExclusive);
    system->RecomputeListeners();
    EXPECT_EQ(top.active, 1);
    EXPECT_EQ(top.index, 0);
    EXPECT_EQ(p1.active, 0);
    EXPECT_EQ(p2.active, 0);

    reg(top, 5, 0xFFFFFFFF, InputListener::kBlockable);
    reg(below, 0, 1, InputListener::kBlockable);  // same priority as p1, added later
    system->RecomputeListeners();
    EXPECT_EQ(p1.active, 1);
    EXPECT_EQ(p2.active, 1);
    EXPECT_EQ(below.active, 0);

    // An exclusive listener blocks the blockable ones below it on its bits
    // only.
    InputListener exclusive, blockedBelow, freeBelow;
    system->Unregister(&top);
    system->Unregister(&below);
    reg(exclusive, 6, 0x10, InputListener::kExclusive);
    reg(blockedBelow, 3, 0x30, InputListener::kBlockable);
    reg(freeBelow, 3, 0x40, InputListener::kBlockable);
    system->RecomputeListeners();
    EXPECT_EQ(exclusive.active, 1);
    EXPECT_EQ(blockedBelow.active, 0);
    EXPECT_EQ(freeBelow.active, 1);
    system->Unregister(&exclusive);
    system->Unregister(&blockedBelow);
    system->Unregister(&freeBelow);

    // The later of two equal exclusive listeners wins; all 32 bits sort top.
    InputListener early, late, highest;
    reg(early, 7, 4, InputListener::kExclusive);
    reg(late, 7, 4, InputListener::kExclusive);
    reg(highest, 0xFFFFFFFF, 8, InputListener::kAlways);
    system->RecomputeListeners();
    EXPECT_EQ(late.active, 1);
    EXPECT_EQ(early.active, 0);
    EXPECT_EQ(highest.index, 0);

    uint32_t count = system->GetListenerCount();
    InputListener never;
    system->Unregister(&never);  // not registered: nothing changes
    EXPECT_EQ(system->GetListenerCount(), count);
    system->Unregister(&late);
    EXPECT_EQ(late.index, -1);
    EXPECT_EQ(late.active, 0);
    EXPECT_EQ(system->GetListenerCount(), count - 1);
}

}  // namespace
