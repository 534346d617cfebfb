/*
 * Runs one mission from load to teardown over a bytecode process whose threads it creates, steps
 * and removes. Initialize resets, begins the scene, loads the image and runs Main up to its first
 * pause; Update then evaluates the events, runs the threads and counts the timers, in that order.
 * The natives called by those threads fill the event, object, mob and UI tables that
 * EvaluateEvents and the Find methods read. Exit only marks the end and clears the lists, because
 * it can be called from a running thread; Reset, called from the next safe point in Update,
 * removes the threads and then the image.
 */
#include "script/mission/MissionScript.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionLinks.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/RmpaManager.h"

namespace {

// Difficulty levels Easy to Inferno.
constexpr int32_t kDifficultyLevels = 5;

// ".bvm" path with its extension replaced by ".rmpa".
std::u16string MissionMapPath(const char16_t* path) {
    // Only a dot after the last separator counts as the extension: "data/m01.bvm" gives
    // "data/m01.rmpa", while "a.b/m01" keeps its directory dot and gives "a.b/m01.rmpa".
    std::u16string text(path);
    const size_t slash = text.find_last_of(u"/\\:");
    const size_t dot = text.find_last_of(u'.');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) text.resize(dot);
    return text + u".rmpa";
}

}  // namespace

// Puts the game's weapon condition and the talk group masks at the same values Reset restores, so
// a first mission starts like any later one.
MissionScript::MissionScript(rmpaManager* maps) : m_maps(maps) {
    GetMissionGameLink().SetWeaponCondition(0);
    GetMissionUiLink().SetTalkGroupMasks(1);
}

// The threads belong to the base class, which is destroyed after m_file, so they have to be
// removed here while the image still exists.
MissionScript::~MissionScript() { Reset(); }

void MissionScript::EndScene() {
    // The scene this mission began ends once: the exit native and the exit
    // itself both ask for it.
    if (!m_sceneBegun) return;
    // Cleared even when the scene system is already gone, so no later call tries again.
    m_sceneBegun = false;
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->EndScene();
}

// The registration counters go together with the events: keys start again from 0 for each offset,
// which is unambiguous only while no event holds an older key.
void MissionScript::ClearMissionLists() {
    m_events.clear();
    m_registrations.clear();
    m_mobClasses.clear();
    m_objects.clear();
}

void MissionScript::ClearTimers() { std::fill(std::begin(m_timers), std::end(m_timers), 0); }

// Every failure after the scene has begun must release the file and end the scene again. The file
// handle stays open on success because the threads run on its data.
void MissionScript::Initialize(const char16_t* path) {
    Reset();
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        xgs::game::SceneView& view = scene->GetView(0);
        int32_t width = 0;
        int32_t height = 0;
        view.GetScreenSize(width, height);
        // The view asks for the whole screen; a negative size is clamped to 0 before the render
        // targets are updated.
        view.requested = xgs::game::ViewRect{0, 0, std::max(width, 0), std::max(height, 0)};
        view.UpdateRenderTargets();
        scene->BeginScene();
        m_sceneBegun = true;
    }
    // The null test comes first so that no PathKey is built from a null path. An empty file is
    // treated like a missing one.
    if (!path || !m_file.Open(tpk::fs::PathKey(path)) || m_file.Size() == 0) {
        tpk::DebugPrint(u"MissionScript::Initialize( file not found : %ls )\n", path ? path : u"");
        m_file.Release();
        EndScene();
        return;
    }
    if (!SetImage(m_file.Data(), static_cast<size_t>(m_file.Size()))) {
        m_file.Release();
        EndScene();
        return;
    }
    Link();
    RunInitializer();
    // The map data is optional: without the file the mission runs on the empty set Reset left. It
    // is loaded before Main starts, so Main's natives can already look up areas and points.
    if (m_maps) {
        const std::u16string maps = MissionMapPath(path);
        if (tpk::fs::FileExists(tpk::fs::PathKey(maps).Text())) m_maps->Load(maps.c_str());
    }
    // Reset leaves the timers and the control flag alone, so they are zeroed here, after the
    // initializer and before Main can use them.
    ClearTimers();
    m_controlEnabled = 0;
    MissionUiLink& ui = GetMissionUiLink();
    ui.SetTalkGroupMasks(1);
    // Maps the difficulty onto 0 to 1 over five levels: level 0 gives 0, level 2 gives 2 / 4 = 0.5
    // and level 4 gives 1.
    ui.SetTalkRange(static_cast<float>(GetMissionGameLink().GetDifficulty()) / static_cast<float>(kDifficultyLevels - 1));

    bvm::C_Thread* main = CreateThread(u"Main");
    if (!main) {
        tpk::DebugPrint(u"MissionScript::Initialize( no entry point : %ls )\n", path);
        return;
    }
    m_thread = main;
    m_thread->SetRunMode(bvm::C_Thread::kRunUntilBlocked);
    // Set before the threads run: Main may call Exit on its first pass, and a later assignment
    // would overwrite kExiting.
    m_state = kStarted;
    for (size_t i = 0; i < GetThreads().size(); ++i) GetThreads()[i]->RunUntilPause();
}

