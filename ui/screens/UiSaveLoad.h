#pragma once
// The load and save screens and their indicator. Both screens run the
// save-data requests of a file mask (FlowSaveLink: bit 0x1 the system save,
// 0x2 the current slot's options, 0x4 << slot a slot's options as slot
// summary, 0x40 and 0x80 the mode's two files, 0x100 the current slot's
// achievement counters, 0x200 << slot a slot's counters as summary, 0x2000
// (saves) the options of a given slot from a given record), show a small
// model in a corner while they run, poll the requests once a frame on the
// main thread and turn failures into messages, retries and recovery steps;
// then they close themselves and their indicator. The script and the slot
// list see the close through their expired handles.
//
// UiLoad_Main: loads copy what they read into the game data on the main
// thread once done (FlowSaveRequest::Apply); slot summaries go only into the
// slot holder (bytes, code and file time, whatever the code). Failures are
// handled one by one, by code and file:
//   system save: -3 the missing-folder message with the save folder's path
//     (on a first start, without any save folder, a fresh system save);
//     -4 a fresh system save (a save screen of mask 0x1, waited for); -5 the
//     save-data dialog, then a notice, the "SYSTEM" folder emptied and a
//     fresh system save; others clear the ok flag and report;
//   mode files: -3, -4 dropped; -5 ok cleared and the save-data dialog;
//     others ok cleared and reported;
//   current counters: -3, -4 dropped; -5 as the mode files; others ok
//     cleared, dropped;
//   slot summaries and the current options: -3, -4, -5 dropped; others ok
//     cleared, dropped.
// Only the first report of a screen shows a message ("LoadSave_LoadNg").
// UiSave_Main: the files of a mask are one request that writes all of them
// or none (FlowSaveLink::RequestSet); a failure of -8 (no space) goes
// through the save-data dialog and is queued again, at most
// kMaxSpaceRetries times in a row before it is asked about like any other
// failure (the stand-in dialog cannot wait for the player to make room);
// any other failure clears the ok flag and asks Yes (give the files up) or
// No (try again); -3 names the save folder and gives up every later failure
// of the screen without a word once answered Yes.
// The ok flag is set when a screen starts and cleared on the failures named.
// Once the quit is confirmed (steam_SystemService) neither screen asks or
// retries anything: an open question is answered as cancelled, a failed
// save is given up, failed loads are left, and each closes as soon as what
// it has in flight is done.
//
// Threads: main thread (Draw of the indicator on the render thread). Owned
// by the UI system core; the screens keep weak handles of their indicator,
// dialogs and the system save they start. Units: seconds, menu-space units.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/host/FlowSaveLink.h"
#include "framework/ui/ScreenService.h"
#include "ui/framework/Base.h"
#include "ui/framework/Ui3DSpace.h"
#include "ui/framework/UiCursorSlot.h"

class UiSaveLoad_Base : public ui::Base {
public:
    struct InitParam : InitParamBase {
        int32_t shown = 0;  // non-zero: the screen takes every player's input
    };
    explicit UiSaveLoad_Base(InitParamBase& param);
    void Draw(xgl::gs::Context& context) override { (void)context; }

protected:
    // The indicator of the kind, kept weakly.
    void CreateIcon(int32_t kind);
    void ShowIcon(bool show);
    // The indicator and this screen close.
    void Finish();

    xgs::ui::ObjectWeak m_icon;
};

class UiLoad_Main final : public UiSaveLoad_Base {
public:
    static constexpr uint8_t kMissingSystemFolder = 255;

    struct InitParam : UiSaveLoad_Base::InitParam {
        int32_t loadMask = 0;
        int32_t player = -1;
        std::shared_ptr<xgs::ui::SaveSlotBufferSet> holder;  // may be empty
        std::shared_ptr<xgs::ui::SaveLoadOkFlag> ok;         // may be empty
    };

    explicit UiLoad_Main(InitParamBase& param);
    void Update(const UpdateParam& param) override;

