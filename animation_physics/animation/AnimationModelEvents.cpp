// The animated model's event handlers ("se", "se_stop", "voice", "quake",
// "output"), its playing sounds, and the shared SE tables built once per
// model key from the parameters of the model's "se" events.
#include <mutex>

#include "animation_physics/animation/AnimationModel.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

namespace {

namespace anm = xgl::anm;

// Both fade lengths rest on the 1/60 s step: 16 frames come to about 0.27 s, while the fixed fade
// of StopAllSe equals 4 frames.
constexpr float kSecondsPerFrame = 0.016666668f;
constexpr float kStopAllFadeSeconds = 0.0666667f;
constexpr int32_t kChannelFadeFrames = 16;

unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// Orders by bundle address, then by name, so equal names in different bundles get separate tables.
// The addresses are compared as integers because < on pointers to unrelated objects has no
// guaranteed order.
bool AnimationModel::SeTableKey::operator<(const SeTableKey& other) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(bundle);
    const uintptr_t b = reinterpret_cast<uintptr_t>(other.bundle);
    if (a != b) return a < b;
    return name < other.name;
}

AnimationModel::SeTableHandle::SeTableHandle(const SeTableHandle& other)
    : m_table(other.m_table), m_registry(other.m_registry), m_key(other.m_key) {
    if (m_table) m_registry->AddUser(m_table);
}

AnimationModel::SeTableHandle& AnimationModel::SeTableHandle::operator=(const SeTableHandle& other) {
    // Without this test Release would clear the very fields that are copied next, leaving an empty
    // handle and a user that nobody gives back.
    if (this == &other) return *this;
    if (other.m_table) other.m_registry->AddUser(other.m_table);
    Release();
    m_table = other.m_table;
    m_registry = other.m_registry;
    m_key = other.m_key;
    return *this;
}

// Clearing the fields makes a second call harmless, so the destructor may follow an explicit
// Release.
void AnimationModel::SeTableHandle::Release() {
    if (m_table) m_registry->Release(m_table, m_key);
    m_table = nullptr;
    m_registry = nullptr;
    m_key = nullptr;
}

AnimationModel::SeTableRegistry& AnimationModel::SeTableRegistry::Instance() {
    static SeTableRegistry registry;
    return registry;
}

// The last Release already removes a table from the map, so one found here still has a user
// counted and is logged before it is deleted.
AnimationModel::SeTableRegistry::~SeTableRegistry() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    for (auto& [key, table] : m_tables) {
        if (table->count != 0)
            tpk::DebugPrint(u"AnimationModel(error : %ls:%llX : %d)\n", key.name.Text().c_str(), Address(key.bundle),
                            table->count);
        delete table;
    }
    m_tables.clear();
}

// The caller must hold m_lock, which guards both the map and the counts. The handle keeps a
// pointer to the key inside the map entry; std::map does not move its entries, so it stays valid
// until that entry is erased.
AnimationModel::SeTableHandle AnimationModel::SeTableRegistry::Take(std::map<SeTableKey, SeTable*>::iterator found) {
    SeTableHandle handle;
    ++found->second->count;
    handle.m_table = found->second;
    handle.m_registry = this;
    handle.m_key = &found->first;
    return handle;
}

// If a build of this key is under way, waits for it by entering and leaving the builder's section,
// then looks in the finished tables. The section's pointer is copied out first, so the wait does
// not hold m_buildingLock and block lookups of other keys.
AnimationModel::SeTableHandle AnimationModel::SeTableRegistry::Find(const SeTableKey& key) {
    tpk::ut::SmartPtr<pal::os::CriticalSection> building;
    {
        std::lock_guard<pal::os::CriticalSection> lock(m_buildingLock);
        auto found = m_building.find(key);
        if (found != m_building.end()) building = found->second;
    }
    if (building) {
        // Waits for the build under way.
        building->Enter();
        building->Leave();
    }
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    auto found = m_tables.find(key);
    return found == m_tables.end() ? SeTableHandle() : Take(found);
}

