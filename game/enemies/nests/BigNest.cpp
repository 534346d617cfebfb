/*
 * Runs a nest that breaks down in stages: lost durability is turned into a target stage, and
 * ActionStages walks toward it one animation at a time until the last stage hands over to
 * ActionDestroy. Update feeds the openings, each with its own generator, then steps the action and
 * the animation and refreshes the pose. Animation events call the three collapse handlers, which
 * throw dust and shake the cameras. A remote copy takes its target stage from the byte that
 * Serialize packs and Deserialize unpacks, instead of from its own durability.
 */
#include "game/enemies/nests/BigNest.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/nests/NestEffects.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kNestQuarterPi = 0.78539816f;

void NestReportMissing(const char16_t* name) {
    tpk::DebugPrint(u"CASController::Play( not found. : %ls)\n", name ? name : u"");
}

}  // namespace

BigNest::BigNest(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    model.UpdateTransform();
    xgl::anm::CASController& controller = model.Controller();
    mainLayer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    if (controller.IsInitialized()) {
        using Callback = xgl::anm::CASController::Event::Callback<BigNest>;
        // The handlers are set before the first DispatchEvents below, so an event at the very
        // start of an animation already finds them.
        controller.SetEventCallback(kEventSmall, tpk::ut::MakeShared<Callback>(this, &BigNest::OnCollapseSmall));
        controller.SetEventCallback(kEventMedium, tpk::ut::MakeShared<Callback>(this, &BigNest::OnCollapseMedium));
        controller.SetEventCallback(kEventLarge, tpk::ut::MakeShared<Callback>(this, &BigNest::OnCollapseLarge));
    }
    hasCentre = model.GetMabEntry(&centre, kCentreLocator);

    if (const tpk::TpoValue* list = document.FindValue(kKeyDamageAnimation)) {
        for (int32_t i = 0; i < list->GetArrayCount(); ++i) {
            const tpk::TpoValue* entry = list->GetElement(i);
            const char16_t* name = entry ? entry->GetString() : nullptr;
            // A missing name still takes a slot, so the index in stageAnimations stays equal to
            // the stage number.
            stageAnimations.push_back(name ? name : u"");
        }
    }
    PlayStage(0);
    if (controller.IsInitialized() && mainLayer >= 0) {
        controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    model.UpdateTransform();

    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this))
        ragdoll.SetCollisionFilterInfo(kRagdollLayer);
    ModelLocatorSet locators(model);
    nodeTargets.Build(this, locators, 0);

    if (const tpk::TpoValue* gates = document.FindValue(kKeyGenerator)) {
        for (int32_t i = 0; i < gates->GetArrayCount(); ++i) {
            // Each opening is allocated on its own, so the generator pointers handed out by
            // GetChild stay valid when the vector grows.
            auto opening = std::make_unique<Opening>();
            opening->generator.owner = this;
            opening->generator.radiusMin = opening->generator.radiusMax = 0.0f;
            opening->generator.generatorIndex = i;
            const tpk::TpoValue* entry = gates->GetElement(i);
            const char16_t* name = entry ? entry->GetString() : nullptr;
            // An opening whose locator is missing stays in the list, so later generator indices do
            // not shift; it releases at the nest's world matrix.
            opening->hasSpawn = name && model.GetMabEntry(&opening->spawn, name);
            openings.push_back(std::move(opening));
        }
    }

    audio::SePresetList::LoadFromParameter(&seList.list, document.FindValue(kKeySeTable));
    agent.Bind(&stateRecord, this);
    for (auto action : {&BigNest::ActionStages, &BigNest::ActionDestroy})
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
            new StateMachineTable::ActionTable::Function<BigNest>(action, this)));
    agent.ChangeAction(&BigNest::ActionStages);
    ApplyLevel(nests::kReferenceLevel);
}

BigNest::~BigNest() {
    if (seList.handle) audio::ReleaseSoundPlaybackHandle(seList.handle);
}

void BigNest::ApplyLevel(float level) {
    effectScale = nests::EffectScaleForLevel(level);
    nests::ApplyLevelDurability(*this, level);
}

ObjectGenerator* BigNest::GetChild(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= openings.size()) return nullptr;
    return &openings[static_cast<size_t>(index)]->generator;
}

