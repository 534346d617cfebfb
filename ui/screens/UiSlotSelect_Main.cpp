/*
 * Runs the save-slot list as a screen polled once per Update: rows are built from the shared
 * summary set, the cursor reports a choice through OnDecided, and Choose either loads the record
 * and closes or starts a dialog chain. Typing a nickname goes OpenKeyboard, OnKeyboard, Confirmed,
 * then a save and a reload that Update follows step by step. m_pendingSlot and m_nickname carry
 * the choice across these steps, so they must be set before a dialog or request starts. The
 * description panel, header and footer are separate screens held weakly, and ShowRow refreshes
 * panel and footer when the highlight or a row changes.
 */
#include "ui/screens/UiSlotSelect_Main.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/gamedata/GameDataRecords.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/screens/ScreenMessage.h"
#include "ui/screens/UiSaveLoad.h"

namespace {

// Used by both the list and its panel, so the two screens get the same transition offsets.
constexpr float kSlotOpenOffset[4] = {0.0f, 400.0f, 0.0f, 1.0f};
// Tab parts: one model unit is ten pixels.
constexpr float kTabScale = 10.0f;
constexpr int32_t kFirstPlayer = 0;
// Seconds between 1601-01-01 and 1970-01-01 (UTC).
constexpr uint64_t kFileTimeEpoch = 11644473600ull;
// A file time counts steps of 100 nanoseconds, ten million to the second.
constexpr uint64_t kFileTimeUnits = 10000000ull;

// The screens alive, so that a keyboard's answer never reaches one that is gone.
std::vector<UiSlotSelect_Main*> g_live;
// Counts up for each list created. Unlike an address, which a later screen may get again, a serial
// is not reused, so an old keyboard answer cannot match a newer list.
uint64_t g_serial = 0;

class SlotSelectFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return u"ui_slotselect"; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        // A failed allocation gives null instead of throwing. The constructor accepts a param that
        // is not its own InitParam and then keeps the defaults: no holder, mode 0, four empty
        // rows.
        return new (std::nothrow) UiSlotSelect_Main(param);
    }
};

std::u16string Text(const char16_t* key) { return ui::DialogText(key); }

// Picks the footer text by row state, mode and input scheme. The first index follows the RowState
// values, so reordering that enum means reordering the table. A saved row (1) in mode 0 with the
// keyboard reads kKeys[1][0][1], "Sys_Control_KeyboardDescription_SlotSelect".
const char16_t* FooterKey(int32_t state, int32_t mode) {
    const bool pad = xgs::controller::UsePadScheme != 0;
    static constexpr const char16_t* kKeys[3][2][2] = {
        {{u"Sys_Control_Description", u"Sys_Control_KeyboardDescription"},
         {u"Sys_Control_EnableOnly", u"Sys_Control_KeyboardEnableOnly"}},
        {{u"Sys_Control_Description_SlotSelect", u"Sys_Control_KeyboardDescription_SlotSelect"},
         {u"Sys_Control_Description_SlotSelectForInvite", u"Sys_Control_KeyboardDescription_SlotSelectForInvite"}},
        {{u"Sys_Control_Description_BrokenSlot", u"Sys_Control_KeyboardDescription_BrokenSlot"},
         {u"Sys_Control_Description_BrokenSlotForInvite", u"Sys_Control_KeyboardDescription_BrokenSlotForInvite"}},
    };
    return kKeys[std::clamp(state, 0, 2)][mode == 1 ? 1 : 0][pad ? 0 : 1];
}

// Turns a file time into local date and time text, or an empty string when there is no usable
// time. A file time of 116444736010000000 gives 11644473601 seconds, so Unix second 1.
std::u16string SaveTime(uint64_t fileTime) {
    if (fileTime == 0) return {};
    const uint64_t seconds = fileTime / kFileTimeUnits;
    // The subtraction below is unsigned, so an earlier time would wrap to a huge value instead of
    // going negative.
    if (seconds < kFileTimeEpoch) return {};
    const auto unix = static_cast<std::time_t>(seconds - kFileTimeEpoch);
    std::tm local{};
    if (!localtime_r(&unix, &local)) return {};
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Numbers are not padded, so
    // five past nine prints a 5 and not 05.
    return tpk::FormatWideString(u"%d/%d/%d %d%ls%d%ls%d%ls", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, Text(u"LoadSaveInfo_HH").c_str(), local.tm_min,
                                 Text(u"LoadSaveInfo_MM").c_str(), local.tm_sec, Text(u"LoadSaveInfo_SS").c_str());
}

