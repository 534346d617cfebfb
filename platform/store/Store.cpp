#include "platform/store/Store.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/Os.h"
#include "platform/os/TraceLine.h"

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
    std::mutex lobbyMutex;
    std::map<uint64_t, std::map<std::string, std::string>> lobbies;
    LobbyFaults lobbyFaults;
    VoiceCounts voice;
};

// Our own application id; the store's game ids carry it in their low 24 bits.
constexpr uint32_t kAppId = 0x5E7A0A;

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

// A stable id per user name (64-bit FNV-1a), so that a user's save folder
// stays the same from run to run.
uint64_t IdFromName(const std::string& name) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h ? h : 1;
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
    if (settings.userId.empty()) {
        id = IdFromName(name);
    } else if (!ParseUserId(settings.userId, &id)) {
        return Refuse("VEXARA_STORE_USER_ID is \"" + settings.userId +
                          "\"; it must be a whole number from 1 to 18446744073709551615",
                      whyNot);
    }
    st.userId = id;
    st.userName = std::move(name);
    st.language = std::move(language);
    st.addons = ParseAddons(settings.addons);
    st.mainThread = std::this_thread::get_id();
    st.voice = {};
    {
        std::lock_guard<std::mutex> lock(st.queueMutex);
        st.queue.clear();
    }
    st.started = true;
    return true;
}

void Shutdown() {
    State& st = GetState();
    st.started = false;
    st.registrations.clear();
    st.achieved.clear();
    st.unstored.clear();
    st.addons.clear();
    st.voice = {};
    std::lock_guard<std::mutex> lock(st.queueMutex);
    st.queue.clear();
}

bool IsStarted() { return GetState().started; }
uint64_t GetUserId() { return GetState().userId; }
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

void SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    State& st = GetState();
    std::lock_guard<std::mutex> lock(st.lobbyMutex);
    st.lobbies[lobbyId][key] = value;
}

void ClearLobbies() {
    State& st = GetState();
    std::lock_guard<std::mutex> lock(st.lobbyMutex);
    st.lobbies.clear();
    st.lobbyFaults = {};
}

bool RequestLobbyData(uint64_t lobbyId) {
    State& st = GetState();
    LobbyDataUpdate answer{};
    {
        std::lock_guard<std::mutex> lock(st.lobbyMutex);
        if (!st.started || st.lobbyFaults.refuseRequest) return false;
        if (st.lobbyFaults.silent) return true;
        answer.lobbyId = lobbyId;
        answer.memberId = lobbyId;
        answer.success = st.lobbies.count(lobbyId) ? 1 : 0;
    }
    PostCallback(kLobbyDataUpdate, &answer, sizeof answer);
    return true;
}

std::string GetLobbyData(uint64_t lobbyId, const std::string& key) {
    State& st = GetState();
    std::lock_guard<std::mutex> lock(st.lobbyMutex);
    const auto lobby = st.lobbies.find(lobbyId);
    if (lobby == st.lobbies.end()) return {};
    const auto value = lobby->second.find(key);
    return value == lobby->second.end() ? std::string() : value->second;
}

void PostJoinRequest(uint64_t lobbyId, uint64_t friendId) {
    const GameLobbyJoinRequested request{lobbyId, friendId};
    PostCallback(kGameLobbyJoinRequested, &request, sizeof request);
}

void SetLobbyFaults(const LobbyFaults& faults) {
    State& st = GetState();
    std::lock_guard<std::mutex> lock(st.lobbyMutex);
    st.lobbyFaults = faults;
}

void StartVoiceRecording() {
    VoiceCounts& voice = GetState().voice;
    ++voice.starts;
    voice.recording = true;
}

void StopVoiceRecording() {
    VoiceCounts& voice = GetState().voice;
    ++voice.stops;
    voice.recording = false;
}

int32_t GetVoice(bool wantCompressed, void* buffer, uint32_t bufferSize, uint32_t* written) {
    (void)wantCompressed;
    (void)buffer;
    (void)bufferSize;
    VoiceCounts& voice = GetState().voice;
    ++voice.reads;
    if (written) *written = 0;
    return voice.recording ? kVoiceOk : kVoiceNotRecording;
}

VoiceCounts GetVoiceCounts() { return GetState().voice; }

}  // namespace pal::store
