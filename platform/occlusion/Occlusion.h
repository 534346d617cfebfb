#pragma once
// Our own visibility culler, in the shape the engine's occlusion wrapper
// expects of an occlusion library: cells that hold objects, objects placed by
// an oriented box (a model's unit box turned, scaled and moved by the
// object-to-cell matrix) with a bit mask, boolean properties, a cull-distance
// range, a render cost and a user pointer; cameras with a camera-to-cell
// matrix, a perspective or orthographic frustum, extra cull planes, a bit
// mask and properties; and a visibility process that reports through a
// commander.
//
// What it culls: an object is reported to a camera when it lies in the same
// cell, its bit mask shares a bit with the camera's, its box reaches into the
// frustum (camera property kFrustumCulling) and inside every cull plane, and
// some part of its bounding sphere lies within its cull-distance range.
// Objects are never hidden behind other objects; the camera property
// kOcclusionCulling and the others are kept for the caller and change
// nothing here. An object whose property kEnabled is off, or whose user
// pointer is null, is left out when the view is processed.
//
// Threads: the library has no threads of its own. Cells, objects and
// cameras are built and changed on the caller's thread (the engine's main
// thread); property changes may come from any thread. ResolveVisibility runs
// where the objects are changed and keeps its result in the camera; the
// matching ProcessVisibility, on another thread (the render thread), takes
// the oldest kept result and reports it. Everything is held by shared
// handles; a cell keeps no object alive, and an object leaves its cell when
// its last handle goes. Units are the caller's world units; matrices hold
// row vectors (rows 0 to 2 the axes, row 3 the translation).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/TraceLine.h"

namespace pal::occlusion {

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A point p is inside when x * p.x + y * p.y + z * p.z - d >= 0.
struct Plane {
    float x = 0.0f, y = 0.0f, z = 0.0f, d = 0.0f;
};

// Camera-space limits: x from left to right and y from bottom to top at the
// near distance (perspective) or everywhere (orthographic), depth from near
// to far along the camera's +z axis.
struct Frustum {
    enum class Type : uint8_t { Perspective, Orthographic };
    float left = -1.0f, right = 1.0f, top = 1.0f, bottom = -1.0f, zNear = 0.1f, zFar = 1000.0f;
    Type type = Type::Perspective;
};

// Camera properties (bits).
constexpr uint32_t kFrustumCulling = 0x1;
constexpr uint32_t kOcclusionCulling = 0x2;  // kept; nothing is occluded here
constexpr uint32_t kTemporalCoherence = 0x8;  // kept; every resolve starts afresh

// Object property numbers (0 to 31).
constexpr uint32_t kEnabled = 0;   // on: the object may be reported
constexpr uint32_t kMarker = 1;    // kept for the caller
constexpr uint32_t kOccluder = 2;  // on: reported as an occluder

// Library debug flags; the two box-drawing ones report debug lines.
constexpr uint32_t kDebugObjectBounds = 0x02;  // each reported object's axis-aligned bounds
constexpr uint32_t kDebugLineVoxels = 0x04;    // kept; there are no voxels here
constexpr uint32_t kDebugLineObjectObbs = 0x08;  // each reported object's box
constexpr uint32_t kDebugOcclusionQueries = 0x10;  // kept; no queries are issued

uint32_t GetFlags();
void SetFlags(uint32_t bits);
void ClearFlags(uint32_t bits);

// An oriented-box model: the box [-1, 1] on each axis placed by a matrix.
class Model {
public:
    static std::shared_ptr<Model> CreateBox(const Matrix4& box);
    const Matrix4& Box() const { return m_box; }

private:
    Matrix4 m_box;
};

class Object;

class Cell {
public:
    static std::shared_ptr<Cell> Create();
    size_t ObjectCount() const;

private:
    friend class Object;
    friend class Camera;
    // Takes the object out of m_objects (the lock held): its slot becomes a
    // hole, and the list is closed up, in order, once holes are half of it.
    // A crowd's objects come and go every step; a search of the whole list
    // for each one that leaves would grow with the square of the crowd.
    void Erase(Object* object);
    mutable std::mutex m_lock;
    // In the order the objects joined; null entries are holes.
    std::vector<Object*> m_objects;
    size_t m_holes = 0;
};

class Object {
public:
    static std::shared_ptr<Object> Create(const std::shared_ptr<const Model>& model);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void SetObjectToCellMatrix(const Matrix4& matrix);
    const Matrix4& GetObjectToCellMatrix() const { return m_objectToCell; }
    // Null takes the object out of every cell.
    void SetCell(const std::shared_ptr<Cell>& cell);
    const std::shared_ptr<Cell>& GetCell() const { return m_cell; }
    void SetBitmask(uint32_t mask) { m_mask = mask; }
    uint32_t GetBitmask() const { return m_mask; }
    // Any thread. Numbers above 31 are refused with a trace line.
    void Set(uint32_t property, bool on);
    bool Get(uint32_t property) const;
    // Reported to a perspective camera only while some part of the bounding
    // sphere lies between the two distances from it (orthographic cameras
    // ignore them); refused (traced) when far < near.
    void SetCullDistance(float nearDistance, float farDistance);
    void SetRenderCost(float cost) { m_renderCost = cost; }
    float GetRenderCost() const { return m_renderCost; }
    void SetUserPointer(void* user) { m_user.store(user); }
    void* GetUserPointer() const { return m_user.load(); }

