/*
 * Brings one cargo down in a box that first rides on a ship and then falls as a rigid body. While
 * idle the container stands where its carrier puts it; Drop switches to StateFalling, which puts
 * the body into the physics world, and from then on Update copies the body's transform to the
 * object. The contact callback filters contacts and raises a flag for Update's knock sound. Once
 * the body rests or time runs out, Open creates the cargo, hands it over and removes the
 * container, so SetDelivery and SetNetworkKey have to come before that.
 */
#include "game/airsupport/Transporter_Container.h"

#include <cmath>
#include <string_view>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/airsupport/TransporterBase.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/vehicles/VehicleBase.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

Vector VectorOf(const tpk::TpoValue* value, const Vector& fallback) {
    if (!value || value->GetArrayCount() < 3) return fallback;
    float v[3];
    for (int32_t k = 0; k < 3; ++k) {
        const tpk::TpoValue* e = value->GetElement(k);
        // NAN is the default so that a missing or unreadable element fails the finite test below.
        // The vector is taken whole or not at all: [1, 2] and a list with one bad number both give
        // the fallback.
        v[k] = e ? e->GetFloat(NAN) : NAN;
        if (!std::isfinite(v[k])) return fallback;
    }
    return {v[0], v[1], v[2], 0.0f};
}

// The offset turned by the matrix's axes (its 3x3 part).
Vector Turned(const Matrix& m, const Vector& v) {
    const Vector x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    return {v.x * x.x + v.y * y.x + v.z * z.x, v.x * x.y + v.y * y.y + v.z * z.y, v.x * x.z + v.y * y.z + v.z * z.z,
            0.0f};
}

Matrix Moved(const Matrix& m, const Vector& by) {
    Matrix out = m;
    const Vector at = m.GetRow(3);
    out.SetRow(3, {at.x + by.x, at.y + by.y, at.z + by.z, 1.0f});
    return out;
}

}  // namespace

Transporter_Container::Transporter_Container(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    SetTeam(kTeam, true);
    flags |= GameObjectFlags::Invulnerable;
    const Matrix world = GetWorld();
    const tpk::TpoDocument document = GetParameterDocument();
    if (!m_model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"Transporter_Container( no model : %ls)\n", kKeyAnimationModel);
    m_model.Nodes().SetWorldMatrix(world);
    // Has to run before the shape and the mass are made, since both come from m_halfExtents.
    ReadBox();

    m_shape = pal::physics::CreateBoxShape(xgs::havok::ToPhysics(m_halfExtents));
    pal::physics::MassProperties mass;
    pal::physics::ComputeBoxMassProperties(xgs::havok::ToPhysics(m_halfExtents), kMass, mass);
    pal::physics::RigidBodyInfo info;
    info.m_shape = m_shape.Get();
    info.m_collisionFilterInfo = kFilterInfo;
    const pal::physics::Transform placed = xgs::havok::MatrixToTransform(world);
    info.SetPlacement(placed.translation, placed.rotation);
    info.m_mass = kMass;
    info.m_inertia[0] = mass.inertiaDiagonal.x;
    info.m_inertia[1] = mass.inertiaDiagonal.y;
    info.m_inertia[2] = mass.inertiaDiagonal.z;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = kAngularDamping;
    info.m_friction = kFriction;
    info.m_restitution = 0.0f;
    // Every step while touching: a map object passed through stays passed.
    info.m_contactPointCallbackDelay = 0;
    // The body is made here but stays out of the physics world until StateFalling adds it. If it
    // cannot be made, the container still delivers: its velocity reads as zero and it opens in
    // place after the settle time.
    m_body = pal::physics::RigidBody::Create(info);
    if (m_body) {
        AttachBody(*m_body);
        m_body->AddContactListener(this);
    }
    m_agent.Bind(this, &m_stateRecord);
    m_agent.ChangeState(&Transporter_Container::StateIdle);
}

Transporter_Container::~Transporter_Container() {
    if (!m_body) return;
    // The listener goes first, so no contact is reported to a container that is being destroyed;
    // then the body leaves the world, if it was ever dropped into one.
    m_body->RemoveContactListener(this);
    if (pal::physics::World* world = m_body->GetWorld()) world->RemoveEntity(m_body.Get());
    m_body.Release();
    m_shape.Release();
}

