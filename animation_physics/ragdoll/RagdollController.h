#pragma once
// A ragdoll: the rigid bodies and joints of a collision file coupled with an
// animated model, so that a character can switch, body by body, between
// following its animation and falling under physics. Each body is bound to
// model nodes both ways by a binding parameter blob ("ragdoll_from_animation":
// where the animation places a body; "animation_from_ragdoll": which nodes a
// body moves); all bodies of one ragdoll share one system group of the
// collision filter, and a body never collides with its parent body.
//
// Body modes: 0 out of the world; 1 a hit-volume shape placed at the
// animation pose; 2 a keyframed body driven to the animation pose; 3 a
// keyframed body that holds its place; 4 dynamic, moved by the physics and
// moving its nodes. Joints join a body to its parent body while both are in
// the world; activation (a hit, a shot-off limb) turns bodies dynamic and
// adds or cuts joints along the hierarchy.
//
// Threads: main thread only, between world steps. The contact listeners of
// the bodies and collectors run inside the world step; collectors buffer
// under their lock and hand their contacts over in Update. The controller
// owns its body clones, joint clones, collectors and hit volume; the model,
// the world and the binding blob (which lies in the owner's parameters) are
// the owner's and must outlive it. World units, seconds, kilograms.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "platform/os/Os.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"

class AnimationModel;
class RagdollDefaultContactCallback;

namespace tpm {
struct InstanceNode;
}

namespace xgs::game {
class SceneObject;
}

class RagdollController {
public:
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeHitVolume = 1;
    static constexpr int32_t kModeKeyframed = 2;
    static constexpr int32_t kModeHold = 3;
    static constexpr int32_t kModeDynamic = 4;

    // Activation flags.
    static constexpr uint8_t kCut = 1;             // cut the joint to the parent; not passed on
    static constexpr uint8_t kCutAll = 2;          // cut, and passed on to the children
    static constexpr uint8_t kNoPropagate = 4;     // leave the children alone
    static constexpr uint8_t kEvenIfDynamic = 8;   // apply to a body already dynamic

    // The layer the bodies meet the world in, and the hit volume's filter word.
    static constexpr uint32_t kRagdollLayer = 6;
    static constexpr uint32_t kHitVolumeFilterWord = 5;
    static constexpr int32_t kDefaultDynamicQuality = 2;
    // The filter word of a held doll's loose bodies: layer 0 (it meets every
    // layer) in a system group of their own in which they ignore one another.
    static constexpr uint32_t kCaptureFilterInfo = 0x3F800000u;
    // The inverse step with which keyframed bodies reach the animation pose
    // and rotations are turned into velocities.
    static constexpr float kInverseStep = 59.999996f;
    // How much every body resists rolling (see
    // pal::physics::RigidBody::SetRollingFriction). A doll is made of
    // capsules: lying on its side, a body (or a loose limb) would roll on
    // like a log after a push, the friction of its contacts doing no work on
    // a pure roll. The resisting impulse a step is capped, so this is sized
    // for the heaviest bodies (40 units of mass) to stop rolling within a
    // few seconds.
    static constexpr float kRollingFriction = 1.0f;

    class Body;
    struct Constraint;

    struct NodeBinding {
        tpm::InstanceNode* node = nullptr;
        Body* body = nullptr;    // the body that drives the node, null when none
        int32_t bodyIndex = -1;
    };

    // One binding of a body to a node: the offset (row vectors) and the node.
    struct BindingEntry {
        tpk::mt::Matrix offset = tpk::mt::kIdentityMatrix;
        NodeBinding* binding = nullptr;
    };

    // One rigid body of the ragdoll: its clone of the file's body, its
    // bindings, its place in the body hierarchy and its mode. It filters its
    // own new contact points: a point on the back of a triangle is rejected.
    class Body final : public pal::physics::ContactListener {
    public:
        Body(RagdollController* controller, pal::physics::RigidBody* rigidBody, uint32_t subPart);
        ~Body() override;
        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;

