/*
 * Runs the colour screen of the player's selected soldier: two palette rows, primary and
 * secondary, above a reset button. The constructor fills a grid cursor and creates the companion
 * windows for help text, header, footer and reset button. Update then moves the cursor, stores a
 * decided colour straight in the palette record and sends the colour under the cursor as a
 * preview. Draw reuses a few chip models for every cell, setting the colour before each one. The
 * cursor's cell number ties these steps together: column + kPaletteColours x row, or kResetValue
 * for the button. Cancel goes back to previewing the stored choices and closes the companions
 * before the screen itself.
 */
#include "ui/hq/UiHQEquipment_ChangeColor.h"

#include <bit>
#include <cmath>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "animation_physics/animation/AnimationModel.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqColour.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqText.h"
#include "ui/hq/UiHQEquipment_CreateCustomColor.h"

namespace {

constexpr float kPaletteGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kChipScale = 80.0f;
constexpr float kResetScale = 30.0f;
constexpr const char16_t* kChipMaterial = u"ColorChipBox";
constexpr const char16_t* kChipParameter = u"prog_control_color";
const char16_t* const kChipNodes[] = {u"mdl", u"ColorChipBox", u"ColorChipBox_Glow", u"ColorChipBox_Mesh",
                                      u"ColorChipBox_Frame"};
// Must equal the number of names in kChipNodes; Draw also builds one anchor point per node from
// it.
constexpr int32_t kChipNodeCount = 5;
// The reset button's tracks: resting, pressed, (unused), lit.
constexpr int32_t kResetTrackRest = 0;
constexpr int32_t kResetTrackPress = 1;
constexpr int32_t kResetTrackLit = 3;

// Players other than 0 always get the pad wording; player 0 gets it only while UsePadScheme is
// set, and the keyboard wording otherwise.
bool PadHelp(int32_t player) { return player != 0 || xgs::controller::UsePadScheme; }

// A name without a binding in the set counts as not pressed, so callers can test a pad name and a
// keyboard name alike.
bool PressedBinding(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->pressed;
}


}  // namespace

namespace hq {
// Returns an empty handle when there is no UI system, so the caller has to expect one.
xgs::ui::ObjectWeak OpenChangeColor(int32_t player) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiHQEquipment_ChangeColor::InitParam param;
    param.player = player;
    return system->Create<UiHQEquipment_ChangeColor>(param);
}
}  // namespace hq

void UiHQEquipment_ChangeColor::UiCursor_ChangeColor::OnMove(Item& item) {
    UiCursor_SimpleBox::OnMove(item);
    ui::PlayMenuSe(ui::kCursorMoveSe);
}

