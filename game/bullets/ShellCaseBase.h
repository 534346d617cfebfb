#pragma once
// The creation record of an ejected shell case, created by class name through
// the scene-object factories at a weapon's shell-ejection point. The bullets
// subsystem grows it. Main thread; the record belongs to its weapon.
// Velocities in units per step, angular velocities in radians per step.
#include <cstdint>

#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"

namespace tpk {
struct TpoValue;
}
class HktReader;

class ShellCaseBase {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        const char16_t* modelArchive = nullptr;  // "ShellCase" element 1
        const HktReader* collision = nullptr;     // the loaded ".shkt" file, null when none
        const tpk::TpoValue* customParameter = nullptr;  // "ShellCase_CustomParameter"
        tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector angularVelocity{0.0f, 0.0f, 0.0f, 1.0f};
        const tpk::TpoValue* sound = nullptr;  // "ShellCase" element 2
        int32_t interval = 60;                 // "FireInterval" when a class is named, else 60
    };
};
