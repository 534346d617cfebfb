/*
 * Runs a walker whose body hangs from the hips of three or more legs, simulated as chains of
 * points in one verlet system. PreUpdate reads input, steps the body and cannon states, relaxes
 * the chains and derives the body's matrix from the first three hips; Update then poses model,
 * ragdoll and feet with it. The body states move one foot at a time and return to standing once
 * the feet are idle, which is also when an online copy takes up the sender's latest foot event.
 * Damage pushes the hips and, at zero durability, starts the collapse.
 */
#include "game/enemies/walkers/vuvedo/Vuvedo.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "platform/physics/Query.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {


// Null when the scene has no physics world; both casts below test for that.
pal::physics::World* SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

Vector Horizontal(const Vector& v) { return {v.x, 0.0f, v.z, 0.0f}; }

// Brings an angle between -pi and pi, so that a turn takes the short way: 1.5 pi becomes -0.5 pi.
// std::fmod keeps the sign of its input, which is why negative results are first lifted by a full
// turn.
float WrapPi(float a) {
    a = std::fmod(a, 2.0f * Vuvedo::kPi);
    if (a < 0.0f) a += 2.0f * Vuvedo::kPi;
    if (a > Vuvedo::kPi) a -= 2.0f * Vuvedo::kPi;
    return a;
}

// The rotation of angle about a unit axis as a quaternion.
tpk::mt::Quaternion AxisAngle(const Vector& axis, float angle) {
    // A quaternion holds half the angle: 90 degrees about Y gives y = w = 0.707. With an axis that
    // is not of length one the result is no longer a pure rotation.
    const float h = 0.5f * angle, s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

}  // namespace

// ---- Scene casts ----

float Vuvedo::CastRay(const Vector& from, const Vector& to) {
    // Returns how far along the way the closest hit lies, from 0 to 1, or -1 for no hit or no
    // physics world. Zero is a real hit, so callers have to test for >= 0.
    pal::physics::World* world = SceneWorld();
    if (!world) return -1.0f;
    pal::physics::ClosestRayHitCollector hit;
    world->CastRay({xgs::havok::ToPhysics(from), xgs::havok::ToPhysics(to), kRayFilter}, hit);
    return hit.HasHit() ? hit.GetHit().fraction : -1.0f;
}

// Moves a sphere along the line and writes the closest hit's position to out. When it returns
// false, out has not been touched.
bool Vuvedo::SweepSphere(const Vector& from, const Vector& to, float radius, Vector& out) {
    pal::physics::World* world = SceneWorld();
    if (!world) return false;
    // The probe below carries only a bare pointer to the shape, so this reference has to live
    // until the cast is done.
    const pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(radius);
    if (!sphere.Get()) return false;
    pal::physics::Collidable probe;
    probe.shape = sphere.Get();
    probe.transform.translation = xgs::havok::ToPhysics(from);
    probe.filterInfo = kRayFilter;
    pal::physics::ClosestCdPointCollector collector;
    world->LinearCast(probe, xgs::havok::ToPhysics(to), collector);
    if (!collector.HasHit()) return false;
    out = xgs::havok::FromPhysics(collector.GetHit().position);
    out.w = 1.0f;
    return true;
}

// ---- Construction ----

Vuvedo::Vuvedo(InitParam& param) : GameObjectBase(param) {
    // The order of the steps matters: the nodes need world matrices before InitializeFoot reads
    // the hip locators, and the feet must exist before ApplyLevel hands them the level. A missing
    // model, clip or ragdoll is logged and construction goes on.
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Big;
    const Vector z = GetWorld().GetRow(2);
    // The yaw of the body's Z axis: facing +X gives half pi. UpdateHips turns the hips toward this
    // angle, so it has to start at the placed direction or the body would swing round by itself.
    heading = (z.x == 0.0f && z.z == 0.0f) ? 0.0f : std::atan2(z.x, z.z);
    bounds.Init(GetPosition(), 9, 100.0f, -1000.0f, 1000.0f);

    const tpk::TpoDocument document = GetParameterDocument();
    if (!model.CreateFromParameter(GetWorld(), document, kKeyModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"Vuvedo::Vuvedo( no model : %ls)\n", kKeyModel);
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) {
        mainLayer = controller.FindLayer(u"main");
        rollAnimation = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, u"roll", false) : -1;
        if (rollAnimation >= 0) controller.PlayIndex(mainLayer, rollAnimation, 0);
    }
    if (mainLayer < 0 || rollAnimation < 0) tpk::DebugPrint("Vuvedo::Vuvedo( no main layer or roll )\n");
    materials.SetInstance(&model.Draw());
    if (const tpk::TpoValue* list = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = materials.Load(list);
        // A slot without a track is kept as -1, so tracks[1] still means the second list entry
        // when the first is absent.
        for (int32_t i = 0; i < 2; ++i) tracks[i] = materials.GetTrack(first + i) ? first + i : -1;
        materials.Play(tracks[0], 2);
    }
    // Feet first: the hip locators are read off the placed model.
    InitializeFoot(document);
    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this))
        RagdollController::SetupContactSound(&contactSound, &ragdoll, document.FindValue(kKeyRagdollContact));
    else
        tpk::DebugPrint(u"Vuvedo::Vuvedo( no ragdoll : %ls)\n", kKeyRagdoll);
    SetupCannon();
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    bodyAgent.Bind(&bodyRecord, this);
    // On a remote copy State_Stand changes the action by a number that came from the sender, so
    // both ends need this table built alike.
    bodyRecord.table.AddMethods<Vuvedo>(this, {&Vuvedo::State_Fall, &Vuvedo::State_Wait, &Vuvedo::State_Stand,
                                               &Vuvedo::State_Walk, &Vuvedo::State_Dead, &Vuvedo::State_FootStomp});
    bodyAgent.ChangeAction(&Vuvedo::State_Wait);
    cannonAgent.Bind(this, &cannonRecord);
    cannonAgent.ChangeState(&Vuvedo::State_CannonIdle);
    attackAgent.Bind(this, &attackRecord);

    if (model.IsCreated()) {
        ModelNodeEffect::Settings smoke;
        smoke.m_scale = 1.8f;
        smoke.m_speed_scale = 3.0f;
        damageSmoke.Setup(this, &model, smoke);
    }
    // At level 10 the level / 10 factor on durability is exactly 1.
    ApplyLevel(10.0f);
    if (IsOnlineMode()) {
        sendsTargetEvents = true;
        InitNetwork();
    }
}

