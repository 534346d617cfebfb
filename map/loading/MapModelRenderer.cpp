/*
 * Turns lists of item descriptions into render objects and draws the visible ones instanced. A
 * build gives each item units that refer to shared tables of rotations, tints and model groups. At
 * draw time Render picks one level per item and pushes its unit onto linked lists that hang off
 * the groups, and internal_Render walks those lists mesh by mesh into the dynamic vertex buffer.
 * Membership in the queue is decided by comparing stamps with the one in Env, so Open must come
 * before a pass's pushes, and the pass's draws before the next Open. Additions to the tables run
 * under the renderer's lock, while queueing and drawing do not take it.
 */
#include "map/loading/MapModelRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "graphics/device/Buffer.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Context.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPreload.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

// Checks the kind before the static_cast, since nothing else guards the downcast. Null and other
// kinds give null, which FindOrAddModelGroup turns into -1.
res::Holder_Model* AsModel(res::Holder* holder) {
    if (!holder) return nullptr;
    const res::HolderKind kind = holder->Kind();
    if (kind != res::HolderKind::Model && kind != res::HolderKind::SkinningModel) return nullptr;
    return static_cast<res::Holder_Model*>(holder);
}

// Compares component by component, so q and -q, which stand for the same rotation, count as
// different and get separate entries.
bool NearRotation(const tpk::mt::Quaternion& a, const tpk::mt::Quaternion& b) {
    const float tolerance = ModelRendererEnv::kRotationTolerance;
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance &&
           std::fabs(a.w - b.w) < tolerance;
}

