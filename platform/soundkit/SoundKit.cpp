/*
 * Plays cues, single waves and raw PCM: Start copies a player's settings into a playback and gives
 * its waveforms voices from the pools, and a render sums the voices and the HCA-MX mixers into one
 * float mix. A server step reads streams ahead, runs the mixers and asks for PCM, while the SDL
 * callback, an output thread or RenderCapture pulls the mix. One kit object holds the state under
 * a recursive lock; the bank library's lock is taken before it, and file reads and data callbacks
 * run outside it. Player setters reach a running playback only through UpdatePlayback.
 */
#include "platform/soundkit/SoundKit.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "formats/BankLibrary.h"
#include "formats/KitMessage.h"
#include "formats/PlaybackTables.h"
#include "platform/os/TraceLine.h"
#include "platform/soundkit/LooseSoundFiles.h"
#include "platform/soundkit/SoundVoice.h"

namespace pal::soundkit {

// Pools own their voices, while playbacks hold plain pointers to them and a voice points back at
// its pool. Keeping both behind unique_ptr keeps the addresses steady while the lists grow;
// FreeVoicePool must clear the playbacks' pointers before a pool goes.
struct VoicePool {
    VoiceFormat format = VoiceFormat::Hca;
    VoicePoolConfig config;
    int32_t mixer = 0;
    std::vector<std::unique_ptr<SoundVoice>> voices;
};

namespace {

// The setters write these and Start copies them into the playback. Pitch is in cents, 1200 to the
// octave, and is limited to the configured range in ApplyParams, not when set.
struct Params {
    float volume = 1.0f;
    float cents = 0.0f;
    float angle = 0.0f;
    float interior = 1.0f;
    int32_t panType = 0;
    std::vector<uint32_t> categories;
    int32_t priority = 0;
    float releaseMs = 10.0f;
};

enum class Target { None, Cue, Wave };

}  // namespace

struct Player {
    PlayerConfig config;
    Params params;
    Target target = Target::None;
    audio::CueSheetBank* bank = nullptr;
    int32_t cueIndex = -1;
    audio::WaveBank* waveBank = nullptr;
    int32_t waveId = -1;
    VoiceFormat format = VoiceFormat::Hca;
    int32_t channels = 1;
    int32_t samplingRate = 48000;
    DataRequestCallback dataRequest = nullptr;
    void* dataUser = nullptr;
    bool deferred = false;
    // The data request in progress got data or was deferred.
    bool answered = false;
    int32_t rawPlayback = -1;
    int32_t status = 0;
};

namespace {

// One started sound. The voices are borrowed: a pool may hand a voice to a newer sound while this
// list still points at it, so code that changes a voice must first compare voice->playbackId with
// id. Without that test, stopping an old sound would cut off the new one.
struct Playback {
    int32_t id = -1;
    Player* player = nullptr;
    Params params;
    std::vector<uint32_t> categories;  // the cue's and the player's, by id
    std::vector<SoundVoice*> voices;
    std::set<const void*> banks;       // cue sheets and wave banks it plays from
    bool rawPcm = false;
};

// One waveform to start: where its bytes are and how it is coded.
struct Wave {
    VoiceFormat format = VoiceFormat::Hca;
    // Non-null memory makes StartVoice play from memory; otherwise files, path, offset and size
    // describe the byte range to stream. bank and waveBank end up in Playback::banks, so releasing
    // either one stops the sound.
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    audio::SoundFileAccess* files = nullptr;
    std::string path;
    int64_t offset = 0;
    uint32_t size = 0;
    int32_t channels = 1;
    bool looping = true;
    const void* bank = nullptr;
    const void* waveBank = nullptr;
};

// The output voice of the HCA-MX mixers: the full buffers each mixer hands
// over, played in order into the kit's mix and given back once played.
struct MxOutput final : audio::HcaMxOutput {
    // planes are the mixer's own pointers, not copies of the samples; the buffer number goes back
    // through ReleaseBuffer once position has reached frames.
    struct Held {
        audio::HcaMxMixer* mixer = nullptr;
        uint32_t buffer = 0;
        const float* planes[audio::kHcaMxMaxChannels] = {};
        uint32_t frames = 0;
        uint32_t position = 0;
    };
    struct Queue {
        std::deque<Held> held;
        double phase = 0.0;  // the mixer's samples per output frame, accumulated
    };
    std::vector<Queue> queues;  // by mixer index
    uint32_t channels = 0;      // the mixers' output channels

    bool Submit(audio::HcaMxMixer& mixer, uint32_t buffer, const float* const* planes, uint32_t frames) override {
        const size_t index = static_cast<size_t>(mixer.Index());
        if (queues.size() <= index) queues.resize(index + 1);
        Held held;
        held.mixer = &mixer;
        held.buffer = buffer;
        for (uint32_t c = 0; c < channels && c < static_cast<uint32_t>(audio::kHcaMxMaxChannels); ++c) {
            held.planes[c] = planes[c];
        }
        held.frames = frames;
        queues[index].held.push_back(held);
        return true;
    }
};

// lock guards the kit's state and is recursive because public calls nest, as when DestroyPlayer
// calls StopAll or Initialize calls SinkName. wakeLock guards stopping alone, and the threads let
// go of it while they render or serve.
struct Kit : audio::BankLibrary::Listener {
    std::recursive_mutex lock;
    bool initialized = false;
    Config config;
    std::atomic<ErrorCallback> errorCallback{nullptr};
    audio::KitMessageFn previousMessageHandler = nullptr;
    audio::SoundFileAccess* files = nullptr;
    LooseSoundFiles looseFiles;
    std::vector<std::unique_ptr<VoicePool>> pools;
    audio::HcaMxSystem mx;
    MxOutput mxOutput;
    std::vector<std::unique_ptr<Player>> players;
    std::map<int32_t, Playback> playbacks;
    std::map<uint32_t, float> categoryVolumes;
    std::set<int32_t> streamingBuffers;
    int32_t nextStreamingBuffer = 0;
    int32_t nextPlayback = 0;
    uint64_t nextOrder = 0;
    std::string dspBusSetting;
    std::mt19937 random{12345};
    // Output.
    Sink sink = Sink::Null;
    std::string silentReason;  // why the default output fell back to the null sink
    SDL_AudioDeviceID device = 0;
    int32_t deviceChannels = 2;
    std::vector<float> mix;
    std::vector<float> capture;
    // Threads of the own thread model.
    std::thread server;
    std::thread output;
    std::mutex wakeLock;
    std::condition_variable wake;
    bool stopping = false;

    // The bank library calls this when a bank is about to go: playbacks that recorded the bank are
    // stopped, so that no voice goes on reading from it. Banks are compared by address alone.
    void OnCueSheetReleasing(audio::CueSheetBank* bank) override { StopFrom(bank); }
    void OnWaveBankReleasing(audio::WaveBank* bank) override { StopFrom(bank); }
    void OnSettingsUnregistering() override {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto& [id, playback] : playbacks) StopVoices(playback);
        categoryVolumes.clear();
    }
    void StopFrom(const void* source);
    void StopVoices(Playback& playback);
};

Kit& K() {
    static Kit kit;
    return kit;
}

void ForwardKitMessage(const char* text, uint32_t param1, uint32_t param2) {
    if (ErrorCallback callback = K().errorCallback.load()) {
        callback(text, param1, param2);
    } else {
        Trace("%s", text);
    }
}

void Kit::StopVoices(Playback& playback) {
    for (SoundVoice* voice : playback.voices) {
        if (voice->playbackId == playback.id) voice->Stop();
    }
}

void Kit::StopFrom(const void* source) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto& [id, playback] : playbacks) {
        if (playback.banks.count(source)) StopVoices(playback);
    }
}

