#pragma once
// The online attack-target list: the marker targets (kind 1) alive on this
// peer, in the order they were added, so that a weapon event naming a lock-on
// target by {object, id, serial} finds the same marker target on every peer.
// It holds weak handles only: a target lives as long as its strong handles,
// and a node whose target died stays until removed and is skipped by Find.
// The same target may stand in the list more than once.
//
// No lock: its users (the attack-target manager's add and remove, the
// weapons reading received events) all run on the main thread.
#include <cstdint>
#include <list>

#include "game/objects/AttackTargetManager.h"

namespace net {

class AttackTargetList {
public:
    // Appends the target when the handle names a live one (no search for it
    // among the nodes already there).
    void Add(const AttackTargetWeak& entry);
    // Takes out every node of that target; other nodes keep their order.
    void Remove(const AttackTarget* entry);
    // The first live node (earliest added) whose target has this object, id
    // (compared as a full 32-bit number: pass a 16-bit id sign-extended) and
    // serial; empty when none.
    AttackTargetWeak Find(const GameObjectBase* object, int32_t id, int32_t serial) const;
    void Clear() { m_nodes.clear(); }
    size_t Size() const { return m_nodes.size(); }

private:
    struct Node {
        AttackTargetWeak handle;
        const AttackTarget* entry = nullptr;
    };
    std::list<Node> m_nodes;
};

}  // namespace net
