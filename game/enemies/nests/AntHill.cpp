/*
 * Drives the hill through four actions, wakeup, move, damage and destroy: the end of the animation
 * on the main layer moves it on, and a hit forces a change from outside. Each Update first feeds
 * the generator, then steps the action, then advances the animation and refreshes the pose last.
 * The light's position passes through two copies: Update works out the world position, SafeUpdate
 * copies that to the draw position, and Render reads only the latter. Death is noticed in the
 * damage reaction, which starts the collapse once.
 */
#include "game/enemies/nests/AntHill.h"

#include <algorithm>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/enemies/nests/NestEffects.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// The direction turned by the rotation of the matrix (row vectors).
Vector HillTurn(const Vector& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

// Up to four floats of an array value over the default (0, 0, 0, 1).
Vector HillVector(const tpk::TpoValue* value) {
    float out[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (value) {
        // The cap at 4 keeps a longer array from writing past out; a short one keeps the remaining
        // defaults, so (5, 2) gives (5, 2, 0, 1).
        const int32_t count = std::min<int32_t>(value->GetArrayCount(), 4);
        for (int32_t i = 0; i < count; ++i)
            if (const tpk::TpoValue* element = value->GetElement(i)) out[i] = element->GetFloat();
    }
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace

// ---- Light ----

void AntHill::Light::Render(xgl::gs::Context&, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    // Answering to one phase only adds the light once per run through the phases, not once for
    // each of them.
    if (phase != xgs::umbra::kPhaseOpaque) return;
    xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(draw, radius, color, kLightSmooth);
}

void AntHill::Light::UpdateBounds() {
    draw = world;
    Matrix box = tpk::mt::kIdentityMatrix;
    box.m[0][0] = box.m[1][1] = box.m[2][2] = radius;
    box.SetRow(3, {draw.x, draw.y, draw.z, 1.0f});
    if (Library()) SetMatrix(box);
}

// ---- Construction ----

AntHill::AntHill(InitParam& param) : GameObjectBase(param), materialAnimation(nullptr) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    // The root node needs the hill's world matrix before the other world matrices are worked out
    // from it; a model without nodes skips both.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    model.UpdateTransform();
    xgl::anm::CASController& controller = model.Controller();
    // A model without a "main" layer plays nothing: every action sees its
    // animation ended.
    mainLayer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;

    ModelLocatorSet locators(model);
    nodeTargets.Build(this, locators, 0);
    generator.owner = this;
    generator.radiusMin = generator.radiusMax = 0.0f;
    // A missing locator is only reported: Update then releases at the hill's own world matrix.
    hasSpawnLocator = model.GetMabEntry(&spawnLocator, kSpawnLocator);
    if (!hasSpawnLocator) tpk::DebugPrint(u"AntHill::AntHill( no spawn point : %ls)\n", kSpawnLocator);

    audio::SePresetList::LoadFromParameter(&seList.list, document.FindValue(kKeySeTable));

    agent.Bind(&stateRecord, this);
    for (auto action : {&AntHill::ActionWakeup, &AntHill::ActionMove, &AntHill::ActionDamage, &AntHill::ActionDestroy})
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
            new StateMachineTable::ActionTable::Function<AntHill>(action, this)));
    agent.ChangeAction(&AntHill::ActionWakeup);

    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this))
        ragdoll.SetCollisionFilterInfo(kRagdollLayer);

    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        materialAnimation.SetInstance(&model.Draw());
        const int32_t first = materialAnimation.Load(tracks);
        if (materialAnimation.GetTrack(first)) {
            materialAnimation.Play(first, 2);
            hasMaterialAnimation = true;
        }
    }

    if (const tpk::TpoValue* lighting = document.FindValue(kKeyLighting)) {
        light = tpk::ut::SmartPtr<Light>(new Light);
        // The array holds the position relative to the hill, the colour and the radius, in that
        // order; a missing radius leaves 0.
        light->local = HillVector(lighting->GetElement(0));
        light->color = HillVector(lighting->GetElement(1));
        light->color.w = 1.0f;
        const tpk::TpoValue* radius = lighting->GetElement(2);
        light->radius = radius ? radius->GetFloat() : 0.0f;
        light->world = Vector::Transform(light->local, GetWorld());
        const xgs::game::System* scene = xgs::game::System::GetInstance();
        if (scene && light->Create(scene->GetCell(), GetWorld())) {
            light->SetBitmask((light->Bitmask() | xgs::umbra::Object::kOpaqueBit) &
                              ~xgs::umbra::Object::kTranslucentBit);
        }
        // Comes after Create, since the box is passed on only when the light has a Library.
        light->UpdateBounds();
    }
    // A starting level, so that durability and effect scale are set before OnAiActivate applies
    // aiLevel.
    ApplyLevel(nests::kReferenceLevel);
}

AntHill::~AntHill() {
    if (seList.handle) audio::ReleaseSoundPlaybackHandle(seList.handle);
    light.Reset();
}

void AntHill::ApplyLevel(float level) {
    effectScale = nests::EffectScaleForLevel(level);
    nests::ApplyLevelDurability(*this, level);
}

// ---- Passes ----

void AntHill::SafeUpdate() {
    if (light) light->UpdateBounds();
    model.UpdateTransform();
}

