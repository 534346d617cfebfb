/*
 * Runs three impact effects as scene objects: clay dust and clods, glass shards, and flying
 * leaves. Each constructor fills its emitters or leaf records and registers a translucent
 * occlusion object. Update then advances the simulation, works out the enclosing box and removes
 * the effect once it is spent. SafeUpdate refreshes bounds and draw data from those results and
 * moves the occlusion object to the box. The glass shard and the leaves therefore exist twice, as
 * simulated values and as the data Render draws.
 */
#include "game/effects/ImpactEffects.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Box;
using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kImpactPi = 3.14159265f;

// Without the effect utility the caller gets an empty texture file, and the effect is still built
// and stepped.
xgl::gs::TextureFile ImpactTexture(const char16_t* name) {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(name) : xgl::gs::TextureFile();
}

// Integer division rounds down, so a high detail can leave a burst empty: 7 at detail 2 gives 3,
// and 5 at detail 6 gives 0. The clamp to 1 also rules out division by zero and a negative value
// turning into a huge unsigned one.
uint32_t DividedCount(uint32_t count, int32_t detail) {
    return count / static_cast<uint32_t>(detail > 1 ? detail : 1);
}

// The emission direction of clay and leaves: the incoming direction
// reflected at the unit normal, a fraction t of the way toward it.
Vector ReflectedSplash(const Vector& normal, const Vector& incoming, float t) {
    Vector n = normal;
    tpk::mt::Vec3Normalize(n);
    return EffectGenUtil::SplashDirection(n, incoming, t);
}

// Grows box to hold the box of an emitter's live records.
void MergeEmitter(Box& box, const ParticleEmitterCore& core) {
    // With no live record there is nothing to enclose, so the bounds are not merged and the box
    // stays as tight as the caller made it.
    if (core.RingCount() == 0) return;
    const Box bounds{core.Bounds().Center(), core.Bounds().HalfExtent()};
    tpk::mt::MergeBox(box, bounds);
}

// The occlusion matrix of a box transformed by the world matrix, each half
// extent at least `least`.
Matrix WorldBoxMatrix(const Box& box, const Matrix& world, float least) {
    Box out;
    tpk::mt::TransformBox(out, box, world);
    // The floor is applied after the transform, so it holds in world units whatever scale the
    // world matrix carries.
    out.extent.x = std::max(out.extent.x, least);
    out.extent.y = std::max(out.extent.y, least);
    out.extent.z = std::max(out.extent.z, least);
    return effects::BoxMatrix(out);
}

void SetVector(float* out, const Vector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

namespace effects {

// The effect constructors ignore a false result: such an object has no library, which is why their
// SafeUpdate methods test Library() before moving it. Bit, cost and property are set only once
// Create has succeeded.
bool CreateImpactOcclusion(xgs::umbra::Object& object, const Matrix& box) {
    if (!object.Create(SceneCell(), box)) return false;
    object.SetBitmask(xgs::umbra::Object::kTranslucentBit);
    object.Library()->SetRenderCost(0.0f);
    // New to the library: nothing draws it yet.
    object.ApplyProperty(pal::occlusion::kOccluder, false);
    return true;
}

// Rows are axes, so a row vector (1, 1, 1) lands on the box corner: with centre (1, 2, 3) and half
// extents of 0.5 it becomes (1.5, 2.5, 3.5).
Matrix BoxMatrix(const Box& box) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[0][0] = box.extent.x;
    m.m[1][1] = box.extent.y;
    m.m[2][2] = box.extent.z;
    m.SetRow(3, {box.centre.x, box.centre.y, box.centre.z, 1.0f});
    return m;
}

}  // namespace effects

// ---- ClaySplashEffect ----

