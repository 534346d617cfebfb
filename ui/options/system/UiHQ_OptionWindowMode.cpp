/*
 * Edits the display settings as pending choices and puts a changed mode on trial.
 * UiHQ_OptionWindowMode keeps its own copies of the flags, the size list and the index, which
 * steps change without touching the window. DecideRow compares them with the running mode and
 * opens UiHQ_ChangingWindowMode, which reads the choices back through its weak opener and requests
 * the switch in its constructor. Its Update then counts down, and Yes, No, cancel and the time-out
 * all meet in OnCloseRequest, which keeps or restores the mode and returns the values through
 * SetChoices.
 */
#include "ui/options/system/UiHQ_OptionWindowMode.h"

#include <cmath>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "framework/input/UiInput.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqCommon.h"
#include "ui/options/player/OptionRows.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace {

// Three of the four rows hold values, so kApply is the one button row. With wideButtons false it
// is centred in the 600 pixel window: x is 600 / 2 - 320 / 2 = 140, y is 152.
const UiHQ_SystemOptionList::Layout kWindowModeLayout = {
    UiHQ_OptionWindowMode::kRows, 3, {-300, -150, 600, 182}, 0.8f, u"OptionSystem_DisplaySetting", 344.0f, false,
    152.0f, 138.0f, true};

// Guards the unchecked indexing in this file. The index may be -1, as m_modeIndex starts, and an
// empty list accepts no index at all.
bool InList(const std::vector<xgs::DisplayModeEntry>& modes, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < modes.size();
}

}  // namespace

std::u16string DisplayModeText(const std::vector<xgs::DisplayModeEntry>& modes, int32_t index) {
    if (!InList(modes, index)) return u"Unknown";
    const xgs::DisplayModeEntry& mode = modes[static_cast<size_t>(index)];
    return tpk::FormatWideString(u"%dx%d", static_cast<int>(mode.width), static_cast<int>(mode.height));
}

std::u16string CountdownMessage(const std::u16string& message, float countdown) {
    // Rounding up keeps 0 off the screen until the time is really over: 14.2 shows 15 and 0.3
    // still shows 1.
    const float ceiling = std::ceil(countdown);
    const int seconds = ceiling >= 1.0f ? static_cast<int>(ceiling) : 0;
    std::u16string text = message;
    // The message is a text of the tables, never a format: only its first
    // "%d" stands for the seconds.
    if (const size_t at = text.find(u"%d"); at != std::u16string::npos)
        text.replace(at, 2, tpk::FormatWideString(u"%d", seconds));
    return text;
}

// ---- UiHQ_OptionWindowMode ----

UiHQ_OptionWindowMode::UiHQ_OptionWindowMode(InitParamBase& param) : UiHQ_SystemOptionList(param, kWindowModeLayout) {
    xgs::DisplayModeHost& screen = xgs::GetDisplayModeHost();
    m_fullScreen = screen.FullScreen() ? 1 : 0;
    m_letterBox = screen.LetterBox() ? 1 : 0;
    // The enumeration precedes both reads, so that the copied list and the index into it belong
    // together.
    screen.EnumerateModes();
    m_modes = screen.Modes();
    m_modeIndex = screen.ModeIndex();
    // Last, because Build calls RefreshTexts, which reads the choices and the list set above.
    Build();
}

// The index is taken unchecked: one outside the list shows as "Unknown", and DecideRow applies
// nothing for it.
void UiHQ_OptionWindowMode::SetChoices(bool fullScreen, bool letterBox, int32_t modeIndex) {
    m_fullScreen = fullScreen ? 1 : 0;
    m_letterBox = letterBox ? 1 : 0;
    m_modeIndex = modeIndex;
    RefreshTexts(false);
}