void AntHill::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // awake stays 0 until the first ActionMove, so nothing is released during the wakeup
    // animation, nor after durability has run out.
    if (durability > 0.0f && awake) {
        Matrix spawn = GetWorld();
        if (hasSpawnLocator) spawnLocator.GetWorldMatrix(spawn);
        generator.Update(spawn);
    }
    // Actions run before the animation advances, so AnimationEnded sees the state left by the
    // previous update, and a newly played animation still gets its first step in this one.
    StateMachine::Step(stateRecord, context);
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) controller.Update(1.0f);
    if (hasMaterialAnimation) materialAnimation.Update(context.stepsLeft, 1.0f);
    if (light) light->world = Vector::Transform(light->local, GetWorld());
    seList.MoveTo(GetPosition());
    nests::RefreshPose(model, ragdoll, nodeTargets, mainLayer, GetWorld());
}

bool AntHill::OnAiActivate() {
    ApplyLevel(aiLevel);
    return true;
}

// The AI pass runs the game object's AI step; running the whole game-object
// update here again would age the hill and fold its multipliers twice.
void AntHill::OnAiUpdate(const xgs::game::UpdateContext& context) { GameObjectBase::OnAiUpdate(context); }

bool AntHill::OnMessage(uint32_t code, void* payload) {
    if (code == kGeneratorSetting) {
        // A message without a payload still counts as handled and leaves the setting as it was.
        if (payload) generator.SetSetting(*static_cast<const SpawnSetting*>(payload));
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}

// ---- Actions ----

void AntHill::Play(const char16_t* name) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    controller.PlayIndex(mainLayer, controller.GetAnimationIndex(mainLayer, name, false), 0);
}

void AntHill::ActionWakeup(int32_t phase, void*, void*) {
    if (phase == 0) {
        Play(u"wakeup");
        xgl::anm::CASController& controller = model.Controller();
        if (controller.IsInitialized() && mainLayer >= 0) {
            // The first pose is computed at once, so the model does not have to wait for the next
            // update to take it.
            controller.ComputePose(mainLayer);
            controller.DispatchEvents();
        }
        model.UpdateTransform();
    } else if (phase == 1 && nests::AnimationEnded(model.Controller(), mainLayer)) {
        if (const audio::SePreset* running = seList.Entry(0)) {
            const Vector at = GetPosition();
            const float position[4] = {at.x, at.y, at.z, 1.0f};
            // PlayAt gets a copy, so the entry in the list stays as loaded; the handle is kept to
            // move, fade and release the sound later.
            audio::SePreset preset = *running;
            audio::SePreset::PlayAt(&preset, position, &seList.handle);
        }
        agent.ChangeAction(&AntHill::ActionMove);
    }
}

void AntHill::ActionMove(int32_t phase, void*, void*) {
    if (phase != 0) return;
    // Set here and not in the wakeup action, because a hit during wakeup goes through ActionDamage
    // straight to this action.
    awake = 1;
    Play(u"move");
}

void AntHill::ActionDamage(int32_t phase, void*, void*) {
    if (phase == 0) {
        Play(u"damage");
    } else if (phase == 1 && nests::AnimationEnded(model.Controller(), mainLayer)) {
        agent.ChangeAction(&AntHill::ActionMove);
    }
}

void AntHill::ActionDestroy(int32_t phase, void*, void*) {
    if (phase == 0) {
        Play(u"destroy");
        destroySteps = 0;
        nests::FadeOut(seList.handle);
        SpawnDust({0.0f, 1.0f, 0.0f, 0.0f}, 10.0f);
    } else if (phase == 1) {
        // The counter is tested before it is raised, so dust comes at steps 64, 96, 128 and so on,
        // until the animation ends and the hill is removed.
        if (destroySteps > 60 && destroySteps % 32 == 0) {
            const Vector direction =
                tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, xgs::GlobalRandomSeed());
            SpawnDust(direction, 5.0f);
        }
        ++destroySteps;
        if (nests::AnimationEnded(model.Controller(), mainLayer)) Remove();
    }
}

// The direction is given in the hill's own space and turned into the world; the shake grows with
// the size, 0.5 for the first burst of 10 and 0.25 for the later ones of 5.
void AntHill::SpawnDust(const Vector& direction, float size) {
    nests::ShakeCameras(GetPosition(), 0.05f * size, 1.0f, 0);
    nests::SpawnDust(GetPosition(), HillTurn(direction, GetWorld()), size, true);
}

// ---- Damage ----

void AntHill::OnDamageReaction(DamageInfo& damage) {
    if (durability <= 0.0f) {
        // Hits can go on landing during the collapse; the flag keeps them from restarting the
        // destroy action and its step counter.
        if (!deathHandled) {
            deathHandled = 1;
            generator.EncountAll();
            agent.ChangeAction(&AntHill::ActionDestroy);
        }
        return;
    }
    generator.EncountAll();
    agent.ChangeAction(&AntHill::ActionDamage);
    Vector position, normal;
    nests::FirstHit(damage, &position, &normal);
    if (const audio::SePreset* hit = seList.Entry(1)) nests::PlayAt(*hit, position);
    if (nests::SpawnHitDirt(damage, effectScale, 50.0f, true)) ++dirtThrown;
}
