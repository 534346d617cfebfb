/*
 * Runs the player's choice of search conditions, from the question how to search to the filter
 * screen that edits them. The filter screen works on a copy of the game data's saved record: rows
 * come from one table, their handlers open selectors or clear a word, Refresh turns the words back
 * into row texts, and Apply writes the copy over the saved record. Choosing contents is a round
 * trip: the list answers with a mode index, which is posted to the pump while a wait dialog shows,
 * and OnContentsLoaded later stores the contents id and closes that dialog. Results reach the
 * openers through callbacks.
 */
#include "net/screens/UiOnlineLobby_Search.h"

#include <algorithm>

#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/gamedata/GameDataTable.h"
#include "framework/input/InputSettings.h"
#include "graphics/font/Font.h"
#include "net/screens/ChooserReport.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "ui/framework/MessagePump.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/hq/HqCommon.h"

namespace netscreens {

namespace {

// Element indices into a mode's entry, read with TpoText (0 and 1) and TpoInteger (8 and 9).
constexpr int32_t kModeName = 0;
constexpr int32_t kModeDescription = 1;
constexpr int32_t kModeContentId = 8;
constexpr int32_t kModeKind = 9;
// The contents kind of the online modes.
constexpr int32_t kOnlineKind = 1;

// A name without a binding in the set counts as not pressed, so pad and keyboard names can both be
// asked for without knowing which device is in use.
bool Pressed(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->pressed;
}

// In online play: an online mode and the facade holding a lobby or a room.
bool InOnlinePlay() {
    // The facade may be null and is tested before its sessions are asked; without it play counts
    // as offline even in an online mode.
    const net::Network* network = net::Network::GetInstance();
    return net::Network::GetGameServices().IsOnlineMode() && network &&
           (network->GetLobbySession().IsValid() || network->GetRoomSession().IsValid());
}
// The flag matters in online play alone: offline this is false whatever the flag holds, and the
// search by name stays on offer.
bool UserTextOff() {
    const net::Network* network = net::Network::GetInstance();
    return InOnlinePlay() && network && !network->GetUserTextFlag();
}

// Three-way text of a filter word: 1 gives `on`, 0 gives `off`, and any other value, -1 (any)
// included, gives "RoomFilter_None".
std::u16string Choice(int32_t value, const char16_t* on, const char16_t* off) {
    return SettingText(value == 1 ? on : value == 0 ? off : u"RoomFilter_None");
}

// The vertical button lists of the dialogs: Up and Down of the repeat word.
void MoveVertically(UiCursor_Model& cursor, const xgs::UiInput::DeviceSet& set) {
    const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
    if (repeat & xgs::kUiUp) cursor.Move(ui::CursorBase::kDirPrevious, 0);
    if (repeat & xgs::kUiDown) cursor.Move(ui::CursorBase::kDirNext, 0);
}

// Shared by the search-kind dialog and the contents list. The dialog passes no `decided` callback
// because its Update reports the choice itself; the list passes OnDecided with itself as context,
// which holds because the cursor is a member of the list.
void InitializeButtons(UiCursor_Model& cursor, ui::FrameBase& frame, float textScale, UiCursor_Model::Callback decided,
                       void* context) {
    UiCursor_Model::Param param = hq::MenuButtonParam(20, 12);
    param.slide = 0;
    param.labelScaleX = param.labelScaleY = textScale;
    param.decided = decided;
    param.context = context;
    cursor.Initialize(&frame, UiCursor_Model::kDefaultFile, 25.0f, param);
}

bool OpenNow(const ui::FrameBase& frame, const xgs::ui::Object::UpdateParam& param) { return hq::ReadsInput(frame, param); }

}  // namespace

void ResetSearchConditions(RoomSearchRecord& conditions) { conditions.SetDefaults(); }

// `mission` counts from 0 and the shown numbers from 1, hence the + 1 after each clamp. With 50
// missions, mission 7 shows 3 to 13, mission 0 shows 1 to 6 (the lower end is clamped), and
// mission 48 shows 44 to 50 (the upper end is clamped).
std::u16string FormatMissionRange(int32_t mission, int32_t missionCount) {
    if (mission < 0) return SettingText(u"RoomFilter_None");
    const int32_t from = std::max(mission - 5, 0) + 1;
    const int32_t to = std::min(mission + 5, missionCount - 1) + 1;
    return tpk::FormatWideString(u"%ls%d%ls%d%ls", SettingText(u"RoomFilter_Mission_Header").c_str(), from,
                                 SettingText(u"RoomFilter_Mission_Body").c_str(), to,
                                 SettingText(u"RoomFilter_Mission_Footer").c_str());
}

std::u16string FormatMissionRange(int32_t mission) {
    return FormatMissionRange(mission, net::Network::GetGameServices().GetMissionCount());
}

// ---- Search-kind dialog -----------------------------------------------------------

UiOnlineLobby_SearchRoomDialog::UiOnlineLobby_SearchRoomDialog(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale) {
    // The record is copied because `param` belongs to the opener. The owner and self holder are
    // then cleared in the copy; what later code reads from it is the callback and its context.
    m_param = ui::DialogRecordOf<InitParam>(param, "UiOnlineLobby_SearchRoomDialog");
    m_param.owner = nullptr;
    m_param.selfHolder = nullptr;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    const bool short_ = net::IsUgcDisabled();
    constexpr int32_t kWidth = 420;
    // The position is minus half the size in both variants (420 by 250 or 420 by 320), so the
    // window is centred on its origin.
    SetRect(-210, short_ ? -125 : -160, kWidth, short_ ? 250 : 320);
    ui::PlaceDialog(*this, 0.0f, 0.0f);
    ui::UnfoldDialog(*this, m_transition);
    InitializeButtons(m_cursor, *this, 0.9f, nullptr, nullptr);
    struct Button {
        const char16_t* key;
        int32_t value;
    };
    // The first button starts below the heading, which Draw puts at 32 to 72. `y` advances only
    // for a button that is added, so leaving out the search by name closes the gap: three buttons
    // end at 96 + 3 * 64 = 288, two at 224.
    int32_t y = 96;
    for (const Button button : {Button{u"Lobby_Search_ByName", kByName}, Button{u"Lobby_Search_ByFilter", kByFilter},
                                Button{u"Lobby_Search_Clear", kClear}}) {
        // Searching by name needs the players' texts.
        if (button.value == kByName && UserTextOff()) continue;
        ui::CursorBase::ItemDesc item;
        item.rect = {kWidth / 2 - 150, y, 300, 64};
        // The choice travels in the button's value and not in its position, so "by filter" still
        // reports 1 when it is the top button.
        item.value = static_cast<uint64_t>(button.value);
        m_cursor.AddButton(item, SettingText(button.key).c_str(), true, false);
        y += 64;
    }
    EnableInput(-1);
    SetCovers(true);
}

int32_t UiOnlineLobby_SearchRoomDialog::GetCurrentChoice() const {
    const ui::CursorBase::Item* item = m_cursor.GetCurrent();
    return item ? static_cast<int32_t>(item->value) : -1;
}

// The result lives on the stack and the record points to it, so the callback has to copy what it
// wants to keep. The dialog does not close itself here; without a callback the choice goes
// nowhere.
void UiOnlineLobby_SearchRoomDialog::Report(int32_t decided, int32_t choice) {
    const Result result{this, decided, choice};
    if (m_param.callback) {
        const CommonCallbackResultImpl<Result> record(&result);
        m_param.callback(record, m_param.context);
    }
}

// The move comes before the decide, so when both arrive in one frame the reported choice is the
// button moved to. Decide wins over cancel when both are pressed. The transition and the cursor
// are updated even while no input is read, which keeps their animation running.
void UiOnlineLobby_SearchRoomDialog::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (OpenNow(*this, param) && !IsClosed()) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        if (!m_cursor.IsDeciding()) MoveVertically(m_cursor, set);
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (pressed & xgs::kUiDecide) {
            m_cursor.Decide();
            Report(1, GetCurrentChoice());
        } else if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(u"キャンセル");
            Report(0, kCancelled);
        }
    }
    m_cursor.Update(param.elapsed);
}

