/*
 * Mixes several HCA streams in the spectral domain and delivers the sum as PCM buffers to an
 * output. A system step runs a number of blocks on each mixer; a block first lets each attached
 * voice feed its decoder from its byte queue, then sums the spectra of the occupied slots and
 * transforms once per output channel. Finished buffers queue up and leave in order, and the
 * output's release of a buffer lets production go on. Voices and mixers hold raw pointers to each
 * other, so connecting and disconnecting must update the slot, the mixer's voice list and the
 * voice together. Gains live in the slot and are lost on each start, while the band limits live in
 * the voice.
 */
#include "formats/HcaMx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/KitMessage.h"

namespace audio {

namespace {

// Used both as the bins of a spectrum and as the samples per channel that a block adds to a
// buffer.
constexpr uint32_t kMxBins = HcaDecoder::kCoefficients;
// Gains at or below this add nothing audible to a 24-bit output.
constexpr float kNegligibleGain = 1.0f / 16777216.0f;

// The fraction is dropped, so 59.94 counts as 59. A value below 1 becomes 0, which HcaMxWorkSize
// refuses before anything divides by it.
int32_t ServerFrames(const HcaMxConfig& config) { return static_cast<int32_t>(config.serverFrequency); }

uint32_t BufferCountOf(const HcaMxConfig& config) { return config.soundRendererType == 2 ? 4 : 1; }

// Samples per output channel of one buffer: the bytes of a server frame and
// a half at the largest rate, in whole 512-byte units (128 samples).
uint32_t BufferFramesOf(const HcaMxConfig& config) {
    if (config.soundRendererType != 2) return 512 / sizeof(float);
    // With 48000 Hz and 60 frames: 48000 * 12 / 480 = 1200 bytes, rounded up below to 1536, which
    // is 384 floats or three blocks.
    const int64_t bytes = int64_t{config.maxSamplingRate} * 12 / (int64_t{ServerFrames(config)} * 8);
    // Rounding up to 512 bytes keeps the length a whole number of 128-sample blocks, so RunBlock
    // can advance by full blocks without a remainder at the end.
    return static_cast<uint32_t>((bytes + 511) / 512 * 512 / static_cast<int64_t>(sizeof(float)));
}

}  // namespace

// Also serves as the configuration check of Initialize, which looks at nothing but the sign. The
// range checks come before the size arithmetic because that divides by the server frequency.
int64_t HcaMxWorkSize(const HcaMxConfig& config) {
    if (config.soundRendererType == 0) {
        ReportKitMessage("E2014033102:CRIATOM_SOUND_RENDERER_ANY is not available.");
        return -1;
    }
    // A server frequency below 1 or a non-positive largest rate would leave
    // the buffers and the blocks per frame without a size.
    if (config.numMixers < 0 || config.maxVoices < 0 || config.maxInputChannels <= 0 ||
        config.outputChannels <= 0 || config.outputSamplingRate <= 0 || config.maxSamplingRate <= 0 ||
        ServerFrames(config) < 1) {
        ReportKitError("E2010021561", kKitInvalidParameter);
        return -1;
    }
    if (config.numMixers > kHcaMxMaxMixers) {
        ReportKitMessage("E2011013101:Too many mixers. (num_mixers needs to be 8 or less.)");
        return -1;
    }
    if (config.outputChannels > kHcaMxMaxChannels) {
        ReportKitMessage("E2010020550:The number of output channels need to be %d and below.", kHcaMxMaxChannels);
        return -1;
    }
    if (config.maxInputChannels > kHcaMxMaxChannels) {
        ReportKitMessage("E2012032391:The number of input channels need to be %d and below.", kHcaMxMaxChannels);
        return -1;
    }
    // No voices is a valid configuration: Initialize then succeeds without making a mixer.
    if (config.maxVoices == 0) return 8;
    // Computed in 64 bits so that large settings do not overflow. The default configuration gives
    // 4 buffers * 384 samples * 6 channels * 4 bytes = 36864.
    const int64_t buffers = int64_t{BufferCountOf(config)} * BufferFramesOf(config) * config.outputChannels *
                            static_cast<int64_t>(sizeof(float));
    const int64_t perMixer = static_cast<int64_t>(sizeof(HcaMxMixer) + sizeof(HcaMxDecoder)) +
                             int64_t{config.maxVoices} * static_cast<int64_t>(sizeof(HcaMxDecoder::Slot)) + buffers;
    return int64_t{config.numMixers} * perMixer;
}

// ---- HcaMxDecoder ----

HcaMxDecoder::HcaMxDecoder(uint32_t outputs, uint32_t inputLimit, uint32_t slots)
    : m_outputs(outputs), m_inputLimit(inputLimit), m_slots(slots) {}

std::unique_ptr<HcaMxDecoder> HcaMxDecoder::Create(uint32_t outputChannels, uint32_t inputChannelLimit,
                                                   uint32_t slots) {
    if (outputChannels < 1 || outputChannels > kHcaMxMaxChannels || inputChannelLimit < 1 ||
        inputChannelLimit > kHcaMxMaxChannels || slots == 0) {
        return nullptr;
    }
    return std::unique_ptr<HcaMxDecoder>(new (std::nothrow) HcaMxDecoder(outputChannels, inputChannelLimit, slots));
}

// Picks the lowest free index. Resetting the whole slot first keeps the gains, pause and band
// range of an earlier voice from reaching the new one, which starts silent because its gains are
// 0.
int32_t HcaMxDecoder::Connect(HcaDecoder* decoder, HcaMxVoice* voice) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].decoder) continue;
        m_slots[i] = Slot{};
        m_slots[i].decoder = decoder;
        m_slots[i].voice = voice;
        return static_cast<int32_t>(i);
    }
    return -1;
}

