/*
 * Shows one model of an archive by itself and places a camera so that the model's box fills a
 * fixed share of the picture. The model object builds its drawable in SafeUpdate and then
 * refreshes the bounds there; the camera reads those bounds in OnUpdate and derives its distance
 * and pose from them. A model change only sets a pending flag, so the rebuilding happens in the
 * safe pass and nowhere else. The camera holds its target weakly and must cope with one that is
 * gone or not built yet.
 */
#include "devtools/testscene/LodCapture.h"

#include <algorithm>
#include <cmath>

#include "base/fs/FileBufferCache.h"
#include "base/math/Vector.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelResource.h"
#include "map/loading/MapMgr.h"
#include "platform/gpu/GpuTypes.h"

namespace mt = tpk::mt;

namespace lodcapture {

// Modes 1 and 2 look along x, so z spans the picture; mode 4 looks down along y, so z stands
// upright in it.
void FramedExtents(int32_t mode, const mt::Vector& half, float& across, float& up) {
    across = (mode == 1 || mode == 2) ? half.z : half.x;
    up = mode == 4 ? half.z : half.y;
}

// Projects the half extents at depth 100 and scales that depth by the result. If the larger ratio
// there is 2, m is 2 / 0.8 = 2.5 and the distance 500; at 500 the ratio has shrunk to 2 * 100 /
// 500 = 0.4, so the box spans 40 percent of the view on its tighter axis. The measure holds for
// the plane through the box's centre; its depth is not counted.
float FramingDistance(float across, float up, float fov, float aspect, float zNear, float zFar) {
    mt::Matrix projection;
    mt::Matrix::PerspectiveFov(projection, fov, aspect, zNear, zFar);
    const mt::Vector p = mt::Vector::Transform({across, up, 100.0f, 1.0f}, projection);
    // Ends a degenerate projection here, before the divisions by w.
    if (p.w == 0.0f || !std::isfinite(p.w)) return 0.0f;
    const float m = std::max(std::fabs(p.x / p.w) / 0.8f, std::fabs(p.y / p.w) / 0.8f);
    return std::isfinite(m) ? m * 2.0f * 100.0f : 0.0f;
}

// Row 2 of the pose is the viewing direction, and each mode moves the camera the opposite way, so
// the centre lies straight ahead. Mode 1, for example, has row 2 at (-1, 0, 0) and stands at +x. A
// new mode has to keep rotation and offset paired like this and needs its axes in FramedExtents as
// well.
mt::Matrix CameraPose(int32_t mode, const mt::Vector& centre, float distance) {
    constexpr float kPi = 3.14159265f;
    mt::Matrix pose = mt::kIdentityMatrix;
    mt::Vector offset{0.0f, 0.0f, 0.0f, 0.0f};
    // A turn about the vertical axis by a: x (cos a, 0, -sin a), z (sin a, 0, cos a).
    auto yaw = [&pose](float a) {
        const float c = std::cos(a), s = std::sin(a);
        pose.SetRow(0, {c, 0.0f, -s, 0.0f});
        pose.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
        pose.SetRow(2, {s, 0.0f, c, 0.0f});
    };
    switch (mode) {
    case 0:
        yaw(kPi);
        offset.z = distance;
        break;
    case 1:
        yaw(-kPi / 2.0f);
        offset.x = distance;
        break;
    case 2:
        yaw(kPi / 2.0f);
        offset.x = -distance;
        break;
    case 3:
        // The identity already looks along +z, so standing at -z needs no turn.
        offset.z = -distance;
        break;
    case 4: {
        // With a cosine of about 0 and a sine of 1, row 1 (up) becomes +z and row 2 (forward)
        // becomes -y: a view straight down.
        const float c = std::cos(kPi / 2.0f), s = std::sin(kPi / 2.0f);
        pose.SetRow(1, {0.0f, c, s, 0.0f});
        pose.SetRow(2, {0.0f, -s, c, 0.0f});
        offset.y = distance;
        break;
    }
    default:
        break;
    }
    pose.SetRow(3, {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, 1.0f});
    return pose;
}

// Splits the path at both kinds of slash and compares whole parts, so "a/../b" is refused while
// "a..b" passes. On refusal the output is left untouched. Any colon counts as a scheme: "x/y"
// becomes "app:/x/y", and a path with a colon is passed on as given.
bool CapturePath(const std::u16string& given, std::u16string& out) {
    size_t start = 0;
    while (start <= given.size()) {
        size_t end = given.find_first_of(u"/\\", start);
        if (end == std::u16string::npos) end = given.size();
        if (given.compare(start, end - start, u"..") == 0) {
            tpk::DebugPrint(u"LOD capture: a path may not leave the data's root: %ls\n", given.c_str());
            return false;
        }
        start = end + 1;
    }
    out = given.find(u':') == std::u16string::npos ? u"app:/" + given : given;
    return true;
}

}  // namespace lodcapture

