#pragma once
// The ballistic controller that every bullet owns: its creation parameters,
// its motion in fixed 1/60 s steps under its own acceleration (world gravity
// times the bullet's factor), the one sweep per frame through the physics
// world and the hit volumes of characters, the contacts and damage that
// follow, bounces, age, fuse, sticking to a body or a character's hit shape,
// and ground-following. BulletMtSystem steps every registered controller
// (PreStep, the casts as worker jobs, ResolveSweep) before the physics world
// step; the bullet calls Update in its own Update pass afterwards and reads
// m_contacts and m_finished.
//
// A bullet kind holds one controller, calls SetUp from its constructor
// with its world matrix, its InitParam and itself as the host, then sets
// what its kind needs (m_contact_mode, m_fuse, m_touch_damage, m_continuous,
// m_expire, m_hit_sound, the callbacks, StartGroundFollow); in its Update
// pass it calls Update, reacts to m_contacts and removes itself once
// m_finished is set. It may write m_velocity and m_accel between steps.
//
// Threads: everything runs on the main thread, except that the cast
// commands a controller fills are carried out by BulletMtSystem's workers
// while the main thread waits; those jobs only read the commands and write
// the result slots they point to. Ownership: the bullet owns its controller
// by value; the controller registers itself with BulletMtSystem at SetUp
// and leaves it in its destructor; it holds weak handles of its shooter and
// target and counted references of the bodies it touched or stuck to.
// Units: positions in world units; the InitParam's speeds are units per step,
// the controller's m_velocity units per second and m_accel units per second
// squared; lives and ages in steps.
#include <cstdint>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/HitQuery.h"
#include "audio_media/sound/SePreset.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "platform/physics/Query.h"
#include "platform/physics/Shape.h"

namespace tpk {
struct TpoValue;
class SerialStream;
}
namespace xgs::game {
class SceneObject;
struct UpdateContext;
}
class BulletMtSystem;
class GameObjectBase;
struct AttackTarget;
class HitVolume;

// One contact of the current step, read by the bullet after BulletMtSystem's
// step (or the network). The body reference keeps the body alive.
struct BulletContact {
    tpk::mt::Vector m_bullet_position{0.0f, 0.0f, 0.0f, 1.0f};  // the bullet before the sweep
    tpk::mt::Vector m_point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_normal{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_material = 0;  // material code of a world hit, 0 for objects
    xgs::havok::PhysicsRef<pal::physics::WorldObject> m_body;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_object;  // the body's owner, empty when it has none
};

// The world ray of one controller's sweep: cast by a worker against exactly
// the controller's world candidates; the closest hit lands in `result`.
struct BulletRayCommand {
    pal::physics::RayInput input;
    const hit_query::Candidates* candidates = nullptr;
    pal::physics::RayHit* result = nullptr;
    int32_t hits = 0;
};

// What one linear cast found: the closest contact of the bullet's sphere
// with one candidate, at fraction `fraction` of the sweep.
struct BulletCastResult {
    bool hit = false;
    float fraction = 1.0f;
    tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector normal{0.0f, 0.0f, 0.0f, 0.0f};
    pal::physics::WorldObject* body = nullptr;  // the candidate
};

// The bullet's sphere swept from its transform to `to` against one candidate.
struct BulletCastCommand {
    pal::physics::Collidable moving;
    pal::physics::Vector4 to;
    pal::physics::WorldObject* candidate = nullptr;
    BulletCastResult* result = nullptr;
};

class BulletControl {
public:
    // Collision filter words of the bullet's queries.
    static constexpr uint32_t kQueryFilter = 9;     // broad phase of a sweep, blasts
    static constexpr uint32_t kBulletFilter = 10;   // the bullet's sphere and its object casts
    static constexpr uint32_t kWorldRayFilter = 11;
    static constexpr uint32_t kGroundRayFilter = 19;
    // How far past a stopping step's end its world ray looks; surfaces
    // within half of it count as on the end.
    static constexpr float kEndMargin = 0.002f;
    // The largest float below 60: steps per second as velocities are kept.
    static constexpr float kStepsPerSecond = 59.999996f;
    static constexpr float kStepSeconds = 0.016666668f;

