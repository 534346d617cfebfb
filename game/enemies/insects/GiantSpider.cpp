/*
 * Drives a giant spider from its parameter document: strength by level, thread volleys, leaps,
 * reactions to hits, death and blood. Update turns command bytes into an attack or a leap, and the
 * damage slots start a flinch, a throw into the ragdoll or death. These are all actions on the
 * state record shared with the base insect; phase 0 enters an action and phase 1 steps it. Events
 * in the clips set the timing, calling OnFireEvent and OnJumpEvent to release the threads and the
 * leap. Both aiming and firing read spinneretMatrix, which Update rebuilds on every call.
 */
#include "game/enemies/insects/GiantSpider.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Rotation.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/bullets/SpiderStringBullet02.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

// Equal parts up and forward make a 45 degree take-off of about 42 units per second; the roaming
// leap below is slower and flatter, at about 32 degrees.
const Vector GiantSpider::kCommandLeap{0.0f, 30.0f, 30.0f, 0.0f};
const Vector GiantSpider::kWanderLeap{0.0f, 15.0f, 24.0f, 0.0f};
const Vector GiantSpider::kBloodColour{0.5f, 0.0f, 0.25f, 1.0f};
const Vector GiantSpider::kDeathBloodColour{0.5f, 0.0f, 0.125f, 0.3f};

// LookupSpiderAnimations pairs these names with SpiderClip by position, so both lists must keep
// the same order.
const char16_t* const GiantSpider::kSpiderClipNames[kSpiderClipCount] = {
    u"attack",  u"damage_1",   u"damage_2",  u"damage_3", u"damage_large", u"blow_damage",
    u"dead",    u"wakeup",     u"jump_start", u"jump_loop", u"jump_end",   u"capture"};
const char16_t* const GiantSpider::kBlownNodes[2] = {u"body", u"hip"};

namespace {

// A damage radius above this counts as a blast. A hit with radius 0 does not, and leads to a
// flinch unless the ragdoll is already running.
constexpr float kSpiderEpsilon = 0.000001f;

// A missing array or element reads as 0, so an ammo list without its speed entry gives threads of
// speed 0 instead of failing.
float SpiderElement(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(0.0f) : 0.0f;
}

}  // namespace

GiantSpider::GiantSpider(InitParam& param) : InsectBase(param) {
    // Set before the early returns below, so a spider whose set-up stops short has every clip
    // marked as missing rather than holding random indices.
    for (int32_t& index : spiderClipIndex) index = -1;
    m_document = GetParameterDocument();
    // The base removed itself when a key of its own was missing.
    if (IsRemoving()) return;
    if (!ReadSpiderParameters(m_document)) return;

    LookupSpiderAnimations();
    reactions.Initialize(&Model().Controller(), u"random_reaction", m_document.FindValue(kKeyRandomReactionTable));

    damageSoundCooldown = 0;
    // A random start between 0 and 499 steps keeps spiders made together from calling in unison.
    walkVoiceTimer = tpk::mt::RandomIntOf(NextObjectRandom(), 0, 500);
    damageSe = PresetOf(m_document, kKeyDamageSe);
    damageEffectSe = PresetOf(m_document, kKeyDamageEffectSe);
    deadSe = PresetOf(m_document, kKeyDeadSe);
    deadBloodSe = PresetOf(m_document, kKeyDeadBlood);
    walkVoiceSe = PresetOf(m_document, kKeyWalkVoiceSe);

    FindWakeNode(m_document.GetString(kKeyWakeUpNode));
    spiderAgent.Bind(&stateRecord, this);
    RegisterActions();

    bloodScale = m_document.GetFloat(kKeyBloodScale, 1.0f);
    deathBloodScale = m_document.GetFloat(kKeyDeathBloodScale, 1.0f);
    // The locator has to be looked up before SetLevel, which ends by computing the spinneret
    // matrix from it.
    Model().GetMabEntry(&spinneret, kLocatorSpinneret);
    SetLevel(kReferenceLevel);
    if (IsOnlineMode()) {
        lightSyncMode = m_document.GetInt(kKeyLightSyncMode, 0) != 0 ? 1 : 0;
        SetUpNetworkSync();
    }
}