// A copy of a slot's record: the option defaults, made once, under its bytes.
std::vector<uint8_t> RecordCopy(const std::vector<uint8_t>& bytes) {
    static const OptionsBlock kDefaults = [] {
        OptionsBlock block;
        block.SetDefaults();
        return block;
    }();
    std::vector<uint8_t> copy(sizeof(OptionsBlock));
    std::memcpy(copy.data(), &kDefaults, sizeof kDefaults);
    // A record shorter than the block keeps the defaults in its tail, a longer one is cut, and an
    // empty one yields pure defaults. The result has the size of OptionsBlock in each case.
    std::memcpy(copy.data(), bytes.data(), std::min(bytes.size(), copy.size()));
    return copy;
}

void WriteNickname(uint8_t* record, const std::u16string& nickname) {
    // One unit more than the longest nickname and zeroed, so the stored name is terminated even at
    // 16 units, and a shorter name wipes the rest of a longer old one.
    char16_t field[UiSlotSelect_Main::kNicknameLength + 1] = {};
    const size_t n = std::min(nickname.size(), static_cast<size_t>(UiSlotSelect_Main::kNicknameLength));
    std::copy_n(nickname.data(), n, field);
    // The whole field is written, 34 bytes from byte 2228 on, so the record passed in must hold at
    // least 2262 bytes.
    std::memcpy(record + UiSlotSelect_Main::kNicknameOffset, field, sizeof field);
}

}  // namespace

// ---- UiSlotSelect_Description ----

UiSlotSelect_Description::UiSlotSelect_Description(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 10.0f) {
    // Another param type leaves m_layout at its default places.
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_layout = *record;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-225, -180, 450, 360);
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][0] = 200.0f;
    transform.m[3][2] = -500.0f;
    SetTransform(transform);
    DisableInput();
    m_transition.SetOffsets(kSlotOpenOffset, kSlotOpenOffset, kSlotOpenOffset);
    SetTransition(&m_transition);
    if (AnimationModel* model = GetWindowModel()) {
        const char16_t* names[4] = {u"Tab_LT", u"Tab_RT", u"Tab_LB", u"Tab_RB"};
        // The indices are looked up once, in the order TabPlace relies on: bit 0 of the index
        // means right, bit 1 means lower.
        for (int32_t i = 0; i < 4; ++i) m_tabs[i] = model->Nodes().FindNodeIndex(names[i]);
    }
}

std::array<float, 2> UiSlotSelect_Description::TabPlace(int32_t tab) const {
    // The left tabs at the layout's left x, the right ones at 0; the lower
    // pair one row offset below the upper.
    const float x = (tab & 1) ? 0.0f : m_layout.leftX;
    // With the default layout, tab 2 (lower left) at row 1 lands at x -415 and y 25 + 45 + 60 =
    // 130. The row pitch of 60 has to match the spacing of the list's buttons, or the tabs drift
    // away from the highlighted row.
    const float y = m_layout.topY + ((tab & 2) ? m_layout.lowerRowOffset : 0.0f) +
                    m_layout.rowPitch * static_cast<float>(m_row);
    return {x, y};
}

void UiSlotSelect_Description::Update(const UpdateParam& param) { UpdateTransition(param); }

// Only stores the values; the next Draw moves the tabs through TabPlace. The row is not
// range-checked here, so the caller passes a valid slot.
void UiSlotSelect_Description::SetDescription(const std::u16string& text, int32_t row) {
    m_text = text;
    m_row = row;
}

