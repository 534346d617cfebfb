/*
 * Gathers the map's grass in CPU tables, copies them to GPU buffers and draws the items found
 * visible in each frame. The Add methods return table indices, which stay valid because entries
 * are only appended until Reset empties everything. AddVisible sorts item ids into the engine's
 * two lists, Draw turns each list into an index buffer, and EndFrame must follow or the ids pile
 * up. Upload has to come after the last table change, since Draw reads the GPU copies alone.
 */
#include "map/rendering/GrassRenderer.h"

#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"
#include "map/rendering/MapDrawUtility.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

// The GPU form of a kind: (id, 0, 0, 0), (scale, 0, 0, 0), (u0, v0, u1, v1).
struct GrassKindGpu {
    uint32_t id[4];
    float scale[4];
    float rect[4];
};
static_assert(sizeof(GrassKindGpu) == 48);

// A table's buffer; an empty table leaves it empty.
bool UploadGrassTable(xgl::gs::StructuredBuffer& buffer, uint32_t stride, size_t count, const void* bytes,
                 const char* what) {
    if (count == 0) return true;
    // The limit keeps stride times count within 32 bits and is tested before the cast could cut a
    // larger count: at 48 bytes a record, 89478485 records pass and one more does not.
    if (count > 0xFFFFFFFFu / stride || !buffer.Create(stride, static_cast<uint32_t>(count), bytes)) {
        tpk::DebugPrint("GrassRenderer : the %s buffer of %zu records was not made\n", what, count);
        return false;
    }
    return true;
}

}  // namespace

// ---- the engine ----

void Grass::Draw(xgl::gs::Context& context, DrawUtility* utility, float windTime, float windPower) {
    m_lastDrawn = 0;
    m_lastBuilt = 0;
    if (utility && utility->Get()) {
        utility->SetDepthTest(true);
        utility->SetDepthWrite(true);
        utility->SetBlendMode(1);
        utility->SetCullMode(2);
        utility->Switch(context);
    }
    xgl::gs::RenderState& state = context.State();
    auto setCull = [&state](pal::gpu::CullMode mode) {
        if (state.rasterizer.CullMode == mode) return;
        state.rasterizer.CullMode = mode;
        state.dirty |= xgl::gs::kDirtyRasterizer;
    };
    const GrassRenderer::GpuSet& gpu = m_owner->Gpu();
    struct List {
        std::vector<uint32_t>* ids;
        xgl::gs::StructuredBuffer* buffer;
    };
    // Far items first: the near ones then cover them.
    for (const List& list : {List{&m_far, &m_farBuffer}, List{&m_near, &m_nearBuffer}}) {
        if (list.ids->empty()) continue;
        // A list whose index buffer fails is left before the cull mode changes, so there is
        // nothing to restore.
        if (!DrawUtility::BuildIndexList(*list.buffer, list.ids->data(), static_cast<uint32_t>(list.ids->size())))
            continue;
        ++m_lastBuilt;
        // Both faces of the grass must show, so culling is off for this draw and back-face culling
        // returns after it.
        setCull(pal::gpu::CullMode::None);
        GrassDrawRecord record;
        record.visible = list.buffer;
        record.items = &gpu.buffers[GrassRenderer::kItems];
        record.colors = &gpu.buffers[GrassRenderer::kColours];
        record.orientations = &gpu.buffers[GrassRenderer::kOrientations];
        record.kinds = &gpu.buffers[GrassRenderer::kKinds];
        record.cullingDistance = m_owner->cullingDistance;
        record.fadeoutDistance = m_owner->fadeoutDistance;
        record.windTime = windTime;
        record.windPower = windPower;
        if (m_owner->HasTexture() && utility) {
            utility->SetTexture(context, gpu.sampler, m_owner->Texture());
            utility->DrawGrass(context, record, static_cast<uint32_t>(list.ids->size()) * 8);
            ++m_lastDrawn;
        }
        setCull(pal::gpu::CullMode::Back);
    }
}

void Grass::EndFrame() {
    m_far.clear();
    // An empty near list leaves the last one in place. The swap brings the older ids back into
    // m_near, so the clear below is needed even after it.
    if (!m_near.empty()) m_lastNear.swap(m_near);
    m_near.clear();
}

// ---- the renderer ----

GrassRenderer::GrassRenderer() {
    // The engine must exist before Reset, which calls its EndFrame and CreateShader.
    m_engine = tpk::ut::MakeShared<Grass>(this);
    Reset();
}

GrassRenderer::~GrassRenderer() = default;

