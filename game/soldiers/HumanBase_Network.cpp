// The human's side of online play: its events (jump, ride, hit effect,
// reaction), their pacing, the answer to the authority question and the
// borrowed velocity of a remote copy's walk.
#include <algorithm>
#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/HumanBase.h"
#include "game/vehicles/VehicleBase.h"

namespace {

using tpk::mt::Vector;

const Vector kNetBloodColour{0.45f, 0.02f, 0.02f, 1.0f};
// SendHitEffectEvent and ReceiveEvent must use the same scale for the second direction, or its
// length changes on the way.
constexpr float kSecondScale = 1.0f / 255.0f;
constexpr float kStepSeconds = 0.016666668f;

bool NetFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Uses the three axis rows and leaves out the translation, so it suits directions and velocities
// but not points.
Vector Rotated(const Vector& v, const tpk::mt::Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

uint32_t s_syncStagger = 0;

// A received integer that must fit the range of the field it lands in.
bool NetFits(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

}  // namespace

// Gives each caller the next number, starting at 0, and wraps to 0 after the largest uint32_t.
uint32_t NextHumanSyncStagger() { return s_syncStagger++; }

// Reads the event code first and dispatches on it. The cases for jump, ride, leave, hit effect and
// reaction read their values and test them before they touch the human, so a short or out-of-range
// message changes nothing. The read order in each case must match the writer of that event.
void HumanBase::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        // The base class reads the code itself, so the cursor goes back to where this event began.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    switch (code) {
        case kWeaponEventCode: OnWeaponEvent(stream); return;
        case kRescueEventCode: ReceiveRescueEvent(stream); return;
        case kJumpEventCode: {
            const float speed = stream.ReadFloat();
            if (stream.IsFailed() || !std::isfinite(speed)) {
                tpk::DebugPrint("HumanBase::ReceiveEvent( broken jump event )\n");
                return;
            }
            // The sync state follows the speed, as SendJumpEvent writes it. The jump is requested
            // only after both were read.
            if (!ReadSyncState(stream, 1)) return;
            jumpRequested = true;
            jumpRequestSpeed = speed;
            return;
        }
        case kRideEventCode: {
            const int64_t fromHost = stream.ReadInt();
            const int64_t key = stream.ReadInt();
            const int64_t seat = stream.ReadInt();
            const int64_t sequence = stream.ReadInt();
            if (stream.IsFailed() || !NetFits(key, INT32_MIN, INT32_MAX) || !NetFits(seat, -128, 127) ||
                !NetFits(sequence, INT32_MIN, INT32_MAX)) {
                tpk::DebugPrint("HumanBase::ReceiveEvent( broken ride event )\n");
                return;
            }
            tpk::DebugPrint("hnetVehicleRide(%x)(%d)\n", static_cast<uint32_t>(key), static_cast<int32_t>(seat));
            // Drops events that were overtaken by a later one: with rideSequence at 5, a 4 is
            // ignored while a 5 or 6 is taken. Equal numbers pass because the sender raises its
            // counter only after sending.
            if (sequence < net.rideSequence) return;
            net.rideSequence = static_cast<int32_t>(sequence);
            // The cast gives null both for an unknown key and for an object that is not a vehicle;
            // either way the code falls through to the check on Ride below.
            auto* vehicle = dynamic_cast<VehicleBase*>(GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key)));
            if (vehicle) {
                const bool vehicleLives = !vehicle->IsDead();
                // A seat number from a peer is used only inside the seat list.
                const bool seatValid = seat >= 0 && seat < vehicle->SeatCount();
                // The host's word on who sits where beats the local state, so another human in
                // that seat is put out first. An event from a guest does not clear the seat.
                if (fromHost && vehicleLives && seatValid) {
                    GameObjectBase* holder = vehicle->seats[static_cast<size_t>(seat)].occupant;
                    if (auto* other = dynamic_cast<HumanBase*>(holder); other && other != this) other->LeaveVehicle(-1);
                }
                // The ride fields are filled before SetRider is called, and ridden is taken back
                // below when no seat was given.
                ridden = vehicle;
                vehicleHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>(vehicle->LockSelf());
                VehicleSeat* taken = nullptr;
                if (vehicleLives && durability > 0.0f && captureState == 0 && seatValid)
                    taken = vehicle->SetRider(this, static_cast<int32_t>(seat), false);
                if (taken) {
                    this->seat = taken;
                    agent.ChangeAction(&HumanBase::Ride);
                } else {
                    ridden = nullptr;
                }
            }
            // Catches each way the ride can fail, such as no vehicle, a bad seat number, a dead or
            // captured human, or a refused seat. The fields are cleared, and the host tells the
            // peers that this human is not riding.
            if (!agent.IsRunning(&HumanBase::Ride)) {
                DropRide();
                SendForcedVehicleLeave();
            }
            return;
        }
        case kLeaveEventCode:
        case kForcedLeaveEventCode: {
            // A plain leave carries three integers and is ordered by sequence; a forced one has no
            // payload and is acted on whatever the sequence.
            if (code == kLeaveEventCode) {
                // The sender's host flag is not used here, but it must be read to bring the cursor
                // to the sequence.
                stream.ReadInt();
                const int64_t sequence = stream.ReadInt();
                const int64_t leave = stream.ReadInt();
                if (stream.IsFailed() || !NetFits(sequence, INT32_MIN, INT32_MAX) ||
                    !NetFits(leave, INT32_MIN, INT32_MAX)) {
                    tpk::DebugPrint("HumanBase::ReceiveEvent( broken leave event )\n");
                    return;
                }
                tpk::DebugPrint("lnetVehicleLeave(%x)\n", static_cast<uint32_t>(GetGameNetwork().GetObjectKey(this)));
                if (sequence < net.rideSequence) return;
                net.rideSequence = static_cast<int32_t>(sequence);
                // The seat may have passed to someone else by now, so the human leaves only a seat
                // that still names it as occupant.
                if (LiveSeat() && seat->occupant == this) LeaveVehicle(static_cast<int32_t>(leave));
            } else if (LiveSeat() && seat->occupant == this) {
                LeaveVehicle(-1);
            }
            if (agent.IsRunning(&HumanBase::Ride)) {
                agent.ChangeAction(&HumanBase::Stand);
                if (durability <= 0.0f) agent.ChangeAction(&HumanBase::Ragdoll);
            }
            // Clears the press so that it is not acted on again after the human has left.
            input.buttons[HumanInput::kRidePressed] = 0;
            return;
        }
        case kHitEffectEventCode: {
            Vector d1{0.0f, 0.0f, 0.0f, 0.0f}, d2{0.0f, 0.0f, 0.0f, 0.0f};
            stream.ReadDirection(d1, 1.0f);
            stream.ReadDirection(d2, kSecondScale);
            const int64_t kind = stream.ReadInt();
            if (stream.IsFailed() || !NetFinite(d1) || !NetFinite(d2)) {
                tpk::DebugPrint("HumanBase::ReceiveEvent( broken hit effect )\n");
                return;
            }
            model.Nodes().UpdateBounds();
            const tpk::mt::Matrix& box = model.Nodes().box;
            // The row lengths give the size of the box, and their combined length is how far above
            // the origin the effect appears. Rows of length 0.3, 0.9 and 0.2 give a height of
            // about 0.97.
            const Vector extent{tpk::mt::Vec3Length(box.GetRow(0)), tpk::mt::Vec3Length(box.GetRow(1)),
                                tpk::mt::Vec3Length(box.GetRow(2)), 0.0f};
            const float h = tpk::mt::Vec3Length(extent);
            const tpk::mt::Matrix& world = GetWorld();
            const Vector p = Vector::Transform({0.0f, h, 0.0f, 1.0f}, world);
            // The directions arrive in the human's own space and are turned by the matrix this
            // machine holds for it.
            const Vector w1 = Rotated(d1, world), w2 = Rotated(d2, world);
            // The effect drifts by a quarter of one step's travel: a direction of length 240 gives
            // a velocity of length 1.
            const Vector v = tpk::mt::Vec3Scale(w1, kStepSeconds * 0.25f);
            EffectGenUtil* util = EffectGenUtil::GetInstance();
            if (!util) return;
            switch (kind) {
                case 1: util->SpawnHumanBlood(p, {w1.x, w1.y + 30.0f, w1.z, 0.0f}, v, kNetBloodColour, 0.5f); break;
                case 2: util->SpawnHumanBlood(p, w2, v, kNetBloodColour, 0.25f); break;
                case 3: util->SpawnHumanBlood(p, w2, {0.0f, 0.0f, 0.0f, 0.0f}, kNetBloodColour, 0.5f); break;
                default: break;
            }
            return;
        }
        case kReactionEventCode: {
            const int64_t a = stream.ReadInt();
            const int64_t b = stream.ReadInt();
            if (stream.IsFailed() || !NetFits(a, 0, 0xFFFF) || !NetFits(b, 0, 0xFFFF)) {
                tpk::DebugPrint("HumanBase::ReceiveEvent( broken reaction event )\n");
                return;
            }
            ReadActionSync(stream, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
            return;
        }
        default:
            // An unknown code belongs to the base class, which needs to read it again from the
            // start.
            stream.Seek(start);
            GameObjectBase::ReceiveEvent(stream);
            return;
    }
}