Vuvedo::~Vuvedo() {
    if (chargeSound) chargeSound->Stop();
    if (motionSound) motionSound->Stop();
    chargeSound.Reset();
    motionSound.Reset();
    nodeTargets.entries.clear();
    parts.clear();
    ragdoll.Release();
    feet.clear();
}

// Builds the feet, their points and links, and the rest frame. With fewer than kMinFeet entries it
// returns false and leaves feet empty, and PreUpdate then stops short of the solver. Entries
// beyond kMaxFeet are ignored.
bool Vuvedo::InitializeFoot(const tpk::TpoDocument& document) {
    const tpk::TpoValue* config = document.FindValue(kKeyBodyConfig);
    const int32_t count = config ? std::min(config->GetArrayCount(), kMaxFeet) : 0;
    if (count < kMinFeet) {
        // The body's frame is built from three hips: with fewer there is none.
        tpk::DebugPrint("Vuvedo::InitializeFoot( body_config needs three feet, has %d )\n", count);
        return false;
    }
    feet.resize(static_cast<size_t>(count));
    size_t nodeCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = config->GetElement(i);
        const tpk::TpoValue* key = element ? element->GetElement(1) : nullptr;
        const char16_t* name = key ? key->GetString(u"") : u"";
        feet[static_cast<size_t>(i)].foot = tpk::ut::SmartPtr<VuvedoFoot>(new VuvedoFoot(*this, document.FindValue(name)));
        // One node for the hip and one for each part: three feet of four parts need 3 * 5 = 15.
        nodeCount += feet[static_cast<size_t>(i)].foot->Parts().size() + 1;
    }
    // The verlet points point into this buffer: it is sized once.
    nodes.assign(nodeCount, VuvedoNode());
    Matrix inverse;
    if (!Matrix::Inverse(inverse, GetWorld())) inverse = tpk::mt::kIdentityMatrix;
    const Vector centre = GetPosition();
    size_t h = 0;
    for (int32_t i = 0; i < count; ++i) {
        FootEntry& entry = feet[static_cast<size_t>(i)];
        const tpk::TpoValue* element = config->GetElement(i);
        const tpk::TpoValue* hipName = element ? element->GetElement(0) : nullptr;
        tpm::ModelLocator hip;
        Vector world = centre;
        if (hipName && model.GetMabEntry(&hip, hipName->GetString(u""))) {
            Matrix at;
            hip.GetWorldMatrix(at);
            world = at.GetRow(3);
        } else {
            tpk::DebugPrint(u"Vuvedo::InitializeFoot( no hip locator : %ls)\n", hipName ? hipName->GetString(u"") : u"");
        }
        world.w = 1.0f;
        // The hip in the body's own space. It serves the rest frame below and, turned with the
        // body, gives ChooseStepFoot the side on which the foot belongs.
        entry.hipRest = Vector::Transform(world, inverse);
        entry.hipRest.w = 1.0f;
        // The chain starts out level, leading straight away from the body's centre. A hip without
        // a locator sits at the centre, so d stays zero and its points start on top of one
        // another.
        Vector d = Horizontal(tpk::mt::Vec3Sub(world, centre));
        if (tpk::mt::Vec3LengthSq(d) > 0.0f) tpk::mt::Vec3SetLength(d, kChainSpacing);
        const size_t n = entry.foot->Parts().size();
        nodes[h].position = world;
        nodes[h].acceleration = {0.0f, kHipAcceleration, 0.0f, 1.0f};
        for (size_t k = 1; k <= n; ++k) {
            nodes[h + k].position = tpk::mt::Vec3Add(nodes[h + k - 1].position, d);
            nodes[h + k].position.w = 1.0f;
            nodes[h + k].acceleration = {0.0f, kChainAcceleration, 0.0f, 1.0f};
        }
        entry.hip = &nodes[h];
        entry.foot->BindNodes(&nodes[h], n > 0 ? &nodes[h + 1] : nullptr);
        nodes[h].point = verlet.AddPoint(&nodes[h].position, kHipMass, kDamping, 0);
        for (size_t k = 1; k <= n; ++k) {
            // Only the last point of a chain is pinned: it holds the foot's end in place while the
            // joints and the hip move with the solver. A foot without parts has no pinned point.
            nodes[h + k].point = verlet.AddPoint(&nodes[h + k].position, kChainMass, kDamping, k == n ? VerletSystem::kPinned : 0);
            const VuvedoFootParts_Base* part = entry.foot->Parts()[k - 1]->Part();
            // The link takes the part's own length, not the starting gap, so the solver draws the
            // chain to its true size.
            verlet.AddLinkWithLength(nodes[h + k - 1].point, nodes[h + k].point, 1.0f, part ? part->Length() : kChainSpacing);
        }
        h += n + 1;
    }
    // Links the hips into a closed ring, with three feet 0-1, 1-2 and 2-0. The modulo closes it.
    // The body's frame is taken from these hips, so they have to hold together.
    for (int32_t i = 0; i < count; ++i) {
        const VuvedoNode* a = feet[static_cast<size_t>(i)].hip;
        const VuvedoNode* b = feet[static_cast<size_t>((i + 1) % count)].hip;
        verlet.AddLink(a->point, b->point, 1.0f, 0);
    }
    // The frame the hips form in body space at rest. PreUpdate compares the moving hips with it,
    // so hips in their rest places give back the matrix the body was placed with.
    const Matrix rest = FrameOf(feet[0].hipRest, feet[1].hipRest, feet[2].hipRest);
    if (!Matrix::Inverse(restInverse, rest)) restInverse = tpk::mt::kIdentityMatrix;
    bodyMatrix = GetWorld();
    // A flat list of weak handles, foot by foot and from hip to tip, which PartAt and GetPart
    // index.
    for (const FootEntry& entry : feet)
        for (const auto& holder : entry.foot->Parts()) parts.push_back(holder->handle);
    return true;
}

