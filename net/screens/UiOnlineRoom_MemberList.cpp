/*
 * Shows the room's members as a column of separate window objects plus a mark for the master, with
 * the list as their owner. Refresh takes the member records, turns each into display strings
 * through BuildMemberRow and hands the row to the window at the same index, which keeps it and
 * draws from it later. The list holds its children by weak handles, so every access locks the
 * handle first and OnCloseRequest closes them explicitly. Highlighting goes the same way, from
 * SetHighlight to the frame animation of each window.
 */
#include "net/screens/UiOnlineRoom_MemberList.h"

#include <algorithm>
#include <cmath>

#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"

namespace netscreens {

namespace {

constexpr int32_t kClasses = 4;
// The order must match the corner points built in the window's Draw: left top, right top, left
// bottom, right bottom.
constexpr const char16_t* const kMemberWindowCorners[4] = {u"LT", u"RT", u"LB", u"RB"};
constexpr const char16_t* const kStatusNode[1] = {u"RoomMemberStatus"};
constexpr const char16_t* const kMarkNode[1] = {u"RMMark"};
// Slot labels by soldier class (empty: no slot there).
constexpr const char16_t* kSlotLabels[kClasses][4] = {
    {u"Weapon_Slot1", u"Weapon_Slot2", nullptr, nullptr},
    {u"Weapon_Slot1", u"Weapon_Slot2", nullptr, nullptr},
    {u"Weapon_Slot1", u"Weapon_Slot2", u"Weapon_SlotVehicle", nullptr},
    {u"Weapon_Slot1L", u"Weapon_Slot1R", u"Weapon_Slot2L", u"Weapon_Slot2R"},
};

// The class's weapon slots in the game data's soldier table; the slots its
// labels name when the table has no row for it.
int32_t WeaponSlotCount(int32_t soldierClass) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // A row in the table wins even if it lists fewer slots than there are labels. The cap of four
    // keeps callers inside the four-entry slot arrays.
    if (const GameDataLink::SoldierRow* row = data ? data->GetSoldierRow(soldierClass) : nullptr)
        return std::min<int32_t>(4, static_cast<int32_t>(row->weaponSlots.size()));
    // The fallback stops at the first null label, so class 2 gives 3 and class 0 gives 2. It
    // indexes the label table directly, so the class must already be within 0 to 3.
    int32_t count = 0;
    while (count < 4 && kSlotLabels[soldierClass][count]) ++count;
    return count;
}

// Values without a case of their own, such as 0 or 3, read as off. The "no value" state -1 never
// gets here, because BuildMemberRow filters it out and leaves the text empty.
const char16_t* VoiceKey(int32_t voice) {
    switch (voice) {
    case 2:
        return u"Room_VoiceChat_On";
    case 1:
        return u"Room_VoiceChat_Mute";
    case 4:
        return u"Room_VoiceChat_Veto";
    default:
        return u"Room_VoiceChat_Off";
    }
}

}  // namespace

// Builds all texts up front so that drawing needs no lookup of names or levels. A value the record
// marks as unset leaves its cell empty.
RoomMemberRow BuildMemberRow(const net::RoomMemberRecord& record, const hq::WeaponText& weapons) {
    RoomMemberRow row;
    const bool known = record.soldierClass >= 0 && record.soldierClass < kClasses;
    // An unknown class falls back to class 0 for slots and labels, which keeps the table index in
    // range, while the class name stays blank.
    const int32_t soldierClass = known ? record.soldierClass : 0;
    if (known) row.className = net::ChatNoticeLinks().SoldierTypeName(soldierClass);
    row.playerName = record.name;
    if (record.durability != -1) row.armour = tpk::FormatWideString(u"%d", record.durability);
    if (record.chatState != -1) row.voice = SettingText(VoiceKey(record.chatState));
    // The cast drops the fraction, so 87.9 shows as 87. A negative rate means there is none to
    // show, whereas 0 is shown.
    if (record.clearRate >= 0.0f)
        row.clearRate = tpk::FormatWideString(u"%d", static_cast<int32_t>(record.clearRate)) +
                        SettingText(u"Room_ClearRate_Percent");
    const net::NetworkGameServices& game = net::Network::GetGameServices();
    const int32_t weaponCount = game.GetWeaponCount();
    const int32_t slots = WeaponSlotCount(soldierClass);
    for (int32_t k = 0; k < slots; ++k) {
        const int32_t weapon = record.weapons[k];
        // An empty or out-of-range weapon leaves name, level and limit flag at their defaults. The
        // slot keeps its position, so later weapons don't move up.
        if (weapon < 0 || weapon >= weaponCount) continue;
        row.overLimit[k] = record.overLimit[k];
        row.weaponNames[k] = weapons.Name(weapon, hq::TextLanguage());
        // A negative level is shown as Lv0.
        row.weaponLevels[k] = tpk::FormatWideString(u"Lv%d", std::max(0, game.GetWeaponLevel(weapon)));
    }
    // Labels follow the class table and not the slot count above, so a label can appear beside an
    // empty weapon cell.
    for (int32_t k = 0; k < 4; ++k)
        if (kSlotLabels[soldierClass][k]) row.slotLabels[k] = SettingText(kSlotLabels[soldierClass][k]);
    row.location = record.location;
    // The window's Draw skips a row without this flag, which is how a place without a member stays
    // invisible.
    row.valid = 1;
    return row;
}

