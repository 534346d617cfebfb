#pragma once
// The member side of the online room: the member list (four member windows
// down the right, row 0 the room's host, and the room master mark on row 0)
// and the rows of text each window shows. The room screen hands the list the
// room's member records every frame (Refresh) and moves the highlight with
// its member cursor.
//
// A row only shows what the tables hold: a soldier class outside 0 to 3
// (-1: not chosen yet) shows no class name and class 0's slot labels; a
// weapon id outside the weapon table shows no name. Records come from other
// machines, so every value is checked before it indexes a table.
//
// Main thread but for Draw (render thread). The list owns its windows and
// the mark through weak handles; they close with it. Units: frame pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "net/sync/RoomMemberData.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/hq/HqEquipment.h"

namespace netscreens {

// The texts of one member window.
struct RoomMemberRow {
    std::u16string className;
    std::u16string playerName;
    std::u16string armour;
    std::u16string voice;
    std::u16string clearRate;
    uint8_t overLimit[4] = {};
    std::u16string weaponNames[4];
    std::u16string slotLabels[4];
    std::u16string weaponLevels[4];
    int32_t location = net::kLocationRoomMenu;
    uint8_t valid = 0;
};

// The row of a member record: names from the weapon text (may be closed:
// empty names), the rest from the game data and the room texts.
RoomMemberRow BuildMemberRow(const net::RoomMemberRecord& record, const hq::WeaponText& weapons);

// One member's window. Its window model is drawn by the window itself (an
// empty row draws nothing at all, not even the window) and plays state track
// 0 normal or 2 highlighted; the status icon plays the track of the member's
// location.
class UiOnlineRoom_MemberWindow : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/RoomMemberWindow.tpo";
    static constexpr const char16_t* kStatusFile = u"app:/Menu/RoomMemberStatus.tpo";
    static constexpr float kIconScale = 15.0f;
    enum FrameState : int32_t { kStateNormal = 0, kStateHighlighted = 2 };

    struct InitParam : InitParamBase {
        int32_t rect[4] = {-252, -66, 492, 133};
        float position[4] = {450.0f, -240.0f, -800.0f, 1.0f};
    };

    explicit UiOnlineRoom_MemberWindow(InitParamBase& param);
    ~UiOnlineRoom_MemberWindow() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetRow(const RoomMemberRow& row) { m_row = row; }
    const RoomMemberRow& GetRow() const { return m_row; }
    void PlayFrameState(int32_t state);
    void UpdateStatusIcon();
    int32_t GetFrameState() const { return m_frameState; }
    // The icon track playing: the row's location 1 to 7, else 0.
    int32_t GetIconTrack() const { return m_iconTrack; }

private:
    UiTransition_Transform m_transition;
    UiCursor_File m_windowFile;
    UiCursor_ModelSlot m_window;
    RoomMemberRow m_row;
    UiCursor_File m_statusFile;
    UiCursor_ModelSlot m_status;
    int32_t m_frameState = kStateNormal;
    int32_t m_iconTrack = 0;
};

// The mark of the room's master: "app:/Menu/RoomMasterMark.tpo"'s node
// "RMMark" at the top-right corner of row 0.
class UiOnlineRoom_RoomMasterEmblem : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFile = u"app:/Menu/RoomMasterMark.tpo";

    explicit UiOnlineRoom_RoomMasterEmblem(InitParamBase& param);
    ~UiOnlineRoom_RoomMasterEmblem() override;

    void Update(const UpdateParam& param) override { UpdateTransition(param); }
    void Draw(xgl::gs::Context& context) override;
    bool HasModel() const { return m_mark.HasModel(); }

private:
    UiTransition_Transform m_transition;
    UiCursor_File m_file;
    UiCursor_ModelSlot m_mark;
};

class UiOnlineRoom_MemberList : public UiFrame_Transparent {
public:
    static constexpr int32_t kWindows = 4;

    explicit UiOnlineRoom_MemberList(InitParamBase& param);
    ~UiOnlineRoom_MemberList() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    // Fills the windows from the records (the first four); the number shown.
    int32_t Refresh(const std::vector<net::RoomMemberRecordPtr>& records);
    // Window `index` highlighted, the others normal; -1 none.
    void SetHighlight(int32_t index);

    UiOnlineRoom_MemberWindow* GetWindow(int32_t row) const;
    const xgs::ui::ObjectWeak& GetMasterMark() const { return m_mark; }

private:
    hq::WeaponText m_weaponText;
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_windows[kWindows];
    xgs::ui::ObjectWeak m_mark;
};

}  // namespace netscreens
