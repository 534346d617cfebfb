#pragma once
// The terrain renderer: draws the ground of a map from its height-field
// file. Setup checks and converts the file, creates the GPU data every block
// shares (grid vertices, the level-of-detail index sets, the sample and pair
// buffers, the texture arrays and their sampler, the built-in terrain
// material) and one Block per block record. Each block is an occlusion
// object: when the library reports it visible it picks its level of detail
// and stitching mask from the camera distance and draws one indexed call
// with its own 2128-byte constant block.
//
// Made and set up by the terrain preload on the loading thread (its blocks
// reach the occlusion world through the map manager's command queue, which
// the main thread runs); Unregister runs on the main thread at unload,
// before the renderer goes with its preload. Blocks draw on the render
// thread. Positions and sizes in world units.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/render/Material.h"
#include "map/rendering/ShfbFile.h"
#include "map/resource/MapResources.h"

namespace map {

class MapMgr;

// One level of detail on the GPU: the strip and the lists for masks 1-15
// (an empty list has no buffer).
struct ShfLodIndexSet {
    xgl::gs::IndexBuffer strip;
    uint32_t stripCount = 0;
    xgl::gs::IndexBuffer lists[16];
    uint32_t listCounts[16] = {};
};

// What every block of one terrain shares. Written by Setup, read by the
// blocks on the render thread.
class ShfGpuData {
public:
    xgl::gs::VertexBuffer vertices;
    // One per name of the file: the separately loaded texture's holder,
    // empty where the name is served by a texture array.
    std::vector<MapResourceStore::HolderHandle> textures;
    std::vector<std::unique_ptr<ShfLodIndexSet>> lodSets;
    tpk::TpoDocument colorIndex;
    tpk::TpoDocument normalIndex;
    xgl::gs::StructuredBuffer samples;
    xgl::gs::StructuredBuffer pairs;
    // Stands for a block's words while the block has none.
    xgl::gs::StructuredBuffer noWords;
    MapResourceStore::HolderHandle colorArray;
    MapResourceStore::HolderHandle normalArray;
    pal::gpu::ShaderResourceView* colorView = nullptr;
    pal::gpu::ShaderResourceView* normalView = nullptr;
    xgl::gs::SamplerState sampler;
};

class ShfRender {
public:
    static constexpr uint32_t kConstantBytes = 2128;
    static constexpr uint32_t kLayerSlots = 16;
    static constexpr uint32_t kLayerSlotFloats = 32;  // 128 bytes
    static constexpr uint32_t kMaxLayerTextures = 2;
    static constexpr uint8_t kNoSlice = 0xFF;
    static constexpr float kDistanceStep = 128.0f;
    static constexpr float kFirstBand = 200.0f;
    static constexpr float kCullFar = 1200.0f;
    static constexpr uint32_t kMaxAnisotropy = 8;
    static constexpr uint32_t kMaxVertices = 65535;

    class Block final : public xgs::umbra::Object {
    public:
        Block(ShfRender& owner, uint32_t recordIndex, const tpk::mt::Vector& position, const tpk::mt::Matrix& world);
        ~Block() override;

        void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                    const xgs::umbra::RenderSetting& setting) override;
        // The level the pass would pick (see LodCamera), without drawing.
        void Account(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                     const xgs::umbra::RenderSetting& setting) override;
        // Level and stitching mask from the camera's horizontal distance.
        void SelectLod(const tpk::mt::Vector& camera);
        // The camera whose position a phase picks the level by: the view's
        // own camera in the occluder and shadow phases (the shadow view's
        // camera stands far out along the sun, and a block casting a coarser
        // level than it shows shades itself), the shadow camera only when
        // the view names none; null for the phases that draw the level picked.
        static const xgs::game::OcclusionCameraRecord* LodCamera(xgs::umbra::RenderPhase phase,
                                                                 const xgs::umbra::RenderSetting& setting);
        // The constant block as uploaded: extent, corner, step fraction,
        // sample counts, the 16 layer slots and the layer count.
        void FillConstants(uint8_t (&out)[kConstantBytes]) const;