// A false BeginFrameDraw ends the draw without the matching EndFrameDraw. Without a current font
// the heading is left out and the buttons still draw; the font's own draw is ended before the
// cursor begins.
void UiOnlineLobby_SearchRoomDialog::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTextAligned(text, ui::TextRect{0.0f, 32.0f, static_cast<float>(GetRect()->width), 40.0f},
                            SettingText(u"Lobby_Search_Confirmation").c_str(), ui::kTextCenterX);
        font->EndDraw(context);
    }
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// ---- Filter screen ------------------------------------------------------------------

namespace {

// The cast is unchecked. It holds because the handlers that use it sit in kFilterRows, which
// UiOnlineLobby_SearchRoom_Base alone adds to a screen; do not hand them to another settings
// screen.
UiOnlineLobby_SearchRoom_Base& FilterScreen(UiOnlineLobby_SettingBase& base) {
    return static_cast<UiOnlineLobby_SearchRoom_Base&>(base);
}
// `word` is a SearchFilter, not a Filter row number. A write through the reference changes the
// screen's working copy; the saved conditions change in Apply.
int32_t& Word(UiOnlineLobby_SettingBase& base, int32_t word) { return FilterScreen(base).Conditions().filters[word]; }

// A switch's answer: 1 on the first choice, 0 on the second, else unchanged.
template <int32_t WordIndex>
void SwitchAnswer(UiOnlineLobby_SettingBase& base, int32_t choice) {
    // Neither branch writes -1, so a switch filter gets back to "any" through ClearFilter.
    if (choice == 1) Word(base, WordIndex) = 1;
    else if (choice == 2) Word(base, WordIndex) = 0;
}
// A switch opens on its first choice while the filter is any.
int32_t Shown(int32_t value) { return value == -1 ? 1 : value; }

// A row handler receives just a code and the screen, so the filter it stands for is a template
// argument and the table holds one instance per row. Code 1 clears the filter; any other code
// opens its selector or, on the apply row, applies.
template <int32_t FilterIndex>
void Row(int32_t code, UiOnlineLobby_SettingBase& base) {
    UiOnlineLobby_SearchRoom_Base& screen = FilterScreen(base);
    if (code == 1) {
        screen.ClearFilter(FilterIndex);
        return;
    }
    switch (FilterIndex) {
    case UiOnlineLobby_SearchRoom_Base::kContents:
        screen.OpenContentsSelect();
        break;
    case UiOnlineLobby_SearchRoom_Base::kMission:
        // An unset mission (-1) opens the selector on mission 0. The answer lambda captures
        // nothing and writes to the screen it is handed, so it keeps no reference to this call's
        // locals.
        screen.OpenMissionSelect(std::max(Word(base, kFilterMission), 0),
                                 [](UiOnlineLobby_SettingBase& s, int32_t value) { Word(s, kFilterMission) = value; });
        break;
    case UiOnlineLobby_SearchRoom_Base::kDifficulty: {
        const int32_t difficulty = Word(base, kFilterDifficulty);
        // An unset difficulty opens on 1, while a stored 0 is kept as it is; clamping as for the
        // mission would open on 0 instead.
        screen.OpenDifficultySelect(difficulty == -1 ? 1 : difficulty, [](UiOnlineLobby_SettingBase& s, int32_t value) {
            Word(s, kFilterDifficulty) = value;
        });
        break;
    }
    case UiOnlineLobby_SearchRoom_Base::kWeaponLimit:
        // The switch is opened with the word's own values but answers with a choice number: a
        // stored 0 opens it on 0, and picking the second choice answers 2, which SwitchAnswer
        // stores as 0 again. The other three switches work the same way.
        screen.OpenWeaponLimitSwitch(Shown(Word(base, kFilterWeaponLimit)), &SwitchAnswer<kFilterWeaponLimit>);
        break;
    case UiOnlineLobby_SearchRoom_Base::kArmourLimit:
        screen.OpenArmorLimitSwitch(Shown(Word(base, kFilterArmourLimit)), &SwitchAnswer<kFilterArmourLimit>);
        break;
    case UiOnlineLobby_SearchRoom_Base::kUserText:
        screen.OpenUgcSwitch(u"RoomSetting_UGCButton", Shown(Word(base, kFilterUserText)), &SwitchAnswer<kFilterUserText>);
        break;
    case UiOnlineLobby_SearchRoom_Base::kChat:
        screen.OpenChatSwitch(u"RoomSetting_ChatButton", Shown(Word(base, kFilterChat)), &SwitchAnswer<kFilterChat>);
        break;
    case UiOnlineLobby_SearchRoom_Base::kApply:
        screen.Apply();
        break;
    default:
        break;
    }
}

// One line of the row table: the Filter it stands for, the key of its label and the handler its
// row calls.
struct FilterRow {
    int32_t filter;
    const char16_t* key;
    SettingRow::Handler handler;
};
// The table order is the order on screen. The apply row has to stay last, because Update takes the
// rows before it as the ones that can be cleared. Filter numbers differ from word numbers:
// kContents is row entry 0 but word 6, kChat is entry 6 but word 4.
const FilterRow kFilterRows[UiOnlineLobby_SearchRoom_Base::kFilters] = {
    {UiOnlineLobby_SearchRoom_Base::kContents, u"RoomFilter_ContentsName", &Row<UiOnlineLobby_SearchRoom_Base::kContents>},
    {UiOnlineLobby_SearchRoom_Base::kMission, u"RoomSetting_Mission", &Row<UiOnlineLobby_SearchRoom_Base::kMission>},
    {UiOnlineLobby_SearchRoom_Base::kDifficulty, u"RoomSetting_Difficulty", &Row<UiOnlineLobby_SearchRoom_Base::kDifficulty>},
    {UiOnlineLobby_SearchRoom_Base::kWeaponLimit, u"RoomSetting_WeaponCap", &Row<UiOnlineLobby_SearchRoom_Base::kWeaponLimit>},
    {UiOnlineLobby_SearchRoom_Base::kArmourLimit, u"RoomSetting_HelthCap", &Row<UiOnlineLobby_SearchRoom_Base::kArmourLimit>},
    {UiOnlineLobby_SearchRoom_Base::kUserText, u"RoomSetting_UGC", &Row<UiOnlineLobby_SearchRoom_Base::kUserText>},
    {UiOnlineLobby_SearchRoom_Base::kChat, u"RoomSetting_Chat", &Row<UiOnlineLobby_SearchRoom_Base::kChat>},
    {UiOnlineLobby_SearchRoom_Base::kApply, u"RoomSetting_FilterApply", &Row<UiOnlineLobby_SearchRoom_Base::kApply>},
};

// The mode's name key of the first online mode with the contents id.
const char16_t* ContentsNameKey(int32_t contentId) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // -1 is turned away first because it is also the fallback for an entry without a contents id;
    // an online mode lacking one would otherwise match "any" and lend it a name.
    if (!data || contentId == -1) return nullptr;
    for (int32_t i = 0; i < data->GetModeCount(); ++i) {
        const GameDataMgr::ModeItem* mode = data->GetModeItem(i);
        if (mode && TpoInteger(mode->entry, kModeContentId, -1) == contentId &&
            TpoInteger(mode->entry, kModeKind, -1) == kOnlineKind)
            return TpoText(mode->entry, kModeName);
    }
    return nullptr;
}

}  // namespace

