/*
 * Runs a room session from construction to leaving: its members, its properties, the channel bound
 * to it and the decision to go when the host is lost. A derived room hands its channel to
 * AttachController, which wires up the parameter exchange, the chat and the event channel;
 * DetachController takes the same pieces down and runs again from the destructor. UpdateRoom is
 * the frame entry, and both of its loss paths go through BeginRequest and StartLeave to the
 * derived room's DisconnectRoom. Properties are guarded by m_settingsLock, and the pointers handed
 * out by the channel getters by m_controllerLock.
 */
#include "net/session/Room.h"

#include <cstring>

#include "base/text/DebugPrint.h"
#include "flow/store/StoreSystemService.h"
#include "net/session/RoomChat.h"
#include "net/session/RoomExchange.h"
#include "net/session/Syncronize.h"
#include "net/session/Transmit.h"
#include "net/session/VoiceChat.h"

namespace net {

namespace {

// A plain struct without a lock, unlike the two atomics below, so SetRoomServices has to run
// before other threads read it.
RoomServices g_roomServices;
std::atomic<IGame::Factory> g_gameFactory{nullptr};
std::atomic<RoomEventChannelMaker> g_eventChannelMaker{nullptr};

bool ChatAllowed() {
    const RoomServices& services = GetRoomServices();
    return !services.isChatEnabled || services.isChatEnabled();
}

// Whether the store's voice capture found a microphone (none without the
// program's store service).
bool MicrophonePresent() {
    steam_SystemService* service = steam_SystemService::GetInstance();
    return service && service->IsWaveInPresent();
}

}  // namespace

void SetRoomServices(const RoomServices& services) { g_roomServices = services; }
const RoomServices& GetRoomServices() { return g_roomServices; }

void IGame::SetFactory(Factory factory) { g_gameFactory.store(factory); }
IGame::Factory IGame::GetFactory() { return g_gameFactory.load(); }

IRoom::IRoom(const InitParam& record)
    : ICommunicate(record), m_users(new Users), m_voiceChat(std::make_shared<VoiceChat>()) {
    m_voiceChat->StartCapture();
}

// Capture stops first, then the channel is taken down while m_users still exists, because
// DetachController removes its observers from that list. ClearObservers drops whatever others
// registered.
IRoom::~IRoom() {
    m_voiceChat->Stop();
    DetachController();
    m_users->ClearObservers();
}

void IRoom::SetEventChannelMaker(RoomEventChannelMaker maker) { g_eventChannelMaker.store(maker); }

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

// An empty result means no host or more than one: if the list comes back with two members, neither
// is returned. UpdateRoom then sees no host and lets its watch run on.
Users::UserPtr IRoom::GetHost() {
    Users::UserList hosts;
    m_users->GetHostUsers(true, hosts);
    return hosts.Count() == 1 ? hosts[0] : Users::UserPtr();
}

Users::UserPtr IRoom::FindUser(const UserAddress& address) { return m_users->FindUser(address); }

void IRoom::UpdateRoom() {
    RunHandlers();
    if (const tpk::ut::SmartPtr<Chat> chat = GetChat()) chat->Deliver();
    // A host that has not acknowledged for over 20 s is lost: the room
    // leaves as it does when the host is gone.
    if (const tpk::ut::SmartPtr<SessionController> controller = GetController();
        controller && !IsConnectionLost() && controller->HasFailedLink()) {
        tpk::DebugPrint("IRoom::UpdateRoom(the link to the host failed : leaving)\n");
        BeginRequest();
        return;
    }
    const Users::UserPtr host = GetHost();
    if (!m_live) {
        // The watch starts once the host was seen connected: a link still
        // coming up under load is not a lost host.
        if (host && host->IsPresent()) m_live = 1;
        m_hostTimer.Restart();
        // Until m_live is set the timer is restarted on every frame, so the time spent joining
        // never counts towards the 5000 ms.
        return;
    }
    // Each frame with a connected host pushes the deadline out again. If the host was last present
    // at 10 s, the room can start leaving from about 15 s on, and a shorter gap has no effect.
    if (host && host->IsPresent()) m_hostTimer.Restart();
    if (!m_hostTimer.IsStopped() && m_hostTimer.IsExpired() &&
        (m_hostLossOnce.load() == 0 || m_hostLossHandled.load() == 0)) {
        tpk::DebugPrint("IRoom::UpdateRoom(no host for %d ms : leaving)\n", kHostWatchMs);
        // BeginRequest sets the handled mark, which makes the condition above false on the next
        // frame as long as m_hostLossOnce keeps its initial 1. With that mark at 0 the request
        // would be repeated every frame.
        BeginRequest();
    }
}

void IRoom::Kick(const Users::UserPtr& member) {
    if (!member || !member->IsRemote()) return;
    Users::UserPtr target = member;
    // A guest leaves with its machine.
    if (!member->GetOwnerAddress().IsNone()) target = m_users->FindUser(member->GetOwnerAddress());
    if (target) KickUser(target);
}

// The first matching test wins, so a local member without a microphone still gets 4 while chat is
// switched off. The microphone is asked about for local members only; an unmuted remote member
// gives 2 even on a machine without one. RoomChat.cpp lets free text through for state 2 alone.
int32_t IRoom::GetChatStateOfUser(const Users::UserPtr& member) {
    if (!member || !m_voiceChat) return 0;
    if (!ChatAllowed()) return 4;
    if (!member->IsRemote() && !MicrophonePresent()) return 0;
    return m_voiceChat->IsMuted(member) ? 1 : 2;
}

uint8_t IRoom::IsChatPartner(const Users::UserPtr& member) { return m_users->IsAcceptedByLocalUsers(member) ? 1 : 0; }

uint8_t IRoom::SendChat(const Users::UserPtr& member, int32_t kind, const uint8_t* body, uint32_t length) {
    const tpk::ut::SmartPtr<Chat> chat = GetChat();
    return chat ? chat->Send(member, kind, body, length) : 0;
}

tpk::ut::SmartPtr<IRoom::Chat> IRoom::GetChat() {
    tpk::th::ScopedLeave guard(m_controllerLock);
    return m_chat;
}

bool IRoom::AddChatObserver(const tpk::ut::WeakPtr<ChatObserver>& observer) {
    const tpk::ut::SmartPtr<Chat> chat = GetChat();
    if (!chat) return false;
    chat->AddObserver(observer);
    return true;
}

Syncronize& IRoom::GetSyncTable() {
    if (!m_syncTable) m_syncTable = tpk::ut::SmartPtr<Syncronize>(new Syncronize(GetWeakHandle()));
    return *m_syncTable;
}

// Clearing does not create the table: a room that never used a synchronisation point has nothing
// to clear.
void IRoom::ClearSyncPoints() {
    if (m_syncTable) m_syncTable->Clear();
}

void IRoom::ClearSyncPointsBeforeGame() {
    if (m_syncTable) m_syncTable->ClearBeforeGame();
}

bool IRoom::IsElectedHost() {
    const RoomServices& services = GetRoomServices();
    return services.isLocalUserNextRoomOwner ? services.isLocalUserNextRoomOwner() : IsHost();
}

// The returned holder shares the update object with the worker's job, so the caller can follow its
// completion. In the fallback Step runs on the calling thread, and the operation is already
// complete when the holder is returned.
tpk::ut::SmartPtr<AsyncObject<IRoom::UpdateProperties>> IRoom::SetProperties(const PropertyMap& properties) {
    auto update = UpdateProperties::MakeInstance(properties, GetWeakHandle());
    tpk::ut::SmartPtr<AsyncObject<UpdateProperties>> holder(new AsyncObject<UpdateProperties>(update));
    ISessionManager* manager = GetManager();
    if (!manager || !manager->PostIdle(update, u"RoomSetting_Update")) {
        // No worker: applied here, so the change is not lost.
        StepRecord record;
        update->Step(record);
    }
    return holder;
}

// Merges rather than replaces: keys missing from the argument keep their value. With {1, 2} in the
// room and {2, 3} passed in, the room ends up with 1, 2 and 3, of which 2 and 3 are unpublished.
// An entry is marked unpublished even if its value is the same as before.
void IRoom::ApplyProperties(const PropertyMap& properties) {
    if (properties.empty()) return;
    tpk::th::ScopedLeave guard(m_settingsLock);
    for (const auto& [key, value] : properties) {
        PropertyValue& entry = m_properties[key];
        entry.scope = value.scope;
        entry.type = value.type;
        entry.number = value.number;
        entry.text = value.text;
        entry.published = false;
    }
}

// Holds the room only weakly, so a queued update does not keep a room alive. If the room has gone
// the map is dropped, but Complete still runs, so nobody waits on it forever. Returning 1 on an
// already complete update keeps the values from being applied twice.
int32_t IRoom::UpdateProperties::Step(StepRecord&) {
    if (IsComplete()) return 1;
    if (const tpk::ut::SmartPtr<IRoom> room = m_room.LockAs<IRoom>()) room->ApplyProperties(m_properties);
    Complete();
    return 1;
}

void IRoom::SetMemberCallback(MemberCallback callback, uint64_t userData) {
    tpk::th::ScopedLeave guard(m_callbackLock);
    m_memberCallback = callback;
    m_memberCallbackData = userData;
}

void IRoom::NotifyMemberChanged(int32_t kind, const Users::UserPtr& member) {
    // Called under the lock, so that a callback cleared is not running.
    tpk::th::ScopedLeave guard(m_callbackLock);
    if (m_memberCallback && member) m_memberCallback(kind, member, m_memberCallbackData);
}

void IRoom::StartLeave() {
    m_requestStarted.store(1);
    DisconnectRoom();
}

// The handled mark is set before StartLeave sets the request mark, so IsConnectionLost is already
// true when DisconnectRoom runs. StartLeave on its own leaves the handled mark alone, which is how
// an ordinary departure is told from a lost connection.
void IRoom::BeginRequest() {
    m_hostLossHandled.store(1);
    StartLeave();
}

void IRoom::SetProperty(uint32_t key, const PropertyValue& value) {
    tpk::th::ScopedLeave guard(m_settingsLock);
    PropertyValue copy = value;
    // The caller's published mark is not taken over; a value copied from another map may carry it
    // set.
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

// The array holds 17 units and at most 16 are copied, so the last one stays zero and GetLocalName
// can read up to the terminator. A name of 20 units keeps its first 16; clearing first removes the
// tail of a longer earlier name.
void IRoom::SetLocalName(const std::u16string& name) {
    tpk::th::ScopedLeave guard(m_nameLock);
    std::memset(m_localName, 0, sizeof m_localName);
    const size_t count = std::min<size_t>(name.size(), 16);
    for (size_t i = 0; i < count; ++i) m_localName[i] = name[i];
}

// Detaching first means a second attach never leaves two sets of observers and receivers, and
// passing an empty controller amounts to a detach. Without a session manager the observers and
// receivers are still bound, but no jobs are posted for the channel, the exchange or the chat.
void IRoom::AttachController(const tpk::ut::SmartPtr<SessionController>& controller) {
    DetachController();
    if (!controller) return;
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        m_controller = controller;
    }
    ISessionManager* manager = GetManager();
    if (manager) controller->PostUpdate(*manager);
    // The channel hears of the members before the exchange does, so each
    // member has its link when the exchange first sends to it.
    m_controllerObserver = m_users->AddObserver(controller);
    auto exchange = UsersParameterExchange::MakeInstance(m_users, GetWeakHandle());
    m_exchangeReceiver = RegisterReceiver(controller, exchange, static_cast<int32_t>(UsersParameterExchange::kCode));
    m_exchangeObserver = m_users->AddObserver(exchange);
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        m_exchange = exchange;
    }
    if (manager) manager->PostIdle(exchange, u"UserParamsExchanger");
    auto chat = Chat::MakeInstance(GetWeakHandle());
    m_chatReceiver = tpk::ut::SmartPtr<SessionController::EventBase>(new Chat::Registration(chat));
    controller->AddReceiver(m_chatReceiver);
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        m_chat = chat;
    }
    if (manager) manager->PostIdle(chat, u"Chat");
    // The maker is looked up at attach time, so one registered later takes effect only from the
    // next attach. It is called outside m_controllerLock, which is taken just to store the result.
    if (RoomEventChannelMaker maker = g_eventChannelMaker.load()) {
        tpk::ut::SmartPtr<RoomEventChannel> channel = maker(*this, controller);
        tpk::th::ScopedLeave guard(m_controllerLock);
        m_eventChannel = channel;
    }
}

