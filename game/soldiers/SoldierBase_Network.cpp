// The soldier's online play: the periodic sync state, its events 9 to 15
// and how a remote copy replays the received input and follows the
// received position. Every received value comes from another machine: it is
// checked before it picks an index, a set or an object.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"

namespace {

using tpk::mt::Vector;

bool IsFiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// A soldier's copy further than this from where its peer says it is snaps there.
constexpr float kFollowSnapDistance = 20.0f;
// A copy's ragdoll this far or further from its owner's root is moved there.
constexpr float kRagdollSettleDistance = 0.25f;
// A copy's body whose owner's went less than this along the ground between
// its last two roots (units a second) lies still.
constexpr float kRagdollStillPace = 0.25f;
// A soldier's records go out every 6 steps; two roots further apart than
// 4 of those give no velocity.
constexpr int32_t kRagdollRootPeriod = 6;
constexpr int32_t kRagdollRootPeriodsKept = 4;

// The seconds of this many root periods (60 steps a second).
float RootPeriodSeconds(int32_t periods) { return static_cast<float>(periods * kRagdollRootPeriod) / 60.0f; }

// The body's pace along the ground from one root to the next `periods`
// root periods later, units a second, or nothing when it is no number. The
// owner and the copy work it out alike, so the owner knows where its copy
// carries the body on between roots.
bool GroundPace(const Vector& from, const Vector& to, int32_t periods, Vector* pace) {
    const float seconds = RootPeriodSeconds(periods);
    *pace = {(to.x - from.x) / seconds, 0.0f, (to.z - from.z) / seconds, 0.0f};
    if (IsFiniteVector(*pace)) return true;
    *pace = {0.0f, 0.0f, 0.0f, 0.0f};
    return false;
}
// A copy's ragdoll gets up once its owner's records have said the owner is
// up for this many steps in a row: a second, longer than a record takes on
// its way, so an owner thrown a little after its copy is seen down first.
constexpr int32_t kOwnerUpSteps = 60;

// The arrival check of a player's copy: within 0.1 horizontally and 0.15 in height.
class PlayerArrival : public net::HumanCharacterSyncControl::SyncChecker {
public:
    bool Check(const Vector& position, const Vector& target, const Vector&) override {
        const float dx = target.x - position.x, dz = target.z - position.z;
        const float horizontal = std::sqrt(dx * dx + dz * dz);
        return (horizontal == 0.0f || horizontal < 0.1f) && std::fabs(target.y - position.y) < 0.15f;
    }
};

// The way check of an AI soldier's copy: its own AI walks it along the goal
// of its last drive; it counts as arrived when that walk (at most `reach`
// along the goal's direction) would bring it to the target, unless it must
// still climb to or drop onto an airborne target.
class AiWay : public net::HumanCharacterSyncControl::SyncChecker {
public:
    AiWay(const Vector& goal, float reach, bool airborneSync, bool grounded)
        : m_goal(goal), m_reach(reach), m_airborneSync(airborneSync), m_grounded(grounded) {}
    bool Check(const Vector& position, const Vector& target, const Vector&) override {
        Vector g{m_goal.x, 0.0f, m_goal.z, 0.0f};
        tpk::mt::Vec3Normalize(g);
        const float ahead = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(target, position), g);
        const float t = std::max(0.0f, std::min(m_reach, ahead));
        const float dx = target.x - (position.x + g.x * t), dz = target.z - (position.z + g.z * t);
        const float horizontal = std::sqrt(dx * dx + dz * dz);
        const bool free = horizontal == 0.0f || horizontal < 0.1f;
        return free && (!m_airborneSync || std::fabs(target.y - position.y) < 2.0f || m_grounded);
    }

private:
    Vector m_goal;
    float m_reach;
    bool m_airborneSync;
    bool m_grounded;
};

