/*
 * Queues chat lines and delivers them later, and turns text keys into system notices. Post and the
 * offline branches of the two Send methods append entries under m_lock; Dispatch takes the whole
 * list and hands each entry to Deliver, which finds the speaker and passes the line to the UI, the
 * listeners and the HUD feed. Online, the Send methods give the line to the chat room instead of
 * the queue. For notices, SetNoticePlayer fills the arguments, and Format and PostLine make and
 * show the text. Whatever comes from the UI system, soldiers or game data goes through m_links,
 * which SetLinks can replace. RegisterChatParts has to run before the notice service can be this
 * queue.
 */
#include "net/sync/ChatNotices.h"

#include <algorithm>
#include <utility>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/sync/SoldierLookup.h"
#include "game/soldiers/SoldierBase.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "ui/framework/SystemCore.h"
#include "ui/hud/HudChatFeed.h"
#include "ui/screens/UiNotice.h"

namespace net {

namespace {

// PostLine sends the header's own constant, so a renumbered UiNotice stops the build here instead
// of sending notices to another receiver.
static_assert(ChatNotices::kUiMessageNotice == static_cast<int32_t>(UiNotice::kNoticeMessage),
              "the system notices go to the notice overlay");

// Widening char by char is exact because std::to_string gives only ASCII digits and a minus sign:
// -12 becomes u"-12".
std::u16string NoticeNumber(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool ChatIsOnline() { return Network::GetGameServices().IsOnlineMode(); }

}  // namespace

// ---- Links (the program's answers) ------------------------------------------------

bool ChatNoticeLinks::NamePlayerObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, std::u16string& out) {
    // The strong pointer keeps the object alive while the cast pointer below is in use.
    const tpk::ut::SmartPtr<xgs::game::SceneObject> strong = object.Lock();
    const auto* player = dynamic_cast<const GameObjectBase*>(strong.Get());
    // An expired object, another type of object or a negative index is no player, and out stays as
    // it was.
    if (!player || player->playerIndex < 0) return false;
    out = GetLocalPlayerTag(player->playerIndex != 0);
    return true;
}

// A null name has to become an empty string here, since constructing a u16string from a null
// pointer is undefined.
std::u16string ChatNoticeLinks::MissionName() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* name = data ? data->GetCurrentMissionText() : nullptr;
    return name ? name : u"";
}

// The difficulty is turned into a text key first and the key into text; without game data or a key
// the result is empty.
std::u16string ChatNoticeLinks::DifficultyText() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* key = data ? GameDataMgr::GetLevelSelectTextKey(data->GetDifficulty()) : nullptr;
    return key ? LookUpText(key) : std::u16string();
}

// Element 1 of the soldier's row holds a text key, not the name itself. Each step down may give
// null, and then the name is empty, so Format replaces %SOLDIERTYPE% with nothing.
std::u16string ChatNoticeLinks::SoldierTypeName(int32_t soldierType) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const tpk::TpoValue* row = data ? data->GetTable().GetSoldier(soldierType) : nullptr;
    const tpk::TpoValue* key = row ? row->GetElement(1) : nullptr;
    const char16_t* text = key ? key->GetString() : nullptr;
    return text ? LookUpText(text) : std::u16string();
}

// The program's: the user-interface system and the soldiers of the team.
class ProgramNoticeLinks final : public ChatNoticeLinks {
public:
    // The cast is there because SendMessage takes a non-const pointer; the payload is still const
    // to its sender, so a receiver must not write through it. Without a UI system the message is
    // dropped.
    void SendUiMessage(int32_t message, const void* payload) override {
        if (xgs::ui::System* system = xgs::ui::System::GetInstance())
            system->SendMessage(static_cast<uint32_t>(message), const_cast<void*>(payload));
    }
    tpk::ut::WeakPtr<xgs::game::SceneObject> FindSoldierOfUser(const Users::UserPtr& user) override {
        // The member number is the game's player index, the same on every
        // peer; the member's slot is this machine's own numbering.
        SoldierBase* soldier = user ? FindSoldierByUserNumber(user->GetGameSlot()) : nullptr;
        return soldier ? tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier->LockSelf())
                       : tpk::ut::WeakPtr<xgs::game::SceneObject>();
    }
};

