#pragma once
// The model renderer of the map: the tables its render objects and debris
// refer to (rotations with their matrices, tint colours, one group per
// distinct model), the build that turns a list of item descriptions into a
// render object with its occlusion set-up, and the instanced drawing. Map
// objects never draw themselves: when the occlusion system finds one
// visible, it only queues its units (RenderQueue::Push); the map renderer
// opens a queue at the start of a pass and drains it at its end
// (RenderQueue::internal_Render), drawing each queued mesh once with all
// its instances written into the context's dynamic instance stream.
//
// One per loaded map, held by the map renderer through a shared handle.
// Builds run on the loading thread or the main thread under the recursive
// lock; queueing and drawing run on the render thread without it (the
// group lists are invalidated by the frame stamp, never cleared). Distance
// values and switch distances are squared world distances.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "map/loading/MapRenderObject.h"
#include "platform/os/Os.h"

namespace tpm {
struct Mesh;
}

namespace map {

class MapMgr;

namespace res {
class Holder_Model;
}

// The units of one mesh of a model queued in the current pass.
struct RenderMeshGroup {
    uint32_t mesh = 0;  // index in the model's meshes
    uint32_t stamp = 0;
    RenderMeshGroup* next = nullptr;
    RenderUnit* units = nullptr;
    uint32_t count = 0;

    void Reset() {
        units = nullptr;
        count = 0;
    }
};

// One distinct model: its whole-model units and its mesh groups queued in
// the current pass. The mesh groups are made (one per mesh, in model order)
// the first time a unit of a single mesh needs them, and never move.
struct RenderModelGroup {
    tpk::ut::SmartPtr<res::Holder> model;
    res::Holder_Model* holder = nullptr;
    uint32_t stamp = 0;
    RenderModelGroup* next = nullptr;
    RenderUnit* units = nullptr;
    uint32_t count = 0;
    std::unique_ptr<RenderMeshGroup[]> meshGroups;
    uint32_t meshGroupCount = 0;
    RenderMeshGroup* meshes = nullptr;  // head of the queued mesh groups
    bool warned = false;                // a mesh without instance data was reported

    void Reset() {
        units = nullptr;
        count = 0;
        meshes = nullptr;
    }
};

// The tables every unit reads when it writes its instance data.
struct ModelRendererEnv {
    // Components that differ by less than this share a rotation.
    static constexpr float kRotationTolerance = 0.005f;

    std::vector<tpk::mt::Quaternion> rotations;
    uint16_t cachedRotation = RenderItem::kNoRotation;
    std::vector<tpk::mt::Matrix> rotationMatrices;
    TintTable colours;
    std::vector<std::unique_ptr<RenderModelGroup>> groups;
    uint32_t stamp = 1;

    // Null for kNoRotation (the identity) and for an index without a matrix.
    const tpk::mt::Matrix* RotationMatrix(uint16_t index) const {
        return index < rotationMatrices.size() ? &rotationMatrices[index] : nullptr;
    }
};

class ModelRenderer {
public:
    using Env = ModelRendererEnv;

    // The cull distance a build records is sqrt(D) + kCullMargin.
    static constexpr float kCullMargin = 5.0f;
    // Half extents of a build's box are at least this.
    static constexpr float kMinHalfExtent = 1.1920929e-7f;

    // The models queued in the current pass, most recently queued first.
    class RenderQueue {
    public:
        explicit RenderQueue(Env& env) : m_env(env) {}
        // A new pass: the frame stamp moves on and the queue is empty; the
        // groups are reset when they are next pushed.
        void Open();
        // A whole-model unit, or a unit of one mesh of the model.
        void Push(RenderModelGroup& group, RenderUnit& unit);
        void Push(RenderModelGroup& group, RenderMeshGroup& mesh, RenderUnit& unit);
        // Draws the queue for a phase: the models whose holder takes the
        // phase (bit n), each queued mesh once with all its instances;
        // meshes of single-mesh units only when they have parts for the
        // phase (translucent ones in phase 2, opaque ones otherwise).
        void internal_Render(xgl::gs::Context& context, const Env& env, int32_t phase,
                             const xgs::umbra::RenderSetting& setting);
        RenderModelGroup* Head() const { return m_head; }
        // Instances queued for a drawn phase, by phase, and the instanced
        // draws issued since the queue was made (diagnostics and tests).
        uint64_t Drawn(int32_t phase) const { return phase >= 0 && phase < 4 ? m_drawn[phase].load() : 0; }
        uint64_t DrawCalls() const { return m_drawCalls.load(); }
        // The most instances one draw has taken.
        uint32_t LargestDraw() const { return m_largestDraw.load(); }

