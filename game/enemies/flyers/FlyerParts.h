#pragma once
// What the flying enemies share (the small saucer, and the strafing saucer
// and the carriers after it): the free-flying sphere body, the hanging
// pendulum that tilts a flyer into its turns and drift, the bank toward a
// turn, the logical orientation from yaw, pitch and bank, the material
// lights that flash and fade, the hover sound that follows the flyer, the
// spawner's launch message, and the object events that carry pushes and
// hits to the peers.
//
// Parts of their owner; main thread only, once per 1/60 s step. World
// units; velocities per second unless named per step; radians.
#include <cstdint>
#include <vector>

#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/FlyingCharacterControl.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "framework/input/ControllerManager.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitPush.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "graphics/model/MaterialAnimation.h"
#include "platform/physics/Body.h"

namespace tpk {
class SerialStream;
}
namespace net {
class HitSyncBuffer;
}
class AnimationModel;
class GameObjectBase;
struct DamageInfo;

namespace flyers {

// A spawner's launch: the payload is a float4 velocity in units per step.
constexpr uint32_t kLaunchMessage = 0x20102;
constexpr float kStepsPerSecond = 60.0f;

// The sphere a flyer flies on. Gravity factor 0 keeps it where its
// velocity takes it; the collision layer is the characters' with a group of
// its own so its own ragdoll never touches it.
struct SphereBodySpec {
    float radius = 5.0f;
    float mass = 1.0f;
    float friction = 0.001f;
    float restitution = 0.1f;
    float gravityFactor = 0.0f;
    uint32_t layer = 2;
};
bool CreateSphereBody(FlyingCharacterControl& flight, const tpk::mt::Matrix& world, const SphereBodySpec& spec);
tpk::mt::Vector BodyLinearVelocity(const FlyingCharacterControl& flight);
tpk::mt::Vector BodyAngularVelocity(const FlyingCharacterControl& flight);
void SetBodyLinearVelocity(FlyingCharacterControl& flight, const tpk::mt::Vector& v);
void AddBodyVelocities(FlyingCharacterControl& flight, const tpk::mt::Vector& linear, const tpk::mt::Vector& angular);

// The yaw of a matrix's forward axis (atan2 of its x and z; 0 when level).
float YawOf(const tpk::mt::Matrix& world);
// Bank toward clamp(turn x scale, -limit, limit) by `rate` of the gap.
float StepBank(float bank, float turn, float scale, float limit, float rate);
// Bank first in the flyer's own frame, then pitch, then yaw.
tpk::mt::Quaternion Orientation(float yaw, float pitch, float bank);
// The rotation whose matrix rows are the move input's axes: out =
// m.x first axis + m.y up axis + m.z forward axis.
tpk::mt::Vector LocalToWorld(const tpk::mt::Quaternion& orientation, const tpk::mt::Vector& m);
// v's components along the three axes.
tpk::mt::Vector WorldToLocal(const tpk::mt::Quaternion& orientation, const tpk::mt::Vector& v);

// A point hung `length` below an anchor that follows the body: it swings
// behind the flyer's moves and, through Sway, tilts the flyer.
class Pendulum {
public:
    Pendulum(float length, float damping, const tpk::mt::Vector& pull);
    // The anchor at `at` with y = 0 and both points one unit below it.
    void Reset(const tpk::mt::Vector& at);
    // new point = anchor + unit((point - anchor) + (point - previous) x
    // damping + pull) x length.
    void Step() { m_motion.UpdateFrame(); }
    void MoveAnchor(const tpk::mt::Vector& at);
    // Every point moved by the offset.
    void Shift(const tpk::mt::Vector& offset);
    // The pull added each step (gravity, or a tilt that leans the flyer).
    void SetPull(const tpk::mt::Vector& pull) { m_motion.push = {pull.x, pull.y, pull.z, 0.0f}; }
    // The turn that brings straight down half way toward the pendulum.
    tpk::mt::Quaternion Sway() const { return m_motion.TurnTowards({0.0f, -1.0f, 0.0f, 0.0f}, 0.5f); }
    const FlightMotion& Motion() const { return m_motion; }

private:
    FlightMotion m_motion;
};

// The lights of a flyer's surface material: a scroll that runs on, and a
// colour that moves toward its target a share per step; each SafeUpdate
// applies base + (0, 0.7 x scroll, 0, 1) to the scroll parameter and base
// x colour to the colour parameter. Without the material nothing is drawn
// differently, but the colour still runs (the tests read it).
class FlyerLights {
public:
    static constexpr float kScrollStep = 0.003f;
    static constexpr float kScrollScale = 0.7f;

    void Bind(tpm::ModelInstance& instance, const char16_t* material, const char16_t* colourParameter,
              const char16_t* scrollParameter);
    void SetColour(const tpk::mt::Vector& colour, float blend);
    void SetTarget(const tpk::mt::Vector& target) { m_target = target; }
    void Step();
    void Apply();
    bool IsBound() const { return !m_colour.bindings.empty(); }

