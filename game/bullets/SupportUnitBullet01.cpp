// SupportUnitBullet01: construction, sticking upright with its landing
// sound, the work on the objects in its radius, the links and their beams,
// and the sweeping rings.
#include "game/bullets/SupportUnitBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/PlacedDevice.h"
#include "game/effects/EmitterRender.h"
#include "game/enemies/nests/NestEffects.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/PaleWing.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kSupportTurn = 6.2831853f;
// How fast the star dust scrolls along the two dust strands, three passes each.
constexpr float kDustSpeedsA[3] = {0.1f, 0.176f, 0.252f};
constexpr float kDustSpeedsB[3] = {0.045f, 0.073f, 0.101f};

// fmod keeps the sign of its input, so a negative angle gets one turn added: -1.57 becomes about
// 4.71.
float IntoTurn(float angle) {
    angle = std::fmod(angle, kSupportTurn);
    return angle < 0.0f ? angle + kSupportTurn : angle;
}

// The end taper of a strand: 1 up to four points before its end, then a
// half less each point, never below 0.
float EndTaper(uint32_t i, uint32_t n) {
    // Written as a sum because both are unsigned and n - 4 would wrap for a very short strand.
    // With n = 16, point 12 still has 1, point 13 has 0.5, and points 14 and 15 have 0.
    if (i + 4 < n) return 1.0f;
    return std::max(0.0f, 1.0f - (static_cast<float>(i) - static_cast<float>(n) + 4.0f) * 0.5f);
}

}  // namespace

// Gives 1.6 points per unit of radius with a floor of 16: radius 5 yields 8 and is raised to 16,
// radius 20 yields 32. The floor also keeps BuildBeam's division by n - 1 away from zero.
uint32_t SupportUnitBullet01::BeamPoints(float radius) {
    const float points = std::max(radius * 1.6f, static_cast<float>(kFewestBeamPoints));
    // The negated comparison is true for NaN as well, so a NaN radius, like one of 640 or more,
    // takes the cap and never reaches the cast below, which is undefined for values that do not
    // fit.
    if (!(points < static_cast<float>(kMostBeamPoints))) {
        tpk::DebugPrint("SupportUnitBullet01( radius %f : %u beam points at most )\n", static_cast<double>(radius),
                        kMostBeamPoints);
        return kMostBeamPoints;
    }
    return static_cast<uint32_t>(points);
}

SupportUnitBullet01::SupportUnitBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // A reference into the controller: the changes made through it below change the parameters the
    // controller flies with.
    BulletControl::InitParam& own = m_control.m_param;
    // Taken before the size is cut below, because the model is shown at full size while the flight
    // uses a tenth of it. A size of 2 gives a model scale of 2 and, with a hit adjustment of 1, a
    // hit radius of 0.2.
    m_scale = own.m_size;
    const CustomParameter custom(param.m_custom_parameter, "SupportUnitBullet01");
    m_mode = custom.Int(0);
    m_radius = own.m_explosion;
    m_anchor_offset = custom.Vector(1);
    m_control.m_contact_mode = BulletControl::kContactStick;
    own.m_size *= 0.1f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    // Needs the hit radius and contact mode set above.
    m_control.CreateCollisionShape();
    m_landing_se = own.m_hit_se;

    if (param.m_model) {
        m_model.Take(param);
    } else {
        m_animated = true;
        m_anim_model.Create(GetWorld(), param.m_animation_model, AnimationModel::kFlagOcclusion);
        xgl::anm::CASController& controller = m_anim_model.Controller();
        m_main_layer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
        own.m_ignore_human = true;
    }
    m_glow.Setup(BulletEffectTexture(u"ParticleAlpha_6.dds"), nullptr);
    m_dust.Setup(BulletEffectTexture(u"StarDustAlpha_1.dds"), nullptr);
    // The strands are sized once here, so Render can rebuild them for one beam after another
    // without allocating, and BuildBeam must be given this same count.
    m_beam_points = BeamPoints(m_radius);
    for (std::vector<xgl::ren::LinePoint>& strand : m_strands) {
        strand.assign(m_beam_points, xgl::ren::LinePoint{});
        for (xgl::ren::LinePoint& point : strand) point.pad0 = 1.0f;
    }
    m_beam_color = own.m_color;
    // The box starts at the size of the small body; SafeUpdate widens it to the working radius.
    if (Create(effects::SceneCell(), BulletScaledMatrix(GetWorld(), own.m_size))) {
        // A static model is also drawn in the opaque and shadow phases. For an animated unit
        // Render draws only the rings and beams, which are translucent.
        SetBitmask(m_animated ? kTranslucentBit : (kOpaqueBit | kTranslucentBit | kShadowBit));
        Library()->SetRenderCost(0.0f);
    }
}

