#pragma once
// The air-support craft that a thrown smoke candle calls: a transport ship
// that flies a vehicle in (TransporterBase of game/airsupport) and the
// bombing plane of game/airsupport. Mission data makes them by class name
// from their parameter files.
//
// Main thread only, inside the scene passes; owned by the scene system's
// lists like every scene object. World units, speeds in units a step,
// headings in radians about y (0 along +z).
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "game/airsupport/BombingPlane.h"
#include "game/airsupport/TransporterBase.h"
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
