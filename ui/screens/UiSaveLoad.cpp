/*
 * Load and save screens hand their requests to the save link when built, then poll them from
 * Update. A load works off its failures one at a time; a save queues its failed mask again on a
 * retry. In both, m_failing goes up before a failure is handled and comes down through
 * DropFailure; while it is up the screen neither takes another failure nor closes. Callbacks hold
 * the screen weakly, so one that arrives after the close does nothing.
 */
#include "ui/screens/UiSaveLoad.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataRecords.h"
#include "flow/save/SaveDataStorage.h"
#include "flow/store/StoreSystemService.h"
#include "graphics/model/ModelInstance.h"
#include "animation_physics/animation/AnimationModel.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/screens/ScreenMessage.h"
#include "ui/screens/UiSaveDataDialog.h"

namespace {

constexpr int32_t kSystemBit = 0x1;
constexpr int32_t kModeFileBits = 0x40 | 0x80;
constexpr int32_t kCurrentTrophyBit = 0x100;
// Four slots in two groups: 0x4 << slot gives 0x4 to 0x20, together 0x3C, and 0x200 << slot gives
// 0x200 to 0x1000, together 0x1E00.
constexpr int32_t kSummaryBits = 0x3C | 0x1E00;
constexpr float kIconFieldOfView = 0.96f;

// The player, or a close signal, has confirmed the quit: the screens ask
// nothing more and try nothing again, so that the way out waits only for
// what is being written.
bool Quitting() {
    steam_SystemService* service = steam_SystemService::GetInstance();
    return service && service->IsQuitConfirmed();
}

// A question still open is answered as its cancel.
void CancelQuestion(const xgs::ui::ObjectWeak& question) {
    auto message = xgs::ui::LockAs<UiCommonDialog_Message>(question);
    if (!message || message->IsAnswered()) return;
    tpk::DebugPrint("UiSaveLoad( the program is closing : the open question is answered as cancelled )\n");
    message->Cancel();
}

// The folder below which the save folders lie, as the messages name it.
std::u16string SaveFolderText() {
    const std::string folder = GetUserSaveFolder();
    std::u16string out;
    for (unsigned char c : folder) out.push_back(c);
    return out;
}

}  // namespace

// ---- UiSaveLoad_Base ----

UiSaveLoad_Base::UiSaveLoad_Base(InitParamBase& param) : Base(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    const auto* record = dynamic_cast<InitParam*>(&param);
    // A shown screen takes every player's input, so the screens below it
    // wait; a hidden one takes none.
    if (record && record->shown) {
        EnableInput(-1);
    } else {
        DisableInput();
    }
}

void UiSaveLoad_Base::CreateIcon(int32_t kind) { m_icon = ui::CreateSaveLoadIcon(kind); }

void UiSaveLoad_Base::ShowIcon(bool show) {
    if (auto icon = xgs::ui::LockAs<UiSaveLoad_Icon>(m_icon)) icon->SetShow(show);
}

void UiSaveLoad_Base::Finish() {
    ui::CloseAndRelease(m_icon);
    OnCloseRequest();
    RequestClose();
}

// ---- UiLoad_Main ----

UiLoad_Main::UiLoad_Main(InitParamBase& param) : UiSaveLoad_Base(param) {
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_record = *record;
    if (m_record.ok) m_record.ok->ok = true;
    CreateIcon(2);
    for (SaveRequestStep step : SaveRequestsOfMask(false, m_record.loadMask)) {
        Job job;
        job.step = step;
        job.bit = SaveRequestMaskBit(step);
        job.request = GetFlowSaveLink().Request(step.kind, step.slot, nullptr);
        if (!job.request) {
            // Not queued: handled as a read that failed.
            tpk::DebugPrint("UiLoad_Main( %s was not queued )\n", SaveRequestName(step.kind));
            // -1 is none of the codes Handle treats as missing or broken, so the ok flag is
            // cleared. With no request to poll, the job goes straight to m_failed and skips
            // Finish.
            job.code = -1;
            m_failed.push_back(std::move(job));
            continue;
        }
        m_pending.push_back(std::move(job));
    }
}

