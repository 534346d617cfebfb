// Capture by insects (held by the neck, pulled by a thread, stuck in a web),
// the forced fall and the rescue of fallen allies.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "audio_media/sound/SoundController.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/HumanBase.h"

namespace {

using tpk::mt::Vector;

// These values are compared with CaptureInfo::state in TryCapture and with captureState in the
// pull and release handlers. A captureState of zero means not held: Eaten and Webbed wait for it
// before they hand over to Ragdoll.
constexpr int32_t kCaptureNeck = 1;
constexpr int32_t kCaptureThread = 2;
constexpr int32_t kCaptureWeb = 3;

// The fallen members of a team within reach of a point, in set order.
class FallenAllyCollector : public TeamManager::EnumCallback {
public:
    FallenAllyCollector(const GameObjectBase* self, const Vector& at) : m_self(self), m_at(at) {}
    void Invoke(GameObjectBase* object) override {
        // Durability decides who counts as fallen, whatever set the team manager walks; the human
        // itself is left out, so it cannot rescue itself.
        if (object == m_self || object->durability > 0.0f) return;
        const Vector p = object->GetPosition();
        const float dx = p.x - m_at.x, dy = p.y - m_at.y, dz = p.z - m_at.z;
        if (dx * dx + dy * dy + dz * dz < HumanBase::kRescueReachSquared) found.push_back(object);
    }
    std::vector<GameObjectBase*> found;

private:
    const GameObjectBase* m_self;
    Vector m_at;
};

}  // namespace

void HumanBase::SendHudPing() {
    HudPingInfo ping;
    ping.active = 1;
    ping.position = GetPosition();
    ping.vector = {0.0f, 0.0f, 0.0f, 1.0f};
    ping.size = 50.0f;
    ping.duration = 180;
    ping.colour = {0.0f, 1.0f, 1.0f, 1.0f};
    if (xgs::game::System* system = xgs::game::System::GetInstance())
        system->SendMessageToCameras(GameObjectMessage::HudPing, &ping);
}

// Null stands for a doll without a neck body. TryCapture stores the result of its name search
// unchecked, so uses of the index go through this range test.
RagdollController::Body* HumanBase::NeckBody() {
    if (neckBody < 0 || static_cast<size_t>(neckBody) >= ragdoll.GetBodyCount()) return nullptr;
    return &ragdoll.GetBody(static_cast<size_t>(neckBody));
}

// A negative part is turned away first, because the cast to uint64_t would make a huge number of
// it. Bodies without the part property are passed over, and the first match wins.
pal::physics::RigidBody* HumanBase::GetPartBody(int32_t part) const {
    if (part < 0) return nullptr;
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        pal::physics::RigidBody* body = ragdoll.GetBody(i).rigidBody.Get();
        if (body && body->HasProperty(xgs::havok::kPropertyPartIndex) &&
            body->GetProperty(xgs::havok::kPropertyPartIndex) == static_cast<uint64_t>(part))
            return body;
    }
    return nullptr;
}

// The result is true for any state. A thread capture changes no action here: the human keeps its
// current one, and OnCapturePull does the dragging.
bool HumanBase::TryCapture(const CaptureInfo& capture) {
    if (capture.state == kCaptureNeck) {
        agent.ChangeAction(&HumanBase::Eaten);
        neckBody = ragdoll.FindBodyByName(kNeckBodyName);
        // A doll without a neck is still eaten; only the neck holds are skipped.
        if (RagdollController::Body* neck = NeckBody()) {
            // The mode test pairs this with OnCaptureRelease, so a repeated capture does not set
            // the capture filter twice. The hold has to come after StartRagdoll, which turns every
            // body dynamic when it starts the doll and would undo it.
            if (neck->mode != RagdollController::kModeHold) {
                neck->SetMode(RagdollController::kModeHold);
                ragdoll.SetCaptureFilter();
            }
        } else {
            tpk::DebugPrint("HumanBase::TryCapture( no neck body )\n");
        }
        if (IsPlayer()) SendHudPing();
    } else if (capture.state == kCaptureWeb) {
        if (IsPlayer()) SendHudPing();
        agent.ChangeAction(&HumanBase::Webbed);
    }
    return true;
}

