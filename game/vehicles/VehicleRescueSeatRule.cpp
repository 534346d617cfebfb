/*
 * Decides which seats an online player may take and keeps the rule in force behind one pointer.
 * The built-in rule reads the player's slot and leaves the seat list to RescueSeatPermissions,
 * which needs no vehicle or soldier.
 */
#include "game/vehicles/VehicleRescueSeatRule.h"

#include <algorithm>

#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"

namespace {

// A soldier with an online player record: seat 0 or his own passenger seat.
class PlayerSeatRule final : public VehicleRescueSeatRule {
public:
    bool Permissions(const VehicleBase& vehicle, const GameObjectBase& rider,
                     std::vector<int32_t>& out) const override {
        const auto* soldier = dynamic_cast<const SoldierBase*>(&rider);
        if (!soldier || !soldier->GetOnlinePlayer()) return false;
        RescueSeatPermissions(vehicle.SeatCount(), soldier->GetOnlinePlayer()->slot, out);
        return true;
    }
};

const PlayerSeatRule kPlayerSeatRule;

const VehicleRescueSeatRule*& InstalledRescueSeatRule() {
    static const VehicleRescueSeatRule* rule = &kPlayerSeatRule;
    return rule;
}

}  // namespace

// Seats start closed at -1 and 0 opens them. Four seats and player 1 give 0, -1, 0, -1; player 3
// would need seat 4, so seat 0 alone opens.
void RescueSeatPermissions(int32_t seatCount, int32_t playerIndex, std::vector<int32_t>& out) {
    out.assign(static_cast<size_t>(std::max(seatCount, 0)), -1);
    if (!out.empty()) out[0] = 0;
    if (playerIndex >= 0 && playerIndex + 1 < seatCount) out[static_cast<size_t>(playerIndex + 1)] = 0;
}

const VehicleRescueSeatRule* GetRescueSeatRule() { return InstalledRescueSeatRule(); }

void SetRescueSeatRule(const VehicleRescueSeatRule* rule) { InstalledRescueSeatRule() = rule ? rule : &kPlayerSeatRule; }