void UiSlotSelect_Description::Draw(xgl::gs::Context& context) {
    // The tabs point at the highlighted row; the window's draw takes their
    // node matrices with its corners.
    if (AnimationModel* model = GetWindowModel()) {
        tpm::ModelGpuData& nodes = model->Nodes();
        for (int32_t i = 0; i < 4; ++i) {
            // A part the model lacks has index -1 and is skipped, so the window still draws
            // without it.
            if (m_tabs[i] < 0 || static_cast<size_t>(m_tabs[i]) >= nodes.nodes.size()) continue;
            tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
            // Only the diagonal is scaled. The translation set below stays in panel pixels and
            // must not be multiplied by kTabScale.
            for (int k = 0; k < 3; ++k) placement.m[k][k] = kTabScale;
            const std::array<float, 2> at = TabPlace(i);
            placement.m[3][0] = at[0];
            placement.m[3][1] = at[1];
            nodes.nodes[static_cast<size_t>(m_tabs[i])].world = placement;
        }
    }
    // When the frame does not begin, nothing is drawn and EndFrameDraw is left out too, which
    // keeps the two calls paired.
    if (!BeginFrameDraw(context)) return;
    if (xgl::Font* font = ui::GetMenuFont()) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.5f;
        const Rect& rect = *GetRect();
        // The text area starts at (12, 32) inside the panel; for the 450 by 360 rect the last two
        // values are 446 and 328.
        ui::DrawTaggedText(text, {12.0f, 32.0f, static_cast<float>(rect.width - 4), static_cast<float>(rect.height - 32)},
                           m_text.c_str(), true);
        font->EndDraw(context);
    }
    EndFrameDraw(context);
}

// ---- UiSlotSelect_Main ----

std::array<int32_t, 3> UiSlotSelect_Main::PlayTime(uint32_t frames) {
    // Keeps the hours at three digits. One frame below the cap, 215999940, already divides to
    // 999:59:59, so the display does not jump there.
    if (frames >= kPlayTimeCap) return {999, 59, 59};
    // Integer division drops partial units: 1000000 frames give 4 hours, 277 % 60 = 37 minutes and
    // 16666 % 60 = 46 seconds.
    return {static_cast<int32_t>(frames / 216000), static_cast<int32_t>(frames / 3600 % 60),
            static_cast<int32_t>(frames / 60 % 60)};
}

std::u16string UiSlotSelect_Main::NicknameOf(const std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return {};
    std::u16string name;
    for (int32_t i = 0; i < kNicknameLength; ++i) {
        char16_t unit;
        // The record is a plain byte buffer, so each unit is copied out rather than read through a
        // char16_t pointer, which the language's aliasing rules do not allow.
        std::memcpy(&unit, record.data() + kNicknameOffset + 2 * static_cast<size_t>(i), sizeof unit);
        if (unit == 0) break;
        name.push_back(unit);
    }
    return name;
}

