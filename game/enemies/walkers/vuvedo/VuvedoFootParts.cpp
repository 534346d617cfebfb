/*
 * Runs one leg segment as a game object: its model and ragdoll, its reaction to hits, its breaking
 * or falling off, and the toe's damage sphere. Initialize loads the intact or broken variant and
 * measures it from root to tip. From then on position and orientation are the source of truth, and
 * Update rebuilds the world matrix from them and passes it on to the model nodes, then the
 * ragdoll. Hits arrive in OnDamageReaction, which pushes the walker's skeleton points and, once
 * durability is gone, hands the part to its foot for replacement. In online play Update also
 * batches hits into events, and ReceiveEvent replays only their sparks and sound, leaving
 * durability alone.
 */
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/HitQuery.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/objects/GameDataLink.h"
#include "graphics/device/Device.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// A locator's position in its model's own space: the model sits at `world`.
bool LocatorInModel(AnimationModel& model, const char16_t* name, const Matrix& world, Vector& out) {
    tpm::ModelLocator locator;
    // On a missing locator out is left untouched, so the caller keeps whatever offset it already
    // had.
    if (!model.GetMabEntry(&locator, name)) return false;
    Matrix at;
    locator.GetWorldMatrix(at);
    Matrix inverse;
    // A world matrix without an inverse falls back to identity, which leaves the result in world
    // coordinates.
    if (!Matrix::Inverse(inverse, world)) inverse = tpk::mt::kIdentityMatrix;
    out = Vector::Transform(at.GetRow(3), inverse);
    out.w = 1.0f;
    return true;
}

// Searches the four locator groups in order and takes the first match. A name that is not found
// gives radius 0.
float LocatorRadius(AnimationModel& model, const char16_t* name) {
    const ModelLocatorSet set(model);
    for (int32_t group = 0; group < 4; ++group)
        for (uint32_t i = 0; i < set.GetCount(group); ++i) {
            LocatorSet::Locator l;
            if (set.GetLocator(group, i, l) && l.name == name) return l.radius;
        }
    return 0.0f;
}

Vector RotateByQuaternion(const Vector& v, const tpk::mt::Quaternion& q) {
    // The quaternion fills only the axes; the translation row is read (times 0) below.
    Matrix r = tpk::mt::kIdentityMatrix;
    Matrix::FromQuaternion(r, q);
    // With w at 0 the translation row adds nothing, so this is a pure rotation.
    return Vector::Transform({v.x, v.y, v.z, 0.0f}, r);
}

}  // namespace

VuvedoFootParts_Base::VuvedoFootParts_Base(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Uncounted;
    hitCountdown = 0;
}

VuvedoFootParts_Base::~VuvedoFootParts_Base() {
    // The contact damage is attached to the ragdoll's bodies, so it goes before the ragdoll, and
    // the ragdoll before the model it was built on.
    contactDamage.Reset();
    if (ragdoll) ragdoll->Release();
    ragdoll.Reset();
    model.Reset();
    scrolls.clear();
    nodeTargets.entries.clear();
}

// Keeps plain pointers and owns none of them. The node pointers must be the addresses of position
// members inside the body's node list, because hits find their skeleton points by comparing those
// addresses.
void VuvedoFootParts_Base::Attach(Vuvedo* owner, VuvedoFoot* leg, Vector* first, Vector* second) {
    body = owner;
    foot = leg;
    nodeA = first;
    nodeB = second;
}