// The payload is a matrix of which just the translation row is used. What is moved depends on
// captureState: the neck body, the walking velocity or the capsule.
void HumanBase::OnCapturePull(void* payload) {
    if (!payload) return;
    const Vector p = static_cast<const tpk::mt::Matrix*>(payload)->GetRow(3);
    if (captureState == kCaptureNeck) {
        RagdollController::Body* neck = NeckBody();
        if (!neck || !neck->rigidBody) return;
        // The neck is placed, not pushed: speed left over from the last step would carry it away
        // from the given point.
        neck->rigidBody->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        neck->rigidBody->SetAngularVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        neck->rigidBody->SetPosition(xgs::havok::ToPhysics(Vector{p.x, p.y, p.z, 1.0f}));
        neck->ConstrainNeighbours(nullptr, 2.0f, 0.5f);
    } else if (captureState == kCaptureThread) {
        const Vector at = GetPosition();
        // The pull covers a tenth of the remaining gap per step at 60 steps a second, so it eases
        // off as the human comes near. A gap of 5 gives 5 * 0.1 * 60 = 30.
        pullVelocity = {(p.x - at.x) * 0.1f * 60.0f, (p.y - at.y) * 0.1f * 60.0f, (p.z - at.z) * 0.1f * 60.0f, p.w};
        const float squared = pullVelocity.x * pullVelocity.x + pullVelocity.y * pullVelocity.y +
                              pullVelocity.z * pullVelocity.z;
        if (squared > kLiftOffSquared) {
            walk.surface.supportedState = pal::physics::kUnsupported;
            walk.jumping = 1;
            const float length = std::sqrt(squared);
            const Vector u{pullVelocity.x / length, pullVelocity.y / length, pullVelocity.z / length, 0.0f};
            Vector& v = walk.velocity;
            const float along = v.x * u.x + v.y * u.y + v.z * u.z;
            // Takes away just the part of the walking velocity that works against the pull. With v
            // = (-3, 0, 2) and u = (1, 0, 0), along is -3 and v becomes (0, 0, 2); sideways motion
            // stays.
            if (along < 0.0f) v = {v.x - u.x * along, v.y - u.y * along, v.z - u.z * along, v.w};
        }
    } else if (captureState == kCaptureWeb) {
        if (pal::physics::RigidBody* capsule = walk.body.GetRigidBody())
            capsule->SetPosition(xgs::havok::ToPhysics(Vector{p.x, p.y, p.z, 1.0f}));
        // Without this the human's own walking speed would work against the position just set.
        walk.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void HumanBase::OnCaptureRelease(void*) {
    if (captureState != kCaptureNeck) return;
    if (RagdollController::Body* neck = NeckBody()) {
        if (neck->mode == RagdollController::kModeHold) {
            // The neck must be freed here. Eaten has already started the doll, so the StartRagdoll
            // call in Ragdoll returns at once and would leave the neck held.
            neck->SetMode(RagdollController::kModeDynamic);
            ragdoll.RestoreFilters();
        }
    }
    agent.ChangeAction(&HumanBase::Ragdoll);
}

// A human already down is left alone, so the chat notice goes out once per fall. Kill comes before
// the action change because Ragdoll reads durability on entry to choose the camera height.
void HumanBase::ForceDown() {
    if (durability <= 0.0f) return;
    Kill();
    if (!agent.IsRunning(&HumanBase::Ragdoll)) agent.ChangeAction(&HumanBase::Ragdoll);
    if (IsPlayer()) GetGameNetwork().PostChatNotice(u"OnlineSys_PlayerDown", this, nullptr);
}

// The highest mean speed the doll may keep when Eaten ends.
float HumanBase::ReleaseSpeedLimit() const { return IsPlayer() ? 25.0f : 30.0f; }

// Phase 0 starts the doll with parts that ignore each other, phase 1 keeps camera and capsule on
// it until the capture ends, and phase 2 limits the speed it leaves with.
void HumanBase::Eaten(int32_t phase, void*, void*) {
    if (phase == 0) {
        SetRagdollFilters(true);
        StartRagdoll();
        friendlyHitReset = false;
        poseFlags = 0x4D;
        if (plainAnimations[kDown] >= 0) {
            PlayMain(plainAnimations[kDown]);
            SetMainSpeed(1.0f);
        }
        ReadCameraSetting();
        cameraAnchored = true;
        cameraAnchor = RagdollAnchor(0.0f);
        cameraLookOffset.x = cameraLookOffset.y = 0.0f;
        cameraEyeOffset.x = cameraEyeOffset.y = 0.0f;
        cameraEyeOffset.z = -11.0f;
        cameraFollowRate = 0.125f;
        return;
    }
    if (phase == 2) {
        const float limit = ReleaseSpeedLimit();
        if (ragdoll.GetBodyCount() > 0) {
            const Vector v = ragdoll.GetMeanVelocity();
            const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (speed > limit) {
                // Scales the mean speed down to the limit while each part keeps its motion
                // relative to the others. For a player at speed 40, k = -(40 - 25) / 40 = -0.375,
                // which leaves 25.
                const float k = -(speed - limit) / speed;
                ragdoll.AddLinearVelocity({v.x * k, v.y * k, v.z * k, 0.0f});
            }
        }
        // While this is above zero, IsDamageable refuses hits from hostile teams and hits where
        // either side has no team.
        invulnerable = 180;
        friendlyHitReset = false;
        return;
    }
    if (phase != 1) return;
    cameraAnchor = RagdollAnchor(0.0f);
    FollowRagdollWithCapsule();
    if (captureState == 0) agent.ChangeAction(&HumanBase::Ragdoll);
}

void HumanBase::Webbed(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0x49;
        const uint64_t draw = tpk::mt::RandomStep(seed1) >> 32;
        // Maps the 32-bit draw to 0, 1 or 2: a draw of 0x80000000 gives 1. The three web clips
        // must therefore stand in a row from kCaptureNetA.
        PlayMain(plainAnimations[kCaptureNetA + static_cast<int32_t>((draw * 3) >> 32)]);
        SetMainSpeed(1.0f);
        ragdoll.ResetBodyModes();
        return;
    }
    if (phase == 1 && captureState == 0) agent.ChangeAction(&HumanBase::Ragdoll);
}

void HumanBase::RescueCheck() {
    // The rescuer needs a quarter of its full durability, 50 of 200 for instance. Written as a
    // negated >=, the test also turns away a NaN.
    if (team == kNoTeam || !(durability >= maxDurability * 0.25f)) return;
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return;
    // The allies are gathered first and rescued after the enumeration, since Rescue changes the
    // very state that makes them fallen.
    FallenAllyCollector near(this, GetPosition());
    teams->EnumerateFallen(team, near);
    if (near.found.empty()) return;
    // Set before the button is looked at, so it tells that a rescue is possible even when none is
    // asked for.
    nearFallenAlly = true;
    if (!input.buttons[HumanInput::kRidePressed]) return;
    GameDataLink& data = GetGameData();
    // One press rescues everyone in reach, and each takes half of what is then left: from 100 the
    // first gets 50 and the second 25, before clamping. The quarter limit is not tested again in
    // between.
    for (GameObjectBase* ally : near.found) {
        if (GameDataLink::AchievementVariable* count = data.FindAchievementVariable(u"RescueCount")) {
            if (!count->achieved) {
                count->count += 1;
                data.CheckAchievementVariable(count);
            }
        }
        // Read before Rescue halves it: the receiver sets this value and then repeats the same
        // sharing.
        const float before = durability;
        Rescue(ally);
        SendRescueEvent(*ally, before);
    }
}

void HumanBase::Rescue(GameObjectBase* ally) {
    if (!ally) return;
    GetGameNetwork().PostChatNotice(u"OnlineSys_PlayerRescue", ally, this);
    const float share = durability * 0.5f;
    ally->flags &= ~GameObjectFlags::Dead;
    // The clamp limits what the ally gets, not what the rescuer pays. With a share of 300 and an
    // ally's maximum of 200, the ally gets 200 and a living rescuer still loses 300.
    ally->durability = std::clamp(share, ally->minDurability, ally->maxDurability);
    if (!(flags & GameObjectFlags::Dead)) durability = std::clamp(durability - share, minDurability, maxDurability);
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlayPresetSe(u"救助");
}

void HumanBase::SendRescueEvent(GameObjectBase& ally, float durabilityBefore) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    // Copied to a local because the event may be written later, when rescueSequence has already
    // moved on.
    const int32_t sequence = rescueSequence;
    // A guest may rescue an ally before the host's key of either came: the
    // event then waits for them, written with the ally's key when it goes.
    GetGameNetwork().SendObjectEventNaming(*this, ally, [=](tpk::SerialStream& stream, int32_t allyKey) {
        // ReceiveRescueEvent reads key, sequence and durability in this order and expects the
        // event code to have been taken off the stream.
        if (!stream.WriteInt(kRescueEventCode) || !stream.WriteInt(allyKey) || !stream.WriteInt(sequence) ||
            !stream.WriteFloat(durabilityBefore))
            tpk::DebugPrint("HumanBase::SendRescueEvent( not written )\n");
    }, false);
    ++rescueSequence;
}