UiOnlineLobby_SearchRoom_Base::UiOnlineLobby_SearchRoom_Base(InitParamBase& param, bool withContents)
    : UiOnlineLobby_SettingBase(param, kY, withContents ? kHeightWithContents : kHeightWithoutContents),
      m_withContents(withContents) {
    // A parameter of another type leaves the callback, context and pump empty: the screen still
    // works, but its result is not reported and a contents choice is not posted.
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_param.callback = own->callback;
        m_param.context = own->context;
        m_param.pump = own->pump;
    }
    // A copy, so edits can be dropped on cancel. Without a saved record the screen starts from the
    // defaults.
    if (const RoomSearchRecord* saved = net::Network::GetGameServices().GetSavedSearch()) m_conditions = *saved;
    else ResetSearchConditions(m_conditions);
    SetTitle(u"RoomFilter_Title", 50.0f);
    SetControlDescription(xgs::controller::UsePadScheme ? u"Sys_Control_Description_Search"
                                                        : u"Sys_Control_KeyboardDescription_Search",
                          -150.0f);
    const int32_t rowWidth = kWidth - 20;
    int32_t y = 0;
    for (const FilterRow& row : kFilterRows) {
        if (row.filter == kContents && !withContents) continue;
        // The apply row stands apart below the filters.
        const bool apply = row.filter == kApply;
        // The row number is kept per filter because the two kinds number their rows differently:
        // the mission row is 1 with a contents row and 0 without, where kContents keeps its -1.
        // The apply row ignores the running `y` and has a fixed place for each kind.
        m_rowOf[row.filter] = AddRow(kRowValue, apply ? 50 : 0, apply ? (withContents ? 400 : 350) : y, rowWidth,
                                     kRowHeight, row.key, row.handler);
        y += kRowStep;
    }
    // Outside online play both rows stay enabled. In it, a chat or user-text flag that is off
    // disables the matching row, while the stored filter word is left alone.
    if (InOnlinePlay()) {
        const net::Network* network = net::Network::GetInstance();
        if (network && !network->GetChatFlag()) SetRowEnabled(m_rowOf[kChat], false);
        if (network && !network->GetUserTextFlag()) SetRowEnabled(m_rowOf[kUserText], false);
    }
    SelectRow(0);
    // Has to follow the loop, since it addresses the rows through m_rowOf. It also sets the first
    // enabled state of the mission row on the kind with contents.
    Refresh();
}