void Transporter_Container::ReadBox() {
    // The box entry's parameter block: the centre offset, then the half extents.
    const int32_t count = m_model.GetMabItemCount(0);
    for (int32_t i = 0; i < count; ++i) {
        tpm::ModelLocatorItem item;
        if (!m_model.GetMabItem(&item, 0, i) || !item.name || std::u16string_view(item.name) != kBoxEntry) continue;
        tpk::TpoDocument block;
        if (item.parameters && block.Attach(item.parameters, item.parametersSize)) {
            m_centreOffset = VectorOf(block.GetValue(0), m_centreOffset);
            m_halfExtents = VectorOf(block.GetValue(1), m_halfExtents);
            if (m_halfExtents.x > 0.0f && m_halfExtents.y > 0.0f && m_halfExtents.z > 0.0f) return;
        }
        break;
    }
    tpk::DebugPrint(u"Transporter_Container( no box : %ls ); a box of 1 around the origin\n", kBoxEntry);
    // Half extents of 1 make a box 2 wide. The offset is reset too, since it may already hold the
    // value read from a refused entry.
    m_halfExtents = {1.0f, 1.0f, 1.0f, 0.0f};
    m_centreOffset = {0.0f, 0.0f, 0.0f, 0.0f};
}

void Transporter_Container::SetDelivery(const tpk::ut::WeakPtr<xgs::game::SceneObject>& recipient,
                                        const char16_t* cargoClass, const tpk::TpoValue* setup) {
    m_recipient = recipient;
    m_cargoClass = cargoClass ? cargoClass : u"";
    // Only the pointer is kept, so the node has to live until Open. The class name is copied, and
    // a recipient that is gone by then is just not notified.
    m_setup = setup;
}

void Transporter_Container::SetNetworkKey(const SupportNetworkRecord& key) {
    m_key = key;
    m_hasKey = true;
}

void Transporter_Container::Drop() { m_agent.ChangeState(&Transporter_Container::StateFalling); }

bool Transporter_Container::IsPassedThrough(const pal::physics::RigidBody* body) const {
    if (!body || body == m_body.Get()) return false;
    const auto* owner =
        xgs::havok::PropertyPointer<xgs::game::SceneObject>(body->GetProperty(xgs::havok::kPropertyOwner));
    const xgs::havok::GameObjectLink& link = xgs::havok::GetGameObjectLink();
    if (!owner || !link.IsMapObject(owner)) return false;
    const int32_t kind = link.GetCrashHolderType(owner);
    // Map objects of kinds 2, 4, 5 and 6 let the container through; kind 3, bodies with no owner
    // and owners that are no map objects stop it.
    return kind == 2 || (kind >= 4 && kind <= 6);
}

void Transporter_Container::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    for (const pal::physics::RigidBody* body : event.bodies) {
        if (!IsPassedThrough(body)) continue;
        if (event.flags) *event.flags |= pal::physics::kContactPointDisabled;
        return;
    }
    m_contactSeen.store(true, std::memory_order_relaxed);
}

void Transporter_Container::SafeUpdate() { m_model.UpdateTransform(); }

void Transporter_Container::Update(const xgs::game::UpdateContext& context) {
    StateMachine::Step(m_stateRecord, context);
    if (IsRemoving()) return;
    if (m_physical && m_body) {
        Matrix world;
        xgs::havok::TransformToMatrix(world, m_body->GetTransform());
        // The model's origin keeps its place relative to the box.
        const Vector c = Turned(world, m_centreOffset);
        // The body sits at the box centre, so the offset is taken off again: upright, with an
        // offset of (0, 2, 0), a body at y 10 gives an origin at y 8. StateFalling adds the same
        // offset.
        SetWorld(Moved(world, {-c.x, -c.y, -c.z, 0.0f}));
    }
    Vector v = m_body ? xgs::havok::FromPhysics(m_body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_physical && m_body && v.y > kMaxRise) {
        v.y = kMaxRise;
        m_body->Activate();
        m_body->SetLinearVelocity(xgs::havok::ToPhysics(v));
    }
    // The exchange comes first so that the flag is cleared in each step, and an old contact cannot
    // pair with a later change of speed. A box at rest keeps touching but hardly changes speed, so
    // it stays silent.
    if (m_contactSeen.exchange(false, std::memory_order_relaxed) &&
        tpk::mt::Vec3Length(tpk::mt::Vec3Sub(m_lastVelocity, v)) > kKnockChange) {
        ++m_knocks;
        if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer())
            sounds->PlaySurroundPresetSe(kKnockSound, GetPosition());
    }
    m_lastVelocity = v;
    m_model.Nodes().SetWorldMatrix(GetWorld());
}

