/*
 * Sets up the camera, font and render state a HUD widget draws with, and converts points between
 * world, screen and widget space. The draw mode picks both the view and the projection matrix, and
 * SetupDrawState and ScreenToHud build on the same pair, so a point converted by the one lands
 * where the other draws it. HudProjectToScreen goes the other way, from the world through a scene
 * camera to pixels. Vectors are rows here, so in a product the left matrix applies first.
 */
#include "ui/hud/HudBase.h"

#include <cmath>
#include <utility>

#include "framework/scene/SceneCamera.h"
#include "game/soldiers/SoldierBase.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "ui/framework/Base.h"
#include "ui/framework/UiResource.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// The y flip of the perspective mode: the widget's +y runs down the screen.
constexpr Matrix kFlipY = {{{1.0f, 0.0f, 0.0f, 0.0f},
                            {0.0f, -1.0f, 0.0f, 0.0f},
                            {0.0f, 0.0f, 1.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f, 1.0f}}};
constexpr float kPlainEdge[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Width over height, 1 for an empty viewport so that the division is never by zero. A 1280 x 360
// half gives about 3.56, where the full 1280 x 720 gives 1.78.
float Aspect(const HudViewport& viewport) {
    return viewport.height > 0 ? static_cast<float>(viewport.width) / static_cast<float>(viewport.height) : 1.0f;
}

// A 4 x 4 matrix in double precision: a depth near the far plane projects
// to within a float step of 1, which a float inverse would turn back into an
// error of whole units.
using Matrix64 = double[4][4];

void Widen(const Matrix& in, Matrix64& out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = static_cast<double>(in.m[r][c]);
}

// Gauss-Jordan with partial pivoting; false (out untouched) for a singular matrix.
bool Invert(const Matrix64& in, Matrix64& out) {
    // The input goes left and the identity right; reducing the left half to the identity turns the
    // right half into the inverse. Working on a copy also lets in and out be the same matrix.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Even the largest candidate is zero, so no row can supply this column. Only an exact zero
        // counts as singular.
        if (a[pivot][c] == 0.0) return false;
        for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const double scale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            // Copied first, because the loop overwrites a[r][c] when k reaches c.
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = a[r][c + 4];
    return true;
}

// Row vector times matrix, column c.
double Column(const double (&p)[4], const Matrix64& m, int c) {
    return p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c];
}

}  // namespace

HudSoldierLink::HudSoldierLink(SoldierBase* soldier) : m_soldier(soldier) {
    if (soldier) m_handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier->LockSelf());
}

// The raw pointer is valid only while keep holds the object, so the caller must let keep live as
// long as it uses the result. Null once the object is gone.
SoldierBase* HudSoldierLink::Lock(xgs::game::SceneObjectHandle& keep) const {
    keep = m_handle.Lock();
    return keep ? m_soldier : nullptr;
}

Matrix HudBase::GetViewMatrix(const HudViewport&) const {
    return m_drawMode == HudDrawMode::Screen ? tpk::mt::kIdentityMatrix : kFlipY;
}

// Screen mode makes one unit one pixel of the viewport. Perspective mode takes only the aspect
// from it, so the visible height at a given depth is the same for any viewport size.
Matrix HudBase::GetProjection(const HudViewport& viewport) const {
    Matrix projection;
    if (m_drawMode == HudDrawMode::Screen) {
        Matrix::OrthographicOffCenter(projection, 0.0f, 0.0f, static_cast<float>(viewport.width),
                                      static_cast<float>(viewport.height), 0.0f, 1.0f);
    } else {
        Matrix::PerspectiveFov(projection, kFieldOfView, Aspect(viewport), kNear, kFar);
    }
    return projection;
}

