/*
 * Answers a game invitation in two steps. UiInvitation takes the invitation over, tells the player
 * how that went and, once its dialog closes, runs the accept handler if it succeeded.
 * UiInvitationJoin reads the taken record from the FlowOnlineLink both share, checks it, starts
 * the lobby join and polls it under a wait dialog. Each of its outcomes goes through End, which
 * closes the screens with one result.
 */
#include "ui/screens/UiInvitation.h"

#include <cstring>
#include <new>

#include "base/text/DebugPrint.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/store/StoreInvitation.h"
#include "framework/ui/UiScreenFactories.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

namespace {

class InvitationJoinFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return u"ui_invite_join"; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        // The nothrow form gives a null pointer when memory runs out instead of an exception.
        return new (std::nothrow) UiInvitationJoin(param);
    }
};

// Low byte first: 0x2C, 0x01 reads as 300. Nothing checks the length here, so the caller must have
// tested the record's size.
int16_t InvitationInt16(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

uint64_t InvitationLobbyId(const std::vector<uint8_t>& bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

// ---- UiInvitation -------------------------------------------------------------------

UiInvitation::UiInvitation(InitParamBase& param) : UiFrame_Transparent(param) {
    const InitParam& record = ui::DialogRecordOf<InitParam>(param, "UiInvitation");
    m_accept = record.accept;
    SetKind(kKindOverlay, kSpaceScreen);
    // Runs before the record is looked at, and an empty `take` counts as not taken over.
    m_takenOver = record.take && record.take();
    // The size alone tells a lobby invitation from any other kind, and with it which pair of
    // messages is used.
    m_lobby = GetFlowOnlineLink().TakenInvitation().size() == InvitationRecord::kSize;

    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiCommonDialog_Message::InitParam dialog;
    dialog.kind = kKindOverlay;
    dialog.maxWidth = kMaxWidth;
    dialog.inputGroup = -1;
    if (m_takenOver) {
        dialog.message = ui::DialogText(m_lobby ? u"Sys_InviteAccepted" : u"Sys_JoinGameAccepted");
        // Only the success message decides itself after a time; the failure message sets no such
        // limit.
        dialog.autoDecideSeconds = kAutoDecideSeconds;
    } else {
        dialog.message = ui::DialogText(m_lobby ? u"Sys_InviteFailed" : u"Sys_JoinGameFailed");
    }
    // Captures a weak handle, not `this`, so a dialog that outlives this screen finds nothing to
    // call.
    dialog.callback = [self = GetWeakSelf()](const ui::Base::CommonCallbackResult&, void*) {
        auto screen = xgs::ui::LockAs<UiInvitation>(self);
        if (screen.object) screen.object->OnDialogClosed();
    };
    m_dialog = system->Create<UiCommonDialog_Message>(dialog);
}

UiInvitation::~UiInvitation() { m_dialog.Reset(); }

void UiInvitation::OnDialogClosed() {
    OnCloseRequest();
    RequestClose();
    // Last, after this screen has given up its dialog and asked to close, and only for an
    // invitation that was taken over.
    if (m_takenOver && m_accept) m_accept();
}

void UiInvitation::OnCloseRequest() { ui::CloseAndRelease(m_dialog); }

// ---- UiInvitationJoin ---------------------------------------------------------------

UiInvitationJoin::UiInvitationJoin(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindScreen, kSpaceScreen);
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        UiCommonDialog_ProcessWait::InitParam wait;
        wait.message = ui::DialogText(kWaitKey);
        m_wait = system->Create<UiCommonDialog_ProcessWait>(wait);
    }
    FlowOnlineLink& link = GetFlowOnlineLink();
    const std::vector<uint8_t> record = link.TakenInvitation();
    const bool lobby = record.size() == InvitationRecord::kSize;
    // The exact size is tested before the reads at fixed offsets, which are unchecked.
    if (lobby) {
        m_lobbyId = InvitationLobbyId(record);
        m_chat = InvitationInt16(record, 8) != 0;
        m_gameMode = static_cast<uint16_t>(InvitationInt16(record, 10));
        m_ugc = InvitationInt16(record, 16) != 0;
    }
    // The order decides which result is reported: a missing lobby or session first, then chat,
    // then UGC. The join starts only in the last condition, so a refused invitation never begins
    // one.
    if (!lobby || !link.HasLobbySession()) {
        tpk::DebugPrint("UiInvitationJoin( %s : result 1 )\n", lobby ? "no lobby session" : "no lobby invitation");
        End(kFailed);
    } else if (m_chat && !link.IsChatEnabled()) {
        End(kChatRefused);
    } else if (m_ugc && !link.IsUgcEnabled()) {
        End(kUgcRefused);
    } else if (!link.StartInviteJoin(m_lobbyId)) {
        tpk::DebugPrint("UiInvitationJoin( the join of lobby %llu could not start : result 1 )\n",
                        static_cast<unsigned long long>(m_lobbyId));
        End(kFailed);
    }
}

UiInvitationJoin::~UiInvitationJoin() { m_wait.Reset(); }

void UiInvitationJoin::Update(const UpdateParam&) {
    // End has stored a result, perhaps already in the constructor; polling on could end the
    // screens a second time.
    if (m_result >= 0) return;
    FlowOnlineLink& link = GetFlowOnlineLink();
    switch (link.PollInviteJoin()) {
    case FlowOnlineLink::kInviteRunning:
        return;
    case FlowOnlineLink::kInviteJoined:
        End(kJoined);
        return;
    case FlowOnlineLink::kInviteRefused:
        // A peer's lobby could keep asking: the tries are bounded.
        if (m_retries < kMaxRetries && link.TakeInviteRetryMark()) {
            ++m_retries;
            // Back to running: the next update polls the new attempt. With the first start, at
            // most kMaxRetries + 1 joins are begun.
            if (link.StartInviteJoin(m_lobbyId)) return;
            End(kFailed);
            return;
        }
        End(kRefused);
        return;
    // An unexpected state counts as failure, so the wait dialog cannot stay up for good.
    default:
        End(kFailed);
        return;
    }
}

void UiInvitationJoin::End(int32_t result) {
    // Stored before anything closes, so Update is already inert if it runs again.
    m_result = result;
    // Made but not yet in the system's lists, the group's close would miss
    // this screen: it closes itself too.
    OnCloseRequest();
    RequestClose();
    ui::CloseScreensWithResult(result);
}

void UiInvitationJoin::OnCloseRequest() { ui::CloseAndRelease(m_wait); }

namespace ui {
bool ProvideInvitationJoinFactory() {
    return xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<InvitationJoinFactory>());
}
}  // namespace ui
