#pragma once
// The model of a HUD widget: its parameter file (kept open while the model
// lives, the model may point into it), the file's document, and the
// AnimationModel its "animation_model" value names. A file that cannot be
// read, that fails the parameter-file check or names no model leaves no
// model (one trace line under the owner's name): the widget then draws
// nothing rather than a model without nodes.
//
// Threads: Load and the material writes of a widget's OnUpdate on the main
// thread, Draw and the material writes of its Draw on the render thread;
// the frame loop keeps the two apart. Owned by its widget. Units: the root
// matrix places the model in the widget's space.
#include <memory>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/math/Matrix.h"

class AnimationModel;

namespace xgl::gs {
class Context;
}

class HudModel {
public:
    HudModel();
    ~HudModel();
    HudModel(const HudModel&) = delete;
    HudModel& operator=(const HudModel&) = delete;

    // False (traced under `owner`) when no model could be made.
    bool Load(const char16_t* path, const char16_t* owner);
    bool IsLoaded() const { return m_model != nullptr; }
    AnimationModel* Model() const { return m_model.get(); }
    const tpk::TpoDocument& Document() const { return m_document; }

    // Writes a parameter of the named material (every material with null);
    // nothing without a model or where the material lacks the parameter.
    void SetVector(const char16_t* material, const char16_t* parameter, const float (&value)[4]);
    void SetFloat(const char16_t* material, const char16_t* parameter, float value);
    // The first four floats of a material's parameter; false when the model,
    // the material or the parameter is missing.
    bool GetVector(const char16_t* material, const char16_t* parameter, float (&out)[4]) const;

    // Render thread: the root node at `root`, the nodes below it following,
    // the palette copied, then render phases 1 and 2 without depth.
    void Draw(xgl::gs::Context& context, const tpk::mt::Matrix& root);

private:
    void Release();

    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    std::unique_ptr<AnimationModel> m_model;
};
