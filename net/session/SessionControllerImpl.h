#pragma once
// The store's datagram channel: a SessionController whose two sends go out
// through the room's P2P module, to the link of the address's slot:
// datagrams on the store's channel 0 (send type 0), raw packets on channel 1
// (send type 1). Close lets go of the module, after which both sends answer
// false. Received packets come the other way through the module's
// Receiver<SessionController> (StoreP2PModule::AddReceiver).
//
// Threads: the sends run wherever the channel flushes (callers' threads and
// the session worker); the module handle is guarded by a short lock
// ("controller_module") of its own. Ownership: shared handles; the
// controller holds the module until Close (the module's receiver holds the
// controller, so Close breaks that ring).
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/SessionController.h"

namespace net {

class StoreP2PModule;

class SessionControllerImpl final : public SessionController {
public:
    static tpk::ut::SmartPtr<SessionControllerImpl> Create(tpk::ut::SmartPtr<StoreP2PModule> module);
    explicit SessionControllerImpl(tpk::ut::SmartPtr<StoreP2PModule> module);
    ~SessionControllerImpl() override;

    void Close() override;
    bool SendDatagram(const UserAddress& address, const uint8_t* bytes, uint32_t length) override;
    bool SendRaw(const UserAddress& address, const uint8_t* bytes, uint32_t length) override;

private:
    tpk::ut::SmartPtr<StoreP2PModule> Module();

    tpk::th::NamedLock m_moduleLock{"controller_module"};
    tpk::ut::SmartPtr<StoreP2PModule> m_module;
};

}  // namespace net