// Sets job.code, which Update tests right after to pick out failures. With a holder, a summary
// gets an entry even when its read failed, with no bytes and file time 0.
void UiLoad_Main::Finish(Job& job) {
    job.code = job.request->Result();
    if ((job.bit & kSummaryBits) && m_record.holder && job.step.slot >= 0 && job.step.slot < 4) {
        auto entry = std::make_shared<xgs::ui::SaveSlotResult>();
        const std::vector<uint8_t>* bytes = job.request->Bytes();
        if (bytes && job.code >= 0) entry->bytes = *bytes;
        entry->code = job.code;
        entry->fileTime = job.code >= 0 ? job.request->FileTime() : 0;
        // Options fill entries 0 to 3 and counters 4 to 7: slot 2 has bit 0x10 for its options and
        // lands at 2, and bit 0x800 for its counters and lands at 2 + 4 = 6.
        const size_t index = static_cast<size_t>(job.step.slot + (job.bit >= 0x200 ? 4 : 0));
        m_record.holder->entries[index] = std::move(entry);
    } else if (job.code >= 0) {
        job.request->Apply(nullptr);
    }
}

// Passes its gates in order: reads still running, the SYSTEM deletion, a failure in hand or the
// fresh system save, then the list of failures. Past all of them the screen closes.
void UiLoad_Main::Update(const UpdateParam&) {
    const bool quitting = Quitting();
    if (quitting) CancelQuestion(m_question);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!it->request->IsDone()) {
            ++it;
            continue;
        }
        Finish(*it);
        if (it->code < 0) m_failed.push_back(std::move(*it));
        it = m_pending.erase(it);
    }
    if (!m_pending.empty()) return;
    ShowIcon(false);
    // Tested ahead of m_failing, which stays up for the whole recovery; behind that test the
    // finished deletion would not be noticed and the screen would wait for ever.
    if (m_systemDelete) {
        if (!m_systemDelete->IsDone()) return;
        const int32_t code = m_systemDelete->Result();
        m_systemDelete.reset();
        if (code >= 0) {
            FreshSystemSave();
        } else {
            tpk::DebugPrint("UiLoad_Main( the SYSTEM folder was not emptied : %d; no fresh system save )\n", code);
            DropFailure();
        }
        return;
    }
    if (m_failing || m_systemSave.Lock()) return;
    if (quitting && !m_failed.empty()) {
        tpk::DebugPrint("UiLoad_Main( the program is closing : %zu failed loads are left as they are )\n",
                        m_failed.size());
        // The two missing codes leave the ok flag alone, even on the way out.
        for (const Job& job : m_failed)
            if (job.code != FlowSaveRequest::kNoFolder && job.code != FlowSaveRequest::kNoFile) ClearOk();
        m_failed.clear();
    }
    if (m_failed.empty()) {
        // Qualified because Finish(Job&) hides the base's version in this class.
        UiSaveLoad_Base::Finish();
        return;
    }
    // Has to come before Handle: a handler can run inside the call and lower the flag again, and
    // raising it afterwards would leave the screen waiting on nothing.
    m_failing = true;
    m_failedMask = m_failed.front().bit;
    Handle(m_failed.front());
}

void UiLoad_Main::ClearOk() {
    if (m_record.ok) m_record.ok->ok = false;
}

// The job is the front of m_failed, which DropFailure erases, so nothing here may read it after a
// drop; each path therefore drops or opens its dialog last.
void UiLoad_Main::Handle(const Job& job) {
    const int32_t code = job.code;
    const bool noFolder = code == FlowSaveRequest::kNoFolder;
    const bool noFile = code == FlowSaveRequest::kNoFile;
    const bool broken = code == kSaveBroken;
    if (job.bit & kSystemBit) {
        if (noFolder && GetFlowSaveLink().HasSaveTree()) {
            m_missingSystemFolder = kMissingSystemFolder;
            ReportLoadError();
        } else if (noFolder || noFile) {
            // A first start has no save folder yet: nothing failed.
            FreshSystemSave();
        } else if (broken) {
            SaveDataDialog(job, true);
        } else {
            ClearOk();
            ReportLoadError();
        }
        return;
    }
    if (job.bit & (kModeFileBits | kCurrentTrophyBit)) {
        // A mode or counter file that does not exist yet is no failure, so the ok flag stays set.
        if (noFolder || noFile) return DropFailure();
        ClearOk();
        if (broken) return SaveDataDialog(job, false);
        if (job.bit & kModeFileBits) return ReportLoadError();
        return DropFailure();
    }
    // Slot summaries and the current slot's options.
    if (!noFolder && !noFile && !broken) ClearOk();
    DropFailure();
}

