#pragma once
// The prompt in the middle of a soldier's view: "HUD_BOARD_RESCUE" while
// the soldier can rescue a downed member of its team, else
// "HUD_BOARD_VEHICLE_RIDE" while it can board a vehicle, else nothing;
// white with a black outline at scale 0.7, centred just below the middle
// (10 units) at depth -600. One per soldier HUD.
//
// Threads as every HUD widget (HudBase.h): the text is looked up in
// OnUpdate (main thread), so a language change shows at the next step, and
// drawn in Draw (render thread).
#include <string>

#include "ui/hud/HudBase.h"

class HudPlayer_RescueMessage : public MultiPlayHud_Base {
public:
    static constexpr const char16_t* kRescueKey = u"HUD_BOARD_RESCUE";
    static constexpr const char16_t* kBoardKey = u"HUD_BOARD_VEHICLE_RIDE";
    static constexpr float kDepth = -600.0f;
    static constexpr float kTextScale = 0.7f;
    static constexpr float kTextY = 10.0f;

    // What a step reads of the soldier.
    struct Reading {
        bool alive = false;
        bool rescue = false;  // a downed team member lies within reach
        bool board = false;   // a vehicle can be boarded
    };
    static Reading Read(const SoldierBase* soldier);

    explicit HudPlayer_RescueMessage(const InitParam& param) : MultiPlayHud_Base(param) {}

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // The prompt of a reading: the rescue text before the board text.
    void Step(const Reading& reading);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    // The key of the prompt shown now; null for none.
    const char16_t* GetKey() const { return m_key; }
    const std::u16string& GetText() const { return m_text; }

private:
    bool m_alive = false;
    const char16_t* m_key = nullptr;
    std::u16string m_text;
};
