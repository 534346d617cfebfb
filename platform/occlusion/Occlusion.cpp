/*
 * Tests boxes held in a cell against a camera's planes, bit mask and distance limits, then replays
 * the survivors to a commander. The work is split in two: resolving snapshots the camera, tests
 * the objects under the cell's lock and queues a result, and processing takes the oldest result
 * and turns it into a fixed sequence of commands. The queue, under a lock of its own, is what
 * joins the two halves. Queued results hold shared handles, so a visible object lives until its
 * view is processed, while the cell itself lists objects by raw pointer and relies on their
 * destructor to remove them.
 */
#include "platform/occlusion/Occlusion.h"

#include <algorithm>
#include <cmath>

#include "platform/os/TraceLine.h"

namespace pal::occlusion {

namespace {

std::atomic<uint32_t> g_flags{0};

// With row vectors the product applies a first and b second, so the order of the arguments
// matters.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    // Every element of a and b read once (this runs for every object of
    // every view); the sums keep their order.
    float bm[4][4];
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c) bm[k][c] = b.m[k][c];
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        const float ar[4] = {a.m[r][0], a.m[r][1], a.m[r][2], a.m[r][3]};
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += ar[k] * bm[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

// General 4 x 4 inverse by cofactors; a singular matrix gives the identity.
Matrix4 Inverse(const Matrix4& a) {
    // A flat row-major view: element [r][c] is m[r * 4 + c]. The cofactors below are written
    // already transposed, so they only need dividing by the determinant.
    const float* m = &a.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of a; the matching cofactors sit in the first column of inv,
    // hence the indices 0, 4, 8 and 12.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix4 out;
    // The identity is also the answer when the determinant overflows or is NaN, since out still
    // holds its default value. A tiny but nonzero determinant is divided by as usual.
    if (det == 0.0f || !std::isfinite(det)) return out;
    for (int i = 0; i < 16; ++i) (&out.m[0][0])[i] = inv[i] / det;
    return out;
}

// Uses the normal only; callers account for d themselves.
float Dot(const Plane& p, const float* v) { return p.x * v[0] + p.y * v[1] + p.z * v[2]; }

// The camera-space planes of a frustum, normals into it.
void FrustumPlanes(const Frustum& f, Plane (&out)[6]) {
    // Planes keep what gives n . p - d >= 0, so an upper limit is stored with both signs turned:
    // right = 5 becomes {-1, 0, 0, -5}, and x = 3 gives -3 + 5 = 2, inside.
    if (f.type == Frustum::Type::Orthographic) {
        out[0] = {1, 0, 0, f.left};
        out[1] = {-1, 0, 0, -f.right};
        out[2] = {0, 1, 0, f.bottom};
        out[3] = {0, -1, 0, -f.top};
    } else {
        // The sides meet at the camera: x >= left * z / near and so on.
        out[0] = {1, 0, -f.left / f.zNear, 0};
        // With right = 1 and zNear = 0.5, a point at depth 10 is inside up to x = 20. The division
        // relies on SetFrustum refusing a perspective near of zero or less. These normals are not
        // unit length; ToCell evens that out.
        out[1] = {-1, 0, f.right / f.zNear, 0};
        out[2] = {0, 1, -f.bottom / f.zNear, 0};
        out[3] = {0, -1, f.top / f.zNear, 0};
    }
    out[4] = {0, 0, 1, f.zNear};
    out[5] = {0, 0, -1, -f.zFar};
}

// A camera-space plane in cell space, through the cell-to-camera matrix
// (p_camera = p_cell x cellToCamera), normalised.
Plane ToCell(const Plane& p, const Matrix4& cellToCamera) {
    const float n[3] = {p.x, p.y, p.z};
    Plane out;
    float* o = &out.x;
    // Putting p_cell x M into the plane equation moves the matrix onto the normal: each new
    // component is the old normal dotted with one row of M.
    for (int i = 0; i < 3; ++i) o[i] = Dot(p, cellToCamera.m[i]);
    // The translation row shifts the distance. A near plane {0, 0, 1, 0.5} under a translation of
    // z = -10 gets d = 0.5 + 10 = 10.5.
    out.d = p.d - (n[0] * cellToCamera.m[3][0] + n[1] * cellToCamera.m[3][1] + n[2] * cellToCamera.m[3][2]);
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    // Dividing all four values by a positive length leaves the inside test's sign alone. A zero
    // normal is left as it is rather than divided by zero.
    if (length > 0.0f) {
        out.x /= length;
        out.y /= length;
        out.z /= length;
        out.d /= length;
    }
    return out;
}

// Whether some part of the box (rows 0-2 half-extent axes, row 3 centre)
// lies on the inner side of the plane.
bool BoxInside(const Plane& p, const Matrix4& box) {
    const float x = p.x, y = p.y, z = p.z;
    auto dot = [&](const float* v) { return x * v[0] + y * v[1] + z * v[2]; };
    // The farthest any corner reaches from the centre along the normal. A centre 2 units outside
    // with a reach of 3 still gives -2 + 3 = 1, so the box counts as inside; touching the plane
    // counts too.
    const float reach = std::fabs(dot(box.m[0])) + std::fabs(dot(box.m[1])) + std::fabs(dot(box.m[2]));
    return dot(box.m[3]) - p.d + reach >= 0.0f;
}

// Half the box's diagonal when its axes are perpendicular: half extents 1, 2 and 2 give a radius
// of 3.
float BoxRadius(const Matrix4& box) {
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += box.m[r][c] * box.m[r][c];
    return std::sqrt(sum);
}

// The twelve edges of a box given as its eight corners.
void AddBoxLines(std::vector<Commander::Line3D>& lines, const Vector3 (&corner)[8], const float (&color)[4]) {
    // Corner numbers are bit patterns (bit 0 for the first axis, bit 1 the second, bit 2 the
    // third), and an edge joins two corners that differ in one bit. Callers must fill the corners
    // in that order.
    static const int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                      {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges) {
        Commander::Line3D line;
        line.from = corner[e[0]];
        line.to = corner[e[1]];
        for (int k = 0; k < 4; ++k) line.color[k] = color[k];
        lines.push_back(line);
    }
}

// The two flags are independent: with both set an object adds 24 lines, 12 green for the turned
// box and 12 yellow for its axis-aligned bounds.
void BoxLines(std::vector<Commander::Line3D>& lines, const Matrix4& box, uint32_t flags) {
    Vector3 corner[8];
    if (flags & kDebugLineObjectObbs) {
        static const float kGreen[4] = {0, 1, 0, 1};
        for (int i = 0; i < 8; ++i) {
            // Corner 5 (binary 101) takes the signs +1, -1, +1.
            const float s[3] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
            float* p = &corner[i].x;
            for (int k = 0; k < 3; ++k)
                p[k] = box.m[3][k] + s[0] * box.m[0][k] + s[1] * box.m[1][k] + s[2] * box.m[2][k];
        }
        AddBoxLines(lines, corner, kGreen);
    }
    if (flags & kDebugObjectBounds) {
        static const float kYellow[4] = {1, 1, 0, 1};
        float extent[3];
        // The half size along each cell axis is the sum of what the three box axes contribute to
        // it: axes (1, 1, 0), (-1, 1, 0) and (0, 0, 1) give extents 2, 2 and 1.
        for (int k = 0; k < 3; ++k)
            extent[k] = std::fabs(box.m[0][k]) + std::fabs(box.m[1][k]) + std::fabs(box.m[2][k]);
        for (int i = 0; i < 8; ++i) {
            float* p = &corner[i].x;
            for (int k = 0; k < 3; ++k) p[k] = box.m[3][k] + ((i >> k) & 1 ? extent[k] : -extent[k]);
        }
        AddBoxLines(lines, corner, kYellow);
    }
}

}  // namespace

uint32_t GetFlags() { return g_flags.load(); }
// Setting and clearing are single atomic steps, so threads changing different bits do not lose
// each other's changes.
void SetFlags(uint32_t bits) { g_flags.fetch_or(bits); }
void ClearFlags(uint32_t bits) { g_flags.fetch_and(~bits); }

std::shared_ptr<Model> Model::CreateBox(const Matrix4& box) {
    auto model = std::make_shared<Model>();
    model->m_box = box;
    return model;
}

std::shared_ptr<Cell> Cell::Create() { return std::make_shared<Cell>(); }

// Holes still take up slots in the list, so they are subtracted.
size_t Cell::ObjectCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_objects.size() - m_holes;
}

