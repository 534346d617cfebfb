#pragma once
// The creation record of a bullet and the few bytes of a bullet that the
// weapon that made it reads and writes. The bullet classes derive from
// BulletBase and are created by class name through the scene-object
// factories with a BulletBase::InitParam; the bullets subsystem grows both.
//
// Main thread. The record belongs to its weapon (which refills it for every
// bullet); the bullet belongs to the scene's lists. Speeds in units per step,
// lifetimes in steps.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"

namespace tpk {
struct TpoValue;
}
namespace tpm {
class ModelInstance;
class ModelGpuData;
}  // namespace tpm
struct AttackTarget;

class BulletBase : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        float powerFactor = 1.0f;  // the weapon's bullet power factor
        tpk::ut::WeakPtr<xgs::game::SceneObject> owner;
        tpk::mt::Vector inheritedVelocity{0.0f, 0.0f, 0.0f, 1.0f};  // units per step
        const AttackTarget* target = nullptr;  // the locked target, null when none
        const tpk::mt::Matrix* followMatrix = nullptr;  // the muzzle while the bullet is made
        int32_t team = -1;
        float speed = 0.0f;       // "AmmoSpeed"
        int32_t lifetime = 0;     // "AmmoAlive"
        float damage = 0.0f;      // "AmmoDamage"
        float explosion = 0.0f;   // "AmmoExplosion"
        uint8_t penetration = 0;  // "AmmoIsPenetration"
        uint8_t afterPenetration = 0;
        float size = 0.0f;             // "AmmoSize"
        float hitSizeAdjust = 0.0f;    // "AmmoHitSizeAdjust"
        float hitImpulseAdjust = 0.0f; // "AmmoHitImpulseAdjust"
        tpk::mt::Vector color{0.0f, 0.0f, 0.0f, 1.0f};  // "AmmoColor"
        float gravityFactor = 0.0f;    // "AmmoGravityFactor"
        const tpk::TpoValue* customParameter = nullptr;  // "Ammo_CustomParameter"
        const tpk::TpoValue* hitSe = nullptr;            // "AmmoHitSe"
        tpm::ModelInstance* model = nullptr;  // the ammunition model, when the weapon has one
        tpm::ModelGpuData* modelData = nullptr;
        uint16_t seed = 0;
        int32_t createdCount = 0;  // bullets made from this record
        const tpk::TpoValue* animationModel = nullptr;  // the weapon's "animation_model"
        const char16_t* weaponName = nullptr;
        uint8_t playerWeapon = 0;  // set by the owner for players' weapons
    };

    explicit BulletBase(InitParam& param) : SceneObject(param) {}

    // Set in a class's constructor: the bullet stays in the world and its
    // weapon keeps it among its spawned objects.
    uint8_t persistent = 0;
    // Set when a guided bullet has done its work (ends its guided-shot entry).
    uint8_t finished = 0;
    // Network flags of the bullet part and of its network part.
    uint8_t networked = 0;
    uint8_t remote = 0;
};