// Closes a wait dialog that is still up when the screen goes before OnContentsLoaded has come;
// nothing else here would close it then.
UiOnlineLobby_SearchRoom_Base::~UiOnlineLobby_SearchRoom_Base() { ui::CloseAndRelease(m_loading); }

int32_t UiOnlineLobby_SearchRoom_Base::FilterOfRow(int32_t row) const {
    // The test for row >= 0 keeps a row of -1 (none) from matching a filter whose entry is -1
    // because this kind lacks it.
    for (int32_t filter = 0; filter < kFilters; ++filter)
        if (m_rowOf[filter] == row && row >= 0) return filter;
    return -1;
}

// Rebuilds the row texts from the working copy and changes no filter. Code that alters the words
// directly, as ClearFilter and OnContentsLoaded do, has to call it afterwards or the rows keep the
// old texts.
void UiOnlineLobby_SearchRoom_Base::Refresh() {
    const int32_t* f = m_conditions.filters;
    if (m_withContents) {
        const char16_t* name = ContentsNameKey(f[kFilterContents]);
        SetRowValue(m_rowOf[kContents], SettingText(name ? name : u"RoomFilter_None"));
    }
    SetRowValue(m_rowOf[kMission], FormatMissionRange(f[kFilterMission]));
    // A difficulty without a text key, as for "any", gives null and shows "RoomFilter_None".
    const char16_t* difficulty = GameDataMgr::GetLevelSelectTextKey(f[kFilterDifficulty]);
    SetRowValue(m_rowOf[kDifficulty], SettingText(difficulty ? difficulty : u"RoomFilter_None"));
    SetRowValue(m_rowOf[kWeaponLimit], Choice(f[kFilterWeaponLimit], u"RoomSetting_Weapon_Yes", u"RoomSetting_Weapon_No"));
    SetRowValue(m_rowOf[kArmourLimit], Choice(f[kFilterArmourLimit], u"RoomSetting_Weapon_Yes", u"RoomSetting_Weapon_No"));
    // What is shown while the players' texts or chat are off here; the
    // stored filter stays.
    SetRowValue(m_rowOf[kUserText], net::IsUgcEnabled()
                                        ? Choice(f[kFilterUserText], u"RoomSetting_UGCEnable", u"RoomSetting_UGCDisable")
                                        : SettingText(u"RoomSetting_UGCDisable"));
    SetRowValue(m_rowOf[kChat], net::IsChatEnabled()
                                    ? Choice(f[kFilterChat], u"RoomSetting_ChatEnable", u"RoomSetting_ChatDisable")
                                    : SettingText(u"RoomSetting_ChatDisable"));
    // A mission number means something only within chosen contents, so the row is locked while the
    // contents are "any". The kind without a contents row leaves it open.
    if (m_withContents) SetRowEnabled(m_rowOf[kMission], f[kFilterContents] != -1);
}

