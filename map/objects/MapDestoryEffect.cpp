/*
 * Turns the events of a collapse into debris particles and camera shakes. The constructor sets up
 * the impact emitter; Start sets up the burst emitter from the sizes of the pieces, so it has to
 * come before EmitAtRelease, which emits through the same burst emitter. One emission counter runs
 * through all three events and decides which particles are left out online. Update advances both
 * emitters, reopens the impact emitter after a pause and reports the end once both are empty.
 */
#include "map/objects/MapDestoryEffect.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/cameras/CameraMessage.h"

namespace map {

using tpk::mt::Vector;

namespace {

// A number of the document; 0 when the key is missing or holds no number.
float DebrisNumber(const tpk::TpoDocument& doc, const char16_t* key) {
    const tpk::TpoValue* value = doc.FindValue(key);
    if (!value) return 0.0f;
    if (value->Is(tpk::TpoValueType::Float)) return value->GetFloat();
    if (value->Is(tpk::TpoValueType::Int)) return static_cast<float>(value->GetInt());
    return 0.0f;
}

// Up to four numbers, the missing components from (0, 0, 0, 1).
Vector DebrisColour(const tpk::TpoDocument& doc, const char16_t* key) {
    Vector out{0.0f, 0.0f, 0.0f, 1.0f};
    const tpk::TpoValue* value = doc.FindValue(key);
    if (!value || !value->Is(tpk::TpoValueType::Array)) return out;
    float* c[4] = {&out.x, &out.y, &out.z, &out.w};
    for (int32_t i = 0; i < 4 && i < value->GetArrayCount(); ++i) {
        const tpk::TpoValue* e = value->GetElement(i);
        // Integers are accepted as well as floats; an element of another type keeps its default,
        // so [0.5, 1] gives (0.5, 1, 0, 1).
        if (e && e->Is(tpk::TpoValueType::Float)) *c[i] = e->GetFloat();
        else if (e && e->Is(tpk::TpoValueType::Int)) *c[i] = static_cast<float>(e->GetInt());
    }
    return out;
}

// The emitter settings both documents share; the scale range already
// carries the caller's factor.
ParticleEmitterInitParam DebrisEmitterParam(const tpk::TpoDocument& doc, float scaleFactor) {
    ParticleEmitterInitParam p;
    p.m_velocity_damping = DebrisNumber(doc, u"air_resistance");
    p.m_size_min = DebrisNumber(doc, u"min_scale") * scaleFactor;
    p.m_size_max = DebrisNumber(doc, u"max_scale") * scaleFactor;
    // Only the size range takes the factor; the growth is used as the document gives it.
    p.m_size_growth = DebrisNumber(doc, u"size_inc");
    p.m_color_start_a = DebrisColour(doc, u"base_color");
    p.m_color_start_b = DebrisColour(doc, u"second_color");
    p.m_color_end = DebrisColour(doc, u"fade_out_color");
    // The start colour lies between the base and the second colour.
    p.m_color_random = 1;
    p.m_draw_as_quads = true;
    p.m_blend_mode = 1;
    p.m_spin_min = 0.0f;
    p.m_speed_min = 0.0f;
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.6f;
    const tpk::TpoValue* texture = doc.FindValue(u"texture_name");
    if (texture && texture->Is(tpk::TpoValueType::String)) {
        p.m_texture_name = texture->GetString();
        // Without the effect utility only the name is set and the texture keeps its default.
        if (const EffectGenUtil* util = EffectGenUtil::GetInstance()) p.m_texture = util->GetTexture(p.m_texture_name);
    }
    return p;
}

// A direction to emit around; straight up for a resting piece.
Vector DebrisHeading(const Vector& v) {
    Vector d{v.x, v.y, v.z, 0.0f};
    // The limit is on the squared length, so speeds up to 1e-6 count as resting; normalising them
    // would divide by almost zero.
    if (tpk::mt::Vec3LengthSq(d) <= 1e-12f) return {0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vec3Normalize(d);
    return d;
}

}  // namespace

// The table is an array of arrays indexed by kind: with [[2.0], [0.5]], kind 1 gives 0.5. A null
// at any step falls through to 1, which leaves the size unchanged.
float MapDestoryEffect_Test::TypeFactor(const tpk::TpoDocument& doc, int32_t kind) {
    const tpk::TpoValue* table = doc.FindValue(u"type_setting");
    const tpk::TpoValue* element = table ? table->GetElement(kind) : nullptr;
    const tpk::TpoValue* first = element ? element->GetElement(0) : nullptr;
    if (first && first->Is(tpk::TpoValueType::Float)) return first->GetFloat();
    if (first && first->Is(tpk::TpoValueType::Int)) return static_cast<float>(first->GetInt());
    return 1.0f;
}

MapDestoryEffect_Test::MapDestoryEffect_Test(const InitParam& param) : m_quakeScale(param.quakeScale) {
    ParticleEmitterInitParam p =
        DebrisEmitterParam(param.impact, kImpactScale * TypeFactor(param.impact, param.kind));
    p.m_initial_count = static_cast<int32_t>(kImpactCapacity);
    p.m_life_min = kImpactLifeMin;
    p.m_life_max = kImpactLifeMax;
    p.m_spin_max = kImpactSpin;
    p.m_speed_max = kImpactSpeed;
    m_impact.Setup(p, tpk::mt::kIdentityMatrix);
    const tpk::TpoValue* limit = param.impact.FindValue(u"emitter_limit");
    // Only an integer 0 turns the limit off; a missing key or a float 0.0 leaves it on.
    m_emitterLimit = !(limit && limit->Is(tpk::TpoValueType::Int) && limit->GetInt() == 0);
}

MapDestoryEffect_Test::~MapDestoryEffect_Test() = default;

void MapDestoryEffect_Test::Start(const std::vector<CrashBurstEntry>& entries, int32_t kind,
                                  const tpk::TpoDocument& burst, float volume) {
    float sum = 0.0f;
    for (const CrashBurstEntry& e : entries) sum += tpk::mt::Vec3Length(e.extents);
    // g is 1.5 times the mean length of the half extents, and 0 without pieces to avoid dividing
    // by zero. One piece of (1, 2, 2) has length 3, so g is 4.5: lives run from 135 to 195 steps
    // and the top speed is 0.225.
    const float g = entries.empty() ? 0.0f : 1.5f * sum / static_cast<float>(entries.size());
    ParticleEmitterInitParam p = DebrisEmitterParam(burst, g * TypeFactor(burst, kind));
    p.m_initial_count = static_cast<int32_t>(entries.size());
    const float f = std::trunc(30.0f * g);
    // The cap keeps the float within the range of the integer it is converted to.
    p.m_life_min = f > 0.0f ? static_cast<uint32_t>(std::min(f, 1e6f)) : 0u;
    p.m_life_max = p.m_life_min + kBurstLifeSpan;
    // Larger pieces spin more slowly; the floor of 1 keeps small ones from exceeding kBurstSpin
    // and a zero g from dividing.
    p.m_spin_max = kBurstSpin / std::max(g, 1.0f);
    p.m_speed_max = kBurstSpeed * g;
    m_burst.Setup(p, tpk::mt::kIdentityMatrix);

    const int32_t k = ::IsOnlineMode() ? 2 : 1;
    const float o = std::max(volume * 0.002f, 1e-4f);
    for (const CrashBurstEntry& e : entries) {
        // Online, every second count emits a particle. The counter and the shake advance for each
        // piece regardless, so thinning does not weaken the shaking.
        if (m_emissionCount % k == 0) m_burst.GetCore().Emit(e.position, DebrisHeading(e.velocity), 1);
        ++m_emissionCount;
        const Vector& h = e.extents;
        // Half extents (1, 1, 1), a volume of 500 or more and a quake scale of 1 give 0.00016,
        // just above kShakeFloor; clearly smaller pieces shake nothing here.
        Shake(e.position, h.x * h.y * h.z * 0.01f * 0.02f * std::min(o, 1.0f) * 0.8f * m_quakeScale);
    }
}

void MapDestoryEffect_Test::EmitAtRelease(const Vector& position, const Vector& velocity, const Vector& h,
                                          float volume) {
    const int32_t k = ::IsOnlineMode() ? 2 : 1;
    if (m_emissionCount % k == 0) m_burst.GetCore().Emit(position, DebrisHeading(velocity), 1);
    ++m_emissionCount;
    const float m = h.x * h.y * h.z * 0.01f;
    if (m > 0.0f) {
        // The volume factor runs from 0.01 at volume 5 to 1 at volume 500. The further 0.02 used
        // in Start is absent, so the same piece shakes fifty times harder on release.
        const float o = std::min(std::max(volume * 0.002f, 0.01f), 1.0f);
        Shake(position, m * o * 0.8f * m_quakeScale);
    }
}

void MapDestoryEffect_Test::OnContact(const CrashContactRecord& record, const tpk::TpoDocument& impact) {
    const float a = tpk::mt::Vec3Length(record.pieceExtents);
    const float f = TypeFactor(impact, record.kind);
    const float s = record.separatingSpeed;
    // Dust needs the emitter ready and a speed above the document's limit; the shake below needs
    // only a positive speed.
    if (s > 0.0f) {
        if (m_ready && s > DebrisNumber(impact, u"limit_speed")) {
            const int32_t k = static_cast<int32_t>(EffectGenUtil::GetOnlineReduction());
            if (m_emissionCount % k == 0) {
                // A reference to the emitter's own settings: the size range is changed for one
                // emission and then put back, otherwise each contact would scale the result of the
                // last.
                ParticleEmitterInitParam& p = m_impact.GetCore().Param();
                const float low = p.m_size_min, high = p.m_size_max;
                p.m_size_min = low * a * f;
                p.m_size_max = high * a * f;
                Vector at = record.bodyPosition;
                // Lowers the particle by 0.3 of its mean size: a range of 1 to 3 moves it down by
                // 0.6.
                at.y -= 0.3f * 0.5f * (p.m_size_min + p.m_size_max);
                m_impact.GetCore().Emit(at, {0.0f, 1.0f, 0.0f, 0.0f}, 1);
                p.m_size_min = low;
                p.m_size_max = high;
            }
            ++m_emissionCount;
        }
        const Vector& e = record.pieceExtents;
        const float m = e.x * e.y * e.z * 0.01f;
        if (m > 0.0f) {
            const float o = std::min(std::max(record.volume * 0.002f, 0.01f), 1.0f);
            // The speed factor is full from 0.2 upwards; 0.1 gives half. The piece's share is
            // capped at 0.1, so very large pieces shake no harder.
            const float t = std::min(s * 5.0f, 1.0f);
            Shake(record.contactPosition, std::min(m, 0.1f) * t * o * 0.8f * m_quakeScale);
        }
    }
    // Any contact that arrives while ready restarts the pause, even one too slow to raise dust.
    // With the limit off the emitter stays ready.
    if (m_ready) {
        m_sinceEmission = 0.0f;
        if (m_emitterLimit) m_ready = false;
    }
}

void MapDestoryEffect_Test::Update(const xgs::game::UpdateContext& context) {
    // Seconds become 1/60 s steps, and more than two must pass: at one step per update the third
    // makes it ready. It starts out not ready, so the earliest contacts raise no dust.
    m_sinceEmission += 60.0f * context.elapsed;
    if (m_sinceEmission > 2.0f) m_ready = true;
    m_burst.GetCore().Update();
    m_impact.GetCore().Update();
    // Empty emitters count as finished even if nothing was emitted yet, so Start belongs before
    // the first Update; the flag is not cleared again here.
    if (m_burst.GetCore().RingCount() == 0 && m_impact.GetCore().RingCount() == 0) finished = true;
}

void MapDestoryEffect_Test::SafeUpdate() {
    // Particles are emitted at world positions, so both emitters keep the identity matrix.
    m_burst.SetMatrix(tpk::mt::kIdentityMatrix);
    m_impact.SetMatrix(tpk::mt::kIdentityMatrix);
}

void MapDestoryEffect_Test::Shake(const Vector& position, float strength) {
    // Written as a negation so that a NaN strength is dropped too.
    if (!(strength > kShakeFloor)) return;
    SendShake(position, std::min(strength, kShakeCap));
}

void MapDestoryEffect_Test::SendShake(const Vector& position, float strength) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    CameraShakeRequest shake;
    shake.position = position;
    shake.position.w = 1.0f;
    shake.strength = strength;
    shake.scale = kShakeScale;
    shake.mode = kShakeMode;
    // The request lives on this stack frame, so its address is good only during the call.
    system->SendMessageToCameras(CameraMessage::Shake, &shake);
}

}  // namespace map
