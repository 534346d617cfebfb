#pragma once
// The room screens' tests share this fixture: the UI system of the dialog
// tests with the sample data's room texts, the facade over a fake lobby and
// game (its worker stepped by hand), the process's store signed in on
// demand, and helpers that drive a screen by the pad and read its fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ui/framework/dialogs/DialogRig.h"
#include "flow/gamedata/GameDataRecords.h"
#include "framework/ui/ScreenObject.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/screens/UiOnlineLobby_MaxPlayerDialog.h"
#include "net/screens/UiOnlineLobby_SwitchDialog.h"
#include "net/sync/NetworkLinks.h"
#include "script/mission/MissionNatives.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/RoomScreenTexts.h"

namespace room_screens_test {

using netscreens::UiOnline_RoomCreate;
using netscreens::UiOnlineLobby_CreateRoom;
using netscreens::UiOnlineLobby_MaxPlayerDialog;
using netscreens::UiOnlineLobby_SettingBaseDescription;
using netscreens::UiOnlineLobby_SwitchDialog;
using networktest::FakeGame;
using networktest::FakeJoin;
using networktest::FakeLobby;
using networktest::KeptNotices;
using networktest::Network;
using networktest::SmartPtr;
using CreateRoom = UiOnlineLobby_CreateRoom;

// A found room whose join the test answers.
class JoinableRoom final : public net::ILobby::Rooms::RoomInfo {
public:
    explicit JoinableRoom(net::PropertyMap properties) { m_properties = std::move(properties); }
    SmartPtr<net::AsyncObject<net::IRoom::Join>> Join() override { return join; }
    int32_t GetMemberLimit() override { return 4; }
    int32_t GetNumMembers() override { return 4; }
    uint64_t GetLobbyId() const override { return 9; }
    SmartPtr<net::AsyncObject<net::IRoom::Join>> join;
};


class RoomScreensTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        datakit::TpoWriter table;
        for (const auto& [key, text] : sampledata::RoomScreenTexts()) table.Add(key, datakit::TpoNode::String(text));
        table.Add(u"RoomCreate_Join", datakit::TpoNode::String(u"Joining the room..."));
        table.Add(u"LevelSelect_Normal", datakit::TpoNode::String(u"Normal"));
        m_texts = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/RoomScreens.txt_tpo"), m_texts.data(), m_texts.size()));
        GetMissionGlobals().uiExitCode = -1;
        game.online = false;
        game.mission = 2;
        game.savedRoom.SetDefaults();
        Network::SetGameServices(&game);
        Network::SetLobbyFactory(&FakeLobby::Make);
        net::NetworkParts parts;
        parts.notices = &notices;
        net::SetNetworkParts(parts);
        network = Network::CreateInstance();
        ASSERT_NE(network, nullptr);
    }
    void TearDown() override {
        if (system) system->Clear();
        if (network) network->Finalize();
        Network::DestroyInstance();
        Network::SetStore(nullptr);
        net::SetNetworkParts({});
        Network::SetLobbyFactory(nullptr);
        Network::SetGameServices(nullptr);
        if (m_storeStarted) pal::store::Shutdown();
        dialogrig::DialogTest::TearDown();
    }
    // The process's store signed in (the screen polls its requests only then).
    void SignIn() {
        pal::store::Settings settings{"7", "Tester", "english"};
        settings.port = "0";
        settings.hosts = "";
        ASSERT_TRUE(pal::store::Startup(settings));
        m_storeStarted = true;
    }
    // The facade with its lobby; the worker stopped, stepped by WorkerPass.
    void StartFacade() {
        network->Initialize();
        ASSERT_NE(network->GetSessionManager(), nullptr);
        network->GetSessionManager()->Stop();
        ASSERT_TRUE(network->CreateLobbySession().IsValid());
    }
    void WorkerPass() {
        net::HandlerQueue& queue = network->GetSessionManager()->GetQueue();
        queue.Maintain();
        queue.RunPass(0, nullptr);
        queue.Maintain();
    }
    CreateRoom* Open() {
        xgs::ui::ObjectInitParamBase param;
        m_screen = system->CreateObject(CreateRoom::kFactoryName, param);
        if (m_screen.IsEmpty()) m_screen = system->Create<CreateRoom>();
        Frames(12);
        return Live<CreateRoom>();
    }
    UiOnlineLobby_SettingBaseDescription* Panel(netscreens::UiOnlineLobby_SettingBase& screen) const {
        return xgs::ui::LockAs<UiOnlineLobby_SettingBaseDescription>(screen.GetDescription()).object;
    }
    std::u16string FieldText(netscreens::UiOnlineLobby_SettingBase& screen, int32_t row, bool second = false) const {
        UiOnlineLobby_SettingBaseDescription* panel = Panel(screen);
        if (!panel) return u"(no panel)";
        for (const auto& field : panel->GetFields())
            if (field.row == row) return second ? field.second : field.text;
        return u"(no field)";
    }
    // A press of the pad, then frames for the press and the slides.
    void Press(uint32_t bits, int after = 12) {
        Frame(bits);
        Frames(after);
    }
    // Down until the row is current (the cursor stops at the last row).
    void GoTo(netscreens::UiOnlineLobby_SettingBase& screen, int32_t row) {
        for (int i = 0; i < 12 && screen.GetCurrentRow() != row; ++i)
            Press(screen.GetCurrentRow() < row ? xgs::kUiDown : xgs::kUiUp, 1);
        ASSERT_EQ(screen.GetCurrentRow(), row);
    }
    template <typename T>
    int CountLive() const {
        int n = 0;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) ++n;
        return n;
    }

    FakeGame game;
    KeptNotices notices;
    Network* network = nullptr;
    xgs::ui::ObjectWeak m_screen;

private:
    std::vector<uint8_t> m_texts;
    bool m_storeStarted = false;
};

}  // namespace room_screens_test
