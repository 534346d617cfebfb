/*
 * Plays the voice that arrives from remote members and captures local voice for sending. Receive
 * decodes a packet into its speaker's ring; Pump starts the player of a talking speaker, which
 * then asks for further blocks through FeedSpeaker. Pump also reads the captured voice into one
 * process-wide buffer, which CollectOutgoing copies into packets for the remote members, so Pump
 * has to run first. m_lock guards the speaker lists and is taken before VoiceChatLock(), which
 * guards the rings, players, capture and live list; the kit's callback takes only the latter.
 */
#include "net/session/VoiceChat.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "flow/store/StoreSystemService.h"
#include "framework/app/Framework.h"
#include "net/session/ISessionManager.h"
#include "net/session/Room.h"
#include "platform/soundkit/SoundKit.h"
#include "platform/store/Store.h"

namespace net {

namespace kit = pal::soundkit;

// One member's voice: a ring of decoded samples between the thread that receives packets and the
// kit's thread, and the player that sounds it. Its address is the callback's user pointer, so a
// speaker must stay where it was made.
class VoiceChat::Speaker {
public:
    // Weak, so a speaker does not keep its member alive; CollectOutgoing passes over one whose
    // member is gone.
    tpk::ut::WeakPtr<Users::User> member;
    const Users::User* identity = nullptr;  // compared only, never followed
    uint64_t memberId = 0;
    // Steps left in which the member counts as talking. Atomic because FeedSpeaker reads it
    // without m_lock.
    std::atomic<int32_t> talk{0};
    uint8_t muted = 0;
    // Under "voice_chat":
    uint32_t writePos = 0;
    uint32_t readPos = 0;
    // Bytes that can be read in one run from readPos, without what the writer has put at the
    // ring's start after wrapping.
    uint32_t available = 0;
    // Unread bytes in all, the wrapped part included; Decode measures the backlog by it.
    uint32_t pending = 0;
    std::vector<uint8_t> ring;
    kit::Player* player = nullptr;
    int32_t playback = -1;

