/*
 * Turns the owner's durability into one intensity per Update and feeds it to two emitters, one for
 * smoke and one for sparks, placed at the model's locators. Setup collects the locators into
 * m_sources and prepares both emitters. UpdateChannels then moves the smoke streams along and
 * UpdateSparks counts toward the next burst, both drawing locators at random. The streams share
 * one smoke emitter, so EmitSmoke rewrites its settings just before each particle. Positions are
 * taken in world space at the moment of emission, which is why the renders stay at the identity.
 */
#include "game/effects/ModelNodeEffect.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "framework/app/GlobalRandom.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kNodeSmokeSpeed = 0.03f;
constexpr float kNodeSmokeCone = 0.1308997f;
constexpr float kNodeSmokePi = 3.1415927f;
constexpr Vector kNodeSparkColor{1.0f, 0.53333336f, 0.13333334f, 1.0f};

// Lives and counts from a scale of the owner's parameter file: whole steps,
// never below 0 nor beyond what an emitter ring may hold.
constexpr float kNodeSmokeMostSteps = 1.0e6f;
// The cap comes before the cast because converting a float beyond the integer's range is
// undefined. Fractions are cut off, so 2.9 gives 2, and a NaN fails v > 0 and gives 0.
uint32_t NodeSmokeSteps(float v) { return v > 0.0f ? static_cast<uint32_t>(std::min(v, kNodeSmokeMostSteps)) : 0u; }

int32_t NodeGlobalInt(int32_t lo, int32_t hi) { return tpk::mt::RandomInt(xgs::GlobalRandomSeed(), lo, hi); }

// A number of the locator's block, int or float alike; -1 when absent.
float BlockNumber(const tpk::TpoDocument& block, const char16_t* key) {
    const tpk::TpoValue* value = block.FindValue(key);
    // A value of another type counts as absent. SetSmokeParams tests for 0 or more, so a negative
    // number in the block has the same effect.
    if (!value || !(value->Is(tpk::TpoValueType::Int) || value->Is(tpk::TpoValueType::Float))) return -1.0f;
    return CustomParameter::FloatOf(value);
}

Vector NodeAxisZ(const Matrix& m) {
    const Vector z = m.GetRow(2);
    return {z.x, z.y, z.z, 1.0f};
}

}  // namespace

// The last branch works out to r + 0.1, with r the lost share: 300 of 1000 left gives r = 0.7 and
// about 0.8. It meets 1 at r = 0.9, but at r = 0.5 the result jumps from 0 straight to 0.6. The
// negated test also sends a NaN ratio to 0.
float ModelNodeEffect::Intensity(float durability, float maxDurability) {
    if (maxDurability == 0.0f) return 0.0f;
    const float r = 1.0f - durability / maxDurability;
    if (!(r >= 0.5f)) return 0.0f;
    if (r >= 0.9f) return 1.0f;
    return (r - 0.5f) * 2.5000002f * 0.39999998f + 0.6f;
}

// With Intensity's values, one stream runs from half damage to about 65 %, two from there to 90 %
// and three beyond.
int32_t ModelNodeEffect::ActiveChannels(float intensity) {
    if (std::fabs(intensity) <= 1.1920929e-7f) return 0;
    if (intensity >= 0.9999999f) return 3;
    return intensity < 0.75f ? 1 : 2;
}

// Falls linearly: 84 steps at 0.8, 45 at 1.
int32_t ModelNodeEffect::SparkPeriod(float intensity) { return static_cast<int32_t>(240.0f - 195.0f * intensity); }

// Whatever is not overridden follows a, so weak emissions give small, slow, short-lived puffs.
// With a = 0.5 the life is 60 to 90 steps, m_initial_count 180 and the size 0.5 to 0.75. Setup
// passes m_scale, the largest a that later calls reach, because the intensity stays at or below 1.
void ModelNodeEffect::SetSmokeParams(ParticleEmitterCore::InitParam& p, float a, float speed, float size) const {
    p.m_life_min = m_life_override >= 0 ? NodeSmokeSteps(static_cast<float>(m_life_override)) : NodeSmokeSteps(120.0f * a);
    p.m_life_max = (3u * p.m_life_min) / 2u;
    p.m_initial_count = static_cast<int32_t>(2u * p.m_life_max);
    p.m_acceleration = {0.0f, 0.001f, 0.0f, 1.0f};
    p.m_speed_max = (speed >= 0.0f ? speed : kNodeSmokeSpeed * a) * m_speed_scale;
    p.m_speed_min = 0.1f * p.m_speed_max;
    p.m_size_min = size >= 0.0f ? size : a;
    p.m_size_max = 1.5f * p.m_size_min;
    p.m_size_growth = p.m_size_min / 60.0f;
    p.m_angle_min = -kNodeSmokePi / 2.0f;
    p.m_angle_max = kNodeSmokePi / 2.0f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.01f;
    // The cone stops widening at a = 1, which is 7.5 degrees to either side; a larger owner scale
    // does not open it further.
    const float cone = kNodeSmokeCone * std::min(a, 1.0f);
    p.m_cone_angle_min = -cone;
    p.m_cone_angle_max = cone;
    p.m_color_start_a = m_smoke_color;
    p.m_color_end = {m_smoke_color.x, m_smoke_color.y, m_smoke_color.z, 0.0f};
}

