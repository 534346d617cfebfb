// BarrierBullet01: construction of the wall and its phantom, sticking
// upright, rising, wear, the break and its network event, and drawing.
#include "game/bullets/BarrierBullet01.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/PlacedDevice.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DrawUtility.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Turns custom parameters into a curved wall of vertices and triangles, flies it, stands it
// upright where it sticks, and removes it when spent. The constructor builds the strips first,
// because the phantom needs the shape made from them. Hits and network events only lower the
// durability, and Update acts on a value at or below zero, so breaking happens in one place.
// Update also moves the world matrix and the alpha; SafeUpdate copies them, and Render draws from
// those copies and the fixed strips.
pal::physics::Vector4 WallCorner(const BarrierVertex& v) { return {v.position[0], v.position[1], v.position[2], 0.0f}; }

bool FiniteVertex(const BarrierVertex& v) {
    return std::isfinite(v.position[0]) && std::isfinite(v.position[1]) && std::isfinite(v.position[2]);
}

}  // namespace

BarrierBullet01::BarrierBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_kind_flag = 1;
    // The weapon keeps it among its spawned objects, which its orders reach.
    persistent = 1;
    BulletControl::InitParam& own = m_control.m_param;
    m_model_scale = own.m_size;
    m_control.m_contact_mode = BulletControl::kContactStick;
    // The stored factor itself shrinks before the radius is derived from it: a factor of 1 and a
    // size of 2 give a radius of 0.2.
    own.m_hit_size_adjust *= 0.1f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    m_model.Create(BulletScaledMatrix(GetWorld(), m_model_scale), param.m_animation_model,
                   AnimationModel::kFlagOcclusion);
    xgl::anm::CASController& controller = m_model.Controller();
    m_main_row = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    m_durability = own.m_damage;

    // Must run before the phantom is made, since it fills m_wall_shape; a shape still null
    // afterwards means no phantom is created.
    BuildWall(param.m_custom_parameter);
    if (m_wall_shape) {
        pal::physics::Ref<pal::physics::ShapePhantom> phantom = pal::physics::ShapePhantom::Create(
            m_wall_shape.Get(), xgs::havok::MatrixToTransform(GetWorld()), kPhantomFilter);
        m_phantom = phantom;
    }
    if (m_phantom) {
        xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
        if (m_phantom->GetWorld() == nullptr && holder && holder->GetWorld()) holder->GetWorld()->AddPhantom(m_phantom.Get());
        m_phantom_team = own.m_team;
        // The property holds the member's address, not its value, so this object must outlive the
        // phantom's stay in the world; the destructor therefore takes the phantom out.
        m_phantom->SetProperty(xgs::havok::kPropertyTeam, xgs::havok::PointerProperty(&m_phantom_team));
        // The class has two bases whose addresses can differ, so the cast settles that the
        // SceneObject address is the one stored.
        m_phantom->SetProperty(xgs::havok::kPropertyOwner,
                               xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(this)));
    }

    m_texture.Setup(BulletEffectTexture(u"barrier.dds"), nullptr);
    if (Create(effects::SceneCell(), GetWorld())) {
        SetBitmask(kTranslucentBit);
        Library()->SetRenderCost(0.0f);
    }
}

BarrierBullet01::~BarrierBullet01() {
    if (m_phantom) {
        if (pal::physics::World* world = m_phantom->GetWorld()) world->RemovePhantom(m_phantom.Get());
    }
    m_texture.Release();
}

