#include "devtools/console/ChatCommands.h"

#include <deque>
#include <string>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "net/sync/ChatRoom.h"
#include "net/sync/Network.h"

namespace db {

namespace {

struct ChatAction {
    enum Kind { kSay, kPhrase, kWait, kLog } kind = kSay;
    std::u16string text;
    int32_t values[3] = {0, 0, 0};
};

}  // namespace

int32_t CountMemberLines(const std::vector<net::ChatLogEntryPtr>& log) {
    int32_t lines = 0;
    for (const net::ChatLogEntryPtr& entry : log) lines += entry->kind != net::ChatLogEntry::kSystemLine ? 1 : 0;
    return lines;
}

int32_t RoomChatMemberLines() {
    net::Network* network = net::Network::GetInstance();
    auto* chat = network ? dynamic_cast<net::Chat_Room*>(network->GetChatRoom().Get()) : nullptr;
    return chat ? CountMemberLines(chat->GetLog()) : 0;
}

namespace {

class ChatConsole final : public xgs::debug::System::Module {
public:
    ChatConsole() : Module(u"ChatConsole") { s_instance = this; }
    ~ChatConsole() override {
        if (s_instance == this) s_instance = nullptr;
    }
    static ChatConsole* Get() { return s_instance; }

    void Queue(ChatAction action) { m_actions.push_back(std::move(action)); }

    void Update(const xgs::game::UpdateContext&) override {
        while (!m_actions.empty() && Run(m_actions.front())) m_actions.pop_front();
    }

private:
    static int32_t MemberLines(const std::vector<net::ChatLogEntryPtr>& log) { return CountMemberLines(log); }
    // True once the action has run.
    static bool Run(const ChatAction& action) {
        net::Network* network = net::Network::GetInstance();
        const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
        auto* chat = network ? dynamic_cast<net::Chat_Room*>(network->GetChatRoom().Get()) : nullptr;
        if (!room.IsValid() || !chat) return false;
        switch (action.kind) {
        case ChatAction::kSay:
        case ChatAction::kPhrase: {
            net::Users::UserList local;
            room->GetLocalUsers(local);
            if (local.Count() == 0 || !local[0]) return false;
            const net::UserAddress sender = local[0]->GetAddress();
            if (action.kind == ChatAction::kSay) {
                const bool sent = chat->SendText(sender, net::kNoUserAddress, action.text);
                tpk::DebugPrint(u"chat_say : \"%ls\" %hs\n", action.text.c_str(), sent ? "sent" : "not sent");
                return true;
            }
            const net::PhraseReference phrase{action.values[0], action.values[1], action.values[2], 0};
            const auto extra = static_cast<uint16_t>(tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 48);
            const bool sent = chat->SendPhrase(sender, net::kNoUserAddress, phrase, extra);
            tpk::DebugPrint("chat_phrase : %d %d %d %s\n", phrase.table, phrase.group, phrase.entry,
                            sent ? "sent" : "not sent");
            return true;
        }
        case ChatAction::kWait: {
            net::Users::UserList members;
            room->GetUsers(members);
            int32_t present = 0;
            for (const net::Users::UserPtr& member : members) present += member && member->IsPresent() ? 1 : 0;
            return present >= action.values[0] &&
                   MemberLines(chat->GetLog()) >= action.values[1];
        }
        case ChatAction::kLog: {
            const std::vector<net::ChatLogEntryPtr> log = chat->GetLog();
            if (MemberLines(log) < action.values[0]) return false;
            for (const net::ChatLogEntryPtr& entry : log) {
                const bool system = entry->kind == net::ChatLogEntry::kSystemLine;
                tpk::DebugPrint(u"chat_log : %ls : %ls\n", system ? u"(system)" : entry->senderName.c_str(),
                                entry->text.c_str());
            }
            return true;
        }
        }
        return true;
    }

    static inline ChatConsole* s_instance = nullptr;
    std::deque<ChatAction> m_actions;
};

bool Queue(const char* command, ChatAction action) {
    ChatConsole* console = ChatConsole::Get();
    if (!console) {
        tpk::DebugPrint("%s : no chat console\n", command);
        return false;
    }
    console->Queue(std::move(action));
    return true;
}

}  // namespace

bool ChatSay(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kSay;
    action.text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    return Queue("chat_say", std::move(action));
}

bool ChatPhrase(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kPhrase;
    for (size_t i = 0; i < 3 && i < args.Count(); ++i) action.values[i] = args[i].i;
    return Queue("chat_phrase", std::move(action));
}

bool ChatWait(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kWait;
    action.values[0] = args.Count() > 0 ? args[0].i : 1;
    action.values[1] = args.Count() > 1 ? args[1].i : 0;
    return Queue("chat_wait", std::move(action));
}

bool ChatLog(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kLog;
    action.values[0] = args.Count() > 0 ? args[0].i : 0;
    return Queue("chat_log", std::move(action));
}

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeChatConsoleModule() {
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new ChatConsole);
}

}  // namespace db