// Ends the handling of the front failure, so that the next Update can take the one behind it. A
// callback chain that misses this call keeps the screen open.
void UiLoad_Main::DropFailure() {
    if (!m_failed.empty()) m_failed.erase(m_failed.begin());
    m_failing = false;
}

void UiLoad_Main::ReportLoadError() {
    // If both mode files fail with -1, both clear the ok flag, but the second is dropped here
    // without a message.
    if (m_errorReported) return DropFailure();
    m_errorReported = true;
    const std::u16string text =
        m_missingSystemFolder == kMissingSystemFolder
            ? ui::ReplaceFirstLs(ui::DialogText(u"Contents_NotExistSaveDirectoryLoadFailed"), SaveFolderText())
            : ui::DialogText(u"LoadSave_LoadNg");
    const xgs::ui::ObjectWeak self = GetWeakSelf();
    m_question = ui::OpenScreenMessage(text, 0, [self](int32_t) {
        if (auto screen = xgs::ui::LockAs<UiLoad_Main>(self)) screen->DropFailure();
    });
    if (!m_question.Lock()) DropFailure();
}

// Drops the failure right away, yet Update still waits, because it holds until m_systemSave
// expires. No ok flag is passed, so the outcome of that save does not reach this load's flag.
void UiLoad_Main::FreshSystemSave() {
    UiSave_Main::InitParam param;
    param.shown = 1;
    param.saveMask = kSystemBit;
    m_systemSave = ui::CreateSaveScreen(param);
    DropFailure();
    ShowIcon(false);
}

// Without recovery the handler just drops the failure. With it the steps chain through callbacks:
// dialog, notice, deletion request; Update then takes the deletion's result and starts the fresh
// save or drops the failure.
void UiLoad_Main::SaveDataDialog(const Job& job, bool recovery) {
    ui::SaveDataDialogRequest request;
    request.kind = 2;
    request.folder = SaveRequestName(job.step.kind);
    const xgs::ui::ObjectWeak self = GetWeakSelf();
    if (!recovery) {
        request.handler = [self] {
            if (auto screen = xgs::ui::LockAs<UiLoad_Main>(self)) screen->DropFailure();
        };
        ui::OpenSaveDataDialog(std::move(request));
        return;
    }
    // The system save cannot be read: the player is told, the "SYSTEM"
    // folder is emptied and a fresh system save written.
    request.handler = [self] {
        // Serves as the notice's answer and as the direct call when no notice opened, so the
        // answer value is ignored.
        const auto recover = [self](int32_t) {
            auto screen = xgs::ui::LockAs<UiLoad_Main>(self);
            if (!screen) return;
            if (Quitting()) {
                tpk::DebugPrint("UiLoad_Main( the program is closing : the SYSTEM folder is not remade )\n");
                screen->DropFailure();
                return;
            }
            screen->m_systemDelete = GetFlowSaveLink().Request(SaveRequestKind::kSystemDataDelete, -1, nullptr);
            if (!screen->m_systemDelete) {
                tpk::DebugPrint("UiLoad_Main( the SYSTEM folder's deletion was not queued )\n");
                screen->DropFailure();
            }
        };
        auto screen = xgs::ui::LockAs<UiLoad_Main>(self);
        if (!screen) return;
        screen->m_question = ui::OpenScreenMessage(ui::DialogText(u"Contents_SystemBrokenRemake"), 0, recover);
        if (!screen->m_question.Lock()) recover(1);
    };
    ui::OpenSaveDataDialog(std::move(request));
}

// ---- UiSave_Main ----

UiSave_Main::UiSave_Main(InitParamBase& param) : UiSaveLoad_Base(param) {
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_record = *record;
    if (m_record.ok) m_record.ok->ok = true;
    CreateIcon(1);
    QueueSaves(m_record.saveMask);
}