GiantSpider::~GiantSpider() = default;

bool GiantSpider::ReadSpiderParameters(const tpk::TpoDocument& document) {
    return RequireKeys(document,
                       {kKeyDamageSe, kKeyDamageEffectSe, kKeyDeadSe, kKeyDeadBlood, kKeyWalkVoiceSe, kKeyWakeUpNode,
                        kKeyBloodScale, kKeyDeathBloodScale, kKeyAmmo, kKeyRandomReactionTable, kKeyDeathReaction,
                        kKeyAiSetting},
                       u"GiantSpider::GiantSpider");
}

void GiantSpider::LookupSpiderAnimations() {
    xgl::anm::CASController& controller = Model().Controller();
    using Callback = xgl::anm::CASController::Event::Callback<GiantSpider>;
    // The callbacks are installed before the layer check, so they are in place even when the clip
    // indices below stay at -1.
    controller.SetEventCallback(kEventFire, tpk::ut::MakeShared<Callback>(this, &GiantSpider::OnFireEvent));
    controller.SetEventCallback(kEventJump, tpk::ut::MakeShared<Callback>(this, &GiantSpider::OnJumpEvent));
    const int32_t layer = GetMainLayer();
    if (!controller.IsInitialized() || layer < 0) return;
    for (int32_t i = 0; i < kSpiderClipCount; ++i)
        spiderClipIndex[i] = controller.GetAnimationIndex(layer, kSpiderClipNames[i], false);
}

void GiantSpider::RegisterActions() {
    stateRecord.table.AddMethods<GiantSpider>(
        this, {&GiantSpider::ActionAttack, &GiantSpider::ActionFlinch, &GiantSpider::ActionBlown,
               &GiantSpider::ActionWakeUp, &GiantSpider::ActionDead, &GiantSpider::ActionJumpStart,
               &GiantSpider::ActionJumpLoop, &GiantSpider::ActionJumpEnd});
}

// Needs m_document to be filled. It sets durability back to the new maximum, so calling it on a
// wounded spider also heals it fully.
void GiantSpider::SetLevel(float level) {
    const float divisor = SafeLevel(level, "GiantSpider::SetLevel");
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float p = data.GetPlayerCountFactor();

    // Blood per point of damage falls as the level rises: a divisor of 10 gives 1.0, 20 gives 0.55
    // and 5 gives 1.9. It nears 0.1 for very high levels.
    levelBloodFactor = (1.0f / (0.1f * divisor) - 1.0f) * 0.9f + 1.0f;
    maxDurability = level / kReferenceLevel * m_document.GetFloat(kKeyDurability, kDefaultDurability) *
                    factors.durability * p;
    durability = maxDurability;

    const tpk::TpoValue* ammo = m_document.FindValue(kKeyAmmo);
    threadRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    // The record holds the address of this member, not a copy of the matrix. RefreshSpinneret must
    // therefore keep writing into the same member, and the matrix must not move while threads
    // still follow it.
    threadRecord.m_follow_matrix = &spinneretMatrix;
    // The threads hang from the spinneret while the spider lives.
    threadRecord.m_link = reinterpret_cast<uintptr_t>(&spinneretMatrix);
    // A level at or below -5 would leave no thread at all.
    const float byLevel = std::trunc(level / kReferenceLevel * 2.0f + 1.0f);
    // Level 10 gives trunc(3.0) = 3 threads and level 25 gives 6; from level 75 on the count stays
    // at 16.
    threadCount = static_cast<int32_t>(std::clamp(byLevel, 1.0f, static_cast<float>(kMaxThreads)));
    // Level 10 gives 3.75 before the ammo's own factor. A level of 0 or less falls back to 1, so
    // the damage never turns negative through the level.
    float damage = level * 0.375f;
    if (damage <= 0.0f) damage = 1.0f;
    threadRecord.m_damage = damage * SpiderElement(ammo, 2);
    threadRecord.m_speed = (level / 400.0f + 0.8f) * SpiderElement(ammo, 1);
    threadRecord.m_size = 0.1f * SpiderElement(ammo, 0);
    threadRecord.m_color = {1.0f, 1.0f, 1.0f, 1.0f};
    threadRecord.m_alive_time = kThreadLife;
    threadRecord.m_custom_parameter = m_document.FindValue(kKeyCustomBulletParam);
    // OnFireEvent aims with this copy, so it must match the speed the threads really get; change
    // both together.
    threadSpeed = threadRecord.m_speed;
    threadRecord.m_damage *= factors.attack * p;
    RefreshSpinneret();
}

