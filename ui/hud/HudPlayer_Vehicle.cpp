/*
 * Draws name and ammunition plates for the weapons of a ridden seat, and supplies the number
 * conversion and the text begin and end helpers that the weapon panel also uses. Read copies the
 * seat into plain entries, Step fixes which entries get a plate when a ride starts and refreshes
 * their contents on later updates, and DrawOn draws the plates first and the text after them. Text
 * appears only while m_shown has one entry for each index in m_list.
 */
#include "ui/hud/HudPlayer_Vehicle.h"

#include <cmath>
#include <cstdio>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/font/Font.h"
#include "ui/framework/Base.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"

namespace {
constexpr float kHudTextEdge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

std::u16string UIntToWString(uint32_t value) {
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof(buffer), "%u", value);
    std::u16string out;
    // The digits are ASCII, so widening each char gives valid UTF-16; the second bound keeps the
    // loop inside the buffer.
    for (int i = 0; i < length && i < static_cast<int>(sizeof(buffer)); ++i) out.push_back(static_cast<char16_t>(buffer[i]));
    return out;
}

bool BeginHudText(const HudBase& widget, xgl::gs::Context& context, const HudViewport& viewport, float scale,
                  float spacing, float outline, ui::TextDrawParam& text) {
    xgl::Font* font = UiResource::CurrentFont();
    // Returns before BeginDraw and before text is filled in, so a caller that gets false has
    // nothing to end.
    if (!font) return false;
    tpk::mt::Matrix view;
    tpk::mt::Matrix::Multiply(view, widget.GetWorld(), widget.GetViewMatrix(viewport));
    font->BeginDraw(context, view, widget.GetProjection(viewport));
    font->SetBorder(xgl::Font::kMaterialBordered, kHudTextEdge, outline);
    font->SetScale(scale, scale);
    text.context = &context;
    text.font = font;
    text.scale = scale;
    text.letterSpacing = spacing;
    return true;
}

void EndHudText(ui::TextDrawParam& text) {
    if (!text.font || !text.context) return;
    text.font->EndDraw(*text.context);
    // The outline is the widget's: the next user of the font starts plain.
    text.font->SetBorder(xgl::Font::kMaterialPlain, kHudTextEdge, 0.0f);
}

HudPlayer_Vehicle::Reading HudPlayer_Vehicle::Read(const SoldierBase* soldier) {
    Reading reading;
    if (!soldier) return reading;
    reading.alive = true;
    const int32_t player = soldier->playerIndex >= 0 ? soldier->playerIndex : soldier->GetPlayerIndex();
    // The index is checked before it selects one of the two option sets; otherwise uiSize keeps
    // its default of 0.
    if (GameDataMgr* data = GameDataMgr::GetInstance(); data && player >= 0 && player < 2)
        reading.uiSize = data->Options().players[player].uiSize;
    if (!soldier->LiveVehicle()) return reading;
    reading.riding = true;
    const VehicleSeat* seat = soldier->LiveSeat();
    // Riding without a seat leaves the entries empty: Step then clears the shown names but keeps
    // the list, so DrawOn can still draw the plates without text.
    if (!seat) return reading;
    reading.seat = true;
    for (const WeaponBase* weapon : seat->rider.weapons) {
        Entry entry;
        if (weapon) {
            entry.weapon = true;
            const char16_t* name = weapon->GetDisplayName();
            entry.name = name ? name : u"";
            // A negative count becomes 0 before the cast, which would turn -1 into 4294967295.
            entry.ammo = weapon->ammo > 0 ? static_cast<uint32_t>(weapon->ammo) : 0u;
        }
        // Empty slots are pushed too, so an entry's position equals the weapon's position in the
        // seat; m_list stores those positions.
        reading.entries.push_back(std::move(entry));
    }
    return reading;
}

HudPlayer_Vehicle::HudPlayer_Vehicle(const InitParam& param) : HudBase(param), m_soldier(param.soldier) {
    SetDrawMode(HudDrawMode::Perspective);
    m_depth = GetGameData().GetLocalPlayerCount() > 1 ? kDepthTwoPlayers : kDepth;
    m_model.Load(kFile, u"HudPlayer_Vehicle");
    m_list.reserve(10);
}