    // Contact modes.
    enum : int32_t { kContactStop = 0, kContactBounce = 1, kContactBounceAll = 2, kContactStick = 3 };
    // Motion modes.
    enum : int32_t { kModeBallistic = 0, kModeGround = 1 };
    // State-callback codes.
    enum : int32_t { kStateBounce = 0, kStateSticky = 1, kStateContact = 2 };

    // The creation record's bullet part. Copies take their own weak
    // references of shooter and target.
    struct InitParam {
        // Velocity in units per step that reaches `target` from `from` under
        // the bullet's gravity; stores its length in m_speed. A speed of 0 or
        // less gives a zero velocity (and m_speed 0).
        void AimAt(tpk::mt::Vector* out, const tpk::mt::Vector& target, const tpk::mt::Vector& from, float speed);
        // The same, m_speed unchanged.
        void AimAtKeepSpeed(tpk::mt::Vector* out, const tpk::mt::Vector& target, const tpk::mt::Vector& from,
                            float speed) const;

        float m_damage_rate = 1.0f;
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_owner;
        tpk::mt::Vector m_owner_velocity{0.0f, 0.0f, 0.0f, 1.0f};  // units per step
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_target;
        // The lock-on weapons' attack-target entry (missiles steer by it).
        tpk::ut::WeakPtr<AttackTarget> m_attack_target;
        uint64_t m_link = 0;  // carried for the kinds; the controller never reads it
        int32_t m_team = -1;
        float m_speed = 2.0f;      // "AmmoSpeed", units per step
        int32_t m_alive_time = 180;  // "AmmoAlive", steps
        float m_damage = 0.0f;     // "AmmoDamage"
        float m_explosion = 0.0f;  // "AmmoExplosion": blast radius
        bool m_is_penetration = false;  // "AmmoIsPenetration"
        bool m_friendly_damage = false;
        bool m_ignore_friend = false;
        bool m_ignore_human = false;
        bool m_hit_owner = false;
        float m_size = 0.1f;               // "AmmoSize"
        float m_hit_size_adjust = 1.0f;    // "AmmoHitSizeAdjust"
        float m_hit_impulse_adjust = 1.0f; // "AmmoHitImpulseAdjust"
        float m_damage_param = 0.5f;
        tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};  // "AmmoColor"
        float m_gravity_factor = 0.0f;     // "AmmoGravityFactor"
        const tpk::TpoValue* m_custom_parameter = nullptr;  // "Ammo_CustomParameter"
        audio::SePreset m_hit_se;          // "AmmoHitSe"
    };

    using BounceCallback = void (*)(BulletControl* controller, const BulletContact& contact, void* user);
    // code 0 after a bounce (data: const float*, the cosine of the turn), 1 on
    // a stick (no data), 2 after a contact (data: const BulletContact*).
    using StateCallback = void (*)(BulletControl* controller, int32_t code, const void* data, void* user);
    // Whether a game object is a human character; registered by the layer
    // that has them. Until then no object is.
    using HumanTest = bool (*)(const GameObjectBase& object);

    BulletControl();
    ~BulletControl();
    BulletControl(const BulletControl&) = delete;
    BulletControl& operator=(const BulletControl&) = delete;