// Without a locator the spider's own world matrix stands in, and threads then leave from its
// origin along its forward axis.
void GiantSpider::RefreshSpinneret() {
    spinneretMatrix = GetWorld();
    if (spinneret.locator) spinneret.GetWorldMatrix(spinneretMatrix);
}

// ---- Update, leaps and threads ----

void GiantSpider::Update(const xgs::game::UpdateContext& context) {
    InsectBase::Update(context);
    RefreshSpinneret();
    if (reactions.GetLayer() >= 0) {
        reactions.SetGroup(IsAlerted() ? 1 : 0);
        reactions.Update(1.0f);
    }
    --damageSoundCooldown;
    if (locomotionFlags & kFree) {
        // An attack wins over a leap asked for in the same step. The early return also skips the
        // voice timer for that step.
        if (input.commands[1]) {
            spiderAgent.ChangeAction(&GiantSpider::ActionAttack);
            return;
        }
        if (input.commands[0]) TryLeap(kCommandLeap);
    }
    // The old value is tested before the decrement, so a timer of 0 waits one more step. The next
    // call follows after roughly 4 to 9 seconds. On a dead spider the timer runs on below zero
    // without a sound.
    if (walkVoiceTimer-- < 0 && !IsDead()) {
        walkVoiceTimer = 240 + tpk::mt::RandomIntOf(NextObjectRandom(), 0, 320);
        PlayAt(walkVoiceSe, GetPosition());
    }
}

bool GiantSpider::TryLeap(const Vector& velocity) {
    if (IsRemoteCopy() || !(locomotionFlags & kFree)) return false;
    // Only stored here: the spider leaves the surface later, when the take-off clip raises its
    // jump event and OnJumpEvent reads this value.
    leapVelocity = velocity;
    SendLeapStartEvent();
    spiderAgent.ChangeAction(&GiantSpider::ActionJumpStart);
    return true;
}

void GiantSpider::OnJumpEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    if (IsRemoteCopy()) return;
    const Matrix& world = GetWorld();
    // The leap is turned from the spider's frame into the world by its own axes. On a wall the up
    // part therefore points away from the wall, not towards the sky.
    Vector v = tpk::mt::Vec3Scale(world.GetRow(0), leapVelocity.x);
    v = tpk::mt::Vec3Add(v, tpk::mt::Vec3Scale(world.GetRow(1), leapVelocity.y));
    v = tpk::mt::Vec3Add(v, tpk::mt::Vec3Scale(world.GetRow(2), leapVelocity.z));
    Cling().clinging = 0;
    // Without this pause the probe could find the surface just left and make the spider cling to
    // it again at once.
    Cling().releaseSteps = kLeapProbePause;
    Cling().fallVelocity = {v.x, v.y, v.z, 1.0f};
    spiderAgent.ChangeAction(&GiantSpider::ActionJumpLoop);
    SendLeapEvent(v);
}