void UiHQ_OptionWindowMode::StepRow(int32_t row, bool right) {
    switch (row) {
        case kFullScreen:
        case kLetterBox: {
            uint8_t& choice = row == kFullScreen ? m_fullScreen : m_letterBox;
            // The direction names the state instead of toggling it: right is on, left is off.
            // Right on a row that is already on changes nothing and stays silent.
            const uint8_t wanted = right ? 1 : 0;
            if (wanted != choice) ui::PlayMenuSe(ui::kCursorMoveSe);
            choice = wanted;
            break;
        }
        case kResolution: {
            const auto last = static_cast<int32_t>(m_modes.size()) - 1;
            int32_t next = right ? m_modeIndex + 1 : m_modeIndex - 1;
            // With five sizes last is 4: right from 4 gives 5 and is cut back to 4, without a
            // sound. From -1 both directions end at 0, left by way of -2. An empty list has last
            // -1 and would also end at 0, which the restore below undoes.
            if (next > last) next = last;
            if (next < 0) next = 0;
            // An empty list, or a running size not in it that a step would
            // not bring into it, stays where it is.
            if (last < 0) next = m_modeIndex;
            if (next != m_modeIndex) ui::PlayMenuSe(ui::kCursorMoveSe);
            m_modeIndex = next;
            break;
        }
        default: break;
    }
    RefreshTexts(false);
}

void UiHQ_OptionWindowMode::DecideRow(int32_t row) {
    if (row != kApply) return;
    // The sound answers the press itself, even when nothing differs and no confirmation opens.
    ui::PlayMenuSe(kDecideSe);
    xgs::DisplayModeHost& screen = xgs::GetDisplayModeHost();
    // Compares with what the host reports now, not with the values read at construction, so
    // stepping a row away and back again counts as no change.
    const bool differs = (m_fullScreen != 0) != screen.FullScreen() || (m_letterBox != 0) != screen.LetterBox() ||
                         m_modeIndex != screen.ModeIndex();
    if (!differs) return;
    if (!InList(m_modes, m_modeIndex)) {
        // No size to ask the window for.
        tpk::DebugPrint("UiHQ_OptionWindowMode : display mode %d is not in the list; nothing applied\n", m_modeIndex);
        return;
    }
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiHQ_ChangingWindowMode::InitParam record;
    // A weak handle leaves the confirmation able to outlive this screen: it locks the handle
    // before each use and skips the write-back when the lock fails.
    record.opener = GetWeakSelf();
    m_confirmation = system->Create<UiHQ_ChangingWindowMode>(record);
}

void UiHQ_OptionWindowMode::RefreshTexts(bool all) {
    if (all) {
        // Indexed by Row, so the order must follow the enum. Labels are filled only with `all`,
        // which Build passes once; RefreshesAllTexts keeps the later updates to the values.
        static constexpr const char16_t* kLabels[kRows] = {u"OptionSystem_FullScreen", u"OptionSystem_LetterBox",
                                                           u"OptionSystem_Resolution", u"RoomSetting_Apply"};
        for (int32_t row = 0; row < kRows; ++row) RowAt(row).first = ui::DialogText(kLabels[row]);
    }
    RowAt(kFullScreen).second = OnOffText(m_fullScreen != 0);
    RowAt(kFullScreen).value = OnOffArrows(m_fullScreen != 0);
    RowAt(kLetterBox).second = OnOffText(m_letterBox != 0);
    RowAt(kLetterBox).value = OnOffArrows(m_letterBox != 0);
    RowAt(kResolution).second = DisplayModeText(m_modes, m_modeIndex);
    const auto count = static_cast<int32_t>(m_modes.size());
    // An arrow shows where a step has somewhere to go: of five sizes, index 0 shows only right, 4
    // only left and 2 both. A single size at index 0 shows neither.
    RowAt(kResolution).value = (m_modeIndex != 0 ? kArrowLeft : 0) | (m_modeIndex < count - 1 ? kArrowRight : 0);
}

// ---- UiHQ_ChangingWindowMode ----