// An index out of range is ignored, including the -1 that stands for no slot.
void HcaMxDecoder::Disconnect(int32_t slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < m_slots.size()) m_slots[static_cast<size_t>(slot)] = Slot{};
}

// The slot vector keeps its size after construction, so the pointer stays valid as long as this
// object. After a disconnect it points at a free slot, or at that of the next voice to take it.
HcaMxDecoder::Slot* HcaMxDecoder::GetSlot(int32_t slot) {
    return slot >= 0 && static_cast<size_t>(slot) < m_slots.size() ? &m_slots[static_cast<size_t>(slot)] : nullptr;
}

// Adds one slot's current spectra into m_spectra, which DecodeAndMix must have cleared for this
// block. Input channels beyond the limit are left out.
void HcaMxDecoder::Mix(const Slot& slot) {
    const HcaDecoder& decoder = *slot.decoder;
    const uint32_t channels = std::min(decoder.Header().channels, m_inputLimit);
    const uint32_t total = std::min(decoder.Header().totalBands, kMxBins);
    // Clamping start to total first keeps total - start from wrapping below zero. With 100 bands,
    // a start of 10 and a count of 128 mix 90 bins; a start of 110 mixes none.
    const uint32_t start = std::min(slot.startBin, total);
    const uint32_t count = std::min(slot.binCount, total - start);
    for (uint32_t i = 0; i < channels; ++i) {
        const float* in = decoder.Spectrum(i) + start;
        for (uint32_t j = 0; j < m_outputs; ++j) {
            const float f = slot.volume * slot.gains[i][j];
            // Written as a negated comparison so that a gain that is not a number is skipped too,
            // as are negative ones.
            if (!(f > kNegligibleGain)) continue;
            float* out = m_spectra[j] + start;
            // A gain of 1 or more adds without multiplying.
            if (f >= 1.0f) {
                // The product of volume and gain thus acts as if capped at 1: a volume of 2 with a
                // gain of 0.25 mixes at 0.5, but with a gain of 0.75 it mixes at 1, not 1.5.
                for (uint32_t k = 0; k < count; ++k) out[k] += in[k];
            } else {
                for (uint32_t k = 0; k < count; ++k) out[k] += f * in[k];
            }
        }
    }
}

