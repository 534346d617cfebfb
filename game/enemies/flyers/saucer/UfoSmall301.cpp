/*
 * Drives the saucer's body from control input to flight, volleys, damage and death. Construction
 * reads the parameters, builds model, sphere body and ragdoll, and sets usable last; while it is
 * false, the update, message and damage handlers do nothing of their own. Each Update settles the
 * input, steps the body state, moves the sphere, takes the object's place from it and then fires
 * pending salvos, so the order of those calls matters. A hit that finds no durability left goes
 * through Die, which hands the motion to the ragdoll, and StateCrash ends by removing the object.
 */
#include "game/enemies/flyers/saucer/UfoSmall301.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

namespace {

// A missing array and a missing element both end in the fallback, so a short or absent parameter
// list needs no check by the caller.
float ElementFloat(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(fallback) : fallback;
}

// A strength at or below 0 would divide by zero: the divisions take 0.1.
float SafeStrength(float strength) {
    if (strength > 0.0f) return strength;
    tpk::DebugPrint("UfoSmall301::SetStrength( strength %f at or below 0: divisions use 0.1 )\n",
                    static_cast<double>(strength));
    return 0.1f;
}

}  // namespace

UfoSmall301::UfoSmall301(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_document = GetParameterDocument();
    // ReadParameters has already called Remove when it fails, so leaving here keeps usable false
    // and nothing below is built.
    if (!ReadParameters(m_document)) return;
    const Matrix world = GetWorld();
    if (!model.CreateFromParameter(world, m_document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"UfoSmall301::UfoSmall301( no model : %ls)\n", kKeyAnimationModel);
    lights.Bind(model.Draw(), kLightMaterial, kLightColour, kLightScroll);
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    flyers::SphereBodySpec body;
    body.radius = kBodyRadius;
    if (!flyers::CreateSphereBody(flight, world, body)) tpk::DebugPrint("UfoSmall301::UfoSmall301( no body )\n");
    if (flight.GetBody()) contactDamage.Attach(flight.GetBody(), this, 1);
    // Alive, the sphere flies and the ragdoll only takes the hits; it falls at death.
    flyers::SetUpRagdoll(ragdoll, model, m_document, *this, contactSound, kRagdollGravity, kKeyRagdoll, kKeyRagdollContact);
    pendulum.Reset(world.GetRow(3));
    yaw = flyers::YawOf(world);
    orientation = flyers::Orientation(yaw, pitch, bank);
    const tpk::TpoValue* v = m_document.FindValue(kKeyVelocity);
    velocityScale = ElementFloat(v, 0, 0.0f);
    velocityBlend = ElementFloat(v, 1, 0.0f);
    const tpk::TpoValue* t = m_document.FindValue(kKeyTurn);
    turnRate = ElementFloat(t, 0, 0.0f);
    turnBlend = ElementFloat(t, 1, 0.0f);
    ReadMuzzles(m_document.FindValue(kKeyMuzzle));
    flyers::PlaceModel(model, world);
    audio::SePresetList::LoadFromParameter(&sounds, m_document.FindValue(kKeySe));
    // Padding to kSeCount lets PlayHoverSound index the presets directly even when the parameter
    // lists fewer sounds. It must come before SetStrength, which copies the bullet's hit sound
    // from this list.
    sounds.presets.resize(kSeCount);
    // A random first wait keeps saucers created together from humming in step.
    hoverTimer = tpk::mt::RandomIntOf(NextObjectRandom(), 0, kHoverRandom);
    bulletRecord.m_custom_parameter = m_document.FindValue(kKeyBulletCustom);
    // Strength 10 is the neutral point of the formulas: durability is the parameter times the game
    // factors. OnAiActivate calls this again with the AI's own strength.
    SetStrength(10.0f);
    bodyAgent.Bind(this, &bodyRecord);
    bodyAgent.ChangeState(&UfoSmall301::StateFlying);
    usable = true;
    if (IsOnlineMode()) {
        sendsTargetEvents = true;
        InitSyncState();
    }
}

UfoSmall301::~UfoSmall301() {
    // The node targets and the contact damage were both set up with this object, so they are
    // emptied before its members go.
    hover.Release();
    nodeTargets.entries.clear();
    contactDamage.hits.Clear();
    ragdoll.Release();
}

bool UfoSmall301::ReadParameters(const tpk::TpoDocument& document) {
    // bullet_custom_param is left out of this list because it is optional, and durability because
    // it has a default.
    if (flyers::HasKeys(document, {kKeyAnimationModel, kKeyRagdoll, kKeyRagdollContact, kKeyVelocity, kKeyTurn, kKeyMuzzle,
                        kKeySe, kKeyBulletClass}, u"UfoSmall301::UfoSmall301")) return true;
    Remove();
    return false;
}

void UfoSmall301::ReadMuzzles(const tpk::TpoValue* list) {
    // Two groups of a few muzzles each; a runaway list must not make runaway salvos.
    const int32_t count = list ? std::min(list->GetArrayCount(), 32) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        const tpk::TpoValue* g = entry ? entry->GetElement(0) : nullptr;
        const tpk::TpoValue* n = entry ? entry->GetElement(1) : nullptr;
        // An entry is a pair of group and locator name. The fallback of -1 makes an entry without
        // a group fail the check below instead of landing in group 0.
        const int32_t group = g ? g->GetInt(-1) : -1;
        const char16_t* name = n ? n->GetString(u"") : u"";
        if (group != 0 && group != 1) {
            tpk::DebugPrint(u"UfoSmall301::ReadMuzzles( group %d of %ls skipped )\n", group, name ? name : u"");
            continue;
        }
        tpm::ModelLocator locator;
        if (!name || !model.GetMabEntry(&locator, name)) {
            tpk::DebugPrint(u"UfoSmall301::ReadMuzzles( locator not found : %ls)\n", name ? name : u"");
            continue;
        }
        groups[group].muzzles.push_back(locator);
    }
}

