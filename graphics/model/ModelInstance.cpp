/*
 * Places a model's nodes in the world and draws its meshes. ModelGpuData copies the node tree,
 * derives world matrices and bounds from it and uploads the bone matrices; ModelInstance keeps the
 * materials and two sorted draw lists, opaque and translucent. A draw uploads the bones, walks the
 * list of its phase, gives each item its node's matrix or the bone buffer, and runs the passes of
 * the technique chosen for it. World matrices must be up to date before that, and copied to the
 * palette for the overload that takes no matrices. The lists hold pointers into vectors, which
 * must not change once the lists are built.
 */
#include "graphics/model/ModelInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"

namespace tpm {

namespace gpu = pal::gpu;

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// One drawing thread at a time uploads bones through this area.
float g_boneStaging[kMaxModelNodes][3][4];

// Points are row vectors and the translation is row 3 of the matrix. p[3] is not read; w counts as
// 1.
void TransformPoint(const tpk::mt::Matrix& m, const float p[4], float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
}

}  // namespace

ModelGpuData::~ModelGpuData() = default;

bool ModelGpuData::InitializeNodes(const res::ModelResource* resource) {
    // The pointer is kept, and bounds and index lookups go back to it, so the model must outlive
    // this data.
    model = resource;
    boundsDirty = true;
    const size_t count = resource ? resource->nodes.size() : 0;
    nodes.assign(count, InstanceNode{});
    palette.assign(count, tpk::mt::kIdentityMatrix);
    for (size_t i = 0; i < count; ++i) {
        const res::ResourceNode& n = resource->nodes[i];
        InstanceNode& d = nodes[i];
        d.name = n.name;
        d.update = true;
        d.boxFlag = n.boxFlag;
        d.index = n.index;
        d.parent = n.parent;
        d.child = n.child;
        d.sibling = n.sibling;
        d.value = n.value;
        d.inverseBind = n.inverseBind;
        d.local = n.local;
        std::memcpy(d.halfExtents, n.halfExtents, sizeof(d.halfExtents));
        std::memcpy(d.centre, n.centre, sizeof(d.centre));
    }
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // 48 bytes are three rows of four floats, one bone as laid out in g_boneStaging; ten nodes
    // take 480 bytes. Without a device there is no buffer, and the matrices still work on the CPU
    // side.
    if (count > 0 && device.IsCreated()) bones.CreateNative(&device, static_cast<uint32_t>(count * 48), nullptr);
    if (count > 0) {
        // The root gets its world matrix directly because UpdateWorldMatrices computes descendants
        // only.
        nodes[0].world = tpk::mt::kIdentityMatrix;
        UpdateWorldMatrices(0);
    }
    if (!resource || resource->meshes.empty()) {
        box = tpk::mt::kIdentityMatrix;
        // Half extents of 0.0001 keep the box from having zero size. With a null model
        // UpdateBounds returns early and this box stays.
        box.m[0][0] = box.m[1][1] = box.m[2][2] = 0.0001f;
    }
    return true;
}

// Moves the whole model through its root. The palette is not touched, so it needs copying again
// before a draw that uses it.
void ModelGpuData::SetWorldMatrix(const tpk::mt::Matrix& world) {
    if (nodes.empty()) return;
    nodes[0].world = world;
    UpdateWorldMatrices(0);
}

void ModelGpuData::UpdateWorldMatrices(int32_t n) {
    // Owners write a node's world matrix and then call this: the bounds
    // follow from here, before the early return a one-node model always
    // takes, so that no owner has to mark them itself.
    boundsDirty = true;
    const int32_t count = static_cast<int32_t>(nodes.size());
    // The world matrix of n itself is taken as given; a node without children has nothing below it
    // to update.
    if (n < 0 || n >= count || nodes[n].child < 0) return;
    // The subtree ends at the next sibling of n or of its nearest ancestor
    // that has one; the model stores nodes depth first.
    int32_t end = count;
    // Suppose node 1 has sibling 4, node 2 is its child and node 3 the child of 2. For n = 2 there
    // is no sibling, the climb reaches node 1, end becomes 4 and node 3 alone is updated. If no
    // ancestor has a sibling, the subtree runs to the last node.
    for (int32_t a = n; a >= 0; a = nodes[a].parent) {
        if (nodes[a].sibling >= 0) {
            end = nodes[a].sibling;
            break;
        }
    }
    for (int32_t i = nodes[n].child; i < end && i < count; ++i) {
        InstanceNode& node = nodes[i];
        // A node with update off keeps the world matrix its owner wrote, and its children still
        // follow that matrix.
        if (!node.update || node.parent < 0) continue;
        // Local comes first and the parent second, as points are row vectors. Depth-first order
        // means the parent's world matrix is already final here.
        tpk::mt::Matrix::Multiply(node.world, node.local, nodes[node.parent].world);
    }
}

