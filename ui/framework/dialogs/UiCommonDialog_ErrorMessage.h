#pragma once
// The error box and the platform's error-detail dialog.
//
// UiCommonDialog_ErrorMessage: the message dialog's twin (same window, the
// same layout and drawing, CommonDialog.h) with an OK button ("Sys_Ok") and,
// when the error carries a detail code, a details button ("Sys_Detail")
// beside it, selected at opening. Decide on OK folds it away; decide on
// details opens an error-detail dialog with the code and leaves the error
// box open for the next decide. No cancel, no timer, no result: the opener
// sees the box gone.
//
// UiCommonDialog_ErrorDialog: the platform's error-detail dialog. This
// platform has no system dialog for error details, so it shows nothing: it
// reports to its callback (an empty result) and closes inside its own
// creation, before the system core merges it; it is never updated or drawn
// and is dropped at the core's next update. Openers must be ready for the
// callback before SystemCore::Create returns.
//
// Threads: made, updated and answered on the main thread; drawn on the render
// thread. Owned by the UI system core; openers keep the weak handle. Units:
// frame pixels.
#include <cstdint>
#include <string>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

class UiCommonDialog_ErrorMessage : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";

    struct InitParam : InitParamBase {
        int32_t kind = 2;  // UiObjectId, drawn in space mode 2
        std::u16string title;
        std::u16string message;
        uint32_t maxWidth = 800;
        int32_t inputGroup = -1;
        int32_t detailCode = 0;  // not 0: a details button that shows this code
    };

    explicit UiCommonDialog_ErrorMessage(InitParamBase& param);
    ~UiCommonDialog_ErrorMessage() override;

    // An error-detail dialog for the code under the same core; its handle is
    // dropped.
    void ShowDetail();

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const ui::DialogLayout& GetLayout() const { return m_layout; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    // Error-detail dialogs opened so far.
    int32_t GetDetailsShown() const { return m_detailsShown; }

private:
    static void OnButtonDecided(ui::CursorBase::Item* item, void* context);

    InitParam m_record;
    UiCursor_Model m_cursor;
    UiTransition_Scale m_transition;
    ui::DialogLayout m_layout;
    std::u16string m_okLabel, m_detailLabel;
    int32_t m_detailsShown = 0;
};

class UiCommonDialog_ErrorDialog : public UiFrame_Transparent {
public:
    // What the callback's result points to: nothing to tell on this platform.
    struct Result {};

    struct InitParam : InitParamBase {
        int32_t kind = 2;
        int32_t inputGroup = 0;
        ui::DialogCallback callback;
        void* context = nullptr;
        int32_t errorCode = 0;
    };

    explicit UiCommonDialog_ErrorDialog(InitParamBase& param);
    ~UiCommonDialog_ErrorDialog() override;

    // The callback (once), then the close request and the close.
    void CloseRequest();

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetErrorCode() const { return m_errorCode; }
    int32_t GetInputGroup() const { return m_inputGroup; }

private:
    int32_t m_kind = 2;
    int32_t m_inputGroup = 0;
    ui::DialogCallback m_callback;
    void* m_context = nullptr;
    int32_t m_errorCode = 0;
    bool m_reported = false;
};
