// NeedleBullet01: construction, the reactions to its first contact, the
// linger after it, and the ribbon and spike draw.
#include "game/bullets/NeedleBullet01.h"

#include <cmath>
#include <utility>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ParticleObject.h"
#include "graphics/deferred/DrawUtility.h"
#include "platform/gpu/GpuTypes.h"

using tpk::mt::Vector;

namespace {

// A blast radius at or below this is none.
constexpr float kNeedleNoBlast = 1e-6f;
constexpr float kNeedlePuffCone = 1.5707964f;
constexpr float kNeedleShakeStrength = 0.05f;
constexpr float kNeedleShakeScale = 9.0f;

NeedleBullet01::SpikeVertex SpikeCorner(const Vector& p, float u, float v, const Vector& n) {
    return {{p.x, p.y, p.z}, {u, v}, {1.0f, 1.0f, 1.0f, 1.0f}, {n.x, n.y, n.z}};
}

}  // namespace

// The mesh is built once, on the first call, and shared by the needles after that. Two tips with
// four sides each make 8 triangles, or 24 vertices, which must match kSpikeVertexCount. It is in
// sizes: the waist lies 1 from the axis and the tips at 25 and -25.
const NeedleBullet01::SpikeVertex (&NeedleBullet01::SpikeMesh())[kSpikeVertexCount] {
    static const auto mesh = [] {
        struct Mesh {
            SpikeVertex v[kSpikeVertexCount];
        } m{};
        const Vector waist[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}};
        int k = 0;
        for (int side = 0; side < 2; ++side) {
            const float z = side == 0 ? kHalfLength : -kHalfLength;
            const Vector tip{0.0f, 0.0f, z, 1.0f};
            const float tipV = side == 0 ? 1.0f : 0.0f;
            for (int i = 0; i < 4; ++i) {
                // Wound clockwise seen from outside (the front faces of
                // the default rasteriser state): (b - a) x (c - a) points in.
                Vector a = waist[i], b = waist[(i + 1) % 4];
                const Vector e1 = tpk::mt::Vec3Sub(a, tip), e2 = tpk::mt::Vec3Sub(b, tip);
                Vector n = tpk::mt::Vec3Cross(e1, e2);
                // The middle of the waist edge points away from the axis, so its dot product with
                // n tells which way n faces. For the tip at z 25 with a (1, 0, 0) and b (0, 1, 0),
                // n is (25, 25, 1) and the dot product is 25: n already faces out and the corners
                // are swapped. At the other tip n comes out as (-25, -25, 1), so n is turned round
                // and the corners stay.
                const Vector mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.0f, 0.0f};
                if (tpk::mt::Vec3Dot(n, mid) > 0.0f) std::swap(a, b);
                else n = {-n.x, -n.y, -n.z, 0.0f};
                tpk::mt::Vec3Normalize(n);
                m.v[k++] = SpikeCorner(tip, 0.5f, tipV, n);
                m.v[k++] = SpikeCorner(a, 0.2f, 0.5f, n);
                m.v[k++] = SpikeCorner(b, 0.8f, 0.5f, n);
            }
        }
        return m;
    }();
    return mesh.v;
}

NeedleBullet01::NeedleBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    BulletControl::InitParam& own = m_control.m_param;
    const CustomParameter custom(param.m_custom_parameter, "NeedleBullet01");
    m_draw_mode = custom.Int(0);
    // A needle's blast never carries the large-blast mark.
    m_control.m_damage_info.flags &= static_cast<uint16_t>(~0x01u);

    // The adjustment is halved before the radius is taken: size 0.1 and adjustment 1 give a hit
    // radius of 0.05. The shape is created after that, once the radius is final.
    own.m_hit_size_adjust *= 0.5f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();

    m_texture.Setup(BulletEffectTexture(u"針.dds"), nullptr);
    m_hit = 0;
    m_linger = kLingerSteps;
    // Without a blast the needle passes through what it damages. The negated test also counts a
    // radius that is not a number as no blast.
    if (!(m_control.m_damage_info.radius > kNeedleNoBlast)) m_control.m_penetrate = 1;
    // The needle plays its own hit sounds.
    m_control.m_hit_sound = 0;

    // Render reads only these copies, so they are filled here for a draw that comes before the
    // first SafeUpdate.
    m_draw_matrix = GetWorld();
    m_draw_size = own.m_size;
    m_draw_color = own.m_color;
    PlaceEffectOcclusion(*this, OcclusionMatrix(), kTranslucentBit);
}

