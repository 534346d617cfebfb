/*
 * Grows grass from map triangles, settles it on the ground and feeds the part near or ahead of the
 * camera to the grass renderer. GrassScatter splits triangles into leaves, rolls size, colour and
 * kind for a leaf and adds the item to the renderer's table; the block of the item's cell keeps
 * only an index into that table. GrassBlock::Register reads those indices to move the items onto
 * the ground and to size the block's occlusion box, so items have to be planted before their block
 * registers. Render then passes the indices on with squared distances through HandOver.
 */
#include "map/rendering/MapGrassMgr.h"

#include <cfloat>
#include <cmath>

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/MapRenderer.h"
#include "platform/physics/Query.h"
#include "platform/physics/World.h"

namespace map {

namespace {

constexpr float kGrassTurn = 12.566371f;  // 4 pi
// A split deeper than this is no grass any more (NaN or runaway corners).
constexpr uint32_t kGrassMaxSplitDepth = 60;

float GrassSide(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Averages w along with x, y and z, so corners with w = 1 give a midpoint with w = 1.
void GrassMidpoint(const float* a, const float* b, float* out) {
    for (int k = 0; k < 4; ++k) out[k] = (a[k] + b[k]) * 0.5f;
}

}  // namespace

// ---- rules ----

GrassRules::Rolled GrassRules::Roll(uint64_t& state) const {
    // Both sizes and the colour advance the same state, so changing the order of the draws would
    // change this item and the ones rolled after it.
    Rolled out{};
    out.sizeA = tpk::mt::RandomFloat(state) * sizeARange + sizeAMin;
    out.sizeB = tpk::mt::RandomFloat(state) * sizeBRange + sizeBMin;
    const float h = tpk::mt::RandomFloat(state) * weightTotal;
    const size_t n = colours.size();
    size_t i = 0;
    float sum = 0.0f;
    // With weights 1, 1 and 2 a draw of 1.5 stops with i = 2, and a draw of 3 stops with i = 3,
    // which the modulo below wraps to colour 0. A draw of 0 skips the loop and also gives colour
    // 0.
    while (h > 0.0f && i < n) {
        sum += colours[i].weight;
        ++i;
        if (h <= sum) break;
    }
    out.colour = n ? static_cast<uint32_t>(i % n) : 0;
    return out;
}

// ---- the manager ----

MapUmbraBlockMgr::BlockHandle MapGrassMgr::MakeBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager) {
    return BlockHandle(tpk::ut::MakeShared<GrassBlock>(renderer, manager));
}

MapGrassMgr::MapGrassMgr(MapRenderer* renderer, MapMgr* requests, GrassRenderer* grass)
    : MapUmbraBlockMgr(Kind::Grass, kCellSize, kWorldSize, &MakeBlock, renderer, requests), m_grass(grass) {}

MapGrassMgr::~MapGrassMgr() = default;

// A renderer given to the constructor wins over the map renderer's current one. The result is a
// raw pointer that holds no reference, which is why Render takes a handle of its own.
GrassRenderer* MapGrassMgr::Grass() const {
    if (m_grass) return m_grass;
    return Renderer() ? Renderer()->GetGrass().Get() : nullptr;
}

// ---- the blocks ----

bool MapGrassMgr::GrassBlock::Register() {
    auto* manager = static_cast<MapGrassMgr*>(Manager());
    GrassRenderer* grass = manager ? manager->Grass() : nullptr;
    if (m_items.empty() || !grass) return false;
    // The inverted start values are replaced by the first item; the check above guarantees that
    // there is one.
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t id : m_items)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], grass->Item(id).position[k] - 1.0f);
            hi[k] = std::max(hi[k], grass->Item(id).position[k] + 1.0f);
        }
    // One phantom around every item's ray.
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    // The rays run 100 units down and the box reaches 200 below the lowest item, so each ray lies
    // inside it.
    pal::physics::Ref<pal::physics::AabbPhantom> phantom = pal::physics::AabbPhantom::Create(
        {{lo[0], lo[1] - kBelow, lo[2], 0.0f}, {hi[0], hi[1] + 1.0f, hi[2], 0.0f}}, 0);
    // Without a physics world or a phantom the items keep their planted height and tilt, and the
    // block still registers.
    if (world && phantom && world->AddPhantom(phantom.Get())) {
        for (uint32_t id : m_items) {
            GrassItem& item = grass->Item(id);
            pal::physics::RayInput ray;
            ray.from = {item.position[0], item.position[1], item.position[2], 1.0f};
            ray.to = {item.position[0], item.position[1] - kDrop, item.position[2], 1.0f};
            pal::physics::ClosestRayHitCollector hit;
            phantom->CastRay(ray, hit);
            if (!hit.HasHit()) continue;
            const pal::physics::RayHit& h = hit.GetHit();
            // The fraction is a share of the whole probe: a hit at 0.25 lowers the item by 25
            // units. This changes the shared table, so the box below must be measured afterwards.
            item.position[1] -= h.fraction * kDrop;
            // A quaternion takes half the rotation angle, so a quarter of the slope tilts the item
            // by half of it: ground sloping 40 degrees gives a half angle of 10 and a tilt of 20.
            // A level normal (0, 1, 0) gives the identity.
            const float ax = std::atan2(h.normal.z, h.normal.y) * 0.25f;
            const float az = std::atan2(-h.normal.x, h.normal.y) * 0.25f;
            const float q[4] = {std::sin(ax) * std::cos(az), std::sin(ax) * std::sin(az), std::cos(ax) * std::sin(az),
                                std::cos(ax) * std::cos(az)};
            item.orientation = grass->AddOrientation(q);
        }
        world->RemovePhantom(phantom.Get());
    }
    float mn[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, mx[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float w = 0.0f, h = 0.0f;
    for (uint32_t id : m_items) {
        const GrassItem& item = grass->Item(id);
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::min(mn[k], item.position[k]);
            mx[k] = std::max(mx[k], item.position[k]);
        }
        w = std::max(w, item.width);
        h = std::max(h, item.height);
    }
    // Positions are the middle of an item's foot, so the box grows sideways by half the greatest
    // width but upwards by the full greatest height. Feet from y = 2 to 6 with a height of 1 give
    // a half height of 2.5 around a centre at 4.5.
    m_half[0] = (mx[0] - mn[0]) * 0.5f + w * 0.5f;
    m_half[1] = (mx[1] + h - mn[1]) * 0.5f;
    m_half[2] = (mx[2] - mn[2]) * 0.5f + w * 0.5f;
    // Rows 0 to 2 scale by the half extents and row 3 moves to the centre, so the matrix takes a
    // cube from -1 to 1 onto the box.
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 4; ++c) box.m[k][c] = 0.0f;
        box.m[k][k] = m_half[k];
    }
    box.m[3][0] = (mx[0] + mn[0]) * 0.5f;
    box.m[3][1] = (mx[1] + h + mn[1]) * 0.5f;
    box.m[3][2] = (mx[2] + mn[2]) * 0.5f;
    box.m[3][3] = 1.0f;
    MapMgr* requests = manager->Requests();
    const tpk::ut::SmartPtr<MapEnvironment> environment = requests ? requests->GetEnvironment() : nullptr;
    const float grassDistance = environment ? environment->fixedValueC : 0.0f;
    const float radius = std::sqrt(m_half[0] * m_half[0] + m_half[1] * m_half[1] + m_half[2] * m_half[2]);
    // Adds the box's whole diagonal to the grass distance, so the block is not culled while an
    // item at its far side may still be in range. Without an environment the distance counts as 0.
    m_cullFar = 2.0f * radius + grassDistance + 0.05f;
    QueueCreate(box);
    QueueShadowCaster(false);
    QueueCullDistance(0.0f, m_cullFar);
    return true;
}

