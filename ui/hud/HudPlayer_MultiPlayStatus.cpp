/*
 * Reduces the soldier's allies to plain values on update and turns those values into screen plates
 * on draw. OnUpdate calls Read, Step stores the result in m_reading and moves m_phase, and Draw
 * works from these two rather than from the soldiers. DrawPlate anchors a plate through Place or
 * in the seat column, then draws quads and text in units around that anchor. The free plates of
 * one Draw share m_labels, so the order of the list decides which plate claims a spot first.
 */
#include "ui/hud/HudPlayer_MultiPlayStatus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/scene/SceneCamera.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "ui/framework/Base.h"
#include "ui/framework/HudDrawText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudOnlineSkin.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

constexpr float kPlateWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kPlateRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kPlateOutline[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kPlateOutlineWidth = 1.5f;
constexpr float kPlateWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Team 0 copied while the TeamManager holds its lock; the walk itself takes
// no further lock.
class PlateTeamCopy : public TeamManager::EnumCallback {
public:
    // Runs inside the team walk, so it stores a weak reference and leaves the reading of the
    // soldier to Read, which must lock each one again.
    void Invoke(GameObjectBase* object) override {
        if (object) objects.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf()));
    }
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> objects;
};

// The quotient is formed before the maximum is tested: a maximum of 0 gives infinity or no number,
// and the condition below turns both into 0. 450 of 600 gives 0.75; 700 of 600 is held to 1.
float PlateRatio(float value, float maximum) {
    const float r = value / maximum;
    return maximum > 0.0f && std::isfinite(r) ? std::clamp(r, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

const float HudPlayer_MultiPlayStatus::kArmourColour[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const float HudPlayer_MultiPlayStatus::kVehicleColour[4] = {0.882353f, 0.705882f, 0.0f, 1.0f};

bool IsPlatformNameShown() { return false; }

// Being down wins over the pinch: durability 0 with pinch 1 gives kDown, so a plate shows one icon
// at most.
int32_t HudPlayer_MultiPlayStatus::StateOf(float durability, int32_t pinch) {
    if (durability <= 0.0f) return kDown;
    return pinch != 0 ? kPinch : kNormal;
}

// The factor 1.5 flattens the peaks: the icon is at full alpha while the cosine is above 2/3 and
// gone for its whole negative half. One blink takes 2 pi / 12, about 0.52 seconds.
float HudPlayer_MultiPlayStatus::Blink(float phase) { return std::clamp(1.5f * std::cos(12.0f * phase), 0.0f, 1.0f); }

HudPlayer_MultiPlayStatus::Reading HudPlayer_MultiPlayStatus::Read(const SoldierBase* soldier) {
    Reading reading;
    // A null soldier leaves alive false, which stops Draw. The later early returns keep alive true
    // with an empty plate list.
    if (!soldier) return reading;
    reading.alive = true;
    if (GameDataMgr* data = GameDataMgr::GetInstance()) {
        reading.modeKind = data->GetCurrentModeType();
        reading.tallName = IsPlatformNameShown() && data->IsOnlineMode();
    }
    if (reading.modeKind == kNoPlatesModeKind) return reading;
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return reading;
    PlateTeamCopy copy;
    teams->EnumerateTeam(kAlliesTeam, copy);
    // The viewer's own reference is needed only for the seat label, which is asked for with both
    // riders.
    const auto own = tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier->LockSelf());
    for (const auto& weak : copy.objects) {
        // The strong handle holds the ally while his fields are read; one that has gone since the
        // team was copied gives an empty handle and is skipped.
        xgs::game::SceneObjectHandle keep = weak.Lock();
        auto* ally = keep ? dynamic_cast<SoldierBase*>(keep.Get()) : nullptr;
        if (!ally || ally == soldier || !ally->IsPlayer()) continue;
        Plate plate;
        plate.state = StateOf(ally->durability, ally->pinch);
        GetPlayerLabel(weak, plate.slot, plate.soldierClass, plate.name);
        const Vector p = ally->GetPosition();
        plate.position = {p.x, p.y, p.z, 1.0f};
        plate.armour = PlateRatio(ally->durability, ally->maxDurability);
        if (VehicleBase* vehicle = ally->LiveVehicle()) {
            plate.riding = true;
            plate.vehicle = PlateRatio(vehicle->durability, vehicle->maxDurability);
            // Only a shared vehicle sets the seat. In another vehicle it stays -1, so the plate
            // floats over the ally and still gets its vehicle bar.
            if (vehicle == soldier->LiveVehicle()) plate.seat = GetVehicleSeatLabel(weak, own, plate.seatName);
        }
        reading.plates.push_back(std::move(plate));
    }
    return reading;
}

// Traced for a 1920 x 1080 viewport, frame width 128 and height 20: j at (2112, 540) is 1152 right
// of the centre against a half width of 576, so f is 2 and dx becomes 576. The anchor is (1536,
// 540), the rectangle starts at (1472, 500) and the arrow's alpha is 0.8.
HudPlayer_MultiPlayStatus::Placement HudPlayer_MultiPlayStatus::Place(const float (&j)[2], const float (&k)[2],
                                                                      const HudViewport& viewport, float frameWidth,
                                                                      float height) {
    Placement out;
    const float cx = static_cast<float>(viewport.width) / 2.0f, cy = static_cast<float>(viewport.height) / 2.0f;
    const float halfW = kClampHalf * static_cast<float>(viewport.width);
    const float halfH = kClampHalf * static_cast<float>(viewport.height);
    float dx = j[0] - cx, dy = j[1] - cy;
    out.f = halfW > 0.0f ? std::fabs(dx) / halfW : 0.0f;
    if (out.f > 1.0f) {
        dx /= out.f;
        dy /= out.f;
    }
    // Measured after the horizontal pull, so both limits hold at the end. An offset of (1152, 972)
    // first becomes (576, 486), then g is 1.5 and it ends at (384, 324), still on the same line
    // from the centre.
    out.g = halfH > 0.0f ? std::fabs(dy) / halfH : 0.0f;
    if (out.g > 1.0f) {
        dx /= out.g;
        dy /= out.g;
    }
    const float hw = frameWidth / 2.0f;
    out.rect = {cx + dx - hw, cy + dy - height - 20.0f, kPlateWidth, height + 40.0f};
    out.anchorX = out.rect.x + hw;
    out.anchorY = out.rect.y + height + 20.0f;
    // The direction runs from the ally's k to the anchor, away from him; DrawPlate negates it to
    // put the arrow on his side. A zero length leaves (0, 0) instead of dividing by it.
    const float vx = out.anchorX - k[0], vy = out.anchorY - k[1];
    const float length = std::hypot(vx, vy);
    out.arrowX = length > 0.0f ? vx / length : 0.0f;
    out.arrowY = length > 0.0f ? vy / length : 0.0f;
    // The larger of the two pulls decides. The value is negative below a pull of 1.2, so a user
    // must test for above 0; at 0 pull it is -1.2.
    out.arrowAlpha = std::max(std::min(out.f - kArrowStart, 1.0f), std::min(out.g - kArrowStart, 1.0f));
    out.arrowAngle = std::atan2(-out.arrowX, -out.arrowY);
    return out;
}

HudPlayer_MultiPlayStatus::HudPlayer_MultiPlayStatus(const InitParam& param) : MultiPlayHud_Base(param) {
    LoadOnlineHudTextures({{kLampTexture, &m_lamp},
                           {kCursorTexture, &m_cursor},
                           {kFrameTexture, &m_frame},
                           {kBarTexture, &m_bar},
                           {kDownTexture, &m_down},
                           {kPinchTexture, &m_pinch}},
                          "HudPlayer_MultiPlayStatus");
    m_samplerMade = ui::CreateIconSampler(m_sampler);
}

void HudPlayer_MultiPlayStatus::OnUpdate(const xgs::game::UpdateContext& context) {
    // The handle has to outlive the call to Read, which works on the pointer locked through it.
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep)), context.elapsed);
}

