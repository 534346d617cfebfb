// UfoMother301_Cannon: the level table, the main machine (hidden to fall),
// the beam machine, the two bullets and the events.
#include "game/enemies/motherships/UfoMother301_Cannon.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Runs the gun as two state machines sharing this object's fields: one takes it from hidden to its
// fall, the other fires the beams. ApplyLevel binds the beam machine and fills the two bullet
// records that the fire methods hand to the scene system, so it has to run before the first
// Update. The machines meet in beamEnabled, which ActionReady sets and BeamIdle clears. Action
// methods get phase 0 on entry, 1 on a step and 2 on exit. Online, the owning copy sends beam
// shots and several action changes, and ReceiveEvent replays them on the other side.
Vector CannonDown(const Matrix& frame) {
    const Vector up = frame.GetRow(1);
    return {-up.x, -up.y, -up.z, 0.0f};
}

}  // namespace

UfoMother301_Cannon::UfoMother301_Cannon(InitParam& param) : UfoMother301_PartsBase(param, false) {
    aimPointPosition = 1;
    targetLightColour = {0.0f, 0.0f, 0.0f, 1.0f};
    m_document = GetParameterDocument();
    const char16_t* joint = m_document.GetString(kKeyExplosionJoint, nullptr);
    explosionJoint = joint ? model.Nodes().FindNodeIndex(joint) : -1;
    // The joint is needed only when ActionFall places its explosions, so a model without it is
    // logged here and the gun is still built.
    if (explosionJoint < 0)
        tpk::DebugPrint(u"UfoMother301_Cannon::UfoMother301_Cannon( explosion joint not found : %ls)\n",
                        joint ? joint : u"(null)");
    m_main.Bind(&m_mainRecord, this);
    // The order is part of the network format: SendActionEvent writes the table index as the event
    // code, and ReceiveEvent takes 0 to 6 as an index into this table. An eighth action would
    // collide with kEventBeamAction, which is 7.
    m_mainRecord.table.AddMethods(this, {&UfoMother301_Cannon::ActionHidden, &UfoMother301_Cannon::ActionAppear,
                                         &UfoMother301_Cannon::ActionReady, &UfoMother301_Cannon::ActionWait,
                                         &UfoMother301_Cannon::ActionCharge, &UfoMother301_Cannon::ActionDestroyed,
                                         &UfoMother301_Cannon::ActionFall});
    m_main.ChangeAction(&UfoMother301_Cannon::ActionHidden);

    // The charge glow: orange sparks at the muzzle, only while charging.
    ParticleEmitterCore::InitParam glow;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) glow.m_texture = effects->GetTexture(u"Particle3_k.dds");
    glow.m_color_start_a = {1.0f, 0.5f, 0.25f, 1.0f};
    glow.m_color_end = {0.0f, 0.0f, 0.0f, 1.0f};
    glow.m_life_min = glow.m_life_max = 16;
    glow.m_speed_min = 0.0f;
    glow.m_size_min = glow.m_size_max = 0.0f;
    glow.m_emit_continuously = true;  // sized as a continuous emitter
    m_glow = std::make_unique<ParticleRender>();
    m_glow->Setup(glow, tpk::mt::kIdentityMatrix);
    // The emitter stays off from here until ActionCharge switches it on at entry; its exit phase
    // switches it off again.
    m_glow->GetCore().Param().m_emit_continuously = false;

    // A default level, giving a factor of 1, so that the records and the beam machine are usable
    // before OnAiActivate applies the real strength.
    ApplyLevel(10.0f);
}

UfoMother301_Cannon::~UfoMother301_Cannon() = default;

// Reads a two-element entry, node name then offset. A missing entry, or a name that is not a
// string, gives node -1 and a log line instead of stopping the set-up.
void UfoMother301_Cannon::ReadMuzzle(const tpk::TpoValue* entry, Muzzle* muzzle) {
    const tpk::TpoValue* name = entry ? entry->GetElement(0) : nullptr;
    const char16_t* node = name && name->Is(tpk::TpoValueType::String) ? name->GetString() : nullptr;
    muzzle->node = node ? model.Nodes().FindNodeIndex(node) : -1;
    if (muzzle->node < 0)
        tpk::DebugPrint(u"UfoMother301_Cannon::ReadMuzzle( node not found : %ls)\n", node ? node : u"(null)");
    muzzle->offset = ReadOffset(entry ? entry->GetElement(1) : nullptr);
    // MuzzlePoint transforms the offset as a point; w has to be 1 for the node's translation to
    // count.
    muzzle->offset.w = 1.0f;
}

