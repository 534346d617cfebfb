#pragma once
// The objects that live in a physics world: rigid bodies, phantoms (a box
// or a shape that senses what overlaps it without being touched) and
// constraints between bodies, with the contact listeners that hear a body's
// contacts during the world's step.
//
// Threads: objects are built and changed on the thread that owns their
// world (the main thread), never while that world steps; contact listeners
// are called on the stepping thread during World::Step. Every object is
// counted (PhysicsTypes.h); a world holds one reference to each object it
// contains. Units: world units, seconds, kilograms, radians.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Query.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"

namespace pal::physics {

class World;
class RigidBody;
struct ObjectNative;
struct ConstraintNative;

// The bit of a contact point's property flags that makes the solver ignore
// the point (it stays set while the point lasts).
constexpr uint32_t kContactPointDisabled = 8;

// One contact point of a step, as the listeners of both bodies see it. The
// normal points from bodies[1] towards bodies[0]; its w and `distance` hold
// the distance (negative: penetration). source is the index of the body
// whose listener is called. A listener may set kContactPointDisabled in
// *flags, and may scale either body's inverse mass (and inverse inertia) in
// this contact: the solver then treats that body as 1 / scale times as
// heavy against the other one. The scales stay with the point while it
// lasts (kept to about three significant digits); each event shows the
// point's current ones, 1 when none were set.
struct ContactPointEvent {
    enum Type : int32_t { kToi = 0, kManifold = 1 };
    Type type = kManifold;
    RigidBody* bodies[2] = {nullptr, nullptr};
    int32_t source = 0;
    Vector4 position;
    Vector4 normal;
    float distance = 0.0f;
    float separatingVelocity = 0.0f;  // (velocity of 0 - velocity of 1) . normal at the point
    uint32_t shapeKeys[2] = {kInvalidShapeKey, kInvalidShapeKey};  // the leaf of each body's shape
    uint32_t* flags = nullptr;
    float inverseMassScales[2] = {1.0f, 1.0f};  // of bodies[0] and bodies[1], each 0 or more
};

// A contact point that has just appeared. Setting `reject` keeps it out of
// this step (it is offered again while the bodies stay in contact).
struct ContactPointAddedEvent {
    RigidBody* bodies[2] = {nullptr, nullptr};
    int32_t source = 0;
    Vector4 position;
    Vector4 normal;
    float distance = 0.0f;
    uint32_t shapeKeys[2] = {kInvalidShapeKey, kInvalidShapeKey};
    bool reject = false;
};

// A body's listener. New points report at once; lasting points report every
// (delay + 1) steps, delay being the smaller contact-point callback delay of
// the two bodies (kNoContactPointCallbacks: never again).
class ContactListener {
public:
    virtual ~ContactListener() = default;
    virtual void ContactPointCallback(ContactPointEvent&) {}
    virtual void ContactPointAddedCallback(ContactPointAddedEvent&) {}
};

enum class ObjectKind : int32_t { RigidBody, AabbPhantom, ShapePhantom };

// What bodies and phantoms share: shape, filter word, owner properties, name
// and the world that holds the object.
class WorldObject : public ReferencedObject {
public:
    ObjectKind GetKind() const { return m_kind; }
    bool IsPhantom() const { return m_kind != ObjectKind::RigidBody; }
    // The world the object is in, null when it is in none.
    World* GetWorld() const { return m_world; }
    // Null for a box phantom.
    const Shape* GetShape() const { return m_shape.Get(); }

    // The collision filter word. A change reaches the world's pairs when the
    // world re-filters the object (World::UpdateCollisionFilterOnObject).
    uint32_t GetCollisionFilterInfo() const { return m_filterInfo; }
    void SetCollisionFilterInfo(uint32_t info);
    int32_t GetQualityType() const { return m_quality; }
    // A body of the debris quality with simple continuous collision
    // (kQualityDebrisSimpleToi) sweeps its moves, so that a small fast body
    // stops at thin geometry instead of passing through it.
    void SetQualityType(int32_t quality);

    Transform GetTransform() const;
    // The bounds the broad phase knows the object by.
    void GetAabb(Aabb& out) const;