    const tpk::mt::Vector& Colour() const { return m_current; }
    const tpk::mt::Vector& Target() const { return m_target; }
    float Blend() const { return m_blend; }
    float Scroll() const { return m_scroll; }

private:
    tpm::MaterialParameter m_colour;
    tpm::MaterialParameter m_scrollParameter;
    float m_scroll = 0.0f;
    tpk::mt::Vector m_current{2.0f, 2.0f, 2.0f, 1.0f};
    tpk::mt::Vector m_target{2.0f, 2.0f, 2.0f, 1.0f};
    float m_blend = 0.1f;
};

// A looping hum kept in one playback handle that follows the flyer; the
// handle is released (stopping the cue) with the owner.
class HoverSound {
public:
    ~HoverSound() { Release(); }
    // Plays the preset at `at` into the handle.
    void Play(audio::SePreset& preset, const tpk::mt::Vector& at);
    void Follow(const tpk::mt::Vector& at);
    // Plays again and sets the timer to the next hum: first + a draw below
    // `random` from the generator.
    void Restart(audio::SePreset& preset, const tpk::mt::Vector& at, int32_t& timer, uint64_t& seed, int32_t first,
                 int32_t random);
    void Release();
    int32_t played = 0;

private:
    audio::SoundPlaybackRef m_handle;
};

// Object events shared by the flyers: the head is one small integer (the
// kind in its low 4 bits; the high 4 carry an action index where the kind
// has one).
inline int8_t EventHead(int32_t kind, int32_t action = 0) {
    return static_cast<int8_t>((kind & 0x0F) | ((action & 0x0F) << 4));
}
// The push of a hit: the change of linear and angular velocity as packed
// directions (scale 1).
void WriteImpulse(tpk::SerialStream& stream, const tpk::mt::Vector& linear, const tpk::mt::Vector& angular);
bool ReadImpulse(tpk::SerialStream& stream, tpk::mt::Vector& linear, tpk::mt::Vector& angular);

// A hit as the peers see it: local point, normal and push, damage as a
// fraction of the maximum durability.
struct RemoteHit {
    tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector normal{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector push{0.0f, 0.0f, 0.0f, 0.0f};
    float damage = 0.0f;
};
// The count, then per hit the point (scale pointScale / 255), the normal
// (1/255), the push (1) and the damage byte (127ths).
void WriteHits(tpk::SerialStream& stream, const net::HitSyncBuffer& hits, float pointScale);
// At most kMaxHits hits are read; a larger count or a stream cut short
// keeps only the hits read whole (false, traced with `who`).
constexpr int32_t kMaxHits = 5;
bool ReadHits(tpk::SerialStream& stream, float pointScale, std::vector<RemoteHit>& out, const char* who);
// The half diagonal of a model's box (node 0's half extents); 1 without one.
float BoxHalfDiagonal(const float* halfExtents);

// ---- The saucers' shared steps (the small saucer and the strafing saucer) ----

// The input the pad or the AI writes each step.
struct ControlInput {
    tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 0.0f};  // along the flyer's first, up and forward axes
    float speedScale = 1.0f;
    float turn = 0.0f;
    uint8_t fire = 0;
    void Clear() { *this = ControlInput(); }
};
// A bound pad: move = ("LeftStickX", "LeftTrigger" - "RightTrigger",
// "LeftStickY") held to length 1, x moveScale; turn = "RightStickX" x
// turnScale; fire = "A" pressed this frame.
void ReadPad(const xgs::ControllerManager::PlayerInput& pad, float moveScale, float turnScale, ControlInput& input);

// A spawner's launch (kLaunchMessage): the body takes the payload's
// velocity (per step) at once; false without a payload.
bool Launch(FlyingCharacterControl& flight, const void* payload);

// A hit part drawn from `seed` (-1 when the hit has none), and a part's
// point and normal (the hit's position and straight up without one).
int32_t RandomHitPart(const DamageInfo& damage, uint64_t& seed);
tpk::mt::Vector HitPartPoint(const DamageInfo& damage, int32_t index);
tpk::mt::Vector HitPartNormal(const DamageInfo& damage, int32_t index);

// How a hit pushes a flyer's body. A blast (radius r) pushes against the
// part's normal with mass x ((r - 5) / 2 + 5) x blast; a direct hit pushes
// along its push vector with mass x direct, turns it by angular times that
// and rocks it about the point (limit min(rockScale x the turn, 1)).
struct HitPushSpec {
    float blast = 7.0f;
    float direct = 0.01f;
    float angular = 2.0f;
    float rockScale = 3.0f;
    float rockDamping = 0.9f;
};
void PushFromHit(FlyingCharacterControl& flight, const DamageInfo& damage, const tpk::mt::Vector& point,
                 const tpk::mt::Vector& normal, const HitPushSpec& spec, float scale);
// Metal sparks of `size` at the first hit part for a direct hit of at least
// `least`; true when they were spawned.
bool SpawnHitSparks(const DamageInfo& damage, float size, float least);

// A flyer's online part shared by the saucers: the periodic record's
// counter, the push of the hits noted around each hit and sent at most every
// 30 steps, the hits batched for `batch` steps, and the follower a remote
// copy steers its body with.
struct FlyerSync {
    int32_t serializeCounter = 0;
    net::HitPushAccumulator impulse;  // A: linear, B: angular velocity
    uint8_t pushPending = 0;
    int32_t pushHold = 0;
    tpk::mt::Vector sentLinear{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector sentAngular{0.0f, 0.0f, 0.0f, 0.0f};
    net::HitSyncBuffer hits;
    int32_t hitCountdown = 0;
    FlightSteering follower;
    float followSpeed = 0.0f;
    uint8_t wasRemote = 0;

    // A fresh record; flyers made together spread their periodic records
    // over the steps (the counter starts at the count made so far).
    void Start(bool remote, float arrivalRadius);
    // Around a hit's push: the velocities before and the change after.
    void NoteBefore(const FlyingCharacterControl& flight);
    void NoteAfter(const FlyingCharacterControl& flight);
    // True when a noted push longer than 3 goes out now (at most every 30 steps).
    bool TakePendingPush();
    // A direct hit for the peers (its point in the flyer's frame).
    void RecordHit(const DamageInfo& damage, const tpk::mt::Matrix& world, float maxDurability,
                   AnimationModel& model);
    struct Sent {
        bool impulse = false;
        bool hits = false;
    };
    // Each step of a living flyer: the push and hits events as due (of the
    // given kinds), the follow speed, and a copy that became the authority
    // stops following.
    Sent Step(GameObjectBase& owner, int32_t impulseKind, int32_t hitsKind, float pointScale, float speed);
    // The body's velocity toward `wanted` by `blend` (a remote copy through
    // its follower).
    void SteerBody(FlyingCharacterControl& flight, const GameObjectBase& owner, const tpk::mt::Vector& wanted,
                   float blend, bool remote);
    // While following, the pendulum moves with the body's jump.
    void ShiftPendulum(Pendulum& pendulum, const tpk::mt::Vector& at) const;
};
// The scale of hit points on the wire: the model's box half diagonal.
float HitPointScale(AnimationModel& model);
// Received hits turned into world space: sparks and a count for each whose
// size (damage x maximum durability x spark factor) is at least `least`;
// their points go to `points` when given.
int32_t SpawnRemoteHits(const std::vector<RemoteHit>& hits, const tpk::mt::Matrix& world, float maxDurability,
                        float sparkFactor, float least, std::vector<tpk::mt::Vector>* points = nullptr);
// The saucers' construction and frame end: every key present (else traced
// with `who`, false); the ragdoll as a hit volume with the given gravity on
// its bodies and its contact sound (false, traced, without one); the model's
// root placed at `world` and its nodes updated.
bool HasKeys(const tpk::TpoDocument& document, std::initializer_list<const char16_t*> keys, const char16_t* who);
bool SetUpRagdoll(RagdollController& ragdoll, AnimationModel& model, const tpk::TpoDocument& document,
                  GameObjectBase& owner, RagdollDefaultContactCallback& contactSound, float gravity,
                  const char16_t* ragdollKey, const char16_t* contactKey);
void PlaceModel(AnimationModel& model, const tpk::mt::Matrix& world);
// On the last step of a frame: the ragdoll, the model on the owner's world
// (on the body once dead), the ragdoll's pose and the node targets.
void PoseAtFrameEnd(AnimationModel& model, RagdollController& ragdoll, const FlyingCharacterControl& flight,
                    NodeTargetList& nodeTargets, const tpk::mt::Matrix& world, bool dead);
// The target's position, or its carrier's when it rides one.
tpk::mt::Vector TargetPosition(GameObjectBase& target);
// Preset `index` of the list played at `at` and counted in played[index];
// nothing outside 0..count - 1.
void PlayPreset(audio::SePresetList& list, int32_t* played, int32_t count, int32_t index, const tpk::mt::Vector& at);
// A generator state as an integer item (the 64-bit form when needed).
void WriteState(tpk::SerialStream& stream, uint64_t state);
// A sphere phantom that follows a falling flyer and tells when it touches
// something: made and put into the scene's physics world by Start (an
// earlier one is dropped), taken out of its world by Drop and with the
// owner.
class FallProbe {
public:
    FallProbe() = default;
    ~FallProbe() { Drop(); }
    FallProbe(const FallProbe&) = delete;
    FallProbe& operator=(const FallProbe&) = delete;

    void Start(float radius, uint32_t filter, const tpk::mt::Vector& at);
    // Moves to `at`; true when anything overlaps the sphere there.
    bool Touches(const tpk::mt::Vector& at);
    void Drop();
    bool IsInWorld() const;

private:
    pal::physics::Ref<pal::physics::Shape> m_shape;
    pal::physics::Ref<pal::physics::ShapePhantom> m_phantom;
};

}  // namespace flyers
