#pragma once
// The voice chat of one room: this machine's microphone goes out as one
// packet of captured voice per remote member at each step of the room chat;
// voice that arrives from a remote member is decoded into that member's ring
// and played through a raw-PCM player of the sound kit (voice pool 1, 16-bit
// mono at the store's optimal voice rate). Each remote member has a mute and
// a talking indicator that runs down from 10 over the steps after its last
// packet.
//
// Rings: 131072 bytes per speaker; the writer wraps to 0 once fewer than
// 22528 bytes (one capture's worth) remain after it, and a backlog of a
// second's worth of bytes (the rate as a byte count) is dropped. The player
// takes at most a chunk at a time: ((rate * 2) >> 5) + 1 rounded down to an
// even count (690 bytes at 11025 Hz).
//
// Threads: the session worker runs Pump, CollectOutgoing and Receive; the
// member notices of the parameter exchange add and remove speakers; the main
// thread mutes and asks for chat states; the sound kit's server thread runs
// the data requests. Locks: "vc" guards both speaker lists; the process-wide
// "voice_chat" (VoiceChatLock) guards every speaker's ring positions and
// player and the capture buffer, taken inside "vc" where both are held. The
// kit calls its data request without its own lock, and a request for a
// speaker that is gone finds it no longer listed under "voice_chat" and does
// nothing. Ownership: the room holds it; speakers hold their member weakly.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/threads/SpinLock.h"
#include "net/session/Users.h"

namespace pal::soundkit {
struct Player;
}

namespace net {

class VoiceChat {
public:
    static constexpr uint32_t kRingBytes = 131072;
    static constexpr uint32_t kCaptureBytes = 22528;
    static constexpr int32_t kTalkSteps = 10;
    static constexpr uint32_t kVoicePoolIdentifier = 1;
    // A raw packet holds a lead byte and at most this many voice bytes.
    static constexpr uint32_t kMaxVoicePacket = 2047;

    // The largest block handed to a player at once, in bytes.
    static uint32_t ChunkLimit(uint32_t rate) { return (((rate * 2u) >> 5) + 1u) & ~1u; }

    // One packet of captured voice for one remote member.
    struct Packet {
        Users::UserPtr member;
        std::vector<uint8_t> bytes;
    };
    // A speaker's ring as tests look at it.
    struct SpeakerState {
        uint32_t writePos = 0;
        uint32_t readPos = 0;
        uint32_t available = 0;
        uint32_t pending = 0;
        int32_t talk = 0;
        bool muted = false;
        bool hasPlayer = false;
    };

    VoiceChat();
    ~VoiceChat();
    VoiceChat(const VoiceChat&) = delete;
    VoiceChat& operator=(const VoiceChat&) = delete;

    // Starts the store's voice recording through the store's system service
    // (when the program has one) and remembers that this room started it.
    void StartCapture();
    bool IsRecording() const { return m_recording; }

    // A member gets a speaker (a remote member's in the remote list, a local
    // one's in the local list) with its player opened; twice leaves one.
    void AddSpeaker(const Users::UserPtr& member);
    void RemoveSpeaker(const Users::UserPtr& member);
    // Remote members only; 0 for a member without a speaker (and the store
    // is told nothing).
    uint8_t SetMuted(const Users::UserPtr& member, uint8_t muted);
    uint8_t IsMuted(const Users::UserPtr& member);
    int32_t GetTalkLevel(const Users::UserPtr& member);
    // Voice of a remote member: ignored without a speaker, for a muted one
    // and beyond kMaxVoicePacket bytes.
    void Receive(const Users::UserPtr& member, const uint8_t* data, uint32_t size);
    // Once per step of the room chat: talk indicators run down, idle players
    // with data start, and the store's captured voice is read. True when the
    // read succeeded.
    bool Pump();
    // One packet per remote speaker that is neither muted nor shut off by
    // the room's chat switch, while a local speaker exists and voice was
    // captured. True when a packet was made.
    bool CollectOutgoing(std::vector<Packet>& out);
    // Releases every speaker and stops the recording this room started.
    void Stop();

    // A remote member while chat is switched off.
    static bool IsChatOffForRemote(const Users::UserPtr& member);
    // Chat switched off, or the member is a guest; true without a member.
    static bool IsVoiceExcluded(const Users::UserPtr& member);

    // Diagnostics.
    bool GetSpeakerState(const Users::UserPtr& member, SpeakerState* out);
    size_t RemoteCount();
    size_t LocalCount();
    // The captured length of the last Pump (process-wide).
    static uint32_t CapturedBytes();

    class Speaker;

private:
    using SpeakerPtr = std::shared_ptr<Speaker>;
    SpeakerPtr FindRemote(const Users::UserPtr& member);

    tpk::th::NamedLock m_lock{"vc"};
    std::vector<SpeakerPtr> m_remote;
    std::vector<SpeakerPtr> m_local;
    bool m_recording = false;
};

}  // namespace net