// Reset keeps m_state and m_result, so the result can still be read after the mission has been
// torn down.
void MissionScript::Update() {
    if (m_state == kExiting && m_thread) Reset();
    EvaluateEvents();
    // A native may create threads while they run: walk by index.
    for (size_t i = 0; i < GetThreads().size(); ++i) GetThreads()[i]->RunUntilPause();
    // An exit requested by a thread in the loop above is carried out here, once no thread is
    // executing any more.
    if (m_state == kExiting) Reset();
    // Counting comes after the threads, so a timer set to 0 in this update reads 1 in the next; 60
    // counts make one second.
    if (m_state == kRunning) {
        for (int32_t& timer : m_timers) ++timer;
    }
}

// Evaluates every event's conditions and starts at most one event per call. An event is ready when
// all its remaining conditions hold, so one without conditions is ready at once.
void MissionScript::EvaluateEvents() {
    auto best = m_events.end();
    for (auto event = m_events.begin(); event != m_events.end();) {
        // Taken before the loop erases finished conditions, since those also count in held. With
        // three conditions, one done and two holding, held is 3 and needed is 3.
        const size_t needed = event->factors.size();
        size_t held = 0;
        bool cancelled = false;
        for (auto factor = event->factors.begin(); factor != event->factors.end();) {
            FactorBase& condition = *factor->second;
            const int32_t result = condition.Evaluate(*this);
            // The state is sent only when it changes, not at every step.
            if (result != condition.lastState) {
                SendFactorState(condition.key, result);
                condition.lastState = result;
            }
            // A finished condition leaves the event for good and is not evaluated again, so later
            // passes need one less. A condition that merely holds must still hold in the pass that
            // starts the event.
            if (result == kFactorDone) {
                ++held;
                factor = event->factors.erase(factor);
                continue;
            }
            if (result == kFactorHolds) ++held;
            if (result == kFactorCancel) {
                cancelled = true;
                break;
            }
            ++factor;
        }
        // One cancelling condition drops the whole event, and its remaining conditions are not
        // evaluated.
        if (cancelled) {
            if (best == event) best = m_events.end();
            event = m_events.erase(event);
            continue;
        }
        // The strict comparison lets the event registered first win between equal priorities.
        if (held >= needed && (best == m_events.end() || event->priority > best->priority)) best = event;
        ++event;
    }
    if (best == m_events.end()) return;
    // While the current thread is still going, the winner stays in the list and is chosen afresh
    // in later updates, when another event may outrank it.
    if (m_thread && m_thread->GetState() != bvm::C_Thread::kEnded) return;
    if (m_thread) RemoveThread(m_thread);
    m_thread = CreateThread(best->name.c_str());
    if (m_thread) {
        m_thread->SetRunMode(bvm::C_Thread::kRunUntilBlocked);
        tpk::DebugPrint(u"MissionScript::Event(%ls)\n", best->name.c_str());
    }
    // Erased last because the name is read above. The event is used up even when its function
    // could not be started.
    m_events.erase(best);
}

// Leaves the threads and the image in place, since the caller may be a native of a running thread;
// Update calls Reset afterwards.
void MissionScript::Exit(int32_t result) {
    m_state = kExiting;
    m_result = result;
    GetMissionGameLink().StopBgm(0);
    EndScene();
    ClearMissionLists();
}