// Reads a vector and refuses one that is cut short or not finite.
bool ReadFiniteVector(tpk::SerialStream& stream, Vector& out) {
    return stream.ReadVector3(out) && !stream.IsFailed() && IsFiniteVector(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Events

void SoldierBase::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed() || code < kHostLeaderEvent || code > kRecoverEvent) {
        stream.Seek(start);
        HumanBase::ReceiveEvent(stream);
        return;
    }
    GameNetworkLink& link = GetGameNetwork();
    switch (code) {
        case kHostLeaderEvent:
        case kRequestLeaderEvent: {
            const int64_t key = stream.ReadInt();
            const int64_t counter = stream.ReadInt();
            const int64_t flag = stream.ReadInt();
            if (stream.IsFailed() || !FitsInt32(key) || !FitsInt32(counter)) {
                tpk::DebugPrint("SoldierBase::ReceiveEvent( broken leader event %d )\n", static_cast<int32_t>(code));
                return;
            }
            GameObjectBase* leader = key >= 0 ? link.FindObjectByKey(static_cast<int32_t>(key)) : nullptr;
            if (code == kHostLeaderEvent) {
                // Only the host decides leaders: a host ignores the event, and
                // a guest takes it from the host alone.
                if (link.IsHost()) return;
                if (!link.IsEventFromHost()) {
                    tpk::DebugPrint("SoldierBase::ReceiveEvent( leader event not from the host )\n");
                    return;
                }
                leaderCounter = static_cast<int32_t>(counter);
                FollowLeaderByHandle(leader, flag != 0);
                return;
            }
            if (!link.IsHost()) return;
            if (counter == leaderCounter) FollowLeaderByHandle(leader, flag != 0);
            HostSetLeader(GetFormationLeader(), flag != 0);
            return;
        }
        case kReloadEvent: {
            const int64_t index = stream.ReadInt();
            if (stream.IsFailed() || index < 0 || index >= static_cast<int64_t>(m_sets.size())) {
                tpk::DebugPrint("SoldierBase::ReceiveEvent( reload of set %lld dropped )\n", static_cast<long long>(index));
                return;
            }
            if (WeaponBase* weapon = m_sets[static_cast<size_t>(index)].current) weapon->Reload(false);
            return;
        }
        case kWeaponActionEvent: ReadSyncState(stream, kSyncPosition); return;
        case kSpotEvent: {
            Vector position;
            const bool read = ReadFiniteVector(stream, position);
            const int64_t key = stream.ReadInt();
            if (!read || stream.IsFailed() || !FitsInt32(key)) {
                tpk::DebugPrint("SoldierBase::ReceiveEvent( broken spot event )\n");
                return;
            }
            GameObjectBase* target = nullptr;
            if (key >= 0) {
                target = link.FindObjectByKey(static_cast<int32_t>(key));
                if (!target) return;
            }
            spot.PlaceSpot(position, target, this, false);
            return;
        }
        case kAiEvent: ReceiveAiEvent(stream); return;
        case kRecoverEvent: {
            Vector position;
            if (!ReadFiniteVector(stream, position)) {
                tpk::DebugPrint("SoldierBase::ReceiveEvent( broken recovery event )\n");
                return;
            }
            // The owner was put back on its way: the copy is put there too,
            // and positions sent before it wait until it is.
            syncControl.SnapTo(position);
            ragdollSync.ownerPosition = {position.x, position.y, position.z, 1.0f};
            ragdollSync.ownerPositionKnown = true;
            return;
        }
        default: return;
    }
}

void SoldierBase::ReceiveAiEvent(tpk::SerialStream& stream) {
    const int64_t seed = stream.ReadInt();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("SoldierBase::ReceiveEvent( broken AI event )\n");
        return;
    }
    // Everything is read before anything changes, so a broken payload leaves the AI as it was.
    int64_t timer = 0, other = 0;
    Vector vector{0.0f, 0.0f, 0.0f, 1.0f};
    bool vectorOk = true;
    switch (code) {
        case kAiWander:
            timer = stream.ReadInt();
            vectorOk = ReadFiniteVector(stream, vector);
            other = stream.ReadInt();
            break;
        case kAiJitter:
            timer = stream.ReadInt();
            vectorOk = ReadFiniteVector(stream, vector);
            break;
        case kAiTargetSearch:
        case kAiBurst:
            timer = stream.ReadInt();
            other = stream.ReadInt();
            break;
        default:
            tpk::DebugPrint("SoldierBase::ReceiveEvent( unknown AI sub-code %lld )\n", static_cast<long long>(code));
            return;
    }
    if (stream.IsFailed() || !vectorOk || !FitsInt32(timer) || !FitsInt32(other)) {
        tpk::DebugPrint("SoldierBase::ReceiveEvent( broken AI event %lld )\n", static_cast<long long>(code));
        return;
    }
    seed2 = static_cast<uint64_t>(seed);
    const int32_t t = static_cast<int32_t>(timer), o = static_cast<int32_t>(other);
    switch (code) {
        case kAiWander:
            ai.wanderTimer = t;
            ai.wanderVector = vector;
            ai.wanderActive = o != 0;
            break;
        case kAiJitter:
            ai.jitterTimer = t;
            ai.jitter = vector;
            break;
        case kAiTargetSearch: {
            ai.targetSearchTimer = t;
            GameObjectBase* target = o >= 0 ? GetGameNetwork().FindObjectByKey(o) : nullptr;
            if (target && target->durability > 0.0f) ai.target = tpk::ut::WeakPtr<xgs::game::SceneObject>(target->LockSelf());
            else ai.target.Reset();
            break;
        }
        default:
            ai.burstLength = t;
            ai.burstPause = o;
            break;
    }
}

void SoldierBase::OnWeaponEvent(tpk::SerialStream& stream) {
    const int64_t index = stream.ReadInt();
    if (stream.IsFailed() || index < 0 || index >= static_cast<int64_t>(m_weapons.size()) ||
        !m_weapons[static_cast<size_t>(index)]) {
        tpk::DebugPrint("SoldierBase::OnWeaponEvent( weapon index %lld does not match )\n", static_cast<long long>(index));
        return;
    }
    m_weapons[static_cast<size_t>(index)]->ReceiveEvent(stream);
}