// ---- The queue --------------------------------------------------------------------

ChatNotices::ChatNotices() {
    // One links object serves every queue and is built with the first. It takes the place of the
    // m_noLinks default, so SetLinks(nullptr) later gives the null answers, not these.
    static ProgramNoticeLinks s_program;
    m_links = &s_program;
}

ChatNotices::~ChatNotices() = default;

// The entry is filled before the lock is taken, so the strings are not copied while other threads
// wait. No speaker is stored; Deliver looks the soldier up from the sender. The weak sender lets a
// user go away while its line is still queued.
void ChatNotices::Post(const Users::UserPtr& sender, const std::u16string& text, const ChatMessage& message,
                       int32_t lineKind, int32_t extra) {
    Entry entry;
    entry.sender = tpk::ut::WeakPtr<Users::User>(sender);
    entry.text = text;
    entry.message = message;
    entry.lineKind = lineKind;
    entry.extra = extra;
    tpk::th::ScopedLeave guard(m_lock);
    m_entries.push_back(std::move(entry));
}

// Online, nothing is queued here, and the line is dropped when the room, a valid session or the
// user is absent. Offline, the entry carries the speaker's soldier, so a line can be delivered
// without any user.
void ChatNotices::SendFreeText(const ChatSpeaker& sender, const std::u16string& text) {
    if (ChatIsOnline()) {
        Network* network = Network::GetInstance();
        auto* room = network ? dynamic_cast<Chat_Room*>(network->GetChatRoom().Get()) : nullptr;
        const Users::UserPtr user = sender.user.Lock();
        if (room && network->GetRoomSession().IsValid() && user) room->SendText(user->GetAddress(), kNoUserAddress, text);
        return;
    }
    Entry entry;
    entry.sender = sender.user;
    entry.speaker = sender.soldier;
    entry.text = text;
    entry.lineKind = ChatLogEntry::kFreeText;
    tpk::th::ScopedLeave guard(m_lock);
    m_entries.push_back(std::move(entry));
}

void ChatNotices::SendPhrase(const ChatSpeaker& sender, const Users::UserPtr& recipient, const PhraseReference& phrase,
                             const ChatMessage& message) {
    // The shift keeps the top 16 bits, 0 to 65535, so the uint16_t cast below loses nothing:
    // 0xABCD000000000000 gives 0xABCD. The number is drawn before the online test, so the global
    // generator moves on in either mode.
    const int32_t extra = static_cast<int32_t>(tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 48);
    if (ChatIsOnline()) {
        Network* network = Network::GetInstance();
        auto* room = network ? dynamic_cast<Chat_Room*>(network->GetChatRoom().Get()) : nullptr;
        const Users::UserPtr user = sender.user.Lock();
        // A null recipient is sent as kNoUserAddress. The room gets the phrase reference and the
        // number, while the finished message is used only by the offline branch below.
        if (room && user)
            room->SendPhrase(user->GetAddress(), recipient ? recipient->GetAddress() : kNoUserAddress, phrase,
                             static_cast<uint16_t>(extra));
        return;
    }
    Entry entry;
    entry.sender = sender.user;
    entry.speaker = sender.soldier;
    entry.text = message.Text();
    entry.message = message;
    entry.lineKind = phrase.lineKind;
    entry.extra = extra;
    tpk::th::ScopedLeave guard(m_lock);
    m_entries.push_back(std::move(entry));
}

// The count holds only for the moment of the call, as another thread may post right after the lock
// is released.
size_t ChatNotices::GetPendingCount() const {
    tpk::th::ScopedLeave guard(m_lock);
    return m_entries.size();
}

// A null callback is ignored. The same callback may be added more than once and is then called
// once for each pair.
void ChatNotices::AddListener(Listener callback, void* context) {
    if (callback) m_listeners.emplace_back(callback, context);
}

void ChatNotices::RemoveListener(Listener callback) {
    m_listeners.remove_if([&](const std::pair<Listener, void*>& pair) { return pair.first == callback; });
}

