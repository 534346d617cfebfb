/*
 * Turns one wave into sound for a single voice, reading an HCA stream from memory, from a sliding
 * window over a file, or raw PCM from a queue. A start method resets the voice and checks the
 * header; after that Mix pulls bytes through DecodeMore, ReadInput and Consume, resamples the
 * decoded planes and adds them to the mix. When StartMixing follows a start, the bytes go to an
 * HCA-MX mixer instead, fed by PrepareMixerBlock, and Mix adds nothing. File voices are refilled
 * from outside: WantsData names the next read and SupplyData appends its bytes. Rates and gains
 * belong after the start, since the reset replaces them.
 */
#include "platform/soundkit/SoundVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/HcaMx.h"
#include "formats/WaveBank.h"

namespace pal::soundkit {

namespace {

// A streamed voice keeps this much of its file ahead of the decoder and
// reads it in pieces of this size.
constexpr size_t kLowWater = 48 * 1024;
constexpr size_t kChunk = 64 * 1024;
// Decoded samples already played are dropped once this many pile up.
constexpr uint64_t kKeepDecoded = 4096;
// A mixing-variant voice keeps this many blocks queued at its mixer (a
// mixer takes at most one a block, ten a server frame) and hands them over
// this many at a time.
constexpr uint64_t kMixerBlocksAhead = 24;
constexpr uint64_t kMixerBlocksPerQueue = 8;

}  // namespace

// The channel count is clamped to 1..kMaxVoiceChannels and fixes the decoder's capacity for the
// voice's whole life; the start methods refuse a wave with more channels. The scratch buffer holds
// 1024 samples for each possible channel, the plane size DecodeMore hands to the decoder.
SoundVoice::SoundVoice(VoicePool* owner, int32_t maxChannels) : pool(owner) {
    m_codec = audio::HcaCodec::Create(static_cast<uint32_t>(std::clamp(maxChannels, 1, kMaxVoiceChannels)));
    m_scratch.resize(kMaxVoiceChannels * 1024);
}

SoundVoice::~SoundVoice() = default;
SoundVoice::SoundVoice(SoundVoice&&) noexcept = default;
SoundVoice& SoundVoice::operator=(SoundVoice&&) noexcept = default;

// Keeps only the pointer and the mixer number; nothing is claimed until StartMixing creates the
// mixer voice.
void SoundVoice::UseMixer(audio::HcaMxSystem* system, int32_t mixer) {
    m_mxSystem = system;
    m_mxMixer = mixer;
}

// A start begins from a fresh voice but keeps the voice's mixer.
void SoundVoice::ResetForStart() {
    // Saved first because the assignment below overwrites every member, the mixer's included.
    audio::HcaMxSystem* system = m_mxSystem;
    const int32_t mixer = m_mxMixer;
    *this = SoundVoice(pool, static_cast<int32_t>(m_codec ? m_codec->Decoder().ChannelCapacity() : 1));
    UseMixer(system, mixer);
}

// The bytes are not copied, so they must stay in place for as long as the voice plays. A refused
// header leaves m_memory unset and the error flag raised.
bool SoundVoice::StartMemory(const uint8_t* data, size_t size) {
    ResetForStart();
    if (audio::ParseHeader(data, size, &m_header) != audio::kHcaHeaderParsed || !m_codec ||
        m_header.channels > m_codec->Decoder().ChannelCapacity()) {
        m_error = true;
        return false;
    }
    m_memory = data;
    m_memorySize = size;
    m_channels = static_cast<int32_t>(m_header.channels);
    m_state = State::Playing;
    paused = false;
    return true;
}

// Positions inside the voice count from the start of the wave, so m_fileOffset is added only when
// the file itself is addressed. The first read happens here on the caller's thread; a null file
// access counts as a failed read.
bool SoundVoice::StartStream(audio::SoundFileAccess* files, const std::string& path, uint64_t offset, uint64_t size) {
    ResetForStart();
    m_files = files;
    m_path = path;
    m_fileOffset = offset;
    m_fileSize = size;
    // The header and the first blocks are read now, so the header can be
    // checked before the voice counts as started.
    const size_t first = static_cast<size_t>(std::min<uint64_t>(size, kChunk));
    m_window.resize(first);
    const int64_t read = files ? files->ReadFile(path.c_str(), offset, m_window.data(), first) : -1;
    if (read <= 0) {
        m_error = true;
        return false;
    }
    // A short read is accepted: the window shrinks to what arrived, and WantsData asks for the
    // rest from there.
    m_window.resize(static_cast<size_t>(read));
    if (audio::ParseHeader(m_window.data(), m_window.size(), &m_header) != audio::kHcaHeaderParsed || !m_codec ||
        m_header.channels > m_codec->Decoder().ChannelCapacity()) {
        m_error = true;
        return false;
    }
    m_channels = static_cast<int32_t>(m_header.channels);
    m_state = State::Playing;
    paused = false;
    return true;
}

// Only the sample rate of the header is filled in, because SetRates reads it from there; zero or a
// negative rate becomes 48000.
void SoundVoice::StartRawPcm(int32_t sampleRate) {
    ResetForStart();
    m_rawPcm = true;
    m_channels = 1;
    m_header.sampleRate = static_cast<uint32_t>(sampleRate > 0 ? sampleRate : 48000);
    m_state = State::Playing;
    paused = false;
}

// Must follow a successful StartMemory or StartStream, while the input still stands at the header.
// The mixer voice is sized by the decoder's capacity, not by this wave's channels. On failure the
// voice ends and holds no mixer voice.
bool SoundVoice::StartMixing(bool looping) {
    if (!m_mxSystem || m_state != State::Playing) return false;
    const int32_t channels = static_cast<int32_t>(m_codec ? m_codec->Decoder().ChannelCapacity() : 1);
    m_mx = audio::HcaMxVoice::Create(*m_mxSystem, static_cast<uint32_t>(channels));
    const uint8_t* piece = nullptr;
    size_t length = 0;
    ReadInput(&piece, &length);
    if (!m_mx || length < m_header.headerSize) {
        m_error = true;
        m_state = State::Ended;
        m_mx.reset();
        return false;
    }
    m_mx->SetLooping(looping);
    if (!m_mx->Start(piece, m_header.headerSize, m_mxMixer)) {
        m_error = true;
        m_state = State::Ended;
        m_mx.reset();
        return false;
    }
    // The mixer voice has taken the header through Start, so feeding begins at the first block.
    Consume(m_header.headerSize);
    const uint64_t total = m_memory ? m_memorySize : m_fileSize;
    m_mxLoops = m_mx->LoopLength() > 0;
    m_mxLoopStart = uint64_t{m_header.headerSize} + uint64_t{m_header.loopStartBlock} * m_header.blockSize;
    // The loop's end block is included, hence the + 1: with a 96-byte header, 512-byte blocks and
    // end block 9, feeding stops at 96 + 10 * 512 = 5216. The minimum keeps a loop end beyond the
    // data from being read.
    m_mxStop = m_mxLoops ? std::min<uint64_t>(total, uint64_t{m_header.headerSize} +
                                                         (uint64_t{m_header.loopEndBlock} + 1) * m_header.blockSize)
                         : total;
    FeedMixer();
    return true;
}

void SoundVoice::FeedMixer() {
    if (!m_mx || !m_mx->IsPlaying()) return;
    const uint64_t ahead = kMixerBlocksAhead * m_header.blockSize;
    // Each turn queues bytes or jumps back to the loop start; the bound
    // keeps a stream whose loop holds no bytes from turning for ever.
    for (int turn = 0; turn < 64 && m_mx->QueuedBytes() < ahead; ++turn) {
        if (m_input >= m_mxStop) {
            // An empty or reversed loop range is treated as no loop, so the stream ends here
            // instead of jumping for ever.
            if (!m_mxLoops || m_mxLoopStart >= m_mxStop) {
                m_mx->EndOfData();
                return;
            }
            Seek(m_mxLoopStart);
            continue;
        }
        const uint8_t* piece = nullptr;
        size_t length = 0;
        // A streamed voice whose bytes are not read yet waits for the server.
        if (!ReadInput(&piece, &length) || length == 0) return;
        // Sizes are in bytes, and a piece may stop inside a block where the window ends. With
        // 512-byte blocks an empty queue fills to 12288 bytes in three pieces of 4096.
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>({length, m_mxStop - m_input, kMixerBlocksPerQueue * m_header.blockSize}));
        m_mx->Queue(piece, n);
        Consume(n);
    }
}

