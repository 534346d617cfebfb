// The create-room screen in the program on its sample data, as a player
// meets it: "create_room.bat" starts the online layer with its lobby and
// shows the screen; the scripted pad picks a fixed phrase on the phrase
// row's screen, then walks down its rows to
// "RoomSetting_CreateRoom" and decides, the room is made through the local
// store and the screen ends with code 0. A second program, started beside
// the test with the first one's store port as its only host, runs
// "room_watch.bat" and lists the room as lobby_query_room_result prints it.
// The in-process program is headless on the null GPU backend; both take a
// port the system picks and look at no other host, so tests running side by
// side never meet.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramGlRig.h"
#include "base/text/TextConvert.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/screens/UiRoomPhrase_Main.h"
#include "net/sync/NetworkStartup.h"
#include "net/sync/RoomText.h"
#include "platform/os/TraceLine.h"
#include "script/mission/MissionNatives.h"
#include "tests/framework/app/ChildProgram.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiStartup.h"

namespace create_room_program_test {

using netscreens::UiOnlineLobby_CreateRoom;

// Safety nets only: a start-up under the sanitizers takes seconds.
constexpr auto kChildBound = std::chrono::seconds(180);

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string After(const std::string& text, const std::string& fragment) {
    const size_t at = text.find(fragment);
    if (at == std::string::npos) return {};
    const size_t begin = at + fragment.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

// The platform layers' trace lines since the hook went in (any thread).
std::mutex g_platformLock;
std::string g_platformLines;
pal::TraceHook g_previousHook = nullptr;
void KeepPlatformLine(const char* line) {
    {
        std::lock_guard<std::mutex> guard(g_platformLock);
        g_platformLines += line ? line : "";
        g_platformLines += '\n';
    }
    if (g_previousHook) g_previousHook(line);
}
std::string PlatformLines() {
    std::lock_guard<std::mutex> guard(g_platformLock);
    return g_platformLines;
}

class CreateRoomProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "create_room.bat"; }
    unsigned Layers() const override { return kPad; }
    void InstallLayers() override {
        // The store on a port of the system's choosing, looking at no host;
        // it names the port in a platform trace line.
        g_platformLines.clear();
        g_previousHook = pal::SetTraceHook(&KeepPlatformLine);
        StartLocalStore("");
        net::InstallNetwork();
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        net::UninstallNetwork();
        pal::SetTraceHook(g_previousHook);
    }
    void TearDown() override {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        ProgramGlTest::TearDown();
    }

    // The second program with room_watch.bat, asking only this one's store.
    void StartWatcher() {
        m_log = m_dir.File("watcher.log");
        const int out = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        m_child = programtest::Spawn(
            {programtest::ProgramPath(), "-batch", "room_watch.bat"},
            {"DISPLAY", "WAYLAND_DISPLAY", "VEXARA_GPU=null", "VEXARA_AUDIO=null", "VEXARA_TRACE=1",
             "VEXARA_NO_CRASH_HANDLER=1", "VEXARA_USER_ROOT=" + m_dir.File("watcher-user"), "VEXARA_STORE_USER_ID=2",
             "VEXARA_STORE_PORT=0", "VEXARA_STORE_HOSTS=127.0.0.1:" + m_port, "VEXARA_STORE_WAIT_MS=60000"},
            m_dir.Path(), out);
        ::close(out);
        ASSERT_GT(m_child, 0);
    }

    std::string m_port;
    std::string m_log;
    pid_t m_child = 0;
};

