/*
 * Drives a large walking enemy, set up from its parameter file, through input, animation, movement
 * and attacks. The constructor loads model, ragdoll, walking body, clips, attacks and sounds, and
 * carries on when one is missing. In a step, PreUpdate reads the pad or AI input, turns the
 * heading, advances the clips and dispatches animation events; Update then moves the body by the
 * clip's own motion, steps the body and reaction machines, and fires shots. The body states set
 * capabilities, which decides what input may start, and currentAttack, which the damage events and
 * the shots read.
 */
#include "game/enemies/walkers/Monster501.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/nests/NestEffects.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "platform/physics/Shape.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// The order is the index that PlayCue takes: 0 to 2 are the small, medium and large damage sounds,
// 3 the hit effect.
const char16_t* const Monster501::kDamageSounds[4] = {u"rodar被ダメ小", u"rodar被ダメ中", u"rodar被ダメ大",
                                                      u"rodarヒットエフェクト"};
// The order fixes the indices in reactionClips: head before body, directions t, l, b, r within
// each, then the same eight with "_s". Index 6 is body_damage_b and index 14 is body_damage_s_b.
const char16_t* const Monster501::kReactionClipNames[kReactionClipCount] = {
    u"head_damage_t",   u"head_damage_l",   u"head_damage_b",   u"head_damage_r",
    u"body_damage_t",   u"body_damage_l",   u"body_damage_b",   u"body_damage_r",
    u"head_damage_s_t", u"head_damage_s_l", u"head_damage_s_b", u"head_damage_s_r",
    u"body_damage_s_t", u"body_damage_s_l", u"body_damage_s_b", u"body_damage_s_r"};

namespace {

// The order must match the direction codes, because a code is added to a clip base: kWalk + 2 has
// to be "walk_b".
const char16_t* const kDirectionSuffix[4] = {u"_f", u"_l", u"_b", u"_r"};

// Reads one number of a parameter array; a missing array, a missing element and an element that
// gives no number all end in the fallback.
float Element(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(fallback) : fallback;
}

}  // namespace

