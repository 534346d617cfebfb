// GrenadeBullet01: construction from the custom node, the bounce, the
// explosions, the smoke strip and the posed model of its own.
#include "game/bullets/GrenadeBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/math/Geometry.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kGrenadeTwoPi = 6.28318531f;

Vector GrenadeBackward(const Vector& z) { return {-z.x, -z.y, -z.z, 1.0f}; }

// The world matrix with its three axis rows scaled by `scale`.
Matrix GrenadeScaled(const Matrix& world, float scale) {
    Matrix m = world;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= scale;
    return m;
}

// The axis-aligned box around an occlusion matrix (axis rows scaled by the
// half extents, then the centre).
tpk::mt::Box GrenadeAabb(const Matrix& box) {
    tpk::mt::Box out;
    out.centre = {box.m[3][0], box.m[3][1], box.m[3][2], 1.0f};
    // Each world axis sums the absolute parts of the three half axes, which gives the tightest box
    // around the rotated one. Rows (3, 4, 0), (-4, 3, 0) and (0, 0, 2) give half extents (7, 7,
    // 2).
    float h[3] = {0.0f, 0.0f, 0.0f};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h[c] += std::fabs(box.m[r][c]);
    out.extent = {h[0], h[1], h[2], 1.0f};
    return out;
}

// The way back from GrenadeAabb: the half extents go on the diagonal and the centre in row 3.
// Running GrenadeAabb on the result returns the same centre and half extents.
Matrix GrenadeBoxMatrix(const tpk::mt::Box& box) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(0, {box.extent.x, 0.0f, 0.0f, 0.0f});
    m.SetRow(1, {0.0f, box.extent.y, 0.0f, 0.0f});
    m.SetRow(2, {0.0f, 0.0f, box.extent.z, 0.0f});
    m.SetRow(3, {box.centre.x, box.centre.y, box.centre.z, 1.0f});
    return m;
}

}  // namespace

GrenadeBullet01::GrenadeBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "GrenadeBullet01");
    m_grenade_type = custom.Int(0);
    m_bounce_factor = custom.Float(3);
    const float smokeSpeed = custom.Float(4);
    const int32_t smokeLife = custom.Int(5);

    // Only type 1 sets the fuse, and Update and Explode's callers depend on it: with m_fuse at 0 a
    // contact sets off the explosion, with 1 the end of life does.
    if (m_grenade_type == kFused) {
        m_control.m_fuse = 1;
        if (m_bounce_factor > kLeastBounce) {
            m_control.m_contact_mode = BulletControl::kContactBounceAll;
            // The user pointer is a GrenadeBullet01*, and BounceCallback casts it back to exactly
            // that type. With two base classes, passing a base pointer here could give the
            // callback a wrong address.
            m_control.SetBounceCallback(&BounceCallback, this);
        } else {
            m_control.m_contact_mode = BulletControl::kContactStick;
        }
    }
    BulletControl::InitParam& own = m_control.m_param;
    // The size is halved before anything is derived from it: the hit radius, the smoke's speed and
    // widths, the model's scale and the occlusion box all use the half. Size 10 with a factor of 1
    // becomes 5 and 0.2, a radius of 1.
    own.m_size *= 0.5f;
    own.m_hit_size_adjust *= 0.2f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    // Without smoke the strip is not set up, and m_smoke_on stays 0 to keep the later steps from
    // updating or drawing it.
    if (smokeLife > 0) {
        LineStripEmitterCore::InitParam smoke;
        // The lives are spread about 10 % to either side, so a life of 100 gives roughly 90 to 110
        // steps and the strip does not vanish all at once.
        smoke.m_life_min = ScaledBulletCount(smokeLife, 0.9f);
        smoke.m_life_max = ScaledBulletCount(smokeLife, 1.1f);
        smoke.m_blend_mode = 1;
        smoke.m_velocity_damping = 0.9f;
        smoke.m_emit_continuously = true;
        smoke.m_position = GetWorld().GetRow(3);
        smoke.m_direction = GrenadeBackward(GetWorld().GetRow(2));
        smoke.m_cone_angle_min = 0.0f;
        smoke.m_cone_angle_max = kGrenadeTwoPi;
        smoke.m_speed_min = 0.0f;
        // Built on the halved size: a size of 10 in the record and a speed factor of 2 give a top
        // speed of 10.
        smoke.m_speed_max = own.m_size * smokeSpeed;
        smoke.m_width_min = own.m_size * 0.05f;
        smoke.m_width_max = own.m_size * 0.1f;
        smoke.m_width_growth = 0.005f;
        smoke.m_color_start = own.m_color;
        // The same colour with alpha 0, so the smoke fades out without changing its tint.
        smoke.m_color_end = {own.m_color.x, own.m_color.y, own.m_color.z, 0.0f};
        smoke.m_fade_first_point = smoke.m_fade_last_point = true;
        smoke.m_texture = BulletEffectTexture(u"煙_01.dds");
        // Every point at texture coordinate 0.5.
        smoke.m_tex_coord_mode = 0;
        smoke.m_tex_coord_last = 0.5f;
        smoke.m_tex_coord_step = 0.0f;
        m_smoke.Setup(smoke);
        m_smoke_on = 1;
    }

    // The weapon's one instance; the nodes are this grenade's own.
    m_model = param.m_model;
    // Nodes handed over are taken only when the raw pointer and the reference agree and they were
    // made for this very model. Otherwise a set of nodes has to be initialised from the model.
    const bool given = m_model && param.m_model_gpu_ref && param.m_model_gpu == param.m_model_gpu_ref.Get() &&
                       param.m_model_gpu_ref->model == m_model->model;
    if (given) m_nodes = param.m_model_gpu_ref;
    if (m_model && m_model->model && (given || m_nodes->InitializeNodes(m_model->model))) {
        m_model_instance = param.m_model_ref;
    } else {
        // A null model is the state the other methods test: SafeUpdate then uses a plain box and
        // leaves m_draw_model at 0.
        m_model = nullptr;
    }

    if (Create(effects::SceneCell(), GrenadeScaled(GetWorld(), own.m_size))) {
        // The model is drawn in the opaque and shadow phases and the smoke in the translucent one,
        // so all three bits are needed.
        SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
        Library()->SetRenderCost(0.0f);
    }
    // Online, the grenade tells where it went after each bounce.
    m_net_events |= 2u;
}

