#include "platform/store/Store.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/Os.h"
#include "platform/os/TraceLine.h"
#include "platform/store/StoreClient.h"

namespace pal::store {

namespace {

struct Registration {
    uint32_t number;
    int32_t kind;
    Callback callback;
    void* user;
};

struct Posted {
    int32_t kind;
    std::vector<uint8_t> bytes;
};

struct State {
    std::atomic<bool> started{false};
    // The thread that started the client: the registrations are its alone.
    std::thread::id mainThread;
    uint64_t userId = 0;
    uint64_t legacyUserId = 0;
    std::string userName;
    std::string language;
    std::vector<Registration> registrations;
    uint32_t nextNumber = 1;
    std::mutex queueMutex;
    std::deque<Posted> queue;
    std::vector<std::string> achieved;
    std::vector<std::string> unstored;
    StatsFaults faults;
    struct Addon {
        uint32_t id;
        std::string name;
    };
    std::vector<Addon> addons;
    // The lobby, search and peer client; callers on other threads hold
    // copies of the handle while they call it, so Shutdown never pulls it
    // from under them.
    std::mutex clientMutex;
    std::shared_ptr<Client> client;
    LobbyFaults lobbyFaults;
    std::string personaName;
    VoiceCounts voice;
    std::mutex playedMutex;
    std::vector<uint64_t> playedWith;
};

// Our own application id; the store's game ids carry it in their low 24 bits.
constexpr uint32_t kAppId = 0x5E7A0A;
// The persona name as published: at most this many code page 932 bytes.
constexpr size_t kMaxPersonaBytes = 32;

State& GetState() {
    static State state;
    return state;
}

constexpr const char* kLanguages[] = {"japanese", "english", "tchinese"};

// A refused start: the reason goes to the trace and to the caller.
bool Refuse(std::string reason, std::string* whyNot) {
    pal::Trace("store::Startup: %s\n", reason.c_str());
    if (whyNot) *whyNot = std::move(reason);
    return false;
}

bool ParseUserId(const std::string& text, uint64_t* out) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (value == 0) return false;
    *out = value;
    return true;
}

// 64-bit FNV-1a of the user name: earlier builds took it whole as the
// user's id.
uint64_t NameHash(const std::string& name) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

// A stable account number per user name (the name's hash folded to 32
// bits), so that a user's save folder stays the same from run to run.
uint32_t AccountFromName(const std::string& name) {
    const uint64_t h = NameHash(name);
    const uint32_t folded = static_cast<uint32_t>(h ^ (h >> 32));
    return folded ? folded : 1;
}

// An account number becomes the user's id; a whole individual id is taken
// as it is.
bool UserIdFromSetting(const std::string& text, uint64_t* id) {
    uint64_t value = 0;
    if (!ParseUserId(text, &value)) return false;
    if (value <= 0xFFFFFFFFull) {
        *id = kIndividualIdBase | value;
        return true;
    }
    if (!IsValidStoreId(value) || ((value >> 52) & 0xF) != 1) return false;
    *id = value;
    return true;
}

bool ParseWhole(const std::string& text, uint64_t limit, uint64_t* out) {
    uint64_t value = 0;
    if (text == "0") {
        *out = 0;
        return true;
    }
    return ParseUserId(text, &value) && value <= limit && (*out = value, true);
}

bool ParseShare(const std::string& text, double* out) {
    if (text.empty() || text.size() > 32) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(value >= 0.0 && value <= 1.0)) return false;
    *out = value;
    return true;
}

// Cuts code page 932 text to at most limit bytes without splitting a
// two-byte character.
std::string CutShiftJis(const std::string& text, size_t limit) {
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t width = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
        if (at + width > limit) break;
        at += width;
    }
    return text.substr(0, std::min(at, text.size()));
}

