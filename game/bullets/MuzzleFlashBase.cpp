/*
 * Ties a flash to its gun and supplies the shared steps its subclasses draw with. The constructor
 * settles which matrix the flash reads, so a subclass can use the muzzle matrix from the start of
 * its own constructor body. The static helpers then cover the occlusion object, the texture
 * lookup, the ribbon points and the ribbon draw, and keep no state of their own.
 */
#include "game/bullets/MuzzleFlashBase.h"

#include "animation_physics/visibility/Object.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DrawUtility.h"

MuzzleFlashBase::MuzzleFlashBase(InitParam& param) : SceneObject(param), m_creation_matrix(GetWorld()) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    if (param.weapon) param.weapon->AddRider(this);
    // Flashes read the muzzle for their whole life; without a carrier's live
    // matrix that is the matrix they were made at.
    m_muzzle_matrix = param.followMatrix ? param.followMatrix : &m_creation_matrix;
}

void MuzzleFlashBase::SetupOcclusion(xgs::umbra::Object& object, const tpk::mt::Matrix& matrix, bool light,
                                     bool translucent) {
    // When creation fails the flash lives on without an occlusion object, which is why SafeUpdate
    // in the subclasses tests Library() before moving it.
    if (!object.Create(effects::SceneCell(), matrix)) return;
    uint32_t mask = object.Bitmask();
    // Only the two phase bits are set or cleared; the others keep the values Create gave them.
    mask = light ? (mask | xgs::umbra::Object::kOpaqueBit) : (mask & ~xgs::umbra::Object::kOpaqueBit);
    mask = translucent ? (mask | xgs::umbra::Object::kTranslucentBit) : (mask & ~xgs::umbra::Object::kTranslucentBit);
    object.SetBitmask(mask);
    object.Library()->SetRenderCost(0.0f);
    object.ApplyProperty(pal::occlusion::kOccluder, false);
}

xgl::gs::TextureFile MuzzleFlashBase::EffectTexture(const char16_t* name) {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(name) : xgl::gs::TextureFile();
}

xgl::ren::LinePoint MuzzleFlashBase::RibbonPoint(const tpk::mt::Vector& position, const tpk::mt::Vector& color, float v,
                                                 float width) {
    xgl::ren::LinePoint point{};
    point.position[0] = position.x;
    point.position[1] = position.y;
    point.position[2] = position.z;
    point.pad0 = position.w;
    point.color[0] = color.x;
    point.color[1] = color.y;
    point.color[2] = color.z;
    point.color[3] = color.w;
    point.v = v;
    point.halfWidth = width;
    return point;
}

void MuzzleFlashBase::DrawRibbonFlash(xgl::gs::Context& context, const effects::EmitterTexture& texture,
                                      const tpk::mt::Matrix& world, const xgl::ren::LinePoint* points, uint64_t count) {
    texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, 2, 0);
    xgl::ren::DrawUtility::DrawRibbon(context, world, points, static_cast<uint32_t>(count), false);
}
