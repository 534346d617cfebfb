#pragma once
// The soft keyboard: how a screen asks for one line of typed text (a
// nickname, a room's name or free text, a search text, a chat message).
// Two objects make it up:
// - UiCommon_Softkeyboard, a transparent full-screen frame the screen
//   creates with its request; it opens the window, waits for it to close and
//   hands the result, or a cancellation, to the request's callback once;
// - UiCommon_SoftkeyboardGUI, the window: the second sample window model
//   ("app:/Menu/Window02.tpo") with a title, a one-line text box fed by the
//   physical keyboard and the system's input method (its composition drawn
//   in the box, its candidates in the input method's own window) and an OK
//   button on the dialogs' button cursor ("app:/Menu/Button01.tpo"). Return
//   presses it (not within kGuardSeconds of a composition, and not a pad's
//   decide button): the press plays with "決定" and the window closes with
//   the text once it has ended. Escape cancels at once, the cancel input
//   (BackSpace among them) only once text and composition have been empty
//   for kGuardSeconds; both with "キャンセル".
//
// The result is a cancellation (cancelled 1, empty text) whenever the
// window goes without a confirmed answer, the request's frame is closed
// from outside included; a request without a callback reports to no one.
//
// Threads: made, updated and closed on the main thread; drawn on the render
// thread; the text box is edited on the window thread (TextInputField.h) and
// drawn from its display copy. Ownership as every UI object: the system core
// holds them; the frame keeps the window's weak handle and shares the answer
// slot with it. Units: frame pixels of the menu space (the window sits 800
// in front of the camera); guards in seconds of the window's clock
// (xgs::platform::Now).
#include <cstdint>
#include <memory>
#include <string>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/textinput/TextInputField.h"

class UiCommon_SoftkeyboardGUI : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window02.tpo";
    static constexpr int32_t kMinWidth = 400;
    static constexpr int32_t kHeight = 200;
    static constexpr float kGuardSeconds = 0.25f;
    static constexpr float kDepth = -800.0f;
    static constexpr int32_t kMinButtonWidth = 125;

    // What the window leaves for its opener: decided 1 with the text shown
    // when confirmed, 0 (and the initial text) when cancelled.
    struct Answer {
        uint8_t decided = 0;
        std::u16string text;
    };

    struct InitParam : InitParamBase {
        std::u16string title;
        std::u16string initialText;
        int32_t maxLength = 16;
        std::shared_ptr<Answer> answer;
    };

    // The window's width for a length limit: 20 per character and two
    // more, at least kMinWidth (limits beyond the field's bound count as it).
    static int32_t WidthFor(int32_t maxLength);

    explicit UiCommon_SoftkeyboardGUI(InitParamBase& param);
    ~UiCommon_SoftkeyboardGUI() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    TextInputField& GetField() { return m_field; }
    const std::u16string& GetTitle() const { return m_title; }
    int32_t GetWidth() const { return m_width; }
    // The OK button's rectangle {x, y, width, height} in frame pixels.
    const int32_t* GetButtonRect() const { return m_buttonRect; }
    UiCursor_Model& GetCursor() { return m_cursor; }

private:
    // The OK button's press has played: the answer is the text as shown;
    // the window closes.
    static void OnOkDecided(ui::CursorBase::Item* item, void* context);
    void Cancel();
    bool GuardPassed(uint64_t stamp) const;
    void DrawTitle(xgl::gs::Context& context);
    void DrawTextBox(xgl::gs::Context& context);
    // Tells the input method where the caret is on the window.
    void PlaceInputRect(float caretX, float lineHeight) const;

    std::u16string m_title;
    std::u16string m_initialText;
    int32_t m_maxLength = 16;
    std::shared_ptr<Answer> m_answer;
    UiCursor_Model m_cursor;
    TextInputField m_field;
    int32_t m_width = kMinWidth;
    int32_t m_buttonRect[4] = {};
    std::u16string m_okLabel;
    uint64_t m_cancelGuard = 0;
    uint64_t m_confirmGuard = 0;
};

class UiCommon_Softkeyboard : public UiFrame_Transparent {
public:
    // What the callback receives (CommonCallbackResultImpl<Result>).
    struct Result {
        bool valid = true;
        int32_t id = -1;
        int32_t cancelled = 1;
        std::u16string text;
    };
    using Callback = void (*)(const ui::Base::CommonCallbackResult& result, void* context);

    struct InitParam : InitParamBase {
        int32_t kind = kKindScreen;  // applied with space mode 2
        xgs::ui::ObjectWeak ownerScreen;  // kept, not used here
        int32_t id = -1;
        std::u16string title;
        std::u16string initialText;
        int32_t platformParam0 = 0;
        int32_t maxLength = 16;  // 0 or less: no limit but the field's bound
        int32_t platformParam1 = 0;
        Callback callback = nullptr;
        void* context = nullptr;
    };

    explicit UiCommon_Softkeyboard(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closed from outside before the window answered: the opener hears a
    // cancellation and the window closes too.
    void OnClose() override;

    const xgs::ui::ObjectWeak& GetWindow() const { return m_window; }
    bool IsFinished() const { return m_finished; }

private:
    // Reports the result once (to the callback when there is one).
    void Report();
    void Finish();

    InitParam m_param;
    std::shared_ptr<UiCommon_SoftkeyboardGUI::Answer> m_answer;
    xgs::ui::ObjectWeak m_window;
    bool m_finished = false;
};