    // Sets the controller up from the launch matrix (rows: x, y, z axes, z
    // the direction of flight; position) and the record, and registers it
    // with BulletMtSystem. `host` is the bullet that owns the controller:
    // once it is being removed the controller retires (no more sweeps, hits
    // or fuse blast).
    void SetUp(const tpk::mt::Matrix& launch, const InitParam& param, xgs::game::SceneObject* host = nullptr);
    // Makes the sphere (kept when its radius is m_hit_radius already) and
    // its collidable for the current m_hit_radius.
    void CreateCollisionShape();
    // Switches to ground-following at `height` above the ground; true when
    // ground was found within 2 x height below.
    bool StartGroundFollow(float height);
    // BulletMtSystem's per-step work before the casts. With deferSweep a
    // ballistic sweep's broad phase is left pending for the workers:
    // CastPendingSweep (any thread, while the world is only read),
    // PrepareSweepCandidates (any thread, while no one writes the hit
    // volumes: those met brought into place, each once), FinishPendingSweep
    // (any thread, once every preparation is done: the candidates) take it
    // up in that order.
    void PreStep(const xgs::game::UpdateContext& context, bool deferSweep = false);
    bool HasPendingSweep() const { return m_sweep_pending != 0; }
    void CastPendingSweep(pal::physics::QueryScratch* scratch);
    void PrepareSweepCandidates();
    void FinishPendingSweep();
    // The bullet's per-step work after BulletMtSystem's step.
    void Update();
    // Ends the controller at once, without a fuse blast: nothing more is
    // swept, hit or damaged. For a bullet that is being removed.
    void Retire();

    // The hit tests (called by BulletMtSystem in this order).
    static bool AcceptBody(pal::physics::WorldObject* body, void* controller);
    void GatherCandidates(const tpk::mt::Vector& from, const tpk::mt::Vector& to, bool withWorld);
    // False when this sweep casts no world ray.
    bool BuildWorldRay(BulletRayCommand& command);
    // Fills one command per object candidate.
    void BuildObjectCasts(BulletCastCommand* commands);
    void ResolveSweep();

    void AddContact(const tpk::mt::Vector& damagePosition, const tpk::mt::Vector& velocity,
                    pal::physics::WorldObject* body, const tpk::mt::Vector& point, const tpk::mt::Vector& normal,
                    int32_t material);
    void Explode();
    // World direction of the stuck normal, (0, 1, 0, 1) once the stuck body
    // (or the stuck character) is gone.
    tpk::mt::Vector GetStickNormal() const;
    void ClearStick();

    // Online: resends the stick state with a growing back-off (the 5th call,
    // then 17, 65, 257 and 1025 calls after the send before, then never);
    // `force` sends at once and restarts the series. Kinds that stick call
    // it every step; nothing happens offline, without a state callback or
    // while not stuck.
    void ResendSticky(bool force);
    // Offline: a contact was recorded this step. Online: a contact's object
    // still exists and is no network object or one this machine controls.
    bool HasLocalContact() const;
    // The payloads of the Sticky and Contact bullet events. A serialiser is
    // false when the stick target or contact object has no network key or
    // its body no world-object reference (world contacts are never sent).
    // The readers act only while a game session exists; a body or object
    // that cannot be found, or a non-finite point or normal, changes nothing.
    bool Online_Sticky_Serialize(tpk::SerialStream& stream) const;
    bool Online_Sticky_Deserialize(tpk::SerialStream& stream);
    bool Online_Contact_Serialize(tpk::SerialStream& stream) const;
    bool Online_Contact_Deserialize(tpk::SerialStream& stream);

    void SetStateCallback(StateCallback callback, void* user) {
        m_state_callback = callback;
        m_state_user = user;
    }
    void SetBounceCallback(BounceCallback callback, void* user) {
        m_bounce_callback = callback;
        m_bounce_user = user;
    }
    bool IsRegistered() const { return m_registered != 0; }
    // Unique among all controllers the process ever made: a controller made
    // later at a freed one's address has a new serial.
    uint64_t GetSerial() const { return m_serial; }
    xgs::game::SceneObject* GetHost() const { return m_host; }

    static void SetHumanTest(HumanTest test);

