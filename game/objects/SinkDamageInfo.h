#pragma once
// The damage record with which a vehicle destroys itself when it sinks: the
// vehicles' handlers of the water notice fill it and send it to themselves
// as a damage message. Any thread that owns the record; keeps nothing.
// Units: the record's (world units, durability points).
#include "animation_physics/physics/DamageInfo.h"

class GameObjectBase;
struct WaterNoticeInfo;

// Resets `damage`, then: amount 2 x `amount` (so the vehicle goes whatever
// its state), the hit at `position` raised or lowered to the notice's water
// surface, pointing up, no attacker team, the vehicle (when given) as the
// attacker, and one hit part there pointing down. A missing notice keeps
// the position's height (traced).
void MakeSinkDamageInfo(DamageInfo& damage, const WaterNoticeInfo* notice, const tpk::mt::Vector& position,
                        float amount, GameObjectBase* vehicle);
