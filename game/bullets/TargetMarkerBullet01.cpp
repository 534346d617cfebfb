// TargetMarkerBullet01: its attack-target entry, the trail in flight, the
// rings once stuck, drawing at a constant screen size and the burst.
#include "game/bullets/TargetMarkerBullet01.h"

#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/PlacedDevice.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"
#include "game/effects/LineParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kMarkerHalfPi = 1.5707964f;

// The box matrix of a centre and half extents in a frame.
Matrix MarkerBoxMatrix(const tpk::mt::Box& box, const Matrix& world) {
    // Each row is a frame axis scaled by its half extent; the centre goes through the full
    // transform, so it is given in the frame's own space.
    Matrix out = tpk::mt::kIdentityMatrix;
    const float extent[3] = {box.extent.x, box.extent.y, box.extent.z};
    for (int r = 0; r < 3; ++r) {
        const Vector axis = world.GetRow(r);
        out.SetRow(r, {axis.x * extent[r], axis.y * extent[r], axis.z * extent[r], 0.0f});
    }
    out.SetRow(3, Vector::Transform(box.centre, world));
    return out;
}

xgl::ren::ParticleRecord MarkerBillboard(const Vector& at, const Vector& colour, float size) {
    xgl::ren::ParticleRecord record{};
    record.position[0] = at.x;
    record.position[1] = at.y;
    record.position[2] = at.z;
    record.color[0] = colour.x;
    record.color[1] = colour.y;
    record.color[2] = colour.z;
    record.color[3] = colour.w;
    record.normal[2] = 1.0f;
    record.pad1 = 1.0f;
    record.size = size;
    return record;
}

}  // namespace

// Sets up a marker that has an attack-target entry but keeps it inactive until it sticks. The
// entry is missing when the shooter is no game object or there is no manager, so later uses test
// the reference first.
TargetMarkerBullet01::TargetMarkerBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_kind_flag = 1;
    // The weapon keeps it among its spawned objects, which its orders reach.
    persistent = 1;
    m_control.m_contact_mode = BulletControl::kContactStick;
    const BulletControl::InitParam& own = m_control.m_param;
    m_size = own.m_size;
    m_color = own.m_color;

    const CustomParameter custom(param.m_custom_parameter, "TargetMarkerBullet01");
    GameObjectBase* owner = ToGameObject(GetOwner());
    AttackTargetManager* manager = AttackTargetManager::GetInstance();
    if (!owner) {
        // Weapons test the team of an entry's object: an entry without one
        // would be read through a null object.
        tpk::DebugPrint("TargetMarkerBullet01::TargetMarkerBullet01( shooter is no game object : no entry )\n");
    } else if (manager) {
        m_target_ref = manager->AddTarget(owner, 1);
        // Inactive in flight; Update switches it on and gives it a position once the marker is
        // stuck.
        m_target_ref->active = false;
        // The entry's weight is what a seeking weapon adds to its lock
        // progress a step, its flag lets one weapon lock it again.
        m_target_ref->weight = custom.Float(0);
        m_target_ref->size = custom.Float(1);
        m_target_ref->flag = custom.Int(2) != 0;
    }

    m_ring_texture.Setup(BulletEffectTexture(u"LockOnRing.dds"), nullptr);
    for (int32_t i = 0; i < kRings; ++i) {
        Ring& ring = m_rings[i];
        ring.m_color = ring.m_draw_color = m_color;
        ring.m_period = m_ring_period;
        // A negative counter is a waiting time. Ring 0 starts at once, and each further ring waits
        // one more stagger, so they spread one after another.
        ring.m_counter = -(i * m_ring_stagger);
    }
    m_dot_texture.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);

    LineStripEmitterCore::InitParam trail;
    trail.m_initial_count = 15;
    trail.m_life_min = trail.m_life_max = 15;
    trail.m_blend_mode = 2;
    trail.m_velocity_damping = 1.0f;
    // Update feeds the trail one point per step by hand. With no speed of their own, the points
    // stay where they were emitted and so trace the flight path.
    trail.m_emit_continuously = false;
    trail.m_cone_angle_min = trail.m_cone_angle_max = 0.0f;
    trail.m_speed_min = trail.m_speed_max = 0.0f;
    trail.m_width_mode = 0;
    trail.m_width_min = trail.m_width_max = m_size;
    trail.m_width_growth = 0.0f;
    trail.m_color_start = trail.m_color_end = m_color;
    trail.m_texture = BulletEffectTexture(u"マズルフラッシュ01.dds");
    trail.m_tex_coord_mode = 2;
    trail.m_tex_coord_last = 0.8f;
    trail.m_tex_coord_first = 0.0f;
    m_trail.Setup(trail);
    // The first point marks the launch position, before any step has run.
    m_trail.Emit(m_control.m_position, {0.0f, 1.0f, 0.0f, 1.0f}, 1);

    const float half = 0.5f * m_size;
    m_box = {{0.0f, 0.0f, 0.0f, 1.0f}, {half, half, half, 1.0f}};
    if (Create(effects::SceneCell(), MarkerBoxMatrix(m_box, GetWorld()))) {
        SetBitmask((Bitmask() & ~kOpaqueBit) | kTranslucentBit);
        Library()->SetRenderCost(0.0f);
        // The marker must not hide what lies behind it.
        ApplyProperty(pal::occlusion::kOccluder, false);
    }
}