UiHQ_ChangingWindowMode::UiHQ_ChangingWindowMode(InitParamBase& param)
    : UiFrame_Model(param, u"app:/Menu/Window01.tpo", 10.0f) {
    // A record of another type leaves the opener empty, and the constructor then ends without a
    // switch.
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) m_param.opener = own->opener;
    hq::PlaceFrame(*this, -500, -150, 1000, 200, 0.0f, 0.0f, 0.0f);
    m_header = hq::OpenHeader(ui::DialogText(u"OptionSystem_DisplaySetting"), 344.0f, 64.0f, 24.0f, -230.0f);
    m_footer = hq::OpenFooter(ui::DialogText(OptionControlHelpKey()), 690.0f, 0.7f, 740.0f, 30.0f);

    ui::InitializeDialogCursor(m_cursor, *this, &OnDecided, this);
    const std::u16string yes = ui::DialogText(u"Sys_Yes");
    const std::u16string no = ui::DialogText(u"Sys_No");
    const float yesWidth = ui::DialogLabelWidth(yes);
    const int32_t y = 200 - 48;
    // The last argument is the value OnDecided reads: 0 for Yes, 1 for No. 500 is half the frame's
    // width, around which the pair is placed.
    ui::AddDialogButton(m_cursor, ui::FirstOfPairX(500, yesWidth), y, yesWidth, yes, 0);
    ui::AddDialogButton(m_cursor, ui::SecondOfPairX(500), y, ui::DialogLabelWidth(no), no, 1);
    // Starting on No means that a decide pressed without moving the cursor restores the old mode.
    m_cursor.SetSelection(0, 1);

    // Read before RequestWindowChange below: afterwards the host could already report the new
    // mode, and there would be nothing to go back to.
    xgs::DisplayModeHost& screen = xgs::GetDisplayModeHost();
    m_previousFullScreen = screen.FullScreen() ? 1 : 0;
    m_previousLetterBox = screen.LetterBox() ? 1 : 0;
    m_previousIndex = screen.ModeIndex();
    const std::vector<xgs::DisplayModeEntry> modes = screen.Modes();
    // The size to go back to: the listed one, else the running window's.
    if (InList(modes, m_previousIndex)) {
        m_previousWidth = modes[static_cast<size_t>(m_previousIndex)].width;
        m_previousHeight = modes[static_cast<size_t>(m_previousIndex)].height;
    } else {
        m_previousWidth = screen.Width();
        m_previousHeight = screen.Height();
    }

    m_title = ui::DialogText(u"Sys_ConfirmChangeScreenMode");
    m_message = ui::DialogText(u"Sys_ConfirmChangeScreenModeText");
    m_countdown = kSeconds;
    m_confirmed = 0;
    EnableInput(-1);
    SetCovers(true);

    auto opener = xgs::ui::LockAs<UiHQ_OptionWindowMode>(m_param.opener);
    if (!opener) {
        // Nothing to apply and nobody to answer.
        m_finished = true;
        RequestClose();
        return;
    }
    const int32_t index = opener->GetModeIndexChoice();
    // Kept for Update, which compares it with the previous state to choose how long input is
    // ignored.
    m_requestedFullScreen = opener->GetFullScreenChoice() ? 1 : 0;
    // Checked against the list fetched here, since this is the one indexed below, not the opener's
    // copy.
    if (!InList(modes, index)) {
        // Marked finished before closing, so a later OnCloseRequest still releases the menu bars
        // but requests no switch and writes nothing back.
        m_finished = true;
        RequestClose();
        return;
    }
    const xgs::DisplayModeEntry& wanted = modes[static_cast<size_t>(index)];
    tpk::DebugPrint("UiHQ_ChangingWindowMode : %ux%u %s%s\n", wanted.width, wanted.height,
                    m_requestedFullScreen ? "full screen" : "window", opener->GetLetterBoxChoice() ? ", letterbox" : "");
    screen.RequestWindowChange(wanted.width, wanted.height, m_requestedFullScreen != 0, opener->GetLetterBoxChoice());
}

UiHQ_ChangingWindowMode::~UiHQ_ChangingWindowMode() = default;

