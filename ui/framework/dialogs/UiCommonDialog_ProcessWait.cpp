/*
 * Shows a message in a framed window sized to fit it, with no buttons and no answer. The
 * constructor measures the text to set the window's size, and Draw measures it again to centre it.
 * Open is the short way in for callers that hold a Handle; closing is left to the holder.
 */
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

#include <algorithm>

#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/CommonDialog.h"

UiCommonDialog_ProcessWait::UiCommonDialog_ProcessWait(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale) {
    const InitParam& record = ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_ProcessWait");
    m_message = record.message;
    float w = 0.0f, h = 0.0f;
    ui::MeasureDialogText(UiResource::CurrentFont(), ui::DialogMeasureParam(kLetterSpacing), m_message, &w, &h);
    const float width = std::max(w + 2.0f * ui::DialogLayout::kMargin, record.minSize[0]);
    // The text's height plus one margin is capped at kMaxBody before the second margin is added.
    // The minimum size is applied last, so it can push the window past that cap.
    const float height = std::max(std::min(h + ui::DialogLayout::kMargin, ui::DialogLayout::kMaxBody) + ui::DialogLayout::kMargin, record.minSize[1]);
    SetKind(kKindScreen, kSpaceMenuScaledText);
    const float x = record.position[0], y = record.position[1];
    // The position is the window's centre: at y 75, a window 100 high has its top at 75 - 50 = 25.
    SetRect(ui::WholePixels(x - static_cast<float>(ui::WholePixels(width * 0.5f))), ui::WholePixels(y - static_cast<float>(ui::WholePixels(height * 0.5f))),
            ui::WholePixels(width), ui::WholePixels(height));
    ui::PlaceDialog(*this, x, y);
    ui::UnfoldDialog(*this, m_transition);
    if (record.takesInput)
        EnableInput(-1);
    else
        DisableInput();
}

void UiCommonDialog_ProcessWait::Open(Handle& out, const OpenRequest& request) {
    // Cleared first, so without a UI system the caller gets an empty handle and not an old one.
    out.state = 0;
    out.dialog.Reset();
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    InitParam param;
    param.message = request.message;
    std::copy(std::begin(request.minSize), std::end(request.minSize), std::begin(param.minSize));
    out.dialog = system->Create<UiCommonDialog_ProcessWait>(param);
}

void UiCommonDialog_ProcessWait::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiCommonDialog_ProcessWait::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    xgl::Font* font = UiResource::CurrentFont();
    if (font && !m_message.empty()) {
        // Border and letter spacing are set before MeasureText, which works from the font's own
        // draw parameters; set later, the centring could miss the drawn width.
        font->SetBorder(xgl::Font::kMaterialBordered, ui::kDialogEdgeColour, kEdgeWidth);
        font->SetDrawLetterSpacing(kLetterSpacing);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        float w = 0.0f, h = 0.0f;
        font->MeasureText(m_message.c_str(), &w, &h, font->DrawParam(), false);
        const Rect& rect = *GetRect();
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        // Relative to the window's corner: a text 400 wide in a window 600 wide starts at 300 -
        // 200 = 100.
        at.m[3][0] = static_cast<float>(rect.width) * 0.5f - w * 0.5f;
        at.m[3][1] = static_cast<float>(rect.height) * 0.5f - h * 0.5f;
        font->DrawText(context, &at.m[0][0], ui::kDialogWhite, m_message.c_str());
        font->EndDraw(context);
        // The font is shared, so the border is taken off again for whoever draws next.
        font->SetBorder(xgl::Font::kMaterialPlain, ui::kDialogEdgeColour, 0.0f);
    }
    EndFrameDraw(context);
}
