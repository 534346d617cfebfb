#include "framework/app/Framework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "framework/input/ControllerSystem.h"
#include "framework/input/InputSettings.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "tests/framework/app/FakeFrameClock.h"

namespace {

using testsupport::FakeFrameClock;

void SetQuit(bool quit) {
    auto& s = xgs::platform::GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    s.quit = quit;
}

// A framework without set-up (no window, no device) whose update records
// each frame and may act on it.
class RecordingFramework : public xgs::Framework {
public:
    explicit RecordingFramework(FakeFrameClock* clock) : Framework(clock) {}

    std::vector<xgs::FrameInfo> frames;
    std::function<void(size_t frame)> onUpdate;

protected:
    void Update(const xgs::FrameInfo& frame) override {
        frames.push_back(frame);
        if (onUpdate) onUpdate(frames.size() - 1);
    }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { SetQuit(false); }
    void TearDown() override { SetQuit(false); }
    FakeFrameClock clock;
};

TEST_F(FrameworkTest, FirstFrameHasNoTicksThenOneTickAFrame) {
    RecordingFramework fw(&clock);
    clock.AdvanceSeconds(2.0);  // time spent loading is not simulated
    for (int i = 0; i < 120; ++i) fw.RunFrame();
    ASSERT_EQ(fw.frames.size(), 120u);
    EXPECT_EQ(fw.frames[0].ticks, 0);
    EXPECT_EQ(fw.frames[0].elapsed, 0.0f);
    // The first frame came late, so the timer gives one more at once; the
    // loading time was consumed by the first frame's count.
    EXPECT_EQ(fw.frames[1].ticks, 0);
    for (size_t i = 2; i < fw.frames.size(); ++i) {
        EXPECT_EQ(fw.frames[i].ticks, 1) << "frame " << i;
        EXPECT_NEAR(fw.frames[i].elapsed, 1.0 / 60, 0.0002) << "frame " << i;
    }
    EXPECT_EQ(fw.GetLastSyncInterval(), 1u);
    // The wait sleeps most of each frame rather than spinning through it.
    EXPECT_GE(clock.sleeps, 100u);
}

// The wait sleeps to the frame's due time with an absolute sleep, leaving a
// displayed loop at most 0.2 ms of spinning a frame and a headless one none;
// 600 frames keep the 60 Hz period either way.
TEST_F(FrameworkTest, SixHundredFramesKeepTheirPeriodWithAtMostAFifthOfAMillisecondSpunEach) {
    struct Case {
        const char* name;
        bool headless;
        double maxSpinSeconds;  // per frame
    };
    const Case kCases[] = {{"displayed", false, 0.0002}, {"headless", true, 0.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeFrameClock fake;
        fake.yieldUnits = FakeFrameClock::kFrequency / 100000;  // 10 microseconds
        RecordingFramework fw(&fake);
        fw.SetHeadlessWait(c.headless);
        fw.RunFrame();
        const uint64_t start = fake.now;
        const uint64_t yields = fake.yields;
        const uint64_t sleeps = fake.absoluteSleeps;
        constexpr int kFrames = 600;
        for (int i = 0; i < kFrames; ++i) fw.RunFrame();
        const double period = static_cast<double>(fake.now - start) / FakeFrameClock::kFrequency / kFrames;
        EXPECT_NEAR(period, 1.0 / 60, 0.0002);
        for (size_t i = 2; i < fw.frames.size(); ++i) {
            ASSERT_NEAR(fw.frames[i].elapsed, 1.0 / 60, 0.0002) << "frame " << i;
            ASSERT_EQ(fw.frames[i].ticks, 1) << "frame " << i;
        }
        EXPECT_GE(fake.absoluteSleeps - sleeps, static_cast<uint64_t>(kFrames));
        const double spun = static_cast<double>((fake.yields - yields) * fake.yieldUnits) / FakeFrameClock::kFrequency;
        EXPECT_LE(spun / kFrames, c.maxSpinSeconds + static_cast<double>(fake.yieldUnits) / FakeFrameClock::kFrequency);
        if (c.headless) EXPECT_EQ(fake.yields, yields) << "a headless wait never spins";
        else EXPECT_GT(fake.yields, yields) << "a displayed wait spins its last moments";
    }
}

TEST_F(FrameworkTest, StallRunsThreeTicksThenPresentsWithoutVsyncForEightFrames) {
    RecordingFramework fw(&clock);
    std::vector<uint32_t> sync;
    fw.onUpdate = [&](size_t frame) {
        if (frame == 10) clock.AdvanceSeconds(0.1);
    };
    for (int i = 0; i < 30; ++i) {
        fw.RunFrame();
        sync.push_back(fw.GetLastSyncInterval());
    }
    EXPECT_EQ(fw.frames[11].ticks, 3);
    for (size_t i = 1; i < 30; ++i) EXPECT_LE(fw.frames[i].ticks, 3);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(sync[i], 1u) << "frame " << i;
    for (size_t i = 11; i < 19; ++i) EXPECT_EQ(sync[i], 0u) << "frame " << i;
    for (size_t i = 19; i < 30; ++i) EXPECT_EQ(sync[i], 1u) << "frame " << i;
    // The dropped ticks are gone: after the stall the count goes on at one
    // a frame instead of catching up.
    int32_t after = 0;
    for (size_t i = 12; i < 30; ++i) after += fw.frames[i].ticks;
    EXPECT_LE(after, 18);
}

TEST_F(FrameworkTest, ThirtyFramesASecondRunTwoTicksAFrame) {
    RecordingFramework fw(&clock);
    fw.SetFrameRate(30);
    for (int i = 0; i < 60; ++i) fw.RunFrame();
    for (size_t i = 1; i < fw.frames.size(); ++i) EXPECT_EQ(fw.frames[i].ticks, 2) << "frame " << i;
    EXPECT_NEAR(static_cast<double>(clock.now) / FakeFrameClock::kFrequency, 59.0 / 30, 0.001);
}

TEST_F(FrameworkTest, TickResetGivesAFrameWithoutTimeAndClearsCatchUp) {
    RecordingFramework fw(&clock);
    fw.onUpdate = [&](size_t frame) {
        if (frame == 5) clock.AdvanceSeconds(0.1);
    };
    for (int i = 0; i < 8; ++i) fw.RunFrame();
    ASSERT_GT(fw.GetCatchUpFrames(), 0);
    fw.ResetTicks();
    fw.RunFrame();
    EXPECT_EQ(fw.frames.back().ticks, 0);
    EXPECT_EQ(fw.frames.back().elapsed, 0.0f);
    EXPECT_EQ(fw.GetLastSyncInterval(), 1u);
}

TEST_F(FrameworkTest, RunEndsAfterTheFrameThatAskedToExit) {
    RecordingFramework fw(&clock);
    fw.onUpdate = [&](size_t frame) {
        if (frame == 4) fw.RequestExit();
    };
    EXPECT_EQ(fw.Run(), 0);
    EXPECT_EQ(fw.frames.size(), 5u);
    EXPECT_TRUE(xgs::IsShutdown());
}

TEST_F(FrameworkTest, RunStopsBeforeTheNextFrameOnceQuitIsSet) {
    RecordingFramework fw(&clock);
    fw.onUpdate = [&](size_t frame) {
        if (frame == 2) SetQuit(true);
    };
    fw.Run();
    EXPECT_EQ(fw.frames.size(), 3u);
}

struct PreFrameLog {
    RecordingFramework* fw;
    std::vector<size_t> framesSeen;
    static void Callback(void* self) {
        auto* log = static_cast<PreFrameLog*>(self);
        log->framesSeen.push_back(log->fw->frames.size());
    }
};

TEST_F(FrameworkTest, PreFrameCallbacksRunBeforeEachUpdateUntilRemoved) {
    RecordingFramework fw(&clock);
    PreFrameLog log{&fw, {}};
    fw.AddPreFrameCallback(&PreFrameLog::Callback, &log);
    fw.RunFrame();
    fw.RunFrame();
    fw.RemovePreFrameCallback(&PreFrameLog::Callback, &log);
    fw.RunFrame();
    EXPECT_EQ(log.framesSeen, (std::vector<size_t>{0, 1}));
}

// A frame that steps no tick (the one the timer gives at once after a late
// frame, the one after a tick reset) leaves the pads unread: the players'
// bindings take the channels at the world steps only, so a state read in it
// would reach the menus and never the game. Each scripted state is read by
// a frame that steps, in order, none skipped.
TEST_F(FrameworkTest, EveryPadStateReadReachesAFrameThatSteps) {
    struct Case {
        const char* name;
        double lateFirstFrame;  // seconds the first frame comes late
        size_t resetBefore;     // frame that follows a tick reset (0: none)
    };
    const Case kCases[] = {{"the catch-up frame after a late one", 2.0, 0}, {"a tick reset", 0.0, 4}};
    constexpr size_t kStates = 10;
    // Scripted pads read by device 0 (the pad scheme) of a controller
    // system of its own, all put back when a case ends.
    struct Input {
        pal::pad::FakePads pads;
        pal::pad::Backend* oldPads = pal::pad::SetBackend(&pads);
        uint8_t oldScheme = xgs::controller::UsePadScheme;
        xgs::controller::System* system = xgs::controller::System::CreateInstance();
        ~Input() {
            xgs::controller::System::DestroyInstance();
            xgs::controller::UsePadScheme = oldScheme;
            pal::pad::SetBackend(oldPads);
        }
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Input input;
        xgs::controller::UsePadScheme = 1;
        input.system->CreateDeviceChannels();
        input.pads.Connect(0, true);
        // State k holds the left trigger at 10 k.
        for (size_t k = 1; k <= kStates; ++k) {
            pal::pad::State state;
            state.packet = static_cast<uint32_t>(k);
            state.leftTrigger = static_cast<uint8_t>(10 * k);
            input.pads.Script(0, state);
        }
        FakeFrameClock fake;
        RecordingFramework fw(&fake);
        std::vector<long> read;  // the state in the channels at each frame's update
        fw.onUpdate = [&](size_t) {
            const float trigger = input.system->GetDevice(0).channels[xgs::controller::kLeftTrigger]->value;
            read.push_back(std::lround(trigger * 255.0f / 10.0f));
        };
        fake.AdvanceSeconds(c.lateFirstFrame);
        for (size_t frame = 0; frame < kStates; ++frame) {
            if (c.resetBefore != 0 && frame == c.resetBefore) fw.ResetTicks();
            fw.RunFrame();
        }
        std::vector<long> stepped;
        bool unstepped = false;  // a frame without ticks after the first
        for (size_t frame = 0; frame < fw.frames.size(); ++frame) {
            if (fw.frames[frame].ticks > 0) stepped.push_back(read[frame]);
            else if (frame > 0) unstepped = true;
        }
        ASSERT_TRUE(unstepped);
        std::vector<long> expected;
        for (long k = 1; k <= static_cast<long>(stepped.size()); ++k) expected.push_back(k);
        EXPECT_EQ(stepped, expected);
    }
}

TEST_F(FrameworkTest, ShutdownBeforeSetUpDoesNothing) {
    RecordingFramework fw(&clock);
    fw.Shutdown();
    fw.Shutdown();
    EXPECT_FALSE(fw.IsInitialized());
    EXPECT_EQ(xgs::Framework::GetInstance(), &fw);
}

}  // namespace
