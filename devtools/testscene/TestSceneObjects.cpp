/*
 * Provides the simple shapes of a test scene, pairing a physics body with an occlusion object and
 * a drawn mesh or quad. Box and sphere move, so they copy the body's pose into the scene at each
 * safe update; the building, tile and ground are fixed and take it once in the constructor. Pose
 * and size are kept apart for the body and joined again, as scaled axes, for drawing and culling.
 * A further object measures the extent of the physics world and sweeps it with dropped spheres.
 */
#include "devtools/testscene/TestSceneObjects.h"

#include <cmath>
#include <string>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/device/Device.h"
#include "platform/physics/World.h"

namespace mt = tpk::mt;
namespace ph = pal::physics;
using xgs::game::SceneObject;

namespace {

// Scales the three local axes and leaves row 3, so the size changes and the position does not.
// With x = 2 the row (1, 0, 0) becomes (2, 0, 0).
mt::Matrix ScaledAxes(const mt::Matrix& m, float x, float y, float z) {
    mt::Matrix out = m;
    const float scale[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        mt::Vector row = m.GetRow(i);
        out.SetRow(i, {row.x * scale[i], row.y * scale[i], row.z * scale[i], row.w * scale[i]});
    }
    return out;
}

mt::Matrix Translation(float x, float y, float z) {
    mt::Matrix m = mt::kIdentityMatrix;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

std::u16string FormatVector(const mt::Vector& v) {
    char text[160];
    // Very large values can exceed the buffer; the text is then cut at 159 characters and still
    // terminated, so the length taken below stays in bounds.
    std::snprintf(text, sizeof text, "%f:%f:%f:%f", v.x, v.y, v.z, v.w);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

// ---- Typed creation rows of the scene system for these classes ----

namespace xgs::game {

::BoxObject* System::CreateBoxObject(const mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<::BoxObject>(world, param);
}
::SphereObject* System::CreateSphereObject(const mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<::SphereObject>(world, param);
}
::BuildingObject* System::CreateBuildingObject(const mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<::BuildingObject>(world, param);
}
::GridTileObject* System::CreateGridTileObject(const mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<::GridTileObject>(world, param);
}
::GroundObject* System::CreateGroundObject(const mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<::GroundObject>(world, param);
}
::WorldTestObject* System::CreateWorldTestObject(SceneObject::InitParamBase& param) {
    return CreateTyped<::WorldTestObject>(param);
}

}  // namespace xgs::game

// ---- Shared base ----

TestSceneObjectBase::TestSceneObjectBase(SceneObject::InitParamBase& param) : SceneObject(param) {}

// Derived destructors run first, so box and sphere can still take their contact listeners off the
// body before it is released here.
TestSceneObjectBase::~TestSceneObjectBase() { m_body.Release(); }

// Makes the body from a pose and separate half extents, and returns false when none was made. The
// object lives on without one, so callers must test the result before they touch the body.
bool TestSceneObjectBase::MakeBody(bool sphere, const mt::Matrix& transform, const mt::Vector& size, bool fixed,
                                   uint32_t filterInfo) {
    // The body takes the rotation alone: scaled axes (a building's record)
    // are brought to unit length first.
    mt::Matrix rotation = transform;
    for (int i = 0; i < 3; ++i) {
        mt::Vector axis = transform.GetRow(i);
        axis.w = 0.0f;
        // An axis of no length cannot be normalised and keeps the row it had.
        if (mt::Vec3Normalize(axis) > 0.0f) rotation.SetRow(i, axis);
    }
    if (!m_body.CreateSimple(xgs::game::PhysicsWorld::GetScene(), sphere, rotation, size, fixed)) {
        tpk::DebugPrint("TestSceneObject: no body was made\n");
        return false;
    }
    // kKeepFilter is a marker and not a filter value: it leaves the body with the collision filter
    // it was created with.
    if (filterInfo != kKeepFilter) m_body.GetBody()->SetCollisionFilterInfo(filterInfo);
    return true;
}

// Falls back to the object's own matrix when there is no body, so the safe updates need no test of
// their own and the object simply stays in place.
mt::Matrix TestSceneObjectBase::BodyMatrix() const {
    mt::Matrix out = GetWorld();
    if (const ph::RigidBody* body = m_body.GetBody()) xgs::havok::TransformToMatrix(out, body->GetTransform());
    return out;
}

// Without a scene, or when the creation fails, the object gets no mask; its physics body is not
// affected.
void TestSceneObjectBase::MakeOcclusion(const mt::Matrix& world) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    if (Create(scene->GetCell(), world)) SetBitmask(kOcclusionMask);
}

void TestSceneObjectBase::DrawSharedMesh(xgl::gs::Context& context, const mt::Matrix& world,
                                         const float (&color)[4], bool sphere) {
    // Sets the view's default states first, so that those left by an earlier draw do not carry
    // over to this mesh.
    xgl::ren::DrawUtility::SetViewDefaultsNow();
    const xgl::ren::StaticMesh& mesh = sphere ? xgl::ren::SharedSphereMesh() : xgl::ren::SharedBoxMesh();
    xgl::ren::DrawUtility::DrawMesh(context, world, color, mesh, 1);
}

// ---- BoxObject ----

BoxObject::BoxObject(SceneObject::InitParamBase& param) : TestSceneObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const mt::Matrix& world = param.world ? *param.world : mt::kIdentityMatrix;
    SetWorld(world);
    if (MakeBody(false, world, m_halfExtents, false, kKeepFilter)) m_body.GetBody()->AddContactListener(&m_listener);
    // The matrix given here has no half extents in it yet; the first SafeUpdate replaces it with
    // the scaled one.
    MakeOcclusion(world);
}

BoxObject::~BoxObject() {
    // The body was given the address of a member of this object, so the listener has to go before
    // the member does.
    if (ph::RigidBody* body = m_body.GetBody()) body->RemoveContactListener(&m_listener);
}

void BoxObject::SafeUpdate() {
    const mt::Matrix world = BodyMatrix();
    // The world matrix stays unscaled and only the occlusion object gets the half extents. Render
    // scales the world matrix itself, so storing a scaled one here would apply the size twice.
    SetWorld(world);
    SetMatrix(ScaledAxes(world, m_halfExtents.x, m_halfExtents.y, m_halfExtents.z));
}

void BoxObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) {
    static const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    DrawSharedMesh(context, ScaledAxes(GetWorld(), m_halfExtents.x, m_halfExtents.y, m_halfExtents.z), kRed, false);
}

