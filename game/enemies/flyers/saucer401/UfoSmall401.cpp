/*
 * Runs the body of a saucer: flight, lights, turret, shots, damage and death. The constructor
 * builds model, sphere body and ragdoll, and sets usable only once that is done; Update and the
 * damage reaction do nothing of their own without it. In a step, the input from pad or AI becomes
 * velocity and heading, then the current body state runs and may fire. A lethal hit goes through
 * Die, which moves the body state from flying to burning, then to the explosion and removal. Draws
 * from seed1 decide the object's timers and shot seeds, while the global generator picks hit parts
 * and random directions.
 */
#include "game/enemies/flyers/saucer401/UfoSmall401.h"

#include <algorithm>
#include <cmath>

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

const Vector kUp{0.0f, 1.0f, 0.0f, 0.0f};

// A cone about the up axis that opens from 0 to pi covers the whole sphere, so every direction can
// come up.
Vector RandomDirection(uint64_t& seed) { return tpk::mt::RandomDirectionInCone(kUp, 0.0f, tpk::mt::kPi, seed); }

}  // namespace

UfoSmall401::UfoSmall401(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_document = GetParameterDocument();
    // On a missing key ReadParameters has already called Remove; leaving here keeps usable false,
    // so the half-built object does not act.
    if (!ReadParameters(m_document)) return;
    const Matrix world = GetWorld();
    if (!model.CreateFromParameter(world, m_document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"UfoSmall401::UfoSmall401( no model : %ls)\n", kKeyAnimationModel);
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    flyers::SphereBodySpec body;
    body.radius = kBodyRadius;
    body.restitution = kRestitution;
    if (!flyers::CreateSphereBody(flight, world, body)) tpk::DebugPrint("UfoSmall401::UfoSmall401( no body )\n");
    // Alive, the sphere flies and the ragdoll only takes the hits; it falls at death.
    flyers::SetUpRagdoll(ragdoll, model, m_document, *this, contactSound, kRagdollGravity, kKeyRagdoll, kKeyRagdollContact);
    pendulum.Reset(world.GetRow(3));
    yaw = flyers::YawOf(world);
    orientation = flyers::Orientation(yaw, 0.0f, bank);
    audio::SePresetList::LoadFromParameter(&sounds, m_document.FindValue(kKeySe));
    // PlayHoverSound indexes the list directly, so a short table is filled up to kSeCount with
    // empty presets and a longer one is cut.
    sounds.presets.resize(kSeCount);
    // The random first wait, up to about two seconds at 60 steps per second, keeps saucers created
    // together from humming in step.
    hoverTimer = tpk::mt::RandomIntOf(NextObjectRandom(), 0, kHoverFirst);
    // A model without the muzzle makes no shots, one without the burning
    // centre no flames.
    hasMuzzle = model.GetMabEntry(&muzzle, kMuzzleLocator);
    hasBurnCentre = model.GetMabEntry(&burnCentre, kBurnLocator);
    if (!hasMuzzle) tpk::DebugPrint(u"UfoSmall401::UfoSmall401( no locator : %ls)\n", kMuzzleLocator);
    if (!hasBurnCentre) tpk::DebugPrint(u"UfoSmall401::UfoSmall401( no locator : %ls)\n", kBurnLocator);
    if (flight.GetBody()) contactDamage.Attach(flight.GetBody(), this, 1);
    flyers::PlaceModel(model, world);
    bulletRecord.m_custom_parameter = m_document.FindValue(kKeyBulletCustom);
    bodyAgent.Bind(this, &bodyRecord);
    bodyAgent.ChangeState(&UfoSmall401::StateFlying);
    if (const tpk::TpoValue* colours = m_document.FindValue(kKeyChangeColor)) model.ApplyMaterialSettings(colours);
    SetupLightMaterial();
    usable = true;
    SetStrength(10.0f);
    if (IsOnlineMode()) {
        InitSyncState();
        sendsTargetEvents = true;
    }
}

UfoSmall401::~UfoSmall401() {
    hover.Release();
    nodeTargets.entries.clear();
    contactDamage.hits.Clear();
    ragdoll.Release();
}

// Only these five keys are required. The colour, extra and custom bullet parameters may be absent,
// and their users check for null or pass it on.
bool UfoSmall401::ReadParameters(const tpk::TpoDocument& document) {
    if (flyers::HasKeys(document, {kKeyAnimationModel, kKeyRagdoll, kKeyRagdollContact, kKeySe, kKeyBulletClass},
                        u"UfoSmall401::UfoSmall401"))
        return true;
    Remove();
    return false;
}

void UfoSmall401::SetupLightMaterial() {
    tpm::ModelInstance& draw = model.Draw();
    surfaceColour0.Bind(draw, u"ufosurface", u"light0_color");
    surfaceScroll0.Bind(draw, u"ufosurface", u"scroll_light0");
    surfaceColour1.Bind(draw, u"ufosurface", u"light1_color");
    surfaceScroll1.Bind(draw, u"ufosurface", u"scroll_light1");
    glassColour0.Bind(draw, u"ufoglass", u"light0_color");
    glassScroll0.Bind(draw, u"ufoglass", u"scroll_light0");
    glassColour1.Bind(draw, u"ufoglass", u"light1_color");
    // Colour and target both start at 1, so the model shows its base colours until OnEncount or
    // Die changes them.
    lightColour = lightTarget = {1.0f, 1.0f, 1.0f, 1.0f};
    lightBlend = 0.1f;
}

// Strength is measured against 10: a value of 20 doubles the durability from the document.
// Durability and its maximum are set together, so a call on a damaged saucer also refills it.
void UfoSmall401::SetStrength(float s) {
    const tpk::TpoValue* ex = m_document.FindValue(kKeyExParam);
    const tpk::TpoValue* push = ex ? ex->GetElement(4) : nullptr;
    pushScale = push ? push->GetFloat(1.0f) : 1.0f;
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float players = data.GetPlayerCountFactor();
    maxDurability = durability =
        s / 10.0f * GameObjectBase::ParameterFloat(m_document, kKeyDurability, kDefaultDurability) * factors.durability * players;
    // A strength at or below 0 would divide by zero: the spark factor takes 0.1.
    float divisor = s;
    if (divisor <= 0.0f) {
        tpk::DebugPrint("UfoSmall401::SetStrength( strength %f at or below 0: the spark factor uses 0.1 )\n",
                        static_cast<double>(s));
        divisor = 0.1f;
    }
    // Stronger saucers give fewer sparks for the same damage: strength 5 gives 0.95, 10 gives 0.5,
    // 20 gives 0.275, and the value nears 0.05 as strength grows.
    sparkFactor = (1.0f / (divisor * 0.1f) - 1.0f) * 0.9f * 0.5f + 0.5f;
    bulletRecord.m_speed = 30.0f;
    bulletRecord.m_alive_time = 30;
    bulletRecord.m_size = 0.4f;
    bulletRecord.m_hit_impulse_adjust = 0.01f;
    // The floor of 1 matters for weak saucers: with both factors at 1, strength 10 would give only
    // 0.71, while 28 gives 2.
    bulletRecord.m_damage = std::max(1.0f, s / 14.0f * factors.attack * players);
    // Brightness grows with strength until the cap: strength 10 gives c = 0.225, and from about 47
    // on it stays at 0.5.
    const float c = std::min(5.0f, 1.5f + 0.075f * s) * 0.1f;
    bulletRecord.m_color = {1.25f * c, 0.5f * c, c, c};
    bulletRecord.m_gravity_factor = 0.0f;
    bulletRecord.m_hit_se = sounds.presets.size() > kSeBulletHit ? sounds.presets[kSeBulletHit] : audio::SePreset();
    xgs::game::System* system = xgs::game::System::GetInstance();
    const char16_t* name = m_document.GetString(kKeyBulletClass, u"");
    bulletFactory = system && name ? system->GetSceneObjectFactory(name) : nullptr;
    // Radians per step. Strength 10 gives 0.0062 * 0.06 + 0.0018, about 0.0022, or 0.13 radians
    // per second.
    turretRate = (s * 0.0008f - 0.0018f) * 0.06f + 0.0018f;
}

// ---- Passes ----

void UfoSmall401::SafeUpdate() {
    const float s = lightScroll;
    auto scroll = [](tpm::MaterialParameter& p, float x, float y) {
        // Starting again from the base is what keeps the scroll right: lightScroll is already a
        // running total, and adding it to the last result would make the lights speed up.
        p.current = p.base;
        const float add[4] = {x, y, 0.0f, 1.0f};
        p.Add(add);
        p.Apply();
    };
    scroll(surfaceScroll0, 0.0f, -0.5f * s);
    scroll(surfaceScroll1, 0.7f * s, 0.7f * s);
    scroll(glassScroll0, 0.0f, 0.5f * s);
    const float colour[4] = {lightColour.x, lightColour.y, lightColour.z, lightColour.w};
    // The colours also restart from the base, else the scaling would multiply up from pass to
    // pass.
    for (tpm::MaterialParameter* p : {&surfaceColour0, &surfaceColour1, &glassColour0, &glassColour1}) {
        p->current = p->base;
        p->Scale(colour);
        p->Apply();
    }
    model.UpdateTransform();
}

void UfoSmall401::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    if (!usable) return;
    contactDamage.hits.SendDamage(nullptr, nullptr);
    --contactSound.cooldown;
    if (IsOnlineMode()) UpdateOnlineSync();
    // A pad takes precedence. Otherwise input written by the AI stays as it is while AiUpdate is
    // on, and is cleared when it is off, so the saucer does not keep flying or firing on old
    // commands.
    if (playerInput) flyers::ReadPad(*playerInput, kPadMove, kPadTurn, input);
    else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) input.Clear();
    flight.Update();
    pendulum.Step();
    // The turn goes into yaw before StepFlight, which rebuilds the orientation from it.
    yaw += input.turn;
    StepFlight();
    StateMachine::Step(bodyRecord, context);
    lightScroll += flyers::FlyerLights::kScrollStep;
    lightColour.x += (lightTarget.x - lightColour.x) * lightBlend;
    lightColour.y += (lightTarget.y - lightColour.y) * lightBlend;
    lightColour.z += (lightTarget.z - lightColour.z) * lightBlend;
    // A frame may hold several steps; the model is posed only after the last of them.
    if (context.stepsLeft == 0) flyers::PoseAtFrameEnd(model, ragdoll, flight, nodeTargets, GetWorld(), IsDead());
    AimTurret();
    // The timer is tested before it is lowered: from 2 it reads 2, 1, 0, -1 and the sound starts
    // on the fourth step. After death the first test fails and the timer stands still.
    if (durability > 0.0f && hoverTimer-- < 0) PlayHoverSound();
    hover.Follow(GetPosition());
}