        // Moves the body into a mode (0 to 4); a disabled body goes to mode 0.
        void SetMode(int32_t requested);
        // The body (or its hit-volume element in mode 1) at the animation pose.
        void PlaceAtAnimation();
        // Into the world at the animation pose unless it is already in one.
        void EnterWorld();
        // Pulls neighbours that lie farther than threshold from the body they
        // were reached from back to `distance` along the same direction,
        // outward through the hierarchy; `from` is null at the start.
        void ConstrainNeighbours(const Body* from, float threshold, float distance);
        bool IsInWorld() const { return rigidBody && rigidBody->GetWorld() != nullptr; }
        // The animation target: fromAnimation[0]'s offset x its node's world
        // matrix with normalised axes; false when the body has no such entry.
        bool AnimationTarget(tpk::mt::Matrix& out) const;

        void ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) override;

        std::vector<BindingEntry> fromAnimation;
        std::vector<BindingEntry> toAnimation;
        RagdollController* controller = nullptr;
        xgs::havok::PhysicsRef<pal::physics::RigidBody> rigidBody;
        NodeBinding* nodeBinding = nullptr;
        int32_t savedMotionType = 0;
        float savedMass = 0.0f;
        Body* parent = nullptr;
        std::vector<Body*> children;
        uint32_t subPart = 0;
        int32_t mode = kModeNone;  // changed through SetMode alone (the controller counts the modes)
        int32_t savedMode = kModeNone;
        uint8_t enabled = 1;
        int32_t element = -1;               // index in the hit volume, -1 when none
        HitVolume* hitVolume = nullptr;     // set together with element
        uint32_t ownFilterInfo = 0;         // the filter word Initialize gave the body
    };

    // A joint between two bodies, added to the world by this controller.
    struct Constraint {
        xgs::havok::PhysicsRef<pal::physics::Constraint> instance;
        Body* bodyA = nullptr;
        Body* bodyB = nullptr;
        uint8_t added = 0;

        void AddToWorld(pal::physics::World* world);
        void RemoveFromWorld(pal::physics::World* world);
    };

    // One contact of a ragdoll body with something outside the ragdoll.
    struct Contact {
        tpk::mt::Vector position;
        tpk::mt::Vector normal;      // pointing away from the ragdoll body's partner
        float velocity = 0.0f;       // the approach speed, > 0
        pal::physics::RigidBody* body = nullptr;  // the ragdoll's body
    };

    // Gathers the ragdoll's contacts while the world steps (its callback may
    // run on the stepping thread; appends are locked) and hands them to
    // Dispatch on the main thread after the step. Each append tells the
    // controller it was added to (AddCollector), whose Update dispatches its
    // collectors only after such a step.
    class ContactCollectorBase : public pal::physics::ContactListener {
    public:
        explicit ContactCollectorBase(RagdollController* controller) : m_controller(controller) {}
        void ContactPointCallback(pal::physics::ContactPointEvent& event) override;
        virtual void Dispatch() = 0;
        const std::vector<Contact>& Contacts() const { return m_contacts; }

    protected:
        std::vector<Contact> m_contacts;
        pal::os::CriticalSection m_lock;
        RagdollController* m_controller;

    private:
        friend class RagdollController;
        RagdollController* m_dispatcher = nullptr;
    };

    // Hands the contacts to a member of T, then empties the list.
    template <typename T>
    class ContactCollector final : public ContactCollectorBase {
    public:
        using Handler = void (T::*)(const std::vector<Contact>& contacts);
        ContactCollector(RagdollController* controller, T* object, Handler handler)
            : ContactCollectorBase(controller), m_object(object), m_handler(handler) {}
        void Dispatch() override {
            if (m_contacts.empty()) return;
            (m_object->*m_handler)(m_contacts);
            m_contacts.clear();
        }

    private:
        T* m_object;
        Handler m_handler;
    };

    struct Bounds {
        tpk::mt::Vector centre;
        tpk::mt::Vector halfExtents;
    };

    RagdollController() = default;
    ~RagdollController();
    RagdollController(const RagdollController&) = delete;
    RagdollController& operator=(const RagdollController&) = delete;

    // Loads the ragdoll file, binds it to the model and puts every body into
    // the mode (1 hit volume, 2 physical, 0 leaves the bodies out). The
    // blob is converted in place; it must stay alive with the controller.
    bool Initialize(AnimationModel* model, const char16_t* path, void* binding, size_t bindingSize, int32_t mode,
                    int32_t* idCounter, xgs::game::SceneObject* owner);
    // The same from one parameter value [file path, binding blob].
    bool Initialize(AnimationModel* model, const tpk::TpoValue* value, int32_t mode, int32_t* idCounter,
                    xgs::game::SceneObject* owner);
    // Ragdoll to animation: after the physics step, before the owner
    // recomputes the model's world matrices.
    void Update();
    // Animation to ragdoll: after the owner computed the animation pose.
    void ApplyAnimationPose();
    // ApplyAnimationPose in two halves. The first makes its products alone
    // (the keyframed bodies' targets, the hit-volume elements' matrices and
    // boxes, staged: nothing another object reads changes) from the model's
    // node world matrices; a worker may run it while the main thread waits
    // and nothing else touches this controller, its bodies, its model or
    // its volume.
    void PlaceAnimationPose();
    // The second, on the main thread where the owner applied the pose: the
    // keyframed bodies keyed to their targets, the elements and the volume's
    // box placed. Without a placement since the last commit, or with a body
    // that changed its mode since, it places first (ApplyAnimationPose).
    void CommitAnimationPose();
    // Forgets a placement whose node matrices changed afterwards.
    void DropPlacedPose();
    // Starts loading what ApplyAnimationPose and the hit volume's Update
    // touch, so that an owner of a crowd overlaps those loads with its own
    // work before the pose (the world matrices of its model).
    void PrefetchPose() const;
    void ResetBodyModes();
    void ActivateAllBodies();
    void SetCollisionFilterInfo(uint32_t layer);
    // Every dynamic body takes the capture filter word, or its own back;
    // either is applied at once in the world.
    void SetCaptureFilter();
    void RestoreFilters();
    void SetProperty(uint32_t key, uint64_t value);
    // Every body and hit-volume shape loses the property.
    void RemoveProperty(uint32_t key);
    // None of the bodies touches `body` (the owner's own walking body, which
    // the keyframed bodies lie inside).
    void KeepApartFrom(pal::physics::RigidBody* body);
    void AddContactListener(pal::physics::ContactListener* listener);
    void Release();

    int32_t FindBodyByName(const char16_t* nodeName) const;
    int32_t FindBodyIndexByRigidBodyName(const char16_t* name) const;
    int32_t FindBodyIndex(const pal::physics::WorldObject* object) const;
    Body* FindBody(const pal::physics::WorldObject* object) const;
    // A counted reference to the rigid body of the body bound to the node;
    // empty when the node is unknown or no body drives it.
    xgs::havok::PhysicsRef<pal::physics::RigidBody> GetRigidBodyOfNode(const char16_t* nodeName) const;

    // Activation along the hierarchy (flags above).
    void ActivateRigidBody(pal::physics::World* world, Body* body, uint8_t flags);
    // The nearest body at or above the node; false when there is none.
    bool ActivateNode(const char16_t* nodeName, uint8_t flags);
    void ResetNode(const char16_t* nodeName, bool recursive);
    void ResetBody(pal::physics::World* world, Body* body, bool recursive);

    // Whole-ragdoll operations on the bodies in the world.
    void SetBodiesVelocity(const tpk::mt::Vector& velocity);
    void AddLinearVelocity(const tpk::mt::Vector& velocity);
    // The same for the dynamic bodies alone.
    void TranslateDynamicBodies(const tpk::mt::Vector& offset);
    // Adds a velocity to every dynamic body in the world except `skip`.
    void AddVelocityToDynamicBodies(const tpk::mt::Vector& velocity, const pal::physics::RigidBody* skip = nullptr);
    void ApplyRotation(const tpk::mt::Quaternion& rotation);
    void ApplySphereImpulse(const tpk::mt::Vector& centre, float radius, float strength);
    void ApplyBlastImpulse(const tpk::mt::Vector& centre, float radius, float strength);
    bool FindRandomSurfacePoint(tpk::mt::Vector& position, tpk::mt::Vector& normal);
    tpk::mt::Vector GetMassCentre() const;
    tpk::mt::Vector GetMeanVelocity() const;
    float GetMotionSum() const;
    Bounds GetBounds() const;
    Bounds GetVolumeBounds() const;
    void SetUnitMass();
    void RestoreMass();

    // The contacts of the bodies reach the collector's handler in Update.
    void AddCollector(const tpk::ut::SmartPtr<ContactCollectorBase>& collector);
    // The impact sound and shake of the record (RagdollContactSound.h),
    // after Initialize.
    static void SetupContactSound(RagdollDefaultContactCallback* record, RagdollController* controller,
                                  const tpk::TpoValue* value);

    size_t GetBodyCount() const { return m_bodies.size(); }
    Body& GetBody(size_t index) { return *m_bodies[index]; }
    const Body& GetBody(size_t index) const { return *m_bodies[index]; }
    size_t GetConstraintCount() const { return m_constraints.size(); }
    Constraint& GetConstraint(size_t index) { return m_constraints[index]; }
    // The joint between two bodies (either order), null when none.
    Constraint* FindConstraint(const Body* a, const Body* b);
    int32_t GetMode() const { return m_mode; }
    // The bodies now simulated (dynamic), whose nodes Update places.
    int32_t GetDynamicBodyCount() const { return m_dynamicBodies; }
    uint32_t GetSystemGroup() const { return m_systemGroup; }
    pal::physics::World* GetWorld() const { return m_world; }
    HitVolume& GetHitVolume() { return m_hitVolume; }
    AnimationModel* GetModel() const { return m_model; }
    const NodeBinding* FindNodeBinding(const char16_t* nodeName) const;

    // The collidable quality of bodies that turn dynamic (low byte used).
    int32_t dynamicQuality = kDefaultDynamicQuality;