// ---- SphereObject ----

SphereObject::SphereObject(SceneObject::InitParamBase& param) : TestSceneObjectBase(param) {
    // A record of another type is accepted and leaves the radius at its default.
    if (const auto* record = dynamic_cast<const InitParam*>(&param)) m_radius = record->radius;
    EnableUpdates(UpdateFlags::SafeUpdate);
    const mt::Matrix& world = param.world ? *param.world : mt::kIdentityMatrix;
    SetWorld(world);
    if (MakeBody(true, world, {m_radius, m_radius, m_radius, 0.0f}, false, kKeepFilter))
        m_body.GetBody()->AddContactListener(&m_listener);
    MakeOcclusion(world);
}

SphereObject::~SphereObject() {
    if (ph::RigidBody* body = m_body.GetBody()) body->RemoveContactListener(&m_listener);
}

void SphereObject::SafeUpdate() {
    const mt::Matrix world = BodyMatrix();
    SetWorld(world);
    SetMatrix(ScaledAxes(world, m_radius, m_radius, m_radius));
}

void SphereObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    static const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    DrawSharedMesh(context, ScaledAxes(GetWorld(), m_radius, m_radius, m_radius), kRed, true);
    // Render is called with a phase, and the light is added in the opaque one only, so other
    // phases do not add it again.
    if (phase == xgs::umbra::kPhaseOpaque) {
        xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(GetWorld().GetRow(3), kLightRadius,
                                                                  {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    }
}

// ---- BuildingObject ----

BuildingObject::BuildingObject(SceneObject::InitParamBase& param) : TestSceneObjectBase(param) {
    const mt::Matrix& record = param.world ? *param.world : mt::kIdentityMatrix;
    // The record carries the size in its axes: a row of (0, 0, 5) gives a half extent of 5.
    // MakeBody then strips the lengths for the rotation.
    m_halfExtents = {mt::Vec3Length(record.GetRow(0)), mt::Vec3Length(record.GetRow(1)),
                     mt::Vec3Length(record.GetRow(2)), 1.0f};
    SetWorld(record);
    // Puts the half extents back on the body's unit axes. Without a body the record stays, whose
    // axes have the same lengths.
    if (MakeBody(false, record, m_halfExtents, true, kFilterInfo))
        SetWorld(ScaledAxes(BodyMatrix(), m_halfExtents.x, m_halfExtents.y, m_halfExtents.z));
    MakeOcclusion(GetWorld());
}

BuildingObject::~BuildingObject() = default;

void BuildingObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) {
    static const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // The world matrix already contains the size here, unlike that of the box and the sphere, so
    // it is not scaled again.
    DrawSharedMesh(context, GetWorld(), kGrey, false);
}

