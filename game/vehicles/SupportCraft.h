#pragma once
// The air-support craft that a thrown smoke candle calls: a transport ship
// that flies a vehicle in, as far as the candle needs it (its flight and
// container come with the air-support work; until then the base operations
// keep what they were told and do nothing else), and the bombing plane of
// game/airsupport. Mission data makes them by class name from their
// parameter files.
//
// Main thread only, inside the scene passes; owned by the scene system's
// lists like every scene object. World units, speeds in units a step,
// headings in radians about y (0 along +z).
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "game/airsupport/BombingPlane.h"
#include "game/objects/GameObjectBase.h"

namespace tpk {
struct TpoValue;
}

// Who asked for a synchronised object: kind 6 (a support call), the
// thrower's object key and the calling bullet's network id.
struct SupportNetworkRecord {
    int32_t kind = 6;
    int32_t ownerKey = -1;
    int32_t bulletId = -1;
};

class TransporterBase : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit TransporterBase(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {}

    // Flies to `target` along `heading` and sets down its container (a
    // parameter file, or null for none) carrying the vehicle of
    // `vehicleFile`, set up from `vehicleSetting`.
    virtual void StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const tpk::mt::Vector& target,
                              float heading, const char16_t* containerFile, const char16_t* vehicleFile,
                              const tpk::TpoValue* vehicleSetting, int32_t mode, float scale);
    // The talking owner and the talk tables of arrival and of delivery.
    virtual void SetTalk(GameObjectBase* speaker, const char16_t* first, const char16_t* last);
    // Handed on to the container for the online registration of its vehicle.
    virtual void RegisterNetwork(const SupportNetworkRecord& record);

    bool Started() const { return m_started; }
    const tpk::mt::Vector& Target() const { return m_target; }

protected:
    bool m_started = false;
    tpk::mt::Vector m_target{0.0f, 0.0f, 0.0f, 1.0f};
};
