// The system service's frame over fake hooks and screens: the exit question
// before quitting, a quit that waits for the game flow's save screen, a
// reboot that waits for the exit answer, the invitation screen, and voice
// capture following the input devices with its 3-second poll.
#include "flow/store/StoreSystemService.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "flow/store/StoreInvitation.h"
#include "framework/ui/ScreenService.h"
#include "platform/store/Store.h"
#include "tests/flow/store/OwnLobby.h"

namespace {

struct World {
    bool saveScreenAlive = false;
    bool closeRequest = false;
    int32_t closes = 0;
    int32_t reboots = 0;
    int32_t devices = 0;
    uint64_t now = 0;  // milliseconds
};
World g_world;

steam_SystemService::Hooks FakeHooks() {
    steam_SystemService::Hooks hooks;
    hooks.saveLoadScreenAlive = [] { return g_world.saveScreenAlive; };
    hooks.takeCloseRequest = [] { return std::exchange(g_world.closeRequest, false); };
    hooks.closeWindow = [] { ++g_world.closes; };
    hooks.reboot = [] { ++g_world.reboots; };
    hooks.countInputDevices = [] { return g_world.devices; };
    hooks.now = [] { return g_world.now; };
    hooks.frequency = [] { return uint64_t{1000}; };
    return hooks;
}

// Screens that keep the exit answer for the test to give.
class HeldScreens : public xgs::ui::ScreenService {
public:
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateExit(std::function<void(bool)> answer) override {
        ++exits;
        exitAnswer = std::move(answer);
        exitScreen = tpk::ut::MakeShared<xgs::ui::ScreenObject>();
        return exitScreen;
    }
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateInvitation(std::function<bool()> take,
                                                              std::function<void()> accept) override {
        ++invitations;
        takeInvitation = std::move(take);
        acceptInvitation = std::move(accept);
        return {};
    }
    int32_t exits = 0;
    int32_t invitations = 0;
    std::function<void(bool)> exitAnswer;
    // The question, held open until the test drops it.
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> exitScreen;
    std::function<bool()> takeInvitation;
    std::function<void()> acceptInvitation;
};

class StoreSystemServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_world = World{};
        ASSERT_TRUE(pal::store::Startup(flowtest::OfflineStoreSettings()));
    }
    void TearDown() override {
        xgs::ui::SetScreenService(nullptr);
        steam_Invitation::DestroyInstance();
        pal::store::Shutdown();
    }
};

TEST_F(StoreSystemServiceTest, ConfirmedQuitWaitsForTheSaveScreen) {
    // The stand-in screens answer the exit question with quit at once.
    steam_SystemService service(FakeHooks());
    service.Update();
    EXPECT_EQ(g_world.closes, 0);
    g_world.saveScreenAlive = true;
    g_world.closeRequest = true;
    service.Update();
    EXPECT_TRUE(service.IsQuitConfirmed());
    EXPECT_FALSE(service.IsExitScreenShown());
    for (int32_t frame = 0; frame < 3; ++frame) service.Update();
    EXPECT_EQ(g_world.closes, 0);
    g_world.saveScreenAlive = false;
    service.Update();
    EXPECT_EQ(g_world.closes, 1);
}

TEST_F(StoreSystemServiceTest, AQuitWaitsForASaveScreenThatNeverEndsOnlyForItsBound) {
    // The wait is counted from the frame that first sees the quit, not from
    // the service's start, and a screen that stays ends it no later.
    g_world.now = 5000;
    steam_SystemService service(FakeHooks());
    g_world.now = 60000;
    g_world.saveScreenAlive = true;
    service.AnswerExit(true);
    const auto bound = static_cast<uint64_t>(steam_SystemService::kQuitWaitSeconds * 1000.0);
    for (const uint64_t waited : {uint64_t{0}, uint64_t{1}, bound / 2, bound - 1}) {
        g_world.now = 60000 + waited;
        service.Update();
        EXPECT_EQ(g_world.closes, 0) << waited << " ms";
    }
    g_world.now = 60000 + bound;
    service.Update();
    EXPECT_EQ(g_world.closes, 1);
    EXPECT_TRUE(g_world.saveScreenAlive);
}

TEST_F(StoreSystemServiceTest, ExitQuestionHoldsRebootAndInvitationUntilAnswered) {
    HeldScreens screens;
    xgs::ui::SetScreenService(&screens);
    steam_SystemService service(FakeHooks());
    g_world.closeRequest = true;
    service.Update();
    ASSERT_EQ(screens.exits, 1);
    EXPECT_TRUE(service.IsExitScreenShown());
    service.RequestReboot();
    g_world.closeRequest = true;
    service.Update();
    service.Update();
    EXPECT_EQ(g_world.reboots, 0);
    EXPECT_EQ(screens.exits, 1);  // one question at a time
    EXPECT_TRUE(g_world.closeRequest);  // not even taken while it is open
    screens.exitAnswer(false);
    g_world.closeRequest = false;
    service.Update();
    EXPECT_EQ(g_world.reboots, 1);
    EXPECT_FALSE(service.IsRebootRequested());
    EXPECT_FALSE(service.IsQuitConfirmed());
    EXPECT_EQ(g_world.closes, 0);
}