void BarrierBullet01::BuildWall(const tpk::TpoValue* node) {
    const CustomParameter custom(node, "BarrierBullet01");
    const float arc = custom.Float(0);
    const float radius = custom.Float(1);
    const float height = custom.Float(2);
    const Vector scale = custom.Vector(3);
    const Vector offset = custom.Vector(4);
    // Until a wall is complete the box is a point at the offset, and both early returns leave it
    // so.
    m_local_box = {{offset.x, offset.y, offset.z, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    // The negated comparison also catches NaN, which fails every ordering test; isfinite is there
    // for positive infinity.
    if (!(arc > 0.0f) || !std::isfinite(arc)) {
        tpk::DebugPrint("BarrierBullet01::BarrierBullet01( no wall : arc %f )\n", static_cast<double>(arc));
        return;
    }
    // Any arc above 0 gets one segment at least: fewer would place the
    // single column by dividing by zero.
    const float segments = std::trunc(arc / kSegmentArc);
    // An arc of 1.0 gives 11.47, truncated to 11 segments; an arc of 0.05 gives 0, raised to 1.
    // The upper limit is applied while the value is still a float, because converting one too
    // large for uint32_t is undefined.
    uint32_t n = segments < 1.0f ? 1u : static_cast<uint32_t>(std::min(segments, static_cast<float>(kMostSegments)));
    if (segments > static_cast<float>(kMostSegments))
        tpk::DebugPrint("BarrierBullet01::BarrierBullet01( arc %f : %u segments at most )\n", static_cast<double>(arc),
                        kMostSegments);
    // n segments have n + 1 columns of two vertices each, so 11 segments need 24 vertices per
    // strip.
    m_front.resize(2 * n + 2);
    m_skirt.resize(2 * n + 2);
    Vector low{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
    Vector high{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    const float y0 = offset.y;
    const float y1 = offset.y + height * scale.y;
    for (uint32_t j = 0; j <= n; ++j) {
        // The columns are centred on local +z and fill the whole arc, whatever truncation dropped:
        // for arc 1.0 and 11 segments they run from -0.5 to 0.5 in steps of 0.0909.
        const float angle = arc / static_cast<float>(n) * static_cast<float>(j) - arc / 2.0f;
        const float x = std::sin(angle) * radius * scale.x + offset.x;
        const float z = std::cos(angle) * radius * scale.z + offset.z;
        const float u = static_cast<float>(j);
        m_front[2 * j] = {{x, y0, z}, {u, 0.96f}};
        m_front[2 * j + 1] = {{x, y1, z}, {u, 0.04f}};
        // Even indices hold the lower vertex and odd ones the upper, as in the front strip. v runs
        // the other way here, so both bands have 0.96 where they meet at y0.
        m_skirt[2 * j] = {{x, y0 - kSkirtDepth, z}, {u, 0.04f}};
        m_skirt[2 * j + 1] = {{x, y0, z}, {u, 0.96f}};
        // The skirt's upper vertex is left out because it has the same position as the front's
        // lower one.
        for (const BarrierVertex* v : {&m_front[2 * j], &m_front[2 * j + 1], &m_skirt[2 * j]}) {
            low = {std::min(low.x, v->position[0]), std::min(low.y, v->position[1]), std::min(low.z, v->position[2]), 1.0f};
            high = {std::max(high.x, v->position[0]), std::max(high.y, v->position[1]), std::max(high.z, v->position[2]),
                    1.0f};
        }
    }
    // The vertices are tested rather than the box, because std::min and std::max as called above
    // drop a NaN and would leave plausible limits.
    const bool finite = std::all_of(m_front.begin(), m_front.end(), FiniteVertex) &&
                        std::all_of(m_skirt.begin(), m_skirt.end(), FiniteVertex);
    if (!finite) {
        tpk::DebugPrint("BarrierBullet01::BarrierBullet01( no wall : radius %f height %f not finite )\n",
                        static_cast<double>(radius), static_cast<double>(height));
        m_front.clear();
        m_skirt.clear();
        return;
    }
    m_segments = n;
    m_local_box = {{(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, (low.z + high.z) / 2.0f, 1.0f},
                   {(high.x - low.x) / 2.0f, (high.y - low.y) / 2.0f, (high.z - low.z) / 2.0f, 1.0f}};

    std::vector<pal::physics::Ref<pal::physics::Shape>> triangles;
    triangles.reserve(2 * n);
    // Each segment becomes two triangles reaching from the skirt's bottom to the front's top, so
    // the physics wall has no seam at y0. Segment 0 uses m_skirt[0] and [2] with m_front[1] and
    // [3].
    for (uint32_t c = 0; c < n; ++c) {
        const pal::physics::Vector4 b0 = WallCorner(m_skirt[2 * c]);
        const pal::physics::Vector4 b1 = WallCorner(m_skirt[2 * c + 2]);
        const pal::physics::Vector4 t0 = WallCorner(m_front[2 * c + 1]);
        const pal::physics::Vector4 t1 = WallCorner(m_front[2 * c + 3]);
        triangles.push_back(pal::physics::CreateTriangleShape(b0, b1, t0));
        triangles.push_back(pal::physics::CreateTriangleShape(t0, b1, t1));
    }
    std::vector<const pal::physics::Shape*> children;
    for (const auto& triangle : triangles)
        if (triangle) children.push_back(triangle.Get());
    if (!children.empty())
        m_wall_shape = pal::physics::CreateListShape(children.data(), static_cast<uint32_t>(children.size()));
}

bool BarrierBullet01::OnMessage(uint32_t code, void* payload) {
    if (code == DamageInfo::kMessage) {
        const auto* damage = static_cast<const DamageInfo*>(payload);
        // A null payload wears nothing but still restarts the flash below.
        if (damage && !(damage->flags & kNoWearFlag)) m_durability -= damage->amount;
        m_flash = 0;
        return true;
    }
    if (code == devices::kDeviceOrder) {
        Remove();
        return true;
    }
    return false;
}

void BarrierBullet01::Update(const xgs::game::UpdateContext&) {
    xgl::anm::CASController& controller = m_model.Controller();
    const bool animated = controller.IsInitialized() && m_main_row >= 0;
    // The stick state is read before the controller updates, so a stick made in that call is
    // noticed one step later. The latch keeps the animation from restarting every step.
    if (!m_woken && m_control.m_stuck) {
        m_woken = true;
        if (animated) controller.PlayIndex(m_main_row, controller.GetAnimationIndex(m_main_row, u"wakeup", false), 0);
    }
    if (animated) {
        controller.Update(1.0f);
        controller.ComputePose(m_main_row);
        controller.DispatchEvents();
    }
    m_control.Update();
    // Tested before m_finished, so a wall that breaks in the step its controller ends still sends
    // its event.
    if (m_durability <= 0.0f) {
        SendBarrierBroken();
        Remove();
        return;
    }
    // Its life is its controller's: a wall that is spent, or that never
    // landed, does not stay in the world for good.
    if (m_control.m_finished) {
        Remove();
        return;
    }
    // A hit sets the counter to 0 and this makes it 1, which SafeUpdate still draws at double
    // gain; the next step makes it 2 and the gain returns to 1.
    ++m_flash;
    Matrix world = BulletControlWorld(m_control);
    if (m_control.m_stuck) devices::StandOnNormal(world, m_control.GetStickNormal());
    SetWorld(world);
    // Counted from the first completed step, in flight as well as after sticking: 3 steps give an
    // alpha of 0.3, and from 10 on it stays at 1.
    ++m_rise_steps;
    m_alpha = std::min(static_cast<float>(m_rise_steps) / static_cast<float>(kRiseSteps), 1.0f);
    // The phantom has its full height from the start; the rise scales only what Render draws.
    if (m_phantom) m_phantom->SetTransform(xgs::havok::MatrixToTransform(world));
    m_control.ResendSticky(false);
}

void BarrierBullet01::SafeUpdate() {
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = BulletScaledMatrix(GetWorld(), m_model_scale);
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    m_model.UpdateTransform();
    m_render_matrix = GetWorld();
    m_render_alpha = m_alpha;
    const Vector& colour = m_control.m_param.m_color;
    const float gain = m_flash < 2 ? 2.0f : 1.0f;
    m_render_color = {colour.x * gain, colour.y * gain, colour.z * gain, colour.w * gain};
    if (!Library()) return;
    const Matrix& world = GetWorld();
    Matrix box = tpk::mt::kIdentityMatrix;
    const float extent[3] = {m_local_box.extent.x, m_local_box.extent.y, m_local_box.extent.z};
    // Each world axis is stretched by the matching half extent, so the matrix maps a cube from -1
    // to 1 onto the wall's box. It covers the full height even while the wall is still rising.
    for (int r = 0; r < 3; ++r) {
        Vector axis = world.GetRow(r);
        box.SetRow(r, {axis.x * extent[r], axis.y * extent[r], axis.z * extent[r], 0.0f});
    }
    box.SetRow(3, Vector::Transform(m_local_box.centre, world));
    SetMatrix(box);
}

void BarrierBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                             const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent || m_front.empty()) return;
    // Scaling the up row of this copy scales local y in both strips: at alpha 0.5 a vertex at
    // height 4 is drawn at 2. The translation row is untouched.
    Matrix world = m_render_matrix;
    const Vector up = world.GetRow(1);
    // The wall rises from its foot as the alpha grows.
    world.SetRow(1, {up.x * m_render_alpha, up.y * m_render_alpha, up.z * m_render_alpha, up.w});
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    m_texture.Bind(context);
    const float colour[4] = {m_render_color.x, m_render_color.y, m_render_color.z, m_render_color.w};
    xgl::ren::DrawUtility::DrawTexturedVertices(context, world, colour, 5, m_front.data(),
                                                static_cast<uint32_t>(m_front.size()));
    xgl::ren::DrawUtility::DrawTexturedVertices(context, world, colour, 5, m_skirt.data(),
                                                static_cast<uint32_t>(m_skirt.size()));
}

void BarrierBullet01::SendBarrierBroken() {
    // A break learned from a peer goes through the same branch of Update as a local one; without
    // this test it would be sent back.
    if (m_broken_remote) return;
    tpk::SerialStream payload;
    if (payload.WriteInt(kBarrierBroken)) PostOwnEvent(payload);
}

void BarrierBullet01::Network_OnReceive(tpk::SerialStream& stream) {
    // Reading the code moves the cursor, so the position is kept and restored for the base class,
    // which must see other events from their first byte.
    const uint64_t start = stream.Cursor();
    if (stream.ReadInt() == kBarrierBroken) {
        m_durability = 0.0f;
        m_flash = 0;
        m_broken_remote = true;
        return;
    }
    stream.Seek(start);
    BulletBase::Network_OnReceive(stream);
}