// The move input is turned into world axes with the orientation of the previous step, since bank
// and orientation are renewed only after the steering. For a dead saucer the function stops before
// SetWorld, so the object's position is no longer taken from the sphere here.
void UfoSmall401::StepFlight() {
    const bool remote = IsOnlineMode() && IsRemoteCopy();
    // The move vector already is a velocity per second along the axes.
    if (!IsDead()) online.SteerBody(flight, *this, flyers::LocalToWorld(orientation, input.move), kVelocityBlend, remote);
    bank = flyers::StepBank(bank, input.turn, kBankScale, kBankLimit, kBankRate);
    orientation = flyers::Orientation(yaw, 0.0f, bank);
    Matrix body;
    flight.GetTransform(body);
    const Vector at = body.GetRow(3);
    if (IsDead()) return;
    Matrix world;
    Matrix::FromQuaternion(world, orientation);
    // The object's matrix holds only yaw and bank; the pendulum's sway goes into the body's target
    // rotation below. Steering therefore keeps its heading while the saucer rocks.
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
    // The pendulum hangs from the body's point on the ground plane.
    const Vector ground{at.x, 0.0f, at.z, 1.0f};
    if (remote && !online.follower.arrived) online.ShiftPendulum(pendulum, ground);
    pendulum.MoveAnchor(ground);
    Quaternion target;
    Quaternion::Multiply(target, orientation, pendulum.Sway());
    flight.TurnTowards(target, kTurnGain, kTurnBlend);
}