void ModelNodeEffect::Setup(GameObjectBase* owner, AnimationModel* model, const Settings& settings) {
    m_owner = owner;
    m_model = model;
    m_scale = settings.m_scale;
    m_speed_scale = settings.m_speed_scale;
    m_keep_when_dead = settings.m_keep_when_dead;
    // A negative override leaves the member as it is, so a repeated Setup keeps the earlier life;
    // the colour below behaves the same way.
    if (settings.m_life_override >= 0) m_life_override = settings.m_life_override;
    if (settings.m_has_color) m_smoke_color = settings.m_smoke_color;

    float s = kNodeSmokeSpeed * m_scale * m_speed_scale;
    float z = m_scale;
    m_sources.Clear();
    const int32_t count = model ? model->GetMabItemCount(0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        tpm::ModelLocatorItem item;
        // An unreadable item is left out, so an index into m_sources can differ from the item's
        // index in the model.
        if (!model->GetMabItem(&item, 0, i)) continue;
        SmokeSource source;
        source.locator = item.locator;
        tpk::TpoDocument block;
        // Attach names the bad block itself ("invalid TPO data : %X").
        if (item.parameters && block.Attach(item.parameters, item.parametersSize)) {
            source.speed = BlockNumber(block, kKeySpeed);
            source.size = BlockNumber(block, kKeySize);
        }
        // These minima serve the initial settings only, since EmitSmoke writes the speed and size
        // of its own source. One locator without a speed brings s to -1, and SetSmokeParams then
        // derives the speed from the scale.
        s = std::min(s, source.speed);
        z = std::min(z, source.size);
        m_sources.Append(source);
    }

    ParticleEmitterCore::InitParam smoke;
    smoke.m_texture_name = u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";
    smoke.m_velocity_damping = 0.98f;
    smoke.m_draw_as_quads = true;
    smoke.m_quad_param[0] = 0.1f;
    smoke.m_quad_param[1] = 0.7f;
    smoke.m_quad_param[2] = 0.1f;
    SetSmokeParams(smoke, m_scale, s, z);
    m_smoke.Setup(smoke, tpk::mt::kIdentityMatrix);

    LineParticleEmitterCore::InitParam sparks;
    // The floor of 40 keeps small owners' sparks visible for a while and the divisor of
    // m_width_growth above 0. A scale of 0.5 gives 25, raised to 40, and a longest life of 60.
    const uint32_t life = std::max(NodeSmokeSteps(50.0f * m_scale), 40u);
    sparks.m_tail_mode = 0;
    sparks.m_life_min = life;
    sparks.m_life_max = NodeSmokeSteps(1.5f * static_cast<float>(life));
    sparks.m_blend_mode = 2;
    sparks.m_velocity_damping = 0.98f;
    sparks.m_acceleration = {0.0f, -0.009f, 0.0f, 1.0f};
    sparks.m_emit_count = static_cast<int32_t>(NodeSmokeSteps(20.0f * m_scale));
    // Equals SparkPeriod at full intensity, 240 - 195 = 45, the shortest gap between bursts.
    sparks.m_emit_interval = 45;
    sparks.m_cone_angle_min = -kNodeSmokePi / 4.0f;
    sparks.m_cone_angle_max = kNodeSmokePi / 4.0f;
    sparks.m_speed_min = 0.7f * 0.285f * m_scale;
    sparks.m_speed_max = 0.285f * m_scale;
    const float w = 0.0855f * m_scale;
    sparks.m_width_min = w / 2.0f;
    sparks.m_width_max = w;
    sparks.m_width_growth = -w / static_cast<float>(life);
    sparks.m_color_start = kNodeSparkColor;
    sparks.m_color_end = kNodeSparkColor;
    sparks.m_alt_shader = true;
    sparks.m_texture_name = u"APP:/EFFECT/BASIC.RAB@Particle3_k.DDS";
    // Sized as a continuous emitter, so that its ring holds the bursts;
    // then it only ever bursts.
    sparks.m_emit_continuously = true;
    m_sparks.Setup(sparks, tpk::mt::kIdentityMatrix);
    m_sparks.GetCore().Param().m_emit_continuously = false;

    // A fresh channel has phase -1, so its first advance lands on phase 0, where NewCycle draws
    // its times and target anew.
    for (SmokeChannel& c : m_channels) {
        c = SmokeChannel{};
        c.fade = 30 + NodeGlobalInt(0, 30);
        c.hold = 80 + NodeGlobalInt(0, 60);
    }
    m_channel_steps = 0;
    m_spark_steps = 0;
}

