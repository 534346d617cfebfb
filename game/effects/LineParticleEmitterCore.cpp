/*
 * Steps a ring of two-ended line records and turns the live ones into vertex pairs. Setup comes
 * first and Emit pushes newborn records; Update then adds those that are due, retires dead ones
 * and advances the rest. UpdateBounds copies the live records into the draw list and widens the
 * box around them. Draw takes its vertices from that list alone, so a step shows only once
 * UpdateBounds has run after it.
 */
#include "game/effects/LineParticleEmitterCore.h"

#include <cstring>

using tpk::mt::Vector;
using namespace effects;

namespace {

void PutPoint(xgl::ren::LinePoint& point, const Vector& position) {
    point.position[0] = position.x;
    point.position[1] = position.y;
    point.position[2] = position.z;
    point.pad0 = position.w;
}

void PutColor(xgl::ren::LinePoint& point, const Vector& color) {
    point.color[0] = color.x;
    point.color[1] = color.y;
    point.color[2] = color.z;
    point.color[3] = color.w;
}

}  // namespace

// Default construction takes a new seed from the global sequence, while a copy of the record keeps
// the seed it was copied with.
LineParticleEmitterCore::InitParam::LineParticleEmitterInitParam() : m_seed(NextGlobalSeed()) {}

void LineParticleEmitterCore::Setup(const InitParam& param) {
    LineParticleRecord blank{};
    blank.head.pad0 = 1.0f;
    blank.tail.pad0 = 1.0f;
    // The 2 matches the two vertices UpdateBounds appends per live record.
    SetupShared(param, blank, 2);
}

void LineParticleEmitterCore::Emit(const Vector& position, const Vector& direction, uint32_t count) {
    if (m_ring.Capacity() == 0) return;
    const InitParam& p = m_param;
    for (uint32_t n = 0; n < count; ++n) {
        float r[kUniforms];
        // The uniforms are drawn before the cone direction, from the same state; swapping the two
        // changes what a given seed produces.
        DrawUniforms(r, kUniforms, m_random_state);
        LineParticleRecord record{};
        // Selectors that name the same number tie their values together: with life and speed both
        // on 0, one draw decides both.
        const uint32_t life = LifeOf(Ranged(static_cast<float>(p.m_life_min), static_cast<float>(p.m_life_max),
                                             Select(r, p.m_life_random, kUniforms)));
        const float step = StepOf(life);
        PutColor(record.head, p.m_color_start);
        PutColor(record.tail, p.m_color_start);
        record.m_color_step = {(p.m_color_end.x - p.m_color_start.x) * step,
                               (p.m_color_end.y - p.m_color_start.y) * step,
                               (p.m_color_end.z - p.m_color_start.z) * step,
                               (p.m_color_end.w - p.m_color_start.w) * step};
        const Vector heading =
            tpk::mt::RandomDirectionInCone(direction, p.m_cone_angle_min, p.m_cone_angle_max, m_random_state);
        const float speed = Ranged(p.m_speed_min, p.m_speed_max, Select(r, p.m_speed_random, kUniforms));
        // The offset is added after scaling, so the drawn speed does not affect it.
        record.m_velocity = {heading.x * speed + p.m_velocity_offset.x, heading.y * speed + p.m_velocity_offset.y,
                             heading.z * speed + p.m_velocity_offset.z, 1.0f};
        const float width = Ranged(p.m_width_min, p.m_width_max, Select(r, p.m_width_random, kUniforms));
        record.head.halfWidth = width;
        record.tail.halfWidth = width;
        record.m_width_step = p.m_width_mode == 1 ? -(width * step) : p.m_width_growth;
        // Both ends start at one point, so the segment has no length until Update moves the head.
        PutPoint(record.head, position);
        PutPoint(record.tail, position);
        record.head.v = 0.0f;
        record.tail.v = 1.0f;
        record.m_life = static_cast<int32_t>(life);
        m_ring.Push(record);
    }
}

void LineParticleEmitterCore::Update() {
    EmitWhenDue();
    RetireDead();
    const InitParam& p = m_param;
    m_ring.ForEachRun([&](LineParticleRecord* records, uint64_t n) {
        const bool tailFollows = p.m_tail_mode == 0;
        const MotionStep motion(p.m_velocity_damping, p.m_acceleration);
        for (uint64_t i = 0; i < n; ++i) {
            LineParticleRecord& record = records[i];
            // The tail takes the head's position before the head advances. A head going from x = 0
            // to 1 to 2 leaves its tail at 1, so the segment spans the latest move; copying after
            // the advance would give it zero length.
            if (tailFollows) std::memcpy(record.tail.position, record.head.position, sizeof(float) * 4);
            StepColor(record.head.color, record.m_color_step);
            const float widthStep = record.m_width_step;
            record.head.halfWidth += widthStep;
            record.tail.halfWidth += widthStep;
            motion.Advance(record.head.position, record.m_velocity);
            record.m_life -= 1;
        }
    });
}

void LineParticleEmitterCore::UpdateBounds() {
    // An emptied ring leaves nothing for the render thread to draw.
    if (m_ring.Count() == 0) {
        m_drawList.Clear();
        return;
    }
    m_drawList.Clear();
    m_bounds.Begin();
    m_ring.ForEach([&](const LineParticleRecord& record) {
        // Records whose life has run out can still sit in the ring, so they are skipped: three
        // records with one dead give four vertices.
        if (record.m_life <= 0) return;
        m_drawList.Append(record.head);
        m_drawList.Append(record.tail);
        m_bounds.Widen(record.head.position, record.head.halfWidth);
        m_bounds.Widen(record.tail.position, record.tail.halfWidth);
    });
    m_bounds.Finish();
}

void LineParticleEmitterCore::Draw(xgl::gs::Context& context, const tpk::mt::Matrix& world) {
    // The draw list, not the ring the main thread steps meanwhile.
    if (m_drawList.Count() == 0) return;
    m_texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, m_param.m_blend_mode, 2);
    xgl::ren::DrawUtility::DrawLineSegments(context, world, m_drawList.Data(),
                                            static_cast<uint32_t>(m_drawList.Count()), m_param.m_alt_shader);
}