SupportUnitBullet01::~SupportUnitBullet01() {
    m_glow.Release();
    m_dust.Release();
}

// An expired entry counts as no link even though it stays in the map, and in LinkCount, until the
// next SafeUpdate erases it. The pointer returned is good only until that erase.
const SupportUnitBullet01::Link* SupportUnitBullet01::FindLink(const GameObjectBase* object) const {
    const auto found = m_links.find(object);
    return found == m_links.end() || found->second.handle.Expired() ? nullptr : &found->second.link;
}

void SupportUnitBullet01::Update(const xgs::game::UpdateContext&) {
    if (m_animated) {
        xgl::anm::CASController& controller = m_anim_model.Controller();
        // Without a "main" layer there is nothing to play or pose.
        if (controller.IsInitialized() && m_main_layer >= 0) {
            // The stuck flag is still the one left by the previous step, since the controller runs
            // further down. The wake-up therefore starts one step after the landing, while the
            // landing sound plays on the landing step itself.
            if (m_control.m_stuck && !m_wakeup_played) {
                controller.PlayIndex(m_main_layer, controller.GetAnimationIndex(m_main_layer, u"wakeup", false), 0);
                m_wakeup_played = true;
            }
            controller.Update(1.0f);
            controller.ComputePose(m_main_layer);
            controller.DispatchEvents();
        }
    }
    m_control.Update();
    // A unit whose life has ended leaves here, so it helps nobody on its last step.
    if (m_control.m_finished) {
        Remove();
        return;
    }
    m_time += 0.01f;
    Matrix world = BulletControlWorld(m_control);
    if (m_control.m_stuck) {
        // The matrix is rebuilt from the controller on every step, so the upright stance has to be
        // applied again each time and not just on landing.
        devices::StandOnNormal(world, m_control.GetStickNormal());
        if (!m_landed) {
            m_landed = true;
            nests::PlayAt(m_landing_se, world.GetRow(3));
            m_landing_se = audio::SePreset{};
        }
    }
    // Must come before the enumeration below: Invoke measures its distances from this matrix.
    SetWorld(world);
    // The manager calls Invoke back for the objects it enumerates. A unit without a team has no
    // friends to look for, so outside heal mode it reaches no one.
    if (TeamManager* teams = TeamManager::GetInstance()) {
        if (m_mode == kHeal) {
            teams->EnumerateAll(*this);
        } else if (m_control.m_param.m_team != kNoTeam) {
            teams->EnumerateFriends(m_control.m_param.m_team, *this);
        }
    }
    // Phase a takes about 100 steps for a cycle and phase b about 20, so the bright pulse along a
    // beam runs five times as fast as its wave.
    m_phase_a += 0.01f;
    if (m_phase_a >= 1.0f) m_phase_a = 1.0f - m_phase_a;
    m_phase_b += 0.05f;
    if (m_phase_b >= 1.0f) m_phase_b = 1.0f - m_phase_b;
    ++m_steps;
    m_control.ResendSticky(false);
}