// The first thread to register a key in m_building builds its table; others asking for the same
// key wait in Find and then share the result. The build itself runs with neither registry lock
// held, so other keys can be looked up meanwhile.
AnimationModel::SeTableHandle AnimationModel::SeTableRegistry::GetOrCreate(
    const SeTableKey& key, const std::vector<anm::EventBinding*>& events, const AnimationModel& model) {
    for (;;) {
        SeTableHandle handle = Find(key);
        if (handle) return handle;
        tpk::ut::SmartPtr<pal::os::CriticalSection> mine;
        {
            std::lock_guard<pal::os::CriticalSection> buildingLock(m_buildingLock);
            // Between the look above and here another thread may have
            // started or finished the same build: look again under the lock
            // that every builder registers with.
            if (m_building.count(key)) continue;
            {
                // Lock order: m_lock is taken inside m_buildingLock here, so no path may take
                // m_buildingLock while holding m_lock.
                std::lock_guard<pal::os::CriticalSection> lock(m_lock);
                auto found = m_tables.find(key);
                if (found != m_tables.end()) return Take(found);
            }
            mine = tpk::ut::MakeShared<pal::os::CriticalSection>();
            // Entered before it is registered, so that whoever finds it in m_building has to wait.
            // Nobody else knows the new section yet, hence this cannot block under m_buildingLock.
            mine->Enter();
            m_building[key] = mine;
        }
        auto* table = new SeTable;
        model.InitializeSeTable(*table, events);
        tpk::DebugPrint(u"AnimationModel(new : %ls:%llX)\n", key.name.Text().c_str(), Address(key.bundle));
        {
            std::lock_guard<pal::os::CriticalSection> lock(m_lock);
            auto inserted = m_tables.emplace(key, table).first;
            // Counting this user under the same lock as the insertion keeps another thread from
            // taking and releasing the table in between, which would delete it.
            handle = Take(inserted);
        }
        // The table is published before the section is left, so woken waiters find it. The
        // registration goes last: were it erased before the table was in the map, another thread
        // would see neither and build a second one.
        mine->Leave();
        std::lock_guard<pal::os::CriticalSection> buildingLock(m_buildingLock);
        m_building.erase(key);
        return handle;
    }
}

size_t AnimationModel::SeTableRegistry::Count() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    return m_tables.size();
}

// The caller must already hold a counted handle to the table; otherwise it could be deleted before
// the lock is obtained.
void AnimationModel::SeTableRegistry::AddUser(SeTable* table) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    ++table->count;
}

void AnimationModel::SeTableRegistry::Release(SeTable* table, const SeTableKey* key) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    // Count and map entry change under one lock, so Find cannot return a table whose last user has
    // just gone.
    if (--table->count > 0) return;
    tpk::DebugPrint(u"AnimationModel(delete : %ls:%llX)\n", key->name.Text().c_str(), Address(key->bundle));
    // The key lives in the map entry: erase by a copy.
    const SeTableKey copy = *key;
    m_tables.erase(copy);
    delete table;
}