// Without a muzzle locator the glow sits at the body's position. The emitter starts switched off;
// State_CannonCharge turns it on and off.
void Vuvedo::SetupCannon() {
    if (!model.GetMabEntry(&muzzle, kMuzzle)) tpk::DebugPrint(u"Vuvedo::Vuvedo( no muzzle : %ls)\n", kMuzzle);
    Vector at = GetPosition();
    if (muzzle.IsValid()) {
        Matrix m;
        muzzle.GetWorldMatrix(m);
        at = m.GetRow(3);
    }
    glow.Setup(ChargeGlow(15, -1.0f / 3.0f, at), tpk::mt::kIdentityMatrix);
    glow.GetCore().Param().m_emit_continuously = false;
}

ParticleEmitterCore::InitParam Vuvedo::ChargeGlow(uint32_t life, float growth, const Vector& at) {
    ParticleEmitterCore::InitParam p;
    p.m_texture_name = u"APP:\\EFFECT\\BASIC.RAB@Particle3_k.DDS";
    p.m_life_min = p.m_life_max = life;
    p.m_initial_count = 2;
    p.m_size_min = p.m_size_max = 5.0f;
    p.m_size_growth = growth;
    p.m_color_start_a = {0.3f, 0.3f, 1.0f, 1.0f};
    p.m_color_end = {0.0f, 0.0f, 0.0f, 1.0f};
    p.m_position = at;
    p.m_emit_continuously = true;
    return p;
}

// ---- Level ----

void Vuvedo::ApplyLevel(float level) {
    // Sets the current durability along with the maximum, so a call on a damaged body also
    // restores it. Level 20 gives twice the base durability before the enemy and player factors.
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float players = data.GetPlayerCountFactor();
    maxDurability = durability = level / 10.0f * baseDurability * factors.durability * players;
    hitEffectFactor = HitEffectFactor(level);
    for (const FootEntry& entry : feet)
        if (entry.foot) entry.foot->SetLevel(level);
    const tpk::TpoDocument document = GetParameterDocument();
    const char16_t* bulletName = document.GetString(kKeyBullet, u"");
    xgs::game::System* system = xgs::game::System::GetInstance();
    bulletFactory = system && bulletName[0] ? system->GetSceneObjectFactory(bulletName) : nullptr;
    if (!bulletFactory) tpk::DebugPrint(u"Vuvedo::ApplyLevel( no bullet factory : %ls)\n", bulletName);
    cannonBullet.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    cannonBullet.m_alive_time = 1800;
    // aimSpeed has to match the bullet's speed, since FireCannon aims with it. Level 10 gives 0.5
    // + 0.065 = 0.565.
    cannonBullet.m_speed = aimSpeed = 0.5f + 0.0065f * level;
    cannonBullet.m_damage = (20.0f + 1.5f * level) * factors.attack * players;
    // Grows by 0.025 a level until the cap of 20, which is reached at level 400.
    cannonBullet.m_explosion = std::min(10.0f + 0.025f * level, 20.0f);
    cannonBullet.m_size = 6.0f;
    // The plasma's colour: a pale core in a strong blue.
    cannonBullet.m_color = {0.4f, 0.4f, 3.0f, 1.0f};
    cannonBullet.m_gravity_factor = 0.5f;
    cannonBullet.m_custom_parameter = document.FindValue(kKeyBulletParam);
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->GetSePreset(kSeImpact, &cannonBullet.m_hit_se);
    spreadAngle = 0.0f;
}