// Gains of one source channel at an angle (+ towards the left) with the
// interior factor (0: all around, 1: from the angle alone).
void SpeakerGains(float angleDegrees, float interior, int32_t outputChannels, float* gains) {
    std::fill(gains, gains + kMaxOutputChannels, 0.0f);
    interior = std::clamp(interior, 0.0f, 1.0f);
    const double a = angleDegrees * M_PI / 180.0;
    if (outputChannels < 6) {
        // Constant power: the squares of the two gains add up to 1. At +90 degrees with interior
        // 1, p is 1 and the gains are 1 and 0; straight ahead p is 0 and both are about 0.707. An
        // interior of 0 gives that 0.707 pair at any angle.
        const double p = std::sin(a) * interior;
        gains[0] = static_cast<float>(std::sqrt((1.0 + p) / 2.0));
        gains[1] = static_cast<float>(std::sqrt((1.0 - p) / 2.0));
        return;
    }
    // 5.1: speakers at C 0, L 30, Ls 110, Rs -110 (250), R -30 (330) degrees.
    struct Speaker {
        int32_t channel;
        double degrees;
    } static const kRing[] = {{2, 0}, {0, 30}, {4, 110}, {5, 250}, {1, 330}};
    // fmod keeps the sign of its input, so a negative angle is lifted by 360: -30 becomes 330,
    // where the ring has the right speaker.
    double d = std::fmod(angleDegrees, 360.0);
    if (d < 0) d += 360.0;
    float directional[kMaxOutputChannels] = {};
    for (int i = 0; i < 5; ++i) {
        const Speaker& from = kRing[i];
        const Speaker& to = kRing[(i + 1) % 5];
        // The last pair runs from 330 degrees back to the centre speaker at 0, so its end is taken
        // as 360; with 0 the test below would never match and that arc would get no directional
        // gain.
        const double end = i == 4 ? 360.0 : to.degrees;
        if (d >= from.degrees && d <= end) {
            // The two neighbours share the sound along a quarter circle, so their squares add up
            // to 1: at 15 degrees t is 0.5, and centre and left each get about 0.707.
            const double t = (d - from.degrees) / (end - from.degrees);
            directional[from.channel] = static_cast<float>(std::cos(t * M_PI / 2));
            directional[to.channel] = static_cast<float>(std::sin(t * M_PI / 2));
            break;
        }
    }
    // Channel 3 is not in the list and keeps the zero from the fill. The others blend power, not
    // amplitude: with interior 0 each of the five gets the square root of 0.2, about 0.447, and
    // the five squares still add up to 1.
    for (int32_t o : {0, 1, 2, 4, 5}) {
        gains[o] = static_cast<float>(std::sqrt(interior * directional[o] * directional[o] + (1.0f - interior) / 5.0f));
    }
}

// Multiplies the volumes of the given categories: 0.5 and 0.5 make 0.25. An id without an entry
// leaves the gain as it is.
float CategoryGain(const Kit& kit, const std::vector<uint32_t>& categories) {
    float gain = 1.0f;
    for (uint32_t id : categories) {
        auto it = kit.categoryVolumes.find(id);
        if (it != kit.categoryVolumes.end()) gain *= it->second;
    }
    return gain;
}

// Gains and rates of every voice of a playback from its parameters.
void ApplyParams(Kit& kit, Playback& playback) {
    const int32_t outputs = kit.config.outputChannels;
    const float cents = std::clamp(playback.params.cents, -kit.config.maxPitch, kit.config.maxPitch);
    const double ratio = std::pow(2.0, cents / 1200.0);
    const float level = playback.params.volume * CategoryGain(kit, playback.categories);
    for (SoundVoice* voice : playback.voices) {
        if (voice->playbackId != playback.id) continue;
        const int32_t channels = voice->Header().channels > 0 ? static_cast<int32_t>(voice->Header().channels) : 1;
        float gains[kMaxVoiceChannels][kMaxOutputChannels] = {};
        const float waveVolume = voice->Header().volume;
        // A stereo wave's sides sit where the mix's front speakers are: hard
        // left and right in stereo, the front pair in 5.1.
        const float spread = outputs == 2 ? 90.0f : 30.0f;
        for (int32_t c = 0; c < channels && c < kMaxVoiceChannels; ++c) {
            float angle = playback.params.angle;
            // Channel 0 goes to the left of the player's angle and channel 1 to the right: at
            // angle 0 and interior 1 a stereo mix gets +90 and -90, which SpeakerGains turns into
            // left only and right only.
            if (channels == 2) angle += c == 0 ? spread : -spread;
            SpeakerGains(angle, playback.params.interior, outputs, gains[c]);
            for (int32_t o = 0; o < outputs; ++o) gains[c][o] *= level * waveVolume;
        }
        voice->SetGains(gains, outputs);
        // The mixing variant plays at its mixer's rate, without pitch.
        voice->SetRates(kit.config.outputSamplingRate, voice->pool->format == VoiceFormat::HcaMx ? 1.0 : ratio);
    }
}

bool PoolServes(const VoicePool& pool, uint32_t identifier, VoiceFormat format, int32_t channels) {
    return pool.config.identifier == identifier && pool.format == format && pool.config.maxChannels >= channels;
}

// A free voice for the player, or the one of lowest priority (the oldest
// among equals) when it does not outrank the new sound; null when none.
SoundVoice* TakeVoice(Kit& kit, uint32_t identifier, VoiceFormat format, int32_t channels, int32_t priority) {
    SoundVoice* victim = nullptr;
    bool anyPool = false;
    for (auto& pool : kit.pools) {
        if (!PoolServes(*pool, identifier, format, channels)) continue;
        anyPool = true;
        // The first idle voice ends the search, so a victim matters only when the matching pools
        // are full. With running priorities 5, 0 and 0 and a new sound at 0, the 5 is passed over
        // and the older of the two zeros is taken.
        for (auto& voice : pool->voices) {
            if (!voice->IsActive()) return voice.get();
            if (voice->priority > priority) continue;
            if (!victim || voice->priority < victim->priority ||
                (voice->priority == victim->priority && voice->order < victim->order)) {
                victim = voice.get();
            }
        }
    }
    // Finding no matching pool is reported; matching pools whose voices all outrank the new sound
    // give null without a message. kFormats is indexed by the enum's value, so its order has to
    // follow VoiceFormat.
    if (!anyPool) {
        static const char* const kFormats[] = {"HCA", "HCA-MX", "RAW PCM"};
        audio::ReportKitMessage("W2010072212:No voice pool can play specified format. (Specified format is '%s'.)",
                                kFormats[static_cast<int32_t>(format)]);
    }
    if (victim) victim->Stop();
    return victim;
}

void CollectWaves(Kit& kit, audio::CueSheetBank* bank, uint8_t kind, uint16_t index, int depth, std::vector<Wave>* out);

