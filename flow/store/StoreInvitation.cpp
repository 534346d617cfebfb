/*
 * Turns a lobby id into a 22-byte invitation that moves through two buffers, m_received and then
 * m_taken. A join request goes through a queued job: the worker reads the lobby, its completion
 * sets m_jobFinished, and the next Update copies the record out and lets the job go. A lobby id on
 * the command line takes the short way, with the same job class run on the stack inside the
 * constructor. m_requestInFlight holds back a second queued read until ReceiveLocked has stored
 * the first one's record.
 */
#include "flow/store/StoreInvitation.h"

#include <cstring>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "base/text/NumberText.h"
#include "platform/store/Store.h"

const char* const kInvitationLobbyKeys[5] = {"chat_enable", "game_mode", "public_slot", "private_slot", "ugc_enable"};

// Writes each number byte by byte, so the image is little-endian on any host. Value v lands at
// bytes 8 + 2v and 9 + 2v: value 1 = 0x0102 puts 02 at byte 10 and 01 at byte 11, and value 6 ends
// at byte 21, the last of kSize.
std::vector<uint8_t> InvitationRecord::ToBytes() const {
    std::vector<uint8_t> bytes(kSize, 0);
    for (int32_t i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(lobbyId >> (8 * i));
    for (int32_t v = 0; v < kValueCount; ++v) {
        const uint16_t value = static_cast<uint16_t>(values[static_cast<size_t>(v)]);
        bytes[8 + 2 * static_cast<size_t>(v)] = static_cast<uint8_t>(value);
        bytes[9 + 2 * static_cast<size_t>(v)] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

int16_t ParseLobbyValue(const std::string& text) {
    int64_t value = 0;
    if (text.empty() || !tpk::text::ParseWholeInteger(std::string_view(text), &value)) return 0;
    // Only the low 16 bits survive and are then read as signed: "65537" gives 1 and "40000" gives
    // -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value)));
}

steam_SessionReceive::steam_SessionReceive(uint64_t lobbyId, steam_Invitation* owner) : m_owner(owner) {
    m_record.lobbyId = lobbyId;
    m_registration = pal::store::RegisterCallback(pal::store::kLobbyDataUpdate, &OnLobbyDataUpdate, this);
}

steam_SessionReceive::~steam_SessionReceive() { Unregister(); }

void steam_SessionReceive::Unregister() {
    if (m_registration) pal::store::UnregisterCallback(m_registration);
    m_registration = 0;
}

// Updates about other lobbies arrive here too, so the wait ends only when the leading eight bytes
// of the data match this job's lobby.
void steam_SessionReceive::OnLobbyDataUpdate(void* user, int32_t, const void* data, uint32_t size) {
    auto* self = static_cast<steam_SessionReceive*>(user);
    if (!data || size < sizeof(uint64_t)) return;
    uint64_t lobbyId = 0;
    std::memcpy(&lobbyId, data, sizeof lobbyId);
    if (lobbyId == self->m_record.lobbyId) self->m_waitingForData.store(false);
}

bool steam_SessionReceive::RequestLobbyDataAndWait(bool pump) {
    const bool requested = pal::store::RequestLobbyData(m_record.lobbyId);
    m_waitingForData.store(requested);
    if (!requested) return false;
    // The flag is tested before each sleep, so an answer already in costs no delay. One that comes
    // during the last sleep counts as no answer.
    for (int32_t i = 0; i < kWaitCount; ++i) {
        if (pump) pal::store::RunCallbacks();
        if (!m_waitingForData.load()) return true;
        pal::os::SleepMs(1);
    }
    return false;
}

bool steam_SessionReceive::ReadLobbyData(bool pump) {
    // The result is ignored on purpose of the flow: after a refusal or a timeout the keys are
    // still read, and a text that is no whole integer becomes 0. The loop fills values 0 to 4, and
    // the last two keep their zeros.
    RequestLobbyDataAndWait(pump);
    for (size_t k = 0; k < std::size(kInvitationLobbyKeys); ++k)
        m_record.values[k] = ParseLobbyValue(pal::store::GetLobbyData(m_record.lobbyId, kInvitationLobbyKeys[k]));
    return true;
}

int32_t steam_SessionReceive::Run(const int32_t* workerIndex) {
    (void)workerIndex;
    // Worker 7 leaves the store's callbacks to the main thread's frame.
    ReadLobbyData(false);
    return 0;
}

steam_Invitation::steam_Invitation(const std::u16string& commandLine) {
    m_registration = pal::store::RegisterCallback(pal::store::kGameLobbyJoinRequested, &OnGameLobbyJoinRequested, this);
    // A zero or invalid id skips the read. Otherwise the constructor blocks until the answer or
    // the timeout, pumping callbacks itself.
    if (const uint64_t lobbyId = ParseConnectLobby(commandLine); lobbyId && pal::store::IsValidStoreId(lobbyId))
        ReadLobbyDataNow(lobbyId);
}

steam_Invitation::~steam_Invitation() {
    if (m_registration) pal::store::UnregisterCallback(m_registration);
    // A read still queued or running reports to this object: wait for it
    // while the queue can still run it (at shutdown the queue goes first).
    tpk::ut::SmartPtr<steam_SessionReceive> job;
    {
        // The lock is held only to copy the pointer. OnLobbyDataRead takes the same lock on the
        // worker, so waiting for the job with it held could stop the worker from finishing.
        std::lock_guard<pal::os::CriticalSection> guard(m_lock);
        job = m_job;
    }
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    if (job && queue && !queue->IsStopping()) job->doneEvent.Wait();
    if (job) job->Unregister();
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    m_job = nullptr;
}

// For "+connect_lobby 123" the option is found at 0, begin moves from 14 to 15 past the space, end
// stops at 18 and the id is 123. "+connect_lobbyX 123" gives 0 because the option runs on, and so
// does an option with nothing after it.
uint64_t steam_Invitation::ParseConnectLobby(const std::u16string& commandLine) {
    const size_t at = commandLine.find(kConnectLobby);
    if (at == std::u16string::npos) return 0;
    size_t begin = at + std::char_traits<char16_t>::length(kConnectLobby);
    // The option must stand alone, and its id is the next argument.
    if (begin < commandLine.size() && commandLine[begin] != u' ' && commandLine[begin] != u'\t') return 0;
    while (begin < commandLine.size() && (commandLine[begin] == u' ' || commandLine[begin] == u'\t')) ++begin;
    size_t end = begin;
    while (end < commandLine.size() && commandLine[end] != u' ' && commandLine[end] != u'\t') ++end;
    const std::u16string_view text(commandLine.data() + begin, end - begin);
    uint64_t id = 0;
    if (text.empty() || text.size() > kMaxLobbyIdText || !tpk::text::ParseWholeUnsigned(text, &id)) return 0;
    return id;
}

void steam_Invitation::ReadLobbyDataNow(uint64_t lobbyId) {
    steam_SessionReceive job(lobbyId);
    job.ReadLobbyData(true);
    {
        // The guard's scope closes before TakePendingInvitation, which takes the lock itself.
        std::lock_guard<pal::os::CriticalSection> guard(m_lock);
        ReceiveLocked(job);
    }
    TakePendingInvitation();
}

void steam_Invitation::OnGameLobbyJoinRequested(void* user, int32_t, const void* data, uint32_t size) {
    auto* self = static_cast<steam_Invitation*>(user);
    if (!self || !data || size < sizeof(pal::store::GameLobbyJoinRequested)) return;
    pal::store::GameLobbyJoinRequested request;
    std::memcpy(&request, data, sizeof request);
    // The friend's id only has to be valid; the lobby id alone goes on to the read.
    if (!pal::store::IsValidStoreId(request.friendId) || !pal::store::IsValidStoreId(request.lobbyId)) return;
    self->RequestLobbyData(request.lobbyId);
}

void steam_Invitation::RequestLobbyData(uint64_t lobbyId) {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    if (m_requestInFlight) return;
    m_requestInFlight = true;
    // A new request discards an invitation that was received but not yet taken; one already in
    // m_taken stays.
    m_received.clear();
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    if (!queue) return;
    m_job = tpk::ut::SmartPtr<steam_SessionReceive>(new steam_SessionReceive(lobbyId, this));
    m_jobFinished = false;
    // The lock is still held while the job is queued, so a quick completion on the worker has to
    // wait until m_job and m_jobFinished describe this job.
    queue->AddJob(JobHandle(m_job), GenericJobQueue::kLobbyMask, &OnLobbyDataRead);
}

void steam_Invitation::OnLobbyDataRead(JobBase* job) {
    steam_Invitation* self = static_cast<steam_SessionReceive*>(job)->GetOwner();
    if (!self) return;
    std::lock_guard<pal::os::CriticalSection> guard(self->m_lock);
    // Only the job that m_job still names is marked finished; the record itself is left for Update
    // to copy.
    if (self->m_job.Get() == job) self->m_jobFinished = true;
}

// The caller holds m_lock. Clearing m_requestInFlight here lets the next join request start a
// read.
void steam_Invitation::ReceiveLocked(const steam_SessionReceive& job) {
    m_received = job.GetRecord().ToBytes();
    m_requestInFlight = false;
    m_invitationReady = true;
}

void steam_Invitation::Update() {
    tpk::ut::SmartPtr<steam_SessionReceive> finished;
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_lock);
        if (!m_job || !m_jobFinished) return;
        ReceiveLocked(*m_job);
        finished = std::move(m_job);
        m_job = nullptr;
        m_jobFinished = false;
    }
    // The worker may still hold the job for a moment; the registration goes
    // now, here, whoever lets go of it last.
    finished->Unregister();
}

bool steam_Invitation::TakePendingInvitation() {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    if (m_received.empty()) return false;
    // Replaces whatever was taken before. The clear that follows matters because a moved-from
    // vector need not be empty, and an empty m_received is what makes a second take return false.
    m_taken = std::move(m_received);
    m_received.clear();
    return true;
}

bool steam_Invitation::IsPending() {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    return m_invitationReady && !m_received.empty();
}

bool steam_Invitation::IsRequestInFlight() {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    return m_requestInFlight;
}

std::vector<uint8_t> steam_Invitation::GetTakenInvitation() {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    // Returns a copy made under the lock, so the caller's bytes do not change when the invitation
    // is cleared or replaced.
    return m_taken;
}

void steam_Invitation::ClearTakenInvitation() {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    m_taken.clear();
}
