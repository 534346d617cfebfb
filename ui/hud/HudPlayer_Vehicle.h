#pragma once
// The weapon gauge of the vehicle seat the soldier rides: one plate
// ("app:/Hud/VehicleGuage_L_B.tpo") per weapon of the seat, stacked upward
// from the bottom-left corner 70 units apart (the seat's last weapon at the
// anchor), each with the weapon's name and its ammunition count. The seat's
// weapon list is taken in the first step of a ride and dropped in the
// first step after it; nothing shows while the soldier walks.
//
// Threads as every HUD widget (HudBase.h): OnUpdate reads the soldier and
// the seat's weapons on the main thread (names and counts kept), Draw
// (render thread) draws what it kept. Owned by its camera's list. Units:
// the widget's 3-D units (plates scaled by 20), the anchor in pixels of a
// 1920 x 1080 window.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/hud/HudBase.h"
#include "ui/hud/HudModel.h"

namespace ui {
struct TextDrawParam;
}

// "%u" of the value.
std::u16string UIntToWString(uint32_t value);

// Render thread: the current font set for white text outlined in black,
// `outline` wide, at `scale` with `spacing` in the widget's space (its world
// matrix, view and projection); false, nothing begun, without a font. Each
// begun text ends with EndHudText, which leaves the font plain.
bool BeginHudText(const HudBase& widget, xgl::gs::Context& context, const HudViewport& viewport, float scale,
                  float spacing, float outline, ui::TextDrawParam& text);
void EndHudText(ui::TextDrawParam& text);

class HudPlayer_Vehicle : public HudBase {
public:
    static constexpr const char16_t* kFile = u"app:/Hud/VehicleGuage_L_B.tpo";
    static constexpr float kDepth = -600.0f;
    static constexpr float kDepthTwoPlayers = -800.0f;
    static constexpr float kRowHeight = 70.0f;
    static constexpr float kPlateScale = 20.0f;
    static constexpr float kTurn = 0.25f;
    static constexpr float kTextScale = 0.65f;
    static constexpr float kTextSpacing = 3.0f;
    static constexpr float kOutlineWidth = 2.0f;
    // Bounds the list a seat can give.
    static constexpr size_t kMaxEntries = 64;

    struct InitParam : HudSoldierInitParam {};

    // One weapon entry of the seat: whether it holds a weapon, its name and
    // its ammunition.
    struct Entry {
        bool weapon = false;
        std::u16string name;
        uint32_t ammo = 0;
    };
    // What a step reads of the soldier.
    struct Reading {
        bool alive = false;
        bool riding = false;
        bool seat = false;  // the soldier holds a seat of the ridden vehicle
        std::vector<Entry> entries;
        int32_t uiSize = 0;
    };
    static Reading Read(const SoldierBase* soldier);

    explicit HudPlayer_Vehicle(const InitParam& param);

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    void Step(const Reading& reading);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    // The y offset of list position k of n.
    static float RowOffset(size_t k, size_t n) { return -static_cast<float>(n - 1 - k) * kRowHeight; }

    bool IsRiding() const { return m_riding; }
    // Indices into the seat's weapon entries, in entry order.
    const std::vector<int32_t>& GetList() const { return m_list; }
    // The names and counts kept for the listed entries (empty without a seat).
    const std::vector<Entry>& GetShown() const { return m_shown; }
    float GetDepth() const { return m_depth; }
    float GetDrawnDepth() const { return m_drawnDepth; }
    // The plates the last Draw drew.
    size_t GetDrawnPlates() const { return m_drawnPlates; }
    const HudModel& GetModel() const { return m_model; }

private:
    HudSoldierLink m_soldier;
    HudModel m_model;
    float m_depth = kDepth;
    float m_drawnDepth = 0.0f;
    bool m_alive = false;
    bool m_riding = false;
    int32_t m_uiSize = 0;
    std::vector<int32_t> m_list;
    std::vector<Entry> m_shown;
    size_t m_drawnPlates = 0;
};
