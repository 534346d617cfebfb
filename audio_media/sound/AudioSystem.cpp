/*
 * Brings up the sound kit and keeps its live playbacks in step with the game frame. A bank starts
 * a cue on one of three shared players and hands the record to AddLive; Update walks that list,
 * advances fades, drops ended playbacks and re-sends the parameters of records marked dirty. The
 * players carry settings rather than belong to one sound, so ApplyPlayerParameters clears and
 * reloads them for each use. Initialize has to come first, since GetPlayer gives null until then
 * and no cue can start.
 */
#include "audio_media/sound/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formats/BankLibrary.h"
#include "audio_media/sound/SoundFiles.h"
#include "base/fs/FileSystem.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "platform/soundkit/SoundKit.h"

namespace audio {

namespace kit = pal::soundkit;

namespace {

// The program's sound capacities.
constexpr int32_t kHcaVoices = 100;
constexpr int32_t kHcaMxVoices = 32;
constexpr int32_t kMusicVoices = 2;
constexpr int32_t kRawPcmVoices = 4;
// The voice chat's rate; the local store reports no other.
constexpr int32_t kVoiceChatSampleRate = 11025;

constexpr const char* kDspBusSetting = "DspBusSetting_0";

// The message table: the first code found in the text decides.
enum class Handling { Silent, Error, Warning };
struct MessageCode {
    const char* code;
    Handling handling;
};
constexpr MessageCode kMessageCodes[] = {
    {"W2009120901", Handling::Silent},  {"W2010030305", Handling::Silent},  {"W2013051610", Handling::Silent},
    {"W2010030315", Handling::Silent},  {"W2012092602", Handling::Silent},  {"W2010022602", Handling::Error},
    {"W2012092600", Handling::Warning}, {"W2011092807", Handling::Error},   {"W2012082702", Handling::Silent},
    {"W2010031500", Handling::Warning},
};

struct KitOverride {
    bool set = false;
    int32_t threadModel = kit::kThreadModelOwn;
    kit::Sink sink = kit::Sink::Default;
};
KitOverride s_kitOverride;

bool FilterToFileSystem(const char* message, uint32_t param1, uint32_t param2) {
    return AudioMessageFilter(message, param1, param2);
}

}  // namespace

// The scan stops at the first table entry whose code occurs anywhere in the message. Silent
// entries return true as well, which keeps them out of the callback's log; null or an unlisted
// code returns false.
bool AudioMessageFilter(const char* message, uint32_t param1, uint32_t param2) {
    if (!message) return false;
    for (const MessageCode& entry : kMessageCodes) {
        if (!std::strstr(message, entry.code)) continue;
        const std::string text = kit::FormatMessage(message, param1, param2);
        if (entry.handling == Handling::Error) tpk::DebugPrint("ADX2_Error:%s\n", text.c_str());
        if (entry.handling == Handling::Warning) tpk::DebugPrint("ADX2_Warning:%s\n", text.c_str());
        return true;
    }
    return false;
}

void AudioErrorCallback(const char* message, uint32_t param1, uint32_t param2) {
    if (AudioMessageFilter(message, param1, param2)) return;
    tpk::DebugPrint("ADX2_Error:%s\n", kit::FormatMessage(message, param1, param2).c_str());
}

// Read in Initialize alone, so a change made while the kit is running waits for the next
// Initialize.
void System::OverrideKitOutput(int32_t threadModel, pal::soundkit::Sink sink) {
    s_kitOverride = {true, threadModel, sink};
}

void System::ClearKitOutputOverride() { s_kitOverride = KitOverride{}; }

System::System() = default;

System::~System() {
    Finalize();
    m_converters.clear();
    m_listeners.clear();
}

// Halving maps 0..2 onto 0..1, which then spans -1200..1200 cents in a straight line: 1.5 becomes
// 0.75 and 600 cents, 0.5 becomes 0.25 and -600.
float System::PitchCents(float pitch) {
    const float p = std::clamp(pitch * 0.5f, 0.0f, 1.0f);
    return p * 2400.0f - 1200.0f;
}

void System::Initialize(const char16_t* settingsPath) {
    if (m_initialized) return;
    // The kit's messages: the file system keeps the filter in its list; our
    // kit reports through its own callback, which logs what the filter leaves.
    if (tpk::fs::FileSystem* files = tpk::fs::FileSystem::GetInstance()) files->AddErrorCallback(&FilterToFileSystem);
    kit::SetErrorCallback(&AudioErrorCallback);
    kit::SetAllocator([](void*, uint32_t size) { return std::malloc(size); }, [](void*, void* p) { std::free(p); },
                      nullptr);
    kit::SetFileAccess(&GameSoundFiles::Instance());

    kit::Config config;
    config.threadModel = kit::kThreadModelOwn;
    config.serverFrequency = 60.0f;
    config.maxVirtualVoices = 142;
    config.maxPitch = 1200.0f;
    config.outputChannels = 6;
    config.outputSamplingRate = 48000;
    config.hcaMx.serverFrequency = 60.0f;
    config.hcaMx.numMixers = 2;
    config.hcaMx.maxVoices = 34;
    config.hcaMx.maxInputChannels = 2;
    config.hcaMx.maxSamplingRate = 48000;
    config.hcaMx.outputChannels = 6;
    config.hcaMx.outputSamplingRate = 48000;
    config.hcaMx.soundRendererType = 2;
    if (s_kitOverride.set) {
        config.threadModel = s_kitOverride.threadModel;
        config.sink = s_kitOverride.sink;
    }
    kit::Initialize(config);

    m_streamingBuffer = kit::CreateStreamingBuffer(34, 1728000);
    // One config is reused for four allocations and each step changes what differs, so the order
    // matters: the single channel carries over into the second pool, and streaming and the 48000
    // rate into the music pool.
    kit::VoicePoolConfig pool;
    pool.identifier = 1;
    pool.numVoices = kHcaVoices;
    pool.maxChannels = 1;
    pool.maxSamplingRate = 96000;
    m_hcaPool = kit::AllocateHcaVoicePool(pool);
    pool.numVoices = kHcaMxVoices;
    pool.maxSamplingRate = 48000;
    pool.streaming = true;
    m_mxPool = kit::AllocateHcaMxVoicePool(pool);
    pool.identifier = 2;
    pool.numVoices = kMusicVoices;
    pool.maxChannels = 2;
    m_musicPool = kit::AllocateHcaMxVoicePool(pool);
    pool.identifier = 1;
    pool.numVoices = kRawPcmVoices;
    pool.maxChannels = 1;
    pool.maxSamplingRate = kVoiceChatSampleRate;
    pool.streaming = false;
    m_rawPcmPool = kit::AllocateRawPcmVoicePool(pool);

    kit::RegisterSettingsFile(SoundLibraryPath(settingsPath ? settingsPath : u"").c_str());
    kit::AttachDspBusSetting(kDspBusSetting);
    // Players 0 and 2 draw on the pools with identifier 1, player 1 on the music pool with
    // identifier 2. Wave-list cues start on player 2, other cues on the player their bank
    // selected.
    const uint32_t poolIds[3] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) m_players[i] = kit::CreatePlayer({poolIds[i]});
    m_listeners.reserve(4);
    m_initialized = true;
}

