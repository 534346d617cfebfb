// The beam leg's tip: waits a random delay while a target is in range,
// charges 240 steps with a glowing muzzle, then sweeps a laser for 601
// steps, one short bullet a step, steered at the target with a limited
// turning acceleration and damping. Remote copies follow the owner's
// action events and periodic state.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {
// How many objects the network layer has made: spreads the beams' periodic
// syncs over time.
int32_t NetworkObjectCounter() {
    // The counter is one byte and wraps from 255 to 0. Each call returns the old value, so beams
    // made one after another start one count apart and reach the multiples of 20 in Serialize on
    // different calls.
    static uint8_t counter = 0;
    return counter++;
}
}  // namespace

// At level 10 this gives delayMin 599 (599.8 cut to an integer), delayMax 599 + 199 = 798, damping
// 0.997, turn 0.0003, range 210, damage 1.7 and width 0.1.
VuvedoFootParts_Beam::Levels VuvedoFootParts_Beam::LevelsOf(float level) {
    Levels l;
    l.delayMin = static_cast<int32_t>(600.0f - 0.02f * level);
    l.delayMax = l.delayMin + l.delayMin / 3;
    // Less damping factor means the sweep loses speed sooner. The floor of 0.99 is reached at
    // level 80, the turn limit below at level 95, and the range limit at level 200.
    l.damping = std::max(0.998f - level / 10.0f * 0.001f, 0.99f);
    l.turn = std::min(level / 10.0f * 0.0002f + 0.0001f, 0.002f);
    l.range = std::min(level + 200.0f, 400.0f);
    l.damage = (level / 100.0f - 0.1f) * 7.0f + 1.7f;
    l.width = std::min(level / 100.0f, 0.5f);
    return l;
}

VuvedoFootParts_Beam::VuvedoFootParts_Beam(InitParam& param) : VuvedoFootParts_Base(param) {
    if (IsOnlineMode()) {
        sendsTargetEvents = true;
        syncCounter = NetworkObjectCounter();
    }
}

// Sounds still playing are faded over a quarter of a second instead of being cut. A handle may be
// empty, because it is filled only when a player and its preset were found.
VuvedoFootParts_Beam::~VuvedoFootParts_Beam() {
    for (xgl::anm::SoundPlaybackHandle* h : {&chargeSound, &fireSound}) {
        if (*h && (*h)->IsPlaying()) (*h)->FadeOut(15.0f / 60.0f);
        h->Reset();
    }
}

void VuvedoFootParts_Beam::Initialize(int32_t which) {
    VuvedoFootParts_Base::Initialize(which);
    if (!model || !model->GetMabEntry(&muzzle, kMuzzle)) tpk::DebugPrint(u"VuvedoFootParts_Beam( no muzzle : %ls)\n", kMuzzle);
    // The glow's matrix is the identity because its position is given in world space by
    // MuzzlePosition. SafeUpdate sets the identity again for the same reason.
    glow.Setup(Vuvedo::ChargeGlow(30, -1.0f / 6.0f, MuzzlePosition()), tpk::mt::kIdentityMatrix);
    glow.GetCore().Param().m_emit_continuously = false;
    agent.Bind(&record, this);
    // The table is filled once. Its order fixes the indices wait 0, charge 1 and fire 2, which
    // travel in the action events, so reordering it changes the network format.
    if (record.table.Count() == 0)
        record.table.AddMethods<VuvedoFootParts_Beam>(this, {&VuvedoFootParts_Beam::State_BeamWait, &VuvedoFootParts_Beam::State_BeamCharge,
                                                             &VuvedoFootParts_Beam::State_BeamFire});
    agent.ChangeAction(&VuvedoFootParts_Beam::State_BeamWait);
    if (which == 0) SetLevel(10.0f);
}