void UfoSmall401::PlaySe(int32_t index, const Vector& at) { flyers::PlayPreset(sounds, sePlayed, kSeCount, index, at); }

void UfoSmall401::PlayHoverSound() {
    // Counted here because this sound goes through hover.Restart and not through PlaySe.
    ++sePlayed[kSeHover];
    hover.Restart(sounds.presets[kSeHover], GetPosition(), hoverTimer, seed1, kHoverFirst, kHoverRandom);
}

// A launch message counts as handled even when the saucer is unusable or Launch refuses the
// payload; the base class gets the other codes only.
bool UfoSmall401::OnMessage(uint32_t code, void* payload) {
    if (code != flyers::kLaunchMessage) return GameObjectBase::OnMessage(code, payload);
    if (!usable || !flyers::Launch(flight, payload)) return true;
    // Without a bound AI record there is no action to change, and the launch then only moves the
    // body.
    if (aiAgent.GetRecord()) aiAgent.ChangeAction(&UfoSmall401::ActionLaunched);
    PlaySe(kSeLaunch, GetPosition());
    return true;
}

// Overdrives red and blue to 100 while the target stays put, so the flash fades by itself: with a
// blend of 0.1 and a target of 1, red is 90.1 after one step and about 1.5 after fifty.
void UfoSmall401::OnEncount() {
    if (durability > 0.0f) lightColour = {100.0f, 0.0f, 100.0f, 1.0f};
}

