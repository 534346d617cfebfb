// Alien4LegTank: construction, the per-step order, parts and groups, the
// barrier, the core and hatch with the generator, damage, death, messages.
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"

#include <cmath>
#include <cstring>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/DamageHits.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

Vector Transform(const Vector& v, const Matrix& m) { return Vector::Transform(v, m); }

}  // namespace

// ---- Construction ----

Alien4LegTank::MovingCollision::~MovingCollision() {
    // The phantom leaves its world before the reference goes. This destructor is why the type
    // cannot be copied: a copy's end would pull the phantom out from under the other.
    if (phantom) {
        if (pal::physics::World* world = phantom->GetWorld()) world->RemovePhantom(phantom.Get());
        phantom.Release();
    }
}

// The order matters: the model comes first because the ragdoll and the locators are looked up in
// it, the ragdoll before the barriers and the core because both are found by body name, and the
// parts before SetLevel because it hands the level on to them.
Alien4LegTank::Alien4LegTank(InitParam& param) : GameObjectBase(param), materialAnimation(nullptr) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    const Matrix& world = GetWorld();
    // The heading is read from the matrix's third row: a row of (0, 0, 1) gives yaw 0, and (1, 0,
    // 0) gives atan2(1, 0), about 1.57.
    yaw = std::atan2(world.m[2][0], world.m[2][2]);
    const tpk::TpoDocument document = GetParameterDocument();

    model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    materialAnimation.SetInstance(model.GetMaterialTarget());
    SetupAnimation(document);
    // The root node takes the object's place now, so that locators read further down, such as
    // those of the parts, give world positions and not ones around the origin.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = world;
        model.Nodes().UpdateWorldMatrices(0);
    }
    model.UpdateTransform();
    SetupMovingCollisions(document.FindValue(kKeyMovingCollisions));

    hatchAgent.Bind(this, &hatchRecord);
    hatchAgent.ChangeState(&Alien4LegTank::Hatch_Closed);
    generator.owner = this;
    // The generator starts held back; Hatch_Open sets `release` once the opening clip has ended.
    generator.hold = true;
    generator.release = false;
    generator.radiusMin = generator.radiusMax = 0.0f;
    if (!model.GetMabEntry(&spawnLocator, kSpawnLocator))
        tpk::DebugPrint(u"Alien4LegTank::Alien4LegTank( locator not found : %ls)\n", kSpawnLocator);

    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this))
        ragdoll.SetCollisionFilterInfo(kRagdollLayer);

    CreateParts(document.FindValue(kKeyParts));

    if (const tpk::TpoValue* setting = document.FindValue(kKeyBarriers)) {
        for (int32_t i = 0; i < setting->GetArrayCount(); ++i) {
            const tpk::TpoValue* element = setting->GetElement(i);
            const char16_t* name = element && element->GetElement(0) ? element->GetElement(0)->GetString() : nullptr;
            const int32_t body = name ? ragdoll.FindBodyIndexByRigidBodyName(name) : -1;
            if (body < 0) {
                // A barrier that names no body could swallow nothing: left out.
                tpk::DebugPrint(u"Alien4LegTank::Alien4LegTank( barrier body not found : %ls)\n",
                                name ? name : u"(null)");
                continue;
            }
            Barrier& barrier = barriers.emplace_back();
            barrier.body = body;
            barrier.trackOffset = element->GetElement(1) ? element->GetElement(1)->GetInt() : 0;
            // The body keeps a pointer to this barrier's `team`, so the element must not move in
            // memory. That is why the barriers sit in a std::list: adding another leaves the
            // earlier ones in place, where a vector could reallocate and leave the pointers
            // dangling.
            if (pal::physics::RigidBody* rigid = ragdoll.GetBody(static_cast<size_t>(body)).rigidBody.Get())
                rigid->SetProperty(xgs::havok::kPropertyTeam, xgs::havok::PointerProperty(&barrier.team));
        }
    }

    ModelLocatorSet locators(model);
    nodeTargets.Build(this, locators, 0);
    fireCountdown = 0;
    if (!model.GetMabEntry(&damageLocator, kDamageLocator))
        tpk::DebugPrint(u"Alien4LegTank::Alien4LegTank( locator not found : %ls)\n", kDamageLocator);
    // When no body has this name, coreBody stays negative and IsDamageable refuses every hit.
    if (const char16_t* core = document.GetString(kKeyCore)) coreBody = ragdoll.FindBodyIndexByRigidBodyName(core);
    if (coreBody < 0) tpk::DebugPrint(u"Alien4LegTank::Alien4LegTank( core body not found )\n");

    walkAgent.Bind(this, &walkRecord);
    walkAgent.ChangeState(&Alien4LegTank::State_Control);

    if (model.IsCreated()) {
        ModelNodeEffect::Settings smoke;
        smoke.m_scale = 3.8f;
        smoke.m_speed_scale = 2.0f;
        smoke.m_keep_when_dead = false;
        damageSmoke.Setup(this, &model, smoke);
    }
    // Fills durability and the stomp record, and reaches the parts made above.
    SetLevel(kReferenceLevel);
    aiAgent.Bind(this, &aiRecord);
    if (IsOnlineMode()) InitSync();
}

