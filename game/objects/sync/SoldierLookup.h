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
// A local player's soldier: with a member number (online, in a game) the
// soldier of that number; else the first soldier made for that player that
// is no online member's (an online soldier's own player index is its member
// number, not this machine's player).
SoldierBase* FindLocalPlayerSoldier(int32_t player, int32_t memberNumber);

}  // namespace net