// ---- Turret and shots ----

void UfoSmall401::AimTurret() {
    GameObjectBase* target = GetLiveTarget();
    // With nothing to aim at, the turret eases back to its rest pose, losing 5 percent per step
    // and so about half its angle in 14 steps.
    if (!target || !hasMuzzle) {
        turretPitch *= kTurretRelax;
        turretYaw *= kTurretRelax;
        turretRoll *= kTurretRelax;
        return;
    }
    Matrix m;
    muzzle.GetWorldMatrix(m);
    const Vector v = tpk::mt::Vec3Sub(TargetPosition(*target), m.GetRow(3));
    // The dot products express the target in the muzzle's own axes, so the angles are relative to
    // the muzzle and follow the saucer's turns and bank.
    const float x = tpk::mt::Vec3Dot(v, m.GetRow(0)), y = tpk::mt::Vec3Dot(v, m.GetRow(1)),
                z = tpk::mt::Vec3Dot(v, m.GetRow(2));
    const float heading = std::atan2(x, z);
    const float elevation = std::atan2(y, std::sqrt(x * x + z * z));
    // Positive pitch points down, hence the minus sign: a target at y = 5, z = 5 has an elevation
    // of 0.785 and asks for a pitch of -0.785, which Fire turns into an upward direction.
    const float pitch = std::clamp(tpk::mt::WrapAngle(-elevation), kPitchMin, kPitchMax);
    // The range is lopsided: a target at heading 3 is held at 2.0, one at -3 at -0.2.
    const float yawWanted = std::clamp(tpk::mt::WrapAngle(heading), kYawMin, kYawMax);
    Vector d{pitch - turretPitch, yawWanted - turretYaw, -turretRoll, 0.0f};
    const float length = tpk::mt::Vec3Length(d);
    // The limit applies to the three angles together, so the turret moves straight toward its
    // goal: with 0.3 pitch and 0.4 yaw to go and a rate of 0.002, it takes 0.0012 and 0.0016. The
    // second test guards the division.
    if (length > turretRate && length > 0.0f) d = tpk::mt::Vec3Scale(d, turretRate / length);
    turretPitch += d.x;
    turretYaw += d.y;
    turretRoll += d.z;
}

// Keeps no interval of its own: each running step with input.fire set makes a shot. The shot seed
// is the top 16 bits of the draw, 0 to 65535.
void UfoSmall401::StateFlying(int32_t phase, void*, void*) {
    if (phase != 1 || !input.fire) return;
    Fire(static_cast<uint32_t>(NextObjectRandom() >> 48));
}

// shots counts the attempts, even without a muzzle, while bulletsMade counts only bullets really
// created. The sound plays for any attempt with a muzzle, whether or not a bullet came of it.
void UfoSmall401::Fire(uint32_t seed) {
    ++shots;
    if (!hasMuzzle) return;
    Matrix m;
    muzzle.GetWorldMatrix(m);
    const float sp = std::sin(turretPitch), cp = std::cos(turretPitch);
    const float sy = std::sin(turretYaw), cy = std::cos(turretYaw);
    Matrix r = tpk::mt::kIdentityMatrix;
    r.SetRow(0, {cy, 0.0f, -sy, 0.0f});
    r.SetRow(1, {sy * sp, cp, cy * sp, 0.0f});
    r.SetRow(2, {sy * cp, -sp, cy * cp, 0.0f});
    Matrix shot;
    // The turret rotation comes first, so it acts in the muzzle's axes; it has no translation, and
    // the bullet starts exactly at the muzzle.
    Matrix::Multiply(shot, r, m);
    bulletRecord.m_team = team;
    // A weak reference, so a bullet in flight does not keep the saucer alive.
    bulletRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    bulletRecord.m_random_seed = seed;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (bulletFactory && system && system->CreateSceneObject(&shot, bulletFactory, bulletRecord)) ++bulletsMade;
    PlaySe(kSeShot, m.GetRow(3));
}