void MapGrassMgr::GrassBlock::HandOver(GrassRenderer& grass, const float (&camera)[3],
                                       const float (&forward)[3]) const {
    const size_t count = grass.Items().size();
    for (uint32_t id : m_items) {
        // Skips an index that the renderer's table does not hold, as Item is about to be read with
        // it.
        if (id >= count) continue;
        const GrassItem& item = grass.Item(id);
        float d[3] = {item.position[0] - camera[0], item.position[1] - camera[1], item.position[2] - camera[2]};
        const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // An item exactly at the camera has no direction; it keeps the zero vector and passes by
        // the distance test below.
        if (s != 0.0f) {
            const float length = std::sqrt(s);
            for (float& v : d) v /= length;
        }
        // Both tests use the squared distance: an item 2 units behind the camera has s = 4 and is
        // kept, one 5 units behind has s = 25 and is dropped.
        if (d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2] > 0.0f || s <= kCloseSq)
            grass.AddVisible(s, id);
    }
}

void MapGrassMgr::GrassBlock::Render(xgl::gs::Context&, xgs::umbra::RenderPhase phase,
                                     const xgs::umbra::RenderSetting& setting) {
    // One phase per view hands the items over; doing it in further phases would add the same items
    // again.
    if (phase != xgs::umbra::kPhaseOccluder) return;
    const xgs::game::OcclusionCameraRecord* camera = setting.mainCamera ? setting.mainCamera : setting.occlusionCamera;
    auto* manager = static_cast<MapGrassMgr*>(Manager());
    if (!camera || !manager) return;
    // The renderer's handle keeps the tables alive while the items go over.
    tpk::ut::SmartPtr<GrassRenderer> held = Renderer() ? Renderer()->GetGrass() : nullptr;
    GrassRenderer* grass = manager->m_grass ? manager->m_grass : held.Get();
    if (!grass) return;
    // In the camera-to-world matrix row 3 is the position and row 2 the axis taken as forward.
    const tpk::mt::Vector at = camera->cameraToCell.GetRow(3);
    const tpk::mt::Vector ahead = camera->cameraToCell.GetRow(2);
    HandOver(*grass, {at.x, at.y, at.z}, {ahead.x, ahead.y, ahead.z});
}