// Derives durability, aim, sparks and the bullet record from one number. It refills durability to
// the new maximum, so a call in mid-fight also heals. The document and the sound list must be
// loaded first.
void UfoSmall301::SetStrength(float strength) {
    const float l = strength;
    const float divisor = SafeStrength(l);
    const float u = l / 100.0f;
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float players = data.GetPlayerCountFactor();
    maxDurability = durability =
        l / 10.0f * GameObjectBase::ParameterFloat(m_document, kKeyDurability, kDefaultDurability) * factors.durability * players;
    // Stronger saucers spark less per point of damage: strength 10 gives 0.5, strength 100 gives
    // (0.1 - 1) * 0.45 + 0.5 = 0.095.
    sparkFactor = (1.0f / (divisor * 0.1f) - 1.0f) * 0.9f * 0.5f + 0.5f;
    // Both branches meet at 0.06 radians for strength 10. Below it the cone widens by 3 degrees
    // per point, so strength 5 gives about 0.32; above it the cone narrows slowly, to 0.0465 at
    // strength 100.
    aimCone = l < 10.0f ? tpk::mt::kPi / 60.0f * (10.0f - l) + 0.06f : (10.0f / divisor * 0.06f - 0.06f) * 0.25f + 0.06f;
    bulletRecord.m_speed = 0.5f + 1.5f * u;
    bulletRecord.m_alive_time = 300;
    bulletRecord.m_size = std::min(0.6f, 0.3f + 0.3f * u);
    bulletRecord.m_hit_size_adjust = 1.0f;
    bulletRecord.m_hit_impulse_adjust = 0.2f;
    // Scales damage and the bullet's green and blue together: strength 10 gives 1.7, strength 100
    // gives 14.3. The colour stops at its 0.25 cap while damage keeps growing.
    const float c = (u - 0.1f) * 14.0f + 1.7f;
    bulletRecord.m_color = {std::min(4.0f, 1.0f + u), std::min(0.25f, 0.03f * c), std::min(0.25f, 0.03f * c), 1.0f};
    bulletRecord.m_damage = c * factors.attack * players;
    bulletRecord.m_hit_se = sounds.presets.size() > kSeBullet ? sounds.presets[kSeBullet] : audio::SePreset();
    xgs::game::System* system = xgs::game::System::GetInstance();
    const char16_t* name = m_document.GetString(kKeyBulletClass, u"");
    // The factory may stay null; UpdateVolleys then counts its salvos down without making bullets.
    bulletFactory = system && name ? system->GetSceneObjectFactory(name) : nullptr;
}