// Expects one call for each mixer block, as the fade falls by a whole block's worth of steps every
// time. The fade and the end check come before feeding, so a finished voice queues no more data.
void SoundVoice::PrepareMixerBlock() {
    if (!m_mx) return;
    if (m_state == State::Releasing) {
        m_release -= m_releaseStep * static_cast<float>(audio::HcaDecoder::kCoefficients);
        if (m_release <= 0.0f) {
            Stop();
            return;
        }
        m_mx->SetVolume(m_release);
    }
    // Ended by any road (a stop, a release too short to fade, the stream's
    // end or an error), the voice gives its slot back before the block.
    if (!IsActive() || m_mx->HasError() || m_mx->GetState() == audio::HcaMxVoice::State::Finished) {
        Stop();
        return;
    }
    // A paused handle holds its mixer slot where it is.
    m_mx->Pause(paused);
    FeedMixer();
}

void SoundVoice::Stop() {
    m_state = State::Ended;
    // The slot goes back to the mixer with the voice.
    m_mx.reset();
}

// Counted at the wave's own rate in both cases: m_position advances in source samples, not in
// output frames.
int64_t SoundVoice::SamplesPlayed() const {
    return m_mx ? m_mx->Time() : static_cast<int64_t>(m_position);
}

// m_step is the number of source samples passed per output frame: a 44100 Hz wave at 48000 Hz
// output and ratio 1 gives 0.91875.
void SoundVoice::SetRates(int32_t outputRate, double pitchRatio) {
    const double rate = m_header.sampleRate > 0 ? m_header.sampleRate : outputRate;
    m_step = rate / std::max(outputRate, 1) * pitchRatio;
    // Written as a negation so that NaN also falls back to 1.
    if (!(m_step > 0.0)) m_step = 1.0;
}