// ---- Damage ----

bool UfoSmall401::SpawnHitSparks(const DamageInfo& damage) {
    // False means no sparks were made; the hit is then neither counted nor recorded for the
    // network, and the caller plays no hit sound.
    if (!flyers::SpawnHitSparks(damage, sparkFactor * damage.amount, kLeastSparks)) return false;
    ++sparksSpawned;
    if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord)) online.RecordHit(damage, GetWorld(), maxDurability, model);
    return true;
}

// At durability 0 or below, the first call leads to Die and later ones are ignored, as deathLatch
// stays set. The killing hit thus gets neither the push nor the sparks of an ordinary one.
void UfoSmall401::OnDamageReaction(DamageInfo& damage) {
    if (!usable) return;
    if (durability <= 0.0f) {
        if (!deathLatch) Die(damage);
        return;
    }
    const bool record = IsOnlineMode() && !(damage.flags & kFlagNoNetRecord);
    // The flight is noted right before and right after the push; moving anything else that changes
    // its velocity in between would mix it into what is noted.
    if (record) online.NoteBefore(flight);
    // One index serves both point and normal, so the push uses two values from the same contact.
    const int32_t index = flyers::RandomHitPart(damage, xgs::GlobalRandomSeed());
    flyers::HitPushSpec spec;
    spec.blast = 3.0f;
    spec.direct = 0.04f;
    spec.angular = 1.25f;
    spec.rockScale = 0.25f;
    spec.rockDamping = 0.8f;
    flyers::PushFromHit(flight, damage, flyers::HitPartPoint(damage, index), flyers::HitPartNormal(damage, index), spec,
                        pushScale);
    if (record) online.NoteAfter(flight);
    if (SpawnHitSparks(damage)) PlaySe(kSeHit, flyers::HitPartPoint(damage, 0));
}

void UfoSmall401::Die(const DamageInfo& damage) {
    deathLatch = 1;
    // A white flash that fades to black, faster than the encounter flash: 100 falls to 80 after
    // one step and to about 11 after ten.
    lightColour = {100.0f, 100.0f, 100.0f, 1.0f};
    lightTarget = {0.0f, 0.0f, 0.0f, 1.0f};
    lightBlend = 0.2f;
    uint64_t& global = xgs::GlobalRandomSeed();
    const int32_t index = flyers::RandomHitPart(damage, global);
    const Vector point = flyers::HitPartPoint(damage, index);
    ++explosions;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnExplosion(point, flyers::HitPartNormal(damage, index), kDeathExplosion, 1.0f);
    PlaySe(kSeDestroyed, point);
    // A damage radius above zero marks an explosion; otherwise the hit parts are pushed one by one
    // along the damage direction.
    const bool blast = damage.radius > 1e-6f;
    pal::physics::World* world = ragdoll.GetWorld();
    if (ragdoll.GetBodyCount() > 0) {
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) ragdoll.GetBody(i).SetMode(RagdollController::kModeDynamic);
        ragdoll.ActivateRigidBody(world, &ragdoll.GetBody(0), 0);
        const int32_t parts = static_cast<int32_t>(damage.parts.Count());
        // Half of the hit parts get a turn, rounded down but at least one: 5 parts give 2 passes,
        // and 0 parts still give 1, which a negative index skips. The picks are independent, so
        // one part can be pushed twice.
        for (int32_t n = std::max(1, parts / 2); n > 0; --n) {
            ++deathPartLoops;
            const int32_t k = flyers::RandomHitPart(damage, global);
            if (k < 0) continue;
            const RefPair& part = damage.parts[static_cast<size_t>(k)];
            RagdollController::Body* hit = ragdoll.FindBody(part.body.Get());
            // Either side of the contact pair may be the ragdoll's body, so the second is tried
            // when the first is not found.
            if (!hit) hit = ragdoll.FindBody(part.second.Get());
            if (!hit) continue;
            ragdoll.ActivateRigidBody(world, hit, 0);
            pal::physics::RigidBody* rb = hit->rigidBody.Get();
            if (!blast && rb) {
                // Scaling by mass cancels the mass in the result, so light and heavy parts gain
                // the same speed from a push through their centre.
                const Vector j = tpk::mt::Vec3Scale(damage.direction, rb->GetMass() * 0.4f);
                rb->ApplyPointImpulse(xgs::havok::ToPhysics(j), xgs::havok::ToPhysics(part.position));
            }
        }
        // Strength grows with the radius: 40 at radius 5, 80 at radius 15.
        if (blast) ragdoll.ApplyBlastImpulse(damage.position, damage.radius, ((damage.radius - 5.0f) * 0.5f + 5.0f) * 8.0f);
        pal::physics::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get();
        // The draw stands before the null test, so seed1 moves on by one step whether or not the
        // first body exists.
        if (tpk::mt::RandomIntOf(NextObjectRandom(), 0, 2) == 1 && first) {
            ++flings;
            // The raised damping brakes the fling; StateExplode sets it back to 0.
            first->SetLinearDamping(kFlingDamping);
            first->SetAngularDamping(kFlingDamping);
            Vector d;
            if (blast) {
                d = tpk::mt::Vec3Sub(xgs::havok::FromPhysics(first->GetPosition()), damage.position);
            } else {
                d = tpk::mt::Vec3Add(tpk::mt::Vec3Scale(RandomDirection(global), 30.0f), damage.direction);
            }
            d.w = 0.0f;
            // A zero vector has no direction to stretch to kFlingSpeed, so the fling is left out
            // in that case.
            if (tpk::mt::Vec3LengthSq(d) > 0.0f) {
                tpk::mt::Vec3SetLength(d, kFlingSpeed);
                const pal::physics::Vector4 v = first->GetLinearVelocity();
                first->SetLinearVelocity({v.x + d.x, v.y + d.y, v.z + d.z, 0.0f});
            }
        }
        // The wreck inherits the speed of flight, read here while the sphere is still in the
        // physics world; the entry of StateBurning takes it out.
        ragdoll.AddLinearVelocity(flyers::BodyLinearVelocity(flight));
    }
    bodyAgent.ChangeState(&UfoSmall401::StateBurning);
}

