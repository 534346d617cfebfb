/*
 * Turns the cable section of the map data into sagging wires and draws them block by block. Init
 * checks the section and loads a kind per name. A caller then picks a block with BlockOfPoint and
 * fills it through AddCable, which probes the physics world at both ends and stores contact points
 * with weak handles to their owners. Register must follow, since it sizes the block's box from the
 * points gathered so far. Render later walks the wires, retires those whose objects are gone and
 * sends the rest out in batches. Blocks keep only kind indices, so Render looks each kind up in
 * the manager again.
 */
#include "map/rendering/MapCableMgr.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelResource.h"
#include "graphics/render/Context.h"
#include "map/objects/MapObject_Base.h"
#include "map/rendering/MapRenderer.h"
#include "platform/physics/Body.h"
#include "platform/physics/Query.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace map {

namespace {

constexpr float kCablePi = 3.14159265358979323846f;
// The box around a block's points grows by this much on every side.
constexpr float kBoxMargin = 0.005f;
// A kind file larger than this is no cable kind.
constexpr size_t kMaxKindFile = size_t{1} << 20;

// Copies the bytes out, so `at` needs no alignment. There is no bounds check here: callers must
// already know that the whole T lies inside the data.
template <typename T>
T ReadAt(const uint8_t* data, size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

// Whether `count` records of `bytes` each at `offset` lie inside `size`.
bool TableFits(int32_t offset, uint32_t count, size_t bytes, size_t size) {
    // An empty table passes whatever its offset says, because nothing will be read from it. With
    // records present, offset 0 means absent and is refused. The end is summed in 64 bits, so a
    // huge count cannot wrap around: offset 24 with 3 records of 16 bytes ends at 72 and just fits
    // a section of 72 bytes.
    if (count == 0) return true;
    if (offset <= 0) return false;
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * bytes;
    return end <= size;
}

// Every point the probe finds, in the order found.
class AllPointsCollector final : public pal::physics::CdPointCollector {
public:
    void AddCdPoint(const pal::physics::CdPoint& point) override { points.push_back(point); }
    std::vector<pal::physics::CdPoint> points;
};

void ProbeAt(const pal::physics::ShapePhantom& probe, const float (&position)[3], AllPointsCollector& out) {
    // The probe is const only in name: it is moved here and stays at the last position. Contacts
    // must therefore be collected before the next ProbeAt call, and two threads must not share one
    // phantom.
    auto& phantom = const_cast<pal::physics::ShapePhantom&>(probe);
    phantom.SetTransform({pal::physics::Quat{0.0f, 0.0f, 0.0f, 1.0f},
                          pal::physics::Vector4{position[0], position[1], position[2], 0.0f}});
    pal::physics::World* world = probe.GetWorld();
    const float tolerance = world ? world->GetInfo().collisionTolerance : 0.1f;
    probe.GetClosestPoints(out, tolerance);
}

// The contact nearest to `wanted` whose rigid body names an owning object;
// false when no contact does.
bool NearestOwned(const AllPointsCollector& contacts, const float (&wanted)[3], float (&at)[4],
                  SceneObjectWeak& owner) {
    // Distances stay squared, as only their order matters. On a tie the earlier contact stays,
    // because a later one must be strictly nearer. `at` and `owner` are overwritten whenever a
    // nearer contact turns up and are left untouched when the result is false.
    float best = FLT_MAX;
    bool found = false;
    for (const pal::physics::CdPoint& point : contacts.points) {
        const pal::physics::WorldObject* body = point.objectB;
        if (!body || body->GetKind() != pal::physics::ObjectKind::RigidBody) continue;
        auto* object = xgs::havok::PropertyPointer<xgs::game::SceneObject>(body->GetProperty(xgs::havok::kPropertyOwner));
        if (!object) continue;
        const float dx = point.position.x - wanted[0], dy = point.position.y - wanted[1],
                    dz = point.position.z - wanted[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d >= best) continue;
        best = d;
        found = true;
        at[0] = point.position.x;
        at[1] = point.position.y;
        at[2] = point.position.z;
        // This w travels through WirePoints into pad0 of the line points.
        at[3] = 1.0f;
        // Stored as a weak handle, so a wire does not keep the object it hangs on alive.
        owner = object->LockSelf();
    }
    return found;
}

// A broken map object may still stand (one without collapse pieces stays);
// a wire cannot hang on it. Read on the render thread: only the object's
// atomic flag, never its durability or scene state.
bool IsBroken(const xgs::game::SceneObject& object) {
    // An object that is no MapObject_Base has no such flag and never counts as broken.
    const auto* mapObject = dynamic_cast<const MapObject_Base*>(&object);
    return mapObject && mapObject->IsGoneForDrawing();
}

const xgl::gs::TextureBase& TextureOf(const MapCableKind* kind) {
    return res::TextureOf(kind ? kind->texture.Get() : nullptr);
}

}  // namespace

// ---- the section ----

bool CableSection::Open(const uint8_t* data, size_t size) {
    // The view is emptied first and filled only after every check has passed. After a failure all
    // counts are 0, so the readers below refuse every index instead of touching the bytes.
    m_data = nullptr;
    m_size = 0;
    m_header = {};
    if (!data || size < sizeof(CableSectionHeader)) {
        tpk::DebugPrint("MapCableMgr : the cable section is shorter than its header\n");
        return false;
    }
    const CableSectionHeader header = ReadAt<CableSectionHeader>(data, 0);
    const struct {
        const char* name;
        int32_t offset;
        uint32_t count;
        size_t bytes;
    } tables[3] = {{"points", header.pointsOffset, header.pointCount, sizeof(CablePointRecord)},
                   {"connections", header.connectionsOffset, header.connectionCount, sizeof(CableConnectionRecord)},
                   {"kind names", header.namesOffset, header.nameCount, 4}};
    for (const auto& table : tables)
        if (!TableFits(table.offset, table.count, table.bytes, size)) {
            tpk::DebugPrint("MapCableMgr : the cable %s (offset %d, %u) lie outside the section of %zu bytes\n",
                            table.name, table.offset, table.count, size);
            return false;
        }
    m_data = data;
    m_size = size;
    m_header = header;
    return true;
}

// An index past the table gives an all-zero record, which looks just like a real point at the
// origin with kind 0. Callers that must tell the two apart compare with PointCount first, as
// BlockOfPoint and AddCable do.
CablePointRecord CableSection::Point(uint32_t index) const {
    if (index >= m_header.pointCount) return {};
    return ReadAt<CablePointRecord>(m_data, static_cast<size_t>(m_header.pointsOffset) + size_t{index} * 16);
}

CableConnectionRecord CableSection::Connection(uint32_t index) const {
    if (index >= m_header.connectionCount) return {};
    return ReadAt<CableConnectionRecord>(m_data, static_cast<size_t>(m_header.connectionsOffset) + size_t{index} * 4);
}

bool CableSection::Name(uint32_t index, std::u16string& out) const {
    out.clear();
    if (index >= m_header.nameCount) return false;
    const size_t entry = static_cast<size_t>(m_header.namesOffset) + size_t{index} * 4;
    // A name's offset counts from its own table entry, not from the start of the section: an entry
    // at byte 100 holding 20 puts the name at byte 120. The sum is signed, so an offset pointing
    // back before the section shows up as negative.
    const int64_t at = static_cast<int64_t>(entry) + ReadAt<int32_t>(m_data, entry);
    if (at < 0 || (at & 1) != 0) return false;
    // The loop stops at the last whole character inside the section. A start past the end never
    // enters it and falls through to the failure below.
    for (size_t p = static_cast<size_t>(at); p + 2 <= m_size; p += 2) {
        const char16_t c = ReadAt<char16_t>(m_data, p);
        if (c == 0) return true;
        out.push_back(c);
    }
    // Drops the characters read so far, so that a failed call never hands out half a name.
    out.clear();
    return false;
}

// ---- the manager ----

MapUmbraBlockMgr::BlockHandle MapCableMgr::MakeBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager) {
    return BlockHandle(tpk::ut::MakeShared<CableBlock>(renderer, manager));
}

