#pragma once
// The drawn form of a map tree: a trunk model, leaves generated on the GPU
// (LeafRenderer) and, far away, one billboard. Each tree decides per view
// and phase, from its squared distance to the camera, whether it draws in
// full, thinned, as a billboard or not at all. TreeModel is a standing
// tree (its trunk a render object of the model renderer, drawn by the tree
// blocks of MapTreeMgr); TreeBrokenModel a felled tree (its trunk a moving
// debris piece with its own occlusion object), wrapped in a
// TreeRenderer_Umbra so that its leaves follow it; TreeSkinningModel a tree
// whose trunk is a skinned model swaying in the wind.
//
// Made and set up on the loading path (or the main thread for a felled
// tree); Render runs on the thread of the visibility query, UpdateBounds on
// the main thread (the matrix is copied under a lock). The map's model and
// leaf renderers must outlive the trees of their load. World units;
// distances squared where the names say so; angles in radians unless named
// degrees.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "map/loading/MapRenderObject.h"
#include "map/objects/TreeModel.h"
#include "map/rendering/LeafRenderer.h"
#include "map/rendering/RenderDebris.h"
#include "map/rendering/TreeSkinnedInstance.h"

namespace map {

class LeafRenderer;
class MapMgr;
struct TreeParams;

// What a tree renderer is set up from, taken from the tree's parameters:
// the leaf block is the parameters' 96-byte sway block, its id the block's
// checksum; the leaf atlas cell count is leaf value A; the maximum distance
// the stump distance; the billboard values the billboard index and the
// billboard's height (float bits); the angle lists in degrees, the weight
// lists in hundredths, by bone-name prefix.
struct TreeRecord {
    std::u16string model;
    std::u16string leafTexture;
    uint32_t cells = 1;
    float nearDistance = -1.0f;
    float farDistance = -1.0f;
    float maxDistance = -1.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::u16string billboardTexture;
    uint32_t billboardValues[2] = {0, 0};
    uint32_t value = 0;
    LeafParams leafParams{};
    uint32_t paramId = 0;
    std::map<std::u16string, std::vector<float>> angles;
    std::map<std::u16string, std::vector<float>> weights;

    // Offsets of what the tree models read of the leaf block.
    static constexpr size_t kShapeVector = 64;
    static constexpr size_t kLeafCount = 68;
    static constexpr size_t kLeafTable = 72;
    static constexpr size_t kSpreadU = 76;
    static constexpr size_t kSpreadW = 80;
    static constexpr size_t kOffsetA = 84;
    int32_t Int(size_t offset) const;
    float Float(size_t offset) const;
};
TreeRecord MakeTreeRecord(const TreeParams& params);

// An axis-aligned box; empty while min > max.
struct TreeBox {
    tpk::mt::Vector min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    tpk::mt::Vector max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    void Add(const tpk::mt::Vector& lo, const tpk::mt::Vector& hi);
    bool Empty() const { return min.x > max.x; }
};

// The level of detail of a tree at squared distance c.
struct TreeLod {
    enum Level : int32_t { kFull = 0, kThinned = 1, kBillboard = 2, kNothing = 3 };
    int32_t level = kNothing;
    float fade = 1.0f;
    // near, far, maximum squared; c above maximum draws nothing.
    static TreeLod Classify(float c, float nearSq, float farSq, float maxSq, bool billboard);
};

// The leaves a tree of b full leaves draws at a level: false for none
// (b of 0 or less).
bool TreeLeafCount(int32_t b, const TreeLod& lod, uint32_t& count, float& boost);

class TreeRenderer_Base : public TreeRenderModel {
public:
    // The leaf-bounds growth: half of this times the largest leaf size.
    static constexpr float kLeafBoundsScale = 1.42f;
    // The distance of a trunk without a model.
    static constexpr float kNoModelCull = 1000.0f;
    static constexpr float kDefaultMax = 500.0f;

    explicit TreeRenderer_Base(const tpk::mt::Matrix& world) : m_world(world) {}
    ~TreeRenderer_Base() override = default;