ClaySplashEffect::ClaySplashEffect(InitParam& param) : SceneObject(param), m_position(param.m_position) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const float size = param.m_size;
    // Size 1 gives lives of 25 to 50 steps. Sizes below 0.04 truncate to 0, and the next line
    // keeps a negative size from wrapping to a huge unsigned life.
    const int32_t life = static_cast<int32_t>(25.0f * size);
    const uint32_t lifeMin = life > 0 ? static_cast<uint32_t>(life) : 0u;

    ParticleEmitterCore::InitParam dust;
    dust.m_texture = ImpactTexture(u"煙_01.dds");
    dust.m_initial_count = 7;
    dust.m_life_min = lifeMin;
    dust.m_life_max = 2 * lifeMin;
    dust.m_blend_mode = 1;
    // Bigger hits slow their dust more: 0.97 at size 1, 0.965 at size 2.
    dust.m_velocity_damping = 1.0f - (0.005f * size + 0.025f);
    dust.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    dust.m_cone_angle_min = 0.0f;
    dust.m_cone_angle_max = 0.3f;
    dust.m_speed_random = 2;
    dust.m_speed_min = 0.0f;
    dust.m_speed_max = 0.1f * size;
    // At size 1 this is 0.6, so puffs start between 0.6 and 0.9 units; the constant part keeps
    // even tiny hits visible.
    const float s = 0.225f * size + 0.375f;
    dust.m_size_random = 2;
    dust.m_size_min = s;
    dust.m_size_max = 1.5f * s;
    dust.m_size_growth = 0.005f;
    dust.m_color_start_a = {0.51f, 0.35f, 0.27f, 1.0f};
    dust.m_color_end = {0.51f, 0.35f, 0.27f, 0.0f};

    ParticleEmitterCore::InitParam clods;
    clods.m_texture = ImpactTexture(u"土砂_01.dds");
    clods.m_initial_count = 8;
    clods.m_life_min = lifeMin;
    clods.m_life_max = 2 * lifeMin;
    clods.m_blend_mode = 1;
    clods.m_velocity_damping = 1.0f;
    // Only the clods are pulled down; the dust above has zero acceleration and just drifts.
    clods.m_acceleration = {0.0f, -effects::kDebrisGravity, 0.0f, 1.0f};
    clods.m_cone_angle_min = kImpactPi / 8.0f;
    clods.m_cone_angle_max = kImpactPi / 4.0f;
    clods.m_spin_min = clods.m_spin_max = 0.0f;
    clods.m_speed_random = 2;
    clods.m_speed_min = 0.0f;
    clods.m_speed_max = 0.025f * size;
    clods.m_size_random = 2;
    clods.m_size_min = 0.575f * size + 0.625f;
    clods.m_size_max = 0.1125f * size + 0.0625f;
    clods.m_size_growth = 0.0f;
    clods.m_color_start_a = {1.0f, 1.0f, 1.0f, 1.0f};
    clods.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};

    m_clods.Setup(clods);
    m_dust.Setup(dust);
    // Both emitters share one direction, so dust and clods leave as a single splash; their cone
    // angles alone spread them differently.
    const Vector direction = ReflectedSplash(param.m_normal, param.m_incoming, 0.125f);
    m_dust.Emit(m_position, direction, DividedCount(7, param.m_detail));
    m_clods.Emit(m_position, direction, DividedCount(8, param.m_detail));
    // A tiny box at the impact point serves until the first Update merges in the emitters' bounds.
    m_box = {m_position, {0.005f, 0.005f, 0.005f, 1.0f}};
    effects::CreateImpactOcclusion(*this, effects::BoxMatrix(m_box));
}

void ClaySplashEffect::SafeUpdate() {
    m_clods.UpdateBounds();
    m_dust.UpdateBounds();
    // Emitter records are already in world space, so the box is used without the object's world
    // matrix.
    if (Library()) Object::SetMatrix(effects::BoxMatrix(m_box));
}

void ClaySplashEffect::Update(const xgs::game::UpdateContext&) {
    m_clods.Update();
    m_dust.Update();
    // There is no step counter here: the effect lasts exactly as long as either emitter still
    // holds a record.
    if (m_clods.RingCount() == 0 && m_dust.RingCount() == 0) {
        Remove();
        return;
    }
    // The box is rebuilt from the impact point each step, so it can shrink again as particles die.
    // The bounds merged below are those of the latest UpdateBounds call.
    m_box = {m_position, {0.01f, 0.01f, 0.01f, 1.0f}};
    MergeEmitter(m_box, m_clods);
    MergeEmitter(m_box, m_dust);
}

