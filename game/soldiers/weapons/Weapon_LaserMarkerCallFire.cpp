/*
 * Turns a steady aim into a called strike: the beam holds a spot until a lock counter runs out, a
 * countdown follows, and then an emitter barrage or a fan of lasers falls there. In each step the
 * beam moves first, then the state machine, then the strike position and last the emitter, so
 * later stages use the spot marked in that same step. The controlling peer sends its action when
 * aiming starts, is abandoned or turns into a countdown. Copies switch to the received action and
 * run their own timers from there.
 */
#include "game/soldiers/weapons/Weapon_LaserMarkerCallFire.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/LaserBullet02.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "game/soldiers/weapons/Weapon_LaserMarker.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Sweep lasers burn white-hot.
constexpr Vector kCallFireSweepColour{10.0f, 10.0f, 10.0f, 1.0f};
// Every fourth sweep laser blasts.
constexpr int32_t kCallFireBlastEvery = 4;

float CallFireDistance(const Vector& a, const Vector& b) { return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(a, b)); }

}  // namespace

bool Weapon_LaserMarkerCallFire::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckCustomEntries(u"Weapon_LaserMarkerCallFire", 1, custom, file,
                              [](int32_t, const tpk::TpoValue* v) { return IsNumber(v); });
}

Weapon_LaserMarkerCallFire::Weapon_LaserMarkerCallFire(InitParam& param) : WeaponBase(param) {
    m_beam.Initialize(GetOwner(), this, bulletRecord.m_color, kBeamWidth, kBeamWeight, kBeamSize, kTargetKind);
    m_beam.ringMode = 1;
    m_beam.beamSound = GetFireSe().preset;

    const CustomParameter ammo(bulletRecord.m_custom_parameter, "Weapon_LaserMarkerCallFire");
    countdownLength = ammo.Int(0);
    follow = ammo.Int(1);
    const CustomParameter pair(ammo.Node(2), "Weapon_LaserMarkerCallFire");
    followSpeed = pair.Float(0);
    followSmoothing = pair.Float(1);
    mode = ammo.Int(3);
    strikeNode = ammo.Node(4);
    talkNode = ammo.Node(5);

    // Modes 0 and 1 share this emitter setup and differ only in m_clamp_height. The sweep leaves
    // the emitter as it is and builds its own shots from the strike node.
    if (mode == 0 || mode == 1) {
        const uint64_t value = tpk::mt::RandomStep(randomState);
        m_emitter.Setup(strikeNode, value >> 48);
        // The emitter's shots hold only a weak reference to the beam's target.
        m_emitter.m_bullet_param.m_attack_target = AttackTargetWeak(m_beam.TargetRef());
        m_emitter.m_bullet_param.m_friendly_damage = true;
        if (GameObjectBase* owner = GetOwner())
            m_emitter.SetOwner(tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf()));
        m_emitter.m_spread = bulletRecord.m_explosion;
        m_emitter.m_bullet_param.m_damage = bulletRecord.m_damage;
        if (mode == 1) m_emitter.m_clamp_height = 1;
    }
    const tpk::TpoValue* lock = CustomEntry(0);
    // Without the entry the lock time is 0, so the counter starts at 0 as well.
    lockTime = lockCounter = lock ? lock->GetFloat(static_cast<float>(lock->GetInt(0))) : 0.0f;
    m_agent.Bind(&m_table, this);
    RegisterActions();
    m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Idle);
    reloadAnimationAllowed = 0;
}

// The agent lets go of the table and of this weapon while both still exist, before the members are
// destroyed.
Weapon_LaserMarkerCallFire::~Weapon_LaserMarkerCallFire() { m_agent.Bind(nullptr, nullptr); }

void Weapon_LaserMarkerCallFire::RegisterActions() {
    using Self = Weapon_LaserMarkerCallFire;
    // The index is what the peers are sent; entries 4 and 6 repeat the
    // barrage, so a change to it always selects entry 3.
    m_table.table.AddMethods(this, {&Self::Idle, &Self::Aim, &Self::Countdown, &Self::Barrage, &Self::Barrage,
                                    &Self::Sweep, &Self::Barrage});
}

// A weapon without an owner counts as locally controlled, so letting go of the trigger still ends
// its aim.
bool Weapon_LaserMarkerCallFire::OwnerIsRemote() const { return GetOwner() && GetOwner()->IsRemoteCopy(); }

