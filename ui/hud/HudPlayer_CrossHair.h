#pragma once
// The sight of one weapon of one weapon slot.
// Until it is built it keeps its record and draws nothing; BuildSoldierHud
// already places it in the soldier HUD's order. Threads as every HUD widget
// (HudBase.h).
#include <cstdint>

#include "ui/hud/HudBase.h"

class HudPlayer_CrossHair : public HudBase {
public:
    struct InitParam : HudSoldierInitParam {
        uint32_t slot = 0;
        uint32_t weapon = 0;  // index within the slot
    };
    explicit HudPlayer_CrossHair(const InitParam& param)
        : HudBase(param),
          m_soldier(param.soldier),
          m_slot(param.slot),
          m_weapon(param.weapon) {
        SetDrawMode(HudDrawMode::Perspective);
    }
    void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}
    uint32_t GetSlot() const { return m_slot; }
    uint32_t GetWeapon() const { return m_weapon; }

private:
    HudSoldierLink m_soldier;
    uint32_t m_slot = 0;
    uint32_t m_weapon = 0;
};
