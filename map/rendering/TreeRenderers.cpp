/*
 * Sets up and draws map trees as leaves, trunks, swaying skinned models and distant billboards.
 * MakeTreeRecord turns a tree's parameters into a TreeRecord, from which Setup registers textures,
 * colours and parameters with the map's shared leaf renderer and keeps the indices it gets back.
 * Render then measures the squared camera distance, chooses a level of detail, and queues leaf or
 * billboard instances or draws the model. TreeRenderer_Umbra places such a tree in the scene cell,
 * with a box made from the tree's bounds, and forwards drawing to it. The world matrix has to be
 * set before Setup and before UpdateMatrix, as both read it.
 */
#include "map/rendering/TreeRenderers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "graphics/model/ModelInstance.h"
#include "map/loading/MapEnvironment.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/objects/TreeParams.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/MapResources.h"

namespace map {

namespace {

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

// C++ gives a remainder the sign of the dividend, so -1 % 8 is -1 and is lifted to 7 here. n must
// not be 0; LeafBounds rejects empty tables before it calls this.
uint32_t TreePosMod(int64_t a, size_t n) {
    const int64_t m = static_cast<int64_t>(n);
    const int64_t r = a % m;
    return static_cast<uint32_t>(r < 0 ? r + m : r);
}

// The scale multiplies the squared distance: 100 with scale 0.5 gives 5000, a reach of about 70.7.
// Zero and negative values pass unsquared, because squaring would turn -1 into a real limit of 1
// and Classify tests the near limit for <= 0.
float TreeSquaredScaled(float d, float scale) { return d > 0.0f ? d * d * scale : d; }

// The world box of an occlusion-style box matrix (rows 0-2 the half-extent
// axes, row 3 the centre).
void TreeBoxOfMatrix(const Matrix& box, TreeBox& out) {
    float e[3];
    // Summing the absolute parts of the three axes gives the smallest axis-aligned box around a
    // turned one: x parts of 3, 0 and -4 give a half-width of 7.
    for (int c = 0; c < 3; ++c) e[c] = std::fabs(box.m[0][c]) + std::fabs(box.m[1][c]) + std::fabs(box.m[2][c]);
    out.Add({box.m[3][0] - e[0], box.m[3][1] - e[1], box.m[3][2] - e[2], 1.0f},
            {box.m[3][0] + e[0], box.m[3][1] + e[1], box.m[3][2] + e[2], 1.0f});
}

tpk::ut::SmartPtr<LeafRenderer> TreeLeavesOf(MapMgr* manager) {
    return manager ? manager->GetMapRenderer().Leaves() : tpk::ut::SmartPtr<LeafRenderer>();
}

const MapVariationTables* TreeTablesOf(MapMgr* manager) {
    return manager && manager->Resources() ? &manager->Resources()->VariationTables() : nullptr;
}

Quaternion TreeRotationOf(const Matrix& world) {
    Quaternion q;
    Quaternion::FromMatrix(q, world);
    // The unit length matters to TreeSkinningModel, which uses the conjugate of this rotation as
    // its inverse.
    Quaternion::Normalize(q);
    return q;
}

}  // namespace

// The parameter block is raw bytes holding both integers and floats, so values are copied out with
// memcpy and not read through a cast pointer. The offset is not tested; four bytes must remain
// after it.
int32_t TreeRecord::Int(size_t offset) const {
    int32_t v = 0;
    std::memcpy(&v, leafParams.bytes + offset, sizeof(v));
    return v;
}

float TreeRecord::Float(size_t offset) const {
    float v = 0.0f;
    std::memcpy(&v, leafParams.bytes + offset, sizeof(v));
    return v;
}

TreeRecord MakeTreeRecord(const TreeParams& p) {
    TreeRecord r;
    r.model = p.trunk ? p.trunk : u"";
    r.leafTexture = p.leafTexture ? p.leafTexture : u"";
    // Atlases of 1, 4, 9 or 16 cells; anything else reads as one cell.
    r.cells = p.leafA >= 1.0f && p.leafA <= 16.0f ? static_cast<uint32_t>(p.leafA) : 1;
    r.nearDistance = p.nearDistance;
    r.farDistance = p.farDistance;
    // This becomes the outermost limit: Classify draws nothing beyond it, not even a billboard.
    r.maxDistance = p.stumpDistance;
    std::copy(p.tint, p.tint + 4, r.colour);
    r.billboardTexture = p.billboardTexture ? p.billboardTexture : u"";
    r.billboardValues[0] = static_cast<uint32_t>(p.billboardIndex);
    // The billboard stands 15 percent taller than the trunk, so a trunk of 8 gives 9.2; without a
    // trunk height it is 10. The float's bits are copied into an integer slot, since a plain
    // conversion would cut 9.2 down to 9.
    const float height = p.TrunkHeight() > 0.0f ? p.TrunkHeight() * 1.15f : 10.0f;
    std::memcpy(&r.billboardValues[1], &height, sizeof(height));
    r.value = p.leafFlag;
    static_assert(sizeof(p.sway) == sizeof(r.leafParams.bytes));
    // The sway parameters are copied as one block of bytes. The assertion above stops the build
    // when the two sizes drift apart.
    std::memcpy(r.leafParams.bytes, &p.sway, sizeof(r.leafParams.bytes));
    r.paramId = p.swayChecksum;
    // The position in each list is the number that BuildBoneTable reads from the end of a bone's
    // name, so the order has to be kept.
    for (const auto& [name, list] : p.lists[0])
        for (int32_t v : list) r.angles[name].push_back(static_cast<float>(v));
    // Weights are given in percent: 75 becomes 0.75.
    for (const auto& [name, list] : p.lists[1])
        for (int32_t v : list) r.weights[name].push_back(static_cast<float>(v) * 0.01f);
    return r;
}

// Only `lo` lowers the minimum and only `hi` raises the maximum, so the two must be ordered on
// each axis. A single point is passed as both, as LeafBounds does.
void TreeBox::Add(const Vector& lo, const Vector& hi) {
    min = {std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z), 1.0f};
    max = {std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z), 1.0f};
}

