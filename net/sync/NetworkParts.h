#pragma once
// The parts of online play that the facade drives but that are pieces of
// their own: the online-flow script host with its tasks, the room chat, the
// chat notices. Each is an interface whose base answers
// "nothing there" (no script, no tasks, no chat log, no notice shown, no
// event sent); the piece that builds it registers its factory or service
// with SetNetworkParts at start-up, before the facade is made.
//
// Main thread, except where a member says otherwise. The registered service
// objects outlive the facade.
#include <cstdint>
#include <memory>
#include <string>

#include "base/handles/SmartPtr.h"
#include "net/session/ISessionManager.h"
#include "net/session/Users.h"

class FlowSyncOperation;
namespace xgs::game {
class SceneObject;
}

namespace net {

class IGame;
class IRoom;

// A running task of the online-flow script (a watchdog module); releasing
// the last handle ends it.
class NetworkScriptTask {
public:
    virtual ~NetworkScriptTask() = default;
};
using NetworkScriptTaskPtr = std::shared_ptr<NetworkScriptTask>;

// The online-flow script host: the script file built into it, the tasks it
// runs (started by class name) and the synchronisation modules.
class NetworkScriptHost {
public:
    virtual ~NetworkScriptHost() = default;
    // Builds the script file; false when it cannot be read or built.
    virtual bool Load(const char16_t* path) {
        (void)path;
        return false;
    }
    // A task of the named class; empty when there is no such class.
    virtual NetworkScriptTaskPtr StartTask(const char16_t* className) {
        (void)className;
        return {};
    }
    // Ends every running task.
    virtual void AbortAll() {}
    // Once a frame: waiting tasks resume, finished ones are removed.
    virtual void Update() {}
    // A synchronisation module of the named class ("Sync_MissionStart").
    virtual std::shared_ptr<FlowSyncOperation> StartSync(const char16_t* moduleType) {
        (void)moduleType;
        return {};
    }
};

// The facade's room chat: its log and its place as the room chat's
// observer.
class ChatRoomBase {
public:
    virtual ~ChatRoomBase() = default;
    // A line of the system (a game began or ended) in the chat log.
    virtual void AddSystemLine(const std::u16string& text) { (void)text; }
    // Registers with the chat of the room just joined.
    virtual void Observe(const ISessionManager::Session<IRoom>& room) { (void)room; }
};

// The values of a system notice ("OnlineSys_PlayerOK" ...): which
// placeholders are set and their values.
struct NoticeArgs {
    static constexpr uint8_t kWeaponName = 0x01;
    static constexpr uint8_t kPlayer1 = 0x02;
    static constexpr uint8_t kPlayer2 = 0x04;
    static constexpr uint8_t kMission = 0x08;  // mission name and difficulty
    static constexpr uint8_t kValue1 = 0x10;
    static constexpr uint8_t kValue2 = 0x20;
    static constexpr uint8_t kSoldierType = 0x40;

    uint8_t flags = 0;
    int32_t soldierType = 0;
    std::u16string weaponName;
    int32_t value1 = 0;
    int32_t value2 = 0;
    // Room members named by the notice.
    Users::UserPtr playerUsers[2];
    // Soldiers named by the notice (their players' names).
    tpk::ut::WeakPtr<xgs::game::SceneObject> playerObjects[2];

    void SetMember(int32_t index, const Users::UserPtr& member) {
        playerUsers[index & 1] = member;
        flags |= index == 0 ? kPlayer1 : kPlayer2;
    }
};

// Notices: formatted from text keys and shown as notice lines; the queue of
// chat lines delivered once a frame.
class NoticeService {
public:
    virtual ~NoticeService() = default;
    // The key's text with the placeholders replaced; false when a named
    // player cannot be named. Any thread.
    virtual bool Format(std::u16string& out, const char16_t* key, const NoticeArgs& args) {
        (void)out;
        (void)key;
        (void)args;
        return false;
    }
    // One line on the players' screens.
    virtual void PostLine(const std::u16string& text) { (void)text; }
    // Delivers the chat lines queued since the last call.
    virtual void Dispatch() {}
    // Forgets the registered chat listeners.
    virtual void ClearListeners() {}
};

// The registered service's answers (the base's without one).
bool FormatSystemNotice(std::u16string& out, const char16_t* key, const NoticeArgs& args);
void PostNoticeLine(const std::u16string& text);
// FormatSystemNotice, then PostNoticeLine when it succeeded.
void ShowSystemNotice(const char16_t* key, const NoticeArgs& args);

struct NetworkParts {
    // A new online-flow script host [a host without script].
    std::unique_ptr<NetworkScriptHost> (*makeScriptHost)() = nullptr;
    // A new chat room for a joined room [one without log].
    tpk::ut::SmartPtr<ChatRoomBase> (*makeChatRoom)() = nullptr;
    // [formats nothing, shows nothing]
    NoticeService* notices = nullptr;
};
void SetNetworkParts(const NetworkParts& parts);
const NetworkParts& GetNetworkParts();
NoticeService& GetNoticeService();

}  // namespace net