// Runs once per enumerated object: applies the mode's effect, then makes sure the object has a
// link. The link's strength and end points are left to SafeUpdate, so a new one starts at strength
// 0 and fades in.
void SupportUnitBullet01::Invoke(GameObjectBase* object) {
    if (!object) return;
    const Vector d = tpk::mt::Vec3Sub(object->GetPosition(), GetWorld().GetRow(3));
    if (tpk::mt::Vec3Dot(d, d) > m_radius * m_radius || object->durability <= 0.0f) return;
    const float a = m_control.m_param.m_damage;
    switch (m_mode) {
        case kHeal: {
            // The durability is read before and after, so the notice carries what was really
            // gained and not the nominal amount. The notice lives on this stack frame: a receiver
            // must not keep the pointer.
            const float before = object->durability;
            object->AddDurability(a);
            if (const xgs::game::SceneObjectHandle owner = GetOwner().Lock()) {
                HealNoticeInfo notice{object, object->durability - before};
                owner->DeliverMessage(GameObjectMessage::HealNotice, &notice);
            }
            break;
        }
        case kRefill:
            // The upper bound is held at 0 or more because std::clamp requires its low bound not
            // to exceed its high one. With 95 in reserve, a maximum of 100 and a = 10, the result
            // is 100.
            object->reserve = std::clamp(object->reserve + a, 0.0f, std::max(object->reserveMax, 0.0f));
            break;
        case kGuard:
            // With a = 0.5 and a factor of 1, the first unit gives 0.5; a second gives max(0.5,
            // 0.25), again 0.5.
            object->supportTakenFactor = std::max(a, a * object->supportTakenFactor);
            break;
        case kPower:
            // The mirror case: with a = 1.5 and a factor of 1, the first unit gives 1.5 and a
            // second min(1.5, 2.25), still 1.5.
            object->supportDealtFactor = std::min(a, a * object->supportDealtFactor);
            break;
        default:
            break;
    }
    // A refill shows its beam only to the soldiers whose wings it feeds.
    if (m_mode == kRefill && !dynamic_cast<const PaleWing*>(object)) return;
    Linked& entry = m_links[object];
    // The map is keyed by address, and a new object may occupy the address of one that is gone. An
    // expired handle marks that case as well as a fresh entry, and the link starts over instead of
    // inheriting the old strength.
    if (entry.handle.Expired()) entry = {Handle(object->LockSelf()), Link{}};
}

// Poses the model, moves the link strengths by one frame and copies what Render needs. Links are
// erased only here; Update merely adds or restarts them.
void SupportUnitBullet01::SafeUpdate() {
    const Matrix scaled = BulletScaledMatrix(GetWorld(), m_scale);
    if (m_animated) {
        tpm::ModelGpuData& nodes = m_anim_model.Nodes();
        if (!nodes.nodes.empty()) {
            nodes.nodes[0].world = scaled;
            nodes.UpdateWorldMatrices(0);
        }
        m_anim_model.UpdateTransform();
    } else {
        m_model.Pose(scaled);
    }
    m_draw_time = m_time;
    m_draw_matrix = GetWorld();
    m_draw_finished = m_control.m_finished != 0;
    m_draw_links.clear();
    const Vector anchor = Vector::Transform(m_anchor_offset, m_draw_matrix);
    const Vector centre = m_draw_matrix.GetRow(3);
    for (auto it = m_links.begin(); it != m_links.end();) {
        // The locked handle keeps the object alive while its entry is worked on.
        const xgs::game::SceneObjectHandle held = it->second.handle.Lock();
        const auto* object = held ? dynamic_cast<const GameObjectBase*>(held.Get()) : nullptr;
        if (!object || held->IsRemoving()) {
            it = m_links.erase(it);
            continue;
        }
        Link& link = it->second.link;
        const Vector d = tpk::mt::Vec3Sub(object->GetPosition(), centre);
        // Distance alone decides the fade; durability and team were tested when the link was made.
        // A link at strength 0.5 whose object leaves the radius lasts about 15 more frames, and
        // grows again from where it stands if the object returns first.
        if (tpk::mt::Vec3Dot(d, d) <= m_radius * m_radius) {
            link.m_strength = std::min(link.m_strength + kLinkStep, 1.0f);
        } else {
            link.m_strength -= kLinkStep;
            if (link.m_strength <= 0.0f) {
                it = m_links.erase(it);
                continue;
            }
        }
        const Vector at = object->GetPosition();
        link.m_anchor = {anchor.x, anchor.y, anchor.z, 1.0f};
        link.m_target = {at.x, at.y + kTargetLift, at.z, 1.0f};
        link.m_visible = true;
        m_draw_links.push_back(link);
        ++it;
    }
    m_draw_phase_a = m_phase_a;
    m_draw_phase_b = m_phase_b;
    m_draw_steps = m_steps;
    if (!Library()) return;
    // The unit's axes stretched to the working radius give a box that encloses the whole sphere
    // the rings sweep over.
    Matrix box = m_draw_matrix;
    for (int r = 0; r < 3; ++r) {
        const Vector axis = box.GetRow(r);
        box.SetRow(r, {axis.x * m_radius, axis.y * m_radius, axis.z * m_radius, 0.0f});
    }
    SetMatrix(box);
}

