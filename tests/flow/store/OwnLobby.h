#pragma once
// A lobby of the test process's own store client, made at once: the client
// must have started on a port of the system's choice with no hosts, so the
// lobby's data are read without any other process.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/store/Store.h"

namespace flowtest {

inline pal::store::Settings OfflineStoreSettings() {
    pal::store::Settings settings;
    settings.port = "0";
    settings.hosts = "";
    return settings;
}

inline void OnOwnLobbyCreated(void* user, int32_t, const void* data, uint32_t size) {
    pal::store::LobbyCreated created{};
    if (data && size == sizeof created) std::memcpy(&created, data, sizeof created);
    *static_cast<uint64_t*>(user) = created.lobbyId;
}

// A private lobby for 4, answered by one RunCallbacks.
inline uint64_t CreateOwnLobby() {
    uint64_t lobby = 0;
    const uint32_t registration = pal::store::RegisterCallback(pal::store::kLobbyCreated, &OnOwnLobbyCreated, &lobby);
    EXPECT_NE(pal::store::CreateLobby(pal::store::kLobbyPrivate, 4), 0u);
    pal::store::RunCallbacks();
    pal::store::UnregisterCallback(registration);
    EXPECT_TRUE(pal::store::IsValidStoreId(lobby));
    return lobby;
}

}  // namespace flowtest