void VuvedoFootParts_Beam::OnLevel(float level) {
    const Levels l = LevelsOf(level);
    delayMin = l.delayMin;
    delayMax = l.delayMax;
    // The maximum keeps the draw's bound at 1 or more, even at levels where a third of delayMin
    // falls to zero or below.
    delay = delayMin + tpk::mt::RandomInt(seed1, 0, std::max(delayMin / 3, 1));
    damping = l.damping;
    turnAcceleration = l.turn;
    range = l.range;
    chargeSteps = kChargeSteps;
    const GameDataLink& data = GetGameData();
    const tpk::TpoDocument document = GetParameterDocument();
    bullet.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    bullet.m_speed = 20.0f;
    bullet.m_alive_time = 30;
    bullet.m_damage = l.damage * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    bullet.m_size = 1.2f;
    bullet.m_hit_impulse_adjust = 0.001f;
    bullet.m_damage_param = 0.9f;
    // The colour follows the level through width, with blue four times red and green: level 10
    // gives 0.1, 0.1, 0.4, and from level 50 on it stays at 0.5, 0.5, 2.0.
    bullet.m_color = {l.width, l.width, 4.0f * l.width, 1.0f};
    bullet.m_custom_parameter = document.FindValue(kKeyBulletParam);
    const char16_t* name = document.GetString(kKeyBullet, u"");
    xgs::game::System* system = xgs::game::System::GetInstance();
    // Without a system or a name the factory is null. State_BeamFire then still runs its whole
    // sweep and sound but creates no bullets.
    factory = system && name[0] ? system->GetSceneObjectFactory(name) : nullptr;
    if (!factory) tpk::DebugPrint(u"VuvedoFootParts_Beam( no bullet factory : %ls)\n", name);
}

Vector VuvedoFootParts_Beam::MuzzlePosition() {
    if (!muzzle.IsValid()) return GetPosition();
    Matrix at;
    muzzle.GetWorldMatrix(at);
    return at.GetRow(3);
}

bool VuvedoFootParts_Beam::TargetPoint(Vector& out) const { return Vuvedo::AimPointOf(GetLiveTarget(), out); }

void VuvedoFootParts_Beam::SafeUpdate() {
    VuvedoFootParts_Base::SafeUpdate();
    glow.SetMatrix(tpk::mt::kIdentityMatrix);
}

void VuvedoFootParts_Beam::Update(const xgs::game::UpdateContext& context) {
    VuvedoFootParts_Base::Update(context);
    // The emitter is moved before it is updated, so new particles start at the muzzle's present
    // place.
    glow.GetCore().Param().m_position = MuzzlePosition();
    glow.GetCore().Update();
    StateMachine::Step(record, context);
    Vector point;
    const bool waiting = IsAction(&VuvedoFootParts_Beam::State_BeamWait);
    if (waiting || !body || !body->encountered || !TargetPoint(point)) {
        // With nothing to aim at, the tip turns outward: the point is the body's position mirrored
        // through the part's. A body at x 10 and a part at x 14 give a point at x 18.
        const Vector from = body ? body->GetPosition() : GetPosition();
        point = {2.0f * position.x - from.x, 2.0f * position.y - from.y, 2.0f * position.z - from.z, 1.0f};
    }
    if (!broken) RollToward(point, 0.1f);
    const Vector at = GetPosition();
    if (chargeSound) chargeSound->SetPosition(at);
    if (fireSound) fireSound->SetPosition(at);
}

void VuvedoFootParts_Beam::State_BeamWait(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The delay is drawn anew on each entry, replacing the one set in OnLevel. At level 10 it
        // starts at 599 and spreads over 199.
        delay = delayMin + tpk::mt::RandomInt(seed1, 0, std::max(delayMax - delayMin, 1));
        // Leaving the charge does not stop the emission, so the glow lasts through the sweep until
        // this entry turns it off.
        glow.GetCore().Param().m_emit_continuously = false;
        return;
    }
    if (phase != 1) return;
    Vector target;
    // While any of these conditions holds, the countdown is paused, not restarted, and it goes on
    // from the same value later.
    if (!body || !body->encountered || busy || durability <= 0.0f || !TargetPoint(target)) return;
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(target, GetPosition())) > range * range) return;
    // The value before the decrement is tested, so a delay of 599 charges on the 600th counted
    // step. A remote copy counts too, but leaves the change to the owner's event.
    const int32_t before = delay--;
    if (before <= 0 && !IsRemoteCopy()) agent.ChangeAction(&VuvedoFootParts_Beam::State_BeamCharge);
}

