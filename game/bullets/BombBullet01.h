#pragma once
// BombBullet01: an explosive thrown or placed that goes off later. One class
// covers the grenade that bounces or rolls, the charge that sticks where it
// lands and waits for its shooter's order, the proximity mine that watches
// a sector in front of it, and the directional mine that fires a fan of
// pellets. It flies under its controller like every bullet; once stuck its
// lifetime no longer ends it, only a blast does. A blinking lamp shows that
// it is armed; a sector mine also shows its sector as four red lines.
//
// Custom parameter node, by position: 0 int contact (0 stick, 1 slide at
// constant speed, other bounce), 1 int detect (1 sector trigger), 2 float
// bounce rate, 3 int arming steps, 4 int fuse steps per order number (also
// a sector trigger's fuse), 5 floats lamp offset (bomb space), 6 int blast
// (0 explosion, 1 pellet fan, 2 sparks, other none), 7 the fan node [floats
// (a0 half yaw width, a1 low, a2 high elevation), float range, int pellets,
// int pellet life, float pellet speed, float pellet size, pellet node],
// 8 SE preset names (landing, armed beep, trigger, bounce). Missing
// positions read as defaults (traced) and missing presets play nothing; a
// sector trigger without a fan blast has an empty sector that never fires.
//
// Main thread, except Render (render thread, reading what SafeUpdate kept).
// Owned by the scene's lists. World units, steps; state times in seconds.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "audio_media/sound/SoundBank.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletModel.h"
#include "game/effects/EmitterParts.h"
#include "game/objects/StateMachine.h"
#include "graphics/deferred/DrawUtility.h"

class BombBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    enum BounceType : int32_t { kStick = 0, kSlide = 1 };
    enum BlastType : int32_t { kExplosion = 0, kFan = 1, kSparks = 2 };
    enum SeIndex : int32_t { kSeLanding = 0, kSeArmed = 1, kSeTrigger = 2, kSeBounce = 3 };
    static constexpr int32_t kFanPoints = 8;
    // Contacts below this n.y are walls to a bouncing bomb, above this to a
    // sliding one ground.
    static constexpr float kBounceWallY = 0.6f;
    static constexpr float kSlideGroundY = 0.75f;

    // The watched sector: the range and the bounds of the negated elevation
    // and of the yaw (radians).
    struct Sector {
        float range = 0.0f;
        float elevLow = 0.0f;
        float elevHigh = 0.0f;
        float yaw = 0.0f;
    };

    explicit BombBullet01(InitParam& param);
    ~BombBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // Starts the fuse: `delay` steps, then the blast.
    void Trigger(int32_t delay);

    // Bounce callbacks of the controller (user = the bomb).
    static void ReflectCallback(BulletControl* controller, const BulletContact& contact, void* user);
    static void SlideCallback(BulletControl* controller, const BulletContact& contact, void* user);

    // Whether a point lies in the sector of a bomb at `world`.
    static bool InSector(const Sector& sector, const tpk::mt::Matrix& world, const tpk::mt::Vector& point);

    enum class Stage { Idle, Detect, Fuse, Fan, None };
    Stage CurrentStage() const;
    bool Armed() const { return m_arm_steps == 0; }
    int32_t Fuse() const { return m_fuse; }
    const Sector& GetSector() const { return m_sector; }
    int32_t BlastType() const { return m_blast_type; }
    // Pellets made by the fan and blasts shown (tests read them).
    int32_t PelletsFired() const { return m_pellets_fired; }
    int32_t Blasts() const { return m_blasts; }
    // Times the fuse was entered (each plays the trigger sound).
    int32_t FuseEntries() const { return m_fuse_entries; }
    const tpk::mt::Vector& LampOffset() const { return m_lamp_offset; }
    // Whether the lamp (and the fan lines) draw in the frame SafeUpdate kept.
    bool LampLit() const;
    bool DrawsFanLines() const { return m_detect_type == 1 && LampLit(); }
    const xgl::ren::LinePoint* FanPoints() const { return m_fan_points; }

private:
    void StateIdle(int32_t phase, void* a, void* b);
    void StateDetect(int32_t phase, void* a, void* b);
    void StateFuse(int32_t phase, void* a, void* b);
    void StateFan(int32_t phase, void* a, void* b);
    void ReadFan();
    void Blast();
    void FirePellets();
    void PlaySe(int32_t index);
    const tpk::TpoValue* FanNode(int32_t position) const;

    int32_t m_bounce_type = 0;
    int32_t m_detect_type = 0;
    Sector m_sector;
    float m_scale = 1.0f;
    float m_time = 0.0f;
    float m_bounce_rate = 0.0f;
    int32_t m_arm_steps = 0;
    int32_t m_delay_step = 0;
    int32_t m_fuse = 0;
    int32_t m_blast_type = 0;
    const tpk::TpoValue* m_fan_param = nullptr;
    StateMachine::RunRecord m_state;
    StateMachine::Agent<BombBullet01> m_agent;
    effects::EmitterTexture m_lamp;  // "Particle3_k.dds"
    BulletModel m_model;
    audio::SePresetList m_se_list;
    audio::SoundPlaybackRef m_sound;
    tpk::mt::Matrix m_draw_matrix = tpk::mt::kIdentityMatrix;
    float m_draw_time = 0.0f;
    tpk::mt::Vector m_lamp_offset{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_draw_armed = false;
    bool m_draw_model = false;
    bool m_draw_finished = false;
    xgl::ren::LinePoint m_fan_points[kFanPoints] = {};
    int32_t m_pellets_fired = 0;
    int32_t m_blasts = 0;
    int32_t m_fuse_entries = 0;
};
