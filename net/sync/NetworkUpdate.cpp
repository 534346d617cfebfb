// The online facade's frame update and the room owner's publishing of the
// room properties.
#include <algorithm>
#include <cstring>
#include <utility>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "flow/gamedata/GameDataRecords.h"
#include "net/session/Parameters.h"
#include "net/sync/BulletManager.h"
#include "net/sync/GameLink.h"
#include "net/sync/MissionMembers.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/ObjectRegistration.h"
#include "net/sync/RoomText.h"
#include "ui/framework/Base.h"
#include "ui/framework/SystemCore.h"

namespace net {

namespace {

// Result codes that EndMissionFor hands to EndMission: a restart request ends the mission with 3,
// a leave request with 2.
constexpr int32_t kResultRestart = 3;
constexpr int32_t kResultLeave = 2;

NoticeArgs MissionArgs() {
    NoticeArgs args;
    args.flags = NoticeArgs::kMission;
    return args;
}

}  // namespace

// The order of the steps matters. UpdateRoomValues and UpdateMembers mark changes in m_watch, and
// Announce and the member count step take those marks in the same frame, so moving a reader before
// its writer delays it by a frame. Dispatch stays last, after every step that posts notices.
void Network::Update() {
    NetworkGameServices& game = GetGameServices();
    ApplyCompletions();
    // 1. Mission exit.
    const int32_t exit = std::exchange(m_missionExit, kExitNone);
    // The exchange above has already cleared the request, so it is acted on once; a request raised
    // while the mission ends is handled next frame.
    if (exit == kExitRestart) EndMissionFor(kResultRestart);
    else if (exit == kExitLeave) EndMissionFor(kResultLeave);
    // 2.
    GetScriptHost().Update();
    // 3.
    if (m_gameHolder && m_gameHolder->IsEnded()) m_gameHolder.Reset();
    // 4. End of game.
    if (m_endRequested) {
        // Logged before LeaveGame, because the test asks for a game that is still held.
        if (m_game.IsValid() && m_chatRoom) m_chatRoom->AddSystemLine(LookUpText(u"Room_EndGame"));
        m_gameEventSession.Reset();
        LeaveGame();
        // Cleared after leaving, so a second request raised on the way out is dropped together
        // with this one.
        m_endRequested = 0;
    }
    // 5. Inactivity.
    if (HasAnySession()) UpdateInactivity();
    // 6.
    if (!m_room.IsValid()) game.SetRoomWeaponLimit(false);
    // 7.
    if (m_game.IsValid()) m_game->Update();
    // 7b. Object events that waited for their keys (a guest's seat taken
    // before the host's keys came).
    GetKeyedEvents().Update(m_game.IsValid() ? GetFacadeGame() : nullptr);
    // 7a. A member who left the game takes its soldier with it, and the
    // soldier its bullets and its seat.
    if (m_game.IsValid() && GetMissionMemberRecords().Count() > 0) {
        Users::UserList players;
        m_game->GetUsers(players);
        std::vector<MissionMemberRecords::SoldierHandle> leaving;
        GetMissionMemberRecords().Update(players, &leaving);
        // Update fills the list with the soldiers of members no longer among the players, and the
        // bullet manager is fetched only if there are some. The list holds handles, so a soldier
        // that is already gone fails to lock and is passed over.
        BulletManager* bullets = leaving.empty() ? nullptr : GetGameBulletManager();
        for (const MissionMemberRecords::SoldierHandle& soldier : leaving)
            if (const tpk::ut::SmartPtr<xgs::game::SceneObject> live = soldier.Lock())
                RetireLeavingMember(bullets, *live);
    }
    // 8. The room owner's values.
    if (m_room.IsValid()) UpdateRoomValues();
    // 9. Members ready for the mission start.
    UpdateMembers();
    // 10. Announcements.
    Announce();
    // 11. The worker's notices (members joining and leaving): the notice
    // line, and the room's log, which is where a player in the room screen
    // reads them (the mission's notice window is not open there).
    for (const std::u16string& text : m_watch.TakeNotices()) {
        PostNoticeLine(text);
        if (m_chatRoom) m_chatRoom->AddSystemLine(text);
    }
    // 12. Member count.
    if (m_watch.Take(RoomWatch::kMemberCount) && m_room.IsValid()) PublishMemberCount();
    // 13.
    GetNoticeService().Dispatch();
}

// Ends a running mission with the given result and closes the screens above it. Without a running
// mission only the state queue is reset.
void Network::EndMissionFor(int32_t result) {
    NetworkGameServices& game = GetGameServices();
    if (game.IsMissionRunning()) {
        game.EndMission(result);
        // The pause menu and its question go with the mission they were
        // over: the one who left for the lobby must not find them there.
        if (xgs::ui::System* screens = xgs::ui::System::GetInstance()) {
            xgs::ui::UiMessage close;
            close.target = ui::Base::kKindScreen;
            screens->SendMessage(xgs::ui::kUiMessageCloseNow, &close);
        }
    }
    m_states.Reset();
}

// Runs two timers for the room: one repeats a warning each time it expires, the other leaves game
// and room. Input from any local player restarts them. The expiry tests come before the input
// test, so input in the very frame the limit is reached does not stop the leaving.
void Network::UpdateInactivity() {
    NetworkGameServices& game = GetGameServices();
    // A handle of its own keeps the room usable to the end of the block, even when LeaveRoom lets
    // go of m_room.
    const RoomSession room = m_room;
    if (room.IsValid()) {
        room->UpdateRoom();
        if (m_noInputTimer.IsExpired()) {
            PostNoticeLine(LookUpText(u"Online_NoInput_Warning"));
            m_noInputTimer.Restart();
        }
        if (m_inactivityTimer.IsExpired()) {
            m_inactivityTimer.Restart();
            tpk::DebugPrint("net::Network : no input for %d ms, the room is left\n", kInactivityLimitMs);
            LeaveGame();
            LeaveRoom();
            m_states.Request(SessionStateQueue::kRoomLost);
        }
        const int32_t players = game.GetLocalPlayerCount();
        for (int32_t player = 0; player < players; ++player) {
            if (game.HasPlayerInput(player)) RestartTimers();
        }
    }
    // m_room is read again because the block above may have left the room; the lost connection is
    // then tested only on a room that is still held.
    const RoomSession again = m_room;
    if (again.IsValid() && again->IsConnectionLost()) m_states.Request(SessionStateQueue::kRoomLost);
}

// Compares the values in the room owner's parameters with the last ones seen in m_watch and marks
// each difference for Announce. Mission and difficulty are also passed to the game, but only when
// the owner is a remote user and no online mission is playing, so a mission under way keeps its
// settings.
void Network::UpdateRoomValues() {
    NetworkGameServices& game = GetGameServices();
    const Users::UserPtr owner = m_room->GetHost();
    const tpk::ut::SmartPtr<Parameters> set = owner ? owner->GetParameters() : tpk::ut::SmartPtr<Parameters>();
    if (!set) return;
    const bool takeOver = !IsOnlineMissionPlaying() && owner->IsRemote();
    const bool hostCopy = m_room->IsHost();
    RoomSettingsRecord* settings = game.GetRoomSettings();
    tpk::th::ScopedLeave guard(set->Mutex());
    int32_t value = 0;
    // A mission or difficulty the game data cannot hold leaves the last one.
    if (ReadInt(*set, "mn", &value) && value >= 0 && value < game.GetMissionCount()) {
        if (value != m_watch.mission) {
            m_watch.mission = value;
            m_watch.Mark(RoomWatch::kMission);
        }
        // Outside the change test on purpose of effect: the owner's mission is set again every
        // frame, so a local change lasts until the next update at most.
        if (takeOver) game.SetMission(value, hostCopy);
    }
    // The upper bound is included here, unlike the mission's, since kLastDifficulty is itself a
    // valid value and the mission count is not.
    if (ReadInt(*set, "df", &value) && value >= 0 && value <= kLastDifficulty) {
        if (value != m_watch.difficulty) {
            m_watch.difficulty = value;
            m_watch.Mark(RoomWatch::kDifficulty);
        }
        if (takeOver) game.SetDifficulty(value, hostCopy);
    }
    // The two limits are only recorded and marked here; Announce applies the weapon limit to the
    // game.
    if (ReadInt(*set, "wl", &value) && value != m_watch.weaponLimit) {
        m_watch.weaponLimit = value;
        m_watch.Mark(RoomWatch::kWeaponLimit);
    }
    if (ReadInt(*set, "al", &value) && value != m_watch.armourLimit) {
        m_watch.armourLimit = value;
        m_watch.Mark(RoomWatch::kArmourLimit);
    }
    // Tested this late so that the watch above works even without a settings record; only the
    // texts and phrases below need one.
    if (!settings) return;
    // An empty room name leaves the old one standing, whereas an empty free word is copied and so
    // clears the field.
    if (const Parameters::KeywordPtr name = set->Find("rn")) {
        const std::u16string text = WideValue(name);
        if (!text.empty()) CopyText(settings->name, text, kRoomNameLength);
    }
    if (const Parameters::KeywordPtr word = set->Find("fw")) CopyText(settings->freeWord, WideValue(word), kFreeWordLength);
    // A phrase travels as one integer and is split back into its category and index.
    if (ReadInt(*set, "p0", &value))
        UnpackPhrase(value, &settings->values[RoomSettingsRecord::kPhrase1Category],
                     &settings->values[RoomSettingsRecord::kPhrase1Index]);
    if (ReadInt(*set, "p1", &value))
        UnpackPhrase(value, &settings->values[RoomSettingsRecord::kPhrase2Category],
                     &settings->values[RoomSettingsRecord::kPhrase2Index]);
}

// Keeps one entry for each ready member and announces it once its timer has run out. The first
// pass adds and removes entries by readiness, the second drops members who have left and posts the
// notices. The member count is updated before the mission test, so it stays current during a
// mission while the entries rest.
void Network::UpdateMembers() {
    if (!m_room.IsValid()) {
        m_watch.members.clear();
        return;
    }
    Users::UserList members;
    m_room->GetUsers(members);
    const int32_t count = static_cast<int32_t>(members.Count());
    if (count != m_watch.memberCount) {
        m_watch.memberCount = count;
        m_watch.Mark(RoomWatch::kMemberCount);
    }
    if (IsOnlineMissionPlaying()) return;
    for (const Users::UserPtr& member : members) {
        if (!member) continue;
        const RoomWatch::MemberKey key{member->GetId(), member->GetSlot()};
        const auto found = m_watch.members.find(key);
        const bool ready = IsMemberReady(member);
        if (found == m_watch.members.end() && ready) {
            RoomWatch::ReadyMember entry;
            // A weak pointer, so that the entry does not keep a departed member alive.
            entry.member = tpk::ut::WeakPtr<Users::User>(member);
            m_watch.members.emplace(key, std::move(entry));
        } else if (found != m_watch.members.end() && !ready) {
            // Removing the entry also discards its timer and announced mark. A member who
            // withdraws before the timer expires is never announced, and one who becomes ready
            // again starts afresh.
            m_watch.members.erase(found);
        }
    }
    // Erasing yields the next iterator, so the loop advances only at its end, for entries that
    // stay.
    for (auto it = m_watch.members.begin(); it != m_watch.members.end();) {
        const Users::UserPtr member = it->second.member.Lock();
        // Presence is judged by the same user object being in the list, not by an equal id.
        const bool present = member && std::any_of(members.begin(), members.end(),
                                                   [&](const Users::UserPtr& m) { return m.Get() == member.Get(); });
        if (!present) {
            it = m_watch.members.erase(it);
            continue;
        }
        RoomWatch::ReadyMember& entry = it->second;
        if (!entry.announced && entry.timer.IsExpired()) {
            // Set for local members too, though only remote ones get a notice, so the entry is not
            // looked at again.
            entry.announced = true;
            if (member->IsRemote()) {
                NoticeArgs args;
                args.SetMember(0, member);
                args.flags |= NoticeArgs::kValue1 | NoticeArgs::kValue2;
                // The notice carries the ready members and the whole room: with 3 of 4 ready, the
                // values are 3 and 4. The local member counts among the ready ones.
                args.value1 = static_cast<int32_t>(m_watch.members.size());
                args.value2 = m_watch.memberCount;
                PostNotice(u"OnlineSys_PlayerOK", args);
            }
        }
        ++it;
    }
}

// Turns the marks in m_watch into notices and game settings. Each mark is taken before the test
// for a running mission, so a mission or difficulty change made while playing is used up silently
// and not reported afterwards. The limit notices are posted either way.
void Network::Announce() {
    NetworkGameServices& game = GetGameServices();
    const bool playing = IsOnlineMissionPlaying();
    if (m_watch.Take(RoomWatch::kMission)) {
        // The host sends the whole property set again, so that the room shows the new mission.
        if (IsHost()) PublishRoomProperties();
        if (!playing) PostNotice(u"OnlineSys_MissionChanged", MissionArgs());
    }
    if (m_watch.Take(RoomWatch::kDifficulty)) {
        if (!playing) PostNotice(u"OnlineSys_DifficultyChanged", MissionArgs());
    }
    if (m_watch.Take(RoomWatch::kWeaponLimit)) {
        const int32_t cap = game.GetWeaponCap();
        NoticeArgs args = MissionArgs();
        // The lock needs both the room's limit and the game's cap to be at least 1. A limit of 1
        // with a cap of 25 locks at 25; the same limit with a cap of 0 unlocks.
        if (m_watch.weaponLimit < 1 || cap < 1) {
            game.SetRoomWeaponLimit(false);
            PostNotice(u"OnlineSys_WeaponCapUnlock", args);
        } else {
            game.SetRoomWeaponLimit(true);
            args.flags |= NoticeArgs::kValue1;
            args.value1 = cap;
            PostNotice(u"OnlineSys_WeaponCapLock", args);
        }
    }
    if (m_watch.Take(RoomWatch::kArmourLimit)) {
        const int32_t cap = game.GetArmourCap();
        NoticeArgs args = MissionArgs();
        if (m_watch.armourLimit < 1 || cap < 1) {
            PostNotice(u"OnlineSys_ArmorCapUnlock", args);
        } else {
            const int32_t soldierClass = game.GetSoldierClass(0);
            float base = 0.0f;
            float perArmour = 0.0f;
            game.GetArmourRule(soldierClass, &base, &perArmour);
            args.flags |= NoticeArgs::kValue1 | NoticeArgs::kSoldierType;
            args.soldierType = soldierClass;
            // The cap is shown as the resulting value for the first local player's class, with the
            // fraction cut off. A cap of 25, 0.5 per armour and a base of 200 give 212.5, shown as
            // 212.
            args.value1 = static_cast<int32_t>(static_cast<float>(cap) * perArmour + base);
            PostNotice(u"OnlineSys_ArmorCapLock", args);
        }
    }
}

void Network::PostNotice(const char16_t* key, NoticeArgs args) { ShowSystemNotice(key, args); }

// Sends the count alone, without rebuilding the other properties. It uses m_room unchecked, so the
// caller must have tested it, as Update does.
void Network::PublishMemberCount() {
    PropertyMap count;
    count[kMemberCountKey] = PropertyValue::Integer(m_watch.memberCount, 2);
    m_room->SetProperties(count);
}

// Gathers the host's settings into m_roomProperties and sends them all; for anyone but the host it
// does nothing. The map lives on between calls, so it also serves as the memory of what was last
// sent, from which missing phrases and empty texts are filled.
void Network::PublishRoomProperties() {
    if (!m_room.IsValid() || !m_room->IsHost()) return;
    NetworkGameServices& game = GetGameServices();
    std::u16string hostName = GetLocalUserName();
    if (hostName.size() > kRoomNameLength) hostName.resize(kRoomNameLength);
    RoomSettingsRecord* settings = game.GetRoomSettings();
    int32_t phrases[2] = {-1, -1};
    for (int32_t k = 0; k < 2; ++k) {
        const uint32_t key = k == 0 ? kPhrase1Key : kPhrase2Key;
        // The step of 2 relies on the record's order: the second phrase's category and index must
        // lie two places after the first's.
        const int32_t category = settings ? settings->values[RoomSettingsRecord::kPhrase1Category + 2 * k] : -1;
        const int32_t index = settings ? settings->values[RoomSettingsRecord::kPhrase1Index + 2 * k] : -1;
        // A category with this bit set keeps the phrase last sent, or 0 if there was none. The -1
        // used without a settings record has the bit set as well and takes the same path.
        if (category & 0x8000) {
            const auto found = m_roomProperties.find(key);
            phrases[k] = found != m_roomProperties.end() ? found->second.AsInteger() : 0;
        } else {
            phrases[k] = PackPhrase(category, index);
        }
    }
    const std::u16string packageKey = game.GetPackageNameKey();
    const std::u16string japanese = AfterLabel(LookUpText((packageKey + u"_JP").c_str()));
    const std::u16string english = AfterLabel(LookUpText((packageKey + u"_EN").c_str()));
    std::u16string roomName = settings ? TextOf(settings->name, kRoomNameLength) : std::u16string();
    std::u16string freeWord = settings ? TextOf(settings->freeWord, kFreeWordLength) : std::u16string();
    // Yields the text last sent under the key, cut to the given length, or an empty one if the key
    // is absent or holds another type.
    const auto keptText = [&](uint32_t key, size_t most) {
        const auto found = m_roomProperties.find(key);
        std::u16string text;
        if (found != m_roomProperties.end() && found->second.type == PropertyValue::kText) text = found->second.text;
        if (text.size() > most) text.resize(most);
        return text;
    };
    // An empty field falls back to the text last sent, which is also written into the record so
    // that record and room agree. This must happen before the map is overwritten below.
    if (roomName.empty()) {
        roomName = keptText(kRoomNameKey, kRoomNameLength);
        if (settings) CopyText(settings->name, roomName, kRoomNameLength);
    }
    if (freeWord.empty()) {
        freeWord = keptText(kFreeWordKey, kFreeWordLength);
        if (settings) CopyText(settings->freeWord, freeWord, kFreeWordLength);
    }
    const int32_t mission = game.GetMission();
    // The room properties count difficulty from 1, so the game's 0 is sent as 1. The owner's "df"
    // parameter read in UpdateRoomValues has no such shift.
    const int32_t difficulty = game.GetDifficulty() + 1;
    PropertyMap& p = m_roomProperties;
    p[kHostNameKey] = PropertyValue::Text(hostName, 2);
    p[kPackageJapaneseKey] = PropertyValue::Text(japanese, 2);
    p[kPackageEnglishKey] = PropertyValue::Text(english, 2);
    p[kRoomNameKey] = PropertyValue::Text(roomName, 2);
    p[kFreeWordKey] = PropertyValue::Text(freeWord, 2);
    p[kPhrase1Key] = PropertyValue::Integer(phrases[0], 2);
    p[kPhrase2Key] = PropertyValue::Integer(phrases[1], 2);
    // The member count the frame update publishes, not a constant that
    // would undo it.
    p[kMemberCountKey] = PropertyValue::Integer(std::max(m_watch.memberCount, 1), 2);
    p[1] = PropertyValue::Integer(0, 1);
    p[2] = PropertyValue::Integer(game.GetContentId(), 1);
    // Mission and difficulty are each written under two keys with different second arguments; a
    // change to one has to be made to its twin.
    p[kMissionKey] = PropertyValue::Integer(mission, 2);
    p[4] = PropertyValue::Integer(mission, 1);
    p[kDifficultyKey] = PropertyValue::Integer(difficulty, 2);
    p[8] = PropertyValue::Integer(difficulty, 1);
    p[kWeaponLimitKey] = PropertyValue::Integer(settings ? settings->values[RoomSettingsRecord::kWeaponLimit] : 0, 2);
    p[kArmourLimitKey] = PropertyValue::Integer(settings ? settings->values[RoomSettingsRecord::kArmourLimit] : 0, 2);
    m_room->SetProperties(p);
}

// Fills the local settings record from a room's properties. A key that is absent or of the wrong
// type gives an empty text or 0, so old values are overwritten, unlike in UpdateRoomValues, where
// a missing parameter leaves the field alone. Mission, difficulty and limits are not read here.
void Network::ReadRoomProperties(const PropertyMap& properties) {
    RoomSettingsRecord* settings = GetGameServices().GetRoomSettings();
    if (!settings) return;
    const auto text = [&](uint32_t key) {
        const auto found = properties.find(key);
        return found != properties.end() && found->second.type == PropertyValue::kText ? found->second.text
                                                                                        : std::u16string();
    };
    const auto number = [&](uint32_t key) {
        const auto found = properties.find(key);
        return found != properties.end() && found->second.type == PropertyValue::kInteger ? found->second.AsInteger()
                                                                                           : 0;
    };
    CopyText(settings->name, text(kRoomNameKey), kRoomNameLength);
    CopyText(settings->freeWord, text(kFreeWordKey), kFreeWordLength);
    UnpackPhrase(number(kPhrase1Key), &settings->values[RoomSettingsRecord::kPhrase1Category],
                 &settings->values[RoomSettingsRecord::kPhrase1Index]);
    UnpackPhrase(number(kPhrase2Key), &settings->values[RoomSettingsRecord::kPhrase2Category],
                 &settings->values[RoomSettingsRecord::kPhrase2Index]);
}

// Member callback, with the Network pointer carried in userData. It only formats the text and
// appends it to m_watch; Update collects it on the frame and does the posting, since this may run
// on the worker. Kind 0 is a join and any other value a leave; local members are ignored.
void Network::OnRoomMemberChanged(int32_t kind, const Users::UserPtr& member, uint64_t userData) {
    auto* network = reinterpret_cast<Network*>(userData);
    if (!network || !member || !member->IsRemote()) return;
    NoticeArgs args;
    args.SetMember(0, member);
    std::u16string text;
    if (FormatSystemNotice(text, kind == 0 ? u"OnlineSys_JoinRoom" : u"OnlineSys_LeaveRoom", args) && !text.empty())
        network->m_watch.AppendNotice(std::move(text));
}

}  // namespace net