UiHQEquipment_ChangeColor::UiHQEquipment_ChangeColor(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    // A parameter of another type leaves m_player at its default. The player has to be known
    // before the input, soldier and palette calls below, which all use it.
    if (auto* own = dynamic_cast<InitParam*>(&param)) m_player = own->player;
    hq::PlaceFrame(*this, -500, -150, 1000, 300, 0.0f, -100.0f, -150.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, -400.0f, 0);
    EnableInput(m_player);
    SetCovers(true);
    // The soldier entry is taken once, at opening; a later reset loads the default palette into
    // this same entry.
    if (const GameDataMgr* data = GameDataMgr::GetInstance()) m_entry = data->GetSelectedSoldier(m_player);

    m_cursor.SetFrame(this);
    // The cursor's rows are the screen's columns: up and down step through the items of one cursor
    // row, left and right change the row. SetSelection therefore takes the colour first and the
    // chip row second.
    m_cursor.SetMode(ui::CursorBase::kModeGrid);
    m_cursor.SetWrapMode(0);
    // Column k reads [primary k, secondary k, reset]: every column has its
    // own reset item at the button's place.
    for (int32_t k = 0; k < hq::kPaletteColours; ++k) {
        std::vector<int32_t> column;
        for (int32_t row = 0; row < 2; ++row) {
            ui::CursorBase::ItemDesc cell;
            cell.rect = {200 + 64 * k, row == 0 ? 64 : 192, 64, 64};
            // Primary colours are numbered from 0 and secondary ones from kPaletteColours, so
            // Update gets the row back by division and the colour by remainder.
            cell.value = static_cast<uint64_t>(k + hq::kPaletteColours * row);
            column.push_back(m_cursor.AddItem(cell));
        }
        ui::CursorBase::ItemDesc reset;
        reset.rect = {100, 600, 300, 32};
        // Cast through int64_t so that a negative value would keep its sign in the unsigned field;
        // CurrentValue reverses the same casts.
        reset.value = static_cast<uint64_t>(static_cast<int64_t>(kResetValue));
        column.push_back(m_cursor.AddItem(reset));
        m_cursor.AddRow(std::move(column));
    }
    const ColorRecord* primary = hq::PaletteRow(m_player, 0);
    const int32_t chosen = primary ? hq::SelectedColour(*primary) : 0;
    // Opens on the stored primary colour. In row 0 the cell number equals the column, so the same
    // number can serve as m_previewed.
    m_cursor.SetSelection(chosen, 0);
    m_previewed = chosen;

    // Chip i plays track i of the shared file. The pressed chip is stopped again at once, because
    // its track is started only by a decide. If the file does not open, the slots stay unloaded
    // and the screen still runs.
    if (m_chipFile.Open(kChipFile, "UiHQEquipment_ChangeColor")) {
        for (int32_t i = 0; i < kChips; ++i)
            if (m_chips[i].Load(m_chipFile.Document(), kChipNodes, kChipNodeCount)) m_chips[i].PlayTrack(i, 2);
        m_chips[kChipPressed].StopTracks();
    }

    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        m_description = system->Create<UiHQEquipment_ChangeColorDescription>();
        m_header = hq::OpenHeader(hq::Text(u"EquipSel_Custom"), 284.0f, 64.0f, 24.0f, -230.0f);
        m_footer = hq::OpenFooter(hq::Text(PadHelp(m_player) ? u"Sys_Control_Description_Color"
                                                             : u"Sys_Control_KeyboardDescription_Color"),
                                  486.0f, 0.7f, 520.0f, 30.0f);
        m_reset = system->Create<UiHQEquipment_InitializeColorPallet>();
    }
    if (auto description = xgs::ui::LockAs<UiHQEquipment_ChangeColorDescription>(m_description))
        description->SetText(CellHelp());
}

UiHQEquipment_ChangeColor::~UiHQEquipment_ChangeColor() {
    // The chips were loaded from the file's document, so they are released before the file.
    for (UiCursor_ModelSlot& chip : m_chips) chip.Release();
    m_chipFile.Release();
}

int32_t UiHQEquipment_ChangeColor::CurrentValue() const {
    // Without a current item the cursor reads as being on reset, which keeps callers from taking
    // the result for a palette cell.
    const ui::CursorBase::Item* current = m_cursor.GetCurrent();
    return current ? static_cast<int32_t>(static_cast<int64_t>(current->value)) : kResetValue;
}

std::u16string UiHQEquipment_ChangeColor::CellHelp() const {
    return hq::Text(PadHelp(m_player) ? u"ColorChange_ColorDesc" : u"ColorChange_ColorDescKeyboard");
}

// Sends both rows, replacing the stored choice only in the row the cursor is on. With m_previewed
// = kPaletteColours + 3, the secondary row shows colour 3 and the primary keeps its stored one. On
// reset neither range matches, so both stored choices are shown.
void UiHQEquipment_ChangeColor::Preview() {
    const ColorRecord* rows[2] = {hq::PaletteRow(m_player, 0), hq::PaletteRow(m_player, 1)};
    int32_t index[2] = {rows[0] ? hq::SelectedColour(*rows[0]) : 0, rows[1] ? hq::SelectedColour(*rows[1]) : 0};
    if (m_previewed >= 0 && m_previewed < hq::kPaletteColours) index[0] = m_previewed;
    else if (m_previewed >= hq::kPaletteColours && m_previewed < hq::kPaletteCells)
        index[1] = m_previewed - hq::kPaletteColours;
    for (int32_t row = 0; row < 2; ++row) {
        float colour[4];
        hq::PaletteColour(m_player, row, index[row], colour);
        hq::SendColourPreview(m_player, row, colour);
    }
}

// Called from the question's callback. Any answer but yes leaves the palette and the choices
// untouched.
void UiHQEquipment_ChangeColor::OnResetAnswer(int32_t answer) {
    if (answer != UiCommonDialog_Message::kAnswerYes) return;
    // A missing default file is traced by the load and keeps the palette;
    // the choices go back to the first chips either way.
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->LoadCustomColor(m_player, m_entry, nullptr);
    for (int32_t row = 0; row < 2; ++row)
        if (ColorRecord* record = hq::PaletteRow(m_player, row)) record->selected = 0;
}