Monster501::Monster501(InitParam& param) : GameObjectBase(param) {
    // -1 marks a clip that was not found. PlayMain and PlayReaction ignore it, so a model that
    // lacks some clips still runs.
    for (int32_t& c : clips) c = -1;
    for (int32_t& c : reactionClips) c = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Big;
    input.Clear();
    aiInput.Clear();
    selfHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    // Row 2 of the world matrix is the forward axis. Target and current angles start equal, so the
    // monster does not swing round in its first steps.
    const Vector angles = tpk::mt::DirectionToPitchYaw(GetWorld().GetRow(2));
    targetAngles = currentAngles = {angles.x, angles.y, 0.0f, 1.0f};

    const tpk::TpoDocument document = GetParameterDocument();
    bloodScale = document.GetFloat(kKeyBloodScale, 1.0f);
    if (!model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"Monster501::Monster501( no model : %ls)\n", kKeyAnimationModel);
    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr,
                           this))
        ragdoll.SetCollisionFilterInfo(kRagdollFilter);
    else
        tpk::DebugPrint(u"Monster501::Monster501( no ragdoll : %ls)\n", kKeyRagdoll);

    // The walking capsule stands on its lowest point, the monster's feet.
    xgs::havok::CharacterControl_Walk::Capsule capsule;
    // Spheres of radius 20 around heights 20 and 35 make a capsule from 0 to 55 units above the
    // feet.
    capsule.vertexA = {0.0f, 20.0f, 0.0f, 0.0f};
    capsule.vertexB = {0.0f, 35.0f, 0.0f, 0.0f};
    capsule.radius = 20.0f;
    if (!walkers::CreateWalkBody(*this, walk, ragdoll, contactDamage, capsule, 1.0995574f))
        tpk::DebugPrint("Monster501::Monster501( no walking body )\n");
    bounds.Init(GetPosition(), kBoundsFlags, kBoundsMargin, -1000.0f, 1000.0f);
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    LookupClips();
    FindHeadBodies(document.GetString(kKeyHeadNodeRoot, u""));
    xgl::anm::CASController& controller = model.Controller();
    struct Row {
        const char16_t* name;
        xgl::anm::AnimationEventMemberCallback<Monster501>::Function function;
    } const rows[] = {{u"step", &Monster501::OnStepEvent},
                      {u"material_animation", &Monster501::OnMaterialEvent},
                      {u"damage", &Monster501::OnDamageEvent},
                      {u"impact_damage", &Monster501::OnImpactDamageEvent},
                      {u"damage_reset", &Monster501::OnDamageResetEvent},
                      {u"fire_charge", &Monster501::OnFireChargeEvent},
                      {u"fire", &Monster501::OnFireEvent}};
    for (const Row& row : rows)
        controller.SetEventCallback(
            row.name, tpk::ut::MakeShared<xgl::anm::AnimationEventMemberCallback<Monster501>>(this, row.function));

    materials.SetInstance(&model.Draw());
    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = materials.Load(tracks);
        // The three tracks follow one another from the index Load returned. Track 0 starts at
        // once; tracks 1 and 2 wait for the material_animation event, and an absent one is kept as
        // -1.
        for (int32_t i = 0; i < 3; ++i) materialTracks[i] = materials.GetTrack(first + i) ? first + i : -1;
        materials.Play(materialTracks[0], 2);
    }

    // Update moves the walking body by this layer's motionTranslation, so the node chosen here is
    // what carries the monster forward.
    if (mainLayer >= 0 && controller.GetNodeMap().count(kMotionNode) != 0) controller.SetMotionNode(mainLayer, kMotionNode);
    levelFactor = 1.0f;
    attackVolumes.Build(this, ModelLocatorSet(model));
    currentAttack = -1;
    fireCounter = 0;
    ReadAttacks(document.FindValue(kKeyAttackSetting));

    const char16_t* bulletClass = document.GetString(kKeyBulletFactory, u"");
    if (xgs::game::System* system = xgs::game::System::GetInstance(); system && bulletClass && *bulletClass)
        bulletFactory = system->GetSceneObjectFactory(bulletClass);
    if (!bulletFactory) tpk::DebugPrint(u"Monster501::Monster501( no bullet factory : %ls)\n", bulletClass);
    // These are the values shared by the shots. FireShot copies the record and sets damage, team
    // and seed in the copy, so this one stays as the template.
    fireRecord.m_owner = selfHandle;
    fireRecord.m_speed = kFireSpeed;
    fireRecord.m_alive_time = kFireLife;
    fireRecord.m_damage = kFireDamage;
    fireRecord.m_size = kFireHitRadius;
    fireRecord.m_color = {2.0f, 2.0f, 10.0f, 1.0f};
    fireRecord.m_custom_parameter = document.FindValue(kKeyBulletCustomParameter);
    fireInterval = 1;
    if (!model.GetMabEntry(&muzzle, kMuzzle)) tpk::DebugPrint(u"Monster501::Monster501( no muzzle : %ls)\n", kMuzzle);

    ReadPatterns(document.FindValue(kKeyAiAttackPattern));
    // The presets are cleared before the lookup, since clearing afterwards would wipe what was
    // found. Without a sound player they stay without a cue, and PlayCue then plays nothing.
    InitSePresetBlock(damageSounds);
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        for (int32_t i = 0; i < 4; ++i) player->GetSePreset(kDamageSounds[i], &damageSounds[i]);

    // The agents are bound to their records before the first state change, because the change goes
    // through them.
    bodyAgent.Bind(this, &bodyRecord);
    reactionAgent.Bind(this, &reactionRecord);
    ChangeBody(&Monster501::State_Stand);
    ChangeReaction(&Monster501::State_ReactionIdle);
    ApplyLevel(kReferenceLevel);

    if (controller.IsInitialized() && mainLayer >= 0) {
        // A step of length 0 gives the start of the stand clip, so the nodes hold a proper pose
        // before the first PreUpdate. Events due at that moment are dispatched here too.
        controller.Update(0.0f);
        controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    if (IsOnlineMode()) InitOnline();
}

Monster501::~Monster501() {
    // What was built on the model, the walking body or the ragdoll is dropped first; the body and
    // then the ragdoll are released after it. headBodies holds plain indices, so it can go last.
    fireRecord.m_custom_parameter = nullptr;
    attackVolumes.groups.clear();
    attacks.clear();
    attackIndex.clear();
    nodeTargets.entries.clear();
    contactDamage.hits.Clear();
    walk.body.Release();
    ragdoll.Release();
    headBodies.clear();
}