MapCableMgr::MapCableMgr(MapRenderer* renderer, MapMgr* requests)
    : MapUmbraBlockMgr(Kind::Cables, kCellSize, kWorldSize, &MakeBlock, renderer, requests) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // Trilinear, clamped on all three axes.
    if (device.IsCreated() && device.IsMainThread()) m_sampler.Create(device, pal::gpu::SamplerDesc{});
}

MapCableMgr::~MapCableMgr() = default;

const MapCableKind* MapCableMgr::KindAt(uint32_t index) const {
    if (index >= m_kinds.size() || !m_kinds[index].IsLoaded()) return nullptr;
    return &m_kinds[index];
}

void MapCableMgr::LoadKinds(MapResources* resources, const CableSection& section) {
    m_kinds.clear();
    // One slot per name, so that the points' kind indices keep naming the
    // kinds of the name table even when one is skipped.
    m_kinds.resize(section.NameCount());
    if (!resources) return;
    for (uint32_t i = 0; i < section.NameCount(); ++i) {
        std::u16string name;
        if (!section.Name(i, name)) {
            tpk::DebugPrint("MapCableMgr : cable kind name %u lies outside the cable section\n", i);
            continue;
        }
        // Only the last extension is replaced: "a.b.x" becomes "a.b.erb", and a name without a dot
        // simply gains ".erb".
        const size_t dot = name.rfind(u'.');
        const std::u16string file = (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".erb";
        MarcEntryView entry;
        // An empty entry is no kind file (and leaves nothing to copy).
        if (!resources->FindEntry(file.c_str(), &entry) || !entry.data || entry.size == 0 || entry.size > kMaxKindFile)
            continue;
        // The document converts in place: a copy of our own, 4-byte aligned.
        std::vector<uint32_t> blob((entry.size + 3) / 4);
        // The word count is rounded up, so 10 bytes get 3 words. The blob is declared before the
        // document and so outlives it, which matters because the document works inside these
        // bytes.
        std::memcpy(blob.data(), entry.data, entry.size);
        tpk::TpoDocument document;
        if (!document.Attach(blob.data(), entry.size)) continue;
        // The rules are read by position: [0] is an index into the strings and names the texture,
        // [1] is the width, [2] lists the wire offsets.
        const tpk::TpoValue* rules = document.FindValue(u"rules");
        const tpk::TpoValue* strings = document.FindValue(u"strings");
        if (!rules || !strings) continue;
        const tpk::TpoValue* textureIndex = rules->GetElement(0);
        const tpk::TpoValue* width = rules->GetElement(1);
        const tpk::TpoValue* offsets = rules->GetElement(2);
        // Entry [3] (the probe's shape: three floats, or an int for the
        // standard one) is read and not used further.
        (void)rules->GetElement(3);
        const tpk::TpoValue* textureName = textureIndex ? strings->GetElement(textureIndex->GetInt(-1)) : nullptr;
        const char16_t* texture = textureName ? textureName->GetString() : nullptr;
        if (!texture) continue;
        // Built aside and moved into its slot only when finished, so a slot is either empty or
        // complete. A kind without a texture is dropped, as the texture is what IsLoaded tests.
        MapCableKind kind;
        kind.texture = resources->Store().GetResource((std::u16string(texture) + u".dds").c_str(), u"dds");
        if (!kind.texture) continue;
        kind.width = width ? width->GetFloat() : 0.0f;
        const int32_t wires = offsets ? offsets->GetArrayCount() : 0;
        for (int32_t w = 0; w < wires; ++w) {
            // Each offset sits in an array of its own, of which only the first element counts:
            // [[-0.5], [0.5]] gives two wires. A missing value becomes 0 instead of being skipped,
            // so later offsets keep their index and still pair with the same wire at the other
            // end.
            const tpk::TpoValue* inner = offsets->GetElement(w);
            const tpk::TpoValue* first = inner ? inner->GetElement(0) : nullptr;
            kind.offsets.push_back(first ? first->GetFloat() : 0.0f);
        }
        m_kinds[i] = std::move(kind);
    }
}

bool MapCableMgr::Init(MapResources* resources, const uint8_t* data, size_t size) {
    // Starting over drops the old kinds, so pointers got from KindAt or Kinds do not survive a
    // second Init. The section view keeps pointing into `data`, which must stay in place as long
    // as points are read from it. The kinds hold their own copies.
    m_section = CableSection();
    m_kinds.clear();
    if (!data) return true;
    if (!m_section.Open(data, size)) {
        m_section = CableSection();
        return false;
    }
    LoadKinds(resources, m_section);
    return true;
}

MapUmbraBlockMgr::BlockHandle MapCableMgr::BlockOfPoint(uint32_t index) {
    if (index >= m_section.PointCount()) return {};
    const CablePointRecord point = m_section.Point(index);
    // The cell follows from this one point alone. A block can thus hold wires whose other end lies
    // in a neighbouring cell, and its box covers both ends.
    return FindOrCreateBlock({point.position[0], point.position[1], point.position[2], 1.0f});
}

void MapCableMgr::AddCable(CableBlock& block, const pal::physics::ShapePhantom& probe, uint32_t a, uint32_t b) const {
    // Without this check the zero record for a bad index would send the probe to the origin.
    if (a >= m_section.PointCount() || b >= m_section.PointCount()) {
        tpk::DebugPrint("MapCableMgr : a cable names points %u and %u of %u; skipped\n", a, b, m_section.PointCount());
        return;
    }
    block.AddWires(probe, m_section.Point(a), m_section.Point(b));
}

// ---- the blocks ----

void MapCableMgr::CableBlock::AddWires(const pal::physics::ShapePhantom& probe, const CablePointRecord& a,
                                       const CablePointRecord& b) {
    AllPointsCollector atA;
    ProbeAt(probe, a.position, atA);
    if (atA.points.empty()) return;
    AllPointsCollector atB;
    ProbeAt(probe, b.position, atB);
    if (atB.points.empty()) return;
    // The cast relies on cable blocks being made with a MapCableMgr as their manager, as MakeBlock
    // is used here.
    const auto* manager = static_cast<const MapCableMgr*>(Manager());
    const MapCableKind* kindA = manager->KindAt(a.kind);
    const MapCableKind* kindB = manager->KindAt(b.kind);
    // A wire needs a kind at both ends.
    if (!kindA || !kindB) return;
    float dir[3] = {b.position[0] - a.position[0], b.position[1] - a.position[1], b.position[2] - a.position[2]};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // With both points in one place the direction stays zero instead of being divided by zero.
    // Every offset then has no effect.
    if (length > 0.0f)
        for (float& v : dir) v /= length;
    // The level direction at right angles to the span. For a span along +x it is (0, 0, 1), so an
    // offset of 0.5 moves the wire 0.5 along z. The length includes the height difference, so
    // slopes shrink the shift: a span of (3, 4, 0) gives 0.6 and the same offset moves it 0.3.
    const float side[3] = {-dir[2], 0.0f, dir[0]};
    // Wires pair up by index, so kinds with 2 and 3 offsets give 2 wires.
    const size_t n = std::min(kindA->offsets.size(), kindB->offsets.size());
    for (size_t i = 0; i < n; ++i) {
        const float wantedA[3] = {a.position[0] + side[0] * kindA->offsets[i], a.position[1],
                                  a.position[2] + side[2] * kindA->offsets[i]};
        const float wantedB[3] = {b.position[0] + side[0] * kindB->offsets[i], b.position[1],
                                  b.position[2] + side[2] * kindB->offsets[i]};
        Point start{}, end{};
        Wire wire;
        // The wire hangs on the contact found, not on the wanted spot, so two wires may share a
        // contact. Both ends are settled before anything is stored, which keeps points without a
        // wire out of the block's box.
        if (!NearestOwned(atA, wantedA, start.position, wire.startObject)) continue;
        if (!NearestOwned(atB, wantedB, end.position, wire.endObject)) continue;
        // Wires index their points with 16 bits. Points come in pairs, so a block ends at 65534 of
        // them, or 32767 wires. Later offsets would fail the same test, hence the return.
        if (m_points.size() + 2 > 0xFFFF) {
            tpk::DebugPrint("MapCableMgr : a cable block holds at most 65535 points; wire skipped\n");
            return;
        }
        start.kind = a.kind;
        end.kind = b.kind;
        wire.start = static_cast<uint16_t>(m_points.size());
        m_points.push_back(start);
        wire.end = static_cast<uint16_t>(m_points.size());
        m_points.push_back(end);
        m_wires.push_back(std::move(wire));
    }
}

bool MapCableMgr::CableBlock::Register() {
    // Without points there is no box to build, and nothing is queued.
    if (m_points.empty()) return false;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Point& p : m_points)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p.position[k]);
            hi[k] = std::max(hi[k], p.position[k]);
        }
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 4; ++c) box.m[k][c] = 0.0f;
        // The diagonal holds the half extents and row 3 the centre: points from x = 10 to 30 give
        // 10.005 and 20. The margin keeps a box with all its points in one plane from having no
        // thickness.
        box.m[k][k] = (hi[k] - lo[k]) * 0.5f + kBoxMargin;
        box.m[3][k] = (hi[k] + lo[k]) * 0.5f;
    }
    box.m[3][3] = 1.0f;
    QueueCreate(box);
    QueueShadowCaster(true);
    return true;
}

