#include "game/enemies/insects/GiantAnt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/AnimationEvents.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "audio_media/sound/SoundController.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

const Vector GiantAnt::kBloodColour{0.5f, 0.125f, 0.0f, 0.25f};

const char16_t* const GiantAnt::kAntClipNames[kAntClipCount] = {
    u"attack",        u"capture",       u"damage_1",         u"damage_2",         u"damage_3",
    u"dead",          u"blow_damage_f", u"blow_damage_b",    u"blow_damage_l",    u"blow_damage_r",
    u"encount_angry", u"encount_help_call", u"encount_surprise", u"encount_hip_swing"};

namespace {

constexpr float kAntEpsilon = 0.000001f;
constexpr float kAntPerStep = 59.999996f;
const char16_t* const kAntDeathNodes[] = {u"kosi", u"hara", u"siri", u"kao"};

// One in three, four or two from one draw, by the top bits of the new state.
int32_t AntChoice3(uint64_t r) { return static_cast<int32_t>(((r >> 32) * 3) >> 32); }
int32_t AntChoice4(uint64_t r) { return static_cast<int32_t>(r >> 62); }
bool AntNegative(uint64_t r) { return static_cast<int64_t>(r) < 0; }

float AntTpoFloat(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(fallback) : fallback;
}

audio::SePreset AntNamedPreset(const char16_t* name) {
    audio::SePreset preset;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->GetSePreset(name, &preset);
    return preset;
}

}  // namespace

GiantAnt::GiantAnt(InitParam& param) : InsectBase(param) {
    for (int32_t& index : antClipIndex) index = -1;
    m_document = GetParameterDocument();
    // The base removed itself when a key of its own was missing.
    if (IsRemoving()) return;
    if (!ReadAntParameters(m_document)) return;

    RegisterEvents();
    LookupAntAnimations();
    reactions.Initialize(&Model().Controller(), u"random_reaction", m_document.FindValue(kKeyRandomReactionTable));
    reactions.speed = m_document.GetFloat(kKeyActionAnimationSpeed, 1.0f);

    antAgent.Bind(&stateRecord, this);
    const AiAction actions[] = {&GiantAnt::ActionAttack,  &GiantAnt::ActionCapture,  &GiantAnt::ActionCaptureBite,
                                &GiantAnt::ActionCaptureThrow, &GiantAnt::ActionFlinch, &GiantAnt::ActionBlowAway,
                                &GiantAnt::ActionDeath,   &GiantAnt::ActionEncount};
    for (AiAction action : actions)
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
            new StateMachineTable::ActionTable::Function<GiantAnt>(action, this)));

    walkVoiceCountdown = tpk::mt::RandomUnitOf(NextObjectRandom()) * 120.0f;

    walkVoice = PresetOf(m_document, kKeyWalkVoice);
    damageVoice = PresetOf(m_document, kKeyDamageSe);
    deadSe = PresetOf(m_document, kKeyDeadSe);
    hitSe = PresetOf(m_document, kKeyDamageEffectSe);
    bloodSe = PresetOf(m_document, kKeyBloodSe);
    acidImpactSound = AntNamedPreset(kAcidImpactPreset);
    queenImpactSound = AntNamedPreset(kQueenImpactPreset);
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) {
        sound->GetSePreset(&bulletRecord.m_hit_se, kAcidImpactPreset);
        sound->GetSePreset(&queenHitSe, kQueenImpactPreset);
    }
    const audio::SePreset captureSe = PresetOf(m_document, kKeyCaptureSe);

    AnimationModel& model = Model();
    model.GetMabEntry(&muzzle, kLocatorMuzzle);
    model.GetMabEntry(&captureCheck, kLocatorCapture);
    model.GetMabEntry(&holdPoint, kLocatorHold);
    if (captureCheck.locator) std::memcpy(&captureRadius, &captureCheck.locator->word16, sizeof(float));

    capture.Create(1, this, Cling().world, kCaptureFilter, captureRadius);
    capture.captureSound.bank = captureSe.bank;
    capture.captureSound.cueId = captureSe.bank ? captureSe.cueId : audio::kNoCue;
    capture.captureSound.volume = 1.0f;
    capture.captureSound.pitch = 1.0f;
    capture.captureSound.position.range = 1000.0f;
    capture.captureSound.position.cullFactor = 4.0f;
    capture.userData = reinterpret_cast<uint64_t>(this);

    if (const tpk::TpoValue* settings = m_document.FindValue(kKeyChangeModelParam))
        model.ApplyMaterialSettings(settings);
    bloodScale = m_document.GetFloat(kKeyBloodScale);
    deathBloodScale = m_document.GetFloat(kKeyDeathBloodScale);
    levelBloodFactor = 1.0f;
    alwaysPartsBreak = m_document.GetInt(kKeyAlwaysPartsBreak, 0) != 0 ? 1 : 0;

    if (Cling().world) {
        const pal::physics::Vector4 g = Cling().world->GetGravity();
        Cling().gravity = {g.x * 2.0f, g.y * 2.0f, g.z * 2.0f, 1.0f};
    }
    Cling().qualityType = pal::physics::kQualityCharacter;
    if (pal::physics::RigidBody* body = Cling().GetBody()) {
        body->SetQualityType(pal::physics::kQualityCharacter);
        if (body->GetWorld()) body->GetWorld()->UpdateCollisionFilterOnObject(body);
    }

    SetLevel(kReferenceLevel);

    if (IsOnlineMode()) {
        sendsTargetEvents = true;
        lightSyncMode = m_document.GetInt(kKeyLightSyncMode, 0) != 0 ? 1 : 0;
        SetUpNetworkSync();
    }
}