// Takes a snapshot: later changes of the world matrices do not show in the palette until this runs
// again.
void ModelGpuData::CopyWorldMatricesToPalette() {
    for (size_t i = 0; i < nodes.size() && i < palette.size(); ++i) palette[i] = nodes[i].world;
}

void ModelGpuData::UploadBoneMatrices(xgl::gs::Context& context, std::span<const tpk::mt::Matrix> matrices) {
    const size_t count = std::min({nodes.size(), matrices.size(), static_cast<size_t>(kMaxModelNodes)});
    if (count < 1) return;
    for (size_t i = 0; i < count; ++i) {
        tpk::mt::Matrix bone;
        // The inverse bind matrix takes a vertex from model space into the node's space, and the
        // given matrix carries it on to the node's current place.
        tpk::mt::Matrix::Multiply(bone, nodes[i].inverseBind, matrices[i]);
        // Stored transposed, without the fourth column, which is 0, 0, 0, 1 in an affine matrix. A
        // translation of (5, 6, 7) ends up as the last element of the three rows.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) g_boneStaging[i][r][c] = bone.m[c][r];
    }
    xgl::gs::BufferResource* record = bones.Current();
    if (record && record->buffer && context.Immediate())
        context.Immediate()->UpdateSubresource(record->buffer.Get(), 0, nullptr, g_boneStaging, 0, 0);
}

// Compares text, not pointers, and returns the first match; unnamed nodes are skipped. The pointer
// is good until InitializeNodes replaces the nodes.
InstanceNode* ModelGpuData::FindNode(const char16_t* name) {
    if (!name) return nullptr;
    for (InstanceNode& n : nodes)
        if (n.name && std::u16string_view(n.name) == name) return &n;
    return nullptr;
}

int32_t ModelGpuData::FindNodeIndex(const char16_t* name) const { return model ? model->FindNodeIndex(name) : -1; }

namespace {

// A model's bounds from its nodes' boxes (`node(i)`: the box flag, half
// extents and centre, which an instance copies from its model) placed by
// their world matrices (`world(i)`). Writes the rows a bounds box is made
// of; the rest of `box` is kept.
template <typename NodeAt, typename WorldAt>
void ComputeBounds(const res::ModelResource& model, size_t count, NodeAt node, WorldAt world, tpk::mt::Matrix& box) {
    // In this mode one node's box stands for the whole model, and it keeps that node's orientation
    // instead of following the world axes.
    if (model.boundNodeMode && model.boundNode >= 0 && static_cast<size_t>(model.boundNode) < count) {
        const auto& n = node(static_cast<size_t>(model.boundNode));
        const tpk::mt::Matrix& w = world(static_cast<size_t>(model.boundNode));
        box = w;
        // Each axis row is stretched by its half extent: row 0 of (0, 1, 0) with a half extent of
        // 2 becomes (0, 2, 0). The centre then replaces the translation row.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) box.m[r][c] = w.m[r][c] * n.halfExtents[r];
        float c[3];
        TransformPoint(w, n.centre, c);
        box.m[3][0] = c[0];
        box.m[3][1] = c[1];
        box.m[3][2] = c[2];
        box.m[3][3] = 1.0f;
        return;
    }
    const bool meshes = !model.meshes.empty();
    // Four lanes, the last unused: the compiler keeps each array in one
    // register instead of storing three lanes apart and reading them back
    // together, which waits for every store before it to reach the cache.
    float lo[4], hi[4];
    // With meshes the range starts inside out, so the first box sets both ends. Without meshes it
    // starts as a tiny range at the origin, which keeps the size above zero.
    for (int k = 0; k < 4; ++k) {
        lo[k] = meshes ? kFloatMax : 0.0f;
        hi[k] = meshes ? -kFloatMax : 0.0001f;
    }
    for (size_t i = 0; i < count; ++i) {
        const auto& n = node(i);
        if (!n.boxFlag) continue;
        const tpk::mt::Matrix& w = world(i);
        for (int k = 0; k < 4; ++k) {
            const float c = n.centre[0] * w.m[0][k] + n.centre[1] * w.m[1][k] + n.centre[2] * w.m[2][k] + w.m[3][k];
            // The reach of a rotated box along world axis k is the sum of its absolute axis parts,
            // which saves transforming eight corners. Half extents 2 and 1 turned by 45 degrees in
            // their plane reach 2 * 0.707 + 1 * 0.707, about 2.12.
            const float e = std::fabs(w.m[0][k] * n.halfExtents[0]) + std::fabs(w.m[1][k] * n.halfExtents[1]) +
                            std::fabs(w.m[2][k] * n.halfExtents[2]);
            lo[k] = std::min(lo[k], c - e);
            hi[k] = std::max(hi[k], c + e);
        }
    }
    for (int k = 0; k < 3; ++k) {
        // The diagonal takes half the size and row 3 the middle: a range from 1 to 5 gives 2 and
        // 3.
        box.m[k][k] = (hi[k] - lo[k]) / 2;
        box.m[3][k] = (hi[k] + lo[k]) / 2;
    }
    box.m[3][3] = 1.0f;
}

}  // namespace