// All distances are squared. The outer limit is tested first and wins over the rest; a near limit
// of 0 or less means full detail right up to it.
TreeLod TreeLod::Classify(float c, float nearSq, float farSq, float maxSq, bool billboard) {
    TreeLod lod;
    if (c > maxSq) return lod;
    if (nearSq <= 0.0f || c <= nearSq) {
        lod.level = kFull;
    } else if (c > farSq) {
        lod.level = billboard ? kBillboard : kNothing;
    } else {
        lod.level = kThinned;
        // Here nearSq < c <= farSq, so the divisor is positive. With limits of 2500 and 10000, c =
        // 6250 gives a fade of 0.5; the fade is close to 1 at the near limit and 0 at the far one.
        lod.fade = 1.0f - (c - nearSq) / (farSq - nearSq);
    }
    return lod;
}

// Gives the number of leaves to draw and how much to enlarge them to make up for those left out.
// When it returns false, `count` and `boost` are not written.
bool TreeLeafCount(int32_t b, const TreeLod& lod, uint32_t& count, float& boost) {
    // No leaves at all: a count of 0 would divide by zero in the boost, a
    // negative one would wrap.
    if (b <= 0) return false;
    b = std::min<int32_t>(b, static_cast<int32_t>(LeafRenderer::kMaxLeavesPerTree));
    if (lod.level == TreeLod::kFull) {
        count = static_cast<uint32_t>(b);
        boost = 0.0f;
        return true;
    }
    if (lod.level != TreeLod::kThinned) return false;
    // The count shrinks towards two leaves. For b = 12 a fade of 0.5 gives 7 leaves and a boost of
    // (1 - 7/12) * 2.5, about 1.04. As the fade nears 1 the boost goes to 0, so the change from
    // full detail does not jump.
    const float nf = static_cast<float>(std::max(b, 2) - 2) * lod.fade + 2.0f;
    count = static_cast<uint32_t>(nf);
    boost = (1.0f - nf / static_cast<float>(b)) * 2.5f;
    // Extra size for the last few leaves: b = 12 with a fade of 0.1 leaves 3, and the boost grows
    // from 1.875 to 2.175.
    if (nf < 4.0f) boost += (4.0f - nf) * 0.3f;
    return true;
}

// ---------------------------------------------------------------- base