void UiOnlineLobby_SearchRoom_Base::ClearFilter(int32_t filter) {
    int32_t* f = m_conditions.filters;
    switch (filter) {
    // Clearing the contents takes the mission with it, since the number belonged to those
    // contents; Refresh then locks the mission row. The apply row falls to the default and changes
    // nothing.
    case kContents:
        f[kFilterContents] = -1;
        f[kFilterMission] = -1;
        break;
    case kMission: f[kFilterMission] = -1; break;
    case kDifficulty: f[kFilterDifficulty] = -1; break;
    case kWeaponLimit: f[kFilterWeaponLimit] = -1; break;
    case kArmourLimit: f[kFilterArmourLimit] = -1; break;
    case kUserText: f[kFilterUserText] = -1; break;
    case kChat: f[kFilterChat] = -1; break;
    default: return;
    }
    Refresh();
}

// Reports once. The flag is set before the callback runs, so a callback that leads back into
// Report or Cancel finds the work done. Unlike the search-kind dialog, this screen then closes
// itself. The result is valid during the callback alone.
void UiOnlineLobby_SearchRoom_Base::Report(uint8_t applied) {
    if (m_reported) return;
    m_reported = true;
    const Result result{this, applied};
    if (m_param.callback) {
        const CommonCallbackResultImpl<Result> record(&result);
        m_param.callback(record, m_param.context);
    }
    OnCloseRequest();
    RequestClose();
}

