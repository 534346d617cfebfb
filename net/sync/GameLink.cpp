#include "net/sync/GameLink.h"

#include "net/session/GameSessionLinks.h"
#include "net/session/ISessionManager.h"
#include "net/session/Room.h"
#include "net/session/Syncronize.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"

namespace net {

namespace {

GameLink g_gameLink;

tpk::ut::SmartPtr<EventControllerBase> MakeGameController(const tpk::ut::WeakPtr<ISession>& session, int32_t channel) {
    tpk::ut::SmartPtr<EventController> made(new EventController(session, channel));
    made->SetSelf(made);
    return made;
}

// The room's channel: its controller on code 0x2400, its idle job and the
// room's synchronisation points sending through it.
class RoomEvents final : public RoomEventChannel {
public:
    RoomEvents(IRoom& room, const tpk::ut::SmartPtr<SessionController>& controller)
        : m_events(new EventController(room.GetWeakHandle(), IRoom::kChannel)), m_controller(controller) {
        m_events->SetSelf(m_events);
        RegisterRoomEventFactories(*m_events);
        m_receiver = ICommunicate::RegisterReceiver(controller, m_events, m_events->GetCode());
        if (ISessionManager* manager = room.GetManager()) {
            if (auto job = manager->PostIdle(m_events, u"EventControllerr")) job->SetLevel(1);
        }
        room.GetSyncTable().SetEventChannel(m_events);
    }
    void Detach() override {
        if (m_receiver) ICommunicate::UnregisterReceiver(m_controller, m_receiver);
        m_events->Finish();
    }
    tpk::ut::SmartPtr<EventControllerBase> GetEvents() override { return m_events; }

private:
    tpk::ut::SmartPtr<EventController> m_events;
    tpk::ut::SmartPtr<SessionController> m_controller;
    tpk::ut::SmartPtr<SessionController::EventBase> m_receiver;
};

tpk::ut::SmartPtr<RoomEventChannel> MakeRoomEvents(IRoom& room, const tpk::ut::SmartPtr<SessionController>& controller) {
    return tpk::ut::SmartPtr<RoomEventChannel>(new RoomEvents(room, controller));
}

}  // namespace

void GameLink::PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second) {
    net::PostChatNotice(textKey, first, second);
}

void GameLink::PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text) {
    net::PostChatNoticeWithText(textKey, player, text);
}

void GameLink::SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) {
    // The talk manager's lines may be lost; everything else must arrive.
    SendEvent(static_cast<int16_t>(kind), bytes, size, kind == kEventTalkManager);
}

void InstallGameEvents() {
    GameSessionLinks links = GetGameSessionLinks();
    links.makeEventController = &MakeGameController;
    SetGameSessionLinks(links);
    IRoom::SetEventChannelMaker(&MakeRoomEvents);
    SetGameNetworkLink(&g_gameLink);
}

void UninstallGameEvents() {
    SetGameNetworkLink(nullptr);
    IRoom::SetEventChannelMaker(nullptr);
    GameSessionLinks links = GetGameSessionLinks();
    links.makeEventController = nullptr;
    SetGameSessionLinks(links);
}

}  // namespace net
