// The online screens as a player sees them at 1280x720, drawn for real on
// the offscreen OpenGL backend: the program on its sample data runs
// "online_play.bat" (the game flow's online play) with the store on a port
// of the system's choosing and no other host, and the keyboard walks it from
// the lobby into the create-room screen, down to its last row, and on into
// the room it makes. At each screen the text stands where it is read:
// - the lobby: no empty box hangs under its header above the room list;
// - the create-room screen: every row's label stands on its own button (a
//   taller button's label at its middle, not across its top border), and
//   the highlighted last row is wholly inside the panel after the scroll;
// - the room: the room strip's captions and values inside the strip's
//   border, and with seven lines in the room's log every line it draws
//   above the footer bar, the newest one there and inside the log's box;
// - the online guest's pause menu over the room: every label inside its
//   button, clear of the button's stripe.
// Glyphs come from the font's draw tap, through the camera of the frame
// that drew them; the boxes from the frames' own rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "DrawnLookRig.h"
#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "graphics/device/Device.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/screens/UiOnlineLobby_Main.h"
#include "net/screens/UiOnlineLobby_Search.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/screens/UiOnlineRoom_ChatWindow.h"
#include "net/screens/UiOnlineRoom_Main.h"
#include "net/screens/UiOnlineRoom_MissionDescription.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkStartup.h"
#include "script/mission/MissionNatives.h"
#include "tests/ui/framework/DrawnTextRig.h"
#include "tools/sampledata/MenuData.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/screens/UiPause.h"

namespace online_screens_gl_test {

using programgl::LiveUi;

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkDown = 0x28;
// Safety net only: a search under the sanitizers takes seconds.
constexpr auto kSearchBound = std::chrono::seconds(120);

// A frame's rectangle (x, y, w, h of its own space) through its camera onto
// the picture.
drawntext::Box OnPicture(const ui::FrameBase& frame, float x, float y, float w, float h) {
    drawntext::Box box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const float px : {x, x + w})
        for (const float py : {y, y + h}) {
            float at[2];
            programgl::FramePoint(frame, px, py, at);
            box = {std::min(box.left, at[0]), std::min(box.top, at[1]), std::max(box.right, at[0]),
                   std::max(box.bottom, at[1])};
        }
    return box;
}
// The frame's rectangle less `inset` on each side.
drawntext::Box Inner(const ui::FrameBase& frame, float inset) {
    const auto w = static_cast<float>(frame.GetRect()->width), h = static_cast<float>(frame.GetRect()->height);
    return OnPicture(frame, inset, inset, w - 2.0f * inset, h - 2.0f * inset);
}
// The union of a string's glyphs.
drawntext::Box Extent(const drawntext::Drawn& d) {
    drawntext::Box box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const drawntext::Box& g : d.glyphs)
        box = {std::min(box.left, g.left), std::min(box.top, g.top), std::max(box.right, g.right),
               std::max(box.bottom, g.bottom)};
    return box;
}

class OnlineScreensGlTest : public programgl::DrawnLook<programgl::GameFlowProgramTest> {
protected:
    const char* Batch() const override { return "online_play.bat"; }
    ViewSize View() const override { return {1280, 720}; }
    void InstallLayers() override {
        StartLocalStore("");
        net::InstallNetwork();
        programgl::GameFlowProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        programgl::GameFlowProgramTest::UninstallLayers();
        net::UninstallNetwork();
    }

