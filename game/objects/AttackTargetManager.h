#pragma once
// Attack targets: points that weapons lock on to and AI aims at — a body
// part of an enemy (kind 0) or a point marked for friendly fire support
// (kinds 1 and 2; kind 1 is shared with the peers online). The manager keeps
// the list of every entry; owners hold entries through counted handles
// (AttackTargetRef), and an entry leaves the list when its last handle goes.
//
// One manager per process (made and deleted in the application's start-up
// and shutdown orders). Main thread only; the list is not locked, handle
// counts change atomically. The list does not keep entries alive.
// Positions in world units, angles in radians.
#include <cstdint>
#include <list>

#include "animation_physics/physics/GameObjectLink.h"
#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

class GameObjectBase;

// The physics layer's aim point is the base, so the aim points it makes for
// a creature's nodes (through the game-object link) are these entries and
// carry the position it writes. `position` lives in the base.
struct AttackTarget : xgs::havok::AttackTarget {
    bool active = true;  // an inactive entry is never a target
    int32_t kind = 0;    // 0 a part of an object; 1, 2 marked points
    GameObjectBase* object = nullptr;  // the owner, or the marking object
    float size = 1.0f;    // scales the lock-on range, divides the reported distance
    float weight = 1.0f;  // set by laser markers
    bool flag = false;
    // [1] locked and [2] being locked, raised each step by the weapons that
    // hold or seek a lock on the entry; the camera's markers draw three of them.
    int32_t counters[5] = {0, 0, 0, 0, 0};
    bool identified = false;  // the ids below are the owner's
    int32_t id1 = -1;  // index in its object's list, or ~slot of a laser marker
    int32_t id2 = -1;
};

// Removes the entry from the manager, then frees it.
struct AttackTargetDeleter {
    static void Destroy(void* target);
};
using AttackTargetRef = tpk::ut::SmartPtr<AttackTarget, AttackTargetDeleter>;
using AttackTargetWeak = tpk::ut::WeakPtr<AttackTarget>;

class AttackTargetManager : public tpk::ut::Singleton<AttackTargetManager> {
public:
    static constexpr const char* kJournalName = "AttackTargetManager";

    // What a weapon searches with: its axes, origin, the two largest angles
    // off the forward axis (about X, about Y), its range, team and the kinds
    // it accepts (bit 0 kind 0, bit 1 kind 1; kind 2 always).
    struct Cone {
        tpk::mt::Vector axisX{1.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector axisY{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
        tpk::mt::Vector origin{0.0f, 0.0f, 0.0f, 1.0f};
        float maxAngleX = 0.0f;
        float maxAngleY = 0.0f;
        float range = 0.0f;
        int32_t team = -1;
        uint32_t kindMask = 0;
    };
    struct ConeResult {
        float angleX = 0.0f;
        float angleY = 0.0f;
        float distance = 0.0f;  // along the forward axis, divided by the entry's size
    };

    AttackTargetManager() = default;
    ~AttackTargetManager() override { Clear(); }

    // A new entry (active, at (0, 0, 0, 1), size and weight 1, id 1 -1) with
    // one strong handle, appended to the list.
    AttackTargetRef AddTarget(GameObjectBase* object, int32_t kind);
    // Erases every node of the entry (nothing when it is not listed).
    void RemoveTarget(AttackTarget* target);
    // The weak handle of a listed entry (empty when it is not listed).
    AttackTargetWeak HandleOf(const AttackTarget* target) const;

    // Kind 0: the object lives and its team is hostile to `team`; kinds 1
    // and 2: its team is on the same side. Never for an inactive entry, team
    // -1 or an object without a team.
    static bool IsTargetFor(const AttackTarget& target, int32_t team);
    // Appends the entries that are targets for `team`, in list order.
    void CollectTargets(int32_t team, tpk::ut::Buffer<AttackTargetWeak>& out) const;
    // Whether the entry lies inside the cone; fills `result` when it does.
    static bool TestInCone(ConeResult& result, const AttackTarget& target, const Cone& cone);

    // Calls f(entry, weak handle) for every listed entry, in list order; f
    // must not add or remove entries.
    template <typename F>
    void ForEach(F&& f) const {
        for (const Node& node : m_nodes) f(*node.target, node.weak);
    }

    void Clear() { m_nodes.clear(); }
    size_t Count() const { return m_nodes.size(); }

private:
    struct Node {
        AttackTarget* target;
        AttackTargetWeak weak;
    };
    std::list<Node> m_nodes;
};
