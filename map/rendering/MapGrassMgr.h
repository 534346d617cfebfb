#pragma once
// Grass placement: regions of the map data (triangle meshes with a grass
// rule set) are scattered into grass items by splitting their triangles
// until each is smaller than half the spacing squared and planting one item
// at the jittered centroid of each leaf; terrain-grown grasses add items one
// by one. Every item goes into the grass renderer's table and into the grass
// block of its 50-unit cell. A block, when it registers, snaps its items to
// the ground with ray casts through one phantom and tilts them with the
// slope; in the main view's depth pass each visible block hands the items in
// front of the camera (or within 3 units) to the grass renderer.
//
// MapGrassMgr is made by the renderer link for the map manager; the
// scatter and the registration run on the main thread during the
// synchronous load, Render on the thread of the visibility query. Random
// numbers follow the program's linear congruential rule. World units,
// angles in radians.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/rendering/MapUmbraBlockMgr.h"

namespace map {

class GrassRenderer;

struct GrassColour {
    float colour[4];
    float weight;
};

// A region's rules: item sizes (A the height, B the width), the weighted
// colours and the spacing between items.
struct GrassRules {
    float sizeAMin = 0.0f;
    float sizeBMin = 0.0f;
    float sizeARange = 0.0f;
    float sizeBRange = 0.0f;
    std::vector<GrassColour> colours;
    float weightTotal = 0.0f;
    float spacing = 0.0f;

    struct Rolled {
        float sizeA;
        float sizeB;
        uint32_t colour;  // into `colours`
    };
    // Three draws: size A, size B, the colour (the one after the colour
    // whose cumulative weight range holds the draw). No colours: colour 0.
    Rolled Roll(uint64_t& state) const;
};

class MapGrassMgr final : public MapUmbraBlockMgr {
public:
    static constexpr float kCellSize = 50.0f;
    static constexpr float kWorldSize = 2000.0f;
    // The ground probe of a block's items: up to kDrop units down.
    static constexpr float kDrop = 100.0f;
    static constexpr float kBelow = 200.0f;
    // Items within this squared distance are handed over even behind the camera.
    static constexpr float kCloseSq = 9.0f;

    class GrassBlock final : public Block {
    public:
        GrassBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager) : Block(renderer, manager) {}
        // Ground alignment, box and occlusion requests; false without items.
        bool Register() override;
        // Phase 0 only: hands over the items in front of the camera.
        void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                    const xgs::umbra::RenderSetting& setting) override;
        // The same from a camera position and its forward axis (tests).
        void HandOver(GrassRenderer& grass, const float (&camera)[3], const float (&forward)[3]) const;

        std::vector<uint32_t>& Items() { return m_items; }
        const std::vector<uint32_t>& Items() const { return m_items; }
        // The last box (half extents) and far cull distance queued.
        const float* HalfExtents() const { return m_half; }
        float CullFar() const { return m_cullFar; }

    private:
        std::vector<uint32_t> m_items;
        float m_half[3] = {};
        float m_cullFar = 0.0f;
    };

    // `grass` receives the items (null: the renderer's at the time).
    MapGrassMgr(MapRenderer* renderer, MapMgr* requests = nullptr, GrassRenderer* grass = nullptr);
    ~MapGrassMgr() override;

    // The grass renderer items go to.
    GrassRenderer* Grass() const;
    // Every leaf triangle of the scatter, three corners (x, y, z, w) each.
    std::vector<float>& ScatterTriangles() { return m_triangles; }

private:
    static BlockHandle MakeBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager);
    GrassRenderer* m_grass;
    std::vector<float> m_triangles;
};

// A grass region of the map data: the record (name offset, triangle offset,
// both counted from the record, triangle count) and its triangles
// (three corner indices and the edge flags).
struct GrassTriangle {
    uint16_t corner[3];
    uint16_t flags;
};
static_assert(sizeof(GrassTriangle) == 8);

// One scatter per rule set (or one per terrain piece for grown grass).
class GrassScatter {
public:
    static constexpr uint64_t kItemSeed = 1501;
    static constexpr uint64_t kPlacementSeed = 1942;
    static constexpr float kSizeTable[12] = {0.5f, 0.1f, 0.63f, 0.3f, 0.1f, 1.0f, 0.1f, 0.5f, 0.22f, 0.4f, 0.1f, 0.55f};
    // More triangles than this in one region are not scattered.
    static constexpr uint32_t kMaxTriangles = 1u << 20;
    // The grass table stops growing here (48 MB of items); the scatter
    // stops with one trace line.
    static constexpr size_t kMaxItems = size_t{1} << 20;

    GrassScatter(const GrassRules& rules, MapGrassMgr* manager, uint64_t itemState = kItemSeed)
        : m_rules(rules), m_manager(manager), m_itemState(itemState) {}

    // Fills the region's triangles in order; `points` are (x, y, z, w).
    // Nothing (with a trace line) for a spacing that is not a positive
    // finite number, for rules without kinds or colours, or for triangles
    // past `triangleCount`; a triangle naming a corner past the points is
    // skipped. How many items it planted.
    uint32_t ScatterRegion(GrassRenderer& renderer, uint64_t placementState, const GrassTriangle* triangles,
                           uint32_t triangleCount, const float (*points)[4], size_t pointCount,
                           const std::vector<uint16_t>& kinds);
    // One triangle with its edge flags (bits 0-2 the edges 0-1, 1-2, 2-0).
    void ScatterTriangle(GrassRenderer& renderer, const float* p0, const float* p1, const float* p2, uint32_t flags);
    // One item: width B, height A x 0.5, angle, kind, colour; its block's
    // size factor. Its index; kNoItem once the grass is full.
    static constexpr uint32_t kNoItem = 0xFFFFFFFFu;
    uint32_t AddGrass(GrassRenderer& renderer, const float (&position)[4], float sizeA, float sizeB, float angle,
                      uint16_t kind, int32_t colourIndex);

    uint64_t ItemState() const { return m_itemState; }
    uint32_t Planted() const { return m_planted; }
    // A lower bound on the grass table (and on the leaf triangles) for this
    // scatter (tests).
    void SetLimit(size_t items) { m_limit = items; }
    bool IsFull() const { return m_full; }

private:
    const GrassRules& m_rules;
    MapGrassMgr* m_manager;
    uint64_t m_itemState;
    // While a region is scattered.
    uint64_t m_placementState = 0;
    const std::vector<uint16_t>* m_kinds = nullptr;
    std::vector<int32_t> m_colourIndices;
    uint32_t m_planted = 0;
    uint32_t m_depth = 0;
    size_t m_limit = kMaxItems;
    bool m_full = false;
};

// The placement context of grown grass: a scatter whose rules are unused.
using GrassPlacement = GrassScatter;

}  // namespace map