    // The strings a drawer drew.
    static std::vector<drawntext::Drawn> Of(const Look& look, const void* drawer) {
        std::vector<drawntext::Drawn> found;
        for (const drawntext::Drawn& d : look.drawn)
            if (d.drawer == drawer && !d.glyphs.empty()) found.push_back(d);
        return found;
    }
    // Frames until the lobby's search has ended (wall time bounded).
    bool SearchEnds(uint32_t searches) {
        const auto end = std::chrono::steady_clock::now() + kSearchBound;
        while (std::chrono::steady_clock::now() < end) {
            netscreens::UiOnlineLobby_Main* lobby = LiveUi<netscreens::UiOnlineLobby_Main>();
            if (lobby && lobby->GetSearchCount() >= searches && !lobby->IsSearching()) {
                Frames(*m_app, 30, 1);
                return true;
            }
            Frames(*m_app, 1, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void ExpectLobby();
    void ExpectCreateRoomLabels(const netscreens::UiOnlineLobby_CreateRoom& screen, const Look& look);
    void ExpectHighlightInPanel(const netscreens::UiOnlineLobby_CreateRoom& screen, const Look& look);
    void ExpectRoom(const netscreens::UiOnlineRoom_Main& room);
    void ExpectPauseLabels();

};

// No light pixel where the search window's box would hang: it has no line
// to show, and an empty white frame under the header reads as a fault.
void OnlineScreensGlTest::ExpectLobby() {
    SCOPED_TRACE("lobby");
    const Look look = Picture(*m_app);
    programgl::WritePicture("VEXARA_TEST_LOBBY_PPM", *m_app);
    auto* window = LiveUi<netscreens::UiOnlineLobby_SearchWindow>();
    ASSERT_NE(window, nullptr);
    // The box's lines are grey to white; the header's blue above is not.
    const drawntext::Box box = Inner(*window, -2.0f);
    int light = 0;
    for (int y = std::max(0, static_cast<int>(box.top)); y <= std::min<int>(m_app->height - 1, box.bottom); ++y)
        for (int x = std::max(0, static_cast<int>(box.left)); x <= std::min<int>(m_app->width - 1, box.right); ++x) {
            const uint8_t* p = At(look.pixels, x, y);
            const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
            light += low > 100 && high - low < 30 ? 1 : 0;
        }
    EXPECT_EQ(light, 0) << "white pixels of an empty box in " << drawntext::Format(box);
}

// Each row's label centred on its button, as tall as the button is.
void OnlineScreensGlTest::ExpectCreateRoomLabels(const netscreens::UiOnlineLobby_CreateRoom& screen,
                                                 const Look& look) {
    const std::vector<drawntext::Drawn> labels = Of(look, &screen);
    int checked = 0;
    bool tall = false;
    for (size_t i = 0; i < screen.GetRows().size(); ++i) {
        const ui::CursorBase::Item* item = screen.GetCursor().GetItem(static_cast<int32_t>(i));
        ASSERT_NE(item, nullptr);
        const drawntext::Box button =
            OnPicture(screen, static_cast<float>(item->rect.x), static_cast<float>(item->rect.y),
                      static_cast<float>(item->rect.width), static_cast<float>(item->rect.height));
        if (button.top < 0.0f || button.bottom > static_cast<float>(m_app->height)) continue;  // scrolled away
        const std::u16string label = screen.GetCursor().GetButton(static_cast<int32_t>(i)).label;
        for (const drawntext::Drawn& d : labels) {
            if (d.text != label) continue;
            const drawntext::Box text = Extent(d);
            const float middle = (button.top + button.bottom) / 2.0f, centre = (text.top + text.bottom) / 2.0f;
            EXPECT_NEAR(centre, middle, 6.0f) << "\"" << tpk::text::Utf16ToUtf8(label) << "\" at "
                                              << drawntext::Format(text) << " on its button "
                                              << drawntext::Format(button);
            ++checked;
            tall = tall || screen.GetRows()[i].kind == netscreens::kRowTwoLines;
            break;
        }
    }
    EXPECT_GE(checked, 8) << "the labels seen";
    EXPECT_TRUE(tall) << "the two-line row's label among them";
}

// The highlighted row's button, its whole height, inside the panel.
void OnlineScreensGlTest::ExpectHighlightInPanel(const netscreens::UiOnlineLobby_CreateRoom& screen,
                                                 const Look& look) {
    const ui::CursorBase::Item* current = screen.GetCursor().GetCurrent();
    ASSERT_NE(current, nullptr);
    const drawntext::Box panel = Inner(screen, 0.0f);
    const drawntext::Box button =
        OnPicture(screen, static_cast<float>(current->rect.x), static_cast<float>(current->rect.y),
                  static_cast<float>(current->rect.width), static_cast<float>(current->rect.height));
    // The highlighted button slides out to the right by design: its height
    // is what the panel must hold.
    EXPECT_GE(button.top, panel.top - 1.0f) << "the highlight " << drawntext::Format(button) << " in the panel "
                                            << drawntext::Format(panel);
    EXPECT_LE(button.bottom, panel.bottom + 1.0f) << "the highlight " << drawntext::Format(button)
                                                  << " in the panel " << drawntext::Format(panel);
    // Its yellow lower edge drawn: the middle of the button, near its
    // bottom (the row below, when there is one, covers it there).
    if (static_cast<size_t>(screen.GetCurrentRow()) + 1 != screen.GetRows().size()) return;
    const float width = button.right - button.left;
    int yellow = 0;
    for (int y = static_cast<int>(button.bottom) - 10; y <= static_cast<int>(button.bottom) + 8; ++y)
        for (int x = static_cast<int>(button.left + 0.4f * width); x <= static_cast<int>(button.left + 0.6f * width);
             ++x) {
            if (y < 0 || y >= static_cast<int>(m_app->height)) continue;
            const uint8_t* p = At(look.pixels, x, y);
            yellow += p[0] > 200 && p[1] > 170 && p[2] < 140 ? 1 : 0;
        }
    EXPECT_GT(yellow, 0) << "the highlight's lower edge below " << drawntext::Format(button);
}

void OnlineScreensGlTest::ExpectRoom(const netscreens::UiOnlineRoom_Main& room) {
    SCOPED_TRACE("room");
    net::Network* network = net::Network::GetInstance();
    ASSERT_NE(network, nullptr);
    ASSERT_TRUE(network->GetChatRoom());
    const std::u16string newest = u"Line 7, the newest.";
    for (int i = 1; i < 7; ++i) network->GetChatRoom()->AddSystemLine(u"Line " + std::u16string(1, u'0' + i) + u".");
    network->GetChatRoom()->AddSystemLine(newest);
    const Look look = Picture(*m_app);
    programgl::WritePicture("VEXARA_TEST_ROOM_PPM", *m_app);

    // The room strip: captions and values inside its border.
    auto info = xgs::ui::LockAs<netscreens::UiOnlineRoom_RoomInfo>(room.GetRoomInfo());
    ASSERT_TRUE(info);
    // The window's corner pieces: one corner unit in at the left, two at the
    // right (its bar runs the strip's height there); the outline above and
    // below.
    const float corner = info->GetCornerScale();
    const drawntext::Box strip =
        OnPicture(*info.object, corner, 2.0f, static_cast<float>(info->GetRect()->width) - 3.0f * corner,
                  static_cast<float>(info->GetRect()->height) - 4.0f);
    const std::vector<drawntext::Drawn> cells = Of(look, info.object);
    EXPECT_GE(cells.size(), 5u) << "two captions, four values";
    for (const drawntext::Drawn& d : cells)
        EXPECT_TRUE(strip.Holds(Extent(d), 0.0f)) << "\"" << tpk::text::Utf16ToUtf8(d.text) << "\" at "
                                                 << drawntext::Format(Extent(d)) << " outside the strip's inner area "
                                                 << drawntext::Format(strip);

    // The log: every line it draws above the footer bar, the newest one
    // there and inside the box.
    auto chat = xgs::ui::LockAs<netscreens::UiOnlineRoom_ChatWindow>(room.GetChatWindow());
    ASSERT_TRUE(chat);
    ASSERT_EQ(chat->GetMessages().size(), 7u);
    const UiFrame_MenuFooter* footer = LiveUi<UiFrame_MenuFooter>();
    ASSERT_NE(footer, nullptr);
    const drawntext::Box bar = Inner(*footer, 0.0f);
    const float barTop = (bar.top + bar.bottom) / 2.0f -
                         sampledata::kFooterBandHalf * footer->GetNodeScale() * (bar.bottom - bar.top) /
                             static_cast<float>(footer->GetRect()->height);
    const drawntext::Box box = Inner(*chat.object, chat->GetCornerScale());
    bool newestSeen = false;
    for (const drawntext::Drawn& d : Of(look, chat.object)) {
        const drawntext::Box text = Extent(d);
        // Lines scrolled out at the top are clipped by the box: only those
        // in it are read.
        if (text.bottom <= box.top) continue;
        EXPECT_LE(text.bottom, barTop) << "\"" << tpk::text::Utf16ToUtf8(d.text) << "\" at " << drawntext::Format(text)
                                       << " under the footer bar from y " << barTop;
        if (d.text == newest) {
            newestSeen = true;
            EXPECT_TRUE(box.Holds(text, 2.0f)) << "the newest line " << drawntext::Format(text) << " in the box "
                                               << drawntext::Format(box);
        }
    }
    EXPECT_TRUE(newestSeen) << "the newest line is drawn";
}

// The online guest's pause menu: each label inside its button, clear of the
// stripe down the button's left side.
void OnlineScreensGlTest::ExpectPauseLabels() {
    SCOPED_TRACE("online pause");
    constexpr float kStripe = 10.0f;
    UiPause_Base::InitParam param;
    param.player = 0;
    xgs::ui::ObjectWeak menu = xgs::ui::System::GetInstance()->Create<UiPause_OnlineMember>(param);
    ASSERT_FALSE(menu.IsEmpty());
    const Look look = Picture(*m_app);
    programgl::WritePicture("VEXARA_TEST_PAUSE_PPM", *m_app);
    auto pause = xgs::ui::LockAs<UiPause_OnlineMember>(menu);
    ASSERT_TRUE(pause);
    const std::vector<drawntext::Drawn> labels = Of(look, pause.object);
    int checked = 0;
    for (size_t i = 0; i < pause->GetCursor().ItemCount(); ++i) {
        const ui::CursorBase::Item* item = pause->GetCursor().GetItem(static_cast<int32_t>(i));
        ASSERT_NE(item, nullptr);
        const std::u16string label = pause->GetCursor().GetButton(static_cast<int32_t>(i)).label;
        const drawntext::Box button = OnPicture(
            *pause.object, static_cast<float>(item->rect.x) + kStripe, static_cast<float>(item->rect.y),
            static_cast<float>(std::max(item->rect.width, 200)) - 2.0f * kStripe, static_cast<float>(item->rect.height));
        for (const drawntext::Drawn& d : labels) {
            if (d.text != label) continue;
            ++checked;
            EXPECT_TRUE(button.Holds(Extent(d), 0.0f)) << "\"" << tpk::text::Utf16ToUtf8(label) << "\" at "
                                                       << drawntext::Format(Extent(d)) << " outside "
                                                       << drawntext::Format(button);
        }
    }
    EXPECT_EQ(checked, 3) << "Resume, To the lobby, Options";
    ui::CloseAndRelease(menu);
    pause = {};
    Frames(*m_app, 30, 1);
}

TEST_F(OnlineScreensGlTest, TheLobbyCreateRoomAndRoomScreensTextStandsInItsBoxesAt720p) {
    StartProgram("gl-offscreen");
    ASSERT_TRUE(m_app && m_app->IsStarted());
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<netscreens::UiOnlineLobby_Main>() != nullptr; }, 600))
        << "online_play.bat opens the lobby";
    ASSERT_TRUE(SearchEnds(1));
    ExpectLobby();