// Runs from the constructor and again for each retry. Where nothing is queued, the next Update
// finds m_pending empty and closes: a mask without files leaves the ok flag set, a refused save
// clears it.
void UiSave_Main::QueueSaves(int32_t mask) {
    m_noMoreRetries = false;
    // The files of the mask are written as one set: all of them or none.
    const std::vector<SaveRequestStep> saves = SaveRequestsOfMask(true, mask);
    if (saves.empty()) return;
    const void* data = m_record.record ? m_record.record->data() : nullptr;
    // Bit 0x2000 takes its bytes from the caller's record, so a missing or differently sized one
    // refuses the whole mask, other files included.
    if ((mask & 0x2000) && (!m_record.record || m_record.record->size() != sizeof(OptionsBlock))) {
        tpk::DebugPrint("UiSave_Main( no record of %zu bytes for the slot save : not queued )\n",
                        sizeof(OptionsBlock));
        if (m_record.ok) m_record.ok->ok = false;
        return;
    }
    Job job;
    job.mask = mask;
    job.request = GetFlowSaveLink().RequestSet(saves, m_record.slot, data);
    if (!job.request) {
        tpk::DebugPrint("UiSave_Main( the save of mask 0x%x was not queued )\n", static_cast<unsigned>(mask));
        if (m_record.ok) m_record.ok->ok = false;
        return;
    }
    m_pending.push_back(std::move(job));
}

void UiSave_Main::DropFailure() { m_failing = false; }

// Closes one frame after the last request has succeeded, since the empty list is tested before the
// poll. A failure opens one dialog and holds the polling until it is answered.
void UiSave_Main::Update(const UpdateParam&) {
    const bool quitting = Quitting();
    if (quitting) CancelQuestion(m_question);
    if (m_failing) return;
    if (m_pending.empty()) {
        Finish();
        return;
    }
    ShowIcon(true);
    std::unique_ptr<FlowSaveRequest> failed;
    int32_t failedMask = 0;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Takes out one failure per frame; a second one stays in m_pending until the first has
        // been dealt with.
        if (!it->request->IsDone() || (failed && it->request->Result() < 0)) {
            ++it;
            continue;
        }
        if (it->request->Result() < 0) {
            failedMask = it->mask;
            failed = std::move(it->request);
        }
        it = m_pending.erase(it);
    }
    if (!failed) return;
    const int32_t code = failed->Result();
    if (m_noMoreRetries) return;
    ShowIcon(false);
    if (quitting) {
        // Nobody is there to answer, and a retry would hold the way out.
        if (m_record.ok) m_record.ok->ok = false;
        tpk::DebugPrint(u"UiSave_Main( %ls : the save of mask 0x%x failed : %d; the program is closing : not tried "
                        u"again )\n",
                        m_record.textKey.c_str(), static_cast<unsigned>(failedMask), code);
        // m_failing is still down, so a later Update can close the screen once m_pending is empty.
        return;
    }
    m_failing = true;
    m_failedCode = code;
    m_failedMask = failedMask;
    const xgs::ui::ObjectWeak self = GetWeakSelf();
    // Three no-space failures in a row raise the counter from 0 to 3 and go through the dialog;
    // the fourth finds 3 < 3 false and is asked about. The reset there allows three more after a
    // No.
    if (code == FlowSaveRequest::kNoSpace && m_spaceRetries < kMaxSpaceRetries) {
        ++m_spaceRetries;
        ui::SaveDataDialogRequest request;
        request.kind = 1;
        request.handler = [self] {
            auto screen = xgs::ui::LockAs<UiSave_Main>(self);
            if (!screen) return;
            if (!Quitting()) screen->QueueSaves(screen->m_failedMask);
            screen->DropFailure();
        };
        ui::OpenSaveDataDialog(std::move(request));
        return;
    }
    m_spaceRetries = 0;
    if (m_record.ok) m_record.ok->ok = false;
    tpk::DebugPrint(u"UiSave_Main( %ls : the save of mask 0x%x failed : %d )\n", m_record.textKey.c_str(),
                    static_cast<unsigned>(failedMask), code);
    std::u16string text;
    if (code == FlowSaveRequest::kNoFolder) {
        text = ui::ReplaceFirstLs(ui::DialogText(u"Contents_NotExistSaveDirectorySaveFailed"), SaveFolderText());
        // Set before the question opens, because a No calls QueueSaves, which lowers it again;
        // after a Yes it stays up.
        m_noMoreRetries = true;
    } else {
        text = ui::DialogText(u"Contents_SaveFailed");
    }
    const auto answered = [self](int32_t answer) {
        auto screen = xgs::ui::LockAs<UiSave_Main>(self);
        if (!screen) return;
        if (answer != UiCommonDialog_Message::kAnswerYes) {
            if (Quitting()) {
                tpk::DebugPrint("UiSave_Main( the program is closing : the save of mask 0x%x is not tried again )\n",
                                static_cast<unsigned>(screen->m_failedMask));
            } else {
                screen->QueueSaves(screen->m_failedMask);
            }
        }
        screen->DropFailure();
    };
    m_question = ui::OpenScreenMessage(text, UiCommonDialog_Message::kYesNo, answered);
    // Without a message nobody would lower m_failing, so the callback is run directly.
    if (!m_question.Lock()) answered(1);
}