// Derives everything that depends on the level from x = strength / 10 and restores full
// durability. It runs in the constructor and again on activation, so whatever it does must bear
// repeating: both records are rebuilt from defaults and the beam machine returns to idle.
void UfoMother301_Cannon::ApplyLevel(float strength) {
    const float x = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    const float attack = data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    maxDurability = durability = LevelDurability(strength);
    // Aim tightens with level down to a floor: strength 10 gives 0.184 rad, strength 100 gives
    // 0.04, and from about 122 it stays at 0.005.
    beamCone = std::max(0.2f - 0.016f * x, 0.005f);
    beamInterval = 4;
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(LockSelf());
    beamRecord = BulletBase::InitParam();
    beamRecord.m_owner = self;
    beamRecord.m_speed = std::min(5.0f + 0.1f * x, 20.0f);
    // Beams get thinner with level: 3.8 at strength 10, and 2 from strength 100 upwards.
    beamRecord.m_size = std::max(4.0f - 0.2f * x, 2.0f);
    beamRecord.m_damage = 0.5f * x * attack;
    beamRecord.m_alive_time = 180;
    beamRecord.m_hit_se = HitSound(kBeamHitSound);
    const float m = std::min(1.0f + 0.1f * x, 1.0f);
    beamRecord.m_color = {m * 0.1f, m * 1.2f, m * 0.1f, 1.0f};
    beamRecord.m_custom_parameter = m_document.FindValue(kKeyBeamCustom);
    const tpk::TpoValue* beams = m_document.FindValue(kKeyBeamSetting);
    // Without the setting list each muzzle is read from a null entry, which leaves it at node -1.
    for (int32_t i = 0; i < kBeamMuzzles; ++i)
        ReadMuzzle(beams ? beams->GetElement(i) : nullptr, &beamMuzzles[static_cast<size_t>(i)]);
    nextBeamMuzzle = 0;
    m_beam.Bind(&m_beamRecord, this);
    // Filled on the first call only; a second AddMethods would append the same two actions again
    // and break the match between index and action.
    if (m_beamRecord.table.Count() == 0)
        m_beamRecord.table.AddMethods(this, {&UfoMother301_Cannon::BeamIdle, &UfoMother301_Cannon::BeamFire});
    m_beam.ChangeAction(&UfoMother301_Cannon::BeamIdle);
    beamEnabled = 0;
    ReadMuzzle(m_document.FindValue(kKeyCannonSetting), &cannonMuzzle);
    // Zero makes the first wait end as soon as the step count passes 0, so the first charge
    // follows almost at once. The long random wait applies from the second one on.
    waitLength = 0;
    shotRecord = BulletBase::InitParam();
    shotRecord.m_owner = self;
    shotRecord.m_speed = 0.01f;
    shotRecord.m_size = 80.0f;
    shotRecord.m_color = {1.0f, 0.5f, 0.25f, 1.0f};
    shotRecord.m_damage = 350.0f * x * attack;
    shotRecord.m_explosion = 80.0f;
    shotRecord.m_alive_time = 2700;
    shotRecord.m_custom_parameter = m_document.FindValue(kKeyCannonCustom);
    shotRecord.m_hit_se = HitSound(kShotHitSound);
    xgs::game::System* system = xgs::game::System::GetInstance();
    const char16_t* beamName = m_document.GetString(kKeyBeamFactory, nullptr);
    const char16_t* shotName = m_document.GetString(kKeyCannonFactory, nullptr);
    beamFactory = system && beamName ? system->GetSceneObjectFactory(beamName) : nullptr;
    shotFactory = system && shotName ? system->GetSceneObjectFactory(shotName) : nullptr;
    // A missing factory is only logged. The fire methods test the pointer again and then create no
    // bullet, though sounds and counters go on as usual.
    if (!beamFactory || !shotFactory)
        tpk::DebugPrint(u"UfoMother301_Cannon::ApplyLevel( bullet class not found : %ls / %ls)\n",
                        beamName ? beamName : u"(null)", shotName ? shotName : u"(null)");
}

