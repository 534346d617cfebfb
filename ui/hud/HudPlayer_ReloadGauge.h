#pragma once
// A bar model ("app:/Hud/ReloadGuage.tpo", the name spelt so) that shows,
// while the current weapon of one weapon slot reloads or recharges, how
// far it is from ready: its material "GuageBar" fills by "threshold". One
// per weapon of every slot; a gauge shows only while its weapon is the
// slot's current one. Weapons whose "ReloadTime" is negative never show
// it, and nothing shows while the soldier rides.
//
// Placement 0 sits left of the middle turned toward it (0.25 radian about
// the vertical axis), 1 right (-0.25), 2 in the middle unturned; all 170
// pixels (of 1080) above the view's middle, 320 (of 1920) in from the side,
// at depth -600.
//
// Threads as every HUD widget (HudBase.h). Owned by its camera's list.
#include <cstdint>

#include "ui/hud/HudBase.h"
#include "ui/hud/HudModel.h"

class HudPlayer_ReloadGauge : public HudBase {
public:
    static constexpr const char16_t* kFile = u"app:/Hud/ReloadGuage.tpo";
    static constexpr const char16_t* kBarMaterial = u"GuageBar";
    static constexpr float kDepth = -600.0f;
    static constexpr float kSideX = 320.0f;    // of 1920
    static constexpr float kAboveMid = 170.0f;  // of 1080
    static constexpr float kTurn = 0.25f;
    static constexpr float kRootScale = 15.0f;

    enum Placement : int32_t { kLeft = 0, kRight = 1, kCentre = 2 };

    struct InitParam : HudSoldierInitParam {
        int32_t placement = kCentre;
        uint32_t slot = 0;
        uint32_t weapon = 0;  // index within the slot
    };

    // What a step reads of the soldier.
    struct Reading {
        bool alive = false;
        bool active = false;   // the watched weapon is its slot's current one
        bool reloads = false;  // the weapon exists and its "ReloadTime" is not negative
        float readiness = 1.0f;
        bool riding = false;
    };
    static Reading Read(const SoldierBase* soldier, uint32_t slot, uint32_t weapon);

    explicit HudPlayer_ReloadGauge(const InitParam& param);

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // One step from a reading. The flags and the readiness change only in
    // steps in which the weapon is current and reloads.
    void Step(const Reading& reading);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    // The anchor in viewport pixels (x, y) and the turn of a placement for a
    // viewport in a window of that size.
    struct Anchor {
        float x = 0.0f, y = 0.0f, turn = 0.0f;
    };
    static Anchor AnchorOf(int32_t placement, const HudViewport& viewport, int32_t windowWidth, int32_t windowHeight);

    int32_t GetPlacement() const { return m_placement; }
    uint32_t GetSlot() const { return m_slot; }
    uint32_t GetWeapon() const { return m_weapon; }
    bool IsActive() const { return m_active; }
    bool IsReloading() const { return m_reloading; }
    float GetReadiness() const { return m_readiness; }
    // Whether the last Draw drew the gauge.
    bool WasDrawn() const { return m_drawn; }
    const HudModel& GetModel() const { return m_model; }

private:
    HudSoldierLink m_soldier;
    HudModel m_model;
    int32_t m_placement = kCentre;
    uint32_t m_slot = 0;
    uint32_t m_weapon = 0;
    bool m_alive = false;
    bool m_riding = false;
    bool m_active = false;
    bool m_reloading = false;
    float m_readiness = 1.0f;
    bool m_drawn = false;
};