void UiOnlineLobby_SearchRoom_Base::Apply() {
    // Saved before the report, so a callback that starts a search already reads the new
    // conditions.
    if (RoomSearchRecord* saved = net::Network::GetGameServices().GetSavedSearch()) *saved = m_conditions;
    Report(1);
}

// Nothing is reported here: Report(0) runs from the question's answer, and until then the screen
// stays open with its edits. The saved record is not touched on this path.
void UiOnlineLobby_SearchRoom_Base::Cancel() {
    if (m_reported) return;
    AskToLeave(u"FilterSetting_Cancel", [](UiOnlineLobby_SettingBase& s) { FilterScreen(s).Report(0); });
}

void UiOnlineLobby_SearchRoom_Base::OpenContentsSelect() {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiOnlineLobby_SelectContents::InitParam list;
    list.keep = m_param.pump;
    // Limits the list to the kind ContentsNameKey accepts, so a chosen mode can be named in the
    // contents row afterwards.
    list.kind = kOnlineKind;
    // The list is a separate object and may answer after this screen is gone, so its callback
    // holds a weak handle and locks it instead of capturing `this`.
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    list.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* chosen = result.GetResultAs<UiOnlineLobby_SelectContents::Result>();
        if (!chosen || chosen->decided != 1) return;
        // The list is closed before the screen is locked, so it goes away even if the screen no
        // longer exists.
        if (chosen->list) {
            chosen->list->OnCloseRequest();
            chosen->list->RequestClose();
        }
        auto screen = xgs::ui::LockAs<UiOnlineLobby_SearchRoom_Base>(weak);
        if (!screen) return;
        // The game flow takes the choice from the lobby's pump, loads the
        // mode and answers the lobby, which calls OnContentsLoaded.
        if (auto pump = xgs::ui::LockAs<ui::MessagePump>(screen->m_param.pump)) pump->Post(0, chosen->mode);
        // The filter words are still unchanged at this point: what was posted is a mode index,
        // while the contents word takes the id that OnContentsLoaded brings. The wait dialog
        // bridges the time between and is kept in m_loading so that it can be closed then.
        xgs::ui::SystemCore* owner = screen->GetOwner();
        if (!owner) return;
        UiCommonDialog_ProcessWait::InitParam wait;
        wait.message = SettingText(u"RoomFilter_Loading");
        wait.takesInput = 1;
        screen->m_loading = owner->Create<UiCommonDialog_ProcessWait>(wait);
    };
    core->Create<UiOnlineLobby_SelectContents>(list);
}