// ---- Passes ----

void UfoSmall301::SafeUpdate() {
    lights.Apply();
    model.UpdateTransform();
}

void UfoSmall301::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    if (!usable) return;
    contactDamage.hits.SendDamage(nullptr, nullptr);
    --contactSound.cooldown;
    if (IsOnlineMode()) UpdateOnlineSync();
    // A bound pad wins over the AI. With neither active the input is cleared, since the last
    // request would otherwise go on steering and firing.
    if (playerInput) flyers::ReadPad(*playerInput, kPadMove, 1.0f, input);
    else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) input.Clear();
    yaw -= turnRate * input.turn;
    StateMachine::Step(bodyRecord, context);
    flight.Update();
    StepFlight();
    // Several steps can run in one frame, and only the last one is seen, so the model is posed
    // once.
    if (context.stepsLeft == 0) flyers::PoseAtFrameEnd(model, ragdoll, flight, nodeTargets, GetWorld(), IsDead());
    lights.Step();
    // Runs after the state step, so a volley started in this step sends its first salvo at once.
    UpdateVolleys();
    // The durability test comes first, so the timer stands still once the saucer is destroyed.
    if (durability > 0.0f && hoverTimer-- < 0) PlayHoverSound();
    hover.Follow(GetPosition());
}

void UfoSmall301::StepFlight() {
    // The move is along the saucer's own axes, and orientation still holds last step's value here.
    // The factor kStepsPerSecond turns the parameter's speed per step into the body's speed per
    // second.
    const Vector wanted = tpk::mt::Vec3Scale(flyers::LocalToWorld(orientation, input.move),
                                             velocityScale * input.speedScale * flyers::kStepsPerSecond);
    // Read before SteerBody runs, so the pendulum shift below goes by the state at the start of
    // the step.
    const bool following = IsOnlineMode() && IsRemoteCopy() && !online.follower.arrived;
    if (!IsDead()) online.SteerBody(flight, *this, wanted, velocityBlend, IsOnlineMode() && IsRemoteCopy());
    pendulum.Step();
    bank = flyers::StepBank(bank, input.turn, kBankScale, kBankLimit, kBankRate);
    orientation = flyers::Orientation(yaw, pitch, bank);
    Matrix body;
    flight.GetTransform(body);
    const Vector at = body.GetRow(3);
    // The object takes its position from the physics body but its rotation from orientation, which
    // leaves the pendulum's sway out of the world matrix that aiming and the AI read. After death
    // this matrix is left alone here.
    if (!IsDead()) {
        Matrix world;
        Matrix::FromQuaternion(world, orientation);
        world.SetRow(3, {at.x, at.y, at.z, 1.0f});
        SetWorld(world);
    }
    if (following) online.ShiftPendulum(pendulum, at);
    pendulum.MoveAnchor(at);
    Quaternion target;
    // Sway is added only to the rotation the body is turned towards, so the saucer rocks without
    // changing its heading.
    Quaternion::Multiply(target, orientation, pendulum.Sway());
    if (!IsDead()) flight.TurnTowards(target, kTurnGain, turnBlend);
}

void UfoSmall301::PlaySe(int32_t index, const Vector& at) { flyers::PlayPreset(sounds, sePlayed, kSeCount, index, at); }

void UfoSmall301::PlayHoverSound() {
    ++sePlayed[kSeHover];
    hover.Restart(sounds.presets[kSeHover], GetPosition(), hoverTimer, seed1, kHoverFirst, kHoverRandom);
}

bool UfoSmall301::OnMessage(uint32_t code, void* payload) {
    if (code != flyers::kLaunchMessage) return GameObjectBase::OnMessage(code, payload);
    // A launch message counts as handled even when the saucer is unusable or the launch is
    // refused; it does not reach the base class.
    if (!usable || !flyers::Launch(flight, payload)) return true;
    // The agent has no record until OnAiActivate binds it, so a saucer without AI is launched with
    // no action to change.
    if (aiAgent.GetRecord()) aiAgent.ChangeAction(&UfoSmall301::ActionLaunched);
    PlaySe(kSeLaunch, GetPosition());
    return true;
}