TEST_F(StoreSystemServiceTest, AQuestionDroppedUnansweredLetsTheNextCloseAskAgain) {
    HeldScreens screens;
    xgs::ui::SetScreenService(&screens);
    steam_SystemService service(FakeHooks());
    g_world.closeRequest = true;
    service.Update();
    ASSERT_EQ(screens.exits, 1);
    service.Update();
    EXPECT_TRUE(service.IsExitScreenShown()) << "open while its screen lives";
    // A system reset clears the screens under the open question.
    screens.exitScreen.Reset();
    g_world.closeRequest = true;
    service.Update();
    EXPECT_EQ(screens.exits, 2) << "the close asked again";
    EXPECT_TRUE(service.IsExitScreenShown());
    EXPECT_FALSE(service.IsQuitConfirmed());
    EXPECT_EQ(g_world.closes, 0);
}

TEST_F(StoreSystemServiceTest, PendingInvitationOpensItsScreenOnce) {
    HeldScreens screens;
    xgs::ui::SetScreenService(&screens);
    const uint64_t kLobby = flowtest::CreateOwnLobby();
    ASSERT_TRUE(pal::store::SetLobbyData(kLobby, "game_mode", "3"));
    steam_Invitation* invitation = steam_Invitation::CreateInstance();
    // Read on this thread (no job queue needed), then made pending again.
    invitation->ReadLobbyDataNow(kLobby);
    ASSERT_FALSE(invitation->IsPending());
    steam_SystemService service(FakeHooks());
    service.Update();
    EXPECT_EQ(screens.invitations, 0);
    GenericJobQueue::CreateInstance();
    invitation->RequestLobbyData(kLobby);
    for (int32_t i = 0; i < 5000 && !invitation->IsPending(); ++i) {
        pal::store::RunCallbacks();
        service.Update();
        pal::os::SleepMs(1);
    }
    GenericJobQueue::DestroyInstance();
    EXPECT_EQ(screens.invitations, 1);
    EXPECT_TRUE(service.IsInvitationScreenShown());
    service.Update();
    EXPECT_EQ(screens.invitations, 1);
    ASSERT_TRUE(screens.takeInvitation());
    service.Update();
    EXPECT_FALSE(service.IsInvitationScreenShown());
    // Accepting asks for the reboot that starts the game flow anew.
    screens.acceptInvitation();
    service.Update();
    EXPECT_EQ(g_world.reboots, 1);
}

TEST_F(StoreSystemServiceTest, VoiceFollowsTheInputDevices) {
    steam_SystemService service(FakeHooks());
    service.StartVoice();
    EXPECT_EQ(pal::store::GetVoiceCounts().starts, 1);
    EXPECT_FALSE(service.IsWaveInPresent());
    // Without a device the count is looked at once every 3 seconds.
    g_world.devices = 1;
    g_world.now = 2999;
    service.Update();
    EXPECT_FALSE(service.IsWaveInPresent());
    g_world.now = 3000;
    service.Update();
    // A device appeared: stop, drain, start again on it.
    EXPECT_TRUE(service.IsWaveInPresent());
    EXPECT_EQ(pal::store::GetVoiceCounts().stops, 1);
    steam_SystemService::VoiceState state = service.GetVoiceState();
    EXPECT_TRUE(state.draining);
    EXPECT_TRUE(state.restartPending);
    EXPECT_FALSE(state.recording);
    service.Update();
    state = service.GetVoiceState();
    EXPECT_TRUE(state.recording);
    EXPECT_FALSE(state.draining);
    EXPECT_FALSE(state.restartPending);
    EXPECT_EQ(pal::store::GetVoiceCounts().starts, 2);
    EXPECT_GE(pal::store::GetVoiceCounts().reads, 1);
    // With a device present it is looked at every frame; one disappearing
    // only clears the flag.
    g_world.devices = 0;
    g_world.now += 1;
    service.Update();
    EXPECT_FALSE(service.IsWaveInPresent());
    EXPECT_EQ(pal::store::GetVoiceCounts().stops, 1);
    EXPECT_TRUE(service.GetVoiceState().recording);
    // Stopping drains until the store reports nothing recording.
    service.StopVoice();
    service.StopVoice();
    EXPECT_EQ(pal::store::GetVoiceCounts().stops, 2);
    EXPECT_TRUE(service.GetVoiceState().draining);
    service.Update();
    state = service.GetVoiceState();
    EXPECT_FALSE(state.draining);
    EXPECT_FALSE(state.recording);
    EXPECT_EQ(pal::store::GetVoiceCounts().starts, 2);
}

}  // namespace