// Packs the state into one byte: the action in bit 0 and the stage in the bits above it, so stage
// 3 adds 6 to the action.
bool BigNest::Serialize(tpk::SerialStream& stream) const {
    const uint8_t action = agent.GetCurrentActionIndex() == kActionDestroy ? kActionDestroy : kActionStages;
    const int32_t sent = std::clamp(stage, 0, kFinalStage);
    return stream.WriteInt8(static_cast<int8_t>(action | (sent << 1)));
}

void BigNest::Deserialize(tpk::SerialStream& stream) {
    const int32_t value = static_cast<int32_t>(stream.ReadInt());
    if (stream.IsFailed()) return;
    remoteStage = (value >> 1) & 7;
    const uint8_t running = agent.GetCurrentActionIndex();
    // The collapse is started only when it is not running yet, so a repeated state does not
    // restart it. The stage is only stored above: ActionStages reads it when its animation ends.
    if ((value & 1) == kActionDestroy && running != kActionDestroy) agent.ChangeAction(kActionDestroy);
}

// ---- Passes ----

void BigNest::SafeUpdate() { model.UpdateTransform(); }

void BigNest::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    if (durability > 0.0f && active) {
        for (const std::unique_ptr<Opening>& opening : openings) {
            // Reset for each opening, so one without a locator does not take over the matrix of
            // the opening before it.
            Matrix spawn = GetWorld();
            if (opening->hasSpawn) opening->spawn.GetWorldMatrix(spawn);
            opening->generator.Update(spawn);
        }
    }
    StateMachine::Step(stateRecord, context);
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) controller.Update(1.0f);
    seList.MoveTo(CentrePosition());
    nests::RefreshPose(model, ragdoll, nodeTargets, mainLayer, GetWorld());
}

bool BigNest::OnAiActivate() {
    ApplyLevel(aiLevel);
    return true;
}

// The AI pass runs the game object's AI step, not the whole update again.
void BigNest::OnAiUpdate(const xgs::game::UpdateContext& context) { GameObjectBase::OnAiUpdate(context); }

bool BigNest::OnMessage(uint32_t code, void* payload) {
    if (code == kGeneratorSetting) {
        if (payload) {
            const auto* setting = static_cast<const SpawnSetting*>(payload);
            // The index comes from mission code or a peer: one the nest lacks is ignored.
            if (ObjectGenerator* generator = GetChild(setting->generator)) {
                generator->SetSetting(*setting);
            } else {
                tpk::DebugPrint("BigNest::OnMessage( no generator : %d)\n", setting->generator);
            }
        }
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}

// ---- Actions ----

void BigNest::PlayStage(int32_t k) {
    const char16_t* name =
        k >= 0 && static_cast<size_t>(k) < stageAnimations.size() ? stageAnimations[k].c_str() : nullptr;
    xgl::anm::CASController& controller = model.Controller();
    const int32_t index = name && *name && controller.IsInitialized() && mainLayer >= 0
                              ? controller.GetAnimationIndex(mainLayer, name, false)
                              : -1;
    // No name, no layer and an unknown animation all end here; the layer keeps what it was
    // playing.
    if (index < 0) {
        NestReportMissing(name);
        return;
    }
    controller.PlayIndex(mainLayer, index, 0);
}

void BigNest::ActionStages(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (const audio::SePreset* running = seList.Entry(0)) {
            if (running->bank && running->cueId != audio::kNoCue) {
                const Vector at = GetPosition();
                audio::SoundPosition position = running->position;
                position.x = at.x;
                position.y = at.y;
                position.z = at.z;
                running->bank->Play3D(running->cueId, position, running->volume, running->pitch, &seList.handle);
            }
        }
        active = 1;
        PlayStage(0);
        return;
    }
    if (phase != 1) return;
    // A stage change waits for the running animation, so damage does not cut it short; from stage
    // 1 on the cameras shake on each step of that wait.
    if (!nests::AnimationEnded(model.Controller(), mainLayer)) {
        if (stage >= 1) EffectGenUtil::ShakeCameras(GetPosition(), 0.025f, 100.0f);
        return;
    }
    int32_t target;
    if (IsRemoteCopy()) {
        target = remoteStage;
    } else {
        // The fraction lost times 4, rounded down: with 600 of 1000 left, 0.4 gives 1.6 and stage
        // 1; with 200 left, 3.2 gives stage 3. A maximum of 0 skips the division and aims at the
        // final stage.
        target = maxDurability > 0.0f ? static_cast<int32_t>((1.0f - durability / maxDurability) * 4.0f) : kFinalStage;
    }
    // Only one stage is taken at a time, so a heavy hit that moves the target from 0 to 3 still
    // plays stages 1 and 2 first. Zero durability moves the nest on even when a remote target lags
    // behind.
    if (stage < target || durability <= 0.0f) {
        ++stage;
        if (stage >= kFinalStage) {
            stage = kFinalStage;
            agent.ChangeAction(&BigNest::ActionDestroy);
        } else {
            PlayStage(stage);
        }
    }
}