// "id:name" pairs separated by commas; a malformed pair is left out with a
// trace line (the others still count).
std::vector<State::Addon> ParseAddons(const std::string& text) {
    std::vector<State::Addon> addons;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const size_t colon = pair.find(':');
        uint64_t id = 0;
        const std::string idText = pair.substr(0, colon);
        const std::string name = colon == std::string::npos ? std::string() : pair.substr(colon + 1);
        if (colon == std::string::npos || !ParseUserId(idText, &id) || id > 0x7FFFFFFFu || name.size() > 255) {
            pal::Trace("store::Startup: VEXARA_STORE_DLC: \"%s\" is no \"id:name\" pair (id 1 to 2147483647, "
                       "name at most 255 bytes); left out\n",
                       pair.c_str());
            continue;
        }
        if (static_cast<int32_t>(addons.size()) >= kMaxAddons) {
            pal::Trace("store::Startup: VEXARA_STORE_DLC: more than %d add-ons; the rest are left out\n", kMaxAddons);
            break;
        }
        addons.push_back({static_cast<uint32_t>(id), name});
    }
    return addons;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

Settings LoadSettings() {
    Settings s;
    s.userId = Env("VEXARA_STORE_USER_ID");
    s.userName = Env("VEXARA_STORE_USER_NAME");
    s.language = Env("VEXARA_STORE_LANGUAGE");
    s.addons = Env("VEXARA_STORE_DLC");
    // Set but empty counts for the hosts (no host); the others keep their
    // defaults unless set.
    if (std::getenv("VEXARA_STORE_HOSTS")) s.hosts = Env("VEXARA_STORE_HOSTS");
    if (const std::string v = Env("VEXARA_STORE_BIND"); !v.empty()) s.bind = v;
    if (const std::string v = Env("VEXARA_STORE_PORT"); !v.empty()) s.port = v;
    if (const std::string v = Env("VEXARA_STORE_WAIT_MS"); !v.empty()) s.wait = v;
    if (const std::string v = Env("VEXARA_STORE_LOSS"); !v.empty()) s.loss = v;
    if (const std::string v = Env("VEXARA_STORE_LOSS_SEED"); !v.empty()) s.lossSeed = v;
    return s;
}

bool Startup(const Settings& settings, std::string* whyNot) {
    State& st = GetState();
    if (st.started) return Refuse("the client already runs", whyNot);
    std::string language = settings.language.empty() ? std::string("english") : settings.language;
    bool known = false;
    std::string accepted;
    for (const char* l : kLanguages) {
        known = known || language == l;
        accepted += accepted.empty() ? l : std::string(", ") + l;
    }
    if (!known)
        return Refuse("VEXARA_STORE_LANGUAGE is \"" + language + "\"; the accepted values are " + accepted, whyNot);
    std::string name = settings.userName.empty() ? pal::os::GetUserName() : settings.userName;
    uint64_t id = 0;
    // What earlier builds took as the id: the setting's number as it is, or
    // the name's whole hash (never 0).
    uint64_t legacyId = 0;
    if (settings.userId.empty()) {
        id = kIndividualIdBase | AccountFromName(name);
        legacyId = NameHash(name);
        if (legacyId == 0) legacyId = 1;
    } else if (!UserIdFromSetting(settings.userId, &id) || !ParseUserId(settings.userId, &legacyId)) {
        return Refuse("VEXARA_STORE_USER_ID is \"" + settings.userId +
                          "\"; it must be a whole number from 1 to 4294967295 (an account number) or an "
                          "individual store id",
                      whyNot);
    }
    ClientConfig net;
    uint64_t port = 0, seed = 0, wait = 0;
    if (!ParseIpv4(settings.bind, &net.bindIp))
        return Refuse("VEXARA_STORE_BIND is \"" + settings.bind + "\"; it must be an IPv4 address such as 127.0.0.1",
                      whyNot);
    if (!ParseWhole(settings.port, 65535, &port))
        return Refuse("VEXARA_STORE_PORT is \"" + settings.port + "\"; it must be a whole number from 0 to 65535",
                      whyNot);
    if (!ParseWhole(settings.wait, 600000, &wait) || wait == 0)
        return Refuse("VEXARA_STORE_WAIT_MS is \"" + settings.wait + "\"; it must be a whole number from 1 to 600000",
                      whyNot);
    if (!ParseShare(settings.loss, &net.loss))
        return Refuse("VEXARA_STORE_LOSS is \"" + settings.loss + "\"; it must be a number from 0 to 1", whyNot);
    if (!ParseWhole(settings.lossSeed, 0xFFFFFFFFull, &seed))
        return Refuse("VEXARA_STORE_LOSS_SEED is \"" + settings.lossSeed +
                          "\"; it must be a whole number from 0 to 4294967295",
                      whyNot);
    net.port = static_cast<uint16_t>(port);
    net.lossSeed = static_cast<uint32_t>(seed);
    net.searchWaitMs = static_cast<uint32_t>(wait);
    net.requestWaitMs = static_cast<uint32_t>(wait);
    net.hosts = ParseHosts(settings.hosts, net.port);
    net.userId = id;
    net.personaName = CutShiftJis(settings.encodeName ? settings.encodeName(name) : name, kMaxPersonaBytes);
    net.sink = [](int32_t kind, const void* data, uint32_t size) { PostCallback(kind, data, size); };
    st.userId = id;
    st.legacyUserId = legacyId;
    st.userName = std::move(name);
    st.personaName = net.personaName;
    st.language = std::move(language);
    st.addons = ParseAddons(settings.addons);
    st.mainThread = std::this_thread::get_id();
    st.voice = {};
    {
        std::lock_guard<std::mutex> lock(st.queueMutex);
        st.queue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(st.clientMutex);
        st.client = std::make_shared<Client>(std::move(net));
        st.lobbyFaults = {};
    }
    st.started = true;
    return true;
}

