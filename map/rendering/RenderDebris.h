#pragma once
// A moving piece of a map model (collapse debris, a broken tree trunk): one
// occlusion object whose box follows the piece's world matrix, drawn by the
// map's model renderer as dynamic units (one per mesh it draws). When the
// occlusion system finds it visible it queues its units and stamps the time,
// so that the owner can remove debris nobody has seen for a while.
//
// Built by its owner on the main thread (the build runs under the model
// renderer's lock and re-enters it for the colour); Render runs on the
// render thread. The last-drawn time is guarded by a spin lock because
// NotSeenFor runs on the game thread. The model renderer must outlive it.
// Times in performance-counter ticks; NotSeenFor compares seconds.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "map/loading/MapModelRenderer.h"

namespace map {

class MapMgr;

// While set, every drawn debris piece also draws the edges of its box as
// lines (the developer's "map_obj_break_show"); starts cleared. Written on
// the main thread, read on the render thread.
inline std::atomic<bool> DebrisDisplayFlag{false};

// The twelve edges of the unit box placed by `box` (rows: the scaled axes,
// then the centre), as 24 line-list points.
void BoxEdgePoints(const tpk::mt::Matrix& box, float (&out)[24][3]);

// One mesh of one model drawn at the owner's world matrix.
struct RenderUnit_Dynamic : RenderUnit {
    // The world matrix's first three columns, translation included.
    void WriteInstance(const ModelRendererEnv& env, float (&out)[12]) const override;

    const tpk::mt::Matrix* world = nullptr;
    int32_t mesh = -1;  // index of the mesh in the model; -1: none found
};

class RenderDebris : public xgs::umbra::Object {
public:
    static constexpr uint32_t kDrawn = 0x1;
    // Failed lock attempts between two 1 ms sleeps.
    static constexpr uint32_t kSpinsPerSleep = 1024;

    RenderDebris();
    ~RenderDebris() override;

    // The piece of `description` at `world`: a single mesh of its first
    // model when it names one, else every mesh of every model slot up to the
    // first empty one, each mesh a unit; the box covers what it draws. With
    // `immediate` the occlusion object is made now (in the scene's cell),
    // else its making is queued on the manager's occlusion requests. False
    // when no mesh was found.
    bool Build(ModelRenderer& renderer, MapMgr* manager, const tpk::mt::Matrix& world,
               const RenderItemDesc& description, bool immediate);
    // Stores the matrix and moves the box: at once when the occlusion object
    // exists, else through the manager's queue, behind the queued creation.
    // Main thread.
    void QueueMatrix(MapMgr* manager, const tpk::mt::Matrix& world);
    // Stores the matrix and moves the occlusion object's box at once.
    void SetMatrix(const tpk::mt::Matrix& world);
    // True when the piece was last drawn more than `seconds` ago.
    bool NotSeenFor(float seconds) const;

    // Queues the units in phases 0, 1 and 3; phase 1 leaves the drawn flag
    // clear, a depth view sets it.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The occlusion box: scaled by the half extents, moved to the centre,
    // then placed by the world matrix.
    tpk::mt::Matrix BoxMatrix() const;
    const tpk::mt::Matrix& World() const { return m_world; }
    const float* Centre() const { return m_centre; }
    const float* HalfExtents() const { return m_half; }
    uint32_t Flags() const { return m_flags.load(); }
    size_t UnitCount() const { return m_units.size(); }
    const RenderUnit_Dynamic& Unit(size_t index) const { return *m_units[index]; }
    // Tests move the stamp back in time.
    void SetLastDrawn(uint64_t counter);

private:
    void Lock() const;
    void Unlock() const;

    tpk::mt::Matrix m_world = tpk::mt::kIdentityMatrix;
    float m_centre[3] = {};
    float m_half[3] = {};
    std::vector<std::unique_ptr<RenderUnit_Dynamic>> m_units;
    ModelRenderer* m_renderer = nullptr;
    std::atomic<uint32_t> m_flags{0};
    mutable std::atomic<int32_t> m_lock{0};
    uint64_t m_lastDrawn = 0;
};

}  // namespace map
