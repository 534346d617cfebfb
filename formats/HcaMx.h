#pragma once
// The mixing variant of HCA (HCA-MX): streams laid out as HCA streams but
// mixed cheaply in numbers. Each voice connected to a mixer is decoded only
// up to its spectra (HcaDecoder without the transform); the spectra are
// added with the voice's gains into one spectrum per output channel, and the
// inverse transform and window run once per output channel and 128-sample
// block, whatever the number of voices. Every stream of a mixer must have
// the mixer's sample rate.
//
// HcaMxSystem makes the mixers of an HcaMxConfig. An HcaMxVoice connects to
// a slot of one mixer, reads its header from its first data buffer, then
// takes queued data buffers block by block. A mixer's block steps its voices,
// decodes and mixes 128 samples per output channel into its output buffers
// and hands full ones to the HcaMxOutput (the kit's output voice), which
// gives each back with HcaMxMixer::ReleaseBuffer once played.
//
// Failures are reported as the kit's coded messages (KitMessage.h) and leave
// a voice with its error flag set. Threads: one owner thread at a time (the
// sound kit's, under its lock); nothing here locks. Samples are 32-bit
// floats, one plane per channel; rates Hz; gains linear factors.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "formats/HcaDecoder.h"

namespace audio {

constexpr int32_t kHcaMxMaxMixers = 8;
constexpr int32_t kHcaMxMaxChannels = 8;
// Blocks a mixer goes on decoding and mixing after its last active voice.
constexpr int32_t kHcaMxTailBlocks = 9;

// A mixer configuration (the defaults are the kit's documented ones).
struct HcaMxConfig {
    float serverFrequency = 60.0f;  // server frames a second
    int32_t numMixers = 1;          // at most 8
    int32_t maxVoices = 16;         // voice slots per mixer
    int32_t maxInputChannels = 2;   // largest channel count of a stream, at most 8
    int32_t maxSamplingRate = 48000;
    int32_t outputChannels = 6;     // at most 8
    int32_t outputSamplingRate = 48000;  // the rate every stream must have
    int32_t soundRendererType = 2;  // 0 (any) is not allowed
};

// Bytes of work a configuration needs (8 when it has no voices), or -1 with
// the kit's message for a configuration that is refused.
int64_t HcaMxWorkSize(const HcaMxConfig& config);

// Adds the voices' spectra into one spectrum per output channel and
// transforms each once. One slot per voice; a slot without a decoder is free.
class HcaMxVoice;

class HcaMxDecoder {
public:
    struct Slot {
        HcaDecoder* decoder = nullptr;  // not owned
        HcaMxVoice* voice = nullptr;    // that takes the decoder's next block; may be null
        int32_t paused = 0;
        float volume = 1.0f;
        float gains[kHcaMxMaxChannels][kHcaMxMaxChannels] = {};  // [input][output]
        uint32_t startBin = 0;
        uint32_t binCount = HcaDecoder::kCoefficients;
    };

    // Null for channel counts outside 1..8 or no slots.
    static std::unique_ptr<HcaMxDecoder> Create(uint32_t outputChannels, uint32_t inputChannelLimit,
                                                uint32_t slots);

    // Takes the first free slot with the connect values; -1 when none is free.
    int32_t Connect(HcaDecoder* decoder, HcaMxVoice* voice = nullptr);
    void Disconnect(int32_t slot);
    Slot* GetSlot(int32_t slot);
    uint32_t SlotCount() const { return static_cast<uint32_t>(m_slots.size()); }
    uint32_t OutputChannels() const { return m_outputs; }
    uint32_t InputChannelLimit() const { return m_inputLimit; }
    uint64_t FrameCounter() const { return m_frames; }