// Each element of the setting is read as group, locator name, parameter path. A missing group
// counts as 0, and a missing setting leaves the tank without parts.
void Alien4LegTank::CreateParts(const tpk::TpoValue* setting) {
    if (!setting) return;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    for (int32_t i = 0; i < setting->GetArrayCount(); ++i) {
        const tpk::TpoValue* element = setting->GetElement(i);
        PartEntry& entry = parts.emplace_back();
        entry.group = element && element->GetElement(0) ? element->GetElement(0)->GetInt() : 0;
        const char16_t* locatorName = element && element->GetElement(1) ? element->GetElement(1)->GetString() : nullptr;
        const char16_t* path = element && element->GetElement(2) ? element->GetElement(2)->GetString() : nullptr;
        Matrix at = GetWorld();
        // Without a locator the part is made at the body's own place, and FollowParts does not
        // move it afterwards.
        if (locatorName && model.GetMabEntry(&entry.locator, locatorName)) entry.locator.GetWorldMatrix(at);
        xgs::game::SceneObject* made = nullptr;
        if (scene && path) {
            GameObjectBase::InitParam param;
            made = scene->CreateSceneObjectFromParameters(&at, path, param);
        }
        // The cast gives null both when nothing was made and when the object is of another type;
        // in the second case the object is already in the scene and has to be removed.
        auto* part = dynamic_cast<Alien4LegTank_PartsBase*>(made);
        if (!part) {
            // The entry keeps its place (the peers count parts by index) but holds nothing.
            tpk::DebugPrint(u"Alien4LegTank::CreateParts( not a part : %ls)\n", path ? path : u"(null)");
            if (made) made->Remove();
            continue;
        }
        AddRider(part);
        // A plain pointer back to the tank, which the destructor clears; the tank in turn holds
        // the part weakly, so neither keeps the other alive.
        part->owner = this;
        entry.part = tpk::ut::WeakPtr<xgs::game::SceneObject>(part->LockSelf());
    }
}

// The leg phantoms are dropped by hand because LegIk has no destructor of its own that takes them
// out of the world; MovingCollision does this itself.
Alien4LegTank::~Alien4LegTank() {
    for (LegIk& leg : legs) walkers::DropFootPhantom(leg.phantom);
    // The parts outlive the body only as wrecks in the removal; they must
    // not reach back into it.
    for (int32_t i = 0; i < GetPartCount(); ++i)
        if (Alien4LegTank_PartsBase* part = PartAt(i)) part->owner = nullptr;
}

// ---- Level, parts, death ----

void Alien4LegTank::SetLevel(float level) {
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float players = data.GetPlayerCountFactor();
    // At level 20 with an enemy factor of 1.5 and a player factor of 2, the result is 2 * 1.5 * 2
    // = 6 times the base durability. The line after refills durability to that, so calling this on
    // a damaged tank also heals it.
    maxDurability = level / kReferenceLevel * baseDurability * factors.durability * players;
    durability = maxDurability;
    // The reset must come before the fields are filled, or it would wipe them.
    stomp.Reset();
    stomp.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    stomp.flags = kStompFlags;
    stomp.radius = kStompRadius;
    // 50 at the reference level and 100 at level 20, before the attack and player factors.
    stomp.amount = level * 50.0f / kReferenceLevel * factors.attack * players;
    for (int32_t i = 0; i < GetPartCount(); ++i)
        if (Alien4LegTank_PartsBase* part = PartAt(i)) part->SetLevel(level);
}

