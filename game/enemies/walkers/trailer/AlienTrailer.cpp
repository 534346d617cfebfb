// AlienTrailer: construction, the per-step order, level scaling, messages,
// damage and the collapse.
#include "game/enemies/walkers/trailer/AlienTrailer.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Runs a large walking enemy from construction to its removal. In each step PreUpdate turns player
// or AI input into walk states and the clip's root motion into a velocity for the walking body,
// and Update then poses the nodes, plants the feet and hands the finished pose to the ragdoll.
// Hits are tested against the barrier in IsDamageable, and OnDamageReaction answers them with
// sparks and sound, or with Collapse once the durability is gone. From there the walk states lead
// through State_Down and State_Explode to Remove. Heading, durability and walkRecord are the state
// that these stages share.
const char16_t* const AlienTrailer::kClipNames[kClipCount] = {
    u"walk_f_start", u"walk_f", u"walk_f_stop", u"walk_b_start", u"walk_b", u"walk_b_stop",
    u"walk_l_start", u"walk_l", u"walk_l_stop", u"walk_r_start", u"walk_r", u"walk_r_stop",
    u"turn_l",       u"turn_r", u"high_power_mode", u"high_power_mode_end"};

AlienTrailer::AlienTrailer(InitParam& param) : GameObjectBase(param) {
    for (int32_t& c : clips) c = -1;
    input.Clear();
    aiInput.Clear();
    flags |= GameObjectFlags::Big;
    // Its AI raises the large dome when an ally meets the enemy, also long
    // after its own first encounter.
    flags |= GameObjectFlags::HearsEncountChecks;
    damagePreset = audio::SePreset{};
    damagePreset.cueId = audio::kNoCue;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    const Vector forward = GetWorld().GetRow(2);
    // Heading 0 faces +z and a quarter turn faces +x, matching the matrix PreUpdate builds. Only
    // the heading is kept, so a pitch or roll in the starting matrix is gone after the first step.
    heading = (forward.x == 0.0f && forward.z == 0.0f) ? 0.0f : std::atan2(forward.x, forward.z);

    const tpk::TpoDocument document = GetParameterDocument();
    if (!model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"AlienTrailer::AlienTrailer( no model : %ls)\n", kKeyAnimationModel);
    if (!model.Nodes().nodes.empty()) {
        // Puts the nodes in the world before the node targets, ragdoll and barrier are built on
        // the model.
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    materials.SetInstance(model.GetMaterialTarget());
    LookupClips();
    SetupFeet(document);
    xgl::anm::CASController& controller = model.Controller();
    // The motion node is what gives the main layer its root motion, which PreUpdate reads to move
    // the trailer. It is set only if the skeleton has it.
    if (controller.IsInitialized() && mainLayer >= 0 && controller.GetNodeMap().count(kMotionNode) != 0)
        controller.SetMotionNode(mainLayer, kMotionNode);
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    // The bodies start keyframed and follow the pose; Collapse and State_Explode later free some
    // of them to fall. The walking body below is created with this ragdoll, so the order matters.
    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this)) {
        ragdoll.SetCollisionFilterInfo(kRagdollLayer);
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i)
            if (pal::physics::RigidBody* body = ragdoll.GetBody(i).rigidBody.Get()) body->SetGravityFactor(kRagdollGravity);
        RagdollController::SetupContactSound(&contactSound, &ragdoll, document.FindValue(kKeyRagdollContact));
    } else {
        tpk::DebugPrint(u"AlienTrailer::AlienTrailer( no ragdoll : %ls)\n", kKeyRagdoll);
    }

    // The capsule stands on its lowest point, the trailer's feet; it climbs
    // slopes up to 81 degrees.
    xgs::havok::CharacterControl_Walk::Capsule capsule;
    capsule.vertexA = {0.0f, 10.0f, 0.0f, 0.0f};
    capsule.vertexB = {0.0f, 11.0f, 0.0f, 0.0f};
    // The segment from 10 to 11 with a radius of 10 reaches from height 0 to 21, which puts the
    // object's origin at the feet.
    capsule.radius = 10.0f;
    if (!walkers::CreateWalkBody(*this, walk, ragdoll, contactDamage, capsule, 1.4137167f))
        tpk::DebugPrint("AlienTrailer::AlienTrailer( no walking body )\n");
    bounds.Init(GetPosition(), 5, 1.0f, -1000.0f, 1000.0f);

    const char16_t* nodeName = document.GetString(kKeyBarrierNode, u"");
    barrierNode = nodeName && *nodeName ? model.Nodes().FindNodeIndex(nodeName) : -1;
    if (barrierNode < 0)
        tpk::DebugPrint(u"AlienTrailer::AlienTrailer( barrier node not found : %ls)\n", nodeName ? nodeName : u"");
    barrier.Build(this, barrierNode, document, &bodyIndex);

    // The damage sound is looked up once here because it may play on many hits. If the lookup
    // fails the preset keeps kNoCue, and hits stay silent.
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->GetSePreset(kDamageCue, &damagePreset);

    walkAgent.Bind(this, &walkRecord);
    ChangeWalk(&AlienTrailer::State_Stand);

    if (model.IsCreated()) {
        ModelNodeEffect::Settings smoke;
        smoke.m_scale = 1.0f;
        smoke.m_speed_scale = 1.0f;
        smoke.m_keep_when_dead = false;
        smoke.m_life_override = -1;
        damageSmoke.Setup(this, &model, smoke);
    }
    // Gives the trailer its durability, spark and walk factors; a later call with another level
    // replaces them.
    ApplyLevel(kReferenceLevel);
    walkSet.start = walkSet.stop = -1;
    if (IsOnlineMode()) InitOnline();
}

