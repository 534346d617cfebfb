// The developer tools joined to the real start-up, twice in one process:
// the console's trace sink is set once and given back at uninstall, so the
// second program's trace lines do not run the sink into itself.
#include <gtest/gtest.h>

#include "base/text/DebugPrint.h"
#include "devtools/console/DevToolsStartup.h"
#include "devtools/console/StoreCommands.h"
#include "framework/app/Application.h"
#include "net/session/Room.h"
#include "tests/framework/app/HeadlessAppFixture.h"
#include "tests/support/TestSupport.h"

namespace devtools_startup_test {

class DevToolsStartupTest : public testsupport::HeadlessAppFixture {
protected:
    void TearDown() override {
        xgs::Application::SetGameFlowStart(nullptr);
        HeadlessAppFixture::TearDown();
    }
};

TEST_F(DevToolsStartupTest, ASecondProgramInOneProcessTracesThroughOneConsoleSink) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const char* argv[] = {"vexara"};
        devtools::Install(1, argv);
        {
            xgs::Application app(Headless());
            ASSERT_TRUE(app.IsStarted());
            testsupport::TraceCapture trace;
            tpk::DebugPrint("console sink run %d\n", run);
            EXPECT_TRUE(trace.Contains("console sink run"));
        }
        devtools::Uninstall();
    }
}

}  // namespace devtools_startup_test

namespace devtools_store_room_test {

bool ChatOff() { return false; }
std::u16string OnlineName() { return u"Online"; }

// The console's room module fills the room services nobody registered and
// keeps what the online layer did register (its chat switch among them).
TEST(StoreRoomModuleTest, ItFillsOnlyTheRoomServicesNobodyRegistered) {
    const net::RoomServices saved = net::GetRoomServices();
    net::RoomServices online;
    online.chatEnabled = &ChatOff;
    online.localPlayerName = &OnlineName;
    net::SetRoomServices(online);
    {
        const tpk::ut::SmartPtr<xgs::debug::System::Module> module = db::MakeStoreRoomModule();
        const net::RoomServices& now = net::GetRoomServices();
        EXPECT_EQ(now.chatEnabled, &ChatOff);
        EXPECT_EQ(now.localPlayerName, &OnlineName);
        EXPECT_NE(now.gameMode, nullptr) << "the game data's mode is filled in";
    }
    net::SetRoomServices(saved);
}

}  // namespace devtools_store_room_test