    // ---- state, read and written by the bullet kinds ----
    xgs::havok::PhysicsRef<pal::physics::Shape> m_shape;
    pal::physics::Transform m_transform;
    pal::physics::Collidable m_collidable;
    tpk::ut::Buffer<BulletContact> m_contacts;
    HitResultList m_hit_results;
    DamageInfo m_damage_info;
    HitSet m_hit_set;
    hit_query::TargetCollector m_collector;
    tpk::mt::Vector m_cast_from{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_cast_to{0.0f, 0.0f, 0.0f, 1.0f};
    float m_cast_limit = 1.0f;
    uint8_t m_cast_world = 0;
    uint8_t m_cast_pending = 0;
    uint8_t m_sweep_pending = 0;  // the broad-phase cast of the path below is yet to run
    std::vector<HitVolume*> m_dirty_volumes;  // met by the pending sweep, elements not in place
    tpk::mt::Vector m_sweep_from{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_sweep_to{0.0f, 0.0f, 0.0f, 1.0f};
    hit_query::Candidates m_world_candidates;
    hit_query::Candidates m_object_candidates;
    pal::physics::RayHit m_world_result;
    std::vector<BulletCastResult> m_object_results;
    int32_t m_mode = kModeBallistic;
    InitParam m_param;
    int32_t m_age = 0;
    int32_t m_step_count = 0;
    uint8_t m_finished = 0;
    uint8_t m_finished_now = 0;
    uint8_t m_hit_world = 0;
    uint8_t m_hit_barrier = 0;
    uint8_t m_explosive = 0;
    uint8_t m_fuse = 0;
    int32_t m_contact_mode = kContactStop;
    BounceCallback m_bounce_callback = nullptr;
    void* m_bounce_user = nullptr;
    uint8_t m_touch_damage = 0;
    uint8_t m_can_hit_owner = 0;
    uint8_t m_penetrate = 0;
    uint8_t m_expire = 1;
    uint8_t m_hit_sound = 1;
    uint8_t m_continuous = 0;
    tpk::mt::Vector m_axis_x{1.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_axis_y{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_axis_z{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_accel{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_prev_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_batched = 0;
    uint8_t m_sweep = 0;
    StateCallback m_state_callback = nullptr;
    void* m_state_user = nullptr;
    float m_hit_radius = 0.1f;
    float m_ground_height = 0.0f;
    // The stick block: the stick point and normal are in the frame of the
    // stuck body, or of the character's hit shape when m_stuck_volume is set.
    uint8_t m_stuck = 0;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_stuck_target;
    tpk::mt::Vector m_stuck_point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_stuck_normal{0.0f, 0.0f, 0.0f, 1.0f};
    HitVolume* m_stuck_volume = nullptr;
    int32_t m_stuck_shape_handle = -1;  // the element of m_stuck_volume
    xgs::havok::PhysicsRef<pal::physics::WorldObject> m_stuck_body;
    xgs::havok::PhysicsRef<pal::physics::WorldObject> m_stuck_hit_body;
    uint8_t m_registered = 0;
    int32_t m_sync_step = 0;
    int32_t m_sync_countdown = 0;

private:
    friend class BulletMtSystem;

    void BallisticStep(bool deferSweep);
    void GroundStep();
    void BallisticPostStep();
    void GroundPostStep();
    // Finishes the bullet (a fuse bullet explodes first) unless it already is.
    void Finish();
    void Bounce(const BulletContact& contact);
    void FollowStuckBody();
    void Stick(const BulletContact& contact);
    // Steps 2-3 of a stick: the followed frame (hit-volume element or body)
    // and the hit body; `frame` receives the frame's matrix.
    void BindStickFrame(pal::physics::WorldObject* body, tpk::mt::Matrix* frame);
    // The first hit of a single world ray (filter 19) against the candidates
    // the bullet filter keeps.
    bool CastGroundRay(const tpk::mt::Vector& from, const tpk::mt::Vector& to, pal::physics::RayHit* hit);
    bool HostRemoved() const;

    xgs::game::SceneObject* m_host = nullptr;
    uint64_t m_serial = 0;
    float m_shape_radius = -1.0f;
    // BulletMtSystem's list.
    BulletMtSystem* m_system = nullptr;
    BulletControl* m_system_prev = nullptr;
    BulletControl* m_system_next = nullptr;
    // Whether PreStep must run on the stepping thread in list order: a
    // ground-following step deals damage and a locked-on bullet raises its
    // target's counter. Set wherever the mode or the record changes; beside
    // the list link, so the system's walk reads one line a controller.
    uint8_t m_pre_step_shared = 0;
};
