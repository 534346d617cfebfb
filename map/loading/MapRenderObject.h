#pragma once
// The drawn form of placed map models. A RenderObject is one occlusion
// object holding render items (placements), each item one placed model with
// up to three detail levels (RenderObject::Unit). The owner describes its
// items (RenderItemDesc) and hands the list to the model renderer's build
// (ModelRenderer::BuildRenderObject), which fills the object and records its
// occlusion set-up in the map command queue; when the occlusion system finds
// the object visible, its Render only queues the chosen level of each item
// with the model renderer, which draws every queued mesh once with all its
// instances. Afterwards owners only change an item's enabled flag. The tint
// table holds the colours units refer to, each colour once.
//
// Built on the loading thread (preloads) or the main thread (map objects)
// under the model renderer's lock; queued and drawn on the render thread
// without locks. A built render object must stay where it is until the map
// command queue has run (the recorded commands hold its address). Distance
// values and switch distances are squared world distances, compared with
// the viewer's squared distance; positions in world units.
#include <array>
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

namespace map {

class ModelRenderer;
class Preload_Base;
struct ModelRendererEnv;
struct RenderItem;
struct RenderModelGroup;

namespace res {
class Holder;
}

// One instance the model renderer draws: one placement of a model, or one
// mesh of one. The queue links units of the same group through `next`; a
// unit is linked at most once per queue (its stamp).
struct RenderUnit {
    // Bytes of the placement rows every instance record starts with.
    static constexpr uint32_t kInstanceBytes = 48;

    virtual ~RenderUnit() = default;
    // Three rows of four floats: row k holds column k of the placement's
    // rotation (or world matrix) and, in its fourth component, the
    // translation's component k.
    virtual void WriteInstance(const ModelRendererEnv& env, float (&out)[12]) const = 0;

    uint32_t stamp = 0;
    int32_t model = -1;  // index of the model group in the model renderer
    RenderModelGroup* group = nullptr;
    RenderUnit* next = nullptr;
    uint16_t tint = 0xFFFF;  // index in the tint table; 0xFFFF: the material's own colours
    float key = 0.0f;        // the instance value: the item's variation key
};

// One detail level of a render item.
struct RenderObjectUnit : RenderUnit {
    void WriteInstance(const ModelRendererEnv& env, float (&out)[12]) const override;

    uint64_t value = 0;  // 0: the whole model; g + 1: its mesh g only
    RenderItem* item = nullptr;
    float switchDistance = 0.0f;
};

struct RenderItem {
    static constexpr uint16_t kVisible = 0x1;
    static constexpr uint16_t kNoLevel = 3;
    static constexpr uint16_t kNoRotation = 0xFFFF;

    // Not drawn when above 0 and the viewer's distance value reaches it.
    float distance = 0.0f;
    float position[3] = {};
    uint16_t rotation = kNoRotation;  // index in the model renderer's rotation list
    uint16_t currentLevel = kNoLevel;
    uint16_t flags = 0;
    tpk::ut::Buffer<RenderObjectUnit> levels;

    bool IsVisible() const { return (flags & kVisible) != 0; }
    void SetVisible(bool on) { flags = on ? (flags | kVisible) : (flags & ~kVisible); }
};

class RenderObject : public xgs::umbra::Object {
public:
    using Unit = RenderObjectUnit;

    RenderObject() = default;
    // Copies the items (their levels element by element, the levels' item
    // pointers moved to the copy's own items), the two values, the world
    // matrix pointer and the owning preload. Only render objects that were
    // not built are copied: the copy starts with no library object of its
    // own and the source's draw-list bits and cull distance.
    RenderObject(const RenderObject& other);
    RenderObject& operator=(const RenderObject&) = delete;
    ~RenderObject() override;

    // Exactly n item slots (the first min(count, n) items kept); false for
    // n = 0. Nothing happens when the capacity is n already.
    bool ReserveItems(uint64_t n);

    // Queues the items' chosen levels with the model renderer that built
    // it, by the squared distance the occlusion system stored.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    // The same with the squared distance given.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting& setting,
                float distance);
    // The levels chosen and the preload told as Render does, nothing queued.
    void Account(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                 const xgs::umbra::RenderSetting& setting) override;

    tpk::ut::Buffer<RenderItem> items;
    uint32_t value = 0;
    float radiusSquared = 0.0f;  // of the items' bounding box, set by the build
    const tpk::mt::Matrix* worldMatrix = nullptr;  // not owned; items lie relative to it
    Preload_Base* ownerPreload = nullptr;
    ModelRenderer* renderer = nullptr;  // set by the build
};

// The colours of the map's units, 16 bytes each; units refer to a colour by
// its position.
class TintTable {
public:
    using Colour = std::array<float, 4>;
    // The first colour with the same r, g and b (alpha not compared), else
    // the colour appended; its position. 0xFFFF when the table is full.
    uint16_t FindOrAdd(const Colour& colour);
    const tpk::ut::Buffer<Colour>& Colours() const { return m_colours; }
    void Clear() { m_colours.Free(); }

private:
    tpk::ut::Buffer<Colour> m_colours;
};

// One item handed to the build: its matrix (relative to the render object's
// world matrix), up to three levels {model, switch distance}, its distance
// value, an optional tint, the variation key and the one mesh it draws
// (divided models; debris made of one mesh of the first model). The build
// sets `index`.
struct RenderItemDesc {
    struct Level {
        tpk::ut::SmartPtr<res::Holder> model;
        float switchDistance = 0.0f;
    };
    tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
    Level levels[3];
    float distance = 0.0f;
    bool hasTint = false;
    TintTable::Colour tint{1.0f, 1.0f, 1.0f, 1.0f};
    float key = 0.0f;
    int32_t meshGroup = -1;  // -1: the whole model
    int32_t index = -1;

    // Level 0 = {model, 0}, the tint only when given, index -1; callers set
    // levels 1 and 2 themselves.
    static void Init(RenderItemDesc& desc, const tpk::mt::Matrix& matrix, tpk::ut::SmartPtr<res::Holder> model,
                     float distance, const TintTable::Colour* tint, float key);
};

using RenderItemDescList = tpk::ut::Buffer<RenderItemDesc>;

}  // namespace map