private:
    bool LoadBodies(const char16_t* path, int32_t* idCounter, xgs::game::SceneObject* owner);
    bool BindDependency(void* binding, size_t size);
    bool CreateHitVolume(int32_t* idCounter, xgs::game::SceneObject* owner);
    void AssignFilterWords();
    // The body bound at or above a node, null when none.
    Body* BodyAtOrAbove(const char16_t* nodeName) const;
    void ApplyImpulse(const tpk::mt::Vector& centre, float radius, float strength, bool blast);

    // Where ApplyAnimationPose places one body: its first
    // ragdoll-from-animation offset (a copy) and its node's world matrix (a
    // pointer), so that a crowd's walk over its bodies every frame reads
    // one array per ragdoll instead of each body and its bindings.
    struct PosePlacement {
        tpk::mt::Matrix offset;
        const tpk::mt::Matrix* nodeWorld = nullptr;
        Body* body = nullptr;
        int32_t element = -1;
    };
    // offset x world with each of the first three rows scaled to unit
    // length (a row of zeros stays as it is): a body's animation target.
    static void NormalisedProduct(tpk::mt::Matrix& out, const tpk::mt::Matrix& offset,
                                  const tpk::mt::Matrix& world);
    // Body::SetMode's bookkeeping: the dynamic count and stale placements.
    void NoteModeChange(int32_t from, int32_t to);
    void RebuildPosePlacements();
    // The placement loop of both ways of posing: each keyframed body's
    // target goes to keyTo(list index, transform), each volume element's
    // matrix into elementMatrix(element index).
    template <class KeyTo, class ElementMatrix>
    void PlacePose(KeyTo&& keyTo, ElementMatrix&& elementMatrix);

    AnimationModel* m_model = nullptr;
    std::vector<NodeBinding> m_nodeBindings;
    std::map<std::u16string, NodeBinding*> m_nodeMap;
    std::vector<std::unique_ptr<Body>> m_bodies;
    std::vector<Constraint> m_constraints;
    HktReader m_file;
    pal::physics::World* m_world = nullptr;
    tpk::TpoDocument m_binding;
    int32_t m_mode = kModeNone;
    std::vector<tpk::ut::SmartPtr<ContactCollectorBase>> m_collectors;
    HitVolume m_hitVolume;
    uint32_t m_systemGroup = 0;
    // Set by a collector's append during the world step (on the stepping
    // thread), cleared by Update.
    std::atomic<bool> m_contactsWaiting{false};
    // Update copies bodies to nodes only while one of them is dynamic.
    int32_t m_dynamicBodies = 0;
    // The keyframed bodies and the hit-volume elements ApplyAnimationPose
    // places, each in body order; rebuilt after any body changed its mode.
    std::vector<PosePlacement> m_keyframedPlacements;
    std::vector<PosePlacement> m_volumePlacements;
    bool m_placementsStale = true;
    // The keyframed bodies' targets PlaceAnimationPose made, in list order.
    std::vector<pal::physics::Transform> m_keyframedTargets;
    bool m_posePlaced = false;
};