    ~Speaker();
};

namespace {

// The speakers whose players may still call back, under "voice_chat": a
// data request for one that is no longer listed does nothing.
std::vector<VoiceChat::Speaker*>& LiveSpeakers() {
    static std::vector<VoiceChat::Speaker*> s_live;
    return s_live;
}

// Compares the pointer without following it, so it can be asked about a speaker that is already
// destroyed. The caller holds VoiceChatLock().
bool IsLive(VoiceChat::Speaker* speaker) {
    const auto& live = LiveSpeakers();
    return std::find(live.begin(), live.end(), speaker) != live.end();
}

// The capture of the last Pump, process-wide, under "voice_chat".
uint8_t g_capture[VoiceChat::kCaptureBytes];
// Bytes of g_capture in use; 0 means there is nothing to send.
uint32_t g_captureLength = 0;

uint32_t VoiceRate() { return pal::store::GetVoiceOptimalSampleRate(); }

bool VoiceAllowed() {
    const RoomServices& services = GetRoomServices();
    // Without a chat callback in the room services, voice is allowed.
    return !services.isChatEnabled || services.isChatEnabled();
}

uint32_t Chunk(const VoiceChat::Speaker& speaker) {
    return std::min(speaker.available, VoiceChat::ChunkLimit(VoiceRate()));
}

// The player's next block: `n` bytes of 16-bit samples from the ring.
void HandOver(VoiceChat::Speaker& speaker, uint32_t n) {
    std::vector<int16_t> samples(n / 2);
    std::memcpy(samples.data(), speaker.ring.data() + speaker.readPos, samples.size() * 2);
    kit::SetData(speaker.player, samples.data(), samples.size());
}

// Moves the reader past n bytes, where n is at most `available`. When the run is used up, it
// either follows the writer to the ring's start or waits where the writer stands. With readPos 900
// and writePos 200, the next run is the 200 bytes from 0.
void Advance(VoiceChat::Speaker& speaker, uint32_t n) {
    speaker.available -= n;
    speaker.pending -= std::min(speaker.pending, n);
    speaker.readPos += n;
    if (speaker.available != 0) return;
    if (speaker.readPos > speaker.writePos) {
        // The writer wrapped: what it wrote from 0 is next.
        speaker.available = speaker.writePos;
        speaker.readPos = 0;
    } else {
        speaker.readPos = speaker.writePos;
    }
}

// The kit's data request, on its server thread without the kit's lock.
void FeedSpeaker(void* user, kit::Player* player) {
    tpk::th::ScopedLeave guard(VoiceChatLock());
    auto* speaker = static_cast<VoiceChat::Speaker*>(user);
    // IsLive has to come first: the kit may still pass a speaker whose destructor has run, and the
    // later tests read its fields.
    if (!IsLive(speaker) || !speaker->player || speaker->player != player || xgs::IsQuitRequested()) return;
    if (speaker->available > 0) {
        const uint32_t n = Chunk(*speaker);
        HandOver(*speaker, n);
        Advance(*speaker, n);
    } else if (speaker->talk.load() > 0) {
        kit::DeferCallback(player);
    }
}

// The caller passes a member that is not null. The speaker is listed as live before its player
// exists, and the callback is set last, so the first data request finds both a listed speaker and
// a fully set up player.
void Open(VoiceChat::Speaker& speaker, const Users::UserPtr& member) {
    speaker.member = member;
    speaker.identity = member.Get();
    speaker.memberId = member->GetStoreId();
    tpk::th::ScopedLeave guard(VoiceChatLock());
    speaker.writePos = speaker.readPos = speaker.available = speaker.pending = 0;
    speaker.ring.assign(VoiceChat::kRingBytes, 0);
    LiveSpeakers().push_back(&speaker);
    if (speaker.player) return;
    speaker.player = kit::CreatePlayer({VoiceChat::kVoicePoolIdentifier});
    if (!speaker.player) return;  // no sound kit: the voice is kept, not heard
    kit::SetFormat(speaker.player, kit::VoiceFormat::RawPcm);
    kit::SetNumChannels(speaker.player, 1);
    kit::SetSamplingRate(speaker.player, static_cast<int32_t>(VoiceRate()));
    kit::SetDataRequestCallback(speaker.player, &FeedSpeaker, &speaker);
}

void Decode(VoiceChat::Speaker& speaker, const uint8_t* data, uint32_t size) {
    uint32_t room = 0;
    {
        tpk::th::ScopedLeave guard(VoiceChatLock());
        // Only the stretch up to the ring's end is offered to the decoder, so a packet is stored
        // in one piece and never split across the wrap.
        room = VoiceChat::kRingBytes - speaker.writePos;
    }
    // Decoded aside and copied in under the lock: the kit's thread reads
    // the ring meanwhile.
    std::vector<uint8_t> decoded(room);
    uint32_t written = 0;
    if (pal::store::DecompressVoice(data, size, decoded.data(), room, &written, VoiceRate()) != pal::store::kVoiceOk)
        return;
    // Rounds down to whole 16-bit samples: 641 bytes become 640.
    written = std::min(written, room) & ~1u;
    tpk::th::ScopedLeave guard(VoiceChatLock());
    if (VoiceChat::kRingBytes - speaker.writePos < written) return;
    std::memcpy(speaker.ring.data() + speaker.writePos, decoded.data(), written);
    speaker.writePos += written;
    // Once the writer has wrapped it is behind the reader, and the new bytes do not continue the
    // reader's run. They count only as pending until Advance reaches the end of that run.
    if (speaker.readPos < speaker.writePos) speaker.available += written;
    speaker.pending += written;
    // Wraps early, so that the next packet has at least kCaptureBytes in one piece. The bytes left
    // at the end stay unused for this round.
    if (VoiceChat::kRingBytes - speaker.writePos < VoiceChat::kCaptureBytes) speaker.writePos = 0;
    if (speaker.pending >= VoiceRate()) {
        // More than a second's worth waits: the backlog goes.
        speaker.available = speaker.pending = 0;
        // With both positions equal, the next packet moves the writer ahead of the reader and is
        // counted as available at once.
        speaker.readPos = speaker.writePos;
    }
}

}  // namespace

// Leaves the live list under the same lock that FeedSpeaker takes. A request that was waiting for
// the lock then finds the speaker gone and returns.
VoiceChat::Speaker::~Speaker() {
    tpk::th::ScopedLeave guard(VoiceChatLock());
    auto& live = LiveSpeakers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (player) kit::DestroyPlayer(player);
    player = nullptr;
    muted = 0;
}

VoiceChat::VoiceChat() = default;

VoiceChat::~VoiceChat() { Stop(); }

void VoiceChat::StartCapture() {
    if (m_recording) return;
    // Without the service m_recording stays false, so a later call tries again.
    if (steam_SystemService* service = steam_SystemService::GetInstance()) {
        service->StartVoice();
        m_recording = true;
    }
}

// The caller holds m_lock. The match is by the member's pointer, so local members are not found
// here.
VoiceChat::SpeakerPtr VoiceChat::FindRemote(const Users::UserPtr& member) {
    for (const SpeakerPtr& speaker : m_remote) {
        if (speaker->identity == member.Get()) return speaker;
    }
    return {};
}

void VoiceChat::AddSpeaker(const Users::UserPtr& member) {
    if (!member) return;
    // A member added twice would otherwise have two speakers. Being added again also gives it an
    // empty ring and clears its mute.
    RemoveSpeaker(member);
    auto speaker = std::make_shared<Speaker>();
    // Opened before it is listed, so Receive and Pump do not meet a speaker that is half set up.
    Open(*speaker, member);
    {
        tpk::th::ScopedLeave guard(m_lock);
        (member->IsRemote() ? m_remote : m_local).push_back(speaker);
    }
    pal::store::SetInGameVoiceSpeaking(speaker->memberId, true);
}

void VoiceChat::RemoveSpeaker(const Users::UserPtr& member) {
    if (!member) return;
    // Holds the speaker past the end of the m_lock scope, so its destructor, which destroys the
    // player, runs without that lock.
    SpeakerPtr gone;
    {
        tpk::th::ScopedLeave guard(m_lock);
        for (auto* list : {&m_remote, &m_local}) {
            auto it = std::find_if(list->begin(), list->end(),
                                   [&](const SpeakerPtr& s) { return s->identity == member.Get(); });
            if (it == list->end()) continue;
            gone = *it;
            list->erase(it);
            break;
        }
    }
    if (!gone) return;
    // Read before the reset, which destroys the speaker.
    const uint64_t id = gone->memberId;
    gone.reset();
    pal::store::SetInGameVoiceSpeaking(id, false);
}

// Works on remote members only: for a local or unknown one nothing changes and the answer is 0.
// Otherwise it answers the value just set.
uint8_t VoiceChat::SetMuted(const Users::UserPtr& member, uint8_t muted) {
    tpk::th::ScopedLeave guard(m_lock);
    const SpeakerPtr speaker = member ? FindRemote(member) : SpeakerPtr();
    if (!speaker) return 0;
    speaker->muted = muted;
    pal::store::SetInGameVoiceSpeaking(speaker->memberId, muted == 0);
    return muted;
}

uint8_t VoiceChat::IsMuted(const Users::UserPtr& member) {
    tpk::th::ScopedLeave guard(m_lock);
    const SpeakerPtr speaker = member ? FindRemote(member) : SpeakerPtr();
    return speaker ? speaker->muted : 0;
}

int32_t VoiceChat::GetTalkLevel(const Users::UserPtr& member) {
    tpk::th::ScopedLeave guard(m_lock);
    const SpeakerPtr speaker = member ? FindRemote(member) : SpeakerPtr();
    return speaker ? speaker->talk.load() : 0;
}

void VoiceChat::Receive(const Users::UserPtr& member, const uint8_t* data, uint32_t size) {
    if (!member || !data || size == 0) return;
    if (size > kMaxVoicePacket) {
        tpk::DebugPrint("VoiceChat::Receive(member %u : %u bytes of voice dropped)\n", member->GetId(), size);
        return;
    }
    tpk::th::ScopedLeave guard(m_lock);
    const SpeakerPtr speaker = FindRemote(member);
    // Voice from a muted member is dropped before talk is raised, so its talk level runs down to
    // 0.
    if (!speaker || speaker->muted) return;
    // Raised before decoding, so a packet that fails to decode still counts as talking. m_lock
    // stays held through Decode, which keeps two packets of one speaker from being written at
    // once.
    speaker->talk.store(kTalkSteps);
    Decode(*speaker, data, size);
}

bool VoiceChat::Pump() {
    {
        tpk::th::ScopedLeave guard(m_lock);
        for (auto* list : {&m_remote, &m_local}) {
            for (const SpeakerPtr& speaker : *list) {
                if (speaker->talk.load() <= 0) continue;
                // Each Pump takes one step off, so kTalkSteps calls without a new packet bring the
                // level to 0. Receive raises it for remote speakers alone, so local ones are
                // passed over above.
                speaker->talk.fetch_sub(1);
                tpk::th::ScopedLeave voice(VoiceChatLock());
                if (!speaker->player || xgs::IsQuitRequested() ||
                    kit::GetPlayerStatus(speaker->player) == kit::kPlaybackPlaying || speaker->available == 0)
                    continue;
                // Our kit queues data on a started playback; no free voice
                // keeps the data for the next step.
                const int32_t playback = kit::Start(speaker->player);
                if (playback < 0) continue;
                speaker->playback = playback;
                // The first block is handed over here; the following ones are fetched by
                // FeedSpeaker.
                const uint32_t n = Chunk(*speaker);
                HandOver(*speaker, n);
                Advance(*speaker, n);
            }
        }
    }
    tpk::th::ScopedLeave voice(VoiceChatLock());
    // Reset before reading, so that a failed read does not leave the previous capture to be sent
    // again.
    g_captureLength = 0;
    uint32_t written = 0;
    const bool read = pal::store::GetVoice(true, g_capture, kCaptureBytes, &written) == pal::store::kVoiceOk;
    if (read) g_captureLength = std::min(written, kCaptureBytes);
    return read;
}

// Appends to `out` without clearing it and leaves the capture in place, so a second call before
// the next Pump makes the same packets again. With three remote speakers, one of them muted, it
// adds two packets, each with its own copy of the bytes.
bool VoiceChat::CollectOutgoing(std::vector<Packet>& out) {
    tpk::th::ScopedLeave guard(m_lock);
    tpk::th::ScopedLeave voice(VoiceChatLock());
    if (m_local.empty() || g_captureLength == 0) return false;
    bool made = false;
    for (const SpeakerPtr& speaker : m_remote) {
        const Users::UserPtr member = speaker->member.Lock();
        if (!member || speaker->muted || IsChatOffForRemote(member)) continue;
        out.push_back({member, std::vector<uint8_t>(g_capture, g_capture + g_captureLength)});
        made = true;
    }
    return made;
}

void VoiceChat::Stop() {
    // Collects both lists so that the speakers are destroyed after m_lock is released. A second
    // Stop, such as the destructor's, finds the lists empty and the recording mark cleared.
    std::vector<SpeakerPtr> gone;
    {
        tpk::th::ScopedLeave guard(m_lock);
        gone.swap(m_remote);
        gone.insert(gone.end(), m_local.begin(), m_local.end());
        m_local.clear();
    }
    gone.clear();
    if (!m_recording) return;
    if (steam_SystemService* service = steam_SystemService::GetInstance()) service->StopVoice();
    m_recording = false;
}

bool VoiceChat::IsChatOffForRemote(const Users::UserPtr& member) {
    return member && member->IsRemote() && !VoiceAllowed();
}

// With voice not allowed everyone is excluded; otherwise a null member and a machine's guest are,
// since only local index 0 passes.
bool VoiceChat::IsVoiceExcluded(const Users::UserPtr& member) {
    if (!VoiceAllowed()) return true;
    return !member || member->GetLocalIndex() != 0;
}

bool VoiceChat::GetSpeakerState(const Users::UserPtr& member, SpeakerState* out) {
    tpk::th::ScopedLeave guard(m_lock);
    for (auto* list : {&m_remote, &m_local}) {
        for (const SpeakerPtr& speaker : *list) {
            if (speaker->identity != member.Get()) continue;
            // Taken for the whole copy, so the ring's numbers belong to one moment. When no
            // speaker matches, `out` is left as it was.
            tpk::th::ScopedLeave voice(VoiceChatLock());
            out->writePos = speaker->writePos;
            out->readPos = speaker->readPos;
            out->available = speaker->available;
            out->pending = speaker->pending;
            out->talk = speaker->talk.load();
            out->muted = speaker->muted != 0;
            out->hasPlayer = speaker->player != nullptr;
            return true;
        }
    }
    return false;
}

size_t VoiceChat::RemoteCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_remote.size();
}

size_t VoiceChat::LocalCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_local.size();
}

uint32_t VoiceChat::CapturedBytes() {
    tpk::th::ScopedLeave guard(VoiceChatLock());
    return g_captureLength;
}

}  // namespace net