// ---- The drawable ----

LODtpmUmbraObject::~LODtpmUmbraObject() { m_instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr); }

// The result tells only whether the draw lists were built. The occlusion object is made either
// way, and Render draws nothing while m_ready is false.
bool LODtpmUmbraObject::Setup(const tpm::res::ResourceArchive& archive, const tpm::res::ModelResource* model,
                              tpm::ModelGpuData& data, const mt::Matrix& world) {
    // Borrowed from the model object, which has to drop this drawable before the node data goes.
    m_data = &data;
    m_ready = m_instance.Setup(archive, model, &data, nullptr);
    data.SetWorldMatrix(world);
    data.CopyWorldMatricesToPalette();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // The identity is a placeholder; PlaceBounds sets the real box in the same safe update, right
    // after SetUp succeeds.
    if (scene && Create(scene->GetCell(), mt::kIdentityMatrix)) SetBitmask(lodcapture::kDrawMask);
    return m_ready;
}

void LODtpmUmbraObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting& setting) {
    if (!m_ready || !m_data) return;
    m_instance.Draw(context, phase, *m_data, setting.deferred == 0);
}

// ---- The model object ----

LODModelObject::LODModelObject(xgs::game::SceneObject::InitParamBase& param) : SceneObject(param) {
    // A record of another type, a refused path and an archive that does not open end alike: the
    // failure is traced, and the object stays unloaded with no updates enabled.
    auto* own = dynamic_cast<InitParam*>(&param);
    std::u16string path;
    if (own && lodcapture::CapturePath(own->archive, path) && m_archive.Open(path.c_str())) {
        m_loaded = true;
        m_modelName = own->model;
        m_value = own->value;
        m_pending = true;
        EnableUpdates(UpdateFlags::SafeUpdate);
        return;
    }
    tpk::DebugPrint(u"ファイルが読めなかった(%ls)\n", own ? own->archive.c_str() : u"");
}

LODModelObject::~LODModelObject() {
    // The explicit reset is needed: m_drawable is declared before the archive and the node data,
    // so by member order it would be destroyed after them although it still refers to them.
    m_drawable.reset();
    m_archive.Release();
}

void LODModelObject::SetModel(const std::u16string& name, float value) {
    if (name.empty()) return;
    m_modelName = name;
    m_value = value;
    m_pending = true;
}