// ---- GridTileObject ----

GridTileObject::GridTileObject(SceneObject::InitParamBase& param) : TestSceneObjectBase(param) {
    // Without a graphics device the texture and sampler are skipped, and the tile still gets its
    // body and its occlusion object.
    if (xgl::gs::Device::Get().IsCreated()) {
        if (!m_texture.Load(tpk::fs::PathKey(kTexturePath)))
            tpk::DebugPrint(u"GridTileObject: no texture %ls\n", kTexturePath);
        xgl::gs::SamplerStateDesc desc;
        desc.Filter = pal::gpu::Filter::MinMagMipLinear;
        desc.AddressU = desc.AddressV = desc.AddressW = pal::gpu::AddressMode::Wrap;
        // The whole range of a float, so the sampler does not limit the mip levels.
        desc.MinLOD = -3.402823466e+38f;
        desc.MaxLOD = 3.402823466e+38f;
        m_sampler.CreateFromDesc(xgl::gs::Device::Get(), desc);
    }
    // The centre lies half a height below zero, which puts the top face at y = 0.
    const mt::Matrix place = Translation(0.0f, -kHalfY, 0.0f);
    SetWorld(place);
    // The world matrix stays unscaled because the quad in Render has its full size in its
    // vertices; only the occlusion object below gets scaled axes.
    if (MakeBody(false, place, {kHalfX, kHalfY, kHalfZ, 0.0f}, true, kFilterInfo)) SetWorld(BodyMatrix());
    MakeOcclusion(ScaledAxes(GetWorld(), kHalfX, kHalfY, kHalfZ));
}

GridTileObject::~GridTileObject() {
    m_sampler.Release();
    m_texture.Release();
}

void GridTileObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) {
    static const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    constexpr float X = kHalfX, Y = kHalfY, Z = kHalfZ;
    // The coordinates run from -U to U, so the texture repeats once per kTextureRepeat units. A
    // half width of 100 with a repeat of 10, say, would give 20 repeats across.
    constexpr float U = X / kTextureRepeat, V = Z / kTextureRepeat;
    // Position and texture coordinate of the four corners of the top face.
    static const float kQuad[4][5] = {
        {-X, Y, -Z, -U, -V}, {X, Y, -Z, U, -V}, {-X, Y, Z, -U, V}, {X, Y, Z, U, V}};
    xgl::ren::DrawUtility::SetViewDefaultsNow();
    xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_texture);
    xgl::ren::DrawUtility::DrawTexturedVertices(context, GetWorld(), kGrey,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                kQuad, 4);
}

// ---- GroundObject ----

GroundObject::GroundObject(SceneObject::InitParamBase& param) : TestSceneObjectBase(param) {
    // Same size and place as the grid tile, so its top is at y = 0 too. It draws the shared box
    // mesh, however, and so keeps the half extents in its world matrix.
    const mt::Matrix place = Translation(0.0f, -GridTileObject::kHalfY, 0.0f);
    SetWorld(place);
    if (MakeBody(false, place, {GridTileObject::kHalfX, GridTileObject::kHalfY, GridTileObject::kHalfZ, 0.0f}, true,
                 kFilterInfo))
        SetWorld(ScaledAxes(BodyMatrix(), GridTileObject::kHalfX, GridTileObject::kHalfY, GridTileObject::kHalfZ));
    MakeOcclusion(GetWorld());
}

