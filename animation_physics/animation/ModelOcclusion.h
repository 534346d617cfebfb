#pragma once
// The occlusion object through which the renderer reaches an animated model,
// as the model sees it: created in the scene's current cell with the model's
// box, moved with it, and telling how far the camera of the view being drawn
// is. The visibility layer registers a factory at start-up whose objects call
// AnimationModel::Render for each render phase of each view that sees the
// model; without a factory (and in tests that install none) models have no
// occlusion object: nothing culls or draws them through the views, and their
// level of detail is always the main model.
//
// Threads: created and moved on the model's thread; GetDistanceSquared is
// read on the render thread while the object draws. Squared world units.
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

class AnimationModel;

namespace xgl::anm {

class ModelOcclusion {
public:
    virtual ~ModelOcclusion() = default;
    // Box rows 0-2: the box axes scaled by the half extents, row 3 the centre.
    virtual void SetMatrix(const tpk::mt::Matrix& box) = 0;
    virtual float GetDistanceSquared() const = 0;
    // Shows or hides the model in every view (the owner's hide and show);
    // applied after what the renderer was already asked to draw.
    virtual void SetShown(bool) {}
};

// Makes the object of a model in the scene's current cell, taking part in the
// opaque and the translucent passes; null when none can be made.
using ModelOcclusionFactory = tpk::ut::SmartPtr<ModelOcclusion> (*)(AnimationModel& model, const tpk::mt::Matrix& box);

// Null removes the factory.
void SetModelOcclusionFactory(ModelOcclusionFactory factory);
ModelOcclusionFactory GetModelOcclusionFactory();

}  // namespace xgl::anm