void VuvedoFootParts_Base::SetupModel(int32_t which) {
    // variant starts at -1, so the first call builds the model; asking again for the variant
    // already loaded costs nothing and does not stall the device.
    if (which == variant) return;
    variant = which;
    // The old model's resources are released below: the render thread must
    // be done with them.
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated()) device.WaitIdle();
    ++modelSwaps;
    const tpk::TpoDocument document = GetParameterDocument();
    const char16_t* modelKey = which == 1 ? u"animation_model_d" : u"animation_model";
    const char16_t* ragdollKey = which == 1 ? u"ragdoll_d" : u"ragdoll";
    tpk::ut::SmartPtr<AnimationModel> made(new AnimationModel);
    // A failed load is only traced. The new model object is installed all the same, so model is
    // not null after this method.
    if (!made->CreateFromParameter(GetWorld(), document, modelKey, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"VuvedoFootParts( no model : %ls)\n", modelKey);
    if (contactDamage) contactDamage->hits.Clear();
    contactDamage.Reset();
    if (ragdoll) ragdoll->Release();
    ragdoll.Reset();
    model = made;
    nodeTargets.entries.clear();
    nodeTargets.Build(this, ModelLocatorSet(*model), 0);
    tpk::ut::SmartPtr<RagdollController> doll(new RagdollController);
    // A wreck's bodies are numbered from kBrokenBodyNumber, so what they
    // touch and what hits them can tell a wreck from a working part.
    int32_t bodyNumber = which == 1 ? kBrokenBodyNumber : 0;
    // The ragdoll starts keyframed: its bodies follow the model's pose until Detach activates
    // them.
    if (!doll->Initialize(model.Get(), document.FindValue(ragdollKey), RagdollController::kModeKeyframed, &bodyNumber,
                          this))
        tpk::DebugPrint(u"VuvedoFootParts( no ragdoll : %ls)\n", ragdollKey);
    ragdoll = doll;
    contactDamage = tpk::ut::SmartPtr<RigidBodyContactDamageControl>(new RigidBodyContactDamageControl);
    std::vector<pal::physics::RigidBody*> bodies;
    // Ragdoll entries without a rigid body are skipped, and an empty list is not attached at all.
    for (size_t i = 0; i < ragdoll->GetBodyCount(); ++i)
        if (pal::physics::RigidBody* b = ragdoll->GetBody(i).rigidBody.Get()) bodies.push_back(b);
    ragdoll->AddContactListener(this);
    if (!bodies.empty()) contactDamage->AttachList(bodies.data(), static_cast<uint32_t>(bodies.size()), this, 1);
}

void VuvedoFootParts_Base::MakeDead() {
    if (!IsPlayer()) LeaveTeam();
    // A negative maximum is kept as the durability; otherwise it drops to 0. Either way the value
    // is not above 0, which is what the other methods test for.
    durability = maxDurability < 0.0f ? maxDurability : 0.0f;
    flags |= GameObjectFlags::Dead;
}

void VuvedoFootParts_Base::Initialize(int32_t which) {
    // The model must be in place first, since the offsets below are read from its locators.
    SetupModel(which);
    if (!LocatorInModel(*model, kRoot, GetWorld(), rootOffset) || !LocatorInModel(*model, kTip, GetWorld(), tipOffset))
        tpk::DebugPrint("VuvedoFootParts( no root or tip locator )\n");
    length = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(tipOffset, rootOffset));
    // Seeded from the current transform, so that the first Update, which rebuilds the world matrix
    // from these two, does not move the part.
    position = GetPosition();
    tpk::mt::Quaternion::FromMatrix(orientation, GetWorld());
    brokenInstance = which;
    broken = which == 1 ? 1 : 0;
    scrolls.clear();
    // A wreck stops here: it is dead from the start and gets no scrolling materials.
    if (which == 1) {
        MakeDead();
        return;
    }
    scrollTimer = 0.0f;
    const tpk::TpoValue* list = GetParameterDocument().FindValue(u"vuvedo_mat_uv_scroll");
    // Each entry is [material, parameter, mode], and entries after the sixteenth are ignored. A
    // missing mode counts as 0, which scrolls both axes.
    const int32_t count = list ? std::min(list->GetArrayCount(), 16) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        const tpk::TpoValue* material = entry ? entry->GetElement(0) : nullptr;
        const tpk::TpoValue* parameter = entry ? entry->GetElement(1) : nullptr;
        const tpk::TpoValue* mode = entry ? entry->GetElement(2) : nullptr;
        Scroll& s = scrolls.emplace_back();
        s.mode = mode ? mode->GetInt(0) : 0;
        s.parameter.Bind(model->Draw(), material ? material->GetString(u"") : u"", parameter ? parameter->GetString(u"") : u"");
    }
}