void HudPlayer_Vehicle::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep)));
}

void HudPlayer_Vehicle::Step(const Reading& reading) {
    m_alive = reading.alive;
    // The ride state and the list stay as they are; DrawOn hides the widget through m_alive.
    if (!reading.alive) return;
    m_uiSize = reading.uiSize;
    if (!reading.riding) {
        if (m_riding) {
            m_riding = false;
            m_list.clear();
            m_shown.clear();
        }
        return;
    }
    if (!m_riding) {
        m_riding = true;
        if (reading.entries.size() > kMaxEntries)
            tpk::DebugPrint("HudPlayer_Vehicle( a seat of %zu weapon entries : the first %zu shown )\n",
                            reading.entries.size(), kMaxEntries);
        // Stores positions, not weapons: entries of weapon, empty, weapon give the list 0, 2.
        for (size_t i = 0; i < reading.entries.size() && i < kMaxEntries; ++i)
            if (reading.entries[i].weapon) m_list.push_back(static_cast<int32_t>(i));
    }
    // The list stays as the ride began; names and counts follow the entries
    // while the seat still lists them.
    m_shown.clear();
    if (!reading.seat) return;
    for (const int32_t index : m_list) {
        const auto at = static_cast<size_t>(index);
        // A position past the current entries yields a blank Entry, which keeps m_shown as long as
        // m_list.
        m_shown.push_back(at < reading.entries.size() ? reading.entries[at] : Entry{});
    }
}

void HudPlayer_Vehicle::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_Vehicle::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    m_drawnPlates = 0;
    if (!m_alive || !m_riding) return;
    const float depth = m_depth * HudPlayer_DurabilityGauge::DepthFactor(m_uiSize);
    m_drawnDepth = depth;
    const ui::ScreenSize window = ui::GetScreenSize();
    // The margins scale with the window while the bottom edge comes from the viewport: in a 1280 x
    // 720 window the anchor lies 64 from the left and about 53 above the viewport's bottom.
    const float sw = static_cast<float>(window.width) / 1920.0f;
    const float sh = static_cast<float>(window.height) / 1080.0f;
    const tpk::mt::Vector p =
        ScreenToHud({96.0f * sw, static_cast<float>(viewport.height) - 80.0f * sh, depth, 1.0f}, viewport);
    const float c = std::cos(kTurn), s = std::sin(kTurn);
    World() = {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
    SetupDrawState(context, viewport);

    const size_t n = m_list.size();
    if (m_model.IsLoaded()) {
        // Testing before the decrement lets the unsigned k run from n - 1 down to 0 and skips the
        // loop when n is 0. Three plates get the offsets 0, -70 and -140 in turn.
        for (size_t k = n; k-- > 0;) {
            tpk::mt::Matrix root = tpk::mt::kIdentityMatrix;
            for (int i = 0; i < 3; ++i) root.m[i][i] = kPlateScale;
            root.m[3][1] = RowOffset(k, n);
            m_model.Draw(context, root);
            ++m_drawnPlates;
        }
    }
    ui::TextDrawParam text;
    // The sizes are compared first, so a lost seat with plates still listed returns before the
    // font is begun.
    if (m_shown.size() != n || !BeginHudText(*this, context, viewport, kTextScale, kTextSpacing, kOutlineWidth, text))
        return;
    for (size_t k = n; k-- > 0;) {
        const float y = RowOffset(k, n);
        const std::u16string ammo = UIntToWString(m_shown[k].ammo);
        ui::DrawTextAligned(text, ui::TextRect{50.0f, y - 55.0f, 240.0f, 32.0f}, m_shown[k].name.c_str(),
                            ui::kTextShrinkX);
        ui::DrawTextAligned(text, ui::TextRect{30.0f, y - 26.0f, 240.0f, 32.0f}, ammo.c_str(), ui::kTextShrinkX);
    }
    EndHudText(text);
}
