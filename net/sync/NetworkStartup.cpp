/*
 * Ties the online layer to the Application as one manager row of hooks for creation, frame update
 * and destruction, and registers the online screens. CreateNetwork puts the chat parts, script
 * host and phrase table in place before it makes the facade, then connects the links, game events
 * and game factory that work through it. DestroyNetwork undoes this in reverse.
 */
#include "net/sync/NetworkStartup.h"

#include "framework/app/Application.h"
#include "net/screens/RoomPhraseText.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/screens/UiOnlineLobby_Main.h"
#include "net/screens/UiOnlineRoom_Main.h"
#include "net/screens/UiChat_ShortCut.h"
#include "net/screens/UiChat_WatchDog.h"
#include "net/session/GameSession.h"
#include "net/session/GameSessionLinks.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/GameLink.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkLinks.h"
#include "net/sync/NetworkScript.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace net {

namespace {

// Object states wait while a system request (a mission exit or retry) is pending.
bool FacadeLetsStatesGo() {
    // With no facade there is no pending system request to wait for, so states may go.
    Network* network = Network::GetInstance();
    return !network || network->GetStateQueue().IsQuiet();
}

// The facade builds the online-flow script with the host of our script engine.
void RegisterScriptHost(bool on) {
    // The parts are read, changed in one member and written back, so what RegisterChatParts set
    // before stays.
    NetworkParts parts = GetNetworkParts();
    parts.makeScriptHost = on ? &MakeNetworkScriptHost : nullptr;
    SetNetworkParts(parts);
}

bool CreateNetwork() {
    RegisterChatParts();
    RegisterScriptHost(true);
    netscreens::InstallRoomPhraseTable();
    if (!Network::CreateInstance()) return false;
    RegisterNetworkLinks();
    InstallGameEvents();
    IGame::SetFactory(&GameSession::Create);
    GameSessionLinks links = GetGameSessionLinks();
    links.statesMayBeSent = &FacadeLetsStatesGo;
    SetGameSessionLinks(links);
    return true;
}

// The game factory is cleared first, so no new session can be made through it while the layers
// beneath are taken down. UninstallNetwork also calls this directly, so each step has to bear
// running when it has nothing left to undo.
void DestroyNetwork() {
    IGame::SetFactory(nullptr);
    UninstallGameEvents();
    UnregisterNetworkLinks();
    Network::DestroyInstance();
    netscreens::UninstallRoomPhraseTable();
    RegisterScriptHost(false);
    UnregisterChatParts();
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
    netscreens::UiOnlineLobby_Main::ProvideFactory();
    netscreens::UiOnlineRoom_Main::ProvideFactory();
    netscreens::UiChat_WatchDog::ProvideFactory();
    netscreens::UiChat_TestCall::ProvideFactory();
    netscreens::UiChat_ShortCutCustomize::RegisterOpener();
}

void UninstallNetwork() {
    xgs::Application::SetManagerHooks("net::Network", {});
    ::SetChatShortcutOpener({});
    DestroyNetwork();
}

}  // namespace net
