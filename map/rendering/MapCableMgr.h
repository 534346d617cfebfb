#pragma once
// Cables: wires that hang between objects of the map. The map data lists
// cable end points (each naming a cable kind) and the pairs to connect; a
// kind (".erb" parameter file) gives the wire texture, the wire width and
// the sideways offsets of its wires. At load the manager reads the kinds and
// probes both ends of every connection for the physical objects there; each
// wire is drawn as a sagging line of ten segments while both objects it
// hangs on exist, and disappears for good when one of them is gone.
//
// A block manager (cell 100, world 2000) made by the renderer link for the
// map manager; built on the main thread during the synchronous load, drawn
// on the render thread by the occlusion system. World units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "graphics/device/SamplerState.h"
#include "map/rendering/MapDrawUtility.h"
#include "map/rendering/MapUmbraBlockMgr.h"
#include "map/resource/MapResources.h"

namespace pal::physics {
class ShapePhantom;
class World;
}  // namespace pal::physics
namespace xgs::game {
class SceneObject;
}

namespace map {

// The cable section of the map data, read in place: offsets count from the
// section's first byte (0 absent).
struct CableSectionHeader {
    int32_t pointsOffset;
    uint32_t pointCount;
    int32_t connectionsOffset;
    uint32_t connectionCount;
    int32_t namesOffset;
    uint32_t nameCount;
};
static_assert(sizeof(CableSectionHeader) == 24);

struct CablePointRecord {
    float position[3];
    uint32_t kind;  // into the kinds in name-table order
};
static_assert(sizeof(CablePointRecord) == 16);

struct CableConnectionRecord {
    uint16_t start;
    uint16_t end;
};
static_assert(sizeof(CableConnectionRecord) == 4);

// A checked view of a cable section: every table lies inside the bytes
// given, so that its records can be read; a kind name is read only when it
// ends inside them.
class CableSection {
public:
    // False (with a trace line naming the table) when the header or a table
    // falls outside `size` bytes.
    bool Open(const uint8_t* data, size_t size);
    uint32_t PointCount() const { return m_header.pointCount; }
    uint32_t ConnectionCount() const { return m_header.connectionCount; }
    uint32_t NameCount() const { return m_header.nameCount; }
    CablePointRecord Point(uint32_t index) const;
    CableConnectionRecord Connection(uint32_t index) const;
    // The kind name; false when its offset or its end lies outside the section.
    bool Name(uint32_t index, std::u16string& out) const;

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    CableSectionHeader m_header{};
};

struct MapCableKind {
    MapResourceStore::HolderHandle texture;  // empty: the slot of a skipped kind
    float width = 0.0f;
    std::vector<float> offsets;
    bool IsLoaded() const { return static_cast<bool>(texture); }
};

// A weak handle of a scene object.
using SceneObjectWeak = tpk::ut::WeakPtr<xgs::game::SceneObject>;

class MapCableMgr final : public MapUmbraBlockMgr {
public:
    static constexpr float kCellSize = 100.0f;
    static constexpr float kWorldSize = 2000.0f;
    static constexpr uint32_t kBatchVertices = 512;
    static constexpr uint32_t kWireSegments = 10;
    static constexpr float kSag = 0.5f;
    // The probe capsule, from (0, kProbeBottom, 0) to (0, kProbeTop, 0).
    static constexpr float kProbeBottom = -1.5f;
    static constexpr float kProbeTop = 2.0f;
    static constexpr float kProbeRadius = 1.2f;

    struct Wire {
        uint16_t start = 0;
        uint16_t end = 0;
        SceneObjectWeak startObject;
        SceneObjectWeak endObject;
        uint8_t alive = 1;
    };
    struct Point {
        float position[4];
        uint32_t kind;
    };

    class CableBlock final : public Block {
    public:
        CableBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager) : Block(renderer, manager) {}
        // Probes both ends and adds one wire per offset both kinds have.
        void AddWires(const pal::physics::ShapePhantom& probe, const CablePointRecord& a, const CablePointRecord& b);
        bool Register() override;
        void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                    const xgs::umbra::RenderSetting& setting) override;

        const std::vector<Wire>& Wires() const { return m_wires; }
        const std::vector<Point>& Points() const { return m_points; }
        // The lines of the last draw (tests).
        uint32_t LastDrawnWires() const { return m_lastDrawn; }

    private:
        std::vector<Wire> m_wires;
        std::vector<Point> m_points;
        uint32_t m_lastDrawn = 0;
    };

    MapCableMgr(MapRenderer* renderer, MapMgr* requests = nullptr);
    ~MapCableMgr() override;

    // The kinds of the section's name table, in order; a kind whose file or
    // texture is missing keeps an empty slot.
    void LoadKinds(MapResources* resources, const CableSection& section);
    // Takes the map's cable section (null or empty: no cables) and loads its
    // kinds; false (with a trace line) when the section does not hold
    // together, and the manager then has no points.
    bool Init(MapResources* resources, const uint8_t* section, size_t size);
    const CableSection& Section() const { return m_section; }
    // The block of the cell holding point `index` (made when new); empty
    // for an index past the points, or without a grid.
    BlockHandle BlockOfPoint(uint32_t index);
    // The wires of the connection from point a to point b, probing both ends
    // with the phantom; nothing for an index past the points.
    void AddCable(CableBlock& block, const pal::physics::ShapePhantom& probe, uint32_t a, uint32_t b) const;

    const std::vector<MapCableKind>& Kinds() const { return m_kinds; }
    // The kind of an index; null when it is past the list or its slot is empty.
    const MapCableKind* KindAt(uint32_t index) const;
    const xgl::gs::SamplerState& Sampler() const { return m_sampler; }

    // The 2 x kWireSegments line points of one wire from S to E (w = 1):
    // a half-sine of depth kSag below the straight span.
    static void WirePoints(const float (&start)[4], const float (&end)[4], float width, MapLinePoint* out);

private:
    static BlockHandle MakeBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager);

    xgl::gs::SamplerState m_sampler;
    std::vector<MapCableKind> m_kinds;
    CableSection m_section;
};

}  // namespace map