void HumanBase::ReceiveRescueEvent(tpk::SerialStream& stream) {
    const int64_t key = stream.ReadInt();
    const int64_t sequence = stream.ReadInt();
    const float before = stream.ReadFloat();
    // Everything is checked before any state changes, and the 64-bit values are narrowed only
    // after the range test.
    if (stream.IsFailed() || !std::isfinite(before) || key < INT32_MIN || key > INT32_MAX || sequence < INT32_MIN ||
        sequence > INT32_MAX) {
        tpk::DebugPrint("HumanBase::ReceiveEvent( broken rescue event )\n");
        return;
    }
    net.networkByte = 0;
    // Must be read before SetDurability overwrites the evidence. A rescuer that has already fallen
    // here still gives the ally its share, but goes down again at the end.
    const bool wasDead = durability <= 0.0f;
    rescueSequence = static_cast<int32_t>(sequence);
    // Starts the sharing from the sender's value, so both sides agree whatever this copy held: 80
    // gives a share of 40 on each.
    SetDurability(before);
    // The ally may be fallen, not alive; a key that names no human (a
    // vehicle, an insect) takes no share.
    GameObjectBase* named = GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key));
    if (auto* ally = dynamic_cast<HumanBase*>(named); ally && ally != this) Rescue(ally);
    else if (named) tpk::DebugPrint("HumanBase::ReceiveEvent( rescue key %lld names no human )\n", static_cast<long long>(key));
    if (wasDead) Kill();
}

