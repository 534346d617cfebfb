/*
 * Keeps a ring of points, oldest first, and draws them as one textured strip. Emit pushes points
 * at the new end, and Update retires and moves them while keeping a running texture coordinate in
 * step with the points that leave. UpdateBounds copies the ring into the draw list and gives each
 * vertex its coordinate; Draw then lets PrepareVertices hide the ends before it submits the list.
 */
#include "game/effects/LineStripEmitterCore.h"

#include <cmath>
#include <cstring>

using tpk::mt::Vector;
using namespace effects;

LineStripEmitterCore::InitParam::LineStripEmitterInitParam() : m_seed(NextGlobalSeed()) {}

void LineStripEmitterCore::Setup(const InitParam& param) {
    LineStripPoint blank{};
    blank.vertex.pad0 = 1.0f;
    SetupShared(param, blank, 1);
    // The running coordinate starts at the record's last coordinate, and only mode 0 reads it.
    m_tex_coord_offset = m_param.m_tex_coord_last;
}

void LineStripEmitterCore::Emit(const Vector& position, const Vector& direction, uint32_t count) {
    if (m_ring.Capacity() == 0) return;
    const InitParam& p = m_param;
    for (uint32_t n = 0; n < count; ++n) {
        float r[kUniforms];
        // All five numbers advance the generator, so drawing fewer would change the cone
        // directions that follow for the same seed.
        DrawUniforms(r, kUniforms, m_random_state);
        // The third and fourth numbers are drawn and not used.
        const float lifeDraw = r[0], speedDraw = r[1], widthDraw = r[4];
        LineStripPoint point{};
        xgl::ren::LinePoint& v = point.vertex;
        const uint32_t life =
            LifeOf(Ranged(static_cast<float>(p.m_life_min), static_cast<float>(p.m_life_max), lifeDraw));
        const float step = StepOf(life);
        v.color[0] = p.m_color_start.x;
        v.color[1] = p.m_color_start.y;
        v.color[2] = p.m_color_start.z;
        v.color[3] = p.m_color_start.w;
        point.m_color_step = {(p.m_color_end.x - p.m_color_start.x) * step,
                              (p.m_color_end.y - p.m_color_start.y) * step,
                              (p.m_color_end.z - p.m_color_start.z) * step,
                              (p.m_color_end.w - p.m_color_start.w) * step};
        const Vector heading =
            tpk::mt::RandomDirectionInCone(direction, p.m_cone_angle_min, p.m_cone_angle_max, m_random_state);
        const float speed = Ranged(p.m_speed_min, p.m_speed_max, speedDraw);
        point.m_velocity = {heading.x * speed + p.m_velocity_offset.x, heading.y * speed + p.m_velocity_offset.y,
                            heading.z * speed + p.m_velocity_offset.z, 1.0f};
        v.halfWidth = Ranged(p.m_width_min, p.m_width_max, widthDraw);
        if (p.m_width_mode == 1) {
            // A half width of 1 with a life of 60 loses 1/60 per step; a life of 0 gets no step,
            // which avoids the division.
            point.m_width_step = life > 0 ? -(v.halfWidth / static_cast<float>(life)) : 0.0f;
        } else {
            point.m_width_step = p.m_width_growth;
        }
        v.position[0] = position.x;
        v.position[1] = position.y;
        v.position[2] = position.z;
        v.pad0 = position.w;
        v.v = 0.0f;
        point.m_life = static_cast<int32_t>(life);
        // The oldest point is about to be overwritten: the running
        // coordinate moves with it so the texture stays on the survivors.
        if (m_ring.Full()) m_tex_coord_offset += p.m_tex_coord_step;
        m_ring.Push(point);
    }
}

