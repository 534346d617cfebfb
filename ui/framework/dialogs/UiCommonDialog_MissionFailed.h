#pragma once
// The dialogs a lost mission opens while its script waits for them to go.
//
// UiCommonDialog_MissionFailed (the host's, and every player's offline): a
// small framed window ("app:/Menu/Window01.tpo", 600 x 180 around its centre,
// 150 pixels below the middle at z -800) with the buttons "Pause_Retry" and
// "Pause_Exit" of the text tables (model cursor "app:/Menu/Button01.tpo" at
// model scale 30), no title and no message. It unfolds in 0.1 s. While it
// opens or is open and receives input, Left and Right of the repeat word of
// all pads together move between the buttons (stopping at the ends) and
// decide presses the selected one and answers at once: 1 Retry, 2 Exit. The
// answer goes into the shared result record, then to the callback, and when
// this peer hosts the online session it is sent to the peers as the
// mission's retry or exit request; then the window folds away. A session
// state other than 0 closes it unanswered.
//
// UiCommonDialog_MissionFailed_Client (a guest's online): draws nothing of
// its own; it shows the wait notice "GameOver_HostWait" 75 pixels below the
// middle while the host decides, asks "Pause_ConfirmExitLobby" (Yes / No, No
// first) when Start is pressed, and on Yes asks the online layer to leave the
// mission and closes. It never writes the result record. A session state
// other than 0 closes it together with its notice and an open question.
//
// Threads: made, updated and answered on the main thread (the callback runs
// inside Update); the window drawn on the render thread. Owned by the UI
// system core; openers keep the weak handle. Units: frame pixels, seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

// What the player chose: decided once answered; answer 1 Retry, 2 Exit.
struct MissionFailedResult {
    uint8_t decided = 0;
    int32_t answer = 0;
};

class UiCommonDialog_MissionFailed_Base {
public:
    enum Answer : int32_t { kAnswerRetry = 1, kAnswerExit = 2 };

    // Where the answer goes: the shared record (may be empty) and the
    // callback with its context (may be empty). The record is shared so that
    // an opener that goes away while the dialog is open frees nothing the
    // dialog writes.
    struct ResultParam {
        std::shared_ptr<MissionFailedResult> result;
        std::function<void(const MissionFailedResult* result, void* context)> callback;
        void* context = nullptr;
    };

    explicit UiCommonDialog_MissionFailed_Base(const ResultParam& param) : m_resultParam(param) {}

    // The record, then the callback, then, when this peer hosts the game
    // session (or else the room session), the request that goes with the
    // answer to every peer: 1 retry, 2 exit. Offline and as a guest nothing
    // is sent.
    void Report(const MissionFailedResult& result);

protected:
    ~UiCommonDialog_MissionFailed_Base() = default;
    const ResultParam& GetResultParam() const { return m_resultParam; }

private:
    ResultParam m_resultParam;
};

class UiCommonDialog_MissionFailed final : public UiFrame_Model, public UiCommonDialog_MissionFailed_Base {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr const char16_t* kButtonFile = u"app:/Menu/Button01.tpo";
    static constexpr float kButtonModelScale = 30.0f;
    static constexpr int32_t kMaxLabelWidth = 200;
    // The window around its centre, and where that centre sits.
    static constexpr int32_t kRect[4] = {-300, -90, 600, 180};
    static constexpr float kPlaceY = 150.0f;
    // The buttons (x, y, width, height in the window) and their values.
    static constexpr int32_t kRetryButton[4] = {50, 58, 200, 64};
    static constexpr int32_t kExitButton[4] = {350, 58, 200, 64};
    enum ButtonValue : uint64_t { kRetryValue = 0, kExitValue = 1 };

    struct InitParam : InitParamBase, ResultParam {};

    explicit UiCommonDialog_MissionFailed(InitParamBase& param);
    ~UiCommonDialog_MissionFailed() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const std::u16string& GetRetryLabel() const { return m_retryLabel; }
    const std::u16string& GetExitLabel() const { return m_exitLabel; }
    bool IsAnswered() const { return m_answered; }

private:
    UiTransition_Scale m_transition;
    UiCursor_Model m_cursor;
    std::u16string m_retryLabel;
    std::u16string m_exitLabel;
    bool m_answered = false;
};

class UiCommonDialog_MissionFailed_Client final : public UiFrame_Transparent,
                                                 public UiCommonDialog_MissionFailed_Base {
public:
    static constexpr float kNoticeY = 75.0f;
    static constexpr uint32_t kQuestionWidth = 1200;

    struct InitParam : InitParamBase, ResultParam {};

    explicit UiCommonDialog_MissionFailed_Client(InitParamBase& param);
    ~UiCommonDialog_MissionFailed_Client() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    // Closes the wait notice and an open question with it.
    void OnCloseRequest() override;

    const xgs::ui::ObjectWeak& GetNotice() const { return m_notice; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }

private:
    // The question's answer; context is the dialog's own weak handle, so an
    // answer that comes after the dialog went reaches nothing.
    static void OnExitConfirmed(const xgs::ui::ObjectWeak& self, int32_t answer);

    xgs::ui::ObjectWeak m_notice;
    xgs::ui::ObjectWeak m_question;
};