void UfoSmall301::OnEncount() {
    // A dead saucer is skipped so that the red does not replace the colours set by Die.
    if (durability > 0.0f) lights.SetColour({300.0f, 0.0f, 0.0f, 1.0f}, 0.1f);
}

// ---- Volleys ----

void UfoSmall301::StateFlying(int32_t phase, void*, void*) {
    // Phase 0 is the entry call and 1 the running step. StartVolley overwrites a volley still
    // under way, so a repeated request starts the count again.
    if (phase != 1 || !input.fire) return;
    PlaySe(kSeVolley, GetPosition());
    StartVolley(0);
    StartVolley(1);
}

Vector UfoSmall301::GroupCentre(const UfoSmall301MuzzleGroup& group) const {
    // Without muzzles the division below would be by zero, so the saucer's own position stands in.
    if (group.muzzles.empty()) return GetPosition();
    Vector sum{0.0f, 0.0f, 0.0f, 1.0f};
    for (const tpm::ModelLocator& m : group.muzzles) {
        Matrix at;
        m.GetWorldMatrix(at);
        sum = tpk::mt::Vec3Add(sum, at.GetRow(3));
    }
    const float n = static_cast<float>(group.muzzles.size());
    return {sum.x / n, sum.y / n, sum.z / n, 1.0f};
}

void UfoSmall301::StartVolley(int32_t g) {
    if (g < 0 || g > 1) return;
    UfoSmall301MuzzleGroup& group = groups[g];
    // Forward remains the aim when there is no live target or it sits exactly on the group's
    // centre, where no direction exists.
    group.aim = GetForward();
    if (GameObjectBase* target = GetLiveTarget()) {
        Vector d = tpk::mt::Vec3Sub(TargetPosition(*target), GroupCentre(group));
        if (tpk::mt::Vec3LengthSq(d) > 0.0f) {
            tpk::mt::Vec3Normalize(d);
            // The spread is drawn once per volley, so its four salvos share one direction instead
            // of scattering.
            group.aim = tpk::mt::RandomDirectionInCone(d, 0.0f, aimCone, seed1);
        }
    }
    group.aim.w = 0.0f;
    group.shotsLeft = kSalvos;
    group.delay = 0;
}

void UfoSmall301::UpdateVolleys() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    for (UfoSmall301MuzzleGroup& group : groups) {
        if (group.shotsLeft <= 0) continue;
        // With a gap of 3, three steps count down and the fourth fires: a volley started at step 0
        // sends salvos at steps 0, 4, 8 and 12.
        if (group.delay != 0) {
            --group.delay;
            continue;
        }
        Matrix shot;
        Matrix::FromDirection(shot, group.aim);
        bulletRecord.m_team = team;
        bulletRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
        ++salvosFired;
        for (const tpm::ModelLocator& muzzle : group.muzzles) {
            // Leaves just the muzzle loop. The salvo is still counted off below, which the AI
            // relies on to get out of ActionFireWait.
            if (!bulletFactory || !system) break;
            Matrix at;
            muzzle.GetWorldMatrix(at);
            // The muzzles of a group share the aim's rotation; only the position row changes from
            // bullet to bullet.
            shot.SetRow(3, at.GetRow(3));
            if (system->CreateSceneObject(&shot, bulletFactory, bulletRecord)) ++bulletsMade;
        }
        --group.shotsLeft;
        group.delay = kSalvoGap;
    }
}

// ---- Damage ----

bool UfoSmall301::SpawnHitSparks(const DamageInfo& damage) {
    if (!flyers::SpawnHitSparks(damage, sparkFactor * damage.amount, std::numeric_limits<float>::lowest())) return false;
    ++sparksSpawned;
    if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord)) online.RecordHit(damage, GetWorld(), maxDurability, model);
    return true;
}

void UfoSmall301::OnDamageReaction(DamageInfo& damage) {
    if (!usable) return;
    if (durability <= 0.0f) {
        // The latch lets Die run once; later hits on the falling wreck end here.
        if (!deathLatch) Die(damage);
        return;
    }
    const bool record = IsOnlineMode() && !(damage.flags & kFlagNoNetRecord);
    // NoteBefore and NoteAfter must enclose the push, so that the flight is noted on both sides of
    // it.
    if (record) online.NoteBefore(flight);
    const int32_t index = flyers::RandomHitPart(damage, xgs::GlobalRandomSeed());
    flyers::PushFromHit(flight, damage, flyers::HitPartPoint(damage, index), flyers::HitPartNormal(damage, index),
                        flyers::HitPushSpec(), 1.0f);
    if (record) online.NoteAfter(flight);
    if (SpawnHitSparks(damage)) PlaySe(kSeHit, GetPosition());
}