void TreeRenderer_Base::UpdateBounds(const Matrix& world) {
    // The matrix goes first because UpdateMatrix reads it back through World(). SetWorld has
    // released the lock by then; holding it across both calls would deadlock, since the mutex is
    // not recursive.
    SetWorld(world);
    UpdateMatrix();
}

void TreeRenderer_Base::SetWorld(const Matrix& world) {
    std::lock_guard<std::mutex> lock(m_worldLock);
    m_world = world;
}

// Returns a copy made under the lock, so a caller cannot see a matrix half replaced by SetWorld.
Matrix TreeRenderer_Base::World() const {
    std::lock_guard<std::mutex> lock(m_worldLock);
    return m_world;
}

float TreeRenderer_Base::ViewDistanceSq(const xgs::umbra::RenderSetting& setting) const {
    Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
    if (setting.mainCamera) eye = setting.mainCamera->cameraToCell.GetRow(3);
    const Vector t = World().GetRow(3);
    const float d[3] = {t.x - eye.x, t.y - eye.y, t.z - eye.z};
    // The ratio is applied twice because the distance is squared: 100 units at a ratio of 0.5
    // count as 50, so 2500. Without a main camera the distance is taken from the origin.
    return (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * setting.zoomRatio * setting.zoomRatio;
}

void TreeRenderer_Base::SetupBillboard(MapMgr* manager, const TreeRecord& record) {
    // The smart pointer keeps the leaf renderer alive; m_leaves is a plain pointer to the same
    // object and is valid only while m_leavesHold is.
    m_leavesHold = TreeLeavesOf(manager);
    m_leaves = m_leavesHold.Get();
    m_billboardTexture.Reset();
    m_billboardRecord = -1;
    m_billboardValues[0] = m_billboardValues[1] = 0;
    m_value = 0;
    if (!record.billboardTexture.empty()) {
        m_billboardTexture = FindMapTexture(manager, record.billboardTexture);
        if (m_billboardTexture && m_leaves) {
            m_billboardRecord = m_leaves->AddBillboardTexture(m_billboardTexture);
            m_billboardValues[0] = record.billboardValues[0];
            m_billboardValues[1] = record.billboardValues[1];
            m_value = record.value;
        } else {
            // Render passes the presence of this texture to Classify as "has a billboard", so it
            // must not stay set when there is no leaf renderer to draw it.
            m_billboardTexture.Reset();
        }
    }
    std::copy(record.colour, record.colour + 4, m_colour);
    const float scale = GetMapLodScales().prop;
    m_near = TreeSquaredScaled(record.nearDistance, scale);
    m_far = TreeSquaredScaled(record.farDistance, scale);
    // A negative distance selects the default, while 0 stays 0 and hides the tree at any distance
    // above 0. Unlike the near and far limits, this one is not scaled by the level-of-detail
    // setting.
    const float maximum = record.maxDistance < 0.0f ? kDefaultMax : record.maxDistance;
    m_max = maximum * maximum;
}

void TreeRenderer_Base::AddBillboard() {
    if (m_billboardRecord < 0 || !m_leaves) return;
    BillboardInstance instance{};
    // A negative index falls back to entry 0; cast directly, -1 would become 4294967295.
    instance.paramIndex = static_cast<uint32_t>(std::max(m_paramIndex, 0));
    instance.colorIndex = static_cast<uint32_t>(std::max(m_colourIndex, 0));
    instance.values[0] = m_billboardValues[0];
    instance.values[1] = m_billboardValues[1];
    const Vector t = World().GetRow(3);
    instance.position[0] = t.x;
    instance.position[1] = t.y;
    instance.position[2] = t.z;
    m_leaves->AddBillboardInstance(m_billboardRecord, instance);
}

// ---------------------------------------------------------------- particle trees

bool TreeModel_Particle::Setup(MapMgr* manager, const TreeRecord& record, const char16_t*, uint32_t) {
    // Missing parts do not make this fail: without a model the tree has no trunk, without a leaf
    // texture no leaves, and the result is still true.
    m_manager = manager;
    m_leavesHold = TreeLeavesOf(manager);
    m_leaves = m_leavesHold.Get();
    tpk::ut::SmartPtr<res::Holder> model =
        record.model.empty() ? tpk::ut::SmartPtr<res::Holder>() : FindMapModel(manager, record.model);
    m_leafRecord = -1;
    m_cells = 0;
    if (!record.leafTexture.empty() && m_leaves) {
        m_leafRecord = m_leaves->AddLeafTexture(FindMapTexture(manager, record.leafTexture), record.cells);
        // The cell count is kept only when the leaf renderer accepted the texture, so a negative
        // m_leafRecord goes with m_cells of 0.
        if (m_leafRecord >= 0) m_cells = record.cells;
    }
    const float scale = GetMapLodScales().prop;
    const float farDistance = record.farDistance > 0.0f ? record.farDistance * scale : record.farDistance;
    float cull = record.maxDistance;
    // The trunk is culled no later than the scaled far distance: a maximum of 300 with a far
    // distance of 200 gives 200. Values of 0 or less set no limit and are left alone.
    if (cull > 0.0f && farDistance > 0.0f && cull > farDistance) cull = farDistance;
    m_hasTrunk = CreateTrunk(manager, std::move(model), cull);
    m_block = record.leafParams;
    if (m_leaves) {
        m_paramIndex = m_leaves->AddLeafParams(m_block, record.paramId);
        m_colourIndex = m_leaves->AddLeafColour(record.colour);
    }
    SetupBillboard(manager, record);
    return true;
}

// Finds the box of the leaves relative to the tree's origin by walking the shape table from the
// start index in the chosen leaf entry. Returns false, with `out` untouched, when there are no
// leaves or either table is missing or empty.
bool TreeModel_Particle::LeafBounds(const LeafParams& block, const void* shapes, size_t shapeCount,
                                    const void* leaves, size_t leafCount, TreeBox& out) {
    TreeRecord view;
    view.leafParams = block;
    int32_t b = view.Int(TreeRecord::kLeafCount);
    if (b <= 0 || !shapes || !leaves || shapeCount == 0 || leafCount == 0) return false;
    b = std::min<int32_t>(b, static_cast<int32_t>(LeafRenderer::kMaxLeavesPerTree));
    // Each shape holds its vectors 48 bytes apart; the clamp limits the choice to four of them, so
    // an index of 2 reads at byte 96.
    const uint32_t t = static_cast<uint32_t>(std::clamp(view.Int(TreeRecord::kShapeVector), 0, 3));
    const uint32_t leaf = TreePosMod(view.Int(TreeRecord::kLeafTable), leafCount);
    int32_t start = 0;
    std::memcpy(&start, static_cast<const uint8_t*>(leaves) + size_t{leaf} * LeafRenderer::kLeafStride + 64, 4);
    const float u = view.Float(TreeRecord::kSpreadU);
    const float w = view.Float(TreeRecord::kSpreadW);
    const float a = view.Float(TreeRecord::kOffsetA);
    float largest = 0.0f;
    TreeBox box;
    for (int32_t i = 0; i < b; ++i) {
        // The walk wraps round the table: start 254 and i = 3 in a table of 256 give 257, so shape
        // 1. The sum is made in 64 bits, so a large start index cannot overflow.
        const uint32_t shape = TreePosMod(int64_t{start} + i, shapeCount);
        float d[3];
        std::memcpy(d, static_cast<const uint8_t*>(shapes) + size_t{shape} * LeafRenderer::kShapeStride + t * 48u,
                    sizeof(d));
        const Vector p{d[0] * u, d[1] * w + a, d[2] * u, 1.0f};
        box.Add(p, p);
        // The block holds four leaf sizes 16 bytes apart, used in turn. With fewer than four
        // leaves only the sizes actually reached are counted.
        largest = std::max(largest, view.Float(static_cast<size_t>(i % 4) * 16));
    }
    // The points have no extent of their own, so the box is widened on every side by half the
    // largest leaf size, times the bounds scale.
    const float grow = 0.5f * TreeRenderer_Base::kLeafBoundsScale * largest;
    out.Add({box.min.x - grow, box.min.y - grow, box.min.z - grow, 1.0f},
            {box.max.x + grow, box.max.y + grow, box.max.z + grow, 1.0f});
    return true;
}

void TreeModel_Particle::GetBounds(TreeBox& out) {
    // The box is cleared first, and leaves and trunk are then added to it. With neither it stays
    // empty, which TreeRenderer_Umbra::BoxMatrix answers with a small default box.
    out = TreeBox();
    if (m_leafRecord >= 0) {
        const MapVariationTables* tables = TreeTablesOf(m_manager);
        TreeBox leaves;
        if (tables && LeafBounds(m_block, tables->Shapes().data(), tables->Shapes().size(), tables->Angles().data(),
                                 tables->Angles().size(), leaves)) {
            const Vector t = World().GetRow(3);
            out.Add({leaves.min.x + t.x, leaves.min.y + t.y, leaves.min.z + t.z, 1.0f},
                    {leaves.max.x + t.x, leaves.max.y + t.y, leaves.max.z + t.z, 1.0f});
        }
    }
    GetTrunkBounds(out);
}

void TreeModel_Particle::Render(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                                float) {
    // Leaves are queued in phases 0 and 3, the billboard in phase 0 only, and the trunk is drawn
    // in all three accepted phases. The distance passed in is ignored; ViewDistanceSq measures it
    // again.
    if (phase != 0 && phase != 1 && phase != 3) return;
    const float c = ViewDistanceSq(setting);
    const TreeLod lod = TreeLod::Classify(c, m_near, m_far, m_max, static_cast<bool>(m_billboardTexture));
    if (lod.level == TreeLod::kFull || lod.level == TreeLod::kThinned) {
        if (phase == 0 || phase == 3) AddLeaves(lod);
        DrawTrunk(context, phase, setting, c);
    } else if (lod.level == TreeLod::kBillboard && phase == 0) {
        AddBillboard();
    }
}

void TreeModel_Particle::AddLeaves(const TreeLod& lod) {
    if (m_leafRecord < 0 || !m_leaves) return;
    // An otherwise unused record serves to read integers out of the raw parameter block.
    TreeRecord view;
    view.leafParams = m_block;
    uint32_t count = 0;
    float boost = 0.0f;
    if (!TreeLeafCount(view.Int(TreeRecord::kLeafCount), lod, count, boost)) return;
    // The instance is filled in through the returned pointer; null means there is no slot, and the
    // leaves are skipped.
    LeafInstance* instance = m_leaves->AddLeafInstances(m_leafRecord, count);
    if (!instance) return;
    const Matrix world = World();
    instance->paramIndex = static_cast<uint32_t>(std::max(m_paramIndex, 0));
    instance->colorIndex = static_cast<uint32_t>(std::max(m_colourIndex, 0));
    instance->position[0] = world.m[3][0];
    instance->position[1] = world.m[3][1];
    instance->position[2] = world.m[3][2];
    instance->sizeBoost = boost;
    const Quaternion q = TreeRotationOf(world);
    instance->rotation[0] = q.x;
    instance->rotation[1] = q.y;
    instance->rotation[2] = q.z;
    instance->rotation[3] = q.w;
}

bool TreeModel::CreateTrunk(MapMgr* manager, tpk::ut::SmartPtr<res::Holder> model, float cullDistance) {
    const tpk::ut::SmartPtr<ModelRenderer> renderer =
        manager ? manager->GetMapRenderer().Models() : tpk::ut::SmartPtr<ModelRenderer>();
    if (!model || !renderer) {
        // The trunk object still gets a cull distance, the one meant for trees without a model,
        // while the false result keeps DrawTrunk from using it.
        m_trunk.SetCullDistanceSquared(kNoModelCull);
        return false;
    }
    // Distances are compared squared, so 200 becomes 40000; anything not above 0 becomes -1.
    const float distance = cullDistance > 0.0f ? cullDistance * cullDistance : -1.0f;
    RenderItemDescList list;
    list.Append();
    RenderItemDesc::Init(list.Back(), World(), std::move(model), distance, nullptr, 0.0f);
    // The tint is attached only when red, green or blue differs from 1. Alpha alone does not
    // trigger it, but is passed along when another channel does.
    if (m_colour[0] != 1.0f || m_colour[1] != 1.0f || m_colour[2] != 1.0f) {
        list.Back().hasTint = true;
        list.Back().tint = {m_colour[0], m_colour[1], m_colour[2], m_colour[3]};
    }
    // Also fills m_box, from which GetTrunkBounds later makes the trunk's share of the bounds.
    return renderer->BuildRenderObject(m_trunk, list, distance, &m_box, nullptr);
}

void TreeModel::DrawTrunk(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                          float distanceSq) {
    if (m_hasTrunk) m_trunk.Render(context, static_cast<xgs::umbra::RenderPhase>(phase), setting, distanceSq);
}

void TreeModel::GetTrunkBounds(TreeBox& out) {
    if (m_hasTrunk) TreeBoxOfMatrix(m_box, out);
}

bool TreeBrokenModel::CreateTrunk(MapMgr* manager, tpk::ut::SmartPtr<res::Holder> model, float) {
    const tpk::ut::SmartPtr<ModelRenderer> renderer =
        manager ? manager->GetMapRenderer().Models() : tpk::ut::SmartPtr<ModelRenderer>();
    if (!model || !renderer) return false;
    RenderItemDesc description;
    // The piece is described at the identity, and the tree's placement goes to Build separately;
    // UpdateMatrix can then move the debris by handing it a new world matrix.
    RenderItemDesc::Init(description, tpk::mt::kIdentityMatrix, std::move(model), 0.0f, nullptr, 0.0f);
    return m_debris.Build(*renderer, manager, World(), description, true);
}

void TreeBrokenModel::GetTrunkBounds(TreeBox& out) {
    if (m_hasTrunk) TreeBoxOfMatrix(m_debris.BoxMatrix(), out);
}

void TreeBrokenModel::UpdateMatrix() {
    if (m_hasTrunk) m_debris.SetMatrix(World());
}

// ---------------------------------------------------------------- swaying trees

float TreeSkinningModel::Draw(uint64_t& state) {
    // The multiplication wraps at 64 bits on purpose: this is a linear congruential generator,
    // whose low bits repeat soonest, so only the upper 32 are used for the result.
    state = state * kMultiplier + kIncrement;
    // Multiply and shift map the upper half to a whole number from 0 to 9999 without a division:
    // 0x80000000 gives 5000, returned as about 0.50005. The result runs from 0 to about 1.
    return static_cast<float>(((state >> 32) * 10000u) >> 32) * 1.0001e-4f;
}

float TreeSkinningModel::SwayAmplitude(float length, float time) {
    // The tree's distance from the origin shifts the phase, so trees at different distances do not
    // move in step. A length of 50 at time 2 gives 20 + 20 = 40.
    const float o = length * 0.4f + time * 10.0f;
    const float a1 = std::max((std::sin(0.23f * o) + 0.5f) * 0.6f, -0.7f);
    const float a2 = std::max(std::sin(0.11f * o) + 1.2f, -2.0f);
    const float a3 = std::max((std::sin(0.01f * o) + 1.4f) * 0.35f, 0.1f);
    // The factors lie in about 0.2 to 2.2, -0.3 to 0.9 and 0.14 to 0.84, so the product stays
    // between roughly -0.55 and 1.66 and trees lean further one way than the other.
    return a2 * a1 * a3;
}

bool TreeSkinningModel::Setup(MapMgr* manager, const TreeRecord& record, const char16_t*, uint32_t seed) {
    m_manager = manager;
    tpk::ut::SmartPtr<res::Holder> model =
        record.model.empty() ? tpk::ut::SmartPtr<res::Holder>() : FindMapModel(manager, record.model);
    // The world matrix of a swaying tree never moves after set-up.
    m_instance.Setup(model, &m_world);
    m_rotation = TreeRotationOf(m_world);
    // For a unit quaternion the conjugate is the inverse; SwayPoses uses it to undo the world
    // rotation.
    m_conjugate = {-m_rotation.x, -m_rotation.y, -m_rotation.z, m_rotation.w};
    // Must follow m_instance.Setup, since it reads the model's nodes and changes the instance's
    // rest pose.
    BuildBoneTable(record, seed);
    m_leavesHold = TreeLeavesOf(manager);
    m_leaves = m_leavesHold.Get();
    if (m_leaves) m_colourIndex = m_leaves->AddLeafColour(record.colour);
    SetupBillboard(manager, record);
    return m_instance.HasModel();
}

void TreeSkinningModel::BuildBoneTable(const TreeRecord& record, uint32_t seed) {
    tpm::ModelGpuData* data = m_instance.Data();
    const size_t count = data ? data->nodes.size() : 0;
    // One entry per node, so that indices match the poses handed to Draw. Nodes skipped below keep
    // their default entry.
    m_bones.assign(count, Bone());
    auto& rest = m_instance.RestPose();
    // The random turns depend only on the seed and the order of the bones, so the same seed gives
    // the same tree again.
    uint64_t state = SeedState(seed);
    for (size_t i = 0; i < count && i < rest.size(); ++i) {
        const char16_t* name = data->nodes[i].name;
        if (!name) continue;
        std::u16string prefix;
        size_t k = 0;
        // Splits a name into a prefix and a number: "branch12" gives "branch" and 12. Names
        // without a digit are skipped, and at most six digits are read, which keeps the number
        // from overflowing.
        for (; name[k] && k < 256 && !(name[k] >= u'0' && name[k] <= u'9'); ++k) prefix.push_back(name[k]);
        if (!(name[k] >= u'0' && name[k] <= u'9')) continue;
        uint32_t number = 0;
        for (int digits = 0; name[k] >= u'0' && name[k] <= u'9' && digits < 6; ++k, ++digits)
            number = number * 10 + static_cast<uint32_t>(name[k] - u'0');
        // Copied before the random turn changes rest[i], because the sway below is built on the
        // unturned rotation.
        const TreeSkinnedInstance::RestEntry original = rest[i];
        const auto angles = record.angles.find(prefix);
        if (angles != record.angles.end() && number < angles->second.size()) {
            const float u = Draw(state);
            // The list value is the full width of the random range in degrees: 90 allows -45 to
            // +45, and a draw of 0.75 gives 22.5 degrees, or about 0.39 radians.
            const float angle = (u * 6.2831855f - 3.1415927f) * (angles->second[number] / 360.0f);
            const Quaternion turn{std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
            Quaternion::Multiply(rest[i].rotation, turn, rest[i].rotation);
        }
        const auto weights = record.weights.find(prefix);
        if (weights != record.weights.end() && number < weights->second.size()) {
            m_bones[i].rest = original.rotation;
            std::copy(original.translation, original.translation + 4, m_bones[i].position);
            m_bones[i].weight = weights->second[number];
        }
    }
}

void TreeSkinningModel::SwayPoses(float amplitude, float windPower,
                                  std::vector<TreeSkinnedInstance::Pose>& out) const {
    out.assign(m_bones.size(), TreeSkinnedInstance::Pose());
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const Bone& bone = m_bones[i];
        // Written as a negated comparison so that a NaN weight is skipped too. Skipped bones keep
        // the default pose.
        if (!(bone.weight > kWeightThreshold)) continue;
        // The angle is in radians: amplitude 1, weight 0.75 and wind 2 give 0.15.
        const float theta = amplitude * 0.1f * bone.weight * windPower;
        const Quaternion z{0.0f, 0.0f, std::sin(theta * 0.5f), std::cos(theta * 0.5f)};
        // The world and rest rotations surround the sway and are undone after it, so with an angle
        // of 0 everything cancels and the bone stays at rest.
        const Quaternion restInverse{-bone.rest.x, -bone.rest.y, -bone.rest.z, bone.rest.w};
        // W x Rest x Z x Rest^-1 x W^-1, in the order the rotations apply.
        Quaternion p = m_rotation;
        Quaternion::Multiply(p, p, bone.rest);
        Quaternion::Multiply(p, p, z);
        Quaternion::Multiply(p, p, restInverse);
        Quaternion::Multiply(p, p, m_conjugate);
        out[i].rotation = p;
    }
}

void TreeSkinningModel::UpdateMatrix() { m_instance.UpdateWorld(nullptr, nullptr); }

void TreeSkinningModel::GetBounds(TreeBox& out) {
    out = TreeBox();
    Vector lo, hi;
    if (!m_instance.HasModel()) return;
    m_instance.UpdateWorld(&lo, &hi);
    out.Add(lo, hi);
}

void TreeSkinningModel::Render(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                               float) {
    const float c = ViewDistanceSq(setting);
    if (c > m_max) return;
    // There is no thinned stage here: the whole model is drawn up to the far limit. Beyond it the
    // billboard takes over, or nothing if there is none; a near limit of 0 or less keeps the model
    // up to m_max.
    if (m_near > 0.0f && c > m_near && c > m_far) {
        if (m_billboardTexture && phase == 0) AddBillboard();
        return;
    }
    const tpk::ut::SmartPtr<MapEnvironment> environment =
        m_manager ? m_manager->GetEnvironment() : tpk::ut::SmartPtr<MapEnvironment>();
    // Without an environment the wind is 0, so all sway angles are 0, but the poses are still
    // built and passed on.
    const float windPower = environment ? environment->wind : 0.0f;
    const float time = m_manager ? m_manager->windPhase.load(std::memory_order_relaxed) : 0.0f;
    const Vector t = m_world.GetRow(3);
    const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    std::vector<TreeSkinnedInstance::Pose> poses;
    SwayPoses(SwayAmplitude(length, time), windPower, poses);
    m_instance.Draw(context, phase, &poses);
}

// ---------------------------------------------------------------- occlusion wrapper

TreeRenderer_Umbra::TreeRenderer_Umbra(const Matrix& world, tpk::ut::SmartPtr<TreeRenderer_Base> tree)
    : TreeRenderer_Base(world), m_tree(std::move(tree)) {}

bool TreeRenderer_Umbra::Place() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // BoxMatrix updates the wrapped tree before measuring it, so the tree has to be set up by now.
    // The settings below come after Create, since they act on what it makes.
    if (!scene || !m_tree || !Create(scene->GetCell(), BoxMatrix())) return false;
    SetBitmask(Bitmask() | kShadowBit);
    if (Library()) Library()->SetCullDistance(0.0f, kCullFar);
    // The library takes a plain distance, this object a squared one; both describe the same limit.
    SetCullDistanceSquared(kCullFar * kCullFar);
    return true;
}