    size_t PendingCount() const { return m_pending.size(); }
    size_t FailedCount() const { return m_failed.size(); }
    bool IsHandlingFailure() const { return m_failing; }
    const xgs::ui::ObjectWeak& SystemSave() const { return m_systemSave; }

private:
    struct Job {
        SaveRequestStep step;
        int32_t bit = 0;
        std::unique_ptr<FlowSaveRequest> request;
        int32_t code = 0;
    };
    void Finish(Job& job);
    void Handle(const Job& job);
    void ReportLoadError();
    void FreshSystemSave();
    void SaveDataDialog(const Job& job, bool recovery);
    void DropFailure();
    void ClearOk();

    InitParam m_record;
    std::vector<Job> m_pending;
    std::vector<Job> m_failed;
    std::unique_ptr<FlowSaveRequest> m_systemDelete;
    xgs::ui::ObjectWeak m_systemSave;
    xgs::ui::ObjectWeak m_question;  // the message it asks or tells through
    bool m_failing = false;
    int32_t m_failedMask = 0;
    uint8_t m_missingSystemFolder = 0;
    bool m_errorReported = false;
};

class UiSave_Main final : public UiSaveLoad_Base {
public:
    static constexpr int32_t kMaxSpaceRetries = 3;

    struct InitParam : UiSaveLoad_Base::InitParam {
        int32_t saveMask = 0;
        std::shared_ptr<xgs::ui::SaveLoadOkFlag> ok;  // may be empty
        std::u16string textKey;                        // only traced when a save fails
        int32_t slot = -1;                             // bit 0x2000: the slot and its record
        std::shared_ptr<const std::vector<uint8_t>> record;
    };

    explicit UiSave_Main(InitParamBase& param);
    void Update(const UpdateParam& param) override;

    size_t PendingCount() const { return m_pending.size(); }
    bool IsHandlingFailure() const { return m_failing; }
    bool GivesUp() const { return m_noMoreRetries; }

private:
    struct Job {
        int32_t mask = 0;
        std::unique_ptr<FlowSaveRequest> request;
    };
    void QueueSaves(int32_t mask);
    void DropFailure();

    InitParam m_record;
    std::vector<Job> m_pending;
    xgs::ui::ObjectWeak m_question;  // the Yes or No of a failure
    bool m_failing = false;
    bool m_noMoreRetries = false;
    int32_t m_failedCode = 0;
    int32_t m_failedMask = 0;
    int32_t m_spaceRetries = 0;
};

// The small model in a corner while saving or loading, drawn through its
// own camera (identity view, field of view 0.96) once its delay has passed
// and while its show byte is set.
class UiSaveLoad_Icon final : public Ui3DSpace {
public:
    struct Kind {
        const char16_t* file;
        float position[3];
        float delay;  // seconds before it appears
    };
    static const Kind kKinds[3];

    struct InitParam : InitParamBase {
        int32_t kind = 0;  // 0 "LoadingSmall", 1 "SavingMini", 2 "LoadingMini"; others read 0
    };

    explicit UiSaveLoad_Icon(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetShow(bool show) { m_show = show ? 1 : 0; }
    bool IsShown() const { return m_show != 0; }
    // Updated once after its delay: it draws from then on while shown.
    bool IsUpdated() const { return m_updated; }
    bool HasModel() const { return m_model.HasModel(); }
    int32_t GetKind() const { return m_kind; }

private:
    UiCursor_File m_file;
    UiCursor_ModelSlot m_model;
    int32_t m_kind = 0;
    uint8_t m_show = 1;
    bool m_updated = false;
    float m_age = 0.0f;
};

namespace ui {
// The screens as the script service makes them; empty without a UI system.
xgs::ui::ObjectWeak CreateLoadScreen(UiLoad_Main::InitParam& param);
xgs::ui::ObjectWeak CreateSaveScreen(UiSave_Main::InitParam& param);
xgs::ui::ObjectWeak CreateSaveLoadIcon(int32_t kind);
}  // namespace ui
