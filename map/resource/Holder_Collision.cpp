/*
 * Keeps the collision shapes and body settings of a loaded collision table and builds fixed bodies
 * from them at a given world matrix. The constructor copies the entries once; the create methods
 * only read them, so one holder can serve many placements. One entry reuses its stored settings,
 * while several are gathered into list shapes, and a large set is split into groups with one body
 * per group.
 */
#include "map/resource/Holder_Collision.h"

#include <algorithm>

#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"

namespace map::res {

namespace {

namespace ph = pal::physics;

ph::Ref<ph::Shape> ListOf(const ph::Shape* const* shapes, uint32_t count, const int32_t* filterInfos) {
    ph::Ref<ph::Shape> list = ph::CreateListShape(shapes, count);
    if (list && filterInfos)
        for (uint32_t k = 0; k < count; ++k) list->SetChildFilterInfo(k, static_cast<uint32_t>(filterInfos[k]));
    return list;
}

}  // namespace

// Leaves the shape and the angular damping alone: the caller sets those, before or after this
// call.
void MakeFixedBodyInfo(ph::RigidBodyInfo& info, const tpk::mt::Matrix& world, int32_t filterInfo) {
    info.m_linearDamping = 0.0f;
    info.m_motionType = ph::MotionType::Fixed;
    info.m_friction = Holder_Collision::kFriction;
    info.m_restitution = Holder_Collision::kRestitution;
    info.m_qualityType = ph::kQualityFixed;
    tpk::mt::MatrixToQuaternion(info, world);
    info.m_collisionFilterInfo = static_cast<uint32_t>(filterInfo);
}

Holder_Collision::Holder_Collision(const MapCollisionTable::Bodies& bodies) : Holder(HolderKind::Collision) {
    for (const ph::RigidBody* body : bodies) {
        // Bodies without a shape are dropped, so an entry's index can differ from the body's index
        // in the table.
        if (!body || !body->GetShape()) continue;
        Entry entry;
        body->GetRigidBodyInfo(entry.info);
        entry.shape = ph::Ref<ph::Shape>(const_cast<ph::Shape*>(body->GetShape()));
        entry.name = tpk::ut::ch::ShiftJisToUtf16(body->GetName());
        m_entries.push_back(std::move(entry));
    }
}

bool Holder_Collision::CreateSingleBody(map::RigidBody& body, const tpk::mt::Matrix& world, int32_t filterInfo) const {
    if (m_entries.empty()) return false;
    ph::RigidBodyInfo info = m_entries[0].info;
    // Cleared here because the stored settings come from the file's body and MakeFixedBodyInfo
    // does not touch this field.
    info.m_angularDamping = 0.0f;
    MakeFixedBodyInfo(info, world, filterInfo);
    return body.Create(info);
}

bool Holder_Collision::CreateBodies(map::RigidBody& body, const tpk::mt::Matrix& world, int32_t filterInfo) const {
    // No entries also gets past this test; the shape list then stays empty and the result is
    // false.
    if (m_entries.size() == 1) return CreateSingleBody(body, world, filterInfo);
    std::vector<const ph::Shape*> shapes;
    for (const Entry& entry : m_entries)
        if (entry.shape) shapes.push_back(entry.shape.Get());
    if (shapes.empty()) return false;
    ph::RigidBodyInfo info;
    MakeFixedBodyInfo(info, world, filterInfo);
    return CreateBodiesFromShapes(info, shapes, body);
}

ph::Ref<ph::Shape> BuildMapListShape(const std::vector<const ph::Shape*>& shapes, const int32_t* filterInfos,
                                     bool& nested) {
    nested = false;
    const auto count = static_cast<uint32_t>(shapes.size());
    if (count == 0) return {};
    if (count < kSingleListLimit) return ListOf(shapes.data(), count, filterInfos);
    nested = true;
    std::vector<ph::Ref<ph::Shape>> groups;
    // The extra pass picks up the remainder. If the group size were 4, 9 shapes would give 3
    // passes taking 4, 4 and 1; 8 shapes would also give 3, and the third stops at the break
    // because first is 8.
    const uint32_t passes = count / kGroupSize + 1;
    for (uint32_t r = 0; r < passes; ++r) {
        const uint32_t first = r * kGroupSize;
        if (first >= count) break;
        const uint32_t taken = std::min(kGroupSize, count - first);
        // The filter infos advance together with the shapes, so child k of a group gets the info
        // at first + k.
        ph::Ref<ph::Shape> group = ListOf(shapes.data() + first, taken, filterInfos ? filterInfos + first : nullptr);
        if (!group) return {};
        groups.push_back(std::move(group));
    }
    // The raw pointers are borrowed from the groups vector, which must stay alive until the top
    // list has been created.
    std::vector<const ph::Shape*> raw;
    for (const auto& group : groups) raw.push_back(group.Get());
    return ph::CreateListShape(raw.data(), static_cast<uint32_t>(raw.size()));
}

bool CreateBodiesFromShapes(const ph::RigidBodyInfo& info, const std::vector<const ph::Shape*>& shapes,
                            map::RigidBody& body) {
    if (shapes.empty()) return false;
    ph::RigidBodyInfo record = info;
    // A lone shape goes into the body directly, without a list around it.
    if (shapes.size() == 1) {
        record.m_shape = shapes[0];
        return body.Create(record);
    }
    bool nested = false;
    ph::Ref<ph::Shape> list = BuildMapListShape(shapes, nullptr, nested);
    if (!list) {
        tpk::DebugPrint("map : the collision shapes of a model did not make a list\n");
        return false;
    }
    if (!nested) {
        record.m_shape = list.Get();
        return body.Create(record);
    }
    // Each body takes a reference of its group list; the top list goes.
    const uint32_t groups = list->GetChildCount();
    // The first group creates the body and the later ones are added to it. A failure stops the
    // loop with false, and nothing here undoes the groups already made.
    for (uint32_t i = 0; i < groups; ++i) {
        ph::ChildShapeBuffer buffer;
        record.m_shape = list->GetChild(list->GetChildKey(i), buffer);
        const bool made = i == 0 ? body.Create(record) : body.AddBody(record);
        if (!made) return false;
    }
    return true;
}

}  // namespace map::res