void ClaySplashEffect::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) {
    m_clods.Draw(context, tpk::mt::kIdentityMatrix);
    m_dust.Draw(context, tpk::mt::kIdentityMatrix);
}

// ---- GlassClashEffect ----

namespace {

// Sets what all glass bursts share and leaves count and life to the caller. Blend mode and
// velocity damping keep their defaults unless the caller sets them, as the two opening bursts do
// and the shatter burst does not.
ParticleEmitterCore::InitParam ShardBurst(const char16_t* texture, float coneMax, float speedMax, float sizeMin,
                                          float sizeMax) {
    ParticleEmitterCore::InitParam p;
    p.m_texture = ImpactTexture(texture);
    p.m_acceleration = {0.0f, -effects::kDebrisGravity, 0.0f, 1.0f};
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = coneMax;
    p.m_angle_min = p.m_angle_max = 0.0f;
    p.m_spin_min = p.m_spin_max = 0.0f;
    p.m_speed_random = 2;
    p.m_speed_min = 0.0f;
    p.m_speed_max = speedMax;
    p.m_size_random = 2;
    p.m_size_min = sizeMin;
    p.m_size_max = sizeMax;
    p.m_size_growth = 0.0f;
    p.m_color_start_a = {1.0f, 1.0f, 1.0f, 1.0f};
    p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_draw_as_quads = true;
    p.m_quad_param[0] = 1.0f;
    p.m_quad_param[1] = 1.0f;
    p.m_quad_param[2] = 0.5f;
    return p;
}

// Converting a negative float to an unsigned type is undefined, so zero, negative and NaN input
// all return 0 before the cast; 37.5 returns 37.
uint32_t TruncSteps(float steps) { return steps > 0.0f ? static_cast<uint32_t>(steps) : 0u; }

}  // namespace