// ---- one member's window ----

UiOnlineRoom_MemberWindow::UiOnlineRoom_MemberWindow(InitParamBase& param) : UiFrame_Transparent(param) {
    // Must live as long as the reference below, which binds to it when the caller passed a plain
    // parameter block of another type.
    InitParam defaults;
    const auto* own = dynamic_cast<InitParam*>(&param);
    const InitParam& record = own ? *own : defaults;
    hq::PlaceFrame(*this, record.rect[0], record.rect[1], record.rect[2], record.rect[3], 0.0f, record.position[0],
                   record.position[1]);
    hq::AttachSlide(*this, m_transition, 400.0f, 0.0f, 0);
    if (m_windowFile.Open(kWindowFile, "UiOnlineRoom_MemberWindow")) m_window.Load(m_windowFile.Document(), kMemberWindowCorners, 4);
    if (m_statusFile.Open(kStatusFile, "UiOnlineRoom_MemberWindow"))
        m_status.Load(m_statusFile.Document(), kStatusNode, 1);
    // Both calls come after the resources are loaded, because they pick tracks relative to the
    // first track of the loaded animation.
    PlayFrameState(kStateNormal);
    UpdateStatusIcon();
}

UiOnlineRoom_MemberWindow::~UiOnlineRoom_MemberWindow() = default;

// The state is an offset from the first track, so the enum order has to follow the track order in
// the window resource. Stopping first keeps two states from playing together.
void UiOnlineRoom_MemberWindow::PlayFrameState(int32_t state) {
    m_frameState = state;
    m_window.StopTracks();
    if (m_window.HasMaterialAnimation()) m_window.PlayTrack(m_window.FirstTrack() + state, 2);
}

void UiOnlineRoom_MemberWindow::UpdateStatusIcon() {
    const int32_t location = m_row.location;
    // Location doubles as the track offset. Anything below 1 or beyond the ready location uses
    // track 0.
    m_iconTrack = location >= 1 && location <= net::kLocationReady ? location : 0;
    m_status.StopTracks();
    if (m_status.HasMaterialAnimation()) m_status.PlayTrack(m_status.FirstTrack() + m_iconTrack, 2);
}

void UiOnlineRoom_MemberWindow::Update(const UpdateParam& param) {
    UpdateTransition(param);
    m_window.UpdateTracks(param.elapsed);
    m_status.UpdateTracks(param.elapsed);
}

void UiOnlineRoom_MemberWindow::Draw(xgl::gs::Context& context) {
    if (!m_row.valid || !BeginFrameDraw(context)) return;
    const float w = static_cast<float>(GetRect()->width), h = static_cast<float>(GetRect()->height);
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
    m_window.Draw(context, corners, 4, hq::kWindowBorder);
    const float icon[1][2] = {{240.0f, 66.0f}};
    m_status.Draw(context, icon, 1, kIconScale);
    static constexpr float kCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    // Each pair of points is one segment: a divider at x 130 down to y 44, a line across at y 44,
    // a divider at x 350 over the full height, and a line at y 88 from there to the right edge.
    const float lines[8][3] = {{130.0f, 0.0f, 0.0f}, {130.0f, 44.0f, 0.0f}, {0.0f, 44.0f, 0.0f}, {w, 44.0f, 0.0f},
                               {350.0f, 0.0f, 0.0f}, {350.0f, h, 0.0f},     {350.0f, 88.0f, 0.0f}, {w, 88.0f, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kCyan,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), lines, 8);
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        const auto put = [&](float scale, float x, float y, float width, const std::u16string& value,
                             const float* colour) {
            font->SetScale(scale, scale);
            text.scale = scale;
            static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            // The colour is written on every call, so the red of an over-limit weapon doesn't
            // carry over to the next text.
            std::copy(colour ? colour : kWhite, (colour ? colour : kWhite) + 4, text.color);
            ui::DrawTextAligned(text, ui::TextRect{x, y, width, 20.0f}, value.c_str(), ui::kTextShrinkX);
        };
        static constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        put(0.5f, 10.0f, 15.0f, 120.0f, m_row.className, nullptr);
        put(0.5f, 140.0f, 4.0f, 210.0f, m_row.playerName, nullptr);
        put(0.5f, 360.0f, 15.0f, 130.0f, m_row.armour, nullptr);
        for (int32_t k = 0; k < 4; ++k) {
            // Slot lines start 5 below the divider at y 44 and are 20 apart, giving y 49, 69, 89
            // and 109.
            const float y = 44.0f + 5.0f + 20.0f * static_cast<float>(k);
            const float* colour = m_row.overLimit[k] ? kRed : nullptr;
            put(0.5f, 5.0f, y, 75.0f, m_row.slotLabels[k], nullptr);
            put(0.5f, 80.0f, y, 225.0f, m_row.weaponNames[k], colour);
            put(0.5f, 305.0f, y, 50.0f, m_row.weaponLevels[k], colour);
        }
        put(0.3f, 355.0f, 49.0f, 130.0f, SettingText(u"Room_VoiceChat"), nullptr);
        put(0.5f, 390.0f, 59.0f, 100.0f, m_row.voice, nullptr);
        put(0.3f, 355.0f, 93.0f, 130.0f, SettingText(u"Room_ClearRate"), nullptr);
        put(0.5f, 400.0f, 103.0f, 90.0f, m_row.clearRate, nullptr);
        font->EndDraw(context);
        // The font is the shared current one, so the scale is put back for whoever draws with it
        // next.
        font->SetScale(1.0f, 1.0f);
    }
    EndFrameDraw(context);
}