// ---- Per step ----

void Vuvedo::PlaySe(const char16_t* name, const Vector& at) {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->PlayPresetSe(name, at);
}

void Vuvedo::SafeUpdate() {
    model.UpdateTransform();
    glow.SetMatrix(tpk::mt::kIdentityMatrix);
    damageSmoke.SetMatrices();
}

void Vuvedo::ReadInputs() {
    // A player's input comes first. With neither a player nor the AI update applied the input is
    // cleared, or the last order would keep the body walking; with the AI running it is left as it
    // stands.
    if (playerInput) {
        const auto& axes = playerInput->axes;
        input.move = {axes[0].value, 0.0f, axes[1].value, 1.0f};
        // PreUpdate adds the turn to the heading every step, so an axis value of 1 changes the
        // heading by -0.01 radians a step.
        input.turn = axes[2].value * -0.01f;
        input.stomp = playerInput->buttons[0].held ? 1 : 0;
        input.fire = playerInput->buttons[1].held ? 1 : 0;
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        input.Clear();
    }
}

void Vuvedo::PreUpdate(const xgs::game::UpdateContext& context) {
    --contactSound.cooldown;
    if (IsOnlineMode()) UpdateNetwork();
    // The emitter's position is moved to the muzzle before it updates, so that its new particles
    // do not trail a step behind.
    if (muzzle.IsValid()) {
        Matrix at;
        muzzle.GetWorldMatrix(at);
        glow.GetCore().Param().m_position = at.GetRow(3);
    }
    glow.GetCore().Update();
    ReadInputs();
    heading += input.turn;
    // A stomp is kept as a request because State_Stand acts only once the feet are idle, so a
    // press in the middle of a step still counts. Fire is not kept: it starts a charge only while
    // the body stands or walks and the cannon is idle, and holding it charges again after each
    // shot.
    if (durability > 0.0f) {
        if (input.stomp) {
            stompRequest = 1;
        } else if (input.fire && (IsAction(&Vuvedo::State_Stand) || IsAction(&Vuvedo::State_Walk)) &&
                   cannonAgent.IsRunning(&Vuvedo::State_CannonIdle)) {
            cannonAgent.ChangeState(&Vuvedo::State_CannonCharge);
        }
    }
    // The states run before the solver because State_Fall moves the nodes itself and sets
    // suspendSolver, which has to hold for this same step.
    StateMachine::Step(bodyRecord, context);
    StateMachine::Step(cannonRecord, context);
    // Without feet there is no frame to build, and feet[0] to feet[2] below would be out of range.
    if (feet.size() < static_cast<size_t>(kMinFeet)) return;
    for (const VuvedoNode& node : nodes) verlet.AddVelocity(node.point, node.acceleration);
    // The hips are turned before the relaxing, so that the links bring the chains along in the
    // same step.
    UpdateHips();
    if (!suspendSolver) verlet.Step(kRelaxPasses);
    const Matrix frame = FrameOf(feet[0].hip->position, feet[1].hip->position, feet[2].hip->position);
    // Vectors are rows, so the left matrix acts first: a body point goes into the rest hips' frame
    // and from there out to the world with the hips as they are now.
    Matrix::Multiply(bodyMatrix, restInverse, frame);
    SetWorld(bodyMatrix);
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) {
        controller.Update(1.0f);
        controller.ComputePose(mainLayer);
    }
}

// Builds axes from three points: X from p0 to p1, Y normal to their plane, Z in the plane on p2's
// side, with the origin at their mean. Points (0,0,0), (2,0,0) and (1,0,3) give Y along (0,-6,0),
// Z along (0,0,12) and the origin (1,0,1). Points on one line leave Y and Z zero, so there is no
// frame to find.
Matrix Vuvedo::FrameOf(const Vector& p0, const Vector& p1, const Vector& p2) {
    const Vector x = tpk::mt::Vec3Sub(p1, p0);
    const Vector y = tpk::mt::Vec3Cross(x, tpk::mt::Vec3Sub(p2, p0));
    const Vector z = tpk::mt::Vec3Cross(y, x);
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(0, {x.x, x.y, x.z, 0.0f});
    m.SetRow(1, {y.x, y.y, y.z, 0.0f});
    m.SetRow(2, {z.x, z.y, z.z, 0.0f});
    Matrix::Orthonormalize(m);
    m.SetRow(3, {(p0.x + p1.x + p2.x) / 3.0f, (p0.y + p1.y + p2.y) / 3.0f, (p0.z + p1.z + p2.z) / 3.0f, 1.0f});
    return m;
}

float Vuvedo::TiltStep(float a) { return a <= kTiltLimit ? kTiltShare * a : kTiltLimit + kTiltShare * (a - kTiltLimit); }