void UiHQEquipment_ChangeColor::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (IsClosed()) return;
    // While the press animation runs, only the chip tracks advance and the method returns, so no
    // input is read and the cursor cannot leave the chip being pressed. In the frame that finds
    // the track ended, the flag is cleared and input is handled again.
    if (m_pressing) {
        if (!m_chips[kChipPressed].TrackEnded(kChipPressed)) {
            for (UiCursor_ModelSlot& chip : m_chips) chip.UpdateTracks(param.elapsed);
            return;
        }
        m_pressing = 0;
    }
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        int32_t dirs = 0;
        if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
        if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
        if (repeat & xgs::kUiLeft) dirs |= ui::CursorBase::kDirPreviousRow;
        if (repeat & xgs::kUiRight) dirs |= ui::CursorBase::kDirNextRow;
        if (m_cursor.Move(dirs, 0)) {
            // Entering a chip row from above or below lands on its chosen chip.
            if (repeat & (xgs::kUiUp | xgs::kUiDown)) {
                // GetIndex is the chip row here. Going up from reset in column 5 to a secondary
                // row whose stored colour is 2 moves the cursor to column 2. This has to come
                // before the CurrentValue calls below, so that help text, highlight and preview
                // follow the final cell.
                const int32_t row = m_cursor.GetIndex();
                if (row == 0 || row == 1)
                    if (const ColorRecord* record = hq::PaletteRow(m_player, row))
                        m_cursor.SetSelection(hq::SelectedColour(*record), row);
            }
            const bool onReset = CurrentValue() == kResetValue;
            if (auto description = xgs::ui::LockAs<UiHQEquipment_ChangeColorDescription>(m_description))
                description->SetText(onReset ? hq::Text(u"ColorChange_DefaultDesc") : CellHelp());
            if (auto reset = xgs::ui::LockAs<UiHQEquipment_InitializeColorPallet>(m_reset)) reset->SetHighlight(onReset);
            m_previewed = CurrentValue();
        }
        // Read again outside the move branch, since decide and the custom colour key also work in
        // frames without a move.
        const int32_t value = CurrentValue();
        if (pressed & xgs::kUiDecide) {
            ui::PlayMenuSe(ui::kCursorDecideSe);
            if (value >= 0 && value < hq::kPaletteCells) {
                // With n colours per row, cell n + 2 gives row 1, colour 2. The choice is written
                // to the record at once, so a later cancel does not undo it.
                if (ColorRecord* record = hq::PaletteRow(m_player, value / hq::kPaletteColours))
                    record->selected = value % hq::kPaletteColours;
                // Stopped first so that a second decide starts the press track afresh instead of
                // meeting its ended state.
                m_chips[kChipPressed].StopTracks();
                m_chips[kChipPressed].PlayTrack(kChipPressed, 1);
                m_pressing = 1;
            } else if (value == kResetValue) {
                if (auto reset = xgs::ui::LockAs<UiHQEquipment_InitializeColorPallet>(m_reset)) reset->PlayPress();
                if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
                    UiCommonDialog_Message::InitParam question;
                    question.kind = kKindScreen;
                    question.message = hq::Text(u"OptionPlayer_ConfirmDefault");
                    question.maxWidth = 1200;
                    question.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo;
                    question.inputGroup = -1;
                    // The answer arrives later, when this screen may be gone or closing. The
                    // callback therefore holds a weak handle and acts only if it still locks and
                    // the screen is not closed.
                    const xgs::ui::ObjectWeak self = GetWeakSelf();
                    question.callback = [self](const ui::Base::CommonCallbackResult& handed, void*) {
                        const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
                        auto screen = xgs::ui::LockAs<UiHQEquipment_ChangeColor>(self);
                        if (result && screen && !screen->IsClosed()) screen->OnResetAnswer(result->answer);
                    };
                    m_question = system->Create<UiCommonDialog_Message>(question);
                }
            }
        }
        if (pressed & xgs::kUiCancel) {
            // The last preview may show a colour that was only passed over, so both stored choices
            // are sent again before closing. The early return keeps Preview below from overwriting
            // them.
            for (int32_t row = 0; row < 2; ++row) {
                const ColorRecord* record = hq::PaletteRow(m_player, row);
                float colour[4];
                hq::PaletteColour(m_player, row, record ? hq::SelectedColour(*record) : 0, colour);
                hq::SendColourPreview(m_player, row, colour);
            }
            ui::PlayMenuSe(u"キャンセル");
            OnCloseRequest();
            RequestClose();
            return;
        }
        bool custom = PressedBinding(set, u"Y") || PressedBinding(param.activeInput->PlayerSet(0), u"KeyY");
        // Only palette cells can be edited; on reset the key does nothing.
        if (custom && value >= 0 && value < hq::kPaletteCells) {
            ui::PlayMenuSe(ui::kCursorDecideSe);
            hq::OpenCustomColor(m_player, value);
        }
        // Sent in every frame that reads input, not just after a move, so that colours changed by
        // a reset show up while the cursor stands still.
        Preview();
    }
    m_cursor.Follow();
    for (UiCursor_ModelSlot& chip : m_chips) chip.UpdateTracks(param.elapsed);
}