void LineStripEmitterCore::Update() {
    EmitWhenDue();
    const InitParam& p = m_param;
    // Each point leaving the front takes one step of the running coordinate
    // with it, so the texture stays on the survivors.
    for (uint64_t retired = RetireDead(); retired > 0; --retired) m_tex_coord_offset += p.m_tex_coord_step;
    // Dropping whole turns shifts every point equally, so spacing is kept while the value stays
    // small: 1.25 becomes 0.25. The sign is kept for negative steps.
    m_tex_coord_offset = std::fmod(m_tex_coord_offset, 1.0f);
    const float damping = p.m_velocity_damping;
    m_ring.ForEach([&](LineStripPoint& point) {
        xgl::ren::LinePoint& v = point.vertex;
        // The point moves by its old velocity, which is updated afterwards. With velocity 1,
        // damping 0.5 and acceleration 0.1, the moves are 1, 0.6, 0.4.
        v.position[0] += point.m_velocity.x;
        v.position[1] += point.m_velocity.y;
        v.position[2] += point.m_velocity.z;
        v.halfWidth += point.m_width_step;
        // Negative growth can run past zero, so the width stops there; the colour channels below
        // do the same, with no upper limit.
        if (v.halfWidth < 0.0f) v.halfWidth = 0.0f;
        const float step[4] = {point.m_color_step.x, point.m_color_step.y, point.m_color_step.z,
                               point.m_color_step.w};
        for (int k = 0; k < 4; ++k) {
            v.color[k] += step[k];
            if (v.color[k] < 0.0f) v.color[k] = 0.0f;
        }
        point.m_velocity.x = point.m_velocity.x * damping + p.m_acceleration.x;
        point.m_velocity.y = point.m_velocity.y * damping + p.m_acceleration.y;
        point.m_velocity.z = point.m_velocity.z * damping + p.m_acceleration.z;
        point.m_life -= 1;
    });
}

void LineStripEmitterCore::UpdateBounds() {
    // An emptied ring leaves nothing for the render thread to draw.
    if (m_ring.Count() == 0) {
        m_drawList.Clear();
        return;
    }
    const InitParam& p = m_param;
    m_drawList.Clear();
    m_bounds.Begin();
    const uint64_t n = m_ring.Count();
    // No life test here: each point still in the ring keeps its place, so draw-list index i
    // matches ring index i, which the coordinate modes rely on.
    for (uint64_t i = 0; i < n; ++i) {
        const xgl::ren::LinePoint& v = m_ring.At(i).vertex;
        m_drawList.Append(v);
        m_bounds.Widen(v.position, v.halfWidth);
    }
    m_bounds.Finish();
    const float first = p.m_tex_coord_first, last = p.m_tex_coord_last;
    switch (p.m_tex_coord_mode) {
    case 0:
        for (uint64_t i = 0; i < n; ++i)
            m_drawList[i].v = m_tex_coord_offset + static_cast<float>(i) * p.m_tex_coord_step;
        break;
    // From 1 to 0 over five points this gives 1, 0.75, 0.5, 0.25, 0.
    case 1:
        // A lone vertex has no spread to divide: it takes the first coordinate.
        for (uint64_t i = 0; i < n; ++i)
            m_drawList[i].v = n > 1 ? first + static_cast<float>(i) * (last - first) / static_cast<float>(n - 1)
                                    : first;
        break;
    case 2:
        if (n > 1) {
            // All but the last point run from first to the midpoint, and the last then jumps to
            // its own value. From 1 to 0 over five points: 1, 0.83, 0.67, 0.5, 0. With two points
            // the spread is 0, giving just first and last.
            const float spread = n > 2 ? ((first + last) * 0.5f - first) / static_cast<float>(n - 2) : 0.0f;
            for (uint64_t i = 0; i + 1 < n; ++i) m_drawList[i].v = first + static_cast<float>(i) * spread;
            m_drawList[n - 1].v = last;
        }
        break;
    default:
        // Other modes leave the 0 that Emit stored.
        break;
    }
}

uint32_t LineStripEmitterCore::PrepareVertices() {
    // Runs on the render thread: it reads the draw list only, never the ring
    // the main thread steps meanwhile.
    const uint64_t n = m_drawList.Count();
    // A strip needs two points to have any length.
    if (n < 2) return 0;
    auto hide = [this](xgl::ren::LinePoint& v) {
        // Blend mode 1 needs only alpha cleared; the other modes clear all four channels.
        if (m_param.m_blend_mode == 1) {
            v.color[3] = 0.0f;
        } else {
            std::memset(v.color, 0, sizeof(v.color));
        }
    };
    // Hiding changes only the draw list, which UpdateBounds refills from the ring, so the stored
    // colours survive. With two points and both flags set, the whole strip is hidden.
    if (m_param.m_fade_first_point) hide(m_drawList[0]);
    if (m_param.m_fade_last_point) hide(m_drawList[n - 1]);
    return static_cast<uint32_t>(n);
}

void LineStripEmitterCore::Draw(xgl::gs::Context& context, const tpk::mt::Matrix& world) {
    const uint32_t n = PrepareVertices();
    if (n == 0) return;
    m_texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, m_param.m_blend_mode, 2);
    xgl::ren::DrawUtility::DrawLineStrip(context, world, m_drawList.Data(), n, false);
}