// With no live target the volley goes straight along the spinneret's forward axis. The 16-bit seed
// is drawn here and handed on, so that FireThreads itself takes nothing from the object's random
// sequence.
void GiantSpider::OnFireEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    Vector direction = spinneretMatrix.GetRow(2);
    if (GameObjectBase* target = GetLiveTarget())
        threadRecord.AimAt(&direction, target->GetReferencePoint(), spinneretMatrix.GetRow(3), threadSpeed);
    FireThreads(direction, static_cast<uint16_t>(NextObjectRandom() >> 48));
}

// The maximum with 1 keeps the division valid for an index at or past the count. In a volley of
// three the limits are 0.133, 0.15 and 0.2 radians.
float GiantSpider::ThreadCone(int32_t index, int32_t count) {
    // The cone widens from 0.1 + 0.1 / count to 0.2 across the volley.
    const int32_t left = std::max(count - index, 1);
    return 0.1f / static_cast<float>(left) + 0.1f;
}

xgs::game::SceneObject* GiantSpider::MakeThread(xgs::game::System& system, const Matrix* world,
                                                BulletBase::InitParam& record) {
    return system.CreateSpiderStringBullet02(world, record);
}

void GiantSpider::FireThreads(const Vector& direction, uint16_t seed) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    const float shade = system && system->frameLightSceneType != 0 ? kDimThread : 1.0f;
    // Team, shade and seed are written to a copy, leaving the record that SetLevel prepared
    // unchanged for the next volley.
    BulletBase::InitParam record = threadRecord;
    record.m_team = team;
    record.m_color = {shade, shade, shade, 1.0f};
    lastThreadColour = record.m_color;
    // Counted before the system check, so a volley without a system still counts although it makes
    // no thread.
    ++volleys;
    if (!system) return;
    const Vector from = spinneretMatrix.GetRow(3);
    // All draws of the volley come from this local state, so the same seed, direction and count
    // give the same spread. Adding or reordering a draw in the loop changes every later thread.
    uint64_t state = seed;
    const int32_t n = std::clamp(threadCount, 0, kMaxThreads);
    for (int32_t i = 0; i < n; ++i) {
        const Vector d = tpk::mt::RandomDirectionInCone(direction, 0.0f, ThreadCone(i, n), state);
        Matrix world;
        Matrix::FromDirection(world, d);
        world.SetRow(3, {from.x, from.y, from.z, 1.0f});
        record.m_random_seed = static_cast<uint32_t>(tpk::mt::RandomStep(state) >> 48);
        xgs::game::SceneObject* thread = MakeThread(*system, &world, record);
        // One failed thread does not end the volley. Its random draws are already spent, so the
        // others fly as they would have.
        if (!thread) continue;
        AddRider(thread);
        ++threadsMade;
    }
}

// ---- Motion actions ----

void GiantSpider::PlaySpider(SpiderClip clip) {
    const int32_t index = spiderClipIndex[clip];
    playedMissing = index < 0;
    PlayMain(index, 1.0f, xgl::anm::CASController::kPlayRestart);
}