// The walking body was created with the ragdoll and the contact damage, so it is released before
// the ragdoll.
AlienTrailer::~AlienTrailer() {
    for (FootIk& foot : feet) walkers::DropFootPhantom(foot.phantom);
    nodeTargets.entries.clear();
    contactDamage.hits.Clear();
    walk.body.Release();
    ragdoll.Release();
}

// ---- Level ----

float AlienTrailer::SparkFactorOf(float level) {
    // A level of zero or less would divide by zero or turn the sign, so kLeastLevel stands in for
    // it.
    const float l = level > 0.0f ? level : kLeastLevel;
    // Higher levels spark less for the same damage: level 5 gives 0.475, level 10 gives 0.25 and
    // level 20 gives 0.1375.
    return (1.0f / (0.1f * l) - 1.0f) * 0.9f * 0.25f + 0.25f;
}

// Level 10 walks at factor 1, and each further ten levels add 0.1 up to the cap; level 5 gives
// 0.95.
float AlienTrailer::WalkFactorOf(float level) { return std::min((level / 10.0f - 1.0f) * 0.1f + 1.0f, kMostWalkFactor); }

void AlienTrailer::ApplyLevel(float level) {
    sparkFactor = SparkFactorOf(level);
    walkFactor = WalkFactorOf(level);
    const GameDataLink& data = GetGameData();
    // The trailer's strength follows the difficulty's enemy damage factor,
    // not its durability factor.
    maxDurability = level / kReferenceLevel * baseDurability * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    // Also refills the durability, so changing the level of a damaged trailer heals it fully.
    durability = maxDurability;
}

float AlienTrailer::WalkSpeed() const { return std::min(walkFactor * routeSpeed, kMostWalkSpeed); }

// ---- Passes ----

void AlienTrailer::SafeUpdate() {
    model.UpdateTransform();
    barrier.UpdateTransforms();
    damageSmoke.SetMatrices();
}