GlassClashEffect::GlassClashEffect(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // Admission comes first, so an effect over the limit gets no emitters, phantom or occlusion
    // object. The destructor copes with that, as LeaveWorld tests the phantom.
    if (!Admit(kLimitGroup, 1, kLimitMax)) {
        Remove();
        return;
    }
    const float size = param.m_size;
    const uint32_t life = TruncSteps(25.0f * size);

    // Burst A is the tighter cone with the larger shards, burst B opens to 45 degrees with smaller
    // ones.
    ParticleEmitterCore::InitParam a = ShardBurst(u"ガラス片小_01.dds", kImpactPi / 8.0f, 0.1f * size, 0.4f * size,
                                                  0.8f * size);
    ParticleEmitterCore::InitParam b = ShardBurst(u"ガラス片小_02.dds", kImpactPi / 4.0f, 0.1f * size, 0.3f * size,
                                                  0.6f * size);
    for (ParticleEmitterCore::InitParam* p : {&a, &b}) {
        p->m_initial_count = 5;
        // The longest life, twice the truncated 25 * size, never exceeds the shard life of 50 *
        // size set below: size 1.5 gives 74 against 75. The effect therefore does not end ahead of
        // its opening shards.
        p->m_life_min = life;
        p->m_life_max = 2 * life;
        p->m_blend_mode = 1;
        p->m_velocity_damping = 1.0f;
    }
    m_burstA.Setup(a);
    m_burstB.Setup(b);
    const uint32_t burst = DividedCount(5, param.m_detail);
    m_burstA.Emit(param.m_position, param.m_normal, burst);
    m_burstB.Emit(param.m_position, param.m_normal, burst);

    // This is a reference to the shared seed, and each draw advances it. Adding or reordering
    // draws changes every later random result taken from it.
    uint64_t& seed = xgs::GlobalRandomSeed();
    const Vector heading = tpk::mt::RandomDirectionInCone(param.m_normal, 0.0f, kImpactPi / 4.0f, seed);
    const float speed = (0.03f + 0.07f * tpk::mt::RandomFloat(seed)) * size;
    m_shardVelocity = {heading.x * speed, heading.y * speed, heading.z * speed, 0.0f};
    // The shard starts one step away from the impact point, so the first collision ray does not
    // begin on the surface that was just struck.
    m_shardPosition = {param.m_position.x + m_shardVelocity.x, param.m_position.y + m_shardVelocity.y,
                       param.m_position.z + m_shardVelocity.z, 1.0f};
    m_alphaBase = 0.5f + 0.5f * tpk::mt::RandomFloat(seed);
    m_alpha = m_alphaBase;
    const float shardSize = (0.25f + 0.15f * tpk::mt::RandomFloat(seed)) * size;
    SetVector(m_shard.position, param.m_position);
    m_shard.pad0 = 1.0f;
    m_shard.color[0] = m_shard.color[1] = m_shard.color[2] = 1.0f;
    m_shard.color[3] = m_alphaBase;
    SetVector(m_shard.normal, param.m_normal);
    m_shard.pad1 = 1.0f;
    m_shard.angle = 0.0f;
    m_shard.size = shardSize;
    m_texture.Setup(ImpactTexture(u"ガラス片大_01.dds"), nullptr);

    m_phantom = pal::physics::AabbPhantom::Create({}, 0);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    if (pal::physics::World* world = holder ? holder->GetWorld() : nullptr) {
        // The phantom joins the world only if it is in none yet. Without a physics world the shard
        // still falls and fades, but it can never strike anything.
        if (m_phantom && !m_phantom->GetWorld()) world->AddPhantom(m_phantom.Get());
    }

    // An effect without a large shard counts as shattered from the start, which makes Update skip
    // the flight and SafeUpdate turn off its drawing.
    m_hasShard = tpk::mt::RandomInt(seed, 0, 100) <= 60;
    m_shattered = !m_hasShard;

    // Minimum and maximum are equal, so each fragment is as big as the large shard. Their life
    // equals the shard's own, which the doubling in Update relies on.
    ParticleEmitterCore::InitParam shatter =
        ShardBurst(u"ガラス片小_02.dds", kImpactPi / 4.0f, 0.05f * size, shardSize, shardSize);
    shatter.m_initial_count = 20;
    shatter.m_life_min = shatter.m_life_max = TruncSteps(50.0f * size);
    m_shatter.Setup(shatter);

    m_stepCount = 0;
    m_shard_life = TruncSteps(50.0f * size);
    m_box = {param.m_position, {1.0f, 1.0f, 1.0f, 1.0f}};
    effects::CreateImpactOcclusion(*this, effects::BoxMatrix(m_box));
}

GlassClashEffect::~GlassClashEffect() {
    // The phantom must leave the world while this reference still holds it; releasing first would
    // leave no way to reach it for removal.
    LeaveWorld();
    m_phantom.Release();
    m_texture.Release();
}

// Can be called repeatedly: once the phantom is in no world, or was never made, it does nothing.
// Both the strike and the destructor call it.
void GlassClashEffect::LeaveWorld() {
    if (m_phantom && m_phantom->GetWorld()) m_phantom->GetWorld()->RemovePhantom(m_phantom.Get());
}

void GlassClashEffect::SafeUpdate() {
    m_burstA.UpdateBounds();
    m_burstB.UpdateBounds();
    m_shatter.UpdateBounds();
    // Position, alpha and the draw flag are handed over together, so Render sees one consistent
    // step of the shard.
    SetVector(m_shard.position, m_shardPosition);
    m_shard.color[3] = m_alpha;
    m_drawShard = !m_shattered;
    if (Library()) Object::SetMatrix(WorldBoxMatrix(m_box, GetWorld(), 0.1f));
}

