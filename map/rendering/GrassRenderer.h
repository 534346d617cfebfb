#pragma once
// The grass of the loaded map: its item table (48-byte records the grass
// blocks fill), the ground-tilt quaternions, the colour palette and the
// kinds (texture id, scale and atlas rectangle), their GPU copies, and the
// engine (map::Grass) that gathers, per frame, the ids of the items near
// visible grass blocks into a far and a near list and draws them through
// the map draw utility's grass technique, eight vertices an item.
//
// One per loaded map, held by the map renderer (shared handle; replaced on
// every load, dropped at unload). The tables fill on the loading path (the
// synchronous phase), Upload runs once at its end; from then on only the
// visible lists change: AddVisible from the grass blocks (the thread of the
// visibility query), Draw and EndFrame on the same thread. Positions and
// distances in world units, angles in radians, colours linear 0..1.
#include <cstddef>
#include <array>
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/SamplerState.h"
#include "map/resource/MapResources.h"

namespace xgl::gs {
class Context;
class TextureBase;
}  // namespace xgl::gs
namespace xgs::umbra {
struct RenderSetting;
}

namespace map {

class DrawUtility;

// One grass item as the grass effect reads it.
struct GrassItem {
    float position[4];  // x, y, z, 0
    float width;        // size B
    float pad;
    float height;       // size A x 0.5
    float angle;
    int32_t orientation;  // into the orientation table; 0 until the block registers
    int32_t colour;       // into the colour table
    int32_t kind;         // a kind index (16 bits)
    float sizeFactor;
};
static_assert(sizeof(GrassItem) == 48);

struct GrassKindRecord {
    uint32_t id;
    float scale;
    float rect[4];  // u0, v0, u1, v1
};

class GrassRenderer;

// The per-frame engine: the two visible lists and their index buffers.
class Grass {
public:
    explicit Grass(GrassRenderer* owner) : m_owner(owner) {}
    virtual ~Grass() = default;
    // Grass needs no compute shader of its own.
    virtual void CreateShader() {}
    // Far list, then near list; nothing without a utility, lists are still
    // rebuilt without a texture.
    virtual void Draw(xgl::gs::Context& context, DrawUtility* utility, float windTime, float windPower);
    // Empties both lists.
    virtual void EndFrame();

    std::vector<uint32_t>& Far() { return m_far; }
    std::vector<uint32_t>& Near() { return m_near; }
    // The near list of the last frame that had one (tests read it when the
    // render thread is idle).
    const std::vector<uint32_t>& LastNear() const { return m_lastNear; }
    // How many lists the last Draw handed to the utility (tests).
    uint32_t LastDrawnLists() const { return m_lastDrawn; }
    // How many lists the last Draw rebuilt (tests).
    uint32_t LastBuiltLists() const { return m_lastBuilt; }

private:
    GrassRenderer* m_owner;
    std::vector<uint32_t> m_far;
    xgl::gs::StructuredBuffer m_farBuffer;
    std::vector<uint32_t> m_near;
    xgl::gs::StructuredBuffer m_nearBuffer;
    std::vector<uint32_t> m_lastNear;
    uint32_t m_lastDrawn = 0;
    uint32_t m_lastBuilt = 0;
};

class GrassRenderer {
public:
    // Squared distance above which a visible item goes to the far list.
    static constexpr float kNearDistanceSq = 64.0f;
    // The tables' buffers: colours, items, orientations, kinds.
    enum Buffer : uint32_t { kColours = 0, kItems = 1, kOrientations = 2, kKinds = 3, kBufferCount = 4 };

    struct GpuSet {
        xgl::gs::StructuredBuffer buffers[kBufferCount];
        xgl::gs::SamplerState sampler;
        MapResourceStore::HolderHandle texture;
    };

    GrassRenderer();
    ~GrassRenderer();
    GrassRenderer(const GrassRenderer&) = delete;
    GrassRenderer& operator=(const GrassRenderer&) = delete;

    // Empty tables, a new GPU set (empty buffers, the linear clamp sampler
    // when the device is there on this thread), no texture.
    void Reset();
    // Appends an item at (x, y, z) with the rest zero; its index.
    uint32_t AddItem(const float (&position)[4]);
    GrassItem& Item(uint32_t index) { return m_items[index]; }
    const std::vector<GrassItem>& Items() const { return m_items; }
    // Finds (exact r, g, b) or appends each colour; its index goes to `out`.
    void AddPoints(const float (*colours)[4], size_t count, std::vector<int32_t>& out);
    // The index of an equal kind, appended when new.
    uint16_t AddKind(uint32_t id, float u0, float v0, float u1, float v1, float scale);
    // A ground tilt; its index.
    int32_t AddOrientation(const float (&q)[4]);
    // A visible item: far list above kNearDistanceSq, else near.
    void AddVisible(float distanceSq, uint32_t itemId);
    // The tables to the GPU (end of the synchronous load); empty tables
    // leave their buffer empty. True when every non-empty one was made.
    bool Upload();

    void SetTexture(const MapResourceStore::HolderHandle& texture) { m_gpu->texture = texture; }
    bool HasTexture() const;
    const xgl::gs::TextureBase& Texture() const;
    const GpuSet& Gpu() const { return *m_gpu; }
    Grass& Engine() { return *m_engine; }

    const std::vector<float>& ColourTable() const { return m_colourTable; }
    size_t ColourCount() const { return m_colourTable.size() / 4; }
    const std::vector<GrassKindRecord>& Kinds() const { return m_kinds; }
    const std::vector<std::array<float, 4>>& Orientations() const { return m_orientations; }

    // Set per frame from the map's environment.
    float cullingDistance = 0.0f;
    float fadeoutDistance = 0.0f;

private:
    std::vector<GrassItem> m_items;
    std::vector<std::array<float, 4>> m_orientations;
    std::vector<float> m_colourTable;
    std::vector<GrassKindRecord> m_kinds;
    tpk::ut::SmartPtr<GpuSet> m_gpu;
    tpk::ut::SmartPtr<Grass> m_engine;
};

}  // namespace map