// The work is put off until someone asks, so several matrix updates in a row cost one pass over
// the nodes. Code that reads box has to call this first.
void ModelGpuData::UpdateBounds() {
    if (!boundsDirty) return;
    boundsDirty = false;
    if (!model) return;
    ComputeBounds(
        *model, nodes.size(), [this](size_t i) -> const InstanceNode& { return nodes[i]; },
        [this](size_t i) -> const tpk::mt::Matrix& { return nodes[i].world; }, box);
}

// Gives the bounds a one-node instance would have at this world matrix without building an
// instance. For other node counts it returns false and leaves out untouched.
bool ModelGpuData::BoundsOfOneNode(const res::ModelResource* model, const tpk::mt::Matrix& world,
                                   tpk::mt::Matrix& out) {
    if (!model || model->nodes.size() != 1) return false;
    // The box data an instance copies from its model, read from the model;
    // the box starts as an instance's does, from the identity.
    out = tpk::mt::kIdentityMatrix;
    ComputeBounds(
        *model, 1, [model](size_t) -> const res::ResourceNode& { return model->nodes[0]; },
        [&world](size_t) -> const tpk::mt::Matrix& { return world; }, out);
    return true;
}

// Returns a slot in the technique table, which can still hold -1, so the caller must test it. For
// variant 2 of a named, non-translucent material in phase 1 without instancing, the choice is slot
// 9 if filled and 2 otherwise; preferForward tries 2 first and falls back to 9.
uint32_t SelectTechnique(const SubMesh& s, const res::ModelMaterial& material, uint32_t n, int32_t phase,
                         int64_t variant, bool preferForward) {
    const int64_t* t = s.buffers->techniques;
    // The clamp keeps the variant within its group of five slots, so an odd value cannot run into
    // the next group.
    const uint32_t v = static_cast<uint32_t>(std::clamp<int64_t>(variant, 0, 4));
    // Instanced draws do not look at the variant. Slot 12 is used when it is filled and the blend
    // mode allows it, with slot 5 as the fallback.
    if (n > 0) {
        if (phase == 0 || phase == 3) return 19;
        return material.blendMode == 2 || t[12] < 0 ? 5 : 12;
    }
    if (phase == 0 || phase == 3) return 14 + v;
    if (material.blendMode == 2 || !material.name) return v;
    if (preferForward) return t[v] >= 0 ? v : v + 7;
    return t[v + 7] >= 0 ? v + 7 : v;
}