UiSlotSelect_Main::UiSlotSelect_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_record = *record;
    m_mode = m_record.mode == 1 ? 1 : 0;
    // Incremented before use, so the first list gets 1 and a null keyboard context, which reads as
    // serial 0, matches no screen.
    m_serial = ++g_serial;
    g_live.push_back(this);
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-150, -50, 300, 224);
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][0] = -275.0f;
    transform.m[3][1] = -100.0f;
    transform.m[3][2] = -500.0f;
    SetTransform(transform);
    // The rows must exist before the cursor is filled below, because the buttons take their labels
    // from m_rows.
    for (int32_t slot = 0; slot < kSlots; ++slot) BuildRow(slot);

    UiCursor_Model::Param settings;
    settings.labelOffsetX = 20;
    settings.labelOffsetY = 6;
    settings.labelScaleX = 0.6f;
    settings.labelScaleY = 0.6f;
    settings.letterSpacing = 4.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    settings.decided = &OnDecided;
    // OnDecided is static and gets the screen back through this pointer.
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, 15.0f, settings);
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        ui::CursorBase::ItemDesc item;
        // Buttons sit 60 pixels apart, the same step as the panel's rowPitch, and are added in
        // slot order, so a button's index equals its slot. SetButtonText and CurrentSlot depend on
        // that.
        item.rect = {0, 60 * slot, 360, 32};
        // The value carries the slot number to OnDecided.
        item.value = static_cast<uint64_t>(slot);
        m_cursor.AddButton(item, m_rows[static_cast<size_t>(slot)].label.c_str(), true, false);
    }
    m_transition.SetOffsets(kSlotOpenOffset, kSlotOpenOffset, kSlotOpenOffset);
    SetTransition(&m_transition);
    EnableInput(kFirstPlayer);

    // Without a UI system the three companion screens stay empty handles, and ShowRow skips them.
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        UiSlotSelect_Description::InitParam panel;
        m_description = system->Create<UiSlotSelect_Description>(panel);
        UiFrame_MenuHeader::InitParam header;
        header.text = Text(u"GameMode_SaveSlot");
        header.barY = -230.0f;
        header.centerX = 284.0f;
        header.textScale = 1.0f;
        header.textPos[0] = 64.0f;
        header.textPos[1] = 24.0f;
        m_header = system->Create<UiFrame_MenuHeader>(header);
        UiFrame_MenuFooter::InitParam footer;
        footer.text = Text(xgs::controller::UsePadScheme ? u"Sys_Control_Description_SlotSelect"
                                                         : u"Sys_Control_KeyboardDescription_SlotSelect");
        footer.barY = 237.0f;
        footer.centerX = 370.0f;
        footer.textScale = 0.7f;
        footer.textPos[0] = 390.0f;
        footer.textPos[1] = 30.0f;
        m_footer = system->Create<UiFrame_MenuFooter>(footer);
    }
    // Comes after the panel and footer are created, since it fills both: the panel gets the text
    // of slot 0, and the provisional footer text is replaced by the one for that row's state and
    // the mode.
    ShowRow(0);
    if (xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance()) controllers->RefreshBindings();
}

UiSlotSelect_Main::~UiSlotSelect_Main() {
    // Leaving the live list first means a keyboard answer arriving later finds no screen and is
    // dropped.
    std::erase(g_live, this);
    for (xgs::ui::ObjectWeak* child : {&m_description, &m_header, &m_footer}) ui::CloseAndRelease(*child);
}

// The clamp keeps the result usable as an index into m_rows whatever index the cursor reports.
int32_t UiSlotSelect_Main::CurrentSlot() const { return std::clamp(m_cursor.GetIndex(), 0, kSlots - 1); }

// Changes only the row data. The cursor keeps its own button text, so once the buttons exist the
// caller must also pass the new label to SetButtonText, as Deleted does.
void UiSlotSelect_Main::MakeEmpty(int32_t slot) {
    SlotRow& row = m_rows[static_cast<size_t>(slot)];
    row.label = Text(u"LoadSaveInfo_Slot") + tpk::FormatWideString(u"%d", slot + 1) + u" " + Text(u"LoadSaveInfo_SlotNew");
    row.description = Text(u"LoadSaveInfo_SlotNewDesc");
    row.state = kEmpty;
}

