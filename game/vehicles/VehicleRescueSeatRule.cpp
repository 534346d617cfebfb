#include "game/vehicles/VehicleRescueSeatRule.h"

namespace {

const VehicleRescueSeatRule*& InstalledRescueSeatRule() {
    static const VehicleRescueSeatRule* rule = nullptr;
    return rule;
}

}  // namespace

const VehicleRescueSeatRule* GetRescueSeatRule() { return InstalledRescueSeatRule(); }

void SetRescueSeatRule(const VehicleRescueSeatRule* rule) { InstalledRescueSeatRule() = rule; }
