/*
 * Turns a parameter file into a running scene. Everything the scene can't do without, the scene
 * system, the file, a readable document and a camera of six finite floats, is checked before the
 * scene begins, so a failure there leaves no half-begun scene. After that point nothing makes the
 * start fail: a bad sun or model entry is skipped. Models go through a local factory, whose
 * product loads its own drawable and places it in the scene's cell, and the camera is registered
 * last.
 */
#include "animation_physics/visibility/StartScene.h"

#include <cmath>
#include <string>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"

namespace xgs::umbra {

namespace {

namespace tm = tpk::mt;

// Factory of the models of the description; never registered by name.
class ModelFactory final : public game::SceneObject::FactoryBase {
public:
    const char16_t* GetName() const override { return u"StartSceneModel"; }
    void Create(game::SceneObject::InitParamBase& param) override {
        // The pointer isn't kept here, because the new object belongs to the scene's lists. The
        // cast rejects a record of another type.
        if (auto* record = dynamic_cast<ModelSceneObject::InitParam*>(&param)) new ModelSceneObject(*record);
        else game::ReportWrongRecord(GetName());
    }
};

// Reads `count` floats of an array value; false when it is no such array.
bool Floats(const tpk::TpoValue* value, float* out, int32_t count) {
    // Extra elements are allowed and ignored; a short array fails before anything is written.
    if (!value || value->GetArrayCount() < count) return false;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = value->GetElement(i);
        if (!element) return false;
        // NAN is the fallback value, so an element that yields no number fails the finite test
        // below. On a false return `out` may be partly written and must not be used.
        out[i] = element->GetFloat(NAN);
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// A camera's world matrix at the eye looking at the target (rows right, up,
// forward, position).
tm::Matrix LookAt(const tm::Vector& eye, const tm::Vector& target) {
    tm::Vector forward = tm::Vec3Sub(target, eye);
    // When eye and target coincide there is no direction to normalize, so the camera looks along
    // +z.
    if (tm::Vec3Normalize(forward) == 0.0f) forward = {0.0f, 0.0f, 1.0f, 0.0f};
    tm::Vector right = tm::Vec3Cross(tm::Vector{0.0f, 1.0f, 0.0f, 0.0f}, forward);
    // Looking straight up or down makes the cross product with the y axis zero. With x as right, a
    // forward of {0, 1, 0} gives an up of {0, 0, -1}, so the rows stay perpendicular.
    if (tm::Vec3Normalize(right) == 0.0f) right = {1.0f, 0.0f, 0.0f, 0.0f};
    const tm::Vector up = tm::Vec3Cross(forward, right);
    tm::Matrix world = tm::kIdentityMatrix;
    world.SetRow(0, {right.x, right.y, right.z, 0.0f});
    world.SetRow(1, {up.x, up.y, up.z, 0.0f});
    world.SetRow(2, {forward.x, forward.y, forward.z, 0.0f});
    world.SetRow(3, {eye.x, eye.y, eye.z, 1.0f});
    return world;
}

// Start-up goes on without a first scene: the program then shows its clear
// colour.
bool BeginStartSceneStep() {
    BeginStartScene(kStartScenePath);
    return true;
}

}  // namespace

ModelSceneObject::ModelSceneObject(InitParam& param) : SceneObject(param) {
    m_loaded = m_drawable.Load(param.archive, param.model);
    // An object whose model didn't load stays in the scene but is never placed in a cell.
    if (!m_loaded) return;
    game::System* scene = game::System::GetInstance();
    m_drawable.Place(scene ? scene->GetCell() : tpk::ut::SmartPtr<game::OcclusionCell>(), GetWorld());
}

bool BeginStartScene(const char16_t* path) {
    game::System* scene = game::System::GetInstance();
    if (!scene) return false;
    // Declared before the document that is attached to its bytes, so it is destroyed after it.
    tpk::fs::FileBufferHandle file;
    if (!file.Open(tpk::fs::PathKey(path)) || !file.Data()) {
        tpk::DebugPrint(u"StartScene: no scene description %ls\n", path);
        return false;
    }
    tpk::TpoDocument document;
    if (!document.Attach(file.Data(), static_cast<size_t>(file.Size()))) {
        tpk::DebugPrint(u"StartScene: %ls is no parameter file\n", path);
        return false;
    }
    float camera[6];
    if (!Floats(document.FindValue(u"camera"), camera, 6)) {
        tpk::DebugPrint(u"StartScene: %ls has no camera of six floats\n", path);
        return false;
    }
    scene->BeginScene();
    float sun[3];
    // Without a usable sun, whether absent, malformed or of zero length, the scene and the
    // renderer keep the light they have. A sun of {0, -2, 0} becomes the direction {0, -1, 0}.
    if (Floats(document.FindValue(u"sun"), sun, 3)) {
        tm::Vector direction{sun[0], sun[1], sun[2], 0.0f};
        if (tm::Vec3Normalize(direction) > 0.0f) {
            scene->sunDirection = {direction.x, direction.y, direction.z, 1.0f};
            // The sunlight travels the way the shadows are cast.
            xgl::ren::DeferredRenderSystem::SetDirectionalLight(0, direction, {1.0f, 0.95f, 0.85f, 0.0f},
                                                                {1.0f, 1.0f, 1.0f, 0.0f});
        }
    }
    // Static, so the address handed to the scene below stays valid after this function returns.
    static ModelFactory factory;
    const tpk::TpoValue* models = document.FindValue(u"models");
    const int32_t count = models ? models->GetArrayCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = models->GetElement(i);
        // An entry of four elements leaves both names null and the coordinates NAN, so it reaches
        // the same trace as an entry with wrong types.
        const bool shaped = entry && entry->GetArrayCount() >= 5;
        const tpk::TpoValue* archive = shaped ? entry->GetElement(0) : nullptr;
        const tpk::TpoValue* name = shaped ? entry->GetElement(1) : nullptr;
        float xyz[3] = {NAN, NAN, NAN};
        for (int k = 0; shaped && k < 3; ++k)
            if (const tpk::TpoValue* v = entry->GetElement(2 + k)) xyz[k] = v->GetFloat(NAN);
        const bool numbers = std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
        if (!archive || !name || !archive->GetString() || !name->GetString() || !numbers) {
            tpk::DebugPrint(u"StartScene: model entry %d of %ls is not {archive, model, x, y, z}\n", i, path);
            continue;
        }
        const tm::Matrix world = [&] {
            tm::Matrix m = tm::kIdentityMatrix;
            // Row 3 holds the translation, so models stand unrotated and unscaled.
            m.SetRow(3, {xyz[0], xyz[1], xyz[2], 1.0f});
            return m;
        }();
        ModelSceneObject::InitParam param;
        param.archive = archive->GetString();
        param.model = name->GetString();
        scene->CreateSceneObject(&world, &factory, param);
    }
    game::SceneCamera::InitParamBase param;
    param.world = LookAt({camera[0], camera[1], camera[2], 1.0f}, {camera[3], camera[4], camera[5], 1.0f});
    param.cell = scene->GetCell();
    // `self` is read from the record only after the camera has been constructed from it.
    auto* view = new game::SceneCamera(param);
    view->cascadesEnabled = true;
    scene->RegisterView(param.self);
    return true;
}

void InstallStartScene() { Application::SetGameFlowStart(&BeginStartSceneStep); }

}  // namespace xgs::umbra