// Derives one row's state and texts from the current summaries. It is called for all slots at
// construction and again for the current slot after a rename has been reloaded.
void UiSlotSelect_Main::BuildRow(int32_t slot) {
    // The conditional yields a temporary array whose life the reference extends, so these are
    // copies of the shared pointers. Without a holder all eight are null and the row becomes
    // empty.
    const auto& entries = m_record.holder ? m_record.holder->entries : std::array<std::shared_ptr<const xgs::ui::SaveSlotResult>, 8>{};
    const std::shared_ptr<const xgs::ui::SaveSlotResult> options = entries[static_cast<size_t>(slot)];
    // The first four entries are the option records, the next four the trophy images: slot 2 uses
    // entries 2 and 6.
    const std::shared_ptr<const xgs::ui::SaveSlotResult> trophy = entries[static_cast<size_t>(slot + 4)];
    // The missing-folder and missing-file codes mean an empty slot only for the option record. A
    // trophy image with the same codes next to a readable record falls through to the damaged
    // state below.
    if (!options || !trophy || options->code == FlowSaveRequest::kNoFolder || options->code == FlowSaveRequest::kNoFile)
        return MakeEmpty(slot);
    SlotRow& row = m_rows[static_cast<size_t>(slot)];
    if (options->code != 0 || trophy->code != 0) {
        row.label = Text(u"LoadSaveInfo_Slot") + tpk::FormatWideString(u"%d", slot + 1) + u" " +
                    Text(u"LoadSaveInfo_SlotCorrupt");
        row.description = Text(u"LoadSaveInfo_SlotCorruptDesc");
        row.state = kDamaged;
        return;
    }
    row.label = NicknameOf(options->bytes);
    std::u16string playTime;
    GameDataMgr* data = GameDataMgr::GetInstance();
    AchievementVariableEntry* frames = data ? data->Achievements().FindVariable(u"FrameCount") : nullptr;
    // Without game data or the variable, the element becomes kCounterCount, which fails the range
    // test below and leaves the play time blank.
    const int32_t element = frames ? kFirstCounter + frames->ordinal : kCounterCount;
    // Counters are four bytes each. Ordinal 3 gives element 53, read from bytes 212 to 215, so the
    // image must have at least 216 bytes. A shorter image leaves the time blank but does not make
    // the row damaged.
    if (element >= kFirstCounter && element < kCounterCount &&
        trophy->bytes.size() >= 4 * static_cast<size_t>(element + 1)) {
        uint32_t count = 0;
        std::memcpy(&count, trophy->bytes.data() + 4 * static_cast<size_t>(element), sizeof count);
        const std::array<int32_t, 3> hms = PlayTime(count);
        playTime = tpk::FormatWideString(u"%d%ls%02d%ls%02d%ls", hms[0], Text(u"LoadSaveInfo_Hours").c_str(), hms[1],
                                         Text(u"LoadSaveInfo_MM").c_str(), hms[2], Text(u"LoadSaveInfo_SS").c_str());
    }
    row.description = Text(u"LoadSaveInfo_SlotDesc") + u"\n\n" + Text(u"LoadSaveInfo_PlayTime") + u" " + playTime +
                      u"\n" + Text(u"LoadSaveInfo_SaveTime") + u" " + SaveTime(options->fileTime) + u"\n";
    row.state = kSaved;
}

// Brings panel and footer in line with a row. A companion screen that is gone fails to lock and is
// passed over.
void UiSlotSelect_Main::ShowRow(int32_t slot) {
    const SlotRow& row = m_rows[static_cast<size_t>(slot)];
    if (auto panel = xgs::ui::LockAs<UiSlotSelect_Description>(m_description)) panel->SetDescription(row.description, slot);
    if (auto footer = xgs::ui::LockAs<UiFrame_MenuFooter>(m_footer)) footer->SetDescription(Text(FooterKey(row.state, m_mode)).c_str());
}

