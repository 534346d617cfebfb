/*
 * Drives the online facade from the console: restarting it, leaving its room, requesting a state
 * and running its flow script. LobbyInit goes through Get, while the other command rows use
 * GetInstance and answer false when that gives null. Handles of started script tasks collect in
 * one static list, which LobbyScriptCall fills and ReleaseLobbyScriptObjects empties.
 */
#include "devtools/console/NetworkCommands.h"

#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "devtools/console/ConsoleArgs.h"
#include "net/sync/Network.h"

namespace db {

namespace {

std::vector<net::NetworkScriptTaskPtr>& ScriptObjects() {
    static std::vector<net::NetworkScriptTaskPtr> s_objects;
    return s_objects;
}

// The facade the script rows need; refused (traced) without one.
net::Network* ScriptFacade() {
    net::Network* network = net::Network::GetInstance();
    if (!network) RefuseRow(u"there is no online facade (lobby_init makes one)");
    return network;
}

}  // namespace

const std::vector<net::NetworkScriptTaskPtr>& LobbyScriptObjects() { return ScriptObjects(); }

// Clearing the list also frees its places under kMaxLobbyScriptObjects.
void ReleaseLobbyScriptObjects() { ScriptObjects().clear(); }

bool LobbyInit(const xgs::debug::CommandArgs& args) {
    (void)args;
    net::Network& network = net::Network::Get();
    // The order matters: the old sessions close before the layer starts again, and the lobby
    // session opens last, on the restarted layer.
    network.Finalize();
    network.Initialize();
    network.CreateLobbySession();
    tpk::DebugPrint("lobby_init : the online layer started again\n");
    return true;
}

bool RoomLeave(const xgs::debug::CommandArgs& args) {
    (void)args;
    net::Network* network = net::Network::GetInstance();
    // A default session stands in when there is no facade, so the one IsValid test below covers
    // both cases.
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
    // The queue may ignore the request, so true means that the state was asked for, not that it
    // was entered.
    network->GetStateQueue().Request(args[0].i);
    tpk::DebugPrint("network_new_status : state %d requested, last state %d\n", args[0].i,
                    network->GetStateQueue().GetLastState());
    return true;
}

}  // namespace db

namespace db {

bool LobbyScriptUpdate(const xgs::debug::CommandArgs&) {
    net::Network* network = ScriptFacade();
    if (!network) return false;
    const std::u16string path = net::Network::kFlowScriptPath;
    // A host without its script would leave the online flow with nothing
    // to run: the one there stays.
    if (!tpk::fs::FileExists(tpk::fs::PathKey(path).Text()))
        return RefuseRow(path + u" cannot be read; the online-flow script stays as it was");
    // Handles already kept by LobbyScriptCall are not removed here and still count towards its
    // limit.
    network->LoadFlowScript();
    tpk::DebugPrint(u"lobby_script_update : %ls built into a new online-flow script host\n", path.c_str());
    return true;
}

bool LobbyScriptCall(const xgs::debug::CommandArgs& args) {
    if (args.Empty()) return false;
    net::Network* network = ScriptFacade();
    if (!network) return false;
    std::vector<net::NetworkScriptTaskPtr>& objects = ScriptObjects();
    // Tested before StartTask, so a refused call starts no task: with 1023 handles kept one more
    // fits, with 1024 the row refuses.
    if (objects.size() >= kMaxLobbyScriptObjects)
        return RefuseRow(tpk::FormatWideString(u"the console keeps %zu script objects already; nothing started",
                                               kMaxLobbyScriptObjects));
    const std::u16string type = args[0].text;
    // The handle is stored before it is tested, so a class the script lacks leaves an empty entry
    // that takes up one place.
    objects.push_back(network->GetScriptHost().StartTask(type.c_str()));
    if (!objects.back())
        return RefuseRow(u"the online-flow script has no class " + type + u"; nothing started");
    tpk::DebugPrint(u"lobby_script_call : %ls started (%zu script objects kept)\n", type.c_str(), objects.size());
    return true;
}

}  // namespace db
