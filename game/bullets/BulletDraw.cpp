/*
 * Computes world-space boxes for drawn bullets, enters them into the occlusion system and draws a
 * bullet's head as a single billboard. StreakWorldBox describes a streak as a local box and leaves
 * the transform to BulletWorldBox, whose matrix has the form that PlaceEffectOcclusion takes.
 * Nothing is kept between calls.
 */
#include "game/bullets/BulletDraw.h"

#include <cmath>

#include "animation_physics/visibility/Object.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Vector;

xgl::gs::TextureFile BulletEffectTexture(const char16_t* name) {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(name) : xgl::gs::TextureFile{};
}

uint32_t ScaledBulletCount(int32_t value, float factor) {
    const float v = static_cast<float>(value) * factor;
    // The fraction is cut off, so 3 * 0.5 gives 1. The bound lies below 2^32 to keep the cast
    // defined, and NaN fails the comparisons and gives 0.
    return v > 0.0f && v < 4.0e9f ? static_cast<uint32_t>(v) : 0u;
}

void DrawBulletHead(xgl::gs::Context& context, const Vector& position, const Vector& colour, float size) {
    xgl::ren::ParticleRecord head{};
    head.position[0] = position.x;
    head.position[1] = position.y;
    head.position[2] = position.z;
    head.pad0 = 1.0f;
    head.color[0] = colour.x;
    head.color[1] = colour.y;
    head.color[2] = colour.z;
    head.color[3] = colour.w;
    head.normal[2] = 1.0f;
    head.pad1 = 1.0f;
    head.size = size;
    xgl::ren::DrawUtility::DrawBillboards(context, tpk::mt::kIdentityMatrix, &head, 1, 1);
}

tpk::mt::Matrix BulletWorldBox(const tpk::mt::Matrix& world, const Vector& centre, const Vector& half) {
    const Vector c = Vector::Transform({centre.x, centre.y, centre.z, 1.0f}, world);
    const float h[3] = {half.x, half.y, half.z};
    float extent[3] = {0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        const Vector row = world.GetRow(axis);
        // Absolute values make the box enclose every corner under rotation: half extents of 1 and
        // 1 turned 45 degrees about z reach about 1.414 in x and y.
        extent[0] += std::fabs(row.x) * h[axis];
        extent[1] += std::fabs(row.y) * h[axis];
        extent[2] += std::fabs(row.z) * h[axis];
    }
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    box.SetRow(0, {extent[0], 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, extent[1], 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, extent[2], 0.0f});
    box.SetRow(3, {c.x, c.y, c.z, 1.0f});
    return box;
}

bool PlaceEffectOcclusion(xgs::umbra::Object& object, const tpk::mt::Matrix& box, uint32_t bits) {
    if (!object.Create(effects::SceneCell(), box)) return false;
    object.SetBitmask(bits);
    object.Library()->SetRenderCost(0.0f);
    object.ApplyProperty(pal::occlusion::kOccluder, false);
    return true;
}

tpk::mt::Matrix StreakWorldBox(const tpk::mt::Matrix& world, float width, float length) {
    const float half = width * 0.5f;
    // With width 0.2 and length 2 the centre is at z -1 and the half extent 1.1, so the box runs
    // from -2.1 to 0.1.
    return BulletWorldBox(world, {0.0f, 0.0f, -length * 0.5f, 1.0f}, {half, half, (width + length) * 0.5f, 0.0f});
}
