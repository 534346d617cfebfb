#include "net/session/UniqueKeyExchange.h"

#include "base/text/DebugPrint.h"
#include "net/session/GameSession.h"
#include "net/session/Transmit.h"

namespace net {

int32_t IGame::UniqueKeyExchange::Step(StepRecord&) {
    const tpk::ut::SmartPtr<GameSession> game = m_game.LockAs<GameSession>();
    if (!game) {
        m_finished.store(1);
        return 1;
    }
    if (game->IsHost()) {
        const tpk::ut::SmartPtr<Transmit> channel = game->CreateTransmitToAll();
        TransmitBuffer buffer(channel, kKind, kThresholdBytes, false);
        // Without a playing remote member the new keys wait for a later run.
        if (channel) {
            // The repeats of earlier runs first: a pair sent now is repeated
            // from the next run on, in another datagram than its first copy.
            TransmitBuffer repeats(channel, kKind, kThresholdBytes, true);
            game->GetSyncObjects().SendRepeatedKeys(repeats);
            repeats.Flush();
            game->GetSyncObjects().SendNewKeys(buffer);
        }
        buffer.Flush();
    }
    return m_finished.load();
}

void IGame::UniqueKeyExchange::Receive(const UserAddress& context, int32_t&, uint32_t, const uint8_t* payload,
                                       uint32_t length) {
    const tpk::ut::SmartPtr<GameSession> game = m_game.LockAs<GameSession>();
    if (!game) return;
    const Users::UserPtr host = game->GetHost();
    if (!host || !host->IsRemote() || host->GetAddress() != context) {
        tpk::DebugPrint("UniqueKeyExchange : key pairs from member %u ignored (not the game's host)\n", context.id);
        return;
    }
    tpk::SerialStream stream(payload, length);
    game->GetSyncObjects().ReceiveKeys(stream);
}

}  // namespace net