void HudBase::SetupDrawState(xgl::gs::Context& context, const HudViewport& viewport) const {
    // The font is shared, so settings left by the previous user are reset before the widget draws;
    // without a current font this is skipped.
    if (xgl::Font* font = UiResource::CurrentFont()) {
        font->SetScale(1.0f, 1.0f);
        font->SetLetterSpacing(0.0f);
        font->SetWrapWidth(xgl::Font::kNoWrap);
        font->SetBorder(xgl::Font::kMaterialPlain, kPlainEdge, 0.0f);
        // The window's height, not the viewport's: two players' halves
        // keep the text size of one.
        const float pixelScale =
            m_drawMode == HudDrawMode::Perspective ? ui::MenuTextPixelScale(ui::GetScreenSize().height) : 1.0f;
        font->SetPixelScale(pixelScale, pixelScale);
    }
    Matrix view;
    // m_world comes first, so a widget is placed and turned in its own y-down space and flipped
    // afterwards.
    Matrix::Multiply(view, m_world, GetViewMatrix(viewport));
    xgl::ren::DeferredRenderSystem::SetCamera(view, GetProjection(viewport));
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    if (m_drawMode == HudDrawMode::Screen) {
        xgl::ren::DrawUtility::SetOverlay(1);
        return;
    }
    xgl::ren::DrawUtility::SetOverlay(0);
    xgl::gs::RenderState& state = context.State();
    // The state is marked dirty only when a value really changes, so consecutive widgets cause no
    // needless update.
    if (state.depthStencil.DepthEnable != 0 || state.depthStencil.DepthWriteMask != 0) {
        state.depthStencil.DepthEnable = 0;
        state.depthStencil.DepthWriteMask = 0;
        state.dirty |= xgl::gs::kDirtyDepthStencil;
    }
}

// Takes x and y in viewport pixels and z as a depth in the view space of the HUD. The result is in
// the space m_world maps into, as m_world is left out of the product.
Vector HudBase::ScreenToHud(const Vector& point, const HudViewport& viewport) const {
    Matrix product;
    Matrix::Multiply(product, GetViewMatrix(viewport), GetProjection(viewport));
    Matrix64 m, inverse;
    Widen(product, m);
    if (!Invert(m, inverse)) return {point.x, point.y, point.z, 1.0f};
    const double p[4] = {point.x, point.y, point.z, 1.0};
    const double w = viewport.width > 0 ? viewport.width : 1.0;
    const double h = viewport.height > 0 ? viewport.height : 1.0;
    // The pixel x and y in p do not disturb this: the z and w columns of both projections depend
    // on z alone.
    const double depthW = Column(p, m, 3);
    // Pixels to the -1 to 1 range with y up: in a 1280 x 720 viewport, (960, 180) becomes (0.5,
    // 0.5).
    const double ndc[4] = {2.0 * p[0] / w - 1.0, 1.0 - 2.0 * p[1] / h, depthW != 0.0 ? Column(p, m, 2) / depthW : 0.0,
                           1.0};
    const double x = Column(ndc, inverse, 0), y = Column(ndc, inverse, 1), z = Column(ndc, inverse, 2);
    const double out = Column(ndc, inverse, 3);
    if (out == 0.0) return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1.0f};
    return {static_cast<float>(x / out), static_cast<float>(y / out), static_cast<float>(z / out), 1.0f};
}

// The mode is set after the base constructor has run, so it replaces whatever mode the base
// started with.
MultiPlayHud_Base::MultiPlayHud_Base(const InitParam& param) : HudBase(param), m_soldier(param.soldier) {
    SetDrawMode(HudDrawMode::Perspective);
}

Vector HudProjectToScreen(const Vector& world, const xgs::game::SceneCamera& camera, const HudViewport& viewport) {
    const xgs::game::ViewRect& own = camera.GetRect();
    // The aspect is that of the camera's own rectangle, to match the picture it renders; the
    // viewport sets the pixel scale and serves only as fallback here.
    const float aspect =
        own.height > 0 ? static_cast<float>(own.width) / static_cast<float>(own.height) : Aspect(viewport);
    Matrix projection;
    Matrix::PerspectiveFov(projection, camera.fov, aspect, camera.zNear, camera.zFar);
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    // The half-size offsets sit in the last row and so are multiplied by w, which the later
    // division removes. At width 1280, clip x 1 with w 2 gives 640 + 1280 = 1920, then 960 pixels.
    const Matrix pixels = {{{w / 2.0f, 0.0f, 0.0f, 0.0f},
                            {0.0f, -h / 2.0f, 0.0f, 0.0f},
                            {0.0f, 0.0f, 1.0f, 0.0f},
                            {w / 2.0f, h / 2.0f, 0.0f, 1.0f}}};
    Matrix m;
    Matrix::Multiply(m, camera.GetViewMatrix(), projection);
    Matrix::Multiply(m, m, pixels);
    Vector out = Vector::Transform({world.x, world.y, world.z, 1.0f}, m);
    // On the camera plane nothing can be divided, so x and y come back unscaled and w 0 marks the
    // case.
    if (std::fabs(out.w) == 0.0f) return out;
    out.x /= out.w;
    out.y /= out.w;
    // Negative w means behind the camera. It stays in the result, so a caller can tell such points
    // by its sign; z is never divided by w.
    if (out.w < 0.0f) {
        out.x = -out.x;
        out.y = -out.y;
        out.z = -out.z;
    }
    return out;
}