Alien4LegTank_PartsBase* Alien4LegTank::PartAt(int32_t index) const {
    if (index < 0 || index >= GetPartCount()) return nullptr;
    // The handle's object lives as long as its block says so: a part that
    // is gone reads as null.
    const xgs::game::SceneObjectHandle locked = parts[static_cast<size_t>(index)].part.Lock();
    // The lock ends on return, so callers use the pointer at once and do not store it. GetPart
    // hands out the locked handle instead.
    return dynamic_cast<Alien4LegTank_PartsBase*>(locked.Get());
}

xgs::game::SceneObjectHandle Alien4LegTank::GetPart(int32_t index) const {
    if (index < 0 || index >= GetPartCount()) return {};
    return parts[static_cast<size_t>(index)].part.Lock();
}

void Alien4LegTank::SetPartGroupActive(int32_t group, bool on) {
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        if (parts[static_cast<size_t>(i)].group != group) continue;
        if (Alien4LegTank_PartsBase* part = PartAt(i)) part->SetActive(on);
    }
}

void Alien4LegTank::Die() {
    // `dead` is set by State_Dead on entry, not here, so a tank already killed by damage is not
    // put through the death again.
    if (dead) return;
    Kill();
    walkAgent.ChangeState(&Alien4LegTank::State_Dead);
}

void Alien4LegTank::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    dead = 1;
    ++deaths;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) {
        const Vector up = GetWorld().GetRow(1);
        effects->SpawnLargeExplosion(AimPoint(), {-up.x, -up.y, -up.z, 0.0f}, 1.0f, 2.0f);
    }
    PlayMainAnimation(animDown, clipSpeed);
    PlayTrack(kTrackDead, 2);
    // Only these three groups are switched off; a part given another group number in the setting
    // keeps its state.
    for (int32_t group : {0, 1, 2}) SetPartGroupActive(group, false);
}

// ---- Passes ----

void Alien4LegTank::SafeUpdate() {
    model.UpdateTransform();
    damageSmoke.SetMatrices();
}

// The order carries the pose through the step: the root node takes the object's place, the leg
// rays write the foot offsets, the clip commands bend the legs, and only then does the ragdoll
// take the pose. Node targets, moving collisions and parts come after that, so they follow the
// finished pose and not the last step's.
void Alien4LegTank::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    ragdoll.Update();
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    UpdateLegIk();
    // The main clip's list bends the legs to the feet just written.
    if (mainLayer >= 0 && model.Controller().IsInitialized()) model.Controller().RunClipCommands(mainLayer);
    ragdoll.ApplyAnimationPose();
    nodeTargets.Update();
    UpdateMovingCollisions();
    // Stepped before the generator, so that a release set by Hatch_Open reaches the generator in
    // the same step.
    StateMachine::Step(hatchRecord, context);
    // With durability gone the generator is no longer updated. Without a spawn locator the tank's
    // own matrix serves as the spawn point.
    if (durability > 0.0f) {
        Matrix spawn = GetWorld();
        if (spawnLocator.IsValid()) spawnLocator.GetWorldMatrix(spawn);
        generator.Update(spawn);
    }
    if (trackBase >= 0) materialAnimation.Update(static_cast<uint32_t>(context.stepsLeft), 1.0f);
    SpawnDamageFire();
    FollowParts();
    // Each barrier body's team property points at this copy, so it is refreshed every step for a
    // change of the tank's team to show there.
    for (Barrier& barrier : barriers) barrier.team = team;
    if (model.IsCreated()) damageSmoke.Update();
}