bool UfoMother301_Cannon::OnAiActivate() {
    ApplyLevel(aiStrength);
    return true;
}

Vector UfoMother301_Cannon::MuzzlePoint(const Muzzle& muzzle) { return Vector::Transform(muzzle.offset, NodeWorld(muzzle.node)); }

// ---- Passes ----

void UfoMother301_Cannon::SafeUpdate() {
    UfoMother301_PartsBase::SafeUpdate();
    // The emitter gets its position in world space in Update, so the render matrix has to stay
    // identity or the muzzle transform would be applied twice.
    if (m_glow) m_glow->SetMatrix(tpk::mt::kIdentityMatrix);
}

void UfoMother301_Cannon::Update(const xgs::game::UpdateContext& context) {
    UfoMother301_PartsBase::Update(context);
    --damageSoundCooldown;
    if (m_glow) {
        ParticleEmitterCore& core = m_glow->GetCore();
        core.Param().m_position = MuzzlePoint(cannonMuzzle);
        core.Param().m_direction = CannonDown(NodeWorld(cannonMuzzle.node));
        // glowSize is written by ActionCharge, which runs further down, so the emitter shows the
        // size of the previous step.
        core.Param().m_size_min = core.Param().m_size_max = glowSize;
        core.Update();
    }
    StateMachine::Step(m_mainRecord, context);
    // Beams stop as soon as durability is gone, while the main machine must keep stepping to play
    // the destruction and the fall.
    if (durability > 0.0f) StateMachine::Step(m_beamRecord, context);
}

void UfoMother301_Cannon::OnDamageReaction(DamageInfo& damage) {
    if (TakeDamage(damage, kDamageSound)) m_main.ChangeAction(&UfoMother301_Cannon::ActionDestroyed);
}

// ---- Main actions ----

void UfoMother301_Cannon::ActionHidden(int32_t phase, void*, void*) {
    if (phase == 1 && PartActiveFlag) m_main.ChangeAction(&UfoMother301_Cannon::ActionAppear);
}

void UfoMother301_Cannon::ActionAppear(int32_t phase, void*, void*) {
    if (phase == 0) PlayMain(u"appear");
    if (phase == 1 && IsClipAtEnd()) m_main.ChangeAction(&UfoMother301_Cannon::ActionReady);
    // On exit the light flashes to at least 10 per channel, with 5 as the new target; std::max
    // keeps a brighter light from being dimmed.
    if (phase == 2) {
        targetLightColour = {5.0f, 5.0f, 5.0f, 1.0f};
        lightColour = {std::max(lightColour.x, 10.0f), std::max(lightColour.y, 10.0f), std::max(lightColour.z, 10.0f),
                       std::max(lightColour.w, 10.0f)};
    }
}

void UfoMother301_Cannon::ActionReady(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent(true);
    // Automatic fire is polled here after the appearance and after each charge, so the gun rests
    // in this action while the flag is off.
    if (phase == 1 && PartAutoFireFlag && !PartSpareFlag) {
        beamEnabled = 1;
        m_main.ChangeAction(&UfoMother301_Cannon::ActionWait);
    }
}

void UfoMother301_Cannon::ActionWait(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent(true);
    if (phase == 1 && m_mainRecord.steps > waitLength) m_main.ChangeAction(&UfoMother301_Cannon::ActionCharge);
    // Drawn on exit for the next wait: 1800 plus up to 1800 steps, which is 30 to 60 s.
    if (phase == 2) waitLength = kWaitBase + tpk::mt::RandomInt(seed1, 0, kWaitBase);
}