// A result of 0 means a subframe without samples to play, so the loop goes on to the next. An
// error returns false just as a used-up block does; the caller tells them apart with NeedsBlock.
bool HcaMxDecoder::NextSubframe(HcaDecoder& decoder) {
    while (!decoder.NeedsBlock()) {
        const int32_t samples = decoder.DecodeSubframe(nullptr, 0, 0);
        if (samples < 0) return false;
        if (samples > 0) return true;
    }
    return false;
}

uint32_t HcaMxDecoder::DecodeAndMix(float* const* out) {
    // Mix accumulates, so the sums must start from zero in each block.
    for (uint32_t j = 0; j < m_outputs; ++j) std::memset(m_spectra[j], 0, sizeof(m_spectra[j]));
    bool mixed = false;
    const size_t n = m_slots.size();
    // The visiting order alternates so that the voices that need a new block
    // in a frame do not always come first.
    const bool upwards = (m_frames & 1) == 0;
    for (size_t k = 0; k < n; ++k) {
        // With 16 slots, an even frame visits 0 to 15 and an odd one 15 to 0.
        const Slot& slot = m_slots[upwards ? k : n - 1 - k];
        if (!slot.decoder || slot.paused) continue;
        bool produced = NextSubframe(*slot.decoder);
        // A stream that ends inside a block (its end, or a loop end, not on
        // a block boundary) leaves the rest of that block unplayed: its voice
        // takes the next block now, so a loop goes on in this very block
        // instead of leaving a silent block and a cleared overlap in the mix.
        if (!produced && slot.voice && slot.decoder->NeedsBlock() && slot.voice->StepBlock()) {
            // Tried once per block: if the new block has no samples to play either, the voice is
            // missing from this mix. StepBlock does not touch the slots, so the reference stays
            // valid.
            produced = NextSubframe(*slot.decoder);
        }
        if (!produced) continue;
        Mix(slot);
        mixed = true;
    }
    if (!mixed) {
        // Without this, what the last mixed block left for overlapping would sound at the start of
        // the next one, however much later. The frame count stays put as well, so the visiting
        // order does not flip on silent blocks.
        std::memset(m_previous, 0, sizeof(m_previous));
        return 0;
    }
    // Runs for each output channel, even one that received nothing, because m_previous must move
    // on by one block together with the others.
    for (uint32_t j = 0; j < m_outputs; ++j) hca::InverseTransform(m_spectra[j], m_previous[j], out[j]);
    ++m_frames;
    return kMxBins;
}

// ---- HcaMxMixer ----

HcaMxMixer::HcaMxMixer(int32_t index, const HcaMxConfig& config, std::unique_ptr<HcaMxDecoder> decoder,
                       HcaMxOutput* output)
    : m_index(index),
      m_decoder(std::move(decoder)),
      m_output(output),
      m_outputs(m_decoder->OutputChannels()),
      m_blocksPerFrame(static_cast<uint32_t>(int64_t{config.maxSamplingRate} * 3 /
                                             (int64_t{ServerFrames(config)} * 256) + 1)),
      m_bufferFrames(BufferFramesOf(config)),
      m_buffers(BufferCountOf(config)) {
    // The planes are sized here once and not resized later, so the pointers given to the output
    // stay good while it holds a buffer.
    for (Buffer& buffer : m_buffers) {
        for (uint32_t c = 0; c < m_outputs; ++c) buffer.planes[c].assign(m_bufferFrames, 0.0f);
    }
}

// A partly filled buffer goes first, and a free one is claimed when there is none, so at most one
// is Filling at a time. Null means that all are full or with the output.
HcaMxMixer::Buffer* HcaMxMixer::FillingBuffer() {
    for (Buffer& buffer : m_buffers) {
        if (buffer.state == BufferState::Filling) return &buffer;
    }
    for (Buffer& buffer : m_buffers) {
        if (buffer.state == BufferState::Free) {
            // The claim holds even if RunBlock then produces nothing; the next call finds the same
            // buffer, still empty.
            buffer.state = BufferState::Filling;
            buffer.filled = 0;
            return &buffer;
        }
    }
    return nullptr;
}