    // One block: each unpaused slot's decoder gives its next subframe's
    // spectra (slots visited upwards on even frames, downwards on odd ones),
    // they are mixed, and each output channel is transformed into `out`
    // (one plane of 128 floats per output channel). Returns 128, or 0 when
    // no voice was mixed (the transform memories are then cleared and `out`
    // is left as it was). A decoder that runs out of its block before a
    // subframe with samples has its voice (if any) take its next block.
    uint32_t DecodeAndMix(float* const* out);

private:
    HcaMxDecoder(uint32_t outputs, uint32_t inputLimit, uint32_t slots);
    // Decodes up to the block's next subframe with samples; false when the
    // block ran out first.
    static bool NextSubframe(HcaDecoder& decoder);
    void Mix(const Slot& slot);

    uint32_t m_outputs;
    uint32_t m_inputLimit;
    uint64_t m_frames = 0;
    std::vector<Slot> m_slots;
    float m_spectra[kHcaMxMaxChannels][HcaDecoder::kCoefficients] = {};
    float m_previous[kHcaMxMaxChannels][HcaDecoder::kCoefficients] = {};
};

class HcaMxMixer;

// Where a mixer's full buffers go: true when the buffer was taken (it then
// stays the output's until ReleaseBuffer), false to have it offered again.
class HcaMxOutput {
public:
    virtual ~HcaMxOutput() = default;
    virtual bool Submit(HcaMxMixer& mixer, uint32_t buffer, const float* const* planes, uint32_t frames) = 0;
};

// One mixer: its decoder, output buffers, connected voices and tail counter.
class HcaMxMixer {
public:
    HcaMxMixer(int32_t index, const HcaMxConfig& config, std::unique_ptr<HcaMxDecoder> decoder,
               HcaMxOutput* output);

    int32_t Index() const { return m_index; }
    HcaMxDecoder& Decoder() { return *m_decoder; }
    // 128-sample blocks attempted per server frame.
    uint32_t BlocksPerFrame() const { return m_blocksPerFrame; }
    uint32_t BufferCount() const { return static_cast<uint32_t>(m_buffers.size()); }
    // Samples per channel of one output buffer.
    uint32_t BufferFrames() const { return m_bufferFrames; }
    int32_t TailCounter() const { return m_tail; }

    // One mixer block: steps the voices, then decodes and mixes into a free
    // buffer (none free: the block is skipped) while a voice is active and
    // for the tail after the last one, then hands full buffers on in order.
    void RunBlock();
    // A server frame: BlocksPerFrame blocks.
    void RunFrame();
    // The output has played a buffer it took.
    void ReleaseBuffer(uint32_t buffer);

    // Voices, in connection order (HcaMxVoice keeps this list).
    void Attach(HcaMxVoice* voice);
    void Detach(HcaMxVoice* voice);

private:
    friend class HcaMxSystem;
    enum class BufferState { Free, Filling, Full, Submitted };
    struct Buffer {
        BufferState state = BufferState::Free;
        uint32_t filled = 0;
        std::vector<float> planes[kHcaMxMaxChannels];
    };
    Buffer* FillingBuffer();
    void HandOn();

    int32_t m_index;
    std::unique_ptr<HcaMxDecoder> m_decoder;
    HcaMxOutput* m_output;
    uint32_t m_outputs;
    uint32_t m_blocksPerFrame;
    uint32_t m_bufferFrames;
    std::vector<Buffer> m_buffers;
    std::deque<uint32_t> m_fullOrder;  // full buffers not yet taken, oldest first
    std::vector<HcaMxVoice*> m_voices;
    int32_t m_tail = 0;
};

// The library level: the mixers of one configuration.
class HcaMxSystem {
public:
    HcaMxSystem() = default;
    ~HcaMxSystem() {
        if (m_initialized) Finalize();
    }
    HcaMxSystem(const HcaMxSystem&) = delete;
    HcaMxSystem& operator=(const HcaMxSystem&) = delete;

    // Checks the configuration (as HcaMxWorkSize) and that its server
    // frequency is the sound library's (compared as integers), then makes
    // the mixers; any failure undoes everything. A second call fails.
    bool Initialize(const HcaMxConfig& config, float libraryServerFrequency, HcaMxOutput* output);
    // Disconnects every voice and removes the mixers; the kit's message when
    // not initialised.
    void Finalize();
    bool IsInitialized() const { return m_initialized; }
    const HcaMxConfig& Config() const { return m_config; }
    int32_t MixerCount() const { return static_cast<int32_t>(m_mixers.size()); }
    HcaMxMixer* Mixer(int32_t index);

