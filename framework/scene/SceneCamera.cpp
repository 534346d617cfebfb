/*
 * Turns a camera's world matrix and lens values into the data that culling, sun shadows and the
 * screen pass work from. UpdateProjection is the main-thread entry: it stores the rectangle,
 * rebuilds the frustum planes and the occlusion frustum from m_world, then fits one or two
 * cascades when they are enabled. World matrix, fov, clip distances and sun direction must
 * therefore be set before it runs. DrawOverlay comes later on the render thread and reads the
 * stored rectangle and the widget list. World matrices hold the axes in rows 0 to 2 and the
 * position in row 3, and the camera looks along +z.
 */
#include "framework/scene/SceneCamera.h"

#include <cmath>

#include "framework/scene/SceneView.h"

namespace xgs::game {

namespace tm = tpk::mt;

namespace {

constexpr uint32_t kCameraProperties = 11;
constexpr uint32_t kCameraMask = 0x30000000;
constexpr uint32_t kCascadeProperties = 1;
constexpr uint32_t kCascadeMask = 0x40000000;
constexpr float kLightDistance = 1200.0f;
constexpr float kShadowDepthBias = 0.1f;
// Corner indexes into FitCascade's corners: 0 to 3 on the near rectangle, 4 to 7 behind them on
// the far one. The rows are the near, top, left, bottom and right faces. The far face is not
// listed, so it never yields a cull plane.
constexpr int kSliceFaces[5][4] = {{3, 2, 1, 0}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

tm::Vector Point(const tm::Vector& p, const tm::Matrix& world) {
    return tm::Vector::Transform({p.x, p.y, p.z, 1.0f}, world);
}

// With w at 0 the translation row drops out, so only the rotation part of the matrix acts on d.
tm::Vector Direction(const tm::Vector& d, const tm::Matrix& world) {
    return tm::Vector::Transform({d.x, d.y, d.z, 0.0f}, world);
}

// A plane {n, d} through p with normal n, turned so that `inside` is kept.
tm::Vector PlaneFacing(tm::Vector normal, const tm::Vector& p, const tm::Vector& inside) {
    tm::Vec3Normalize(normal);
    float d = tm::Vec3Dot(normal, p);
    // A negative distance puts `inside` on the rejected side. Normal and d are negated together,
    // which leaves the plane where it is and swaps the kept half, so callers need not care about
    // the winding of their points.
    if (tm::Vec3Dot(normal, inside) - d < 0.0f) {
        normal = tm::Vec3Scale(normal, -1.0f);
        d = -d;
    }
    return {normal.x, normal.y, normal.z, d};
}

float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Gift wrapping over at most eight points; indexes of the hull in order.
int ConvexHull2(const float (*pts)[2], int count, int* hull) {
    // The lowest point, leftmost on a tie, is certain to be a hull corner, which the walk needs as
    // its start.
    int start = 0;
    for (int i = 1; i < count; ++i)
        if (pts[i][1] < pts[start][1] || (pts[i][1] == pts[start][1] && pts[i][0] < pts[start][0])) start = i;
    int n = 0;
    int current = start;
    do {
        hull[n++] = current;
        int candidate = (current + 1) % count;
        for (int i = 0; i < count; ++i) {
            if (i == current) continue;
            const float turn = Cross2(pts[candidate][0] - pts[current][0], pts[candidate][1] - pts[current][1],
                                      pts[i][0] - pts[current][0], pts[i][1] - pts[current][1]);
            const float di = std::hypot(pts[i][0] - pts[current][0], pts[i][1] - pts[current][1]);
            const float dc = std::hypot(pts[candidate][0] - pts[current][0], pts[candidate][1] - pts[current][1]);
            // A negative turn means i lies to the right of the line to the candidate, so the walk
            // ends with the other points on its left and runs counter-clockwise. On a tie the
            // farther point wins, which skips points in the middle of an edge and replaces a
            // candidate that coincides with the current point.
            if (turn < 0.0f || (turn == 0.0f && di > dc)) candidate = i;
        }
        current = candidate;
    } while (current != start && n < count);
    // The n < count test ends the walk even if rounding keeps it from meeting its start again, so
    // hull needs room for count entries and no more.
    return n;
}

}  // namespace

void OcclusionCameraRecord::SetUp(const tpk::ut::SmartPtr<OcclusionCell>& newCell, const tm::Matrix& matrix,
                                  uint32_t props) {
    // Sets the record up for a new library camera and marks it pending. Mask, owner, frustum and
    // cull planes are not touched here; the camera's constructor fills in the first two and the
    // fitting code the others.
    cell = newCell;
    cameraToCell = matrix;
    properties = props;
    requestOwner = nullptr;
    pending = true;
    library = pal::occlusion::Camera::Create();
    if (cell) library->SetCell(cell->library);
}

SceneCamera::SceneCamera(InitParamBase& param) {
    for (auto& plane : m_planes) plane = {};
    m_viewIndex = param.viewIndex;
    m_rect = param.rect;
    m_world = param.world;
    m_occlusion.SetUp(param.cell, m_world, kCameraProperties);
    m_occlusion.mask = kCameraMask;
    m_occlusion.owner = this;
    for (Cascade& cascade : m_cascades) {
        // Cascades start with an identity matrix because their real one depends on the sun and the
        // view slice; FitCascade writes it later.
        cascade.occlusion.SetUp(param.cell, tm::kIdentityMatrix, kCascadeProperties);
        cascade.occlusion.mask = kCascadeMask;
        cascade.occlusion.owner = this;
    }
    param.self.Reset();
    // This is the first owning handle to the new object. It stays in param, whose destructor
    // resets it, so the creator must take its own handle before param goes away or the camera is
    // destroyed with it. The camera keeps only a weak handle to itself, since a strong one would
    // hold it alive forever.
    param.self = tpk::ut::SmartPtr<SceneCamera>(this);
    m_self = tpk::ut::WeakPtr<SceneCamera>(param.self);
    m_alive = true;
}

SceneCamera::~SceneCamera() {
    // Widgets go first, while the rest of the camera still exists. In each record the library
    // camera is then let go before the cell it was placed in.
    m_huds.clear();
    for (Cascade& cascade : m_cascades) {
        cascade.occlusion.library.reset();
        cascade.occlusion.cell.Reset();
    }
    m_occlusion.library.reset();
    m_occlusion.cell.Reset();
    m_self.Reset();
}

void SceneCamera::OnViewDrawEnd(OverlayContext& context, uint32_t) {
    for (size_t i = 0; i < m_huds.size(); ++i)
        if (m_huds[i]) m_huds[i]->OnViewDrawEnd(context);
}

float SceneCamera::ZoomRatio() const {
    if (!zoomScaled) return 1.0f;
    // Example: baseFov 0.7854 and fov 0.3927 give 0.1989 / 0.4142, about 0.48, so halving the
    // angle slightly more than halves the ratio.
    return std::tan(fov * 0.5f) / std::tan(baseFov * 0.5f);
}

tm::Matrix SceneCamera::GetViewMatrix() const {
    tm::Matrix inverse;
    tm::Matrix::Inverse(inverse, m_world);
    // Negating columns 0 and 2 is the half turn. A point 2 to the side and 10 ahead, (2, 0, 10) in
    // camera space, becomes (-2, 0, -10), so what lies in front has negative view z. FitCascade
    // repeats the step for the light.
    for (int r = 0; r < 4; ++r) {
        inverse.m[r][0] = -inverse.m[r][0];
        inverse.m[r][2] = -inverse.m[r][2];
    }
    return inverse;
}

void SceneCamera::ComputeFrustumPlanes(Planes& planes, float fov, float aspect, float zNear, float zFar,
                                       const tm::Matrix& world) {
    const float ty = std::tan(fov * 0.5f);
    const float tx = ty * aspect;
    const tm::Vector origin{0, 0, 0, 1};
    // Three camera-space points per plane: near, far, left, right, top, bottom.
    const tm::Vector points[6][3] = {
        {{1, 0, zNear, 1}, {0, 1, zNear, 1}, {0, 0, zNear, 1}},
        {{0, 1, zFar, 1}, {1, 0, zFar, 1}, {0, 0, zFar, 1}},
        {{-tx, ty, 1, 1}, {-tx, -ty, 1, 1}, origin},
        {{tx, -ty, 1, 1}, {tx, ty, 1, 1}, origin},
        {{tx, ty, 1, 1}, {-tx, ty, 1, 1}, origin},
        {{-tx, -ty, 1, 1}, {tx, -ty, 1, 1}, origin},
    };
    // A point on the view axis halfway between the clip distances lies within the six planes, so
    // it can tell PlaneFacing which side to keep. With 0.1 and 1000 it sits at depth 500.05.
    const tm::Vector inside = Point({0, 0, (zNear + zFar) * 0.5f, 1}, world);
    for (int i = 0; i < 6; ++i) {
        const tm::Vector& a = points[i][0];
        const tm::Vector& b = points[i][1];
        const tm::Vector& c = points[i][2];
        // Edges are crossed in camera space and only the result is turned into the world, which is
        // right for a world matrix that rotates and moves without uneven scaling.
        const tm::Vector normal = Direction(tm::Vec3Cross(tm::Vec3Sub(a, c), tm::Vec3Sub(b, c)), world);
        planes[i] = PlaneFacing(normal, Point(c, world), inside);
    }
}

bool SceneCamera::SphereInFrustum(const Planes& planes, const tm::Vector& centre, float radius) {
    for (const tm::Vector& plane : planes)
        if (tm::Vec3Dot(plane, centre) - plane.w + radius < 0.0f) return false;
    return true;
}

void SceneCamera::UpdateProjection(const ViewRect& rect) {
    m_rect = rect;
    // An empty height would divide by zero, so the aspect falls back to 1.
    const float aspect = rect.height > 0 ? static_cast<float>(rect.width) / static_cast<float>(rect.height) : 1.0f;
    ComputeFrustumPlanes(m_planes, fov, aspect, zNear, zFar, m_world);
    m_occlusion.cameraToCell = m_world;
    const float t = zNear * std::tan(fov * 0.5f);
    const float n = t * aspect;
    // Half extents on the near plane, the upper limit before the lower. With zNear 0.1, fov 0.7854
    // and aspect 16:9, t is about 0.041 and n about 0.074.
    const float frustum[6] = {-n, n, t, -t, zNear, zFar};
    for (int i = 0; i < 6; ++i) m_occlusion.frustum[i] = frustum[i];
    m_occlusion.orthographic = false;
    // A single cascade covers 0.1 to 120; any other count gives 0.1 to 27.5 and 27.5 to 120, which
    // meet without a gap. With cascades disabled the records keep their last fit.
    if (cascadesEnabled && cascadeCount == 1) {
        FitCascade(0, aspect, kCascadeSlices[0], kCascadeSlices[2]);
    } else if (cascadesEnabled) {
        FitCascade(0, aspect, kCascadeSlices[0], kCascadeSlices[1]);
        FitCascade(1, aspect, kCascadeSlices[1], kCascadeSlices[2]);
    }
}

void SceneCamera::FitCascade(int index, float aspect, float sliceNear, float sliceFar) {
    Cascade& cascade = m_cascades[index];
    tm::Vector sun{sunDirection.x, sunDirection.y, sunDirection.z, 0.0f};
    // A zero sun direction has no axis to build on, so the light then shines straight down.
    if (tm::Vec3Normalize(sun) == 0.0f) sun = {0.0f, -1.0f, 0.0f, 0.0f};
    const tm::Vector position = m_world.GetRow(3);
    // The light's eye sits 1200 units up-sun of the camera, so a corner 100 units down-sun of the
    // camera has light depth 1300.
    const tm::Vector eye = tm::Vec3Sub(position, tm::Vec3Scale(sun, kLightDistance));

    const float ty = std::tan(fov * 0.5f);
    tm::Vector corners[8];
    for (int k = 0; k < 8; ++k) {
        const float d = k < 4 ? sliceNear : sliceFar;
        const int c = k % 4;
        const float sx = (c == 0 || c == 3) ? 1.0f : -1.0f;
        const float sy = c < 2 ? 1.0f : -1.0f;
        corners[k] = Point({sx * d * ty * aspect, sy * d * ty, d, 1.0f}, m_world);
    }

    // Light basis: depth along the sun, the side axis across the camera's view.
    tm::Vector forward = m_world.GetRow(2);
    tm::Vector side = tm::Vec3Cross(sun, forward);
    // The cross product vanishes when the camera looks along the sun. The camera's up axis is
    // tried next, then world x, so that the basis keeps three real axes.
    if (tm::Vec3Normalize(side) == 0.0f) {
        side = tm::Vec3Cross(sun, m_world.GetRow(1));
        if (tm::Vec3Normalize(side) == 0.0f) side = tm::Vec3Cross(sun, tm::Vector{1, 0, 0, 0});
        tm::Vec3Normalize(side);
    }
    const tm::Vector up = tm::Vec3Cross(sun, side);
    float local[8][3];
    float minX = 3.4e38f, maxX = -3.4e38f, minY = 3.4e38f, maxY = -3.4e38f, maxZ = -3.4e38f;
    for (int k = 0; k < 8; ++k) {
        const tm::Vector rel = tm::Vec3Sub(corners[k], eye);
        local[k][0] = tm::Vec3Dot(rel, side);
        local[k][1] = tm::Vec3Dot(rel, up);
        local[k][2] = tm::Vec3Dot(rel, sun);
        minX = std::fmin(minX, local[k][0]);
        maxX = std::fmax(maxX, local[k][0]);
        minY = std::fmin(minY, local[k][1]);
        maxY = std::fmax(maxY, local[k][1]);
        maxZ = std::fmax(maxZ, local[k][2]);
    }
    const float halfX = (maxX - minX) * 0.5f;
    const float halfY = (maxY - minY) * 0.5f;
    // The box is symmetric about its own axis, so the offset of the slice moves into the matrix
    // origin below. For x from -10 to 30 the half width is 20 and the origin shifts 10 along side.
    // Depth starts 1 unit from the light rather than at the slice, which leaves casters in front
    // of the slice inside.
    const float frustum[6] = {-halfX, halfX, halfY, -halfY, 1.0f, maxZ};
    for (int i = 0; i < 6; ++i) cascade.occlusion.frustum[i] = frustum[i];
    cascade.occlusion.orthographic = true;
    tm::Matrix basis;
    basis.SetRow(0, {side.x, side.y, side.z, 0.0f});
    basis.SetRow(1, {up.x, up.y, up.z, 0.0f});
    basis.SetRow(2, {sun.x, sun.y, sun.z, 0.0f});
    const tm::Vector centre =
        tm::Vec3Add(eye, tm::Vec3Add(tm::Vec3Scale(side, (minX + maxX) * 0.5f), tm::Vec3Scale(up, (minY + maxY) * 0.5f)));
    basis.SetRow(3, {centre.x, centre.y, centre.z, 1.0f});
    cascade.occlusion.cameraToCell = basis;

    // Cull planes that keep the casters whose shadows can reach the slice.
    std::vector<tm::Vector> planes;
    tm::Vector sliceCentre{0, 0, 0, 1};
    for (const tm::Vector& c : corners) sliceCentre = tm::Vec3Add(sliceCentre, tm::Vec3Scale(c, 0.125f));
    float flat[8][2];
    for (int k = 0; k < 8; ++k) {
        flat[k][0] = local[k][0];
        flat[k][1] = local[k][1];
    }
    int hull[8];
    // Seen along the sun, the outline of the slice is the hull of its projected corners. Each hull
    // edge swept along the sun gives a side plane of the volume whose shadows can fall on the
    // slice.
    const int hullCount = ConvexHull2(flat, 8, hull);
    for (int i = 0; i < hullCount && hullCount >= 3; ++i) {
        const tm::Vector& a = corners[hull[i]];
        const tm::Vector& b = corners[hull[(i + 1) % hullCount]];
        const tm::Vector normal = tm::Vec3Cross(tm::Vec3Sub(b, a), sun);
        if (tm::Vec3LengthSq(normal) == 0.0f) continue;
        planes.push_back(PlaneFacing(normal, a, sliceCentre));
    }
    for (const auto& face : kSliceFaces) {
        const tm::Vector& a = corners[face[0]];
        tm::Vector normal = tm::Vec3Cross(tm::Vec3Sub(corners[face[1]], a), tm::Vec3Sub(corners[face[2]], a));
        if (tm::Vec3Normalize(normal) == 0.0f) continue;
        // Inward normals: a face whose inward normal points against the sun is
        // on the slice's far side from the light and bounds the casters there;
        // faces toward the light do not, casters lie beyond them.
        if (tm::Vec3Dot(normal, tm::Vec3Sub(sliceCentre, a)) < 0.0f) normal = tm::Vec3Scale(normal, -1.0f);
        // A face edge-on to the sun gives 0 and is kept, because a shadow travelling along it
        // cannot cross it.
        if (tm::Vec3Dot(normal, sun) > 0.0f) continue;
        planes.push_back({normal.x, normal.y, normal.z, tm::Vec3Dot(normal, a)});
    }
    // If no plane could be built, the record keeps the planes of its previous fit.
    if (!planes.empty()) cascade.occlusion.cullPlanes = std::move(planes);

    tm::Matrix::PerspectiveFov(cascade.sliceProjection, fov, aspect, sliceNear, sliceFar);

    // Shadow-map matrices from the slice's corners as the projection sees them.
    tm::Vector boxCorners[8];
    SceneView::ComputeFrustumCorners(boxCorners, GetViewMatrix(), cascade.sliceProjection);
    tm::Matrix lightEye = basis;
    // Same axes as the occlusion matrix but placed at the uncentred eye; the centring is done on
    // lightView once the extents are known.
    lightEye.SetRow(3, {eye.x, eye.y, eye.z, 1.0f});
    tm::Matrix lightView;
    tm::Matrix::Inverse(lightView, lightEye);
    for (int r = 0; r < 4; ++r) {
        lightView.m[r][0] = -lightView.m[r][0];
        lightView.m[r][2] = -lightView.m[r][2];
    }
    float vMinX = 3.4e38f, vMaxX = -3.4e38f, vMinY = 3.4e38f, vMaxY = -3.4e38f, vMinZ = 3.4e38f;
    for (const tm::Vector& corner : boxCorners) {
        const tm::Vector v = tm::Vector::Transform(corner, lightView);
        vMinX = std::fmin(vMinX, v.x);
        vMaxX = std::fmax(vMaxX, v.x);
        vMinY = std::fmin(vMinY, v.y);
        vMaxY = std::fmax(vMaxY, v.y);
        // View z is negative ahead of the light, so the smallest value belongs to the farthest
        // corner.
        vMinZ = std::fmin(vMinZ, v.z);
    }
    // Shifts the translation so that the slice is centred on the light axis, which lets the
    // projection scale x and y without an offset.
    lightView.m[3][0] -= (vMinX + vMaxX) * 0.5f;
    lightView.m[3][1] -= (vMinY + vMaxY) * 0.5f;
    cascade.lightView = lightView;
    const float extentX = vMaxX - vMinX > 0.0f ? vMaxX - vMinX : 1.0f;
    const float extentY = vMaxY - vMinY > 0.0f ? vMaxY - vMinY : 1.0f;
    // Maps view z to (z + 0.1) / (vMinZ + 0.1). With vMinZ at -1300.1, z of -0.1 gives 0, -650.1
    // gives 0.5 and -1300.1 gives 1. The fallbacks to 1 here and in the extents avoid a division
    // by zero.
    const float depthScale = vMinZ + kShadowDepthBias != 0.0f ? 1.0f / (vMinZ + kShadowDepthBias) : 1.0f;
    tm::Matrix projection = {};
    projection.m[0][0] = 2.0f / extentX;
    projection.m[1][1] = 2.0f / extentY;
    projection.m[2][2] = depthScale;
    projection.m[3][2] = kShadowDepthBias * depthScale;
    projection.m[3][3] = 1.0f;
    cascade.lightProjection = projection;
    cascade.trailer[0] = 0.0f;
    cascade.trailer[2] = 0.0f;
    cascade.trailer[3] = 1.0f;
}

void SceneCamera::DrawOverlay(OverlayContext& context) {
    if (!m_alive || !hudPassEnabled.load(std::memory_order_relaxed)) return;
    Viewport kept = context.GetViewport();
    // Ratio from logical to real pixels, applied to the rectangle's size: 1920 over 1280 is 1.5,
    // so a width of 640 becomes 960.
    const float scaleX = context.LogicalWidth() > 0.0f ? context.BackBufferWidth() / context.LogicalWidth() : 1.0f;
    const float scaleY = context.LogicalHeight() > 0.0f ? context.BackBufferHeight() / context.LogicalHeight() : 1.0f;
    const float offsetX = context.IsLetterboxed() ? context.LetterboxLeft() : 0.0f;
    const float offsetY = context.IsLetterboxed() ? context.LetterboxTop() : 0.0f;
    Viewport own;
    own.x = static_cast<float>(m_rect.x) + offsetX;
    own.y = static_cast<float>(m_rect.y) + offsetY;
    own.width = static_cast<float>(m_rect.width) * scaleX;
    own.height = static_cast<float>(m_rect.height) * scaleY;
    // The viewport kept is the frame's own, already in back-buffer pixels
    // (the letterboxed picture): moved by the offset again it would push
    // what draws after the pass (the UI) off the picture.
    context.SetViewport(own);
    OnDraw(context);
    // Set again because OnDraw is virtual and may leave another viewport behind; the widgets must
    // start from the camera's own.
    context.SetViewport(own);
    for (size_t i = 0; i < m_huds.size(); ++i)
        if (m_huds[i]) m_huds[i]->Draw(context, m_rect);
    // Position and size come back as they were found, but the depth range is put to the full 0 to
    // 1 whatever it was.
    kept.minDepth = 0.0f;
    kept.maxDepth = 1.0f;
    context.SetViewport(kept);
}

}  // namespace xgs::game