void Cell::Erase(Object* object) {
    const size_t at = object->m_cellIndex;
    // An object whose recorded slot does not hold it is left alone, so no other object's entry can
    // be cleared by mistake.
    if (at >= m_objects.size() || m_objects[at] != object) return;
    m_objects[at] = nullptr;
    ++m_holes;
    // In a list of six, the first two removals leave holes (2 and 4 are below 6) and the third
    // closes the list up. A list of one empties at once.
    if (m_holes * 2 < m_objects.size()) return;
    size_t kept = 0;
    for (Object* entry : m_objects) {
        if (!entry) continue;
        // The moved object must learn its new slot, or its own later Erase would miss it. Writing
        // in place is sound because kept never runs ahead of the entry being read.
        entry->m_cellIndex = kept;
        m_objects[kept++] = entry;
    }
    m_objects.resize(kept);
    m_holes = 0;
}

Object::Object(const std::shared_ptr<const Model>& model) : m_model(model) {}

std::shared_ptr<Object> Object::Create(const std::shared_ptr<const Model>& model) {
    std::shared_ptr<Object> object(new Object(model));
    // The weak handle lets ResolveVisibility turn the cell's raw pointer into a shared one without
    // the object keeping itself alive.
    object->m_self = object;
    return object;
}

// The cell lists this object by raw pointer, so it must be taken out before its memory goes.
Object::~Object() { SetCell(nullptr); }

