/*
 * Connects the program's general hooks to the map manager singleton, so that start-up, frame
 * updates, resource loads and missions reach it. The callbacks that need the manager look it up
 * when they run and cope with null, since the hooks are installed before it is created and outlast
 * it. The holder and the mission link are static objects registered by address, so they stay valid
 * for as long as they are registered. Uninstalling runs in the exact reverse of the install order.
 */
#include "map/loading/MapStartup.h"

#include "base/resource/ResourceKinds.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "graphics/device/Device.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObjectStartup.h"
#include "map/preload/MapPreloads.h"
#include "script/mission/MissionLinks.h"

namespace map {

namespace {

constexpr const char* kRow = "MapMgr";

// A ".mac" resource prepares its map: the asynchronous phase runs here, so
// that a later MapMgr::Load of the same path takes the prepared map over. The
// map stays loaded after the resource goes (the kind never releases).
class MapResourceHolder final : public tpk::res::ResourceHolder {
public:
    // The handle returned is the manager itself, not an object for this one map: non-null only
    // says that the asynchronous phase succeeded, and two paths give the same pointer.
    void* Acquire(const tpk::fs::PathKey& path) override {
        MapMgr* manager = MapMgr::GetInstance();
        if (!manager) {
            tpk::DebugPrint(u"MapMgr : no map manager for %ls\n", path.Text().c_str());
            return nullptr;
        }
        return manager->LoadAsync(path, true) ? manager : nullptr;
    }
    void Release(void*) override {}
};

MapResourceHolder g_mapHolder;
MapLoadedHook g_loadedHook = nullptr;

void WaitRenderThreadIdle() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated()) device.WaitIdle();
}

// What a mission asks of the map: its loads go to the map manager.
class MapManagerMissionLink final : public MissionMapLink {
public:
    // A null map is refused before a path key is built from it; weather is handed on unchecked.
    // The hook runs before this returns, so the caller finds its work done, and a failed load
    // never reaches it.
    bool Load(const char16_t* map, const char16_t* weather) override {
        MapMgr* manager = MapMgr::GetInstance();
        if (!manager || !map) return false;
        const bool loaded = manager->Load(tpk::fs::PathKey(map), weather, true);
        if (loaded) RunMapLoadedHook();
        return loaded;
    }
    // Without a manager the load counts as complete, so that a mission polling this does not wait
    // for ever.
    bool IsLoadComplete() override {
        MapMgr* manager = MapMgr::GetInstance();
        return !manager || !manager->IsLoading();
    }
    void Unload() override {
        if (MapMgr* manager = MapMgr::GetInstance()) manager->Unload();
    }
    std::u16string GetLoadedMap() const override {
        MapMgr* manager = MapMgr::GetInstance();
        // The key counts only while the manager holds resources; otherwise the answer is an empty
        // string.
        return manager && manager->Resources() ? manager->MapKey().Text() : std::u16string();
    }
    void DetachRenderer() override {
        // The drop comes first and tells whether the wait is needed: with no callback pending the
        // render thread is not stalled.
        if (GetMapRendererLink().DropPendingVisibilityCallback()) WaitRenderThreadIdle();
    }
    void SetBreakableLimit(const tpk::mt::Vector& centre, float radius, float limit) override {
        if (MapMgr* manager = MapMgr::GetInstance()) SetBreakableLimitInSphere(*manager, centre, radius, limit);
    }
    bool SetFog(float begin, float end) override {
        MapMgr* manager = MapMgr::GetInstance();
        // The handle is held in a local while both values are written; their order (begin below
        // end) is not checked.
        tpk::ut::SmartPtr<MapEnvironment> environment = manager ? manager->GetEnvironment() : nullptr;
        if (!environment) return false;
        environment->fogBegin = begin;
        environment->fogEnd = end;
        return true;
    }
};

MapManagerMissionLink g_missionLink;

}  // namespace

// There is one slot: a second hook replaces the first.
void SetMapLoadedHook(MapLoadedHook hook) { g_loadedHook = hook; }

void RunMapLoadedHook() {
    MapMgr* manager = MapMgr::GetInstance();
    if (manager && g_loadedHook) g_loadedHook(*manager);
}

void InstallMapManager() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        if (!MapMgr::CreateInstance()) return false;
        // Journalled only once the instance exists; the destroy hook returns early without one, so
        // creation and deletion notes stay paired.
        xgs::NoteManager(true, kRow);
        tpk::DebugPrint("MapMgr : created\n");
        return true;
    };
    hooks.destroy = [] {
        if (!MapMgr::GetInstance()) return;
        MapMgr::DestroyInstance();
        xgs::NoteManager(false, kRow);
        tpk::DebugPrint("MapMgr : deleted\n");
    };
    hooks.failure = "Out of memory for the map manager.";
    hooks.sceneEnd = [] {
        if (MapMgr* manager = MapMgr::GetInstance()) manager->OnSceneEnd();
    };
    xgs::Application::SetManagerHooks(kRow, hooks);
    xgs::Application::SetMapFrameUpdate([] {
        if (MapMgr* manager = MapMgr::GetInstance()) manager->Update();
    });
    xgs::Application::SetMapStepBegin([] {
        if (MapMgr* manager = MapMgr::GetInstance()) manager->OnWorldStepBegin();
    });
    tpk::res::SetResourceHolder(tpk::res::HeldKind::Map, &g_mapHolder);
    SetMissionMapLink(&g_missionLink);
    InstallMapPreloads();
    InstallMapObjects();
}

void UninstallMapManager() {
    UninstallMapObjects();
    UninstallMapPreloads();
    // The link and the holder below are cleared only while they are still the ones installed here;
    // a replacement registered since stays in place.
    if (&GetMissionMapLink() == &g_missionLink) SetMissionMapLink(nullptr);
    if (tpk::res::GetResourceHolder(tpk::res::HeldKind::Map) == &g_mapHolder)
        tpk::res::SetResourceHolder(tpk::res::HeldKind::Map, nullptr);
    xgs::Application::SetMapStepBegin(nullptr);
    xgs::Application::SetMapFrameUpdate(nullptr);
    xgs::Application::SetManagerHooks(kRow, {});
}

}  // namespace map
