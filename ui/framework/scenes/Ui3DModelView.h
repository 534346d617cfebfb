#pragma once
// "ui_3dmodel": the sample of a model shown in a 3-D UI space of its own,
// the menu soldier ("app:/MenuObject/ArmySoldier.tpo") in its menu pose
// ("assault_menu1", then "assault2_menu2" on the set "main") turning one
// radian a second about its upright axis, 10 units in front of a camera
// with a 0.2-radian field of view, drawn with depth (phase 1 writing depth,
// phase 2 testing only). A model without the set "main" stands unanimated.
//
// Kind 2, space mode 2, layer 3; input on for every group (it takes no
// action on it). Threads as ui::Base: construction and Update on the main
// thread, Draw on the render thread. It owns its file and model.
// Units: radians, seconds; world units of its camera.
#include <cstdint>
#include <memory>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "ui/framework/Ui3DSpace.h"

class AnimationModel;

class Ui3DModelView final : public Ui3DSpace {
public:
    static constexpr const char16_t* kModelFile = u"app:/MenuObject/ArmySoldier.tpo";
    static constexpr float kFieldOfView = 0.2f;
    // The model's root, before the turn: below and in front of the camera.
    static constexpr float kRootOffset[3] = {0.0f, -1.0f, -10.0f};

    explicit Ui3DModelView(InitParamBase& param);
    ~Ui3DModelView() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    float GetAngle() const { return m_angle; }
    int32_t GetLayer() const { return m_layer; }
    AnimationModel* Model() const { return m_model.get(); }

private:
    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    std::unique_ptr<AnimationModel> m_model;
    int32_t m_layer = -1;
    float m_angle = 0.0f;
};