// Finds the two layers first, since a clip index belongs to a layer, then stores clip indices by
// slot so that the states need no name lookup. Without a controller the indices keep the -1 set in
// the constructor.
void Monster501::LookupClips() {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized()) {
        tpk::DebugPrint("Monster501::LookupClips( no controller )\n");
        return;
    }
    mainLayer = controller.FindLayer(u"main");
    reactionLayer = controller.FindLayer(u"reaction");
    if (mainLayer < 0 || reactionLayer < 0)
        tpk::DebugPrint("Monster501::LookupClips( layer missing: main %d reaction %d )\n", mainLayer, reactionLayer);
    // A missing layer gives -1 for its clips, the same mark as a missing clip.
    auto find = [&](int32_t layer, const std::u16string& name) {
        return layer >= 0 ? controller.GetAnimationIndex(layer, name.c_str(), false) : -1;
    };
    clips[kStand] = find(mainLayer, u"stand");
    for (int32_t d = 0; d < 4; ++d) {
        // Each family fills four neighbouring slots, one for each direction: kWalkBegin + 1 holds
        // "walk_begin_l". The slots of a family must therefore stay together.
        clips[kWalkBegin + d] = find(mainLayer, std::u16string(u"walk_begin") + kDirectionSuffix[d]);
        clips[kWalk + d] = find(mainLayer, std::u16string(u"walk") + kDirectionSuffix[d]);
        clips[kStep + d] = find(mainLayer, std::u16string(u"step") + kDirectionSuffix[d]);
        clips[kDamageReaction + d] = find(mainLayer, std::u16string(u"damage_reaction") + kDirectionSuffix[d]);
        clips[kDownReaction + d] = find(mainLayer, std::u16string(u"down_reaction") + kDirectionSuffix[d]);
    }
    clips[kTurnL] = find(mainLayer, u"turn_l");
    clips[kTurnR] = find(mainLayer, u"turn_r");
    clips[kRunF] = find(mainLayer, u"run_f");
    clips[kDead] = find(mainLayer, u"dead");
    sleepClip = find(mainLayer, u"sleep");
    wakeUpClip = find(mainLayer, u"wake_up");
    for (int32_t i = 0; i < kReactionClipCount; ++i) reactionClips[i] = find(reactionLayer, kReactionClipNames[i]);
    turnVariable = controller.FindVariable(u"v_turn_speed");
    walkDirection = kNoDirection;
}

// Goes from node to name to ragdoll body, as nodes and bodies are numbered separately. Nodes
// without a body of the same name add nothing, and an unknown root leaves headBodies empty.
void Monster501::FindHeadBodies(const char16_t* rootName) {
    tpm::ModelGpuData& nodes = model.Nodes();
    const int32_t root = rootName && *rootName ? nodes.FindNodeIndex(rootName) : -1;
    if (root < 0) {
        tpk::DebugPrint(u"Monster501::FindHeadBodies( node not found : %ls)\n", rootName ? rootName : u"");
        return;
    }
    // The named node, its later siblings and all their descendants: each
    // visited node pushes its next sibling and its first child. A node is
    // visited at most once, so a damaged link table cannot loop.
    const int32_t count = static_cast<int32_t>(nodes.nodes.size());
    std::vector<uint8_t> seen(nodes.nodes.size(), 0);
    std::vector<int32_t> pending{root};
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        // Links are pushed unchecked, so the range test here also drops the negative index of a
        // node without sibling or child.
        if (i < 0 || i >= count || seen[static_cast<size_t>(i)]) continue;
        seen[static_cast<size_t>(i)] = 1;
        const tpm::InstanceNode& node = nodes.nodes[static_cast<size_t>(i)];
        if (node.name) {
            const int32_t body = ragdoll.FindBodyByName(node.name);
            if (body >= 0) headBodies.insert(body);
        }
        pending.push_back(node.sibling);
        pending.push_back(node.child);
    }
}

// An entry is an array of name, speed, damage, volume and flags, in that order. Missing numbers
// become speed 1, damage 0, volume 1 and flags 0, so a short entry still takes a place and the
// indices match the file.
void Monster501::ReadAttacks(const tpk::TpoValue* setting) {
    if (!setting) {
        tpk::DebugPrint(u"Monster501::ReadAttacks( parameter not found : %ls)\n", kKeyAttackSetting);
        return;
    }
    for (int32_t i = 0; i < setting->GetArrayCount(); ++i) {
        const tpk::TpoValue* entry = setting->GetElement(i);
        const tpk::TpoValue* name = entry ? entry->GetElement(0) : nullptr;
        const char16_t* text = name ? name->GetString(u"") : u"";
        Attack attack;
        attack.name = text ? text : u"";
        attack.speed = Element(entry, 1, 1.0f);
        attack.damage = Element(entry, 2, 0.0f);
        attack.volume = Element(entry, 3, 1.0f);
        const tpk::TpoValue* flagValue = entry ? entry->GetElement(4) : nullptr;
        attack.flags = flagValue ? flagValue->GetInt(0) : 0;
        // The index is taken before the push, when size() is still the new entry's place, and the
        // name is copied before the move empties it. For a duplicate name emplace keeps the first
        // entry; the later one can be reached by index alone.
        attackIndex.emplace(attack.name, static_cast<int32_t>(attacks.size()));
        attacks.push_back(std::move(attack));
    }
}

// A pattern is an array of least distance, greatest distance, weight, mask and a list of attack
// names. An absent element gives 0 or an empty sequence, and the names are stored as text without
// being looked up in attacks.
void Monster501::ReadPatterns(const tpk::TpoValue* array) {
    if (!array) return;
    for (int32_t i = 0; i < array->GetArrayCount(); ++i) {
        const tpk::TpoValue* entry = array->GetElement(i);
        Pattern pattern;
        pattern.minDistance = Element(entry, 0, 0.0f);
        pattern.maxDistance = Element(entry, 1, 0.0f);
        pattern.weight = Element(entry, 2, 0.0f);
        const tpk::TpoValue* mask = entry ? entry->GetElement(3) : nullptr;
        pattern.mask = mask ? mask->GetInt(0) : 0;
        if (const tpk::TpoValue* names = entry ? entry->GetElement(4) : nullptr) {
            for (int32_t n = 0; n < names->GetArrayCount(); ++n) {
                const tpk::TpoValue* name = names->GetElement(n);
                const char16_t* text = name ? name->GetString(u"") : u"";
                pattern.sequence.emplace_back(text ? text : u"");
            }
        }
        patterns.push_back(std::move(pattern));
    }
}