void BeginModelDraw(xgl::gs::Context& context) {
    // The tag says that this setup was the last one made on the context, so a run of model draws
    // pays for it once. Code that changes these states for itself must also change the tag, or the
    // next model draw will skip the setup.
    if (context.ownerTag == 1) return;
    context.ownerTag = 1;
    xgl::gs::RenderState& state = context.State();
    if (state.rasterizer.CullMode != static_cast<gpu::CullMode>(2)) {
        state.rasterizer.CullMode = static_cast<gpu::CullMode>(2);
        state.dirty |= xgl::gs::kDirtyRasterizer;
    }
    if (state.blend.RenderTarget[0].BlendEnable != 1) {
        state.blend.RenderTarget[0].BlendEnable = 1;
        state.dirty |= xgl::gs::kDirtyBlend;
    }
    // Colour is blended by source alpha: 0.8 over 0.4 at alpha 0.5 gives 0.6. The alpha channel
    // takes the source's value unchanged.
    context.SetBlend(0, gpu::Blend::SrcAlpha, gpu::Blend::InvSrcAlpha, gpu::BlendOp::Add, gpu::Blend::One,
                     gpu::Blend::Zero, gpu::BlendOp::Add);
    // With the keep-depth flag set, the caller's depth test is left alone; Render treats the depth
    // writes the same way.
    if (!(GetModelRenderFlags() & kModelRenderKeepDepth) && state.depthStencil.DepthEnable != 1) {
        state.depthStencil.DepthEnable = 1;
        state.dirty |= xgl::gs::kDirtyDepthStencil;
    }
}

void DrawItem::Draw(xgl::gs::Context& context, int32_t phase, uint32_t n, bool preferForward) const {
    if (!subMesh || !subMesh->buffers || !modelMaterial || !material) return;
    // In phase 3 a material takes part only if bit 0 of its flags is set.
    if (phase == 3 && !(modelMaterial->flags & 0x1)) return;
    const SubMeshBuffers& b = *subMesh->buffers;
    context.SetVertexBuffer(0, &b.vertices);
    context.SetIndexBuffer(&b.indices);
    xgl::gs::RenderState& state = context.State();
    if (state.topology != subMesh->topology) {
        state.topology = subMesh->topology;
        state.dirty |= xgl::gs::kDirtyTopology;
    }
    const uint32_t slot = SelectTechnique(*subMesh, *modelMaterial, n, phase, variant, preferForward);
    const int64_t technique = b.techniques[slot];
    if (technique < 0) return;
    gpu::InputLayout* layout = b.layouts[slot].Native();
    // The context remembers the bound layout, so that items sharing one do not set it again. The
    // record must be updated together with the call or later comparisons go wrong.
    if (!context.inputLayout.Holds(layout)) {
        if (context.Immediate()) context.Immediate()->IASetInputLayout(layout);
        context.inputLayout.Set(layout);
    }
    const xgl::ren::MaterialProgram* program = material->Program();
    // The index comes from the submesh's buffers and the program from the material, so it is
    // checked against the program in use.
    if (!program || static_cast<uint64_t>(technique) >= program->techniques.Count()) return;
    const uint64_t passes = program->techniques[static_cast<size_t>(technique)].Count();
    for (uint64_t p = 0; p < passes; ++p) {
        context.SetShaders(material->GetResource(), static_cast<int32_t>(technique), static_cast<int32_t>(p));
        // State changes made up to here are merely marked as dirty; they must be applied before
        // the draw call below.
        context.ApplyRenderState();
        const uint32_t indexCount = static_cast<uint32_t>(subMesh->indexCount);
        // n = 0 means one ordinary draw; a larger n draws that many copies in a single call, once
        // per pass.
        if (n > 0) {
            if (context.Immediate()) context.Immediate()->DrawIndexedInstanced(indexCount, n, 0, 0, 0);
        } else {
            context.DrawIndexed(indexCount, 0, 0);
        }
    }
}

namespace {

// Stable by draw order; the instance's lists are first ordered by material.
template <typename T, typename Get>
void SortByDrawOrder(std::vector<T>& list, Get item) {
    // Items with equal draw order keep the order they came in, which Setup relies on for its
    // grouping by material. Items without a model material must be left out beforehand, as the
    // comparison reads through that pointer.
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
        return item(a)->modelMaterial->drawOrder < item(b)->modelMaterial->drawOrder;
    });
}

}  // namespace

