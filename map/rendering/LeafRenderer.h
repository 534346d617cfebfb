#pragma once
// Tree foliage and far trees as quads made on the GPU. Every visible tree
// appends one compact instance per frame to the record of its leaf texture
// (the Leave engine: many leaves per tree) or of its billboard texture (the
// Billboard engine: one quad per far tree). At the depth-only passes a
// compute shader turns each record's instances into 80-byte vertices, four
// per quad, in the record's output buffer; at the colour and depth-view
// passes the map draw utility draws those vertices. The holder keeps the
// map's leaf tables on the GPU: leaf shapes, leaf records, the 96-byte leaf
// parameter blocks of the tree kinds and the leaf colours.
//
// One per loaded map, shared by the map renderer. Textures, parameters and
// colours are registered on the loading path while trees are set up, and
// uploaded once at the end of the load (Upload). Appending, Draw and
// EndFrame run on the thread of the visibility query; the map renderer
// holds its lock around the EndFrame of a depth view. World units; colours
// linear 0..1.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "animation_physics/visibility/VisibilityRequest.h"
#include "base/handles/SmartPtr.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Shader.h"

namespace xgl::gs {
class Context;
class Device;
}  // namespace xgl::gs

namespace map {

class DrawUtility;
class MapMgr;
class MapVariationTables;
namespace res {
class Holder;
}

// One generated vertex: the contract between the expansion shaders and the
// draw utility's leaf and billboard effects. A vertex with `facing` 1 is a
// billboard corner: `position` is the tree's foot and the vertex effect
// turns `offset.x` about the vertical axis towards the camera.
struct LeafVertex {
    float position[3];
    float color[4];
    float normal[3];
    float uv[2];  // in atlas cells; the effect scales them by one over the atlas side
    float size;
    float leaf;
    float offset[3];
    float facing;
    float pad[2];
};
static_assert(sizeof(LeafVertex) == 80);

// Per tree and frame, the leaves of one tree.
struct LeafInstance {
    uint32_t paramIndex;
    uint32_t leafCount;
    uint32_t colorIndex;
    uint32_t firstLeaf;
    float position[3];
    float sizeBoost;
    float rotation[4];  // x, y, z, w
};
static_assert(sizeof(LeafInstance) == 48);

// Per far tree and frame.
struct BillboardInstance {
    uint32_t paramIndex;
    uint32_t colorIndex;
    uint32_t values[2];
    float position[3];
    uint32_t reserved;
};
static_assert(sizeof(BillboardInstance) == 32);

// The per-record block the expansion shaders read.
struct LeafConstants {
    int32_t cells;
    int32_t reserved0[3];
    float mapTime;
    float windPower;
    int32_t reserved1[2];
};
static_assert(sizeof(LeafConstants) == 32);

// The leaf parameter block of a tree kind, as the tree models and the leaf
// shader read it.
struct LeafParams {
    uint8_t bytes[96];
};

class LeafRenderer {
public:
    static constexpr int32_t kNoRecord = -1;
    static constexpr uint32_t kGroupSize = 32;
    // Bounds of what one tree and one record generate per frame (the
    // expansion shader clamps to the same per-tree count).
    static constexpr uint32_t kMaxLeavesPerTree = 4096;
    static constexpr uint32_t kMaxLeavesPerRecord = 262144;
    static constexpr uint32_t kShapeStride = 208;
    static constexpr uint32_t kLeafStride = 68;
    static constexpr uint32_t kParamStride = 96;
    static constexpr uint32_t kColorStride = 16;
    static constexpr float kDrawParams[3] = {1.0f, 0.8f, 0.8f};

    class EngineBase {
    public:
        explicit EngineBase(LeafRenderer& holder) : m_holder(holder) {}
        virtual ~EngineBase() = default;
        EngineBase(const EngineBase&) = delete;
        EngineBase& operator=(const EngineBase&) = delete;
        // The compute shader; false with a trace line when the device refuses it.
        virtual bool CreateShader(xgl::gs::Device& device) = 0;
        // Phase 0: generate; 3: generate then draw; 1 and 2: draw.
        virtual void Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting) = 0;
        virtual void EndFrame() = 0;
        bool HasShader() const { return m_shader.Native() != nullptr; }

    protected:
        // The draw utility's state for the engine's quads, once per Draw.
        bool PrepareUtility(xgl::gs::Context& context);

        LeafRenderer& m_holder;
        xgl::gs::ComputeShader m_shader;
    };

    // One leaf texture's leaves of this frame.
    struct LeaveRecord {
        tpk::ut::SmartPtr<res::Holder> texture;
        uint32_t cells = 1;
        std::vector<LeafInstance> instances;
        uint32_t leafTotal = 0;
        LeafConstants constants{};
        xgl::gs::ConstantBuffer constantBuffer;
        uint32_t capacity = 0;  // in leaves
        xgl::gs::StructuredBuffer output;
        uint32_t quads = 0;
        bool full = false;  // the frame's bound was reached (traced once)
    };
    // One billboard texture's far trees of this frame.
    struct BillboardRecord {
        tpk::ut::SmartPtr<res::Holder> texture;
        uint32_t cells = 1;
        std::vector<BillboardInstance> instances;
        LeafConstants constants{};
        xgl::gs::ConstantBuffer constantBuffer;
        uint32_t capacity = 0;  // in quads
        xgl::gs::StructuredBuffer output;
        uint32_t quads = 0;
    };