void GlassClashEffect::Update(const xgs::game::UpdateContext&) {
    m_burstA.Update();
    m_burstB.Update();
    m_shatter.Update();
    if (!m_shattered) {
        // A shard life of 0 (the tiniest hits) is already spent.
        const float spent = m_shard_life > 0
                                ? static_cast<float>(m_stepCount) / static_cast<float>(m_shard_life)
                                : 1.0f;
        // The shard fades in a straight line from its random base alpha: with a life of 50, step
        // 25 shows half of it.
        m_alpha = (1.0f - spent) * m_alphaBase;
        const Vector& p = m_shardPosition;
        const Vector& v = m_shardVelocity;
        const Vector next{p.x + v.x, p.y + v.y, p.z + v.z, 1.0f};
        if (m_phantom && m_phantom->GetWorld()) {
            const float d[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
            const float lo[3] = {std::min(p.x, next.x), std::min(p.y, next.y), std::min(p.z, next.z)};
            const float hi[3] = {std::max(p.x, next.x), std::max(p.y, next.y), std::max(p.z, next.z)};
            // The phantom covers the whole step plus one more step's travel on each side. Falling
            // from y 1.0 at 0.1 per step, it spans 0.8 to 1.1. Only the objects overlapping it are
            // then tested by the ray.
            m_phantom->SetAabb({{lo[0] - d[0], lo[1] - d[1], lo[2] - d[2], 0.0f},
                                {hi[0] + d[0], hi[1] + d[1], hi[2] + d[2], 0.0f}});
            hit_query::Candidates overlaps;
            m_phantom->GetOverlappingObjects(overlaps);
            pal::physics::ClosestRayHitCollector ray;
            // Casting over the whole step rather than testing the end point keeps a fast shard
            // from passing through thin objects.
            hit_query::CastRayAgainstList({xgs::havok::ToPhysics(p), xgs::havok::ToPhysics(next), 0}, overlaps, ray);
            if (ray.HasHit()) {
                const pal::physics::RayHit& hit = ray.GetHit();
                m_shattered = true;
                // The fraction runs along this step: 0.25 places the burst a quarter of the way
                // from the old position to the next.
                const Vector at{p.x + v.x * hit.fraction, p.y + v.y * hit.fraction, p.z + v.z * hit.fraction, 1.0f};
                m_shatter.Emit(at, xgs::havok::FromPhysics(hit.normal), kShatterCount);
                LeaveWorld();
                // Gives the fragments time to live out: at size 1 the limit goes from 50 to 100
                // steps, so fragments born near step 50 still get their 50. This runs before the
                // removal test below, so a strike in the last step counts too.
                m_shard_life *= 2;
            }
        }
        // Position moves with the old velocity and gravity acts afterwards, so the path just
        // tested by the ray is the path travelled.
        m_shardPosition = next;
        m_shardVelocity.y -= effects::kDebrisGravity;
    }
    if (m_hasShard && !m_shattered) {
        // Uses the position in the draw record, not the simulated one, because the box must
        // enclose what Render draws.
        m_box = {{m_shard.position[0], m_shard.position[1], m_shard.position[2], 1.0f},
                 {m_shard.size, m_shard.size, m_shard.size, 1.0f}};
    } else if (m_hasShard) {
        m_box = {m_shatter.Bounds().Center(), m_shatter.Bounds().HalfExtent()};
    } else {
        // Without a large shard its position never moves, so this small box is a fixed anchor for
        // the two bursts.
        m_box = {m_shardPosition, {0.1f, 0.1f, 0.1f, 1.0f}};
    }
    MergeEmitter(m_box, m_burstA);
    MergeEmitter(m_box, m_burstB);
    const uint32_t before = m_stepCount++;
    // The count before this step is compared, so a life of 50 without a strike ends in the 52nd
    // Update, when the count before is 51.
    if (before > m_shard_life) Remove();
}

void GlassClashEffect::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) {
    m_burstA.Draw(context, tpk::mt::kIdentityMatrix);
    m_burstB.Draw(context, tpk::mt::kIdentityMatrix);
    m_shatter.Draw(context, tpk::mt::kIdentityMatrix);
    if (!m_drawShard) return;
    xgl::ren::DrawUtility::SetStates(0, 1, 2);
    m_texture.Bind(context);
    static constexpr float kShardShaderValues[3] = {1.0f, 0.1f, 1.0f};
    // One record is passed with an identity matrix, since the shard's position is already in world
    // space.
    xgl::ren::DrawUtility::DrawQuads(context, tpk::mt::kIdentityMatrix, &m_shard, 1, kShardShaderValues, 1);
}