// The order counts: input is read before the walk state that uses it, the world matrix is taken
// from the physics body before the root motion is turned by it, and the animation advances last.
void AlienTrailer::PreUpdate(const xgs::game::UpdateContext& context) {
    --contactSound.cooldown;
    contactDamage.hits.SendDamage(nullptr, nullptr);
    ReadInput();
    StateMachine::Step(walkRecord, context);

    pal::physics::RigidBody* rigid = walk.body.GetRigidBody();
    // The physics body owns the position and `heading` owns the direction; the world matrix is
    // rebuilt from both in each step. Something that moves the trailer has to move the body, or
    // the change is lost here.
    Vector position = rigid ? xgs::havok::FromPhysics(rigid->GetPosition()) : GetPosition();
    position.w = 1.0f;
    const float c = std::cos(heading), s = std::sin(heading);
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, position);
    SetWorld(world);

    // Root motion: the step's translation of the main clip turned into the
    // world and made a velocity, and its turn about the vertical.
    Vector t{0.0f, 0.0f, 0.0f, 0.0f};
    float turned = 0.0f;
    xgl::anm::CASController& controller = model.Controller();
    const xgl::anm::CASController::Layer* layer = controller.IsInitialized() ? controller.GetLayer(mainLayer) : nullptr;
    if (layer && layer->motionValid) {
        t = layer->motionTranslation;
        const tpk::mt::Quaternion& q = layer->motionRotation;
        const float w = q.w;
        // The angle of a unit quaternion is 2 * acos(w), and w is limited because rounding can
        // push it just past 1. With w = y = 0.7071 this gives +90 degrees, and with y = -0.7071 it
        // gives -90. The whole angle counts as turn about the vertical, with only the sign taken
        // from the axis.
        const float angle = w <= -1.0f ? 3.14159265f : w >= 1.0f ? 0.0f : 2.0f * std::acos(w);
        const float sine = 1.0f - w * w;
        turned = (sine > 0.0f && q.y / std::sqrt(sine) > 0.0f) ? angle : -angle;
    }
    // Uses the sine and cosine of the heading before this step's turn, the same as the world
    // matrix above. At a heading of 90 degrees, a forward step of 0.1 in the clip becomes 0.1
    // along +x, scaled to a velocity.
    rootVelocity = {(t.x * c + t.z * s) * kPerStepToPerSecond, t.y * kPerStepToPerSecond,
                    (-t.x * s + t.z * c) * kPerStepToPerSecond, 0.0f};
    // The new heading shows in the world matrix from the next step on.
    heading += turned;
    if (IsOnlineMode()) {
        // The factor scales only the velocity; the turn has already been added in full.
        rootVelocity = tpk::mt::Vec3Scale(rootVelocity, online.speedFactor);
        online.syncVelocity = rootVelocity;
        OnlineStep(turned);
    }
    walk.moveVelocity = {rootVelocity.x, rootVelocity.y, rootVelocity.z, 1.0f};
    walk.Update();
    if (controller.IsInitialized()) {
        controller.Update(1.0f);
        // The pose of the main layer; the pool would take it while this
        // thread waits, so it is computed here at the same point.
        if (mainLayer >= 0) controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    barrier.PreUpdate();
}

// Works from the root outwards: the nodes are placed, the feet are corrected, the clip commands
// bend the legs to them, and only then does the ragdoll take the pose. Moving ApplyAnimationPose
// up would leave the bodies without the foot correction.
void AlienTrailer::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    ragdoll.Update();
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    UpdateFootIk();
    // The clip's leg commands bend each leg to the foot just written.
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) controller.RunClipCommands(mainLayer);
    ragdoll.ApplyAnimationPose();
    materials.Update(static_cast<uint32_t>(context.stepsLeft), 1.0f);
    nodeTargets.Update();
    barrier.Update(context);
    if (model.IsCreated()) damageSmoke.Update();
    // Holds only a living trailer within its bounds, so a wreck may lie where it falls. The check
    // waits until no steps are left, unless flag 0x8 asks for it in each step.
    if (durability > 0.0f && (bounds.flags & 0x7) && (context.stepsLeft == 0 || (bounds.flags & 0x8))) {
        Vector corrected;
        // The correction goes to the physics body; the world matrix picks it up in the next
        // PreUpdate.
        if (bounds.Extend(corrected, GetPosition()) != 0)
            if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) rigid->SetPosition(xgs::havok::ToPhysics(corrected));
    }
}

// A player's input takes precedence over the AI's. With neither in control the input is cleared,
// so that an old command doesn't keep the trailer walking.
void AlienTrailer::ReadInput() {
    if (playerInput) {
        // The left stick walks it, the right stick's x turns it, the first
        // button toggles the high-power mode.
        const auto& axes = playerInput->axes;
        Vector move{axes[0].value, 0.0f, axes[1].value, 0.0f};
        // Keeps a diagonal from being faster than a straight push: (1, 1) becomes about (0.71,
        // 0.71).
        tpk::mt::Vec3ClampLength(move, 1.0f);
        input.move = {-move.x, 0.0f, -move.z, 1.0f};
        input.turn = -axes[2].value;
        input.highPower = playerInput->buttons[0].pressed ? 1 : 0;
    } else if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
        input = aiInput;
    } else {
        input.Clear();
    }
}

void AlienTrailer::PlayCue(const char16_t* name, const Vector& position) {
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    if (player && player->GetSePreset(name, &preset) && preset.HasCue()) player->Play3D(preset, position);
}

// ---- Messages ----