void ModelNodeEffect::Update() {
    // Once a dead owner is not to be kept, new smoke and sparks stop and m_intensity holds its
    // last value; the cores below still step, so particles already out finish their lives.
    if (m_owner && (m_keep_when_dead || m_owner->durability > 0.0f)) {
        m_intensity = Intensity(m_owner->durability, m_owner->maxDurability);
        UpdateChannels(m_intensity);
        UpdateSparks(m_intensity);
    }
    m_smoke.GetCore().Update();
    m_sparks.GetCore().Update();
}

void ModelNodeEffect::SetMatrices() {
    m_smoke.SetMatrix(tpk::mt::kIdentityMatrix);
    m_sparks.SetMatrix(tpk::mt::kIdentityMatrix);
}

// Needs at least one source: UpdateSparks indexes with the result unchecked, and both update
// methods return early on an empty list.
int32_t ModelNodeEffect::DrawLocator() const {
    return NodeGlobalInt(0, static_cast<int32_t>(m_sources.Count()));
}

void ModelNodeEffect::NewCycle(SmokeChannel& c) const {
    c.fade = 30 + NodeGlobalInt(0, 30);
    c.hold = 80 + NodeGlobalInt(0, 60);
    // A lone locator has nothing to fade to: the stream stays put.
    if (m_sources.Count() == 1 && c.current != -1) c.phase = c.fade;
    // The draw may pick the current locator again; both shares of the fade then come from one
    // place.
    c.next = DrawLocator();
}

void ModelNodeEffect::UpdateChannels(float intensity) {
    // Streams advance on every third Update, so a fade of 40 phases spans 120 steps.
    if (++m_channel_steps < 3) return;
    m_channel_steps = 0;
    // A model without locators has nowhere to smoke from.
    if (m_sources.Count() == 0) return;
    const int32_t n = ActiveChannels(intensity);
    const float g = intensity * m_scale;
    for (int32_t i = 0; i < n; ++i) {
        SmokeChannel& c = m_channels[i];
        const int32_t cycle = c.fade + c.hold;
        // With fade 40 and hold 100 the phase runs 0 to 139. At phase 10, t is 0.25: the old
        // locator gets 0.75 g and the new one 0.25 g. From phase 40 on the new one gets all of g.
        c.phase = cycle > 0 ? (c.phase + 1) % cycle : 0;
        // Has to precede the test against c.fade, because NewCycle may move the phase to the end
        // of the fade. On a channel's first cycle current is -1, so the stream simply fades in.
        if (c.phase == 0) NewCycle(c);
        if (c.phase == c.fade) c.current = c.next;
        if (c.phase < c.fade) {
            const float t = static_cast<float>(c.phase) / static_cast<float>(c.fade);
            if (c.current != -1) EmitSmoke(g * (1.0f - t), c.current);
            if (c.next != -1) EmitSmoke(g * t, c.next);
        } else if (c.current != -1) {
            EmitSmoke(g, c.current);
        }
    }
    for (int32_t i = n; i < kChannels; ++i) {
        SmokeChannel& c = m_channels[i];
        // Streams fill the channels from index 0, so the first idle one means that the rest are
        // idle too.
        if (c.current == -1 && c.next == -1 && c.phase == -1) break;
        c.current = -1;
        c.next = -1;
        c.phase = -1;
    }
}

void ModelNodeEffect::EmitSmoke(float intensity, int32_t locator) {
    if (locator < 0 || static_cast<uint64_t>(locator) >= m_sources.Count()) return;
    const SmokeSource& source = m_sources[static_cast<size_t>(locator)];
    ParticleEmitterCore& core = m_smoke.GetCore();
    SetSmokeParams(core.Param(), intensity, source.speed, source.size);
    Matrix world;
    source.locator.GetWorldMatrix(world);
    Vector axis = NodeAxisZ(world);
    // Only a locator with its own speed gets a unit axis; otherwise the axis keeps the length of
    // the matrix row.
    if (source.speed >= 0.0f) tpk::mt::Vec3Normalize(axis);
    core.Emit(world.GetRow(3), axis, 1);
}

void ModelNodeEffect::UpdateSparks(float intensity) {
    if (!(intensity > 0.5f)) return;
    // The count carries on as the period shrinks, so rising damage can bring the next burst
    // forward.
    if (++m_spark_steps < SparkPeriod(intensity)) return;
    m_spark_steps = 0;
    if (m_sources.Count() == 0) return;
    const SmokeSource& source = m_sources[static_cast<size_t>(DrawLocator())];
    Matrix world;
    source.locator.GetWorldMatrix(world);
    LineParticleEmitterCore& core = m_sparks.GetCore();
    // A burst beyond the ring would only overwrite itself.
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(std::max(core.Param().m_emit_count, 0)),
                                              core.RingCapacity());
    core.Emit(world.GetRow(3), NodeAxisZ(world), static_cast<uint32_t>(count));
}