TargetMarkerBullet01::~TargetMarkerBullet01() {
    m_ring_texture.Release();
    m_dot_texture.Release();
}

// One step of a ring that has begun. The sine makes it spread quickly at first and slow down
// towards five times the marker's size, while the colour fades evenly. With a period of 60,
// counter 30 gives d = 0.5, a radius of about 3.54 sizes and half the colour.
void TargetMarkerBullet01::SpreadRing(Ring& ring) {
    const float d = static_cast<float>(ring.m_counter) / static_cast<float>(ring.m_period);
    ring.m_radius = std::sin(d * kMarkerHalfPi) * 5.0f * m_size;
    ring.m_color = {m_color.x - m_color.x * d, m_color.y - m_color.y * d, m_color.z - m_color.z * d,
                    m_color.w - m_color.w * d};
    // Back to a negative counter, so the ring waits again before it respreads. It keeps its last,
    // faded colour meanwhile.
    if (ring.m_counter > ring.m_period) ring.m_counter = -m_ring_restart;
}

void TargetMarkerBullet01::Update(const xgs::game::UpdateContext&) {
    // This flag comes from the previous step's controller run, so the entry goes live and the
    // rings begin one step after the landing.
    if (m_control.m_stuck) {
        m_control.m_expire = 0;
        if (m_target_ref) {
            m_target_ref->active = true;
            m_target_ref->position = GetWorld().GetRow(3);
        }
        for (Ring& ring : m_rings) {
            // The counter is tested before it is raised, so waiting rings count up too and
            // SpreadRing first sees 1, not 0.
            if (ring.m_counter++ >= 0) SpreadRing(ring);
        }
    }
    m_control.Update();
    Matrix world = GetWorld();
    const Vector& at = m_control.m_position;
    // Only the position follows the controller; the orientation stays as it was at launch.
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
    if (m_target_ref) {
        // The step's locked and being-locked tallies become the last step's.
        int32_t* counters = m_target_ref->counters;
        // The copies have to be made before the clearing below, or the last step's tallies would
        // be lost.
        counters[3] = counters[1];
        counters[4] = counters[2];
        counters[0] = counters[1] = counters[2] = 0;
    }
    // Points are added only in flight, but the trail is updated for as long as it has any, so
    // after the landing it runs out instead of vanishing.
    if (!m_control.m_stuck) m_trail.Emit(at, {0.0f, 1.0f, 0.0f, 1.0f}, 1);
    if (m_trail.RingCount() > 0) m_trail.Update();
    if (m_control.m_finished) {
        Remove();
        return;
    }
    if (m_target_ref && IsOnlineMode()) {
        m_target_ref->identified = true;
        // Splits the network id into its top byte, stored inverted, and its low 24 bits. An id of
        // 0x02000010 gives ~2, which is -3 as a signed number, and 16. Any reader of the pair must
        // undo the inversion to get the id back.
        m_target_ref->id1 = ~((m_network_id >> 24) & 0xFF);
        m_target_ref->id2 = m_network_id & 0xFFFFFF;
    }
    m_control.ResendSticky(false);
}