GiantAnt::~GiantAnt() {
    // Objects go between frames, but a scene torn down mid-step must not
    // leave a queued ant behind.
    ForgetAiJob();
    capture.Release(0);
    capture.StopProbing();
}

bool GiantAnt::ReadAntParameters(const tpk::TpoDocument& document) {
    return RequireKeys(document,
                       {kKeyDamageEffectSe, kKeyDamageSe, kKeyDeadSe, kKeyWalkVoice, kKeyBloodSe, kKeyCaptureSe,
                        kKeyBloodScale, kKeyDeathBloodScale, kKeyRandomReactionTable, kKeyAiSetting, kKeyMoveSpeedUp,
                        kKeyDeathReaction},
                       u"GiantAnt::GiantAnt");
}

void GiantAnt::RegisterEvents() {
    BindEvents<GiantAnt>(this, {{u"発射", &GiantAnt::OnFireEvent},
                                {u"捕食判定開始", &GiantAnt::OnCaptureCheckBegin},
                                {u"捕食判定終了", &GiantAnt::OnCaptureCheckEnd},
                                {u"捕食ダメージ", &GiantAnt::OnCaptureDamage},
                                {u"捕食開放", &GiantAnt::OnCaptureRelease},
                                {u"捕食拘束", &GiantAnt::OnCaptureRestraint}});
}

void GiantAnt::LookupAntAnimations() {
    xgl::anm::CASController& controller = Model().Controller();
    const int32_t layer = GetMainLayer();
    if (!controller.IsInitialized() || layer < 0) return;
    for (int32_t i = 0; i < kAntClipCount; ++i) antClipIndex[i] = controller.GetAnimationIndex(layer, kAntClipNames[i], false);
}

void GiantAnt::SetLevel(float x) {
    const float divisor = SafeLevel(x, "GiantAnt::SetLevel");
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float p = data.GetPlayerCountFactor();
    const float s = m_document.GetFloat(kKeyDamageScale, 1.0f);

    levelBloodFactor = (kReferenceLevel / divisor - 1.0f) * 0.9f + 1.0f;
    maxDurability = x / kReferenceLevel * m_document.GetFloat(kKeyDurability, kDefaultDurability) * factors.durability * p;
    durability = maxDurability;

    bulletType = m_document.GetInt(kKeyBulletType, 0);
    float damageBase;
    bulletRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    bulletRecord.m_gravity_factor = 1.0f;
    if (bulletType == 0) {
        volleyCount = std::min(static_cast<int32_t>(x / 5.0f + 1.0f), kMaxVolley);
        bulletRecord.m_speed = x / 400.0f + 0.4f;
        bulletRecord.m_alive_time = 180;
        damageBase = std::max(x * 0.5f, 1.0f);
        bulletRecord.m_size = 0.1f;
        bulletRecord.m_color = {3.0f, 1.5f, 0.0f, 1.5f};
        bulletRecord.m_custom_parameter = nullptr;
        bulletRecord.m_ignore_friend = false;
    } else {
        volleyCount = 0;
        bulletRecord.m_speed = 1.0f;
        bulletRecord.m_alive_time = 240;
        damageBase = x * 0.5f * 0.03f;
        bulletRecord.m_ignore_friend = true;
        bulletRecord.m_size = 0.4f;
        bulletRecord.m_hit_impulse_adjust = 0.95f;
        bulletRecord.m_color = {3.0f, 1.5f, 0.0f, 1.05f};
        bulletRecord.m_custom_parameter = m_document.FindValue(kKeyBulletParam);
    }
    bulletRecord.m_damage = damageBase * s * factors.attack * p;

    captureDamage = x * 0.5f * s * factors.capture * p;
    holdingDamage = x * 0.05f * s * factors.capture * p;
    capture.captureDamage = captureDamage;
    capture.holdDamage = holdingDamage;

    captureAnimations.clear();
    const tpk::TpoValue* curve = m_document.FindValue(kKeyCaptureAnimationParam);
    if (curve) {
        const float b = AntTpoFloat(curve, 0, 0.7f);
        const float r = AntTpoFloat(curve, 1, 0.0f);
        const tpk::TpoValue* range = curve->GetElement(2);
        const float low = AntTpoFloat(range, 0, 0.0f);
        const float high = AntTpoFloat(range, 1, 0.0f);
        captureAnimationSpeed = std::clamp(b + r * b * (x / kReferenceLevel - 1.0f), low, std::max(low, high));
        if (const tpk::TpoValue* names = curve->GetElement(3)) {
            for (int32_t i = 0; i < names->GetArrayCount(); ++i)
                if (const char16_t* name = names->GetElement(i)->GetString()) captureAnimations.emplace_back(name);
        }
    } else {
        captureAnimationSpeed = std::clamp(0.7f + 0.07f * (x / kReferenceLevel - 1.0f), 0.7f, 1.5f);
    }
}