void MeshGroup::Build(const Mesh& source, const std::vector<InstanceMaterial>& materials,
                      const res::ModelResource& model) {
    hidden = false;
    mesh = &source;
    items.clear();
    opaque.clear();
    translucent.clear();
    for (const SubMesh& s : source.subMeshes) {
        DrawItem item;
        item.subMesh = &s;
        item.variant = s.variant;
        item.mesh = &source;
        item.modelMaterial = s.material >= 0 ? &model.materials.materials[static_cast<size_t>(s.material)] : nullptr;
        const InstanceMaterial* chosen = nullptr;
        // A match by name goes first, so the instance's materials need not be in the model's
        // order. The index is the fallback for unnamed or unmatched materials.
        if (item.modelMaterial && item.modelMaterial->name) {
            for (const InstanceMaterial& m : materials)
                if (m.model->name && std::u16string_view(m.model->name) == item.modelMaterial->name) {
                    chosen = &m;
                    break;
                }
        }
        if (!chosen && s.material >= 0 && static_cast<size_t>(s.material) < materials.size())
            chosen = &materials[static_cast<size_t>(s.material)];
        item.material = chosen ? chosen->material.Get() : nullptr;
        items.push_back(item);
    }
    // This needs a loop of its own: the lists store addresses of items, and another push_back into
    // items could move them.
    for (const DrawItem& item : items) {
        if (!item.modelMaterial) continue;
        (item.modelMaterial->blendMode == 2 ? translucent : opaque).push_back(&item);
    }
    auto self = [](const DrawItem* d) { return d; };
    SortByDrawOrder(opaque, self);
    SortByDrawOrder(translucent, self);
}

// Sets neither a node transform nor bone matrices; the caller has to bind them. Phase 2 draws the
// translucent items, other phases the opaque ones. The hidden flag is not consulted here.
void MeshGroup::Draw(xgl::gs::Context& context, int32_t phase, uint32_t instances) const {
    BeginModelDraw(context);
    for (const DrawItem* item : phase == 2 ? translucent : opaque) item->Draw(context, phase, instances, false);
}

ModelInstance::~ModelInstance() {
    // Users go before what they use: the draw lists point into the groups, and the groups into the
    // model's meshes. The archive is let go last.
    opaque.clear();
    translucent.clear();
    drawItems.clear();
    if (render) xgl::gs::Device::Get().DestroyResource(render);
    meshGroups.clear();
    materials.clear();
    archive.Release();
}

bool ModelInstance::Setup(const res::ResourceArchive& source, const res::ModelResource* resource,
                          ModelGpuData* gpuData, const ModelInstance* share) {
    // Setup may be called again on a live instance, so the resource of the earlier call is given
    // back before a new one is fetched.
    if (render) xgl::gs::Device::Get().DestroyResource(render);
    render = GetRenderSystemResource();
    archive = source;
    model = resource;
    data = gpuData;
    opaque.clear();
    translucent.clear();
    drawItems.clear();
    meshGroups.clear();
    materials.clear();
    if (!resource) return true;
    if (share) {
        // The copied records hold handles to the same materials, so a parameter set through one
        // instance shows in the other as well.
        materials = share->materials;
    } else {
        for (const res::ModelMaterial& m : resource->materials.materials) {
            InstanceMaterial im;
            im.model = &m;
            im.material = tpk::ut::MakeShared<xgl::ren::Material>();
            // The instance works on its own copy, which keeps later parameter changes away from
            // the model's material. The values stored in the model are then written over that
            // copy.
            if (m.material && m.material->IsCreated()) im.material->CopyFrom(*m.material);
            for (const res::MaterialParam& p : m.params) {
                const int64_t variable = im.material->FindParameter(p.name);
                if (variable < 0) continue;
                // Values are 32-bit each, so three components make 12 bytes. A type without values
                // gives 0 and is skipped.
                const uint32_t bytes = res::ParameterValueCount(p.Type()) * 4;
                if (bytes) im.material->SetParameter(variable, p.value, bytes);
            }
            materials.push_back(im);
        }
    }
    // Sized once before building, because the groups and their items are referred to by address
    // from here on.
    meshGroups.resize(resource->meshes.size());
    for (size_t i = 0; i < resource->meshes.size(); ++i) meshGroups[i].Build(resource->meshes[i], materials, *resource);
    for (const MeshGroup& g : meshGroups) {
        // Meshes tied to no node stay out of the instance's lists, although their groups are still
        // built.
        if (g.mesh->node == -1) continue;
        for (const DrawItem& item : g.items) drawItems.push_back({&g, &item});
    }
    // Runs after drawItems is complete, since growing it would move the entries these pointers
    // refer to.
    for (const Item& item : drawItems) {
        if (!item.item->modelMaterial) continue;
        (item.item->modelMaterial->blendMode == 2 ? translucent : opaque).push_back(&item);
    }
    for (auto* list : {&opaque, &translucent}) {
        // Material is the second key, so it is sorted first. Entries with (draw order, material)
        // of (1, 0), (0, 2), (0, 1) end up as (0, 1), (0, 2), (1, 0), which puts equal materials
        // side by side within one draw order.
        std::sort(list->begin(), list->end(), [](const Item* a, const Item* b) {
            return a->item->subMesh->materialIndex < b->item->subMesh->materialIndex;
        });
        SortByDrawOrder(*list, [](const Item* i) { return i->item; });
    }
    return true;
}

