/*
 * Finds the point a soldier marks, keeps one marker there and drives the soldier's lamps.
 * CastSpotRay gives the hit in the frame of the object struck; PlaceSpot expects the point in that
 * same frame, turns it back into world space for the marker and has RequestSpot keep what the
 * peers are sent. Marker and target are held by weak handles, so neither is kept alive from here.
 * The lamps are separate: they are built once from the parameters and then moved by Update.
 */
#include "game/soldiers/SpotMarker.h"

#include <cmath>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgs::game::SceneObject;

namespace {

struct SpotRaySkip {
    const SceneObject* self;
    const SceneObject* vehicle;
};

SceneObject* SpotOwnerOf(const pal::physics::WorldObject& body) {
    if (!body.HasProperty(xgs::havok::kPropertyOwner)) return nullptr;
    return xgs::havok::PropertyPointer<SceneObject>(body.GetProperty(xgs::havok::kPropertyOwner));
}

bool SpotRayAccepts(pal::physics::WorldObject* candidate, void* user) {
    const auto* skip = static_cast<const SpotRaySkip*>(user);
    const SceneObject* owner = SpotOwnerOf(*candidate);
    // Bodies without an owner are accepted first. Without that test a null vehicle would equal
    // their null owner and the ray would pass through them.
    return !owner || (owner != skip->self && owner != skip->vehicle);
}

Matrix TranslationOf(const Vector& point) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {point.x, point.y, point.z, 1.0f});
    return m;
}

// Integers are accepted too, so a plain 1 in the data reads as 1.0.
float ElementFloat(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* value = array ? array->GetElement(index) : nullptr;
    if (!value) return fallback;
    if (value->Is(tpk::TpoValueType::Int)) return static_cast<float>(value->GetInt());
    return value->GetFloat(fallback);
}

}  // namespace

bool SoldierSpot::CastSpotRay(const Vector& origin, const Vector& direction, const SceneObject* self,
                              const SceneObject* vehicle, Vector* point, SceneObject** target) {
    const Vector start{origin.x, origin.y + kRayRise, origin.z, 1.0f};
    Vector reach = direction;
    reach.w = 0.0f;
    // The direction may have any length but zero, which gives no ray.
    if (tpk::mt::Vec3SetLength(reach, kRayLength) <= 0.0f) return false;
    const Vector end{start.x + reach.x, start.y + reach.y, start.z + reach.z, 1.0f};
    hit_query::TargetCollector collector;
    collector.filterWord = kRayFilter;
    SpotRaySkip skip{self, vehicle};
    collector.SetFilter(&SpotRayAccepts, &skip);
    // Works in two steps: the box query gathers the bodies around the ray and drops those of the
    // soldier and the vehicle, then the exact ray is tested against that list alone.
    if (!hit_query::CastAabb(collector, start, end, {0.0f, 0.0f, 0.0f, 0.0f})) return false;
    pal::physics::ClosestRayHitCollector closest;
    hit_query::CastRayAgainstList({xgs::havok::ToPhysics(start), xgs::havok::ToPhysics(end), kRayFilter},
                                  collector.hits, closest);
    if (!closest.HasHit()) return false;
    const float f = closest.GetHit().fraction;
    // The fraction runs along the whole ray. Straight down from an origin at height 0, the ray
    // goes from 2 to -998, and a fraction of 0.002 gives 2 - 1000 * 0.002 = 0.
    Vector hit{start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f, start.z + (end.z - start.z) * f, 1.0f};
    SceneObject* struck = closest.GetHit().object ? SpotOwnerOf(*closest.GetHit().object) : nullptr;
    if (struck) {
        Matrix inverse;
        Matrix::Inverse(inverse, struck->GetWorld());
        // Stored relative to the object struck, so the point stays on it as it moves. With an
        // unrotated object at x 100, a hit at x 103 becomes 3, and PlaceSpot turns it back into
        // 103.
        hit = Vector::Transform(hit, inverse);
    }
    *point = hit;
    *target = struck;
    return true;
}