void System::Finalize() {
    if (!m_initialized) return;
    // Teardown goes from users to resources: playbacks stop before their players are destroyed,
    // players before the pools they draw on, and the kit closes last.
    StopAll();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_converters.clear();
    }
    m_listeners.clear();
    for (kit::Player*& player : m_players) {
        kit::DestroyPlayer(player);
        player = nullptr;
    }
    kit::DetachDspBusSetting();
    kit::UnregisterSettings();
    for (kit::VoicePool** pool : {&m_rawPcmPool, &m_musicPool, &m_mxPool, &m_hcaPool}) {
        kit::FreeVoicePool(*pool);
        *pool = nullptr;
    }
    if (m_streamingBuffer != -1) {
        kit::DestroyStreamingBuffer(m_streamingBuffer);
        m_streamingBuffer = -1;
    }
    kit::Finalize();
    m_initialized = false;
}

void System::AddPathConverter(const std::shared_ptr<SoundBank::PathConverter>& converter) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Added at the front, so the converter added last is the first one a bank load asks.
    m_converters.push_front(converter);
}

// Returns a copy, so a bank load can run the converters without holding the lock, while the shared
// pointers keep them alive.
std::vector<std::shared_ptr<SoundBank::PathConverter>> System::PathConverters() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return std::vector<std::shared_ptr<SoundBank::PathConverter>>(m_converters.begin(), m_converters.end());
}