void Alien4LegTank::SpawnDamageFire() {
    if (fireCountdown <= 0) return;
    // A countdown from 64 bursts at 64, 60 and so on down to 4, which makes 16 bursts.
    if (fireCountdown % kFireEvery == 0) {
        Matrix box = GetWorld();
        float half = 0.0f;
        if (damageLocator.IsValid()) {
            damageLocator.GetWorldMatrix(box);
            // The locator's word holds the bits of a float, half the box's side, so they are
            // copied and not converted as a number. A value that is not finite becomes 0, which
            // puts the fire at the box's centre.
            std::memcpy(&half, &damageLocator.locator->word16, sizeof(half));
            if (!std::isfinite(half)) half = 0.0f;
        }
        // z first, then x, from the object's own random state.
        const float rz = (tpk::mt::RandomFloat(seed1) * 2.0f - 1.0f) * half;
        // A draw of 0.75 with a half side of 10 gives (1.5 - 1) * 10 = 5. The height is fixed at
        // -half, the low face of the box in its own axes.
        const float rx = (tpk::mt::RandomFloat(seed1) * 2.0f - 1.0f) * half;
        const Vector at = Transform({rx, -half, rz, 1.0f}, box);
        const Vector up = box.GetRow(1);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnFire(at, {-up.x, -up.y, -up.z, 0.0f}, kFireSize);
        ++fireBursts;
    }
    --fireCountdown;
}

void Alien4LegTank::FollowParts() {
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        Alien4LegTank_PartsBase* part = PartAt(i);
        if (!part) continue;
        const PartEntry& entry = parts[static_cast<size_t>(i)];
        if (entry.locator.IsValid()) {
            Matrix at;
            entry.locator.GetWorldMatrix(at);
            part->SetWorld(at);
        }
        // A part with `teamFixed` keeps its own setting; the others are told again every step, so
        // a change of the tank's team reaches them in its next Update.
        if (!part->teamFixed) part->SetTeam(1, team == 1);
    }
}

Vector Alien4LegTank::AimPoint() const { return GetReferencePoint(); }

// ---- Messages and damage ----

bool Alien4LegTank::OnMessage(uint32_t code, void* payload) {
    // Both codes count as handled even with a null payload, and then change nothing.
    if (code == kGeneratorSetting) {
        if (payload) generator.SetSetting(*static_cast<const SpawnSetting*>(payload));
        return true;
    }
    if (code == GameObjectMessage::MissionCommand) {
        if (!payload) return true;
        // Commands 0 to 5 are pairs: half the number, rounded down, is the group, and even means
        // on. Command 3 thus switches group 1 off. Unknown commands end here too and do not reach
        // the base class.
        switch (*static_cast<const int32_t*>(payload)) {
            case 0: SetPartGroupActive(0, true); break;
            case 1: SetPartGroupActive(0, false); break;
            case 2: SetPartGroupActive(1, true); break;
            case 3: SetPartGroupActive(1, false); break;
            case 4: SetPartGroupActive(2, true); break;
            case 5: SetPartGroupActive(2, false); break;
            case 6: Die(); break;
            default: break;
        }
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}

// More than a query: a hit on a barrier plays its track and sound and is counted, so asking twice
// about one hit would show it twice.
bool Alien4LegTank::IsDamageable(const DamageInfo& damage) {
    const pal::physics::WorldObject* struck = NearestHitBody(damage);
    const int32_t body = struck ? ragdoll.FindBodyIndex(struck) : -1;
    // Barriers are tried before the core, so a body named as both swallows hits even with the
    // hatch open. If two barriers name the same body, the first in the setting answers.
    for (const Barrier& barrier : barriers) {
        if (barrier.body != body || body < 0) continue;
        PlayTrack(barrier.trackOffset, 0);
        PlaySoundAt(kBarrierSound, damage.position);
        ++barrierHits;
        return false;
    }
    // A hit that maps to no ragdoll body has index -1; the check keeps it from matching a core
    // that was not found, which is -1 as well.
    return coreOpen != 0 && body >= 0 && body == coreBody;
}

void Alien4LegTank::OnDamageReaction(DamageInfo& damage) {
    // A tank out of durability skips the flash and the fire and goes to the death state, once only
    // thanks to `dead`.
    if (durability <= 0.0f) {
        if (!dead) walkAgent.ChangeState(&Alien4LegTank::State_Dead);
        return;
    }
    PlayTrack(kTrackDamage, 0);
    // While the countdown runs, further hits only replay the damage track. A rapid burst therefore
    // gives one event, one sound and one fire per 64 steps, a little over a second.
    if (fireCountdown != 0) return;
    // Forced damage still starts the fire and the sound here but sends no event.
    if (!(damage.flags & DamageFlags::Forced)) SendDamageEvent();
    ++damageEvents;
    fireCountdown = kFireSteps;
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer())
        sounds->PlaySurroundPresetSe(kDamageSound, AimPoint());
}