    // Owner properties: 32-bit keys with 64-bit values.
    bool HasProperty(uint32_t key) const;
    // 0 when the key is absent.
    uint64_t GetProperty(uint32_t key) const;
    // Adds the key when it is absent; a present key keeps its value.
    void AddProperty(uint32_t key, uint64_t value);
    // Replaces the value, adding the key when it is absent.
    void SetProperty(uint32_t key, uint64_t value);
    void RemoveProperty(uint32_t key);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // A value the owner stores on the object (the hit queries read it).
    uint64_t GetUserData() const { return m_userData; }
    void SetUserData(uint64_t value) { m_userData = value; }

    // The object's place in the order of creation, counted over the process
    // from 1 (modulo 2^31): a key that sorts objects the same way run after
    // run, where their addresses or their order in the broad phase (which
    // the order of the moves that shaped its trees decides) need not.
    uint32_t GetSerial() const;

    ObjectNative* Native() const { return m_native; }
    // Fetches the lines a read of the object's state goes through, in two
    // stages a little time apart: 0 the object's own record, 1 the
    // library's object it leads to (its transform and velocities).
    void FetchForRead(int stage) const;

protected:
    friend class World;
    WorldObject(ObjectKind kind, const Shape* shape, uint32_t filterInfo);
    ~WorldObject() override;

    ObjectKind m_kind;
    Ref<Shape> m_shape;
    uint32_t m_filterInfo = 0;
    int32_t m_quality = kQualityInvalid;
    World* m_world = nullptr;
    std::vector<std::pair<uint32_t, uint64_t>> m_properties;
    std::string m_name;
    uint64_t m_userData = 0;
    // The native record lives inside the object: every read of a body's
    // state goes through it, and a record of its own cost a miss of its own.
    ObjectNative* m_native = nullptr;
    alignas(16) unsigned char m_nativeStorage[48];
};

class RigidBody final : public WorldObject {
public:
    // From the heap of the scene's crowd objects (a crowd's bodies are
    // walked every step, beside the library's).
    static void* operator new(size_t size);
    static void operator delete(void* p);
    // The bytes from a body's start that hold what the contact walk reads of
    // it every step: kind, shape, listener list and callback delay.
    static constexpr size_t kOwnerWalkBytes = 192;
    // A body from the record; an empty handle (with a trace line) when the
    // record has no shape, or a dynamic body a non-positive mass or a shape
    // that cannot move (a mesh or height field).
    static Ref<RigidBody> Create(const RigidBodyInfo& info);
    // A new body with this one's shape, motion, materials, filter word,
    // properties and name, outside any world.
    Ref<RigidBody> Clone() const;
    // The record this body would be made from now: shape, placement,
    // velocities, motion and quality, mass and inertia, materials, damping,
    // gravity factor, filter word and contact-point delay.
    void GetRigidBodyInfo(RigidBodyInfo& out) const;

    MotionType GetMotionType() const { return m_motionType; }
    // Moves between fixed, keyframed and dynamic; a body in a world is taken
    // out and put back. A dynamic body that cannot move keeps its type.
    void SetMotionType(MotionType type);
    bool IsFixedOrKeyframed() const { return m_motionType == MotionType::Fixed || m_motionType == MotionType::Keyframed; }

    float GetMass() const { return m_mass; }
    void SetMass(float mass);

    Vector4 GetPosition() const;
    Quat GetRotation() const;
    void SetPosition(const Vector4& position);
    void SetRotation(const Quat& rotation);
    void SetPositionAndRotation(const Vector4& position, const Quat& rotation);
    Vector4 GetCenterOfMassInWorld() const;

    Vector4 GetLinearVelocity() const;
    Vector4 GetAngularVelocity() const;
    void SetLinearVelocity(const Vector4& v);
    void SetAngularVelocity(const Vector4& w);
    void ApplyLinearImpulse(const Vector4& impulse);
    void ApplyAngularImpulse(const Vector4& impulse);
    void ApplyPointImpulse(const Vector4& impulse, const Vector4& point);
    // Sets the velocities with which a keyframed body reaches the target
    // placement in 1 / invDt seconds.
    void ApplyHardKeyFrame(const Vector4& position, const Quat& rotation, float invDt);

