/*
 * Carries room descriptions between the game's settings, the numbered properties of a lobby room
 * and the records a room list shows. A search turns its conditions into a query, hands it to
 * Network and collects the found rooms into records; a request creates or joins a room and hands
 * the job to Network. Both are driven by repeated Update calls, with a reported flag that keeps a
 * result from being announced twice. Difficulty is stored as one more than the game's number, so
 * the writer, the query and the reader must keep the same offset.
 */
#include "net/sync/RoomRecords.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "net/session/Clock.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomText.h"

namespace net {

namespace {

// The text of a key; the key itself when there is no text for it.
std::u16string TextOrKey(const char16_t* key) {
    std::u16string text = LookUpText(key);
    return text.empty() ? std::u16string(key) : text;
}

// A property of another type counts as missing, so its text field is never read by mistake.
std::u16string TextProperty(const PropertyMap& map, uint32_t id) {
    const auto found = map.find(id);
    return found != map.end() && found->second.type == PropertyValue::kText ? found->second.text : std::u16string();
}

// A missing property and a stored 0 look the same to the caller; ReadFoundRoom relies on this for
// difficulty and user text.
int32_t IntegerProperty(const PropertyMap& map, uint32_t id) {
    const auto found = map.find(id);
    return found != map.end() && found->second.type == PropertyValue::kInteger ? found->second.AsInteger() : 0;
}

// A mission the game data holds, else -1.
int32_t CheckedMission(int32_t mission) {
    return mission >= 0 && mission < Network::GetGameServices().GetMissionCount() ? mission : -1;
}
// The -1 marks a value not to be used: Join leaves the game's own difficulty in place for it.
int32_t CheckedDifficulty(int32_t difficulty) { return difficulty >= 0 && difficulty <= kLastDifficulty ? difficulty : -1; }

}  // namespace

// ---- Properties ------------------------------------------------------------------

void RoomPropertySet::SetTime(uint64_t time) {
    PropertyValue value;
    value.scope = 2;
    // Typed as a 64-bit integer, unlike the values read by IntegerProperty, which would answer 0
    // for it.
    value.type = PropertyValue::kInteger64;
    value.number = time;
    m_map[kTimeId] = value;
}

// Returns a copy. A missing id answers integer 0 instead of failing, so a caller may use AsInteger
// on the result straight away.
PropertyValue RoomPropertySet::Get(uint32_t id) const {
    const auto found = m_map.find(id);
    return found != m_map.end() ? found->second : PropertyValue::Integer(0);
}

// ---- Records ---------------------------------------------------------------------

namespace LobbyInfo {

// In a search -1 means no condition, and BuildQuery leaves such a filter out; in a found room it
// means no usable value. The member counts are not filters and start at 0.
void Parameter::Reset() {
    contentId = mission = difficulty = weaponLimit = armourLimit = -1;
    roomName.clear();
    packageJapanese.clear();
    packageEnglish.clear();
    hostName.clear();
    memberCount = memberLimit = 0;
    phrase1 = phrase2 = -1;
    chat = userText = -1;
    freeWord.clear();
}

// Starts with Reset, so a reused record keeps nothing of the previous room. Mission and difficulty
// are checked against the game data and the room name and free word are cut; the limits, phrases
// and content id are taken as they come. The result is always true.
bool Parameter::ReadFoundRoom(ILobby::Rooms::RoomInfo& room) {
    Reset();
    memberCount = room.GetNumMembers();
    memberLimit = room.GetMemberLimit();
    const PropertyMap& map = room.GetProperties();
    hostName = TextProperty(map, RoomProperty::kHostName);
    packageJapanese = AfterLabel(TextProperty(map, RoomProperty::kPackageJapanese), Network::kRoomNameLength);
    packageEnglish = AfterLabel(TextProperty(map, RoomProperty::kPackageEnglish), Network::kRoomNameLength);
    roomName = Cut(TextProperty(map, RoomProperty::kRoomName), Network::kRoomNameLength);
    freeWord = Cut(TextProperty(map, RoomProperty::kFreeWord), Network::kFreeWordLength);
    phrase1 = IntegerProperty(map, RoomProperty::kPhrase1);
    phrase2 = IntegerProperty(map, RoomProperty::kPhrase2);
    contentId = IntegerProperty(map, RoomProperty::kContentId);
    mission = CheckedMission(IntegerProperty(map, RoomProperty::kMission));
    // Undoes the stored offset: 3 becomes 2, and a missing property, read as 0, becomes -1 rather
    // than the lowest difficulty.
    difficulty = CheckedDifficulty(IntegerProperty(map, RoomProperty::kDifficulty) - 1);
    chat = IntegerProperty(map, RoomProperty::kChat);
    userText = IntegerProperty(map, RoomProperty::kUserText);
    weaponLimit = IntegerProperty(map, RoomProperty::kWeaponLimit);
    armourLimit = IntegerProperty(map, RoomProperty::kArmourLimit);
    // The room does not show user text, or has no such property: its name and free word give way
    // to fixed texts and its phrases are dropped. This must follow the reads above, which would
    // otherwise put the room's own texts back.
    if (userText == 0) {
        roomName = TextOrKey(u"Online_UGC_RoomName");
        freeWord = TextOrKey(u"Online_UGC_Freeword");
        phrase1 = phrase2 = -1;
    }
    return true;
}

// A saved keyword excludes the filters: roomName is set and every filter stays at -1, in line with
// BuildQuery, which ignores them when there is a name.
void SearchInfo::LoadSaved(const RoomSearchRecord& saved) {
    Reset();
    const std::u16string keyword = TextOf(saved.text, Network::kRoomNameLength);
    if (!keyword.empty()) {
        roomName = keyword;
        return;
    }
    // The positions are the layout of the saved record. Changing the order here alone would hand
    // each number to another condition.
    mission = saved.filters[0];
    difficulty = saved.filters[1];
    weaponLimit = saved.filters[2];
    armourLimit = saved.filters[3];
    chat = saved.filters[4];
    userText = saved.filters[5];
    contentId = saved.filters[6];
}

// Fills query with the wanted properties and returns a mask telling which conditions were used,
// one bit for each. Conditions at -1 add neither a property nor a bit.
int32_t SearchInfo::BuildQuery(RoomPropertySet& query) const {
    int32_t mask = 0;
    tpk::DebugPrint(u"Lobby_CreateQuery :: %ls\n", FormatDateStamp(kQueryTime).c_str());
    query.SetInteger(RoomProperty::kZero, 1, 0);
    query.SetInteger(RoomProperty::kSearchable, 1, 1);
    // With chat disabled the condition becomes 0 even if it was -1, so the query asks for rooms
    // without chat instead of any room. User text works the same way in the next line.
    const int32_t chatValue = IsChatEnabled() ? chat : 0;
    const int32_t userTextValue = IsUgcEnabled() ? userText : 0;
    // A name search uses none of the filters and returns mask 0. It asks for rooms with user text,
    // since ReadFoundRoom shows a fixed name for the others.
    if (!roomName.empty()) {
        query.SetText(RoomProperty::kRoomName, roomName);
        query.SetInteger(RoomProperty::kUserText, 2, 1);
        return mask;
    }
    query.SetTime(kQueryTime);
    // A window rather than an exact match: mission 20 gives bounds of 25 and 15 under a single
    // mask bit. The bounds are not clamped, so mission 2 gives a lower one of -3.
    if (mission != -1) {
        query.SetInteger(RoomProperty::kMissionAtMost, 2, mission + 5);
        query.SetInteger(RoomProperty::kMissionAtLeast, 2, mission - 5);
        mask |= QueryMask::kMission;
    }
    // Uses the stored offset: condition 0 looks for 1.
    if (difficulty != -1) {
        query.SetInteger(RoomProperty::kDifficulty, 2, difficulty + 1);
        mask |= QueryMask::kDifficulty;
    }
    if (weaponLimit != -1) {
        query.SetInteger(RoomProperty::kWeaponLimit, 2, weaponLimit);
        mask |= QueryMask::kWeaponLimit;
    }
    if (armourLimit != -1) {
        query.SetInteger(RoomProperty::kArmourLimit, 2, armourLimit);
        mask |= QueryMask::kArmourLimit;
    }
    if (chatValue != -1) {
        query.SetInteger(RoomProperty::kChat, 2, chatValue);
        mask |= QueryMask::kChat;
    }
    if (userTextValue != -1) {
        query.SetInteger(RoomProperty::kUserText, 2, userTextValue);
        mask |= QueryMask::kUserText;
    }
    if (contentId != -1) {
        query.SetInteger(RoomProperty::kContentId, 1, contentId);
        mask |= QueryMask::kContentId;
    }
    return mask;
}

}  // namespace LobbyInfo

// ---- Search ----------------------------------------------------------------------

bool RoomSearch::Start(const LobbyInfo::SearchInfo& conditions) {
    m_pending = 1;
    // Cleared for a new search only; StartNextPage leaves the list alone so that pages add up.
    m_found.clear();
    m_timer.SetLimitMs(kTimeoutMs);
    m_timer.SetStopped(false);
    m_timer.Restart();
    m_started = true;
    m_reported = 0;
    RoomPropertySet query;
    const int32_t mask = conditions.BuildQuery(query);
    Network* network = Network::GetInstance();
    return network && network->StartRoomQuery(nullptr, query.Map(), mask);
}

// Continues the current query; the rooms of the next page are appended to m_found by Update.
// Clearing m_reported is what lets the callback run again for this page.
bool RoomSearch::StartNextPage() {
    m_pending = 1;
    m_reported = 0;
    m_timer.SetLimitMs(kTimeoutMs);
    m_timer.SetStopped(false);
    m_timer.Restart();
    m_started = true;
    Network* network = Network::GetInstance();
    return network && network->QueryNextRooms();
}

// Meant to be called repeatedly: true while the search still waits, false when nothing is left to
// do, whether rooms were found, the query failed or no search was started.
bool RoomSearch::Update() {
    // A record never started has nothing to wait for; one that has answered
    // leaves the facade's rooms alone (taking them again would find the
    // emptied query and lose the count of rooms the next page skips).
    if (!m_started || (!m_pending && m_reported)) return false;
    // The limit acts as a minimum wait: until it has run out the query is not polled, even if an
    // answer is already there.
    if (m_timer.IsStopped() || !m_timer.IsExpired()) return true;
    Network* network = Network::GetInstance();
    if (network && !network->PollRoomQuery()) return true;
    // A missing facade counts as a failure, so the caller still gets its callback instead of
    // waiting for an answer that cannot come.
    const bool failed = !network || network->IsRoomQueryFailed();
    if (m_pending) {
        m_pending = 0;
        m_fullPage = 0;
        if (!failed) {
            const std::vector<ILobby::Rooms::RoomPtr>& rooms = network->GetFoundRooms();
            // A full page hints that more rooms may follow. If the last page holds exactly
            // kPageSize rooms this is 1 as well.
            m_fullPage = rooms.size() == static_cast<size_t>(ILobby::kPageSize) ? 1 : 0;
            CollectRooms(m_found, rooms);
        }
    }
    if (!m_reported) {
        // Set before the callback: one that starts the next page clears the flag again, and
        // setting it afterwards would let that page end without a report.
        m_reported = 1;
        if (m_callback) m_callback(m_user, !failed, failed ? 1 : 0);
    }
    return false;
}

// Appends one record per entry, in the same order, without clearing out first.
void RoomSearch::CollectRooms(std::vector<LobbyInfo::RoomInfoPtr>& out, const std::vector<ILobby::Rooms::RoomPtr>& rooms) {
    for (size_t i = 0; i < rooms.size(); ++i) {
        LobbyInfo::RoomInfoPtr record(new LobbyInfo::RoomInfo(rooms[i]));
        if (rooms[i] && !rooms[i]->GetProperties().empty()) {
            record->ReadFoundRoom(*rooms[i]);
        } else {
            // A null room or one without properties still gets a row, filled with fixed values.
            // Its position within the page serves as the host name, so the third entry shows "2".
            record->Reset();
            record->contentId = 0;
            record->mission = 10;
            record->difficulty = 2;
            record->weaponLimit = 0;
            record->armourLimit = 1;
            record->roomName = kPlaceholderRoomName;
            record->freeWord = kPlaceholderRoomName;
            record->hostName = tpk::FormatWideString(u"%d", static_cast<int32_t>(i));
            record->phrase1 = record->phrase2 = -1;
            record->chat = 0;
        }
        out.push_back(record);
    }
}

// ---- Requests --------------------------------------------------------------------

void RoomRequest::BuildRoomProperties(const RoomSetup& setup, RoomPropertySet& set, bool chat, bool userText) {
    NetworkGameServices& game = Network::GetGameServices();
    RoomSettingsRecord* current = game.GetRoomSettings();
    // A side effect of building: the game's current settings become those of the setup.
    // PublishMemberData reads the same record for the host's values, so both tell the same room.
    if (current) *current = setup.settings;
    const std::u16string host = Cut(GetLocalUserName(), Network::kRoomNameLength);
    const std::u16string packageKey = game.GetPackageNameKey();
    const std::u16string japanese = AfterLabel(LookUpText((packageKey + u"_JP").c_str()), Network::kRoomNameLength);
    const std::u16string english = AfterLabel(LookUpText((packageKey + u"_EN").c_str()), Network::kRoomNameLength);
    const RoomSettingsRecord& settings = setup.settings;
    using V = RoomSettingsRecord;
    set.SetText(RoomProperty::kHostName, host);
    set.SetText(RoomProperty::kPackageJapanese, japanese);
    set.SetText(RoomProperty::kPackageEnglish, english);
    set.SetText(RoomProperty::kRoomName, TextOf(settings.name, Network::kRoomNameLength));
    set.SetText(RoomProperty::kFreeWord, TextOf(settings.freeWord, Network::kFreeWordLength));
    set.SetInteger(RoomProperty::kPhrase1, 2, PackPhrase(settings.values[V::kPhrase1Category], settings.values[V::kPhrase1Index]));
    set.SetInteger(RoomProperty::kPhrase2, 2, PackPhrase(settings.values[V::kPhrase2Category], settings.values[V::kPhrase2Index]));
    set.SetInteger(RoomProperty::kMemberCount, 2, 1);
    set.SetInteger(RoomProperty::kZero, 1, 0);
    set.SetInteger(RoomProperty::kContentId, 1, game.GetContentId());
    set.SetInteger(RoomProperty::kSearchable, 1, 1);
    const Network* network = Network::GetInstance();
    // Online with a session, the network's chat flag can turn chat off but not on: when the caller
    // passes false the property is 0 either way.
    const bool chatOff = game.IsOnlineMode() && network && network->HasAnySession() && !network->GetChatFlag();
    set.SetInteger(RoomProperty::kChat, 2, chatOff ? 0 : (chat ? 1 : 0));
    set.SetInteger(RoomProperty::kUserText, 2, userText ? 1 : 0);
    set.SetTime(CurrentDateStampTime());
    // Mission and difficulty are each stored under two ids. ReadFoundRoom reads the first of each
    // pair, so a change to the stored form belongs in both lines.
    set.SetInteger(RoomProperty::kMission, 2, setup.mission);
    set.SetInteger(RoomProperty::kMissionCopy, 1, setup.mission);
    // Difficulty 0 is stored as 1, which leaves 0 to mean no value.
    set.SetInteger(RoomProperty::kDifficulty, 2, setup.difficulty + 1);
    set.SetInteger(RoomProperty::kDifficultyCopy, 1, setup.difficulty + 1);
    set.SetInteger(RoomProperty::kWeaponLimit, 2, settings.values[V::kWeaponLimit]);
    set.SetInteger(RoomProperty::kArmourLimit, 2, settings.values[V::kArmourLimit]);
}

// Starts the creation and returns without waiting; the outcome comes through Update. False means
// there is no facade or it did not accept the request.
bool RoomRequest::Create(const RoomSetup& setup, bool chat, bool userText) {
    m_cancelled = 0;
    m_reported = 0;
    m_startTime = GetClock().Counter();
    NetworkGameServices& game = Network::GetGameServices();
    m_packIndex = game.GetCurrentPackageIndex();
    RoomPropertySet set;
    BuildRoomProperties(setup, set, chat, userText);
    Network* network = Network::GetInstance();
    const Network::LobbySession lobby = network ? network->GetLobbySession() : Network::LobbySession();
    // Drops the job of an earlier request, so that without a lobby session the old one is not
    // handed on as this one.
    m_job.Reset();
    if (lobby.IsValid()) {
        const int32_t players[2] = {0, 1};
        // One player passes index 0 alone, two pass both entries of players.
        const int32_t count = std::clamp(game.GetLocalPlayerCount(), 1, 2);
        m_job = lobby->CreateRoom(players, count, setup.settings.values[RoomSettingsRecord::kPublicSlots],
                                  setup.settings.values[RoomSettingsRecord::kPrivateSlots], set.Map());
    }
    if (!network) return false;
    // Taken from the finished properties, not the arguments, because chat may have been turned off
    // while building. Setting the flags earlier would also change the chat flag that
    // BuildRoomProperties reads.
    network->SetChatFlag(set.Get(RoomProperty::kChat).AsInteger() != 0);
    network->SetUserTextFlag(set.Get(RoomProperty::kUserText).AsInteger() != 0);
    return network->RequestJoinRoom(m_job, &set.Map());
}

// Adopts the found room's settings into the game data, finds its package and starts the join. A
// contentOverride of 0 or more replaces the room's content id in the package lookup.
bool RoomRequest::Join(const LobbyInfo::RoomInfoPtr& room, bool chat, bool userText, int32_t contentOverride) {
    m_cancelled = 0;
    m_startTime = GetClock().Counter();
    const ILobby::Rooms::RoomPtr found = room ? room->GetFoundRoom() : ILobby::Rooms::RoomPtr();
    Network* network = Network::GetInstance();
    if (!found || !network) return false;
    network->SetChatFlag(chat);
    network->SetUserTextFlag(userText);
    NetworkGameServices& game = Network::GetGameServices();
    // Reads the room's properties afresh, as the record passed in may hold the placeholder values
    // of CollectRooms.
    LobbyInfo::RoomInfo scratch(found);
    scratch.ReadFoundRoom(*found);
    if (RoomSettingsRecord* current = game.GetRoomSettings()) {
        CopyText(current->name, scratch.roomName, Network::kRoomNameLength);
        CopyText(current->freeWord, scratch.freeWord, Network::kFreeWordLength);
    }
    // A value the game data cannot hold leaves the game data's own.
    if (scratch.mission >= 0) game.SetMission(scratch.mission, false);
    if (scratch.difficulty >= 0) game.SetDifficulty(scratch.difficulty, false);
    // An override of 0 counts as given: with content id 3, override 0 looks for 0 and override -1
    // looks for 3.
    m_packIndex = game.FindOnlinePackage(contentOverride >= 0 ? contentOverride : scratch.contentId);
    if (m_packIndex < 0) {
        // Reported from here because no job is started that Update could finish. The flag is set
        // first, which also keeps Update from reporting a second time.
        m_reported = 1;
        tpk::DebugPrint("net::RoomRequest::Join : the room's package is not in the package list\n");
        if (m_callback) m_callback(m_user, Result{-1, kNoPackage, 0});
        return false;
    }
    m_reported = 0;
    m_job = found->Join();
    return network->RequestJoinRoom(m_job, &found->GetProperties());
}

// True once the job is over, and again on later calls while the job is kept; the callback runs
// just the first time. False means no job, one still running, or a joined room not yet installed.
bool RoomRequest::Update() {
    if (!m_job) return false;
    const bool done = !m_job->IsValid() || m_job->IsComplete();
    if (done && !m_reported) {
        // A cancel outweighs the job's own result: a join that succeeds after it is still reported
        // as kFailed, without waiting for the room to be installed.
        const int32_t code = m_cancelled ? kFailed : GetResultCode();
        // The network installs a joined room in its next frame update: a
        // success reported before that would send the caller on into a room
        // that is not there yet.
        const Network* network = Network::GetInstance();
        if (code == kDone && network && network->IsJoiningRoom()) return false;
        // Set before the callback, so an Update called from inside it does not report again. done
        // is a local, so the callback may also drop the job through Reset.
        m_reported = 1;
        const int32_t error = m_job->IsFailed() ? 1 : 0;
        if (m_callback) m_callback(m_user, Result{m_packIndex, code, error});
    }
    return done;
}

// The order of the tests matters: the job is asked about failure once it is complete, and about
// rejection once it has failed. No job, or one no longer valid, counts as kDone.
int32_t RoomRequest::GetResultCode() const {
    if (!m_job || !m_job->IsValid()) return kDone;
    if (!m_job->IsComplete()) return kPending;
    if (!m_job->IsFailed()) return kDone;
    return (*m_job)->IsRejected() ? kRefused : kFailed;
}

// Without a job Update returns false at once, so no callback follows. m_cancelled stays as it is
// until the next Create or Join clears it.
void RoomRequest::Reset() {
    m_packIndex = -1;
    m_reported = 0;
    m_job.Reset();
}

// ---- Text check ------------------------------------------------------------------

bool TextVerifier::AddText(const std::u16string& text) {
    (void)text;
    return false;
}

bool TextVerifier::Start() {
    // With no jobs to wait for, the callback runs inside this call, before Start returns, so the
    // caller must be ready for it by then.
    if (m_jobs == 0) {
        if (m_callback) m_callback(m_user, kAccepted);
        return true;
    }
    return true;
}

}  // namespace net
