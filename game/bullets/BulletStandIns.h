#pragma once
// Stand-ins for the acid and flame bullet classes (AcidBullet01,
// FlameBullet02) until they are built: their named creation operations on
// the scene system record each request (class name, matrix, a copy of the
// creation record and the impact sound the caller named just before) and
// make no bullet, so that the enemies that fire them run and can be checked.
//
// Main thread only. The records are kept until Clear. Units as the record's.
#include <string>
#include <vector>

#include "base/math/Matrix.h"
#include "game/bullets/BulletBase.h"

struct RecordedBulletCreation {
    std::u16string className;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    BulletBase::InitParam param;
    const void* impactSound = nullptr;  // the caller's preset, null for none
};

class BulletStandIns {
public:
    // The impact sound of the next recorded creation (taken by it).
    static void SetImpactSound(const void* preset);
    static void Record(const char16_t* className, const tpk::mt::Matrix* world, xgs::game::SceneObject::InitParamBase& param);
    static const std::vector<RecordedBulletCreation>& Calls();
    static void Clear();
};
