#pragma once
// Our own stand-in for the store platform's client: the local identity (from
// settings, the login name by default), the game language, callbacks queued
// from any thread and run once a frame on the main thread, statistics and
// achievements in memory, add-ons from a setting, and lobbies, lobby search
// and peer packets between the game's processes over UDP (StoreClient.h).
// An offline start always succeeds unless a setting is malformed; the UDP
// socket opens at the first lobby, search or peer call, so a run that never
// goes online never takes a port.
//
// Startup, Shutdown, RunCallbacks and the registration calls belong to the
// main thread. PostCallback and the lobby, search, peer and identity calls
// may be made from any thread; their results arrive only as callbacks inside
// RunCallbacks.
#include <cstdint>
#include <string>
#include <vector>

namespace pal::store {

// Where the identity, language, add-ons and the UDP socket come from.
// LoadSettings reads them from the environment: VEXARA_STORE_USER_ID,
// VEXARA_STORE_USER_NAME, VEXARA_STORE_LANGUAGE, VEXARA_STORE_DLC,
// VEXARA_STORE_BIND, VEXARA_STORE_PORT, VEXARA_STORE_HOSTS,
// VEXARA_STORE_WAIT_MS, VEXARA_STORE_LOSS and VEXARA_STORE_LOSS_SEED; unset
// values keep the defaults.
struct Settings {
    // The account number, 1 to 4294967295, or a whole individual store id;
    // empty: derived from the user name. The user's id is
    // kIndividualIdBase | account number.
    std::string userId;
    std::string userName;  // empty: the login name
    std::string language;  // empty: "english"
    // The user's add-ons: "id:name" pairs separated by commas, the id a
    // decimal number from 1 to 2^31-1 and the name at most 255 bytes, at most
    // kMaxAddons pairs; empty: none.
    std::string addons = {};
    // The IPv4 address the socket binds.
    std::string bind = "127.0.0.1";
    // The first port tried; the socket takes the first free one of it and
    // the 15 after it. "0" lets the system pick one.
    std::string port = "47600";
    // Where a search looks and a lobby known only by its id is asked for:
    // entries separated by commas, "host" (its 16 ports from port, or from
    // 47600 when port is 0) or "host:port", a host being an IPv4 address or
    // "localhost"; a malformed entry is left out with a trace line; empty:
    // only this process's own lobbies are found.
    std::string hosts = "127.0.0.1";
    // How long (milliseconds, 1 to 600000) a search waits for hosts that
    // stay silent, and a join or data request for its answer; a host that
    // answers, or whose port is closed, ends the wait sooner.
    std::string wait = "1500";
    // The share of arriving peer packets dropped on purpose (0 to 1), from a
    // random sequence that starts at the seed (a whole number, 0 to
    // 4294967295), so a test of lossy links repeats exactly.
    std::string loss = "0";
    std::string lossSeed = "1";
    // Turns the UTF-8 user name into the code page 932 bytes published as
    // the persona name; none: the name's bytes as they are.
    std::string (*encodeName)(const std::string& utf8) = nullptr;
};
Settings LoadSettings();

// False (with a trace line) when a setting is malformed or the client already
// runs; nothing is changed then, and whyNot (when given) receives the reason
// in words a player can act on (for a language: the accepted values).
bool Startup(const Settings& settings, std::string* whyNot = nullptr);
void Shutdown();
bool IsStarted();

// Valid between Startup and Shutdown.
uint64_t GetUserId();
// The id earlier builds gave this user, which names the save folder and
// owns the save files they wrote: the setting's number as it stands, or
// the user name's whole 64-bit hash. Equal to GetUserId when the setting
// is a whole individual id.
uint64_t GetLegacyUserId();
const std::string& GetUserName();  // UTF-8
// "japanese", "english" or "tchinese".
const std::string& GetGameLanguage();

// Store ids: universe (bits 56-63), account type (bits 52-55), instance
// (bits 32-51) and account number (bits 0-31). A user's id is an individual
// account's in the public universe, instance 1.
constexpr uint64_t kIndividualIdBase = 0x0110000100000000ull;
// Valid: account type 1 to 10 and universe 1 to 4; an individual (type 1)
// also needs an account number and an instance of at most 4, a clan (7) an
// account number and instance 0, a game server (3) an account number.
bool IsValidStoreId(uint64_t id);
// False before Startup and once the client's socket has failed (online play
// is then off until the next start).
bool IsLoggedOn();
// The user's persona name as the store publishes it: code page 932 bytes,
// at most 32. GetPersonaNameOf answers it for the user or a member of a
// lobby this client is in or has found; empty for anyone else.
std::string GetPersonaName();
std::string GetPersonaNameOf(uint64_t userId);

// The store's own overlay over the game: a page ("Friends") or a page about
// a user ("profile" and the user's id). Our store has no overlay: each call
// traces that none opened and answers false; the game goes on as if the
// player had closed it at once. Any thread.
bool ActivateGameOverlay(const char* page);
bool ActivateGameOverlayToUser(const char* page, uint64_t userId);
// The record of users played with: one entry per report, in order, emptied
// by Shutdown. Any thread.
void SetPlayedWith(uint64_t userId);
std::vector<uint64_t> GetPlayedWith();

// A callback for one kind of result. data points at the posted bytes for the
// duration of the call.
using Callback = void (*)(void* user, int32_t kind, const void* data, uint32_t size);
// Returns a registration number (never 0) for Unregister.
uint32_t RegisterCallback(int32_t kind, Callback callback, void* user);
void UnregisterCallback(uint32_t registration);
// Queues a result; it is delivered by the next RunCallbacks to every callback
// registered for its kind at that time. Ignored while the client is down.
void PostCallback(int32_t kind, const void* data, uint32_t size);
// Delivers every result queued before the call, in posting order.
void RunCallbacks();

// User statistics and achievements, kept in memory for the run. Answers
// arrive as callbacks at the next RunCallbacks.
constexpr int32_t kUserStatsReceived = 1101;     // no data read by callers
constexpr int32_t kUserAchievementStored = 1103;  // data: AchievementStored
struct AchievementStored {
    uint64_t gameId;
    char name[128];  // NUL-terminated
    uint32_t currentProgress;
    uint32_t maxProgress;
};
// The application id (24 bits).
uint32_t GetAppId();
// Asks for the user's statistics: true and kUserStatsReceived posted; false
// while the client is down.
bool RequestCurrentStats();
// Marks the achievement achieved (stored with the next StoreStats); false
// for an empty name or one of 128 bytes or more, or while the client is down.
bool SetAchievement(const char* name);
bool IsAchievementSet(const char* name);
// Stores the statistics: true, and a kUserAchievementStored (progress 0 of
// 0, this game's id) posted for every achievement set since the last store.
bool StoreStats();
// Resets the user's statistics and, with achievementsToo, every achievement
// to not achieved (unstored ones included); false while the client is down
// or storing is refused.
bool ResetAllStats(bool achievementsToo);
// Refusals a test can force; all false restores the normal answers.
struct StatsFaults {
    bool refuseRequest = false;
    bool refuseSetAchievement = false;
    bool refuseStore = false;
    bool silent = false;  // requests accepted but never answered
};
void SetStatsFaults(const StatsFaults& faults);

// Add-on content the user owns, in the order of the setting.
constexpr int32_t kMaxAddons = 64;
int32_t GetDlcCount();
// Index → store id and name (NUL-terminated, cut to nameSize - 1 bytes);
// false for an index outside the list or while the client is down.
bool GetDlcDataByIndex(int32_t index, uint32_t* appId, char* name, int32_t nameSize);

// Lobbies. A lobby lives in its owner's process; its members keep copies
// the owner pushes to them. Answers and notices arrive as callbacks; a call
// that starts one returns its call number (never 0; 0 when nothing will be
// answered), which the answer carries.
constexpr int32_t kLobbyEnter = 504;              // data: LobbyEnter
constexpr int32_t kLobbyDataUpdate = 505;         // data: LobbyDataUpdate
constexpr int32_t kLobbyChatUpdate = 506;         // data: LobbyChatUpdate
constexpr int32_t kLobbyMatchList = 510;          // data: LobbyMatchList
constexpr int32_t kLobbyCreated = 513;            // data: LobbyCreated
constexpr int32_t kGameLobbyJoinRequested = 333;  // data: GameLobbyJoinRequested
constexpr int32_t kLobbyPrivate = 0;              // never listed by a search
constexpr int32_t kLobbyPublic = 2;
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFail = 2;
// Answers of a join.
constexpr int32_t kEnterSuccess = 1;
constexpr int32_t kEnterDoesNotExist = 2;
constexpr int32_t kEnterNotAllowed = 3;
constexpr int32_t kEnterFull = 4;
constexpr int32_t kEnterError = 5;  // no answer in time, or the client is offline
// Change bits of a member notice.
constexpr uint32_t kMemberEntered = 1;
constexpr uint32_t kMemberLeft = 2;
constexpr uint32_t kMemberDisconnected = 4;
constexpr uint32_t kMemberKicked = 8;
struct LobbyCreated {
    uint64_t call;
    uint64_t lobbyId;  // 0 unless result is kResultOk
    int32_t result;
};
struct LobbyEnter {
    uint64_t call;
    uint64_t lobbyId;
    int32_t response;
};
// A lobby's data (memberId the lobby's id) or one member's data changed, or
// a requested read arrived (success 0: the lobby did not answer).
struct LobbyDataUpdate {
    uint64_t lobbyId;
    uint64_t memberId;
    uint8_t success;
};
struct LobbyChatUpdate {
    uint64_t lobbyId;
    uint64_t changedId;
    uint64_t makingId;
    uint32_t changeBits;
};
struct LobbyMatchList {
    uint64_t call;
    uint32_t count;
};
struct GameLobbyJoinRequested {
    uint64_t lobbyId;
    uint64_t friendId;
};

// Type kLobbyPrivate or kLobbyPublic, 1 to 16 members: kLobbyCreated.
uint64_t CreateLobby(int32_t type, int32_t memberLimit);
// kLobbyEnter: kEnterSuccess, kEnterFull, ...
uint64_t JoinLobby(uint64_t lobbyId);
// An owner leaving hands the lobby to the next member (the one who entered
// first after it); the last one leaving ends it.
void LeaveLobby(uint64_t lobbyId);
uint64_t GetLobbyOwner(uint64_t lobbyId);
// The owner only, to another member; false otherwise.
bool SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId);
int32_t GetNumLobbyMembers(uint64_t lobbyId);
uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index);
int32_t GetLobbyMemberLimit(uint64_t lobbyId);
// The value of a key; empty for an unknown lobby or key.
std::string GetLobbyData(uint64_t lobbyId, const std::string& key);
// The owner only; a key of 1 to 31 bytes, a value of at most 63, at most 64
// keys. False (with a trace line) otherwise.
bool SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value);
int32_t GetLobbyDataCount(uint64_t lobbyId);
// Entries in the order their keys were first set.
bool GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value);
std::string GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key);
// The user's own data in a lobby it is in (at most 8 keys, limits as above).
bool SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value);
// The owner only: kLobbyPrivate or kLobbyPublic. A private lobby is never
// listed by a search and takes joins only from users invited to it.
bool SetLobbyType(uint64_t lobbyId, int32_t type);
// The owner only: whether the lobby takes joins (kEnterNotAllowed while
// not); joinable at creation and for a new owner.
bool SetLobbyJoinable(uint64_t lobbyId, bool joinable);
// The owner only: lets the user join while the lobby is private (at most 64
// invitations a lobby).
bool InviteUserToLobby(uint64_t lobbyId, uint64_t userId);
// The owner only: takes a member out (kMemberKicked to every member, the
// kicked one included) and refuses its joins while this client owns the
// lobby.
bool KickLobbyMember(uint64_t lobbyId, uint64_t memberId);
// Asks for a lobby's data: true when a kLobbyDataUpdate follows. A lobby
// this client is in answers at once; another is asked of its owner (or of
// the hosts when its owner is unknown), success 0 when none answers.
bool RequestLobbyData(uint64_t lobbyId);
// A search of the hosts' public lobbies (and this process's own): every
// filter must hold, the lobby's value compared with the filter's (a number
// filter reads the value as a whole decimal number; a missing key or a
// value that is no number fails). kLobbyMatchList with the count; the found
// lobbies' data can be read at once.
constexpr int32_t kCompareEqualOrLess = -2;
constexpr int32_t kCompareLess = -1;
constexpr int32_t kCompareEqual = 0;
constexpr int32_t kCompareGreater = 1;
constexpr int32_t kCompareEqualOrGreater = 2;
constexpr int32_t kCompareNotEqual = 3;
struct LobbyFilter {
    std::string key;
    std::string text;  // string filters
    int32_t number = 0;  // number filters
    int32_t comparison = kCompareEqual;
    bool numeric = false;
    bool operator==(const LobbyFilter&) const = default;
};
// 0 (with a trace line) for more than 16 filters or a key or text out of
// the data limits.
uint64_t RequestLobbyList(const std::vector<LobbyFilter>& filters);
// The lobbies of the last finished search; 0 outside the list.
uint64_t GetLobbyByIndex(int32_t index);
// A friend's invitation as the store delivers it: kGameLobbyJoinRequested.
void PostJoinRequest(uint64_t lobbyId, uint64_t friendId);
// Refusals a test can force on RequestLobbyData; all false restores it.
struct LobbyFaults {
    bool refuseRequest = false;
    bool silent = false;  // requests accepted but never answered
};
void SetLobbyFaults(const LobbyFaults& faults);