// All checks come before the old drawable is dropped, so a name that is not found leaves the
// previous model on show.
bool LODModelObject::SetUp() {
    const tpm::res::ResourceGroup* group = m_archive.FindGroup(u"Model");
    // Groups list their entries under upper-cased names.
    std::u16string listed = m_modelName;
    // Only a to z are changed, other characters are compared as they are. FindResource below still
    // gets the name as it was given.
    for (char16_t& c : listed)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (!group || listed.empty() || group->entries.find(listed) == group->entries.end()) {
        tpk::DebugPrint(u"モデルが読めなかった(%ls)\n", m_modelName.c_str());
        return false;
    }
    auto* model = dynamic_cast<tpm::res::ModelResource*>(m_archive.FindResource(u"Model", m_modelName.c_str()));
    if (!model) {
        tpk::DebugPrint(u"モデルが読めなかった２(%ls)\n", m_modelName.c_str());
        return false;
    }
    // The old drawable goes before the nodes it draws are sized anew.
    m_drawable.reset();
    m_data.InitializeNodes(model);
    auto drawable = std::make_unique<LODtpmUmbraObject>();
    drawable->Setup(m_archive, model, m_data, GetWorld());
    // The same limit in two forms: squared (4e10) for the drawable, plain (200,000) for the
    // library's object. It equals the camera's far plane, so distance culling does not remove a
    // model that the lens can still reach.
    drawable->SetCullDistanceSquared(lodcapture::kFar * lodcapture::kFar);
    if (pal::occlusion::Object* library = drawable->Library()) library->SetCullDistance(0.0f, lodcapture::kFar);
    m_drawable = std::move(drawable);
    return true;
}

// Needs a drawable. The order matters: the bounds are computed from the matrices set just before,
// and the occlusion object then takes the finished box. Running it each frame lets the box follow
// a moved object.
void LODModelObject::PlaceBounds() {
    m_data.SetWorldMatrix(GetWorld());
    m_data.CopyWorldMatricesToPalette();
    m_data.UpdateBounds();
    m_drawable->SetMatrix(m_data.box);
}

void LODModelObject::SafeUpdate() {
    // The flag is cleared only on success, so a failed set-up comes round again in the next safe
    // update.
    if (m_pending && SetUp()) m_pending = false;
    if (m_drawable) PlaceBounds();
}

::LODModelObject* xgs::game::System::CreateLODModelObject(SceneObject::InitParamBase& param) {
    return CreateTyped<::LODModelObject>(param);
}

// ---- The camera ----

LODCaptureCamera::LODCaptureCamera(InitParam& param) : GameCameraBase(param) {
    // Kept as a weak reference: the camera does not hold the model object alive and must lock it
    // at each use.
    if (param.target) m_target = param.target->LockSelf();
    cascadesEnabled = false;
    std::u16string path;
    if (!param.environmentMap.empty() && lodcapture::CapturePath(param.environmentMap, path)) {
        // It stays the renderer's environment map after the camera is gone.
        if (m_environment.Load(tpk::fs::PathKey(path)))
            xgl::ren::DeferredRenderSystem::SetEnvironmentMap(m_environment);
        else
            tpk::DebugPrint(u"LOD capture: no environment map %ls\n", path.c_str());
    }
    SetWorld(mt::kIdentityMatrix);
    if (xgs::umbra::System* occlusion = xgs::umbra::System::GetInstance()) {
        occlusion->AddCallback(this);
        // Remembered so that the destructor takes back only a registration that was made; the
        // destructor also asks for the system again, as it may be gone by then.
        m_callbackAdded = true;
    }
    m_value = param.value;
}

LODCaptureCamera::~LODCaptureCamera() {
    if (m_callbackAdded)
        if (xgs::umbra::System* occlusion = xgs::umbra::System::GetInstance()) occlusion->RemoveCallback(this);
}

LODCaptureCamera* LODCaptureCamera::CreateUnity(xgs::game::SceneObject* target, const std::u16string& environmentMap,
                                                float value) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return nullptr;
    // The test is on each camera's own view index, so the lists of all views are searched and not
    // just the first.
    for (uint32_t view = 0; view < xgs::game::SceneCamera::kViewCount; ++view)
        for (const auto& camera : scene->GetViewCameras(view))
            if (camera && camera->GetViewIndex() == 0) return nullptr;
    InitParam param;
    param.target = target;
    param.environmentMap = environmentMap;
    param.value = value;
    param.world = mt::kIdentityMatrix;
    param.cell = scene->GetCell();
    param.viewIndex = 0;
    param.rect = scene->GetView(0).requested;
    auto* camera = new LODCaptureCamera(param);
    // The record's self handle is not set in this function; it is read only after the constructor
    // has had the record.
    scene->RegisterView(param.self);
    return camera;
}

