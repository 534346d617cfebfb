/*
 * Keeps the playable box and the water phantoms of the scene, and confines single objects to that
 * box. The scene callbacks drive the manager: begin and end reset it, and each world step looks
 * for bodies in the water and sends their owners the surface height. MoveBounds copies the box in
 * Init, so a later SetBox does not reach existing bounds, except for the top when the ceiling
 * refresh flag is set. Extend is then called with each new position and carries its limits over
 * from one call to the next.
 */
#include "game/objects/MoveAreaManager.h"

#include <algorithm>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "platform/physics/World.h"

namespace {

// The game object a body belongs to, null for any other body.
GameObjectBase* OwnerOf(const pal::physics::WorldObject& body) {
    // A body without the owner property belongs to no scene object; one whose owner is another
    // kind of scene object is turned away by the cast below.
    if (!body.HasProperty(xgs::havok::kPropertyOwner)) return nullptr;
    auto* owner = xgs::havok::PropertyPointer<xgs::game::SceneObject>(body.GetProperty(xgs::havok::kPropertyOwner));
    return dynamic_cast<GameObjectBase*>(owner);
}

// The distinct objects that penetrate a phantom, in the order found.
class PenetratingObjects final : public pal::physics::CdPointCollector {
public:
    void AddCdPoint(const pal::physics::CdPoint& point) override {
        // One body can touch a volume at several points; keeping it once means one notice per body
        // and volume instead of one per contact point.
        if (point.objectB && std::find(objects.begin(), objects.end(), point.objectB) == objects.end())
            objects.push_back(point.objectB);
    }
    std::vector<pal::physics::WorldObject*> objects;
};

}  // namespace

bool MoveAreaManager::WaterOverlapListener::Accepts(const pal::physics::WorldObject& body) {
    return !body.IsPhantom() && OwnerOf(body) != nullptr;
}

MoveAreaManager::MoveAreaManager() {
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        scene->AddCallback(this);
        // Remembers whether registration took place, since the manager can also be made while
        // there is no scene system.
        m_callbackRegistered = true;
    }
}

MoveAreaManager::~MoveAreaManager() {
    if (m_callbackRegistered) {
        // The system is fetched again because it may have gone since the constructor ran.
        if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->RemoveCallback(this);
    }
    Reset();
}

void MoveAreaManager::SetBox(const tpk::mt::Vector& centre, const tpk::mt::Vector& halfExtents) {
    boxMin = {centre.x - halfExtents.x, centre.y - halfExtents.y, centre.z - halfExtents.z, centre.w};
    boxMax = {centre.x + halfExtents.x, centre.y + halfExtents.y, centre.z + halfExtents.z, centre.w};
    // The floor ignores the map's values. For the roof, a centre at 100 with a half extent of 300
    // gives 400, which is raised to 500. The negated comparison also turns a NaN roof into 500.
    boxMin.y = kFloor;
    if (!(boxMax.y > kLowestRoof)) boxMax.y = kLowestRoof;
}

bool MoveAreaManager::AddWaterPhantom(const tpk::mt::Matrix& transform, const pal::physics::Shape* shape) {
    if (!shape) {
        tpk::DebugPrint("MoveAreaManager::AddWaterPhantom( no shape )\n");
        return false;
    }
    pal::physics::Ref<pal::physics::ShapePhantom> phantom =
        pal::physics::ShapePhantom::Create(shape, xgs::havok::MatrixToTransform(transform), kWaterFilterInfo);
    if (!phantom) return false;
    // The list takes its reference first, so the volume is kept and true is returned even when
    // there is no scene world to put it in. SendWaterNotices passes over such a volume.
    m_water.push_back(phantom);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    if (phantom->GetWorld() == nullptr && holder && holder->GetWorld()) holder->GetWorld()->AddPhantom(phantom.Get());
    return true;
}

void MoveAreaManager::Reset() {
    // SetBox turns these values into x and z from -500 to 500 and y from -1000 to 500, the same
    // box as kDefaultMin and kDefaultMax.
    SetBox({0.0f, 0.0f, 0.0f, 1.0f}, {kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent, 0.0f});
    ceiling = kDefaultCeiling;
    ClearWater();
}

void MoveAreaManager::ClearWater() {
    for (auto& phantom : m_water) {
        // Each phantom leaves its world before the list lets go of it; otherwise the world's own
        // reference would keep the water in place.
        if (pal::physics::World* world = phantom->GetWorld()) world->RemovePhantom(phantom.Get());
    }
    m_water.clear();
}

