/*
 * Answers what a scene object is by a dynamic_cast to MapObject_Base, and sets the durability cap
 * of the map objects near a point. The query object holds no state and has static lifetime, so its
 * address can stay registered between install and uninstall. The sphere search goes from the
 * manager's handles to the bounding boxes of the rigid bodies.
 */
#include "map/objects/MapObjectStartup.h"

#include <algorithm>

#include "game/objects/GamePhysicsLink.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_Base.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/Body.h"

namespace map {

namespace {

const MapObject_Base* AsMapObject(const xgs::game::SceneObject* object) {
    return dynamic_cast<const MapObject_Base*>(object);
}

class MapObjectAnswers final : public MapObjectQuery {
public:
    bool IsMapObject(const xgs::game::SceneObject* object) const override { return AsMapObject(object) != nullptr; }
    int32_t GetCrashHolderType(const xgs::game::SceneObject* object) const override {
        const MapObject_Base* map = AsMapObject(object);
        // -1 cannot be mistaken for a type, since the mask below yields 0 to 31; a class kind of
        // 0x23 gives 3.
        if (!map || !map->classRecord) return -1;
        return MapPlacement::ClassKind(map->classRecord) & 0x1F;
    }
    bool IsNetworkDead(const xgs::game::SceneObject* object) const override {
        const MapObject_Base* map = AsMapObject(object);
        return map && map->IsDead();
    }
};

MapObjectAnswers g_answers;

bool BoxMeetsSphere(const pal::physics::WorldObject& body, const tpk::mt::Vector& centre, float radius) {
    pal::physics::Aabb box;
    body.GetAabb(box);
    const float c[3] = {centre.x, centre.y, centre.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Zero while the centre lies within the box on this axis. For a box from 0 to 2 and a
        // centre at 5, d is 3 and adds 9, so a radius of 3 just touches.
        const float d = c[k] - std::clamp(c[k], lo[k], hi[k]);
        d2 += d * d;
    }
    return d2 <= radius * radius;
}

bool BodiesMeetSphere(const RigidBody& body, const tpk::mt::Vector& centre, float radius) {
    if (body.Main() && BoxMeetsSphere(*body.Main(), centre, radius)) return true;
    for (const auto& extra : body.Extras())
        if (extra.Get() && BoxMeetsSphere(*extra.Get(), centre, radius)) return true;
    return false;
}

}  // namespace

void InstallMapObjects() {
    SetMapObjectQuery(&g_answers);
    InstallCollapseFactory();
}

void UninstallMapObjects() {
    SetMapObjectQuery(nullptr);
    UninstallCollapseFactory();
}

uint32_t SetBreakableLimitInSphere(MapMgr& manager, const tpk::mt::Vector& centre, float radius, float limit) {
    uint32_t changed = 0;
    for (const auto& handle : manager.objects) {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> object = handle.Lock();
        auto* map = dynamic_cast<MapObject_Base*>(object.Get());
        const RigidBody* body = map ? map->GetRigidBody() : nullptr;
        if (!body || !BodiesMeetSphere(*body, centre, radius)) continue;
        // The current durability stays; a later reducing hit clamps it to this cap.
        map->maxDurability = limit;
        ++changed;
    }
    return changed;
}

}  // namespace map