// No thread is fired here; the clip's fire event does that. If the clip is missing, the action
// returns to standing without a volley.
void GiantSpider::ActionAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlaySpider(kAttack);
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantSpider::ActionFlinch(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        const int32_t pick = tpk::mt::RandomInt(xgs::GlobalRandomSeed(), 0, 3);
        // The pick is an offset from kDamage1, so the three small damage clips must stay next to
        // each other in the enum.
        PlaySpider(static_cast<SpiderClip>(kDamage1 + pick));
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantSpider::ActionBlown(int32_t phase, void* a, void*) {
    if (phase == 0) {
        const DamageInfo* damage = static_cast<const DamageInfo*>(a);
        // OnStagger also sends hits without a radius here while the ragdoll runs. Those skip this
        // block and leave the fall as it is, restarting only the action and its tunnel guard.
        if (damage && damage->radius > kSpiderEpsilon) {
            locomotionFlags = 0;
            if (wakeNode) Cling().SetPosition(wakeNode->world.GetRow(3));
            PlaySpider(kDamageLarge);
            if (!ragdollStarted) {
                pal::physics::RigidBody* body = Cling().GetBody();
                // Read before the body is taken out of the physics world, so that the ragdoll
                // carries on with the speed the spider had.
                const Vector velocity =
                    body ? xgs::havok::FromPhysics(body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
                BeginRagdoll(kBlownNodes, 2);
                // The single body is replaced by the ragdoll's bodies; left in the world, it would
                // go on colliding alongside them.
                if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body);
                Ragdoll().SetBodiesVelocity(velocity);
            }
        }
        StartTunnelGuard();
        return;
    }
    if (phase != 1) return;
    // Restarts the clip each time it ends, so it loops until the ragdoll settles.
    if (Done()) PlaySpider(kBlowDamage);
    GuardRagdoll();
    // The clinging position follows the ragdoll's wake node, so the spider gets up where it came
    // to rest and not where it was hit.
    if (wakeNode) Cling().SetPosition(wakeNode->world.GetRow(3));
    if (RagdollSettled(stateRecord.time)) spiderAgent.ChangeAction(&GiantSpider::ActionWakeUp);
}

void GiantSpider::ActionWakeUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        // The copies see the owner get up by this count.
        if (IsOnlineMode() && !IsRemoteCopy()) spiderNet.wakeCounter = (spiderNet.wakeCounter + 1) & 7;
        PlaySpider(kWakeUp);
        EndRagdoll();
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantSpider::ActionDead(int32_t phase, void*, void*) {
    // Everything below waits for StartOrRunDeath to return true. Missing reaction entries read as
    // 0 and give no roll, pitch or launch.
    if (!StartOrRunDeath(phase, deadSe, deadBloodSe)) return;
    const tpk::TpoValue* reaction = m_document.FindValue(kKeyDeathReaction);
    const float roll = SpiderElement(reaction, 0);
    const float pitchRange = SpiderElement(reaction, 1);
    const Matrix& world = GetWorld();
    // The factor 60 turns a speed per step into one per second. The launch follows the spider's
    // own up axis, so one that dies on a wall is pushed off it.
    const Vector launch = tpk::mt::Vec3Scale(world.GetRow(1), SpiderElement(reaction, 2) * 60.0f);
    uint64_t& global = xgs::GlobalRandomSeed();
    const float sign = static_cast<int64_t>(tpk::mt::RandomStep(global)) < 0 ? 1.0f : -1.0f;
    // Spreads the draw evenly around zero: with a range of 0.5, a draw of 0.25 gives -0.25 and one
    // of 0.75 gives 0.25.
    const float pitch = tpk::mt::RandomFloat(global) * 2.0f * pitchRange - pitchRange;
    Quaternion rotation;
    Quaternion::Multiply(rotation, tpk::mt::QuatAxisAngle(world.GetRow(2), sign * roll),
                         tpk::mt::QuatAxisAngle(world.GetRow(0), pitch));
    if (type == 1)
        BeginRagdoll(nullptr, 0);
    else
        BeginRagdoll(kBlownNodes, 2);
    // Rotation and launch act on the ragdoll's bodies, so they have to come after BeginRagdoll.
    Ragdoll().ApplyRotation(rotation);
    Ragdoll().AddLinearVelocity(launch);
    PlaySpider(kDead);
    SprayDeathBlood();
}

void GiantSpider::ActionJumpStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlaySpider(kJumpStart);
        return;
    }
    if (phase != 1) return;
    // In a normal leap the jump event switches to ActionJumpLoop first, so losing the surface here
    // means a plain fall. If the clip ends without the event, the flight action starts while still
    // on the surface and goes straight on to landing.
    if (!IsOnGround())
        ChangeAction(&InsectBase::ActionFall);
    else if (Done())
        spiderAgent.ChangeAction(&GiantSpider::ActionJumpLoop);
}