void Shutdown() {
    State& st = GetState();
    st.started = false;
    std::shared_ptr<Client> client;
    {
        std::lock_guard<std::mutex> lock(st.clientMutex);
        client.swap(st.client);
        st.lobbyFaults = {};
    }
    // Stops the client's thread here, unless a call on another thread still
    // holds it (it then stops when that call returns).
    client.reset();
    st.registrations.clear();
    st.achieved.clear();
    {
        std::lock_guard<std::mutex> played(st.playedMutex);
        st.playedWith.clear();
    }
    st.unstored.clear();
    st.addons.clear();
    st.voice = {};
    std::lock_guard<std::mutex> lock(st.queueMutex);
    st.queue.clear();
}

bool IsStarted() { return GetState().started; }

namespace {

std::shared_ptr<Client> TheClient() {
    State& st = GetState();
    std::lock_guard<std::mutex> lock(st.clientMutex);
    return st.client;
}

}  // namespace
uint64_t GetUserId() { return GetState().userId; }
uint64_t GetLegacyUserId() { return GetState().legacyUserId; }
const std::string& GetUserName() { return GetState().userName; }
const std::string& GetGameLanguage() { return GetState().language; }

// The registrations belong to the thread that runs the callbacks; a change
// from another thread would race with RunCallbacks, so it is named.
void CheckRegistrationThread(const char* operation) {
    const State& st = GetState();
    if (st.started && std::this_thread::get_id() != st.mainThread)
        pal::Trace("store::%s: not on the thread that started the client\n", operation);
}

uint32_t RegisterCallback(int32_t kind, Callback callback, void* user) {
    CheckRegistrationThread("RegisterCallback");
    State& st = GetState();
    const uint32_t number = st.nextNumber++;
    if (st.nextNumber == 0) st.nextNumber = 1;
    st.registrations.push_back({number, kind, callback, user});
    return number;
}

void UnregisterCallback(uint32_t registration) {
    CheckRegistrationThread("UnregisterCallback");
    std::erase_if(GetState().registrations, [registration](const Registration& r) { return r.number == registration; });
}

