/*
 * Draws the background of a UI frame, as a model whose four corner nodes are moved to the frame's
 * corners or as a plain box with an outline, and then clips what follows to the frame. Both frame
 * types work as a bracket: BeginFrameDraw draws the background and sets the clip, the owner draws
 * its content, and EndFrameDraw ends the clip. The model is loaded once in the constructor,
 * together with the file handle and document it is built from, and its corners are placed again at
 * each draw. Loading and rendering are free functions in ui, which take the handle, document and
 * model from their caller.
 */
#include "ui/framework/UiFrame.h"

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "ui/framework/UiClip.h"

namespace {

using tpk::mt::Matrix;
namespace gpu = pal::gpu;

constexpr const char16_t* kModelKey = u"animation_model";

// Corner i's place on a frame of the size: LT, RT, LB, RB.
void CornerPlace(int32_t corner, int32_t width, int32_t height, float& x, float& y) {
    // Bit 0 of the index means right and bit 1 means bottom, which ties this to the order of
    // kCornerNodes. Corner 2 (LB) on a 640 by 480 frame gives (0, 480).
    x = (corner & 1) ? static_cast<float>(width) : 0.0f;
    y = (corner & 2) ? static_cast<float>(height) : 0.0f;
}

// The model pass draws with the context's own depth state, which the UI
// keeps off: depth test and writes off, and the model library told to
// leave them so.
class ModelDepthOff {
public:
    // The library's flags are saved before they are changed, so the destructor can put back
    // exactly what was set, including a keep-depth flag that was already on.
    explicit ModelDepthOff(xgl::gs::Context& context) : m_flags(tpm::GetModelRenderFlags()) {
        xgl::gs::RenderState& state = context.State();
        state.depthStencil.DepthEnable = 0;
        state.depthStencil.DepthWriteMask = 0;
        // The dirty bit marks the depth-stencil part as changed; writing the fields alone would
        // not announce it.
        state.dirty |= xgl::gs::kDirtyDepthStencil;
        tpm::SetModelRenderFlags(m_flags | tpm::kModelRenderKeepDepth);
    }
    // Only the library's flags are restored. The context's depth test and writes stay off after
    // the guard is gone.
    ~ModelDepthOff() { tpm::SetModelRenderFlags(m_flags); }
    ModelDepthOff(const ModelDepthOff&) = delete;
    ModelDepthOff& operator=(const ModelDepthOff&) = delete;

private:
    // The flags as they were before the guard, without the bit it adds.
    uint32_t m_flags;
};

}  // namespace

// The position in this array is the corner number CornerPlace decodes, so the two must change
// together.
const char16_t* const UiFrame_Model::kCornerNodes[kCorners] = {u"LT", u"RT", u"LB", u"RB"};

// On success the handle and the document stay open in the caller's hands and have to outlive the
// returned model. On failure the result is null and the reason is traced under the owner's name.
std::unique_ptr<AnimationModel> ui::LoadFrameModel(const char16_t* file, tpk::fs::FileBufferHandle& handle,
                                                   tpk::TpoDocument& document, const char16_t* owner) {
    // A null file becomes an empty path, so the path key and the traces below have a string to
    // work with.
    const char16_t* path = file ? file : u"";
    if (!handle.Open(tpk::fs::PathKey(path)) || !handle.Data()) {
        tpk::DebugPrint(u"%ls( window file not read : %ls)\n", owner, path);
        return nullptr;
    }
    if (!document.Attach(handle.Data(), static_cast<size_t>(handle.Size()))) {
        tpk::DebugPrint(u"%ls( not a parameter document : %ls)\n", owner, path);
        handle.Release();
        return nullptr;
    }
    auto model = std::make_unique<AnimationModel>();
    if (!model->CreateFromParameter(tpk::mt::kIdentityMatrix, document, kModelKey, 0)) {
        tpk::DebugPrint(u"%ls( no window model : %ls)\n", owner, path);
        // Undone in reverse order: the document reads the handle's bytes, so it is detached before
        // they are released.
        document.Detach();
        handle.Release();
        return nullptr;
    }
    return model;
}

void ui::DrawFrameModel(xgl::gs::Context& context, AnimationModel& model) {
    // The guard lives until the function returns and so covers both passes. With the depth test
    // off, whatever is drawn later lies on top, so the order of the two calls counts.
    ModelDepthOff depthOff(context);
    model.Render(context, 1, nullptr);
    model.Render(context, 2, nullptr);
}

