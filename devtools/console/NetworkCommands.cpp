#include "devtools/console/NetworkCommands.h"

#include "base/text/DebugPrint.h"
#include "net/sync/Network.h"

namespace db {

bool LobbyInit(const xgs::debug::CommandArgs& args) {
    (void)args;
    net::Network& network = net::Network::Get();
    network.Finalize();
    network.Initialize();
    network.CreateLobbySession();
    tpk::DebugPrint("lobby_init : the online layer started again\n");
    return true;
}

bool RoomLeave(const xgs::debug::CommandArgs& args) {
    (void)args;
    net::Network* network = net::Network::GetInstance();
    const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
    if (!room.IsValid()) {
        tpk::DebugPrint("room_leave : no room\n");
        return false;
    }
    room->DisconnectRoom();
    tpk::DebugPrint("room_leave : leaving the room\n");
    return true;
}

bool NetworkNewStatus(const xgs::debug::CommandArgs& args) {
    net::Network* network = net::Network::GetInstance();
    if (!network || args.Empty()) return false;
    network->GetStateQueue().Request(args[0].i);
    tpk::DebugPrint("network_new_status : state %d requested, last state %d\n", args[0].i,
                    network->GetStateQueue().GetLastState());
    return true;
}

}  // namespace db