// Turns one waveform row into a Wave. An unknown row, a coding other than 2 or 6, or data that
// cannot be found adds nothing to out, so the rest of a cue can still play.
void CollectWaveform(audio::CueSheetBank* bank, uint16_t row, std::vector<Wave>* out) {
    audio::WaveformInfo info;
    if (!bank->Sheet().GetWaveform(row, &info)) return;
    Wave wave;
    wave.bank = bank;
    wave.channels = info.channels > 0 ? info.channels : 1;
    wave.looping = info.looping;
    if (info.encoding == 2) {
        wave.format = VoiceFormat::Hca;
    } else if (info.encoding == 6) {
        wave.format = VoiceFormat::HcaMx;
    } else {
        audio::ReportKitMessage("W2010072212:No voice pool can play specified format. (Specified format is '%s'.)",
                                audio::EncodingName(info.encoding));
        return;
    }
    if (!info.streaming) {
        const audio::WaveBank* memory = bank->MemoryWaveBank();
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!memory || !memory->FindInMemory(info.id, &data, &size)) {
            audio::ReportKitMessage("W2011072101:Specified ID is out of range.");
            return;
        }
        wave.memory = data;
        wave.memorySize = size;
        wave.waveBank = memory;
    } else {
        audio::WaveBank* stream = bank->StreamWaveBank();
        if (!stream) {
            audio::ReportKitMessage("W2010053100:An ACB file for stream playback is not yet loaded.");
            return;
        }
        if (!stream->FindInFile(info.id, &wave.offset, &wave.size)) return;
        wave.files = stream->Files();
        wave.path = stream->Path();
        wave.waveBank = stream;
    }
    out->push_back(std::move(wave));
}

void CollectWaves(Kit& kit, audio::CueSheetBank* bank, uint8_t kind, uint16_t index, int depth, std::vector<Wave>* out) {
    // Synths can contain synths and cue links can lead back to where they came from, so the depth
    // is what ends a loop. Start begins at depth 0 and depth 8 is still followed; the ninth step
    // down is refused, and waves gathered before that stay in out.
    if (depth > 8) {
        audio::ReportKitMessage("W2013112803:Data hierarchy overflow.");
        return;
    }
    const audio::CueSheet& sheet = bank->Sheet();
    switch (kind) {
        case audio::kRefWaveform: CollectWaveform(bank, index, out); break;
        case audio::kRefSynth: {
            const uint32_t items = audio::SynthItemCount(sheet.Synths(), index);
            if (items == 0) break;
            // Type 0 plays its items together, type 1 one of them at random,
            // the others their first item.
            const uint8_t type = sheet.Synths().U8(index, 0);
            uint32_t first = 0, last = items;
            if (type == 1) {
                first = static_cast<uint32_t>(kit.random() % items);
                last = first + 1;
            } else if (type != 0) {
                last = 1;
            }
            for (uint32_t i = first; i < last; ++i) {
                uint16_t itemKind = 0, itemIndex = 0;
                if (audio::SynthItem(sheet.Synths(), index, i, &itemKind, &itemIndex)) {
                    CollectWaves(kit, bank, static_cast<uint8_t>(itemKind), itemIndex, depth + 1, out);
                }
            }
            break;
        }
        case audio::kRefCueLink: {
            // An id of 0xFFFFFFFF means the link is by name. The target may be in another cue
            // sheet, so the walk goes on with that sheet's bank, and its waves are recorded under
            // it.
            uint32_t id = 0;
            const char* name = nullptr;
            if (!sheet.CueLinkTarget(index, &id, &name)) break;
            audio::BankLibrary& library = audio::BankLibrary::Instance();
            audio::CueSheetBank* target = id != 0xFFFFFFFFu ? library.BankForCueId(id) : library.BankForCueName(name);
            if (!target) {
                if (id != 0xFFFFFFFFu) {
                    audio::ReportKitMessage("W2012082703:Could not find specified link-cue(ID:%d).", static_cast<int32_t>(id));
                } else {
                    audio::ReportKitMessage("W2012082704:Could not find specified link-cue(Name:%s).", name ? name : "");
                }
                break;
            }
            const int32_t cue = id != 0xFFFFFFFFu ? target->Sheet().CueIndexFromId(id) : target->Sheet().CueIndexFromName(name);
            uint8_t targetKind = 0;
            uint16_t reference = 0;
            if (cue >= 0 && target->Sheet().CueReference(static_cast<uint32_t>(cue), &targetKind, &reference)) {
                CollectWaves(kit, target, targetKind, reference, depth + 1, out);
            }
            break;
        }
        default:
            // Sequences and block sequences run track commands of a playback
            // engine this kit does not have; they play nothing.
            break;
    }
}

// Starts one voice for a wave; null when none could start.
SoundVoice* StartVoice(Kit& kit, Player& player, const Wave& wave, int32_t playbackId) {
    const int32_t priority = std::clamp(player.params.priority, -255, 255);
    SoundVoice* voice =
        TakeVoice(kit, player.config.voicePoolIdentifier, wave.format, wave.channels, priority);
    if (!voice) return nullptr;
    const bool started = wave.memory ? voice->StartMemory(wave.memory, wave.memorySize)
                                     : voice->StartStream(wave.files, wave.path, static_cast<uint64_t>(wave.offset),
                                                          wave.size);
    if (!started) {
        voice->Stop();
        return nullptr;
    }
    // The mixer checks the stream's channels and rate and that a slot is free.
    if (voice->UsesMixer() && !voice->StartMixing(wave.looping)) {
        voice->Stop();
        player.status = 4;
        return nullptr;
    }
    // The tags are written last, on success. From here on the voice answers to this playback, and
    // an older playback that still lists it no longer matches.
    voice->playbackId = playbackId;
    voice->priority = priority;
    voice->order = kit.nextOrder++;
    return voice;
}

// Before each block of an HCA-MX mixer: its voices queue more of their
// streams and step their fades.
void PrepareMixerBlock(void* user, audio::HcaMxMixer& mixer) {
    Kit& kit = *static_cast<Kit*>(user);
    for (auto& pool : kit.pools) {
        if (pool->format != VoiceFormat::HcaMx || pool->mixer != mixer.Index()) continue;
        for (auto& voice : pool->voices) voice->PrepareMixerBlock();
    }
}

bool OwnsPlayer(Kit& kit, const Player* player);

