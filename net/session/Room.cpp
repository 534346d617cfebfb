#include "net/session/Room.h"

#include <cstring>

#include "net/session/Transmit.h"

namespace net {

namespace {

RoomServices g_roomServices;
std::atomic<IGame::Factory> g_gameFactory{nullptr};

}  // namespace

void SetRoomServices(const RoomServices& services) { g_roomServices = services; }
const RoomServices& GetRoomServices() { return g_roomServices; }

void IGame::SetFactory(Factory factory) { g_gameFactory.store(factory); }
IGame::Factory IGame::GetFactory() { return g_gameFactory.load(); }

IRoom::IRoom(const InitParam& record) : ICommunicate(record), m_users(new Users) {}

IRoom::~IRoom() { DetachController(); }

bool IRoom::IsHost() {
    Users::UserList local;
    m_users->GetLocalUsers(local);
    for (const Users::UserPtr& member : local) {
        if (member && member->IsHost()) return true;
    }
    return false;
}

void IRoom::GetUsers(Users::UserList& out) { m_users->GetUsers(out); }
void IRoom::GetLocalUsers(Users::UserList& out) { m_users->GetLocalUsers(out); }

Users::UserPtr IRoom::GetHost() {
    Users::UserList hosts;
    m_users->GetHostUsers(true, hosts);
    return hosts.Count() == 1 ? hosts[0] : Users::UserPtr();
}

Users::UserPtr IRoom::FindUser(const UserAddress& address) { return m_users->FindUser(address); }

void IRoom::UpdateRoom() { RunHandlers(); }

void IRoom::SetProperty(uint32_t key, const PropertyValue& value) {
    tpk::th::ScopedLeave guard(m_settingsLock);
    PropertyValue copy = value;
    copy.published = false;
    m_properties[key] = std::move(copy);
}

PropertyMap IRoom::CopyProperties() {
    tpk::th::ScopedLeave guard(m_settingsLock);
    return m_properties;
}

tpk::ut::SmartPtr<SessionController> IRoom::GetController() {
    tpk::th::ScopedLeave guard(m_controllerLock);
    return m_controller;
}

std::u16string IRoom::GetLocalName() {
    tpk::th::ScopedLeave guard(m_nameLock);
    return std::u16string(m_localName);
}

void IRoom::SetLocalName(const std::u16string& name) {
    tpk::th::ScopedLeave guard(m_nameLock);
    std::memset(m_localName, 0, sizeof m_localName);
    const size_t count = std::min<size_t>(name.size(), 16);
    for (size_t i = 0; i < count; ++i) m_localName[i] = name[i];
}

void IRoom::AttachController(const tpk::ut::SmartPtr<SessionController>& controller) {
    DetachController();
    if (!controller) return;
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        m_controller = controller;
    }
    m_controllerObserver = m_users->AddObserver(controller);
    if (ISessionManager* manager = GetManager()) controller->PostUpdate(*manager);
}

void IRoom::DetachController() {
    tpk::ut::SmartPtr<SessionController> controller;
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        controller = std::move(m_controller);
        m_controller.Reset();
    }
    if (m_controllerObserver) {
        m_users->RemoveObserver(m_controllerObserver);
        m_controllerObserver.Reset();
    }
    if (controller) controller->Close();
}

}  // namespace net