// The mission goes back to "any" because the old number counted within the previous contents.
// Refresh then unlocks the mission row if the new id is not -1.
void UiOnlineLobby_SearchRoom_Base::OnContentsLoaded(int32_t contentId) {
    m_conditions.filters[kFilterContents] = contentId;
    m_conditions.filters[kFilterMission] = -1;
    Refresh();
    ui::CloseAndRelease(m_loading);
}

void UiOnlineLobby_SearchRoom_Base::Update(const UpdateParam& param) {
    if (!m_reported && hq::ReadsInput(*this, param) && !Cursor().IsDeciding()) {
        const xgs::UiInput& input = *param.activeInput;
        // The pad button and the keyboard key are both asked for, whichever scheme is active.
        bool clear = Pressed(input.mergedSet, u"Y") || Pressed(input.mergedSet, u"KeyY");
        const int32_t row = GetCurrentRow();
        if (clear && row >= 0 && row < m_rowOf[kApply]) {
            // The lookup needs row >= 0, tested just above. The handler is called with 1, the same
            // function that opens the selector on a normal decide.
            const SettingRow& setting = GetRows()[static_cast<size_t>(row)];
            Cursor().Decide();
            if (setting.handler) setting.handler(1, *this);
            // The clear is this frame's action: the base update waits.
            UpdateTransition(param);
            // The early return skips the base update, so the transition and the cursor are
            // advanced here; otherwise the animation would stand still for this frame.
            Cursor().Update(param.elapsed);
            return;
        }
    }
    // Read afresh for the footer: the description names the clear action on filter rows and drops
    // it on the apply row, where clearing does nothing.
    const int32_t row = GetCurrentRow();
    const bool onFilter = row >= 0 && row < m_rowOf[kApply];
    if (auto bar = xgs::ui::LockAs<UiFrame_MenuFooter>(GetControlBar())) {
        const char16_t* key = xgs::controller::UsePadScheme
                                  ? (onFilter ? u"Sys_Control_Description_Search" : u"Sys_Control_Description")
                                  : (onFilter ? u"Sys_Control_KeyboardDescription_Search" : u"Sys_Control_KeyboardDescription");
        const std::u16string text = SettingText(key);
        // The footer is set only when its text differs, not anew each frame.
        if (bar->GetDescription() != text) bar->SetDescription(text.c_str());
    }
    UiOnlineLobby_SettingBase::Update(param);
}

// ---- Contents list ----------------------------------------------------------------

UiOnlineLobby_SelectContents::UiOnlineLobby_SelectContents(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale) {
    m_param = ui::DialogRecordOf<InitParam>(param, "UiOnlineLobby_SelectContents");
    m_param.owner = nullptr;
    m_param.selfHolder = nullptr;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-445, -185, 890, 370);
    ui::PlaceDialog(*this, 0.0f, 0.0f);
    ui::UnfoldDialog(*this, m_transition);
    InitializeButtons(m_cursor, *this, 0.8f, &OnDecided, this);
    if (const GameDataMgr* data = GameDataMgr::GetInstance()) {
        // `n` counts the buttons and `i` the modes. With kinds 1, 0, 1 and kind 1 asked for, the
        // buttons sit at y 25 and 89 and carry the values 0 and 2, so the value stays a mode index
        // whatever was filtered out.
        int32_t n = 0;
        for (int32_t i = 0; i < data->GetModeCount(); ++i) {
            const GameDataMgr::ModeItem* mode = data->GetModeItem(i);
            if (!mode || (m_param.kind != -1 && TpoInteger(mode->entry, kModeKind, -1) != m_param.kind)) continue;
            ui::CursorBase::ItemDesc item;
            item.rect = {25, 25 + 64 * n, 360, 64};
            item.value = static_cast<uint64_t>(i);
            const char16_t* name = TpoText(mode->entry, kModeName);
            m_cursor.AddButton(item, SettingText(name ? name : u"").c_str(), true, false);
            ++n;
        }
    }
    EnableInput(-1);
    SetCovers(true);
}