void GiantSpider::ActionJumpLoop(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlaySpider(kJumpLoop);
    } else if (phase == 1 && IsOnGround()) {
        spiderAgent.ChangeAction(&GiantSpider::ActionJumpEnd);
    }
}

void GiantSpider::ActionJumpEnd(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = kTurns;
        PlaySpider(kJumpEnd);
        return;
    }
    if (phase != 1) return;
    // The surface can vanish during the landing clip; the spider then falls instead of walking on
    // air.
    if (!IsOnGround())
        ChangeAction(&InsectBase::ActionFall);
    else if (Done())
        ChangeAction(&InsectBase::ActionWalk);
}

// ---- Reactions ----

void GiantSpider::OnDamageReaction(DamageInfo& damage) {
    InsectBase::OnDamageReaction(damage);
    const bool blast = damage.radius > kSpiderEpsilon;
    if (IsDead()) {
        ActivateHitPartBodies(damage, [&]() -> uint8_t {
            // The draw is made only for a blast, so other hits leave the object's random sequence
            // untouched.
            return blast && tpk::mt::RandomIntOf(NextObjectRandom(), 0, kLoosenOneIn) == 0 ? 1 : 0;
        });
    }
    if (!ragdollStarted) return;
    if (IsOnlineMode()) insectnet::RecordImpulses(*this, spiderNet.impulses, damage);
    // A living spider feels half the radius, and the cap applies after the halving. A radius of 30
    // gives a push of 8 x 15 = 120 when alive and 8 x 20 = 160 when dead.
    const float reach = IsDead() ? damage.radius : damage.radius * 0.5f;
    PushRagdoll(damage, kSpiderBlastScale * std::min(reach, kBlastPushCap), BlastPush::kSphere);
}

void GiantSpider::OnStagger(const DamageInfo& damage) {
    DamageInfo* hit = const_cast<DamageInfo*>(&damage);
    // A running ragdoll takes even a small hit to ActionBlown, because a flinch would play its
    // clip and return to standing without ending the ragdoll.
    if (damage.radius > kSpiderEpsilon || ragdollStarted) {
        spiderAgent.ChangeAction(&GiantSpider::ActionBlown, hit);
        MarkReaction(damage, kReactionBlown);
    } else {
        spiderAgent.ChangeAction(&GiantSpider::ActionFlinch, hit);
        MarkReaction(damage, kReactionFlinch);
    }
    PlayDamageSoundPaced(damageSe);
}

void GiantSpider::OnKilled(const DamageInfo& damage) {
    spiderAgent.ChangeAction(&GiantSpider::ActionDead, const_cast<DamageInfo*>(&damage));
}

void GiantSpider::OnHitEffect(const DamageInfo& damage) {
    const RefPair* part = PickHitPart(damage);
    // A hit that sprays no blood stops here and is not queued for the network either.
    if (!part || !SprayHitBlood(part->position, part->normal, damage.amount)) return;
    if (IsOnlineMode() && !(damage.flags & DamageFlags::Forced))
        spiderNet.hits.AddHit(damage, static_cast<int32_t>(part - &damage.parts[0]), GetWorld(), maxDurability,
                              insectnet::kHitMerge, 0);
}

// ---- Blood ----

bool GiantSpider::SprayHitBlood(const Vector& position, const Vector& direction, float amount) {
    // With both scales at 1, a hit of 100 gives a strength of 10 at level 10 and 5.5 at level 20.
    return SprayHitBloodOf(position, direction, amount * levelBloodFactor * bloodScale * 0.1f, kBloodColour, 1.0f,
                           damageEffectSe) > 0.0f;
}

void GiantSpider::SprayDeathBlood() {
    // Unlike hit blood, this takes no account of the level; only the document's scale changes it.
    SprayRagdollBlood(xgs::GlobalRandomSeed(), kDeathBloodColour, deathBloodScale * 5.0f);
}
