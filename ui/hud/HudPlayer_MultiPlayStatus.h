#pragma once
// The name plates of the soldier's allies in play with others.
// Until it is built it keeps its record and draws nothing; BuildSoldierHud
// already places it in the soldier HUD's order. Threads as every HUD widget
// (HudBase.h).
#include <cstdint>

#include "ui/hud/HudBase.h"

class HudPlayer_MultiPlayStatus : public MultiPlayHud_Base {
public:
    explicit HudPlayer_MultiPlayStatus(const InitParam& param) : MultiPlayHud_Base(param) {}
    void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}
};
