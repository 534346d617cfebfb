/*
 * Runs the pad interface with no backend, with a scripted fake and with the real start and stop,
 * and checks the axis conversions by themselves. The installed backend is shared by the whole
 * process, so tests that replace it put the old one back.
 */
#include <gtest/gtest.h>

#include "platform/pad/Pad.h"

namespace pad = pal::pad;

namespace {

// Installs a backend for one scope and restores the previous one, also when an ASSERT returns
// early. It owns neither. Declare it after the backend it installs: it is then destroyed first,
// and no dead backend stays installed.
struct BackendScope {
    explicit BackendScope(pad::Backend* b) : old(pad::SetBackend(b)) {}
    ~BackendScope() { pad::SetBackend(old); }
    pad::Backend* old;
};

TEST(PadTest, NoBackendReadsAbsent) {
    BackendScope scope(nullptr);
    pad::State s;
    pad::Capabilities c;
    EXPECT_EQ(pad::GetState(0, &s), pad::Result::kNotConnected);
    EXPECT_EQ(pad::GetCapabilities(1, pad::kFlagGamepad, &c), pad::Result::kNotConnected);
    EXPECT_EQ(pad::SetVibration(0, 1, 2), pad::Result::kNotConnected);
}

TEST(PadTest, FakePadsFollowScriptThenKeepLastState) {
    pad::FakePads fake;
    BackendScope scope(&fake);
    pad::State s;
    EXPECT_EQ(pad::GetState(0, &s), pad::Result::kNotConnected);
    fake.Connect(0, true);
    pad::State a;
    a.buttons = pad::kA;
    pad::State b;
    b.leftTrigger = 200;
    fake.Script(0, a);
    fake.Script(0, b);
    ASSERT_EQ(pad::GetState(0, &s), pad::Result::kOk);
    EXPECT_EQ(s.buttons, pad::kA);
    ASSERT_EQ(pad::GetState(0, &s), pad::Result::kOk);
    EXPECT_EQ(s.leftTrigger, 200);
    // The script is used up after two reads, so the third repeats the last state.
    ASSERT_EQ(pad::GetState(0, &s), pad::Result::kOk);
    EXPECT_EQ(s.leftTrigger, 200);
    EXPECT_EQ(pad::GetState(1, &s), pad::Result::kNotConnected);
    EXPECT_EQ(pad::GetState(7, &s), pad::Result::kNotConnected);

    EXPECT_EQ(pad::SetVibration(0, 100, 65535), pad::Result::kOk);
    EXPECT_EQ(pad::SetVibration(1, 5, 5), pad::Result::kNotConnected);
    // The refused call for pad 1 leaves no record.
    ASSERT_EQ(fake.Vibrations().size(), 1u);
    EXPECT_EQ(fake.Vibrations()[0].right, 65535);

    fake.Connect(0, false);  // pulled out
    EXPECT_EQ(pad::GetState(0, &s), pad::Result::kNotConnected);
}

TEST(PadTest, SdlAxisConversions) {
    struct Case {
        const char* name;
        int16_t in;
        int16_t flipped;
        uint8_t trigger;
    };
    // Negating -32768 would give 32768, one more than int16_t holds, so the flip stops at 32767.
    // For triggers, half travel is 16384 * 255 / 32767 = 127.5, expected as 128, and a negative
    // axis counts as released.
    const Case kCases[] = {
        {"rest", 0, 0, 0},
        {"full down / full trigger", 32767, -32767, 255},
        {"full up", -32768, 32767, 0},
        {"half", 16384, -16384, 128},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pad::FlipStickY(c.in), c.flipped);
        EXPECT_EQ(pad::TriggerToByte(c.in), c.trigger);
    }
}

TEST(PadTest, StartPadsWithoutDevicesLeavesPadsAbsent) {
    // Whether or not the controller subsystem starts here, no pad is
    // attached in the test environment and nothing may crash.
    bool started = pad::StartPads();
    pad::State s;
    EXPECT_EQ(pad::GetState(0, &s), pad::Result::kNotConnected);
    // Stopped only if the start succeeded; the pad must read absent either way.
    if (started) pad::StopPads();
    EXPECT_EQ(pad::GetState(0, &s), pad::Result::kNotConnected);
}

}  // namespace