// Offers full buffers oldest first and stops at the first refusal, so the output receives them in
// the order they were filled.
void HcaMxMixer::HandOn() {
    while (!m_fullOrder.empty() && m_output) {
        const uint32_t index = m_fullOrder.front();
        Buffer& buffer = m_buffers[index];
        const float* planes[kHcaMxMaxChannels];
        for (uint32_t c = 0; c < m_outputs; ++c) planes[c] = buffer.planes[c].data();
        // Handed on before the call: an output may give it back at once.
        m_fullOrder.pop_front();
        // ReleaseBuffer ignores a buffer in another state, so a release made from inside Submit
        // would be lost if this were set after the call.
        buffer.state = BufferState::Submitted;
        if (!m_output->Submit(*this, index, planes, m_bufferFrames)) {
            // Back to the front of the queue, so that a later buffer cannot overtake it.
            buffer.state = BufferState::Full;
            m_fullOrder.push_front(index);
            break;
        }
    }
}

void HcaMxMixer::RunBlock() {
    // Buffers the output refused before are offered again first.
    HandOn();
    bool active = false;
    // A voice may leave the list while it steps (it finishes); a copy keeps
    // the walk valid.
    const std::vector<HcaMxVoice*> voices = m_voices;
    // StepBlock stands on the left of the || so that it runs for each voice; the other way round,
    // the first active voice would stop the rest from being fed.
    for (HcaMxVoice* voice : voices) active = voice->StepBlock() || active;
    Buffer* buffer = FillingBuffer();
    // With no room nothing is decoded and the tail does not count down. The voices keep their
    // decoded position, so the output's pace holds back the mixer.
    if (!buffer) return;
    // An idle mixer leaves a partly filled buffer as it is until a voice becomes active again.
    if (!active && m_tail <= 0) return;
    float* planes[kHcaMxMaxChannels] = {};
    for (uint32_t c = 0; c < m_outputs; ++c) planes[c] = buffer->planes[c].data() + buffer->filled;
    const uint32_t produced = m_decoder->DecodeAndMix(planes);
    if (active) {
        // Set to 9 on each active block, so nine more blocks (1152 samples) follow the last active
        // one before the mixer falls idle.
        m_tail = kHcaMxTailBlocks;
    } else {
        --m_tail;
    }
    if (produced == 0) {
        // DecodeAndMix left the planes untouched, and a reused buffer still holds old samples
        // there, so silence must be written.
        for (uint32_t c = 0; c < m_outputs; ++c) std::fill(planes[c], planes[c] + kMxBins, 0.0f);
    }
    buffer->filled += kMxBins;
    if (buffer->filled >= m_bufferFrames) {
        buffer->state = BufferState::Full;
        m_fullOrder.push_back(static_cast<uint32_t>(buffer - m_buffers.data()));
    }
    HandOn();
}

void HcaMxMixer::RunFrame() {
    // With 48000 Hz and 60 frames this is 144000 / 15360 = 9, plus 1, so 10 blocks or 1280 samples
    // are attempted for a frame that lasts 800. The surplus lets buffers fill ahead; RunBlock
    // skips blocks once none is free.
    for (uint32_t b = 0; b < m_blocksPerFrame; ++b) RunBlock();
}

// A bad index or a second release of the same buffer is ignored, so a buffer being filled again
// cannot be emptied by mistake.
void HcaMxMixer::ReleaseBuffer(uint32_t index) {
    if (index >= m_buffers.size() || m_buffers[index].state != BufferState::Submitted) return;
    m_buffers[index].state = BufferState::Free;
    m_buffers[index].filled = 0;
    // The output may have room now, so waiting full buffers are offered at once rather than at the
    // next block.
    HandOn();
}

void HcaMxMixer::Attach(HcaMxVoice* voice) {
    // A voice listed twice would be stepped twice per block, so a repeated attach does nothing.
    if (std::find(m_voices.begin(), m_voices.end(), voice) == m_voices.end()) m_voices.push_back(voice);
}

void HcaMxMixer::Detach(HcaMxVoice* voice) { m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end()); }