void VuvedoFootParts_Beam::State_BeamCharge(int32_t phase, void*, void*) {
    if (phase == 0) {
        glow.GetCore().Param().m_emit_continuously = true;
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        audio::SePreset preset;
        if (player && player->GetSePreset(kSeCharge, &preset)) chargeSound = player->Play3D(preset, GetPosition());
        SendActionEvent();
        return;
    }
    if (phase == 2) {
        if (chargeSound) chargeSound->Stop();
        chargeSound.Reset();
        return;
    }
    // A remote copy leaves the charge through ApplyActionEvent. That method ignores events once
    // durability is gone, so a dead copy has to go back to waiting by itself.
    if (IsRemoteCopy()) {
        if (durability <= 0.0f) agent.ChangeAction(&VuvedoFootParts_Beam::State_BeamWait);
        return;
    }
    // The finished charge is tested before the interruption. If both hold on one step the sweep
    // begins, and State_BeamFire ends it after its first bullet if the part is still busy or dead.
    if (record.steps >= chargeSteps) {
        agent.ChangeAction(&VuvedoFootParts_Beam::State_BeamFire);
        return;
    }
    if (busy || durability <= 0.0f) {
        agent.ChangeAction(&VuvedoFootParts_Beam::State_BeamWait);
        // State_BeamWait sends nothing on entry, unlike the other two actions, so a return to
        // waiting is announced by the action that leaves.
        SendActionEvent();
    }
}

void VuvedoFootParts_Beam::State_BeamFire(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The sweep starts below the forward axis: a level forward of (0, 0, 1) becomes (0,
        // -0.707, 0.707). A forward pointing straight up cancels to zero and is left unnormalized.
        aim = tpk::mt::Vec3Add(GetWorld().GetRow(2), {0.0f, -1.0f, 0.0f, 0.0f});
        if (tpk::mt::Vec3LengthSq(aim) > 0.0f) tpk::mt::Vec3Normalize(aim);
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        audio::SePreset preset;
        if (player && player->GetSePreset(kSeFire, &preset)) fireSound = player->Play3D(preset, GetPosition());
        SendActionEvent();
        return;
    }
    if (phase == 2) {
        if (fireSound) fireSound->Stop();
        fireSound.Reset();
        return;
    }
    const Vector m = MuzzlePosition();
    Vector desired = GetWorld().GetRow(2);
    Vector target;
    if (TargetPoint(target)) desired = tpk::mt::Vec3Sub(target, m);
    if (tpk::mt::Vec3LengthSq(desired) > 0.0f) tpk::mt::Vec3Normalize(desired);
    Vector d = tpk::mt::Vec3Sub(desired, aim);
    // The correction has the same length however far off the aim is, so the beam gathers speed
    // towards the target and can swing past it.
    if (tpk::mt::Vec3LengthSq(d) > 0.0f) tpk::mt::Vec3SetLength(d, std::max(turnAcceleration, 0.0f));
    // Damping also bounds the speed. At level 10 a constant pull tends to 0.0003 * 0.997 / 0.003,
    // about 0.1 per step.
    aimVelocity = tpk::mt::Vec3Scale(tpk::mt::Vec3Add(aimVelocity, d), damping);
    aim = tpk::mt::Vec3Add(aim, aimVelocity);
    if (tpk::mt::Vec3LengthSq(aim) > 0.0f) tpk::mt::Vec3Normalize(aim);
    bullet.m_team = team;
    Matrix world;
    Matrix::FromDirection(world, aim);
    world.SetRow(3, {m.x, m.y, m.z, 1.0f});
    ++shots;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && factory) system->CreateSceneObject(&world, factory, bullet);
    // The end is tested after the bullet is made, so the last step still fires. Remote copies run
    // this test too and end the sweep by themselves; for them SendActionEvent does nothing.
    if (record.steps > kFireSteps || busy || durability <= 0.0f) {
        agent.ChangeAction(&VuvedoFootParts_Beam::State_BeamWait);
        SendActionEvent();
    }
}