void HumanBase::SendForcedVehicleLeave() {
    // Online, only the host may throw a human out of a ride; offline, the sequence is reset and
    // nothing is sent.
    if (IsOnlineMode() && !GetGameNetwork().IsHost()) return;
    net.leaveSequence = -1;
    if (IsOnlineMode()) SendLeaveEvent();
}

void HumanBase::SendJumpEvent(float speed) {
    // Only the machine that controls the player announces the jump; a copy that repeated it would
    // send the event around again.
    if (!IsOnlineMode() || IsRemoteCopy() || !IsPlayer()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kJumpEventCode);
    stream.WriteFloat(speed);
    WriteSyncState(stream, 1);
    SendEvent(stream, true);
}

void HumanBase::SendHitEffectEvent() {
    if (!IsOnlineMode() || durability <= 0.0f || net.hits.Count() == 0) return;
    // Only the entry at Start() is sent. NetworkUpdate clears the buffer right afterwards, so one
    // event stands for all the hits gathered during the delay.
    const net::HitSyncBuffer::Entry& entry = net.hits.At(net.hits.Start());
    tpk::SerialStream stream;
    stream.WriteInt(kHitEffectEventCode);
    stream.WriteDirection(entry.direction, 1.0f);
    stream.WriteDirection(entry.second, kSecondScale);
    stream.WriteInt8(static_cast<int8_t>(entry.kind));
    SendEvent(stream, true);
}

