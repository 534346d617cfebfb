/*
 * Stands things on the ground of a terrain piece: a physics probe finds the height under a cell,
 * and the tree grower places a member of the tree group there. Begin creates the probe and enters
 * it into the scene's world, Ground moves it for each query, and End takes it out again.
 */
#include "map/objects/MapObject_Shf_GrowTree.h"

#include <cmath>
#include <cstring>
#include <string>

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Shf.h"
#include "map/objects/MapObject_Trees.h"
#include "platform/physics/Query.h"
#include "platform/physics/World.h"

namespace map {

void ShfGroundProbe::Begin() {
    const pal::physics::Aabb box{{-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
    m_phantom = pal::physics::AabbPhantom::Create(box, kProbeFilter);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    m_world = holder ? holder->GetWorld() : nullptr;
    // A null m_world records that the phantom was not added, so End removes only what went in.
    if (m_world && m_phantom && !m_world->AddPhantom(m_phantom.Get())) m_world = nullptr;
}

void ShfGroundProbe::End() {
    if (m_world && m_phantom) m_world->RemovePhantom(m_phantom.Get());
    m_world = nullptr;
}

float ShfGroundProbe::Ground(float x, float z, float y0) const {
    // Without a phantom the answer equals that of a ray that hits nothing.
    if (!m_phantom) return y0 + 5.0f;
    return ProbeGroundHeight(*m_phantom, x, y0, z);
}

float ProbeGroundHeight(pal::physics::AabbPhantom& phantom, float x, float y0, float z) {
    const float top = y0 + 5.0f;
    // The cast goes through the phantom, so its box is moved first to enclose the whole ray.
    phantom.SetAabb({{x - 1.0f, top - 800.0f, z - 1.0f, 0.0f}, {x + 1.0f, top, z + 1.0f, 0.0f}});
    pal::physics::RayInput ray;
    ray.from = {x, top, z, 1.0f};
    ray.to = {x, top - 800.0f, z, 1.0f};
    ray.filterInfo = 0;
    pal::physics::ClosestRayHitCollector hit;
    phantom.CastRay(ray, hit);
    // With y0 = 500 the ray runs from 505 to -295; a hit at fraction 0.25 is ground at 305.
    return hit.HasHit() ? top - 800.0f * hit.GetHit().fraction : top;
}

void MapObject_Shf_GrowTree::Grow(const GrowthEntry& entry, const char16_t* name, uint8_t variantIndex,
                                  const GrowthVariant&, int32_t index, float x, float z, float angle) {
    if (entry.type != GrowthEntry::kTree || !name || !m_manager || !m_manager->Resources()) return;
    MarcEntryView file;
    if (!m_manager->Resources()->FindEntry(name, &file) || !file.data) return;
    const std::u16string_view text(name);
    const size_t dot = text.rfind(u'.');
    const std::u16string_view extension = dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot);
    MapObject_Trees::MemberKind kind;
    // The comparison is exact, so ".TRB" plants nothing. Other extensions return before a ray is
    // spent on them.
    if (extension == u".trb")
        kind = MapObject_Trees::MemberKind::Tree;
    else if (extension == u".mlb")
        kind = MapObject_Trees::MemberKind::AnyObject;
    else
        return;
    const float y = Ground(x, z) + entry.heightOffset;
    AnyObjectCreateParam param;
    // Rotation about the vertical axis only, so things stay upright on slopes. Rows 0 to 2 hold
    // the axes and row 3 the position.
    const float c = std::cos(angle), s = std::sin(angle);
    param.world.SetRow(0, {c, 0.0f, -s, 0.0f});
    param.world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    param.world.SetRow(2, {s, 0.0f, c, 0.0f});
    param.world.SetRow(3, {x, y, z, 1.0f});
    param.name = std::u16string(text);
    // Cell 120 with variant 3 gives seed 123, the same on every load of the same map.
    param.seed = static_cast<uint32_t>(index) + variantIndex;
    // The blob is the map's, in its main file's buffer.
    if (!param.params.Attach(const_cast<uint8_t*>(file.data), file.size)) {
        // A failed attach is reported but does not stop the planting; fewer than four bytes print
        // as 0.
        uint32_t word = 0;
        if (file.size >= 4) std::memcpy(&word, file.data, 4);
        tpk::DebugPrint("invalid TPO data : %X\n", word);
    }
    if (m_group.AddMember(-1, kind, param)) ++m_planted;
}

uint32_t GrowTreesOnShf(MapObject_Shf& piece, MapObject_Trees& group) {
    // A piece without an owner passes a null manager, and the walk then plants nothing.
    MapObject_Shf_GrowTree grower(piece.owner, group);
    piece.RunGrower(grower);
    return grower.Planted();
}

}  // namespace map
