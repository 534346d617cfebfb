#pragma once
// One voice of the sound kit's mixer: a decoder over an HCA stream that lies
// in memory or is read from a wave-bank file piece by piece, or a queue of
// raw 16-bit samples; linear resampling by pitch; per output channel gains
// and a release ramp. A voice of the mixing variant decodes nothing itself:
// it feeds its stream to a slot of an HCA-MX mixer (audio::HcaMxVoice),
// whose mix the kit plays, and sets that slot's levels and fade. Internal to
// the kit: every member is used under the kit's lock, except the file reads
// that refill a streamed voice (the server thread reads outside the lock and
// hands the bytes in under it).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "formats/HcaDecoder.h"

namespace audio {
class HcaMxSystem;
class HcaMxVoice;
class SoundFileAccess;
}

namespace pal::soundkit {

struct VoicePool;

constexpr int32_t kMaxOutputChannels = 6;
constexpr int32_t kMaxVoiceChannels = 8;

class SoundVoice {
public:
    enum class State { Free, Playing, Releasing, Ended };

    SoundVoice(VoicePool* pool, int32_t maxChannels);
    ~SoundVoice();
    SoundVoice(SoundVoice&&) noexcept;
    SoundVoice& operator=(SoundVoice&&) noexcept;

    // Voices of the mixing variant play through this mixer of the system.
    void UseMixer(audio::HcaMxSystem* system, int32_t mixer);
    bool UsesMixer() const { return m_mxSystem != nullptr; }

    // Sources. False when the stream's header cannot be read.
    bool StartMemory(const uint8_t* data, size_t size);
    bool StartStream(audio::SoundFileAccess* files, const std::string& path, uint64_t offset, uint64_t size);
    void StartRawPcm(int32_t sampleRate);
    // A mixing-variant voice, after its source started: connects to its
    // mixer and hands it the header. False (with the kit's message and the
    // error flag) when the mixer refuses the stream.
    bool StartMixing(bool looping);
    // The header of a stream voice (valid after a successful start).
    const audio::HcaHeader& Header() const { return m_header; }

    // Output rate, pitch ratio (1 = as recorded) and channel gains: gains[c][o]
    // for input channel c to output channel o.
    void SetRates(int32_t outputRate, double pitchRatio);
    void SetGains(const float gains[kMaxVoiceChannels][kMaxOutputChannels], int32_t outputChannels);
    void Release(float milliseconds, int32_t outputRate);
    void Stop();
    // One-shot waves play through a loop their stream may carry.
    void PlayThroughLoop() { m_codec->StopLooping(); }

    // Before each block of its mixer: queues more of the stream, steps the
    // release fade, and ends the voice when the mixer is done with it.
    void PrepareMixerBlock();

    // Adds `frames` frames into the interleaved mix. Ends the voice when its
    // stream ends (or has an error).
    void Mix(float* mix, size_t frames, int32_t outputChannels);

    // Streamed voices: what the server should read next (false when the
    // buffer is full enough or the stream is not read from a file).
    bool WantsData(std::string* path, uint64_t* offset, size_t* size, uint64_t* generation) const;
    void SupplyData(uint64_t generation, uint64_t offset, const uint8_t* bytes, size_t size);

    // Raw PCM.
    void QueuePcm(const int16_t* samples, size_t count);
    // The owner gave no more data: the voice ends once its queue is played.
    void EndWhenDrained() { m_endWhenDrained = true; }
    size_t QueuedPcm() const { return m_pcmQueue.size(); }

    State GetState() const { return m_state; }
    bool IsActive() const { return m_state == State::Playing || m_state == State::Releasing; }
    bool HasError() const { return m_error; }
    void SetError() { m_error = true; }
    int64_t SamplesPlayed() const;

    // Owner data, set by the kit.
    VoicePool* pool;
    int32_t playbackId = -1;
    int32_t priority = 0;
    uint64_t order = 0;
    int32_t mixerSlot = -1;
    bool paused = false;  // cleared by every start

private:
    bool DecodeMore();
    void ResetForStart();
    void FeedMixer();
    bool ReadInput(const uint8_t** piece, size_t* length);
    void Consume(size_t bytes);
    void Seek(uint64_t position);
    float Sample(int32_t channel, uint64_t index) const;

    State m_state = State::Free;
    bool m_error = false;
    bool m_rawPcm = false;
    bool m_endWhenDrained = false;
    std::unique_ptr<audio::HcaCodec> m_codec;
    audio::HcaHeader m_header;
    int32_t m_channels = 1;
    // Input: a memory stream, or a window of a file.
    const uint8_t* m_memory = nullptr;
    size_t m_memorySize = 0;
    audio::SoundFileAccess* m_files = nullptr;
    std::string m_path;
    uint64_t m_fileOffset = 0;
    uint64_t m_fileSize = 0;
    std::vector<uint8_t> m_window;  // stream bytes from m_windowStart on
    uint64_t m_windowStart = 0;
    uint64_t m_input = 0;           // next stream byte to decode
    uint64_t m_generation = 0;      // bumps on every jump of the input
    bool m_inputEnded = false;
    // Decoded samples from m_decodedStart on, one plane per channel.
    std::vector<float> m_planes[kMaxVoiceChannels];
    uint64_t m_decodedStart = 0;
    bool m_decodeEnded = false;
    std::vector<float> m_scratch;
    std::deque<int16_t> m_pcmQueue;
    // Playback position in source samples and its step per output frame.
    double m_position = 0.0;
    double m_step = 1.0;
    float m_gains[kMaxVoiceChannels][kMaxOutputChannels] = {};
    float m_release = 1.0f;
    float m_releaseStep = 0.0f;
    // The mixing variant: the mixer, the voice on its slot, and where the
    // stream's bytes jump back to the loop start (or end, without a loop).
    audio::HcaMxSystem* m_mxSystem = nullptr;
    int32_t m_mxMixer = -1;
    std::unique_ptr<audio::HcaMxVoice> m_mx;
    bool m_mxLoops = false;
    uint64_t m_mxLoopStart = 0;
    uint64_t m_mxStop = 0;
};

}  // namespace pal::soundkit
