#include "devtools/console/MapCommands.h"

#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "graphics/device/Device.h"
#include "map/loading/MapMgr.h"

namespace db {

namespace {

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

bool LoadMapCommand(const xgs::debug::CommandArgs& args) {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!manager || !scene || args.Count() < 2) return false;
    const std::u16string name = args[0].text ? std::u16string(args[0].text) : std::u16string();
    if (name.empty()) return false;
    tpk::mt::Matrix camera = tpk::mt::kIdentityMatrix;
    if (auto active = scene->GetView(0).LockActive()) camera = active->GetWorld();
    scene->EndScene();
    manager->Unload();
    WaitRenderThread();
    scene->BeginScene();
    CreateFreeViewCamera(camera, 0, 0, true);
    manager->LoadMapParams();
    const std::u16string path = u"app:/Map/" + name + u".mac";
    return manager->Load(tpk::fs::PathKey(path), args[1].text, true);
}

}  // namespace db