void PostCallback(int32_t kind, const void* data, uint32_t size) {
    State& st = GetState();
    Posted p{kind, {}};
    if (data && size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        p.bytes.assign(bytes, bytes + size);
    }
    std::lock_guard<std::mutex> lock(st.queueMutex);
    if (!st.started) return;
    st.queue.push_back(std::move(p));
}

void RunCallbacks() {
    State& st = GetState();
    std::deque<Posted> batch;
    {
        std::lock_guard<std::mutex> lock(st.queueMutex);
        batch.swap(st.queue);
    }
    for (const Posted& p : batch) {
        // A callback may register or unregister others: those registered now
        // wait for the next result, those unregistered are not called.
        std::vector<uint32_t> numbers;
        for (const Registration& r : st.registrations) {
            if (r.kind == p.kind) numbers.push_back(r.number);
        }
        for (uint32_t number : numbers) {
            auto it = std::find_if(st.registrations.begin(), st.registrations.end(),
                                   [number](const Registration& r) { return r.number == number; });
            if (it == st.registrations.end() || !it->callback) continue;
            const Registration r = *it;
            r.callback(r.user, p.kind, p.bytes.empty() ? nullptr : p.bytes.data(),
                       static_cast<uint32_t>(p.bytes.size()));
        }
    }
}

uint32_t GetAppId() { return kAppId; }

bool RequestCurrentStats() {
    State& st = GetState();
    if (!st.started || st.faults.refuseRequest) return false;
    if (!st.faults.silent) PostCallback(kUserStatsReceived, nullptr, 0);
    return true;
}

bool SetAchievement(const char* name) {
    State& st = GetState();
    if (!st.started || st.faults.refuseSetAchievement || !name || !*name ||
        std::char_traits<char>::length(name) >= sizeof(AchievementStored::name))
        return false;
    if (std::find(st.achieved.begin(), st.achieved.end(), name) == st.achieved.end()) st.achieved.push_back(name);
    st.unstored.push_back(name);
    return true;
}

bool IsAchievementSet(const char* name) {
    const State& st = GetState();
    return name && std::find(st.achieved.begin(), st.achieved.end(), name) != st.achieved.end();
}

bool StoreStats() {
    State& st = GetState();
    if (!st.started || st.faults.refuseStore) return false;
    if (!st.faults.silent) {
        for (const std::string& name : st.unstored) {
            AchievementStored answer{};
            answer.gameId = kAppId;
            std::copy(name.begin(), name.end(), answer.name);
            PostCallback(kUserAchievementStored, &answer, sizeof answer);
        }
    }
    st.unstored.clear();
    return true;
}

bool ResetAllStats(bool achievementsToo) {
    State& st = GetState();
    if (!st.started || st.faults.refuseStore) return false;
    // The store keeps no statistics besides the achievements.
    if (achievementsToo) {
        st.achieved.clear();
        st.unstored.clear();
    }
    return true;
}

void SetStatsFaults(const StatsFaults& faults) { GetState().faults = faults; }

int32_t GetDlcCount() {
    const State& st = GetState();
    return st.started ? static_cast<int32_t>(st.addons.size()) : 0;
}

bool GetDlcDataByIndex(int32_t index, uint32_t* appId, char* name, int32_t nameSize) {
    const State& st = GetState();
    if (!st.started || index < 0 || index >= static_cast<int32_t>(st.addons.size())) return false;
    const State::Addon& addon = st.addons[static_cast<size_t>(index)];
    if (appId) *appId = addon.id;
    if (name && nameSize > 0) {
        const size_t n = std::min(addon.name.size(), static_cast<size_t>(nameSize - 1));
        std::copy_n(addon.name.begin(), n, name);
        name[n] = '\0';
    }
    return true;
}

