#pragma once
// The online room ("ui_online_room"): what a player sees from entering a room
// until the mission starts or the player leaves. A seven-entry menu on the
// left (ready, mission select, equipment, room settings for the host,
// status, options, exit), the room information strip on top, the mission
// panel in the middle, the four member windows on the right and the chat log
// at the bottom. Right gives the input to the member list (decide there opens
// the member action dialog), Left gives it back; the cancel button does
// nothing here: the room is left through the exit entry or after a lost room.
//
// Every frame it publishes the local member's location ("lo"), reads the
// member records and room values into the panels, checks the local weapons
// against the room's weapon limit (an over-limit weapon blocks the ready
// entry, cancels a readiness and names the weapons in a message once per
// episode) and steps the mission-start vote. It ends through the group
// close with 0 when the vote starts the game and 1 when the player left
// ("Room_Exit_Confirmation", No first) or acknowledged a lost room
// ("Online_Game_Disconnect", shown once the room has the input again).
//
// Menu modes: 0 normal; 2 ready (only the ready entry, then reading
// "Room_ReadyWaiting_Cancel", and exit). Every mode change, a host change
// included, puts the cursor back on entry 0.
//
// Main thread but for Draw (render thread), as ui::FrameBase. The panels and
// bars are held by weak handles and close with the screen; the sub-screens
// it opens are not held: each closes itself and the room has the input again.
#include <cstdint>
#include <string>
#include <vector>

#include "net/sync/MissionStartVote.h"
#include "net/sync/RoomMemberData.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

namespace netscreens {

class UiOnlineRoom_UserDialog;

class UiOnlineRoom_Main : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFactoryName = u"ui_online_room";
    enum Entry : int32_t {
        kEntryReady = 0,
        kEntryMissionSelect,
        kEntryEquipment,
        kEntrySetting,
        kEntryStatus,
        kEntryOption,
        kEntryExit,
        kEntries
    };
    enum MenuMode : int32_t { kModeNormal = 0, kModeReady = 2 };
    enum ResultCode : int32_t { kResultStart = 0, kResultLeave = 1 };
    static constexpr float kPanelScrollStep = 3.0f;
    static constexpr float kWheelStep = 9.0f;

    explicit UiOnlineRoom_Main(InitParamBase& param);
    ~UiOnlineRoom_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    void SetMenuMode(int32_t mode);
    // What decide on a menu entry does (the ready entry with an over-limit
    // weapon: nothing, false, no sound).
    bool RunEntry(int32_t entry);
    void RebuildMemberCursor(bool highlight);
    void CollectOverLimitWeapons(const std::vector<net::RoomMemberRecordPtr>& records);
    void ShowEquipmentError();

    // Answers of the vote and of the dialogs and screens it opened.
    static void OnVoteStateChanged(void* screen, int32_t state);
    static void OnVoteCancelled(void* screen, int32_t reason);
    void OnExitConfirmed(int32_t answer);
    void OnDisconnectClosed();
    void OnMissionSelected(int32_t mission, ui::Base* selectScreen);
    void OpenUserDialog(const net::Users::UserPtr& user);
    void OnUserDialogResult(int32_t action, const net::Users::UserPtr& user, UiOnlineRoom_UserDialog* dialog);
    void OpenUserProfile(const net::Users::UserPtr& user);
    void ConfirmKick(const net::Users::UserPtr& user);
    void OnKickConfirmed(int32_t answer);

    int32_t GetMenuMode() const { return m_menuMode; }
    int32_t GetLocation() const { return m_location; }
    bool MenuHasFocus() const { return m_menuHasFocus; }
    bool IsOverLimit() const { return m_overLimit; }
    bool WasErrorShown() const { return m_errorShown; }
    const std::vector<int32_t>& GetOverLimitWeapons() const { return m_overLimitWeapons; }
    int32_t GetMemberCount() const { return m_memberCount; }
    // The highlighted entry (-1 without one) and the member cursor's item.
    int32_t GetCurrentEntry() const;
    int32_t GetCurrentMember() const { return m_memberCursor.GetIndex(); }
    size_t GetMemberItems() const { return m_memberCursor.ItemCount(); }
    bool IsEntryEnabled(int32_t entry) const;
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    net::MissionStartVote& Vote() { return m_vote; }
    const xgs::ui::ObjectWeak& GetRoomInfo() const { return m_panels[kRoomInfo]; }
    const xgs::ui::ObjectWeak& GetMissionPanel() const { return m_panels[kMissionPanel]; }
    const xgs::ui::ObjectWeak& GetChatWindow() const { return m_panels[kChatWindow]; }
    const xgs::ui::ObjectWeak& GetMemberList() const { return m_panels[kMemberList]; }
    const xgs::ui::ObjectWeak& GetDialog() const { return m_dialog; }
    const xgs::ui::ObjectWeak& GetDisconnectDialog() const { return m_child; }

    // Hands the factory in under "ui_online_room".
    static bool ProvideFactory();

private:
    enum Panel : int32_t { kRoomInfo = 0, kMissionPanel, kChatWindow, kMemberList, kHeader, kFooter, kPanels };

    void HandleMenuInput(const xgs::UiInput& input, uint32_t repeat, uint32_t pressed);
    void HandleMemberInput(const xgs::UiInput& input, uint32_t repeat, uint32_t pressed);
    void ToggleMedalsOnY(const xgs::UiInput& input);
    void ForwardScroll(const xgs::UiInput& input);
    void RefreshPanels(bool membersRead);
    void Relabel();
    xgs::ui::ObjectWeak ShowMessage(const std::u16string& text, uint8_t flags, void (*answer)(UiOnlineRoom_Main&, int32_t));

    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_panels[kPanels];
    xgs::ui::ObjectWeak m_child;
    xgs::ui::ObjectWeak m_dialog;
    UiCursor_Model m_cursor;
    UiCursor_SimpleBox m_memberCursor;
    bool m_menuHasFocus = true;
    int32_t m_location = net::kLocationRoomMenu;
    int32_t m_memberCount = 0;
    int32_t m_menuMode = kModeNormal;
    bool m_wasHost = false;
    net::MissionStartVote m_vote;
    tpk::ut::WeakPtr<net::Users::User> m_kickTarget;
    bool m_overLimit = false;
    bool m_errorShown = false;
    std::vector<int32_t> m_overLimitWeapons;
    bool m_startVoicePlayed = false;
    bool m_ended = false;
    std::vector<net::RoomMemberRecordPtr> m_records;
};

}  // namespace netscreens