// Exact on purpose: it only spots runs of equal rotations in a build, where the previous index can
// be reused without a search.
bool SameRotation(const tpk::mt::Quaternion& a, const tpk::mt::Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Grows [lo, hi] by the eight corners (±1 on each axis) of the model's box
// matrix placed by `placement`.
void GrowByBox(const tpk::mt::Matrix& box, const tpk::mt::Matrix& placement, float lo[3], float hi[3]) {
    tpk::mt::Matrix placed;
    tpk::mt::Matrix::Multiply(placed, box, placement);
    for (int corner = 0; corner < 8; ++corner) {
        float p[3];
        for (int c = 0; c < 3; ++c) {
            p[c] = placed.m[3][c];
            for (int axis = 0; axis < 3; ++axis) {
                // Each bit of the corner number picks the sign of one axis: corner 5 (binary 101)
                // is +axis 0, -axis 1, +axis 2, added to the centre in row 3.
                const float sign = (corner >> axis) & 1 ? 1.0f : -1.0f;
                p[c] += sign * placed.m[axis][c];
            }
        }
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
}

// The colour one unit gives every colour slot of the material.
class ColorOp final : public res::Holder_Model::ColorOpBase {
public:
    explicit ColorOp(const TintTable& colours) : m_colours(colours) {}
    // An index past the end of the table falls back to white, while 0xFFFF means no tint and gives
    // a null colour. The pointer refers into the table itself, so it must not outlive a change to
    // the table's storage.
    void Set(uint16_t tint) {
        if (tint == kNoTint)
            m_colour = nullptr;
        else if (tint < m_colours.Colours().Count())
            m_colour = m_colours.Colours()[tint].data();
        else
            m_colour = kWhite;
    }
    const float* Color(uint32_t) const override { return m_colour; }

private:
    static constexpr uint16_t kNoTint = 0xFFFF;
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const TintTable& m_colours;
    const float* m_colour = nullptr;
};

}  // namespace

// Moving the stamp makes every group and mesh group stale at once, without visiting them. Fresh
// groups carry stamp 0 and Env starts at 1, so they count as stale too.
void ModelRenderer::RenderQueue::Open() {
    ++m_env.stamp;
    m_head = nullptr;
}

void ModelRenderer::RenderQueue::Push(RenderModelGroup& group, RenderUnit& unit) {
    // A unit sits in one list at a time: pushed twice it would link to itself.
    if (unit.stamp == m_env.stamp) return;
    unit.stamp = m_env.stamp;
    // First push of this group in the pass: its lists still hold links from an earlier pass, so
    // they are dropped before the group joins the queue.
    if (group.stamp != m_env.stamp) {
        group.Reset();
        group.next = m_head;
        m_head = &group;
        group.stamp = m_env.stamp;
    }
    unit.next = group.units;
    group.units = &unit;
    ++group.count;
}

// The group joins the queue as well, but its own count is not raised. A group with only
// single-mesh units therefore keeps count 0, and internal_Render skips its whole-model draw.
void ModelRenderer::RenderQueue::Push(RenderModelGroup& group, RenderMeshGroup& mesh, RenderUnit& unit) {
    if (unit.stamp == m_env.stamp) return;
    unit.stamp = m_env.stamp;
    if (group.stamp != m_env.stamp) {
        group.Reset();
        group.next = m_head;
        m_head = &group;
        group.stamp = m_env.stamp;
    }
    // Must follow the group's reset above, which clears the list of mesh groups this one is linked
    // into.
    if (mesh.stamp != m_env.stamp) {
        mesh.Reset();
        mesh.next = group.meshes;
        group.meshes = &mesh;
        mesh.stamp = m_env.stamp;
    }
    unit.next = mesh.units;
    mesh.units = &unit;
    ++mesh.count;
}

void ModelRenderer::RenderQueue::internal_Render(xgl::gs::Context& context, const Env& env, int32_t phase,
                                                 const xgs::umbra::RenderSetting&) {
    if (phase < 0 || phase > 3) return;
    const uint32_t bit = 1u << phase;
    for (RenderModelGroup* group = m_head; group; group = group->next) {
        // A group not pushed in this pass is no longer in the queue.
        if (group->stamp != env.stamp) break;
        res::Holder_Model* holder = group->holder;
        if (!holder || !holder->Model() || !(holder->PassFlags() & bit)) continue;
        const std::vector<tpm::MeshGroup>& meshes = holder->Instance().meshGroups;
        // Counts units before any mesh is checked, so a whole-model unit adds one however many
        // meshes its model has.
        m_drawn[phase].fetch_add(group->count);
        for (RenderMeshGroup* mesh = group->meshes; mesh; mesh = mesh->next) {
            m_drawn[phase].fetch_add(mesh->count);
            if (mesh->count == 0 || mesh->mesh >= meshes.size()) continue;
            const tpm::MeshGroup& parts = meshes[mesh->mesh];
            if ((phase == 2 ? parts.translucent : parts.opaque).empty()) continue;
            DrawMesh(context, env, *group, mesh->mesh, mesh->units, mesh->count, phase);
        }
        // Whole-model units are drawn once per mesh from the same list. DrawMesh advances only its
        // own pointer, so the links stay intact for the next mesh and for a later phase.
        if (group->count == 0) continue;
        for (uint32_t m = 0; m < meshes.size(); ++m)
            DrawMesh(context, env, *group, m, group->units, group->count, phase);
    }
}

void ModelRenderer::RenderQueue::DrawMesh(xgl::gs::Context& context, const Env& env, RenderModelGroup& group,
                                          uint32_t mesh, RenderUnit* units, uint32_t count, int32_t phase) {
    res::Holder_Model& holder = *group.holder;
    const tpm::res::ModelResource* model = holder.Model();
    // The resource's meshes and the instance's mesh groups are separate arrays read with the same
    // index, so both bounds are checked.
    if (!model || mesh >= model->meshes.size() || mesh >= holder.Instance().meshGroups.size()) return;
    const tpm::Mesh& source = model->meshes[mesh];
    if (source.kind == 1) return;
    // A negative stride becomes 0 here instead of a huge unsigned value, and so lands in the
    // branch below.
    const uint32_t stride = static_cast<uint32_t>(std::max(source.instanceStride, 0));
    if (stride < RenderUnit::kInstanceBytes) {
        // The mesh's material carries no per-instance placement: it cannot
        // be drawn instanced.
        if (!group.warned) {
            // Reset leaves this flag alone, so a model is reported once for the renderer's life,
            // naming only the first such mesh met.
            group.warned = true;
            tpk::DebugPrint("ModelRenderer : mesh %u of a map model has no instance data; not drawn\n", mesh);
        }
        return;
    }
    xgl::gs::VertexBuffer* buffer = context.DynamicVertexBuffer();
    const xgl::gs::BufferResource* resource = buffer ? buffer->Current() : nullptr;
    pal::gpu::Context* immediate = context.Immediate();
    if (!resource || !resource->buffer || !immediate) return;
    // Instances beyond the dynamic buffer go in further draws that fit it.
    const uint32_t perDraw = resource->byteWidth / stride;
    // With no room for even one record the loop below would write nothing and never reduce the
    // count left.
    if (perDraw == 0) return;
    ColorOp colours(env.colours);
    const tpm::MeshGroup& parts = holder.Instance().meshGroups[mesh];
    RenderUnit* unit = units;
    uint32_t left = count;
    while (left > 0 && unit) {
        // For example, 1000 units with room for 400 per draw go out as draws of 400, 400 and 200.
        const uint32_t want = std::min(left, perDraw);
        auto* bytes = static_cast<uint8_t*>(context.MapDynamicVertices(1, want, stride));
        if (!bytes) return;
        uint32_t written = 0;
        // Also stops when the list ends early, so the draw below uses the number written, not the
        // number wanted.
        for (; written < want && unit; ++written, unit = unit->next) {
            uint8_t* record = bytes + size_t{written} * stride;
            float rows[12];
            unit->WriteInstance(env, rows);
            std::memcpy(record, rows, sizeof(rows));
            colours.Set(unit->tint);
            // Runs after the placement rows are copied in, and gets the whole record with its
            // stride to add the material's own values.
            holder.WriteInstance(mesh, record, stride, &colours, unit->key);
        }
        // The records must be released to the device before the draw reads them.
        immediate->Unmap(resource->buffer.Get(), 0);
        parts.Draw(context, phase, written);
        m_drawCalls.fetch_add(1);
        if (written > m_largestDraw.load()) m_largestDraw.store(written);
        left -= written;
    }
}

// The queue keeps a reference to m_env, so m_env has to stay declared before m_queue in the class.
ModelRenderer::ModelRenderer() : m_queue(m_env) {}

ModelRenderer::~ModelRenderer() = default;

uint16_t ModelRenderer::FindOrAddRotation(const tpk::mt::Quaternion& rotation) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    Env& env = m_env;
    // The last match is tried before the identity, so an exact identity within tolerance of the
    // cached entry gets that entry's index.
    if (env.cachedRotation < env.rotations.size() && NearRotation(env.rotations[env.cachedRotation], rotation))
        return env.cachedRotation;
    if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f)
        return RenderItem::kNoRotation;
    for (size_t i = 0; i < env.rotations.size(); ++i) {
        if (!NearRotation(env.rotations[i], rotation)) continue;
        env.cachedRotation = static_cast<uint16_t>(i);
        return env.cachedRotation;
    }
    // Stops while the highest index is still kNoRotation - 1, so no stored rotation can be
    // mistaken for the marker.
    if (env.rotations.size() >= RenderItem::kNoRotation) {
        tpk::DebugPrint("ModelRenderer : rotation list full, the identity used\n");
        return RenderItem::kNoRotation;
    }
    env.rotations.push_back(rotation);
    tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::FromQuaternion(matrix, rotation);
    // Appends only when the matrices were in step: with 10 rotations and 9 matrices it goes to
    // index 9. If they lag further it would land at the wrong index, so BuildRotationMatrices has
    // to fill them in.
    if (env.rotationMatrices.size() + 1 == env.rotations.size()) env.rotationMatrices.push_back(matrix);
    env.cachedRotation = static_cast<uint16_t>(env.rotations.size() - 1);
    return env.cachedRotation;
}

