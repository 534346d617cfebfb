#pragma once
// The armour bars of the soldier's followers (draw mode 1, screen pixels).
// Until it is built it keeps its record and draws nothing; BuildSoldierHud
// already places it in the soldier HUD's order. Threads as every HUD widget
// (HudBase.h).
#include <cstdint>

#include "ui/hud/HudBase.h"

class HudPlayer_FollowerDurability : public HudBase {
public:
    struct InitParam : HudSoldierInitParam {};
    explicit HudPlayer_FollowerDurability(const InitParam& param)
        : HudBase(param),
          m_soldier(param.soldier) {
        SetDrawMode(HudDrawMode::Screen);
    }
    void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}

private:
    HudSoldierLink m_soldier;
};