// Peer packets between the members of the lobbies this client is in, on
// channels 0 and 1, at most kMaxPeerPacket bytes. The sender of a packet is
// the member whose address it came from; packets from other addresses, and
// larger ones, are dropped and counted. A peer's first packet that this
// client has not accepted raises kP2PSessionRequest and is held until
// AcceptP2PSession (dropped after 5 s); sending to a peer accepts it. An
// accepted peer silent for 10 s raises kP2PSessionConnectFail and its session
// ends. Packets wait at most 256 a channel (64 held a peer); more are
// dropped and counted.
constexpr int32_t kP2PSessionRequest = 1202;      // data: P2PSessionRequest
constexpr int32_t kP2PSessionConnectFail = 1203;  // data: P2PSessionConnectFail
constexpr uint32_t kMaxPeerPacket = 2048;
constexpr uint8_t kP2PErrorTimeout = 4;
struct P2PSessionRequest {
    uint64_t peerId;
};
struct P2PSessionConnectFail {
    uint64_t peerId;
    uint8_t error;
};
// A session that timed out is gone (kP2PSessionConnectFail told of it), so
// a session that exists has no error.
struct P2PSessionState {
    uint8_t active;      // accepted (or sent to)
    uint8_t connecting;  // packets arrived but not accepted yet
    int32_t packetsHeld;
};
// Send type 0 to 3 (all alike here), channel 0 or 1; false for a peer who is
// in none of this client's lobbies.
bool SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel);
bool IsP2PPacketAvailable(uint32_t* size, int32_t channel);
// Takes the channel's next packet, cut to bufferSize bytes (size: the bytes
// copied).
bool ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId, int32_t channel);
bool AcceptP2PSession(uint64_t peerId);
bool CloseP2PSession(uint64_t peerId);
// False when there is no session with the peer.
bool GetP2PSessionState(uint64_t peerId, P2PSessionState* state);
// What arrived and what was dropped, since Startup.
struct PeerCounts {
    uint64_t received = 0;       // peer packets taken in
    uint64_t unknownSender = 0;  // from an address of no member
    uint64_t oversize = 0;       // more than kMaxPeerPacket bytes
    uint64_t malformed = 0;      // directory or peer messages that broke the layout
    uint64_t refused = 0;        // directory messages from someone not allowed to send them
    uint64_t lost = 0;           // dropped on purpose (the loss setting)
    uint64_t queueFull = 0;      // a channel's or a peer's queue was full
    uint64_t expired = 0;        // held 5 s without an accept
};
PeerCounts GetPeerCounts();

