// The voice chat over our sound kit (user thread model, capture sink) and our
// store's pass-through voice: chunk sizes, speakers, mutes and the ring's
// wrap, with a raw-PCM voice pool of identifier 1 as the program has.
#include "net/session/VoiceChat.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/session/UserImpl.h"
#include "platform/soundkit/SoundKit.h"
#include "platform/store/Store.h"
#include "tests/net/session/SessionTestSupport.h"

namespace voice_chat_test {
namespace {

namespace kit = pal::soundkit;
using net::VoiceChat;
using net::Users;

TEST(VoiceChatRuleTest, AChunkIsTheRateInBytesOverSixteenPlusOneRoundedDownToEven) {
    struct Case {
        uint32_t rate;
        uint32_t bytes;
    };
    // Worked through: 11025 / 16 is 689, plus one is 690, already even. 44100 / 16 is 2756, plus
    // one is 2757, rounded down to 2756. A rate of 0 gives 1, which rounds down to 0.
    const Case kCases[] = {{11025, 690}, {24000, 1500}, {44100, 2756}, {8000, 500}, {0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VoiceChat::ChunkLimit(c.rate), c.bytes);
    }
}

class VoiceChatTest : public ::testing::Test {
protected:
    // The kit has to be running before the pool can be allocated, and the pool has to be there
    // before a speaker asks for a player. One channel at the store's voice rate is the most a
    // voice in it must carry.
    void SetUp() override {
        kit::Config config;
        config.threadModel = kit::kThreadModelUser;
        config.sink = kit::Sink::Capture;
        config.outputChannels = 2;
        ASSERT_TRUE(kit::Initialize(config));
        kit::VoicePoolConfig pool;
        pool.identifier = VoiceChat::kVoicePoolIdentifier;
        pool.numVoices = 4;
        pool.maxChannels = 1;
        pool.maxSamplingRate = static_cast<int32_t>(pal::store::kVoiceOptimalSampleRate);
        ASSERT_NE(kit::AllocateRawPcmVoicePool(pool), nullptr);
        local = sessiontest::AddStoreMember(users, false, 0x0110000100000001ull);
        peer = sessiontest::AddStoreMember(users, true, 0x0110000100000002ull);
        other = sessiontest::AddStoreMember(users, true, 0x0110000100000003ull);
        // The size is even, so a packet holds whole 16-bit samples; the byte pattern itself is not
        // compared anywhere.
        packet.resize(2046);
        for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i * 7);
    }
    // The chat is stopped first because its players live in the kit, which Finalize takes down.
    void TearDown() override {
        voice.Stop();
        kit::Finalize();
    }
    VoiceChat::SpeakerState StateOf(const Users::UserPtr& member) {
        VoiceChat::SpeakerState state;
        EXPECT_TRUE(voice.GetSpeakerState(member, &state));
        return state;
    }