NeedleBullet01::~NeedleBullet01() { m_texture.Release(); }

// The rows of the world matrix are stretched to the needle's own proportions, with the length
// along z. Size 0.1 gives scales of 0.1, 0.1 and 2.5, the last being the same reach BuildRibbon
// uses. The position row is left as it is.
tpk::mt::Matrix NeedleBullet01::OcclusionMatrix() const {
    const float size = m_control.m_param.m_size;
    tpk::mt::Matrix box = GetWorld();
    const float scale[3] = {size, size, size * kHalfLength};
    for (int axis = 0; axis < 3; ++axis) {
        const Vector r = box.GetRow(axis);
        box.SetRow(axis, {r.x * scale[axis], r.y * scale[axis], r.z * scale[axis], 0.0f});
    }
    return box;
}

void NeedleBullet01::Update(const xgs::game::UpdateContext&) {
    // The reaction runs before the controller moves on, so React still sees the world matrix of
    // the step before. One contact is enough: further ones in the same step add no second burst or
    // sound.
    if (!m_control.m_contacts.Empty()) React(m_control.m_contacts[0]);
    m_control.Update();
    tpk::mt::Matrix world;
    // FromDirection knows only the velocity, so the position row is written after it.
    tpk::mt::Matrix::FromDirection(world, m_control.m_velocity);
    const Vector& at = m_control.m_position;
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
    if (!m_control.m_finished) return;
    // A needle that ran out without touching anything has nothing to show and goes at once.
    if (!m_hit) {
        Remove();
        return;
    }
    // The count is tested before it is lowered. Starting from 300, the first 300 finished steps
    // bring it to 0 and the next one removes the needle.
    if (m_linger-- <= 0) Remove();
}

// There are three cases. An explosive needle gives smoke, debris, a camera shake and its hit
// sound, whatever it struck. Otherwise a game object gets the fixed sting sound, and other
// contacts get the hit sound from the parameters if it has a cue. m_hit is set in each case, and
// that is what makes Update let the needle linger.
void NeedleBullet01::React(const BulletContact& contact) {
    const Vector at = GetWorld().GetRow(3);
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    const audio::SePreset& hitSe = m_control.m_param.m_hit_se;
    if (m_control.m_damage_info.radius > kNeedleNoBlast) {
        // The explosion value scales the smoke, the debris and the shake together: at 2 the shake
        // strength is 0.1.
        const float x = m_control.m_param.m_explosion;
        if (EffectGenUtil* util = EffectGenUtil::GetInstance())
            util->SpawnSmokePuff(contact.m_point, contact.m_normal, x, 0.0f, kNeedlePuffCone);
        SpawnDebris(contact.m_point, contact.m_normal, x);
        EffectGenUtil::ShakeCameras(contact.m_point, x * kNeedleShakeStrength, kNeedleShakeScale);
        if (player && hitSe.HasCue()) player->Play3D(hitSe, at);
    } else if (ToGameObject(contact.m_object)) {
        if (player) player->PlaySurroundPresetSe(u"蜂針着弾人に", at);
    } else if (player && hitSe.HasCue()) {
        player->Play3D(hitSe, at);
    }
    m_hit = 1;
}

void NeedleBullet01::SpawnDebris(const Vector& at, const Vector& normal, float x) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    ParticleObject::InitParam p;
    p.m_texture_name = u"建物へ着弾_破片_01.dds";
    p.m_texture = BulletEffectTexture(p.m_texture_name);
    // The fraction is cut off: an explosion value of 0 gives 6 pieces, 1 gives 12 and 3 gives 24.
    p.m_initial_count = static_cast<int32_t>((x * 0.5f + 0.5f) * 12.0f);
    p.m_life_min = p.m_life_max = 120;
    p.m_velocity_damping = 1.0f;
    p.m_acceleration = {0.0f, -0.004f, 0.0f, 1.0f};
    p.m_position = at;
    p.m_direction = normal;
    p.m_cone_angle_min = 0.0f;
    // This is 81 degrees from the normal, so the widest pieces leave just above the surface.
    p.m_cone_angle_max = 1.4137167f;
    // Both ends of the speed range grow with the explosion value: at 3 the pieces start at 0.12 to
    // 0.6 per step.
    p.m_speed_min = x * 0.04f;
    p.m_speed_max = x * 0.2f;
    // The speed's random number: faster pieces are larger.
    p.m_size_random = 2;
    p.m_size_min = 2.0f;
    p.m_size_max = x * 0.1f;
    p.m_size_growth = 0.0f;
    p.m_color_start_a = {1.0f, 1.0f, 1.0f, 5.0f};
    p.m_draw_as_quads = true;
    p.m_limit_group = 1;
    p.m_limit_max = 0xFFFF;
    CreateParticleObject(*system, &tpk::mt::kIdentityMatrix, p);
}