// Outputs beyond outputChannels get zero, so the mixer, which receives the full table, hears
// nothing there. The levels reach it only once StartMixing has made the mixer voice.
void SoundVoice::SetGains(const float gains[kMaxVoiceChannels][kMaxOutputChannels], int32_t outputChannels) {
    for (int32_t c = 0; c < kMaxVoiceChannels; ++c) {
        for (int32_t o = 0; o < kMaxOutputChannels; ++o) m_gains[c][o] = o < outputChannels ? gains[c][o] : 0.0f;
    }
    if (m_mx) m_mx->SetLevels(&m_gains[0][0], kMaxVoiceChannels, kMaxOutputChannels);
}

// Acts only on a playing voice, so a second release cannot restart or lengthen a fade. 100 ms at
// 48000 Hz is 4800 frames, and each takes 1/4800 of the present level.
void SoundVoice::Release(float milliseconds, int32_t outputRate) {
    if (m_state != State::Playing) return;
    const float frames = milliseconds * static_cast<float>(outputRate) / 1000.0f;
    if (frames < 1.0f) {
        // Only the state changes here; a mixer slot is given back by the next PrepareMixerBlock.
        m_state = State::Ended;
        return;
    }
    m_state = State::Releasing;
    m_releaseStep = m_release / frames;
}

// Inside the window, its end included, only the input position moves and the bytes are used again.
// Outside it the window restarts empty at the target, and the new generation makes SupplyData
// refuse reads requested before the jump.
void SoundVoice::Seek(uint64_t position) {
    m_input = position;
    if (position >= m_windowStart && position <= m_windowStart + m_window.size()) return;
    m_window.clear();
    m_windowStart = position;
    m_inputEnded = false;
    ++m_generation;
}

