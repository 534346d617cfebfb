#pragma once
// A friend's invitation to a lobby: the store's join request (or a lobby id
// after "+connect_lobby" on the command line) starts a read of the lobby's
// settings on job-queue worker 7; the finished read becomes the received
// invitation, which the invitation screen takes and the game-flow script
// reads and empties.
//
// steam_Invitation is a process-wide singleton made by its start-up row
// after the job queue. Its store callback, its Update, the take and the
// script's reads run on the main thread; the read's completion runs on
// worker 7 and only hands the finished job over, so the job (and its
// callback registration) is always let go on the main thread. All fields
// are guarded by the invitation's lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/Singleton.h"
#include "flow/save/GenericJobQueue.h"
#include "platform/os/Os.h"

// The 22-byte image of an invitation, little-endian, read by position by the
// script's invitation functions and the invitation screens.
struct InvitationRecord {
    static constexpr size_t kSize = 22;
    static constexpr int32_t kValueCount = 7;
    uint64_t lobbyId = 0;
    // "chat_enable", "game_mode", "public_slot", "private_slot",
    // "ugc_enable", then two zeros.
    std::array<int16_t, kValueCount> values{};

    std::vector<uint8_t> ToBytes() const;
};

// The lobby keys of the record, in record order.
extern const char* const kInvitationLobbyKeys[5];
// A lobby value: a non-empty text that is entirely an integer (automatic
// base) gives its value truncated to 16 bits; anything else 0.
int16_t ParseLobbyValue(const std::string& text);

// The job that reads one lobby's settings (worker mask 0x0080). Built on the
// main thread, where it registers for the store's lobby-data answer; the
// registration is removed by Unregister or the destructor, which the owner
// runs on the main thread.
class steam_SessionReceive : public JobBase {
public:
    static constexpr int32_t kWaitCount = 1000;  // waits of 1 ms for the answer

    // owner: the invitation told of the finished read (null: nobody).
    explicit steam_SessionReceive(uint64_t lobbyId, class steam_Invitation* owner = nullptr);
    ~steam_SessionReceive() override;

    int32_t Run(const int32_t* workerIndex) override;
    // Asks for the lobby's data and waits up to kWaitCount ms for the
    // answer (pumping the store's callbacks itself when asked); false when
    // the request is refused or no answer came.
    bool RequestLobbyDataAndWait(bool pump);
    // The request and wait, then the five keys whatever came of them; true.
    bool ReadLobbyData(bool pump);
    // Main thread.
    void Unregister();

    uint64_t GetLobbyId() const { return m_record.lobbyId; }
    const InvitationRecord& GetRecord() const { return m_record; }
    bool IsWaitingForData() const { return m_waitingForData.load(); }
    steam_Invitation* GetOwner() const { return m_owner; }

private:
    static void OnLobbyDataUpdate(void* user, int32_t kind, const void* data, uint32_t size);

    InvitationRecord m_record;
    steam_Invitation* m_owner;
    std::atomic<bool> m_waitingForData{false};
    uint32_t m_registration = 0;
};

class steam_Invitation : public tpk::ut::Singleton<steam_Invitation> {
public:
    static constexpr const char16_t* kConnectLobby = u"+connect_lobby";
    // The longest lobby id text: 20 decimal digits, or "0x" and 16 digits.
    static constexpr size_t kMaxLobbyIdText = 20;

    // Registers for join requests, then reads the lobby named on the command
    // line (if any) at once, so that the invitation is taken before the
    // game-flow script starts.
    explicit steam_Invitation(const std::u16string& commandLine = {});
    ~steam_Invitation() override;

    // The lobby id after "+connect_lobby" (the next argument); 0 when there
    // is none, it is too long or not entirely a number.
    static uint64_t ParseConnectLobby(const std::u16string& commandLine);

    // Reads the lobby now on this thread (about one second at most) and
    // takes the invitation.
    void ReadLobbyDataNow(uint64_t lobbyId);
    // Starts a read on worker 7 unless one is in flight (then dropped).
    void RequestLobbyData(uint64_t lobbyId);
    // Main thread, once a frame: a finished read becomes the received
    // invitation and its job is let go.
    void Update();
    // Received → taken; false when nothing was received.
    bool TakePendingInvitation();
    // A received invitation waits for its screen.
    bool IsPending();
    bool IsRequestInFlight();
    // The taken invitation's bytes (empty or one record) and its emptying,
    // for the script's invitation functions.
    std::vector<uint8_t> GetTakenInvitation();
    void ClearTakenInvitation();

private:
    static void OnGameLobbyJoinRequested(void* user, int32_t kind, const void* data, uint32_t size);
    static void OnLobbyDataRead(JobBase* job);
    // Under the lock: the record of a finished job received.
    void ReceiveLocked(const steam_SessionReceive& job);

    pal::os::CriticalSection m_lock;
    bool m_requestInFlight = false;
    bool m_invitationReady = false;
    std::vector<uint8_t> m_received;
    std::vector<uint8_t> m_taken;
    // The read in flight, and whether worker 7 has handed it over.
    tpk::ut::SmartPtr<steam_SessionReceive> m_job;
    bool m_jobFinished = false;
    uint32_t m_registration = 0;
};