// Copies the pose, size and colour that Render and BuildRibbon use, so the render thread never
// reads the controller while Update is changing it.
void NeedleBullet01::SafeUpdate() {
    m_draw_matrix = GetWorld();
    m_draw_size = m_control.m_param.m_size;
    m_draw_color = m_control.m_param.m_color;
    if (Library()) SetMatrix(OcclusionMatrix());
}

// The two points lie 25 sizes behind and ahead of the centre along the needle's z axis. With size
// 0.1 at the origin and z (0, 0, 1) they are at z -2.5 and 2.5, with v 0 at the back and 1 at the
// front.
void NeedleBullet01::BuildRibbon(xgl::ren::LinePoint (&out)[2]) const {
    const Vector p = m_draw_matrix.GetRow(3);
    const Vector z = m_draw_matrix.GetRow(2);
    const float reach = m_draw_size * kHalfLength;
    for (int i = 0; i < 2; ++i) {
        const float sign = i == 0 ? -1.0f : 1.0f;
        xgl::ren::LinePoint& point = out[i];
        point = {};
        point.position[0] = p.x + sign * z.x * reach;
        point.position[1] = p.y + sign * z.y * reach;
        point.position[2] = p.z + sign * z.z * reach;
        point.color[0] = m_draw_color.x;
        point.color[1] = m_draw_color.y;
        point.color[2] = m_draw_color.z;
        point.color[3] = m_draw_color.w;
        point.v = static_cast<float>(i);
        point.halfWidth = m_draw_size;
    }
}

void NeedleBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                            const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    if (m_draw_mode == 1) {
        xgl::ren::DrawUtility::SetStates(1, 1, 2);
        m_texture.Bind(context);
        // The mesh is in sizes, so one uniform scale gives both its width and its length. It is
        // multiplied in front of the pose, which scales the spike about its own centre and leaves
        // its position alone.
        tpk::mt::Matrix scale = tpk::mt::kIdentityMatrix;
        scale.SetRow(0, {m_draw_size, 0.0f, 0.0f, 0.0f});
        scale.SetRow(1, {0.0f, m_draw_size, 0.0f, 0.0f});
        scale.SetRow(2, {0.0f, 0.0f, m_draw_size, 0.0f});
        tpk::mt::Matrix world;
        tpk::mt::Matrix::Multiply(world, scale, m_draw_matrix);
        // The spike is drawn in white; m_draw_color reaches only the ribbon of mode 0.
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        xgl::ren::DrawUtility::DrawMeshVertices(context, world, white,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleList),
                                                SpikeMesh(), kSpikeVertexCount);
    } else if (m_draw_mode == 0) {
        xgl::ren::DrawUtility::SetStates(0, 1, 2);
        m_texture.Bind(context);
        xgl::ren::LinePoint ribbon[2];
        // The ribbon's points are already in world space, so it is drawn with the identity matrix.
        BuildRibbon(ribbon);
        xgl::ren::DrawUtility::DrawRibbon(context, tpk::mt::kIdentityMatrix, ribbon, 2, false);
    }
}

NeedleBullet01* xgs::game::System::CreateNeedleBullet01(const tpk::mt::Matrix* world,
                                                        SceneObject::InitParamBase& param) {
    // The cast is not checked at run time: the caller must pass a NeedleBullet01::InitParam.
    return CreateTyped<NeedleBullet01>(world, static_cast<NeedleBullet01::InitParam&>(param));
}