void UiHQ_ChangingWindowMode::Update(const UpdateParam& param) {
    UpdateTransition(param);
    m_countdown -= param.elapsed;
    // The countdown starts at 15. When full screen changes it must first fall to 14, about one
    // second; otherwise the guard equals the start value and input is read from the first update.
    const float guard = m_requestedFullScreen != m_previousFullScreen ? kFullScreenGuard : kSeconds;
    if (m_countdown > guard) {
        m_fresh = false;
        return;
    }
    // Time running out leaves m_confirmed at 0, so OnCloseRequest restores the mode. Further
    // updates at or below zero repeat the calls, but m_finished stops a second restore.
    if (m_countdown <= 0.0f) {
        OnCloseRequest();
        RequestClose();
    } else if (param.activeInput && !m_cursor.IsDeciding() && !m_finished) {
        const uint32_t pressed = ui::ReadDialogPad(*param.activeInput, GetInputGroup(), m_cursor);
        // A cancel of the update that opened the question is the opener's.
        const bool cancel = (pressed & xgs::kUiCancel) && !m_fresh;
        if (cancel) ui::PlayMenuSe(UiHQ_SystemOptionList::kCancelSe);
        // If cancel comes in the same update, the close below sets m_finished, and a decision
        // reported after that is dropped by OnDecided.
        if (pressed & xgs::kUiDecide) m_cursor.Decide();
        if (cancel) {
            OnCloseRequest();
            RequestClose();
        }
    }
    m_cursor.Update(param.elapsed);
    m_fresh = false;
}

void UiHQ_ChangingWindowMode::OnDecided(ui::CursorBase::Item* item, void* context) {
    auto* self = static_cast<UiHQ_ChangingWindowMode*>(context);
    if (!self || !item || self->m_finished) return;
    // Must be set before OnCloseRequest, which reads it to choose between keeping and restoring.
    if (item->value == 0) self->m_confirmed = 1;
    self->OnCloseRequest();
    self->RequestClose();
}

void UiHQ_ChangingWindowMode::OnCloseRequest() {
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
    // Tested after the bars are released, so the constructor's early endings give them up too,
    // while the mode is settled only once.
    if (m_finished) return;
    m_finished = true;
    xgs::DisplayModeHost& screen = xgs::GetDisplayModeHost();
    auto opener = xgs::ui::LockAs<UiHQ_OptionWindowMode>(m_param.opener);
    if (m_confirmed) {
        tpk::DebugPrint("UiHQ_ChangingWindowMode : kept\n");
        // Reads the host again instead of trusting the request, so the choices show what the
        // window really runs with.
        if (opener) opener->SetChoices(screen.FullScreen(), screen.LetterBox(), screen.ModeIndex());
        return;
    }
    tpk::DebugPrint("UiHQ_ChangingWindowMode : back to %ux%u %s\n", m_previousWidth, m_previousHeight,
                    m_previousFullScreen ? "full screen" : "window");
    screen.RequestWindowChange(m_previousWidth, m_previousHeight, m_previousFullScreen != 0, m_previousLetterBox != 0);
    // Writes the remembered values, not the host's, so the choices are right whether or not the
    // requested change has taken effect yet.
    if (opener) opener->SetChoices(m_previousFullScreen != 0, m_previousLetterBox != 0, m_previousIndex);
}

void UiHQ_ChangingWindowMode::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    // Without a font only the labels are skipped; EndFrameDraw must still close the frame that was
    // begun.
    if (xgl::Font* font = ui::BeginCursorLabels(context, this, 3.0f, 3.0f)) {
        ui::CursorLabel how;
        how.scaleX = how.scaleY = 0.7f;
        how.centre = true;
        const float centre = static_cast<float>(GetRect()->width) / 2.0f;
        ui::DrawCursorLabel(*font, context, m_title, how, centre, 20.0f);
        ui::DrawCursorLabel(*font, context, GetMessageText(), how, centre, 64.0f);
        ui::EndCursorLabels(*font, context);
    }
    EndFrameDraw(context);
}
