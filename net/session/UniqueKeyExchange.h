#pragma once
// The host's object keys to the guests: the game session's job
// "UniqueKeyExchanger" (session worker, level 0). On the host each run sends
// the {UniqueKey, key} pairs of the objects posted since the last run
// (SyncObjectTable::SendNewKeys: a reliable message of code 0x3100 each
// time the stream passes 200 bytes, at most two such a run, then the rest);
// each pair is sent again without an acknowledgement (unreliable, same
// code) in nine later runs up to 3.2 s after its own, so a lost reliable
// message costs a run or two rather than its resend times, also for a guest
// whose game started a little after the host's; a guest's run sends nothing. Received
// pairs go into the table's `receivedKeys` (the first pair of a key wins;
// one already bound is passed over) and are bound to local
// objects in the table's frame step. Pairs are taken only from the game's
// host member: nobody else hands out keys.
//
// Message: per pair five integer items in their smallest form: the
// UniqueKey's words 0 to 3, then the key (the fifth field is not sent).
//
// Threads: Step and Receive on the session worker; Finish on the main
// thread. Holds only the game's weak handle.
#include <atomic>
#include <cstdint>

#include "net/session/HandlerQueue.h"
#include "net/session/InstanceObject.h"
#include "net/session/Room.h"

namespace net {

class IGame::UniqueKeyExchange final : public InstanceObject<IGame::UniqueKeyExchange> {
public:
    static constexpr int32_t kKind = 1;
    static constexpr uint64_t kThresholdBytes = 200;

    explicit UniqueKeyExchange(tpk::ut::WeakPtr<ISession> game) : m_game(std::move(game)) {}
    bool IsComplete() const override { return true; }
    bool IsFailed() const override { return false; }

    int32_t Step(StepRecord& record);
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length);
    void Finish() { m_finished.store(1); }
    bool IsFinished() const { return m_finished.load() != 0; }

private:
    std::atomic<int32_t> m_finished{0};
    tpk::ut::WeakPtr<ISession> m_game;
};

}  // namespace net
