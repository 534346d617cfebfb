/*
 * Wraps Bullet objects as the engine's rigid bodies, box and shape phantoms and constraints. A
 * world object builds its native record inside its own storage, and the Bullet object held there
 * carries the way back: user pointer to the wrapper, user indices for the filter word, the mirror
 * bits and the creation number. Creation checks the input, builds the Bullet object, fills those
 * slots and only then applies motion, placement or velocities, because those setters write into
 * the Bullet object. Later changes are pushed on to the world wherever it holds derived data such
 * as bounds, pairs, gravity or its listener count.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "platform/os/Prefetch.h"
#include "platform/os/TraceLine.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/PhysicsHeap.h"

namespace pal::physics {

namespace {

// Besides finite parts this asks for a usable length: the limit is on the squared length, so
// anything up to about 1e-6 long fails. (0,0,0,0) is rejected, while (0,0,0,2) passes and is later
// scaled to (0,0,0,1).
bool FiniteQuat(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f;
}

// Leaves w unexamined, as the callers use only the first three parts as a point or direction.
bool FiniteVector(const Vector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Falls back to no rotation, which is what RigidBody::Create relies on for an unusable quaternion.
// The placement setters test with FiniteQuat first and refuse instead, so they never reach the
// fallback.
btQuaternion Normalised(const Quat& q) {
    if (!FiniteQuat(q)) return btQuaternion::getIdentity();
    return ToBt(q).normalized();
}

// Shapes the solver cannot move: meshes and height fields, also inside
// containers.
bool CanMove(const Shape* shape) {
    // A null shape counts as immovable, so a container with a null child is turned down too.
    if (!shape) return false;
    switch (shape->GetType()) {
        case ShapeType::TriangleMesh:
        case ShapeType::HeightField:
            return false;
        case ShapeType::Transform:
        case ShapeType::List:
        case ShapeType::Compound:
            // Recurses to any depth: a list holding a transform that wraps a mesh is immovable. A
            // container with no children counts as movable.
            for (const Ref<Shape>& child : shape->Native()->children)
                if (!CanMove(child.Get())) return false;
            return true;
        default:
            return true;
    }
}

// MotionType::Invalid would pass as dynamic here, so it has to be dealt with before this test:
// Create turns it into Dynamic and SetMotionType returns.
bool IsDynamicType(MotionType type) { return type != MotionType::Fixed && type != MotionType::Keyframed; }

int32_t QualityFor(MotionType type) {
    switch (type) {
        case MotionType::Fixed:
            return kQualityFixed;
        case MotionType::Keyframed:
            return kQualityKeyframed;
        case MotionType::Character:
            return kQualityCharacter;
        default:
            return kQualityMoving;
    }
}

// The broad phase learns an object's new bounds at once (the world only
// refreshes moving bodies by itself).
void RefreshBounds(WorldObject& object) {
    if (btDiscreteDynamicsWorld* world = NativeWorldOf(object)) {
        world->updateSingleAabb(object.Native()->object.get());
    }
}

// One static shape serves every box phantom. Bullet keeps only a raw pointer to a collision shape,
// so the shape must stay at a fixed address for as long as phantoms use it.
btEmptyShape& EmptyShape() {
    static btEmptyShape shape;
    return shape;
}

}  // namespace

// ---- world objects ----

WorldObject::WorldObject(ObjectKind kind, const Shape* shape, uint32_t filterInfo)
    : m_kind(kind), m_shape(const_cast<Shape*>(shape)), m_filterInfo(filterInfo),
      m_native(new (m_nativeStorage) ObjectNative) {
    // The record is built by placement new in a buffer of fixed size. A member added to
    // ObjectNative that no longer fits stops the build here instead of overrunning the object.
    static_assert(sizeof(ObjectNative) <= sizeof(m_nativeStorage) && alignof(ObjectNative) <= 16,
                  "the native record must fit its place in the object");
}

// Placement new needs the destructor called by hand. There is nothing to free, since the memory is
// part of this object.
WorldObject::~WorldObject() { m_native->~ObjectNative(); }

// Prefetching in two steps, because the second has to read m_native->object to know which
// addresses to fetch. Stage 0 brings in the record holding that pointer; any other stage follows
// it. These are hints only and change no state.
void WorldObject::FetchForRead(int stage) const {
    if (stage == 0) {
        __builtin_prefetch(&m_kind);
        pal::os::FetchLines(m_nativeStorage, sizeof(m_nativeStorage));
        return;
    }
    const btCollisionObject* object = m_native->object.get();
    if (!object) return;
    pal::os::FetchLines(&object->getWorldTransform(), sizeof(btTransform));
    // Velocities exist only in btRigidBody, so the downcast below is valid for this kind alone;
    // phantoms own a plain btCollisionObject.
    if (m_kind != ObjectKind::RigidBody) return;
    const btRigidBody* body = static_cast<const btRigidBody*>(object);
    __builtin_prefetch(&body->getLinearVelocity());
    __builtin_prefetch(&body->getAngularVelocity());
}

// Changes the stored word and its mirror but does not have existing pairs judged again.
// DisableCollisionsWith asks the world for that through UpdateCollisionFilterOnObject.
void WorldObject::SetCollisionFilterInfo(uint32_t info) {
    m_filterInfo = info;
    // The mirror keeps its bits; only the word changed.
    if (const btCollisionObject* object = m_native->object.get()) MirrorFilterData(*this, object->getUserIndex2());
}

namespace {

// The creation number lives in the library's object, whose third user slot
// nothing else uses: a field of our own would move the bytes the contact
// walk fetches of a body.
void NumberObject(btCollisionObject& object) {
    // Numbers run from 1 to 0x80000000 and then start again at 1: a count of 0 gives 1, and
    // 0x7FFFFFFF gives 0x80000000, which survives the trip through int. Zero never occurs, leaving
    // it free for GetSerial to mean "no native object". Relaxed order is enough, as only distinct
    // values matter.
    static std::atomic<uint32_t> created{0};
    object.setUserIndex3(static_cast<int>((created.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu) + 1u));
}

}  // namespace

uint32_t WorldObject::GetSerial() const {
    const btCollisionObject* object = m_native->object.get();
    return object ? static_cast<uint32_t>(object->getUserIndex3()) : 0u;
}

// Copies the filter word and the bits into the Bullet object, where they can be read without
// touching the wrapper. The bits replace what was there rather than being added, so a caller
// passes the full set it wants kept.
void MirrorFilterData(const WorldObject& owner, int bits) {
    btCollisionObject* object = owner.Native()->object.get();
    if (!object) return;
    object->setUserIndex(static_cast<int>(owner.GetCollisionFilterInfo()));
    object->setUserIndex2(bits);
}

// The bit says only that some exception exists; which bodies are meant is still answered by the
// m_noCollision list.
void RigidBody::MirrorExceptions() { MirrorFilterData(*this, m_noCollision.empty() ? 0 : kMirrorExceptions); }

void WorldObject::SetQualityType(int32_t quality) {
    m_quality = quality;
    // Without a Bullet object the quality is merely stored.
    btCollisionObject* object = m_native ? m_native->object.get() : nullptr;
    if (!object) return;
    const btCollisionShape* shape = m_shape ? m_shape->Native()->shape.get() : nullptr;
    // Only the debris quality named here, on a rigid body with a shape, gets swept motion. A zero
    // threshold switches continuous detection off in Bullet, so going back to another quality also
    // clears earlier values.
    if (quality != kQualityDebrisSimpleToi || !shape || m_kind != ObjectKind::RigidBody) {
        object->setCcdMotionThreshold(0.0f);
        object->setCcdSweptSphereRadius(0.0f);
        return;
    }
    // Moves are swept with a sphere a quarter of the shape's thinnest half:
    // the bounds carry the collision margin, which can be larger than a
    // small shape itself, and the sphere must fit inside the shape.
    btVector3 lo, hi;
    // With bounds of half size 0.4, 1 and 2 the result is 0.4 * 0.25 = 0.1: the sphere has radius
    // 0.1, and a step moving the body less than 0.1 is not swept.
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const btScalar inner = std::min({half.x(), half.y(), half.z()}) * 0.25f;
    object->setCcdMotionThreshold(inner);
    object->setCcdSweptSphereRadius(inner);
}

// Reads the Bullet object without a check, so it may be called only once Create has installed one.
Transform WorldObject::GetTransform() const { return FromBt(m_native->object->getWorldTransform()); }

void WorldObject::GetAabb(Aabb& out) const {
    // The Bullet shape of a box phantom is the shared empty one and says nothing about its size,
    // so the answer comes from the stored box.
    if (m_kind == ObjectKind::AabbPhantom) {
        out = static_cast<const AabbPhantom*>(this)->GetPhantomAabb();
        return;
    }
    // An object without a shape is reported as a point: a box with equal corners at its origin.
    if (!m_shape) {
        const Vector4 p = FromBt(m_native->object->getWorldTransform().getOrigin());
        out = {p, p};
        return;
    }
    m_shape->GetAabb(GetTransform(), 0.0f, out);
}

bool WorldObject::HasProperty(uint32_t key) const {
    return std::any_of(m_properties.begin(), m_properties.end(), [key](const auto& p) { return p.first == key; });
}

// A missing key and a stored zero both give 0; HasProperty tells them apart.
uint64_t WorldObject::GetProperty(uint32_t key) const {
    for (const auto& p : m_properties)
        if (p.first == key) return p.second;
    return 0;
}

// The first value wins here, whereas SetProperty overwrites: adding key 5 with 1 and then with 2
// leaves 1, and setting it to 2 gives 2. Both look for the key first, which keeps keys unique.
void WorldObject::AddProperty(uint32_t key, uint64_t value) {
    if (!HasProperty(key)) m_properties.emplace_back(key, value);
}

void WorldObject::SetProperty(uint32_t key, uint64_t value) {
    for (auto& p : m_properties) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    m_properties.emplace_back(key, value);
}

void WorldObject::RemoveProperty(uint32_t key) {
    std::erase_if(m_properties, [key](const auto& p) { return p.first == key; });
}

// ---- rigid bodies ----

RigidBody::RigidBody(const Shape* shape, uint32_t filterInfo) : WorldObject(ObjectKind::RigidBody, shape, filterInfo) {}

// Exceptions are raw pointers held on both sides, so a dying body must take itself out of every
// partner's list or they would keep a dangling pointer. Partners whose list becomes empty lose
// their mirror bit as well.
RigidBody::~RigidBody() {
    for (RigidBody* other : m_noCollision) {
        std::erase(other->m_noCollision, this);
        other->MirrorExceptions();
    }
}

// Records the exception in both bodies, so either side can answer for the pair and either
// destructor can undo it. Repeats are ignored rather than counted: one EnableCollisionsWith ends
// the exception however often it was requested.
void RigidBody::DisableCollisionsWith(RigidBody* other) {
    if (!other || other == this || IsCollisionDisabledWith(other)) return;
    m_noCollision.push_back(other);
    other->m_noCollision.push_back(this);
    MirrorExceptions();
    other->MirrorExceptions();
    // A pair the broad phase already holds would keep its contacts.
    if (m_world) m_world->UpdateCollisionFilterOnObject(this);
}

void RigidBody::EnableCollisionsWith(RigidBody* other) {
    if (!other || !IsCollisionDisabledWith(other)) return;
    std::erase(m_noCollision, other);
    std::erase(other->m_noCollision, this);
    // Each side's bit is worked out from its own list. If A excludes B and C, allowing B again
    // leaves A's bit set and clears B's when A was its only exception.
    MirrorExceptions();
    other->MirrorExceptions();
    if (m_world) m_world->UpdateCollisionFilterOnObject(this);
}

// Builds a body that is not yet in any world, or returns an empty reference after a trace line. A
// missing shape or a non-finite position is refused for every motion type; mass and shape kind
// matter only for bodies the solver moves.
Ref<RigidBody> RigidBody::Create(const RigidBodyInfo& info) {
    const Shape* shape = info.m_shape;
    if (!shape) {
        Trace("physics: rigid body without a shape refused\n");
        return {};
    }
    const Vector4 position{info.m_position[0], info.m_position[1], info.m_position[2], 1.0f};
    if (!FiniteVector(position)) {
        Trace("physics: rigid body at a position that is not a number refused\n");
        return {};
    }
    MotionType motion = info.m_motionType;
    if (motion == MotionType::Invalid) motion = MotionType::Dynamic;
    if (IsDynamicType(motion)) {
        // Written as a negated comparison so that a NaN mass is refused along with zero and
        // negative ones.
        if (!(info.m_mass > 0.0f) || !std::isfinite(info.m_mass)) {
            Trace("physics: dynamic body of mass %g refused\n", static_cast<double>(info.m_mass));
            return {};
        }
        if (!CanMove(shape)) {
            Trace("physics: dynamic body with a mesh or height field refused\n");
            return {};
        }
    }
    Ref<RigidBody> body = Ref<RigidBody>::Adopt(new RigidBody(shape, info.m_collisionFilterInfo));
    body->m_motionType = motion;
    body->m_mass = info.m_mass;
    body->m_inertia = {info.m_inertia[0], info.m_inertia[1], info.m_inertia[2], 0.0f};
    body->m_gravityFactor = info.m_gravityFactor;
    body->m_callbackDelay = info.m_contactPointCallbackDelay;
    // A quality given explicitly is kept; only kQualityInvalid is replaced by the default for the
    // motion type.
    body->m_quality = info.m_qualityType == kQualityInvalid ? QualityFor(motion) : info.m_qualityType;

    // Starts with zero mass and no motion state. ApplyMotion sets the real mass and moments below,
    // and without a motion state the world transform in the Bullet object is the one record of the
    // placement.
    btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, shape->Native()->shape.get());
    ci.m_startWorldTransform = btTransform(
        Normalised({info.m_rotation[0], info.m_rotation[1], info.m_rotation[2], info.m_rotation[3]}),
        ToBt(position));
    ci.m_friction = info.m_friction;
    ci.m_restitution = info.m_restitution;
    ci.m_linearDamping = info.m_linearDamping;
    ci.m_angularDamping = info.m_angularDamping;
    auto native = std::make_unique<btRigidBody>(ci);
    // The cast to WorldObject* matters: a void pointer has to be read back as the type it was
    // stored from, and phantoms store the same base type, so one read works for every kind.
    native->setUserPointer(static_cast<WorldObject*>(body.Get()));
    NumberObject(*native);
    body->m_native->object = std::move(native);
    MirrorFilterData(*body, 0);
    // This and the calls after it work on the Bullet object, so they must follow its installation
    // above.
    body->SetQualityType(body->m_quality);
    body->ApplyMotion();
    // Velocities come after ApplyMotion, which zeroes them for a fixed body. The setters then
    // route them by motion type: to the Bullet body, to the key velocities, or nowhere for a fixed
    // one.
    body->SetLinearVelocity({info.m_linearVelocity[0], info.m_linearVelocity[1], info.m_linearVelocity[2], 0.0f});
    body->SetAngularVelocity({info.m_angularVelocity[0], info.m_angularVelocity[1], info.m_angularVelocity[2], 0.0f});
    return body;
}

// Resets the whole record before filling it, so nothing the caller had stored in it survives.
// Velocities go through the getters, which gives a keyframed body its key velocities.
void RigidBody::GetRigidBodyInfo(RigidBodyInfo& info) const {
    info = RigidBodyInfo{};
    const Transform t = GetTransform();
    info.SetPlacement(t.translation, t.rotation);
    const Vector4 v = GetLinearVelocity();
    const Vector4 w = GetAngularVelocity();
    info.m_linearVelocity[0] = v.x;
    info.m_linearVelocity[1] = v.y;
    info.m_linearVelocity[2] = v.z;
    info.m_angularVelocity[0] = w.x;
    info.m_angularVelocity[1] = w.y;
    info.m_angularVelocity[2] = w.z;
    info.m_inertia[0] = m_inertia.x;
    info.m_inertia[1] = m_inertia.y;
    info.m_inertia[2] = m_inertia.z;
    info.m_shape = GetShape();
    info.m_motionType = m_motionType;
    info.m_qualityType = m_quality;
    info.m_mass = m_mass;
    info.m_friction = GetFriction();
    info.m_restitution = GetRestitution();
    info.m_linearDamping = GetLinearDamping();
    info.m_angularDamping = GetAngularDamping();
    info.m_gravityFactor = m_gravityFactor;
    info.m_collisionFilterInfo = m_filterInfo;
    info.m_contactPointCallbackDelay = m_callbackDelay;
}

// An ordinary operator new must not return null, so exhaustion of the physics heap becomes
// bad_alloc. operator delete has to give the block back to the same heap.
void* RigidBody::operator new(size_t size) {
    if (void* p = PhysicsHeap::Objects().Allocate(size)) return p;
    throw std::bad_alloc();
}

void RigidBody::operator delete(void* p) { PhysicsHeap::Objects().Free(p); }

// Goes through RigidBodyInfo and Create, so the copy passes the same checks and starts outside any
// world with its own creation number. What the record cannot carry is copied by hand below;
// contact listeners and collision exceptions are not taken over.
Ref<RigidBody> RigidBody::Clone() const {
    RigidBodyInfo info;
    GetRigidBodyInfo(info);
    Ref<RigidBody> copy = Create(info);
    if (copy) {
        copy->m_properties = m_properties;
        copy->m_name = m_name;
        copy->SetRollingFriction(GetRollingFriction());
        if (m_inverseInertia) copy->SetInverseInertiaLocal(*m_inverseInertia);
    }
    return copy;
}

// Derives the Bullet body's mass, flags, sleeping state and gravity from the stored motion type,
// mass, moments and factors. It can be run again at any time to rebuild them, but does not move
// the body between the world's lists; SetMotionType takes it out and puts it back for that.
void RigidBody::ApplyMotion() {
    btRigidBody* b = m_native->body();
    if (!b) return;
    // Both kind flags are cleared first, so a body turning from fixed to dynamic keeps no trace of
    // its former kind.
    int flags = b->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (m_motionType == MotionType::Fixed) {
        b->setMassProps(0.0f, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        b->setCollisionFlags(flags);
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
    } else if (m_motionType == MotionType::Keyframed) {
        // Bullet's setMassProps marks a body of zero mass as static. The flags are therefore
        // written after it, or a keyframed body would end up both static and kinematic.
        b->setMassProps(0.0f, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b->setCollisionFlags(flags);
        b->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia = ToBt(m_inertia);
        if (m_motionType == MotionType::SphereInertia) {
            // Uses the largest moment on every axis: moments of 1, 3 and 2 become 3, 3 and 3, so
            // the body turns equally hard about any axis.
            const float m = std::max({m_inertia.x, m_inertia.y, m_inertia.z});
            inertia = btVector3(m, m, m);
        }
        // Recomputes the inverse moments from the ones given, which is why a stored inverse is put
        // back only after this call.
        b->setMassProps(m_mass, inertia);
        if (m_inverseInertia) b->setInvInertiaDiagLocal(ToBt(*m_inverseInertia));
        b->setCollisionFlags(flags);
        // A body that was keyframed or set to never sleep still has deactivation disabled.
        // Bullet's ordinary state setter will not leave that state, so it is forced back to active
        // here.
        if (m_neverSleeps) b->forceActivationState(DISABLE_DEACTIVATION);
        else if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
    }
    // Without this flag Bullet gives a body the world's own gravity on entry, overwriting the
    // value scaled by the gravity factor.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->updateInertiaTensor();
    // Must follow setMassProps, as Bullet turns the acceleration into a force using the current
    // mass. Gravity of -10 with a factor of 0.5 gives -5; a keyframed or fixed body gets none.
    if (m_world) b->setGravity(ToBt(m_world->GetGravity()) * (IsDynamicType(m_motionType) ? m_gravityFactor : 0.0f));
}

void RigidBody::SetMotionType(MotionType type) {
    if (type == MotionType::Invalid || type == m_motionType) return;
    // Fixed and keyframed bodies may have been created with a mesh or without mass, so Create's
    // conditions for moving bodies are tested again here.
    if (IsDynamicType(type) && (!CanMove(GetShape()) || !(m_mass > 0.0f))) {
        Trace("physics: body \"%s\" cannot become dynamic\n", m_name.c_str());
        return;
    }
    World* world = m_world;
    // Holds a reference from removal to return, so the body stays alive even if the world gives up
    // its own.
    Ref<RigidBody> keep(this);
    // Bullet sorts a body into its lists and collision groups when it is added, so the kind
    // changes only while the body is outside.
    if (world) world->RemoveNative(this);
    m_motionType = type;
    // Only the three plain qualities follow the motion type; a character or debris quality stays
    // as it was set.
    if (m_quality == kQualityFixed || m_quality == kQualityKeyframed || m_quality == kQualityMoving)
        m_quality = QualityFor(type);
    // Old key velocities are dropped, or a body made keyframed again later would resume them.
    m_native->keyLinear = btVector3(0, 0, 0);
    m_native->keyAngular = btVector3(0, 0, 0);
    ApplyMotion();
    if (world) world->AddNative(this);
}

// On a fixed or keyframed body the mass is only remembered and takes effect if the body becomes
// dynamic. Otherwise ApplyMotion runs in full, because gravity is held as a force and depends on
// the mass. The moments of inertia are not rescaled.
void RigidBody::SetMass(float mass) {
    if (!(mass > 0.0f) || !std::isfinite(mass)) return;
    m_mass = mass;
    if (IsDynamicType(m_motionType)) ApplyMotion();
}

Vector4 RigidBody::GetPosition() const { return FromBt(m_native->object->getWorldTransform().getOrigin(), 1.0f); }

Quat RigidBody::GetRotation() const { return FromBt(m_native->object->getWorldTransform().getRotation()); }

void RigidBody::SetPosition(const Vector4& position) {
    SetPositionAndRotation(position, GetRotation());
}

void RigidBody::SetRotation(const Quat& rotation) { SetPositionAndRotation(GetPosition(), rotation); }

void RigidBody::SetPositionAndRotation(const Vector4& position, const Quat& rotation) {
    if (!FiniteVector(position) || !FiniteQuat(rotation)) {
        Trace("physics: body \"%s\" placement that is not a number ignored\n", m_name.c_str());
        return;
    }
    btRigidBody* b = m_native->body();
    const btTransform t(Normalised(rotation), ToBt(position));
    b->setWorldTransform(t);
    // Bullet works out a kinematic body's velocity from the difference between this transform and
    // the world one, so leaving the old value would turn a jump in place into a huge speed.
    b->setInterpolationWorldTransform(t);
    // A sleeping body would otherwise stay at rest at its new place, even in mid-air.
    if (IsDynamicType(m_motionType)) b->activate(true);
    RefreshBounds(*this);
}

Vector4 RigidBody::GetCenterOfMassInWorld() const { return FromBt(m_native->body()->getCenterOfMassPosition(), 1.0f); }

// A keyframed body's commanded velocity is kept in the native record, not in the Bullet body, so
// reader and setter must choose the same place by motion type.
Vector4 RigidBody::GetLinearVelocity() const {
    if (m_motionType == MotionType::Keyframed) return FromBt(m_native->keyLinear);
    return FromBt(m_native->body()->getLinearVelocity());
}

Vector4 RigidBody::GetAngularVelocity() const {
    if (m_motionType == MotionType::Keyframed) return FromBt(m_native->keyAngular);
    return FromBt(m_native->body()->getAngularVelocity());
}

// Ignored for fixed bodies and for values that are not finite. Unlike the impulse calls it does
// not wake a sleeping body; Activate does that.
void RigidBody::SetLinearVelocity(const Vector4& v) {
    if (!FiniteVector(v)) return;
    if (m_motionType == MotionType::Keyframed) m_native->keyLinear = ToBt(v);
    else if (m_motionType != MotionType::Fixed) m_native->body()->setLinearVelocity(ToBt(v));
}

void RigidBody::SetAngularVelocity(const Vector4& w) {
    if (!FiniteVector(w)) return;
    if (m_motionType == MotionType::Keyframed) m_native->keyAngular = ToBt(w);
    else if (m_motionType != MotionType::Fixed) m_native->body()->setAngularVelocity(ToBt(w));
}

// Bullet divides by the mass: an impulse of 10 on a body of mass 2 adds 5 to its speed. Fixed and
// keyframed bodies ignore impulses.
void RigidBody::ApplyLinearImpulse(const Vector4& impulse) {
    if (!IsDynamicType(m_motionType) || !FiniteVector(impulse)) return;
    m_native->body()->applyCentralImpulse(ToBt(impulse));
    m_native->body()->activate(true);
}

void RigidBody::ApplyAngularImpulse(const Vector4& impulse) {
    if (!IsDynamicType(m_motionType) || !FiniteVector(impulse)) return;
    m_native->body()->applyTorqueImpulse(ToBt(impulse));
    m_native->body()->activate(true);
}

void RigidBody::ApplyPointImpulse(const Vector4& impulse, const Vector4& point) {
    if (!IsDynamicType(m_motionType) || !FiniteVector(impulse) || !FiniteVector(point)) return;
    btRigidBody* b = m_native->body();
    // Bullet wants the arm from the centre of mass, not a world point. For a centre at (1,0,0) and
    // a point at (3,0,0) the arm is (2,0,0).
    b->applyImpulse(ToBt(impulse), ToBt(point) - b->getCenterOfMassPosition());
    b->activate(true);
}

// Sets the velocity that would reach the target in one step and leaves the placement alone. Going
// from x = 0 to x = 1 with invDt 60 means 1 unit in 1/60 s, a velocity of 60. A fixed body ignores
// the result.
void RigidBody::ApplyHardKeyFrame(const Vector4& position, const Quat& rotation, float invDt) {
    if (!(invDt > 0.0f) || !FiniteVector(position) || !FiniteQuat(rotation)) return;
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(m_native->object->getWorldTransform(),
                                       btTransform(Normalised(rotation), ToBt(position)), 1.0f / invDt, linear,
                                       angular);
    SetLinearVelocity(FromBt(linear));
    SetAngularVelocity(FromBt(angular));
}

void RigidBody::Activate() {
    if (m_motionType != MotionType::Fixed) m_native->body()->activate(true);
}

// The wish is stored for every motion type, and ApplyMotion honours it when a fixed or keyframed
// body becomes dynamic.
void RigidBody::SetNeverSleeps(bool never) {
    m_neverSleeps = never;
    btRigidBody* b = m_native->body();
    if (!b || !IsDynamicType(m_motionType)) return;
    if (never) b->forceActivationState(DISABLE_DEACTIVATION);
    else if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
}

bool RigidBody::IsActive() const { return m_motionType != MotionType::Fixed && m_native->body()->isActive(); }

// Outside a world, or on a body that does not move freely, only the factor is stored. ApplyMotion
// combines it with the world's gravity when it runs in a world.
void RigidBody::SetGravityFactor(float factor) {
    if (!std::isfinite(factor)) return;
    m_gravityFactor = factor;
    if (m_world && IsDynamicType(m_motionType)) m_native->body()->setGravity(ToBt(m_world->GetGravity()) * factor);
}

float RigidBody::GetFriction() const { return m_native->object->getFriction(); }
void RigidBody::SetFriction(float friction) { m_native->object->setFriction(friction); }
float RigidBody::GetRestitution() const { return m_native->object->getRestitution(); }
void RigidBody::SetRestitution(float restitution) { m_native->object->setRestitution(restitution); }
float RigidBody::GetRollingFriction() const { return m_native->object->getRollingFriction(); }

void RigidBody::SetRollingFriction(float friction) {
    if (!(friction >= 0.0f) || !std::isfinite(friction)) {
        Trace("physics: rolling friction %g refused\n", static_cast<double>(friction));
        return;
    }
    m_native->object->setRollingFriction(friction);
}

float RigidBody::GetLinearDamping() const { return m_native->body()->getLinearDamping(); }
float RigidBody::GetAngularDamping() const { return m_native->body()->getAngularDamping(); }

// Bullet sets both dampings in one call, so the other one is read back and passed unchanged.
void RigidBody::SetLinearDamping(float damping) {
    m_native->body()->setDamping(damping, m_native->body()->getAngularDamping());
}

void RigidBody::SetAngularDamping(float damping) {
    m_native->body()->setDamping(m_native->body()->getLinearDamping(), damping);
}

Vector4 RigidBody::GetInverseInertiaLocal() const { return FromBt(m_native->body()->getInvInertiaDiagLocal()); }

void RigidBody::SetInverseInertiaLocal(const Vector4& inverse) {
    if (!FiniteVector(inverse)) return;
    // Kept, as the library's own value is rebuilt from the moments whenever
    // the body enters a world or changes mass or motion.
    m_inverseInertia = Vector4{inverse.x, inverse.y, inverse.z, 0.0f};
    m_native->body()->setInvInertiaDiagLocal(ToBt(inverse));
    // The solver uses the world-space tensor, which is derived from the local values, so it has to
    // be refreshed after they change.
    m_native->body()->updateInertiaTensor();
}

// The first listener sits in the body itself and a vector is allocated only from the second on. If
// the vector exists it is not empty and m_firstListener is set; RemoveContactListener depends on
// this.
void RigidBody::AddContactListener(ContactListener* listener) {
    if (!listener || HasContactListener(listener)) return;
    if (!m_firstListener) {
        m_firstListener = listener;
        // Counts bodies with at least one listener, not listeners, so further ones leave it alone.
        if (m_world) ++m_world->m_listeningBodies;
        return;
    }
    if (!m_moreListeners) m_moreListeners = std::make_unique<std::vector<ContactListener*>>();
    m_moreListeners->push_back(listener);
}

// Keeps the order of registration. With A, B and C, removing A makes B the first and leaves C in
// the vector; removing B then makes C the first and drops the vector. The world's count falls only
// when the last listener goes.
void RigidBody::RemoveContactListener(ContactListener* listener) {
    if (!listener) return;
    if (listener == m_firstListener) {
        // The next in order becomes the first.
        m_firstListener = nullptr;
        if (!m_moreListeners) {
            if (m_world) --m_world->m_listeningBodies;
            return;
        }
        // front() is valid because an existing vector is never empty.
        m_firstListener = m_moreListeners->front();
        m_moreListeners->erase(m_moreListeners->begin());
    } else if (m_moreListeners) {
        std::erase(*m_moreListeners, listener);
    }
    if (m_moreListeners && m_moreListeners->empty()) m_moreListeners.reset();
}

bool RigidBody::HasContactListener(const ContactListener* listener) const {
    if (!listener) return false;
    if (listener == m_firstListener) return true;
    return m_moreListeners && std::find(m_moreListeners->begin(), m_moreListeners->end(), listener) != m_moreListeners->end();
}

// Fills a separate list, so a caller can go through it while listeners are being added or removed.
// The caller's vector is cleared but can keep its capacity between calls.
void RigidBody::CopyContactListeners(std::vector<ContactListener*>& out) const {
    out.clear();
    if (!m_firstListener) return;
    out.push_back(m_firstListener);
    if (m_moreListeners) out.insert(out.end(), m_moreListeners->begin(), m_moreListeners->end());
}

std::vector<ContactListener*> RigidBody::GetContactListeners() const {
    std::vector<ContactListener*> out;
    CopyContactListeners(out);
    return out;
}

// ---- phantoms ----

void Phantom::GetOverlappingObjects(std::vector<WorldObject*>& out) const {
    // Cleared before the world test, so a phantom outside any world reports nothing rather than
    // the previous result.
    out.clear();
    if (!m_world) return;
    struct Gather : BroadPhaseCollector {
        const Phantom* self;
        std::vector<WorldObject*>* out;
        float AddBroadPhaseHit(WorldObject* object) override {
            // The phantom's own entry lies in the queried box too and must be left out; the rest
            // have to pass the collision filter against the phantom's word.
            if (object != self && self->GetWorld()->IsCollisionEnabled(self->GetCollisionFilterInfo(),
                                                                        object->GetCollisionFilterInfo()))
                out->push_back(object);
            return 1.0f;
        }
    } gather;
    gather.self = this;
    gather.out = &out;
    Aabb box;
    GetAabb(box);
    m_world->QueryAabb(box, gather);
}

AabbPhantom::AabbPhantom(const Aabb& box, uint32_t filterInfo)
    : Phantom(ObjectKind::AabbPhantom, nullptr, filterInfo), m_box(box) {}

// The Bullet object only stands in for the box in the broad phase: it has the empty shape, gives
// no contact response and is never simulated. Only the box's centre goes into its transform; the
// extents live in m_box.
Ref<AabbPhantom> AabbPhantom::Create(const Aabb& box, uint32_t filterInfo) {
    Ref<AabbPhantom> p = Ref<AabbPhantom>::Adopt(new AabbPhantom(box, filterInfo));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(&EmptyShape());
    object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
    object->forceActivationState(DISABLE_SIMULATION);
    object->setUserPointer(static_cast<WorldObject*>(p.Get()));
    const btVector3 centre = (ToBt(box.min) + ToBt(box.max)) * 0.5f;
    object->setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
    NumberObject(*object);
    p->m_native->object = std::move(object);
    MirrorFilterData(*p, kMirrorPhantom);
    return p;
}

void AabbPhantom::SetAabb(const Aabb& box) {
    if (!FiniteVector(box.min) || !FiniteVector(box.max)) {
        Trace("physics: phantom box that is not a number ignored\n");
        return;
    }
    // The box it has already (a still object's hit box, frame after frame):
    // the broad phase holds it, and moving its leaf would only look for
    // pairs a phantom never makes.
    const auto same = [](const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // Comes after the finite test because NaN compares unequal even to itself and would never
    // count as the same box.
    if (same(box.min, m_box.min) && same(box.max, m_box.max)) return;
    m_box = box;
    // The stored box and the origin are both updated before MoveBoxPhantom, which is handed
    // nothing but the phantom.
    m_native->object->getWorldTransform().setOrigin((ToBt(box.min) + ToBt(box.max)) * 0.5f);
    MoveBoxPhantom(*this);
}

// Tests the ray only against objects whose bounds overlap the phantom. Two filters apply: the
// phantom's word while gathering, then the ray's own word here. Outside a world the list is empty,
// so m_world is not used while null.
void AabbPhantom::CastRay(const RayInput& input, RayHitCollector& collector) const {
    std::vector<WorldObject*> overlaps;
    GetOverlappingObjects(overlaps);
    for (WorldObject* object : overlaps) {
        // A box phantom has no real shape a ray could hit.
        if (object->GetKind() == ObjectKind::AabbPhantom) continue;
        if (!m_world->IsCollisionEnabled(input.filterInfo, object->GetCollisionFilterInfo())) continue;
        World::CastRayAgainst(input, *object, collector);
    }
}

ShapePhantom::ShapePhantom(const Shape* shape, uint32_t filterInfo)
    : Phantom(ObjectKind::ShapePhantom, shape, filterInfo) {}

Ref<ShapePhantom> ShapePhantom::Create(const Shape* shape, const Transform& transform, uint32_t filterInfo) {
    if (!shape) {
        Trace("physics: shape phantom without a shape refused\n");
        return {};
    }
    Ref<ShapePhantom> p = Ref<ShapePhantom>::Adopt(new ShapePhantom(shape, filterInfo));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape->Native()->shape.get());
    object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
    object->forceActivationState(DISABLE_SIMULATION);
    object->setUserPointer(static_cast<WorldObject*>(p.Get()));
    NumberObject(*object);
    p->m_native->object = std::move(object);
    MirrorFilterData(*p, kMirrorPhantom);
    // Comes after the Bullet object is installed, since SetTransform writes into it.
    p->SetTransform(transform);
    return p;
}

void ShapePhantom::SetTransform(const Transform& transform) {
    if (!FiniteVector(transform.translation) || !FiniteQuat(transform.rotation)) {
        Trace("physics: phantom placement that is not a number ignored\n");
        return;
    }
    m_native->object->setWorldTransform(btTransform(Normalised(transform.rotation), ToBt(transform.translation)));
    RefreshBounds(*this);
}

void ShapePhantom::SetPosition(const Vector4& position) {
    Transform t = GetTransform();
    t.translation = position;
    SetTransform(t);
}

// The phantom leaves the world while its shape changes and enters again afterwards, so the bounds
// and pairs found for the old shape are not kept. The local reference keeps it alive in between.
void ShapePhantom::SetShape(const Shape* shape) {
    if (!shape) {
        Trace("physics: phantom shape replaced by none refused\n");
        return;
    }
    const Ref<ShapePhantom> keep(this);
    World* world = m_world;
    if (world) world->RemovePhantom(this);
    // The Bullet object has only a raw pointer to the shape, so m_shape must own the very shape
    // whose native pointer is set next.
    m_shape = Ref<Shape>(const_cast<Shape*>(shape));
    m_native->object->setCollisionShape(shape->Native()->shape.get());
    if (world) world->AddPhantom(this);
}

void ShapePhantom::GetClosestPoints(CdPointCollector& collector, float tolerance) const {
    if (!m_world) return;
    ObjectListCollector gather;
    Aabb box;
    // The search box is widened by the tolerance, or objects near the shape but outside its bounds
    // would be missed.
    m_shape->GetAabb(GetTransform(), tolerance, box);
    m_world->QueryAabb(box, gather);
    const Collidable probe{GetShape(), GetTransform(), m_filterInfo};
    for (WorldObject* object : gather.objects) {
        if (object == this || object->GetKind() == ObjectKind::AabbPhantom) continue;
        if (!m_world->IsCollisionEnabled(m_filterInfo, object->GetCollisionFilterInfo())) continue;
        World::GetClosestPointsAgainst(probe, *object, tolerance, collector, const_cast<ShapePhantom*>(this));
    }
}

// Runs the closest-point search with no tolerance and passes on only negative distances: -0.02 is
// forwarded, while an exact touch at 0 is not.
void ShapePhantom::GetPenetrations(CdPointCollector& collector) const {
    struct Penetrating : CdPointCollector {
        CdPointCollector* target;
        void AddCdPoint(const CdPoint& point) override {
            if (point.distance < 0.0f) target->AddCdPoint(point);
        }
    } penetrating;
    penetrating.target = &collector;
    GetClosestPoints(penetrating, 0.0f);
}

// ---- constraints ----

Constraint::Constraint(ConstraintType type, RigidBody* a, RigidBody* b)
    : m_type(type), m_native(new ConstraintNative) {
    m_bodies[0].Set(a);
    m_bodies[1].Set(b);
}

// The Bullet constraint refers to its bodies by reference, so it is deleted here, before the
// members, m_bodies among them, are destroyed.
Constraint::~Constraint() { delete m_native; }

namespace {

// A null body stands for the world: Bullet's shared fixed body has no mass and an identity
// transform, so points local to it are world points.
btRigidBody& NativeBody(RigidBody* body) {
    return body ? *body->Native()->body() : btTypedConstraint::getFixedBody();
}

// Uses the body's placement at this moment: for an unrotated body at (5,0,0) the world point
// (7,0,0) becomes (2,0,0). Bodies therefore have to be in place before they are joined.
btVector3 ToLocal(RigidBody* body, const Vector4& point) {
    return NativeBody(body).getWorldTransform().inverse()(ToBt(point));
}

// A frame in the body's space whose X axis is the world direction axis.
btTransform LocalFrame(RigidBody* body, const Vector4& pivot, const btVector3& axis) {
    // shortestArcQuat expects unit vectors, so the caller normalises the axis first.
    const btQuaternion world = shortestArcQuat(btVector3(1, 0, 0), axis);
    const btTransform frame(world, ToBt(pivot));
    return NativeBody(body).getWorldTransform().inverse() * frame;
}

// Only the first body is required; a null second one attaches the first to the world.
bool UsableBodies(RigidBody* a, RigidBody* b, const char* kind) {
    if (!a || a == b) {
        Trace("physics: %s constraint needs two different bodies; refused\n", kind);
        return false;
    }
    return true;
}

}  // namespace

Ref<Constraint> Constraint::CreateBallAndSocket(RigidBody* a, RigidBody* b, const Vector4& pivot) {
    if (!UsableBodies(a, b, "ball-and-socket") || !FiniteVector(pivot)) return {};
    Ref<Constraint> c = Ref<Constraint>::Adopt(new Constraint(ConstraintType::BallAndSocket, a, b));
    c->m_native->constraint =
        std::make_unique<btPoint2PointConstraint>(NativeBody(a), NativeBody(b), ToLocal(a, pivot), ToLocal(b, pivot));
    return c;
}

Ref<Constraint> Constraint::CreateHinge(RigidBody* a, RigidBody* b, const Vector4& pivot, const Vector4& axis,
                                        float minAngle, float maxAngle) {
    btVector3 dir = ToBt(axis);
    // The negated comparison rejects a NaN axis as well as a zero one, before normalize would
    // divide by its length.
    if (!UsableBodies(a, b, "hinge") || !FiniteVector(pivot) || !(dir.length2() > 1e-12f)) return {};
    dir.normalize();
    Ref<Constraint> c = Ref<Constraint>::Adopt(new Constraint(ConstraintType::Hinge, a, b));
    // The transpose of a rotation is its inverse. An axis is a direction, so it is only rotated
    // into body space, without the shift a pivot gets.
    const btVector3 axisA = NativeBody(a).getWorldTransform().getBasis().transpose() * dir;
    const btVector3 axisB = NativeBody(b).getWorldTransform().getBasis().transpose() * dir;
    auto hinge = std::make_unique<btHingeConstraint>(NativeBody(a), NativeBody(b), ToLocal(a, pivot), ToLocal(b, pivot),
                                                     axisA, axisB);
    // Equal or reversed angles set no limit, and the hinge then turns freely.
    if (minAngle < maxAngle) hinge->setLimit(minAngle, maxAngle);
    c->m_native->constraint = std::move(hinge);
    return c;
}

Ref<Constraint> Constraint::CreateRagdoll(RigidBody* a, RigidBody* b, const Vector4& pivot, const Vector4& twistAxis,
                                          float coneAngle, float twistMin, float twistMax) {
    btVector3 dir = ToBt(twistAxis);
    if (!UsableBodies(a, b, "ragdoll") || !FiniteVector(pivot) || !(dir.length2() > 1e-12f)) return {};
    dir.normalize();
    Ref<Constraint> c = Ref<Constraint>::Adopt(new Constraint(ConstraintType::Ragdoll, a, b));
    auto cone = std::make_unique<btConeTwistConstraint>(NativeBody(a), NativeBody(b), LocalFrame(a, pivot, dir),
                                                        LocalFrame(b, pivot, dir));
    // The Bullet joint takes one twist span for both directions, so the larger magnitude is used:
    // -0.2 and 0.6 allow 0.6 either way. The same cone angle on both swing axes gives a round
    // cone.
    const float twist = std::max(std::fabs(twistMin), std::fabs(twistMax));
    cone->setLimit(coneAngle, coneAngle, twist);
    c->m_native->constraint = std::move(cone);
    return c;
}

Ref<Constraint> Constraint::CreateFixed(RigidBody* a, RigidBody* b) {
    if (!UsableBodies(a, b, "fixed")) return {};
    Ref<Constraint> c = Ref<Constraint>::Adopt(new Constraint(ConstraintType::Fixed, a, b));
    const btTransform& wa = NativeBody(a).getWorldTransform();
    const btTransform& wb = NativeBody(b).getWorldTransform();
    // Locks the bodies as they stand now. The frame is A's own origin in A and A's placement as
    // seen from B in B: with unrotated bodies, A at (3,0,0) and B at (1,0,0), the second frame is
    // at (2,0,0).
    c->m_native->constraint = std::make_unique<btFixedConstraint>(NativeBody(a), NativeBody(b),
                                                                  btTransform::getIdentity(), wb.inverse() * wa);
    return c;
}

}  // namespace pal::physics