// ---- Update ----

void GiantAnt::Update(const xgs::game::UpdateContext& context) {
    InsectBase::Update(context);
    if (reactions.GetLayer() >= 0) {
        reactions.SetGroup(encountered ? 1 : 0);
        reactions.Update(1.0f);
    }
    --damageVoiceCooldown;
    if (locomotionFlags & kFree) {
        const bool holding = IsHolding();
        const uint8_t* commands = input.commands;
        if (commands[0]) antAgent.ChangeAction(holding ? &GiantAnt::ActionCaptureThrow : &GiantAnt::ActionAttack);
        if (commands[1]) antAgent.ChangeAction(holding ? &GiantAnt::ActionCaptureBite : &GiantAnt::ActionCapture);
    }
    if (bulletType == 1 && volleyCount > 0) {
        // Shots are numbered by the counter before it drops (90 down to 1).
        FireStream();
        --volleyCount;
    }
    Matrix check = GetWorld();
    if (captureCheck.locator) captureCheck.GetWorldMatrix(check);
    Matrix hold = check;
    if (holdPoint.locator) holdPoint.GetWorldMatrix(hold);
    Vector origin = GetPosition();
    if (const pal::physics::RigidBody* body = Cling().GetBody()) origin = xgs::havok::FromPhysics(body->GetPosition());
    origin.w = 1.0f;
    capture.Update(check.GetRow(3), hold, &origin, &context.elapsed);
    QueueAiJob(context);
}

// ---- Behaviour actions ----

void GiantAnt::PlayNamed(const char16_t* name, float speed) {
    xgl::anm::CASController& controller = Model().Controller();
    const int32_t layer = GetMainLayer();
    if (!controller.IsInitialized() || layer < 0) return;
    // A missing name is traced by the controller and leaves the layer as it was.
    controller.Play(layer, name, 0);
    if (xgl::anm::CASController::Layer* l = controller.GetLayer(layer)) l->speed = speed;
}

void GiantAnt::PlayDamageVoice() {
    if (damageVoiceCooldown > 0) return;
    damageVoiceCooldown = kDamageVoiceCooldown;
    PlayAt(damageVoice, tpk::mt::Vec3Add(GetPosition(), GetWorld().GetRow(2)));
}

void GiantAnt::ActionAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = kTurns;
        PlayMain(antClipIndex[kAttack], 1.0f);
    } else if (phase == 1 && AtClipEnd()) {
        ReturnToStand();
    }
}

void GiantAnt::ActionCapture(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = kTurns;
        if (!captureAnimations.empty()) {
            const int32_t pick =
                tpk::mt::RandomIntOf(NextObjectRandom(), 0, static_cast<int32_t>(captureAnimations.size()));
            PlayNamed(captureAnimations[static_cast<size_t>(pick)].c_str(), captureAnimationSpeed);
        } else {
            PlayMain(antClipIndex[kCapture], captureAnimationSpeed);
        }
        Cling().qualityType = pal::physics::kQualityCharacter;
        rateReduction = 0;
    } else if (phase == 1) {
        if (AtClipEnd()) ReturnToStand();
    } else if (phase == 2) {
        rateReduction = 1;
        Cling().qualityType = pal::physics::kQualityDebris;
        if (pal::physics::RigidBody* body = Cling().GetBody()) {
            body->SetQualityType(pal::physics::kQualityDebris);
            if (body->GetWorld()) body->GetWorld()->UpdateCollisionFilterOnObject(body);
        }
        capture.StopProbing();
    }
}