    virtual bool Setup(MapMgr* manager, const TreeRecord& record, const char16_t* name, uint32_t seed) = 0;
    virtual void UpdateMatrix() {}
    virtual void GetBounds(TreeBox& out) = 0;
    virtual void Render(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                        float distanceSq) = 0;
    virtual bool WasDrawn() const { return true; }

    // TreeRenderModel: a moved tree takes the matrix and carries its parts.
    void UpdateBounds(const tpk::mt::Matrix& world) override;
    tpk::mt::Matrix World() const;
    void SetWorld(const tpk::mt::Matrix& world);
    // c: the squared distance of the tree's foot from the view's camera,
    // times the view's zoom ratio squared.
    float ViewDistanceSq(const xgs::umbra::RenderSetting& setting) const;

    float NearSq() const { return m_near; }
    float FarSq() const { return m_far; }
    float MaxSq() const { return m_max; }
    int32_t BillboardRecord() const { return m_billboardRecord; }

protected:
    // What every kind sets up last: billboard texture and values, colour,
    // squared distances (near and far times the map's prop scale).
    void SetupBillboard(MapMgr* manager, const TreeRecord& record);
    void AddBillboard();
    LeafRenderer* Leaves() const { return m_leaves; }

    mutable std::mutex m_worldLock;
    tpk::mt::Matrix m_world;
    float m_near = -1.0f;
    float m_far = -1.0f;
    float m_max = kDefaultMax * kDefaultMax;
    uint32_t m_value = 0;
    tpk::ut::SmartPtr<res::Holder> m_billboardTexture;
    uint32_t m_billboardValues[2] = {0, 0};
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_colourIndex = -1;
    int32_t m_paramIndex = -1;
    int32_t m_billboardRecord = -1;
    LeafRenderer* m_leaves = nullptr;
    tpk::ut::SmartPtr<LeafRenderer> m_leavesHold;
};

// TreeModel and TreeBrokenModel: a trunk and GPU leaves.
class TreeModel_Particle : public TreeRenderer_Base {
public:
    using TreeRenderer_Base::TreeRenderer_Base;
    bool Setup(MapMgr* manager, const TreeRecord& record, const char16_t* name, uint32_t seed) override;
    void GetBounds(TreeBox& out) override;
    void Render(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                float distanceSq) override;
    bool HasDrawing() const override { return m_hasTrunk || m_leafRecord >= 0; }

    virtual bool CreateTrunk(MapMgr* manager, tpk::ut::SmartPtr<res::Holder> model, float cullDistance) = 0;
    virtual void DrawTrunk(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                           float distanceSq) = 0;
    virtual void GetTrunkBounds(TreeBox& out) = 0;

    // The leaf box of a tree at the origin (no rotation), from the map's
    // shape and leaf tables; false when the tree has no leaves.
    static bool LeafBounds(const LeafParams& block, const void* shapes, size_t shapeCount, const void* leaves,
                           size_t leafCount, TreeBox& out);
    int32_t LeafRecord() const { return m_leafRecord; }
    uint32_t Cells() const { return m_cells; }
    const LeafParams& Block() const { return m_block; }

protected:
    void AddLeaves(const TreeLod& lod);