GroundObject::~GroundObject() = default;

void GroundObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawSharedMesh(context, GetWorld(), kWhite, false);
}

// ---- WorldTestObject ----

WorldTestObject::WorldTestObject(SceneObject::InitParamBase& param) : SceneObject(param) {
    // Measures the area once, in the constructor; bodies added later do not widen it.
    EnableUpdates(UpdateFlags::Update);
    bool any = false;
    mt::Vector lo{0.0f, 0.0f, 0.0f, 1.0f};
    mt::Vector hi{0.0f, 0.0f, 0.0f, 1.0f};
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    if (ph::World* world = holder ? holder->GetWorld() : nullptr) {
        // Held while the entity and phantom lists are walked, and released at the end of this
        // block, before the trace.
        ph::WorldLock lock(world);
        auto take = [&](const ph::WorldObject& object) {
            ph::Aabb box;
            object.GetAabb(box);
            const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
            // Leaves out objects that are too large, so that one of them does not stretch the
            // area. The squares are compared, which saves the root: a box of 3 by 4 by 12 gives
            // 169, a diagonal of 13.
            if (dx * dx + dy * dy + dz * dz > kMaxDiagonalSquared) return;
            // The first box sets both corners. Merging it with the zero start values would pull
            // the origin into the area.
            if (!any) {
                lo = {box.min.x, box.min.y, box.min.z, 1.0f};
                hi = {box.max.x, box.max.y, box.max.z, 1.0f};
                any = true;
                return;
            }
            lo = {std::fmin(lo.x, box.min.x), std::fmin(lo.y, box.min.y), std::fmin(lo.z, box.min.z), 1.0f};
            hi = {std::fmax(hi.x, box.max.x), std::fmax(hi.y, box.max.y), std::fmax(hi.z, box.max.z), 1.0f};
        };
        for (const ph::RigidBody* body : world->GetEntities()) take(*body);
        for (const ph::Phantom* phantom : world->GetPhantoms()) take(*phantom);
    }
    // With nothing measured the members keep their initial values, and the sweep uses those.
    if (any) {
        m_min = lo;
        m_max = hi;
    }
    tpk::DebugPrint(u"check_area : (%ls) - (%ls)\n", FormatVector(m_min).c_str(), FormatVector(m_max).c_str());
    mt::Matrix world = GetWorld();
    // The object's own position is the sweep's cursor; it starts at the lowest corner, and Update
    // moves it on.
    world.SetRow(3, m_min);
    SetWorld(world);
}

WorldTestObject::~WorldTestObject() = default;

// Drops one sphere per update at the current position and then steps on, y fastest, then x, then
// z. Neighbouring positions are one sphere radius apart.
void WorldTestObject::Update(const xgs::game::UpdateContext&) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    SphereObject::InitParam record;
    record.radius = kStep;
    const mt::Matrix world = GetWorld();
    if (SphereObject* sphere = scene->CreateSphereObject(&world, record))
        m_dropped.Append(tpk::ut::WeakPtr<SceneObject>(sphere->LockSelf()));
    // One sphere is added per update, so removing one is enough to hold the limit. The references
    // are weak: a sphere that has already gone is just taken off the list.
    if (m_dropped.Count() > kMaxSpheres) {
        if (xgs::game::SceneObjectHandle oldest = m_dropped[0].Lock()) oldest->Remove();
        m_dropped.RemoveAt(0);
    }
    mt::Vector p = world.GetRow(3);
    p.y += kStep;
    // The upper corner is included. An area from 0 to 1 on each axis with a step of 1 has the
    // positions 0 and 1 per axis, so 8 spheres fall before z passes the end.
    if (p.y > m_max.y) {
        p.y = m_min.y;
        p.x += kStep;
        if (p.x > m_max.x) {
            p.x = m_min.x;
            p.z += kStep;
            // Ends the sweep. The lines below still run and write to this object, and the spheres
            // still listed are left in the scene.
            if (p.z > m_max.z) Remove();
        }
    }
    mt::Matrix next = world;
    next.SetRow(3, {p.x, p.y, p.z, 1.0f});
    SetWorld(next);
}
