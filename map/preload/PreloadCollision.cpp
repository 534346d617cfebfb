/*
 * Turns the collision resource of a placed model into fixed bodies or a water area. The class
 * record supplies the resource name and the kind, and the kind selects the filter info and class
 * code. Nothing is put into the world directly: the results go through the caller's RigidBody or
 * the manager's command queue. The returned holder is empty when there is no usable resource.
 */
#include "map/preload/PreloadCollision.h"

#include "base/math/Quaternion.h"
#include "base/text/StringUtil.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/loading/MapPreload.h"
#include "map/physics/RigidBody.h"
#include "map/resource/Holder_Collision.h"

namespace map {

// The braces hold water flag, filter info and class code in that order; for water the last two are
// not used.
CollisionClass CollisionClassOf(int32_t kind) {
    switch (kind) {
        case 2:
        case 4:
        case 5:
        case 6:
            return {false, 17, 0};
        case 3:
            return {false, 15, 3};
        case 10:
            return {true, 0, 0};
        default:
            return {false, 13, 2};
    }
}

std::u16string PreloadBaseName(const uint8_t* classRecord) {
    const char16_t* name = MapPlacement::ClassName(classRecord);
    if (!name) return {};
    std::u16string base(name);
    // Cuts at the last dot, so "Rock.A.mdx" becomes "rock.a". A name without a dot is kept whole.
    const size_t dot = base.rfind(u'.');
    if (dot != std::u16string::npos) base.resize(dot);
    return tpk::ToLowerAscii(base);
}

tpk::ut::SmartPtr<res::Holder> MakePreloadCollision(const Preload_Base& preload, const tpk::mt::Matrix& world,
                                                    RigidBody& body) {
    MapMgr* manager = preload.Manager();
    if (!manager || !manager->Resources() || !MapPlacement::ClassHasCollision(preload.ClassRecord())) return {};
    const std::u16string name = PreloadBaseName(preload.ClassRecord()) + u".hkt";
    tpk::ut::SmartPtr<res::Holder> holder = manager->Resources()->Store().GetResource(name.c_str(), u"hkt");
    if (!holder || holder->Kind() != res::HolderKind::Collision) return {};
    const auto& collision = static_cast<const res::Holder_Collision&>(*holder);
    const CollisionClass cls = CollisionClassOf(MapPlacement::ClassKind(preload.ClassRecord()));
    if (cls.water) {
        // The holder is returned even when no area or body comes of it, so a non-empty result does
        // not prove that collision exists.
        if (collision.Entries().empty()) return holder;
        MapWaterArea area;
        area.shape = collision.Entries()[0].shape.Get();
        tpk::mt::Quaternion rotation;
        tpk::mt::Quaternion::FromMatrix(rotation, world);
        area.rotation[0] = rotation.x;
        area.rotation[1] = rotation.y;
        area.rotation[2] = rotation.z;
        area.rotation[3] = rotation.w;
        // Row 3 of the matrix is the translation; the rotation was taken from the same matrix
        // above.
        for (int c = 0; c < 3; ++c) area.position[c] = world.m[3][c];
        area.position[3] = 1.0f;
        manager->RecordWaterArea(area);
        return holder;
    }
    // User information is set only after the bodies were created, as there is nothing to attach it
    // to before.
    if (!collision.CreateBodies(body, world, cls.filterInfo)) return holder;
    const uint16_t code = 0;
    body.SetUserInfoDeferred(&preload, 0, cls.classCode, &code);
    return holder;
}

}  // namespace map
