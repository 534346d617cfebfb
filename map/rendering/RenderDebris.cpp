/*
 * Gathers the meshes a description names into draw units, wraps them in one box, and serves the
 * occlusion system and the model renderer's queue from a single world matrix. Build has to come
 * first: it fills the units, the centre and half extents, and the renderer pointer that Render
 * reads. QueueMatrix and SetMatrix later replace the stored matrix, which the units see through a
 * pointer and the box through BoxMatrix. Render stamps the time under a small spin lock, and
 * NotSeenFor measures from that stamp.
 */
#include "map/rendering/RenderDebris.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelInstance.h"
#include "map/loading/MapMgr.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/os/Os.h"

namespace map {

namespace {

// Starts inside out, so the first min and max take a node's values whatever they are.
struct Box {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // Testing x alone is enough, because GrowByNode widens the three axes together.
    bool Empty() const { return lo[0] > hi[0]; }
};

// Grows the box by a mesh's node box (centre ± half extents).
bool GrowByNode(Box& box, const res::Holder_Model& holder, const tpm::Mesh& mesh) {
    const tpm::ModelGpuData& data = const_cast<res::Holder_Model&>(holder).InstanceData();
    // A node index outside the model's nodes leaves the box untouched, and Build then adds no unit
    // for that mesh.
    if (mesh.node < 0 || static_cast<size_t>(mesh.node) >= data.nodes.size()) return false;
    const tpm::InstanceNode& node = data.nodes[static_cast<size_t>(mesh.node)];
    for (int c = 0; c < 3; ++c) {
        box.lo[c] = std::min(box.lo[c], node.centre[c] - node.halfExtents[c]);
        box.hi[c] = std::max(box.hi[c], node.centre[c] + node.halfExtents[c]);
    }
    return true;
}

}  // namespace

void RenderUnit_Dynamic::WriteInstance(const ModelRendererEnv&, float (&out)[12]) const {
    const tpk::mt::Matrix& m = world ? *world : tpk::mt::kIdentityMatrix;
    // Each run of four floats is one matrix column, so the translation in row 3 lands in out[3],
    // out[7] and out[11].
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 4; ++r) out[4 * k + r] = m.m[r][k];
}

// The stamp starts at construction, so a piece that is never drawn counts as unseen from that
// moment and not from counter zero. The largest float as squared distance leaves culling
// practically unlimited until a real distance is set.
RenderDebris::RenderDebris() : m_lastDrawn(pal::os::QueryPerformanceCounter()) {
    SetCullDistanceSquared(3.4028235e38f);
    SetBitmask(kOpaqueBit);
}

RenderDebris::~RenderDebris() = default;

void RenderDebris::Lock() const {
    uint32_t failures = 0;
    for (;;) {
        // A failed exchange writes the value it saw into expected, so it must be reset to 0 on
        // each try; a leftover -1 would match a held lock and take it a second time.
        int32_t expected = 0;
        if (m_lock.compare_exchange_weak(expected, -1, std::memory_order_acquire)) return;
        if (++failures % kSpinsPerSleep == 0) pal::os::SleepMs(1);
    }
}

// The release store pairs with the acquire in Lock, so the next holder sees the stamp written
// under the lock.
void RenderDebris::Unlock() const { m_lock.store(0, std::memory_order_release); }