// ---- Operations ----

bool Monster501::StartAttack(int32_t index) {
    // The capability test keeps an attack from cutting into a state that has cleared kCanAttack,
    // such as a step or another attack. False means that nothing was changed, so an index of -1
    // from FindAttack can be passed straight in.
    if (!(capabilities & kCanAttack) || index < 0 || index >= static_cast<int32_t>(attacks.size())) return false;
    ChangeBody(&Monster501::State_Attack, index);
    return true;
}

int32_t Monster501::FindAttack(const std::u16string& name) const {
    const auto it = attackIndex.find(name);
    return it == attackIndex.end() ? -1 : it->second;
}

// The block must hold four presets, as the count is fixed here and not passed in.
void Monster501::InitSePresetBlock(audio::SePreset* block) {
    for (int32_t i = 0; i < 4; ++i) {
        audio::SePreset& preset = block[i];
        preset = audio::SePreset{};
        preset.enabled = 0;
        preset.bank = nullptr;
        preset.cueId = audio::kNoCue;
        preset.pitch = 1.0f;
        preset.volume = 1.0f;
    }
}

// The longer of x and z decides, and +z is forward, +x left: (0.2, 0, -0.7) is back. Equal lengths
// go to the x side, so (0.5, 0, 0.5) is left. The length test includes y, and a vector shorter
// than the threshold has no direction.
int32_t Monster501::GetDirectionCode(const Vector& v, float threshold) {
    if (tpk::mt::Vec3Length(v) < threshold) return kNoDirection;
    if (std::fabs(v.z) > std::fabs(v.x)) return v.z < 0.0f ? kBack : kForward;
    return v.x > 0.0f ? kLeft : kRight;
}

// Works in the x-y plane and answers in the t, l, b, r order of the reaction clip names: (0.1,
// -0.5) gives 2, the "_b" clip. There is no threshold, so a zero vector gives 3.
int32_t Monster501::GetLayerDirectionCode(const Vector& v) {
    if (std::fabs(v.y) > std::fabs(v.x)) return v.y < 0.0f ? 2 : 0;
    return v.x > 0.0f ? 1 : 3;
}

// Packs a reaction into one integer: bit 0 head, bits 1 and 2 direction, bit 3 strong, bit 4 no
// direction. A strong head hit from direction 2 is 1 + 4 + 8 = 13. Bit 4 tells a hit without
// direction from direction 0, since both leave bits 1 and 2 clear.
int32_t Monster501::ReactionCode(bool head, int32_t direction, bool strong) {
    const bool none = direction < 0 || direction > 3;
    return (head ? 1 : 0) | ((none ? 0 : direction) << 1) | (strong ? 8 : 0) | (none ? 16 : 0);
}

// The cast is there because Controller() is called from a const method; the layer is just read.
int32_t Monster501::CurrentMainClip() const {
    const xgl::anm::CASController::Layer* layer =
        const_cast<AnimationModel&>(model).Controller().GetLayer(mainLayer);
    return layer ? layer->animation : -1;
}

int32_t Monster501::CurrentReactionClip() const {
    const xgl::anm::CASController::Layer* layer =
        const_cast<AnimationModel&>(model).Controller().GetLayer(reactionLayer);
    return layer ? layer->animation : -1;
}

// An index of -1 returns early, so the clip that was playing goes on. The forced form restarts a
// clip that has ended, which is how the states loop their clips.
void Monster501::PlayMain(int32_t index, float speed, bool forced) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0 || index < 0) return;
    controller.PlayIndex(mainLayer, index, forced ? xgl::anm::CASController::kPlayRestart : 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = speed;
}

void Monster501::PlayReaction(int32_t index, float speed) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || reactionLayer < 0 || index < 0) return;
    controller.PlayIndex(reactionLayer, index, xgl::anm::CASController::kPlayRestart);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(reactionLayer)) layer->speed = speed;
}