Matrix TreeRenderer_Umbra::BoxMatrix() {
    const Vector t = World().GetRow(3);
    TreeBox box;
    if (m_tree) {
        // The tree must take over its current matrix before it is measured, or the box would
        // describe its old place. Calling this function therefore changes the wrapped tree.
        m_tree->UpdateMatrix();
        m_tree->GetBounds(box);
    }
    // The bounds are in world axes already: the box keeps them.
    Matrix m = tpk::mt::kIdentityMatrix;
    if (box.Empty()) {
        // A tree without bounds still gets a box of one unit a side at its position, so it can be
        // placed.
        for (int r = 0; r < 3; ++r) m.m[r][r] = 0.5f;
        m.SetRow(3, {t.x, t.y, t.z, 1.0f});
        return m;
    }
    // Half-extents and centre: x from 2 to 6 gives 2 and 4. The lower limit of 0.001 keeps a flat
    // box from making the matrix singular.
    m.m[0][0] = std::max((box.max.x - box.min.x) * 0.5f, 0.001f);
    m.m[1][1] = std::max((box.max.y - box.min.y) * 0.5f, 0.001f);
    m.m[2][2] = std::max((box.max.z - box.min.z) * 0.5f, 0.001f);
    m.SetRow(3, {(box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f, (box.max.z + box.min.z) * 0.5f, 1.0f});
    return m;
}

void TreeRenderer_Umbra::UpdateBounds(const Matrix& world) {
    SetWorld(world);
    // The wrapped tree draws with its own matrix and needs the new one too. Its UpdateMatrix is
    // not called here because BoxMatrix does that.
    if (m_tree) m_tree->SetWorld(world);
    UpdateMatrix();
}

void TreeRenderer_Umbra::UpdateMatrix() {
    m_drawn = 0;
    // Before the tree is placed there is no library object to move, and Place works out the box
    // itself.
    if (Library()) SetMatrix(BoxMatrix());
}

void TreeRenderer_Umbra::GetBounds(TreeBox& out) {
    out = TreeBox();
    if (m_tree) m_tree->GetBounds(out);
}

void TreeRenderer_Umbra::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                const xgs::umbra::RenderSetting& setting) {
    // Marks the tree as drawn until the next UpdateMatrix clears it.
    m_drawn = 1;
    if (m_tree) m_tree->Render(context, phase, setting, distanceSquared);
}

}  // namespace map
