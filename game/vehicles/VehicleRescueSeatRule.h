#pragma once
// The rescue vehicle's seat rule online, which the armoured car shares: a
// soldier with an online player record may take seat 0 or the seat after
// its player index only. The rescue vehicle installs the rule; until it is
// built none is installed and the vehicles that ask seat their riders by
// the base rule.
//
// Threads: main thread. Ownership: the installer keeps the rule alive while
// it is installed. Units: none.
#include <cstdint>
#include <vector>

class GameObjectBase;
class VehicleBase;

class VehicleRescueSeatRule {
public:
    virtual ~VehicleRescueSeatRule() = default;
    // One permission per seat of the vehicle for the rider (negative closes
    // the seat); false when the rule has nothing to say about this rider.
    virtual bool Permissions(const VehicleBase& vehicle, const GameObjectBase& rider,
                             std::vector<int32_t>& out) const = 0;
};

// The installed rule, null while none is.
const VehicleRescueSeatRule* GetRescueSeatRule();
void SetRescueSeatRule(const VehicleRescueSeatRule* rule);
