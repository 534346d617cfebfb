#pragma once
// The preload of a placed model (".mdx" without "HAS_ANIMATION"): the model
// as one render object of the map's model renderer with up to two LOD models
// from its class record, or with "DivideRenderType" one render object per
// mesh group; its fixed collision bodies; the variation key that tints its
// instance. The render object always casts shadows.
//
// Made on the loading thread by the map's preload factory; owned by
// MapMgr::preloads; drawn on the render thread through the model renderer;
// Withdraw on the main thread. Distance values are squared world distances.
#include <memory>

#include "base/handles/Buffer.h"
#include "map/loading/MapPreload.h"
#include "map/loading/MapRenderObject.h"
#include "map/physics/RigidBody.h"

namespace map {

class Preload_Model final : public Preload_Base {
public:
    // Used when the class record's radius is above it.
    static constexpr float kMinRadius = 0.01f;

    explicit Preload_Model(const PreloadParam& param);
    ~Preload_Model() override;

    // The render object leaves the occlusion library, the bodies the world.
    void Withdraw() override;

    // 1 / (x² + y² + z² + 1) + (s x 0.0033333334 + y) of the translation
    // and the sum s of the entry's key words' low halves.
    static float VariationKey(const tpk::mt::Matrix& world, uint32_t keySum);

    const RenderObject& Object() const { return m_object; }
    const RigidBody& Body() const { return m_body; }
    RigidBody& Body() { return m_body; }
    // Empty unless the model is divided.
    const tpk::ut::Buffer<RenderObject>* Divided() const { return m_divided.get(); }
    // The distance value the render objects were built with (-1: no limit).
    float CullValue() const { return m_cull; }

private:
    RenderObject m_object;
    RigidBody m_body;
    std::unique_ptr<tpk::ut::Buffer<RenderObject>> m_divided;
    tpk::ut::SmartPtr<res::Holder> m_collision;
    float m_cull = -1.0f;
};

}  // namespace map