bool Weapon_LaserMarkerCallFire::Suppressed() const {
    return GetWeaponLink().IsUndergroundMap() || WeaponConditionSwitch() != 0;
}

void Weapon_LaserMarkerCallFire::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
    m_beam.SyncRenderState();
}

void Weapon_LaserMarkerCallFire::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    const Vector start = MuzzlePosition(0);
    // The countdown spends a round on entry, which may be the last one. The committed flag keeps
    // the beam lit then, although ammo has dropped to 0.
    const bool on = triggerHeld && (committed || ammo != 0);
    m_beam.Update(start, LaserMarkerFarEnd(*this, start), on, Suppressed());
    StateMachine::Step(m_table, context);
    FollowBeam();
    m_emitter.Update();
}

// Before tracking, the emitter simply sits on the marked point. While tracking, movingPoint goes
// followSpeed units in the direction from trackedPoint to the mark, and trackedPoint closes a
// fraction of its gap to movingPoint. With speed 2, smoothing 0.5, both points at 0 and the mark
// at 10, the first step gives 2 and 1, the second 4 and 2.5.
void Weapon_LaserMarkerCallFire::FollowBeam() {
    const Vector& marked = m_beam.MarkedPoint();
    if (!tracking) {
        m_emitter.m_position = marked;
        return;
    }
    Vector v = tpk::mt::Vec3Sub(marked, trackedPoint);
    // A zero offset has no direction to scale, so it is left alone. The lower bound of 0 stops a
    // negative speed from pushing the point away from the mark.
    if (tpk::mt::Vec3LengthSq(v) > 0.0f) tpk::mt::Vec3SetLength(v, std::max(0.0f, followSpeed));
    movingPoint = {movingPoint.x + v.x, movingPoint.y + v.y, movingPoint.z + v.z, 1.0f};
    trackedPoint = {trackedPoint.x + (movingPoint.x - trackedPoint.x) * followSmoothing,
                    trackedPoint.y + (movingPoint.y - trackedPoint.y) * followSmoothing,
                    trackedPoint.z + (movingPoint.z - trackedPoint.z) * followSmoothing, 1.0f};
    // With follow at 0 the emitter keeps the place it had when tracking began, and the strike
    // falls there however the beam moves.
    if (follow) m_emitter.m_position = trackedPoint;
}

void Weapon_LaserMarkerCallFire::Talk(int32_t line) {
    GameObjectBase* owner = GetOwner();
    WeaponLink& link = GetWeaponLink();
    if (!owner || !link.IsTalkEnabled()) return;
    const CustomParameter names(talkNode, "Weapon_LaserMarkerCallFire");
    const char16_t* name = names.Text(line);
    if (*name) link.RandomTalk(owner, name);
}

void Weapon_LaserMarkerCallFire::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_beam.ringMode = 1;
        m_beam.progress = 0.0f;
        // Clearing both flags ties the emitter to the mark again and makes the beam depend on
        // ammunition once more.
        tracking = false;
        committed = false;
    } else if (phase == 1) {
        if (triggerHeld && CanFire() && m_beam.IsHit() && !Suppressed())
            m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Aim);
    }
}

void Weapon_LaserMarkerCallFire::Aim(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendState();
        anchor = m_beam.MarkedPoint();
        m_beam.ringMode = 1;
        m_beam.progress = 0.0f;
        lockCounter = lockTime;
        return;
    }
    if (phase != 1) return;
    // Only the controlling side abandons the aim on release; a copy waits for the event. SendState
    // reads the agent's current index, so the change to Idle has to come before the send.
    if (!OwnerIsRemote() && !triggerHeld) {
        m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Idle);
        SendState();
        return;
    }
    if (m_beam.IsHit()) {
        const float d = CallFireDistance(anchor, m_beam.MarkedPoint());
        anchor = m_beam.MarkedPoint();
        // A still mark takes 1 off per step, and each 100 units of movement puts 1 back. Moving 50
        // units in a step therefore halves the gain, and moving 200 loses one step of lock.
        lockCounter = lockCounter + std::fabs(d * 0.01f) - 1.0f;
    } else {
        // Off target, the counter drifts back by a tenth of what was gained instead of resetting:
        // with a lock time of 100, a counter of 40 becomes 46 and progress falls from 0.6 to 0.54.
        lockCounter += (lockTime - lockCounter) * 0.1f;
    }
    // A lock time of 0 locks at once.
    m_beam.progress = lockTime > 0.0f ? 1.0f - lockCounter / lockTime : 1.0f;
    if (OwnerIsRemote()) {
        // The peer waits for the owner's word that the countdown began.
        if (lockCounter <= 0.0f) lockCounter = 0.0f;
    } else if (lockCounter <= 0.0f) {
        m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Countdown);
    }
}