// ---- UiSaveLoad_Icon ----

const UiSaveLoad_Icon::Kind UiSaveLoad_Icon::kKinds[3] = {
    {u"app:/Menu/LoadingSmall.tpo", {15.0f, -7.5f, -20.0f}, 0.5f},
    {u"app:/Menu/SavingMini.tpo", {18.4f, 11.9f, -30.0f}, 0.0f},
    {u"app:/Menu/LoadingMini.tpo", {18.4f, 11.9f, -30.0f}, 0.0f},
};

UiSaveLoad_Icon::UiSaveLoad_Icon(InitParamBase& param) : Ui3DSpace(param) {
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_kind = record->kind;
    // kKinds has three rows, and Update and Draw index it unchecked, so the range is settled here.
    if (m_kind < 0 || m_kind > 2) {
        tpk::DebugPrint("UiSaveLoad_Icon( kind %d : kind 0 )\n", m_kind);
        m_kind = 0;
    }
    SetKind(kKindTips, kSpaceMenuScaledText);
    DisableInput();
    SetFieldOfView(kIconFieldOfView);
    // A failed open or load leaves the icon without a model, and Draw then returns early.
    if (m_file.Open(kKinds[m_kind].file, "UiSaveLoad_Icon") && m_model.Load(m_file.Document(), nullptr, 0))
        m_model.PlayTrack(0, 2);
}

// The tracks stand still during the delay. For kind 0 (0.5 s) and frames of 0.25 s, the first
// update returns at age 0.25 and the second, at 0.5, goes through and lets Draw start.
void UiSaveLoad_Icon::Update(const UpdateParam& param) {
    m_age += param.elapsed;
    if (m_age < kKinds[m_kind].delay) return;
    m_model.UpdateTracks(param.elapsed);
    m_updated = true;
}

void UiSaveLoad_Icon::Draw(xgl::gs::Context& context) {
    if (!m_show || !m_updated || !m_model.HasModel()) return;
    SetupDrawState(context);
    AnimationModel& model = *m_model.Model();
    tpm::ModelGpuData& nodes = model.Nodes();
    if (!nodes.nodes.empty()) {
        tpk::mt::Matrix root = tpk::mt::kIdentityMatrix;
        // Row 3 holds the translation: kind 1 gives 18.4, 11.9, -30.
        for (int k = 0; k < 3; ++k) root.m[3][k] = kKinds[m_kind].position[k];
        // The icon models keep every node at the root's place.
        for (auto& node : nodes.nodes) node.world = root;
        // Has to follow the loop, since it copies the world matrices just written.
        nodes.CopyWorldMatricesToPalette();
    }
    ui::DrawFrameModel(context, model);
}

// ---- creation ----

namespace ui {

// The screen reads param through dynamic_cast, so it has to be the screen's own InitParam. To a
// caller polling the handle, an empty result looks like a screen already closed.
xgs::ui::ObjectWeak CreateLoadScreen(UiLoad_Main::InitParam& param) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    return system ? system->Create<UiLoad_Main>(param) : xgs::ui::ObjectWeak();
}

xgs::ui::ObjectWeak CreateSaveScreen(UiSave_Main::InitParam& param) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    return system ? system->Create<UiSave_Main>(param) : xgs::ui::ObjectWeak();
}

xgs::ui::ObjectWeak CreateSaveLoadIcon(int32_t kind) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiSaveLoad_Icon::InitParam param;
    param.kind = kind;
    return system->Create<UiSaveLoad_Icon>(param);
}

}  // namespace ui
