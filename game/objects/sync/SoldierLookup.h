#pragma once
// The soldier of an online user among the objects the team manager lists:
// by the user's record, or by the member number every peer gives that user
// (the record's slot, the synced player index). Main thread; null when no
// listed soldier carries the user or there is no team manager.
#include <cstdint>

#include "game/objects/GameDataLink.h"

class SoldierBase;

namespace net {

// The first soldier whose online player record is `user` (the handle is
// dropped on return).
SoldierBase* FindSoldierOfUser(OnlinePlayerHandle user);
// The first soldier whose online player record carries that member number
// (none for a negative number).
SoldierBase* FindSoldierByUserNumber(int32_t number);

}  // namespace net
