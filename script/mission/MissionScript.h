#pragma once
// The running mission: a bytecode process that loads a mission's ".bvm"
// (and the ".rmpa" mission-map data beside it), starts "Main" as its current
// thread, runs its threads once per fixed 1/60 s world step, evaluates the
// events its bytecode registers and starts the winning event's function when
// the current thread has ended, and ends with a result that the game flow
// reads. Its native calls are the mission's vocabulary (MissionNatives.h).
//
// Owned by MissionMgr through a SmartPtr (tests may own one directly). Main
// thread only: the world-step callback, the game-flow bindings, the natives
// and the network handlers all call in on it. Timers count world steps
// (1/60 s); native times are seconds.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/handles/SmartPtr.h"
#include "script/bvm/Process.h"
#include "script/bvm/Thread.h"
#include "framework/ui/ScreenService.h"
#include "script/mission/FactorBase.h"
#include "script/mission/MissionLinks.h"

class GameObjectBase;
class rmpaManager;
class VehicleBase;
namespace xgs::game {
class SceneObject;
}

class MissionScript : public bvm::C_Process {
public:
    enum State : int32_t { kNone = 0, kStarted = 1, kRunning = 2, kExiting = 3 };
    static constexpr int32_t kTimerCount = 16;
    static constexpr int32_t kFirstUiId = 0x800000;
    // Seed of the talk group's random state, set once per mission script.
    static constexpr uint64_t kTalkSeed = 1977;

    // One registered event. The function name is the mission's own copy: a
    // name built by the bytecode's string concatenation may be freed as soon
    // as the registering native returns.
    struct MissionEvent {
        std::u16string name;
        float priority = 0.0f;
        uint8_t first = 0;
        uint8_t valid = 1;
        std::map<int32_t, tpk::ut::SmartPtr<FactorBase>> factors;
    };

    // maps: the mission-map data manager the ".rmpa" beside the bytecode is
    // loaded into (MissionMgr's); null keeps none.
    explicit MissionScript(rmpaManager* maps = nullptr);
    ~MissionScript() override;

    // The native dispatcher (MissionDispatch.cpp).
    void CallNative(bvm::C_Thread* thread, bvm::Slot* stackTop, int32_t table, uint32_t id) override;