    Users users;
    Users::UserPtr local, peer, other;
    VoiceChat voice;
    std::vector<uint8_t> packet;
};

TEST_F(VoiceChatTest, SpeakersAreKeptOncePerMemberAndMutesOnlyRemoteOnes) {
    // The store's counter may carry calls from earlier tests, so only its change is compared.
    const int32_t callsBefore = pal::store::GetVoiceCounts().speakingCalls;
    EXPECT_EQ(voice.SetMuted(peer, 1), 0);  // no speaker: 0, the store is told nothing
    EXPECT_EQ(pal::store::GetVoiceCounts().speakingCalls, callsBefore);
    voice.AddSpeaker(peer);
    voice.AddSpeaker(peer);
    voice.AddSpeaker(local);
    EXPECT_EQ(voice.RemoteCount(), 1u);
    EXPECT_EQ(voice.LocalCount(), 1u);
    EXPECT_TRUE(StateOf(peer).hasPlayer);
    // Muting a local member is refused with 0, the same answer as for a member without a speaker.
    EXPECT_EQ(voice.SetMuted(local, 1), 0);
    EXPECT_EQ(voice.SetMuted(peer, 1), 1);
    EXPECT_EQ(voice.IsMuted(peer), 1);
    voice.RemoveSpeaker(peer);
    EXPECT_EQ(voice.RemoteCount(), 0u);
    // The mute goes with the speaker, so a removed member no longer reads as muted.
    EXPECT_EQ(voice.IsMuted(peer), 0);
}

TEST_F(VoiceChatTest, APumpHandsAnIdlePlayerOneChunkAndAMutedMemberIsNotPlayed) {
    voice.AddSpeaker(peer);
    voice.AddSpeaker(other);
    voice.SetMuted(other, 1);
    voice.Receive(peer, packet.data(), 2000);
    voice.Receive(other, packet.data(), 2000);
    VoiceChat::SpeakerState state = StateOf(peer);
    EXPECT_EQ(state.available, 2000u);
    EXPECT_EQ(state.talk, VoiceChat::kTalkSteps);
    EXPECT_EQ(voice.GetTalkLevel(peer), 10);
    // One pump moves a single chunk to the idle player: 2000 - 690 leaves 1310 bytes, and the talk
    // level drops from 10 to 9. The muted member's data is gone without having been played.
    voice.Pump();
    state = StateOf(peer);
    EXPECT_EQ(state.readPos, 690u);  // 11025 Hz: 690-byte chunks
    EXPECT_EQ(state.available, 1310u);
    EXPECT_EQ(state.talk, 9);
    const VoiceChat::SpeakerState muted = StateOf(other);
    EXPECT_EQ(muted.available, 0u);
    EXPECT_EQ(muted.talk, 0);
    // Beyond a raw packet's room, and from a member without a speaker.
    std::vector<uint8_t> big(VoiceChat::kMaxVoicePacket + 1, 1);
    // One byte over the limit drops the whole packet, so the write position stays at 2000 instead
    // of advancing by a part of it.
    voice.Receive(peer, big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_EQ(StateOf(peer).writePos, 2000u);
    // Receiving must not create a speaker for a member that was never added.
    voice.Receive(local, packet.data(), 2000);
    EXPECT_EQ(voice.LocalCount(), 0u);
}

TEST_F(VoiceChatTest, TheWriterWrapsBeforeTheLastCaptureAndTheReaderFollows) {
    voice.AddSpeaker(peer);
    VoiceChat::SpeakerState last = StateOf(peer);
    bool wrapped = false;
    bool followed = false;
    // The bound only keeps a ring that never wraps from looping for ever; the loop normally ends
    // when the reader has followed the writer round.
    for (int i = 0; i < 400 && !followed; ++i) {
        voice.Receive(peer, packet.data(), static_cast<uint32_t>(packet.size()));
        voice.Pump();
        // The player takes the data as it plays it.
        kit::RenderCapture(8192, 4);
        kit::TakeCapture();
        const VoiceChat::SpeakerState now = StateOf(peer);
        ASSERT_LT(now.pending, 11025u) << i;
        // A position lower than in the round before is the sign of a wrap. The earlier position
        // must still have been within the limit, and adding one packet of 2046 bytes must have
        // passed it.
        if (now.writePos < last.writePos) {
            // The wrap came with the first write that left fewer than one
            // capture's worth after it.
            EXPECT_GT(last.writePos + packet.size(), VoiceChat::kRingBytes - VoiceChat::kCaptureBytes);
            EXPECT_LE(last.writePos, VoiceChat::kRingBytes - VoiceChat::kCaptureBytes);
            EXPECT_EQ(now.writePos, 0u);
            wrapped = true;
        }
        // The reader's step back counts only after the writer's, as it can only follow data
        // already written at the start.
        if (wrapped && now.readPos < last.readPos) followed = true;
        last = now;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(followed);
}

}  // namespace
}  // namespace voice_chat_test