    // One server frame of every mixer; the hook (if any) runs before each
    // block of a mixer.
    using BlockHook = void (*)(void* user, HcaMxMixer& mixer);
    void Step(BlockHook hook = nullptr, void* user = nullptr);

private:
    bool m_initialized = false;
    HcaMxConfig m_config;
    std::vector<std::unique_ptr<HcaMxMixer>> m_mixers;
};

// One voice of the kit's voice layer playing an HCA-MX stream through a
// mixer. The caller queues the stream's bytes (header first, then blocks;
// for a loop, the loop's blocks again after its end block) and calls
// EndOfData when there are no more.
class HcaMxVoice {
public:
    enum class State { Stopped, Playing, Finished };

    // Null (with the kit's message) before the system is initialised, for a
    // channel count outside 1..8, or when its decoder cannot be made.
    static std::unique_ptr<HcaMxVoice> Create(HcaMxSystem& system, uint32_t channels);
    ~HcaMxVoice();
    HcaMxVoice(const HcaMxVoice&) = delete;
    HcaMxVoice& operator=(const HcaMxVoice&) = delete;

    // Streams whose loop is ignored (one-shots) play through it; set before
    // Start.
    void SetLooping(bool looping) { m_looping = looping; }
    // Connects to the mixer (leaving another first), reads the header from
    // the buffer (copied; the bytes after the header stay queued) and plays.
    // False, with the error flag and the kit's message, when it cannot.
    bool Start(const uint8_t* data, size_t size, int32_t mixer);
    // More stream bytes (copied).
    void Queue(const uint8_t* data, size_t size);
    void EndOfData() { m_endOfData = true; }
    // Stops and drops the queue (the slot stays connected).
    void Stop();
    void Pause(bool paused);
    // gains[i * outputs + o]: input channel i to output channel o.
    void SetLevels(const float* gains, uint32_t inputs, uint32_t outputs);
    // A factor on every gain (the kit's release fade).
    void SetVolume(float volume);
    void SetBandPass(bool enabled, float lowHz, float highHz);

    // Played position: whole blocks decoded, less one, at the mixer's rate.
    int64_t Time() const;
    int32_t Rate() const;
    bool IsPlaying() const { return m_state == State::Playing; }
    State GetState() const { return m_state; }
    bool HasError() const { return m_error; }
    bool IsConnected() const { return m_mixer != nullptr; }
    int32_t Slot() const { return m_slot; }
    // Bytes queued and not yet taken by the decoder.
    size_t QueuedBytes() const;
    int64_t LoopLength() const { return m_loopLength; }
    const HcaDecoder& Decoder() const { return *m_decoder; }

    // The mixer's step of this voice before each block; true while active.
    bool StepBlock();

private:
    friend class HcaMxSystem;
    HcaMxVoice(HcaMxSystem& system, uint32_t channels, std::unique_ptr<HcaDecoder> decoder);
    void Disconnect();
    void ApplyBandRange();
    void TakeBytes(size_t bytes);

    HcaMxSystem* m_system;
    uint32_t m_channels;
    std::unique_ptr<HcaDecoder> m_decoder;
    HcaMxMixer* m_mixer = nullptr;
    int32_t m_slot = -1;
    std::deque<std::vector<uint8_t>> m_queue;
    size_t m_frontTaken = 0;  // bytes of the first buffer already taken
    size_t m_queued = 0;
    int64_t m_decodedBlocks = 0;
    int64_t m_loopLength = 0;
    State m_state = State::Stopped;
    bool m_endOfData = false;
    bool m_error = false;
    bool m_looping = true;
    bool m_bandPass = false;
    float m_lowHz = 0.0f;
    float m_highHz = 0.0f;
};

}  // namespace audio
