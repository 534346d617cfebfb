/*
 * Turns one soldier's state into a single line of centred text. Each update locks the soldier,
 * copies three flags into a Reading and lets Step choose the key and fetch its text; each draw
 * works from those stored results instead of the soldier. DrawOn sets the world matrix before it
 * builds the font's view, because that view is the product of the world and view matrices.
 */
#include "ui/hud/HudPlayer_RescueMessage.h"

#include "base/resource/ResourceManager.h"
#include "game/soldiers/SoldierBase.h"
#include "graphics/font/Font.h"
#include "ui/framework/HudDrawText.h"
#include "ui/framework/UiResource.h"

namespace {
constexpr float kPromptColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kPromptEdge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

HudPlayer_RescueMessage::Reading HudPlayer_RescueMessage::Read(const SoldierBase* soldier) {
    Reading reading;
    // Without a soldier the default Reading has alive false, which makes Step clear the key and
    // the text and DrawOn return at once.
    if (!soldier) return reading;
    reading.alive = true;
    reading.rescue = soldier->nearFallenAlly;
    reading.board = soldier->vehicleEnterable;
    return reading;
}

void HudPlayer_RescueMessage::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep)));
}

void HudPlayer_RescueMessage::Step(const Reading& reading) {
    m_alive = reading.alive;
    m_key = !reading.alive ? nullptr : reading.rescue ? kRescueKey : reading.board ? kBoardKey : nullptr;
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    // A key no table holds reads empty and shows nothing.
    m_text = m_key && resources ? resources->GetText(m_key) : u"";
}

void HudPlayer_RescueMessage::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_RescueMessage::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    if (!m_alive) return;
    const float x = static_cast<float>(viewport.width) / 2.0f, y = static_cast<float>(viewport.height) / 2.0f;
    const tpk::mt::Vector p = ScreenToHud({x, y, kDepth, 1.0f}, viewport);
    World() = tpk::mt::kIdentityMatrix;
    World().SetRow(3, {p.x, p.y, p.z, 1.0f});
    SetupDrawState(context, viewport);
    xgl::Font* font = UiResource::CurrentFont();
    // Tested before BeginDraw, so an empty text never leaves the font begun without its EndDraw.
    if (!font || m_text.empty()) return;
    tpk::mt::Matrix view;
    tpk::mt::Matrix::Multiply(view, GetWorld(), GetViewMatrix(viewport));
    font->BeginDraw(context, view, GetProjection(viewport));
    font->SetBorder(xgl::Font::kMaterialBordered, kPromptEdge, 0.0f);
    font->SetScale(kTextScale, kTextScale);
    float width = 0.0f, height = 0.0f;
    font->MeasureText(m_text.c_str(), &width, &height, font->MeasureParam(), false);
    // Starting half the measured width to the left centres the line on the widget's origin: a
    // width of 200 starts at -100.
    HudDrawText(*font, context, -width / 2.0f, kTextY, kPromptColour, m_text.c_str());
    font->EndDraw(context);
    font->SetBorder(xgl::Font::kMaterialPlain, kPromptEdge, 0.0f);
}