void HudPlayer_MultiPlayStatus::Step(const Reading& reading, float elapsed) {
    m_reading = reading;
    // The phase stands still in this mode, and plates handed in by a caller other than Read are
    // dropped too.
    if (reading.modeKind == kNoPlatesModeKind) {
        m_reading.plates.clear();
        return;
    }
    // A phase that once became no number would stay so through every later addition.
    if (!std::isfinite(elapsed)) return;
    m_phase += elapsed;
    // pi seconds hold exactly six blinks, so the wrap makes no jump: 3.2 goes on at about 0.058
    // with the same cosine.
    if (m_phase > std::numbers::pi_v<float>) m_phase = std::fmod(m_phase, std::numbers::pi_v<float>);
}

void HudPlayer_MultiPlayStatus::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    // Both lists are emptied before the early return, so a frame that draws nothing does not keep
    // the last frame's rectangles or record.
    m_labels.Clear();
    m_record.clear();
    xgl::gs::Context* gpu = context.GpuContext();
    if (!gpu || !GetOwner() || !m_reading.alive) return;
    for (const Plate& plate : m_reading.plates) {
        // An ally whose slot or class is still negative has no player label to show, so he gets no
        // plate at all.
        if (plate.slot < 0 || plate.soldierClass < 0) continue;
        DrawPlate(*gpu, viewport, plate);
    }
}