kit::Player* System::GetPlayer(int32_t index) const {
    return index >= 0 && index <= 2 ? m_players[index] : nullptr;
}

void System::RegisterBank(SoundBankData* bank) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_banks.insert(bank);
}

void System::UnregisterBank(SoundBankData* bank) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_banks.erase(bank);
}

void System::AddLive(const SoundPlaybackRef& sound) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_live.push_front(sound);
}

size_t System::LiveCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_live.size();
}

// A view without a camera adds no entry, so a listener's index is not its view number. With no
// camera in any view the list is empty and positioned sounds go silent.
void System::RebuildListeners() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;  // without a scene the listeners stay as they are
    m_listeners.clear();
    for (uint32_t v = 0; v < xgs::game::SceneCamera::kViewCount; ++v) {
        const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(v).LockActive();
        if (!camera) continue;
        tpk::mt::Matrix world = camera->GetWorld();
        world.m[3][3] = 1.0f;
        Listener listener;
        listener.position = world.GetRow(3);
        tpk::mt::Matrix::Inverse(listener.view, world);
        if (m_listeners.size() == m_listeners.capacity()) m_listeners.reserve(m_listeners.capacity() * 2 + 2);
        m_listeners.push_back(listener);
    }
}

// Squared distances are enough to compare and save the root. The result points into m_listeners,
// so it holds only until the next rebuild or SetListeners.
const System::Listener* System::FindNearestListener(const tpk::mt::Vector& position) const {
    const Listener* nearest = nullptr;
    float best = 0.0f;
    for (const Listener& listener : m_listeners) {
        const float dx = position.x - listener.position.x;
        const float dy = position.y - listener.position.y;
        const float dz = position.z - listener.position.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!nearest || d < best) {
            nearest = &listener;
            best = d;
        }
    }
    return nearest;
}

void System::ApplyPlayerParameters(kit::Player* player, const SoundPosition* position, float pitch, float volume,
                                   const SoundVoiceBlock* voice) {
    kit::ResetParameters(player);
    kit::SetPanType(player, 1);
    // The reset above also takes away the category and priority that StartCue gave a wave-list
    // voice, so an update has to put them back from the record.
    if (voice && voice->waveVoice) {
        kit::SetCategoryById(player, voice->categoryId);
        kit::SetVoicePriority(player, voice->voicePriority);
    }
    kit::SetPitch(player, PitchCents(pitch));
    if (!position) {
        kit::SetVolume(player, volume);
        kit::SetPan3dAngle(player, 0.0f);
        kit::SetPan3dInteriorDistance(player, 1.0f);
        return;
    }
    const Listener* listener = FindNearestListener({position->x, position->y, position->z, 1.0f});
    if (!listener) {
        // Silent until a view has a camera.
        kit::SetPan3dAngle(player, 0.0f);
        kit::SetPan3dInteriorDistance(player, 0.0f);
        kit::SetVolume(player, 0.0f);
        return;
    }
    const tpk::mt::Matrix& m = listener->view;
    const float lx = position->x * m.m[0][0] + position->y * m.m[1][0] + position->z * m.m[2][0] + m.m[3][0];
    const float ly = position->x * m.m[0][1] + position->y * m.m[1][1] + position->z * m.m[2][1] + m.m[3][1];
    const float lz = position->x * m.m[0][2] + position->y * m.m[1][2] + position->z * m.m[2][2] + m.m[3][2];
    const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
    // Full volume inside the range, then falling with distance: range 10 at distance 20 gives 10 /
    // 20 = 0.5.
    const float fall = d > position->range ? position->range / d : 1.0f;
    const float h = std::sqrt(lx * lx + lz * lz);
    // Measured on the horizontal plane: with an interior distance of 5, a source 2 away gives 0.4
    // and one at 5 or beyond gives 1. An interior distance of 0 gives 1 without a division.
    const float interior = position->interiorDistance > h ? h / position->interiorDistance : 1.0f;
    // A source along +z gives 0 degrees, one along +x gives atan2(-1, 0), or -90. Straight above
    // or below there is no horizontal direction, so 0 is used. The clamp below catches rounding
    // past 180.
    float angle = (lx == 0.0f && lz == 0.0f) ? 0.0f : std::atan2(-lx, lz) * 180.0f / static_cast<float>(M_PI);
    angle = std::clamp(angle, -180.0f, 180.0f);
    kit::SetVolume(player, volume * fall);
    kit::SetPan3dAngle(player, angle);
    kit::SetPan3dInteriorDistance(player, interior);
}