void BigNest::ActionDestroy(int32_t phase, void*, void*) {
    if (phase == 0) {
        xgl::anm::CASController& controller = model.Controller();
        if (!controller.IsInitialized() || mainLayer < 0 || !controller.Play(mainLayer, u"dead", 0))
            NestReportMissing(u"dead");
        nests::FadeOut(seList.handle);
    } else if (phase == 1) {
        // The clock must pass kRemoveAfter as well, so a short or missing "dead" animation does
        // not by itself remove the nest.
        if (nests::AnimationEnded(model.Controller(), mainLayer) && stateRecord.time > kRemoveAfter) Remove();
    }
}

// ---- Damage ----

void BigNest::OnDamageReaction(DamageInfo& damage) {
    damage.Result() = kDamageResult;
    if (durability <= 0.0f) {
        // The stages action takes the dead nest on to its collapse.
        if (!deathHandled) {
            deathHandled = 1;
            for (const std::unique_ptr<Opening>& opening : openings) opening->generator.EncountAll();
        }
        return;
    }
    for (const std::unique_ptr<Opening>& opening : openings) opening->generator.EncountAll();
    // A hit with no damage still reaches the generators but makes neither sound nor dirt.
    if (damage.amount > 0.0f) {
        Vector position, normal;
        nests::FirstHit(damage, &position, &normal);
        if (const audio::SePreset* hit = seList.Entry(1)) {
            ++hitSounds;
            nests::PlayAt(*hit, position);
        }
        if (nests::SpawnHitDirt(damage, effectScale, 125.0f, false)) ++dirtThrown;
    }
}

// ---- Collapse ----

Vector BigNest::CentrePosition() const {
    // Without a centre locator the nest's own position stands in, for the sound in Update and the
    // large collapse alike.
    if (!hasCentre) return GetPosition();
    Matrix at;
    centre.GetWorldMatrix(at);
    return at.GetRow(3);
}

void BigNest::SpawnDust(const Vector& point, const Vector& direction, float size) {
    // The shake is placed at the nest and not at the dust point; it grows with the size, so 10
    // gives 0.5 and 40 gives 2.
    nests::ShakeCameras(GetPosition(), 0.05f * size, 1.0f, 0);
    nests::SpawnDust(point, direction, size, false);
}

// Five tries at a point of the nest's bodies; each throws dust up from it.
void BigNest::CollapseNearBodies(float strength, float size) {
    nests::ShakeCameras(GetPosition(), strength, 100.0f, 1);
    const size_t bodies = ragdoll.GetBodyCount();
    // Without bodies there is nothing to draw an index for; the cameras have already been shaken
    // by then.
    if (bodies == 0) return;
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (int32_t i = 0; i < 5; ++i) {
        const RagdollController::Body& body =
            ragdoll.GetBody(static_cast<size_t>(tpk::mt::RandomInt(seed, 0, static_cast<int32_t>(bodies))));
        // An entry without a rigid body uses up its try, so fewer than five puffs may appear; the
        // same body can also be drawn twice.
        if (!body.rigidBody) continue;
        SpawnDust(xgs::havok::FromPhysics(body.rigidBody->GetPosition()), {0.0f, 1.0f, 0.0f, 0.0f}, size);
    }
}

void BigNest::OnCollapseSmall(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { CollapseNearBodies(0.1f, 10.0f); }

void BigNest::OnCollapseMedium(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    CollapseNearBodies(0.2f, 20.0f);
}

void BigNest::OnCollapseLarge(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    const Vector centrePoint = CentrePosition();
    const float height = GetPosition().y;
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (int32_t i = 0; i < 10; ++i) {
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kNestQuarterPi, seed);
        // The dust starts off centre on the side it leans to: d = (0.6, 0.8, 0) puts it 120 * 0.6
        // = 72 units out in x, at the nest's own height rather than that of the centre.
        SpawnDust({centrePoint.x + 120.0f * d.x, height, centrePoint.z + 120.0f * d.z, 1.0f}, d, 40.0f);
    }
    nests::ShakeCameras(GetPosition(), 3.0f, 100.0f, 1);
}