void Object::SetObjectToCellMatrix(const Matrix4& matrix) { m_objectToCell = matrix; }

// The object holds its cell by a shared handle, so a cell outlives the objects in it. The old
// cell's lock is released before the new one's is taken; two cells are never locked together here.
void Object::SetCell(const std::shared_ptr<Cell>& cell) {
    if (cell == m_cell) return;
    if (m_cell) {
        std::lock_guard<std::mutex> lock(m_cell->m_lock);
        m_cell->Erase(this);
    }
    // Done after the old lock's scope has ended, because this may drop the last handle to the old
    // cell and its mutex with it.
    m_cell = cell;
    if (m_cell) {
        std::lock_guard<std::mutex> lock(m_cell->m_lock);
        m_cellIndex = m_cell->m_objects.size();
        m_cell->m_objects.push_back(this);
    }
}

void Object::Set(uint32_t property, bool on) {
    // Shifting a 32-bit value by 32 or more is undefined, so larger numbers must stop here; Get
    // answers false for them.
    if (property > 31) {
        pal::Trace("occlusion::Object::Set: property %u is none of 0 to 31\n", property);
        return;
    }
    if (on) m_properties.fetch_or(1u << property);
    else m_properties.fetch_and(~(1u << property));
}

bool Object::Get(uint32_t property) const { return property <= 31 && (m_properties.load() >> property) & 1u; }

void Object::SetCullDistance(float nearDistance, float farDistance) {
    // Written as a negated comparison so that a NaN distance is refused as well. The earlier range
    // stays in force.
    if (!(farDistance >= nearDistance)) {
        pal::Trace("occlusion::Object::SetCullDistance: range %g to %g refused\n", nearDistance, farDistance);
        return;
    }
    m_cullNear = nearDistance;
    m_cullFar = farDistance;
}