// The server's step: streamed voices read ahead (outside the lock), the
// HCA-MX mixers' frame, raw-PCM players asked for data (outside the lock).
void ServerStep(Kit& kit) {
    struct Read {
        SoundVoice* voice;
        std::string path;
        uint64_t offset;
        size_t size;
        uint64_t generation;
        audio::SoundFileAccess* files;
    };
    std::vector<Read> reads;
    std::vector<std::pair<Player*, std::pair<DataRequestCallback, void*>>> requests;
    {
        // First pass, under the lock: note what has to be read and which players need data, but do
        // neither. A file read or a callback with the lock held would make RenderInto, and with it
        // the audio callback, wait.
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        for (auto& pool : kit.pools) {
            for (auto& voice : pool->voices) {
                Read r{voice.get(), {}, 0, 0, 0, kit.files};
                if (voice->WantsData(&r.path, &r.offset, &r.size, &r.generation)) reads.push_back(std::move(r));
            }
        }
        for (auto& player : kit.players) {
            if (!player->dataRequest || player->rawPlayback < 0) continue;
            auto it = kit.playbacks.find(player->rawPlayback);
            if (it == kit.playbacks.end() || it->second.voices.empty()) continue;
            SoundVoice* voice = it->second.voices.front();
            if (voice->playbackId != player->rawPlayback || !voice->IsActive()) continue;
            // A deferral costs one server step: the callback defers in step 1, step 2 clears the
            // flag without asking, and step 3 asks again if the queue is still short.
            if (player->deferred) {
                player->deferred = false;
                continue;
            }
            // Ask while less than a tenth of a second is queued.
            if (voice->QueuedPcm() < static_cast<size_t>(voice->Header().sampleRate / 10)) {
                // At 48000 Hz the player is asked while fewer than 4800 samples are queued.
                // answered is cleared first, so that after the callbacks it tells whether this
                // very request was met.
                player->answered = false;
                requests.push_back({player.get(), {player->dataRequest, player->dataUser}});
            }
        }
    }
    // Each read runs without the lock and only its result is handed over under it. A failed read,
    // or a kit without file access, is handed over as 0 bytes.
    for (Read& r : reads) {
        std::vector<uint8_t> bytes(r.size);
        const int64_t n = r.files ? r.files->ReadFile(r.path.c_str(), r.offset, bytes.data(), r.size) : -1;
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        // The voice may have moved on meanwhile; the generation tells.
        r.voice->SupplyData(r.generation, r.offset, bytes.data(), n > 0 ? static_cast<size_t>(n) : 0);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        kit.mx.Step(&PrepareMixerBlock, &kit);
    }
    // Run without the lock, so a callback that waits for another thread which is itself entering
    // the kit does not deadlock. SetData and DeferCallback take the lock themselves.
    for (auto& [player, callback] : requests) callback.first(callback.second, player);
    if (requests.empty()) return;
    // A request answered with neither data nor a deferral lets the
    // playback end once what it holds has played.
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    for (auto& request : requests) {
        Player* player = request.first;
        // Players may have been destroyed or restarted while the lock was free. OwnsPlayer
        // compares the address alone before anything is read through it, and the playback and its
        // voice are looked up afresh.
        if (!OwnsPlayer(kit, player) || player->answered) continue;
        auto it = kit.playbacks.find(player->rawPlayback);
        if (it == kit.playbacks.end() || it->second.voices.empty()) continue;
        SoundVoice* voice = it->second.voices.front();
        if (voice->playbackId == player->rawPlayback) voice->EndWhenDrained();
    }
}

// Adds what the HCA-MX mixers made into kit.mix, mixer channel c to mix
// channel c, at the mixers' rate (held, not interpolated, where it differs
// from the output's). A mixer whose buffers ran dry before the server's
// next frame runs a buffer's worth of blocks now.
void MixMixers(Kit& kit, size_t frames) {
    const int32_t channels = kit.config.outputChannels;
    const uint32_t mixed = std::min<uint32_t>(kit.mxOutput.channels, static_cast<uint32_t>(channels));
    // step is mixer frames per output frame: a 24000 Hz mixer in a 48000 Hz mix gives 0.5, so each
    // of its frames is used twice. Equal rates give 1.
    const double step = kit.config.outputSamplingRate > 0 ? static_cast<double>(kit.config.hcaMx.outputSamplingRate) /
                                                                 kit.config.outputSamplingRate
                                                           : 1.0;
    for (int32_t m = 0; m < kit.mx.MixerCount(); ++m) {
        audio::HcaMxMixer& mixer = *kit.mx.Mixer(m);
        // The queue has to exist before a reference to it is kept: RunBlock can lead to Submit,
        // and a resize there would move the queues and leave the reference dangling.
        if (kit.mxOutput.queues.size() <= static_cast<size_t>(m)) kit.mxOutput.queues.resize(static_cast<size_t>(m) + 1);
        MxOutput::Queue& queue = kit.mxOutput.queues[static_cast<size_t>(m)];
        for (size_t f = 0; f < frames; ++f) {
            // The loop stops as soon as a buffer arrives and is limited to the blocks of one
            // buffer. If none has come by then, this mixer adds nothing for the rest of the call
            // instead of holding up the others.
            for (uint32_t b = 0; queue.held.empty() && b < mixer.BufferFrames() / audio::kHcaSamplesPerSubframe; ++b) {
                PrepareMixerBlock(&kit, mixer);
                mixer.RunBlock();
            }
            if (queue.held.empty()) break;
            const MxOutput::Held& held = queue.held.front();
            float* out = kit.mix.data() + f * static_cast<size_t>(channels);
            for (uint32_t c = 0; c < mixed; ++c) out[c] += held.planes[c][held.position];
            queue.phase += step;
            // Moves on by the whole mixer frames that are due; the fraction stays in phase for the
            // next output frame and across calls. With a step of 1.5 the moves are 1, 2, 1, 2.
            while (queue.phase >= 1.0 && !queue.held.empty()) {
                queue.phase -= 1.0;
                if (++queue.held.front().position < queue.held.front().frames) continue;
                const MxOutput::Held done = queue.held.front();
                queue.held.pop_front();
                done.mixer->ReleaseBuffer(done.buffer);
            }
        }
    }
}

// Mixes `frames` frames at the kit's output channels into kit.mix.
void RenderMix(Kit& kit, size_t frames) {
    const int32_t channels = kit.config.outputChannels;
    kit.mix.assign(frames * static_cast<size_t>(channels), 0.0f);
    for (auto& pool : kit.pools) {
        for (auto& voice : pool->voices) {
            if (voice->IsActive()) voice->Mix(kit.mix.data(), frames, channels);
        }
    }
    MixMixers(kit, frames);
}

void RenderInto(Kit& kit, float* out, size_t frames, int32_t outChannels) {
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    RenderMix(kit, frames);
    const int32_t channels = kit.config.outputChannels;
    for (size_t f = 0; f < frames; ++f) {
        const float* m = kit.mix.data() + f * static_cast<size_t>(channels);
        float* o = out + f * static_cast<size_t>(outChannels);
        if (channels == outChannels) {
            std::memcpy(o, m, sizeof(float) * static_cast<size_t>(channels));
        } else if (channels == 6 && outChannels == 2) {
            // Centre and the matching surround are folded into each side at about -3 dB; channel 3
            // is left out. A centre of 1.0 alone gives about 0.707 left and right.
            o[0] = m[0] + 0.70710678f * (m[2] + m[4]);
            o[1] = m[1] + 0.70710678f * (m[2] + m[5]);
        } else {
            for (int32_t c = 0; c < outChannels; ++c) o[c] = c < channels ? m[c] : 0.0f;
        }
    }
}

void SdlCallback(void*, Uint8* stream, int length) {
    Kit& kit = K();
    // length is in bytes: 8192 bytes of stereo floats are 8192 / (4 * 2) = 1024 frames. This runs
    // on SDL's audio thread and RenderInto waits for the kit's lock, so time spent holding that
    // lock delays sound.
    const size_t frames = static_cast<size_t>(length) / (sizeof(float) * static_cast<size_t>(kit.deviceChannels));
    RenderInto(kit, reinterpret_cast<float*>(stream), frames, kit.deviceChannels);
}

// ALSA prints each failed probe of a machine without a sound card to stderr
// (a dozen lines while SDL looks for a device). Its messages go to our trace
// instead: the library SDL loads later is the same one, so the handler holds.
void DivertAlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DivertAlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Trace("SoundKit: ALSA %s:%d (%s) error %d: %s", file ? file : "?", line, function ? function : "?", error, text);
}

void DivertAlsaMessages() {
    // The static initializer runs once per process. A missing library or symbol is no error; the
    // messages then keep their usual way.
    static const bool s_done = [] {
        // Kept loaded for the process: the handler must outlive every use.
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!library) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(::dlsym(library, "snd_lib_error_set_handler"));
        if (set) set(&DivertAlsaMessage);
        return set != nullptr;
    }();
    (void)s_done;
}