// ---- HcaMxSystem ----

bool HcaMxSystem::Initialize(const HcaMxConfig& config, float libraryServerFrequency, HcaMxOutput* output) {
    if (m_initialized) {
        ReportKitMessage("E2011013103:HCA Mixer has been initialized twice.");
        return false;
    }
    // Drops the mixers made so far and leaves m_initialized false, so Initialize can be called
    // again after a failure.
    auto fail = [this] {
        m_mixers.clear();
        ReportKitMessage("E2011042803:Failed to create HCA mixer.");
        return false;
    };
    // Compared without fractions: 59.94 matches 59.2 but not 60.
    if (static_cast<int32_t>(config.serverFrequency) != static_cast<int32_t>(libraryServerFrequency)) {
        ReportKitMessage("E2010061032:Invalid HCA-MX server frequency. Set same frequency as Atom library's.");
        return fail();
    }
    if (HcaMxWorkSize(config) < 0) return fail();
    if (config.maxVoices > 0) {
        for (int32_t i = 0; i < config.numMixers; ++i) {
            if (!output) {
                ReportKitMessage("E2012060401:Invalid parameter to create output voice of HCA-MX.");
                return fail();
            }
            std::unique_ptr<HcaMxDecoder> decoder =
                HcaMxDecoder::Create(static_cast<uint32_t>(config.outputChannels),
                                     static_cast<uint32_t>(config.maxInputChannels),
                                     static_cast<uint32_t>(config.maxVoices));
            if (!decoder) {
                ReportKitError("E2010020205", kKitOutOfMemory);
                return fail();
            }
            m_mixers.push_back(std::make_unique<HcaMxMixer>(i, config, std::move(decoder), output));
        }
    }
    // Stored once nothing can fail any more; voices read the rates and channel limit from this
    // copy.
    m_config = config;
    m_initialized = true;
    return true;
}

void HcaMxSystem::Finalize() {
    if (!m_initialized) {
        ReportKitMessage("E2011013104:HCA Mixer has been finalized before initialization.");
        return;
    }
    for (auto& mixer : m_mixers) {
        // Disconnect removes the voice from m_voices, so the walk needs a copy of the list.
        const std::vector<HcaMxVoice*> voices = mixer->m_voices;
        for (HcaMxVoice* voice : voices) voice->Disconnect();
    }
    // Must follow the disconnects: a voice still connected would keep a pointer to a destroyed
    // mixer and use it in its destructor.
    m_mixers.clear();
    m_initialized = false;
}

HcaMxMixer* HcaMxSystem::Mixer(int32_t index) {
    return index >= 0 && index < MixerCount() ? m_mixers[static_cast<size_t>(index)].get() : nullptr;
}

// Runs all blocks of one mixer before the next mixer starts. Data the hook queues for a voice is
// there when the block that follows steps it.
void HcaMxSystem::Step(BlockHook hook, void* user) {
    for (auto& mixer : m_mixers) {
        for (uint32_t b = 0; b < mixer->BlocksPerFrame(); ++b) {
            if (hook) hook(user, *mixer);
            mixer->RunBlock();
        }
    }
}

// ---- HcaMxVoice ----

HcaMxVoice::HcaMxVoice(HcaMxSystem& system, uint32_t channels, std::unique_ptr<HcaDecoder> decoder)
    : m_system(&system), m_channels(channels), m_decoder(std::move(decoder)) {}

std::unique_ptr<HcaMxVoice> HcaMxVoice::Create(HcaMxSystem& system, uint32_t channels) {
    if (!system.IsInitialized()) {
        ReportKitMessage("E2010042011:Need to initialize HCA-MX.");
        return nullptr;
    }
    // The decoder takes any stream a mixer could take, so that a stream
    // wider than its mixer is told as such once its header is read.
    std::unique_ptr<HcaDecoder> decoder =
        channels >= 1 && channels <= kHcaMxMaxChannels ? HcaDecoder::Create(kHcaMxMaxChannels, true) : nullptr;
    // A channel count out of range also arrives here as a null decoder and gets the same message.
    if (!decoder) {
        ReportKitError("E2010020890", kKitOutOfMemory);
        return nullptr;
    }
    return std::unique_ptr<HcaMxVoice>(new (std::nothrow) HcaMxVoice(system, channels, std::move(decoder)));
}

