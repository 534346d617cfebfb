/*
 * Publishes the local players' values as text in their parameter sets, and reads members' sets
 * back into numbers, room settings and list records. Writers run through one loop over the local
 * users, and readers go through two small helpers; both hold a set's lock just while they use it.
 * A host's set carries mission, difficulty, limits and room texts beside its own equipment, so the
 * room getters need to read that one user alone. Nothing is cached between calls: functions that
 * need the room session look it up anew.
 */
#include "net/sync/RoomMemberData.h"

#include <algorithm>
#include <cstdio>

#include "net/session/Parameters.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomText.h"

namespace net {

namespace {

// Bound for a class number read from a member. It is fixed here, while ComputeClearRate asks the
// game data for its class count.
constexpr int32_t kSoldierClasses = 4;

std::string Decimal(int32_t value) { return std::to_string(value); }

// Runs write for each matching local user that has a parameter set, with that set's lock held for
// the whole call. Values written in one callback therefore appear together to anyone who takes the
// same lock. userIndex is a position in the room's list of local users.
template <typename Write>
void ForLocalUsers(int32_t userIndex, Write write) {
    const Network::RoomSession room = CurrentRoom();
    if (!room.IsValid()) return;
    Users::UserList local;
    room->GetLocalUsers(local);
    for (size_t i = 0; i < local.Count(); ++i) {
        // The test for -1 has to come first: cast to size_t it would be a huge number that matches
        // no position.
        if (userIndex != -1 && static_cast<size_t>(userIndex) != i) continue;
        const Users::UserPtr& user = local[i];
        const tpk::ut::SmartPtr<Parameters> set = user ? user->GetParameters() : tpk::ut::SmartPtr<Parameters>();
        if (!set) continue;
        // Declared after set and so destroyed before it: the lock is released while set still
        // holds the parameters.
        tpk::th::ScopedLeave guard(set->Mutex());
        write(*set, user);
    }
}

// A number of the user's set; false when missing or no digits start it.
bool ReadNumber(const Users::UserPtr& user, const char* key, int32_t* out) {
    const tpk::ut::SmartPtr<Parameters> set = user ? user->GetParameters() : tpk::ut::SmartPtr<Parameters>();
    if (!set) return false;
    tpk::th::ScopedLeave guard(set->Mutex());
    return ReadInt(*set, key, out);
}

// Empty also when the user is null or has no set, so callers take empty text as no value.
std::u16string ReadText(const Users::UserPtr& user, const char* key) {
    const tpk::ut::SmartPtr<Parameters> set = user ? user->GetParameters() : tpk::ut::SmartPtr<Parameters>();
    if (!set) return {};
    tpk::th::ScopedLeave guard(set->Mutex());
    return WideValue(set->Find(key));
}

// A host value: 0 read, else the default and 2; without a host 2 and the
// output untouched.
template <typename Check>
int32_t ReadHostNumber(const char* key, int32_t fallback, int32_t* out, Check valid) {
    const Network::RoomSession room = CurrentRoom();
    const Users::UserPtr host = room.IsValid() ? room->GetHost() : Users::UserPtr();
    if (!host) return kValueNotRead;
    int32_t value = 0;
    // The number goes to a local first, so a refused one never reaches out. With 10 missions, a
    // host value of "12" parses but fails valid, and the caller gets the fallback with
    // kValueNotRead.
    if (ReadNumber(host, key, &value) && valid(value)) {
        *out = value;
        return kValueRead;
    }
    *out = fallback;
    return kValueNotRead;
}

// Check for the two equipment limits: whatever number parses is passed on, negative ones included.
bool AnyNumber(int32_t) { return true; }

}  // namespace

std::string UserIdText(const Users::UserPtr& user) { return user ? user->GetKey() : std::string(); }

ISessionManager::Session<IRoom> CurrentRoom() {
    Network* network = Network::GetInstance();
    return network ? network->GetRoomSession() : Network::RoomSession();
}

// Each call looks up the room and takes the lock again, so of two calls in a row a reader may see
// the first value without the second.
void SetLocalUserValue(int32_t userIndex, const char* key, const std::string& text) {
    ForLocalUsers(userIndex, [&](Parameters& set, const Users::UserPtr&) { set.Set(key, text); });
}

void SetLocalUserText(const char* key, const std::u16string& text) {
    ForLocalUsers(-1, [&](Parameters& set, const Users::UserPtr&) { set.SetWide(key, text); });
}

// Each mission, class and difficulty weighs the same. With 2 missions and 4 classes share is 1/40,
// so 10 marks give 25 percent. Bit d of a marks byte stands for difficulty d, and the 5 must stay
// equal to kLastDifficulty + 1, or a full clear would not come to 100.
float ComputeClearRate() {
    NetworkGameServices& game = Network::GetGameServices();
    const int32_t missions = game.GetMissionCount();
    const int32_t classes = game.GetSoldierClassCount();
    // Keeps the division below from having a zero divisor when the game data has no missions or
    // classes.
    if (missions <= 0 || classes <= 0) return 0.0f;
    const float share = 1.0f / static_cast<float>(missions * classes * 5);
    float sum = 0.0f;
    for (int32_t m = 0; m < missions; ++m) {
        for (int32_t c = 0; c < classes; ++c) {
            const uint8_t marks = game.GetClearMarks(m, c);
            for (int32_t d = 0; d <= kLastDifficulty; ++d)
                if (marks & (1u << d)) sum += share;
        }
    }
    return sum * 100.0f;
}

int32_t GetChatStateOfUser(const Users::UserPtr& user) {
    const Network::RoomSession room = CurrentRoom();
    if (room.IsValid()) return room->GetChatStateOfUser(user);
    return IsChatEnabled() ? 0 : 4;
}

// The values are a snapshot of the game data at the time of the call. Equipment is written per
// player, the rest to every local user alike, except the chat state, which is asked for each user.
void PublishMemberData(int32_t location) {
    const Network::RoomSession room = CurrentRoom();
    if (!room.IsValid()) return;
    NetworkGameServices& game = Network::GetGameServices();
    // Player 0 is published even when the game counts no players. Player p writes to local user p;
    // where the room has no such user the write has no effect.
    const int32_t players = std::clamp(game.GetLocalPlayerCount(), 1, 2);
    for (int32_t p = 0; p < players; ++p) {
        for (int32_t k = 0; k < 4; ++k) SetLocalUserValue(p, RoomPropertyKey::kWeapons[k], Decimal(game.GetPlayerWeapon(p, k)));
        const int32_t soldierClass = game.GetSoldierClass(p);
        SetLocalUserValue(p, RoomPropertyKey::kSoldierClass, Decimal(soldierClass));
        float base = 0.0f;
        float perArmour = 0.0f;
        game.GetArmourRule(soldierClass, &base, &perArmour);
        // The cast below drops the fraction: base 200 with 11 pieces at 1.5 each makes 216.5 and
        // is published as 216.
        const float durability = static_cast<float>(game.GetArmourCount(p)) * perArmour + base;
        SetLocalUserValue(p, RoomPropertyKey::kDurability, Decimal(static_cast<int32_t>(durability)));
    }
    char rate[32];
    // A rate of 33.3333 goes out as "33.33". GetRoomMemberList parses this text back, so both
    // sides must keep the same form.
    std::snprintf(rate, sizeof rate, "%.2f", static_cast<double>(ComputeClearRate()));
    SetLocalUserValue(-1, RoomPropertyKey::kClearRate, rate);
    if (room->IsHost()) {
        SetLocalUserValue(-1, RoomPropertyKey::kDifficulty, Decimal(game.GetDifficulty()));
        SetLocalUserValue(-1, RoomPropertyKey::kMission, Decimal(game.GetMission()));
    }
    // Uses the loop directly because the value depends on the user. The room is asked for the
    // state while the set's lock is held.
    ForLocalUsers(-1, [](Parameters& set, const Users::UserPtr& user) {
        set.Set(RoomPropertyKey::kChatState, Decimal(GetChatStateOfUser(user)));
    });
    SetLocalUserValue(-1, RoomPropertyKey::kLocation, Decimal(location));
    Network* network = Network::GetInstance();
    const RoomSettingsRecord* settings = game.GetRoomSettings();
    if (network && network->IsHost() && settings) {
        SetLocalUserValue(-1, RoomPropertyKey::kArmourLimit, Decimal(settings->values[RoomSettingsRecord::kArmourLimit]));
        SetLocalUserValue(-1, RoomPropertyKey::kWeaponLimit, Decimal(settings->values[RoomSettingsRecord::kWeaponLimit]));
        SetLocalUserText(RoomPropertyKey::kRoomName, TextOf(settings->name, Network::kRoomNameLength));
        SetLocalUserText(RoomPropertyKey::kFreeWord, TextOf(settings->freeWord, Network::kFreeWordLength));
        SetLocalUserValue(-1, RoomPropertyKey::kHosting, "1");
    } else {
        // Written rather than left out, so that a user who hosted earlier does not keep an old
        // "1".
        SetLocalUserValue(-1, RoomPropertyKey::kHosting, "0");
    }
}

// Brings changed settings into the game data, the local users' sets, the saved record and the
// room's properties. The properties are published last, when the sets and the saved record already
// hold the new values.
void UpdateRoomSettings(const RoomSetup& setup) {
    Network* network = Network::GetInstance();
    const Network::RoomSession room = CurrentRoom();
    if (!network || !room.IsValid()) return;
    NetworkGameServices& game = Network::GetGameServices();
    game.SetDifficulty(setup.difficulty, true);
    const RoomSettingsRecord& s = setup.settings;
    // One callback for all these keys, so a reader under the same lock gets the old settings or
    // the new ones, not a mix. The two phrases follow later under locks of their own.
    ForLocalUsers(-1, [&](Parameters& set, const Users::UserPtr& user) {
        set.SetWide(RoomPropertyKey::kRoomName, TextOf(s.name, Network::kRoomNameLength));
        set.Set(RoomPropertyKey::kMission, Decimal(setup.mission));
        set.Set(RoomPropertyKey::kDifficulty, Decimal(setup.difficulty));
        set.Set(RoomPropertyKey::kWeaponLimit, Decimal(s.values[RoomSettingsRecord::kWeaponLimit]));
        set.Set(RoomPropertyKey::kArmourLimit, Decimal(s.values[RoomSettingsRecord::kArmourLimit]));
        set.SetWide(RoomPropertyKey::kFreeWord, TextOf(s.freeWord, Network::kFreeWordLength));
        set.Set(RoomPropertyKey::kChatState, Decimal(GetChatStateOfUser(user)));
    });
    // While IsHandOver is true the saved record stays as it is; the sets and the room's properties
    // are updated all the same.
    if (!network->GetStateQueue().IsHandOver()) {
        if (RoomSettingsRecord* saved = game.GetSavedRoomSettings()) {
            const RoomSettingsRecord kept = *saved;
            *saved = s;
            // The whole record has been replaced by now. When online with a session and the user
            // text flag off, the player's saved name, free word and phrases are put back, and just
            // the other values change.
            if (game.IsOnlineMode() && network->HasAnySession() && !network->GetUserTextFlag()) {
                std::copy(std::begin(kept.name), std::end(kept.name), saved->name);
                std::copy(std::begin(kept.freeWord), std::end(kept.freeWord), saved->freeWord);
                // Relies on the phrase fields lying side by side in values. Another field placed
                // between them would be restored too.
                for (int32_t v = RoomSettingsRecord::kPhrase1Category; v <= RoomSettingsRecord::kPhrase2Index; ++v)
                    saved->values[v] = kept.values[v];
            }
        }
    }
    using V = RoomSettingsRecord;
    // Category and index travel as one number, packed as in BuildRoomProperties.
    SetLocalUserValue(-1, RoomPropertyKey::kPhrase1, Decimal(PackPhrase(s.values[V::kPhrase1Category], s.values[V::kPhrase1Index])));
    SetLocalUserValue(-1, RoomPropertyKey::kPhrase2, Decimal(PackPhrase(s.values[V::kPhrase2Category], s.values[V::kPhrase2Index])));
    network->PublishRoomProperties();
}

// With 50 missions a host value of 0 to 49 is accepted; 50 or -1 gives 0 with kValueNotRead.
// Mission 0 is also a real value, so a caller must look at the result to tell the two apart.
int32_t GetRoomMissionNumber(int32_t* out) {
    const int32_t missions = Network::GetGameServices().GetMissionCount();
    return ReadHostNumber(RoomPropertyKey::kMission, 0, out, [missions](int32_t v) { return v >= 0 && v < missions; });
}

// The fallback is 1, not the lowest difficulty 0.
int32_t GetRoomDifficulty(int32_t* out) {
    return ReadHostNumber(RoomPropertyKey::kDifficulty, 1, out, [](int32_t v) { return v >= 0 && v <= kLastDifficulty; });
}

int32_t GetRoomArmorLimit(int32_t* out) { return ReadHostNumber(RoomPropertyKey::kArmourLimit, 0, out, &AnyNumber); }
int32_t GetRoomWeaponLimit(int32_t* out) { return ReadHostNumber(RoomPropertyKey::kWeaponLimit, 0, out, &AnyNumber); }

// Keeps the contract of ReadHostNumber: without a host out is untouched, while a host without a
// name empties it, and both answer kValueNotRead.
int32_t GetRoomName(std::u16string* out) {
    const Network::RoomSession room = CurrentRoom();
    const Users::UserPtr host = room.IsValid() ? room->GetHost() : Users::UserPtr();
    if (!host) return kValueNotRead;
    std::u16string text = ReadText(host, RoomPropertyKey::kRoomName);
    const bool read = !text.empty();
    *out = read ? Cut(std::move(text), Network::kRoomNameLength) : std::u16string();
    return read ? kValueRead : kValueNotRead;
}

// The number is not range-checked here, so the caller must test it before using it as an index.
// Without a room the answer is false even if the user still has a set.
bool GetMemberValue(const Users::UserPtr& user, const char* key, int32_t* out) {
    if (!CurrentRoom().IsValid()) return false;
    return ReadNumber(user, key, out);
}

// With a cap of 25, level 25 passes and level 26 is over. A negative weapon, as in an empty slot,
// is never over the limit.
bool IsWeaponOverLimit(int32_t weapon) {
    NetworkGameServices& game = Network::GetGameServices();
    if (!game.GetRoomWeaponLimit() || weapon < 0) return false;
    const int32_t limit = game.GetWeaponCap();
    const int32_t level = game.GetWeaponLevel(weapon);
    // A disabled curve (-1) is the largest unsigned number: it never limits.
    return level >= 0 && static_cast<uint32_t>(level) > static_cast<uint32_t>(limit);
}

// Replaces the contents of out with new records, host first. When the facade or room is missing,
// out ends up empty rather than keeping the last list.
void GetRoomMemberList(std::vector<RoomMemberRecordPtr>& out) {
    out.clear();
    Network* network = Network::GetInstance();
    const Network::RoomSession room = CurrentRoom();
    if (!network || !room.IsValid()) return;
    NetworkGameServices& game = Network::GetGameServices();
    Users::UserList users;
    room->GetUsers(users);
    // Two passes instead of a sort: the host moves to the front and the others keep the session's
    // order.
    std::vector<Users::UserPtr> ordered;
    for (const Users::UserPtr& user : users)
        if (user && user->IsHost()) ordered.push_back(user);
    for (const Users::UserPtr& user : users)
        if (user && !user->IsHost()) ordered.push_back(user);
    // One of these conditions is enough to show GetName. The display name stands alone just when a
    // package is current, the mode is online, a session exists and the user text flag is off.
    const bool userTextShown =
        game.GetCurrentPackageIndex() < 0 || !game.IsOnlineMode() || !network->HasAnySession() || network->GetUserTextFlag();
    const int32_t weaponCount = game.GetWeaponCount();
    for (const Users::UserPtr& user : ordered) {
        RoomMemberRecordPtr record(new RoomMemberRecord);
        // Weak, so a list held by a screen does not keep a departed user alive.
        record->user = tpk::ut::WeakPtr<Users::User>(user);
        if (userTextShown) {
            record->name = user->GetName();
            if (game.ShowsNameDetail()) record->name += u"\n(" + user->GetDisplayName() + u")";
        } else {
            record->name = user->GetDisplayName();
        }
        // Shared by all the reads below, so each use must follow a successful ReadNumber;
        // otherwise the number of an earlier key could slip into another field.
        int32_t value = 0;
        if (ReadNumber(user, RoomPropertyKey::kSoldierClass, &value) && value >= 0 && value < kSoldierClasses)
            record->soldierClass = value;
        if (ReadNumber(user, RoomPropertyKey::kDurability, &value)) record->durability = value;
        for (int32_t k = 0; k < 4; ++k) {
            if (ReadNumber(user, RoomPropertyKey::kWeapons[k], &value) && value >= 0 && value < weaponCount)
                record->weapons[k] = value;
            // Judged by this machine's own limit and weapon levels, not by anything the member
            // sent. A slot left at -1 gives 0.
            record->overLimit[k] = IsWeaponOverLimit(record->weapons[k]) ? 1 : 0;
        }
        // A published 2 is not taken as it stands: the current room is asked for the state
        // instead. Other numbers are kept as sent.
        if (ReadNumber(user, RoomPropertyKey::kChatState, &value))
            record->chatState = value == 2 ? GetChatStateOfUser(user) : value;
        const std::u16string rate = ReadText(user, RoomPropertyKey::kClearRate);
        if (!rate.empty()) {
            // Narrowing unit by unit is enough for the digits and point a clear rate is published
            // with.
            const std::string narrow(rate.begin(), rate.end());
            char* end = nullptr;
            const float parsed = std::strtof(narrow.c_str(), &end);
            // When end has not moved, nothing was parsed and strtof returned 0; the record then
            // keeps -1 instead of showing a rate of 0.
            if (end != narrow.c_str()) record->clearRate = parsed;
        }
        if (ReadNumber(user, RoomPropertyKey::kLocation, &value) && value >= kLocationRoomMenu && value <= kLocationReady)
            record->location = value;
        // Has to come after the read of kLocation, because any text under kReady overrides the
        // published place.
        if (!ReadText(user, RoomPropertyKey::kReady).empty()) record->location = kLocationReady;
        out.push_back(record);
    }
}

}  // namespace net