void System::Update(float elapsed) {
    kit::ExecuteMain();
    RebuildListeners();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_live.begin(); it != m_live.end();) {
        SoundHandle& s = **it;
        if (s.playbackId != -1) {
            if (s.is3d) s.dirty = 1;
            if (s.fadeState == 1) {
                s.dirty = 1;
                // Closes elapsed / time-left of the remaining gap, which comes out linear: from 0
                // with 1 s left, a 0.25 s step gives 0.25, and the next adds 0.75 * 0.25 / 0.75 to
                // reach 0.5. A step longer than the time left overshoots 1 and is clamped.
                s.fadeLevel += (1.0f - s.fadeLevel) * elapsed / s.fadeTimeLeft;
                s.fadeTimeLeft -= elapsed;
                if (s.fadeLevel >= 1.0f) {
                    s.fadeLevel = 1.0f;
                    s.fadeState = 0;
                    s.fadeTimeLeft = 0.0f;
                }
            } else if (s.fadeState == 2) {
                // The same linear scheme towards 0: from 1 with 0.5 s left, steps of 0.1 s give
                // 0.8, then 0.6.
                s.fadeLevel -= s.fadeLevel * elapsed / s.fadeTimeLeft;
                s.fadeTimeLeft -= elapsed;
                if (s.fadeTimeLeft <= 0.0f) {
                    kit::StopPlayback(s.playbackId);
                    s.Reset();
                } else {
                    s.dirty = 1;
                }
            }
        }
        if (kit::GetPlaybackStatus(s.playbackId) == kit::kPlaybackRemoved) {
            // The id can already be -1 here, when the fade-out above has just reset the record.
            if (s.playbackId != -1) kit::StopPlaybackWithoutReleaseTime(s.playbackId);
            s.Reset();
            it = m_live.erase(it);
            continue;
        }
        if (m_walkHook) m_walkHook(m_walkHookUser);
        // The parameters are loaded onto the shared player, and UpdatePlayback passes them from
        // there to this one playback. The fade level multiplies the sound's own volume, which
        // therefore survives the fade unchanged.
        if (s.dirty) {
            s.dirty = 0;
            kit::Player* player = GetPlayer(s.playerIndex);
            const SoundVoiceBlock block = s.VoiceBlock();
            ApplyPlayerParameters(player, s.is3d ? &s.position : nullptr, s.pitch, s.fadeLevel * s.volume, &block);
            if (s.playbackId != -1) kit::UpdatePlayback(player, s.playbackId);
        }
        ++it;
    }
}

void System::SetCategoryVolume(uint32_t categoryId, float volume) { kit::SetCategoryVolume(categoryId, volume); }

void System::StopCategory(uint32_t categoryId) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_live.begin(); it != m_live.end();) {
        SoundHandle& s = **it;
        if (s.categoryId != categoryId) {
            ++it;
            continue;
        }
        // The record is reset before it leaves the list, so a handle a caller still holds reads as
        // idle and not as a stopped playback.
        kit::StopPlayback(s.playbackId);
        s.Reset();
        it = m_live.erase(it);
    }
}

void System::StopAll() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (SoundPlaybackRef& sound : m_live) {
        kit::StopPlayback(sound->playbackId);
        sound->Reset();
    }
    m_live.clear();
}

// Unload calls this just before it frees the bank's data, so playbacks end at once and leave no
// release tail running on that data.
void System::DestroyDependentCue(SoundBankData* bank) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_live.begin(); it != m_live.end();) {
        SoundHandle& s = **it;
        if (s.bank != bank) {
            ++it;
            continue;
        }
        kit::StopPlaybackWithoutReleaseTime(s.playbackId);
        s.Reset();
        it = m_live.erase(it);
    }
}

bool System::FindCue(tpk::WideStringView name, CueRef* found) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The set is ordered by address, so load order does not decide which of two banks knowing the
    // name is found. The result is written only on success, and its bank pointer holds only while
    // that bank stays loaded.
    for (SoundBankData* bank : m_banks) {
        if (bank->excludeFlag) continue;
        const int32_t cue = bank->FindCue(name);
        if (cue != kNoCue) {
            found->bank = bank;
            found->cueId = cue;
            return true;
        }
    }
    return false;
}

}  // namespace audio
