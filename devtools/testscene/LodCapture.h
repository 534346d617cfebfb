#pragma once
// The level-of-detail capture tool: one model of a model archive alone in an
// empty scene, framed to its size from one of five fixed directions in
// front of a plain background, so that it can be looked at and captured.
// LODModelObject opens the archive and shows one model of its "Model" group
// through a LODtpmUmbraObject; LODCaptureCamera, the camera of view slot 0,
// frames it, clears the background and sets the renderer's environment map.
// The console rows lod_mode_set, lod_model_select, lod_mode_type and
// lod_mode_bg_color drive it.
//
// Main thread, except Render and PreRenderOpaque (render thread). The model
// is (re)built in the frame's safe pass, while the render thread draws
// nothing of it. World units; angles in radians.
#include <cstdint>
#include <string>

#include "animation_physics/visibility/Object.h"
#include "animation_physics/visibility/System.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ResourceArchive.h"

namespace lodcapture {

// The camera's lens: 0.1 degree, near 100, far 200,000.
inline constexpr float kFov = 3.14159265f / 180.0f * 0.1f;
inline constexpr float kNear = 100.0f;
inline constexpr float kFar = 200000.0f;
// The occlusion mask of the drawable (the opaque pass, no shadow casting).
inline constexpr uint32_t kDrawMask = 0x10000000u;

// The half extents across the view and upwards that a view mode frames:
// x and y, except z across in modes 1 and 2 and z upwards in mode 4.
void FramedExtents(int32_t mode, const tpk::mt::Vector& half, float& across, float& up);
// The distance that fits the extents: (across, up, 100, 1) through the
// projection (row vector), the larger of |X / W| and |Y / W| over 0.8,
// times 2 x 100. 0 for a box of no size.
float FramingDistance(float across, float up, float fov, float aspect, float zNear, float zFar);
// The camera's world matrix for a view mode: the rotation of its row in the
// mode table (sines and cosines in single precision) at centre + offset;
// any mode outside 0..4 gives the identity rotation at the centre.
tpk::mt::Matrix CameraPose(int32_t mode, const tpk::mt::Vector& centre, float distance);
// An archive, model or texture path of a console line as a virtual path:
// one without a scheme lies under "app:/"; false for a path with a ".."
// part (it could leave the data's root).
bool CapturePath(const std::u16string& given, std::u16string& out);

}  // namespace lodcapture

// The drawable of the shown model: its draw lists bound to the model
// object's node data, an occlusion object of mask kDrawMask.
class LODtpmUmbraObject final : public xgs::umbra::Object {
public:
    LODtpmUmbraObject() = default;
    ~LODtpmUmbraObject() override;
    // Builds the draw lists, places node 0 at `world` and makes the
    // occlusion object in the scene's cell; false when the model has no
    // draw lists.
    bool Setup(const tpm::res::ResourceArchive& archive, const tpm::res::ModelResource* model,
               tpm::ModelGpuData& data, const tpk::mt::Matrix& world);
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

private:
    tpm::ModelInstance m_instance;
    tpm::ModelGpuData* m_data = nullptr;
    bool m_ready = false;
};

class LODModelObject final : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        std::u16string archive;  // virtual path of the model archive
        std::u16string model;    // name in its "Model" group
        float value = 0.0f;      // kept; nothing reads it
    };

    explicit LODModelObject(xgs::game::SceneObject::InitParamBase& param);
    ~LODModelObject() override;

    // Takes a new model name (empty: ignored); it is built at the next frame.
    void SetModel(const std::u16string& name, float value);

    // While a set-up is pending: find the model, size the nodes, make a new
    // drawable in place of the old one; a name not found is traced and
    // tried again next frame. Then the bounds follow the object's matrix.
    void SafeUpdate() override;

    bool IsLoaded() const { return m_loaded; }
    bool IsPending() const { return m_pending; }
    bool HasDrawable() const { return static_cast<bool>(m_drawable); }
    const std::u16string& ModelName() const { return m_modelName; }
    float Value() const { return m_value; }
    // The model's bounds: rows the box axes scaled by the half extents,
    // then the centre.
    const tpk::mt::Matrix& Bounds() const { return m_data.box; }
    const LODtpmUmbraObject* Drawable() const { return m_drawable.get(); }

private:
    bool SetUp();
    void PlaceBounds();

    std::unique_ptr<LODtpmUmbraObject> m_drawable;
    tpm::res::ResourceArchive m_archive;
    tpm::ModelGpuData m_data;
    std::u16string m_modelName;
    bool m_pending = false;
    bool m_loaded = false;
    float m_value = 0.0f;
};

class LODCaptureCamera final : public GameCameraBase, public xgs::umbra::Callback {
public:
    struct InitParam : xgs::game::SceneCamera::InitParamBase {
        xgs::game::SceneObject* target = nullptr;
        std::u16string environmentMap;
        float value = 0.0f;
    };

    explicit LODCaptureCamera(InitParam& param);
    ~LODCaptureCamera() override;

    // Makes the capture camera in view slot 0 unless that slot has a camera
    // of any kind; null when nothing was made.
    static LODCaptureCamera* CreateUnity(xgs::game::SceneObject* target, const std::u16string& environmentMap,
                                         float value);

    void OnUpdate(const xgs::game::UpdateContext& step) override;
    // Render thread, before the main view's opaque objects: the whole view
    // in the background colour, no depth, no blending.
    void OnOpaquePassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;

    // The target, when it lives and is loaded, shows the named model next.
    void SelectModel(const std::u16string& name);

    int32_t viewMode = 0;
    float background[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    float Value() const { return m_value; }
    // Steps whose update ran the base camera's (tests).
    uint32_t BaseUpdates() const { return m_baseUpdates; }

private:
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_target;
    xgl::gs::TextureFile m_environment;
    float m_value = 0.0f;
    uint32_t m_baseUpdates = 0;
    bool m_callbackAdded = false;
};