    // The placed box: rows 0 to 2 its half-extent axes, row 3 its centre.
    Matrix4 WorldBox() const;

private:
    explicit Object(const std::shared_ptr<const Model>& model);
    friend class Camera;
    friend class Cell;

    // Written by its owner every step: on a line of its own, one line to
    // write instead of two (a crowd's objects no longer stay in the cache
    // from one step to the next).
    alignas(64) Matrix4 m_objectToCell;
    std::weak_ptr<Object> m_self;
    std::shared_ptr<const Model> m_model;
    std::shared_ptr<Cell> m_cell;
    size_t m_cellIndex = 0;  // the slot in m_cell's list
    uint32_t m_mask = 0xFFFFFFFFu;
    // Enabled and occluder on.
    std::atomic<uint32_t> m_properties{(1u << kEnabled) | (1u << kOccluder)};
    float m_cullNear = 0.0f;
    float m_cullFar = 3.4028235e38f;
    float m_renderCost = 1.0f;
    std::atomic<void*> m_user{nullptr};
};

// Receives a camera's processed view, one report (Command) at a time. The
// accessors answer about the report being made.
class Commander {
public:
    enum Code : int32_t {
        kViewBegin = 0,
        kViewEnd = 1,
        kViewParameters = 2,
        kVisibleObjects = 3,
        kDrawPass = 4,
        kDrawQueries = 5,  // never reported here
        kQueryResults = 6,  // never reported here
        kDebugLine = 9,
    };
    // The view's camera: the projection of the view space in which the
    // camera looks along -z (x and z of the camera space turned half round),
    // and the cell-to-camera matrix (the inverse of the camera-to-cell).
    struct Viewer {
        Matrix4 projection;
        Matrix4 cellToCamera;
        Vector3 position;
    };
    struct ObjectData {
        Object* object = nullptr;
        void* userPointer = nullptr;
        bool occluder = false;
    };
    struct Line3D {
        Vector3 from, to;
        float color[4] = {1, 1, 1, 1};
    };

    virtual ~Commander() = default;
    virtual void Command(Code code) = 0;

    const Viewer& GetViewer() const { return m_viewer; }
    size_t GetDataCount() const { return m_data.size(); }
    const ObjectData& GetObjectData(size_t index) const { return m_data[index]; }
    const Line3D& GetLine3D() const { return m_line; }

private:
    friend class Camera;
    Viewer m_viewer;
    std::vector<ObjectData> m_data;
    Line3D m_line;
};

class Camera {
public:
    static std::shared_ptr<Camera> Create();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void SetCell(const std::shared_ptr<Cell>& cell) { m_cell = cell; }
    const std::shared_ptr<Cell>& GetCell() const { return m_cell; }
    void SetCameraToCellMatrix(const Matrix4& matrix) { m_cameraToCell = matrix; }
    const Matrix4& GetCameraToCellMatrix() const { return m_cameraToCell; }
    // A perspective frustum needs 0 < near < far; others are refused (traced).
    void SetFrustum(const Frustum& frustum);
    const Frustum& GetFrustum() const { return m_frustum; }
    void SetCullPlanes(const Plane* planes, size_t count);
    size_t CullPlaneCount() const { return m_cullPlanes.size(); }
    void SetProperties(uint32_t properties) { m_properties = properties; }
    uint32_t GetProperties() const { return m_properties; }
    void SetBitmask(uint32_t mask) { m_mask = mask; }
    uint32_t GetBitmask() const { return m_mask; }

    // Culls the cell's objects against the camera as it is now and keeps the
    // result for the next ProcessVisibility.
    void ResolveVisibility();
    // Reports the oldest kept result: view begin, view parameters, visible
    // objects, draw pass, one debug line per line of the debug flags, view
    // end. False (nothing reported) when no result was kept.
    bool ProcessVisibility(Commander& commander);
    size_t PendingResults() const;

    // The projection of a frustum in the turned view space (depth 0 at near,
    // 1 at far).
    static Matrix4 ProjectionOf(const Frustum& frustum);

private:
    Camera() = default;

    struct Result {
        Commander::Viewer viewer;
        std::vector<std::shared_ptr<Object>> objects;
        std::vector<uint8_t> occluders;
        uint32_t debugFlags = 0;
    };

    std::shared_ptr<Cell> m_cell;
    Matrix4 m_cameraToCell;
    Frustum m_frustum;
    std::vector<Plane> m_cullPlanes;
    uint32_t m_properties = kFrustumCulling;
    uint32_t m_mask = 0xFFFFFFFFu;
    mutable std::mutex m_resultsLock;
    std::deque<Result> m_results;
};

}  // namespace pal::occlusion