tpk::ut::SmartPtr<RoomEventChannel> IRoom::GetEventChannel() {
    tpk::th::ScopedLeave guard(m_controllerLock);
    return m_eventChannel;
}

tpk::ut::SmartPtr<IRoom::UsersParameterExchange> IRoom::GetExchange() {
    tpk::th::ScopedLeave guard(m_controllerLock);
    return m_exchange;
}

// Moves the shared pointers into locals under the lock, so the getters answer empty from here on
// while the teardown calls below run without holding it. Every step tests its own handle, so a
// repeated call, or one on a room that was never attached, does nothing.
void IRoom::DetachController() {
    tpk::ut::SmartPtr<SessionController> controller;
    tpk::ut::SmartPtr<UsersParameterExchange> exchange;
    tpk::ut::SmartPtr<Chat> chat;
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        controller = std::move(m_controller);
        m_controller.Reset();
        exchange = std::move(m_exchange);
        m_exchange.Reset();
        chat = std::move(m_chat);
        m_chat.Reset();
    }
    tpk::ut::SmartPtr<RoomEventChannel> eventChannel;
    {
        tpk::th::ScopedLeave guard(m_controllerLock);
        eventChannel = std::move(m_eventChannel);
        m_eventChannel.Reset();
    }
    if (eventChannel) eventChannel->Detach();
    if (m_controllerObserver) {
        m_users->RemoveObserver(m_controllerObserver);
        m_controllerObserver.Reset();
    }
    if (m_exchangeObserver) {
        m_users->RemoveObserver(m_exchangeObserver);
        m_exchangeObserver.Reset();
    }
    // The receivers are withdrawn through the local controller, since m_controller is already
    // empty here.
    if (controller && m_exchangeReceiver) UnregisterReceiver(controller, m_exchangeReceiver);
    m_exchangeReceiver.Reset();
    if (controller && m_chatReceiver) UnregisterReceiver(controller, m_chatReceiver);
    m_chatReceiver.Reset();
    if (chat) chat->Finish();
    if (exchange) exchange->Finish();
    // Closed last, because the receivers above are still unregistered from it.
    if (controller) controller->Close();
}

}  // namespace net