// Advances whichever operation is pending, then handles input. Each unfinished wait returns early,
// so neither input nor the cursor's own update runs until it ends.
void UiSlotSelect_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Stays set until the deletion's result message is closed.
    if (m_deleteWait) return;
    if (m_newGameDelete) {
        if (!m_newGameDelete->IsDone()) return;
        // The result code is not read: the new game is saved whether or not the folder could be
        // emptied.
        m_newGameDelete.reset();
        StartNewGameSave();
        return;
    }
    if (m_slotDelete) {
        if (!m_slotDelete->IsDone()) return;
        // Read before the reset below destroys the request.
        const int32_t code = m_slotDelete->Result();
        m_slotDelete.reset();
        Deleted(m_pendingSlot, code);
        return;
    }
    if (m_saveWait) {
        // The save screen closing is the signal that it has finished. A handle that was empty from
        // the start counts as finished too, so the flow goes on to the reload.
        if (m_save.Lock()) return;
        m_saveWait = false;
        StartReload();
        return;
    }
    if (m_loadWait) {
        if (m_load.Lock()) return;
        // Set for a new game, cleared for a rename. m_loadWait stays set on this path, so a
        // further Update before the screen closes comes back here and takes no input.
        if (m_closeAfterReload) {
            ui::CloseScreensWithResult(0);
            return;
        }
        m_loadWait = false;
        // The reload went into the same holder, so rebuilding picks up the renamed record and its
        // new save time.
        if (m_record.holder) BuildRow(CurrentSlot());
        ShowRow(CurrentSlot());
    }
    // The transition rests in the opening state with full progress once the screen is in place;
    // input before that is ignored.
    const bool transitionIdle = m_transition.state == ui::TransitionBase::kOpening && m_transition.progress >= 1.0f;
    if (!m_cursor.IsDeciding() && transitionIdle && param.activeInput) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(kFirstPlayer);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const auto pressed = [&set](const char16_t* name) {
            const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
            return binding && binding->pressed;
        };
        // The move comes before the decision, so when both arrive in one frame the decision
        // applies to the newly highlighted row.
        if (m_cursor.Move(repeat & (ui::CursorBase::kDirPrevious | ui::CursorBase::kDirNext), 0)) ShowRow(CurrentSlot());
        // Decide wins over cancel, and both win over Y and X, so one frame starts at most one of
        // these actions.
        if (repeat & xgs::kUiDecide) {
            m_cursor.Decide();
        } else if (!(repeat & xgs::kUiCancel)) {
            const SlotRow& row = m_rows[static_cast<size_t>(CurrentSlot())];
            if (pressed(u"Y") || pressed(u"KeyY")) {
                // Damaged slots can be deleted as well; renaming below needs a saved row, because
                // its label is the nickname offered for editing.
                if (row.state != kEmpty) AskDelete(CurrentSlot());
            } else if (pressed(u"X") || pressed(u"KeyX")) {
                if (row.state == kSaved) {
                    ui::PlayMenuSe(ui::kCursorDecideSe);
                    m_pendingSlot = CurrentSlot();
                    OpenKeyboard(true, row.label);
                }
            }
        } else if (m_mode == 0) {
            ui::PlayMenuSe(UiCommonDialog_Message::kCancelSe);
            ui::CloseScreensWithResult(1);
        }
    }
    m_cursor.Update(param.elapsed);
}

void UiSlotSelect_Main::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

void UiSlotSelect_Main::OnDecided(ui::CursorBase::Item* item, void* context) {
    auto* screen = static_cast<UiSlotSelect_Main*>(context);
    if (!item || !screen) return;
    // The value is limited to 3, the last slot, before it is used as an index.
    screen->Choose(static_cast<int32_t>(std::min<uint64_t>(item->value, kSlots - 1)));
}

void UiSlotSelect_Main::Choose(int32_t slot) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    // Done for every state, so the chosen slot is already current when a new game starts or a
    // damaged row is reported.
    if (data) data->SetSaveSlot(slot);
    m_pendingSlot = slot;
    switch (m_rows[static_cast<size_t>(slot)].state) {
        case kEmpty: OpenKeyboard(false, Text(u"Nickname_Default")); return;
        case kDamaged: ui::OpenScreenMessage(Text(u"Contents_SlotBroken"), 0, nullptr); return;
        default: break;
    }
    // A row is marked saved only when both of its entries exist, which requires a holder, so the
    // pointer is not tested here.
    const auto& entries = m_record.holder->entries;
    const std::shared_ptr<const xgs::ui::SaveSlotResult> options = entries[static_cast<size_t>(slot)];
    const std::shared_ptr<const xgs::ui::SaveSlotResult> trophy = entries[static_cast<size_t>(slot + 4)];
    if (data && options && options->bytes.size() == sizeof(OptionsBlock)) {
        // The record is copied over the live options as raw bytes, which is why its size must
        // match exactly. Migrate comes last because it works on the copied record.
        std::memcpy(&data->Options(), options->bytes.data(), sizeof(OptionsBlock));
        if (trophy && trophy->code == 0 && trophy->bytes.size() == static_cast<size_t>(AchievementTable::kImageSize))
            data->Achievements().Restore(trophy->bytes.data());
        data->Options().Migrate();
    }
    if (xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance()) controllers->RefreshBindings();
    ui::CloseScreensWithResult(0);
}

