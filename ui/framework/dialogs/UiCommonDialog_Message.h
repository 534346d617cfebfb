#pragma once
// The general question and notice box: a framed window ("app:/Menu/
// Window01.tpo"), an optional title line, a message, and one OK button or a
// Yes and a No button ("Sys_Ok", "Sys_Yes", "Sys_No" of the text tables)
// drawn by the button cursor ("app:/Menu/Button01.tpo", model scale 20).
// Laid out as ui::LayOutDialog says (CommonDialog.h); it unfolds in 0.1 s
// and folds away when it closes.
//
// Input (while opening or open, when it receives input and no press is
// playing): Left and Right of the input group's repeat word move between the
// buttons and stop at the ends; cancel answers 3 with the sound "キャンセル"
// only when Cancelable is set; decide, or the auto-decide time running out
// while the dialog receives input, presses the selected button, and its
// answer follows when the press animation has ended: 1 for Yes or OK, 2 for
// No. An answer is given once: the result record gets {true, answer}, the
// callback runs with it, and the dialog folds away. Closed from outside
// (ui::CloseAndRelease, a close message) it answers nothing: the record stays
// {false, 0} and the callback is not called.
//
// The result record is shared with the opener (shared handle), so an opener
// that goes away while the dialog is open frees nothing the dialog writes.
//
// UiCommonDialog_TextureDialog is the same dialog 100 pixels taller with an
// image (208 x 65.33, centred 128 above the bottom edge) between the message
// and the buttons, which move down with the window's bottom.
//
// Threads: made, updated and answered on the main thread (the callback runs
// inside Update); drawn on the render thread. Owned by the UI system core;
// openers keep the weak handle. Units: frame pixels, seconds.
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace xgs {
class UiInput;
}

class UiCommonDialog_Message : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr const char16_t* kButtonFile = u"app:/Menu/Button01.tpo";
    static constexpr float kButtonModelScale = 20.0f;
    static constexpr const char16_t* kCancelSe = u"キャンセル";

    enum Flag : uint8_t {
        kYesNo = 1,       // Yes and No instead of OK
        kDefaultNo = 2,   // with kYesNo: No selected at opening
        kCancelable = 4,  // the cancel input answers Cancel
    };
    enum Answer : int32_t { kAnswerYes = 1, kAnswerNo = 2, kAnswerCancel = 3 };

    struct Result {
        bool decided = false;
        int32_t answer = 0;
    };

    struct InitParam : InitParamBase {
        int32_t kind = 2;  // UiObjectId, drawn in space mode 2
        std::u16string title;
        std::u16string message;  // tags are not read
        uint32_t maxWidth = 800;
        uint8_t flags = 0;
        int32_t inputGroup = -1;
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x and y: the dialog's centre
        int32_t autoDecideSeconds = 0;                 // 0: never
        std::shared_ptr<Result> result;
        ui::DialogCallback callback;
        void* context = nullptr;
    };

    explicit UiCommonDialog_Message(InitParamBase& param);
    ~UiCommonDialog_Message() override;

    void AnswerYes() { Answer(kAnswerYes); }
    void AnswerNo() { Answer(kAnswerNo); }
    void Cancel() { Answer(kAnswerCancel); }

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const ui::DialogLayout& GetLayout() const { return m_layout; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const std::u16string& GetTitle() const { return m_record.title; }
    const std::u16string& GetMessage() const { return m_record.message; }
    bool IsAnswered() const { return m_answered; }

protected:
    // The cursor with the dialogs' settings, emptied.
    void InitializeCursor();
    // The OK button, or the Yes and No pair, on the row at y: the pair
    // around pairCentre, OK at okX.
    void AddButtons(int32_t y, int32_t pairCentre, int32_t okX);
    // The cursor and the texts, inside the frame's draw bracket.
    void DrawBody(xgl::gs::Context& context);
    float OkWidth() const { return m_okWidth; }
    UiCursor_Model& Cursor() { return m_cursor; }

private:
    static void OnButtonDecided(ui::CursorBase::Item* item, void* context);
    void Answer(int32_t answer);

    InitParam m_record;
    UiCursor_Model m_cursor;
    UiTransition_Scale m_transition;
    ui::DialogLayout m_layout;
    std::u16string m_yesLabel, m_noLabel, m_okLabel;
    float m_okWidth = 0.0f;
    uint64_t m_created = 0;
    bool m_answered = false;
};

class UiCommonDialog_TextureDialog : public UiCommonDialog_Message {
public:
    static constexpr float kExtraHeight = 100.0f;
    static constexpr float kImageHalfWidth = 104.0f;
    static constexpr float kImageHalfHeight = 32.666668f;
    static constexpr float kImageAboveBottom = 128.0f;
    static constexpr int32_t kButtonsAboveBottom = 64;
    static constexpr int32_t kOkShift = 50;

    struct InitParam : UiCommonDialog_Message::InitParam {
        std::u16string imagePath;
    };

    explicit UiCommonDialog_TextureDialog(InitParamBase& param);
    ~UiCommonDialog_TextureDialog() override;

    void Draw(xgl::gs::Context& context) override;

    bool HasImage() const { return m_imageReady; }

private:
    xgl::gs::SamplerState m_sampler;
    xgl::gs::TextureFile m_texture;
    bool m_imageReady = false;
};

namespace ui {
// What the message and error dialogs share of their buttons: the cursor
// with their settings (list, centred labels at most 100 wide at scale 0.9,
// no icons, stops at the ends), emptied; one decidable button of height 32
// as wide as its label; the label's width under the dialogs' measure; and
// the input group's pad read for them: Left and Right of the repeat word
// move the selection, and the pressed word is answered. Main thread.
// The cursor's settings of the dialogs: no scrolling, clipping or slide,
// centred labels at most 100 wide at scale 0.9 with letter spacing 3 and an
// edge 3 wide, no icons, stopping at the ends.
UiCursor_Model::Param DialogCursorParam(UiCursor_Model::Callback decided, void* context);
void InitializeDialogCursor(UiCursor_Model& cursor, FrameBase& frame, UiCursor_Model::Callback decided,
                            void* context);
void AddDialogButton(UiCursor_Model& cursor, int32_t x, int32_t y, float labelWidth, const std::u16string& label,
                     uint64_t value);
float DialogLabelWidth(const std::u16string& label);
uint32_t ReadDialogPad(const xgs::UiInput& input, int32_t inputGroup, UiCursor_Model& cursor);
}  // namespace ui
