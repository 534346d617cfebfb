#pragma once
// The exit question over everything else: "Sys_Exit_Confirmation" with Yes
// and No (No first); Yes shows the closing notice "Sys_Exit_Game" with OK
// 15 updates after the question has gone, and 15 updates after the notice
// has gone the answer (true: quit) goes to the opener's callback and the
// UiExit closes. No (or Cancel) at the question answers false 15 updates
// after it has gone. It draws nothing itself; the two message dialogs it
// opens one after the other (kind 6, at most 1200 wide, any pad) do.
//
// The store service opens it when the window asks to close; its callback is
// the service's AnswerExit. Closed from outside it closes its open dialog
// and answers nothing; a dialog's answer reaches it only through its weak
// handle, so an answer that comes after the UiExit went is dropped.
//
// Threads: main thread (the callback runs inside Update). Owned by the UI
// system core; the opener keeps the weak handle. Kind 6, layer 7, space mode 1.
#include <cstdint>
#include <functional>

#include "ui/framework/UiFrame.h"

class UiExit final : public UiFrame_Transparent {
public:
    static constexpr int32_t kGapUpdates = 15;
    static constexpr uint32_t kMaxWidth = 1200;
    enum Step : int32_t { kAsking = 0, kConfirmed = 1, kFinishing = 2 };

    struct InitParam : InitParamBase {
        // Called once with the player's answer (true: quit).
        std::function<void(bool quit)> answer;
    };

    explicit UiExit(InitParamBase& param);
    ~UiExit() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    void OnCloseRequest() override;

    int32_t GetStep() const { return m_step; }
    bool GetAnswer() const { return m_answer; }
    int32_t GetCountdown() const { return m_countdown; }
    const xgs::ui::ObjectWeak& GetDialog() const { return m_dialog; }

private:
    void OpenDialog();
    void OnAnswer(int32_t answer);

    std::function<void(bool quit)> m_report;
    xgs::ui::ObjectWeak m_dialog;
    int32_t m_step = kAsking;
    bool m_answer = false;
    bool m_reported = false;
    int32_t m_countdown = 0;
};