// The pointer leads into the materials vector and is good until the next Setup.
InstanceMaterial* ModelInstance::FindMaterial(const char16_t* name) {
    if (!name) return nullptr;
    for (InstanceMaterial& m : materials)
        if (m.model && m.model->name && std::u16string_view(m.model->name) == name) return &m;
    return nullptr;
}

void ModelInstance::Render(xgl::gs::Context& context, int32_t phase, ModelGpuData& gpuData,
                           std::span<const tpk::mt::Matrix> matrices, bool preferForward) {
    if (phase == 3 && !shadow) return;
    xgl::gs::RenderState& state = context.State();
    const bool keepDepth = GetModelRenderFlags() & kModelRenderKeepDepth;
    // Translucent surfaces are tested against depth but do not write it, so they cannot hide
    // others drawn after them.
    const uint32_t writes = phase == 2 ? 0u : 1u;
    if (!keepDepth && state.depthStencil.DepthWriteMask != writes) {
        state.depthStencil.DepthWriteMask = writes;
        state.dirty |= xgl::gs::kDirtyDepthStencil;
    }
    BeginModelDraw(context);
    for (const Item* entry : phase == 2 ? translucent : opaque) {
        // Checked at draw time, so a group can be hidden or shown without rebuilding the lists.
        if (entry->group->hidden) continue;
        const DrawItem& item = *entry->item;
        // Variants up to 0 are rigid and follow the matrix of their mesh's node; higher ones are
        // skinned and read the bone buffer. That buffer must already hold these matrices, which
        // Draw sees to and Render does not.
        if (item.variant <= 0) {
            const int32_t node = item.mesh->node;
            if (render && node >= 0 && static_cast<size_t>(node) < matrices.size())
                render->transform.Set(context, matrices[static_cast<size_t>(node)]);
        } else {
            xgl::gs::BufferResource* record = gpuData.bones.Current();
            gpu::Buffer* native = record ? record->buffer.Get() : nullptr;
            context.SetConstantBuffers(static_cast<uint32_t>(gpu::ShaderStage::Vertex), 1, 1, &native);
        }
        item.Draw(context, phase, 0, preferForward);
    }
}

// Draws with the palette as last copied, not with the nodes' present world matrices.
void ModelInstance::Draw(xgl::gs::Context& context, int32_t phase, ModelGpuData& gpuData, bool preferForward) {
    Draw(context, phase, gpuData, gpuData.palette, preferForward);
}

void ModelInstance::Draw(xgl::gs::Context& context, int32_t phase, ModelGpuData& gpuData,
                         std::span<const tpk::mt::Matrix> palette, bool preferForward) {
    // The upload must come first, because Render binds the bone buffer without filling it. Both
    // get the same matrices, so rigid and skinned parts agree.
    gpuData.UploadBoneMatrices(context, palette);
    Render(context, phase, gpuData, palette, preferForward);
}

}  // namespace tpm