// Pushes exactly one entry per binding, in the order given, because OnSe uses the event's user
// value as an index into the entries. Skipping a bad event would shift the sounds of those after
// it.
void AnimationModel::InitializeSeTable(SeTable& table, const std::vector<anm::EventBinding*>& events) const {
    table.entries.reserve(events.size());
    const std::vector<anm::EventBinding>& all = m_controller.GetEventBindings();
    anm::SoundPresetPlayer* sound = anm::GetSoundPresetPlayer();
    for (const anm::EventBinding* binding : events) {
        SeEntry entry;
        tpk::TpoDocument parameters;
        const auto* event = reinterpret_cast<const uint8_t*>(binding->event);
        // The parameter offset counts from the event record and is turned into an offset from the
        // bundle start: an event at 0x200 with offset 0x80 gives 0x280. The signed 64-bit type
        // lets a result before the bundle be rejected.
        const int64_t at = (event - m_bundle) + binding->event->parameters;
        bool valid = false;
        if (at >= 0 && static_cast<uint64_t>(at) < m_bundleSize) {
            std::lock_guard<pal::os::CriticalSection> lock(anm::PreparationLock());
            valid = parameters.Attach(m_bundle + at, m_bundleSize - static_cast<size_t>(at));
        } else {
            tpk::DebugPrint("invalid TPO data : %llX\n", Address(event + binding->event->parameters));
        }
        const char16_t* name = valid ? parameters.GetString(u"name") : nullptr;
        if (!name) {
            const char16_t* clip = u"";
            // Used just for the log: the pointer difference gives the binding's index, which
            // requires that the events point into the controller's own array. Index 7 belongs to a
            // clip with firstEvent 5 and eventCount 4, covering 5 to 8.
            const size_t index = static_cast<size_t>(binding - all.data());
            for (const anm::CASController::ClipBinding& c : m_controller.GetClipBindings())
                if (c.events && index >= c.firstEvent && index < c.firstEvent + c.events->eventCount)
                    clip = anm::NameAt(c.clip, c.clip->name);
            tpk::DebugPrint(u"AnimationModel::Initialize( error se event: clip=%ls, frame=%f)\n", clip,
                            static_cast<double>(binding->event->frame));
            table.entries.push_back(entry);
            continue;
        }
        if (sound && !sound->GetSePreset(name, &entry.preset)) entry.preset = audio::SePreset{};
        entry.channel = parameters.GetInt(u"channel", -1);
        if (const char16_t* node = parameters.GetString(u"node")) {
            // Stored as an index, not a pointer, since models sharing the table each have their
            // own nodes. A node not found, or an index of 32767 or more, becomes -1 and the sound
            // starts at the model's sound position.
            const int32_t index = m_nodes.FindNodeIndex(node);
            entry.node = static_cast<int16_t>(index >= 0 && index < INT16_MAX ? index : -1);
        }
        // A valid event follows its node unless told otherwise; the entry's own default of 0
        // remains just for failed events.
        entry.trace = 1;
        if (const tpk::TpoValue* trace = parameters.FindValue(u"is_trace_node")) entry.trace = trace->GetInt() != 0;
        // Without a mask the entry keeps 255. Only the low eight bits count, so 0x100 becomes 0,
        // which matches no seMask and silences the event.
        if (const tpk::TpoValue* mask = parameters.FindValue(u"mask"))
            entry.mask = static_cast<uint8_t>(mask->GetInt() & 0xFF);
        table.entries.push_back(entry);
    }
}

// The callbacks hold this model's address, so the model must stay in place for as long as its
// controller can dispatch events.
void AnimationModel::BindEventHandlers() {
    struct Handler {
        const char16_t* name;
        void (AnimationModel::*function)(const tpk::TpoDocument*, const anm::EventInfo*);
    };
    static constexpr Handler kHandlers[] = {{u"output", &AnimationModel::OnOutput},
                                            {u"se_stop", &AnimationModel::OnSeStop},
                                            {u"quake", &AnimationModel::OnQuake},
                                            {u"se", &AnimationModel::OnSe},
                                            {u"voice", &AnimationModel::OnVoice}};
    for (const Handler& h : kHandlers)
        m_controller.SetEventCallback(
            h.name, tpk::ut::MakeShared<anm::AnimationEventMemberCallback<AnimationModel>>(this, h.function));
}

void AnimationModel::OnOutput(const tpk::TpoDocument*, const anm::EventInfo*) {}

// An event without a channel stops nothing. The number is matched exactly, so -1 would end the
// sounds that were started without a channel.
void AnimationModel::OnSeStop(const tpk::TpoDocument* parameters, const anm::EventInfo*) {
    const tpk::TpoValue* channel = parameters ? parameters->FindValue(u"channel") : nullptr;
    if (channel) StopSe(channel->GetInt(), kChannelFadeFrames);
}

void AnimationModel::OnQuake(const tpk::TpoDocument* parameters, const anm::EventInfo*) {
    const tpk::TpoValue* power = parameters ? parameters->FindValue(u"power") : nullptr;
    const tpk::TpoValue* scale = parameters ? parameters->FindValue(u"distance_adjust") : nullptr;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!power || !scale || !scene) return;
    CameraShakeMessage shake;
    // The shake is centred on the position last given to UpdateSePositions, or on the origin
    // before the first call.
    shake.position = m_soundPosition;
    shake.strength = power->GetFloat();
    shake.scale = scale->GetFloat();
    shake.mode = 0;
    scene->SendMessageToCameras(kCameraShakeMessage, &shake);
}

