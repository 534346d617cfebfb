/*
 * Runs a scene from BeginScene to EndScene: Step draws the views once, then advances the objects
 * in fixed steps. New objects and cameras wait in pending lists under the list lock, and
 * ActivatePending takes them in. Flag changes gather under the sort lock until SortUpdateLists
 * applies them to the four pass lists, which hold raw pointers while the live list holds the
 * handles. ProcessRemovals takes queued objects out of the live list once per Step call. Without a
 * physics world Step only sends the step callbacks, so a scene has to be begun first.
 */
#include "framework/scene/System.h"

#include <mutex>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "platform/os/Prefetch.h"

namespace xgs::game {

namespace {

constexpr float kStepSeconds = 1.0f / 60.0f;
enum Pass { kSafePass = 0, kPrePass = 1, kUpdatePass = 2, kAiPass = 3 };
// Indexed by Pass: entry n is the flag bit that decides membership of m_passes[n], so the order
// here has to match the enum.
constexpr uint8_t kPassBits[4] = {SceneObject::UpdateFlags::SafeUpdate, SceneObject::UpdateFlags::PreUpdate,
                                  SceneObject::UpdateFlags::Update, SceneObject::UpdateFlags::AiUpdate};

void EraseFirstOfPass(tpk::ut::Buffer<SceneObject*>& list, SceneObject* object) {
    for (uint64_t i = 0; i < list.Count(); ++i) {
        if (list[i] == object) {
            list.RemoveAt(i);
            return;
        }
    }
}

}  // namespace

// Without a sink the clock is never read. With one, two readings in a row measure what a reading
// costs: 1000 then 1003 gives a cost of 3.
ProfileScope::ProfileScope(ProfileSink* sink, const char* label) : m_sink(sink), m_label(label) {
    if (!m_sink) return;
    m_start = pal::os::QueryPerformanceCounter();
    m_cost = pal::os::QueryPerformanceCounter() - m_start;
}

ProfileScope::~ProfileScope() {
    if (!m_sink) return;
    ProfileSample sample;
    sample.start = m_start;
    sample.label = m_label;
    sample.readingCost = m_cost;
    // Measured from the first reading, so the second reading of the constructor is included. Its
    // cost goes to the sink as a separate value and is not subtracted here.
    sample.duration = pal::os::QueryPerformanceCounter() - m_start;
    m_sink->AddSample(sample);
}

// The hook pointers start at the built-in null implementations, which is why the rest of the class
// calls them without testing for null.
System::System() : m_physics(&m_nullPhysics), m_occlusion(&m_nullOcclusion), m_renderer(&m_nullRenderer) {
    m_renderer->CreateShadowMaps();
    for (uint32_t i = 0; i < SceneCamera::kViewCount; ++i) {
        m_views[i].Initialise(i, m_renderer, m_deferred);
        m_renderer->CreateAdaptationBuffer(i);
    }
}

System::~System() {
    // The scene goes first, as its objects and views may still use the renderer; the adaptation
    // buffers are released after that.
    EndScene();
    for (uint32_t i = 0; i < SceneCamera::kViewCount; ++i) m_renderer->ReleaseAdaptationBuffer(i);
}

// Null selects the built-in implementation again, so the pointer is never null. Only the pointer
// changes; the previous hooks receive no call.
void System::SetPhysicsWorld(PhysicsWorldHooks* hooks) { m_physics = hooks ? hooks : &m_nullPhysics; }
void System::SetOcclusion(OcclusionHooks* hooks) { m_occlusion = hooks ? hooks : &m_nullOcclusion; }

void System::SetRenderer(SceneRenderer* renderer) {
    // Targets and adaptation buffers have to be given back through the renderer that made them, so
    // this happens before the pointer changes. Resetting the views also drops their cameras.
    for (SceneView& view : m_views) view.Reset();
    for (uint32_t i = 0; i < SceneCamera::kViewCount; ++i) m_renderer->ReleaseAdaptationBuffer(i);
    m_renderer = renderer ? renderer : &m_nullRenderer;
    m_renderer->CreateShadowMaps();
    for (uint32_t i = 0; i < SceneCamera::kViewCount; ++i) {
        m_views[i].Initialise(i, m_renderer, m_deferred);
        m_renderer->CreateAdaptationBuffer(i);
    }
}

void System::SetDeferred(bool deferred) {
    // Kept here as well as in the views, because SetRenderer hands it to Initialise again.
    m_deferred = deferred;
    for (SceneView& view : m_views) view.SetDeferred(deferred);
}

// ---- registry and creation ----

void System::RegisterFactory(const FactoryHandle& factory) {
    if (!factory) return;
    const char16_t* name = factory->GetName();
    std::u16string key = name ? name : u"";
    // One search serves both the duplicate test and the insertion hint. The first factory
    // registered under a name stays; later ones are ignored. A null name counts as the empty
    // string.
    auto at = m_factories.lower_bound(key);
    if (at != m_factories.end() && at->first == key) return;
    m_factories.emplace_hint(at, std::move(key), factory);
}

SceneObject::FactoryBase* System::GetSceneObjectFactory(const char16_t* name) const {
    auto at = m_factories.find(name ? name : u"");
    if (at == m_factories.end()) {
        tpk::DebugPrint(u"xgs::game::System::GetSceneObjectFactory( not found. : %ls)\n", name ? name : u"");
        return nullptr;
    }
    // The pointer is borrowed: the handle in m_factories keeps the factory alive.
    return at->second.Get();
}

SceneObject* System::CreateSceneObject(const tpk::mt::Matrix* world, SceneObject::FactoryBase* factory,
                                       SceneObject::InitParamBase& param) {
    // Accepts null so that the result of GetSceneObjectFactory can be passed straight in.
    if (factory == nullptr) return nullptr;
    return RunFactory(*factory, world, nullptr, nullptr, param);
}

SceneObject* System::RunFactory(SceneObject::FactoryBase& factory, const tpk::mt::Matrix* world,
                                tpk::fs::FileBufferHandle* source, const void* const* params,
                                SceneObject::InitParamBase& param) {
    SceneObjectHandle object;
    param.world = world;
    param.source = source;
    param.params = params;
    // The factory reports its object through this local handle, not through a return value. If the
    // handle is still empty after Create, nothing was made.
    param.selfHolder = &object;
    factory.Create(param);
    if (object) AddPending(object);
    // These point at locals of this call or of the caller, so they are cleared before the
    // parameter block can be reused. The world pointer is left set.
    param.source = nullptr;
    param.params = nullptr;
    param.selfHolder = nullptr;
    // An object that removed itself while being made stays pending until the
    // next activation drops it; the caller never sees it.
    if (!object || object->IsRemoving()) return nullptr;
    // The caller gets a borrowed pointer; the pending list, and later the live list, holds the
    // owning handle.
    return object.Get();
}

SceneObject* System::CreateSceneObjectFromParameters(const tpk::mt::Matrix* world, const char16_t* path,
                                                     SceneObject::InitParamBase& param) {
    tpk::fs::FileBufferHandle file;
    const tpk::fs::PathKey key(path);
    const bool opened = m_fileCache ? file.Open(key, *m_fileCache) : file.Open(key);
    if (!opened || file.Data() == nullptr) return nullptr;
    tpk::TpoDocument document;
    if (!document.Attach(file.Data(), static_cast<size_t>(file.Size()))) return nullptr;
    const tpk::TpoValue* value = document.FindValue(kClassKey);
    if (value == nullptr) return nullptr;
    // The class name must be text inside the blob; any other value type
    // would be read as an offset to somewhere else.
    const char16_t* className = value->GetString();
    if (className == nullptr) {
        tpk::DebugPrint(u"xgs::game::System::CreateSceneObjectFromParameters: %ls is not a string : %ls\n", kClassKey,
                        path ? path : u"");
        return nullptr;
    }
    SceneObject::FactoryBase* factory = GetSceneObjectFactory(className);
    if (factory == nullptr) return nullptr;
    // RunFactory takes an array of pointers; here it has one entry, the start of the blob. The
    // file buffer is a local, so the factory may use source and params only during Create.
    const void* blob = file.Data();
    return RunFactory(*factory, world, &file, &blob, param);
}

void System::AddPending(const SceneObjectHandle& object) {
    if (!object) return;
    std::lock_guard guard(m_listLock);
    // The end position means "not in the live list". ProcessRemovals relies on it to tell objects
    // that were never activated.
    object->m_livePosition = m_live.end();
    m_pending.push_back(object);
}

// ---- list updates ----

void System::ActivatePending() {
    std::lock_guard guard(m_listLock);
    for (const SceneObjectHandle& object : m_pending) {
        if (object->IsRemoving()) continue;
        m_live.push_back(object);
        // Storing the position lets ProcessRemovals erase the object without searching the list.
        object->m_livePosition = std::prev(m_live.end());
    }
    std::vector<SceneObjectHandle> taken;
    // The member list is emptied before the handles are released, so a destructor that runs here
    // does not meet a half-cleared list.
    taken.swap(m_pending);
    taken.clear();
    std::vector<tpk::ut::SmartPtr<SceneCamera>> cameras;
    cameras.swap(m_pendingCameras);
    for (const auto& camera : cameras) {
        // RegisterView has already checked the index. The camera is added first because targets
        // are built only while a view has cameras. Each camera is made active in turn, so the last
        // one registered for a view ends up active.
        SceneView& view = m_views[camera->GetViewIndex()];
        view.AddCamera(camera);
        view.SetCamera(tpk::ut::WeakPtr<SceneCamera>(camera));
        view.UpdateRenderTargets();
    }
}

void System::SortUpdateLists() {
    std::lock_guard guard(m_sortLock);
    // Changes are gathered per pass and applied in one sweep of each list. The
    // result equals inserting and erasing one at a time in set order: each
    // front insert lands before the earlier ones, each append after them, and
    // an erase keeps the order of the others.
    bool erasing[4] = {false, false, false, false};
    for (auto& [block, weak] : m_sortSet) {
        // The set holds weak references, so an object that died after being marked is passed over.
        SceneObjectHandle object = weak.Lock();
        if (!object) continue;
        // Only bits that differ cause work: applied 0011 and requested 0110 give 0101, one pass to
        // join and one to leave. A change of Front alone moves nothing in a pass the object is
        // already in.
        const uint8_t changed = object->m_appliedFlags ^ object->m_requestedFlags;
        object->m_appliedFlags = object->m_requestedFlags;
        const bool front = (object->m_requestedFlags & SceneObject::UpdateFlags::Front) != 0;
        for (int pass = 0; pass < 4; ++pass) {
            if ((changed & kPassBits[pass]) == 0) continue;
            if ((object->m_requestedFlags & kPassBits[pass]) != 0) {
                // An object being removed gets no new entries, but its erasures still go through.
                if (object->IsRemoving()) continue;
                (front ? m_sortFronts[pass] : m_sortBacks[pass]).push_back(object.Get());
            } else {
                // Recorded once, at its first erased pass. The handle keeps the object alive
                // through the sweep and until its mark is cleared below.
                if (object->m_sortErase == 0) m_sortErased.push_back(object);
                object->m_sortErase |= kPassBits[pass];
                erasing[pass] = true;
            }
        }
    }
    for (int pass = 0; pass < 4; ++pass) {
        auto& fronts = m_sortFronts[pass];
        auto& backs = m_sortBacks[pass];
        if (fronts.empty() && backs.empty() && !erasing[pass]) continue;
        tpk::ut::Buffer<SceneObject*>& list = m_passes[pass];
        const uint8_t bit = kPassBits[pass];
        // Compacts in place: the write index never passes the read index, so no unread entry is
        // overwritten.
        uint64_t kept = 0;
        for (uint64_t i = 0; i < list.Count(); ++i) {
            SceneObject* object = list[i];
            if ((object->m_sortErase & bit) != 0) continue;
            list[kept++] = object;
        }
        // Room is made before Resize by doubling plus two, which also works from zero: 2, 6, 14,
        // so a total of 10 ends at capacity 14.
        const uint64_t total = kept + fronts.size() + backs.size();
        while (list.Capacity() < total) list.SetCapacity(list.Capacity() * 2 + 2);
        list.Resize(total, nullptr);
        // Shift the kept entries up behind the front inserts, newest front first.
        const uint64_t shift = fronts.size();
        // Runs from the last entry down, since going up would overwrite entries not yet moved.
        // With fronts F1, F2, kept A, B and back C, the list becomes F2, F1, A, B, C.
        for (uint64_t i = kept; i-- > 0;) list[i + shift] = list[i];
        for (uint64_t i = 0; i < shift; ++i) list[i] = fronts[shift - 1 - i];
        for (uint64_t i = 0; i < backs.size(); ++i) list[shift + kept + i] = backs[i];
        fronts.clear();
        backs.clear();
    }
    // The marks must be zero before the next sort, or the sweep would drop these objects again and
    // they would not be recorded.
    for (const SceneObjectHandle& object : m_sortErased) object->m_sortErase = 0;
    m_sortErased.clear();
    m_sortSet.clear();
    // A request takes effect only if both objects are still alive; otherwise it is dropped.
    for (auto& [riderRef, carrierRef] : m_riderRequests) {
        SceneObjectHandle rider = riderRef.Lock();
        SceneObjectHandle carrier = carrierRef.Lock();
        if (rider && carrier) carrier->AddRider(rider.Get());
    }
    m_riderRequests.Clear();
}

void System::ProcessRemovals() {
    {
        std::lock_guard guard(m_listLock);
        if (!m_removals.empty()) {
            for (const SceneObjectHandle& object : m_removals) {
                // Skips objects that never went live. As the position is set back to the end after
                // erasing, an object queued twice is erased only once.
                if (object->m_livePosition != m_live.end()) {
                    m_live.erase(object->m_livePosition);
                    object->m_livePosition = m_live.end();
                }
            }
            std::vector<SceneObjectHandle> taken;
            taken.swap(m_removals);
        }
    }
    // Called after the list lock is released, so a callback may use methods that take it. It is
    // called even when nothing was removed.
    CallCallbacks(&Callback::OnObjectsRemoved);
}

void System::MarkForSort(const SceneObjectHandle& object) {
    if (!object) return;
    std::lock_guard guard(m_sortLock);
    // Keyed by the handle's block, so an object marked several times has one entry. Its flags are
    // read when sorting, so the last request counts.
    m_sortSet.try_emplace(object.Block(), object);
}

void System::QueueRemoval(const SceneObjectHandle& object) {
    if (!object) return;
    // Declared before the guard, so the handle taken from the pending list is released after the
    // lock is.
    SceneObjectHandle dropped;
    std::lock_guard guard(m_listLock);
    m_removals.push_back(object);
    for (auto at = m_pending.begin(); at != m_pending.end(); ++at) {
        if (at->Block() == object.Block()) {
            dropped = std::move(*at);
            m_pending.erase(at);
            break;
        }
    }
}

void System::RequestAttachRider(const SceneObjectHandle& rider, const SceneObjectHandle& carrier) {
    // Weak references: a waiting request keeps neither object alive.
    m_riderRequests.Append(tpk::ut::WeakPtr<SceneObject>(rider), tpk::ut::WeakPtr<SceneObject>(carrier));
}

void System::ForgetObject(SceneObject* object) {
    // The pass lists do not own their objects, so an object has to leave them before its memory
    // goes.
    for (auto& list : m_passes) EraseFirstOfPass(list, object);
}

void System::FreePassLists() {
    for (auto& list : m_passes) list.Free();
}

void System::BroadcastMessage() {
    std::vector<SceneObjectHandle> targets;
    {
        std::lock_guard guard(m_listLock);
        targets.reserve(m_pending.size() + m_live.size());
        targets.insert(targets.end(), m_pending.begin(), m_pending.end());
        targets.insert(targets.end(), m_live.begin(), m_live.end());
    }
    // Messages go out without the lock, on copied handles that keep the targets alive. The removal
    // test comes right before each call, so an object removed by an earlier receiver is skipped.
    for (const SceneObjectHandle& object : targets)
        if (!object->IsRemoving()) object->OnMessage(kBroadcastMessage, nullptr);
}

// Pending objects are not included. The pointers are borrowed and outlive the lock, so they hold
// only as long as the objects do.
std::vector<SceneObject*> System::LiveObjects() {
    std::lock_guard guard(m_listLock);
    std::vector<SceneObject*> out;
    out.reserve(m_live.size());
    for (const SceneObjectHandle& object : m_live) out.push_back(object.Get());
    return out;
}

size_t System::PendingCount() {
    std::lock_guard guard(m_listLock);
    return m_pending.size();
}

// ---- callbacks and pause ----

void System::AddCallback(Callback* callback) {
    if (callback) m_callbacks.Append(callback);
}

void System::RemoveCallback(Callback* callback) {
    for (uint64_t i = 0; i < m_callbacks.Count(); ++i) {
        // Removes one entry per call; a callback added twice has to be removed twice.
        if (m_callbacks[i] == callback) {
            m_callbacks.RemoveAt(i);
            return;
        }
    }
}

// Indexes are re-read each time: a callback may remove itself or add another.
void System::CallCallbacks(void (Callback::*method)(const UpdateContext&), const UpdateContext& context) {
    for (uint64_t i = 0; i < m_callbacks.Count(); ++i) (m_callbacks[i]->*method)(context);
}

void System::CallCallbacks(void (Callback::*method)()) {
    for (uint64_t i = 0; i < m_callbacks.Count(); ++i) (m_callbacks[i]->*method)();
}

void System::NotifyPause(bool paused) {
    for (uint64_t i = 0; i < m_callbacks.Count(); ++i) m_callbacks[i]->OnPauseChanged(paused);
}

void System::SetPauseFlags(uint32_t flags) {
    const bool before = IsPaused();
    m_pauseFlags = flags;
    // Compares the resulting state, not the flags, so callbacks hear only of real changes between
    // paused and running.
    if (IsPaused() != before) NotifyPause(IsPaused());
}

void System::SetPauseMask(uint32_t mask) {
    const bool before = IsPaused();
    m_pauseMask = mask;
    if (IsPaused() != before) NotifyPause(IsPaused());
}

// ---- scenes ----

void System::BeginScene() {
    // Ends any earlier scene first, so OnSceneEnd is also sent when none was running.
    EndScene();
    m_physics->CreateWorld();
    m_cell = m_occlusion->CreateCell();
    CallCallbacks(&Callback::OnSceneBegin);
    m_stepCounter = 0;
    for (uint32_t i = 0; i < SceneCamera::kViewCount; ++i) m_renderer->ResetAdaptationBuffer(i);
}

void System::EndScene() {
    m_renderer->WaitIdle();
    // Sent while objects, cameras and physics world are still in place, so callbacks can still
    // reach them.
    CallCallbacks(&Callback::OnSceneEnd);
    if (m_physics->HasWorld()) m_physics->EmptyWorld();
    {
        std::lock_guard guard(m_sortLock);
        m_sortSet.clear();
    }
    {
        std::lock_guard guard(m_listLock);
        m_pendingCameras.clear();
        for (SceneView& view : m_views) view.Reset();
        m_riderRequests.Clear();
        // The raw pointers go before the handles that own the objects, so no pass list is left
        // pointing at a destroyed object.
        FreePassLists();
        // Destructors run while the lists are being emptied; moving them out
        // first keeps the lists consistent for anything those destructors touch.
        std::vector<SceneObjectHandle> pending;
        pending.swap(m_pending);
        std::vector<SceneObjectHandle> removals;
        removals.swap(m_removals);
        SceneObjectList live;
        live.swap(m_live);
        // After the swap the stored positions belong to the local list. Setting them to the
        // member's end marks the objects as not live, in case another handle keeps one alive.
        for (SceneObjectHandle& object : live) object->m_livePosition = m_live.end();
        for (SceneObjectHandle& object : removals) object->m_livePosition = m_live.end();
        pending.clear();
        removals.clear();
        live.clear();
    }
    m_cell.Reset();
    m_occlusion->ClearSceneLists();
    // Released only after the lists have dropped their objects, so destructors run while the world
    // still exists.
    m_physics->ReleaseWorld();
    m_renderer->WaitIdle();
}

// ---- the frame ----

namespace {

// How many objects apart the walk's fetching stages are. An object's first
// lines (its table pointer, state, carrier and world matrix, which the walk
// and the fetch requests read) are fetched one span before its stage 0.
constexpr uint64_t kFetchSpan = 8;
constexpr size_t kObjectHeadBytes = 192;

// Runs `run` on every object of a pass list in order, asking the objects
// ahead to fetch. The list is read afresh at every place: a pass may add
// to it.
template <typename Run>
void WalkPass(const tpk::ut::Buffer<SceneObject*>& list, uint8_t pass, Run run) {
    // With two stages, place n asks for the head of object n + 24, stage 0 of n + 16 and stage 1
    // of n + 8. Each object thus gets its requests in order, eight places apart, and the first
    // eight run without any.
    constexpr uint64_t stages = SceneObject::kFetchStages;
    for (uint64_t n = 0; n < list.Count(); ++n) {
        if (n + (stages + 1) * kFetchSpan < list.Count())
            pal::os::FetchLines(list[n + (stages + 1) * kFetchSpan], kObjectHeadBytes);
        for (uint64_t stage = 0; stage < stages; ++stage) {
            const uint64_t ahead = n + (stages - stage) * kFetchSpan;
            if (ahead < list.Count()) list[ahead]->FetchForPass(pass, static_cast<int>(stage));
        }
        run(list[n]);
    }
}

}  // namespace

void System::RunUpdate(SceneObject* object, const UpdateContext& context) {
    // A carrier is updated before its riders, depth first, so riders see its new state. The
    // recursion has no depth limit, so carriers must not form a loop.
    object->Update(context);
    for (uint64_t i = 0; i < object->m_riders.Count(); ++i) {
        SceneObject* rider = object->m_riders[i];
        // Skipping a rider also skips the riders it carries, as they are reached only through it.
        if (rider->IsRemoving()) continue;
        RunUpdate(rider, context);
    }
}

void System::Step(int32_t steps) {
    m_renderer->PublishCommands();
    // Without a world the callbacks still run, even while paused, and elapsed keeps its default.
    // For three steps stepsLeft is 2, 1, 0.
    if (!m_physics->HasWorld()) {
        for (int32_t i = 0; i < steps; ++i) {
            UpdateContext context;
            context.stepsLeft = steps - i - 1;
            context.steps = steps;
            context.counter = m_stepCounter++;
            CallCallbacks(&Callback::OnWorldStepBegin, context);
            CallCallbacks(&Callback::OnWorldStepEnd, context);
        }
        return;
    }
    ActivatePending();
    // Runs before removals so that queued erasures are applied while m_removals still holds its
    // objects.
    SortUpdateLists();
    ProcessRemovals();
    {
        ProfileScope scope(m_profile, "xgs_scene_object_safe_update");
        // The safe pass and the drawing below run once per call, whatever the step count. The
        // views therefore show the state left by the previous call.
        WalkPass(m_passes[kSafePass], SceneObject::UpdateFlags::SafeUpdate,
                 [](SceneObject* object) { object->SafeUpdate(); });
        for (SceneView& view : m_views)
            if (auto camera = view.LockActive()) camera->OnFrame();
        m_renderer->PublishCommands();
    }
    m_renderer->SetSceneFlags(0x3, true);
    RefitViewTargets();
    for (uint32_t k = 0; k < SceneCamera::kViewCount; ++k) {
        ProfileScope scope(m_profile, "xgs_scene_render_command");
        ViewDrawPlan plan;
        if (m_views[k].BuildDrawPlan(plan, sunDirection, shadowsEnabled, m_renderer->ShadowCascades(),
                                     frameLightSceneType, &m_postProcess)) {
            // All views share this record, so the index is written right before the view's own
            // DrawView.
            m_postProcess.adaptationView = static_cast<int32_t>(k);
            m_renderer->DrawView(plan);
        }
    }
    m_renderer->PublishCommands();

    for (int32_t i = 0; i < steps; ++i) {
        UpdateContext context;
        context.elapsed = kStepSeconds;
        context.stepsLeft = steps - i - 1;
        context.steps = steps;
        context.counter = m_stepCounter++;
        // Repeated in each step, so an object made in one step takes part from the next. Removals
        // wait for the next call of Step.
        ActivatePending();
        SortUpdateLists();
        if (!IsPaused()) CallCallbacks(&Callback::OnWorldStepBegin, context);
        // A callback may have ended the scene, which empties the pass lists and releases the
        // world; the remaining steps are then dropped.
        if (!m_physics->HasWorld()) break;
        if (!IsPaused()) {
            CallCallbacks(&Callback::OnPreUpdateBegin, context);
            {
                ProfileScope scope(m_profile, "xgs_scene_object_pre_update");
                WalkPass(m_passes[kPrePass], SceneObject::UpdateFlags::PreUpdate,
                         [&](SceneObject* object) { object->PreUpdate(context); });
            }
            CallCallbacks(&Callback::OnPhysicsStepBegin, context);
            {
                ProfileScope scope(m_profile, "xgs_havok_update");
                if (m_physics->HasWorld()) m_physics->StepWorld(kStepSeconds);
            }
            CallCallbacks(&Callback::OnUpdateBegin, context);
            {
                ProfileScope scope(m_profile, "xgs_scene_object_update");
                WalkPass(m_passes[kUpdatePass], SceneObject::UpdateFlags::Update, [&](SceneObject* object) {
                    // Carried objects are left to their carrier's RunUpdate; running them here too
                    // would update them twice in a step.
                    if (object->m_carrier == nullptr && !object->IsRemoving()) RunUpdate(object, context);
                });
            }
            CallCallbacks(&Callback::OnAiUpdateBegin, context);
            {
                ProfileScope scope(m_profile, "xgs_scene_object_ai_update");
                WalkPass(m_passes[kAiPass], SceneObject::UpdateFlags::AiUpdate,
                         [&](SceneObject* object) { object->OnAiUpdate(context); });
            }
        }
        {
            ProfileScope scope(m_profile, "xgs_scene_camera_update");
            for (SceneView& view : m_views) {
                // Outside the pause test: cameras and their HUDs go on updating while the scene is
                // paused. The local handle keeps the camera alive through its update.
                auto camera = view.LockActive();
                if (!camera) continue;
                camera->OnUpdate(context);
                auto& huds = camera->HudList();
                for (size_t h = 0; h < huds.size(); ++h)
                    if (huds[h]) huds[h]->OnUpdate(context);
            }
        }
        if (!IsPaused()) CallCallbacks(&Callback::OnWorldStepEnd, context);
        if (!m_physics->HasWorld()) break;
    }
    m_physics->ReleaseStepMemory();
}

// ---- cameras ----

void System::RefitViewTargets() {
    // A view scale that changed since the last frame (the software path
    // follows its frame rate) remakes the views' targets at the new size.
    const float scale = m_renderer->ViewScale();
    // A negative stored scale means none has been recorded yet, so the first value is only stored.
    // Going from 1.0 to 0.75 later remakes the targets.
    const bool changed = m_viewScale >= 0.0f && scale != m_viewScale;
    m_viewScale = scale;
    if (!changed) return;
    for (SceneView& view : m_views)
        if (!view.Cameras().empty()) view.UpdateRenderTargets();
}

void System::RegisterView(const tpk::ut::SmartPtr<SceneCamera>& camera) {
    if (!camera) return;
    // ActivatePending indexes m_views with this value unchecked, so a bad index has to be stopped
    // here.
    if (camera->GetViewIndex() >= SceneCamera::kViewCount) {
        tpk::DebugPrint("xgs::game::System::RegisterView: view index %u out of range 0-3, camera refused\n",
                        camera->GetViewIndex());
        return;
    }
    std::lock_guard guard(m_listLock);
    m_pendingCameras.push_back(camera);
}

std::vector<tpk::ut::SmartPtr<SceneCamera>> System::GetViewCameras(uint32_t index) {
    std::lock_guard guard(m_listLock);
    std::vector<tpk::ut::SmartPtr<SceneCamera>> out;
    if (index >= SceneCamera::kViewCount) return out;
    out = m_views[index].Cameras();
    // Includes cameras not yet activated, so a camera is listed as soon as it is registered.
    for (const auto& camera : m_pendingCameras)
        if (camera->GetViewIndex() == index) out.push_back(camera);
    return out;
}

bool System::SendMessageToCameras(uint32_t code, void* data) {
    bool all = true;
    for (SceneView& view : m_views) {
        auto camera = view.LockActive();
        // A refusal does not end the loop; the other active cameras still get the message. With no
        // active camera the result is true.
        if (camera && !camera->OnMessage(code, data)) all = false;
    }
    return all;
}

ViewDistance System::QueryViewDistance(const tpk::mt::Vector& centre, float radius) const {
    ViewDistance result;
    for (const SceneView& view : m_views) {
        auto camera = view.LockActive();
        if (!camera || !camera->SphereInFrustum(centre, radius)) continue;
        const float dist = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(centre, camera->GetWorld().GetRow(3)));
        // Distance to the sphere's centre times the zoom ratio: 100 units at ratio 0.5 count as
        // 50. The smallest value over the views that see the sphere wins; if none does, the result
        // keeps its defaults.
        const float scaled = dist * camera->ZoomRatio();
        if (scaled < result.distance) result.distance = scaled;
        result.visible = true;
    }
    return result;
}

void System::PushCameraDraws() {
    // Only the active camera of each view is queued; a view without one adds nothing.
    for (SceneView& view : m_views)
        if (auto camera = view.LockActive()) m_renderer->QueueOverlay(camera);
}

}  // namespace xgs::game