void SoundVoice::Consume(size_t bytes) {
    m_input += bytes;
    if (m_memory) return;
    // Bytes before the input are not needed again (loops seek by block).
    if (m_input > m_windowStart && m_input - m_windowStart > kChunk) {
        // Up to kChunk bytes stay behind the input before anything is erased, so the window is not
        // shifted for every block.
        const size_t drop = static_cast<size_t>(std::min<uint64_t>(m_input - m_windowStart, m_window.size()));
        m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(drop));
        m_windowStart += drop;
    }
}

bool SoundVoice::ReadInput(const uint8_t** piece, size_t* length) {
    if (m_memory) {
        *piece = m_input < m_memorySize ? m_memory + m_input : nullptr;
        *length = m_input < m_memorySize ? m_memorySize - static_cast<size_t>(m_input) : 0;
        return true;
    }
    // Returns false only when the input lies outside the window. At the window's very end it
    // returns true with length 0, so callers must check the length too.
    if (m_input < m_windowStart || m_input > m_windowStart + m_window.size()) {
        *piece = nullptr;
        *length = 0;
        return false;
    }
    const size_t at = static_cast<size_t>(m_input - m_windowStart);
    *piece = m_window.data() + at;
    *length = m_window.size() - at;
    return true;
}

// True means new samples were appended to every channel's plane. False with m_decodeEnded set
// means no more will come; false without it means the bytes are late and a later call may succeed.
bool SoundVoice::DecodeMore() {
    float* planes[kMaxVoiceChannels];
    for (int32_t c = 0; c < m_channels; ++c) planes[c] = m_scratch.data() + static_cast<size_t>(c) * 1024;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (m_codec->HasEnded()) {
            m_decodeEnded = true;
            return false;
        }
        const uint8_t* piece = nullptr;
        size_t length = 0;
        ReadInput(&piece, &length);
        const audio::HcaCodec::Step step =
            m_codec->Decode(piece, length, nullptr, 0, planes, static_cast<uint32_t>(m_channels), 1024);
        if (step.result != 0) {
            m_error = true;
            m_decodeEnded = true;
            return false;
        }
        // Consume comes before Seek because it moves the input relatively; the other way round,
        // the loop target would be overshot by the bytes just consumed.
        Consume(step.consumed);
        if (step.feedFromBlock >= 0) {
            const audio::HcaHeader& h = m_codec->Header();
            Seek(uint64_t{h.headerSize} + static_cast<uint64_t>(step.feedFromBlock) * h.blockSize);
        }
        if (step.produced > 0) {
            for (int32_t c = 0; c < m_channels; ++c) {
                m_planes[c].insert(m_planes[c].end(), planes[c], planes[c] + step.produced);
            }
            return true;
        }
        // No bytes taken, no samples and no jump: another attempt with the same input would change
        // nothing.
        if (step.consumed == 0 && step.feedFromBlock < 0) {
            const uint64_t total = m_memory ? m_memorySize : m_fileSize;
            if (m_input >= total || (m_memory && length == 0)) {
                // The data ran out before the stream said it ended.
                m_decodeEnded = true;
            }
            return false;
        }
    }
    return false;
}

// Anything outside the kept samples reads as zero, so the last sample of a wave is interpolated
// towards silence.
float SoundVoice::Sample(int32_t channel, uint64_t index) const {
    if (index < m_decodedStart) return 0.0f;
    const uint64_t at = index - m_decodedStart;
    return at < m_planes[channel].size() ? m_planes[channel][static_cast<size_t>(at)] : 0.0f;
}