void HumanBase::SendReactionEvent() {
    if (!IsOnlineMode() || durability <= 0.0f) return;
    tpk::SerialStream stream;
    stream.WriteInt(kReactionEventCode);
    stream.WriteInt8(static_cast<int8_t>(net.reactionA));
    stream.WriteInt8(static_cast<int8_t>(net.reactionB));
    // The payload is built in a local stream, so when WriteActionSync returns false the event is
    // simply dropped.
    if (WriteActionSync(stream, net.reactionA, net.reactionB)) SendEvent(stream, true);
}

// Collects reaction bits until NetworkUpdate sends them. Bits from several hits merge: 1 and 2
// become 3, which WriteActionSync and ReadActionSync both treat as a ragdoll reaction, since only
// exactly 1 means the two speeds.
void HumanBase::MarkReaction(const DamageInfo& damage, uint32_t bitsA, uint32_t bitsB) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced)) return;
    net.reactionA |= bitsA;
    net.reactionB |= bitsB;
}

void HumanBase::RecordHitEffect(const DamageInfo& damage, int32_t hitIndex) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced)) return;
    // These are the kinds that the hit effect case in ReceiveEvent can draw.
    if (damage.kind < 1 || damage.kind > 3) return;
    net.hits.AddHit(damage, hitIndex, GetWorld(), maxDurability, HumanNetState::kHitMergeDistance, damage.kind);
}

// The layout depends on the first mask alone: two speeds when it is exactly 1, or two vectors when
// bit 0x2 or 0x4 is set. ReadActionSync picks its layout by the same tests, so the two must change
// together.
bool HumanBase::WriteActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b) {
    (void)b;
    if (a == 1) {
        stream.WriteFloat(tpk::mt::Vec3Length(smoothedVelocity));
        stream.WriteFloat(tpk::mt::Vec3Length(worldTargetVelocity));
        return true;
    }
    if (!(a & 0x6)) return false;
    // The velocities come from the first ragdoll body, so it must exist and be in the physics
    // world before it is read.
    if (ragdollActive && agent.IsRunning(&HumanBase::Ragdoll) && ragdoll.GetBodyCount() > 0 &&
        ragdoll.GetBody(0).IsInWorld()) {
        const pal::physics::RigidBody* body = ragdoll.GetBody(0).rigidBody.Get();
        stream.WriteVector3Half(xgs::havok::FromPhysics(body->GetLinearVelocity()));
        stream.WriteVector3Half(xgs::havok::FromPhysics(body->GetAngularVelocity()));
        return true;
    }
    stream.WriteVector3Half({0.0f, 0.0f, 0.0f, 1.0f});
    stream.WriteVector3Half({0.0f, 0.0f, 0.0f, 1.0f});
    return false;
}