void MissionScript::Reset() {
    MissionUiLink& ui = GetMissionUiLink();
    ui.SendMessageToAll(1, 2);
    // The mission's music ends with it, whether or not a scene was begun.
    GetMissionGameLink().StopBgm(0);
    if (m_maps) m_maps->Clear();
    // Threads go before the image they run on.
    while (!GetThreads().empty()) RemoveThread(GetThreads().back().get());
    // RemoveThread has just taken the thread this pointed to, and Update and EvaluateEvents test
    // it for null.
    m_thread = nullptr;
    m_file.Release();
    EndScene();
    ClearMissionLists();
    // What a mission may have switched for the game goes back to what the
    // next mission starts from.
    GetMissionGameLink().SetWeaponCondition(0);
    GetMissionGlobals().economyMode = 0;
    ui.SetTalkGroupMasks(1);
    m_skippable = 0;
    m_enemyLevelFactor = 1.0f;
    for (auto& entry : m_uiObjects) {
        if (tpk::ut::SmartPtr<ScriptUiObject> object = entry.second.Lock(); object && !object->closing) {
            // Marked before OnClose, so a screen already closing is not closed twice.
            object->closing = true;
            object->OnClose();
        }
    }
    m_uiObjects.clear();
    m_nextUiId = kFirstUiId;
    ui.TakePendingObjects();
}

void MissionScript::RegisterEvent(const char16_t* name, float priority) {
    MissionEvent event;
    event.name = name ? name : u"";
    event.priority = priority;
    m_events.push_back(std::move(event));
}

// Handles are positions in the table, so entries must not be removed singly: that would shift
// every later handle. An object that has gone leaves an expired entry.
int32_t MissionScript::AddObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) {
    m_objects.push_back(object);
    return static_cast<int32_t>(m_objects.size() - 1);
}

bool MissionScript::AddMobClass(const char16_t* classFile, float weight) {
    if (m_mobClasses.size() >= kMaxMobClasses) return false;
    m_mobClasses.emplace_back(classFile ? classFile : u"", weight);
    return true;
}

int32_t MissionScript::RegisterUiObject(const tpk::ut::WeakPtr<ScriptUiObject>& object) {
    tpk::ut::SmartPtr<ScriptUiObject> strong = object.Lock();
    if (!strong || !strong->IsUiBase()) return -1;
    // The counter wraps as a 32-bit value; a full map of 2^32 ids cannot
    // exist, so the walk ends at the first free one.
    const auto next = [](int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u); };
    // The value -1 is skipped because it is the refusal result. The first screen gets 0x800000,
    // the next 0x800001.
    int32_t id = m_nextUiId;
    while (id == -1 || m_uiObjects.count(id) != 0) id = next(id);
    m_nextUiId = next(id);
    m_uiObjects[id] = object;
    return id;
}

// Running the same instruction again yields a new key: offset 0x120 gives 0x12000, then 0x12001.
// The offset limit keeps the largest key at 0x7FFFFFFF, so a negative value can only mean refusal.
int32_t MissionScript::TakeFactorKey(uint32_t offset) {
    if (offset >= kMaxFactorOffset) {
        tpk::DebugPrint("MissionScript::RegisterFactor( offset 0x%X out of range )\n", offset);
        return -1;
    }
    int32_t& counter = m_registrations[offset];
    if (counter >= kFactorsPerOffset) {
        tpk::DebugPrint("MissionScript::RegisterFactor( offset 0x%X has %d conditions )\n", offset, counter);
        return -1;
    }
    return static_cast<int32_t>(offset << 8 | static_cast<uint32_t>(counter++));
}

const tpk::ut::WeakPtr<xgs::game::SceneObject>* MissionScript::FindObjectHandle(int32_t handle) const {
    if (handle < 0 || static_cast<size_t>(handle) >= m_objects.size()) return nullptr;
    return &m_objects[static_cast<size_t>(handle)];
}

// The strong reference ends with this call, so code that keeps the object longer should hold the
// weak handle from FindObjectHandle.
xgs::game::SceneObject* MissionScript::FindSceneObject(int32_t handle) const {
    const tpk::ut::WeakPtr<xgs::game::SceneObject>* weak = FindObjectHandle(handle);
    return weak ? weak->Lock().Get() : nullptr;
}

GameObjectBase* MissionScript::FindGameObject(int32_t handle) const {
    xgs::game::SceneObject* object = FindSceneObject(handle);
    return object ? GetMissionGameLink().AsGameObject(object) : nullptr;
}

VehicleBase* MissionScript::FindVehicle(int32_t handle) const {
    xgs::game::SceneObject* object = FindSceneObject(handle);
    return object ? GetMissionGameLink().AsVehicle(object) : nullptr;
}

ScriptUiObject* MissionScript::FindUiObject(int32_t handle) const {
    const auto found = m_uiObjects.find(handle);
    return found == m_uiObjects.end() ? nullptr : found->second.Lock().Get();
}