void ModelRenderer::BuildRotationMatrices() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    // Resizing may move the storage, so pointers obtained from RotationMatrix must not be kept
    // across this call.
    m_env.rotationMatrices.resize(m_env.rotations.size());
    for (size_t i = 0; i < m_env.rotations.size(); ++i) {
        m_env.rotationMatrices[i] = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::FromQuaternion(m_env.rotationMatrices[i], m_env.rotations[i]);
    }
}

int32_t ModelRenderer::FindOrAddModelGroup(const tpk::ut::SmartPtr<res::Holder>& model) {
    res::Holder_Model* holder = AsModel(model.Get());
    if (!holder) return -1;
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    for (size_t i = 0; i < m_env.groups.size(); ++i)
        if (m_env.groups[i]->holder == holder) return static_cast<int32_t>(i);
    // Each group is allocated on its own, so the raw group pointers held by units stay valid when
    // the vector grows.
    auto group = std::make_unique<RenderModelGroup>();
    group->model = model;
    group->holder = holder;
    m_env.groups.push_back(std::move(group));
    return static_cast<int32_t>(m_env.groups.size() - 1);
}

// Takes no lock itself; both callers already hold it. Without a model the count stays 0, and
// Render then drops units that ask for a single mesh.
void ModelRenderer::MakeMeshGroups(RenderModelGroup& group) {
    if (group.meshGroups || !group.holder || !group.holder->Model()) return;
    const auto count = static_cast<uint32_t>(group.holder->Model()->meshes.size());
    group.meshGroups = std::make_unique<RenderMeshGroup[]>(count);
    for (uint32_t i = 0; i < count; ++i) group.meshGroups[i].mesh = i;
    group.meshGroupCount = count;
}