// Message handlers run inside the walk over m_water, so they must not add to or clear the water
// from there: erasing the current entry would break the loop.
void MoveAreaManager::SendWaterNotices() {
    for (auto& phantom : m_water) {
        if (phantom->GetWorld() == nullptr) continue;
        PenetratingObjects inside;
        phantom->GetPenetrations(inside);
        for (pal::physics::WorldObject* body : inside.objects) {
            if (!WaterOverlapListener::Accepts(*body)) continue;
            // The ray runs straight down through the body's origin and is tested against this
            // phantom alone, so terrain or other water above cannot hide the surface.
            const pal::physics::Vector4 at = body->GetTransform().translation;
            pal::physics::RayInput ray;
            ray.from = {at.x, kRayTop, at.z, 0.0f};
            ray.to = {at.x, -kRayTop, at.z, 0.0f};
            ray.filterInfo = kWaterFilterInfo;
            pal::physics::ClosestRayHitCollector hit;
            pal::physics::World::CastRayAgainst(ray, *phantom, hit);
            // A body can overlap the volume with its edge while its origin lies beside it; the ray
            // then misses and no notice is sent.
            if (!hit.HasHit()) continue;
            WaterNoticeInfo notice;
            // The fraction runs from 0 at the top to 1 at the bottom of the 2000 unit ray: 0.25
            // gives 1000 - 500 = 500.
            notice.height = kRayTop - 2.0f * kRayTop * hit.GetHit().fraction;
            notice.body = body;
            // The notice lives on the stack, so a receiver must copy what it wants to keep. An
            // object with several bodies in the water gets one message for each.
            if (GameObjectBase* owner = OwnerOf(*body)) owner->DeliverMessage(GameObjectMessage::WaterNotice, &notice);
        }
    }
}

// ---- MoveBounds ----

void MoveBounds::Init(const tpk::mt::Vector& position, uint32_t boundFlags, float boundMargin, float lowHeight,
                      float highHeight) {
    flags = boundFlags;
    margin = boundMargin;
    const MoveAreaManager* manager = MoveAreaManager::GetInstance();
    areaMin = manager ? manager->boxMin : MoveAreaManager::kDefaultMin;
    areaMax = manager ? manager->boxMax : MoveAreaManager::kDefaultMax;
    areaMin.y = lowHeight;
    areaMax.y = highHeight;
    // The limits start as the area stretched to take in the object's position. With a margin of 10
    // and an area edge at 500, an object starting at x 600 gets an upper limit of 610.
    allowedMin = {std::min(position.x - margin, areaMin.x), std::min(position.y - margin, areaMin.y),
                  std::min(position.z - margin, areaMin.z), position.w};
    allowedMax = {std::max(position.x + margin, areaMax.x), std::max(position.y + margin, areaMax.y),
                  std::max(position.z + margin, areaMax.z), position.w};
    // The bottom does not stretch: an object starting below lowHeight is already under its limit.
    allowedMin.y = lowHeight;
}

uint32_t MoveBounds::Extend(tpk::mt::Vector& out, const tpk::mt::Vector& position) {
    if (flags & kRefreshCeiling) {
        if (const MoveAreaManager* manager = MoveAreaManager::GetInstance()) {
            // With the default values this is the smaller of 10000 and 500, so 500. It replaces
            // the high limit given to Init.
            const float top = std::min(manager->ceiling, manager->boxMax.y);
            allowedMax.y = top;
            areaMax.y = top;
        }
    }
    // Shrink to where the object is, then grow back to the area widened by
    // the margin: inside the area that is all the area; outside it the
    // object may come back freely but never get farther than it already was.
    allowedMin.x = std::max(allowedMin.x, position.x - margin);
    allowedMin.y = std::max(allowedMin.y, position.y - margin);
    allowedMin.z = std::max(allowedMin.z, position.z - margin);
    allowedMax.x = std::min(allowedMax.x, position.x + margin);
    allowedMax.y = std::min(allowedMax.y, position.y + margin);
    allowedMax.z = std::min(allowedMax.z, position.z + margin);
    // Continuing with that limit of 610: at x 560 it shrinks to 570, and a jump to 700 is then
    // held at 570. Back at x 0 it falls to 10 and grows again to 510, the area edge plus the
    // margin. The heights grow back without a margin.
    allowedMin.x = std::min(allowedMin.x, areaMin.x - margin);
    allowedMin.y = std::min(allowedMin.y, areaMin.y);
    allowedMin.z = std::min(allowedMin.z, areaMin.z - margin);
    allowedMax.x = std::max(allowedMax.x, areaMax.x + margin);
    allowedMax.y = std::max(allowedMax.y, areaMax.y);
    allowedMax.z = std::max(allowedMax.z, areaMax.z + margin);

    // The position is not read after this copy, so out may be the same vector as position.
    out = position;
    uint32_t result = 0;
    if (flags & kClampSides) {
        for (float* value : {&out.x, &out.z}) {
            // The loop visits x and z through pointers, and comparing addresses picks the limits
            // that belong to the current axis.
            const float lo = value == &out.x ? allowedMin.x : allowedMin.z;
            const float hi = value == &out.x ? allowedMax.x : allowedMax.z;
            if (*value > hi) {
                *value = hi;
                result |= kClampSides;
            } else if (*value < lo) {
                *value = lo;
                result |= kClampSides;
            }
        }
    }
    if ((flags & kClampTop) && out.y > allowedMax.y) {
        out.y = allowedMax.y;
        result |= kClampTop;
    }
    if ((flags & kLiftFromBelow) && out.y < allowedMin.y) {
        // An object that fell out of the bottom reappears at the top limit, not at the bottom one:
        // with limits of -1000 and 500, a height of -1001 becomes 500.
        out.y = allowedMax.y;
        result |= kLiftFromBelow;
    }
    return result;
}