// ---- the scatter ----

uint32_t GrassScatter::ScatterRegion(GrassRenderer& renderer, uint64_t placementState, const GrassTriangle* triangles,
                                     uint32_t triangleCount, const float (*points)[4], size_t pointCount,
                                     const std::vector<uint16_t>& kinds) {
    const uint32_t before = m_planted;
    // A spacing of 0 would leave no area below the leaf limit, and triangles would keep splitting
    // until the depth limit.
    if (!std::isfinite(m_rules.spacing) || m_rules.spacing <= 0.0f) {
        tpk::DebugPrint("GrassScatter : spacing %f is no distance; the region plants nothing\n",
                        static_cast<double>(m_rules.spacing));
        return 0;
    }
    if (kinds.empty() || m_rules.colours.empty()) {
        tpk::DebugPrint("GrassScatter : a rule set without kinds (%zu) or colours (%zu) plants nothing\n",
                        kinds.size(), m_rules.colours.size());
        return 0;
    }
    if (!triangles || triangleCount > kMaxTriangles) {
        tpk::DebugPrint("GrassScatter : a region of %u triangles is not scattered\n", triangleCount);
        return 0;
    }
    // The weights sit between the colours in GrassColour, so the colours are packed into plain
    // groups of four floats before AddPoints reads them.
    std::vector<float> colours;
    colours.reserve(m_rules.colours.size() * 4);
    for (const GrassColour& c : m_rules.colours) colours.insert(colours.end(), c.colour, c.colour + 4);
    m_colourIndices.clear();
    renderer.AddPoints(reinterpret_cast<const float(*)[4]>(colours.data()), m_rules.colours.size(), m_colourIndices);
    m_placementState = placementState;
    // Borrows the caller's list for this call only; it is cleared at the end so that no pointer to
    // it stays behind.
    m_kinds = &kinds;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const GrassTriangle& tri = triangles[t];
        if (tri.corner[0] >= pointCount || tri.corner[1] >= pointCount || tri.corner[2] >= pointCount) {
            tpk::DebugPrint("GrassScatter : triangle %u names a corner past the %zu points; skipped\n", t, pointCount);
            continue;
        }
        m_depth = 0;
        ScatterTriangle(renderer, points[tri.corner[0]], points[tri.corner[1]], points[tri.corner[2]], tri.flags);
    }
    m_kinds = nullptr;
    // m_planted runs on over all regions of this scatter, so the difference is this region's
    // share.
    return m_planted - before;
}