// A model without controller or main layer counts as ended, so the states that wait for their clip
// still return to standing.
bool Monster501::MainEnded() const {
    xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

// The count goes up before the preset is tested, so it records requests, including those that make
// no sound.
void Monster501::PlayCue(int32_t index, const Vector& position) {
    if (index < 0 || index > 3) return;
    ++cuesPlayed[index];
    if (!damageSounds[index].HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->Play3D(damageSounds[index], position);
}

// ---- Passes ----

void Monster501::SafeUpdate() { model.UpdateTransform(); }

// Fills input from one source: the pad when there is one, else the AI when its pass is applied,
// else nothing. Clearing in the last case stops an old command from running on.
void Monster501::ReadPad() {
    if (playerInput) {
        const auto& axes = playerInput->axes;
        const auto& buttons = playerInput->buttons;
        Vector move{axes[0].value, 0.0f, axes[1].value, 0.0f};
        // A full diagonal (1, 1) is shortened to about (0.71, 0.71), so it is no faster than a
        // straight push; shorter pushes keep their length.
        if (tpk::mt::Vec3LengthSq(move) > 1.0f) tpk::mt::Vec3Normalize(move);
        // The signs turn stick axes into the monster's: stick x 0.5 becomes move x -0.5, which
        // GetDirectionCode calls right.
        input.move = {-move.x, 0.0f, -move.z, 1.0f};
        input.turn = -axes[2].value;
        // Attack and step are reset at each read, so a button press asks for them in one step and
        // is not repeated.
        input.attack = -1;
        input.step = kNoDirection;
        // A test mode: A attacks, B steps along the stick, X and Y choose
        // the attack, the shoulders react, the right stick's press runs.
        input.run = buttons[6].held;
        const int32_t count = static_cast<int32_t>(attacks.size());
        if (count > 0) {
            if (buttons[2].pressed) selectedAttack = static_cast<uint8_t>((selectedAttack + 1) % count);
            // Adding count before the remainder avoids a negative value: with 5 attacks, 0 goes to
            // (0 + 4) % 5 = 4.
            if (buttons[3].pressed) selectedAttack = static_cast<uint8_t>((selectedAttack + count - 1) % count);
            if (selectedAttack >= count) selectedAttack = 0;
            if (buttons[0].pressed) input.attack = selectedAttack;
        }
        const int32_t direction = GetDirectionCode(input.move, kWalkStart);
        if (buttons[1].pressed) input.step = direction;
        // Without a stick direction the code uses 0, so these test reactions do not carry the
        // no-direction bit.
        const int32_t code = ReactionCode(false, direction == kNoDirection ? 0 : direction, false);
        if (buttons[4].pressed) ChangeBody(&Monster501::State_DamageReaction, code);
        if (buttons[5].pressed) ChangeBody(&Monster501::State_DownReaction, code);
    } else if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
        input = aiInput;
    } else {
        input.Clear();
    }
}

void Monster501::PreUpdate(const xgs::game::UpdateContext& context) {
    if (IsOnlineMode()) OnlineStep();
    ReadPad();

    pal::physics::RigidBody* rigid = walk.body.GetRigidBody();
    // The physics body is the authority on position. The world matrix is rebuilt from it below,
    // and the object's own position serves when there is no body.
    Vector position = rigid ? xgs::havok::FromPhysics(rigid->GetPosition()) : GetPosition();
    position.w = 1.0f;
    // The bounds are tested while the monster lives and, unless bit 0x8 is set, just in the last
    // step of a batch, when stepsLeft is 0.
    if (durability > 0.0f && (bounds.flags & 0x7) && (context.stepsLeft == 0 || (bounds.flags & 0x8))) {
        Vector corrected;
        if (bounds.Extend(corrected, position) != 0) {
            // The correction goes to the physics body as well; otherwise the next step would read
            // the old position back from it.
            if (rigid) rigid->SetPosition(xgs::havok::ToPhysics(corrected));
            position = {corrected.x, corrected.y, corrected.z, 1.0f};
        }
    }

    float turned = 0.0f;
    if (durability > 0.0f) {
        // Input moves the target, and the heading closes a fixed part of the gap in each step, so
        // turns start and stop softly. The angles are not wrapped here, which avoids a jump at
        // half a turn; sine and cosine accept the larger values.
        if (capabilities & kCanTurn) targetAngles.y += input.turn * kTurnRate;
        const float before = currentAngles.y;
        currentAngles.x += (targetAngles.x - currentAngles.x) * kHeadingFollow;
        currentAngles.y += (targetAngles.y - currentAngles.y) * kHeadingFollow;
        currentAngles.z += (targetAngles.z - currentAngles.z) * kHeadingFollow;
        turned = currentAngles.y - before;
        if (capabilities & kCanAttack) {
            if (input.attack >= 0) StartAttack(input.attack);
            // The capability is read again because State_Attack clears it on entry: an attack that
            // has just begun is not replaced by a step asked for in the same pass.
            if ((capabilities & kCanAttack) && input.step != kNoDirection && input.step >= 0 && input.step <= 3)
                ChangeBody(&Monster501::State_Step, input.step);
        }
        if ((capabilities & kCanRun) && input.run) ChangeBody(&Monster501::State_Run);
    }

    // Only the heading goes into the matrix, so the monster stays upright whatever x and z hold.
    // Heading 0 faces +z, and a quarter turn gives row 2 = (1, 0, 0), facing +x.
    const float h = currentAngles.y;
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, {std::cos(h), 0.0f, -std::sin(h), 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {std::sin(h), 0.0f, std::cos(h), 0.0f});
    world.SetRow(3, position);
    SetWorld(world);

    xgl::anm::CASController& controller = model.Controller();
    if (turnVariable >= 0)
        if (xgl::anm::CASController::Variable* variable = controller.GetVariable(turnVariable))
            variable->floatValue = turned;
    materials.Update(context.stepsLeft, 1.0f);
    if (controller.IsInitialized()) controller.Update(1.0f);
    PoseStep();
}

void Monster501::PoseStep() {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    controller.ComputePose(mainLayer);
    // The event methods run from here, before the body machine's step in Update, so they see the
    // currentAttack of the state that was playing.
    controller.DispatchEvents();
    // The reaction clips move only the head or the body's nodes: laid over
    // the main pose they make the flinch.
    if (reactionLayer >= 0 && CurrentReactionClip() >= 0) controller.ComputePose(reactionLayer);
}

void Monster501::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    Vector root{0.0f, 0.0f, 0.0f, 0.0f};
    const xgl::anm::CASController::Layer* layer =
        model.Controller().IsInitialized() ? model.Controller().GetLayer(mainLayer) : nullptr;
    // The clip's motion is in the monster's own axes and covers one step. The world rotation turns
    // it and the factor makes it a velocity: facing +x, a motion of (0, 0, 1) becomes one along
    // +x.
    if (layer && layer->motionValid) {
        const Vector& t = layer->motionTranslation;
        const Matrix& m = GetWorld();
        root = {(t.x * m.m[0][0] + t.y * m.m[1][0] + t.z * m.m[2][0]) * kPerStepToPerSecond,
                (t.x * m.m[0][1] + t.y * m.m[1][1] + t.z * m.m[2][1]) * kPerStepToPerSecond,
                (t.x * m.m[0][2] + t.y * m.m[1][2] + t.z * m.m[2][2]) * kPerStepToPerSecond, 0.0f};
    }
    if (IsOnlineMode()) {
        // The scaled clip motion is stored for the peers before externalVelocity is added, so
        // syncVelocity leaves the knock-back out.
        root = tpk::mt::Vec3Scale(root, online.speedFactor);
        online.syncVelocity = root;
    }
    walk.moveVelocity = {root.x + externalVelocity.x, root.y + externalVelocity.y, root.z + externalVelocity.z, 1.0f};
    walk.Update();
    // The decay follows the move, so a new push acts at full strength for one step and then
    // shrinks by a constant factor.
    externalVelocity = tpk::mt::Vec3Scale(externalVelocity, kKnockBackDecay);

    StateMachine::Step(bodyRecord, context);
    StateMachine::Step(reactionRecord, context);

    // The order matters: the ragdoll takes in the physics result, the nodes are then rebuilt from
    // the world matrix, and the finished pose goes back to the ragdoll.
    ragdoll.Update();
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();

    if (fireCounter > 0) {
        // The count drops before the test, so the last step, at 0, fires. A time of 10 with
        // interval 3 fires at 9, 6, 3 and 0, four shots. An interval of 0 or less fires in every
        // step and never reaches the remainder, which would divide by zero.
        --fireCounter;
        if (fireInterval <= 0 || fireCounter % fireInterval == 0) FireShot();
    }

    nodeTargets.Update();
    contactDamage.hits.SendDamage(nullptr, nullptr);
    attackVolumes.Update();
}