void GrassRenderer::Reset() {
    auto gpu = tpk::ut::MakeShared<GpuSet>();
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // Linear filtering, clamped on all three axes, the whole LOD range.
    if (device.IsCreated() && device.IsMainThread()) gpu->sampler.Create(device, pal::gpu::SamplerDesc{});
    m_gpu = gpu;
    m_items.clear();
    m_orientations.clear();
    m_colourTable.clear();
    m_kinds.clear();
    // The visible lists hold indices into the item table just cleared, so they have to be emptied
    // with it.
    m_engine->EndFrame();
    m_engine->CreateShader();
}

uint32_t GrassRenderer::AddItem(const float (&position)[4]) {
    GrassItem item{};
    item.position[0] = position[0];
    item.position[1] = position[1];
    item.position[2] = position[2];
    item.position[3] = 0.0f;
    // Growing the table can move it, so a reference taken from Item does not outlive the next
    // AddItem; keep the index instead.
    m_items.push_back(item);
    return static_cast<uint32_t>(m_items.size() - 1);
}

void GrassRenderer::AddPoints(const float (*colours)[4], size_t count, std::vector<int32_t>& out) {
    for (size_t i = 0; i < count; ++i) {
        const float* c = colours[i];
        size_t found = ColourCount();
        for (size_t k = 0; k < ColourCount(); ++k) {
            const float* t = &m_colourTable[4 * k];
            // Alpha is not compared, so the first entry's alpha stays for a shared r, g, b. The
            // search covers entries added by this same call: with an empty table, colours A, B, A
            // give 0, 1, 0.
            if (t[0] == c[0] && t[1] == c[1] && t[2] == c[2]) {
                found = k;
                break;
            }
        }
        if (found == ColourCount()) m_colourTable.insert(m_colourTable.end(), c, c + 4);
        out.push_back(static_cast<int32_t>(found));
    }
}

uint16_t GrassRenderer::AddKind(uint32_t id, float u0, float v0, float u1, float v1, float scale) {
    // Just the low 16 bits of the id count: 0x10005 and 5 give the same kind when scale and
    // rectangle match.
    GrassKindRecord wanted{id & 0xFFFFu, scale, {u0, v0, u1, v1}};
    for (size_t k = 0; k < m_kinds.size(); ++k) {
        const GrassKindRecord& kind = m_kinds[k];
        if (kind.id == wanted.id && kind.scale == wanted.scale &&
            std::memcmp(kind.rect, wanted.rect, sizeof(wanted.rect)) == 0)
            return static_cast<uint16_t>(k);
    }
    // With 65536 kinds the index 65535 is taken, and a further one would not fit the 16-bit
    // result.
    if (m_kinds.size() > 0xFFFF) {
        tpk::DebugPrint("GrassRenderer : more than 65536 grass kinds; kind %u takes kind 0\n", id);
        return 0;
    }
    m_kinds.push_back(wanted);
    return static_cast<uint16_t>(m_kinds.size() - 1);
}

int32_t GrassRenderer::AddOrientation(const float (&q)[4]) {
    m_orientations.push_back({q[0], q[1], q[2], q[3]});
    return static_cast<int32_t>(m_orientations.size() - 1);
}

// Comparing squares avoids a root. The bound itself is near: 8 units away gives 64 and the near
// list, 9 units gives 81 and the far list.
void GrassRenderer::AddVisible(float distanceSq, uint32_t itemId) {
    (distanceSq > kNearDistanceSq ? m_engine->Far() : m_engine->Near()).push_back(itemId);
}

bool GrassRenderer::Upload() {
    std::vector<GrassKindGpu> kinds(m_kinds.size());
    for (size_t k = 0; k < m_kinds.size(); ++k) {
        kinds[k] = GrassKindGpu{{m_kinds[k].id, 0, 0, 0}, {m_kinds[k].scale, 0.0f, 0.0f, 0.0f}, {}};
        std::memcpy(kinds[k].rect, m_kinds[k].rect, sizeof(kinds[k].rect));
    }
    GpuSet& gpu = *m_gpu;
    bool ok = UploadGrassTable(gpu.buffers[kColours], 16, ColourCount(), m_colourTable.data(), "colour");
    // `ok` stands last in each of these lines so that one failed table does not short-circuit the
    // upload of the next.
    ok = UploadGrassTable(gpu.buffers[kOrientations], 16, m_orientations.size(), m_orientations.data(), "orientation") && ok;
    ok = UploadGrassTable(gpu.buffers[kItems], 48, m_items.size(), m_items.data(), "item") && ok;
    return UploadGrassTable(gpu.buffers[kKinds], 48, kinds.size(), kinds.data(), "kind") && ok;
}

bool GrassRenderer::HasTexture() const { return static_cast<bool>(m_gpu->texture); }

const xgl::gs::TextureBase& GrassRenderer::Texture() const { return res::TextureOf(m_gpu->texture.Get()); }

}  // namespace map