        const tpk::mt::Vector& Centre() const { return m_centre; }
        const tpk::mt::Matrix& Box() const { return m_box; }
        uint32_t Mask() const { return m_mask; }
        int32_t Level() const { return m_level; }
        int32_t Cells() const { return m_cells; }
        const float* LayerSlot(uint32_t j) const { return m_layers + j * kLayerSlotFloats; }
        uint32_t RecordIndex() const { return m_record; }

    private:
        // SelectLod by the phase's camera, where the phase picks a level.
        void PickLod(xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting& setting);
        // The ground's GPU copy is there: only then does a block pick or draw.
        bool Ready() const;
        void DrawLod(xgl::gs::Context& context);

        uint32_t m_record;
        tpk::mt::Vector m_centre{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_extent{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Matrix m_box = tpk::mt::kIdentityMatrix;
        uint32_t m_mask = 0;
        int32_t m_level = 0;
        int32_t m_cells = 0;
        uint32_t m_layerCount = 0;
        xgl::gs::StructuredBuffer m_words;
        ShfRender* m_owner;
        alignas(16) float m_layers[kLayerSlots * kLayerSlotFloats] = {};
    };

    // `manager` receives the blocks' occlusion requests (none without one).
    ShfRender(MapResources* resources, MapMgr* manager);
    ~ShfRender();
    ShfRender(const ShfRender&) = delete;
    ShfRender& operator=(const ShfRender&) = delete;

    // Checks and converts the file in place (it must outlive the renderer),
    // binds the two index documents (either may be absent), creates the GPU
    // data when a device exists and the blocks. A file that breaks a rule
    // is refused with one trace line: no block, false.
    bool Setup(const char16_t* path, uint8_t* file, size_t size, uint8_t* colorIndex, size_t colorIndexSize,
               uint8_t* normalIndex, size_t normalIndexSize, const tpk::mt::Matrix& world);
    // Queues the shadow-caster bit of every block.
    void SetShadowCaster(bool on);
    // Takes every block out of the occlusion world (main thread).
    void Unregister();

    // Null when a converted file can be drawn, else the broken rule: N a
    // power of two, M a multiple of N, (N + 1)(M + 1) vertices within 16-bit
    // indices, the first block record agreeing with the header, layer
    // indices inside the layer table, the data 4-byte aligned.
    static const char16_t* CheckShape(const ShfbView& file);
    // A layer texture's matrix: rotations about X, Z, Y by its angles, then
    // about X by -90 degrees, then its scale; translation row last.
    static tpk::mt::Matrix MakeLayerTransform(const ShfbLayerTexture& texture);
    // The float at byte 4 of the first colour entry of the first layer, else -0.0.
    static float MipBias(const ShfbView& file);

    const std::vector<tpk::ut::SmartPtr<Block>>& Blocks() const { return m_blocks; }
    const ShfGpuData* GpuData() const { return m_gpu.Get(); }
    const ShfbView& File() const { return m_file; }
    const tpk::mt::Matrix& World() const { return m_world; }
    const tpk::mt::Vector& HalfBlock() const { return m_halfBlock; }
    const xgl::ren::Material& GetMaterial() const { return m_material; }

private:
    void CreateMaterial();
    void CreateGpuData(const char16_t* path, uint8_t* colorIndex, size_t colorIndexSize, uint8_t* normalIndex,
                       size_t normalIndexSize);
    static void BuildLodIndexSets(ShfGpuData& gpu, const ShfbView& file);
    void LoadTextures(const char16_t* path);
    void CreateBlocks();
    // The slice of a name in an index document; kNoSlice when absent.
    uint8_t Slice(const tpk::TpoDocument& index, uint32_t nameIndex) const;

    xgl::ren::Material m_material;
    xgl::gs::VertexDecl m_layout;
    xgl::gs::ConstantBuffer m_constants;
    int64_t m_colorSlot = -1;
    int64_t m_normalSlot = -1;
    int64_t m_samplerSlot = -1;
    int64_t m_zPass = -1;
    ShfbView m_file{nullptr, 0};
    tpk::mt::Matrix m_world = tpk::mt::kIdentityMatrix;
    float m_distanceStep = kDistanceStep;
    tpk::mt::Vector m_halfBlock{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<tpk::ut::SmartPtr<Block>> m_blocks;
    tpk::ut::SmartPtr<ShfGpuData> m_gpu;
    MapResources* m_resources;
    MapMgr* m_manager;
    bool m_gpuReady = false;
};

}  // namespace map
