#pragma once
// The creation record of a muzzle flash, created by class name through the
// scene-object factories at the muzzle of a shot. The effects subsystem
// grows it. Main thread; the record belongs to its weapon.
#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"

namespace tpk {
struct TpoValue;
}

class MuzzleFlashBase {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        xgs::game::SceneObject* weapon = nullptr;
        const tpk::mt::Matrix* followMatrix = nullptr;  // set only while the flash is made
        const tpk::TpoValue* customParameter = nullptr;  // "MuzzleFlash_CustomParameter"
    };
};