bool SoldierSpot::PlaceSpot(const Vector& point, SceneObject* target, SceneObject* spotter, bool send) {
    Matrix world = TranslationOf(point);
    if (target) Matrix::Multiply(world, world, target->GetWorld());
    if (auto previous = m_spot.Lock()) previous->Remove();
    // Cleared before the new marker is made, so if creation fails no handle to the removed one
    // remains.
    m_spot.Reset();
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        SpotEffect::InitParam record;
        if (spotter) record.m_spotter = spotter->LockSelf();
        if (target) record.m_target = target->LockSelf();
        record.m_offset = point;
        if (SpotEffect* spot = scene->CreateTyped<SpotEffect>(&world, record)) m_spot = spot->LockSelf();
    }
    // Row 3 holds the translation, which by now is the marker's world position. The result only
    // tells whether to send the event, not whether a marker was made.
    return RequestSpot(point, world.GetRow(3), target, send);
}

bool SoldierSpot::RequestSpot(const Vector& point, const Vector& worldPosition, SceneObject* target, bool send) {
    if (!send) return false;
    spotPosition = point;
    spotWorldPosition = worldPosition;
    spotTarget = target ? target->LockSelf() : xgs::game::SceneObjectHandle();
    return true;
}

SpotEffect* SoldierSpot::GetSpot() const {
    auto spot = m_spot.Lock();
    // The cast relies on PlaceSpot storing nothing but a SpotEffect in m_spot. The pointer
    // returned keeps nothing alive, so it should not be held on to.
    return static_cast<SpotEffect*>(spot.Get());
}

void SoldierSpot::Release() {
    // Drops only the handles; a marker already placed stays in the scene.
    spotTarget.Reset();
    m_spot.Reset();
}

void SoldierSpotlights::Initialize(AnimationModel& model, const tpk::TpoDocument& parameters, const Matrix& world) {
    const tpk::TpoValue* lamps = parameters.FindValue(kKey);
    const int32_t count = lamps ? lamps->GetArrayCount() : 0;
    if (count <= 0) return;
    xgl::gs::TextureFile mask;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) mask = effects->GetLightTexture(kMask);
    entries.clear();
    entries.reserve(static_cast<size_t>(count));
    // A lamp's elements are, in order, locator name, cone angle, range and a colour array. Missing
    // colour parts default to 1, so a lamp without a colour is white; a missing angle or range
    // becomes 0.
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* lamp = lamps->GetElement(i);
        Entry& entry = *entries.emplace_back(std::make_unique<Entry>());
        const tpk::TpoValue* node = lamp ? lamp->GetElement(0) : nullptr;
        const char16_t* name = node ? node->GetString() : nullptr;
        // A lamp whose locator the model lacks follows the soldier itself
        // rather than reading a node that is not there.
        entry.followsLocator = name && model.GetMabEntry(&entry.locator, name) && entry.locator.node;
        if (!entry.followsLocator)
            tpk::DebugPrint(u"SoldierBase::InitializeSpotlights( locator not found : %ls )\n", name ? name : u"");
        const tpk::TpoValue* rgb = lamp ? lamp->GetElement(3) : nullptr;
        entry.light.Setup(mask, world,
                          {ElementFloat(rgb, 0, 1.0f), ElementFloat(rgb, 1, 1.0f), ElementFloat(rgb, 2, 1.0f), 1.0f});
        entry.light.m_cone_angle = ElementFloat(lamp, 1, 0.0f);
        entry.light.m_range = ElementFloat(lamp, 2, 0.0f);
    }
}

void SoldierSpotlights::Update(const Matrix& soldierWorld, bool lit) {
    for (const std::unique_ptr<Entry>& entry : entries) {
        entry->light.m_enabled = lit;
        if (entry->followsLocator) entry->locator.GetWorldMatrix(entry->light.m_matrix);
        else entry->light.m_matrix = soldierWorld;
        // Comes after the matrix is set, for unlit lamps as well.
        entry->light.UpdateProjection();
    }
}

void SoldierSpotlights::Release() { entries.clear(); }