void Vuvedo::UpdateHips() {
    // A waiting body is held by its hips: they are pinned and stopped each step, after PreUpdate
    // has added the nodes' acceleration. The first step in another state frees them again.
    if (IsAction(&Vuvedo::State_Wait)) {
        for (const FootEntry& entry : feet) {
            verlet.SetPinned(entry.hip->point, true);
            verlet.StopPoint(entry.hip->point);
        }
        return;
    }
    for (const FootEntry& entry : feet) verlet.SetPinned(entry.hip->point, false);
    const Vector p0 = feet[0].hip->position, p1 = feet[1].hip->position, p2 = feet[2].hip->position;
    // The factors stand the other way round than in FrameOf, so this normal points against that Y
    // axis and is measured against straight down. The order of the first three hips therefore
    // matters: (0,0,0), (0,0,1), (1,0,0) give (0,-1,0), which is level, while swapping the last
    // two would give up.
    Vector n = tpk::mt::Vec3Cross(tpk::mt::Vec3Sub(p2, p0), tpk::mt::Vec3Sub(p1, p0));
    tpk::mt::Vec3Normalize(n);
    const Vector down{0.0f, -1.0f, 0.0f, 0.0f};
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(n, down)) <= kLevelEpsilon) return;
    tpk::mt::Quaternion tilt = tpk::mt::kIdentityQuaternion;
    Vector axis = tpk::mt::Vec3Cross(n, down);
    // A zero axis means the normal points exactly along or against down. There is then no axis to
    // turn about, and normalising it would divide by zero, so the tilt stays the identity.
    if (tpk::mt::Vec3LengthSq(axis) > 0.0f) {
        tpk::mt::Vec3Normalize(axis);
        // Rounding can push the dot product of two unit vectors just past 1, where std::acos
        // returns NaN, and that would spread to the hips' positions.
        const float a = std::acos(std::clamp(tpk::mt::Vec3Dot(n, down), -1.0f, 1.0f));
        tilt = AxisAngle(axis, TiltStep(a));
    }
    const float yaw = tpk::mt::DirectionToPitchYaw(GetWorld().GetRow(2)).y;
    // The heading adds up without limit, so the difference is wrapped to the short way round. Only
    // the share kYawShare of it is applied, which makes the body ease into a turn.
    const float f = WrapPi(heading - yaw);
    const tpk::mt::Quaternion turn = AxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, kYawShare * f);
    tpk::mt::Quaternion q;
    tpk::mt::Quaternion::Multiply(q, tilt, turn);
    // The quaternion fills only the axes; the translation row is read (times 0) by the turn below.
    Matrix r = tpk::mt::kIdentityMatrix;
    Matrix::FromQuaternion(r, q);
    // The hips turn about their own mean, so the rotation does not shift the body.
    Vector centre{0.0f, 0.0f, 0.0f, 1.0f};
    for (const FootEntry& entry : feet) centre = tpk::mt::Vec3Add(centre, entry.hip->position);
    const float inv = 1.0f / static_cast<float>(feet.size());
    centre = {centre.x * inv, centre.y * inv, centre.z * inv, 1.0f};
    for (const FootEntry& entry : feet) {
        Vector d = tpk::mt::Vec3Sub(entry.hip->position, centre);
        d.w = 0.0f;
        const Vector turned = Vector::Transform(d, r);
        entry.hip->position = {centre.x + turned.x, centre.y + turned.y, centre.z + turned.z, 1.0f};
    }
}

void Vuvedo::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    ragdoll.Update();
    // Node 0 is the root: it takes the body's matrix and passes it down to the other nodes before
    // the ragdoll takes over the pose.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = bodyMatrix;
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
    for (const FootEntry& entry : feet)
        if (entry.foot) entry.foot->Update(context);
    const Vector at = GetPosition();
    if (chargeSound) chargeSound->SetPosition(at);
    if (motionSound) motionSound->SetPosition(at);
    if (model.IsCreated()) damageSmoke.Update();
    materials.Update(context.stepsLeft, 1.0f);
    nodeTargets.Update();
}

// ---- Walking ----

bool Vuvedo::AreAllFeetIdle() const {
    // An empty list counts as idle, so a body without feet does not get stuck in State_Walk.
    for (const FootEntry& entry : feet)
        if (entry.foot && !entry.foot->IsIdle()) return false;
    return true;
}

// Twice the longest stride among the feet whose tip is intact, and zero once none is left.
float Vuvedo::GetFootReach() const {
    float reach = 0.0f;
    for (const FootEntry& entry : feet)
        if (entry.foot && entry.foot->HasIntactTip()) reach = std::max(reach, 2.0f * entry.foot->Stride());
    return reach;
}

// Sets the turn input from the point's place in the body's own axes. The angle is cut to one
// radian either way, so a point 90 degrees off (1.57) turns the body at the same kTurnGain as one
// behind it, and smaller errors turn it in proportion. A point right at the body gives no turn.
void Vuvedo::TurnToward(const Vector& point) {
    const Vector d = tpk::mt::Vec3Sub(point, GetPosition());
    const Matrix& m = GetWorld();
    const float x = tpk::mt::Vec3Dot(d, m.GetRow(0)), z = tpk::mt::Vec3Dot(d, m.GetRow(2));
    const float a = (x == 0.0f && z == 0.0f) ? 0.0f : WrapPi(std::atan2(x, z));
    input.turn = std::clamp(a, -1.0f, 1.0f) * kTurnGain;
}

