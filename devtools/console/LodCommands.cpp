/*
 * Runs the capture tool's console rows against the current scene and the camera in slot 0.
 * LodModeSet rebuilds the scene and, for a mode other than 0, loads the model and asks for a
 * capture camera. The other rows keep no pointer between calls: each finds the camera again
 * through SlotCaptureCamera, so they change something only while a capture camera stands in the
 * slot.
 */
#include "devtools/console/LodCommands.h"

#include <string>

#include "base/text/DebugPrint.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/MapCommands.h"
#include "devtools/testscene/LodCapture.h"
#include "framework/scene/System.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "map/loading/MapMgr.h"

namespace db {

namespace {

std::u16string Text(const xgs::debug::CommandArgs& args, size_t index) {
    // A missing argument and a null text both give an empty string, since a string must not be
    // built from a null pointer.
    return args.Count() > index && args[index].text ? std::u16string(args[index].text) : std::u16string();
}

// The view modes of the capture camera: front, left, right, back, above.
constexpr int32_t kLastViewMode = 4;

// The capture camera of slot 0; `found` tells whether slot 0 has a camera
// (refused when it has none).
LODCaptureCamera* SlotCaptureCamera(bool& found) {
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = SlotCamera(0);
    found = static_cast<bool>(camera);
    if (!found) RefuseRow(u"view 0 has no camera");
    // A camera of another class gives null while found stays true, so callers test both: found
    // decides the row's answer, the pointer whether anything is written.
    return dynamic_cast<LODCaptureCamera*>(camera.Get());
}

}  // namespace

bool LodModeSet(const xgs::debug::CommandArgs& args) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return RefuseRow(u"there is no scene");
    if (args.Count() < 1) return false;
    WaitRenderThread();
    scene->EndScene();
    WaitRenderThread();
    scene->BeginScene();
    WaitRenderThread();
    // The old scene has ended by now whatever the mode, and a model that fails to load does not
    // bring it back.
    const int32_t mode = args[0].i;
    if (mode == 0) {
        CreateFreeViewCamera(tpk::mt::kIdentityMatrix, 0, 0, true);
        SetSlotRect(kWholeBackBuffer);
        SetCaptureState(false);
        tpk::DebugPrint("lod_mode_set: left the capture\n");
        return true;
    }
    // Without a map manager or an environment the capture goes on, with the lighting left alone.
    if (map::MapMgr* maps = map::MapMgr::GetInstance()) {
        if (auto environment = maps->GetEnvironment()) {
            environment->skyColor = environment->groundColor = {1.0f, 1.0f, 1.0f, 1.0f};
            environment->lightColor = environment->subLightColor = {0.0f, 0.0f, 0.0f, 1.0f};
            environment->fogBegin = 1000000.0f;
            environment->fogEnd = 1000001.0f;
        }
    }
    LODModelObject::InitParam record;
    record.archive = Text(args, 1);
    record.model = Text(args, 2);
    // The value is the fifth argument, so a line with only four gives 0.0.
    record.value = args.Count() > 4 ? args[4].f : 0.0f;
    LODModelObject* model = scene->CreateLODModelObject(record);
    // The capture scene stays, showing nothing: the line asked for a model.
    if (!model || !model->IsLoaded())
        return RefuseRow(u"the archive '" + record.archive + u"' could not be read; the capture shows nothing");
    SetSlotRect(kWholeBackBuffer);
    SetCaptureState(true);
    // A null camera only changes the trace; the row still answers true.
    LODCaptureCamera* camera = LODCaptureCamera::CreateUnity(model, Text(args, 3), record.value);
    tpk::DebugPrint(u"lod_mode_set: %ls of %ls%ls\n", record.model.c_str(), record.archive.c_str(),
                    camera ? u"" : u" (slot 0 had a camera)");
    return true;
}

bool LodModelSelect(const xgs::debug::CommandArgs& args) {
    bool found = false;
    LODCaptureCamera* camera = SlotCaptureCamera(found);
    if (!found || args.Count() < 1) return false;
    if (camera) camera->SelectModel(Text(args, 0));
    return true;
}

bool LodModeType(const xgs::debug::CommandArgs& args) {
    // The range is tested before the camera is looked up: 4 passes, 5 is refused.
    if (args.Count() < 1 || !ArgumentInRange(args[0].i, 0, kLastViewMode, u"view mode")) return false;
    bool found = false;
    LODCaptureCamera* camera = SlotCaptureCamera(found);
    if (!found) return false;
    if (camera) camera->viewMode = args[0].i;
    return true;
}

bool LodModeBgColor(const xgs::debug::CommandArgs& args) {
    bool found = false;
    LODCaptureCamera* camera = SlotCaptureCamera(found);
    // Fewer than four numbers change nothing, so no colour is half written.
    if (!found || args.Count() < 4) return false;
    if (camera)
        for (size_t i = 0; i < 4; ++i) camera->background[i] = args[i].f;
    return true;
}

}  // namespace db