bool IsValidStoreId(uint64_t id) {
    const uint32_t account = static_cast<uint32_t>(id);
    const uint32_t instance = static_cast<uint32_t>((id >> 32) & 0xFFFFF);
    const uint32_t type = static_cast<uint32_t>((id >> 52) & 0xF);
    const uint32_t universe = static_cast<uint32_t>(id >> 56);
    if (type < 1 || type > 10 || universe < 1 || universe > 4) return false;
    if (type == 1) return account != 0 && instance <= 4;
    if (type == 7) return account != 0 && instance == 0;
    if (type == 3) return account != 0;
    return true;
}

bool ActivateGameOverlay(const char* page) {
    pal::Trace("store::ActivateGameOverlay(%s): no overlay on this platform\n", page ? page : "");
    return false;
}

bool ActivateGameOverlayToUser(const char* page, uint64_t userId) {
    pal::Trace("store::ActivateGameOverlayToUser(%s, 0x%016llX): no overlay on this platform\n", page ? page : "",
               static_cast<unsigned long long>(userId));
    return false;
}

void SetPlayedWith(uint64_t userId) {
    State& st = GetState();
    std::lock_guard<std::mutex> guard(st.playedMutex);
    st.playedWith.push_back(userId);
}

std::vector<uint64_t> GetPlayedWith() {
    State& st = GetState();
    std::lock_guard<std::mutex> guard(st.playedMutex);
    return st.playedWith;
}

bool IsLoggedOn() {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->IsLoggedOn();
}

std::string GetPersonaName() { return GetState().personaName; }

std::string GetPersonaNameOf(uint64_t userId) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetPersonaNameOf(userId) : std::string();
}

uint64_t CreateLobby(int32_t type, int32_t memberLimit) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->CreateLobby(type, memberLimit) : 0;
}

uint64_t JoinLobby(uint64_t lobbyId) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->JoinLobby(lobbyId) : 0;
}

void LeaveLobby(uint64_t lobbyId) {
    if (const std::shared_ptr<Client> client = TheClient()) client->LeaveLobby(lobbyId);
}

uint64_t GetLobbyOwner(uint64_t lobbyId) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyOwner(lobbyId) : 0;
}

bool SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->SetLobbyOwner(lobbyId, newOwnerId);
}

int32_t GetNumLobbyMembers(uint64_t lobbyId) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetNumLobbyMembers(lobbyId) : 0;
}

uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyMemberByIndex(lobbyId, index) : 0;
}

int32_t GetLobbyMemberLimit(uint64_t lobbyId) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyMemberLimit(lobbyId) : 0;
}

std::string GetLobbyData(uint64_t lobbyId, const std::string& key) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyData(lobbyId, key) : std::string();
}

bool SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->SetLobbyData(lobbyId, key, value);
}

int32_t GetLobbyDataCount(uint64_t lobbyId) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyDataCount(lobbyId) : 0;
}

bool GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->GetLobbyDataByIndex(lobbyId, index, key, value);
}

std::string GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyMemberData(lobbyId, memberId, key) : std::string();
}

bool SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->SetLobbyMemberData(lobbyId, key, value);
}

bool SetLobbyType(uint64_t lobbyId, int32_t type) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->SetLobbyType(lobbyId, type);
}

bool SetLobbyJoinable(uint64_t lobbyId, bool joinable) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->SetLobbyJoinable(lobbyId, joinable);
}

bool InviteUserToLobby(uint64_t lobbyId, uint64_t userId) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->InviteUserToLobby(lobbyId, userId);
}

bool KickLobbyMember(uint64_t lobbyId, uint64_t memberId) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->KickLobbyMember(lobbyId, memberId);
}

bool RequestLobbyData(uint64_t lobbyId) {
    State& st = GetState();
    std::shared_ptr<Client> client;
    LobbyFaults faults;
    {
        std::lock_guard<std::mutex> lock(st.clientMutex);
        client = st.client;
        faults = st.lobbyFaults;
    }
    if (!client || faults.refuseRequest) return false;
    if (faults.silent) return true;
    return client->RequestLobbyData(lobbyId);
}