// The model's box is applied first, then the object's placement, and the result is in cell space.
// Without a model the object's matrix itself serves as the box.
Matrix4 Object::WorldBox() const {
    return m_model ? Multiply(m_model->Box(), m_objectToCell) : m_objectToCell;
}

std::shared_ptr<Camera> Camera::Create() { return std::shared_ptr<Camera>(new Camera()); }

void Camera::SetFrustum(const Frustum& frustum) {
    const bool perspective = frustum.type == Frustum::Type::Perspective;
    // Negated comparisons refuse NaN too. Together they keep the divisors in FrustumPlanes and
    // ProjectionOf from being zero; an orthographic near may be zero or negative. A refused
    // frustum leaves the earlier one in place.
    if (!(frustum.zFar > frustum.zNear) || (perspective && !(frustum.zNear > 0.0f)) ||
        !(frustum.right > frustum.left) || !(frustum.top > frustum.bottom)) {
        pal::Trace("occlusion::Camera::SetFrustum: frustum (%g %g %g %g %g %g) refused\n", frustum.left, frustum.right,
              frustum.top, frustum.bottom, frustum.zNear, frustum.zFar);
        return;
    }
    m_frustum = frustum;
}

void Camera::SetCullPlanes(const Plane* planes, size_t count) {
    // Replaces the whole list; null planes empty it whatever the count. The planes are tested as
    // given, without ToCell, so they must already be in cell space.
    m_cullPlanes.assign(planes, planes + (planes ? count : 0));
}

Matrix4 Camera::ProjectionOf(const Frustum& f) {
    // The view space looks along -z with x mirrored: camera-space x in
    // [left, right] becomes [-right, -left].
    const float l = -f.right, r = -f.left, b = f.bottom, t = f.top, n = f.zNear, z = f.zFar;
    Matrix4 p;
    for (auto& row : p.m)
        for (float& v : row) v = 0.0f;
    if (f.type == Frustum::Type::Orthographic) {
        p.m[0][0] = 2.0f / (r - l);
        p.m[1][1] = 2.0f / (t - b);
        // View z is minus the depth: with near 1 and far 3, depth 2 gives -2 * -0.5 - 0.5 = 0.5.
        p.m[2][2] = 1.0f / (n - z);
        p.m[3][0] = (l + r) / (l - r);
        p.m[3][1] = (t + b) / (b - t);
        p.m[3][2] = n / (n - z);
        p.m[3][3] = 1.0f;
    } else {
        p.m[0][0] = 2.0f * n / (r - l);
        p.m[1][1] = 2.0f * n / (t - b);
        p.m[2][0] = (l + r) / (r - l);
        p.m[2][1] = (t + b) / (t - b);
        p.m[2][2] = z / (n - z);
        // Copies the depth, as minus view z, into w for the perspective divide. With near 1 and
        // far 3, depth 2 gives z = 3 - 1.5 = 1.5 and w = 2, so 0.75.
        p.m[2][3] = -1.0f;
        p.m[3][2] = n * z / (n - z);
    }
    return p;
}