// Swapping the list out keeps the lock short and leaves it free while Deliver runs the listeners.
// A line posted during delivery lands in the emptied m_entries and waits for the next Dispatch.
void ChatNotices::Dispatch() {
    std::list<Entry> taken;
    {
        tpk::th::ScopedLeave guard(m_lock);
        taken.swap(m_entries);
    }
    for (const Entry& entry : taken) Deliver(entry);
}

void ChatNotices::Deliver(const Entry& entry) {
    ChatSpeaker pair{entry.sender, entry.speaker};
    const Users::UserPtr sender = pair.user.Lock();
    // Lines from Post always come this way, since they carry no speaker; so do offline lines whose
    // soldier has gone while the user remains.
    if (pair.soldier.Expired() && sender) pair.soldier = m_links->FindSoldierOfUser(sender);
    const bool speakerAlive = !pair.soldier.Expired();
    // Either a soldier or a user is enough. A user without a soldier still has the line delivered,
    // with an empty speaker.
    if (!speakerAlive && !sender) return;
    ChatNoticeRecord record;
    record.sender = sender;
    record.text = entry.text;
    record.message = entry.message;
    record.lineKind = entry.lineKind;
    record.extra = entry.extra;
    ChatUiMessage ui;
    ui.speaker = pair.soldier;
    // The record and the message around it live on this stack frame, so a receiver that needs them
    // after SendUiMessage returns must copy them.
    ui.record = &record;
    m_links->SendUiMessage(kUiMessageChat, &ui);
    // A copy: a listener may leave while the lines are handed out.
    const std::list<std::pair<Listener, void*>> listeners = m_listeners;
    // Since the loop walks the copy, a listener removed by an earlier one still gets this line,
    // and its context has to stay valid until the loop ends.
    for (const auto& [callback, context] : listeners) callback(&pair, entry.text, entry.message, entry.lineKind, context);
    HudChatMessage balloon;
    balloon.speaker = pair.soldier;
    balloon.text = entry.text;
    // Only typed text is marked as the user's own; lines of any other kind are not.
    balloon.userText = entry.lineKind == ChatLogEntry::kFreeText;
    HudChatFeed::Dispatch(balloon);
}

// ---- System notices ---------------------------------------------------------------

bool ChatNotices::NamePlayer(const NoticeArgs& args, int32_t index, std::u16string& out) const {
    // The online user wins over the object, whose name is asked for only when no user was set. The
    // index must be 0 or 1.
    const Users::UserPtr& user = args.playerUsers[index];
    if (user) {
        const Network* network = Network::GetInstance();
        GetUserDisplayName(out, network ? network->GetRoomSession() : Network::RoomSession(), user);
        return true;
    }
    return m_links->NamePlayerObject(args.playerObjects[index], out);
}

// Each flag switches on its own placeholders, and one whose flag is clear stays in the text as
// written. With kValue1 set and value1 = 5, "%VALUE1% left" becomes "5 left". When a flagged
// player has no name the result is false and out is not touched, so no half-filled line gets out.
bool ChatNotices::Format(std::u16string& out, const char16_t* key, const NoticeArgs& args) {
    std::u16string text = LookUpText(key);
    if (args.flags & NoticeArgs::kWeaponName) text = tpk::ReplaceAll(text, u"%WEAPON_NAME%", args.weaponName);
    std::u16string name;
    if (args.flags & NoticeArgs::kPlayer1) {
        if (!NamePlayer(args, 0, name)) return false;
        text = tpk::ReplaceAll(text, u"%PLAYERNAME1%", name);
    }
    if (args.flags & NoticeArgs::kPlayer2) {
        if (!NamePlayer(args, 1, name)) return false;
        text = tpk::ReplaceAll(text, u"%PLAYERNAME2%", name);
    }
    if (args.flags & NoticeArgs::kMission) {
        text = tpk::ReplaceAll(text, u"%MISSIONNAME%", m_links->MissionName());
        text = tpk::ReplaceAll(text, u"%DIFFICULTY%", m_links->DifficultyText());
    }
    if (args.flags & NoticeArgs::kValue1) text = tpk::ReplaceAll(text, u"%VALUE1%", NoticeNumber(args.value1));
    if (args.flags & NoticeArgs::kValue2) text = tpk::ReplaceAll(text, u"%VALUE2%", NoticeNumber(args.value2));
    if (args.flags & NoticeArgs::kSoldierType)
        text = tpk::ReplaceAll(text, u"%SOLDIERTYPE%", m_links->SoldierTypeName(args.soldierType));
    out = std::move(text);
    return true;
}