// Level 10 gives the base durability and level 25 gives 2.5 times it, before the enemy and player
// count factors. Durability is refilled to the new maximum, whatever was left of it.
void VuvedoFootParts_Base::SetLevel(float level) {
    const GameDataLink& data = GetGameData();
    maxDurability = durability = level / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    hitEffectFactor = Vuvedo::HitEffectFactor(level);
    OnLevel(level);
}

Vector VuvedoFootParts_Base::Axis() const {
    Vector u = tpk::mt::Vec3Sub(RotateByQuaternion(tipOffset, orientation), RotateByQuaternion(rootOffset, orientation));
    // Coinciding root and tip leave a zero vector instead of dividing by zero; RollToward tests
    // for that.
    if (tpk::mt::Vec3LengthSq(u) > 0.0f) tpk::mt::Vec3Normalize(u);
    u.w = 0.0f;
    return u;
}

void VuvedoFootParts_Base::PlaySe(const char16_t* name) const {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->PlayPresetSe(name, GetPosition());
}

void VuvedoFootParts_Base::SafeUpdate() {
    if (model) model->UpdateTransform();
    const float t = ScrollOffset(scrollTimer);
    scrollTimer += 1.0f;
    // The timer runs from 0 through 480 and then restarts. 240 shifts the texture by 0.5 and 480
    // by a full 1.0, which on a repeating texture looks the same as 0, so the restart does not
    // show.
    if (scrollTimer > static_cast<float>(kScrollSteps)) scrollTimer = 0.0f;
    for (Scroll& s : scrolls) {
        tpm::MaterialParameter& p = s.parameter;
        // Starting from the base values each step keeps the offsets from adding up.
        p.current = p.base;
        for (tpm::MaterialParameter::Float4& v : p.current) {
            // Mode 1 scrolls only the first component, mode 2 only the second, mode 0 both.
            if (s.mode == 0 || s.mode == 1) v.v[0] += t;
            if (s.mode == 0 || s.mode == 2) v.v[1] += t;
        }
        p.Apply();
    }
}

void VuvedoFootParts_Base::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    Matrix world;
    Matrix::FromQuaternion(world, orientation);
    world.SetRow(3, {position.x, position.y, position.z, 1.0f});
    SetWorld(world);
    if (ragdoll) ragdoll->Update();
    if (model && !model->Nodes().nodes.empty()) {
        // The root node takes the new world matrix and the other nodes are derived from it. This
        // has to precede ApplyAnimationPose, which would otherwise give the ragdoll the previous
        // step's pose.
        model->Nodes().nodes[0].world = world;
        model->Nodes().UpdateWorldMatrices(0);
    }
    if (ragdoll) ragdoll->ApplyAnimationPose();
    if (contactDamage) contactDamage->hits.SendDamage(nullptr, nullptr);
    nodeTargets.Update();
    // The first recorded hit starts a 10 step countdown and later hits join the same batch. A hit
    // noticed on step 100 is sent on step 110, after which the buffer is emptied. A part without
    // durability sends nothing more.
    if (IsOnlineMode() && durability > 0.0f) {
        if (hitCountdown > 0) {
            if (--hitCountdown == 0) {
                SendHitEvent();
                hits.Clear();
            }
        } else if (hits.Count() > 0) {
            hitCountdown = kHitBatchSteps;
        }
    }
}

void VuvedoFootParts_Base::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    // A stomping leg passes through the world.
    if (busy && event.flags) *event.flags |= kContactDisabled;
}

// Broken parts accept damage too; OnDamageReaction then returns early without any effect.
bool VuvedoFootParts_Base::IsDamageable(const DamageInfo&) { return true; }