// Kind 1 announces an encounter; kind 0 carries a durability and the direction in which it may
// change.
void HumanBase::ReceiveNoteEvent(tpk::SerialStream& stream) {
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("HumanBase::ReceiveNoteEvent( broken note )\n");
        return;
    }
    if (kind == 1) {
        if (encountered) return;
        // Raised before the note is passed on, so a note that comes back stops at the test above
        // instead of going round again.
        encountered = true;
        OnEncount();
        SendEncountNote();
        tpk::DebugPrint("Encount : %X\n", static_cast<uint32_t>(GetGameNetwork().GetObjectKey(this)));
        return;
    }
    if (kind != 0) {
        tpk::DebugPrint("HumanBase::ReceiveNoteEvent( unknown note %lld )\n", static_cast<long long>(kind));
        return;
    }
    const float value = stream.ReadFloat();
    const int64_t direction = stream.ReadInt();
    if (stream.IsFailed() || !std::isfinite(value)) {
        tpk::DebugPrint("HumanBase::ReceiveNoteEvent( broken durability note )\n");
        return;
    }
    const bool dead = durability <= 0.0f;
    if (dead && !IsPlayer()) return;
    // Direction 0 may only lower and 1 may only raise, so a late note does no harm to a newer
    // value: 40 with direction 0 applies at 60 and is dropped at 30.
    const bool applies = (direction == 0 && value < durability) || (direction == 1 && value > durability);
    // A value of zero or less gets through for a living human in either direction, but then brings
    // down just players; others ignore it.
    if (!applies && !(!dead && value <= 0.0f)) return;
    if (value <= 0.0f) {
        if (IsPlayer()) ForceDown();
        return;
    }
    SetDurability(value);
    // Uses the state from before SetDurability. Only a player gets here dead, as other fallen
    // humans returned earlier.
    if (dead) OnNetworkRevive();
}
