/*
 * Fills a caller-owned damage record so that a sinking vehicle can hit itself at the water surface
 * with twice the given amount.
 */
#include "game/objects/SinkDamageInfo.h"

#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"

void MakeSinkDamageInfo(DamageInfo& damage, const WaterNoticeInfo* notice, const tpk::mt::Vector& position,
                        float amount, GameObjectBase* vehicle) {
    damage.Reset();
    damage.amount = 2.0f * amount;
    damage.radius = 0.0f;
    damage.flags = 0;
    damage.position = position;
    // Only the height changes: position (10, 7, 4) with a surface at 3 gives a hit at (10, 3, 4).
    if (notice) damage.position.y = notice->height;
    else tpk::DebugPrint("MakeSinkDamageInfo( no water notice : hit kept at the vehicle's height )\n");
    damage.position.w = 1.0f;
    damage.direction = {0.0f, 1.0f, 0.0f, 1.0f};
    damage.attackerTeam = -1;
    if (vehicle) damage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(vehicle->LockSelf());
    RefPair hit;
    hit.position = damage.position;
    hit.normal = {0.0f, -1.0f, 0.0f, 1.0f};
    SetSingle(damage.parts, hit);
}