// ---- the master mark ----

UiOnlineRoom_RoomMasterEmblem::UiOnlineRoom_RoomMasterEmblem(InitParamBase& param) : UiFrame_Transparent(param) {
    hq::PlaceFrame(*this, -1, -1, 2, 2, 0.0f, 660.0f, -310.0f);
    hq::AttachSlide(*this, m_transition, 400.0f, 0.0f, 0);
    if (m_file.Open(kFile, "UiOnlineRoom_RoomMasterEmblem")) m_mark.Load(m_file.Document(), kMarkNode, 1);
}

UiOnlineRoom_RoomMasterEmblem::~UiOnlineRoom_RoomMasterEmblem() = default;

void UiOnlineRoom_RoomMasterEmblem::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float at[1][2] = {{0.0f, 0.0f}};
    m_mark.Draw(context, at, 1, 15.0f);
    EndFrameDraw(context);
}

// ---- the list ----

UiOnlineRoom_MemberList::UiOnlineRoom_MemberList(InitParamBase& param) : UiFrame_Transparent(param) {
    // Refresh passes this to BuildMemberRow for the weapon names.
    m_weaponText.Open();
    hq::PlaceFrame(*this, -250, -306, 500, 612, 0.0f, 450.0f, -6.0f);
    hq::AttachSlide(*this, m_transition, 400.0f, 0.0f, 0);
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    for (int32_t row = 0; row < kWindows; ++row) {
        UiOnlineRoom_MemberWindow::InitParam window;
        // Rows are 153 apart: row 0 lies at -240, row 1 at -87, row 2 at 66.
        window.position[1] = -240.0f + 153.0f * static_cast<float>(row);
        m_windows[row] = system->Create<UiOnlineRoom_MemberWindow>(window);
    }
    m_mark = system->Create<UiOnlineRoom_RoomMasterEmblem>();
}

UiOnlineRoom_MemberList::~UiOnlineRoom_MemberList() = default;

// The children are objects of the UI system, and a weak handle doesn't end them when the list
// goes, so they are closed here.
void UiOnlineRoom_MemberList::OnCloseRequest() {
    for (xgs::ui::ObjectWeak& window : m_windows) ui::CloseAndRelease(window);
    ui::CloseAndRelease(m_mark);
}

// Returns null for a row out of range or a window that no longer exists; callers check for it.
UiOnlineRoom_MemberWindow* UiOnlineRoom_MemberList::GetWindow(int32_t row) const {
    if (row < 0 || row >= kWindows) return nullptr;
    return xgs::ui::LockAs<UiOnlineRoom_MemberWindow>(m_windows[row]).object;
}

// Rows match record indexes and gaps aren't closed: with a member, a null and a member, row 1 is
// blank and the result is 2. Records beyond the last window are neither shown nor counted.
int32_t UiOnlineRoom_MemberList::Refresh(const std::vector<net::RoomMemberRecordPtr>& records) {
    int32_t shown = 0;
    for (int32_t row = 0; row < kWindows; ++row) {
        const net::RoomMemberRecord* record =
            static_cast<size_t>(row) < records.size() ? records[static_cast<size_t>(row)].Get() : nullptr;
        UiOnlineRoom_MemberWindow* window = GetWindow(row);
        // Counted before the window check, so the result is the number of members even when a
        // window is gone.
        if (record) ++shown;
        if (!window) continue;
        window->SetRow(record ? BuildMemberRow(*record, m_weaponText) : RoomMemberRow{});
        // Has to follow SetRow, since the icon is chosen from the row's location.
        window->UpdateStatusIcon();
    }
    return shown;
}

// An index that matches no row, such as -1, puts every window back to normal.
void UiOnlineRoom_MemberList::SetHighlight(int32_t index) {
    for (int32_t row = 0; row < kWindows; ++row)
        if (UiOnlineRoom_MemberWindow* window = GetWindow(row))
            window->PlayFrameState(row == index ? UiOnlineRoom_MemberWindow::kStateHighlighted
                                                : UiOnlineRoom_MemberWindow::kStateNormal);
}

void UiOnlineRoom_MemberList::Update(const UpdateParam& param) { UpdateTransition(param); }

// The list has no picture of its own; the windows and the mark draw themselves.
void UiOnlineRoom_MemberList::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    EndFrameDraw(context);
}

}  // namespace netscreens