uint64_t RequestLobbyList(const std::vector<LobbyFilter>& filters) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->RequestLobbyList(filters) : 0;
}

uint64_t GetLobbyByIndex(int32_t index) {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetLobbyByIndex(index) : 0;
}

void PostJoinRequest(uint64_t lobbyId, uint64_t friendId) {
    const GameLobbyJoinRequested request{lobbyId, friendId};
    PostCallback(kGameLobbyJoinRequested, &request, sizeof request);
}

void SetLobbyFaults(const LobbyFaults& faults) {
    State& st = GetState();
    std::lock_guard<std::mutex> lock(st.clientMutex);
    st.lobbyFaults = faults;
}

bool SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->SendP2PPacket(peerId, data, size, sendType, channel);
}

bool IsP2PPacketAvailable(uint32_t* size, int32_t channel) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->IsP2PPacketAvailable(size, channel);
}

bool ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId, int32_t channel) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->ReadP2PPacket(buffer, bufferSize, size, senderId, channel);
}

bool AcceptP2PSession(uint64_t peerId) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->AcceptP2PSession(peerId);
}

bool CloseP2PSession(uint64_t peerId) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->CloseP2PSession(peerId);
}

bool GetP2PSessionState(uint64_t peerId, P2PSessionState* state) {
    const std::shared_ptr<Client> client = TheClient();
    return client && client->GetP2PSessionState(peerId, state);
}

PeerCounts GetPeerCounts() {
    const std::shared_ptr<Client> client = TheClient();
    return client ? client->GetPeerCounts() : PeerCounts{};
}

namespace {
// The voice counts are touched by the main thread and the session worker.
std::mutex g_voiceMutex;
std::vector<uint8_t> g_recordedForTest;
}  // namespace

void StartVoiceRecording() {
    std::lock_guard<std::mutex> guard(g_voiceMutex);
    VoiceCounts& voice = GetState().voice;
    ++voice.starts;
    voice.recording = true;
}

void StopVoiceRecording() {
    std::lock_guard<std::mutex> guard(g_voiceMutex);
    VoiceCounts& voice = GetState().voice;
    ++voice.stops;
    voice.recording = false;
}

int32_t GetVoice(bool wantCompressed, void* buffer, uint32_t bufferSize, uint32_t* written) {
    (void)wantCompressed;
    std::lock_guard<std::mutex> guard(g_voiceMutex);
    VoiceCounts& voice = GetState().voice;
    ++voice.reads;
    if (written) *written = 0;
    if (!voice.recording) return kVoiceNotRecording;
    if (!g_recordedForTest.empty() && buffer) {
        const uint32_t n = std::min<uint32_t>(bufferSize, static_cast<uint32_t>(g_recordedForTest.size()));
        std::memcpy(buffer, g_recordedForTest.data(), n);
        if (written) *written = n;
        g_recordedForTest.clear();
    }
    return kVoiceOk;
}

int32_t DecompressVoice(const void* data, uint32_t size, void* buffer, uint32_t bufferSize, uint32_t* written,
                        uint32_t sampleRate) {
    (void)sampleRate;
    if (written) *written = 0;
    if (!data || size == 0 || !buffer) return kVoiceNoData;
    const uint32_t n = std::min(size, bufferSize) & ~1u;
    std::memcpy(buffer, data, n);
    if (written) *written = n;
    return kVoiceOk;
}

uint32_t GetVoiceOptimalSampleRate() { return kVoiceOptimalSampleRate; }

void SetRecordedVoiceForTest(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(g_voiceMutex);
    g_recordedForTest = bytes;
}

void SetInGameVoiceSpeaking(uint64_t userId, bool speaking) {
    (void)userId;
    (void)speaking;
    std::lock_guard<std::mutex> guard(g_voiceMutex);
    ++GetState().voice.speakingCalls;
}

VoiceCounts GetVoiceCounts() {
    std::lock_guard<std::mutex> guard(g_voiceMutex);
    return GetState().voice;
}

}  // namespace pal::store