// Opens the default device and leaves it paused, as SDL does; Initialize starts it once the kit is
// ready. On failure silentReason holds the cause, and an audio subsystem started here is shut down
// again so that init and quit stay paired.
bool OpenSdl(Kit& kit, bool quiet) {
    // Has to come before SDL_InitSubSystem, which may already probe devices.
    DivertAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        kit.silentReason = std::string("no SDL audio (") + SDL_GetError() + ")";
        if (!quiet) Trace("SoundKit: %s", kit.silentReason.c_str());
        return false;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kit.config.outputSamplingRate;
    want.format = AUDIO_F32SYS;
    // Two channels are asked for even when the mix has six; RenderInto folds them. With 0 as the
    // last argument of the open, SDL converts to what the hardware takes and the callback sees
    // exactly this format.
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlCallback;
    kit.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (kit.device == 0) {
        kit.silentReason = std::string("no audio device opens (") + SDL_GetError() + ")";
        if (!quiet) Trace("SoundKit: %s", kit.silentReason.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    kit.deviceChannels = have.channels;
    return true;
}

// Stands in for a device when SDL is not the sink. The frames due follow from the time since
// start, not from the length of each wait, so late wakes do not add up: a 100 ms stall at 48000 Hz
// is made up with four pieces of 1024 frames and one of 704.
void OutputThread(Kit& kit) {
    pthread_setname_np(pthread_self(), "SoundOutput");
    using Clock = std::chrono::steady_clock;
    const int32_t rate = kit.config.outputSamplingRate;
    const Clock::time_point start = Clock::now();
    uint64_t rendered = 0;
    std::vector<float> block;
    std::unique_lock<std::mutex> wakeGuard(kit.wakeLock);
    while (!kit.stopping) {
        kit.wake.wait_for(wakeGuard, std::chrono::milliseconds(10));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t due = static_cast<uint64_t>(seconds * rate);
        while (rendered < due && !kit.stopping) {
            const size_t frames = static_cast<size_t>(std::min<uint64_t>(due - rendered, 1024));
            block.assign(frames * static_cast<size_t>(kit.config.outputChannels), 0.0f);
            // wakeLock is let go while rendering, so Finalize can set stopping without waiting for
            // the mix, and is taken again before the loop reads stopping.
            wakeGuard.unlock();
            RenderInto(kit, block.data(), frames, kit.config.outputChannels);
            if (kit.sink == Sink::Capture) {
                std::lock_guard<std::recursive_mutex> guard(kit.lock);
                kit.capture.insert(kit.capture.end(), block.begin(), block.end());
            }
            wakeGuard.lock();
            rendered += frames;
        }
    }
}

void ServerThread(Kit& kit) {
    pthread_setname_np(pthread_self(), "SoundServer");
    // At 60 Hz this is 16666 microseconds. A frequency below 1, zero included, counts as 1, which
    // avoids dividing by zero. The wait starts after the step, so the step's work adds to the
    // period.
    const auto period = std::chrono::microseconds(static_cast<int64_t>(1e6 / std::max(kit.config.serverFrequency, 1.0f)));
    std::unique_lock<std::mutex> wakeGuard(kit.wakeLock);
    while (!kit.stopping) {
        wakeGuard.unlock();
        ServerStep(kit);
        wakeGuard.lock();
        kit.wake.wait_for(wakeGuard, period);
    }
}

Playback* FindPlayback(Kit& kit, int32_t id) {
    auto it = kit.playbacks.find(id);
    return it == kit.playbacks.end() ? nullptr : &it->second;
}

// A voice counts while it is active and still tagged with this playback. Once its voices have all
// ended or been taken over the playback is over, although its entry may stay in the map for a
// while.
bool PlaybackActive(const Playback& playback) {
    for (const SoundVoice* voice : playback.voices) {
        if (voice->playbackId == playback.id && voice->IsActive()) return true;
    }
    return false;
}

bool OwnsPlayer(Kit& kit, const Player* player) {
    return player && std::any_of(kit.players.begin(), kit.players.end(), [&](const auto& p) { return p.get() == player; });
}

bool OwnsPool(Kit& kit, const VoicePool* pool) {
    return pool && std::any_of(kit.pools.begin(), kit.pools.end(), [&](const auto& p) { return p.get() == pool; });
}

VoicePool* AllocatePool(VoiceFormat format, const VoicePoolConfig& config) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.initialized || config.numVoices <= 0) return nullptr;
    auto pool = std::make_unique<VoicePool>();
    pool->format = format;
    pool->config = config;
    int32_t mixers = std::max(kit.config.hcaMx.numMixers, 1);
    // Identifiers are spread over the mixers counting from 1: with two mixers, 1 goes to mixer 0,
    // 2 to mixer 1 and 3 to mixer 0 again. Adding mixers before the -1 keeps identifier 0 from
    // wrapping below zero; it lands on the last mixer.
    pool->mixer = format == VoiceFormat::HcaMx ? static_cast<int32_t>((config.identifier + mixers - 1) % mixers) : 0;
    for (int32_t i = 0; i < config.numVoices; ++i) {
        pool->voices.push_back(std::make_unique<SoundVoice>(pool.get(), std::max(config.maxChannels, 1)));
        if (format == VoiceFormat::HcaMx) pool->voices.back()->UseMixer(&kit.mx, pool->mixer);
    }
    VoicePool* raw = pool.get();
    kit.pools.push_back(std::move(pool));
    return raw;
}

}  // namespace

void SetErrorCallback(ErrorCallback callback) { K().errorCallback.store(callback); }
// Accepted and ignored: memory here comes from the standard containers and make_unique.
void SetAllocator(AllocateFn, FreeFn, void*) {}

// Call it before Initialize, which passes the access on to the bank library and fills in loose
// files when none is set. A later call changes only what the server step reads with.
void SetFileAccess(audio::SoundFileAccess* files) {
    std::lock_guard<std::recursive_mutex> guard(K().lock);
    K().files = files;
}

// A message with a colon already has its text and is returned unchanged. A bare code with a
// negative param1 gets the result's text added: "E2010021561" with param1 holding -2 becomes the
// code, a colon and the text for -2.
std::string FormatMessage(const char* message, uint32_t param1, uint32_t) {
    if (!message) return std::string();
    std::string text(message);
    if (text.find(':') == std::string::npos && static_cast<int32_t>(param1) < 0) {
        text += ":";
        text += audio::KitResultText(static_cast<int32_t>(param1));
    }
    return text;
}

