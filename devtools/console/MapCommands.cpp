#include "devtools/console/MapCommands.h"

#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "graphics/device/Device.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapStartup.h"

namespace db {

namespace {

constexpr const char16_t* kPreviewMap = u"app:/Map/Preview.mac";

void WaitRenderThread() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated()) device.WaitIdle();
}

}  // namespace

bool MapHup(const xgs::debug::CommandArgs&) {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    return manager && manager->LoadMapParams();
}

bool FreeMapResource(const xgs::debug::CommandArgs&) {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    if (!manager) return false;
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->EndScene();
    WaitRenderThread();
    manager->Unload();
    WaitRenderThread();
    return true;
}

namespace {

// The first half of "map" and "map_preview": a fresh scene with a free
// camera where the last one stood, the map unloaded, the parameters read
// again. False without a map manager or scene.
bool FullReset() {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!manager || !scene) return false;
    tpk::mt::Matrix camera = tpk::mt::kIdentityMatrix;
    if (auto active = scene->GetView(0).LockActive()) camera = active->GetWorld();
    scene->EndScene();
    manager->Unload();
    WaitRenderThread();
    scene->BeginScene();
    CreateFreeViewCamera(camera, 0, 0, true);
    manager->LoadMapParams();
    return true;
}

bool LoadNamedMap(const std::u16string& path, const char16_t* weather) {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    if (!manager || !manager->Load(tpk::fs::PathKey(path), weather, true)) return false;
    map::RunMapLoadedHook();
    return true;
}

std::u16string MapPath(const xgs::debug::CommandArgs& args) {
    const std::u16string name = args.Count() > 0 && args[0].text ? std::u16string(args[0].text) : std::u16string();
    return name.empty() ? name : u"app:/Map/" + name + u".mac";
}

}  // namespace

bool LoadMapCommand(const xgs::debug::CommandArgs& args) {
    const std::u16string path = MapPath(args);
    if (args.Count() < 2 || path.empty() || !FullReset()) return false;
    return LoadNamedMap(path, args[1].text);
}

bool MapNoCamera(const xgs::debug::CommandArgs& args) {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const std::u16string path = MapPath(args);
    if (!manager || !scene || args.Count() < 2 || path.empty()) return false;
    // The map stays (the manager unloads it itself for another weather).
    scene->EndScene();
    WaitRenderThread();
    scene->BeginScene();
    manager->LoadMapParams();
    return LoadNamedMap(path, args[1].text);
}

bool MapPreview(const xgs::debug::CommandArgs& args) {
    if (args.Count() < 1 || !FullReset()) return false;
    const bool loaded = LoadNamedMap(kPreviewMap, args[0].text);
    if (xgs::debug::System* debug = xgs::debug::System::GetInstance())
        if (xgs::debug::System::Module* console = debug->FindModule(u"xgs_console")) console->m_active = 0;
    return loaded;
}

}  // namespace db