// Copies the state Render draws from and refits the visibility box to what is on show: the rings
// once stuck, the trail in flight.
void TargetMarkerBullet01::SafeUpdate() {
    m_draw_position = GetWorld().GetRow(3);
    m_draw_stuck = m_control.m_stuck != 0;
    for (Ring& ring : m_rings) {
        ring.m_draw_radius = ring.m_radius;
        ring.m_draw_color = ring.m_color;
    }
    m_trail.UpdateBounds();
    if (!Library()) return;
    if (m_draw_stuck) {
        // Half of the 5 sizes that a ring's radius value grows to.
        const float half = 2.5f * m_size;
        m_box = {{0.0f, 0.0f, 0.0f, 1.0f}, {half, half, half, 1.0f}};
        SetMatrix(MarkerBoxMatrix(m_box, GetWorld()));
    } else if (m_trail.RingCount() > 0) {
        Matrix bounds;
        // The trail's points are already in world space, hence the identity. With no trail left in
        // flight, the previous box stays.
        m_trail.GetBoundsMatrix(bounds, tpk::mt::kIdentityMatrix);
        SetMatrix(bounds);
    }
}

void TargetMarkerBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                  const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    const float distance = std::sqrt(distanceSquared);
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    if (m_draw_stuck) {
        m_ring_texture.Bind(context);
        for (const Ring& ring : m_rings) {
            const xgl::ren::ParticleRecord record =
                MarkerBillboard(m_draw_position, ring.m_draw_color, RingDrawSize(distance, ring.m_draw_radius));
            xgl::ren::DrawUtility::DrawBillboards(context, tpk::mt::kIdentityMatrix, &record, 1, 1);
        }
    }
    if (m_trail.RingCount() > 0) m_trail.Draw(context, tpk::mt::kIdentityMatrix);
    // Set again so that the dot does not depend on the states the trail's drawing left behind.
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    m_dot_texture.Bind(context);
    const Vector bright{m_color.x * 10.0f, m_color.y * 10.0f, m_color.z * 10.0f, m_color.w * 10.0f};
    // In flight the dot has its plain world size and shrinks with distance like any object.
    const float size = m_draw_stuck ? RingDrawSize(distance, m_size) : m_size;
    const xgl::ren::ParticleRecord dot = MarkerBillboard(m_draw_position, bright, size);
    xgl::ren::DrawUtility::DrawBillboards(context, tpk::mt::kIdentityMatrix, &dot, 1, 1);
}

// Throws sparks from the marker's place. They belong to an object created through the system, so
// they go on after the marker is removed; without a system there is simply no burst.
void TargetMarkerBullet01::Burst() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    LineParticleObject::InitParam burst;
    burst.m_initial_count = kBurstCount;
    burst.m_life_min = 30;
    burst.m_life_max = 60;
    burst.m_blend_mode = 2;
    burst.m_velocity_damping = 0.9f;
    burst.m_position = GetWorld().GetRow(3);
    burst.m_direction = GetWorld().GetRow(2);
    burst.m_cone_angle_min = 0.0f;
    // A cone from 0 to half a turn covers all directions around the axis.
    burst.m_cone_angle_max = 3.1415927f;
    burst.m_speed_min = 0.5f;
    // The top speed grows with the marker: a size of 1 gives speeds from 0.5 to 3.
    burst.m_speed_max = 3.0f * m_size;
    burst.m_width_mode = 1;
    burst.m_width_min = burst.m_width_max = m_size;
    burst.m_color_start = {m_color.x * 10.0f, m_color.y * 10.0f, m_color.z * 10.0f, m_color.w * 10.0f};
    burst.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    burst.m_texture = BulletEffectTexture(u"Particle3_k.dds");
    burst.m_limit_group = 1;
    burst.m_limit_max = 0xFFFF;
    system->CreateLineParticleObject(burst);
}

// Answers true only for the device order, which ends the marker; other messages are left
// unhandled. The burst comes before the removal because it reads the marker's world matrix.
bool TargetMarkerBullet01::OnMessage(uint32_t code, void*) {
    if (code != devices::kDeviceOrder) return false;
    Burst();
    Remove();
    return true;
}
