#include "net/sync/NetworkStartup.h"

#include "framework/app/Application.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkLinks.h"

namespace net {

namespace {

bool CreateNetwork() {
    if (!Network::CreateInstance()) return false;
    RegisterNetworkLinks();
    return true;
}

void DestroyNetwork() {
    UnregisterNetworkLinks();
    Network::DestroyInstance();
}

void UpdateNetwork() {
    if (Network* network = Network::GetInstance()) network->Update();
}

}  // namespace

void InstallNetwork() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = &CreateNetwork;
    hooks.destroy = &DestroyNetwork;
    hooks.frameUpdate = &UpdateNetwork;
    hooks.failure = "The online layer could not be created.";
    xgs::Application::SetManagerHooks("net::Network", hooks);
    netscreens::UiOnlineLobby_CreateRoom::ProvideFactory();
}

void UninstallNetwork() {
    xgs::Application::SetManagerHooks("net::Network", {});
    DestroyNetwork();
}

}  // namespace net
