/*
 * Collects short texts sent as a UI message, ages them and draws them as a stack of boxed lines.
 * PostNotice broadcasts a text, OnMessage appends it to m_lines, Update fades and drops lines, and
 * Draw walks the same vector from oldest to newest, so the oldest stands on top. Place holds the
 * layout arithmetic, and each placement hands the pen position on to the next line.
 * FormatMissionTitle stands apart and only builds a string.
 */
#include "ui/screens/UiNotice.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/HudDrawText.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiResource.h"

namespace {
constexpr float kNoticeBox[3] = {0.0f, 0.0f, 0.0f};
constexpr float kNoticePadding = 4.0f;
}  // namespace

// At width 960 the scale is 0.5 and the text starts at x 50. With penY 300 and text of 200 x 30
// the box spans x 46 to 254 and y 296 to 334; the added 8 is the padding on both sides. The next
// pen is 342, whose box starts at 338, leaving 4 pixels between boxes.
UiNotice::Placement UiNotice::Place(float width, float penY, float w, float h, float opacity) {
    Placement p;
    p.scale = width / kReferenceWidth;
    p.textX = kLeft * p.scale;
    p.textY = penY;
    const float x0 = p.textX - kNoticePadding, y0 = penY - kNoticePadding;
    const float corners[4][2] = {{x0 + w + 8.0f, y0}, {x0, y0}, {x0 + w + 8.0f, y0 + h + 8.0f}, {x0, y0 + h + 8.0f}};
    for (int i = 0; i < 4; ++i) {
        p.box[i][0] = corners[i][0];
        p.box[i][1] = corners[i][1];
        p.box[i][2] = 0.0f;
    }
    p.boxAlpha = kBoxAlpha * opacity;
    p.nextPenY = penY + h + kLineGap;
    return p;
}

UiNotice::UiNotice(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindOverlay, kSpaceScreen);
    m_lines.reserve(kMaxLines);
}

bool UiNotice::OnMessage(uint32_t type, void* message) {
    if (type == kNoticeMessage) {
        const auto* text = static_cast<const char16_t*>(message);
        if (!text) {
            tpk::DebugPrint("UiNotice( notice without its text : ignored )\n");
        } else {
            // Making room before the push keeps the size at kMaxLines or below, within the
            // capacity the constructor reserved.
            if (m_lines.size() >= kMaxLines) {
                tpk::DebugPrint("UiNotice( more than %zu lines : the oldest goes )\n", kMaxLines);
                m_lines.erase(m_lines.begin());
            }
            NoticeLine line;
            // Copies the characters, so the line does not depend on the sender's buffer once this
            // handler returns.
            line.text = text;
            // What the box will draw, as the overlay read it.
            tpk::DebugPrint(u"UiNotice : %ls\n", line.text.c_str());
            m_lines.push_back(std::move(line));
        }
    }
    return ui::Base::OnMessage(type, message);
}

void UiNotice::Update(const UpdateParam& param) {
    for (NoticeLine& line : m_lines) {
        line.elapsed += param.elapsed;
        // The fade step is per update and not scaled by elapsed time, so the fade lasts about ten
        // updates at any frame rate.
        if (line.elapsed > line.displayTime) line.opacity -= kFadeStep;
        if (line.opacity <= 0.0f) {
            line.opacity = 0.0f;
            line.finished = true;
        }
    }
    std::erase_if(m_lines, [](const NoticeLine& line) { return line.finished; });
}

void UiNotice::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    EndFrameDraw(context);
    xgl::Font* font = UiResource::CurrentFont();
    if (!font || m_lines.empty()) return;
    const float width = static_cast<float>(ui::GetScreenSize().width);
    const int32_t strip = static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip);
    float penY = kTop;
    for (const NoticeLine& line : m_lines) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        const float scale = width / kReferenceWidth;
        font->SetScale(scale, scale);
        float w = 0.0f, h = 0.0f;
        // Measured after SetScale, because Place expects w and h at the line's scale.
        font->MeasureText(line.text.c_str(), &w, &h, font->MeasureParam(), false);
        const Placement p = Place(width, penY, w, h, line.opacity);
        const float box[4] = {kNoticeBox[0], kNoticeBox[1], kNoticeBox[2], p.boxAlpha};
        xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, box, strip, p.box, 4);
        const float colour[4] = {1.0f, 1.0f, 1.0f, line.opacity};
        HudDrawText(*font, context, p.textX, p.textY, colour, line.text.c_str());
        font->EndDraw(context);
        penY = p.nextPenY;
    }
}

void PostNotice(const char16_t* text) {
    if (!text) return;
    tpk::DebugPrint(u"message = %ls\n", text);
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    system->SendMessage(UiNotice::kNoticeMessage, const_cast<char16_t*>(text));
}

std::u16string FormatMissionTitle(int32_t index) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* name = data ? data->GetTable().GetMissionText(index, data->GetTextLanguage()) : nullptr;
    // Missing data and a missing name end the same way: index 4 gives "5." with nothing after the
    // dot.
    if (!name) {
        tpk::DebugPrint("FormatMissionTitle( mission %d has no text )\n", index);
        name = u"";
    }
    return tpk::FormatWideString(u"%d.%ls", index + 1, name);
}
