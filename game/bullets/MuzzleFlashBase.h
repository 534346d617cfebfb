#pragma once
// The base of every muzzle flash: a short-lived scene object that a gun
// creates by class name at its muzzle on each shot, from the creation record
// the gun keeps. The flash rides the gun (a carrier's removal removes its
// riders) and keeps a pointer to the muzzle's live world matrix, which the
// carrier owns and keeps current for as long as the flash lives. A flash
// made without a live matrix (by name from a parameter file or the console)
// keeps its creation matrix instead and stays where it was made.
//
// Main thread; owned by the scene system. The record belongs to its gun.
// World units; lives in steps of 1/60 s.
#include <cstdint>

#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"

namespace tpk {
struct TpoValue;
}
namespace xgs::umbra {
class Object;
}
namespace xgl::gs {
class Context;
class TextureFile;
}  // namespace xgl::gs
namespace xgl::ren {
struct LinePoint;
}
namespace effects {
class EmitterTexture;
}

class MuzzleFlashBase : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        xgs::game::SceneObject* weapon = nullptr;        // the carrier the flash rides; may be null
        const tpk::mt::Matrix* followMatrix = nullptr;   // the muzzle's live world matrix, owned by the carrier
        const tpk::TpoValue* customParameter = nullptr;  // "MuzzleFlash_CustomParameter"
    };

    explicit MuzzleFlashBase(InitParam& param);

    const tpk::mt::Matrix& MuzzleMatrix() const { return *m_muzzle_matrix; }

protected:
    // An effect texture by name; empty (the effect utility traces it) when
    // it is missing or there is no effect utility.
    static xgl::gs::TextureFile EffectTexture(const char16_t* name);
    // One end of a ribbon segment: a position in the flash's space, its
    // colour, texture coordinate and half width.
    static xgl::ren::LinePoint RibbonPoint(const tpk::mt::Vector& position, const tpk::mt::Vector& color, float v,
                                           float width);
    // Render thread: the ribbon pairs with the texture, additive, unculled,
    // without depth writes.
    static void DrawRibbonFlash(xgl::gs::Context& context, const effects::EmitterTexture& texture,
                                const tpk::mt::Matrix& world, const xgl::ren::LinePoint* points, uint64_t count);
    // The occlusion object of a flash: placed by the matrix in the scene's
    // cell, on the light list (opaque bit) and the translucent list as the
    // kind asks, free of render cost and never an occluder. Nothing happens
    // without an occlusion system.
    static void SetupOcclusion(xgs::umbra::Object& object, const tpk::mt::Matrix& matrix, bool light,
                               bool translucent);

    const tpk::mt::Matrix* m_muzzle_matrix;

private:
    tpk::mt::Matrix m_creation_matrix;
};