void Weapon_LaserMarkerCallFire::Countdown(int32_t phase, void*, void*) {
    if (phase == 0) {
        GameObjectBase* owner = GetOwner();
        if (owner) GetGameNetwork().PostChatNoticeWithText(kRequestNotice, owner, GetDisplayName());
        // Sent on entry, before the barrage starts, so that the copies receive the random state it
        // will start from.
        SendState();
        Talk(0);
        countdownLeft = countdownLength;
        tracking = true;
        committed = true;
        m_beam.ringMode = 0;
        // Both points start on the mark, so following begins there and not at the place left over
        // from an earlier strike.
        trackedPoint = movingPoint = m_beam.MarkedPoint();
        if (bulletRecord.m_hit_se.HasCue()) {
            if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
                player->Play3D(bulletRecord.m_hit_se, GetWorld().GetRow(3));
        }
        // The round is spent here and not in Aim, so an abandoned aim costs nothing.
        AddAmmo(-1);
        return;
    }
    if (phase != 1) return;
    // From this step on, only follow 1 keeps the beam lit without ammunition; other values need a
    // round left in the magazine.
    if (m_table.steps == kCommitSteps) committed = follow == 1;
    --countdownLeft;
    // The count is lowered before this exact comparison, so a countdown that starts at or below
    // kLastLineSteps skips the line.
    if (countdownLeft == kLastLineSteps) Talk(1);
    if (countdownLeft >= 1) return;
    if (mode == 0 || mode == 1)
        m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Barrage);
    else if (mode == kModeSweep)
        m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Sweep);
}

// Entry rearms the emitter, and the weapon's Update drives it while this state waits. Both end
// conditions are needed: with nothing left to launch, earlier children may still be running, and
// the closing line must wait for them.
void Weapon_LaserMarkerCallFire::Barrage(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_emitter.Rearm();
    } else if (phase == 1 && m_emitter.Remaining() <= 0 && m_emitter.AllChildrenEnded()) {
        Talk(2);
        m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Idle);
    }
}

// A missing element yields null.
const tpk::TpoValue* Weapon_LaserMarkerCallFire::StrikeElement(int32_t i) const {
    const CustomParameter strike(strikeNode, "Weapon_LaserMarkerCallFire");
    return strike.Has(i) ? strike.Node(i) : nullptr;
}

void Weapon_LaserMarkerCallFire::Sweep(int32_t phase, void*, void*) {
    if (phase == 0) {
        const Vector& marked = m_beam.MarkedPoint();
        const Vector raised{marked.x, marked.y + kSweepHeight, marked.z, 1.0f};
        // The aim is frozen on entry with its position moved above the mark, so turning or moving
        // the beam afterwards does not bend a sweep under way.
        savedMatrix = aimMatrix;
        savedMatrix.SetRow(3, raised);
        m_sweepStep = 0;
        const tpk::TpoValue* sound = StrikeElement(2);
        if (sound && sound->Is(tpk::TpoValueType::Array) && sound->GetArrayCount() > 0) {
            audio::SePreset preset;
            audio::SePreset::LoadFromParameter(&preset, sound);
            xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
            if (preset.HasCue() && player) player->Play3D(preset, raised);
        }
        return;
    }
    if (phase != 1) return;
    // Counted here: the state clock has already ticked once for the step
    // that entered the sweep.
    const int32_t step = m_sweepStep++;
    // Steps 0 to kSweepSteps inclusive fire, which makes kSweepSteps + 1 lasers; the last step
    // both fires and ends the sweep.
    if (step <= kSweepSteps) FireSweepLaser(step);
    if (step >= kSweepSteps) {
        Talk(2);
        m_agent.ChangeAction(&Weapon_LaserMarkerCallFire::Idle);
    }
}