void MapCableMgr::WirePoints(const float (&start)[4], const float (&end)[4], float width, MapLinePoint* out) {
    float p[4] = {start[0], start[1], start[2], start[3]};
    float step[4];
    // A tenth of the span, matching the ten segments. Since w is stepped as well, ends with w = 1
    // keep it at 1 throughout.
    for (int k = 0; k < 4; ++k) step[k] = (end[k] - start[k]) * 0.1f;
    uint32_t n = 0;
    // Single-precision sums of 0.1 stop after exactly ten segments.
    for (float t = 0.0f; t < 1.0f && n < kWireSegments; t += 0.1f, ++n) {
        MapLinePoint& a = out[2 * n];
        MapLinePoint& b = out[2 * n + 1];
        std::memset(&a, 0, sizeof(a));
        std::memset(&b, 0, sizeof(b));
        a.position[0] = p[0];
        // The sag is added to the straight span, not to p, so it does not build up from step to
        // step. Between two ends at height 10 the middle, t = 0.5, hangs at 9.5, and both ends
        // stay at 10.
        a.position[1] = p[1] - std::sin(t * kCablePi) * kSag;
        a.position[2] = p[2];
        a.pad0 = p[3];
        // p moves on between the two points, so each segment begins where the one before it ended
        // and the wire has no gaps.
        for (int k = 0; k < 4; ++k) p[k] += step[k];
        b.position[0] = p[0];
        b.position[1] = p[1] - std::sin((t + 0.1f) * kCablePi) * kSag;
        b.position[2] = p[2];
        b.pad0 = p[3];
        for (MapLinePoint* v : {&a, &b}) {
            for (float& c : v->color) c = 1.0f;
            // Both points of a segment carry the t of its start, so v rises in steps from segment
            // to segment and not within one.
            v->v = t;
            v->halfWidth = width;
        }
    }
}