    netscreens::UiOnlineLobby_Main* lobby = LiveUi<netscreens::UiOnlineLobby_Main>();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->GetCurrentButton(), netscreens::UiOnlineLobby_Main::kCreateRoom);
    TapKey(*m_app, kVkReturn, u"KeyReturn");
    using netscreens::UiOnlineLobby_CreateRoom;
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiOnlineLobby_CreateRoom>() != nullptr; }, 200));
    UiOnlineLobby_CreateRoom* create = LiveUi<UiOnlineLobby_CreateRoom>();
    {
        SCOPED_TRACE("create room");
        const Look look = Picture(*m_app);
        programgl::WritePicture("VEXARA_TEST_CREATE_PPM", *m_app);
        ExpectCreateRoomLabels(*create, look);
        ExpectHighlightInPanel(*create, look);
    }
    for (int i = 0; i < 12 && create->GetCurrentRow() != UiOnlineLobby_CreateRoom::kRowCreate; ++i)
        TapKey(*m_app, kVkDown, u"KeyDown", 4);
    ASSERT_EQ(create->GetCurrentRow(), UiOnlineLobby_CreateRoom::kRowCreate);
    {
        SCOPED_TRACE("create room, last row");
        const Look look = Picture(*m_app);
        programgl::WritePicture("VEXARA_TEST_CREATE_LAST_PPM", *m_app);
        ExpectCreateRoomLabels(*create, look);
        ExpectHighlightInPanel(*create, look);
    }

    TapKey(*m_app, kVkReturn, u"KeyReturn", 2);
    using netscreens::UiOnlineRoom_Main;
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiOnlineRoom_Main>() != nullptr; }, 600))
        << "the room is made and its screen opens";
    ExpectRoom(*LiveUi<UiOnlineRoom_Main>());
    ExpectPauseLabels();
}

}  // namespace online_screens_gl_test