bool AlienTrailer::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::EncountCheck && payload) {
        const auto& check = *static_cast<const EncountCheckInfo*>(payload);
        if ((GetRequestedFlags() & UpdateFlags::AiUpdate) && check.sender != this) {
            const float d = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(check.position, GetPosition()));
            // Only leaves a request and raises nothing itself. An encounter at kBarrierLeast or
            // nearer is ignored, as is one beyond aiBarrierRange.
            if (d > kBarrierLeast && d <= aiBarrierRange) barrierRequest = 1;
        }
    } else if (code == GameObjectMessage::MissionCommand) {
        if (!payload) {
            // A command is read through the payload pointer, so a missing one is reported and
            // skipped.
            tpk::DebugPrint("AlienTrailer::OnMessage( mission command without a value )\n");
        } else if (durability > 0.0f) {
            const int32_t command = *static_cast<const int32_t*>(payload);
            // Reached only while durability is left, since a state change after that would pull
            // the trailer out of its collapse.
            if (command == 0) ChangeWalk(&AlienTrailer::State_HighPowerStart);
            if (command == 1) ChangeWalk(&AlienTrailer::State_HighPowerEnd);
        }
    }
    return GameObjectBase::OnMessage(code, payload);
}

// ---- Damage ----

bool AlienTrailer::IsDamageable(const DamageInfo& damage) {
    const AlienTrailer_Barrier::HitTest hit = barrier.Test(damage);
    if (!hit.absorbed) return true;
    if (hit.barrier >= 0 && IsOnlineMode())
        online.barrierHits.AddHit(damage, hit.entry, GetWorld(), maxDurability, kBarrierHitMerge, hit.barrier);
    return false;
}

void AlienTrailer::OnDamageReaction(DamageInfo& damage) {
    if (durability <= 0.0f) {
        // `collapsed` lets the collapse start only once; later hits on the wreck end here without
        // sparks or sound.
        if (!collapsed) Collapse(damage);
        return;
    }
    const float size = sparkFactor * damage.amount;
    // Blasts and weak hits give neither sparks nor the damage sound. At level 10 the factor is
    // 0.25, so a hit of 40 has size 10 to compare with kSparkLeast.
    if (damage.radius <= kBlastLeast && size >= kSparkLeast) {
        if (damage.parts.Count() > 0) {
            const RefPair& first = damage.parts[0];
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
                effects->SpawnMetalSparks(first.position, first.normal, damage.direction, size);
            ++sparks;
            lastSparkSize = size;
            if (IsOnlineMode() && !(damage.flags & DamageFlags::Forced))
                online.bodyHits.AddHit(damage, 0, GetWorld(), maxDurability, kBodyHitMerge, 0);
        }
        ++damageCues;
        if (damagePreset.HasCue())
            if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->Play3D(damagePreset, damage.position);
    }
    // Set for each hit survived, including those too small to spark.
    hitFlag = 1;
}

// Falls back to the object's own position if the body is missing, so effects still have a place to
// appear without a ragdoll.
Vector AlienTrailer::BodyPosition(size_t index) const {
    if (index >= ragdoll.GetBodyCount()) return GetPosition();
    const pal::physics::RigidBody* body = ragdoll.GetBody(index).rigidBody.Get();
    if (!body) return GetPosition();
    Vector p = xgs::havok::FromPhysics(body->GetPosition());
    p.w = 1.0f;
    return p;
}

// Frees the first body with a random spin, then some of the bodies that were hit, and hands over
// to State_Down. Without a ragdoll the explosion and the state change still happen.
void AlienTrailer::Collapse(const DamageInfo& damage) {
    collapsed = 1;
    collapseBodies.clear();
    const Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnExplosion(BodyPosition(0), up, 2.0f, 1.5f);
    ++explosions;
    pal::physics::World* world = ragdoll.GetWorld();
    if (ragdoll.GetBodyCount() > 0) {
        RagdollController::Body& first = ragdoll.GetBody(0);
        ragdoll.ActivateRigidBody(world, &first, 0);
        collapseBodies.push_back(0);
        if (pal::physics::RigidBody* body = first.rigidBody.Get()) {
            // A cone of 180 degrees about up covers the whole sphere, so the axis may point in any
            // direction.
            const Vector axis = tpk::mt::RandomDirectionInCone(up, 0.0f, 3.14159265f, seed1);
            const float k = (tpk::mt::RandomFloat(seed1) * 2.0f - 1.0f) * kCollapseSpin;
            // Scaling by mass keeps the strength of the spin in proportion to the body.
            const float spin = body->GetMass() * kPerStepToPerSecond * k;
            body->ApplyAngularImpulse({axis.x * spin, axis.y * spin, axis.z * spin, 0.0f});
            body->SetLinearDamping(kCollapseDamping);
            body->SetAngularDamping(kCollapseDamping);
        }
    }
    const uint64_t count = damage.parts.Count();
    if (count > 0) {
        // Half the hit parts are drawn, but at least one: 5 parts give 2 draws and 1 gives 1.
        // Draws may repeat, so the same body can be pushed and listed twice.
        const uint64_t picks = std::max<uint64_t>(1, count / 2);
        uint64_t& global = xgs::GlobalRandomSeed();
        for (uint64_t i = 0; i < picks; ++i) {
            const RefPair& hit = damage.parts[static_cast<uint64_t>(tpk::mt::RandomInt(global, 0, static_cast<int32_t>(count)))];
            const int32_t index = ragdoll.FindBodyIndex(hit.body.Get());
            if (index < 0) continue;
            RagdollController::Body& body = ragdoll.GetBody(static_cast<size_t>(index));
            ragdoll.ActivateRigidBody(world, &body, RagdollController::kCut | RagdollController::kNoPropagate);
            collapseBodies.push_back(index);
            pal::physics::RigidBody* rigid = body.rigidBody.Get();
            if (rigid && damage.radius <= kBlastLeast) {
                // An impulse proportional to mass gives light and heavy parts the same change in
                // speed. It acts at the hit point and so also sets the part spinning.
                const Vector push = tpk::mt::Vec3Scale(damage.direction, rigid->GetMass() * kHitPush);
                rigid->ApplyPointImpulse({push.x, push.y, push.z, 0.0f}, xgs::havok::ToPhysics(hit.position));
            }
        }
    }
    ChangeWalk(&AlienTrailer::State_Down);
}

