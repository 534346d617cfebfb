#pragma once
// Small scene objects with which the developer's test-scene commands fill an
// otherwise empty scene, to exercise the scene system, the physics world and
// the occlusion culling without any game object: a falling box and sphere, a
// static block, two ground slabs (one drawn with the grid texture, one as a
// plain white box) and an object that measures the physics world and then
// drops spheres over its whole volume.
//
// Made through the scene system's typed creation (CreateBoxObject and the
// rest) from a record whose world matrix places them; owned by the scene's
// lists and updated on the main thread. The drawn ones are their own
// occlusion object: the render thread calls Render for every pass in which
// the occlusion system reports them visible. World units, masses in
// kilograms.
#include <cstdint>

#include "animation_physics/physics/RigidBody.h"
#include "animation_physics/visibility/Object.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "framework/scene/SceneObject.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "platform/physics/Body.h"

// Base of the five drawn test objects: the body and the occlusion object.
class TestSceneObjectBase : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    // Occlusion bitmask: the opaque pass and the shadow casters.
    static constexpr uint32_t kOcclusionMask = 0x10000000u | 0x40000000u;

    explicit TestSceneObjectBase(xgs::game::SceneObject::InitParamBase& param);
    ~TestSceneObjectBase() override;

    const xgs::havok::RigidBody& Body() const { return m_body; }

protected:
    // The body in the scene's physics world, placed by the transform; the
    // filter word is written after creation unless it is kKeepFilter.
    static constexpr uint32_t kKeepFilter = 0xFFFFFFFFu;
    bool MakeBody(bool sphere, const tpk::mt::Matrix& transform, const tpk::mt::Vector& size, bool fixed,
                  uint32_t filterInfo);
    // The body's current transform as a matrix (rows: axes, position).
    tpk::mt::Matrix BodyMatrix() const;
    // Makes the occlusion object in the scene's current cell.
    void MakeOcclusion(const tpk::mt::Matrix& world);
    // Depth test on, alpha blending, back faces culled, then the mesh.
    static void DrawSharedMesh(xgl::gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                               bool sphere);

    xgs::havok::RigidBody m_body;
};

// Contacts cause nothing; the listener is added so that the body reports
// them as any game body does.
class NullContactListener : public pal::physics::ContactListener {};

class BoxObject final : public TestSceneObjectBase {
public:
    static constexpr float kHalfExtent = 1.0f;
    explicit BoxObject(xgs::game::SceneObject::InitParamBase& param);
    ~BoxObject() override;
    void SafeUpdate() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

private:
    NullContactListener m_listener;
    tpk::mt::Vector m_halfExtents{1.0f, 1.0f, 1.0f, 1.0f};
};

class SphereObject final : public TestSceneObjectBase {
public:
    // The record of a sphere: the scene-object record and the radius. Any
    // other record gives the radius kDefaultRadius.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        float radius = 1.0f;
    };
    static constexpr float kDefaultRadius = 1.0f;
    // The point light each sphere adds in the main view's opaque pass.
    static constexpr float kLightRadius = 100.0f;

    explicit SphereObject(xgs::game::SceneObject::InitParamBase& param);
    ~SphereObject() override;
    void SafeUpdate() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    float GetRadius() const { return m_radius; }

private:
    NullContactListener m_listener;
    float m_radius = kDefaultRadius;
};

// A fixed block whose half extents are the lengths of the record matrix's
// three axis rows.
class BuildingObject final : public TestSceneObjectBase {
public:
    static constexpr uint32_t kFilterInfo = 13;
    explicit BuildingObject(xgs::game::SceneObject::InitParamBase& param);
    ~BuildingObject() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    const tpk::mt::Vector& HalfExtents() const { return m_halfExtents; }

private:
    tpk::mt::Vector m_halfExtents{1.0f, 1.0f, 1.0f, 1.0f};
};

// The 900 x 900 ground slab with its top face at height 0, drawn as one
// quad with the grid texture repeating every 4 units.
class GridTileObject final : public TestSceneObjectBase {
public:
    static constexpr uint32_t kFilterInfo = 15;
    static constexpr float kHalfX = 450.0f;
    static constexpr float kHalfY = 1.0f;
    static constexpr float kHalfZ = 450.0f;
    static constexpr float kTextureRepeat = 4.0f;
    static constexpr const char16_t* kTexturePath = u"app:/debug/gridtile.dds";
    explicit GridTileObject(xgs::game::SceneObject::InitParamBase& param);
    ~GridTileObject() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

private:
    xgl::gs::TextureFile m_texture;
    xgl::gs::SamplerState m_sampler;
};

// The same slab drawn as a plain white box.
class GroundObject final : public TestSceneObjectBase {
public:
    static constexpr uint32_t kFilterInfo = 13;
    explicit GroundObject(xgs::game::SceneObject::InitParamBase& param);
    ~GroundObject() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
};

// Measures the physics world (the union of its objects' bounds, boxes with a
// diagonal over 1000 left out) and then, one per step, drops a sphere of
// radius kStep on a grid of kStep over that volume (y fastest, then x, then
// z), keeping at most kMaxSpheres of them; it retires once z passes the top.
class WorldTestObject final : public xgs::game::SceneObject {
public:
    static constexpr float kStep = 40.0f;
    static constexpr uint64_t kMaxSpheres = 30;
    static constexpr float kMaxDiagonalSquared = 1000000.0f;

    explicit WorldTestObject(xgs::game::SceneObject::InitParamBase& param);
    ~WorldTestObject() override;
    void Update(const xgs::game::UpdateContext& context) override;

    const tpk::mt::Vector& ScanMin() const { return m_min; }
    const tpk::mt::Vector& ScanMax() const { return m_max; }
    uint64_t DroppedCount() const { return m_dropped.Count(); }

private:
    tpk::ut::Buffer<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_dropped;
    tpk::mt::Vector m_min{-1000.0f, -100.0f, -1000.0f, 1.0f};
    tpk::mt::Vector m_max{1000.0f, 300.0f, 1000.0f, 1.0f};
};
