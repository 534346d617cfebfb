#include "devtools/console/MapCommands.h"

#include "framework/scene/System.h"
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

}  // namespace db