void Monster501::FireShot() {
    if (!muzzle.locator) return;
    BulletBase::InitParam record = fireRecord;
    // A shot takes the damage of the attack being played, scaled by level, difficulty and player
    // count. With no current attack it keeps the fixed damage of fireRecord.
    if (currentAttack >= 0 && currentAttack < static_cast<int32_t>(attacks.size())) {
        const GameDataLink& data = GetGameData();
        record.m_damage = levelFactor * attacks[static_cast<size_t>(currentAttack)].damage *
                          data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    }
    record.m_team = team;
    // The shift keeps the top 16 bits of the random step, so the seed lies between 0 and 65535.
    // This draw and the one for the light both advance seed2 even when no bullet is made.
    record.m_random_seed = static_cast<uint32_t>(tpk::mt::RandomStep(seed2) >> 48);
    Matrix at;
    muzzle.GetWorldMatrix(at);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && bulletFactory && system->CreateSceneObject(&at, bulletFactory, record)) ++shotsFired;
    const float size = 22.5f + 15.0f * tpk::mt::RandomFloat(seed2);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnPointLight(at.GetRow(3), size, record.m_color, 3);
}

bool Monster501::OnMessage(uint32_t code, void* payload) {
    // Codes other than the mission command go to the base class. A mission command counts as
    // handled even when its value is missing or unknown.
    if (code != GameObjectMessage::MissionCommand) return GameObjectBase::OnMessage(code, payload);
    if (!payload) {
        tpk::DebugPrint("Monster501::OnMessage( mission command without a value )\n");
        return true;
    }
    switch (*static_cast<const int32_t*>(payload)) {
        case 0:
            // The shout passes through StartAttack and can be refused; sleep and wake-up below
            // change the state whatever capabilities holds.
            StartAttack(FindAttack(u"shout_A"));
            break;
        case 1:
            ChangeBody(&Monster501::State_Sleep);
            break;
        case 2:
            ChangeBody(&Monster501::State_WakeUp);
            break;
        default:
            break;
    }
    return true;
}

