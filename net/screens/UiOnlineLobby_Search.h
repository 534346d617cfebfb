#pragma once
// The lobby's search screens:
// - UiOnlineLobby_SearchRoomDialog asks how to search: by room name (only
//   while players' texts are allowed), by filter, or with the conditions
//   cleared; it reports {decided, choice} and waits for its opener to close
//   it.
// - UiOnlineLobby_SearchRoom_Base, a room settings screen, edits a working
//   copy of the saved search conditions row by row (the clear action, Y,
//   sets a row back to "any"); apply writes the copy over the game data's
//   saved conditions and reports {applied 1}; cancel asks first. Its kind
//   UiOnlineLobby_SearchRoom has no contents row, UiOnlineLobby_SearchRoom_DLC
//   a first row choosing the contents (the online mode) to search.
// - UiOnlineLobby_SelectContents lists the modes of a contents kind.
// - UiOnlineLobby_SearchWindow is the lobby's search slot: placed and slid
//   with the lobby, it draws nothing (no line fills it).
//
// The saved conditions are the game data's RoomSearchRecord; the filter
// values sit in its words 0 to 6 (SearchFilter), -1 meaning any, as the
// room search reads them.
//
// Main thread but for Draw (render thread); everything is kind 2 and closes
// with the lobby's group close.
#include <cstdint>
#include <string>

#include "flow/gamedata/GameDataRecords.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace netscreens {

// Words of RoomSearchRecord::filters.
enum SearchFilter : int32_t {
    kFilterMission = 0,
    kFilterDifficulty = 1,
    kFilterWeaponLimit = 2,
    kFilterArmourLimit = 3,
    kFilterChat = 4,
    kFilterUserText = 5,
    kFilterContents = 6,
};

// The lobby's one way of resetting the conditions: keyword empty, every
// filter -1, the last word 0.
void ResetSearchConditions(RoomSearchRecord& conditions);

// "<header><from><body><to><footer>" of the missions within five of
// `mission`, counted from 1 and kept inside 1 to `missionCount`; the text of
// "RoomFilter_None" for a mission below 0.
std::u16string FormatMissionRange(int32_t mission, int32_t missionCount);
// The same with the game data's current mission count.
std::u16string FormatMissionRange(int32_t mission);

class UiOnlineLobby_SearchRoomDialog : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    enum Choice : int32_t { kByName = 0, kByFilter = 1, kClear = 2, kCancelled = 3 };
    struct Result {
        UiOnlineLobby_SearchRoomDialog* dialog = nullptr;
        int32_t decided = 0;
        int32_t choice = kCancelled;
    };
    struct InitParam : InitParamBase {
        ui::DialogCallback callback;
        void* context = nullptr;
    };

    explicit UiOnlineLobby_SearchRoomDialog(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    // The value of the button under the cursor (-1 without one).
    int32_t GetCurrentChoice() const;

private:
    void Report(int32_t decided, int32_t choice);

    InitParam m_param;
    UiCursor_Model m_cursor;
    UiTransition_Scale m_transition;
};

class UiOnlineLobby_SearchRoom_Base : public UiOnlineLobby_SettingBase {
public:
    static constexpr float kY = 40.0f;
    static constexpr int32_t kHeightWithContents = 390;
    static constexpr int32_t kHeightWithoutContents = 335;
    // The filter rows in their order; RowOf answers -1 for one the kind lacks.
    enum Filter : int32_t { kContents = 0, kMission, kDifficulty, kWeaponLimit, kArmourLimit, kUserText, kChat, kApply, kFilters };

    struct Result {
        UiOnlineLobby_SearchRoom_Base* screen = nullptr;
        uint8_t applied = 0;
    };
    struct InitParam : InitParamBase {
        ui::DialogCallback callback;
        void* context = nullptr;
        xgs::ui::ObjectWeak pump;  // the lobby, which the contents choice is posted to
    };

    UiOnlineLobby_SearchRoom_Base(InitParamBase& param, bool withContents);
    ~UiOnlineLobby_SearchRoom_Base() override;

    void Update(const UpdateParam& param) override;
    void Cancel() override;
    void Refresh() override;

    void Apply();
    void OpenContentsSelect();
    // The clear of a filter row (code 1 of its handler).
    void ClearFilter(int32_t filter);
    // The lobby's answer to a contents change: the new contents, any
    // mission, and the loading dialog closed.
    void OnContentsLoaded(int32_t contentId);

    int32_t RowOf(int32_t filter) const { return m_rowOf[filter]; }
    int32_t FilterOfRow(int32_t row) const;
    RoomSearchRecord& Conditions() { return m_conditions; }
    const RoomSearchRecord& Conditions() const { return m_conditions; }
    bool HasContentsRow() const { return m_withContents; }
    const xgs::ui::ObjectWeak& GetLoadingDialog() const { return m_loading; }
    const xgs::ui::ObjectWeak& GetPump() const { return m_param.pump; }

private:
    void Report(uint8_t applied);

    InitParam m_param;
    RoomSearchRecord m_conditions{};
    int32_t m_rowOf[kFilters] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool m_withContents = false;
    bool m_reported = false;
    xgs::ui::ObjectWeak m_loading;
};

class UiOnlineLobby_SearchRoom final : public UiOnlineLobby_SearchRoom_Base {
public:
    explicit UiOnlineLobby_SearchRoom(InitParamBase& param) : UiOnlineLobby_SearchRoom_Base(param, false) {}
};

class UiOnlineLobby_SearchRoom_DLC final : public UiOnlineLobby_SearchRoom_Base {
public:
    explicit UiOnlineLobby_SearchRoom_DLC(InitParamBase& param) : UiOnlineLobby_SearchRoom_Base(param, true) {}
};

class UiOnlineLobby_SelectContents : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window03.tpo";
    struct Result {
        int32_t mode = -1;
        int32_t decided = 0;
        UiOnlineLobby_SelectContents* list = nullptr;
    };
    struct InitParam : InitParamBase {
        ui::DialogCallback callback;
        void* context = nullptr;
        xgs::ui::ObjectWeak keep;
        int32_t kind = -1;  // contents kind listed; -1 every mode
    };

    explicit UiOnlineLobby_SelectContents(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const UiCursor_Model& GetCursor() const { return m_cursor; }

private:
    static void OnDecided(ui::CursorBase::Item* item, void* context);

    InitParam m_param;
    UiCursor_Model m_cursor;
    UiTransition_Scale m_transition;
    int32_t m_shownMode = -1;
};

class UiOnlineLobby_SearchWindow : public UiFrame_SimpleBox {
public:
    explicit UiOnlineLobby_SearchWindow(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

private:
    UiTransition_Transform m_transition;
};

}  // namespace netscreens