void LODCaptureCamera::OnUpdate(const xgs::game::UpdateContext& step) {
    // The lens is written again at each step, before the framing below uses it, so a change made
    // elsewhere does not last.
    fov = lodcapture::kFov;
    zNear = lodcapture::kNear;
    zFar = lodcapture::kFar;
    if (map::MapMgr* maps = map::MapMgr::GetInstance())
        if (auto environment = maps->GetEnvironment()) environment->farClipZ = lodcapture::kFar;
    const xgs::game::SceneObjectHandle target = m_target.Lock();
    auto* model = dynamic_cast<LODModelObject*>(target.Get());
    // A target that is gone still gets the base update, with the last pose; a living one that is
    // not ready returns below without it.
    if (!target) {
        ++m_baseUpdates;
        Update(step);
        return;
    }
    // Until the model is shown the camera keeps its last state.
    if (!model || !model->IsLoaded() || !model->HasDrawable()) return;
    const mt::Matrix& box = model->Bounds();
    // Each row is a box axis times its half extent, so the diagonal gives the half extents for a
    // box that lies along the world axes.
    const mt::Vector half{box.m[0][0], box.m[1][1], box.m[2][2], 0.0f};
    float across = 0.0f, up = 0.0f;
    lodcapture::FramedExtents(viewMode, half, across, up);
    const xgs::game::ViewRect& rect = GetRect();
    // A view of 1280 by 720 gives 1.78; a view without height falls back to 1 and avoids the
    // division.
    const float aspect = rect.height > 0 ? static_cast<float>(rect.width) / static_cast<float>(rect.height) : 1.0f;
    const float distance = lodcapture::FramingDistance(across, up, fov, aspect, zNear, zFar);
    SetWorld(lodcapture::CameraPose(viewMode, box.GetRow(3), distance));
    ++m_baseUpdates;
    Update(step);
}

// Draws two triangles over the whole view in pixel coordinates, from (0, 0) to (w, h). Passes
// other than the main view are left alone, and so is a view without area, for which the projection
// could not be formed.
void LODCaptureCamera::OnOpaquePassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) {
    if (setting.pass != xgs::umbra::RenderSetting::kMainView) return;
    const xgs::game::ViewRect& rect = GetRect();
    const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
    if (w <= 0.0f || h <= 0.0f) return;
    mt::Matrix pixels;
    mt::Matrix::OrthographicOffCenter(pixels, 0.0f, 0.0f, w, h, 0.0f, 1.0f);
    xgl::ren::DeferredRenderSystem::SetCamera(mt::kIdentityMatrix, pixels);
    xgl::ren::DrawUtility::SetStates(0, 0, 0);
    xgl::ren::DrawUtility::SetDepthTest(0);
    const float quad[6][3] = {{0.0f, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, h, 0.0f},
                              {0.0f, 0.0f, 0.0f}, {w, h, 0.0f}, {0.0f, h, 0.0f}};
    const float colour[4] = {background[0], background[1], background[2], background[3]};
    xgl::ren::DrawUtility::DrawPositionVertices(context, mt::kIdentityMatrix, colour,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleList),
                                                quad, 6);
    // The model is drawn over it with the view's own camera and states.
    xgl::ren::DeferredRenderSystem::SetCamera(setting.view, setting.projection);
    xgl::ren::DrawUtility::SetViewDefaultsNow();
}

// A name sent while the target is gone or unloaded is dropped and not kept for later. The value
// goes along unchanged.
void LODCaptureCamera::SelectModel(const std::u16string& name) {
    const xgs::game::SceneObjectHandle target = m_target.Lock();
    auto* model = dynamic_cast<LODModelObject*>(target.Get());
    if (model && model->IsLoaded()) model->SetModel(name, m_value);
}
