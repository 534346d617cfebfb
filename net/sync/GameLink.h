#pragma once
// The online facade's answers to the game objects (GameNetworkLink) and the
// bindings of the game event channel to the sessions: the game session's
// event controller (GameSessionLinks) and the rooms' event channel
// (IRoom::SetEventChannelMaker), each an EventController with its kinds.
//
// GameLink answers what the event channel carries: game events of the drop
// items (kind 8, reliable) and the talk manager (kind 10, unreliable). Its
// other answers are the base's for now (later pieces add theirs: object
// notes and events, keys, chat notices).
//
// Main thread. Installed with the facade (the Application's row
// "net::Network") and removed with it.
#include <cstdint>

#include "game/objects/GameNetworkLink.h"

namespace net {

class GameLink : public GameNetworkLink {
public:
    void SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) override;
    // The game objects' system notices go to the chat notices.
    void PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second) override;
    void PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text) override;
};

// Registers GameLink, the game session's controller maker and the rooms'
// channel maker; Uninstall restores the bases.
void InstallGameEvents();
void UninstallGameEvents();

}  // namespace net
