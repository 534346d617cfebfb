#pragma once
// The lobby's room list: one row 128 high per found room, twelve cells each
// (mission, difficulty, limits, phrases, package, host, name, members, free
// word, chat), and after a full page a last row "Lobby_Search_Next" that
// asks for the next page. The lobby feeds it the rooms every frame and
// hands it the input with Left; Up and Down choose a row, decide reports
// {chat, user text, room} to the lobby (an empty room for the next-page
// row), Right gives the input back.
//
// A row's cells show only values this game can stand behind: a difficulty
// outside 0 to 4 shows nothing, a package this game lacks shows
// "Online_NotHaveContents", names are already cut to their fields by the
// room record (20 and 24 characters).
//
// Each row is outlined by the window model "app:/Menu/WorldSelectWindow.tpo"
// (corners "LT", "RT", "LB", "RB"; material looks 0 unfocused, 1 decided,
// 2 focused); a missing or invalid file is traced and the rows draw without
// it.
//
// Main thread but for Draw (render thread), as ui::FrameBase. The lobby
// owns it through the UI core and closes it with itself.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "net/sync/RoomRecords.h"
#include "ui/framework/RoomListContentIndex.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class GameDataMgr;
struct TpoFile;

namespace ui::util {

// A parameter file and one table in it. Copies share the file.
class TpoInfoBase {
public:
    virtual ~TpoInfoBase() = default;
    // Reads the file and looks its table up; false (traced "%ls TPOファイル
    // の読み込み失敗") when the file cannot be read. A missing table leaves
    // Table() null.
    bool Load(const char16_t* path, const char16_t* tableKey);
    const tpk::TpoValue* Table() const { return m_table; }
    bool IsLoaded() const { return static_cast<bool>(m_file); }

private:
    std::shared_ptr<TpoFile> m_file;
    const tpk::TpoValue* m_table = nullptr;
};

// A package's mission names: entry i is mission i, its elements 0, 2 and 4
// the name in languages 0, 1 and 2.
class MissionTextTpo : public TpoInfoBase {
public:
    // The mission-text file of mode `mode` of the game data (element 1 of
    // its mode entry's value 5); false when the mode names none.
    bool LoadForMode(const GameDataMgr& data, int32_t mode);
    // Mission `mission`'s name in `language`; null outside the table.
    const char16_t* Name(int32_t mission, int32_t language) const;
};

}  // namespace ui::util

namespace netscreens {

// The twelve cells of a room row.
enum RoomCell : int32_t {
    kCellMission = 0,
    kCellDifficulty,
    kCellWeaponLimit,
    kCellArmourLimit,
    kCellPhrase1,
    kCellPhrase2,
    kCellPackage,
    kCellHost,
    kCellRoomName,
    kCellMembers,
    kCellFreeWord,
    kCellChat,
    kRoomCells
};

struct RoomRow {
    std::array<std::u16string, kRoomCells> cells;
    uint8_t userText = 0;
    uint8_t chat = 0;
    net::LobbyInfo::RoomInfoPtr room;  // empty on the next-page row
};

// What filling a row looks up beyond the room: the package index cache and
// the mission texts of the packages met so far.
class RoomRowTexts {
public:
    // The row of a found room in the text language (0 Japanese package
    // names, else English).
    RoomRow Fill(const net::LobbyInfo::RoomInfo& room, int32_t language);
    ui::RoomListContentIndex& ContentIndex() { return m_contents; }

private:
    std::u16string MissionCell(int32_t package, int32_t mission, int32_t language);

    ui::RoomListContentIndex m_contents;
    std::map<int32_t, ui::util::MissionTextTpo> m_missionTexts;
};

class UiOnlineLobby_RoomList : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/WorldSelectWindow.tpo";
    static constexpr int32_t kWidth = 980;
    static constexpr int32_t kHeight = 650;
    static constexpr int32_t kRowHeight = 128;
    static constexpr float kScrollEase = 0.5f;
    enum Look : int32_t { kLookIdle = 0, kLookDecided = 1, kLookFocused = 2 };

    struct Result {
        uint8_t chat = 0;
        uint8_t userText = 0;
        net::LobbyInfo::RoomInfoPtr room;
    };
    using Callback = void (*)(const Result& result, void* context);
    struct InitParam : InitParamBase {
        Callback callback = nullptr;
        void* context = nullptr;
    };

    explicit UiOnlineLobby_RoomList(InitParamBase& param);
    ~UiOnlineLobby_RoomList() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    // The rooms the lobby shows and whether a next page can be asked for:
    // rows = rooms (+1). The rows are rebuilt (cursor kept on its index,
    // clamped) only when their number changes.
    void SetRooms(const std::vector<net::LobbyInfo::RoomInfoPtr>& rooms, bool morePages);
    // After a new search: row 0 under the cursor and selected.
    void SelectFirstRow();
    // The lobby's hand-over: the list reads input until Right.
    void TakeInput();
    bool HasInput() const { return m_hasInput; }
    void SetLook(int32_t model, int32_t look);
    // Decide on the selected row (what A does).
    void DecideSelected();

    const std::vector<RoomRow>& GetRows() const { return m_rows; }
    int32_t GetSelectedRow() const { return m_selected; }
    int32_t GetCursorRow() const;
    int32_t GetScrollOffset() const { return m_drawScroll; }
    bool HasWindowModel() const { return m_models[0].HasModel(); }
    int32_t GetLook(int32_t model) const { return m_looks[model & 1]; }
    const xgs::ui::ObjectWeak& GetScrollBar() const { return m_scrollBar; }

private:
    void Rebuild(size_t rows);
    void GiveInputBack();

    InitParam m_param;
    UiCursor_File m_file;
    UiCursor_ModelSlot m_models[2];
    int32_t m_looks[2] = {kLookFocused, kLookIdle};
    UiTransition_Transform m_transition;
    UiCursor_SimpleBox m_cursor;
    RoomRowTexts m_texts;
    std::vector<RoomRow> m_rows;
    int32_t m_selected = 0;
    float m_scroll = 0.0f;
    int32_t m_drawScroll = 0;
    bool m_hasInput = false;
    xgs::ui::ObjectWeak m_scrollBar;
};

}  // namespace netscreens
