#pragma once
// The panel of one weapon of one weapon slot: name, icon, ammunition and its charge or energy bars.
// Until it is built it keeps its record and draws nothing; BuildSoldierHud
// already places it in the soldier HUD's order. Threads as every HUD widget
// (HudBase.h).
#include <cstdint>

#include "ui/hud/HudBase.h"

class HudPlayer_Weapon : public HudBase {
public:
    struct InitParam : HudSoldierInitParam {
        int32_t firstSlot = 0;  // 1 for weapon slot 0
        uint32_t slot = 0;
        uint32_t weapon = 0;       // index within the slot
        uint8_t gaugeSetting = 0;  // 1 when the soldier's "gauge_setting" is not 0
    };
    explicit HudPlayer_Weapon(const InitParam& param)
        : HudBase(param),
          m_soldier(param.soldier),
          m_record(param) {
        SetDrawMode(HudDrawMode::Perspective);
    }
    void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}
    const InitParam& GetRecord() const { return m_record; }

private:
    HudSoldierLink m_soldier;
    InitParam m_record;
};