// The pointer belongs to the caller's string and is good only for the length of this call.
void ChatNotices::PostLine(const std::u16string& text) {
    tpk::DebugPrint(u"message = %ls\n", text.c_str());
    m_links->SendUiMessage(kUiMessageNotice, text.c_str());
}

// Casting the address rather than the reference gives null, not an exception, when another service
// is registered, so callers must test the result.
ChatNotices* GetChatNotices() { return dynamic_cast<ChatNotices*>(&GetNoticeService()); }

// ---- The game objects' notices ----------------------------------------------------

void SetNoticePlayer(NoticeArgs& args, int32_t index, GameObjectBase* object) {
    // Keeps the index inside the two player slots: 2 becomes 0 and 3 becomes 1.
    index &= 1;
    args.playerObjects[index] = object ? tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf())
                                       : tpk::ut::WeakPtr<xgs::game::SceneObject>();
    const auto* soldier = dynamic_cast<const SoldierBase*>(object);
    // The object is already stored by now, but without the player flag Format does not look at it.
    // A null object ends here too.
    if (!soldier || !soldier->IsPlayer()) return;
    // The soldier's online record names its member by member number.
    const OnlinePlayerHandle& record = soldier->GetOnlinePlayer();
    const Network* network = Network::GetInstance();
    const Network::RoomSession room = network ? network->GetRoomSession() : Network::RoomSession();
    // Without a record, a valid room or a matching member playerUsers is left alone, and
    // NamePlayer can fall back on the object.
    if (record && room.IsValid()) {
        Users::UserList members;
        room->GetUsers(members);
        for (const Users::UserPtr& member : members)
            if (member && member->GetGameSlot() == record->slot) args.playerUsers[index] = member;
    }
    // Set whether or not a room member was found, so offline players are named too.
    args.flags |= index == 0 ? NoticeArgs::kPlayer1 : NoticeArgs::kPlayer2;
}

// A null object adds no flag, so its placeholder is not replaced.
void PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second) {
    NoticeArgs args;
    if (first) SetNoticePlayer(args, 0, first);
    if (second) SetNoticePlayer(args, 1, second);
    ShowSystemNotice(textKey, args);
}

void PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text) {
    NoticeArgs args;
    if (player) SetNoticePlayer(args, 0, player);
    // The flag is set even for a null text, so %WEAPON_NAME% is then replaced with nothing instead
    // of showing in the line.
    args.weaponName = text ? text : u"";
    args.flags |= NoticeArgs::kWeaponName;
    ShowSystemNotice(textKey, args);
}

ChatNotices& ProcessNotices() {
    // Built on the first call and shared from then on: the chat room and the network parts must
    // point at the same queue, or posted lines would miss the one being dispatched.
    static ChatNotices s_notices;
    return s_notices;
}

tpk::ut::SmartPtr<ChatRoomBase> MakeProgramChatRoom() { return Chat_Room::Make(&ProcessNotices()); }

void RegisterChatParts() {
    // The parts are read, changed in two fields and written back, so whatever else is registered
    // there is kept.
    NetworkParts parts = GetNetworkParts();
    parts.makeChatRoom = &MakeProgramChatRoom;
    parts.notices = &ProcessNotices();
    SetNetworkParts(parts);
}

// Clears the same two fields RegisterChatParts sets; a part added there has to be cleared here as
// well.
void UnregisterChatParts() {
    NetworkParts parts = GetNetworkParts();
    parts.makeChatRoom = nullptr;
    parts.notices = nullptr;
    SetNetworkParts(parts);
}

}  // namespace net