// Fills two glow strands that wind around the line from anchor to target, and two dust strands
// that follow the same two paths. Phase a moves the winding, phase b the bright pulse; both are
// subtracted by the place along the beam, so growing phases travel from the unit towards the
// object.
void SupportUnitBullet01::BuildBeam(Strands& strands, uint32_t n, const Link& link, const Vector& colour, float phaseA,
                                    float phaseB) {
    const Vector& a = link.m_anchor;
    const Vector& t = link.m_target;
    const Vector span = tpk::mt::Vec3Sub(t, a);
    const float c = tpk::mt::Vec3Length(span);
    // The beam's heading in the ground plane, set to 0 for a vertical beam, which has none.
    const float g = IntoTurn(span.x == 0.0f && span.z == 0.0f ? 0.0f : std::atan2(span.z, span.x));
    const float step = c / static_cast<float>(n);
    const float s = link.m_strength;
    for (uint32_t i = 0; i < n && i < strands[0].size(); ++i) {
        // f reaches exactly 1 at the last point, so the base line ends on the target; q stays
        // below 1 and serves only the waves.
        const float f = static_cast<float>(i) / static_cast<float>(n - 1);
        const float q = static_cast<float>(i) / static_cast<float>(n);
        xgl::ren::LinePoint p{};
        p.position[0] = a.x + span.x * f;
        p.position[1] = a.y + span.y * f;
        p.position[2] = a.z + span.z * f;
        p.pad0 = 1.0f;
        // Negative halves of the sine are cut off, so half of the cycle is lit and the rest keeps
        // the base colour. At the peak a channel of 0.5 becomes 0.5 + 0.75 = 1.25, and the alpha
        // rises from 0.1 to 0.2.
        const float u = std::max(0.0f, std::sin((phaseB - q) * kSupportTurn));
        p.color[0] = colour.x + (colour.x + 0.25f) * u;
        p.color[1] = colour.y + (colour.y + 0.25f) * u;
        p.color[2] = colour.z + (colour.z + 0.25f) * u;
        float alpha = 0.1f + 0.1f * u;
        // Hides the first point and leaves the second at full alpha, so the strand has no hard
        // edge at the unit.
        if (i < 2) alpha *= static_cast<float>(i);
        alpha *= EndTaper(i, n);
        p.color[3] = alpha * s;
        p.v = 0.5f;
        p.halfWidth = 0.1f;
        xgl::ren::LinePoint p2 = p;
        // The first strand makes one vertical wave over the beam, the second two. The factors are
        // whole numbers, so the pattern does not jump when the phase wraps.
        p.position[1] += 0.05f * std::sin((phaseA - q) * kSupportTurn);
        p2.position[1] += 0.05f * std::sin((phaseA - q) * 2.0f * kSupportTurn);
        for (int k = 0; k < 2; ++k) {
            xgl::ren::LinePoint& point = k == 0 ? p : p2;
            // The sideways wave runs at twice the vertical one's rate. Length and turn are the
            // offset (step, y) in polar form, rotated by the heading: each point moves one step
            // along the beam's ground direction and y across it.
            const float y = 0.05f * std::sin((phaseA - q) * (k == 0 ? 2.0f : 4.0f) * kSupportTurn);
            const float length = std::sqrt(y * y + step * step);
            const float turn = IntoTurn(std::atan2(y, step)) + g;
            point.position[0] += std::cos(turn) * length;
            point.position[2] += std::sin(turn) * length;
        }
        // Copied after the winding was applied, so the dust lies on the glow's path. Its alpha
        // starts 0, 0.5, 1 and is not dimmed to the glow's 0.1 to 0.2.
        xgl::ren::LinePoint p3 = p;
        p3.halfWidth = 0.08f;
        float dust = 1.0f;
        if (i <= 2) dust *= static_cast<float>(i) * 0.5f;
        dust *= EndTaper(i, n);
        p3.color[3] = dust * s;
        xgl::ren::LinePoint p4 = p3;
        std::copy(p2.position, p2.position + 3, p4.position);
        strands[0][i] = p;
        strands[1][i] = p2;
        strands[2][i] = p3;
        strands[3][i] = p4;
    }
}

void SupportUnitBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                 const xgs::umbra::RenderSetting& setting) {
    if (m_draw_finished) return;
    // Comes before the phase test because the static model is drawn in other phases too.
    if (!m_animated) m_model.Draw(context, phase, setting);
    if (phase != xgs::umbra::kPhaseTranslucent) return;

    float circle[kRingPoints][3];
    for (int32_t k = 0; k < kRingPoints; ++k) {
        // Dividing by one less than the count makes the last point repeat the first, which closes
        // the circle.
        const float theta = kSupportTurn * static_cast<float>(k) / static_cast<float>(kRingPoints - 1);
        circle[k][0] = std::cos(theta);
        circle[k][1] = 0.0f;
        circle[k][2] = std::sin(theta);
    }
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    const float colour[4] = {m_beam_color.x, m_beam_color.y, m_beam_color.z, m_beam_color.w};
    const Vector ax = m_draw_matrix.GetRow(0), ay = m_draw_matrix.GetRow(1), az = m_draw_matrix.GetRow(2);
    const Vector centre = m_draw_matrix.GetRow(3);
    for (int32_t i = 0; i < kRingCount; ++i) {
        // x is the ring's height as a share of the radius, from -1 up to 1, and h the sphere's
        // radius at that height. With radius 10, ring 4 at time 0.9 has x = 0.4: it sits 4 above
        // the centre with a radius of about 9.17. At 0.01 a step, a full sweep takes 200 steps.
        const float x = std::fmod(static_cast<float>(i) * 0.125f + m_draw_time, 2.0f) - 1.0f;
        const float h = m_radius * std::cos(std::asin(std::clamp(x, -1.0f, 1.0f)));
        Matrix ring = m_draw_matrix;
        ring.SetRow(0, {ax.x * h, ax.y * h, ax.z * h, 0.0f});
        ring.SetRow(2, {az.x * h, az.y * h, az.z * h, 0.0f});
        const float lift = m_radius * x;
        ring.SetRow(3, {centre.x + ay.x * lift, centre.y + ay.y * lift, centre.z + ay.z * lift, 1.0f});
        xgl::ren::DrawUtility::DrawPositionVertices(context, ring, colour, 3, circle, kRingPoints);
    }

    const uint32_t n = m_beam_points;
    // All beams share one set of strand buffers, so each is built and drawn before the next
    // overwrites it.
    for (const Link& link : m_draw_links) {
        if (!link.m_visible) continue;
        BuildBeam(m_strands, n, link, m_beam_color, m_draw_phase_a, m_draw_phase_b);
        xgl::ren::DrawUtility::SetStates(0, 1, 2);
        m_glow.Bind(context);
        for (int k = 0; k < 2; ++k)
            xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, m_strands[k].data(), n - 1, false);
        // The dust is drawn three times over the same points with only v changed. At step 100 the
        // first strand's passes are shifted by 10, 17.6 and 25.2, so the layers slide past each
        // other.
        for (int j = 0; j < 3; ++j) {
            for (uint32_t i = 0; i < n; ++i) {
                m_strands[2][i].v = static_cast<float>(i) - static_cast<float>(m_draw_steps) * kDustSpeedsA[j];
                m_strands[3][i].v = static_cast<float>(i) - static_cast<float>(m_draw_steps) * kDustSpeedsB[j];
            }
            xgl::ren::DrawUtility::SetStates(0, 1, 2);
            m_dust.Bind(context);
            for (int k = 2; k < 4; ++k)
                xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, m_strands[k].data(), n - 1,
                                                     false);
        }
    }
}