    LeafParams m_block{};
    int32_t m_leafRecord = -1;
    uint32_t m_cells = 0;
    bool m_hasTrunk = false;
    MapMgr* m_manager = nullptr;
};

class TreeModel final : public TreeModel_Particle {
public:
    using TreeModel_Particle::TreeModel_Particle;
    ~TreeModel() override { m_trunk.Detach(); }
    bool CreateTrunk(MapMgr* manager, tpk::ut::SmartPtr<res::Holder> model, float cullDistance) override;
    void DrawTrunk(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                   float distanceSq) override;
    void GetTrunkBounds(TreeBox& out) override;

private:
    RenderObject m_trunk;
    tpk::mt::Matrix m_box = tpk::mt::kIdentityMatrix;
};

class TreeBrokenModel final : public TreeModel_Particle {
public:
    using TreeModel_Particle::TreeModel_Particle;
    ~TreeBrokenModel() override { m_debris.Detach(); }
    bool CreateTrunk(MapMgr* manager, tpk::ut::SmartPtr<res::Holder> model, float cullDistance) override;
    void DrawTrunk(xgl::gs::Context&, int32_t, const xgs::umbra::RenderSetting&, float) override {}
    void GetTrunkBounds(TreeBox& out) override;
    void UpdateMatrix() override;
    bool IsVisible() const override { return !m_debris.NotSeenFor(kNotSeenSeconds); }
    const RenderDebris& Debris() const { return m_debris; }

private:
    RenderDebris m_debris;
};

class TreeSkinningModel final : public TreeRenderer_Base {
public:
    static constexpr uint64_t kMultiplier = 0x5D588B656C078965ull;
    static constexpr uint64_t kIncrement = 2531011;
    static constexpr float kWeightThreshold = 0.01f;

    struct Bone {
        tpk::mt::Quaternion rest;
        float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float weight = 0.0f;
    };

    using TreeRenderer_Base::TreeRenderer_Base;
    bool Setup(MapMgr* manager, const TreeRecord& record, const char16_t* name, uint32_t seed) override;
    void UpdateMatrix() override;
    void GetBounds(TreeBox& out) override;
    void Render(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting,
                float distanceSq) override;
    bool HasDrawing() const override { return m_instance.HasModel(); }

    // The bone table's random state of a seed: sign-extended to 64 bits.
    static uint64_t SeedState(uint32_t seed) {
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seed)));
    }
    // One draw of the bone table's random rule (state stepped first).
    static float Draw(uint64_t& state);
    // The sway amplitude A of a tree whose foot lies `length` from the
    // origin at map time t.
    static float SwayAmplitude(float length, float time);
    // The bone poses of a sway angle base A x s (the weights scale it).
    void SwayPoses(float amplitude, float windPower, std::vector<TreeSkinnedInstance::Pose>& out) const;
    const std::vector<Bone>& Bones() const { return m_bones; }
    TreeSkinnedInstance& Instance() { return m_instance; }
    // Fills the bone table from the angle and weight lists (main part of
    // Setup; tests call it with their own instance).
    void BuildBoneTable(const TreeRecord& record, uint32_t seed);

private:
    tpk::mt::Quaternion m_rotation;
    tpk::mt::Quaternion m_conjugate;
    TreeSkinnedInstance m_instance;
    std::vector<Bone> m_bones;
    MapMgr* m_manager = nullptr;
};

// A tree with an occlusion object of its own (a felled tree): its box
// follows the tree, and a visible box draws the wrapped tree.
class TreeRenderer_Umbra final : public TreeRenderer_Base, public xgs::umbra::Object {
public:
    static constexpr float kCullFar = 1000.0f;

    TreeRenderer_Umbra(const tpk::mt::Matrix& world, tpk::ut::SmartPtr<TreeRenderer_Base> tree);
    ~TreeRenderer_Umbra() override { Detach(); }
    // Makes the occlusion object in the scene's cell; false without a scene.
    bool Place();

    bool Setup(MapMgr*, const TreeRecord&, const char16_t*, uint32_t) override { return true; }
    void UpdateMatrix() override;
    void GetBounds(TreeBox& out) override;
    void Render(xgl::gs::Context&, int32_t, const xgs::umbra::RenderSetting&, float) override {}
    bool WasDrawn() const override { return m_drawn != 0; }
    bool IsVisible() const override { return m_tree && m_tree->IsVisible(); }
    bool HasDrawing() const override { return m_tree && m_tree->HasDrawing(); }
    void UpdateBounds(const tpk::mt::Matrix& world) override;
    // The occlusion object's draw.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    tpk::mt::Matrix BoxMatrix();
    const tpk::ut::SmartPtr<TreeRenderer_Base>& Tree() const { return m_tree; }

private:
    std::atomic<uint8_t> m_drawn{1};
    tpk::ut::SmartPtr<TreeRenderer_Base> m_tree;
};

}  // namespace map