int32_t ModelRenderer::FindMesh(RenderModelGroup& group, const tpm::Mesh* mesh) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    const tpm::res::ModelResource* model = group.holder ? group.holder->Model() : nullptr;
    if (!model || !mesh) return -1;
    for (size_t i = 0; i < model->meshes.size(); ++i) {
        // Matches by address, so the pointer must be to an element of this model's own mesh array;
        // an equal copy is not found.
        if (&model->meshes[i] != mesh) continue;
        MakeMeshGroups(group);
        return static_cast<int32_t>(i);
    }
    return -1;
}

uint16_t ModelRenderer::FindOrAddColour(const TintTable::Colour* colour) {
    if (!colour) return 0xFFFF;
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    return m_env.colours.FindOrAdd(*colour);
}

RenderModelGroup* ModelRenderer::Group(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_env.groups.size()) return nullptr;
    return m_env.groups[static_cast<size_t>(index)].get();
}

const res::Holder* ModelRenderer::Model(int32_t index) const {
    const RenderModelGroup* group = Group(index);
    return group ? group->model.Get() : nullptr;
}

bool ModelRenderer::BuildRenderObject(RenderObject& object, RenderItemDescList& list, float distanceValue,
                                      tpk::mt::Matrix* bounds, MapMgr* manager) {
    if (list.Empty()) return false;
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    // Reserving for the whole list first means a failure shows before an item is appended or a
    // description's index is set.
    if (!object.ReserveItems(object.items.Count() + list.Count())) return false;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float cull = distanceValue;
    bool havePrevious = false;
    tpk::mt::Quaternion previous;
    uint16_t previousIndex = RenderItem::kNoRotation;
    for (RenderItemDesc& desc : list) {
        desc.index = -1;
        tpk::mt::Matrix world = desc.matrix;
        // Item positions and rotations are stored in world space, while the box is gathered in
        // object space and placed by the world matrix only at the end.
        if (object.worldMatrix) tpk::mt::Matrix::Multiply(world, desc.matrix, *object.worldMatrix);
        RenderItem item;
        item.distance = desc.distance;
        for (int c = 0; c < 3; ++c) item.position[c] = world.m[3][c];
        tpk::mt::Quaternion rotation;
        tpk::mt::Quaternion::FromMatrix(rotation, world);
        item.rotation = havePrevious && SameRotation(rotation, previous) ? previousIndex : FindOrAddRotation(rotation);
        havePrevious = true;
        previous = rotation;
        previousIndex = item.rotation;
        item.flags = RenderItem::kVisible;
        const uint16_t tint = desc.hasTint ? m_env.colours.FindOrAdd(desc.tint) : 0xFFFF;
        for (const RenderItemDesc::Level& level : desc.levels) {
            const int32_t index = FindOrAddModelGroup(level.model);
            // The levels end at the first slot without a model.
            if (index < 0) break;
            RenderModelGroup* group = m_env.groups[static_cast<size_t>(index)].get();
            RenderObject::Unit unit;
            unit.model = index;
            unit.group = group;
            unit.tint = tint;
            unit.key = desc.key;
            unit.switchDistance = level.switchDistance;
            if (desc.meshGroup >= 0) {
                MakeMeshGroups(*group);
                // Stored plus one so that 0 can mean the whole model: mesh 3 is kept as 4, and
                // Render subtracts the one again.
                unit.value = static_cast<uint64_t>(desc.meshGroup) + 1;
            }
            item.levels.Append(unit);
        }
        // A description without a usable model adds no item, does not grow the box and keeps index
        // -1.
        if (item.levels.Empty()) continue;
        // The placement's box is its first level's, in the object's space.
        tpm::ModelGpuData& data = item.levels[0].group->holder->InstanceData();
        data.UpdateBounds();
        GrowByBox(data.box, desc.matrix, lo, hi);
        cull = std::max(cull, desc.distance);
        desc.index = static_cast<int32_t>(object.items.Count());
        object.items.Append(std::move(item));
    }
    if (object.items.Empty()) return false;
    // The back pointers are set only after all appends, because each item was built in a local and
    // moved into the array.
    for (RenderItem& item : object.items)
        for (RenderObject::Unit& unit : item.levels) unit.item = &item;
    object.renderer = this;
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    float squared = 0.0f;
    for (int c = 0; c < 3; ++c) {
        // For example, lo 2 and hi 6 give half 2 and centre 4. The minimum keeps a flat model's
        // axis from collapsing to zero.
        const float half = std::max(0.5f * (hi[c] - lo[c]), kMinHalfExtent);
        box.m[c][c] = half;
        box.m[3][c] = 0.5f * (hi[c] + lo[c]);
        squared += half * half;
    }
    if (object.worldMatrix) tpk::mt::Matrix::Multiply(box, box, *object.worldMatrix);
    // The squared half diagonal, taken before the world matrix: halves of 3, 4 and 12 give 169, a
    // radius of 13. Scale in the world matrix is not included.
    object.radiusSquared = squared;
    if (bounds) *bounds = box;
    if (manager) {
        manager->RecordCreateObject(&object, box);
        manager->RecordSetBit(&object, xgs::umbra::Object::kShadowBit, true);
        // The values gathered are squared, so a largest one of 400 records a far distance of 20 +
        // 5 = 25.
        if (cull > 0.0f) manager->RecordCullDistance(&object, 0.0f, std::sqrt(cull) + kCullMargin);
    }
    return true;
}

