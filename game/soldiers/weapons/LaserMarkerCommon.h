#pragma once
// The beam of the laser markers: while its weapon holds it on, a ray from the
// muzzle along the aim marks the first thing it meets. The marked point is an
// attack target that the marking side's lock-on weapons and support fire
// treat as theirs; the beam is drawn as a pulsing strip of 120 points, two
// spreading rings (or one ring shrinking with the carrier's lock progress)
// and a dot at the point, and it hums with its weapon's fire sound. Online,
// the owner's copy tells the peers when the beam goes on and off and where it
// points (weapon events 5 to 7); remote copies draw what they are told.
//
// Owned by its weapon (a member), which calls Update every step and
// SyncRenderState once a frame from its SafeUpdate. Main thread, except
// Render (render thread, reading only the render copy that SyncRenderState
// wrote). World units; the ring counters and the pulse advance per step.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "game/effects/EmitterParts.h"
#include "game/objects/AttackTargetManager.h"
#include "graphics/deferred/DrawUtility.h"

class GameObjectBase;
class WeaponBase;
namespace hit_query {
class TargetCollector;
}
namespace pal::physics {
class WorldObject;
}
namespace tpk {
class SerialStream;
}

class LaserMarkerCommon : public xgs::umbra::Object {
public:
    // Weapon event kinds of the beam.
    enum EventKind : int32_t { kOnEvent = 5, kPointEvent = 6, kOffEvent = 7 };
    static constexpr int32_t kBeamPoints = 120;
    static constexpr int32_t kBeamPulses = 16;
    static constexpr float kBeamHalfWidth = 0.05f;
    static constexpr int32_t kRingLifetime = 40;
    static constexpr int32_t kRingSpacing = 20;
    static constexpr int32_t kRings = 2;
    static constexpr float kPulseStep = 0.04f;
    static constexpr float kPulseStrength = 0.5f;
    static constexpr float kSoundFadeSeconds = 0.5f;
    // The beam's collision filter word, and the shrinking ring's size at
    // progress 0.
    static constexpr uint32_t kFilterWord = 9;
    static constexpr float kShrinkingRingSize = 10.0f;
    static constexpr const char16_t* kBeamTexture = u"ParticleAlpha_4.dds";
    static constexpr const char16_t* kRingTexture = u"LockOnRing_alpha.dds";

    struct Ring {
        float size = 0.0f;
        tpk::mt::Vector colour{1.0f, 0.0f, 0.0f, 1.0f};
        float previousSize = 0.0f;
        tpk::mt::Vector previousColour{1.0f, 0.0f, 0.0f, 1.0f};
        int32_t counter = 0;
        int32_t lifetime = kRingLifetime;
    };
    // What Render draws, copied once a frame.
    struct RenderCopy {
        tpk::mt::Vector start{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector end{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector marked{0.0f, 0.0f, 0.0f, 1.0f};
        bool hit = false;
        bool on = false;
        int32_t ringMode = 0;
        float progress = 0.0f;
        float phase = 0.0f;
    };
    // One billboard of the marks: the rings use the ring texture, the dot
    // the beam texture.
    struct Mark {
        tpk::mt::Vector position;
        tpk::mt::Vector colour;
        float size;
        bool ringTexture;
    };

    LaserMarkerCommon();
    ~LaserMarkerCommon() override;

    // Registers the attack target of `kind` for the owner (named by the
    // weapon's slot when a weapon is given), loads the textures and places
    // the occlusion object, hidden until the beam reaches somewhere.
    void Initialize(GameObjectBase* owner, WeaponBase* weapon, const tpk::mt::Vector& colour, float width,
                    float weight, float size, int32_t kind);
    // One step: the cast (owner's copy) or what the peers said (remote copy),
    // the beam sound, the rings and the pulse.
    void Update(const tpk::mt::Vector& start, const tpk::mt::Vector& farEnd, bool on, bool suppressed);
    // Once a frame: the render copy, the rings' drawn sizes, the occlusion
    // box and visibility.
    void SyncRenderState();
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    // A peer's beam event of `kind` (5 to 7); the stream stands after the
    // kind. Broken or non-finite input changes nothing (traced).
    void ReceiveEvent(int32_t kind, tpk::SerialStream& stream);

    // The strip Render draws from the render copy: empty while the beam is
    // off or reaches nowhere.
    void BuildBeam(std::vector<xgl::ren::LinePoint>& out) const;
    // The billboards Render draws at the marked point: none without a hit.
    void BuildMarks(std::vector<Mark>& out) const;
    // The occlusion box of the render copy: axes scaled to the beam's half
    // extents, row 3 its centre.
    tpk::mt::Matrix UpdateBounds() const;

    // The filter of the broad phase: skips the owner's own body.
    static bool IgnoreOwnerBody(pal::physics::WorldObject* candidate, void* user);

    AttackTarget* Target() const { return m_target.Get(); }
    const AttackTargetRef& TargetRef() const { return m_target; }
    bool IsOn() const { return m_on; }
    bool IsHit() const { return m_hit; }
    const tpk::mt::Vector& Start() const { return m_start; }
    const tpk::mt::Vector& End() const { return m_end; }
    const tpk::mt::Vector& MarkedPoint() const { return m_marked; }
    const Ring& GetRing(int32_t i) const { return m_rings[static_cast<size_t>(i)]; }
    const RenderCopy& GetRenderCopy() const { return m_copy; }
    float PulsePhase() const { return m_phase; }
    float Width() const { return m_width; }
    bool SoundPlaying() const { return m_playback && m_playback->IsPlaying(); }
    bool OcclusionVisible() const { return m_visible; }

    // Written by the carrying weapon.
    int32_t ringMode = 0;
    float progress = 0.0f;
    audio::SePreset beamSound;

private:
    void Cast(const tpk::mt::Vector& start, const tpk::mt::Vector& end);
    void AdvanceRings();
    void UpdateSound(bool suppressed);
    void Send(int32_t kind, bool queued, const tpk::mt::Vector* point, bool hit);
    bool OwnerIsRemote() const;

    GameObjectBase* m_owner = nullptr;
    WeaponBase* m_weapon = nullptr;
    std::unique_ptr<hit_query::TargetCollector> m_collector;
    AttackTargetRef m_target;
    xgl::anm::SoundPlaybackHandle m_playback;
    tpk::mt::Vector m_start{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_end{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_colour{1.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_fade{1.0f, 0.0f, 0.0f, 0.0f};
    float m_ringStartSize = 0.0f;
    float m_width = 0.0f;
    int32_t m_ringLifetime = kRingLifetime;
    int32_t m_ringSpacing = kRingSpacing;
    int32_t m_restartDelay = 0;
    float m_pulseStep = kPulseStep;
    tpk::mt::Vector m_marked{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hit = false;
    bool m_on = false;
    float m_phase = 0.0f;
    float m_pulseStrength = kPulseStrength;
    RenderCopy m_copy;
    bool m_visible = false;
    std::array<Ring, kRings> m_rings;
    effects::EmitterTexture m_beamTexture;
    effects::EmitterTexture m_ringTexture;
};
