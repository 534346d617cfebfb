// The store services in the program on its sample data: with the store
// listing the sample add-on, the game flow's add-on search mounts it (its
// text table answers, its weapon is owned, its mode counted); closing the
// window while the game flow shows a save screen quits only once that screen
// is gone. Headless on the null GPU backend.
#include <gtest/gtest.h>

#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/host/MainScript.h"
#include "flow/store/StoreSystemService.h"
#include "framework/app/Framework.h"
#include "framework/window/WindowThread.h"
#include "tools/sampledata/AddonData.h"

namespace store_program_test {

class StoreProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override {
        // The store as VEXARA_STORE_DLC=1001:Sample starts it.
        pal::store::Shutdown();
        pal::store::Settings settings{"", "", "english"};
        settings.addons = "1001:Sample";
        ASSERT_TRUE(pal::store::Startup(settings));
        InstallGameFlow();
        InstallStoreServices(0, nullptr);
    }
    void UninstallLayers() override {
        UninstallStoreServices();
        UninstallGameFlow();
    }
};

TEST_F(StoreProgramTest, SampleAddonMountsAndACloseDuringASaveQuitsAfterIt) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: offline modes"); }, 200);
    EXPECT_TRUE(run.trace.Contains("addon mount : ./dlc : Sample [AppID:1001] \n"));
    EXPECT_TRUE(run.trace.Contains("MainScript: offline modes 2"));
    FramesUntil(run.app, [&] { return run.trace.Contains("download unlock weapon"); }, 50);
    EXPECT_TRUE(run.trace.Contains("download unlock weapon : Weapon_BasicShoot03"));
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    const int32_t weapon = data->FindWeapon(sampledata::kSampleAddonWeapon);
    ASSERT_GE(weapon, 0);
    EXPECT_NE(data->EquipmentRecord().weaponFlags[weapon] & EquipmentBlock::kOwned, 0);
    EXPECT_EQ(std::u16string(tpk::res::ResourceManager::GetInstance()->GetText(u"Addon_1001_Name")),
              u"Night Raid Pack");

    // A save screen of the game flow stays open while the window is closed.
    MainScript* host = MainScript::GetInstance();
    ASSERT_NE(host, nullptr);
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> saveScreen(new xgs::ui::ScreenObject);
    host->saveLoadScreen = tpk::ut::WeakPtr<xgs::ui::ScreenObject>(saveScreen);
    {
        xgs::platform::WindowState& window = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> guard(window.windowLock);
        window.closeRequest = true;
    }
    Frames(run.app, 3, 1);
    EXPECT_TRUE(run.trace.Contains("the exit question answered quit"));
    EXPECT_FALSE(xgs::IsQuitRequested());
    saveScreen = nullptr;
    EXPECT_TRUE(steam_SystemService::GetInstance()->IsQuitConfirmed());
    // The save ends on its own thread: a few frames, more on a loaded machine.
    FramesUntil(run.app, [] { return xgs::IsQuitRequested(); }, 5);
    EXPECT_TRUE(run.trace.Contains("steam_SystemService : quit"));
    EXPECT_TRUE(xgs::IsQuitRequested());
}

}  // namespace store_program_test