// ---- Network ----

void VuvedoFootParts_Beam::SendActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    // The sum is made unsigned so that the number wraps: 127 is followed by -128, and -1 by 0.
    sequence = static_cast<int8_t>(static_cast<uint8_t>(sequence) + 1);
    tpk::SerialStream stream;
    stream.WriteInt(static_cast<int32_t>(ActionIndex()) + kActionBase);
    stream.WriteInt(sequence);
    SendEvent(stream, false);
}

void VuvedoFootParts_Beam::ApplyActionEvent(int32_t action, int8_t s) {
    if (!IsRemoteCopy() || durability <= 0.0f) return;
    if (!IsNewer(sequence, s)) return;
    // The number is taken before the action is checked, so an event with an action out of range
    // still uses it up.
    sequence = s;
    if (action < 0 || action > 2) return;
    // An action already running is left alone, because restarting it would reset its step count
    // and its sound.
    if (ActionIndex() != static_cast<uint8_t>(action)) agent.ChangeAction(static_cast<uint32_t>(action));
}

void VuvedoFootParts_Beam::ReceiveEvent(tpk::SerialStream& stream) {
    // The cursor is kept because the first integer decides who reads the event: values below
    // kActionBase belong to the base class, which has to read them again from the start.
    const uint64_t start = stream.Cursor();
    const int64_t b = stream.ReadInt();
    if (stream.IsFailed()) return;
    if (b < kActionBase) {
        stream.Seek(start);
        VuvedoFootParts_Base::ReceiveEvent(stream);
        return;
    }
    const int64_t s = stream.ReadInt();
    if (stream.IsFailed()) return;
    ApplyActionEvent(static_cast<int32_t>(b - kActionBase), static_cast<int8_t>(s));
}

bool VuvedoFootParts_Beam::Serialize(tpk::SerialStream& stream) {
    // Calls are counted even when nothing is sent. Since 80 is a multiple of 20, bits is 0, 1 or
    // 3: count 20 sends the action, count 80 the action, seed and delay.
    ++syncCounter;
    if (IsRemoteCopy() || durability <= 0.0f) return false;
    int32_t bits = 0;
    if (syncCounter % 20 == 0) bits |= 1;
    if (syncCounter % 80 == 0) bits |= 2;
    if (!bits) return false;
    stream.WriteInt(bits);
    if (bits & 1) {
        stream.WriteInt(ActionIndex());
        stream.WriteInt(sequence);
    }
    if (bits & 2) {
        walkers::WriteSeed(stream, seed1);
        stream.WriteInt(delay);
    }
    return true;
}

void VuvedoFootParts_Beam::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f) return;
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed()) return;
    if (bits & 1) {
        const int64_t action = stream.ReadInt();
        const int64_t s = stream.ReadInt();
        if (stream.IsFailed()) return;
        // Here the action is sent without kActionBase. It passes the same sequence check as the
        // events, so a copy that missed one can catch up from the periodic state.
        ApplyActionEvent(static_cast<int32_t>(action), static_cast<int8_t>(s));
    }
    if (bits & 2) {
        const int64_t seed = stream.ReadInt();
        const int64_t d = stream.ReadInt();
        // Both values are read before either is stored, so a short stream cannot leave a new seed
        // with an old delay.
        if (stream.IsFailed()) return;
        seed1 = static_cast<uint64_t>(seed);
        delay = static_cast<int32_t>(d);
    }
}