void AnimationModel::OnVoice(const tpk::TpoDocument* parameters, const anm::EventInfo*) {
    const char16_t* name = parameters ? parameters->GetString(u"name") : nullptr;
    anm::SoundPresetPlayer* sound = anm::GetSoundPresetPlayer();
    if (!voiceEnabled || !name || !sound) return;
    // The voice is kept outside m_playingSe, so stopping a channel does not touch it and
    // UpdateSePositions moves it separately.
    m_voice = sound->PlaySurroundPresetSe(name, m_soundPosition);
}

void AnimationModel::OnSe(const tpk::TpoDocument*, const anm::EventInfo* info) {
    // A sound suppressed while the model is hidden is dropped, not started later when the model is
    // shown.
    if (!shown && !seWhileHidden) return;
    const SeTable* table = m_seTable.Get();
    if (!table || !info || info->user >= table->entries.size()) return;
    const SeEntry& entry = table->entries[static_cast<size_t>(info->user)];
    // One shared bit is enough to play: an entry mask of 0x06 passes a seMask of 0x02 but not
    // 0x01. The test comes before the channel is stopped, so a masked event does not cut off the
    // sound playing there.
    if (!entry.preset.bank || !(entry.mask & seMask)) return;
    if (entry.channel >= 0) StopSe(entry.channel, kChannelFadeFrames);
    PlayingSe record;
    record.channel = entry.channel;
    record.trace = entry.trace;
    tpk::mt::Vector position = m_soundPosition;
    if (entry.node >= 0 && static_cast<size_t>(entry.node) < m_nodes.nodes.size()) {
        // The record points into the node array, which therefore must not be reallocated while the
        // record exists.
        record.node = &m_nodes.nodes[static_cast<size_t>(entry.node)];
        position = record.node->world.GetRow(3);
        position.w = 1.0f;
    }
    anm::SoundPresetPlayer* sound = anm::GetSoundPresetPlayer();
    // With no cue or no player the record has an empty playback, and the next UpdateSePositions
    // removes it.
    if (entry.preset.cueId != audio::kNoCue && sound) record.playback = sound->Play3D(entry.preset, position);
    m_playingSe.push_back(record);
}

namespace {

// Fades a still-playing sound out over `fadeFrames` steps, or stops it at
// once when there is no fade.
void EndPlayback(AnimationModel::PlayingSe& record, int32_t fadeFrames) {
    if (!record.playback || !record.playback->IsPlaying()) return;
    if (fadeFrames > 0)
        record.playback->FadeOut(static_cast<float>(fadeFrames) * kSecondsPerFrame);
    else
        record.playback->Stop();
}

}  // namespace

void AnimationModel::StopSe(int32_t channel, int32_t fadeFrames) {
    // The records go as soon as the fade begins, so a fading sound no longer follows its node.
    std::erase_if(m_playingSe, [&](PlayingSe& record) {
        if (record.channel != channel) return false;
        EndPlayback(record, fadeFrames);
        return true;
    });
}

void AnimationModel::StopEverySe(int32_t fadeFrames) {
    for (PlayingSe& record : m_playingSe) EndPlayback(record, fadeFrames);
    m_playingSe.clear();
}

// Unlike StopEverySe, spares sounds without a channel: their records stay and they keep being
// positioned until they end.
void AnimationModel::StopAllSe() {
    std::erase_if(m_playingSe, [](PlayingSe& record) {
        if (record.channel < 0) return false;
        if (record.playback && record.playback->IsPlaying()) record.playback->FadeOut(kStopAllFadeSeconds);
        return true;
    });
}

// Call after the node matrices are up to date, since traced sounds read their node's world
// translation. The new position is stored first because sounds without a node, and later events,
// use it.
void AnimationModel::UpdateSePositions(const tpk::mt::Vector& position) {
    m_soundPosition = position;
    // Removing ended and empty playbacks first is what lets the loop below use each playback
    // without a null test.
    std::erase_if(m_playingSe,
                  [](const PlayingSe& record) { return !record.playback || !record.playback->IsPlaying(); });
    for (PlayingSe& record : m_playingSe) {
        // An untraced sound stays where it was started.
        if (!record.trace) continue;
        tpk::mt::Vector at = record.node ? record.node->world.GetRow(3) : m_soundPosition;
        at.w = 1.0f;
        record.playback->SetPosition(at);
    }
    if (m_voice) {
        tpk::mt::Vector at = m_soundPosition;
        at.w = 1.0f;
        m_voice->SetPosition(at);
    }
}