void UfoMother301_Cannon::ActionCharge(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (m_glow) m_glow->GetCore().Param().m_emit_continuously = true;
        glowSize = 0.0f;
        SendActionEvent(false);
        return;
    }
    if (phase == 2) {
        if (m_glow) m_glow->GetCore().Param().m_emit_continuously = false;
        return;
    }
    const int32_t s = m_mainRecord.steps;
    // Charge progress from 0 to 1. At step 300 it is 0.5, giving a light of at least 5 per channel
    // and a glow size of 20.
    const float c = static_cast<float>(s) / static_cast<float>(kChargeSteps);
    lightColour = {std::max(lightColour.x, 10.0f * c), std::max(lightColour.y, 10.0f * c),
                   std::max(lightColour.z, 10.0f * c), std::max(lightColour.w, 10.0f * c)};
    glowSize = 40.0f * c;
    if (s == kChargeSoundStep) PlayThrottled(kThrottleCharge, kChargeSound, GetPosition());
    // True from step 600 on, 150 steps (2.5 s) after the charge sound.
    if (s > kChargeSteps - 1) {
        m_main.ChangeAction(&UfoMother301_Cannon::ActionReady);
        FireCannonShot();
    }
}

// Fires straight along the muzzle node's negative Y axis, with no aiming. It does not test for a
// remote copy and sends no event: a copy that completes its own charge creates its own shot.
void UfoMother301_Cannon::FireCannonShot() {
    const Matrix frame = NodeWorld(cannonMuzzle.node);
    Matrix shot;
    Matrix::FromDirection(shot, CannonDown(frame));
    shot.SetRow(3, MuzzlePoint(cannonMuzzle));
    PlayThrottled(kThrottleShot, kShotSound, GetPosition());
    // ApplyLevel leaves the team at its default, so it is filled in from the gun's current team at
    // the moment of firing.
    shotRecord.m_team = team;
    ++cannonShots;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && shotFactory) system->CreateSceneObject(&shot, shotFactory, shotRecord);
}

void UfoMother301_Cannon::ActionDestroyed(int32_t phase, void*, void*) {
    if (phase == 0) EnterDestroyed(kDestroyedSound);
    if (phase == 1 && StepDestroyed(m_mainRecord.steps)) m_main.ChangeAction(&UfoMother301_Cannon::ActionFall);
}

void UfoMother301_Cannon::ActionFall(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterFall(kFallSound);
        return;
    }
    if (phase != 1) return;
    const int32_t s = m_mainRecord.steps;
    // Picks steps 288, 292 and so on to 316, eight in all. The lower bound is needed because
    // earlier steps give a negative quotient, which would also pass the test for less than 8.
    if (s >= 288 && s % 4 == 0 && (s - 288) / 4 < 8) {
        const int32_t a = (s - 288) / 4;
        if (a % 2 == 0) PlaySelf(kExplosionSound);
        const Matrix joint = NodeWorld(explosionJoint);
        const Vector axis = joint.GetRow(1);
        const Vector origin = joint.GetRow(3);
        // The chain runs down the joint's negative Y axis from 100 to 310 units. Step 300 gives a
        // = 3 and a distance of 190, without a sound since a is odd.
        const float along = 30.0f * static_cast<float>(a) + 100.0f;
        const Vector at{origin.x - axis.x * along, origin.y - axis.y * along, origin.z - axis.z * along, 1.0f};
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, -1.0f, 0.0f, 0.0f}, 0.0f, kFallCone, xgs::GlobalRandomSeed());
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnExplosion(at, d, 10.0f, 1.0f);
        ++explosions;
    }
    // First true at step 321, after the last explosion at 316.
    if (s > kFallRemoveAfter) Remove();
}

// ---- Beam machine ----

void UfoMother301_Cannon::BeamIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Clearing this on entry means that beams cut off by the flags do not resume by
        // themselves: the main machine has to pass through ActionReady again, which can take a
        // whole wait and charge.
        beamEnabled = 0;
        SendBeamActionEvent();
    }
    if (phase == 1 && PartAutoFireFlag && !PartSpareFlag && beamEnabled) m_beam.ChangeAction(&UfoMother301_Cannon::BeamFire);
}

void UfoMother301_Cannon::BeamFire(int32_t phase, void*, void*) {
    if (phase == 0) SendBeamActionEvent();
    if (phase != 1) return;
    // With an interval of 4 this is 15 shots a second, so a given muzzle fires every 16 steps.
    if (m_beamRecord.steps % beamInterval == 0) {
        PlayThrottled(kThrottleBeam, kBeamSound, GetPosition());
        // A remote copy plays the sound on its own steps but creates beams only when a shot event
        // arrives; firing here as well would double them.
        if (!IsRemoteCopy()) {
            FireBeamShot();
            SendBeamShotEvent();
        }
    }
    if (!(PartAutoFireFlag && !PartSpareFlag)) m_beam.ChangeAction(&UfoMother301_Cannon::BeamIdle);
}