    private:
        // One instanced draw of `count` units of mesh `mesh`, in chunks that
        // fit the dynamic instance buffer.
        void DrawMesh(xgl::gs::Context& context, const Env& env, RenderModelGroup& group, uint32_t mesh,
                      RenderUnit* units, uint32_t count, int32_t phase);

        Env& m_env;
        RenderModelGroup* m_head = nullptr;
        std::atomic<uint64_t> m_drawn[4] = {};
        std::atomic<uint64_t> m_drawCalls{0};
        std::atomic<uint32_t> m_largestDraw{0};
    };

    ModelRenderer();
    ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    // Nothing for an empty list. Otherwise reserves the object's items for
    // the whole list and appends one enabled item per description with one
    // unit per level that has a model (levels end at the first empty one);
    // sets each description's index, the object's squared radius and, when
    // asked, the box matrix (rows 0-2 the half-extent axes, row 3 the
    // centre, then times the object's world matrix). With `manager` it
    // records the object's creation with the box, the shadow bit and, when
    // D > 0, the cull distance (0, sqrt(D) + kCullMargin). False when
    // nothing was built.
    bool BuildRenderObject(RenderObject& object, RenderItemDescList& list, float distanceValue,
                           tpk::mt::Matrix* bounds, MapMgr* manager);
    // For each enabled item whose distance value is 0 or less or above b:
    // walking its levels in order up to the first whose switch distance is
    // not below b, the last with a switch distance of 0 or more (3 when
    // none).
    static void SelectLevels(RenderObject& object, float b);
    // Render thread: chooses the levels by the squared distance d, queues
    // each drawn item's chosen level and, in phase 1, tells the owning
    // preload that it was drawn. The translucent phase queues nothing: its
    // draw takes what phase 1 queued.
    void Render(RenderObject& object, xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting, float d);
    // Render without the queue: the levels chosen and the preload told, for
    // a view nothing shows.
    void Account(RenderObject& object, xgs::umbra::RenderPhase phase, float d);

    // The rotation's index in the list: the cached one or the first whose
    // four components all lie within kRotationTolerance, else appended (with
    // its matrix). The identity, compared exactly, is kNoRotation and never
    // stored. kNoRotation too when the list is full.
    uint16_t FindOrAddRotation(const tpk::mt::Quaternion& rotation);
    // The model's group index, a fresh group appended when absent; -1 for a
    // holder that is no model.
    int32_t FindOrAddModelGroup(const tpk::ut::SmartPtr<res::Holder>& model);
    // The position of `mesh` in the group's model (its mesh groups made on
    // first need); -1 when the model does not hold it.
    int32_t FindMesh(RenderModelGroup& group, const tpm::Mesh* mesh);
    // One matrix per stored rotation (the end of the map's object set-up).
    void BuildRotationMatrices();
    // The colour's index in the tint table, 0xFFFF without one.
    uint16_t FindOrAddColour(const TintTable::Colour* colour);

    Env& GetEnv() { return m_env; }
    const Env& GetEnv() const { return m_env; }
    RenderQueue& Queue() { return m_queue; }
    pal::os::CriticalSection& Lock() { return m_lock; }

    TintTable& Tints() { return m_env.colours; }
    size_t ModelCount() const { return m_env.groups.size(); }
    const res::Holder* Model(int32_t index) const;
    RenderModelGroup* Group(int32_t index) const;
    // Instances drawn since the model renderer was made, by phase.
    uint64_t DrawnItems(xgs::umbra::RenderPhase phase) const { return m_queue.Drawn(phase); }

private:
    void MakeMeshGroups(RenderModelGroup& group);

    pal::os::CriticalSection m_lock;
    Env m_env;
    RenderQueue m_queue;
};

}  // namespace map