// ---- Body machine ----

void Monster501::State_Stand(int32_t phase, void*, void*) {
    // The body states share one scheme: phase 0 enters, phase 1 runs in each step, and another
    // value leaves the state. Entering sets capabilities, so the rights of the previous state do
    // not linger.
    if (phase == 0) {
        capabilities = 15;
        PlayMain(clips[kStand], 1.0f);
        return;
    }
    if (phase != 1) return;
    // Walking wins over turning, and the stand clip is restarted only when neither is asked for.
    if (GetDirectionCode(input.move, kWalkStart) != kNoDirection) {
        ChangeBody(&Monster501::State_Walk);
    } else if (std::fabs(input.turn) > kTurnStart) {
        ChangeBody(&Monster501::State_Turn);
    } else if (MainEnded()) {
        PlayMain(clips[kStand], 1.0f, true);
    }
}

void Monster501::State_Turn(int32_t phase, void*, void*) {
    if (phase == 0) {
        capabilities = 15;
        return;
    }
    if (phase != 1) return;
    if (GetDirectionCode(input.move, kWalkStart) != kNoDirection) {
        ChangeBody(&Monster501::State_Walk);
    } else if (std::fabs(input.turn) > kTurnStart) {
        const int32_t clip = clips[input.turn > 0.0f ? kTurnL : kTurnR];
        // The clip keeps pace with the input: a turn of 0.5 plays at speed 1, a turn of 1 at 2.
        // The restart is asked for only when this same clip has run out, so a change of side is an
        // ordinary clip change.
        PlayMain(clip, 2.0f * std::fabs(input.turn), MainEnded() && CurrentMainClip() == clip);
    } else {
        ChangeBody(&Monster501::State_Stand);
    }
}

void Monster501::State_Walk(int32_t phase, void*, void*) {
    // A move of length 0.7 plays at 1.4, and anything up to 0.5 at the least speed, 1. As the
    // clip's motion carries the body, this also sets how fast the monster walks.
    const float speed = std::max(2.0f * tpk::mt::Vec3Length(input.move), 1.0f);
    if (phase == 0) {
        capabilities = 15;
        walkDirection = GetDirectionCode(input.move, kWalkStart);
        // The move may have ended before the state is entered; no clip is started then, since
        // kNoDirection is not a slot offset.
        if (walkDirection == kNoDirection) {
            ChangeBody(&Monster501::State_Stand);
            return;
        }
        PlayMain(clips[kWalkBegin + walkDirection], speed, true);
        return;
    }
    if (phase != 1) return;
    // Keeping on walking has its own threshold, apart from the kWalkStart used to begin.
    const int32_t direction = GetDirectionCode(input.move, kWalkKeep);
    if (direction == kNoDirection) {
        ChangeBody(&Monster501::State_Stand);
        return;
    }
    // The begin clip plays once and the loop clip takes over at its end. A new direction starts
    // again with its own begin clip without waiting for the old clip.
    if (direction == walkDirection) {
        if (MainEnded()) PlayMain(clips[kWalk + direction], speed, true);
    } else {
        walkDirection = direction;
        PlayMain(clips[kWalkBegin + direction], speed, true);
    }
    // The speed is set again in each step, because the clip may run for many steps while the stick
    // moves.
    if (xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer)) layer->speed = speed;
}

void Monster501::State_Step(int32_t phase, void* a, void*) {
    if (phase == 0) {
        capabilities = 0;
        const int32_t direction = a ? *static_cast<const int32_t*>(a) : 0;
        // The mask keeps the slot within the four step clips. With capabilities at 0, turning,
        // attacking and running wait until the clip has ended.
        PlayMain(clips[kStep + (direction & 3)], kStepClipSpeed, true);
        return;
    }
    if (phase == 1 && MainEnded()) ChangeBody(&Monster501::State_Stand);
}