    void Initialize(const char16_t* path);
    void Update();
    void EvaluateEvents();
    void Exit(int32_t result);
    void Reset();
    void RegisterEvent(const char16_t* name, float priority);
    // The new object's mission handle (its index in the object table).
    int32_t AddObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object);
    // An id from 0x800000 for a UI base screen; -1 for anything else.
    int32_t RegisterUiObject(const tpk::ut::WeakPtr<ScriptUiObject>& object);

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetResult() const { return m_result; }
    bvm::C_Thread* GetMainThread() const { return m_thread; }
    std::list<MissionEvent>& GetEvents() { return m_events; }
    int32_t GetTimer(int32_t index) const { return index >= 0 && index < kTimerCount ? m_timers[index] : 0; }
    int32_t* TimerSlot(int32_t index) { return index >= 0 && index < kTimerCount ? &m_timers[index] : nullptr; }
    void ClearTimers();
    bool IsControlEnabled() const { return m_controlEnabled != 0; }
    void SetControlEnabled(bool enabled) { m_controlEnabled = enabled ? 1 : 0; }
    bool IsSkippable() const { return m_skippable != 0; }
    void SetSkippable(bool skippable) { m_skippable = skippable ? 1 : 0; }
    float GetEnemyLevelFactor() const { return m_enemyLevelFactor; }
    void SetEnemyLevelFactor(float factor) { m_enemyLevelFactor = factor; }
    uint64_t& TalkRandom() { return m_talkRandom; }
    rmpaManager* GetMaps() const { return m_maps; }
    const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& GetObjects() const { return m_objects; }
    std::map<uint32_t, int32_t>& GetRegistrationCounters() { return m_registrations; }
    // The civilian classes RegisterMob listed, with their weights; at most
    // kMaxMobClasses (AddMobClass refuses more).
    using MobList = std::vector<std::pair<std::u16string, float>>;
    static constexpr size_t kMaxMobClasses = 256;
    const MobList& GetMobClasses() const { return m_mobClasses; }
    bool AddMobClass(const char16_t* classFile, float weight);

    // The loading screen ShowLoading opened, and the two dialog result
    // pairs: 0 for message and yes/no dialogs, 1 for the mission-failed one.
    // Each dialog gets a new slot, held weakly by the dialog: one released
    // with its mission, or replaced by a later dialog, takes no answer.
    tpk::ut::WeakPtr<ScriptUiObject>& LoadingScreen() { return m_loadingScreen; }
    std::shared_ptr<xgs::ui::DialogResult>& DialogPair(int32_t pair) { return m_dialogs[pair == 0 ? 0 : 1]; }
    // The talk group under construction: its speakers and lines; open
    // between TalkBegin and TalkEnd.
    struct TalkGroup {
        std::vector<MissionTalkLink::Speaker> speakers;
        std::vector<MissionTalkLink::Line> lines;
    };
    TalkGroup& GetTalkGroup() { return m_talkGroup; }
    bool IsTalkOpen() const { return m_talkOpen != 0; }
    void SetTalkOpen(bool open) { m_talkOpen = open ? 1 : 0; }

    // Objects by mission handle: null for a handle outside the table, an
    // object that has gone, or one of another class. The pointer serves the
    // calling native only (objects retire at the next frame at the earliest).
    xgs::game::SceneObject* FindSceneObject(int32_t handle) const;
    GameObjectBase* FindGameObject(int32_t handle) const;
    VehicleBase* FindVehicle(int32_t handle) const;
    ScriptUiObject* FindUiObject(int32_t handle) const;
    // The weak handle of a table entry; null outside the table.
    const tpk::ut::WeakPtr<xgs::game::SceneObject>* FindObjectHandle(int32_t handle) const;
    tpk::ut::WeakPtr<xgs::game::SceneObject> (&GetPlayers())[4] { return m_players; }

    // The event the condition natives add to; null before any RegisterEvent.
    MissionEvent* NewestEvent() { return m_events.empty() ? nullptr : &m_events.back(); }
    // A new condition of class T in the event under the key offset << 8 |
    // the offset's registration counter (0 to 255), replacing one held under
    // that key. Null, traced, when the offset has had 256 registrations or
    // lies at 2^23 or beyond: the key would collide with another's.
    template <typename T>
    T* RegisterFactor(MissionEvent& event, uint32_t offset) {
        const int32_t key = TakeFactorKey(offset);
        if (key < 0) return nullptr;
        tpk::ut::SmartPtr<T> factor = tpk::ut::MakeShared<T>();
        factor->key = key;
        T* raw = factor.Get();
        event.factors[key] = factor;
        return raw;
    }
    static constexpr uint32_t kMaxFactorOffset = 1u << 23;
    static constexpr int32_t kFactorsPerOffset = 256;

private:
    // The next key of the offset, counting it; -1 when refused.
    int32_t TakeFactorKey(uint32_t offset);
    void EndScene();
    void ClearMissionLists();

    rmpaManager* m_maps;
    tpk::fs::FileBufferHandle m_file;
    bvm::C_Thread* m_thread = nullptr;
    int32_t m_state = kNone;
    int32_t m_result = 0;
    std::list<MissionEvent> m_events;
    MobList m_mobClasses;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_players[4];
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_objects;
    std::map<int32_t, tpk::ut::WeakPtr<ScriptUiObject>> m_uiObjects;
    int32_t m_nextUiId = kFirstUiId;
    std::map<uint32_t, int32_t> m_registrations;
    int32_t m_timers[kTimerCount] = {};
    uint64_t m_talkRandom = kTalkSeed;
    TalkGroup m_talkGroup;
    tpk::ut::WeakPtr<ScriptUiObject> m_loadingScreen;
    std::shared_ptr<xgs::ui::DialogResult> m_dialogs[2] = {std::make_shared<xgs::ui::DialogResult>(),
                                                          std::make_shared<xgs::ui::DialogResult>()};
    uint8_t m_talkOpen = 0;
    uint8_t m_controlEnabled = 0;
    uint8_t m_skippable = 0;
    float m_enemyLevelFactor = 1.0f;
    bool m_sceneBegun = false;
};
