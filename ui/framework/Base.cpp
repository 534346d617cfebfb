/*
 * Gives UI objects their layer, their answers to broadcast messages and the camera and render
 * state they draw with. SetKind stores the kind and space mode that everything else depends on:
 * the kind filters messages in OnMessage, the mode chooses the branch in the camera methods and in
 * SetupDrawState. SetupDrawState runs at the start of a draw and pulls in the matrices, the screen
 * size and the registered menu font. The font pointer is the one piece of state shared by all
 * objects.
 */
#include "ui/framework/Base.h"

#include <atomic>

#include "framework/ui/ScreenObject.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"

namespace ui {

namespace {

using tpk::mt::Matrix;

constexpr float kMenuFieldOfView = 1.0f;
constexpr float kMenuNear = 0.01f;
constexpr float kMenuFar = 4000.0f;
// The screen size the menus are laid out for.
constexpr float kLayoutHeight = 720.0f;
constexpr ScreenSize kFallbackSize{1280, 720};

// The fixed menu camera: a tenth of a unit per unit, y up, ten units back.
constexpr Matrix kMenuCamera = {{{0.1f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, -0.1f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 0.1f, 0.0f},
                                 {0.0f, 0.0f, -10.0f, 1.0f}}};

// Atomic because one thread registers the font while another reads it; the pointer does not own
// the font.
std::atomic<xgl::Font*> g_menuFont{nullptr};

}  // namespace

// Entry 0 only pads the table so that the kind can index it directly: kind 4 gives layer 2.
int32_t Base::LayerOfKind(int32_t kind) {
    static constexpr int32_t kLayers[] = {-1, 5, 3, 4, 2, 6, 7};
    return kind >= 1 && kind <= 6 ? kLayers[kind] : -1;
}

// A kind without a layer is still stored and still receives messages; only the layer stays as it
// was.
void Base::SetKind(int32_t kind, int32_t spaceMode) {
    m_kind = kind;
    m_spaceMode = spaceMode;
    const int32_t layer = LayerOfKind(kind);
    if (layer >= 0) SetLayer(layer);
}

// The type is checked before the cast, since later types may carry a different record behind the
// same pointer.
bool Base::OnMessage(uint32_t type, void* message) {
    // Records of the later types are the screen families' own.
    if (type > xgs::ui::kUiMessageQuery) return true;
    auto* record = static_cast<xgs::ui::UiMessage*>(message);
    if (!record || record->target != m_kind) return true;
    switch (type) {
    case xgs::ui::kUiMessageCloseRequest:
        // The hook runs first, so the object can react before its closing is requested.
        OnCloseRequest();
        RequestClose();
        break;
    case xgs::ui::kUiMessageCloseNow:
        Close();
        break;
    case xgs::ui::kUiMessageQuery:
        // Left untouched when no object of the kind exists, which is how the sender learns the
        // answer.
        record->answered = 1;
        break;
    default:
        break;
    }
    return true;
}

Matrix Base::GetViewMatrix() const { return m_spaceMode == kSpaceScreen ? tpk::mt::kIdentityMatrix : kMenuCamera; }

// The division for the aspect is sound because GetScreenSize never returns a zero height.
Matrix Base::GetProjection() const {
    const ScreenSize size = GetScreenSize();
    Matrix projection;
    if (m_spaceMode == kSpaceScreen) {
        Matrix::OrthographicOffCenter(projection, 0.0f, 0.0f, static_cast<float>(size.width),
                                      static_cast<float>(size.height), 0.0f, 1.0f);
    } else {
        Matrix::PerspectiveFov(projection, kMenuFieldOfView,
                               static_cast<float>(size.width) / static_cast<float>(size.height), kMenuNear, kMenuFar);
    }
    return projection;
}

void Base::SetupDrawState(xgl::gs::Context& context) const {
    if (xgl::Font* font = GetMenuFont()) {
        font->SetScale(1.0f, 1.0f);
        font->SetWrapWidth(xgl::Font::kNoWrap);
        font->SetLetterSpacing(0.0f);
        // The font is shared by all menus, so the scale is written on every call, 1 included;
        // otherwise the previous object's scale would remain.
        const float pixelScale = m_spaceMode == kSpaceMenuScaledText ? MenuTextPixelScale(GetScreenSize().height) : 1.0f;
        font->SetPixelScale(pixelScale, pixelScale);
    }
    // Both getters are virtual, so an object that overrides its camera gets it here too.
    xgl::ren::DeferredRenderSystem::SetCamera(GetViewMatrix(), GetProjection());
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    if (m_spaceMode == kSpaceScreen) {
        xgl::ren::DrawUtility::SetDepthTest(0);
        return;
    }
    xgl::gs::RenderState& state = context.State();
    // The state is marked dirty only when something changes, sparing a needless update.
    if (state.depthStencil.DepthEnable != 0 || state.depthStencil.DepthWriteMask != 0) {
        state.depthStencil.DepthEnable = 0;
        state.depthStencil.DepthWriteMask = 0;
        state.dirty |= xgl::gs::kDirtyDepthStencil;
    }
}

ScreenSize GetScreenSize() {
    const xgl::gs::Device& device = xgl::gs::Device::Get();
    // The letterboxed picture, which the frame's viewport covers: a
    // projection of the whole window's aspect would stretch the menus
    // inside a 16:9 picture and place flat-space pixels off it.
    const auto width = static_cast<int32_t>(device.GetPictureWidth());
    const auto height = static_cast<int32_t>(device.GetPictureHeight());
    // Also covers a picture without area, not just a missing device.
    if (width <= 0 || height <= 0) return kFallbackSize;
    return {width, height};
}

// A height of 720 gives 2 and 1080 gives 3.
float MenuTextPixelScale(int32_t screenHeight) { return static_cast<float>(screenHeight) * 2.0f / kLayoutHeight; }

void SetMenuFont(xgl::Font* font) { g_menuFont.store(font); }
xgl::Font* GetMenuFont() { return g_menuFont.load(); }

}  // namespace ui