void UfoSmall401::StateBurning(int32_t phase, void*, void*) {
    if (phase == 0) {
        hover.Release();
        // With the sphere gone from the world, only the ragdoll is left to fall and collide.
        if (pal::physics::RigidBody* body = flight.GetBody())
            if (pal::physics::World* w = body->GetWorld()) w->RemoveEntity(body);
        burnTimer = 0;
        // Three to five seconds; a draw of 0.25 gives 3.5.
        burnSeconds = 3.0f + tpk::mt::RandomUnitOf(NextObjectRandom()) * 2.0f;
        return;
    }
    if (phase != 1) return;
    // Starting from 0, the first flame comes on the first running step. After that the timer must
    // count from 8 down to 0 before the test passes, so flames are nine steps apart.
    if (burnTimer-- < 1) {
        burnTimer = kFlameGap;
        if (hasBurnCentre) {
            Matrix at;
            burnCentre.GetWorldMatrix(at);
            ++flames;
            const Vector d = RandomDirection(xgs::GlobalRandomSeed());
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnLargeFire(at.GetRow(3), d, kFlameSize);
        }
    }
    if (bodyRecord.time > burnSeconds) bodyAgent.ChangeState(&UfoSmall401::StateExplode);
}

void UfoSmall401::StateExplode(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The object's own position serves only as a fallback; the first ragdoll body, where the
        // wreck really lies, replaces it below.
        Vector at = GetPosition();
        if (ragdoll.GetBodyCount() > 0) {
            ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(0), RagdollController::kCutAll);
            // Clears the damping a fling may have left, so the final blast can throw this body
            // freely.
            if (pal::physics::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get()) {
                first->SetLinearDamping(0.0f);
                first->SetAngularDamping(0.0f);
                at = xgs::havok::FromPhysics(first->GetPosition());
            }
        }
        const Vector d = RandomDirection(xgs::GlobalRandomSeed());
        // The centre is moved 3 units off the wreck in a random direction, well inside the blast
        // radius of 15, so the parts are thrown to a different side each time.
        at = {at.x + d.x * 3.0f, at.y + d.y * 3.0f, at.z + d.z * 3.0f, 1.0f};
        ++explosions;
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnExplosion(at, d, kFinalExplosion, 1.0f);
        ragdoll.ApplyBlastImpulse(at, kFinalBlastRadius, kFinalBlastStrength);
        PlaySe(kSeExplosion, at);
        return;
    }
    // The parts stay for ten seconds after the blast before the object goes.
    if (phase == 1 && bodyRecord.time > kRemoveAfter) Remove();
}
