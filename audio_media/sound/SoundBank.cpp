/*
 * Loads sound banks, shares them by path and starts their cues. SoundBank handles go through a
 * registry that keeps one counted bank per path and unloads it on the last release. A bank
 * resolves a name to an integer id, then Play or Play3D loads a shared player's parameters, starts
 * the cue and passes the new record to the audio system's live list. The caller's handle shares
 * that record, and System::Update later drives its fades and panning. The audio system must exist
 * and have a path converter before a bank can load.
 */
#include "audio_media/sound/SoundBank.h"

#include <cmath>
#include <map>
#include <mutex>

#include "formats/BankLibrary.h"
#include "audio_media/sound/AudioSystem.h"
#include "base/data/ByteOrder.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "platform/os/Os.h"
#include "platform/soundkit/SoundKit.h"

namespace audio {

namespace kit = pal::soundkit;

namespace {

constexpr int32_t kWaveListPlayer = 2;
constexpr int32_t kWaveListPriority = 253;
// An entry number has to fit in the 16 bits below the wave-list mark, so 65535 is the highest
// usable one.
constexpr uint32_t kMaxWaveListEntries = 65536;

// Select 1 gives player 0 and 2 gives player 1. Any other value gives -1, for which GetPlayer
// returns null, so the bank's cue-sheet cues cannot start; wave-list cues do not use this index.
int32_t PlayerFromSelect(int32_t select) { return select == 1 ? 0 : (select == 2 ? 1 : -1); }

// The upper half of an id tells the two kinds apart: 0x10005 is wave-list entry 5, while plain 5
// is cue index 5 of the sheet. kNoCue is -1, which stays -1 after the shift and so is not taken
// for an entry.
bool IsWaveListCue(int32_t cueId) { return (cueId >> 16) == 1; }

System* Audio() { return System::GetInstance(); }

// Stops what a handle holds (with release time) and drops its reference.
void StopHeld(SoundPlaybackRef* handle) {
    if (!handle || !*handle) return;
    if ((*handle)->playbackId != -1) {
        kit::StopPlayback((*handle)->playbackId);
        (*handle)->Reset();
    }
    ReleaseSoundPlaybackHandle(*handle);
}

}  // namespace

// ---- Playback handles ----

void SoundHandle::Reset() {
    playbackId = -1;
    playerIndex = -1;
    bank = nullptr;
    waveVoice = 0;
    categoryId = 0xFFFF;
    voicePriority = 0;
    fadeState = 0;
    fadeTimeLeft = 0.0f;
    fadeLevel = 1.0f;
    if (is3d) {
        is3d = 0;
        dirty = 1;
    }
}

// With frames above 0 this only starts a fade at 60 frames per second, so 30 frames last 0.5 s,
// and System::Update stops the playback at its end. The fade begins at the present level, so a
// stop during a fade-in does not jump. Zero or fewer frames stop it at once, with release time.
void SoundHandle::Stop(int32_t frames) {
    if (playbackId == -1) return;
    if (frames > 0) {
        fadeState = 2;
        fadeTimeLeft = static_cast<float>(frames) / 60.0f;
        return;
    }
    kit::StopPlayback(playbackId);
    Reset();
}

void SoundHandle::Pause(bool paused) {
    if (playbackId != -1) kit::PausePlayback(playbackId, paused);
}

bool SoundHandle::IsPlaying() const {
    return playbackId != -1 && kit::GetPlaybackStatus(playbackId) != kit::kPlaybackRemoved;
}

// Ends the playback before the record is deleted, since no one could stop or update it through the
// record afterwards.
void SoundHandleRelease::Destroy(void* pointer) {
    SoundHandle* handle = static_cast<SoundHandle*>(pointer);
    if (handle->playbackId != -1) kit::StopPlaybackWithoutReleaseTime(handle->playbackId);
    handle->Reset();
    delete handle;
}

void ReleaseSoundPlaybackHandle(SoundPlaybackRef& handle) { handle.Reset(); }

// ---- Bank data ----

SoundBankData::~SoundBankData() { Unload(); }

int32_t SoundBankData::FindCue(tpk::WideStringView name) const {
    return FindCue(tpk::ut::ch::Utf16ToShiftJis(name).c_str());
}

// The cue sheet is asked first, so it wins when both sources know the name. A wave-list hit is
// returned with the mark that IsWaveListCue tests.
int32_t SoundBankData::FindCue(const char* name) const {
    if (!name) return kNoCue;
    if (CueSheetBank* sheet = m_cueSheet.Bank()) {
        const int32_t index = sheet->Sheet().CueIndexFromName(name);
        if (index >= 0) return index;
    }
    const int32_t entry = m_waveList.Find(name);
    return entry >= 0 ? (kWaveListCue | entry) : kNoCue;
}

bool SoundBankData::LoadWaveList(tpk::WideStringView listPath, tpk::WideStringView bankPath) {
    if (!tpk::fs::FileExists(bankPath)) return false;
    if (!m_waveListBuffer.Open(tpk::fs::PathKey(listPath)) || m_waveListBuffer.Size() == 0) return false;
    if (!WaveNameList::Prepare(m_waveListBuffer.Data(), static_cast<size_t>(m_waveListBuffer.Size()),
                               tpk::kHostBigEndian)) {
        return false;
    }
    m_waveList = WaveNameList(m_waveListBuffer.Data(), static_cast<size_t>(m_waveListBuffer.Size()));
    m_waveListBank = BankLibrary::Instance().LoadWaveBankToc(SoundLibraryPath(bankPath).c_str());
    voicePriority = kWaveListPriority;
    voiceCategory = kit::CategoryIdFromName("Voice");
    // The kit's 32-bit answer for an unknown category is changed to 0xFFFF, the value that means
    // no category in the playback records.
    if (voiceCategory == 0xFFFFFFFFu) voiceCategory = 0xFFFF;
    voiceChannels = 1;
    // A false result can leave the buffer or the bank held; Load calls Unload on that path to give
    // them back.
    return m_waveListBank && m_waveList.Count() <= kMaxWaveListEntries;
}

bool SoundBankData::Load(const tpk::fs::PathKey& key, int32_t exclude, int32_t playerSelect) {
    keyText = key.Text();
    System* system = Audio();
    if (!system) return false;
    SoundBank::FileNames names;
    bool converted = false;
    for (const auto& converter : system->PathConverters()) {
        if (converter->Convert(names, key)) {
            converted = true;
            break;
        }
    }
    if (!converted) return false;
    if (!names.waveList.empty()) {
        if (names.waveListBank.empty() || !LoadWaveList(names.waveList, names.waveListBank)) {
            Unload();
            return false;
        }
    }
    if (!names.cueSheet.empty() && !m_cueSheet.Load(names.cueSheet, names.cueSheetBank)) {
        Unload();
        return false;
    }
    if (!m_cueSheet.Bank() && !m_waveListBank) return false;
    playerIndex = PlayerFromSelect(playerSelect);
    excludeFlag = exclude;
    registered = 1;
    // Registration comes last, because from here on System::FindCue can reach the bank, also from
    // another thread, and must not see it half loaded.
    system->RegisterBank(this);
    return true;
}

void SoundBankData::Unload() {
    // Live sounds are stopped and the bank leaves the search set before its data goes, so nothing
    // plays from or finds a bank being freed. The flag lets the destructor run this again after an
    // earlier Unload, or after a load that never registered.
    if (registered) {
        if (System* system = Audio()) {
            system->DestroyDependentCue(this);
            system->UnregisterBank(this);
        }
        registered = 0;
    }
    m_cueSheet.Release();
    if (m_waveListBank) BankLibrary::Instance().ReleaseWaveBank(m_waveListBank);
    m_waveListBank = nullptr;
    m_waveListBuffer.Release();
    m_waveList = WaveNameList();
}

// Expects the caller to have loaded volume, pitch and pan onto the player; this adds the wave or
// cue and its format. An empty result means nothing started, and the caller is the one to put the
// record on the live list.
SoundPlaybackRef SoundBankData::StartCue(int32_t cueId, int32_t playerIndexToUse) {
    System* system = Audio();
    kit::Player* player = system ? system->GetPlayer(playerIndexToUse) : nullptr;
    if (cueId == kNoCue || !player) return {};
    SoundPlaybackRef record;
    if (IsWaveListCue(cueId)) {
        const uint32_t entry = static_cast<uint32_t>(cueId) & 0xFFFF;
        if (!m_waveListBank || entry >= m_waveList.Count()) return {};
        kit::SetWaveId(player, m_waveListBank, m_waveList.WaveId(entry));
        kit::SetFormat(player, kit::VoiceFormat::HcaMx);
        kit::SetNumChannels(player, voiceChannels);
        kit::SetSamplingRate(player, 48000);
        kit::SetCategoryById(player, voiceCategory);
        kit::SetVoicePriority(player, voicePriority);
        const int32_t id = kit::Start(player);
        // Later starts on this player must not inherit the voice's settings.
        kit::UnsetCategories(player);
        kit::SetVoicePriority(player, 0);
        if (id == -1) return {};
        record = SoundPlaybackRef(new SoundHandle());
        record->playbackId = id;
        record->playerIndex = kWaveListPlayer;
        record->waveVoice = 1;
        record->categoryId = voiceCategory;
        record->voicePriority = voicePriority;
    } else {
        CueSheetBank* sheet = m_cueSheet.Bank();
        if (!sheet) return {};
        kit::SetCueIndex(player, sheet, cueId);
        kit::SetFormat(player, kit::VoiceFormat::Hca);
        const int32_t id = kit::Start(player);
        if (id == -1) return {};
        record = SoundPlaybackRef(new SoundHandle());
        record->playbackId = id;
        record->playerIndex = playerIndexToUse;
        CueInfo info;
        // Only the cue's first category is kept, and 0xFFFF there means it has none. With settings
        // bound, the sheet's value is turned into the category's id, the form StopCategory
        // compares with; otherwise it is taken as it is.
        if (sheet->Sheet().GetCueInfo(static_cast<uint32_t>(cueId), &info) && info.categories[0] != 0xFFFF) {
            const SoundSettings& settings = BankLibrary::Instance().Settings();
            record->categoryId = settings.IsBound() ? settings.CategoryId(info.categories[0]) : info.categories[0];
        }
    }
    record->bank = this;
    record->dirty = 1;
    return record;
}

// What the handle held is stopped before anything else is checked, so after a failed start the
// handle is empty and the old sound is gone.
bool SoundBankData::Play(int32_t cueId, float volume, float pitch, SoundPlaybackRef* handle) {
    StopHeld(handle);
    System* system = Audio();
    if (!system) return false;
    const int32_t index = IsWaveListCue(cueId) ? kWaveListPlayer : playerIndex;
    if (kit::Player* player = system->GetPlayer(index)) {
        kit::ResetParameters(player);
        kit::SetPanType(player, 1);
        kit::SetPitch(player, System::PitchCents(pitch));
        kit::SetVolume(player, volume);
        kit::SetPan3dAngle(player, 0.0f);
        kit::SetPan3dInteriorDistance(player, 1.0f);
    }
    SoundPlaybackRef record = StartCue(cueId, index);
    if (!record) return false;
    record->pitch = pitch;
    record->volume = volume;
    system->AddLive(record);
    if (handle) *handle = record;
    return true;
}

bool SoundBankData::Play3D(int32_t cueId, const SoundPosition& position, float volume, float pitch,
                           SoundPlaybackRef* handle) {
    StopHeld(handle);
    System* system = Audio();
    if (!system) return false;
    const tpk::mt::Vector at{position.x, position.y, position.z, 1.0f};
    if (const System::Listener* listener = system->FindNearestListener(at)) {
        const float dx = at.x - listener->position.x, dy = at.y - listener->position.y, dz = at.z - listener->position.z;
        // Refuses sounds too far away at the start: range 10 with cull factor 2 rejects a source
        // 25 away, while one at 15 starts at 10 / 15 of its volume. A sound already playing is not
        // culled when it moves beyond the limit. Without any listener the test is skipped and the
        // sound starts silent.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > position.range * position.cullFactor) return false;
    }
    const int32_t index = IsWaveListCue(cueId) ? kWaveListPlayer : playerIndex;
    system->ApplyPlayerParameters(system->GetPlayer(index), &position, pitch, volume, nullptr);
    SoundPlaybackRef record = StartCue(cueId, index);
    if (!record) return false;
    record->position = position;
    record->position.w = 1.0f;
    record->is3d = 1;
    record->dirty = 1;
    record->pitch = pitch;
    record->volume = volume;
    system->AddLive(record);
    if (handle) *handle = record;
    return true;
}

// ---- Registry ----

struct SoundBankRegistry::Impl {
    // A count of 0 marks an entry whose load is still running; Acquire sets it to 1 on success or
    // erases the entry. The unique pointer keeps the bank's address fixed, as handles and the
    // audio system hold it raw.
    struct Entry {
        std::unique_ptr<SoundBankData> data;
        int32_t count = 0;
    };
    std::recursive_mutex bankListLock;
    std::recursive_mutex lockMapLock;
    std::map<tpk::fs::PathKey, Entry> entries;
    std::map<tpk::fs::PathKey, tpk::ut::SmartPtr<pal::os::CriticalSection>> pathLocks;
};

SoundBankRegistry& SoundBankRegistry::Instance() {
    static SoundBankRegistry registry;
    return registry;
}

SoundBankRegistry::Impl& SoundBankRegistry::Self() {
    Impl* impl = m_impl.load(std::memory_order_acquire);
    if (impl) return *impl;
    // Two threads loading their first banks at once must share one registry,
    // or each would load the file and keep its own count.
    auto fresh = std::make_unique<Impl>();
    // On a lost race the exchange writes the winner's pointer into impl, which is returned below,
    // and the spare registry is freed with fresh.
    if (m_impl.compare_exchange_strong(impl, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *impl;
}

SoundBankRegistry::~SoundBankRegistry() {
    Impl* impl = m_impl.exchange(nullptr);
    if (!impl) return;
    {
        std::lock_guard<std::recursive_mutex> guard(impl->bankListLock);
        for (auto& [key, entry] : impl->entries) {
            if (entry.count != 0) {
                tpk::DebugPrint(u"audio::SoundBank::Release(error ref count : %d %ls)\n", entry.count,
                                key.Text().c_str());
            }
        }
    }
    delete impl;
}

// Does not load anything, but a hit adds a reference, which the caller has to give back through
// ReleaseReference.
SoundBankData* SoundBankRegistry::Find(const tpk::fs::PathKey& key) {
    Impl& self = Self();
    tpk::ut::SmartPtr<pal::os::CriticalSection> pathLock;
    {
        std::lock_guard<std::recursive_mutex> guard(self.lockMapLock);
        auto it = self.pathLocks.find(key);
        if (it != self.pathLocks.end()) pathLock = it->second;
    }
    // A load of the same file in progress is waited for.
    if (pathLock) {
        pathLock->Enter();
        pathLock->Leave();
    }
    std::lock_guard<std::recursive_mutex> guard(self.bankListLock);
    auto it = self.entries.find(key);
    if (it == self.entries.end()) return nullptr;
    ++it->second.count;
    return it->second.data.get();
}

// A thread that waited starts over: it shares the bank if the other load succeeded and tries the
// load itself if that failed. The exclude flag and player selection count only for the call that
// loads; later ones just raise the count.
SoundBankData* SoundBankRegistry::Acquire(const tpk::fs::PathKey& key, int32_t excludeFlag, int32_t playerSelect) {
    Impl& self = Self();
    for (;;) {
        tpk::ut::SmartPtr<pal::os::CriticalSection> waitFor;
        tpk::ut::SmartPtr<pal::os::CriticalSection> ours;
        SoundBankData* data = nullptr;
        {
            // The miss, the per-path lock and the entry are made in one step
            // for a key, so a second loader of the same file waits and shares.
            // The path lock is taken outside the bank-list lock: the load
            // below takes the list lock while holding the path lock, and the
            // two must always nest that way round.
            std::lock_guard<std::recursive_mutex> mapGuard(self.lockMapLock);
            auto lockIt = self.pathLocks.find(key);
            if (lockIt != self.pathLocks.end()) {
                // The copied pointer keeps the lock object alive after the loading thread has
                // erased it from the map.
                waitFor = lockIt->second;
            } else {
                {
                    std::lock_guard<std::recursive_mutex> listGuard(self.bankListLock);
                    auto it = self.entries.find(key);
                    if (it != self.entries.end()) {
                        ++it->second.count;
                        return it->second.data.get();
                    }
                    Impl::Entry& entry = self.entries[key];
                    entry.data = std::make_unique<SoundBankData>();
                    data = entry.data.get();
                }
                ours = tpk::ut::SmartPtr<pal::os::CriticalSection>(new pal::os::CriticalSection());
                ours->Enter();
                self.pathLocks[key] = ours;
            }
        }
        if (waitFor) {
            waitFor->Enter();
            waitFor->Leave();
            continue;
        }
        const bool loaded = data->Load(key, excludeFlag, playerSelect);
        // The failed bank is moved out of the map so that its destructor runs after the list lock
        // is released.
        std::unique_ptr<SoundBankData> failed;
        if (loaded) {
            tpk::DebugPrint(u"audio::SoundBank::New(%ls)\n", key.Text().c_str());
            std::lock_guard<std::recursive_mutex> listGuard(self.bankListLock);
            self.entries[key].count = 1;
        } else {
            std::lock_guard<std::recursive_mutex> listGuard(self.bankListLock);
            failed = std::move(self.entries[key].data);
            self.entries.erase(key);
        }
        ours->Leave();
        {
            std::lock_guard<std::recursive_mutex> mapGuard(self.lockMapLock);
            self.pathLocks.erase(key);
        }
        return loaded ? data : nullptr;
    }
}

// Null and pointers not in the registry are ignored. When the count reaches 0 the unload takes the
// audio system's lock while the bank-list lock is held, so code holding the audio system's lock
// must not call in here.
void SoundBankRegistry::ReleaseReference(SoundBankData* data) {
    if (!data) return;
    Impl& self = Self();
    std::unique_ptr<SoundBankData> unloading;
    {
        std::lock_guard<std::recursive_mutex> guard(self.bankListLock);
        for (auto it = self.entries.begin(); it != self.entries.end(); ++it) {
            if (it->second.data.get() != data) continue;
            if (--it->second.count <= 0) {
                tpk::DebugPrint(u"audio::SoundBank::Release(%ls)\n", it->first.Text().c_str());
                unloading = std::move(it->second.data);
                self.entries.erase(it);
            }
            break;
        }
        // The bank unloads under the bank-list lock, so a New of the same
        // path cannot see it half gone.
        unloading.reset();
    }
}

int32_t SoundBankRegistry::ReferenceCount(const tpk::fs::PathKey& key) {
    Impl& self = Self();
    std::lock_guard<std::recursive_mutex> guard(self.bankListLock);
    auto it = self.entries.find(key);
    return it == self.entries.end() ? 0 : it->second.count;
}

size_t SoundBankRegistry::EntryCount() {
    Impl& self = Self();
    std::lock_guard<std::recursive_mutex> guard(self.bankListLock);
    return self.entries.size();
}

// ---- Bank handles ----

bool SoundBank::DefaultPathConverter::Convert(FileNames& names, const tpk::fs::PathKey& key) {
    names.waveList.clear();
    names.waveListBank.clear();
    names.cueSheet = key.Text();
    // The wave bank is expected beside the sheet under the same name: "se/hit.acb" gives
    // "se/hit.AWB". Every key is accepted, so converters asked after this one get no turn.
    names.cueSheetBank = tpk::RemoveExtension(key.Text()) + u".AWB";
    return true;
}

// Fills the handle only on success and does not release a bank it already holds, which is why
// Initialize calls Release first.
bool SoundBank::New(const tpk::fs::PathKey& key, int32_t excludeFlag, int32_t playerSelect, SoundBank* out) {
    SoundBankData* data = SoundBankRegistry::Instance().Acquire(key, excludeFlag, playerSelect);
    if (!data) return false;
    out->m_data = data;
    out->m_registry = &SoundBankRegistry::Instance();
    return true;
}

bool SoundBank::Initialize(tpk::WideStringView path, int32_t excludeFlag, int32_t playerSelect) {
    Release();
    if (!New(tpk::fs::PathKey(path), excludeFlag, playerSelect, this)) {
        tpk::DebugPrint(u"SoundBank::Initialize( error. : %ls)\n", tpk::WideString(path).c_str());
        return false;
    }
    return true;
}

void SoundBank::Release() {
    if (!m_registry) return;
    m_registry->ReleaseReference(m_data);
    m_registry = nullptr;
    m_data = nullptr;
}

// An unknown name becomes kNoCue, with which the bank's Play still stops the handle and then
// fails, so a handle is emptied in the same way whether the bank or the cue is absent.
bool SoundBank::Play(const char* name, float volume, float pitch, SoundPlaybackRef* handle) {
    if (!m_registry) {
        StopHeld(handle);
        return false;
    }
    return m_data->Play(m_data->FindCue(name), volume, pitch, handle);
}

bool SoundBank::Play3D(const char* name, const SoundPosition& position, float volume, float pitch,
                       SoundPlaybackRef* handle) {
    if (!m_registry) {
        StopHeld(handle);
        return false;
    }
    return m_data->Play3D(m_data->FindCue(name), position, volume, pitch, handle);
}

}  // namespace audio