void HudPlayer_MultiPlayStatus::Quad(xgl::gs::Context& context, const xgl::gs::TextureFile& texture,
                                     const Matrix& world, const float (&colour)[4], const float (&corners)[4],
                                     const float (&uv)[4]) {
    DrawOnlineHudQuad(context, m_samplerMade ? &m_sampler : nullptr, texture, world, colour, corners, uv);
}

void HudPlayer_MultiPlayStatus::DrawPlate(xgl::gs::Context& context, const HudViewport& viewport, const Plate& plate) {
    // Without its texture the frame keeps the size the sample art has.
    const float fw = m_frame.Handle() ? static_cast<float>(m_frame.Width()) : 128.0f;
    const float fh = m_frame.Handle() ? static_cast<float>(m_frame.Height()) : 16.0f;
    const float hw = fw / 2.0f;
    const float h = m_reading.tallName ? 25.0f : 20.0f;
    const float blink = Blink(m_phase);
    xgl::ren::DrawUtility::CommitStates(context);
    const ui::ScreenSize window = ui::GetScreenSize();

    float anchorX = 0.0f, anchorY = 0.0f;
    Placement at;
    // The column scales with the window, not the viewport: seat 1 is at (300, 430) in 1920 x 1080
    // and at about (200, 287) in 1280 x 720. These plates take no part in the overlap test or the
    // draw record.
    if (plate.seat >= 0) {
        anchorX = 300.0f * static_cast<float>(window.width) / 1920.0f;
        anchorY = static_cast<float>(plate.seat) * 110.0f * static_cast<float>(window.height) / 1080.0f +
                  320.0f * static_cast<float>(window.height) / 1080.0f;
    } else {
        const Vector jw{plate.position.x, plate.position.y + 2.0f, plate.position.z, 1.0f};
        const Vector kw{plate.position.x, plate.position.y + 1.5f, plate.position.z, 1.0f};
        const Vector j = HudProjectToScreen(jw, *GetOwner(), viewport);
        const Vector k = HudProjectToScreen(kw, *GetOwner(), viewport);
        at = Place({j.x, j.y}, {k.x, k.y}, viewport, fw, h);
        // Tested against the plates before it and only then added, or it would meet itself. The
        // anchor is taken again from the rectangle afterwards because the test may have moved it;
        // the arrow keeps the direction found by Place.
        m_labels.AvoidOverlap(at.rect, static_cast<float>(window.height));
        m_labels.Add(at.rect);
        anchorX = at.rect.x + hw;
        anchorY = at.rect.y + h + 20.0f;
        at.anchorX = anchorX;
        at.anchorY = anchorY;
        m_record.push_back(at);
    }
    World() = tpk::mt::kIdentityMatrix;
    // The anchor pixel becomes the origin at depth kDepth, and everything below is placed relative
    // to it, with negative y above the frame's top edge.
    const Vector origin = ScreenToHud({anchorX, anchorY, kDepth, 1.0f}, viewport);
    World().SetRow(3, {origin.x, origin.y, origin.z, 1.0f});
    SetupDrawState(context, viewport);
    const Matrix& world = GetWorld();

    if (plate.seat < 0 && at.arrowAlpha > 0.0f) {
        const float cw = m_cursor.Handle() ? static_cast<float>(m_cursor.Width()) : 32.0f;
        const float ch = m_cursor.Handle() ? static_cast<float>(m_cursor.Height()) : 32.0f;
        const float c = std::cos(-at.arrowAngle), s = std::sin(-at.arrowAngle);
        Matrix arrow = tpk::mt::kIdentityMatrix;
        // Size and turn go into the same rows, since the arrow's quad is one unit wide and high
        // around its middle.
        arrow.SetRow(0, {cw * c, cw * s, 0.0f, 0.0f});
        arrow.SetRow(1, {-ch * s, ch * c, 0.0f, 0.0f});
        // The minus signs move the arrow toward the ally. With a 128 wide frame and the ally
        // straight to the right, arrowX is -1 and the shift is +108.8.
        arrow.SetRow(3, {-0.85f * fw * at.arrowX, -ch * at.arrowY, 0.0f, 1.0f});
        Matrix placed;
        Matrix::Multiply(placed, arrow, world);
        const float colour[4] = {1.0f, 1.0f, 1.0f, std::min(at.arrowAlpha, 1.0f)};
        Quad(context, m_cursor, placed, colour, {-0.5f, -0.5f, 0.5f, 0.5f}, kPlateWhole);
    }
    Quad(context, m_frame, world, kPlateWhite, {-hw, 0.0f, -hw + fw, fh}, kPlateWhole);
    // The right edge and the texture's u are cut by the same ratio, so the art is uncovered rather
    // than squeezed. At width 128 and armour 0.5 the bar runs from -63 to 0 with u from 0 to 0.5.
    Quad(context, m_bar, world, kArmourColour, {-hw + 1.0f, 1.0f, -hw + 1.0f + (fw - 2.0f) * plate.armour, fh - 1.0f},
         {0.0f, 0.0f, plate.armour, 1.0f});
    if (plate.riding) {
        // The second gauge sits one unit under the first: with a height of 16 its frame spans 17
        // to 33 and its bar 18 to 32.
        Quad(context, m_frame, world, kPlateWhite, {-hw, fh + 1.0f, -hw + fw, 2.0f * fh + 1.0f}, kPlateWhole);
        Quad(context, m_bar, world, kVehicleColour,
             {-hw + 1.0f, fh + 2.0f, -hw + 1.0f + (fw - 2.0f) * plate.vehicle, 2.0f * fh},
             {0.0f, 0.0f, plate.vehicle, 1.0f});
    }
    const int32_t slot = std::clamp(plate.slot, 0, 3);
    const float lw = m_lamp.Handle() ? static_cast<float>(m_lamp.Width()) : 64.0f;
    const float lh = m_lamp.Handle() ? static_cast<float>(m_lamp.Height()) : 16.0f;
    // Four lamps lie side by side in the texture; slot 2 takes u from 0.5 to 0.75, and a slot
    // above 3 uses the last one.
    const float lu = static_cast<float>(slot) * 0.25f;
    Quad(context, m_lamp, world, kPlateWhite, {-hw - 15.0f, -30.0f, -hw - 15.0f + lw * 0.25f, -30.0f + lh},
         {lu, 0.0f, lu + 0.25f, 1.0f});
    if (plate.state == kDown || plate.state == kPinch) {
        const xgl::gs::TextureFile& icon = plate.state == kDown ? m_down : m_pinch;
        const float iw = icon.Handle() ? static_cast<float>(icon.Width()) : 16.0f;
        const float ih = icon.Handle() ? static_cast<float>(icon.Height()) : 16.0f;
        const float colour[4] = {1.0f, 1.0f, 1.0f, plate.state == kDown ? 1.0f : blink};
        Quad(context, icon, world, colour, {-hw - 25.0f, 0.0f, -hw - 25.0f + iw, ih}, kPlateWhole);
    }

    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    // The red of a pinched ally's name follows the icon's blink, while his class letters stay
    // white.
    const float* textColour = RedName(plate.state, blink) ? kPlateRed : kPlateWhite;
    Matrix view;
    Matrix::Multiply(view, world, GetViewMatrix(viewport));
    font->BeginDraw(context, view, GetProjection(viewport));
    font->SetBorder(xgl::Font::kMaterialBordered, kPlateOutline, kPlateOutlineWidth);
    font->SetScale(0.5f, 0.5f);
    HudDrawText(*font, context, -hw - 3.0f, -22.0f, kPlateWhite, kClassLetters[std::clamp(plate.soldierClass, 0, 3)]);
    if (!plate.seatName.empty()) {
        font->SetScale(0.6f, 0.6f);
        HudDrawText(*font, context, -hw, -50.0f, textColour, plate.seatName.c_str());
    }
    // h holds one of two literals, so the exact comparison is reliable. The taller plate gets
    // flatter letters.
    font->SetScale(0.5f, h == 25.0f ? 0.35f : 0.5f);
    font->SetLetterSpacing(2.5f);
    HudDrawText(*font, context, -hw + 16.0f, -h, textColour, plate.name.c_str());
    font->SetLetterSpacing(0.0f);
    font->EndDraw(context);
    // The current font is not this widget's own, so its border is put back to plain, as the letter
    // spacing was above.
    font->SetBorder(xgl::Font::kMaterialPlain, kPlateOutline, 0.0f);
}