// The mixer holds raw pointers to this voice and its decoder, so both must be withdrawn before the
// members are destroyed.
HcaMxVoice::~HcaMxVoice() { Disconnect(); }

// Does nothing when not connected, so it may be repeated. The playing state and the queue are left
// alone.
void HcaMxVoice::Disconnect() {
    if (!m_mixer) return;
    m_mixer->Decoder().Disconnect(m_slot);
    m_mixer->Detach(this);
    m_mixer = nullptr;
    m_slot = -1;
}

// Clears the old playback before any check, so a refused start leaves the voice stopped. A refusal
// after Connect keeps the slot, though a stopped voice is not fed. Pause, volume and levels belong
// to the slot and must be set again after each start.
bool HcaMxVoice::Start(const uint8_t* data, size_t size, int32_t mixerIndex) {
    m_error = false;
    m_state = State::Stopped;
    m_queue.clear();
    m_frontTaken = 0;
    m_queued = 0;
    m_endOfData = false;
    m_decodedBlocks = 0;
    m_loopLength = 0;
    m_decoder->Reset();
    auto refuse = [this] {
        m_error = true;
        return false;
    };
    if (!data || size == 0) {
        ReportKitError("E2012031301", kKitInvalidParameter);
        return refuse();
    }
    HcaMxMixer* mixer = m_system->Mixer(mixerIndex);
    if (!mixer) {
        ReportKitError("E2011020410", kKitInvalidParameter);
        return refuse();
    }
    // A start takes a slot afresh: its gains are 0 until the levels are set.
    Disconnect();
    const int32_t slot = mixer->Decoder().Connect(m_decoder.get(), this);
    if (slot < 0) {
        ReportKitMessage("E2010020413:Failed to connect to mixer. (Increase max_players of CriAtomHcaMxConfig)");
        return refuse();
    }
    m_mixer = mixer;
    m_slot = slot;
    mixer->Attach(this);
    if (m_channels > mixer->Decoder().InputChannelLimit()) {
        ReportKitMessage(
            "E2010062910:The number of voice's channels is greater than mixer's. (Increase max_input_channels of "
            "CriAtomExHcaMxConfig.)");
        return refuse();
    }
    // Connect gave the slot the full range, so the band kept in the voice is applied again.
    ApplyBandRange();

    size_t consumed = 0;
    // Just this buffer is offered, and any result but success refuses the start, so the header
    // must be complete in it.
    const int32_t result = m_decoder->DecodeHeader(data, size, nullptr, 0, &consumed);
    if (result != kHcaDecoderHeaderOk) {
        ReportKitMessage("E2010020850:Failed to decode HCA-MX header. (err = %d)", result);
        return refuse();
    }
    const HcaMxConfig& config = m_system->Config();
    const HcaHeader& h = m_decoder->Header();
    if (static_cast<int32_t>(h.channels) > config.maxInputChannels) {
        ReportKitMessage("E2010031001:The number of audio channels (%d ch) is not same as mixer's (%d ch).",
                         static_cast<int32_t>(h.channels), config.maxInputChannels);
        return refuse();
    }
    if (static_cast<int32_t>(h.sampleRate) != config.outputSamplingRate) {
        ReportKitMessage("E2010031002:The sampling rate of audio data (%d Hz) is not same as mixer's (%d Hz).",
                         static_cast<int32_t>(h.sampleRate), config.outputSamplingRate);
        return refuse();
    }
    if (h.hasLoop && m_looping) {
        // Taking 1024 samples a block, a loop over blocks 2 to 5 with an end padding of 100 and a
        // start offset of 128 lasts 4096 - 100 - 128 = 3868 samples.
        m_loopLength = (int64_t{h.loopEndBlock} - h.loopStartBlock + 1) * kHcaSamplesPerBlock - h.loopEndPadding -
                       h.loopStartOffset;
        // A length of 0 means no loop from here on: the stream plays once to its own end.
        if (m_loopLength < 0) m_loopLength = 0;
    }
    const int64_t skip = h.samplesAddedAtStart;
    // A looping stream's first pass stops at the loop end: block 5 with a padding of 100 ends at 6
    // * 1024 - 100 = 6044. Otherwise the samples added at the end are cut off.
    const int64_t end = m_loopLength > 0 ? (int64_t{h.loopEndBlock} + 1) * kHcaSamplesPerBlock - h.loopEndPadding
                                         : int64_t{h.blockCount} * kHcaSamplesPerBlock - h.samplesAddedAtEnd;
    m_decoder->SetTrim(skip, std::max<int64_t>(end - skip, 0));
    m_queue.emplace_back(data, data + size);
    // The queue keeps the whole buffer; this offset steps over the header, and m_queued counts
    // just the bytes after it.
    m_frontTaken = consumed;
    m_queued = size - consumed;
    m_state = State::Playing;
    return true;
}

