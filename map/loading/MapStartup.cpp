#include "map/loading/MapStartup.h"

#include "base/resource/ResourceKinds.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "map/loading/MapMgr.h"

namespace map {

namespace {

constexpr const char* kRow = "MapMgr";

// A ".mac" resource prepares its map: the asynchronous phase runs here, so
// that a later MapMgr::Load of the same path takes the prepared map over. The
// map stays loaded after the resource goes (the kind never releases).
class MapResourceHolder final : public tpk::res::ResourceHolder {
public:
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

}  // namespace

void InstallMapManager() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        if (!MapMgr::CreateInstance()) return false;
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
}

void UninstallMapManager() {
    if (tpk::res::GetResourceHolder(tpk::res::HeldKind::Map) == &g_mapHolder)
        tpk::res::SetResourceHolder(tpk::res::HeldKind::Map, nullptr);
    xgs::Application::SetMapStepBegin(nullptr);
    xgs::Application::SetMapFrameUpdate(nullptr);
    xgs::Application::SetManagerHooks(kRow, {});
}

}  // namespace map