void Transporter_Container::StateIdle(int32_t, void*, void*) {}

void Transporter_Container::StateFalling(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_physical = true;
        if (!m_body) return;
        const Matrix world = GetWorld();
        const pal::physics::Transform placed = xgs::havok::MatrixToTransform(Moved(world, Turned(world, m_centreOffset)));
        // The body has not followed the ship since the constructor, so it is set to the box centre
        // at the present matrix before it joins the world.
        m_body->SetPositionAndRotation(placed.translation, placed.rotation);
        if (!m_body->GetWorld()) {
            const xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
            if (pal::physics::World* world3d = holder ? holder->GetWorld() : nullptr) world3d->AddEntity(m_body.Get());
        }
        return;
    }
    // A box just let go is almost still and would count as resting, so its speed is not looked at
    // before the settle time. The give-up time opens a box that keeps sliding or rolling.
    if (phase != 1 || m_stateRecord.time < kSettleSeconds) return;
    const Vector v = m_body ? xgs::havok::FromPhysics(m_body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    if (tpk::mt::Vec3LengthSq(v) < kRestingSpeedSquared || m_stateRecord.time > kGiveUpSeconds) Open();
}

void Transporter_Container::Open() {
    // The middle of the bottom face, turned half round: the cargo faces back.
    Matrix local = tpk::mt::kIdentityMatrix;
    local.SetRow(0, {-1.0f, 0.0f, 0.0f, 0.0f});
    local.SetRow(2, {0.0f, 0.0f, -1.0f, 0.0f});
    // With a centre at y 2 and a half height of 2 this is y 0, level with the model's origin.
    // Negating both the x and z rows turns the cargo by pi about y without mirroring it.
    local.SetRow(3, {m_centreOffset.x, m_centreOffset.y - m_halfExtents.y, m_centreOffset.z, 1.0f});
    Matrix spawn;
    Matrix::Multiply(spawn, local, GetWorld());
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system) {
        HudPingInfo ring;
        ring.active = 1;
        ring.position = spawn.GetRow(3);
        ring.size = kMarkerRadius;
        ring.duration = kMarkerSteps;
        ring.colour = {1.0f, 1.0f, 0.0f, 1.0f};
        system->SendMessageToCameras(GameObjectMessage::HudPing, &ring);
    }
    xgs::game::SceneObject* made = nullptr;
    if (system && !m_cargoClass.empty()) {
        GameObjectBase::InitParam record;
        made = system->CreateSceneObjectFromParameters(&spawn, m_cargoClass.c_str(), record);
    }
    if (!made) tpk::DebugPrint(u"Transporter_Container( no cargo : %ls)\n", m_cargoClass.c_str());
    if (auto* cargo = dynamic_cast<GameObjectBase*>(made)) {
        cargo->SetTeam(kTeam, true);
        if (auto* vehicle = dynamic_cast<VehicleBase*>(cargo)) {
            // The vehicle is set up before the recipient hears of it, and registered last, only
            // online and only if a key was given. Cargo that is no vehicle just gets the team.
            TransporterBase::SetUpCargoVehicle(*vehicle, m_setup);
            TransporterBase::HandOver(m_recipient, *vehicle);
            if (IsOnlineMode() && m_hasKey) TransporterBase::RegisterCargo(*vehicle, m_key);
        }
    }
    Remove();
}
