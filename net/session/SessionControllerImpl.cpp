/*
 * Carries the channel's datagrams and raw packets to the peer links of a StoreP2PModule. Both
 * sends take a handle to the module under a short lock and then work with that handle unlocked.
 * Close gives the module up, and later sends find an empty handle and return false.
 */
#include "net/session/SessionControllerImpl.h"

#include "net/session/StoreP2PModule.h"

namespace net {

tpk::ut::SmartPtr<SessionControllerImpl> SessionControllerImpl::Create(tpk::ut::SmartPtr<StoreP2PModule> module) {
    return SessionController::MakeInstance<SessionControllerImpl>(std::move(module));
}

SessionControllerImpl::SessionControllerImpl(tpk::ut::SmartPtr<StoreP2PModule> module) : m_module(std::move(module)) {}

SessionControllerImpl::~SessionControllerImpl() {
    tpk::th::ScopedLeave guard(m_moduleLock);
    m_module.Reset();
}

void SessionControllerImpl::Close() {
    SessionController::Close();
    // Declared ahead of the guard so that the module's last release, if this is it, runs after the
    // lock is left.
    tpk::ut::SmartPtr<StoreP2PModule> dropped;
    tpk::th::ScopedLeave guard(m_moduleLock);
    dropped = std::move(m_module);
    guard.Leave();
}

tpk::ut::SmartPtr<StoreP2PModule> SessionControllerImpl::Module() {
    tpk::th::ScopedLeave guard(m_moduleLock);
    return m_module;
}

bool SessionControllerImpl::SendDatagram(const UserAddress& address, const uint8_t* bytes, uint32_t length) {
    // The local handle keeps the module alive for this send even if Close runs meanwhile.
    const auto module = Module();
    if (!module) return false;
    const auto link = module->FindLink(address);
    return link && link->SendDatagram(bytes, length);
}

bool SessionControllerImpl::SendRaw(const UserAddress& address, const uint8_t* bytes, uint32_t length) {
    const auto module = Module();
    if (!module) return false;
    const auto link = module->FindLink(address);
    return link && link->SendRaw(bytes, length);
}

}  // namespace net
