// The registered game-data and online links, with their base answers.
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

#include "base/data/SerialStream.h"

namespace {

// These hold the answers until a link is registered, so both accessors return a reference that
// needs no null check.
GameDataLink g_baseData;
GameDataLink* g_data = &g_baseData;
GameNetworkLink g_baseNetwork;
GameNetworkLink* g_network = &g_baseNetwork;

}  // namespace

// Only the pointer is stored; ownership stays with the caller, and null brings back the base
// answers.
void SetGameDataLink(GameDataLink* link) { g_data = link ? link : &g_baseData; }
GameDataLink& GetGameData() { return *g_data; }
void SetGameNetworkLink(GameNetworkLink* link) { g_network = link ? link : &g_baseNetwork; }
GameNetworkLink& GetGameNetwork() { return *g_network; }

void GameNetworkLink::SendObjectEventNaming(GameObjectBase& object, GameObjectBase& named, const NamingWriter& write,
                                            bool queued) {
    tpk::SerialStream payload;
    // GetObjectKey and SendObjectEvent are virtual, so a derived link that keeps this method still
    // has its own key written and its own send used. With the base link the key is -1.
    write(payload, GetObjectKey(&named));
    SendObjectEvent(object, payload, queued);
}

void GameNetworkLink::SendObjectEventNamingIfAny(GameObjectBase& object, GameObjectBase* named,
                                                 const NamingWriter& write, bool queued) {
    if (named) {
        SendObjectEventNaming(object, *named, write, queued);
        return;
    }
    tpk::SerialStream payload;
    write(payload, -1);
    SendObjectEvent(object, payload, queued);
}

void GameNetworkLink::SendGameEventNaming(int32_t kind, GameObjectBase& named, const NamingWriter& write) {
    tpk::SerialStream payload;
    write(payload, GetObjectKey(&named));
    // The bytes belong to the local payload and are gone once this method returns.
    SendGameEvent(kind, payload.Data(), payload.Size());
}