// Works out where each foot belongs and returns the one farthest from its place. When no foot is
// off its place the result is feet.size(), which is not a valid index, so callers must test it.
// The places stay in stepTarget, where State_Walk reads them.
int32_t Vuvedo::ChooseStepFoot() {
    Matrix rotation = GetWorld();
    rotation.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
    Vector c;
    bounds.Extend(c, GetPosition());
    int32_t chosen = static_cast<int32_t>(feet.size());
    float best = 0.0f;
    for (size_t i = 0; i < feet.size(); ++i) {
        FootEntry& entry = feet[i];
        const float stride = entry.foot->Stride();
        Vector r = Vector::Transform({entry.hipRest.x, entry.hipRest.y, entry.hipRest.z, 0.0f}, rotation);
        r = Horizontal(r);
        if (tpk::mt::Vec3LengthSq(r) > 0.0f) tpk::mt::Vec3SetLength(r, std::max(0.5f * stride, 0.0f));
        // Half a stride out on the hip's own side, plus up to a stride along the input. With a
        // stride of 10, a hip on the X side and an input of 1 along Z, the foot belongs at c + (5,
        // 0, 10).
        entry.stepTarget = {c.x + r.x + input.move.x * stride, c.y + r.y + input.move.y * stride,
                            c.z + r.z + input.move.z * stride, 1.0f};
        const Vector tip = entry.foot->Tip();
        // Height is left out, so a foot on a step or a slope does not look out of place because of
        // it.
        const float dx = tip.x - entry.stepTarget.x, dz = tip.z - entry.stepTarget.z;
        const float d = dx * dx + dz * dz;
        if (d > best) best = d, chosen = static_cast<int32_t>(i);
    }
    return chosen;
}

// ---- Body actions ----

void Vuvedo::StepFall() {
    // The ray covers just this step's drop, so the body lands in the step that would have passed
    // the ground: at a speed of -2 a hit at 0.25 moves it by -0.5. The nodes are moved, not the
    // world matrix, because PreUpdate rebuilds that matrix from the hips.
    fallSpeed -= kFallGravity;
    const Vector from = GetPosition();
    const Vector to{from.x, from.y + fallSpeed, from.z, 1.0f};
    const float f = CastRay(from, to);
    const float dy = f >= 0.0f ? fallSpeed * f : fallSpeed;
    for (VuvedoNode& node : nodes) node.position.y += dy;
    if (f >= 0.0f) ChangeAction(&Vuvedo::State_Wait);
}

void Vuvedo::State_Fall(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The ends of the chains are pinned, so a running solver would drag at the falling hips
        // through the links. The leaving phase switches it back on.
        suspendSolver = 1;
        fallSpeed = kFallStart;
    } else if (phase == 1) {
        StepFall();
    } else {
        suspendSolver = 0;
    }
}

void Vuvedo::State_Wait(int32_t phase, void*, void*) {
    // 0.25 is a squared length, so an input longer than 0.5 wakes the body.
    if (phase == 1 && (encountered || tpk::mt::Vec3LengthSq(input.move) > 0.25f))
        ChangeAction(&Vuvedo::State_Stand);
}

void Vuvedo::State_Stand(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The body comes back to standing after each step or stomp, so the sound is started only
        // when it is not already playing.
        if (!motionSound || !motionSound->IsPlaying()) {
            xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
            audio::SePreset preset;
            if (player && player->GetSePreset(kSeMotion, &preset)) motionSound = player->Play3D(preset, GetPosition());
        }
        return;
    }
    if (phase != 1 || !AreAllFeetIdle()) return;
    if (IsRemoteCopy()) {
        // A copy acts on the newest event alone: with lastTaken at 3 and count at 5 it runs one
        // action and goes straight to 5. Like the sender, it first waits until its feet are idle.
        if (online.lastTaken < online.count) {
            online.lastTaken = online.count;
            bodyAgent.ChangeAction(static_cast<uint32_t>(online.actionIndex));
        }
        return;
    }
    bool changed = false;
    const float moveSq = input.move.x * input.move.x + input.move.y * input.move.y + input.move.z * input.move.z;
    // A stomp goes before walking, and clearing the request makes one request give one stomp.
    if (stompRequest) {
        stompRequest = 0;
        ChangeAction(&Vuvedo::State_FootStomp);
        changed = true;
    } else if (moveSq >= 1e-4f || std::fabs(input.turn) >= 1e-4f) {
        ChangeAction(&Vuvedo::State_Walk);
        changed = true;
    }
    // Sent after the change because the new state's first phase fills in the online action, foot
    // and target that a copy acts on.
    if (changed && IsOnlineMode()) {
        ++online.count;
        SendFootEvent();
    }
}