    void Activate();
    bool IsActive() const;
    // A body its owner moves every step (a character) must never sleep: a
    // sleeping body ignores the velocities it is given. Kept through every
    // rebuild of the motion (mass, motion type, world entry, gravity).
    void SetNeverSleeps(bool never);
    bool NeverSleeps() const { return m_neverSleeps; }

    // World gravity times this factor acts on the body (dynamic bodies).
    float GetGravityFactor() const { return m_gravityFactor; }
    void SetGravityFactor(float factor);
    float GetFriction() const;
    void SetFriction(float friction);
    float GetRestitution() const;
    void SetRestitution(float restitution);
    // Resistance to rolling: at each contact, the two bodies' turning
    // against each other about axes along the surface is opposed every step
    // by a torque impulse of up to c times the contact's normal impulse, and
    // never more than c, where c is this value times the other body's
    // friction plus the other's value times this one's (the contact's own
    // friction does no work on a pure roll, so without it a round body rolls
    // on). 0, the default, resists nothing; a negative or non-finite value
    // is refused.
    float GetRollingFriction() const;
    void SetRollingFriction(float friction);
    float GetLinearDamping() const;
    void SetLinearDamping(float damping);
    float GetAngularDamping() const;
    void SetAngularDamping(float damping);
    // The inverse of the principal moments; zeros keep contacts from turning
    // the body. A value set here outlasts the body's later moves into a
    // world and changes of mass or motion type.
    Vector4 GetInverseInertiaLocal() const;
    void SetInverseInertiaLocal(const Vector4& inverse);

    uint16_t GetContactPointCallbackDelay() const { return m_callbackDelay; }
    void SetContactPointCallbackDelay(uint16_t delay) { m_callbackDelay = delay; }
    void AddContactListener(ContactListener* listener);
    void RemoveContactListener(ContactListener* listener);
    bool HasContactListener(const ContactListener* listener) const;
    // The listeners in the order they were added.
    std::vector<ContactListener*> GetContactListeners() const;
    // Makes `out` the listeners, in order (no allocation once `out` has room).
    void CopyContactListeners(std::vector<ContactListener*>& out) const;
    bool HasContactListeners() const { return m_firstListener != nullptr; }

    // Keeps this body and `other` from touching, whatever their filter words
    // say: a character and the keyframed bodies of its own ragdoll, which
    // overlap it by design and would otherwise push it. Both bodies keep the
    // pair until it is enabled again or either body is destroyed; the world's
    // existing contacts of the two are dropped at once. Main thread, between
    // steps.
    void DisableCollisionsWith(RigidBody* other);
    void EnableCollisionsWith(RigidBody* other);
    bool IsCollisionDisabledWith(const WorldObject* other) const {
        return std::find(m_noCollision.begin(), m_noCollision.end(), other) != m_noCollision.end();
    }

private:
    friend class World;
    friend struct BodyAccess;
    RigidBody(const Shape* shape, uint32_t filterInfo);
    ~RigidBody() override;
    // Rebuilds mass and flags of the native body for the motion type.
    void ApplyMotion();
    // Mirrors whether the body keeps a list of bodies it never meets (see
    // MirrorFilterData).
    void MirrorExceptions();