// Called by the cursor with the list as context. The result hands the list over, as the list does
// not close itself after a choice; the receiver has to.
void UiOnlineLobby_SelectContents::OnDecided(ui::CursorBase::Item* item, void* context) {
    auto* list = static_cast<UiOnlineLobby_SelectContents*>(context);
    if (!list || !item) return;
    const Result result{static_cast<int32_t>(item->value), 1, list};
    if (list->m_param.callback) {
        const CommonCallbackResultImpl<Result> record(&result);
        list->m_param.callback(record, list->m_param.context);
    }
}

void UiOnlineLobby_SelectContents::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // While the cursor is deciding, all input is ignored, so a choice under way can be neither
    // cancelled nor repeated.
    if (OpenNow(*this, param) && !m_cursor.IsDeciding()) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        MoveVertically(m_cursor, set);
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (pressed & xgs::kUiDecide) {
            m_cursor.Decide();
        } else if (pressed & xgs::kUiCancel) {
            // Cancel closes the list without calling back: the opener hears nothing and its
            // conditions stay as they were.
            ui::PlayMenuSe(u"キャンセル");
            OnCloseRequest();
            RequestClose();
        }
    }
    // Draw takes the description from this member. With no current button the last mode stays
    // shown.
    if (const ui::CursorBase::Item* current = m_cursor.GetCurrent()) m_shownMode = static_cast<int32_t>(current->value);
    m_cursor.Update(param.elapsed);
}

void UiOnlineLobby_SelectContents::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const GameDataMgr::ModeItem* mode = data ? data->GetModeItem(m_shownMode) : nullptr;
    const char16_t* description = mode ? TpoText(mode->entry, kModeDescription) : nullptr;
    xgl::Font* font = UiResource::CurrentFont();
    if (font && description) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.7f;
        // The current font is shared, so the scale is put back to 1 after the text; otherwise the
        // button labels and later users of the font would draw at 0.7.
        font->SetScale(0.7f, 0.7f);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // The text fills the space right of the buttons, which end at 25 + 360 = 385: it runs from
        // 400 to 865 in the 890 wide window and from 50 to 320 in its height of 370. A mode
        // without a description leaves it blank.
        ui::DrawTaggedText(text,
                           ui::TextRect{400.0f, 50.0f, static_cast<float>(GetRect()->width - 425),
                                        static_cast<float>(GetRect()->height - 100)},
                           SettingText(description).c_str(), true);
        font->EndDraw(context);
        font->SetScale(1.0f, 1.0f);
    }
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// ---- Search window ------------------------------------------------------------------

UiOnlineLobby_SearchWindow::UiOnlineLobby_SearchWindow(InitParamBase& param) : UiFrame_SimpleBox(param) {
    // The box is 980 by 40, placed around its own centre (-490 and -20 are minus half its size).
    hq::PlaceFrame(*this, -490, -20, 980, 40, 0.0f, -210.0f, -315.0f);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);
    // The slot takes no input, so Update has nothing to read and just moves the slide.
    DisableInput();
}

void UiOnlineLobby_SearchWindow::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiOnlineLobby_SearchWindow::Draw(xgl::gs::Context&) {
    // The box holds no line of its own: drawn empty, it hung as a blank
    // white frame between the header and the room list.
}

}  // namespace netscreens