// Phase 0 sets up the burning wreck and phase 1 runs in each step after it. The wreck burns for a
// drawn time of 4 to 6, so a random value of 0.5 gives 5.
void AlienTrailer::State_Down(int32_t phase, void*, void*) {
    if (phase == 0) {
        barrier.Shutdown();
        // Zero makes the first fire appear in the first step of phase 1, as the countdown falls
        // below zero there.
        explosionCountdown = 0;
        destructionTime = 4.0f + 2.0f * tpk::mt::RandomFloat(seed1);
        PlayCue(kDownCue, GetPosition());
        PlayCue(kBurningCue, GetPosition());
        materials.Play(materialTracks[1], 1);
        return;
    }
    if (phase != 1) return;
    if (walkRecord.steps == kDownSignalStep) {
        PlayCue(kDownSignalCue, GetPosition());
        ++downSignals;
    }
    if (--explosionCountdown < 0) {
        // The count has to pass zero before the next fire, so a draw of 8 means nine steps.
        explosionCountdown = tpk::mt::RandomInt(seed1, 8, 15);
        std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
        if (nodes.size() > 2) {
            // The first two nodes are left out, which is why the model needs more than two for a
            // fire to appear.
            const int32_t index = tpk::mt::RandomInt(seed1, 2, static_cast<int32_t>(nodes.size()));
            const Vector at = nodes[static_cast<size_t>(index)].world.GetRow(3);
            const Vector direction =
                tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 3.14159265f, seed1);
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnLargeFire(at, direction, 2.0f);
            PlayCue(kSmallBlastCue, at);
            ++smallBlasts;
        }
    }
    if (walkRecord.time >= destructionTime) {
        ChangeWalk(&AlienTrailer::State_Explode);
    } else if (walkRecord.time >= kRemoveAfter) {
        Remove();
    }
}

void AlienTrailer::State_Explode(int32_t phase, void*, void*) {
    if (phase == 0) {
        const int32_t count = static_cast<int32_t>(ragdoll.GetBodyCount());
        // Cuts two random bodies loose before the blast so that the impulse below can throw them.
        // Both draws may pick the same one.
        for (int32_t i = 0; i < 2 && count > 0; ++i) {
            const int32_t index = tpk::mt::RandomInt(seed1, 0, count);
            ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(static_cast<size_t>(index)), RagdollController::kCut);
            collapseBodies.push_back(index);
        }
        const Vector direction = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 3.14159265f, seed1);
        // The blast sits 3 units from the first body in a random direction, so the wreck is thrown
        // to a different side each time.
        const Vector centre = tpk::mt::Vec3Add(BodyPosition(0), tpk::mt::Vec3Scale(direction, 3.0f));
        PlayCue(kBlastCue, centre);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion({centre.x, centre.y, centre.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 5.0f, 1.5f);
        ++explosions;
        // Every body the sphere touches is pushed along its contact normal.
        ragdoll.ApplySphereImpulse({centre.x, centre.y, centre.z, 1.0f}, kBlastRadius, kBlastStrength);
        return;
    }
    // The blast happens once on entry; after that the state only waits for the time to remove the
    // wreck.
    if (phase == 1 && walkRecord.time >= kRemoveAfter) Remove();
}