TEST_F(CreateRoomProgramTest, DecidingCreateMakesARoomThatASecondProgramLists) {
    testsupport::TraceCapture trace;
    StartProgram("null");
    ASSERT_TRUE(m_app && m_app->IsStarted());
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return trace.Contains("net::Network : lobby ready"); }, 60));
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveScreen<UiOnlineLobby_CreateRoom>() != nullptr; }, 20))
        << [&] {
               std::string lines;
               for (const std::string& line : trace.Lines())
                   if (line.find("Material(") == std::string::npos && line.find("AddResource") == std::string::npos &&
                       line.find("(new :") == std::string::npos)
                       lines += line;
               return lines;
           }();
    Frames(*m_app, 12);
    UiOnlineLobby_CreateRoom* screen = LiveScreen<UiOnlineLobby_CreateRoom>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetRows().size(), 11u);
    auto title = xgs::ui::LockAs<UiFrame_MenuHeader>(screen->GetTitleBar());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->GetTitle(), u"Create a room");
    title = {};
    EXPECT_NE(LiveScreen<netscreens::UiOnlineLobby_SettingBaseDescription>(), nullptr);
    const std::u16string name =
        net::TextOf(screen->Setup().settings.name, RoomSettingsRecord::kNameLength);
    ASSERT_FALSE(name.empty());

    // The phrase row opens the fixed-phrase screen: phrase 1 becomes "Plans"
    // / "Let's try a harder one." (category 2, phrase 1), then OK.
    for (int i = 0; i < 12 && screen->GetCurrentRow() != UiOnlineLobby_CreateRoom::kRowPhrases; ++i)
        TapPad(*m_app, pal::pad::kDpadDown, 2);
    ASSERT_EQ(screen->GetCurrentRow(), UiOnlineLobby_CreateRoom::kRowPhrases);
    TapPad(*m_app, pal::pad::kA, 12);
    ASSERT_NE(LiveScreen<netscreens::UiRoomPhrase_Main>(), nullptr);
    for (const uint16_t button : {pal::pad::kA, pal::pad::kDpadDown, pal::pad::kDpadDown, pal::pad::kA,
                                  pal::pad::kDpadDown, pal::pad::kA, pal::pad::kDpadDown, pal::pad::kDpadDown})
        TapPad(*m_app, button, 3);
    TapPad(*m_app, pal::pad::kA, 20);
    EXPECT_EQ(LiveScreen<netscreens::UiRoomPhrase_Main>(), nullptr) << "OK closes the phrase screen";
    const int32_t* values = screen->Setup().settings.values;
    EXPECT_EQ(values[RoomSettingsRecord::kPhrase1Category], 2);
    EXPECT_EQ(values[RoomSettingsRecord::kPhrase1Index], 1);
    EXPECT_EQ(screen->PhraseText(2, 1), u"Let's try a harder one.");

    // Down past every row (the disabled ones skipped, the last one stops it),
    // then decide on "RoomSetting_CreateRoom".
    for (int i = 0; i < 12; ++i) TapPad(*m_app, pal::pad::kDpadDown, 2);
    ASSERT_EQ(screen->GetCurrentRow(), UiOnlineLobby_CreateRoom::kRowCreate);
    GetMissionGlobals().uiExitCode = -1;
    TapPad(*m_app, pal::pad::kA, 2);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return GetMissionGlobals().uiExitCode != -1; }, 200));
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiOnlineLobby_CreateRoom::kCreated);
    EXPECT_TRUE(trace.Contains("created"));
    Frames(*m_app, 12);
    EXPECT_EQ(LiveScreen<UiOnlineLobby_CreateRoom>(), nullptr) << "the screen closed with its result";

    // The second program lists the room by its name, with one member. The
    // store bound its port with its first lobby.
    m_port = After(PlatformLines(), "store: bound 127.0.0.1:");
    ASSERT_FALSE(m_port.empty()) << "the store did not say where it listens:\n" << PlatformLines();
    StartWatcher();
    const std::string expected = "[" + tpk::ut::ch::Utf16ToUtf8(name) + "][1][";
    const auto end = std::chrono::steady_clock::now() + kChildBound;
    std::string log;
    bool listed = false;
    while (!listed && std::chrono::steady_clock::now() < end) {
        Frames(*m_app, 1);
        log = ReadText(m_log);
        listed = log.find(expected) != std::string::npos;
        if (!listed && ::waitpid(m_child, nullptr, WNOHANG) == m_child) {
            m_child = 0;
            break;
        }
        if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(listed) << "expected " << expected << " in:\n" << log;
    EXPECT_NE(log.find("room_query_watch : searching"), std::string::npos) << log;
}

}  // namespace create_room_program_test