bool Initialize(const Config& config) {
    Kit& kit = K();
    std::unique_lock<std::recursive_mutex> guard(kit.lock);
    if (kit.initialized) {
        audio::ReportKitMessage("E2011013103:HCA Mixer has been initialized twice.");
        return false;
    }
    // Installed before the checks so that their messages reach the callback; both failed exits
    // below put the previous handler back.
    kit.previousMessageHandler = audio::SetKitMessageHandler(&ForwardKitMessage);
    if (config.outputChannels != 2 && config.outputChannels != 6) {
        audio::ReportKitError("E2010021561", audio::kKitInvalidParameter);
        audio::SetKitMessageHandler(kit.previousMessageHandler);
        return false;
    }
    if (!kit.mx.Initialize(config.hcaMx, config.serverFrequency, &kit.mxOutput)) {
        audio::SetKitMessageHandler(kit.previousMessageHandler);
        return false;
    }
    kit.mxOutput.queues.clear();
    kit.mxOutput.channels = static_cast<uint32_t>(config.hcaMx.outputChannels);
    kit.config = config;
    if (!kit.files) kit.files = &kit.looseFiles;
    audio::SettingsLimits limits;
    limits.maxCategories = config.maxCategories;
    limits.maxCategoryGroups = config.maxCategoryGroups;
    limits.categoriesPerPlayback = config.categoriesPerPlayback;
    // The library's lock comes before the kit's.
    guard.unlock();
    // Start holds the bank lock while it waits for the kit's, so calling the library with the
    // kit's lock held could deadlock the two.
    audio::BankLibrary::Instance().Initialize(limits, kit.files);
    audio::BankLibrary::Instance().SetListener(&kit);
    guard.lock();

    Sink sink = config.sink;
    kit.silentReason.clear();
    const char* setting = std::getenv("VEXARA_AUDIO");
    if (sink == Sink::Default && setting && *setting) {
        if (std::strcmp(setting, "sdl") == 0) {
            sink = Sink::Sdl;
        } else if (std::strcmp(setting, "null") == 0) {
            sink = Sink::Null;
        } else {
            Trace("SoundKit: VEXARA_AUDIO=%s is neither sdl nor null; choosing as if unset", setting);
        }
    }
    if (sink == Sink::Default || sink == Sink::Sdl) {
        const bool opened = OpenSdl(kit, false);
        if (!opened && sink == Sink::Sdl) Trace("SoundKit: the SDL output was asked for but does not open");
        sink = opened ? Sink::Sdl : Sink::Null;
    }
    kit.sink = sink;
    kit.stopping = false;
    kit.capture.clear();
    // Set before the trace, since SinkName gives an empty string until then.
    kit.initialized = true;
    Trace("SoundKit: output %s, %d Hz, %d channels mixed", SinkName().c_str(), config.outputSamplingRate,
          config.outputChannels);
    // Started last, when config and sink are settled; their first use of the kit's lock waits
    // until this function returns. With SDL the device callback does the rendering, and an output
    // thread beside it would take away part of the sound.
    if (config.threadModel == kThreadModelOwn) {
        kit.server = std::thread(&ServerThread, std::ref(kit));
        if (sink != Sink::Sdl) kit.output = std::thread(&OutputThread, std::ref(kit));
    }
    if (kit.device) SDL_PauseAudioDevice(kit.device, 0);
    return true;
}

// Ends what pulls on the kit first, then the banks, then the state. The kit's lock is not held
// while joining or closing the device, because the threads and the audio callback need it to
// finish. Playback numbers are not reset, so an old id does not name a sound of a later run.
void Finalize() {
    Kit& kit = K();
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        if (!kit.initialized) return;
    }
    {
        std::lock_guard<std::mutex> wakeGuard(kit.wakeLock);
        kit.stopping = true;
    }
    kit.wake.notify_all();
    if (kit.server.joinable()) kit.server.join();
    if (kit.output.joinable()) kit.output.join();
    if (kit.device) {
        SDL_CloseAudioDevice(kit.device);
        kit.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audio::BankLibrary::Instance().SetListener(nullptr);
    audio::BankLibrary::Instance().Finalize();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    // Playbacks point at players and voices, and voices at the mixers, so they are cleared in that
    // order.
    kit.playbacks.clear();
    kit.players.clear();
    kit.pools.clear();
    kit.mx.Finalize();
    kit.mxOutput.queues.clear();
    kit.categoryVolumes.clear();
    kit.streamingBuffers.clear();
    kit.dspBusSetting.clear();
    kit.capture.clear();
    kit.mix.clear();
    if (kit.files == &kit.looseFiles) kit.files = nullptr;
    audio::SetKitMessageHandler(kit.previousMessageHandler);
    kit.initialized = false;
}

bool IsInitialized() {
    std::lock_guard<std::recursive_mutex> guard(K().lock);
    return K().initialized;
}

std::string SinkName() {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.initialized) return std::string();
    switch (kit.sink) {
        case Sink::Sdl: return "sdl";
        case Sink::Capture: return "capture";
        default: return "null";
    }
}

std::string SilentReason() {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    // Empty when the null sink was asked for: Initialize clears the reason, and a failed SDL open
    // is what sets it.
    return kit.initialized && kit.sink == Sink::Null ? kit.silentReason : std::string();
}

const Config& GetConfig() { return K().config; }

void ExecuteServer() {
    if (IsInitialized()) ServerStep(K());
}

// Drops playbacks whose voices have ended or been taken over; unless it is called now and then,
// the map keeps growing. Raw PCM ones are passed over, and go with DestroyPlayer or Finalize.
void ExecuteMain() {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    for (auto it = kit.playbacks.begin(); it != kit.playbacks.end();) {
        if (!it->second.rawPcm && !PlaybackActive(it->second)) {
            it = kit.playbacks.erase(it);
        } else {
            ++it;
        }
    }
}

// Hands out an id and no more: the limits are checked for being above 0 and not kept. Ids count up
// from 0 and are not reused; -1 means failure.
int32_t CreateStreamingBuffer(int32_t maxStreams, int32_t maxBitsPerSecond) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.initialized || maxStreams <= 0 || maxBitsPerSecond <= 0) return -1;
    const int32_t id = kit.nextStreamingBuffer++;
    kit.streamingBuffers.insert(id);
    return id;
}

void DestroyStreamingBuffer(int32_t id) {
    std::lock_guard<std::recursive_mutex> guard(K().lock);
    K().streamingBuffers.erase(id);
}

VoicePool* AllocateHcaVoicePool(const VoicePoolConfig& config) { return AllocatePool(VoiceFormat::Hca, config); }
VoicePool* AllocateHcaMxVoicePool(const VoicePoolConfig& config) { return AllocatePool(VoiceFormat::HcaMx, config); }
VoicePool* AllocateRawPcmVoicePool(const VoicePoolConfig& config) { return AllocatePool(VoiceFormat::RawPcm, config); }

// The playbacks' pointers to this pool's voices go first, since erasing the pool destroys the
// voices. A playback left with none counts as ended.
void FreeVoicePool(VoicePool* pool) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!OwnsPool(kit, pool)) return;
    for (auto& [id, playback] : kit.playbacks) {
        playback.voices.erase(std::remove_if(playback.voices.begin(), playback.voices.end(),
                                             [&](SoundVoice* v) { return v->pool == pool; }),
                              playback.voices.end());
    }
    kit.pools.erase(std::remove_if(kit.pools.begin(), kit.pools.end(), [&](const auto& p) { return p.get() == pool; }),
                    kit.pools.end());
}

int32_t ActiveVoiceCount(const VoicePool* pool) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!OwnsPool(kit, pool)) return 0;
    int32_t count = 0;
    for (const auto& v : pool->voices) count += v->IsActive() ? 1 : 0;
    return count;
}

bool RegisterSettingsFile(const char* path) { return audio::BankLibrary::Instance().RegisterSettingsFile(path); }
void UnregisterSettings() { audio::BankLibrary::Instance().UnregisterSettings(); }

void AttachDspBusSetting(const char* name) {
    Kit& kit = K();
    audio::DspSettingInfo info;
    // Without settings, or without that setting, the buses stay as they are.
    if (!name || !audio::BankLibrary::Instance().Settings().DspSettingByName(name, &info)) return;
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    kit.dspBusSetting = name;
}

void DetachDspBusSetting() {
    std::lock_guard<std::recursive_mutex> guard(K().lock);
    K().dspBusSetting.clear();
}

// An unknown name gives 0xFFFFFFFF, which SetCategoryVolume ignores, so the two can be chained
// without a check.
uint32_t CategoryIdFromName(const char* name) {
    audio::CategoryInfo info;
    return audio::BankLibrary::Instance().CategoryInfoFromName(name, &info) ? info.id : 0xFFFFFFFFu;
}