// Returns false on a broken payload before changing any state. Otherwise it applies the motion
// chosen by the first mask and then the sounds chosen by the second.
bool HumanBase::ReadActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b) {
    if (a == 1) {
        const float first = stream.ReadFloat();
        const float second = stream.ReadFloat();
        if (stream.IsFailed() || !std::isfinite(first) || !std::isfinite(second)) {
            tpk::DebugPrint("HumanBase::ReadActionSync( broken speeds )\n");
            return false;
        }
        // Only lengths are sent; the directions stay those of the local copy. A negative speed is
        // raised to zero so that it cannot turn the vector round.
        tpk::mt::Vec3SetLength(smoothedVelocity, std::max(first, 0.0f));
        tpk::mt::Vec3SetLength(worldTargetVelocity, std::max(second, 0.0f));
    } else if (a & 0x6) {
        Vector l, w;
        stream.ReadVector3(l);
        stream.ReadVector3(w);
        if (stream.IsFailed() || !NetFinite(l) || !NetFinite(w)) {
            tpk::DebugPrint("HumanBase::ReadActionSync( broken ragdoll velocity )\n");
            return false;
        }
        if (!agent.IsRunning(&HumanBase::Webbed)) {
            const bool held = agent.IsRunning(&HumanBase::Eaten) || agent.IsRunning(&HumanBase::Ride);
            // A human who is eaten, riding or captured is not thrown into the ragdoll by a peer.
            if (!held && !agent.IsRunning(&HumanBase::Ragdoll) && captureState == 0)
                agent.ChangeAction(&HumanBase::Ragdoll);
            // The states are asked again because the action may just have changed to Ragdoll.
            if (!agent.IsRunning(&HumanBase::Eaten) && !agent.IsRunning(&HumanBase::Ride) &&
                (agent.IsRunning(&HumanBase::Ragdoll) || captureState == 0)) {
                ragdoll.SetBodiesVelocity({l.x, l.y, l.z, 0.0f});
                const float length = tpk::mt::Vec3Length(w);
                // The sine is divided by the length below, so a spin close to zero is left out.
                if (length > 1.1920929e-7f) {
                    // Turns the spin into the rotation of one step. For a spin of (0, 6, 0) the
                    // half angle is 0.05, which gives q of about (0, 0.04998, 0, 0.99875), a turn
                    // of 0.1 radians.
                    const float half = length * kStepSeconds * 0.5f;
                    const float s = std::sin(half) / length;
                    tpk::mt::Quaternion q{w.x * s, w.y * s, w.z * s, std::cos(half)};
                    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                    q = {q.x / n, q.y / n, q.z / n, q.w / n};
                    ragdoll.ApplyRotation(q);
                }
            }
        }
    }
    // Bit 0x4 wins over 0x2, while 0x1 is tested separately: a mask of 7 plays preset 3 and also
    // voice 0 when its cooldown has run out.
    if (b & 0x4) {
        if (voices.presets.size() > 3 && voices.presets[3].HasCue()) {
            const Vector p = GetPosition();
            const float position[4] = {p.x, p.y, p.z, 1.0f};
            audio::SePreset::PlayAt(&voices.presets[3], position, nullptr);
        }
    } else if (b & 0x2) {
        PlayVoice(1);
    }
    if ((b & 0x1) && hitReactionCooldown == 0) {
        PlayVoice(0);
        hitReactionCooldown = 30;
    }
    return true;
}

void HumanBase::ApplyRemoteInput() {
    if (!IsRemoteCopy() || durability <= 0.0f || ridden) return;
    sendsTargetEvents = !IsPlayer();
}