void Vuvedo::State_Walk(int32_t phase, void*, void*) {
    if (phase == 0) {
        const int32_t count = static_cast<int32_t>(feet.size());
        if (IsRemoteCopy()) {
            // A copy does not choose for itself but uses the sender's foot and target. An index
            // out of range sends it back to standing; that covers the sender's no-step value,
            // which equals the number of feet.
            if (online.footIndex < 0 || online.footIndex >= count) {
                ChangeAction(&Vuvedo::State_Stand);
                return;
            }
            feet[static_cast<size_t>(online.footIndex)].foot->StepTo(online.target);
            return;
        }
        if (IsOnlineMode()) {
            online.footIndex = -1;
            online.actionIndex = BodyActionIndex();
        }
        const int32_t chosen = ChooseStepFoot();
        if (chosen < count) {
            FootEntry& entry = feet[static_cast<size_t>(chosen)];
            // Only steps that the foot accepts are counted, while the target is recorded either
            // way.
            if (entry.foot->StepTo(entry.stepTarget)) ++stepsTaken;
            online.target = entry.stepTarget;
        }
        online.footIndex = chosen;
        return;
    }
    if (phase == 1 && AreAllFeetIdle()) ChangeAction(&Vuvedo::State_Stand);
}

void Vuvedo::State_FootStomp(int32_t phase, void*, void*) {
    if (phase == 0) {
        const int32_t count = static_cast<int32_t>(feet.size());
        GameObjectBase* target = GetLiveTarget();
        if (IsRemoteCopy()) {
            if (online.footIndex < 0 || online.footIndex >= count) {
                ChangeAction(&Vuvedo::State_Stand);
                return;
            }
            feet[static_cast<size_t>(online.footIndex)].foot->Stomp(target);
            return;
        }
        if (IsOnlineMode()) {
            online.footIndex = -1;
            online.actionIndex = BodyActionIndex();
        }
        const Vector at = GetPosition();
        // Picks the foot whose tip is nearest the body's position, among those with an intact tip.
        // The test for chosen < 0 lets the first candidate in whatever its distance.
        int32_t chosen = -1;
        float best = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const VuvedoFoot& foot = *feet[static_cast<size_t>(i)].foot;
            if (!foot.HasIntactTip()) continue;
            const float d = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(foot.Tip(), at));
            if (chosen < 0 || d < best) chosen = i, best = d;
        }
        // With no intact tip left there is nothing to stomp with. The online foot index stays at
        // -1, so a copy turns back as well.
        if (chosen < 0) {
            ChangeAction(&Vuvedo::State_Stand);
            return;
        }
        feet[static_cast<size_t>(chosen)].foot->Stomp(target);
        // A stomp made without a live target still happens but is not counted.
        if (target) ++stomps;
        online.footIndex = chosen;
        return;
    }
    if (phase == 1 && AreAllFeetIdle()) ChangeAction(&Vuvedo::State_Stand);
}

void Vuvedo::State_Dead(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Body 0 exists only if the ragdoll was set up, hence the test on the count.
        if (ragdoll.GetBodyCount() > 0) ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(0), 0);
        const Vector axis = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kPi, xgs::GlobalRandomSeed());
        // A random value from 0 to 1 becomes -0.01 to 0.01 radians, so the wreck gets a slight
        // turn either way about a random axis.
        const float angle = -0.01f + 0.02f * tpk::mt::RandomFloat(seed1);
        ragdoll.ApplyRotation(AxisAngle(axis, angle));
        for (const FootEntry& entry : feet)
            if (entry.foot) entry.foot->Kill();
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion(GetPosition(), tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kPi, seed1),
                                    8.0f, 1.0f);
        return;
    }
    if (phase == 1 && bodyRecord.time > kDeadRemoveAfter) Remove();
}

// ---- Cannon ----

void Vuvedo::State_CannonIdle(int32_t, void*, void*) {}

void Vuvedo::State_CannonCharge(int32_t phase, void*, void*) {
    ParticleEmitterCore::InitParam& p = glow.GetCore().Param();
    if (phase == 0) {
        p.m_emit_continuously = true;
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        audio::SePreset preset;
        if (player && player->GetSePreset(kSeCharge, &preset)) chargeSound = player->Play3D(preset, GetPosition());
        return;
    }
    // Undoes what entering began, so glow and sound end however the charge is left.
    if (phase == 2) {
        p.m_emit_continuously = false;
        if (chargeSound) chargeSound->Stop();
        chargeSound.Reset();
        return;
    }
    p.m_size_min = p.m_size_max = std::min(4.0f * bodyRecord.time, 10.0f);
    // The shot goes off once the step count passes kCannonChargeSteps. The change to idle follows
    // at once, so one charge gives one shot.
    if (cannonRecord.steps > kCannonChargeSteps) {
        FireCannon();
        cannonAgent.ChangeState(&Vuvedo::State_CannonIdle);
    }
}

// Aims at the carrier while the target is in one, and otherwise at the target itself. Without a
// target it returns false and leaves out alone.
bool Vuvedo::AimPointOf(const GameObjectBase* target, Vector& out) {
    if (!target) return false;
    const xgs::game::SceneObject* carrier = target->GetCarrier();
    out = carrier ? carrier->GetWorld().GetRow(3) : target->GetPosition();
    out.w = 1.0f;
    return true;
}