// Voice capture. Our store records silence: GetVoice drains nothing and
// reports kVoiceNotRecording once recording has stopped. Its voice form is
// 16-bit mono PCM at kVoiceOptimalSampleRate as it is, so DecompressVoice
// passes a peer's packet through (an even number of bytes, at most the
// buffer's size; kVoiceNoData for an empty packet). Any thread.
constexpr int32_t kVoiceOk = 0;
constexpr int32_t kVoiceNotRecording = 2;
constexpr int32_t kVoiceNoData = 3;
constexpr uint32_t kVoiceOptimalSampleRate = 11025;
void StartVoiceRecording();
void StopVoiceRecording();
// Copies at most bufferSize bytes of compressed voice into buffer.
int32_t GetVoice(bool wantCompressed, void* buffer, uint32_t bufferSize, uint32_t* written);
int32_t DecompressVoice(const void* data, uint32_t size, void* buffer, uint32_t bufferSize, uint32_t* written,
                        uint32_t sampleRate);
uint32_t GetVoiceOptimalSampleRate();
// Tests: voice as if a microphone had recorded it, handed out whole by the
// next GetVoice while recording (an empty block: silence again).
void SetRecordedVoiceForTest(const std::vector<uint8_t>& bytes);
// Marks a member speaking or silent in the game (nothing to do here).
void SetInGameVoiceSpeaking(uint64_t userId, bool speaking);
struct VoiceCounts {
    int32_t starts = 0;
    int32_t stops = 0;
    int32_t reads = 0;
    int32_t speakingCalls = 0;  // SetInGameVoiceSpeaking
    bool recording = false;
};
VoiceCounts GetVoiceCounts();

}  // namespace pal::store