void GiantAnt::ActionCaptureBite(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        static const char16_t* const kNames[] = {u"capture_bite", u"capture_impact", u"capture_swing"};
        PlayNamed(kNames[AntChoice3(NextObjectRandom())], 1.0f);
    } else if (phase == 1 && AtClipEnd()) {
        ReturnToStand();
    }
}

void GiantAnt::ActionCaptureThrow(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayNamed(AntNegative(NextObjectRandom()) ? u"capture_throw_over" : u"capture_throw", 1.0f);
    } else if (phase == 1 && AtClipEnd()) {
        ReturnToStand();
    }
}

void GiantAnt::ActionFlinch(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayDamageVoice();
        PlayMain(antClipIndex[kDamage1 + AntChoice3(NextObjectRandom())], 1.0f);
    } else if (phase == 1 && AtClipEnd()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantAnt::ActionBlowAway(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayMain(antClipIndex[kBlowF + AntChoice4(NextObjectRandom())], 1.0f);
        PlayDamageVoice();
    } else if (phase == 1 && IsOnGround() && stateRecord.time > kBlowAwayLandAfter) {
        ChangeAction(&InsectBase::ActionLand);
    }
}

void GiantAnt::ActionDeath(int32_t phase, void*, void*) {
    if (!StartOrRunDeath(phase, deadSe, bloodSe)) return;

    const tpk::TpoValue* reaction = m_document.FindValue(kKeyDeathReaction);
    float roll = AntTpoFloat(reaction, 0, 0.0f);
    const float pitchRange = AntTpoFloat(reaction, 1, 0.0f);
    const float sideways = AntTpoFloat(reaction, 2, 0.0f);
    const Vector xAxis = GetWorld().GetRow(0);
    const Vector zAxis = GetWorld().GetRow(2);
    Vector velocity = tpk::mt::Vec3Scale(xAxis, -sideways * kAntPerStep);
    if (AntNegative(NextObjectRandom())) {
        velocity = tpk::mt::Vec3Scale(velocity, -1.0f);
        roll = -roll;
    }
    const float pitch = tpk::mt::RandomUnitOf(NextObjectRandom()) * 2.0f * pitchRange - pitchRange;
    Quaternion rotation;
    Quaternion::Multiply(rotation, tpk::mt::QuatAxisAngle(xAxis, pitch), tpk::mt::QuatAxisAngle(zAxis, roll));

    if (!ragdollStarted) {
        if (const pal::physics::RigidBody* body = Cling().GetBody())
            velocity = tpk::mt::Vec3Add(velocity, xgs::havok::FromPhysics(body->GetLinearVelocity()));
    }
    BeginRagdoll(kAntDeathNodes, 4);
    ragdollStarted = 1;
    Ragdoll().ApplyRotation(rotation);
    Ragdoll().AddLinearVelocity(velocity);
    PlayMain(antClipIndex[kDead], 1.0f);
    SprayDeathBlood();
    capture.Release(0);
}

void GiantAnt::ActionEncount(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        const int32_t pick = AntChoice4(NextObjectRandom());
        const float speed = 0.5f + tpk::mt::RandomUnitOf(NextObjectRandom());
        PlayMain(antClipIndex[kEncountAngry + pick], speed);
    } else if (phase == 1 && AtClipEnd()) {
        ReturnToStand();
    }
}

void GiantAnt::ActionWalk(int32_t phase, void* a, void* b) {
    if (phase == 1) {
        const xgl::anm::CASController& controller = Model().Controller();
        const xgl::anm::CASController::Layer* layer =
            controller.IsInitialized() && GetMainLayer() >= 0 ? controller.GetLayer(GetMainLayer()) : nullptr;
        walkVoiceCountdown -= layer ? layer->speed : 0.0f;
        if (walkVoiceCountdown < 0.0f) {
            walkVoiceCountdown = 200.0f + static_cast<float>(tpk::mt::RandomIntOf(NextObjectRandom(), 0, 40));
            PlayAt(walkVoice, GetPosition());
        }
    }
    InsectBase::ActionWalk(phase, a, b);
}

// ---- Reactions ----