void SoldierBase::SendReloadEvent(int32_t set) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kReloadEvent);
    stream.WriteInt8(static_cast<int8_t>(set));
    SendEvent(stream, true);
}

void SoldierBase::SendWeaponActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !IsPlayer()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kWeaponActionEvent);
    WriteSyncState(stream, kSyncPosition);
    SendEvent(stream, true);
}

void SoldierBase::SendSpotEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !IsPlayer()) return;
    auto target = spot.spotTarget.Lock();
    const Vector position = target ? spot.spotPosition : spot.spotWorldPosition;
    // A guest may spot an enemy before the host's key of it came: the spot
    // then waits for the key.
    GetGameNetwork().SendObjectEventNamingIfAny(*this, dynamic_cast<GameObjectBase*>(target.Get()),
                                                [position](tpk::SerialStream& stream, int32_t key) {
                                                    stream.WriteInt(kSpotEvent);
                                                    stream.WriteVector3Half(position);
                                                    stream.WriteInt(key);
                                                }, false);
}

void SoldierBase::SendAiEvent(AiEventCode code) {
    if (!IsOnlineMode() || IsRemoteCopy() || IsPlayer()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kAiEvent);
    stream.WriteInt64(static_cast<int64_t>(seed2));
    stream.WriteInt8(static_cast<int8_t>(code));
    switch (code) {
        case kAiWander:
            stream.WriteInt(ai.wanderTimer);
            stream.WriteVector3Half(ai.wanderVector);
            stream.WriteInt(ai.wanderActive ? 1 : 0);
            break;
        case kAiJitter:
            stream.WriteInt(ai.jitterTimer);
            stream.WriteVector3Half(ai.jitter);
            break;
        case kAiTargetSearch: {
            auto target = ai.target.Lock();
            stream.WriteInt(ai.targetSearchTimer);
            stream.WriteInt(target ? GetGameNetwork().GetObjectKey(dynamic_cast<GameObjectBase*>(target.Get())) : -1);
            break;
        }
        case kAiBurst:
            stream.WriteInt(ai.burstLength);
            stream.WriteInt(ai.burstPause);
            break;
    }
    SendEvent(stream, true);
}

void SoldierBase::SendRecoverEvent(const Vector& position) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kRecoverEvent);
    stream.WriteVector3Half(position);
    SendEvent(stream, false);
}

// ---------------------------------------------------------------------------
// Leaders

void SoldierBase::SyncJoinFormation(GameObjectBase* leader, bool flag) {
    if (!IsOnlineMode()) return;
    GameNetworkLink& link = GetGameNetwork();
    if (!link.HasGameSession() || link.IsHost()) HostSetLeader(leader, flag);
    else RequestLeader(leader, flag);
}

namespace {

// A leader event: its code, the leader's key, the counter and the flag.
GameNetworkLink::NamingWriter LeaderEvent(int32_t code, int32_t counter, bool flag) {
    return [=](tpk::SerialStream& stream, int32_t leaderKey) {
        stream.WriteInt(code);
        stream.WriteInt(leaderKey);
        stream.WriteInt(counter);
        stream.WriteInt8(flag ? 1 : 0);
    };
}

}  // namespace

void SoldierBase::HostSetLeader(GameObjectBase* leader, bool flag) {
    if (!IsOnlineMode()) return;
    ++leaderCounter;
    GetGameNetwork().SendObjectEventNamingIfAny(*this, leader, LeaderEvent(kHostLeaderEvent, leaderCounter, flag),
                                                false);
}

void SoldierBase::RequestLeader(GameObjectBase* leader, bool flag) {
    if (!IsOnlineMode()) return;
    // A guest may ask before the host's key of the leader came: the request
    // then waits for it.
    GetGameNetwork().SendObjectEventNamingIfAny(*this, leader, LeaderEvent(kRequestLeaderEvent, leaderCounter, flag),
                                                false);
}

void SoldierBase::FollowLeaderByHandle(GameObjectBase* leader, bool flag) {
    if (leader && leader != this && leader->durability > 0.0f) {
        if (leader != GetFormationLeader()) JoinFormation(leader, flag);
        return;
    }
    LeaveFormation();
    ReleaseRouteExplorer();
}

// ---------------------------------------------------------------------------
// The periodic state