void UiSlotSelect_Main::OpenKeyboard(bool rename, const std::u16string& initial) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiCommon_Softkeyboard::InitParam keyboard;
    keyboard.kind = kKindScreen;
    // The id comes back in the answer and tells OnKeyboard whether to rename (1) or start a new
    // game (0).
    keyboard.id = rename ? 1 : 0;
    keyboard.title = Text(u"Nickname_TitleNew");
    keyboard.initialText = initial;
    keyboard.maxLength = kNicknameLength;
    keyboard.callback = &OnKeyboard;
    // The answer finds this screen by its serial only while it lives.
    keyboard.context = reinterpret_cast<void*>(static_cast<uintptr_t>(m_serial));
    system->Create<UiCommon_Softkeyboard>(keyboard);
}

void UiSlotSelect_Main::OnKeyboard(const ui::Base::CommonCallbackResult& result, void* context) {
    const auto serial = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context));
    const auto found = std::find_if(g_live.begin(), g_live.end(),
                                    [serial](const UiSlotSelect_Main* screen) { return screen->m_serial == serial; });
    const auto* answer = result.GetResultAs<UiCommon_Softkeyboard::Result>();
    // A closed list, an answer of another type and a cancelled keyboard all end the chain without
    // changes.
    if (found == g_live.end() || !answer || answer->cancelled) return;
    UiSlotSelect_Main* screen = *found;
    screen->m_nickname = answer->text;
    // A blank name only brings up a message. The keyboard is not reopened, so the player chooses
    // the slot again.
    if (screen->m_nickname.empty()) {
        ui::OpenScreenMessage(Text(u"Nickname_BlankText"), 0, nullptr);
        return;
    }
    // Copied out now, because the lambda runs when the question is answered and should not reach
    // back into the keyboard's result.
    const bool rename = answer->id == 1;
    // The list may close while the question is open; the weak handle then fails to lock and the
    // answer has no effect.
    const xgs::ui::ObjectWeak self = screen->GetWeakSelf();
    ui::OpenScreenMessage(Text(u"Nickname_Confirm") + screen->m_nickname, UiCommonDialog_Message::kYesNo,
                          [self, rename](int32_t choice) {
                              auto list = xgs::ui::LockAs<UiSlotSelect_Main>(self);
                              if (list && choice == UiCommonDialog_Message::kAnswerYes) list->Confirmed(rename);
                          });
}

void UiSlotSelect_Main::Confirmed(bool rename) {
    if (rename) return StartRename();
    // The slot's folder is emptied first; the list polls the deletion.
    m_newGameDelete = GetFlowSaveLink().Request(SaveRequestKind::kSlotDelete, m_pendingSlot, nullptr);
    if (!m_newGameDelete) {
        tpk::DebugPrint("UiSlotSelect_Main( slot %d was not emptied : the new game is saved over it )\n", m_pendingSlot);
        StartNewGameSave();
    }
}

void UiSlotSelect_Main::StartNewGameSave() {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) {
        data->SetSaveSlot(m_pendingSlot);
        // Only the nickname field of the live options is changed; the other settings carry over
        // into the new game. It must be written before the save screen is created.
        WriteNickname(reinterpret_cast<uint8_t*>(&data->Options()), m_nickname);
    }
    UiSave_Main::InitParam save;
    save.shown = 1;
    save.saveMask = 0x102;
    m_save = ui::CreateSaveScreen(save);
    m_saveWait = true;
    m_closeAfterReload = true;
}

void UiSlotSelect_Main::StartRename() {
    const int32_t slot = m_pendingSlot;
    if (GameDataMgr* data = GameDataMgr::GetInstance())
        WriteNickname(reinterpret_cast<uint8_t*>(&data->Options()), m_nickname);
    const std::shared_ptr<const xgs::ui::SaveSlotResult> options =
        m_record.holder ? m_record.holder->entries[static_cast<size_t>(slot)] : nullptr;
    // The summary is shared and read-only, so the rename edits a copy. Shared ownership keeps its
    // bytes alive for the save screen after this method returns.
    auto copy = std::make_shared<std::vector<uint8_t>>(RecordCopy(options ? options->bytes : std::vector<uint8_t>()));
    // After RecordCopy, which would otherwise put the old name back over the new one.
    WriteNickname(copy->data(), m_nickname);
    UiSave_Main::InitParam save;
    save.shown = 1;
    save.saveMask = 0x2000;
    save.slot = slot;
    save.record = copy;
    m_save = ui::CreateSaveScreen(save);
    m_saveWait = true;
    m_closeAfterReload = false;
    SlotRow& row = m_rows[static_cast<size_t>(slot)];
    // Cut to 16 units like the stored field, so the label already shows what the reload will read
    // back.
    row.label = m_nickname.substr(0, kNicknameLength);
    m_cursor.SetButtonText(slot, row.label);
}