void Camera::ResolveVisibility() {
    // Declared outside the cell lock's scope, so the handles it gathers are not released while
    // that lock is held.
    Result result;
    result.viewer.projection = ProjectionOf(m_frustum);
    result.viewer.cellToCamera = Inverse(m_cameraToCell);
    result.viewer.position = {m_cameraToCell.m[3][0], m_cameraToCell.m[3][1], m_cameraToCell.m[3][2]};
    // Sampled once per view and cut down to the box-drawing bits, so nonzero means there are lines
    // to draw, and later flag changes do not touch this view.
    result.debugFlags = g_flags.load() & (kDebugLineObjectObbs | kDebugObjectBounds);
    Plane planes[6];
    FrustumPlanes(m_frustum, planes);
    // Moving six planes into cell space once saves moving every box into camera space.
    for (Plane& p : planes) p = ToCell(p, result.viewer.cellToCamera);
    const bool frustumCulling = (m_properties & kFrustumCulling) != 0;
    const Vector3 eye = result.viewer.position;
    if (m_cell) {
        // Held for the whole walk, so that objects joining or leaving cannot move the list's slots
        // meanwhile.
        std::lock_guard<std::mutex> lock(m_cell->m_lock);
        for (Object* object : m_cell->m_objects) {
            if (!object || (object->m_mask & m_mask) == 0) continue;
            const Matrix4 box = object->WorldBox();
            bool inside = true;
            for (int i = 0; inside && frustumCulling && i < 6; ++i) inside = BoxInside(planes[i], box);
            // The extra planes apply even when kFrustumCulling is off.
            for (size_t i = 0; inside && i < m_cullPlanes.size(); ++i) inside = BoxInside(m_cullPlanes[i], box);
            if (!inside) continue;
            const float dx = box.m[3][0] - eye.x, dy = box.m[3][1] - eye.y, dz = box.m[3][2] - eye.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float radius = BoxRadius(box);
            // An orthographic camera (a shadow cascade, placed far back along
            // the light) has no viewer distance: its casters are culled by
            // their distance from the viewer of the view it serves.
            const bool ranged = m_frustum.type == Frustum::Type::Perspective;
            // The sphere need only overlap the range: at distance 100 with radius 5, a far limit
            // of 96 keeps the object (95 is within it) and one of 90 drops it.
            if (ranged && (distance + radius < object->m_cullNear || distance - radius > object->m_cullFar)) continue;
            // An object whose last handle is going is skipped; its
            // destructor waits for this lock to leave the cell.
            std::shared_ptr<Object> held = object->m_self.lock();
            if (!held) continue;
            // Moved into the result rather than dropped here: releasing a last handle would run
            // the destructor, which takes the cell lock this thread already holds.
            result.objects.push_back(std::move(held));
            result.occluders.push_back(object->Get(kOccluder) ? 1 : 0);
        }
    }
    std::lock_guard<std::mutex> lock(m_resultsLock);
    // A result is queued even with no cell or nothing visible, so each resolve has its matching
    // ProcessVisibility.
    m_results.push_back(std::move(result));
}

bool Camera::ProcessVisibility(Commander& commander) {
    Result result;
    {
        std::lock_guard<std::mutex> lock(m_resultsLock);
        if (m_results.empty()) return false;
        // Taken out under the lock, which is released before any command runs, so the commander's
        // code does not hold up a resolve on another thread.
        result = std::move(m_results.front());
        m_results.pop_front();
    }
    commander.m_viewer = result.viewer;
    commander.m_data.clear();
    std::vector<Commander::Line3D> lines;
    for (size_t i = 0; i < result.objects.size(); ++i) {
        Object* object = result.objects[i].get();
        // Hiding applies in the order of the caller's own commands, so it is
        // read now rather than when the view was resolved.
        void* user = object->GetUserPointer();
        if (!user || !object->Get(kEnabled)) continue;
        // The raw pointer stays valid through the commands because result keeps its handle until
        // this method returns.
        commander.m_data.push_back({object, user, result.occluders[i] != 0});
        if (result.debugFlags) BoxLines(lines, object->WorldBox(), result.debugFlags);
    }
    // The viewer and object list are complete before the first command, and the begin and end
    // commands are sent even for an empty view.
    commander.Command(Commander::kViewBegin);
    commander.Command(Commander::kViewParameters);
    commander.Command(Commander::kVisibleObjects);
    commander.Command(Commander::kDrawPass);
    for (const Commander::Line3D& line : lines) {
        // The commander holds one line at a time, so each must be read during its own command.
        commander.m_line = line;
        commander.Command(Commander::kDebugLine);
    }
    commander.Command(Commander::kViewEnd);
    // The handles go on return, so no raw object pointers may stay behind in the commander.
    commander.m_data.clear();
    return true;
}

size_t Camera::PendingResults() const {
    std::lock_guard<std::mutex> lock(m_resultsLock);
    return m_results.size();
}

}  // namespace pal::occlusion