uint32_t SoldierBase::ChooseSyncFlags() {
    const uint32_t counter = ++net.syncCounter;
    const bool dead = durability <= 0.0f;
    const bool airborne = walk.surface.supportedState == pal::physics::kUnsupported;
    uint32_t flags = 0;
    if (IsPlayer()) {
        if (ridden || IsInState(&HumanBase::Ride) || dead) {
            flags = kSyncAction | kSyncWeaponSets;
            if (counter % 6 == 3) flags |= kSyncPosition;
        } else {
            flags = kSyncAction | kSyncInput | kSyncWeaponSets;
            if (counter % 6 == 3) flags |= kSyncPosition;
            if (counter % 6 == 0) flags |= kSyncAim;
            if (airborne) flags |= kSyncJump;
        }
        if (ragdollActive && captureState == 0 && ragdollSync.enabled) ChooseRagdollRecord(flags);
        else ragdollSync.sending = false;
        return flags;
    }
    if (dead) return 0;
    if (counter % 30 == 0) flags |= kSyncPosition | kSyncAim;
    if (counter % 120 == 0) flags |= kSyncAi;
    if (counter % 10 == 0 && airborneSync && airborne) flags |= kSyncJump;
    return flags;
}

void SoldierBase::ChooseRagdollRecord(uint32_t& flags) {
    SoldierRagdollSync& sync = ragdollSync;
    const Vector root = RagdollRootOrPosition();
    ++sync.sinceSent;
    // Where the copy makes the body out to be: the root last sent, carried
    // on along the ground at the pace of the two last sent (as the copy's
    // ragdoll is). A new throw, a body that has moved on from the root last
    // sent (thrown on, dragged along by a walker: the copy, shoved about by
    // collisions of its own, keeps to the owner's body only by its roots)
    // or one that has left that way (stopped against a wall) is sent at
    // once, and its intervals start again.
    const float seconds = RootPeriodSeconds(sync.sinceSent);
    const Vector made{sync.sentRoot.x + sync.sentVelocity.x * seconds, sync.sentRoot.y,
                      sync.sentRoot.z + sync.sentVelocity.z * seconds, 1.0f};
    const bool thrown = !sync.sending;
    auto off = [&root](const Vector& from) {
        return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(root, from)) > SoldierRagdollSync::kResendDistance;
    };
    if (thrown || off(sync.sentRoot) || off(made)) {
        sync.exponent = SoldierRagdollSync::kFirstExponent;
        sync.countdown = 0;
    }
    sync.sending = true;
    if (--sync.countdown > 0) return;
    sync.exponent = std::min(sync.exponent + sync.step, sync.maximum);
    sync.countdown = 1 << std::clamp(sync.exponent, 0, 30);
    sync.sentVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!thrown && sync.sinceSent <= kRagdollRootPeriodsKept)
        GroundPace(sync.sentRoot, root, sync.sinceSent, &sync.sentVelocity);
    sync.sentRoot = root;
    sync.sinceSent = 0;
    flags |= kSyncRagdoll;
}

bool SoldierBase::Serialize(tpk::SerialStream& stream) {
    const uint32_t flags = ChooseSyncFlags();
    tpk::ByteStreamMark mark(&stream);
    if (!stream.WriteInt8(static_cast<int8_t>(flags & 0xFF))) return false;
    if (flags == 0) return false;
    if (!WriteSyncState(stream, flags)) return false;
    mark.Dismiss();
    return true;
}

bool SoldierBase::Deserialize(tpk::SerialStream& stream) {
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("SoldierBase::Deserialize( broken flags )\n");
        return false;
    }
    return ReadSyncState(stream, static_cast<uint32_t>(flags) & 0xFF);
}

bool SoldierBase::WriteSyncState(tpk::SerialStream& stream, uint32_t flags) {
    tpk::ByteStreamMark mark(&stream);
    bool ok = true;
    if (flags & kSyncPosition) ok = ok && stream.WriteVector3Half(GetPosition());
    if (flags & kSyncAim) ok = ok && stream.WriteFloat(aimAngles.x) && stream.WriteFloat(aimAngles.y);
    if (flags & kSyncInput) {
        float x = 0.0f, z = 0.0f;
        if (!(poseFlags & (HumanPose::HoldVelocity | HumanPose::SkipVelocity))) {
            const float a = smoothedAim.y, c = std::cos(a), s = std::sin(a);
            x = rawStick.x * c + rawStick.z * s;
            z = -rawStick.x * s + rawStick.z * c;
        }
        const bool frozen = (poseFlags & HumanPose::FreezeAim) != 0;
        ok = ok && stream.WriteFloat(x) && stream.WriteFloat(z) && stream.WriteFloat(frozen ? 0.0f : input.aim.x) &&
             stream.WriteFloat(frozen ? 0.0f : input.aim.y);
    }
    if (flags & kSyncJump) ok = ok && stream.WriteFloat(walk.verticalVelocity.y);
    if (flags & kSyncAction) ok = ok && stream.WriteInt(agent.GetCurrentActionIndex());
    if (flags & kSyncAi) {
        const int64_t seed = static_cast<int64_t>(seed2);
        ok = ok && (FitsInt32(seed) ? stream.WriteInt(static_cast<int32_t>(seed)) : stream.WriteInt64(seed));
        for (int32_t value : {ai.damageTalkMark, ai.statusTalkTimer, ai.runTalkCooldown, ai.rangeTalkTimer,
                              ai.captureTalkTimer})
            ok = ok && stream.WriteInt(value);
    }
    if (flags & kSyncWeaponSets) {
        for (const WeaponSet& set : m_sets) {
            uint32_t word = 0;
            float speed = 0.0f;
            if (const WeaponBase* weapon = set.current) {
                const WeaponBase::OwnerAnimationRequest& request = weapon->ownerRequest;
                word = (request.weaponLayer ? 1u : 0u) | (request.hold ? 2u : 0u) |
                       (static_cast<uint32_t>(set.agent.GetCurrentActionIndex()) << 2) |
                       ((static_cast<uint32_t>(set.agent.RepeatCount()) & 0xFF) << 10) |
                       ((static_cast<uint32_t>(request.animation) & 0x3FFF) << 18);
                speed = request.speed;
            }
            const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                      static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
            ok = ok && stream.WriteInt(set.currentIndex) && stream.WriteBytes(bytes, 4) && stream.WriteFloat(speed);
        }
    }
    if (flags & kSyncRagdoll)
        ok = ok && stream.WriteVector3Half(GetPosition()) && stream.WriteVector3Half(RagdollRootOrPosition());
    if (!ok) {
        tpk::DebugPrint("SoldierBase::WriteSyncState( sections 0x%x not written )\n", flags);
        return false;
    }
    mark.Dismiss();
    return true;
}

