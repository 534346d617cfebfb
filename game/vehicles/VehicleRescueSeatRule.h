#pragma once
// The rescue vehicle's seat rule online, which the armoured car shares: a
// soldier with an online player record may take seat 0 or the seat after
// its player index only, so every player keeps a passenger seat of his
// own. The rule is installed from the start; a test may install another.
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

// The seats a player of index i may take among `seatCount`: 0 and i + 1.
void RescueSeatPermissions(int32_t seatCount, int32_t playerIndex, std::vector<int32_t>& out);

// The installed rule (the rescue vehicle's unless replaced); null restores it.
const VehicleRescueSeatRule* GetRescueSeatRule();
void SetRescueSeatRule(const VehicleRescueSeatRule* rule);