    class Leave final : public EngineBase {
    public:
        using EngineBase::EngineBase;
        bool CreateShader(xgl::gs::Device& device) override;
        void Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting) override;
        void EndFrame() override;
        void Dispatch(xgl::gs::Context& context, LeaveRecord& record);
        void DrawRecord(xgl::gs::Context& context, LeaveRecord& record);
        std::vector<std::unique_ptr<LeaveRecord>>& Records() { return m_records; }

    private:
        std::vector<std::unique_ptr<LeaveRecord>> m_records;
    };

    class Billboard final : public EngineBase {
    public:
        using EngineBase::EngineBase;
        bool CreateShader(xgl::gs::Device& device) override;
        void Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting) override;
        void EndFrame() override;
        void Dispatch(xgl::gs::Context& context, BillboardRecord& record);
        void DrawRecord(xgl::gs::Context& context, BillboardRecord& record);
        std::vector<std::unique_ptr<BillboardRecord>>& Records() { return m_records; }

    private:
        std::vector<std::unique_ptr<BillboardRecord>> m_records;
    };

    // `manager` supplies the map time and wind power (null: both 0); `utility`
    // draws the quads (null: nothing is drawn). The GPU set is made when a
    // device exists.
    LeafRenderer(MapMgr* manager, DrawUtility* utility);
    ~LeafRenderer();
    LeafRenderer(const LeafRenderer&) = delete;
    LeafRenderer& operator=(const LeafRenderer&) = delete;

    // The record of the texture (the first registration's cell count stays);
    // kNoRecord for a null texture.
    int32_t AddLeafTexture(const tpk::ut::SmartPtr<res::Holder>& texture, uint32_t cells);
    int32_t AddBillboardTexture(const tpk::ut::SmartPtr<res::Holder>& texture);
    // The index of the block registered under `id` (the first one stays).
    int32_t AddLeafParams(const LeafParams& block, uint32_t id);
    // The index of the colour with the same r, g and b.
    int32_t AddLeafColour(const float (&colour)[4]);
    // A zeroed instance of `leaves` leaves appended to the record, its first
    // leaf the record's total so far; null for an unknown record.
    LeafInstance* AddLeafInstances(int32_t record, uint32_t leaves);
    // Appends a billboard to the record; false for an unknown record.
    bool AddBillboardInstance(int32_t record, const BillboardInstance& instance);

    // GPU buffers 0-3 from the map's shape and leaf tables, the parameter
    // blocks and the colours (empty tables leave their buffer empty).
    void Upload(const MapVariationTables* tables);
    // Leaves, then billboards, then the context's owner tag is cleared.
    void Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting);
    void EndFrame();

    // The output capacity a record that needs `needed` elements grows to.
    static uint32_t GrownCapacity(uint32_t needed) { return needed + needed / 8 + 1; }
    static uint32_t Groups(uint32_t instances) { return (instances + kGroupSize - 1) / kGroupSize; }
    // The shader texts (the GL tests run them against a reference).
    static const char* LeafShaderText();
    static const char* BillboardShaderText();

    Leave& Leaves() { return m_leave; }
    Billboard& Billboards() { return m_billboard; }
    const std::vector<LeafParams>& Params() const { return m_params; }
    const std::vector<std::array<float, 4>>& Colours() const { return m_colours; }
    size_t ShapeCount() const { return m_shapeCount; }
    size_t LeafRecordCount() const { return m_leafCount; }
    const xgl::gs::StructuredBuffer& Table(uint32_t index) const { return m_tables[index]; }
    const xgl::gs::SamplerState& SamplerA() const { return m_samplerA; }
    const xgl::gs::SamplerState& SamplerB() const { return m_samplerB; }
    DrawUtility* Utility() const { return m_utility; }
    // The constants every record carries this frame.
    void FillConstants(LeafConstants& out, uint32_t cells) const;

private:
    void CreateDeviceParts();

    std::vector<LeafParams> m_params;
    std::vector<std::array<float, 4>> m_colours;
    std::map<uint32_t, int32_t> m_paramIndex;
    xgl::gs::SamplerState m_samplerA;
    xgl::gs::SamplerState m_samplerB;
    xgl::gs::StructuredBuffer m_tables[4];
    size_t m_shapeCount = 0;
    size_t m_leafCount = 0;
    Leave m_leave{*this};
    Billboard m_billboard{*this};
    MapMgr* m_manager;
    DrawUtility* m_utility;
};

}  // namespace map
