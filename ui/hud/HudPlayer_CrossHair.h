#pragma once
// The sight of one weapon of one weapon slot: the model the weapon's
// "Sight_animation_model" names, at the middle of the view at depth -800
// (whatever the HUD-size option and the number of players), its root
// scaled by 25. It shows only while its weapon is the slot's current one,
// and hides while the soldier rides, while the current weapon of slot 0 is
// not ready (a reload; a soldier of class 3 keeps it) and while the camera
// is under an override. A weapon without a sight model gets a widget that
// never draws.
//
// Threads as every HUD widget (HudBase.h): OnUpdate reads the soldier and
// the camera on the main thread, Draw draws what it kept on the render
// thread. Owned by its camera's list; the model is its own (made from the
// weapon's parameters at construction), so it outlives the weapon.
#include <cstdint>
#include <memory>

#include "ui/hud/HudBase.h"

class AnimationModel;

class HudPlayer_CrossHair : public HudBase {
public:
    static constexpr const char16_t* kSightKey = u"Sight_animation_model";
    static constexpr float kDepth = -800.0f;
    static constexpr float kRootScale = 25.0f;
    // The class that aims through its sight during a reload.
    static constexpr int32_t kKeepsSightClass = 3;

    struct InitParam : HudSoldierInitParam {
        uint32_t slot = 0;
        uint32_t weapon = 0;  // index within the slot
    };

    // What a step reads of the soldier and the camera.
    struct Reading {
        bool alive = false;
        bool riding = false;
        bool current = false;    // the watched weapon is its slot's current one
        bool firstReady = true;  // slot 0's current weapon is fully ready
        int32_t soldierClass = 0;
        bool overridden = false;  // the camera is under an override
    };
    static Reading Read(const SoldierBase* soldier, uint32_t slot, uint32_t weapon,
                        const xgs::game::SceneCamera* camera);
    // Whether a reading shows the sight (the model aside).
    static bool Shows(const Reading& reading);

    explicit HudPlayer_CrossHair(const InitParam& param);
    ~HudPlayer_CrossHair() override;

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    void Step(const Reading& reading) { m_reading = reading; }
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    uint32_t GetSlot() const { return m_slot; }
    uint32_t GetWeapon() const { return m_weapon; }
    bool HasSight() const { return m_model != nullptr; }
    // Whether the last Draw drew the sight, and where its root stood.
    bool WasDrawn() const { return m_drawn; }
    const tpk::mt::Vector& GetDrawnPosition() const { return m_drawnPosition; }
    AnimationModel* Model() const { return m_model.get(); }

private:
    HudSoldierLink m_soldier;
    uint32_t m_slot = 0;
    uint32_t m_weapon = 0;
    std::unique_ptr<AnimationModel> m_model;
    Reading m_reading;
    bool m_drawn = false;
    tpk::mt::Vector m_drawnPosition{0.0f, 0.0f, 0.0f, 1.0f};
};
