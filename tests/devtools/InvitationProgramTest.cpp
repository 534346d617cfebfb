// The invitation screen in the program on its sample data, headless on the
// null GPU backend with the store, the game flow, the store services and the
// UI system: the console's "store_invite" for a lobby of this process (as a
// friend's invitation arrives) reads the lobby, opens the accepted message
// with the lobby's settings taken, which decides itself after 6 seconds
// (the dialogs' clock held by the test) and restarts the game-flow script.
#include <gtest/gtest.h>

#include <string>

#include "ProgramGlRig.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/StoreInvitation.h"
#include "flow/store/StoreSystemService.h"
#include "framework/debug/DebugSystem.h"
#include "tests/flow/store/OwnLobby.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/screens/UiInvitation.h"

namespace invitation_program_test {

uint64_t g_now = 1000000;
uint64_t HeldClock() { return g_now; }

class InvitationProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override {
        pal::store::Shutdown();
        ASSERT_TRUE(pal::store::Startup(flowtest::OfflineStoreSettings()));
        InstallGameFlow();
        InstallStoreServices(0, nullptr);
        xgs::ui::InstallUiSystem();
        ui::SetDialogClock(&HeldClock);
    }
    void UninstallLayers() override {
        ui::SetDialogClock(nullptr);
        xgs::ui::UninstallUiSystem();
        UninstallStoreServices();
        UninstallGameFlow();
    }
};

TEST_F(InvitationProgramTest, AFriendsInvitationShowsTheAcceptedMessageAndRestartsTheGameFlow) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    Frames(run.app, 10);
    const uint64_t lobby = flowtest::CreateOwnLobby();
    ASSERT_TRUE(pal::store::SetLobbyData(lobby, "chat_enable", "1"));
    pal::store::RunCallbacks();

    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->ExecuteLine(u"store_invite 12ab"));
    const std::string id = std::to_string(lobby);
    ASSERT_TRUE(console->ExecuteLine(std::u16string(id.begin(), id.end()).insert(0, u"store_invite ")));
    ASSERT_TRUE(FramesUntil(run.app, [] { return programgl::LiveUi<UiInvitation>() != nullptr; }, 600))
        << testing::PrintToString(run.trace.Lines());
    UiInvitation* screen = programgl::LiveUi<UiInvitation>();
    EXPECT_TRUE(screen->IsTakenOver());
    EXPECT_TRUE(screen->IsLobbyInvitation());
    auto dialog = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetDialog());
    ASSERT_NE(dialog.object, nullptr);
    EXPECT_EQ(dialog.object->GetMessage(), u"You accepted the invitation. Joining the squad's lobby.");
    dialog = {};
    const std::vector<uint8_t> taken = steam_Invitation::GetInstance()->GetTakenInvitation();
    ASSERT_EQ(taken.size(), InvitationRecord::kSize);
    EXPECT_EQ(taken[8], 1) << "the lobby's chat_enable";

    Frames(run.app, 20);
    EXPECT_FALSE(run.trace.Contains("steam_SystemService : reboot")) << "not before 6 seconds";
    g_now += static_cast<uint64_t>(6.5 * static_cast<double>(pal::os::QueryPerformanceFrequency()));
    EXPECT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("steam_SystemService : reboot"); }, 120));
    EXPECT_TRUE(FramesUntil(run.app, [] { return programgl::LiveUi<UiInvitation>() == nullptr; }, 60));
}

}  // namespace invitation_program_test
