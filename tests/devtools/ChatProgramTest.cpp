// The chat screens in the program on its sample data, as a player meets
// them: "chat_host.bat" makes a room through the local store and starts the
// chat watchdog; the scripted pad's d-pad opens the room's chat menu and
// sends its first greeting to everybody, which the room's chat log records; holding the
// left stick button shows the chat wheel, the right stick points at a
// direction and letting go sends that direction's phrase. The program is
// headless on the null GPU backend; its store takes a port the system
// picks and looks at no other host.
#include <gtest/gtest.h>

#include <string>

#include "ProgramGlRig.h"
#include "net/screens/UiChat.h"
#include "net/screens/UiChat_ShortCut.h"
#include "net/screens/UiChat_WatchDog.h"
#include "net/sync/ChatRoom.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkStartup.h"
#include "ui/framework/UiStartup.h"

namespace chat_program_test {

using netscreens::UiChat;
using netscreens::UiChat_ShortCut;
using netscreens::UiChat_WatchDog;

class ChatProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "chat_host.bat"; }
    unsigned Layers() const override { return kSoldiers | kPad; }
    void InstallLayers() override {
        StartLocalStore("");
        net::InstallNetwork();
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        net::UninstallNetwork();
    }
    // The room chat's log as text lines.
    static std::vector<std::u16string> LogTexts() {
        std::vector<std::u16string> texts;
        net::Network* network = net::Network::GetInstance();
        auto* room = network ? dynamic_cast<net::Chat_Room*>(network->GetChatRoom().Get()) : nullptr;
        if (!room) return texts;
        for (const net::ChatLogEntryPtr& entry : room->GetLog()) texts.push_back(entry->text);
        return texts;
    }
    static bool Logged(const std::u16string& text) {
        for (const std::u16string& line : LogTexts())
            if (line == text) return true;
        return false;
    }
    void Hold(uint16_t buttons, int16_t rightX, int16_t rightY, int frames) {
        pal::pad::State state;
        state.packet = ++m_packet + 100000;
        state.buttons = buttons;
        state.thumbRX = rightX;
        state.thumbRY = rightY;
        m_pads.Set(0, state);
        Frames(*m_app, frames, 1);
    }

    uint32_t m_packet = 0;
};

TEST_F(ChatProgramTest, TheDpadMenuAndTheWheelSendPhrasesToTheRoomsChat) {
    testsupport::TraceCapture trace;
    StartProgram("null");
    ASSERT_TRUE(m_app && m_app->IsStarted());
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveScreen<UiChat_WatchDog>() != nullptr; }, 600)) << [&] {
        std::string lines;
        for (const std::string& line : trace.Lines())
            if (line.find("Material(") == std::string::npos && line.find("AddResource") == std::string::npos &&
                line.find("(new :") == std::string::npos)
                lines += line;
        return lines;
    }();
    ASSERT_TRUE(FramesUntil(*m_app, [] {
        const net::Network* network = net::Network::GetInstance();
        return network && network->GetRoomSession().IsValid();
    }, 600));
    Frames(*m_app, 12);

    // Up on the d-pad: the room's chat menu.
    TapPad(*m_app, pal::pad::kDpadUp, 12);
    UiChat* menu = LiveScreen<UiChat>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetRecord().category, UiChat::kRoom);
    ASSERT_FALSE(menu->GetTexts().empty());
    EXPECT_EQ(menu->GetTexts()[0], u"Hello, everyone!");
    // Up again moved its cursor (wrapping); down comes back to the greeting.
    TapPad(*m_app, pal::pad::kDpadDown, 4);
    TapPad(*m_app, pal::pad::kDpadUp, 4);
    ASSERT_EQ(menu->GetCursorRow(), 0);
    // Right decides; the member list offers "Everybody" first.
    TapPad(*m_app, pal::pad::kDpadRight, 12);
    netscreens::UiChat_Users* users = LiveScreen<netscreens::UiChat_Users>();
    ASSERT_NE(users, nullptr);
    ASSERT_FALSE(users->GetTexts().empty());
    EXPECT_EQ(users->GetTexts()[0], u"Everybody");
    TapPad(*m_app, pal::pad::kDpadRight, 2);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return Logged(u"Hello, everyone!"); }, 120));
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveScreen<UiChat>() == nullptr; }, 60)) << "the chain closed";

    // The wheel: held left stick button, right stick pushed right (to 400
    // of the wheel's units: the stick's dead zone taken into account), let go.
    Hold(pal::pad::kLeftThumb, 0, 0, 4);
    UiChat_ShortCut* wheel = LiveScreen<UiChat_ShortCut>();
    ASSERT_NE(wheel, nullptr);
    const float push = 400.0f * wheel->GetScaleY() / UiChat_ShortCut::kStickScale;
    const auto rightX = static_cast<int16_t>(8689.0f + push * (32767.0f - 8689.0f));
    Hold(pal::pad::kLeftThumb, rightX, 0, 4);
    ASSERT_EQ(LiveScreen<UiChat_ShortCut>(), wheel);
    EXPECT_EQ(wheel->GetSelected(), 2) << "pointer " << wheel->GetPointer()[0] << ", " << wheel->GetPointer()[1];
    Hold(0, 0, 0, 2);
    // Direction 2 of the default table: "Roger!".
    ASSERT_TRUE(FramesUntil(*m_app, [] { return Logged(u"Roger!"); }, 120));
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveScreen<UiChat_ShortCut>() == nullptr; }, 90));
    EXPECT_TRUE(trace.Contains("UiChat_WatchDog :: Receive :: Roger!"));
}

}  // namespace chat_program_test