void Weapon_LaserMarkerCallFire::FireSweepLaser(int32_t step) {
    Vector axis = savedMatrix.GetRow(2);
    // Dropping the height part keeps the sweep's axis level however steeply the owner aims. An aim
    // straight up or down leaves no length, and the world's z axis is used instead.
    axis.y = 0.0f;
    axis.w = 0.0f;
    if (tpk::mt::Vec3Normalize(axis) <= 0.0f) axis = {0.0f, 0.0f, 1.0f, 0.0f};
    // Straight down, turned about the level forward axis: the sweep crosses
    // the marked point from -1 to +1 radian.
    const float angle = static_cast<float>(step) / static_cast<float>(kSweepSteps) * 2.0f - 1.0f;
    const Vector down{0.0f, -1.0f, 0.0f, 0.0f};
    const Vector side = tpk::mt::Vec3Cross(axis, down);
    const float c = std::cos(angle), s = std::sin(angle);
    // The axis and down are perpendicular unit vectors, so the result has unit length too. With
    // the axis along +z, side is +x: the first laser points to about (-0.84, -0.54, 0), the middle
    // of the sweep straight down. On level ground the ends land about 1.56 times kSweepHeight from
    // the mark.
    const Vector direction{down.x * c + side.x * s, down.y * c + side.y * s, down.z * c + side.z * s, 0.0f};
    Matrix launch;
    Matrix::FromDirection(launch, direction);
    launch.SetRow(3, savedMatrix.GetRow(3));

    BulletBase::InitParam record;
    if (GameObjectBase* owner = GetOwner()) {
        record.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
        record.m_team = owner->GetTeam();
    }
    record.m_speed = kSweepSpeed;
    record.m_alive_time = kSweepLife;
    record.m_damage = bulletRecord.m_damage;
    record.m_is_penetration = true;
    record.m_friendly_damage = true;
    record.m_size = kSweepSize;
    record.m_color = kCallFireSweepColour;
    // Steps 0, 4, 8 and so on take element 1 with the explosion radius and the hit sound from
    // element 3; the others use element 0 and no explosion.
    if (step % kCallFireBlastEvery == 0) {
        record.m_explosion = bulletRecord.m_explosion;
        record.m_custom_parameter = StrikeElement(1);
        audio::SePreset::LoadFromParameter(&record.m_hit_se, StrikeElement(3));
    } else {
        record.m_explosion = 0.0f;
        record.m_custom_parameter = StrikeElement(0);
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && system->CreateLaserBullet02(&launch, record)) ++m_sweepShots;
}

// The states run on copies as well and call this on entry; the remote check keeps a copy from
// sending the event back.
void Weapon_LaserMarkerCallFire::SendState() {
    GameObjectBase* owner = GetOwner();
    if (!IsOnlineMode() || !owner || owner->IsRemoteCopy()) return;
    tpk::SerialStream stream;
    BeginEvent(stream, kStateEvent);
    stream.WriteInt8(static_cast<int8_t>(m_agent.GetCurrentActionIndex()));
    if (IsCountdown()) {
        // The smallest integer form that holds the state.
        const auto state = static_cast<int64_t>(m_emitter.m_random);
        // The cast to signed keeps the bits and the receiver casts back, so a state with all bits
        // set travels as -1 in the short form and arrives unchanged.
        if (state >= INT32_MIN && state <= INT32_MAX)
            stream.WriteInt(static_cast<int32_t>(state));
        else
            stream.WriteInt64(state);
    }
    owner->SendEvent(stream, false);
}

// The beam is offered the event first, then this class's own kind is tried, and anything else is
// rewound and goes to the base weapon.
void Weapon_LaserMarkerCallFire::ReceiveEvent(tpk::SerialStream& stream) {
    if (ReceiveLaserMarkerEvent(m_beam, stream)) return;
    const uint64_t head = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed() || kind != kStateEvent) {
        stream.Seek(head);
        WeaponBase::ReceiveEvent(stream);
        return;
    }
    const int64_t index = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Weapon_LaserMarkerCallFire::ReceiveEvent( broken state )\n");
        return;
    }
    // The index comes from another peer, so it is checked against the table before the agent uses
    // it.
    if (index < 0 || static_cast<uint64_t>(index) >= ActionCount()) {
        tpk::DebugPrint("Weapon_LaserMarkerCallFire::ReceiveEvent( unknown action %lld )\n",
                        static_cast<long long>(index));
        return;
    }
    // The random state is stored before the action changes. If it cannot be read the whole event
    // is dropped, and the copy stays in its present action.
    if (index == CountdownIndex()) {
        const int64_t state = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("Weapon_LaserMarkerCallFire::ReceiveEvent( broken random state )\n");
            return;
        }
        m_emitter.m_random = static_cast<uint64_t>(state);
    }
    m_agent.ChangeAction(static_cast<uint32_t>(index));
}
