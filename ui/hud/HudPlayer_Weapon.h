#pragma once
// The panel of one weapon of one weapon slot in a bottom corner of the view
// (slot 0 right, the other slots left): a gauge model with the weapon's
// icon, its name and "ammunition/capacity". Only the panel of a slot's
// current weapon shows: when the current weapon changes the old panel
// slides 200 units out while turning 90 degrees and the new one slides in,
// both over 10 steps. Nothing shows while the soldier rides (the vehicle
// gauge takes over); a panel keeps its state through the ride.
//
// The gauge inside the panel:
// - energy mode (the soldier's "gauge_setting" is not 0, file
//   "EnergyGuage_R_P.tpo"): "WeaponBar" fills by the weapon's readiness
//   while it recharges, pulsing red, else by ammunition / capacity;
//   "WingBar" by the soldier's flight energy, pulsing orange at a quarter
//   or less and red while exhausted; material track t runs while the
//   weapon is ready, t + 1 once per recharge;
// - an impact hammer: "HammerGrad1" to "HammerGrad3" fill by the charge
//   levels reached (all red at level 2) and pulse while charging; the level
//   marks "Level1" and "Level2" sit at the levels' share between the nodes
//   "Top" and "Bottom". Without a hammer its materials are hidden.
//
// Threads as every HUD widget (HudBase.h): OnUpdate reads the soldier and
// its weapon on the main thread and keeps what Draw needs; Draw (render
// thread) writes the gauge's materials and draws. Blink phases advance per
// drawn frame (0.04 pi a frame). Owned by its camera's list. Units: the
// widget's 3-D units (the model's root scaled by 25), anchors in pixels of
// a 1920 x 1080 window.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/MaterialAnimation.h"
#include "ui/hud/HudBase.h"
#include "ui/hud/HudModel.h"
#include "ui/hud/HudTransformTween.h"

class HudPlayer_Weapon : public HudBase {
public:
    static constexpr const char16_t* kEnergyFile = u"app:/Hud/EnergyGuage_R_P.tpo";
    static constexpr const char16_t* kRightFile = u"app:/Hud/EnergyGuage_R_B.tpo";
    static constexpr const char16_t* kLeftFile = u"app:/Hud/EnergyGuage_L_B.tpo";
    static constexpr float kDepth = -700.0f;
    static constexpr float kDepthTwoPlayers = -900.0f;
    static constexpr uint32_t kSlideSteps = 10;
    static constexpr float kAwayX = 200.0f;
    static constexpr float kRootScale = 25.0f;
    static constexpr float kTextScale = 0.9f;
    static constexpr float kTextSpacing = 2.0f;
    static constexpr float kOutlineWidth = 2.0f;
    static constexpr float kBlinkStep = 0.12566371f;  // 0.04 pi a drawn frame
    static constexpr float kLowEnergy = 0.25f;

    struct InitParam : HudSoldierInitParam {
        int32_t firstSlot = 0;  // 1 for weapon slot 0
        uint32_t slot = 0;
        uint32_t weapon = 0;       // index within the slot
        uint8_t gaugeSetting = 0;  // 1 when the soldier's "gauge_setting" is not 0
    };

    // What a step reads of the soldier and the panel's weapon.
    struct Reading {
        bool alive = false;
        bool current = false;  // the weapon is its slot's current one
        bool riding = false;
        std::u16string name;
        uint32_t ammo = 0;
        uint32_t capacity = 0;   // "AmmoCount"
        float readiness = 1.0f;  // 1 when ready
        float energy = 0.0f;     // flight energy and its maximum
        float energyMax = 0.0f;
        bool exhausted = false;
        int32_t charge = 0;  // the hammer's charge
        int32_t uiSize = 0;
    };
    static Reading Read(const SoldierBase* soldier, uint32_t slot, uint32_t weapon);

    explicit HudPlayer_Weapon(const InitParam& param);

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // One step from a reading; `frames` advances the material tracks.
    void Step(const Reading& reading, float frames = 1.0f);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    // The hammer set-up from its levels' charge thresholds (ascending); an
    // empty list is no hammer. Called at construction with the weapon's
    // levels when it is an impact hammer.
    void SetupHammer(std::span<const int32_t> thresholds);
    // The gauge's material writes of a frame (Draw's, before the model
    // draws): the energy bars in energy mode, then the hammer's bars.
    void UpdateGauges();

    // The anchor in viewport pixels and the layout of a panel.
    struct Layout {
        float x = 0.0f, y = 0.0f, turn = 0.0f;
        float iconLeft = 0.0f, iconU = 1.0f;
        float nameX = 0.0f, ammoX = 0.0f;
        int32_t align = 0;
    };
    Layout LayoutOf(const HudViewport& viewport, int32_t windowWidth, int32_t windowHeight) const;

    const InitParam& GetRecord() const { return m_record; }
    bool IsRight() const { return m_record.firstSlot != 0; }
    bool IsEnergyMode() const { return m_record.gaugeSetting != 0; }
    bool IsHammer() const { return !m_thresholds.empty(); }
    bool IsShown() const { return m_shown; }
    bool IsCurrent() const { return m_current; }
    const HudTransformTween& GetSlide() const { return m_slide; }
    float GetDepth() const { return m_depth; }
    float GetDrawnDepth() const { return m_drawnDepth; }
    bool WasDrawn() const { return m_drawn; }
    const std::u16string& GetNameText() const { return m_reading.name; }
    const std::u16string& GetAmmoText() const { return m_ammoText; }
    const HudModel& GetModel() const { return m_model; }
    int32_t GetTrack() const { return m_track; }
    // The material track t + k, null without it.
    const tpm::MaterialAnimation::Track* GetTrackState(int32_t k);
    bool HasIcon() const { return m_iconLoaded; }

private:
    void UpdateEnergy();
    void UpdateHammer();
    void SetColour(const char16_t* material, const char16_t* parameter, const float (&value)[4]);

    HudSoldierLink m_soldier;
    InitParam m_record;
    HudModel m_model;
    float m_depth = kDepth;
    float m_drawnDepth = 0.0f;
    bool m_shown = false;
    bool m_current = false;
    bool m_drawn = false;
    HudTransformTween m_slide;
    Reading m_reading;
    std::u16string m_ammoText;
    xgl::gs::SamplerState m_sampler;
    xgl::gs::TextureFile m_icon;
    bool m_iconLoaded = false;
    // The gauge.
    std::vector<int32_t> m_thresholds;  // the hammer's levels; empty: no hammer
    float m_hammerColours[3][4] = {};
    float m_weaponBarColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_wingBarColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    tpm::MaterialAnimation m_tracks;
    int32_t m_track = -1;  // t; -1 without tracks
    float m_hammerPhase = 0.0f;
    float m_weaponPhase = 0.0f;
    float m_wingPhase = 0.0f;
    bool m_sizeTraced = false;
};
