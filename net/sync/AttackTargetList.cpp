/*
 * Nodes pair a weak handle with the raw address taken at Add, which Remove and Find use
 * differently: Remove compares addresses, Find locks the handle before reading the target.
 */
#include "net/sync/AttackTargetList.h"

namespace net {

void AttackTargetList::Add(const AttackTargetWeak& entry) {
    const AttackTargetRef live = entry.Lock();
    if (!live) return;
    m_nodes.push_back({entry, live.Get()});
}

void AttackTargetList::Remove(const AttackTarget* entry) {
    // The address is never dereferenced here, so nodes of a dead target can still be removed.
    m_nodes.remove_if([entry](const Node& node) { return node.entry == entry; });
}

AttackTargetWeak AttackTargetList::Find(const GameObjectBase* object, int32_t id, int32_t serial) const {
    if (!object) return {};
    for (const Node& node : m_nodes) {
        const AttackTargetRef live = node.handle.Lock();
        if (!live) continue;
        if (live->id1 == id && live->id2 == serial && live->object == object) return node.handle;
    }
    return {};
}

}  // namespace net