void GrassScatter::ScatterTriangle(GrassRenderer& renderer, const float* p0, const float* p1, const float* p2,
                                   uint32_t flags) {
    if (m_full) return;
    const float a = GrassSide(p0, p1), b = GrassSide(p1, p2), c = GrassSide(p2, p0);
    const float s = (a + b + c) * 0.5f;
    // Heron's formula. Rounding can push the product slightly below zero for a sliver, and the
    // clamp keeps the root defined.
    const float area = std::sqrt(std::max(0.0f, s * (s - a) * (s - b) * (s - c)));
    if (!std::isfinite(area) || m_depth > kGrassMaxSplitDepth) return;
    const float spacing = m_rules.spacing;
    // With a spacing of 2 the limit is an area of 2. Each split halves the area, so a triangle of
    // 4.5 goes through 2.25 to 1.125 and ends as four leaves.
    if (area < spacing * spacing * 0.5f) {
        if (m_manager) {
            std::vector<float>& leaves = m_manager->ScatterTriangles();
            // A leaf takes 12 floats, three corners of four. Reaching the limit sets m_full, which
            // also ends the pending recursion and later regions of this scatter.
            if (leaves.size() / 12 >= m_limit) {
                m_full = true;
                tpk::DebugPrint("GrassScatter : %zu leaf triangles; the rest of the grass is not scattered\n",
                                leaves.size() / 12);
                return;
            }
            for (const float* p : {p0, p1, p2}) leaves.insert(leaves.end(), p, p + 4);
        }
        // A leaf that still carries a flagged edge stays bare, which leaves a margin along such
        // edges. It is recorded above but draws no random numbers.
        if (flags != 0 || !m_kinds || m_kinds->empty() || m_colourIndices.empty()) return;
        float centre[4] = {(p0[0] + p1[0] + p2[0]) / 3.0f, (p0[1] + p1[1] + p2[1]) / 3.0f,
                           (p0[2] + p1[2] + p2[2]) / 3.0f, 1.0f};
        // The three steps are taken in this order but used in reverse: r3 moves x, r2 moves z and
        // r1 turns the item. With a spacing of 2 a value of 0.75 moves the centre by 0.5. Its
        // height is left to Register.
        const uint64_t r1 = tpk::mt::RandomStep(m_placementState);
        const uint64_t r2 = tpk::mt::RandomStep(m_placementState);
        const uint64_t r3 = tpk::mt::RandomStep(m_placementState);
        centre[0] += tpk::mt::RandomUnitOf(r3) * spacing - spacing * 0.5f;
        centre[2] += tpk::mt::RandomUnitOf(r2) * spacing - spacing * 0.5f;
        const float angle = tpk::mt::RandomUnitOf(r1) * kGrassTurn;
        const GrassRules::Rolled rolled = m_rules.Roll(m_placementState);
        const uint64_t r4 = tpk::mt::RandomStep(m_placementState);
        // Scales the upper 32 bits to an index below the list's size without a division: an upper
        // half of 0x80000000 with 5 kinds gives 2.
        const uint16_t kind = (*m_kinds)[((r4 >> 32) * m_kinds->size()) >> 32];
        AddGrass(renderer, centre, rolled.sizeA, rolled.sizeB, angle, kind,
                 m_colourIndices[rolled.colour % m_colourIndices.size()]);
        return;
    }
    float m[4];
    ++m_depth;
    // Splits the longest edge, which keeps the pieces from turning into slivers; on a tie the
    // later edge is taken. Each half clears the flag bit of the new inner edge and keeps the
    // others: here the first half's edge 2-0 is new, so its mask is 3.
    if (a > b && a > c) {
        GrassMidpoint(p0, p1, m);
        ScatterTriangle(renderer, m, p1, p2, flags & 3);
        ScatterTriangle(renderer, p0, m, p2, flags & 5);
    } else if (b > c) {
        GrassMidpoint(p1, p2, m);
        ScatterTriangle(renderer, p0, p1, m, flags & 3);
        ScatterTriangle(renderer, p0, m, p2, flags & 6);
    } else {
        GrassMidpoint(p2, p0, m);
        ScatterTriangle(renderer, m, p1, p2, flags & 6);
        ScatterTriangle(renderer, p0, p1, m, flags & 5);
    }
    --m_depth;
}

uint32_t GrassScatter::AddGrass(GrassRenderer& renderer, const float (&position)[4], float sizeA, float sizeB,
                                float angle, uint16_t kind, int32_t colourIndex) {
    // The limit is compared with the whole table, including items other scatters added. m_full
    // makes the trace appear once.
    if (m_full || renderer.Items().size() >= m_limit) {
        if (!m_full)
            tpk::DebugPrint("GrassScatter : the grass holds %zu tufts; no more are planted\n", renderer.Items().size());
        m_full = true;
        return kNoItem;
    }
    const uint32_t index = renderer.AddItem(position);
    GrassItem& item = renderer.Item(index);
    item.width = sizeB;
    item.height = sizeA * 0.5f;
    item.angle = angle;
    item.colour = colourIndex;
    item.kind = kind;
    ++m_planted;
    MapUmbraBlockMgr::BlockHandle block = m_manager ? m_manager->FindOrCreateBlock({position[0], position[1], position[2], 1.0f})
                                  : MapUmbraBlockMgr::BlockHandle();
    // An item without a block stays in the table with its index returned, but gets no size factor
    // here and no block will hand it over.
    if (!block) return index;
    auto& items = static_cast<MapGrassMgr::GrassBlock*>(block.Get())->Items();
    const float r = tpk::mt::RandomFloat(m_itemState);
    // The table entry follows from the item's place in its block, so this must run before
    // push_back. A block's first item with r = 0.5 gets 0.65 * 0.5 = 0.325 times the grass scale.
    item.sizeFactor = (r * 0.7f + 0.3f) * (GetMapLodScales().grass * kSizeTable[items.size() % 12]);
    items.push_back(index);
    return index;
}

}  // namespace map