void UiHQEquipment_ChangeColor::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const auto w = static_cast<float>(GetRect()->width), h = static_cast<float>(GetRect()->height);
    // u is the bottom of the second title band, each band being 42 high. With h = 300, u = 192 and
    // the chip centres lie at 96, midway between 42 and 150, and at 246, midway between 192 and
    // 300.
    const float u = h / 2.0f + 42.0f;
    const float rowY[2] = {u / 2.0f, (h + u) / 2.0f};
    const bool pressPlaying = m_pressing && !m_chips[kChipPressed].TrackEnded(kChipPressed);
    const auto drawChip = [&](UiCursor_ModelSlot& chip, const float (&colour)[4], float x, float y) {
        uint32_t words[4];
        // The parameter is handed over as raw 32-bit words, so each float is passed bit for bit;
        // 1.0 becomes 0x3F800000, not the integer 1.
        for (int32_t c = 0; c < 4; ++c) words[c] = std::bit_cast<uint32_t>(colour[c]);
        // The same few models serve all cells, so the colour has to be set again before each chip
        // is drawn. Slots without a model are skipped.
        for (UiCursor_ModelSlot& each : m_chips)
            if (AnimationModel* model = each.Model()) model->SetMaterialParameter(kChipMaterial, kChipParameter, words);
        const float points[kChipNodeCount][2] = {{x, y}, {x, y}, {x, y}, {x, y}, {x, y}};
        chip.Draw(context, points, kChipNodeCount, kChipScale);
    };
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t k = 0; k < hq::kPaletteColours; ++k) {
            const float x = 230.0f + 66.0f * static_cast<float>(k);
            // Chips stand 66 apart from 230. Column 11 lies at 956 and column 12 would reach 1022,
            // so a row shows at most twelve.
            if (x >= 1022.0f) break;
            float colour[4];
            hq::PaletteColour(m_player, row, k, colour);
            const bool previewed = hq::kPaletteColours * row + k == m_previewed;
            // A cell under the cursor uses the pressed chip only until its track ends, then the
            // highlighted one, even if Update has not yet cleared m_pressing.
            const int32_t chip = previewed ? (pressPlaying ? kChipPressed : kChipHighlighted) : kChipNormal;
            drawChip(m_chips[chip], colour, x, rowY[row]);
        }
        const ColorRecord* record = hq::PaletteRow(m_player, row);
        float chosen[4];
        hq::PaletteColour(m_player, row, record ? hq::SelectedColour(*record) : 0, chosen);
        // The stored choice stands left of the divider at 170 and does not follow the cursor, so
        // it can be compared with the previewed cell.
        drawChip(m_chips[kChipNormal], chosen, 125.0f, rowY[row]);
    }
    if (hq::MenuTextScope text(context, *this, 3.0f, 4.0f, 1.0f); text.Active()) {
        text.Draw(hq::Text(u"ColorChange_Change1").c_str(), 5.0f, 5.0f, w, 60.0f);
        text.Draw(hq::Text(u"ColorChange_Change2").c_str(), 5.0f, h / 2.0f + 5.0f, w, 60.0f);
        text.SetScale(0.5f);
        text.Draw(hq::Text(u"ColorChange_Now").c_str(), 5.0f, 47.0f, w, 60.0f);
        text.Draw(hq::Text(u"ColorChange_Now").c_str(), 5.0f, u + 5.0f, w, 60.0f);
    }
    // Taken in pairs as a line list, the ten points make five segments: the line under the first
    // title, the divider of the first row, the line between the halves, the line under the second
    // title and the divider of the second row.
    const float lines[10][3] = {{0.0f, 42.0f, 0.0f},     {w, 42.0f, 0.0f},   {170.0f, 42.0f, 0.0f},
                                {170.0f, h / 2.0f, 0.0f}, {0.0f, h / 2.0f, 0.0f}, {w, h / 2.0f, 0.0f},
                                {0.0f, u, 0.0f},          {w, u, 0.0f},       {170.0f, u, 0.0f},
                                {170.0f, h, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kPaletteGreen,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), lines, 10);
    EndFrameDraw(context);
}

