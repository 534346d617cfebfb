#pragma once
// The choice of the room member that room ownership goes to when the owning
// peer hands it over: the members of the facade's room ranked by the clear
// rate each publishes as "cr" (percent, "%.2f"); only values from 0 to 100
// count. The best rate wins; members sharing it are taken in descending
// order of their store ids, and a member of another machine goes before
// this machine's own.
//
// Main thread (the room's frame step asks, through the facade).
#include "net/session/Users.h"

namespace net {

// The members with the best readable clear rate, in descending store-id
// order (a stable order among equal ids).
Users::UserList CandidatesForNextRoomOwner(const Users::UserList& members);
// Of the facade's room: the first remote candidate, else the first
// candidate; empty without a room or candidates.
Users::UserPtr ChooseNextRoomOwner();
// The first candidate is local; false without candidates. A remote first
// candidate writes "host %ls\n" with its name to the trace.
bool IsLocalUserNextRoomOwner();

}  // namespace net
