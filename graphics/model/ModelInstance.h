#pragma once
// Model instances: one object's pose and draw lists of a shared model.
//
// ModelGpuData holds the instance's nodes with local and world matrices, its
// matrix palette, its bone-matrix constant buffer (three float4 rows per
// node) and its bounding box (rows 0-2 the box axes scaled by the half
// extents, row 3 the centre with w = 1). ModelInstance holds the archive
// handle that keeps the model loaded, the instance's own copies of the
// materials and its draw lists sorted by draw order.
//
// Both are built and written by their owner on the game's update thread and
// drawn in the render-phase callbacks on the render thread. Render phases:
// 0 depth, 1 opaque, 2 translucent, 3 shadow.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/device/Buffer.h"
#include "graphics/model/ModelResource.h"
#include "graphics/model/ResourceArchive.h"

namespace xgl::gs {
class Context;
}

namespace tpm {

class RenderSystemResource;

// Every step reads a node's links, world matrix and box, and an animated
// node's local matrix: they come first, on whole cache lines of their own,
// so that a crowd's models cost as few lines as they can.
struct alignas(64) InstanceNode {
    const char16_t* name = nullptr;
    bool update = true;  // world matrix recomputed from the parent
    bool boxFlag = false;
    int32_t index = 0, parent = -1, child = -1, sibling = -1;
    int32_t value = 0;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    float halfExtents[4] = {};
    float centre[4] = {};
    tpk::mt::Matrix local = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix inverseBind = tpk::mt::kIdentityMatrix;
};
static_assert(offsetof(InstanceNode, centre) + sizeof(InstanceNode::centre) <= 128 &&
                  offsetof(InstanceNode, local) + sizeof(InstanceNode::local) <= 192,
              "a node's links, world matrix and box fill its first two lines, its local matrix the third");

// Storage on whole cache lines. A model's palette is written every step: a
// one-node model's, on a line of its own, is one line to write, not two.
template <typename T>
struct LineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kLine{64};
    LineAllocator() = default;
    template <typename U>
    LineAllocator(const LineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kLine)); }
    void deallocate(T* p, size_t) { ::operator delete(p, kLine); }
    template <typename U>
    bool operator==(const LineAllocator<U>&) const {
        return true;
    }
};
using Palette = std::vector<tpk::mt::Matrix, LineAllocator<tpk::mt::Matrix>>;

class ModelGpuData {
public:
    ModelGpuData() = default;
    ModelGpuData(const ModelGpuData&) = delete;
    ModelGpuData& operator=(const ModelGpuData&) = delete;
    ~ModelGpuData();

    bool InitializeNodes(const res::ModelResource* model);
    void SetWorldMatrix(const tpk::mt::Matrix& world);
    // Recomputes the node's subtree and marks the bounds dirty, whatever the
    // node: an owner that wrote a world matrix calls this and never marks
    // the bounds itself.
    void UpdateWorldMatrices(int32_t node);
    void CopyWorldMatricesToPalette();
    // Render thread: one upload of every node's bone matrix.
    void UploadBoneMatrices(xgl::gs::Context& context, std::span<const tpk::mt::Matrix> palette);
    InstanceNode* FindNode(const char16_t* name);
    int32_t FindNodeIndex(const char16_t* name) const;
    void UpdateBounds();
    // The bounds UpdateBounds makes for an instance of a model of one node
    // placed at `world` (the world matrix alone places that node), without
    // an instance. False, and `out` untouched, for any other model.
    static bool BoundsOfOneNode(const res::ModelResource* model, const tpk::mt::Matrix& world,
                                tpk::mt::Matrix& out);

    const res::ModelResource* model = nullptr;
    std::vector<InstanceNode> nodes;
    Palette palette;
    xgl::gs::ConstantBuffer bones;
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    bool boundsDirty = false;
};

// One sub-mesh of an instance with the native material it draws with.
struct DrawItem {
    const SubMesh* subMesh = nullptr;
    int64_t variant = 0;
    xgl::ren::Material* material = nullptr;
    const res::ModelMaterial* modelMaterial = nullptr;
    const Mesh* mesh = nullptr;

    // n > 0: n instances from the caller's stream at slot 1.
    void Draw(xgl::gs::Context& context, int32_t phase, uint32_t instances, bool preferForward) const;
};

struct InstanceMaterial {
    tpk::ut::SmartPtr<xgl::ren::Material> material;
    const res::ModelMaterial* model = nullptr;
};

class MeshGroup {
public:
    void Build(const Mesh& mesh, const std::vector<InstanceMaterial>& materials,
               const res::ModelResource& model);
    void Draw(xgl::gs::Context& context, int32_t phase, uint32_t instances) const;

    bool hidden = false;
    std::vector<DrawItem> items;
    const Mesh* mesh = nullptr;
    std::vector<const DrawItem*> opaque;
    std::vector<const DrawItem*> translucent;
};

// Slot of the technique a sub-mesh draws with.
uint32_t SelectTechnique(const SubMesh& subMesh, const res::ModelMaterial& material, uint32_t instances,
                         int32_t phase, int64_t variant, bool preferForward);
// Render thread, once per owner: cull mode, alpha blending, depth test.
void BeginModelDraw(xgl::gs::Context& context);

class ModelInstance {
public:
    ModelInstance() = default;
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;
    ~ModelInstance();

    bool Setup(const res::ResourceArchive& archive, const res::ModelResource* model, ModelGpuData* data,
               const ModelInstance* share);
    InstanceMaterial* FindMaterial(const char16_t* name);

    void Render(xgl::gs::Context& context, int32_t phase, ModelGpuData& data,
                std::span<const tpk::mt::Matrix> palette, bool preferForward);
    // Uploads the bone matrices and renders, with the data's palette or one
    // of the caller's.
    void Draw(xgl::gs::Context& context, int32_t phase, ModelGpuData& data, bool preferForward);
    void Draw(xgl::gs::Context& context, int32_t phase, ModelGpuData& data,
              std::span<const tpk::mt::Matrix> palette, bool preferForward);

    res::ResourceArchive archive;
    const res::ModelResource* model = nullptr;
    std::vector<InstanceMaterial> materials;
    std::vector<MeshGroup> meshGroups;
    bool shadow = true;
    ModelGpuData* data = nullptr;
    tpk::ut::SmartPtr<RenderSystemResource> render;
    struct Item {
        const MeshGroup* group;
        const DrawItem* item;
    };
    std::vector<Item> drawItems;
    std::vector<const Item*> opaque;
    std::vector<const Item*> translucent;
};

// Counted handles to the two parts of a drawn object; the last strong
// reference destroys the part.
using ModelInstanceRef = tpk::ut::SmartPtr<ModelInstance>;
using ModelGpuDataRef = tpk::ut::SmartPtr<ModelGpuData>;

}  // namespace tpm