void UfoSmall301::Die(const DamageInfo& damage) {
    deathLatch = 1;
    lights.SetColour({1000.0f, 1000.0f, 1000.0f, 1.0f}, 0.2f);
    lights.SetTarget({0.0f, 0.0f, 0.0f, 1.0f});
    pal::physics::World* world = ragdoll.GetWorld();
    if (ragdoll.GetBodyCount() > 0) {
        // The parts become dynamic before activation and before the pushes below, which act on
        // their rigid bodies.
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) ragdoll.GetBody(i).SetMode(RagdollController::kModeDynamic);
        ragdoll.ActivateRigidBody(world, &ragdoll.GetBody(0), 8);
        const Vector point = damage.parts.Count() > 0 ? damage.parts[0].position : damage.position;
        Vector push;
        if (damage.radius > 1e-6f) {
            push = tpk::mt::Vec3Sub(GetPosition(), point);
            if (tpk::mt::Vec3LengthSq(push) > 0.0f) tpk::mt::Vec3Normalize(push);
            // The push is a change of speed that grows with the damage radius: radius 5 gives 50
            // and radius 15 gives 100.
            push = tpk::mt::Vec3Scale(push, std::max(0.0f, ((damage.radius - 5.0f) * 0.5f + 5.0f) / 6.0f * 60.0f));
        } else {
            push = tpk::mt::Vec3Scale(damage.direction, 0.2f);
            for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
                // A half angle of pi covers the full sphere, so each part is thrown in a direction
                // of its own on top of its present velocity.
                const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, seed1);
                const float speed = tpk::mt::RandomFloat(seed1) * 0.5f * 60.0f;
                if (pal::physics::RigidBody* part = ragdoll.GetBody(i).rigidBody.Get()) {
                    const pal::physics::Vector4 v = part->GetLinearVelocity();
                    part->SetLinearVelocity({v.x + d.x * speed, v.y + d.y * speed, v.z + d.z * speed, 0.0f});
                }
            }
        }
        lastDeathPush = push;
        if (pal::physics::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get()) {
            // Multiplying by the mass turns the speed change into an impulse, so light and heavy
            // first parts react alike.
            const Vector j = tpk::mt::Vec3Scale(push, first->GetMass());
            first->ApplyPointImpulse(xgs::havok::ToPhysics(j), xgs::havok::ToPhysics(point));
        }
        // The wreck takes over the flight's velocity; without this it would lose its momentum at
        // the moment of death.
        ragdoll.AddLinearVelocity(flyers::BodyLinearVelocity(flight));
        const Vector axis = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, seed1);
        ragdoll.ApplyRotation(tpk::mt::QuatAxisAngle(axis, tpk::mt::RandomFloat(seed1) * 0.1f));
    }
    // Stands outside the ragdoll branch, so a saucer without ragdoll bodies still explodes and is
    // removed.
    bodyAgent.ChangeState(&UfoSmall301::StateCrash);
}

void UfoSmall301::StateCrash(int32_t phase, void*, void*) {
    if (phase == 0) {
        hover.Release();
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, xgs::GlobalRandomSeed());
        PlaySe(kSeDestroyed, GetPosition());
        ++explosions;
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion(GetPosition(), d, kCrashFirstExplosion, 1.0f);
        return;
    }
    if (phase != 1 || bodyRecord.time <= kCrashSeconds) return;
    // StepFlight no longer moves the object after death, so the last explosion is placed at the
    // ragdoll's first body when there is one.
    Vector at = GetPosition();
    if (ragdoll.GetBodyCount() > 0)
        if (pal::physics::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get()) at = xgs::havok::FromPhysics(first->GetPosition());
    at.w = 1.0f;
    const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, xgs::GlobalRandomSeed());
    ++explosions;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnExplosion(at, d, kCrashLastExplosion, 1.0f);
    PlaySe(kSeExplosion, at);
    Remove();
}