void GiantAnt::OnEncount() {
    if (elapsedTime > kEncountAge && (IsRunning(&InsectBase::ActionStand) || IsRunning(&InsectBase::ActionWalk)))
        antAgent.ChangeAction(&GiantAnt::ActionEncount);
}

void GiantAnt::OnStagger(const DamageInfo& damage) {
    DamageInfo& hit = const_cast<DamageInfo&>(damage);
    if ((damage.radius <= kAntEpsilon && IsOnGround()) || type != 0) {
        antAgent.ChangeAction(&GiantAnt::ActionFlinch, &hit);
        MarkStagger(damage, kStaggerFlinch, {});
        return;
    }
    antAgent.ChangeAction(&GiantAnt::ActionBlowAway, &hit);
    const float f = damage.radius;
    if (f <= kAntEpsilon) {
        MarkStagger(damage, kStaggerBlowAway, {});
        return;
    }
    RagdollController::Bounds box = Ragdoll().GetBounds();
    // A ragdoll without a body in its modes (type 0 draws hits through its
    // hit volume) has an empty box, whose centre would make the launch NaN:
    // the hit volume's box, else the ant's position, stands in.
    auto finite = [](const RagdollController::Bounds& b) {
        return std::isfinite(b.centre.x + b.centre.y + b.centre.z + b.halfExtents.y);
    };
    if (!finite(box)) box = Ragdoll().GetVolumeBounds();
    if (!finite(box)) box = {GetPosition(), {0.0f, 0.0f, 0.0f, 0.0f}};
    Vector d{box.centre.x - damage.position.x, (box.centre.y + box.halfExtents.y - damage.position.y) * 1.5f,
             box.centre.z - damage.position.z, 0.0f};
    if (tpk::mt::Vec3LengthSq(d) > 0.0f) tpk::mt::Vec3SetLength(d, std::max(f / 15.0f, 0.0f));
    Cling().clinging = 0;
    Cling().releaseSteps = 2;
    Cling().fallVelocity = {d.x * 0.5f * 60.0f, d.y * 1.5f * 0.5f * 60.0f, d.z * 0.5f * 60.0f, 1.0f};
    MarkStagger(damage, kStaggerBlowAway, Cling().fallVelocity);
}

void GiantAnt::OnKilled(const DamageInfo& damage) {
    antAgent.ChangeAction(&GiantAnt::ActionDeath, const_cast<DamageInfo*>(&damage));
}

void GiantAnt::OnHitEffect(const DamageInfo& damage) {
    const RefPair* part = PickHitPart(damage);
    if (!part || !SprayHitBlood(part->position, part->normal, damage.amount)) return;
    // The peers spray the same blood from the batched hits.
    if (IsOnlineMode() && !(damage.flags & DamageFlags::Forced))
        antNet.hits.AddHit(damage, static_cast<int32_t>(part - &damage.parts[0]), GetWorld(), maxDurability,
                           insectnet::kHitMerge, 0);
}

void GiantAnt::OnDamageReaction(DamageInfo& damage) {
    InsectBase::OnDamageReaction(damage);
    if (!IsDead()) return;
    const bool blast = damage.radius > kAntEpsilon;
    ActivateHitPartBodies(damage, [&]() -> uint8_t {
        uint8_t flag = alwaysPartsBreak ? 1 : 0;
        if (blast && AntChoice3(NextObjectRandom()) == 0) flag = 1;
        return flag;
    });
    if (ragdollStarted) PushRagdoll(damage);
}

// ---- Blood ----

bool GiantAnt::SprayHitBlood(const Vector& point, const Vector& normal, float amount) {
    return SprayHitBloodOf(point, normal, amount * levelBloodFactor * bloodScale * 0.1f, kBloodColour, 1.0f, hitSe) >
           0.0f;
}

void GiantAnt::SprayDeathBlood() {
    tpm::ModelGpuData& nodes = Model().Nodes();
    const int32_t count = static_cast<int32_t>(nodes.nodes.size());
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    const Vector position = GetPosition();
    for (int32_t i = 0; i < 3 && count > 0; ++i) {
        const int32_t pick = tpk::mt::RandomIntOf(NextObjectRandom(), 0, count);
        const Vector at = nodes.nodes[static_cast<size_t>(pick)].world.GetRow(3);
        Vector direction = tpk::mt::Vec3Sub(at, position);
        tpk::mt::Vec3Normalize(direction);
        if (effects) effects->SpawnBloodSpray(at, direction, kBloodColour, deathBloodScale * 5.0f);
    }
}