bool RenderDebris::Build(ModelRenderer& renderer, MapMgr* manager, const tpk::mt::Matrix& world,
                         const RenderItemDesc& description, bool immediate) {
    std::lock_guard<pal::os::CriticalSection> lock(renderer.Lock());
    m_units.reserve(m_units.size() + 3);
    m_world = world;
    m_renderer = &renderer;
    const uint16_t tint = renderer.FindOrAddColour(description.hasTint ? &description.tint : nullptr);
    auto addUnit = [&](int32_t groupIndex, int32_t mesh) {
        auto unit = std::make_unique<RenderUnit_Dynamic>();
        unit->model = groupIndex;
        unit->group = renderer.Group(groupIndex);
        unit->tint = tint;
        unit->key = description.key;
        // The unit points at the member, so later matrix changes reach it without an update. This
        // holds only while the object stays at its address.
        unit->world = &m_world;
        unit->mesh = mesh;
        m_units.push_back(std::move(unit));
    };
    Box box;
    if (description.meshGroup >= 0) {
        const int32_t groupIndex = renderer.FindOrAddModelGroup(description.levels[0].model);
        RenderModelGroup* group = renderer.Group(groupIndex);
        const tpm::res::ModelResource* model = group ? group->holder->Model() : nullptr;
        const auto wanted = static_cast<size_t>(description.meshGroup);
        if (model && wanted < model->meshes.size()) {
            const int32_t mesh = renderer.FindMesh(*group, &model->meshes[wanted]);
            // The order of the tests matters: the box grows only for a mesh the renderer knows,
            // and a unit is added only once the box covers it.
            if (mesh >= 0 && GrowByNode(box, *group->holder, model->meshes[wanted])) addUnit(groupIndex, mesh);
        }
    } else {
        // Every mesh of every model draws as a unit of its own.
        for (const RenderItemDesc::Level& level : description.levels) {
            const int32_t groupIndex = renderer.FindOrAddModelGroup(level.model);
            RenderModelGroup* group = renderer.Group(groupIndex);
            // A missing group ends the walk over the levels, while a group without a model skips
            // just that level.
            if (!group) break;
            const tpm::res::ModelResource* model = group->holder->Model();
            if (!model) continue;
            for (const tpm::Mesh& source : model->meshes) {
                const int32_t mesh = renderer.FindMesh(*group, &source);
                if (mesh >= 0 && GrowByNode(box, *group->holder, source)) addUnit(groupIndex, mesh);
            }
        }
    }
    // Units are added only after the box has grown, so an empty box also means that this call
    // added none.
    if (box.Empty()) {
        tpk::DebugPrint("RenderDebris : the description names no mesh to draw\n");
        return false;
    }
    // The box's corners placed by the description's matrix.
    Box placed;
    for (int corner = 0; corner < 8; ++corner) {
        float p[3];
        // Bit c of the corner number picks the high or low side on axis c: corner 5 (binary 101)
        // takes high x, low y and high z.
        for (int c = 0; c < 3; ++c) p[c] = (corner >> c) & 1 ? box.hi[c] : box.lo[c];
        for (int c = 0; c < 3; ++c) {
            const tpk::mt::Matrix& m = description.matrix;
            // Row vector times matrix, with the translation in row 3. All eight corners are
            // transformed because a rotation can make any of them the extreme one.
            const float v = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
            placed.lo[c] = std::min(placed.lo[c], v);
            placed.hi[c] = std::max(placed.hi[c], v);
        }
    }
    for (int c = 0; c < 3; ++c) {
        m_centre[c] = 0.5f * (placed.lo[c] + placed.hi[c]);
        // The lower limit keeps a flat mesh from giving BoxMatrix an axis of zero length.
        m_half[c] = std::max(0.5f * (placed.hi[c] - placed.lo[c]), ModelRenderer::kMinHalfExtent);
    }
    // The description's distance is a square, and zero or less sets no limit. For 10000 the far
    // distance is 100 plus the margin; the margin belongs to the plain distance, so the root is
    // taken first and the sum squared again where a square is wanted.
    const float cull = description.distance < 0.0f ? 0.0f : description.distance;
    const tpk::mt::Matrix boxMatrix = BoxMatrix();
    if (immediate) {
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (scene && Create(scene->GetCell(), boxMatrix)) {
            SetBitmask(Bitmask() | kShadowBit);
            if (cull > 0.0f) {
                const float far = std::sqrt(cull) + ModelRenderer::kCullMargin;
                if (Library()) Library()->SetCullDistance(0.0f, far);
                SetCullDistanceSquared(far * far);
            }
        }
    } else if (manager) {
        // The creation is recorded ahead of the bit and the distance, which refer to the object it
        // makes.
        manager->RecordCreateObject(this, boxMatrix);
        manager->RecordSetBit(this, kShadowBit, true);
        if (cull > 0.0f) manager->RecordCullDistance(this, 0.0f, std::sqrt(cull) + ModelRenderer::kCullMargin);
    }
    return true;
}