void MapCableMgr::CableBlock::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                     const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseOpaque && phase != xgs::umbra::kPhaseShadow) return;
    const auto* manager = static_cast<const MapCableMgr*>(Manager());
    if (!manager) return;
    // Without a draw utility (no device) the wires are still looked after.
    DrawUtility* utility = Renderer() && Renderer()->GetDrawUtility().Get() ? &Renderer()->GetDrawUtility() : nullptr;
    xgl::gs::RenderState& state = context.State();
    auto setCull = [&state](pal::gpu::CullMode mode) {
        // The state is marked dirty only on a real change, which spares needless rasterizer
        // updates.
        if (state.rasterizer.CullMode == mode) return;
        state.rasterizer.CullMode = mode;
        state.dirty |= xgl::gs::kDirtyRasterizer;
    };
    // The first slot may be an empty one. That does no harm, as KindAt never returns an empty
    // slot, so the first wire drawn then differs from `bound` and sets its own texture.
    const MapCableKind* bound = manager->Kinds().empty() ? nullptr : &manager->Kinds()[0];
    if (utility) {
        utility->Switch(context);
        setCull(pal::gpu::CullMode::None);
        utility->SetTexture(context, manager->Sampler(), TextureOf(bound));
    }
    // 512 is no multiple of a wire's 20 points, so a wire may be split: after 25 wires the 26th
    // puts 12 points in this batch and 8 in the next. Both numbers are even, so the two points of
    // a segment always stay together.
    MapLinePoint batch[kBatchVertices];
    uint32_t count = 0;
    auto flush = [&]() {
        if (count && utility) utility->DrawLines(context, tpk::mt::kIdentityMatrix, batch, count);
        // Reset even when nothing is drawn, since otherwise the batch would overrun without a
        // utility.
        count = 0;
    };
    uint32_t drawn = 0;
    for (Wire& wire : m_wires) {
        if (!wire.alive) continue;
        // The strong handles last until the end of this pass of the loop, so neither object can go
        // away while its flag is read.
        const tpk::ut::SmartPtr<xgs::game::SceneObject> a = wire.startObject.Lock();
        const tpk::ut::SmartPtr<xgs::game::SceneObject> b = wire.endObject.Lock();
        if (!a || !b || IsBroken(*a) || IsBroken(*b) || wire.start >= m_points.size() ||
            wire.end >= m_points.size()) {
            // Nothing sets this back, so the wire stays gone even if a later frame finds its
            // object whole.
            wire.alive = 0;
            continue;
        }
        const Point& s = m_points[wire.start];
        const Point& e = m_points[wire.end];
        const MapCableKind* ks = manager->KindAt(s.kind);
        const MapCableKind* ke = manager->KindAt(e.kind);
        // The thinner of the two kinds wins, and on equal widths the start's. If only one end has
        // a kind, that one is used.
        const MapCableKind* kind = !ks ? ke : !ke ? ks : (ke->width < ks->width ? ke : ks);
        // Skipped for this draw only: the wire stays alive, as its objects are still there.
        if (!kind) continue;
        if (kind != bound) {
            // The batch so far was made for the texture bound now.
            flush();
            bound = kind;
            if (utility) utility->SetTexture(context, manager->Sampler(), TextureOf(kind));
        }
        MapLinePoint wirePoints[2 * kWireSegments];
        WirePoints(s.position, e.position, kind->width, wirePoints);
        for (uint32_t v = 0; v < 2 * kWireSegments; ++v) {
            batch[count++] = wirePoints[v];
            if (count == kBatchVertices) flush();
        }
        ++drawn;
    }
    flush();
    // Counts wires that passed all tests, also when no utility was there to draw them. Each opaque
    // or shadow pass overwrites it.
    m_lastDrawn = drawn;
    // Culling is left at Back whatever mode was set on entry.
    if (utility) setCull(pal::gpu::CullMode::Back);
}

}  // namespace map
