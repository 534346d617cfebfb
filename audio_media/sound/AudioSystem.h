#pragma once
// The process-wide owner of the sound kit: it sets the kit up with the
// program's capacities (four voice pools, a streaming buffer, three players,
// the global settings file), keeps the list of live sounds with their fades,
// gathers the listeners from the scene's four views once a frame, pans each
// positioned sound from its nearest listener, filters the kit's messages and
// stops sounds by category, by bank or all at once. Banks register with it
// and start their sounds on its players.
//
// Set-up, the frame update, starts and stops run on the main thread; banks
// may be registered and removed (and their sounds stopped) on the resource
// loader's thread: one lock guards the bank set and the live list, and every
// walk of them. Times in seconds, volumes linear, pitch ratios, angles
// degrees, positions world units.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "audio_media/sound/SoundBank.h"
#include "base/handles/Singleton.h"
#include "base/math/Matrix.h"

namespace pal::soundkit {
struct Player;
struct VoicePool;
enum class Sink;
}  // namespace pal::soundkit

namespace audio {

// What a cue search found: the bank and the cue id.
struct CueRef {
    SoundBankData* bank = nullptr;
    int32_t cueId = kNoCue;
};

// The kit's message filter: true when the message is handled (and logged
// where its code asks for it). The error callback logs what it leaves.
bool AudioMessageFilter(const char* message, uint32_t param1, uint32_t param2);
void AudioErrorCallback(const char* message, uint32_t param1, uint32_t param2);

class System : public tpk::ut::Singleton<System> {
public:
    struct Listener {
        tpk::mt::Vector position;
        tpk::mt::Matrix view;  // the inverse of the camera's world matrix
    };

    System();
    ~System() override;

    // The kit set-up; `settingsPath` is the global settings file's virtual path.
    void Initialize(const char16_t* settingsPath);
    void Finalize();
    void AddPathConverter(const std::shared_ptr<SoundBank::PathConverter>& converter);

    // Once a frame on the main thread, after the category volumes are set.
    void Update(float elapsed);
    void StopCategory(uint32_t categoryId);
    // The kit's category volume (ids the kit does not know change nothing).
    static void SetCategoryVolume(uint32_t categoryId, float volume);
    void StopAll();
    // Stops without release time and drops every live sound of a bank.
    void DestroyDependentCue(SoundBankData* bank);
    // The first bank of the set (skipping excluded ones) that knows the name.
    bool FindCue(tpk::WideStringView name, CueRef* found);
    // The listener nearest a point (the earlier on equal distances); null
    // when there is none.
    const Listener* FindNearestListener(const tpk::mt::Vector& position) const;
    // Loads a player's parameters for a start or an update.
    void ApplyPlayerParameters(pal::soundkit::Player* player, const SoundPosition* position, float pitch,
                               float volume, const SoundVoiceBlock* voice);

    // The bank set and the live list (banks register through these).
    void RegisterBank(SoundBankData* bank);
    void UnregisterBank(SoundBankData* bank);
    void AddLive(const SoundPlaybackRef& sound);
    std::vector<std::shared_ptr<SoundBank::PathConverter>> PathConverters();

    pal::soundkit::Player* GetPlayer(int32_t index) const;
    size_t LiveCount();
    const std::vector<Listener>& Listeners() const { return m_listeners; }
    // For tests: listeners without a scene system.
    void SetListeners(std::vector<Listener> listeners) { m_listeners = std::move(listeners); }
    bool IsInitialized() const { return m_initialized; }
    // Tests: called for every live sound the update walks, inside the walk.
    void SetWalkHook(void (*hook)(void* user), void* user) {
        m_walkHook = hook;
        m_walkHookUser = user;
    }

    // Tests: the kit's thread model and sink for the next Initialize (the
    // program's own choice otherwise).
    static void OverrideKitOutput(int32_t threadModel, pal::soundkit::Sink sink);
    static void ClearKitOutputOverride();

    // The pitch ratio in cents: 1.0 as recorded, 0 and below an octave down,
    // 2 and above an octave up.
    static float PitchCents(float pitch);

private:
    void RebuildListeners();

    bool m_initialized = false;
    pal::soundkit::VoicePool* m_hcaPool = nullptr;
    pal::soundkit::VoicePool* m_mxPool = nullptr;
    pal::soundkit::VoicePool* m_musicPool = nullptr;
    pal::soundkit::VoicePool* m_rawPcmPool = nullptr;
    int32_t m_streamingBuffer = -1;
    pal::soundkit::Player* m_players[3] = {};
    std::recursive_mutex m_lock;
    std::list<SoundPlaybackRef> m_live;
    std::vector<Listener> m_listeners;
    std::set<SoundBankData*> m_banks;
    std::list<std::shared_ptr<SoundBank::PathConverter>> m_converters;
    void (*m_walkHook)(void* user) = nullptr;
    void* m_walkHookUser = nullptr;
};

}  // namespace audio
