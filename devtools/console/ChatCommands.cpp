#include "devtools/console/ChatCommands.h"

#include <deque>
#include <string>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/app/GlobalRandom.h"
#include "net/sync/ChatRoom.h"
#include "net/sync/Network.h"
#include "platform/window/Window.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"

namespace db {

namespace {

struct ChatAction {
    enum Kind { kSay, kPhrase, kWait, kLog, kType } kind = kSay;
    std::u16string text;
    int32_t values[3] = {0, 0, 0};
    // kType: its step and the frames spent in it.
    int32_t step = 0;
    int32_t frames = 0;
};

// Virtual-key codes the typing presses.
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkT = 0x54;
// Frames the typing waits for the soft keyboard, and holds a key.
constexpr int32_t kTypeWaitFrames = 1800;
constexpr int32_t kTypeHoldFrames = 6;

void InjectKey(pal::window::EventType type, uint32_t key) {
    pal::window::Event event;
    event.type = type;
    event.virtualKey = key;
    pal::window::InjectEvent(event);
}

bool SoftkeyboardOpen() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return false;
    for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
        if (dynamic_cast<const UiCommon_SoftkeyboardGUI*>(object.Get()) && !object->IsClosed() && !object->closing)
            return true;
    return false;
}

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
        while (!m_actions.empty() && (m_actions.front().kind == ChatAction::kType ? Type(m_actions.front())
                                                                                  : Run(m_actions.front())))
            m_actions.pop_front();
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
        case ChatAction::kType:
            return true;  // Type runs it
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

    // Types the text as a person would: holds the chat key (T) until the
    // chat menu's soft keyboard is open, commits the text to it, then
    // presses Return. True once done or given up.
    static bool Type(ChatAction& action) {
        ++action.frames;
        switch (action.step) {
        case 0:
            InjectKey(pal::window::EventType::kKeyDown, kVkT);
            action.step = 1;
            action.frames = 0;
            return false;
        case 1: {
            if (!SoftkeyboardOpen()) {
                if (action.frames < kTypeWaitFrames) return false;
                InjectKey(pal::window::EventType::kKeyUp, kVkT);
                tpk::DebugPrint("chat_type : no soft keyboard opened\n");
                return true;
            }
            InjectKey(pal::window::EventType::kKeyUp, kVkT);
            // Committed text comes in pieces that fit an event.
            const std::string utf8 = tpk::ut::ch::Utf16ToUtf8(action.text);
            for (size_t at = 0; at < utf8.size(); at += 24) {
                pal::window::Event event;
                event.type = pal::window::EventType::kTextInput;
                const std::string piece = utf8.substr(at, 24);
                std::copy(piece.begin(), piece.end(), event.text);
                pal::window::InjectEvent(event);
            }
            action.step = 2;
            action.frames = 0;
            return false;
        }
        case 2:
            if (action.frames < kTypeHoldFrames) return false;
            InjectKey(pal::window::EventType::kKeyDown, kVkReturn);
            action.step = 3;
            action.frames = 0;
            return false;
        default:
            if (action.frames < kTypeHoldFrames) return false;
            InjectKey(pal::window::EventType::kKeyUp, kVkReturn);
            tpk::DebugPrint(u"chat_type : \"%ls\" typed\n", action.text.c_str());
            return true;
        }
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

bool ChatType(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kType;
    action.text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    // The soft keyboard takes at most 32 characters of chat.
    if (action.text.empty() || action.text.size() > 32) {
        tpk::DebugPrint("chat_type : a text of 1 to 32 characters\n");
        return false;
    }
    return Queue("chat_type", std::move(action));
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