UiFrame_Model::UiFrame_Model(InitParamBase& param, const char16_t* windowFile, float cornerScale)
    : FrameBase(param), m_cornerScale(cornerScale) {
    m_model = ui::LoadFrameModel(windowFile, m_file, m_document, u"UiFrame_Model");
    // A frame whose window failed to load remains usable: it draws no background but still clips
    // its content. The corner nodes are not looked up then, and they are read only when there is a
    // model.
    if (!m_model) return;
    for (int32_t i = 0; i < kCorners; ++i) m_cornerNodes[i] = m_model->Nodes().FindNodeIndex(kCornerNodes[i]);
}

UiFrame_Model::~UiFrame_Model() {
    // The model may point into the file's bytes.
    m_model.reset();
    m_document.Detach();
    m_file.Release();
}

bool UiFrame_Model::HasWindow() const { return m_model != nullptr; }

bool UiFrame_Model::BeginFrameDraw(xgl::gs::Context& context) {
    if (!FrameBase::BeginFrameDraw(context)) return false;
    // The window is drawn before the clip is set, so parts of its border that reach past the
    // frame's rectangle are not cut off. When the base refuses, neither happens and the caller
    // gets false.
    if (m_model) DrawWindow(context);
    const Rect& rect = *GetRect();
    ui::ClipFrameContent(context, GetSpaceMode(), rect.x, rect.y, rect.width, rect.height);
    return true;
}

// The space mode is read again here, not remembered from BeginFrameDraw, so it has to stay the
// same between the two calls.
void UiFrame_Model::EndFrameDraw(xgl::gs::Context& context) { ui::EndFrameClip(context, GetSpaceMode()); }

void UiFrame_Model::DrawWindow(xgl::gs::Context& context) {
    tpm::ModelGpuData& nodes = m_model->Nodes();
    const Rect& rect = *GetRect();
    for (int32_t i = 0; i < kCorners; ++i) {
        const int32_t node = m_cornerNodes[i];
        // A corner without a usable node index is skipped, and the remaining corners are still
        // placed.
        if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) continue;
        Matrix placement = tpk::mt::kIdentityMatrix;
        // The scale sits on the diagonal and the position in the last row, so the scale sizes the
        // corner piece without moving it. With a scale of 0.5 on a 640 by 480 frame, RB is drawn
        // at half size at (640, 480).
        for (int k = 0; k < 3; ++k) placement.m[k][k] = m_cornerScale;
        CornerPlace(i, rect.width, rect.height, placement.m[3][0], placement.m[3][1]);
        nodes.nodes[static_cast<size_t>(node)].world = placement;
    }
    // Has to come after all corners are written and before the render, so that the palette carries
    // this draw's matrices and a resized frame shows at once.
    nodes.CopyWorldMatricesToPalette();
    ui::DrawFrameModel(context, *m_model);
}

bool UiFrame_SimpleBox::BeginFrameDraw(xgl::gs::Context& context) {
    if (!FrameBase::BeginFrameDraw(context)) return false;
    const Rect& rect = *GetRect();
    const auto w = static_cast<float>(rect.width);
    const auto h = static_cast<float>(rect.height);
    // The box reaches one pixel past the frame on each side: a 200 by 100 frame is covered from
    // (-1,-1) to (201,101). It is therefore drawn before the clip is set.
    const float box[4][3] = {{w + 1.0f, -1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {w + 1.0f, h + 1.0f, 0.0f},
                             {-1.0f, h + 1.0f, 0.0f}};
    // The two fills share their alpha and differ in brightness: the frame whose listener is active
    // is dark grey, the others black.
    static constexpr float kWithInput[4] = {0.2f, 0.2f, 0.2f, 0.5f};
    static constexpr float kWithoutInput[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix,
                                                GetListener().active ? kWithInput : kWithoutInput,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), box, 4);
    // A line strip does not close itself, so the first corner is repeated as the fifth point to
    // draw the left side.
    const float outline[5][3] = {{-1.0f, -1.0f, 0.0f},
                                 {w + 1.0f, -1.0f, 0.0f},
                                 {w + 1.0f, h + 1.0f, 0.0f},
                                 {-1.0f, h + 1.0f, 0.0f},
                                 {-1.0f, -1.0f, 0.0f}};
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::LineStrip), outline, 5);
    ui::ClipFrameContent(context, GetSpaceMode(), rect.x, rect.y, rect.width, rect.height);
    return true;
}

void UiFrame_SimpleBox::EndFrameDraw(xgl::gs::Context& context) { ui::EndFrameClip(context, GetSpaceMode()); }
