#pragma once
// What the map objects ask of the online session, which the online layers
// above register at start-up: the hooks around a map object's messages (the
// one before may rewrite a damage code this peer may not apply) and the
// registration of the map's synchronised objects under the tree group. The
// base is the offline answer: the hooks change nothing and nothing is
// registered. Main thread; the registered link outlives its users.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "framework/scene/SceneObject.h"

namespace map {

// The synchronised objects a map load made: the tree group and the objects
// registered as its children (structures, models, terrain pieces).
struct MapSyncObjectDesc {
    tpk::ut::WeakPtr<xgs::game::SceneObject> group;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> children;
};

class MapNetworkLink {
public:
    // The code a rejected damage message becomes.
    static constexpr uint32_t kRejectedDamage = 0x4000004;

    virtual ~MapNetworkLink() = default;

    virtual void OnObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, uint32_t& code,
                                 void* message) {
        (void)object;
        (void)code;
        (void)message;
    }
    // After the object handled the message: online, applied damage goes to
    // the peers.
    virtual void AfterObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, uint32_t code,
                                    void* message) {
        (void)object;
        (void)code;
        (void)message;
    }
    virtual void RegisterSyncObjects(const MapSyncObjectDesc& desc) { (void)desc; }
    // Online: the session sends its pending object synchronisation now
    // (trees were taken down this frame).
    virtual void FlushSyncObjects() {}
};

// Null restores the base link.
void SetMapNetworkLink(MapNetworkLink* link);
MapNetworkLink& GetMapNetwork();

}  // namespace map