void Vuvedo::FireCannon() {
    PlaySe(kSeFire, GetPosition());
    Matrix at = GetWorld();
    if (muzzle.IsValid()) muzzle.GetWorldMatrix(at);
    const Vector from = at.GetRow(3);
    cannonBullet.m_team = team;
    // The shift leaves the top 16 bits of a 64-bit value, so the seed lies between 0 and 65535.
    cannonBullet.m_random_seed = static_cast<uint32_t>(tpk::mt::RandomStep(seed1) >> 48);
    // The muzzle's Z axis, or the body's without a muzzle, is the direction of a shot that has no
    // aim point. With one, the line below passes it on to be aimed.
    Vector direction = at.GetRow(2);
    Vector aim;
    if (TargetPoint(aim)) cannonBullet.AimAtKeepSpeed(&direction, aim, from, aimSpeed);
    if (tpk::mt::Vec3LengthSq(direction) > 0.0f) tpk::mt::Vec3Normalize(direction);
    direction = tpk::mt::RandomDirectionInCone(direction, 0.0f, spreadAngle, seed1);
    Matrix world;
    Matrix::FromDirection(world, direction);
    world.SetRow(3, {from.x, from.y, from.z, 1.0f});
    ++cannonShots;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && bulletFactory) system->CreateSceneObject(&world, bulletFactory, cannonBullet);
}

// ---- Damage, messages, teams ----

bool Vuvedo::IsDamageable(const DamageInfo&) { return true; }

void Vuvedo::OnDamageReaction(DamageInfo& damage) {
    if (durability <= 0.0f) {
        // Hits can still arrive while the wreck lies there; this flag makes the collapse, its
        // sound and its material track start once.
        if (dead) return;
        dead = 1;
        ChangeAction(&Vuvedo::State_Dead);
        PlaySe(kSeDeath, GetPosition());
        if (motionSound) motionSound->Stop();
        motionSound.Reset();
        materials.Play(tracks[1], 1);
        return;
    }
    // A radius of practically zero marks a direct hit, which gets the sound, the sparks and the
    // online hit record. Damage with a radius skips these but still pushes the hips below.
    if (damage.radius <= 1e-6f) {
        PlaySe(kSeHit, GetPosition());
        if (damage.parts.Count() > 0)
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
                effects->SpawnMetalSparks(damage.parts[0].position, damage.parts[0].normal, damage.direction,
                                          hitEffectFactor * damage.amount);
        if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord) && damage.parts.Count() > 0)
            online.hits.AddHit(damage, 0, GetWorld(), maxDurability, 2.0f, 0);
    }
    // The push goes into the hips' velocity, and the body follows because its matrix is built from
    // them. Online the pushes are also summed, except for damage flagged to stay off the record.
    const Vector kick = tpk::mt::Vec3Scale(damage.direction, kKnockBackFactor);
    for (const FootEntry& entry : feet) verlet.AddVelocity(entry.hip->point, kick);
    if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord)) {
        online.knockSum = tpk::mt::Vec3Add(online.knockSum, kick);
        online.knockSum.w = 1.0f;
    }
}

bool Vuvedo::OnMessage(uint32_t code, void* payload) {
    // The spawn message makes the body drop in instead of waiting where it was placed.
    if (code == GameObjectMessage::SpawnDirection) {
        ChangeAction(&Vuvedo::State_Fall);
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}

bool Vuvedo::OnTeamChange(TeamID newTeam, bool registerTeam) {
    // Parts that are gone come back as null and are passed over, as are parts already in the new
    // team.
    for (int32_t i = 0; i < PartCount(); ++i)
        if (VuvedoFootParts_Base* part = PartAt(i))
            if (part->GetTeam() != newTeam) part->SetTeam(newTeam, registerTeam);
    return true;
}

// Returns null for a bad index, an expired part or an object of another type. The lock ends with
// this call, so the pointer is good only while something else owns the part; GetPart returns a
// handle that holds it.
VuvedoFootParts_Base* Vuvedo::PartAt(int32_t index) const {
    if (index < 0 || index >= PartCount()) return nullptr;
    const xgs::game::SceneObjectHandle locked = parts[static_cast<size_t>(index)].Lock();
    return dynamic_cast<VuvedoFootParts_Base*>(locked.Get());
}

xgs::game::SceneObjectHandle Vuvedo::GetPart(int32_t index) const {
    if (index < 0 || index >= PartCount()) return {};
    return parts[static_cast<size_t>(index)].Lock();
}

// The replacement takes over the same slot, so the part's index does not change. It must not be
// null when old is found. A null old would match slots whose part has expired.
void Vuvedo::ReplacePart(const VuvedoFootParts_Base* old, VuvedoFootParts_Base* replacement) {
    for (auto& slot : parts)
        if (slot.Lock().Get() == old) slot = tpk::ut::WeakPtr<xgs::game::SceneObject>(replacement->LockSelf());
}

void Vuvedo::AddKnockBack(int32_t point, const Vector& v) {
    // Stores v in place of the earlier value rather than adding to it. A point outside the list is
    // ignored.
    if (point >= 0 && static_cast<size_t>(point) < online.knockList.size()) online.knockList[static_cast<size_t>(point)] = v;
}