bool SoldierBase::ReadSyncState(tpk::SerialStream& stream, uint32_t flags) {
    auto broken = [flags](const char* section) {
        tpk::DebugPrint("SoldierBase::ReadSyncState( broken %s ) flags 0x%x\n", section, flags);
        return false;
    };
    if (flags & kSyncPosition) {
        Vector position;
        if (!syncControl.ReceiveTarget(stream, &position)) return broken("position");
        ragdollSync.ownerPosition = position;
        ragdollSync.ownerPositionKnown = true;
    }
    if (flags & kSyncAim) {
        const float pitch = stream.ReadFloat(), yaw = stream.ReadFloat();
        if (stream.IsFailed() || !std::isfinite(pitch) || !std::isfinite(yaw)) return broken("aim");
        aimAngles = {pitch, yaw, 0.0f, aimAngles.w};
    }
    if (flags & kSyncInput) {
        float values[4];
        for (float& value : values) value = stream.ReadFloat();
        if (stream.IsFailed() || !std::all_of(values, values + 4, [](float v) { return std::isfinite(v); }))
            return broken("input");
        receivedInput.move = {values[0], 0.0f, values[1], 1.0f};
        receivedInput.aim = {values[2], values[3], 0.0f, 1.0f};
        receivedInput.age = 0;
    }
    if (flags & kSyncJump) {
        const float vertical = stream.ReadFloat();
        if (stream.IsFailed() || !std::isfinite(vertical)) return broken("jump");
        jumpRequestSpeed = vertical;
        walk.surface.supportedState = pal::physics::kUnsupported;
        jumpRequested = true;
    }
    if (flags & kSyncAction) {
        const int64_t next = stream.ReadInt();
        if (stream.IsFailed() || next < 0 || next > StateMachineTable::kNoAction) return broken("action");
        const int32_t current = agent.GetCurrentActionIndex();
        ragdollSync.ownerAction = static_cast<int32_t>(next);
        if (AcceptRemoteAction(current, static_cast<int32_t>(next))) agent.ChangeAction(static_cast<uint32_t>(next));
    }
    if (flags & kSyncAi) {
        int64_t values[6];
        for (int64_t& value : values) value = stream.ReadInt();
        if (stream.IsFailed() || !std::all_of(values + 1, values + 6, FitsInt32)) return broken("AI");
        seed2 = static_cast<uint64_t>(values[0]);
        ai.damageTalkMark = static_cast<int32_t>(values[1]);
        ai.statusTalkTimer = static_cast<int32_t>(values[2]);
        ai.runTalkCooldown = static_cast<int32_t>(values[3]);
        ai.rangeTalkTimer = static_cast<int32_t>(values[4]);
        ai.captureTalkTimer = static_cast<int32_t>(values[5]);
    }
    if (flags & kSyncWeaponSets) {
        for (WeaponSet& set : m_sets) {
            const int64_t index = stream.ReadInt();
            tpk::SerialStream block;
            const bool blockRead = stream.ReadBytes(block);
            const float speed = stream.ReadFloat();
            if (stream.IsFailed() || !blockRead || block.Size() != 4 || !FitsInt32(index) || !std::isfinite(speed))
                return broken("weapon set");
            const uint8_t* b = block.Data();
            const uint32_t word = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
            if (index != set.currentIndex && !(poseFlags & HumanPose::NoWeaponSwitch)) {
                if (set.current && m_lockOwner == set.current) {
                    set.current->OnActionInterrupted(false, m_lockLevel);
                    ReleaseActionLock(set.current);
                }
                // Switches every set that has that index, as the slot button does.
                SelectWeaponSlot(static_cast<int32_t>(index));
            }
            int32_t oldAnimation = -1;
            const int32_t animation = static_cast<int32_t>(word >> 18);
            if (WeaponBase* weapon = set.current) {
                WeaponBase::OwnerAnimationRequest& request = weapon->ownerRequest;
                oldAnimation = request.animation;
                request.weaponLayer = (word & 1) ? 1 : 0;
                request.hold = (word & 2) ? 1 : 0;
                request.speed = speed;
                request.animation = animation;
            }
            const uint32_t action = (word >> 2) & 0xFF;
            const int32_t repeat = static_cast<int32_t>((word >> 10) & 0xFF);
            const uint32_t running = set.agent.GetCurrentActionIndex();
            if (running != action) {
                set.agent.ChangeAction(action);
            } else {
                const bool again = (action == set.agent.IndexOfFunction(&WeaponSet::Action) && animation != oldAnimation) ||
                                   (set.agent.RepeatCount() & 0xFF) < repeat;
                if (again) set.agent.ChangeAction(action);
            }
        }
    }
    if (flags & kSyncRagdoll) {
        Vector position, root;
        if (!ReadFiniteVector(stream, position) || !ReadFiniteVector(stream, root)) return broken("ragdoll");
        if (ragdollSync.enabled) {
            // Only a copy lying in its ragdoll goes to the owner's root: one
            // standing follows the owner's positions.
            if (ragdollActive) TakeRagdollRoot(root);
            ragdollSync.position = position;
            ragdollSync.root = root;
            ragdollSync.newTarget = ragdollActive;
        }
    }
    return true;
}