void VuvedoFootParts_Base::OnDamageReaction(DamageInfo& damage) {
    // The first struck part gives the exact point and normal. Without one, the damage position and
    // a straight up normal stand in.
    const Vector hitPoint = damage.parts.Count() > 0 ? damage.parts[0].position : damage.position;
    const Vector hitNormal = damage.parts.Count() > 0 ? damage.parts[0].normal : Vector{0.0f, 1.0f, 0.0f, 0.0f};
    if (durability <= 0.0f) {
        if (!broken) {
            // Set before the foot is called, so further hits on this object cannot explode or
            // break it a second time.
            broken = 1;
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnExplosion(hitPoint, hitNormal, 2.0f, 1.0f);
            PlaySe(kSeDestroyed);
            // The foot swaps this object out: nothing of it is touched after.
            const Vector kick = tpk::mt::Vec3Scale(damage.direction, kKnockBack);
            // Copied to locals so that the push relies on nothing that breaking the part may
            // change. The push itself comes before BreakPart.
            Vuvedo* owner = body;
            const Vector* a = nodeA;
            const Vector* b = nodeB;
            if (owner) {
                for (const VuvedoNode& node : owner->Nodes())
                    if (&node.position == a || &node.position == b) owner->Points().AddVelocity(node.point, kick);
            }
            if (foot) foot->BreakPart(this);
        }
        return;
    }
    // Only damage with practically no radius makes sparks and is recorded for the network; area
    // damage gets just the sound and the push.
    if (damage.radius <= 1e-6f) {
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnMetalSparks(hitPoint, hitNormal, damage.direction, hitEffectFactor * damage.amount);
        if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord) && damage.parts.Count() > 0)
            hits.AddHit(damage, 0, GetWorld(), maxDurability, 2.0f, 0);
    }
    PlaySe(kSeHit);
    if (!body) return;
    const Vector kick = tpk::mt::Vec3Scale(damage.direction, kKnockBack);
    for (const VuvedoNode& node : body->Nodes()) {
        if (&node.position != nodeA && &node.position != nodeB) continue;
        body->Points().AddVelocity(node.point, kick);
        // The push is applied locally in any case. Online it is also noted on the body, unless the
        // damage is flagged against recording or the body has no durability left.
        if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord) && body->durability > 0.0f) body->AddKnockBack(node.point, kick);
    }
}

void VuvedoFootParts_Base::Detach() {
    if (!IsPlayer()) LeaveTeam();
    durability = maxDurability < 0.0f ? maxDurability : 0.0f;
    broken = 1;
    // From here the ragdoll moves by itself, so the part lets go of the skeleton nodes and later
    // hits no longer push the walker.
    nodeA = nodeB = nullptr;
    Vector velocity = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 0.7f, seed1);
    tpk::mt::Vec3SetLength(velocity, 6.0f);
    const Vector axis = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 3.1415927f, seed1);
    const float angle = -0.05f + 0.1f * tpk::mt::RandomFloat(xgs::GlobalRandomSeed());
    // A quaternion takes half the angle: a draw of 0.75 gives an angle of 0.025 and h = 0.0125.
    const float h = 0.5f * angle;
    const tpk::mt::Quaternion spin{axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
    if (!ragdoll || ragdoll->GetBodyCount() == 0) return;
    // Activation comes first, because the spin and velocity are meant for bodies that no longer
    // follow the pose.
    ragdoll->ActivateRigidBody(ragdoll->GetWorld(), &ragdoll->GetBody(0), 0);
    ragdoll->ApplyRotation(spin);
    ragdoll->AddLinearVelocity(velocity);
}

// Turns the part about its own long axis so that its local z side moves toward the point, by only
// a fraction of the angle per call. A point at local x = 1, z = 1 is 0.785 rad off; with fraction
// 0.05 the part rolls about 0.039 rad. Repeated calls therefore ease toward the point instead of
// snapping.
void VuvedoFootParts_Base::RollToward(const Vector& point, float fraction) {
    const Vector d = tpk::mt::Vec3Sub(point, position);
    // This matrix dates from the last SetWorld, so it can lag behind an orientation changed since
    // then.
    const Matrix& m = GetWorld();
    const float x = tpk::mt::Vec3Dot(d, m.GetRow(0)), z = tpk::mt::Vec3Dot(d, m.GetRow(2));
    float a = (x == 0.0f && z == 0.0f) ? 0.0f : std::atan2(x, z);
    const Vector u = Axis();
    if (tpk::mt::Vec3LengthSq(u) <= 0.0f) return;
    const float h = -0.5f * fraction * a;
    const tpk::mt::Quaternion turn{u.x * std::sin(h), u.y * std::sin(h), u.z * std::sin(h), std::cos(h)};
    tpk::mt::Quaternion::Multiply(orientation, orientation, turn);
    // Repeated small products drift away from unit length, which would bring scale into the world
    // matrix.
    tpk::mt::Quaternion::Normalize(orientation);
}