void UiHQEquipment_ChangeColor::OnCloseRequest() {
    // The companions are UI objects of their own, created through the system, so the screen has to
    // close them itself.
    ui::CloseAndRelease(m_description);
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
    ui::CloseAndRelease(m_reset);
}

// ---- UiHQEquipment_ChangeColorDescription ----

UiHQEquipment_ChangeColorDescription::UiHQEquipment_ChangeColorDescription(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -325, -100, 650, 200, 0.0f, -100.0f, 130.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 0);
}

void UiHQEquipment_ChangeColorDescription::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiHQEquipment_ChangeColorDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (hq::MenuTextScope text(context, *this, 3.0f, 4.0f, 0.8f); text.Active()) {
        const auto width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
        ui::DrawTaggedText(text.text, {25.0f, 16.0f, width - 48.0f, height - 25.0f}, m_text.c_str(), true);
    }
    EndFrameDraw(context);
}

// ---- UiHQEquipment_InitializeColorPallet ----

UiHQEquipment_InitializeColorPallet::UiHQEquipment_InitializeColorPallet(InitParamBase& param)
    : UiFrame_Transparent(param) {
    hq::PlaceFrame(*this, -200, -150, 432, 300, 0.0f, -400.0f, 300.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 0);
    if (m_file.Open(u"app:/Menu/Button01.tpo", "UiHQEquipment_InitializeColorPallet")) {
        const char16_t* anchors[] = {u"left", u"right"};
        if (m_button.Load(m_file.Document(), anchors, 2)) m_button.PlayTrack(kResetTrackRest, 2);
    }
}

UiHQEquipment_InitializeColorPallet::~UiHQEquipment_InitializeColorPallet() {
    m_button.Release();
    m_file.Release();
}

void UiHQEquipment_InitializeColorPallet::SetHighlight(bool on) {
    // Left and right on the reset line move between the reset items of different columns and ask
    // for the same highlight again. Returning here keeps that from restarting the lit track or
    // cutting off a press.
    if ((m_highlighted != 0) == on) return;
    m_highlighted = on ? 1 : 0;
    m_button.StopTracks();
    m_button.PlayTrack(on ? kResetTrackLit : kResetTrackRest, 2);
}

void UiHQEquipment_InitializeColorPallet::PlayPress() {
    // The flag tells Update to wait for the end of the press track; without it the button would
    // not go on to the lit track.
    m_pressing = 1;
    m_button.StopTracks();
    m_button.PlayTrack(kResetTrackPress, 1);
}

void UiHQEquipment_InitializeColorPallet::Update(const UpdateParam& param) {
    UpdateTransition(param);
    m_button.UpdateTracks(param.elapsed);
    // Tracks are advanced before this test, so the end is noticed in the frame it happens.
    // Clearing the flag makes the lit track start once rather than in every following frame.
    if (m_pressing && m_button.TrackEnded(kResetTrackPress)) {
        m_pressing = 0;
        m_button.PlayTrack(kResetTrackLit, 2);
    }
}

void UiHQEquipment_InitializeColorPallet::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const auto w = static_cast<float>(GetRect()->width), h = static_cast<float>(GetRect()->height);
    // One point per anchor, in the order given to Load: left edge, then right edge, both at half
    // height, so the button spans the frame's width.
    const float ends[2][2] = {{0.0f, h / 2.0f}, {w, h / 2.0f}};
    m_button.Draw(context, ends, 2, kResetScale);
    if (hq::MenuTextScope text(context, *this, 3.0f, 4.0f, 0.8f); text.Active())
        text.Draw(hq::Text(u"ColorChange_Default").c_str(), 15.0f, 0.0f, w, h, ui::kTextCenterY);
    EndFrameDraw(context);
}
