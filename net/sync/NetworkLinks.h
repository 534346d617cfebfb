#pragma once
// The online facade's answers to the layers below it: the game flow's and
// the screens' FlowOnlineLink, the mission conditions' MissionNetLink and
// the rooms' RoomServices. Registered while the facade lives (the
// Application's row "net::Network"); without them those layers answer as
// single play.
//
// Main thread. Each answer asks the current facade; with none it gives the
// offline answer of the layer's base.
namespace net {

void RegisterNetworkLinks();
void UnregisterNetworkLinks();

}  // namespace net