void SetCategoryVolume(uint32_t categoryId, float volume) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (categoryId == 0xFFFFFFFFu || categoryId == 0xFFFF) return;
    auto it = kit.categoryVolumes.find(categoryId);
    if (it != kit.categoryVolumes.end() && it->second == volume) return;
    kit.categoryVolumes[categoryId] = volume;
    for (auto& [id, playback] : kit.playbacks) {
        if (std::find(playback.categories.begin(), playback.categories.end(), categoryId) != playback.categories.end()) {
            ApplyParams(kit, playback);
        }
    }
}

float GetCategoryVolume(uint32_t categoryId) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    auto it = kit.categoryVolumes.find(categoryId);
    return it == kit.categoryVolumes.end() ? 1.0f : it->second;
}

Player* CreatePlayer(const PlayerConfig& config) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.initialized) return nullptr;
    auto player = std::make_unique<Player>();
    player->config = config;
    Player* raw = player.get();
    kit.players.push_back(std::move(player));
    return raw;
}

// StopAll runs first, because once the playback entries are gone their voices could no longer be
// found and would play on. The player goes last, as its playbacks point at it.
void DestroyPlayer(Player* player) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!OwnsPlayer(kit, player)) return;
    StopAll(player);
    for (auto it = kit.playbacks.begin(); it != kit.playbacks.end();) {
        it = it->second.player == player ? kit.playbacks.erase(it) : std::next(it);
    }
    kit.players.erase(std::remove_if(kit.players.begin(), kit.players.end(),
                                     [&](const auto& p) { return p.get() == player; }),
                      kit.players.end());
}

// Opens a setter: declares kit and holds the lock to the end of the function. The bare return fits
// void functions only, and an unknown player is ignored in silence. Because it declares names, it
// can be used once per scope.
#define WITH_PLAYER(player)                                     \
    Kit& kit = K();                                             \
    std::lock_guard<std::recursive_mutex> guard(kit.lock);      \
    if (!OwnsPlayer(kit, player)) return

void SetVoicePoolIdentifier(Player* player, uint32_t identifier) {
    WITH_PLAYER(player);
    player->config.voicePoolIdentifier = identifier;
}

// Resets volume, pitch, pan, categories, priority and release time. The target, format, pool
// identifier, raw PCM settings and running playbacks are left as they are.
void ResetParameters(Player* player) {
    WITH_PLAYER(player);
    player->params = Params{};
}

void SetPanType(Player* player, int32_t type) {
    WITH_PLAYER(player);
    player->params.panType = type;
}

void SetVolume(Player* player, float volume) {
    WITH_PLAYER(player);
    player->params.volume = volume;
}

void SetPitch(Player* player, float cents) {
    WITH_PLAYER(player);
    player->params.cents = cents;
}

void SetPan3dAngle(Player* player, float degrees) {
    WITH_PLAYER(player);
    player->params.angle = degrees;
}

void SetPan3dInteriorDistance(Player* player, float distance) {
    WITH_PLAYER(player);
    player->params.interior = distance;
}

void SetCategoryById(Player* player, uint32_t categoryId) {
    WITH_PLAYER(player);
    // A repeated id, or one beyond categoriesPerPlayback, is dropped without a message. The limit
    // covers the player's own list; Start adds the cue's categories on top.
    if (std::find(player->params.categories.begin(), player->params.categories.end(), categoryId) ==
            player->params.categories.end() &&
        static_cast<int32_t>(player->params.categories.size()) < kit.config.categoriesPerPlayback) {
        player->params.categories.push_back(categoryId);
    }
}

void UnsetCategories(Player* player) {
    WITH_PLAYER(player);
    player->params.categories.clear();
}

// Higher values hold on to voices: a new sound may take over voices of equal or lower priority.
// UpdatePlayback does not change the priority of a voice already running.
void SetVoicePriority(Player* player, int32_t priority) {
    WITH_PLAYER(player);
    player->params.priority = std::clamp(priority, -255, 255);
}

void SetReleaseTime(Player* player, float milliseconds) {
    WITH_PLAYER(player);
    player->params.releaseMs = std::max(milliseconds, 0.0f);
}

void SetCueIndex(Player* player, audio::CueSheetBank* bank, int32_t index) {
    WITH_PLAYER(player);
    player->target = Target::Cue;
    player->bank = bank;
    player->cueIndex = index;
}

void SetWaveId(Player* player, audio::WaveBank* bank, int32_t waveId) {
    WITH_PLAYER(player);
    player->target = Target::Wave;
    player->waveBank = bank;
    player->waveId = waveId;
}

void SetFormat(Player* player, VoiceFormat format) {
    WITH_PLAYER(player);
    player->format = format;
}

void SetNumChannels(Player* player, int32_t channels) {
    WITH_PLAYER(player);
    player->channels = std::max(channels, 1);
}

void SetSamplingRate(Player* player, int32_t rate) {
    WITH_PLAYER(player);
    player->samplingRate = rate;
}

int32_t Start(Player* player) {
    Kit& kit = K();
    // Banks are not taken apart while a start reads them.
    const std::unique_lock<std::recursive_mutex> banks = audio::BankLibrary::Instance().LockBanks();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.initialized || !OwnsPlayer(kit, player)) return -1;
    Playback playback;
    playback.id = kit.nextPlayback;
    playback.player = player;
    playback.params = player->params;
    playback.categories = player->params.categories;
    std::vector<Wave> waves;
    // The raw PCM format comes before the target, so a cue or wave set earlier is ignored. No data
    // is queued here; the server step sees the short queue and asks the player's callback, if it
    // has one.
    if (player->format == VoiceFormat::RawPcm) {
        SoundVoice* voice = TakeVoice(kit, player->config.voicePoolIdentifier, VoiceFormat::RawPcm, 1,
                                      std::clamp(player->params.priority, -255, 255));
        if (!voice) return -1;
        voice->StartRawPcm(player->samplingRate);
        voice->playbackId = playback.id;
        voice->order = kit.nextOrder++;
        playback.voices.push_back(voice);
        playback.rawPcm = true;
        player->rawPlayback = playback.id;
        player->status = 2;
    } else if (player->target == Target::Cue) {
        audio::CueSheetBank* bank = player->bank;
        uint8_t kind = 0;
        uint16_t reference = 0;
        if (!bank || player->cueIndex < 0 ||
            !bank->Sheet().CueReference(static_cast<uint32_t>(player->cueIndex), &kind, &reference)) {
            return -1;
        }
        audio::CueInfo info;
        if (bank->Sheet().GetCueInfo(static_cast<uint32_t>(player->cueIndex), &info)) {
            const audio::SoundSettings& settings = audio::BankLibrary::Instance().Settings();
            for (uint16_t row : info.categories) {
                if (row == 0xFFFF) continue;
                // The cue lists rows of the settings' category table. With settings bound a row is
                // turned into its id, otherwise the row number itself serves; 0xFFFF marks an
                // unused place. An id already in the list is not added again, which would apply
                // its volume twice.
                const uint32_t id = settings.IsBound() ? settings.CategoryId(row) : row;
                if (std::find(playback.categories.begin(), playback.categories.end(), id) == playback.categories.end()) {
                    playback.categories.push_back(id);
                }
            }
        }
        CollectWaves(kit, bank, kind, reference, 0, &waves);
    } else if (player->target == Target::Wave) {
        audio::WaveBank* bank = player->waveBank;
        if (!bank || player->waveId < 0) return -1;
        Wave wave;
        wave.format = player->format;
        wave.channels = player->channels;
        wave.waveBank = bank;
        if (bank->Kind() == audio::WaveBankKind::Memory) {
            const uint8_t* data = nullptr;
            uint32_t size = 0;
            if (!bank->FindInMemory(player->waveId, &data, &size)) {
                audio::ReportKitMessage("W2011072101:Specified ID is out of range.");
                audio::ReportKitMessage("E2011100401:Failed to set wave ID.");
                return -1;
            }
            wave.memory = data;
            wave.memorySize = size;
        } else {
            if (!bank->FindInFile(player->waveId, &wave.offset, &wave.size)) return -1;
            wave.files = bank->Files();
            wave.path = bank->Path();
        }
        waves.push_back(std::move(wave));
    } else {
        return -1;
    }
    // Each wave needs a voice of its own. One that gets none is left out and the others still
    // play; the start fails only when there is no voice at all.
    for (const Wave& wave : waves) {
        SoundVoice* voice = StartVoice(kit, *player, wave, playback.id);
        if (!voice) continue;
        if (!wave.looping) voice->PlayThroughLoop();
        playback.voices.push_back(voice);
        if (wave.bank) playback.banks.insert(wave.bank);
        if (wave.waveBank) playback.banks.insert(wave.waveBank);
    }
    if (playback.voices.empty()) return -1;
    ++kit.nextPlayback;
    // The playback is moved into the map, so gains are set through the stored one. The lock is
    // still held, so no render comes between a voice's start and its first gains.
    auto it = kit.playbacks.emplace(playback.id, std::move(playback)).first;
    ApplyParams(kit, it->second);
    return it->first;
}