// ---- LeafFallEffect ----

LeafFallEffect::LeafFallEffect(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const uint32_t count = param.m_leaf_count;
    m_leaves.resize(count);
    // No leaves, no strip: 6 x 0 - 2 vertices would wrap around.
    m_strip.reserve(count > 0 ? 6u * count - 2u : 0u);
    const Vector splash = ReflectedSplash(param.m_normal, param.m_incoming, 0.25f);
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (LeafRecord& leaf : m_leaves) {
        const float s = param.m_size_min + (param.m_size_max - param.m_size_min) * tpk::mt::RandomFloat(seed);
        // Picks one quarter of a two by two leaf texture: q = 3 gives u 0.5 to 1.0 and v 0.5 to
        // 1.0. For q = 0 and 1, v runs from 1.0 to 1.5.
        const int32_t q = tpk::mt::RandomInt(seed, 0, 4);
        const float u = 0.5f * static_cast<float>(q % 2);
        const float v = 1.0f - 0.5f * static_cast<float>(q / 2);
        const float h = s * 0.5f;
        leaf.corners[0] = {{-h, -h, 0.0f}, {u, v + 0.5f}};
        leaf.corners[1] = {{-h, h, 0.0f}, {u, v}};
        leaf.corners[2] = {{h, h, 0.0f}, {u + 0.5f, v}};
        leaf.corners[3] = {{h, -h, 0.0f}, {u + 0.5f, v + 0.5f}};
        leaf.matrix = tpk::mt::kIdentityMatrix;
        leaf.matrix.SetRow(3, {param.m_position.x, param.m_position.y, param.m_position.z, 1.0f});
        leaf.position = param.m_position;
        // The cone has a lower limit too, so leaves open out around the splash direction instead
        // of following it.
        Vector heading = tpk::mt::RandomDirectionInCone(splash, kImpactPi / 8.0f, kImpactPi / 4.0f, seed);
        tpk::mt::Vec3Normalize(heading);
        const float speed =
            param.m_speed_min + (param.m_speed_max - param.m_speed_min) * tpk::mt::RandomFloat(seed);
        leaf.velocity = {heading.x * speed, heading.y * speed, heading.z * speed, 0.0f};
        leaf.spin = param.m_spin_min + (param.m_spin_max - param.m_spin_min) * tpk::mt::RandomFloat(seed);
        leaf.spinAngle = 0.0f;
        leaf.tumbleSpeed = 0.3f * tpk::mt::RandomFloat(seed);
        leaf.tumbleAngle = 0.0f;
        leaf.size = s;
    }
    m_texture.Setup(ImpactTexture(u"草飛散_01.dds"), nullptr);
    // The default air drag of 1 gives 0.9. Together with gravity that settles the fall at about
    // 0.002724 / 0.1 = 0.027 units per step.
    m_drag = 1.0f - (param.m_air_drag * 0.0125f + 0.0875f);
    m_stepCount = 0;
    // A negative life becomes 0 rather than wrapping to an almost endless one.
    m_life = param.m_life > 0 ? static_cast<uint32_t>(param.m_life) : 0u;
    m_box = {param.m_position, {0.005f, 0.005f, 0.005f, 1.0f}};
    effects::CreateImpactOcclusion(*this, effects::BoxMatrix(m_box));
}