bool SoldierBase::AcceptRemoteAction(int32_t current, int32_t next) {
    if (next == current) return false;
    if (!IsActionInterruptible(current) || !IsActionInterruptible(next)) return false;
    auto index = [this](StateMachineTable::Agent<HumanBase>::Method method) {
        return static_cast<int32_t>(agent.IndexOfFunction(method));
    };
    if (!ragdollActive && next == index(&HumanBase::GetUp)) return false;
    auto ground = [&](int32_t i) {
        return i == index(&HumanBase::Stand) || i == index(&HumanBase::Move) || i == index(&HumanBase::CutBack);
    };
    // Ground locomotion is left to the local simulation.
    if (ground(current) && ground(next)) return false;
    if (next == index(&HumanBase::Fall) && walk.verticalVelocity.y > 0.0f) return false;
    if (next == index(&HumanBase::Jump) && walk.verticalVelocity.y < 0.0f) return false;
    if (next == index(&HumanBase::Land) && walk.surface.supportedState != pal::physics::kSupported) return false;
    return true;
}

bool SoldierBase::WriteActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b) {
    const bool human = HumanBase::WriteActionSync(stream, a & 0x7, b & 0x7);
    if (!(a & 0x8)) return human;
    stream.WriteVector3Half(knockBackVelocity);
    return true;
}