void UpdatePlayback(Player* player, int32_t playbackId) {
    WITH_PLAYER(player);
    Playback* playback = FindPlayback(kit, playbackId);
    if (!playback || playback->player != player) return;
    // Categories the playback has beyond its last player settings came from the cue and must
    // outlive the update. With {1, 5} playing, {1} from the player before and {2} now, 5 is kept
    // and the result is {2, 5}.
    std::vector<uint32_t> cueCategories;
    for (uint32_t id : playback->categories) {
        if (std::find(playback->params.categories.begin(), playback->params.categories.end(), id) ==
            playback->params.categories.end()) {
            cueCategories.push_back(id);
        }
    }
    playback->params = player->params;
    playback->categories = player->params.categories;
    for (uint32_t id : cueCategories) {
        if (std::find(playback->categories.begin(), playback->categories.end(), id) == playback->categories.end()) {
            playback->categories.push_back(id);
        }
    }
    ApplyParams(kit, *playback);
}

int32_t GetPlaybackStatus(int32_t playbackId) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Playback* playback = FindPlayback(kit, playbackId);
    if (!playback) return kPlaybackRemoved;
    if (playback->rawPcm) return PlaybackActive(*playback) ? kPlaybackPlaying : kPlaybackRemoved;
    return PlaybackActive(*playback) ? kPlaybackPlaying : kPlaybackRemoved;
}

void StopPlayback(int32_t playbackId) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Playback* playback = FindPlayback(kit, playbackId);
    if (!playback) return;
    for (SoundVoice* voice : playback->voices) {
        // Release gets the playback's own copy of the release time and the output rate: the
        // default 10 ms at 48000 Hz is 480 frames.
        if (voice->playbackId == playback->id) voice->Release(playback->params.releaseMs, kit.config.outputSamplingRate);
    }
}

void StopPlaybackWithoutReleaseTime(int32_t playbackId) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (Playback* playback = FindPlayback(kit, playbackId)) kit.StopVoices(*playback);
}

void PausePlayback(int32_t playbackId, bool paused) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Playback* playback = FindPlayback(kit, playbackId);
    if (!playback) return;
    for (SoundVoice* voice : playback->voices)
        if (voice->playbackId == playback->id) voice->paused = paused;
}

// Null means the playbacks of every player. Voices stop without their release time, and the
// entries stay in the map for ExecuteMain or DestroyPlayer to clear.
void StopAll(Player* player) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    for (auto& [id, playback] : kit.playbacks) {
        if (!player || playback.player == player) kit.StopVoices(playback);
    }
}

int64_t GetPlaybackSamples(int32_t playbackId) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Playback* playback = FindPlayback(kit, playbackId);
    if (!playback || playback->voices.empty()) return 0;
    return playback->voices.front()->SamplesPlayed();
}

void SetDataRequestCallback(Player* player, DataRequestCallback callback, void* user) {
    WITH_PLAYER(player);
    player->dataRequest = callback;
    player->dataUser = user;
}

void SetData(Player* player, const int16_t* samples, size_t count) {
    WITH_PLAYER(player);
    Playback* playback = FindPlayback(kit, player->rawPlayback);
    // Data is dropped when the player has no raw playback or its voice now serves another sound;
    // answered is then not set, so the server step does not take the request as met.
    if (!playback || playback->voices.empty() || playback->voices.front()->playbackId != playback->id) return;
    playback->voices.front()->QueuePcm(samples, count);
    player->answered = true;
}

// Two flags for two readers: answered keeps the current server step from ending the voice once
// drained, and deferred makes the next one skip asking.
void DeferCallback(Player* player) {
    WITH_PLAYER(player);
    player->deferred = true;
    player->answered = true;
}

int32_t GetPlayerStatus(Player* player) {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!OwnsPlayer(kit, player)) return 0;
    if (player->status == 4) return 4;
    if (player->format == VoiceFormat::RawPcm) {
        Playback* playback = FindPlayback(kit, player->rawPlayback);
        return playback && PlaybackActive(*playback) ? 2 : 0;
    }
    for (auto& [id, playback] : kit.playbacks) {
        if (playback.player == player && PlaybackActive(playback)) return 2;
    }
    return player->status == 2 ? 3 : player->status;
}

// Renders without a clock, for the user thread model; in any other model it returns at once.
// Pieces of 256 frames let the server steps refill streams in between: 600 frames become 256, 256
// and 88, with serverSteps steps before each.
void RenderCapture(size_t frames, int serverSteps) {
    Kit& kit = K();
    if (!IsInitialized() || kit.config.threadModel != kThreadModelUser) return;
    const int32_t channels = kit.config.outputChannels;
    std::vector<float> block;
    for (size_t done = 0; done < frames;) {
        // Streams are read up before each piece, as the server would.
        for (int i = 0; i < serverSteps; ++i) ServerStep(kit);
        const size_t n = std::min<size_t>(frames - done, 256);
        block.assign(n * static_cast<size_t>(channels), 0.0f);
        RenderInto(kit, block.data(), n, channels);
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        if (kit.sink == Sink::Capture) kit.capture.insert(kit.capture.end(), block.begin(), block.end());
        done += n;
    }
}

std::vector<float> TakeCapture() {
    Kit& kit = K();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    std::vector<float> out;
    out.swap(kit.capture);
    return out;
}

namespace {
std::atomic<int32_t> g_inputDeviceOverride{-1};
}  // namespace

int32_t CountInputDevices() {
    const int32_t forced = g_inputDeviceOverride.load();
    // An override of 0 or more wins over SDL, which makes the answer independent of the machine;
    // -1 means there is none.
    if (forced >= 0) return forced;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return 0;
    const int count = SDL_GetNumAudioDevices(1);
    return count > 0 ? count : 0;
}

void SetInputDeviceCountOverride(int32_t count) { g_inputDeviceOverride.store(count < 0 ? -1 : count); }

}  // namespace pal::soundkit