    // What the contact walk reads of every body it meets, every step, with
    // the kind and shape: within the object's first three lines, which the
    // update reads too (the native record). The first listener is kept here
    // (a body has one or none, nearly always), the later ones in a list of
    // their own; the first is null only when there are none.
    ContactListener* m_firstListener = nullptr;
    std::unique_ptr<std::vector<ContactListener*>> m_moreListeners;  // null or not empty
    uint16_t m_callbackDelay = kNoContactPointCallbacks;
    MotionType m_motionType = MotionType::Dynamic;
    float m_mass = 1.0f;
    Vector4 m_inertia{1.0f, 1.0f, 1.0f, 0.0f};
    // Set by hand; applied again whenever the mass properties are rebuilt.
    std::optional<Vector4> m_inverseInertia;
    float m_gravityFactor = 1.0f;
    bool m_neverSleeps = false;
    // The body's place in its world's list of bodies, while it is in one.
    size_t m_worldSlot = 0;
    std::vector<RigidBody*> m_noCollision;
};

// A sensing object: it is found by broad-phase casts of other queries, never
// touches anything and answers what overlaps it when asked.
class Phantom : public WorldObject {
public:
    // The objects of its world whose bounds overlap the phantom's and that
    // the world's filter lets it touch (itself excluded), in broad-phase
    // order. Empty outside a world.
    void GetOverlappingObjects(std::vector<WorldObject*>& out) const;

protected:
    using WorldObject::WorldObject;
};

// A phantom that is just an axis-aligned box.
class AabbPhantom final : public Phantom {
public:
    static Ref<AabbPhantom> Create(const Aabb& box, uint32_t filterInfo);
    void SetAabb(const Aabb& box);
    const Aabb& GetPhantomAabb() const { return m_box; }
    // A ray against the objects that overlap the box, through the filter.
    void CastRay(const RayInput& input, RayHitCollector& collector) const;

private:
    AabbPhantom(const Aabb& box, uint32_t filterInfo);
    Aabb m_box;
};

// A phantom with a shape and a placement.
class ShapePhantom final : public Phantom {
public:
    static Ref<ShapePhantom> Create(const Shape* shape, const Transform& transform, uint32_t filterInfo);
    void SetTransform(const Transform& transform);
    void SetPosition(const Vector4& position);
    // Replaces the shape (a web that deforms): in a world, the phantom leaves
    // and rejoins it, so that no pair keeps the old shape; its placement,
    // filter word and properties stay. A null shape is refused with a trace.
    void SetShape(const Shape* shape);
    // Points of the overlapping objects within tolerance of the shape.
    void GetClosestPoints(CdPointCollector& collector, float tolerance) const;
    // Points where the overlapping objects penetrate the shape.
    void GetPenetrations(CdPointCollector& collector) const;

private:
    ShapePhantom(const Shape* shape, uint32_t filterInfo);
};

enum class ConstraintType : int32_t { BallAndSocket, Hinge, Ragdoll, Fixed, Other };

// A joint between two bodies (or a body and the world when B is null).
class Constraint final : public ReferencedObject {
public:
    // The pivot and axes are given in world space at creation.
    static Ref<Constraint> CreateBallAndSocket(RigidBody* a, RigidBody* b, const Vector4& pivot);
    // A hinge about axis; limited to [minAngle, maxAngle] when min < max.
    static Ref<Constraint> CreateHinge(RigidBody* a, RigidBody* b, const Vector4& pivot, const Vector4& axis,
                                       float minAngle, float maxAngle);
    // A cone about twistAxis of half-angle coneAngle with a twist range.
    static Ref<Constraint> CreateRagdoll(RigidBody* a, RigidBody* b, const Vector4& pivot,
                                         const Vector4& twistAxis, float coneAngle, float twistMin, float twistMax);
    static Ref<Constraint> CreateFixed(RigidBody* a, RigidBody* b);
    // The same joint (kind, frames in each body's space, limits, name)
    // between two other bodies (b null: the world), outside any world; an
    // empty handle with a trace line for a kind that cannot be copied.
    Ref<Constraint> Clone(RigidBody* a, RigidBody* b) const;

    ConstraintType GetType() const { return m_type; }
    RigidBody* GetBodyA() const { return m_bodies[0].Get(); }
    RigidBody* GetBodyB() const { return m_bodies[1].Get(); }
    World* GetWorld() const { return m_world; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    ConstraintNative* Native() const { return m_native; }

private:
    friend class World;
    friend struct ConstraintAccess;
    Constraint(ConstraintType type, RigidBody* a, RigidBody* b);
    ~Constraint() override;

    ConstraintType m_type;
    Ref<RigidBody> m_bodies[2];
    World* m_world = nullptr;
    std::string m_name;
    ConstraintNative* m_native = nullptr;
};

}  // namespace pal::physics