void UfoMother301_Cannon::FireBeamShot() {
    const int32_t i = nextBeamMuzzle;
    // Advanced before the aim test, so a step without a target still uses up its muzzle. Sender
    // and receiver thus move on by one for each shot event, even if only one of them finds a
    // target.
    nextBeamMuzzle = (i + 1) % kBeamMuzzles;
    ++beamSteps;
    Vector aim;
    if (!AimPoint(&aim)) return;
    const Vector origin = MuzzlePoint(beamMuzzles[static_cast<size_t>(i)]);
    Vector d = tpk::mt::Vec3Sub(aim, origin);
    d.w = 0.0f;
    // The aim point may coincide with the muzzle, and a zero vector has no direction to normalize.
    if (tpk::mt::Vec3LengthSq(d) <= 0.0f) return;
    tpk::mt::Vec3Normalize(d);
    d = tpk::mt::RandomDirectionInCone(d, 0.0f, beamCone, xgs::GlobalRandomSeed());
    Matrix shot;
    Matrix::FromDirection(shot, d);
    shot.SetRow(3, origin);
    beamRecord.m_team = team;
    lastBeamMuzzle = i;
    ++beamsFired;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && beamFactory) system->CreateSceneObject(&shot, beamFactory, beamRecord);
}

// ---- Online ----

int32_t UfoMother301_Cannon::TargetKey() const {
    GameObjectBase* target = GetLiveTarget();
    return target ? GetGameNetwork().GetObjectKey(target) : -1;
}

void UfoMother301_Cannon::SetTargetByKey(int32_t key) {
    SetTarget(key >= 0 ? GetGameNetwork().FindObjectByKey(key) : nullptr);
}

void UfoMother301_Cannon::SendActionEvent(bool reliable) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    const uint8_t index = m_main.GetCurrentActionIndex();
    // No action has been entered yet, so there is no index to send.
    if (index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    stream.WriteInt(index);
    stream.WriteInt(TargetKey());
    SendEvent(stream, reliable);
    ++eventsSent;
}

void UfoMother301_Cannon::SendBeamActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    const uint8_t index = m_beam.GetCurrentActionIndex();
    if (index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventBeamAction + index);
    SendEvent(stream, true);
    ++eventsSent;
}

void UfoMother301_Cannon::SendBeamShotEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventBeamShot);
    stream.WriteInt(TargetKey());
    SendEvent(stream, true);
    ++eventsSent;
}

// The first integer selects the layout of the rest, and a stream that fails while being read is
// dropped before it changes anything. Unknown codes are ignored.
void UfoMother301_Cannon::ReceiveEvent(tpk::SerialStream& stream) {
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) return;
    if (code >= 0 && code <= 6) {
        const int64_t key = stream.ReadInt();
        if (stream.IsFailed()) return;
        // The target is taken over even when the action change below is refused.
        SetTargetByKey(static_cast<int32_t>(key));
        // A destroyed cannon keeps to its fall: a late switch would bring it
        // back out of it (and the beam machine back to firing).
        if (!destroyed && durability > 0.0f) m_main.ChangeAction(static_cast<uint32_t>(code));
        return;
    }
    if (code == kEventBeamAction || code == kEventBeamAction + 1) {
        // Codes 7 and 8 map to table indices 0 and 1, BeamIdle and BeamFire; a wrecked gun ignores
        // both.
        if (!destroyed && durability > 0.0f) m_beam.ChangeAction(static_cast<uint32_t>(code - kEventBeamAction));
        return;
    }
    if (code == kEventBeamShot) {
        const int64_t key = stream.ReadInt();
        if (stream.IsFailed()) return;
        SetTargetByKey(static_cast<int32_t>(key));
        FireBeamShot();
        return;
    }
    if (code == kEventDamage) {
        Vector at{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector3(at) || stream.IsFailed()) return;
        DamageSound(kDamageSound, {at.x, at.y, at.z, 1.0f});
    }
}