void UiSlotSelect_Main::StartReload() {
    const int32_t slot = m_pendingSlot;
    UiLoad_Main::InitParam load;
    load.shown = 1;
    // One bit for each of the slot's two summaries: slot 2 gives (1 << 4) | (1 << 11) = 0x810.
    load.loadMask = (1 << (2 + slot)) | (1 << (9 + slot));
    load.player = -1;
    // The list's own holder is handed over, so BuildRow sees the fresh summaries once the load
    // screen is gone.
    load.holder = m_record.holder;
    m_load = ui::CreateLoadScreen(load);
    m_loadWait = true;
}

void UiSlotSelect_Main::AskDelete(int32_t slot) {
    ui::PlayMenuSe(ui::kCursorDecideSe);
    // Update passes this slot to Deleted when the request is done, so it must be set before the
    // question opens.
    m_pendingSlot = slot;
    const xgs::ui::ObjectWeak self = GetWeakSelf();
    ui::OpenScreenMessage(Text(u"Contents_SaveSlotDelete"),
                          UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo |
                              UiCommonDialog_Message::kCancelable,
                          [self, slot](int32_t choice) {
                              auto list = xgs::ui::LockAs<UiSlotSelect_Main>(self);
                              if (!list || choice != UiCommonDialog_Message::kAnswerYes) return;
                              list->m_slotDelete = GetFlowSaveLink().Request(SaveRequestKind::kSlotDelete, slot, nullptr);
                              // A request that could not be started takes the same path as a
                              // failed one; -1 counts as failure because success is 0 or more.
                              if (!list->m_slotDelete) list->Deleted(slot, -1);
                          });
}

void UiSlotSelect_Main::Deleted(int32_t slot, int32_t code) {
    // Set before the message opens, since the callback clears it. Set afterwards, it would stay on
    // when the callback has already run, and Update would stop at its first check from then on.
    m_deleteWait = true;
    const xgs::ui::ObjectWeak self = GetWeakSelf();
    const bool done = code >= 0;
    // Runs when the message closes, whichever answer it passes, and changes the row only after a
    // successful deletion.
    const auto closed = [self, slot, done](int32_t) {
        auto list = xgs::ui::LockAs<UiSlotSelect_Main>(self);
        if (!list) return;
        list->m_deleteWait = false;
        if (!done) return;
        list->MakeEmpty(slot);
        list->m_cursor.SetButtonText(slot, list->m_rows[static_cast<size_t>(slot)].label);
        if (list->m_record.holder) {
            // With both entries released, a later BuildRow finds nulls and keeps the row empty.
            // Slot 1 releases entries 1 and 5.
            list->m_record.holder->entries[static_cast<size_t>(slot)].reset();
            list->m_record.holder->entries[static_cast<size_t>(slot + 4)].reset();
        }
        list->ShowRow(slot);
    };
    if (!done) tpk::DebugPrint("UiSlotSelect_Main( slot %d was not deleted : %d )\n", slot, code);
    // If the message could not be opened, nobody would call the callback, so it is called directly
    // to end the wait.
    if (!ui::OpenScreenMessage(Text(done ? u"Contents_SaveSlotDeleted" : u"Contents_SaveFailed"), 0, closed).Lock())
        closed(1);
}

namespace ui {

xgs::ui::ObjectWeak CreateSlotSelect(UiSlotSelect_Main::InitParam& param) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    return system ? system->Create<UiSlotSelect_Main>(param) : xgs::ui::ObjectWeak();
}

bool ProvideSlotSelectFactory() {
    return xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<SlotSelectFactory>());
}

}  // namespace ui
