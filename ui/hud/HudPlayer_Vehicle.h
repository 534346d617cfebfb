#pragma once
// The weapon gauge of the vehicle seat the soldier holds.
// Until it is built it keeps its record and draws nothing; BuildSoldierHud
// already places it in the soldier HUD's order. Threads as every HUD widget
// (HudBase.h).
#include <cstdint>

#include "ui/hud/HudBase.h"

class HudPlayer_Vehicle : public HudBase {
public:
    struct InitParam : HudSoldierInitParam {};
    explicit HudPlayer_Vehicle(const InitParam& param)
        : HudBase(param),
          m_soldier(param.soldier) {
        SetDrawMode(HudDrawMode::Perspective);
    }
    void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}

private:
    HudSoldierLink m_soldier;
};