void Alien4LegTank::PlayTrack(int32_t offset, int32_t mode) {
    if (trackBase < 0) return;
    // Noted before the track is looked up, so it tells what was asked for even when the model has
    // no such track. With a base of 3, offset 2 plays track 5.
    lastTrackPlayed = offset;
    if (materialAnimation.GetTrack(trackBase + offset)) materialAnimation.Play(trackBase + offset, mode);
}

void Alien4LegTank::PlaySoundAt(const char16_t* name, const Vector& at) const {
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    // The checks run left to right: the preset is filled by GetSePreset, so its cue may be looked
    // at only after that call succeeded.
    if (sounds && sounds->GetSePreset(name, &preset) && preset.HasCue()) sounds->Play3D(preset, at);
}

// ---- Hatch ----

bool Alien4LegTank::GeneratorHasWork() const {
    // Either a batch in the current setting or one set to respawn is reason enough to open the
    // hatch.
    return generator.GetCurrentSetting().count > 0 || generator.GetRespawnSetting().count > 0;
}

void Alien4LegTank::Hatch_Closed(int32_t phase, void*, void*) {
    if (phase == 0) {
        coreOpen = 0;
        return;
    }
    // A remote copy does not open by itself, nor does a tank without a team.
    if (phase != 1 || IsRemoteCopy() || team == kNoTeam || !GeneratorHasWork()) return;
    xgl::anm::CASController& controller = model.Controller();
    // An unknown clip length becomes 0, so the hatch then waits until the start delay is down to
    // 0.
    float openFrames = controller.IsInitialized() ? controller.GetAnimationLength(hatchLayer, animOpen) : -1.0f;
    if (openFrames < 0.0f) openFrames = 0.0f;
    // With an opening clip of 60 frames, a start delay of 61 still waits and one of 60 opens, so
    // that the clip fits into what is left of the delay.
    if (static_cast<float>(generator.GetStartDelay()) <= openFrames) hatchAgent.ChangeState(&Alien4LegTank::Hatch_Opening);
}

void Alien4LegTank::Hatch_Opening(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = model.Controller();
    if (phase == 0) {
        // The core can be hurt from the first step of the opening, not only once the hatch stands
        // open.
        coreOpen = 1;
        if (controller.IsInitialized() && controller.PlayIndex(hatchLayer, animOpen, 0))
            controller.GetLayer(hatchLayer)->speed = clipSpeed;
        SendHatchEvent(1);
    } else if (phase == 1 && controller.IsFinished(hatchLayer)) {
        hatchAgent.ChangeState(&Alien4LegTank::Hatch_Open);
    }
}

void Alien4LegTank::Hatch_Open(int32_t phase, void*, void*) {
    if (phase == 0) {
        coreOpen = 1;
        // The generator may let its batch out now; the owner's tank leaves this state when
        // `waveFinished` reports it done, while a remote copy does not leave by itself.
        generator.release = true;
    } else if (phase == 1 && !IsRemoteCopy() && generator.waveFinished) {
        hatchAgent.ChangeState(&Alien4LegTank::Hatch_Closing);
    }
}

void Alien4LegTank::Hatch_Closing(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = model.Controller();
    if (phase == 0) {
        // The core stays open to hits through the delay and the closing clip, until Hatch_Closed
        // is entered.
        coreOpen = 1;
        SendHatchEvent(0);
        return;
    }
    // Until the delay has passed, the layer can still hold the finished opening clip; going on to
    // the check for the end below would then skip the closing.
    if (phase != 1 || hatchRecord.time <= kHatchCloseDelay) return;
    const xgl::anm::CASController::Layer* layer = controller.GetLayer(hatchLayer);
    // This runs every step, so the clip is started only if it is not already on the layer;
    // restarting it each time would keep it at its first frame and the hatch would not close.
    if (controller.IsInitialized() && (!layer || layer->animation != animClose) &&
        controller.PlayIndex(hatchLayer, animClose, 0))
        controller.GetLayer(hatchLayer)->speed = clipSpeed;
    if (controller.IsFinished(hatchLayer)) hatchAgent.ChangeState(&Alien4LegTank::Hatch_Closed);
}