void LeafFallEffect::Update(const xgs::game::UpdateContext&) {
    // These start beyond any real coordinate, so the first leaf replaces both ends.
    float lo[3] = {3.4e38f, 3.4e38f, 3.4e38f};
    float hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
    for (LeafRecord& leaf : m_leaves) {
        Matrix& m = leaf.matrix;
        const Vector position{leaf.position.x + leaf.velocity.x, leaf.position.y + leaf.velocity.y,
                              leaf.position.z + leaf.velocity.z, 1.0f};
        // The matrix is rebuilt from the stored position and angles each step, so rounding errors
        // do not pile up in it.
        m = tpk::mt::kIdentityMatrix;
        leaf.position = position;
        m.SetRow(3, position);
        leaf.velocity = {leaf.velocity.x * m_drag + m_gravity.x, leaf.velocity.y * m_drag + m_gravity.y,
                         leaf.velocity.z * m_drag + m_gravity.z, 0.0f};
        leaf.spinAngle += leaf.spin;
        Matrix::RotateY(m, leaf.spinAngle);
        leaf.tumbleAngle += leaf.tumbleSpeed;
        // The damping makes the tumble die out: a start speed of 0.3 adds up to at most 0.3 / 0.05
        // = 6 radians, while the spin goes on unchanged.
        leaf.tumbleSpeed *= 0.95f;
        Matrix::RotateX(m, leaf.tumbleAngle);
        Matrix::RotateZ(m, leaf.tumbleAngle);
        const float at[3] = {position.x, position.y, position.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], at[i] - leaf.size);
            hi[i] = std::max(hi[i], at[i]);
        }
    }
    // With no leaves the limits above are still inverted, so the box from the constructor is kept.
    if (!m_leaves.empty()) {
        m_box.centre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f};
        m_box.extent = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 1.0f};
    }
    const uint32_t before = m_stepCount++;
    if (before > m_life) Remove();
}

void LeafFallEffect::SafeUpdate() {
    // Clearing keeps the reserved capacity.
    m_strip.clear();
    for (size_t i = 0; i < m_leaves.size(); ++i) {
        const LeafRecord& leaf = m_leaves[i];
        Vertex corners[4];
        for (int k = 0; k < 4; ++k) {
            const Vertex& c = leaf.corners[k];
            const Vector at = Vector::Transform({c.position[0], c.position[1], c.position[2], 1.0f}, leaf.matrix);
            corners[k] = {{at.x, at.y, at.z}, {c.uv[0], c.uv[1]}};
        }
        // Degenerate triangles join this leaf to the one before.
        if (i > 0) {
            // Two extra vertices make 6 per leaf, an even number, so each leaf starts at an even
            // index and keeps the same winding.
            m_strip.push_back(m_strip.back());
            m_strip.push_back(corners[0]);
        }
        m_strip.insert(m_strip.end(), corners, corners + 4);
    }
    // Alpha falls from 6 to 0 but is capped at 1, so leaves stay opaque for five sixths of their
    // life: with 60 steps the fade begins at step 50.
    const float t = m_life > 0 ? static_cast<float>(m_stepCount) / static_cast<float>(m_life) : 1.0f;
    m_color = {m_colorStart.x + (m_colorEnd.x - m_colorStart.x) * t,
               m_colorStart.y + (m_colorEnd.y - m_colorStart.y) * t,
               m_colorStart.z + (m_colorEnd.z - m_colorStart.z) * t,
               std::min(1.0f, m_colorStart.w + (m_colorEnd.w - m_colorStart.w) * t)};
    if (Library()) Object::SetMatrix(WorldBoxMatrix(m_box, GetWorld(), 0.0f));
}

void LeafFallEffect::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                            const xgs::umbra::RenderSetting&) {
    // The strip is empty until the first SafeUpdate has run, and stays so with a leaf count of 0.
    if (phase != xgs::umbra::kPhaseTranslucent || m_strip.empty()) return;
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    m_texture.Bind(context);
    const float color[4] = {m_color.x, m_color.y, m_color.z, m_color.w};
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, color, 5, m_strip.data(),
                                                static_cast<uint32_t>(m_strip.size()));
}

// The cast is unchecked: callers must pass a GlassClashEffect::InitParam, as any other parameter
// type would be read as the wrong layout. The same holds for the leaf version with its own type.
GlassClashEffect* xgs::game::System::CreateGlassClashEffect(SceneObject::InitParamBase& param) {
    return CreateTyped<GlassClashEffect>(static_cast<GlassClashEffect::InitParam&>(param));
}

LeafFallEffect* xgs::game::System::CreateLeafFallEffect(SceneObject::InitParamBase& param) {
    return CreateTyped<LeafFallEffect>(static_cast<LeafFallEffect::InitParam&>(param));
}