void BoxEdgePoints(const tpk::mt::Matrix& box, float (&out)[24][3]) {
    // Corner k has the signs of its bits 0, 1, 2 on x, y, z; an edge joins
    // two corners one bit apart.
    float corners[8][3];
    for (int k = 0; k < 8; ++k) {
        const float s[3] = {(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f};
        for (int c = 0; c < 3; ++c)
            corners[k][c] = box.m[3][c] + s[0] * box.m[0][c] + s[1] * box.m[1][c] + s[2] * box.m[2][c];
    }
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // An edge is emitted only from its end with the bit clear, so each appears once:
            // corner 0 starts three edges, corner 7 none, twelve in total.
            if (k & bit) continue;
            for (int c = 0; c < 3; ++c) {
                out[n][c] = corners[k][c];
                out[n + 1][c] = corners[k | bit][c];
            }
            n += 2;
        }
    }
}

tpk::mt::Matrix RenderDebris::BoxMatrix() const {
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    for (int c = 0; c < 3; ++c) {
        box.m[c][c] = m_half[c];
        box.m[3][c] = m_centre[c];
    }
    // With row vectors the left matrix applies first, so the scale and centre act in the piece's
    // own space before the world matrix places the result.
    tpk::mt::Matrix::Multiply(box, box, m_world);
    return box;
}

void RenderDebris::QueueMatrix(MapMgr* manager, const tpk::mt::Matrix& world) {
    // Stored before anything else, because BoxMatrix reads the member. Without an occlusion object
    // or a manager, storing is all that happens.
    m_world = world;
    // A queued record names this object until the next world-step begin;
    // its owner may drop it before then (a piece that fell out of the world),
    // so once the object exists the box moves now, on this same thread.
    if (Library()) {
        xgs::umbra::Object::SetMatrix(BoxMatrix());
        return;
    }
    if (manager) manager->RecordSetMatrix(this, BoxMatrix());
}

void RenderDebris::SetMatrix(const tpk::mt::Matrix& world) {
    m_world = world;
    if (Library()) xgs::umbra::Object::SetMatrix(BoxMatrix());
}

bool RenderDebris::NotSeenFor(float seconds) const {
    Lock();
    const uint64_t last = m_lastDrawn;
    Unlock();
    const uint64_t now = pal::os::QueryPerformanceCounter();
    // The counters are unsigned, so a stamp ahead of now would wrap to a huge difference; it
    // counts as zero elapsed instead. At 10,000,000 ticks per second, 25,000,000 ticks are 2.5
    // seconds, which is true for a limit of 2.
    const double elapsed = now > last ? static_cast<double>(now - last) : 0.0;
    return elapsed / static_cast<double>(pal::os::QueryPerformanceFrequency()) > seconds;
}

void RenderDebris::SetLastDrawn(uint64_t counter) {
    Lock();
    m_lastDrawn = counter;
    Unlock();
}

void RenderDebris::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                         const xgs::umbra::RenderSetting&) {
    if (phase < 0 || phase > 3 || phase == xgs::umbra::kPhaseTranslucent) return;
    Lock();
    // Stamped before the units are looked at, so being found visible counts as seen even if no
    // unit is pushed.
    m_lastDrawn = pal::os::QueryPerformanceCounter();
    Unlock();
    m_flags.fetch_or(kDrawn);
    if (m_renderer) {
        ModelRenderer::RenderQueue& queue = m_renderer->Queue();
        for (const auto& unit : m_units) {
            RenderModelGroup* group = unit->group;
            // The mesh number indexes meshGroups directly, so both -1 and a number past the
            // group's count have to be skipped here.
            if (!group || unit->mesh < 0 || static_cast<uint32_t>(unit->mesh) >= group->meshGroupCount) continue;
            queue.Push(*group, group->meshGroups[unit->mesh], *unit);
        }
    }
    if (phase == xgs::umbra::kPhaseOpaque) {
        m_flags.fetch_and(~kDrawn);
        if (DebrisDisplayFlag.load(std::memory_order_relaxed)) {
            static constexpr float kEdgeColour[4] = {1.0f, 0.9f, 0.1f, 1.0f};
            float edges[24][3];
            BoxEdgePoints(BoxMatrix(), edges);
            xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kEdgeColour,
                                                        static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList),
                                                        edges, 24);
        }
    }
}

}  // namespace map
