#pragma once
// The model renderer of the map: the tables its render objects refer to
// (models, item matrices, tint colours), the build that turns a list of item
// descriptions into a render object with its occlusion set-up, the choice of
// each item's detail level by the viewer's distance, and the drawing of the
// chosen levels with the model library in every pass the model takes part in
// (opaque, shadow casters, translucent), as the plain static models draw.
//
// One per map renderer link (MapRendererLink::Models). Builds run on the
// loading thread or the main thread, drawing on the render thread; the
// recursive lock orders them. Reset (map unload, load start) runs while
// nothing draws. Distance values and switch distances are squared world
// distances.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/math/Matrix.h"
#include "map/loading/MapRenderObject.h"
#include "platform/os/Os.h"

namespace map {

class MapMgr;

class ModelRenderer {
public:
    // The cull distance a build records is sqrt(D) + kCullMargin.
    static constexpr float kCullMargin = 5.0f;
    // Items refer to their matrix by a 16-bit index.
    static constexpr size_t kMaxMatrices = 0xFFFF;

    // Nothing for an empty list. Otherwise reserves the object's items for
    // the whole list and appends one visible item per description with one
    // unit per level that has a model; sets each description's index, the
    // object's squared radius and, when asked, the bounds matrix (rows 0-2
    // the half-extent axes, row 3 the centre). With `manager` it records the
    // object's creation at the bounds, the shadow bit and, when D > 0, the
    // cull distance (near 0, far sqrt(D) + kCullMargin); the translucent bit
    // too when a level's model has translucent parts. False when nothing was
    // built.
    bool BuildRenderObject(RenderObject& object, RenderItemDescList& list, float distanceValue,
                           tpk::mt::Matrix* bounds, MapMgr* manager);
    // For each visible item whose distance value is 0 or less or above b:
    // the last level, in order, whose switch distance is 0 or more and below
    // b (3 when none).
    static void SelectLevels(RenderObject& object, float b);
    // Render thread: chooses the levels by the object's squared distance,
    // marks the owning preload drawn and draws each visible item's level.
    void Draw(RenderObject& object, xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
              const xgs::umbra::RenderSetting& setting);

    // Drops every table (the map's models go with it).
    void Reset();

    TintTable& Tints() { return m_tints; }
    size_t ModelCount() const { return m_models.size(); }
    const res::Holder* Model(int32_t index) const;
    const tpk::mt::Matrix* ItemMatrix(uint16_t index) const;
    // Items drawn since the last reset, by pass (diagnostics and tests).
    uint64_t DrawnItems(xgs::umbra::RenderPhase phase) const;

private:
    int32_t FindOrAddModel(const tpk::ut::SmartPtr<res::Holder>& model);

    pal::os::CriticalSection m_lock;
    std::vector<tpk::ut::SmartPtr<res::Holder>> m_models;
    std::vector<tpk::mt::Matrix> m_matrices;
    TintTable m_tints;
    std::atomic<uint64_t> m_drawn[4] = {};
    std::vector<tpk::mt::Matrix> m_palette;
};

}  // namespace map