void Monster501::State_Attack(int32_t phase, void* a, void*) {
    if (phase == 0) {
        capabilities = 0;
        currentAttack = a ? *static_cast<const int32_t*>(a) : -1;
        // An index out of range leaves currentAttack at -1, so the damage events do nothing; the
        // state then ends with the clip already on the main layer.
        if (currentAttack < 0 || currentAttack >= static_cast<int32_t>(attacks.size())) {
            currentAttack = -1;
            return;
        }
        const Attack& attack = attacks[static_cast<size_t>(currentAttack)];
        xgl::anm::CASController& controller = model.Controller();
        const int32_t clip =
            controller.IsInitialized() && mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, attack.name.c_str(), false) : -1;
        // The attack's name is also its clip name. Without such a clip the attack stays current
        // while the previous clip plays out.
        if (clip < 0) {
            tpk::DebugPrint(u"CASController::Play( not found. : %ls)\n", attack.name.c_str());
            return;
        }
        PlayMain(clip, attack.speed, true);
        return;
    }
    if (phase == 1) {
        if (MainEnded()) ChangeBody(&Monster501::State_Stand);
        return;
    }
    // Leaving by whatever way, a reaction included, clears the attack, so late damage events find
    // none, and fades its sounds.
    currentAttack = -1;
    model.StopSe(0, kAttackStopFade);
}

void Monster501::State_Run(int32_t phase, void*, void*) {
    if (phase == 0) {
        capabilities = 7;
        PlayMain(clips[kRunF], 1.0f);
        return;
    }
    if (phase != 1) return;
    if (!input.run) {
        ChangeBody(&Monster501::State_Stand);
    } else if (MainEnded()) {
        PlayMain(clips[kRunF], 1.0f, true);
    }
}

void Monster501::State_Sleep(int32_t phase, void*, void*) {
    // There is no work in phase 1, so the monster sleeps until something else changes the body
    // state, such as mission command 2.
    if (phase != 0) return;
    capabilities = 0;
    PlayMain(sleepClip, 1.0f);
}

void Monster501::State_WakeUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        capabilities = 0;
        PlayMain(wakeUpClip, 1.0f);
        return;
    }
    if (phase == 1 && MainEnded()) ChangeBody(&Monster501::State_Stand);
}

// ---- Animation events ----

void Monster501::OnStepEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const char16_t* point = parameters ? parameters->GetString(u"point") : nullptr;
    if (!point) return;
    tpm::ModelLocator entry;
    if (!model.GetMabEntry(&entry, point)) {
        tpk::DebugPrint(u"Monster501::OnStepEvent( no entry : %ls)\n", point);
        return;
    }
    Matrix at;
    entry.GetWorldMatrix(at);
    // Shake and dirt share one size: scale 1 gives b = 5, a shake of strength 0.5 and dirt of size
    // 5. The parameters are not null here, because the point name came from them.
    const float b = 5.0f * parameters->GetFloat(u"scale", 1.0f);
    const Vector position = at.GetRow(3);
    nests::ShakeCameras(position, 0.1f * b, 1.0f, 0);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnDirt(position, {0.0f, 1.0f, 0.0f, 0.0f}, b);
    ++stepEffects;
}

void Monster501::OnMaterialEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // A missing number becomes -1, which plays nothing. Event number n plays track n + 1, since
    // track 0 was started by the constructor.
    const int32_t number = parameters ? parameters->GetInt(u"no", -1) : -1;
    if (number == 0) materials.Play(materialTracks[1], 1);
    if (number == 1) materials.Play(materialTracks[2], 0);
}

void Monster501::OnDamageEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const char16_t* group = parameters ? parameters->GetString(u"group") : nullptr;
    // The volumes belong to the attack being played; with none (or no
    // group) there is no damage to give them.
    if (!group || currentAttack < 0 || currentAttack >= static_cast<int32_t>(attacks.size())) return;
    const Attack& attack = attacks[static_cast<size_t>(currentAttack)];
    // The named group takes the attack's damage times the level factor: damage 20 at factor 1.5
    // gives 30. OnDamageResetEvent resets the volumes of every group together.
    attackVolumes.Set(group, levelFactor * attack.damage, kVolumeRadius, attack.volume, attack.DamageFlags());
}

void Monster501::OnImpactDamageEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const char16_t* group = parameters ? parameters->GetString(u"group") : nullptr;
    if (!group || currentAttack < 0 || currentAttack >= static_cast<int32_t>(attacks.size())) return;
    const Attack& attack = attacks[static_cast<size_t>(currentAttack)];
    // Same checks and damage as OnDamageEvent, but the group strikes at the moment of the event,
    // and the attack's flags are not passed.
    attackVolumes.StrikeNow(group, levelFactor * attack.damage, kVolumeRadius, attack.volume);
}

void Monster501::OnDamageResetEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { attackVolumes.ResetAll(); }

void Monster501::OnFireChargeEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {}

void Monster501::OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    StartFireStream(parameters ? parameters->GetInt(u"time", 0) : 0);
}

void Monster501::StartFireStream(int32_t time) {
    // A new stream replaces the rest of a running one, it does not add to it. A time of 0, also
    // used when the event gives none, or a negative one means no shots.
    fireCounter = std::max(time, 0);
    fireInterval = kFireInterval;
}