// Adds the synced velocity to a walking remote copy until EndRemoteMotion takes it back. The two
// calls must enclose the walk as a pair, or the borrowed part stays in smoothedVelocity and builds
// up.
void HumanBase::BeginRemoteMotion() {
    const bool walking =
        agent.IsRunning(&HumanBase::Stand) || agent.IsRunning(&HumanBase::Move) || agent.IsRunning(&HumanBase::CutBack);
    // The flag is narrowed here and tested again by EndRemoteMotion, so the saved velocity is
    // restored only if it was saved in this round.
    net.remoteMotion = net.remoteMotion && IsRemoteCopy() && walking;
    if (!net.remoteMotion) return;
    net.savedSmoothedVelocity = smoothedVelocity;
    Vector s{net.syncedVelocity.x, 0.0f, net.syncedVelocity.z, 0.0f};
    if (!NetFinite(s)) s = {0.0f, 0.0f, 0.0f, 0.0f};
    const float walk = moveSpeedFactor * 60.0f * speedMultiplier;
    const float length = tpk::mt::Vec3Length(s);
    // The borrowed speed is held to the human's own full walking speed: with a limit of 6, a
    // synced 9 becomes 6. Anything below 0.15 counts as standing still.
    if (length > walk) tpk::mt::Vec3SetLength(s, walk);
    else if (length < 0.15f) s = {0.0f, 0.0f, 0.0f, 0.0f};
    smoothedVelocity = {smoothedVelocity.x + s.x, smoothedVelocity.y, smoothedVelocity.z + s.z, smoothedVelocity.w};
    worldTargetVelocity = {worldTargetVelocity.x + s.x, worldTargetVelocity.y, worldTargetVelocity.z + s.z,
                           worldTargetVelocity.w};
    // The inverse of the turn in UpdateMoveVelocity, so the local target agrees with the changed
    // world target.
    const float a = smoothedAim.y, c = std::cos(a), sn = std::sin(a);
    const Vector& w = worldTargetVelocity;
    localTargetVelocity = {w.x * c - w.z * sn, w.y, w.x * sn + w.z * c, localTargetVelocity.w};
}

void HumanBase::EndRemoteMotion() {
    // Only smoothedVelocity is put back; the world and local targets keep the added part.
    if (net.remoteMotion) smoothedVelocity = net.savedSmoothedVelocity;
}

void HumanBase::NetworkUpdate() {
    // An override holds only until the next update.
    net.authorityOverride = 0;
    // The first hit starts a wait, so later hits can join it. With a delay of 3, the hit is
    // noticed in update 1 and sent in update 4.
    if (net.hitEffectCountdown == 0 && net.hits.Count() > 0) {
        net.hitEffectCountdown = HumanNetState::kHitEffectDelay;
    } else if (net.hitEffectCountdown > 0 && --net.hitEffectCountdown == 0) {
        SendHitEffectEvent();
        // The hits are dropped even when nothing was sent, for example because the human has died.
        net.hits.Clear();
    }
    // Works the other way round from the hits: the first reaction goes out at once, and bits set
    // during the wait are gathered for the next event. With a delay of 3, a send in update 1
    // allows the next in update 5.
    if (net.reactionCountdown == 0 && (net.reactionA != 0 || net.reactionB != 0)) {
        SendReactionEvent();
        net.reactionCountdown = HumanNetState::kReactionDelay;
        net.reactionA = 0;
        net.reactionB = 0;
    } else if (net.reactionCountdown > 0) {
        --net.reactionCountdown;
    }
    NetworkUpdateExtra();
}

int32_t HumanBase::Authority() const {
    if (!(GetAppliedFlags() & xgs::game::SceneObject::UpdateFlags::AiUpdate)) return GameObjectBase::Authority();
    // A living leader decides for its followers, ahead of any override, so a formation is run from
    // one machine.
    if (const GameObjectBase* leader = GetFormationLeader(); leader && leader->durability > 0.0f)
        return leader->IsRemoteCopy() ? 1 : 2;
    // The override codes are crossed with the results: 1 gives 2, the host's own answer below, and
    // 2 gives 1.
    if (net.authorityOverride == 1) return 2;
    if (net.authorityOverride == 2) return 1;
    return GetGameNetwork().IsHost() ? 2 : 1;
}

// Writes nothing and only counts the call; Deserialize likewise reads nothing, so the two agree on
// an empty payload.
bool HumanBase::Serialize(tpk::SerialStream& stream) {
    (void)stream;
    ++net.syncCounter;
    return true;
}

bool HumanBase::Deserialize(tpk::SerialStream& stream) {
    (void)stream;
    return true;
}