void ModelRenderer::SelectLevels(RenderObject& object, float b) {
    for (RenderItem& item : object.items) {
        if (!item.IsVisible()) continue;
        // An item past its own distance keeps its old level; Render repeats this test, so the
        // stale level is not drawn.
        if (item.distance > 0.0f && item.distance <= b) continue;
        item.currentLevel = RenderItem::kNoLevel;
        // With switch distances 0, 100 and 400, b = 250 passes the first two and stops at the
        // third, giving level 1. A negative switch distance is stepped over without being chosen
        // and without ending the walk.
        for (uint64_t i = 0; i < item.levels.Count() && b > item.levels[i].switchDistance; ++i)
            if (item.levels[i].switchDistance >= 0.0f) item.currentLevel = static_cast<uint16_t>(i);
    }
}

void ModelRenderer::Account(RenderObject& object, xgs::umbra::RenderPhase phase, float d) {
    if (phase < 0 || phase > 3 || phase == xgs::umbra::kPhaseTranslucent) return;
    SelectLevels(object, d);
    if (phase == xgs::umbra::kPhaseOpaque && object.ownerPreload) object.ownerPreload->MarkDrawn();
}

void ModelRenderer::Render(RenderObject& object, xgl::gs::Context&, xgs::umbra::RenderPhase phase,
                           const xgs::umbra::RenderSetting&, float d) {
    if (phase < 0 || phase > 3 || phase == xgs::umbra::kPhaseTranslucent) return;
    // The levels and the preload's mark first: the queue reads only the
    // levels.
    Account(object, phase, d);
    for (RenderItem& item : object.items) {
        if (!item.IsVisible() || (item.distance > 0.0f && item.distance <= d)) continue;
        // Also catches kNoLevel, left when no level qualified, so such an item queues nothing.
        if (item.currentLevel >= item.levels.Count()) continue;
        RenderObject::Unit& unit = item.levels[item.currentLevel];
        if (!unit.group) continue;
        if (unit.value == 0) {
            m_queue.Push(*unit.group, unit);
            continue;
        }
        const uint64_t mesh = unit.value - 1;
        // The count is 0 until the mesh groups exist, so this test also keeps the null array from
        // being indexed.
        if (mesh < unit.group->meshGroupCount) m_queue.Push(*unit.group, unit.group->meshGroups[mesh], unit);
    }
}

}  // namespace map