// Start empties the queue, so data queued before it is lost.
void HcaMxVoice::Queue(const uint8_t* data, size_t size) {
    if (!data || size == 0) return;
    m_queue.emplace_back(data, data + size);
    m_queued += size;
}

// Time keeps its last value and the error flag stays as it was until the next Start.
void HcaMxVoice::Stop() {
    m_state = State::Stopped;
    m_queue.clear();
    m_frontTaken = 0;
    m_queued = 0;
    m_endOfData = false;
    // What the decoder still holds would otherwise go on being mixed.
    m_decoder->Reset();
}

void HcaMxVoice::Pause(bool paused) {
    HcaMxDecoder::Slot* slot = m_mixer ? m_mixer->Decoder().GetSlot(m_slot) : nullptr;
    if (!slot) {
        ReportKitMessage("E2011020421:Specified voice is not connected to mixer.");
        m_error = true;
        return;
    }
    // The mix skips a paused slot, so its decoder holds its position. StepBlock still reports the
    // voice as active, which keeps the mixer producing blocks.
    slot->paused = paused ? 1 : 0;
}

void HcaMxVoice::SetLevels(const float* gains, uint32_t inputs, uint32_t outputs) {
    HcaMxDecoder::Slot* slot = m_mixer ? m_mixer->Decoder().GetSlot(m_slot) : nullptr;
    if (!slot) {
        ReportKitMessage("E2011020422:Specified voice is not connected to mixer.");
        m_error = true;
        return;
    }
    if (!gains) return;
    for (uint32_t i = 0; i < inputs && i < kHcaMxMaxChannels; ++i) {
        // The row length is the caller's output count, even above 8. With 6 outputs, input 1 to
        // output 3 is gains[9]. Entries outside the given matrix keep their earlier values.
        for (uint32_t o = 0; o < outputs && o < kHcaMxMaxChannels; ++o) slot->gains[i][o] = gains[i * outputs + o];
    }
}

void HcaMxVoice::SetVolume(float volume) {
    // Unlike Pause and SetLevels, a voice without a slot is passed over without a message, and the
    // volume is not remembered.
    if (HcaMxDecoder::Slot* slot = m_mixer ? m_mixer->Decoder().GetSlot(m_slot) : nullptr) slot->volume = volume;
}

void HcaMxVoice::SetBandPass(bool enabled, float lowHz, float highHz) {
    m_bandPass = enabled;
    m_lowHz = lowHz;
    m_highHz = highHz;
    // Without a mixer the values wait in the voice until Start applies them.
    if (m_mixer) ApplyBandRange();
}

