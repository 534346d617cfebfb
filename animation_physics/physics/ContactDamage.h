#pragma once
// Contacts that become game effects:
// - RigidBodyContactDamageControl listens to an object's bodies; a contact
//   with a map object of an accepted kind passes through (the solver ignores
//   it) and becomes a breaking damage record that the owner delivers in its
//   own pass (`hits`).
// - RigidBodyContactProcedure queues its bodies' contacts during the world
//   step for the owner's Flush on the main thread (vehicle sounds, landing
//   sounds and self-damage derive from it).
// - BodySweepGuard keeps one fast body from passing through the map between
//   two steps with a ray from its last position.
//
// Contact events arrive during the world's step; the damage control builds
// its records under its lock, the procedure appends under its contact lock.
// Flush, DetachAll and the owner's delivery run on the main thread between
// steps. Each listener holds one reference per watched body. World units.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "platform/os/Os.h"
#include "platform/physics/World.h"

namespace xgs::game {
class SceneObject;
}

class RigidBodyContactDamageControl : public pal::physics::ContactListener {
public:
    // The crash-holder kinds mode 1 accepts (bits over the kind number).
    static constexpr uint32_t kModeOneKinds = 0x74;
    // Breaks the map object at once.
    static constexpr uint16_t kBreakFlags = 4;

    RigidBodyContactDamageControl();
    ~RigidBodyContactDamageControl() override;
    RigidBodyContactDamageControl(const RigidBodyContactDamageControl&) = delete;
    RigidBodyContactDamageControl& operator=(const RigidBodyContactDamageControl&) = delete;

    // mode: 0 off; 1 map objects of crash-holder kinds 2, 4, 5 and 6; 2 every
    // map object.
    void Attach(pal::physics::RigidBody* body, xgs::game::SceneObject* owner, int32_t mode);
    void AttachList(pal::physics::RigidBody* const* bodies, uint32_t count, xgs::game::SceneObject* owner,
                    int32_t mode);
    // Records a hit a cast found instead of a contact: the collidable of the
    // chosen side (0 A, 1 B) must be a body of an accepted, living map object.
    void AddCastHit(const pal::physics::CdPoint& hit, int32_t side, const tpk::mt::Vector& position,
                    const tpk::mt::Vector& normal);

    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;
    // Whether a contact with the body would break the map object that owns
    // it (false when no map object owns it). Safe on the stepping thread.
    bool BreaksOwnerOf(const pal::physics::WorldObject* body) const;

    pal::os::CriticalSection lock;
    xgs::game::SceneObject* owner = nullptr;
    std::vector<xgs::havok::PhysicsRef<pal::physics::RigidBody>> bodies;
    DamageInfo record;
    HitResultList hits;
    int32_t mode = 0;
    uint8_t passThrough = 1;
    float directionScale = 1.0f;
    float radiusValue = 1.0f;

private:
    struct HitInfo {
        pal::physics::RigidBody* body;
        tpk::mt::Vector position;
        tpk::mt::Vector normal;
        xgs::game::SceneObject* mapObject;
    };
    // The map object of a body when the record may break it, else null;
    // area tells whether it lies outside the mode-one kinds.
    xgs::game::SceneObject* Accepts(const pal::physics::WorldObject* body, bool& area) const;
    void RecordHit(const tpk::mt::Vector& position, const tpk::mt::Vector& normal, const HitInfo& info, bool area);
};

class RigidBodyContactProcedure : public pal::physics::ContactListener {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

    struct ContactInfo {
        // Data a derived procedure attaches to one queued contact.
        struct UserData {
            virtual ~UserData() = default;
        };
        tpk::mt::Vector position;
        tpk::mt::Vector normal;  // w: distance
        float separatingVelocity = 0.0f;
        std::unique_ptr<UserData> userData;
        uint8_t toi = 0;
        pal::physics::RigidBody* ownBody = nullptr;
    };

    RigidBodyContactProcedure() = default;
    ~RigidBodyContactProcedure() override;
    RigidBodyContactProcedure(const RigidBodyContactProcedure&) = delete;
    RigidBodyContactProcedure& operator=(const RigidBodyContactProcedure&) = delete;

    // Handles one queued contact (main thread, in Flush).
    virtual void Process(ContactInfo& contact) = 0;
    // Whether a contact with the other body is queued; by default when its
    // owner (property 0) is a map object.
    virtual bool Accept(pal::physics::RigidBody* other, const ContactInfo& contact);
    virtual std::unique_ptr<ContactInfo::UserData> MakeUserData(pal::physics::RigidBody* own,
                                                                pal::physics::RigidBody* other) = 0;

    void AddBody(pal::physics::RigidBody* body);
    // Queues a contact a query found; velocity gives the separating velocity.
    void AddContact(pal::physics::RigidBody* own, const pal::physics::CdPoint& hit, const tpk::mt::Vector& velocity);
    // Processes and empties the queue; then detaches when asked to.
    void Flush();
    void DetachAll();

    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    std::vector<ContactInfo> contacts;
    std::vector<xgs::havok::PhysicsRef<pal::physics::RigidBody>> bodies;
    pal::os::CriticalSection contactLock;
    uint32_t maxContacts = kNoLimit;
    uint8_t detachPending = 0;

private:
    bool Full() const { return maxContacts != kNoLimit && contacts.size() >= maxContacts; }
};

class BodySweepGuard {
public:
    // Jumps this long or longer (squared: 10,000) are not tested.
    static constexpr float kMaxSweepSquared = 10000.0f;
    static constexpr uint32_t kRayFilter = 19;

    // Casts from the last position to the body's; on a front-facing hit moves
    // the body back onto the hit point, offset along its normal, speeds it
    // to get there within a step and answers true with the correction in out.
    bool Update(tpk::mt::Vector& out);

    tpk::mt::Vector lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    pal::physics::RigidBody* body = nullptr;
    float offset = 0.0f;
};