bool SoldierBase::ReadActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b) {
    if (!HumanBase::ReadActionSync(stream, a & 0x7, b & 0x7)) return false;
    if (a & 0x8) {
        Vector knockBack;
        if (!ReadFiniteVector(stream, knockBack)) {
            tpk::DebugPrint("SoldierBase::ReadActionSync( broken knock-back )\n");
            return false;
        }
        knockBackVelocity = knockBack;
    }
    if ((b & 0x8) && guardSoundCooldown < 1) {
        xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
        if (sounds && guardSound.cueId != audio::kNoCue) guardSoundHandle = sounds->Play3D(guardSound, GetPosition());
        guardSoundCooldown = 8;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The remote copy

void SoldierBase::ApplyRemoteInput() {
    HumanBase::ApplyRemoteInput();
    if (!IsRemoteCopy() || !IsPlayer()) return;
    const int32_t age = receivedInput.age++;
    if (age == SoldierReceivedInput::kExpiry) {
        receivedInput.move = {0.0f, 0.0f, 0.0f, 1.0f};
        receivedInput.aim = {0.0f, 0.0f, 0.0f, 1.0f};
        receivedInput.age = 0;
    }
    if (durability <= 0.0f || ragdollActive || ridden) return;
    const float a = smoothedAim.y, c = std::cos(a), s = std::sin(a);
    const Vector& m = receivedInput.move;
    input.move = {m.x * c - m.z * s, 0.0f, m.x * s + m.z * c, 1.0f};
    input.aim = {receivedInput.aim.x, receivedInput.aim.y, 0.0f, 1.0f};
}

void SoldierBase::NetworkUpdateExtra() {
    correctionApplied = false;
    if (IsRemoteCopy()) {
        Vector p = GetPosition();
        if (const pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) p = xgs::havok::FromPhysics(rigid->GetPosition());
        p.w = 1.0f;
        // What an old owner said was forgotten when this soldier stopped being
        // a copy (below); a new soldier starts knowing nothing. Forgetting
        // here would drop a record taken before the copy's first step.
        ragdollSync.wasCopy = true;
        const bool wasLying = ragdollSync.copyLying;
        GetUpAtOwnersWord();
        ragdollSync.copyLying = ragdollActive;
        const bool active = !ridden && !ragdollActive && durability > 0.0f && captureState != 3;
        if (active != (syncControl.enabled != 0)) {
            if (active) {
                syncControl.Enable(p);
                syncControl.snapDistance = kFollowSnapDistance;
                syncControl.gains[0] = {0.075f, 0.0f, 0.075f, 1.0f};
                syncControl.gains[1] = {0.075f, 0.1f, 0.075f, 1.0f};
            } else {
                syncControl.Disable();
            }
        }
        // Risen from its ragdoll (at rest or at the owner's word) while the
        // owner is up, the copy stands where the owner does.
        const Vector& owner = ragdollSync.ownerPosition;
        if (wasLying && !ragdollActive && syncControl.enabled && OwnerIsUp() && ragdollSync.ownerPositionKnown &&
            std::hypot(owner.x - p.x, owner.z - p.z) >= kRagdollSettleDistance)
            syncControl.SnapTo(owner);
        keptCorrection = {0.0f, 0.0f, 0.0f, 1.0f};
        net.remoteMotion = false;
        if (syncControl.enabled) FollowSyncTarget(p);
        ++ragdollSync.steps;
        if (ragdollActive) {
            SettleRagdollAtOwners();
        } else {
            ragdollSync.ForgetRoots();
        }
    } else if (ragdollSync.wasCopy) {
        // An owner again: what it sent before it was a copy says nothing of
        // the body now.
        ragdollSync.ForgetOwner();
        ragdollSync.sending = false;
        ragdollSync.wasCopy = false;
    }
    correction.x += (keptCorrection.x - correction.x) * 0.05f;
    correction.y += (keptCorrection.y - correction.y) * 0.05f;
    correction.z += (keptCorrection.z - correction.z) * 0.05f;
}

void SoldierRagdollSync::ForgetRoots() {
    newTarget = false;
    rootStep = -1;
    rootVelocityKnown = false;
    rootsApart = false;
}

void SoldierRagdollSync::ForgetOwner() {
    ForgetRoots();
    ownerAction = -1;
    ownerPositionKnown = false;
    ownerUpSteps = 0;
    copyLying = false;
}

Vector SoldierBase::RagdollRootOrPosition() const {
    if (ragdoll.GetBodyCount() > 0 && ragdoll.GetBody(0).rigidBody)
        return xgs::havok::FromPhysics(ragdoll.GetBody(0).rigidBody->GetPosition());
    return GetPosition();
}

bool SoldierBase::OwnerIsUp() {
    auto is = [this](int32_t action, StateMachineTable::Agent<HumanBase>::Method method) {
        return action == ActionIndexOf(method);
    };
    const int32_t owner = ragdollSync.ownerAction;
    return owner >= 0 && owner != StateMachineTable::kNoAction && !is(owner, &HumanBase::Ragdoll) &&
           !is(owner, &HumanBase::Eaten) && !is(owner, &HumanBase::Webbed);
}

void SoldierBase::GetUpAtOwnersWord() {
    // The owner's records win over a local throw: the copy may be knocked
    // down by its own collision that the owner never had, or lie on (pushed
    // about, never still) after the owner got up. Either way the owner's
    // action says it is up; a second of that, and the copy gets up too.
    const bool lying = ragdollActive && agent.IsRunning(&HumanBase::Ragdoll) && durability > 0.0f &&
                       captureState == 0 && !ridden;
    if (!lying || !OwnerIsUp()) {
        ragdollSync.ownerUpSteps = 0;
        return;
    }
    if (++ragdollSync.ownerUpSteps < kOwnerUpSteps) return;
    ragdollSync.ownerUpSteps = 0;
    agent.ChangeAction(&HumanBase::GetUp);
}

void SoldierBase::SettleRagdollAtOwners() {
    // Thrown or dead, the copy's ragdoll falls by its own simulation between
    // the owner's records, and each record with the owner's ragdoll wins:
    // the copy's body is moved to where the owner's was, flying, dragged
    // along by a walker or lying. Left to itself, a body shoved about by the
    // walker's copy (which walks some steps before or after its owner) comes
    // to lie tens of units from the owner's. The owner sends its ragdoll
    // whenever it has moved half a unit on, so the copy keeps to the owner's
    // track some steps behind it.
    if (ragdoll.GetBodyCount() == 0 || !ragdoll.GetBody(0).rigidBody || ragdollSync.rootStep < 0) return;
    const Vector root = xgs::havok::FromPhysics(ragdoll.GetBody(0).rigidBody->GetPosition());
    Vector offset{ragdollSync.root.x - root.x, ragdollSync.root.y - root.y, ragdollSync.root.z - root.z, 0.0f};
    if (!IsFiniteVector(offset)) return;
    if (!ragdollSync.newTarget) {
        // Between records: a body whose owner's lies still (its last two
        // roots at about one place, or far apart: the owner sends one as
        // soon as its body moves on) or whose owner has got up where it lay
        // is put back along the ground whenever a shove or a slide of its
        // own moved it off, not only when the next record comes.
        const Vector& pace = ragdollSync.rootVelocity;
        const bool still = ragdollSync.rootVelocityKnown ? std::hypot(pace.x, pace.z) < kRagdollStillPace
                                                         : ragdollSync.rootsApart;
        offset.y = 0.0f;
        if ((still || OwnerIsUp()) && tpk::mt::Vec3Length(offset) >= kRagdollSettleDistance) {
            // Put back and stopped there, as the owner's body lies.
            const Vector mean = ragdoll.GetMeanVelocity();
            ragdoll.TranslateDynamicBodies(offset);
            if (IsFiniteVector(mean)) ragdoll.AddVelocityToDynamicBodies({-mean.x, 0.0f, -mean.z, 0.0f});
            ++syncSnaps;
        }
        return;
    }
    ragdollSync.newTarget = false;
    // The owner's body's way along the ground, from its last two roots: a
    // copy flying or dragged on at its own speed strays from the owner's
    // track between roots.
    if (ragdollSync.rootVelocityKnown) {
        const Vector mean = ragdoll.GetMeanVelocity();
        const Vector change{ragdollSync.rootVelocity.x - mean.x, 0.0f, ragdollSync.rootVelocity.z - mean.z, 0.0f};
        if (IsFiniteVector(change)) ragdoll.AddVelocityToDynamicBodies(change);
    }
    if (tpk::mt::Vec3Length(offset) < kRagdollSettleDistance) return;
    ragdoll.TranslateDynamicBodies(offset);
    ++syncSnaps;
}

void SoldierBase::TakeRagdollRoot(const Vector& root) {
    // Roots are sent at whole sync periods: the steps between two arrivals
    // are rounded to those, which takes out a frame's jitter. Roots further
    // apart say little of the body's way now, only that it lay still
    // between them.
    const int32_t apart = ragdollSync.steps - ragdollSync.rootStep;
    const int32_t periods = (apart + kRagdollRootPeriod / 2) / kRagdollRootPeriod;
    ragdollSync.rootVelocityKnown = ragdollSync.rootStep >= 0 && periods >= 1 &&
                                    periods <= kRagdollRootPeriodsKept &&
                                    GroundPace(ragdollSync.root, root, periods, &ragdollSync.rootVelocity);
    ragdollSync.rootsApart = ragdollSync.rootStep >= 0 && periods > kRagdollRootPeriodsKept;
    ragdollSync.rootStep = ragdollSync.steps;
}

void SoldierBase::FollowSyncTarget(const Vector& p) {
    net::HumanCharacterSyncControl::Context context;
    context.object = this;
    context.body = net::HumanCharacterSyncControl::BodyOf(walk);
    context.position = &p;
    context.speedFactor = catchUpFactor;
    context.useDirection = 1;
    context.direction = {smoothedVelocity.x, smoothedVelocity.y, smoothedVelocity.z, 0.0f};
    net::SyncMoveOutput out;
    if (IsPlayer()) {
        PlayerArrival arrival;
        syncControl.Update(context, out, arrival);
    } else {
        const float walkSpeed = moveSpeedFactor * 60.0f * speedMultiplier;
        AiWay way(aiNetworkGoal, 30.0f * walkSpeed, airborneSync,
                  walk.surface.supportedState != pal::physics::kUnsupported);
        syncControl.Update(context, out, way);
    }
    if (out.flags & net::SyncMoveOutput::kSetPosition) {
        const Vector at{out.position.x, out.position.y, out.position.z, 1.0f};
        if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) rigid->SetPosition(xgs::havok::ToPhysics(at));
        tpk::mt::Matrix world = GetWorld();
        world.SetRow(3, at);
        SetWorld(world);
        ++syncSnaps;
    }
    if (out.flags & net::SyncMoveOutput::kAddVelocity) {
        walk.extraVelocity = {walk.extraVelocity.x + out.velocity.x, walk.extraVelocity.y + out.velocity.y,
                              walk.extraVelocity.z + out.velocity.z, walk.extraVelocity.w};
        keptCorrection = out.velocity;
        correctionApplied = true;
        // The walk animations show the way the copy is pulled.
        net.remoteMotion = true;
        net.syncedVelocity = out.velocity;
    }
    // The copy runs away from a target behind it: its own movement yields.
    if (out.flags & net::SyncMoveOutput::kPush)
        smoothedVelocity = {out.pushDirection.x, out.pushDirection.y, out.pushDirection.z, smoothedVelocity.w};
}