// ---- Hit events ----

namespace {
float ModelScale(AnimationModel* model) { return model ? Vuvedo::BoundsScale(*model) : 0.0f; }
}  // namespace

void VuvedoFootParts_Base::SendHitEvent() {
    if (!IsOnlineMode() || !model || hits.Count() <= 0) return;
    // Only the newest hit of the batch is sent. The order and scales of the writes below must
    // match the reads in ReceiveEvent.
    const net::HitSyncBuffer::Entry& e = hits.At(hits.Start() + hits.Count() - 1);
    tpk::SerialStream stream;
    stream.WriteInt(kHitEvent);
    stream.WriteDirection(e.point, ModelScale(model.Get()) / 255.0f);
    stream.WriteDirection(e.second, 1.0f / 255.0f);
    stream.WriteDirection(e.direction, 1.0f);
    stream.WriteFloat(e.damage);
    SendEvent(stream, true);
    ++hitEventsSent;
}

void VuvedoFootParts_Base::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) return;
    if (code != kHitEvent) {
        // Rewinds to before the code, so that the base class reads the event from its beginning.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    Vector point{0.0f, 0.0f, 0.0f, 1.0f}, normal{0.0f, 0.0f, 0.0f, 0.0f}, direction{0.0f, 0.0f, 0.0f, 0.0f};
    stream.ReadDirection(point, ModelScale(model.Get()) / 255.0f);
    stream.ReadDirection(normal, 1.0f / 255.0f);
    stream.ReadDirection(direction, 1.0f);
    const float damage = stream.ReadFloat();
    // Checked after all fields are read, so the stream has moved past the event even when nothing
    // is shown.
    if (stream.IsFailed() || durability <= 0.0f || !model) return;
    const Matrix& m = GetWorld();
    // The point is in model space and is placed by this machine's copy of the part; w = 1 applies
    // the translation, while w = 0 below only turns the directions.
    const Vector at = Vector::Transform({point.x, point.y, point.z, 1.0f}, m);
    const Vector n = Vector::Transform({normal.x, normal.y, normal.z, 0.0f}, m);
    const Vector d = Vector::Transform({direction.x, direction.y, direction.z, 0.0f}, m);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnMetalSparks(at, n, d, damage * maxDurability * hitEffectFactor);
    PlaySe(kSeHit);
}

// ---- Toe ----

void VuvedoFootParts_Toe::Initialize(int32_t which) {
    // The base call loads the model that the damage locator is read from.
    VuvedoFootParts_Base::Initialize(which);
    if (!model || !LocatorInModel(*model, kDamagePoint, GetWorld(), damagePoint))
        tpk::DebugPrint(u"VuvedoFootParts_Toe( no damage locator : %ls)\n", kDamagePoint);
    damageRadius = model ? LocatorRadius(*model, kDamagePoint) : 0.0f;
}

void VuvedoFootParts_Toe::OnLevel(float level) {
    const GameDataLink& data = GetGameData();
    // Level 10 gives 50 and level 20 gives 90, before the attack and player count factors.
    strike.amount = (4.0f * level + 10.0f) * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
}

void VuvedoFootParts_Toe::Update(const xgs::game::UpdateContext& context) {
    // The base update comes first, so the damage sphere sits where the toe is on this step and not
    // on the last one.
    VuvedoFootParts_Base::Update(context);
    // Both flags and some durability are needed, so a broken toe deals no damage.
    if (durability > 0.0f && busy && attacking) {
        strike.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
        strike.position = Vector::Transform(damagePoint, GetWorld());
        strike.radius = damageRadius;
        strike.attackerTeam = team;
        hit_query::SphereDamage(strike, nullptr, &alreadyHit, damageRadius, 9);
        ++strikeQueries;
    } else {
        // The set is kept through consecutive attacking steps and emptied as soon as the attack
        // ends, so each thrust starts with no targets marked as hit.
        alreadyHit.Clear();
    }
}
