#pragma once
// The concrete frames screens and dialogs are built on:
// - UiFrame_Model: a window drawn from a model named by a parameter file
//   ("animation_model"); the model's corner nodes "LT", "RT", "LB" and "RB"
//   are moved to the frame's corners at every draw (scaled by the corner
//   scale), so one model stretches to any frame size; what the frame draws
//   after BeginFrameDraw is clipped to its rectangle (scissor in space mode
//   1, stencil in space mode 2).
// - UiFrame_Transparent: a frame with no window of its own.
// - UiFrame_SimpleBox: a translucent box with a white outline, clipped like
//   the model frame.
//
// Threads: construction and Update on the main thread, the draw helpers on
// the render thread (ui::FrameBase). The model frame owns its window file
// (kept open while the model lives) and its model; it releases the model
// before the file. Units: frame pixels; the corner scale is the factor the
// corner nodes are scaled by.
#include <memory>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "ui/framework/FrameBase.h"

class AnimationModel;

class UiFrame_Model : public ui::FrameBase {
public:
    static constexpr int32_t kCorners = 4;
    // The corner nodes in the order LT, RT, LB, RB.
    static const char16_t* const kCornerNodes[kCorners];

    // A file that cannot be read, is no parameter document or names no
    // model leaves the frame without a window (traced once here): it still
    // opens, closes and clips, and draws no window.
    UiFrame_Model(InitParamBase& param, const char16_t* windowFile, float cornerScale);
    ~UiFrame_Model() override;

    bool BeginFrameDraw(xgl::gs::Context& context) override;
    void EndFrameDraw(xgl::gs::Context& context) override;

    bool HasWindow() const;
    // The index of corner i's node in the model, -1 when it lacks it (that
    // corner then stays where the model put it).
    int32_t GetCornerNode(int32_t corner) const { return m_cornerNodes[corner]; }
    float GetCornerScale() const { return m_cornerScale; }
    // Null without a window.
    AnimationModel* GetWindowModel() const { return m_model.get(); }

private:
    // Corner placement, model drawing; render thread.
    void DrawWindow(xgl::gs::Context& context);

    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    std::unique_ptr<AnimationModel> m_model;
    int32_t m_cornerNodes[kCorners] = {-1, -1, -1, -1};
    float m_cornerScale = 1.0f;
};

namespace ui {
// What the model frames share (the window frames and the menu bars): the
// model a frame file names ("animation_model"), its file and document kept
// in the caller's handles while the model lives; null, traced once under
// the owner's name, when the file cannot be read, is no parameter document
// or names no model. Main thread.
std::unique_ptr<AnimationModel> LoadFrameModel(const char16_t* file, tpk::fs::FileBufferHandle& handle,
                                               tpk::TpoDocument& document, const char16_t* owner);
// Render phases 1 then 2 of a frame's model, depth test and writes off and
// the model library told to leave them so. Render thread.
void DrawFrameModel(xgl::gs::Context& context, AnimationModel& model);
}  // namespace ui

class UiFrame_Transparent : public ui::FrameBase {
public:
    using FrameBase::FrameBase;
};

class UiFrame_SimpleBox : public ui::FrameBase {
public:
    using FrameBase::FrameBase;
    // The box: (0.2, 0.2, 0.2, 0.5) while the frame's listener receives
    // input, else (0, 0, 0, 0.5), from (-1, -1) to (width + 1, height + 1),
    // outlined in white; then the clip.
    bool BeginFrameDraw(xgl::gs::Context& context) override;
    void EndFrameDraw(xgl::gs::Context& context) override;
};