// The smoke and the nodes go before the instance handle.
GrenadeBullet01::~GrenadeBullet01() = default;

void GrenadeBullet01::BounceCallback(BulletControl* controller, const BulletContact& contact, void* user) {
    const float factor = static_cast<GrenadeBullet01*>(user)->m_bounce_factor;
    Vector& v = controller->m_velocity;
    const Vector& n = contact.m_normal;
    // Twice the normal part is computed before v changes, since all three lines need the same
    // value. With v = (3, -4, 0), n = (0, 1, 0) and a factor of 0.5, d is -8 and v becomes (1.5,
    // 2, 0).
    const float d = tpk::mt::Vec3Dot(v, n) * 2.0f;
    v.x = (v.x - n.x * d) * factor;
    v.y = (v.y - n.y * d) * factor;
    v.z = (v.z - n.z * d) * factor;
}

void GrenadeBullet01::Explode(const Vector& at, const Vector& direction) {
    // The explosion is counted even when there is no EffectGenUtil to show it.
    ++m_explosions;
    if (EffectGenUtil* util = EffectGenUtil::GetInstance())
        util->SpawnExplosion(at, direction, m_control.m_param.m_explosion / 5.0f, 1.0f);
}

void GrenadeBullet01::Update(const xgs::game::UpdateContext&) {
    // Contacts are handled before m_control.Update, so they are those left from earlier. Just the
    // first one is used, and its normal gives the effect its direction.
    if (!m_control.m_contacts.Empty() && !m_control.m_fuse) {
        const BulletContact& first = m_control.m_contacts[0];
        Explode(first.m_point, first.m_normal);
    }
    // The controller moves first, then its axes and position are gathered into the world matrix,
    // so the model and the smoke below follow this step's pose.
    m_control.Update();
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    const Vector& p = m_control.m_position;
    world.SetRow(3, {p.x, p.y, p.z, 1.0f});
    SetWorld(world);
    if (m_control.m_finished) {
        // A finished grenade may stay for more steps while its smoke fades, so m_finished_now is
        // tested too, to keep the blast and its sound from repeating in them.
        if (m_control.m_fuse && m_control.m_finished_now) {
            Explode(m_control.m_position, m_control.m_velocity);
            audio::SePreset& sound = m_control.m_param.m_hit_se;
            if (sound.cueId != audio::kNoCue) {
                const float at[4] = {p.x, p.y, p.z, 1.0f};
                audio::SePreset::PlayAt(&sound, at, nullptr);
            }
        }
        // Emission has to stop before the ring is tested for emptiness, or new points would keep
        // the grenade in the scene.
        m_smoke.Param().m_emit_continuously = false;
        if (m_smoke.RingCount() == 0) {
            Remove();
            return;
        }
    }
    // This still runs after the grenade has finished, as the points left in the strip need their
    // updates to age and disappear.
    if (m_smoke_on) {
        m_smoke.Param().m_position = world.GetRow(3);
        m_smoke.Param().m_direction = GrenadeBackward(world.GetRow(2));
        m_smoke.Update();
    }
}

void GrenadeBullet01::SafeUpdate() {
    if (m_smoke_on) m_smoke.UpdateBounds();
    const float size = m_control.m_param.m_size;
    // A finished grenade hides its model at once, though the object lives on for its smoke.
    m_draw_model = m_model && !m_control.m_finished ? 1 : 0;
    tpk::mt::Box box;
    if (m_model) {
        // The order matters: the world matrix is set, then the palette and bounds are refreshed
        // from it, and only then is the nodes' box read.
        m_nodes->SetWorldMatrix(GrenadeScaled(GetWorld(), size));
        m_nodes->CopyWorldMatricesToPalette();
        m_nodes->UpdateBounds();
        box = GrenadeAabb(m_nodes->box);
    } else {
        box.centre = GetWorld().GetRow(3);
        box.centre.w = 1.0f;
        box.extent = {size, size, size, 1.0f};
    }
    // An empty strip is left out of the box. The smoke's points are in world space, so its bounds
    // are taken with the identity matrix, as in Draw.
    if (m_smoke_on && m_smoke.RingCount() != 0) {
        Matrix b;
        m_smoke.GetBoundsMatrix(b, tpk::mt::kIdentityMatrix);
        tpk::mt::MergeBox(box, GrenadeAabb(b));
    }
    if (Library()) SetMatrix(GrenadeBoxMatrix(box));
}

void GrenadeBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                             const xgs::umbra::RenderSetting& setting) {
    if (phase == xgs::umbra::kPhaseTranslucent && m_smoke_on) m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    // The range test relies on the order of the phase values: every phase from kPhaseOccluder to
    // kPhaseShadow draws the model, those outside it do not.
    if (!m_draw_model || phase < xgs::umbra::kPhaseOccluder || phase > xgs::umbra::kPhaseShadow) return;
    m_model->Draw(context, phase, *m_nodes, setting.deferred == 0);
}