void SoundVoice::Mix(float* mix, size_t frames, int32_t outputChannels) {
    // A paused voice keeps its place and adds nothing; a mixing-variant
    // voice is heard through its mixer.
    if (!IsActive() || paused || m_mx) return;
    for (size_t f = 0; f < frames; ++f) {
        float values[kMaxVoiceChannels];
        if (m_rawPcm) {
            if (m_pcmQueue.empty() && m_endWhenDrained) {
                m_state = State::Ended;
                return;
            }
            // An empty queue without the end flag plays silence and keeps the voice alive for
            // later samples. Raw PCM is not interpolated: at step 0.5 each sample is heard for two
            // frames.
            values[0] = m_pcmQueue.empty() ? 0.0f : m_pcmQueue.front() / 32768.0f;
            m_position += m_step;
            while (m_position >= 1.0 && !m_pcmQueue.empty()) {
                m_pcmQueue.pop_front();
                m_position -= 1.0;
            }
            // The queue ran dry, so the surplus is forgotten; kept, it would skip samples that
            // arrive later.
            if (m_position >= 1.0) m_position = 0.0;
        } else {
            const uint64_t i0 = static_cast<uint64_t>(m_position);
            const uint64_t available = m_decodedStart + m_planes[0].size();
            // Interpolation needs the sample after i0 as well, so decoding starts one sample
            // early.
            if (i0 + 1 >= available && !m_decodeEnded && !DecodeMore() && !m_decodeEnded) {
                return;  // the stream's data are late: silence until they come
            }
            if (m_decodeEnded && i0 >= m_decodedStart + m_planes[0].size()) {
                m_state = State::Ended;
                return;
            }
            const float frac = static_cast<float>(m_position - static_cast<double>(i0));
            for (int32_t c = 0; c < m_channels; ++c) {
                values[c] = Sample(c, i0) + (Sample(c, i0 + 1) - Sample(c, i0)) * frac;
            }
            m_position += m_step;
            if (i0 > m_decodedStart + kKeepDecoded) {
                // One sample before i0 is kept: with m_decodedStart 0 and i0 4097, 4096 samples go
                // and i0 becomes index 1 of the planes. The planes and m_decodedStart must move
                // together.
                const size_t drop = static_cast<size_t>(i0 - m_decodedStart - 1);
                for (int32_t c = 0; c < m_channels; ++c) {
                    m_planes[c].erase(m_planes[c].begin(), m_planes[c].begin() + static_cast<std::ptrdiff_t>(drop));
                }
                m_decodedStart += drop;
            }
        }
        float gain = 1.0f;
        if (m_state == State::Releasing) {
            gain = m_release;
            m_release -= m_releaseStep;
            if (m_release <= 0.0f) {
                m_state = State::Ended;
                return;
            }
        }
        float* out = mix + f * static_cast<size_t>(outputChannels);
        for (int32_t c = 0; c < m_channels; ++c) {
            const float v = values[c] * gain;
            for (int32_t o = 0; o < outputChannels; ++o) out[o] += v * m_gains[c][o];
        }
    }
}

// Only describes the read, changing nothing in the voice. With a full first window of 65536 bytes
// and more in the file, the request begins once the input passes 16384, leaving less than 48 KiB
// ahead.
bool SoundVoice::WantsData(std::string* path, uint64_t* offset, size_t* size, uint64_t* generation) const {
    if (!IsActive() || m_memory || m_rawPcm || !m_files || m_inputEnded) return false;
    const uint64_t end = m_windowStart + m_window.size();
    if (end >= m_fileSize || end - std::min(end, m_input) >= kLowWater) return false;
    *path = m_path;
    *offset = m_fileOffset + end;
    *size = static_cast<size_t>(std::min<uint64_t>(kChunk, m_fileSize - end));
    *generation = m_generation;
    return true;
}

// Bytes are accepted only if they continue the window exactly, so an answer delivered twice or
// read before a jump is dropped. An empty answer stops further requests until a Seek leaves the
// window.
void SoundVoice::SupplyData(uint64_t generation, uint64_t offset, const uint8_t* bytes, size_t size) {
    if (generation != m_generation || offset != m_fileOffset + m_windowStart + m_window.size()) return;
    if (size == 0) {
        m_inputEnded = true;
        return;
    }
    m_window.insert(m_window.end(), bytes, bytes + size);
}

void SoundVoice::QueuePcm(const int16_t* samples, size_t count) {
    if (samples) m_pcmQueue.insert(m_pcmQueue.end(), samples, samples + count);
    // Fresh samples cancel a pending end; a null or empty hand-in leaves it standing, and Mix ends
    // the voice once the queue is empty.
    if (samples && count) m_endWhenDrained = false;
}

}  // namespace pal::soundkit
