#pragma once
// What the insect kinds share of their online sync: the walker follow of a
// copy (its answer applied to the clinging body), the hit lists their hit
// events carry, the one-byte light hit, the ragdoll impulses of a blow and
// the stand-ins of the owner's motion for the animation. Main thread only,
// inside the kinds' online steps and event handlers. World units, velocities
// per second.
#include <cstdint>
#include <functional>

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/ImpulseRing.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

class AnimationModel;
class GameObjectBase;
class InsectBase;
class PhantomProbe;
struct DamageInfo;
namespace tpk {
class SerialStream;
}

namespace insectnet {

// Most hits one hit event carries; a peer's larger count stops here.
inline constexpr int32_t kMaxHits = 5;
// The merge radius of the insects' hit rings.
inline constexpr float kHitMerge = 2.0f;

// The radius of the model's bounding box (hit points are packed against
// it); 1 when the model has no box.
float HitRange(AnimationModel& model);
// The up axis of an orientation.
tpk::mt::Vector UpOf(const tpk::mt::Quaternion& q);
// The foot point: the clinging body's centre moved down its up axis by the lift.
tpk::mt::Vector FootOf(const InsectBase& insect);
// One follow step of a copy's walker sync from the insect's foot point and
// surface orientation (step length per 1/60 s), its answer applied: leave
// or take the surface, the received velocity (remote override and
// SetRemoteVelocity), the orientation and a snapped position. Without a
// velocity the copy shows its own motion.
void FollowWalker(InsectBase& insect, net::WalkCharacterSyncControl& walker, float stepLength);
// The owner's own move input and smoothed velocity stand for the received ones.
void ShowOwnMotion(InsectBase& insect);

// The hit list of a hit event: the count, then per hit from the oldest its
// point (direction word, scale range / 255), normal (scale 1 / 255) and
// damage byte (with `floatDamage` a float item, relative to the maximum).
bool WriteHits(tpk::SerialStream& stream, const net::HitSyncBuffer& hits, float range, bool floatDamage = false);
// Reads such a list and hands each hit (point and normal turned into the
// world by the object's matrix, damage in durability) to `spray`; a count
// above kMaxHits stops there, a short or broken list stops at the break
// (traced). False when the list was broken.
bool ReadHits(tpk::SerialStream& stream, const GameObjectBase& insect, float range,
              const std::function<void(const tpk::mt::Vector&, const tpk::mt::Vector&, float)>& spray,
              bool floatDamage = false);
// The light hit: the oldest hit's packed direction byte and its damage byte.
bool WriteLightHit(tpk::SerialStream& stream, const net::HitSyncBuffer& hits, float range);
bool ReadLightHit(tpk::SerialStream& stream, const GameObjectBase& insect, float range,
                  const std::function<void(const tpk::mt::Vector&, const tpk::mt::Vector&, float)>& spray);

// The pushes of a hit for the peers' ragdolls (nothing for a forced hit):
// a blast with the capped radius as strength, else each hit part that
// lies on a ragdoll body.
void RecordImpulses(InsectBase& insect, net::ImpulseRing& ring, const DamageInfo& damage);
// Replays a received ring on the insect's ragdoll; a body index outside
// the ragdoll is skipped.
void ReplayImpulses(InsectBase& insect, const net::ImpulseRing& ring);

// A timer sent as 2 bits: 0 for 41 and more, 1 for 11 to 40, 2 for 1 to
// 10, 3 for 0 and less; a copy pulls its own timer into the class's range
// (1 into [10, 40], 2 to at most 10, 3 to 0, 0 leaves it).
int32_t TimerClass(int32_t timer);
void ApplyTimerClass(int32_t timerClass, int32_t& timer);

// The game object a capture holder holds, null when none.
GameObjectBase* HeldObject(const PhantomProbe& probe);
// What the peers are told of a capture holder's event: a grab by the owner
// or of an object this peer controls goes out as a capture, a release by
// the owner and a state-only event as a release.
enum class CaptureNote { kNone, kCapture, kRelease };
CaptureNote CaptureNoteFor(const InsectBase& insect, const PhantomProbe& probe, int32_t event);

// Whether a received integer item fits an int32 / a byte (signed or not).
inline bool FitsInt(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }
inline bool FitsByte(int64_t value) { return value >= -128 && value <= 255; }

// A received vector that must be finite to be used.
bool Finite(const tpk::mt::Vector& v);

}  // namespace insectnet