void HcaMxVoice::ApplyBandRange() {
    HcaMxDecoder::Slot* slot = m_mixer ? m_mixer->Decoder().GetSlot(m_slot) : nullptr;
    if (!slot) return;
    const int32_t rate = m_system->Config().outputSamplingRate;
    // Bins per Hz: 128 bins span half the sampling rate, so at 48000 Hz a bin is 187.5 Hz wide.
    // The lower limit of 1 avoids a division by zero.
    const double w = 128.0 / std::max(rate / 2, 1);
    // Bins from 0 to 256 say everything; a cut-off that is not a number is 0.
    auto bin = [w](double hz) -> int64_t {
        const double b = w * hz + 0.5;
        // Limited before the conversion, because converting a double too large for the integer
        // type is undefined.
        return b > 0.0 ? static_cast<int64_t>(std::min(b, 256.0)) : 0;
    };
    const int64_t start = std::min<int64_t>(bin(m_bandPass ? m_lowHz : 0.0), kMxBins);
    // At 48000 Hz, a band of 1000 to 4000 Hz gives 5 and 21, so 16 bins from bin 5. With the
    // filter off, the sampling rate maps to 256, and Mix cuts the count to the bands present.
    const int64_t stop = bin(m_bandPass ? m_highHz : rate);
    slot->startBin = static_cast<uint32_t>(start);
    // A high cut-off below the low one gives no bins, which silences the voice.
    slot->binCount = static_cast<uint32_t>(std::max<int64_t>(stop - start, 0));
}

// Stays 0 until the second block is taken, and goes on growing through loops instead of jumping
// back.
int64_t HcaMxVoice::Time() const { return std::max<int64_t>(m_decodedBlocks - 1, 0) * kHcaSamplesPerBlock; }

int32_t HcaMxVoice::Rate() const { return m_system->Config().outputSamplingRate; }

size_t HcaMxVoice::QueuedBytes() const { return m_queued; }

// May cross buffers: with 10 bytes left in the first, taking 30 drops it and takes 20 from the
// next. Dropping a buffer frees it, so pointers into it must no longer be in use.
void HcaMxVoice::TakeBytes(size_t bytes) {
    while (bytes > 0 && !m_queue.empty()) {
        const size_t left = m_queue.front().size() - m_frontTaken;
        const size_t take = std::min(bytes, left);
        m_frontTaken += take;
        m_queued -= take;
        bytes -= take;
        if (m_frontTaken >= m_queue.front().size()) {
            m_queue.pop_front();
            m_frontTaken = 0;
        }
    }
}

bool HcaMxVoice::StepBlock() {
    if (m_state != State::Playing) return false;
    // The queue is untouched while the decoder has subframes left, so a second call within the
    // same mixer block does not feed it twice.
    if (!m_decoder->NeedsBlock()) return true;
    // A first buffer that held nothing but the header is used up already at Start and is dropped
    // here.
    while (!m_queue.empty() && m_frontTaken >= m_queue.front().size()) {
        m_queue.pop_front();
        m_frontTaken = 0;
    }
    if (m_queue.empty()) {
        // Without the end mark an empty queue is just a wait for data: the voice stays Playing and
        // active. With it, the voice finishes but still counts as active this once, and the
        // mixer's tail starts with the next block.
        if (m_endOfData) {
            m_endOfData = false;
            m_state = State::Finished;
        }
        return true;
    }
    // Past the loop end the next block is the loop start block's: its first
    // subframe is dropped, the loop's length plays.
    if (m_decoder->HasEnded() && m_loopLength > 0) m_decoder->SetTrim(kMxBins, m_loopLength);
    const std::vector<uint8_t>& first = m_queue.front();
    // The following buffer is offered too, so that a block may lie across the boundary between
    // two.
    const std::vector<uint8_t>* second = m_queue.size() > 1 ? &m_queue[1] : nullptr;
    size_t consumed = 0;
    const int32_t result = m_decoder->AcceptBlock(first.data() + m_frontTaken, first.size() - m_frontTaken,
                                                  second ? second->data() : nullptr, second ? second->size() : 0,
                                                  &consumed);
    // Taken whatever the result, so bytes the decoder consumed without accepting a block are not
    // offered again. The references to the queued buffers may be invalid after this.
    TakeBytes(consumed);
    if (result == kHcaBlockAccepted) ++m_decodedBlocks;
    return true;
}

}  // namespace audio
