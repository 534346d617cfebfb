#pragma once
// The two-choice switch dialog: a message and two buttons side by side
// (chat on or off, user text on or off, a limit yes or no). It sizes itself
// to its texts: width max(message width, 300, 2 x button width + 8) + 64,
// the buttons 32 high at y = message height + 80, height min(message height
// + 112, 800) + 44, centred. Left and right pick a button, decide reports
// 1 (first) or 2 (second) after the press, cancel reports 3 ("キャンセル");
// it reports once and closes.
//
// Window "app:/Menu/Window01.tpo", buttons "app:/Menu/Button01.tpo" at model
// scale 20; kind 2 (layer 3) for group 2.
//
// Threads: made, updated and answered on the main thread (the callback runs
// inside Update); drawn on the render thread. Units: frame pixels of the
// menu space's scaled text (the message is measured at the screen's pixel
// scale).
#include <cstdint>
#include <string>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace netscreens {

// Width and height of a switch dialog for a message of w x h and buttons g
// wide.
struct SwitchDialogSize {
    int32_t width = 0;
    int32_t height = 0;
};
SwitchDialogSize SwitchDialogSizeFor(float messageWidth, float messageHeight, float buttonWidth);

class UiOnlineLobby_SwitchDialog : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr float kButtonScale = 20.0f;
    enum Choice : int32_t { kFirst = 1, kSecond = 2, kCancelled = 3 };

    struct Result {
        uint8_t valid = 1;
        int32_t choice = kCancelled;
    };
    struct InitParam : InitParamBase {
        int32_t group = 2;
        std::u16string message;
        std::u16string firstKey;
        std::u16string secondKey;
        int32_t initialChoice = 1;
        int32_t layout = 100;
        Result* resultOut = nullptr;
        ui::DialogCallback callback;
        void* context = nullptr;
    };

    explicit UiOnlineLobby_SwitchDialog(InitParamBase& param);
    ~UiOnlineLobby_SwitchDialog() override;

    void ChooseFirst() { Report(kFirst); }
    void ChooseSecond() { Report(kSecond); }
    void Cancel() { Report(kCancelled); }

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const std::u16string& GetFirstLabel() const { return m_first; }
    const std::u16string& GetSecondLabel() const { return m_second; }
    bool IsReported() const { return m_reported; }

private:
    static void OnButtonDecided(ui::CursorBase::Item* item, void* context);
    void Report(int32_t choice);

    InitParam m_param;
    std::u16string m_first;
    std::u16string m_second;
    UiCursor_Model m_cursor;
    UiTransition_Scale m_transition;
    float m_messageX = 0.0f;
    float m_messageY = 32.0f;
    bool m_reported = false;
};

}  // namespace netscreens
