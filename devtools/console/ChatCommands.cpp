#include "devtools/console/ChatCommands.h"

#include <cstdint>
#include <deque>
#include <string>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "devtools/console/ConsoleArgs.h"
#include "base/text/TextConvert.h"
#include "devtools/console/OpenScreens.h"
#include "framework/app/GlobalRandom.h"
#include "net/sync/ChatPhrases.h"
#include "net/sync/ChatRoom.h"
#include "net/sync/Network.h"
#include "net/screens/UiChat.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"

namespace db {

namespace {

struct ChatAction {
    enum Kind { kSay, kPhrase, kWait, kLog, kType } kind = kSay;
    std::u16string text;
    int32_t values[3] = {0, 0, 0};
    // kType: its step, the frames spent in it and the answer to a
    // banned-word question (0: none expected).
    int32_t step = 0;
    int32_t frames = 0;
    int32_t answer = 0;
};

// Virtual-key codes the typing presses.
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkT = 0x54;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkRight = 0x27;
// Frames the typing waits for each step (the soft keyboard, its focus, the
// text shown), holds Return, and how often it presses Return.
constexpr int32_t kTypeWaitFrames = 1800;
constexpr int32_t kTypeHoldFrames = 6;
constexpr int32_t kTypeReturnPresses = 20;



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
        case ChatAction::kType:
            return true;  // Type runs it
        }
        return true;
    }

    // Types the text as a person would, by what the screen shows rather
    // than by frame counts (a slow frame is followed by quick ones, and the
    // window takes its events in rounds of its own): holds the chat key (T)
    // until the chat menu's soft keyboard is open, lets go, types each
    // character once its box has the focus, and once the box shows the
    // whole text presses Return until the keyboard takes it (it ignores a
    // Return right after it opened). True once done or given up.
    static bool Type(ChatAction& action) {
        ++action.frames;
        UiCommon_SoftkeyboardGUI* keyboard = NewestOpenScreen<UiCommon_SoftkeyboardGUI>();
        switch (action.step) {
        case 0: {
            // A chat menu that came back (a banned word answered "no") is on
            // its "Type a message" row: Right (the menu's decide) opens the
            // keyboard again.
            const netscreens::UiChat* menu = NewestOpenScreen<netscreens::UiChat>();
            action.values[2] = menu ? kVkRight : kVkT;
            InjectVirtualKey(pal::window::EventType::kKeyDown, static_cast<uint32_t>(action.values[2]));
            return Next(action, 1);
        }
        case 1:
            // The menu's Right is let go and pressed again until the
            // keyboard opens (the menu takes the input back after the
            // question has gone); T is held.
            if (!keyboard && action.values[2] == static_cast<int32_t>(kVkRight) && action.frames >= kTypeHoldFrames) {
                InjectVirtualKey(pal::window::EventType::kKeyUp, kVkRight);
                if (++action.values[0] > kTypeReturnPresses) {
                    tpk::DebugPrint("chat_type : no soft keyboard opened\n");
                    return true;
                }
                return Next(action, 10);
            }
            if (!keyboard) return GiveUpAfter(action, static_cast<uint32_t>(action.values[2]), "no soft keyboard opened");
            action.values[0] = 0;
            InjectVirtualKey(pal::window::EventType::kKeyUp, static_cast<uint32_t>(action.values[2]));
            return Next(action, 2);
        case 2:
            if (!keyboard || !keyboard->GetField().GetDisplay().focused)
                return GiveUpAfter(action, 0, "the soft keyboard took no typing");
            TypeText(action.text);
            return Next(action, 3);
        case 3:
            if (!keyboard || keyboard->GetField().GetDisplay().text != action.text)
                return GiveUpAfter(action, 0, "the soft keyboard did not show the text");
            InjectVirtualKey(pal::window::EventType::kKeyDown, kVkReturn);
            return Next(action, 4);
        case 4:
            // Held until the keyboard takes it; else let go and pressed again.
            if (keyboard && !keyboard->GetCursor().IsDeciding()) {
                if (action.frames < kTypeHoldFrames) return false;
                InjectVirtualKey(pal::window::EventType::kKeyUp, kVkReturn);
                if (++action.values[0] > kTypeReturnPresses) {
                    tpk::DebugPrint("chat_type : the soft keyboard took no Return\n");
                    return true;
                }
                return Next(action, 5);
            }
            InjectVirtualKey(pal::window::EventType::kKeyUp, kVkReturn);
            return Next(action, 9);
        case 9:
            // The press plays before the keyboard closes with the text.
            if (keyboard) return GiveUpAfter(action, 0, "the soft keyboard did not close");
            tpk::DebugPrint(u"chat_type : \"%ls\" typed\n", action.text.c_str());
            return action.answer == 0 || Next(action, 6);
        case 5:
            if (action.frames < kTypeHoldFrames) return false;
            InjectVirtualKey(pal::window::EventType::kKeyDown, kVkReturn);
            return Next(action, 4);
        case 6: {
            // The banned-word question: Left goes to Yes, Right to No, Return
            // answers.
            const UiCommonDialog_Message* question = NewestOpenScreen<UiCommonDialog_Message>();
            if (!question) return GiveUpAfter(action, 0, "no banned-word question");
            const int32_t wanted = action.answer == UiCommonDialog_Message::kAnswerYes ? 0 : 1;
            if (question->GetCursor().GetIndex() == wanted) {
                InjectVirtualKey(pal::window::EventType::kKeyDown, kVkReturn);
                return Next(action, 8);
            }
            if (++action.values[1] > kTypeReturnPresses) {
                tpk::DebugPrint("chat_type : the question's cursor did not move\n");
                return true;
            }
            action.values[2] = wanted == 0 ? kVkLeft : kVkRight;
            InjectVirtualKey(pal::window::EventType::kKeyDown, static_cast<uint32_t>(action.values[2]));
            return Next(action, 7);
        }
        case 7:
            if (action.frames < kTypeHoldFrames) return false;
            InjectVirtualKey(pal::window::EventType::kKeyUp, static_cast<uint32_t>(action.values[2]));
            return Next(action, 6);
        case 8: {
            const UiCommonDialog_Message* question = NewestOpenScreen<UiCommonDialog_Message>();
            if (question && !question->IsAnswered()) return GiveUpAfter(action, kVkReturn, "the question took no Return");
            InjectVirtualKey(pal::window::EventType::kKeyUp, kVkReturn);
            tpk::DebugPrint("chat_type : answered %s\n", action.answer == UiCommonDialog_Message::kAnswerYes ? "yes" : "no");
            return true;
        }
        case 10:
            if (action.frames < kTypeHoldFrames) return false;
            return Next(action, 0);
        default:
            return true;
        }
    }
    static bool Next(ChatAction& action, int32_t step) {
        action.step = step;
        action.frames = 0;
        return false;
    }
    // False while the wait goes on; then lets the key go (0: none) and
    // traces why the typing gave up.
    static bool GiveUpAfter(const ChatAction& action, uint32_t key, const char* why) {
        if (action.frames < kTypeWaitFrames) return false;
        if (key) InjectVirtualKey(pal::window::EventType::kKeyUp, key);
        tpk::DebugPrint("chat_type : %s\n", why);
        return true;
    }
    // One key a character as the window reports a hand's typing: the key
    // down, the text it commits, the key up (a letter's or digit's own key,
    // no key code for the rest).
    static void TypeText(const std::u16string& text) {
        for (const char16_t c : text) {
            const char16_t upper = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
            const uint32_t key = (upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9') ? upper : 0;
            if (key) InjectVirtualKey(pal::window::EventType::kKeyDown, key);
            pal::window::Event event;
            event.type = pal::window::EventType::kTextInput;
            const std::string utf8 = tpk::ut::ch::Utf16ToUtf8(std::u16string(1, c));
            std::copy(utf8.begin(), utf8.end(), event.text);
            pal::window::InjectEvent(event);
            if (key) InjectVirtualKey(pal::window::EventType::kKeyUp, key);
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
    // Queued now, sent later: a phrase the table lacks is told now.
    net::ChatPhraseTable table;
    if (!table.Load()) return RefuseRow(std::u16string(net::ChatPhraseTable::kPath) + u" cannot be read");
    if (!table.MakeMessage(action.values[0], &action.values[1], action.values[2], false).HasText())
        return RefuseRow(tpk::FormatWideString(u"the phrase table has no phrase %d %d %d", action.values[0],
                                               action.values[1], action.values[2]));
    return Queue("chat_phrase", std::move(action));
}

bool ChatWait(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kWait;
    action.values[0] = args.Count() > 0 ? args[0].i : 1;
    action.values[1] = args.Count() > 1 ? args[1].i : 0;
    if (!ArgumentInRange(action.values[0], 0, INT32_MAX, u"members") ||
        !ArgumentInRange(action.values[1], 0, INT32_MAX, u"lines"))
        return false;
    return Queue("chat_wait", std::move(action));
}

bool ChatType(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kType;
    action.text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    // The chat menu's soft keyboard takes at most 32 characters.
    if (action.text.empty() || action.text.size() > 32) {
        tpk::DebugPrint("chat_type : a text of 1 to 32 characters\n");
        return false;
    }
    if (args.Count() > 1 && args[1].text) {
        const std::u16string answer = args[1].text;
        action.answer = answer == u"yes" ? UiCommonDialog_Message::kAnswerYes
                        : answer == u"no" ? UiCommonDialog_Message::kAnswerNo
                                          : 0;
        if (action.answer == 0) {
            tpk::DebugPrint("chat_type : the answer to a banned-word question is yes or no\n");
            return false;
        }
    }
    return Queue("chat_type", std::move(action));
}

bool ChatLog(const xgs::debug::CommandArgs& args) {
    ChatAction action;
    action.kind = ChatAction::kLog;
    action.values[0] = args.Count() > 0 ? args[0].i : 0;
    if (!ArgumentInRange(action.values[0], 0, INT32_MAX, u"lines")) return false;
    return Queue("chat_log", std::move(action));
}

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeChatConsoleModule() {
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new ChatConsole);
}

}  // namespace db
