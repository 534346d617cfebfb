#pragma once
// Views of the records of mission-map data: points, areas, routes and camera
// paths, read in place inside data that rmpaManager has checked and turned
// into host byte order. A view is the record's address (null when there is
// no such record); its fields are read with unaligned loads, so records may
// sit at any address. Offsets stored in a record count from the record's
// first byte. Views are plain values, valid while their data's entry stays
// in the manager; main thread only, like the manager. Positions are world
// units, angles radians unless a name says degrees, times seconds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/data/Tpo.h"
#include "base/math/Vector.h"

namespace rmpa {

// Record sizes in bytes.
constexpr size_t kHeaderSize = 0x28;
constexpr size_t kGroupSize = 32;
constexpr size_t kItemSize = 32;
constexpr size_t kRoutePointSize = 60;
constexpr size_t kAreaSize = 48;
constexpr size_t kAreaShapeSize = 60;
constexpr size_t kPointSize = 64;
constexpr size_t kCameraSize = 48;
constexpr size_t kCameraKeySize = 116;
constexpr size_t kCurveHeaderSize = 12;
constexpr size_t kCurveKeySize = 28;

class RecordView {
public:
    RecordView() = default;
    explicit RecordView(const uint8_t* at) : m_at(at) {}
    explicit operator bool() const { return m_at != nullptr; }
    const uint8_t* Address() const { return m_at; }
    bool operator==(const RecordView& other) const { return m_at == other.m_at; }
    // Any 32-bit field of the record by its byte offset (0 for a null view),
    // for the fields this system does not interpret.
    int32_t Word(size_t field) const;

protected:
    float Float(size_t field) const;
    tpk::mt::Vector Vec(size_t field) const;
    // The address an offset field names (null for a null view).
    const uint8_t* Target(size_t offsetField) const;
    // Element i of `size`-byte records at the offset field, counted by the
    // count field; null when i is out of range.
    const uint8_t* Element(size_t countField, size_t offsetField, size_t size, int32_t i) const;

    const uint8_t* m_at = nullptr;
};

// A zero-ended UTF-16 name inside the data.
class NameView {
public:
    NameView() = default;
    explicit NameView(const uint8_t* at) : m_at(at) {}
    // Same length and same units (case-sensitive).
    bool Equals(std::u16string_view text) const;
    std::u16string Text() const;

private:
    const uint8_t* m_at = nullptr;
};

class RoutePoint : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x24)); }
    tpk::mt::Vector Position() const { return Vec(0x28); }
    int32_t LinkCount() const;
    // Index of the i-th neighbouring point; -1 when i is out of range.
    int32_t Link(int32_t i) const;
    // The embedded parameter document (size 0: none).
    const uint8_t* ParameterBlock(int32_t* size) const;
    // The parameter document attached for reading (converted to host order
    // in place); unattached when the point has none or it is invalid.
    tpk::TpoDocument Parameters() const;
};

// A route: an item of a route group, its leaves route points.
class Route : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x14)); }
    int32_t PointCount() const;
    RoutePoint Point(int32_t i) const { return RoutePoint(Element(0x18, 0x1C, kRoutePointSize, i)); }
};

class AreaShape : public RecordView {
public:
    using RecordView::RecordView;
    tpk::mt::Vector Centre() const { return Vec(0x00); }
    tpk::mt::Vector HalfExtents() const { return Vec(0x10); }
    // Rotation about x, then y, then z, for row vectors.
    tpk::mt::Vector Rotation() const { return Vec(0x20); }
    float Radius() const { return Float(0x30); }
    float Height() const { return Float(0x34); }
};

class Area : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x10)); }
    // "Sphere", "Cylinder" or "Rectangle".
    NameView ShapeType() const { return NameView(Target(0x08)); }
    int32_t ShapeCount() const;
    AreaShape Shape(int32_t i) const { return AreaShape(Element(0x20, 0x24, kAreaShapeSize, i)); }
};

// An item of an area group.
class AreaSet : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x14)); }
    int32_t AreaCount() const;
    Area GetArea(int32_t i) const { return Area(Element(0x18, 0x1C, kAreaSize, i)); }
};

class Point : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x34)); }
    tpk::mt::Vector Position() const { return Vec(0x0C); }
    // The point faces this position.
    tpk::mt::Vector AimPoint() const { return Vec(0x1C); }
};

// An item of a point group.
class PointSet : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x14)); }
    int32_t PointCount() const;
    Point GetPoint(int32_t i) const { return Point(Element(0x18, 0x1C, kPointSize, i)); }
};

class CameraKey : public RecordView {
public:
    using RecordView::RecordView;
    enum Easing : int32_t { kEaseIn = 0, kEaseOut = 1 };  // any other value eases in and out
    enum Interpolation : int32_t { kLinear = 0, kBezier = 1 };
    NameView Name() const { return NameView(Target(0x68)); }
    int32_t EasingKind() const { return Word(0x00); }
    int32_t PositionInterpolation() const { return Word(0x04); }
    float EasingPower() const { return Float(0x14); }
    float MoveTime() const { return Float(0x18); }
    tpk::mt::Vector InHandle() const { return Vec(0x1C); }
    tpk::mt::Vector OutHandle() const { return Vec(0x2C); }
    tpk::mt::Vector Position() const { return Vec(0x3C); }
    tpk::mt::Vector LookAt() const { return Vec(0x4C); }
    float HoldTime() const { return Float(0x5C); }
};

// A curve of the field of view or the roll (values in degrees).
class Curve : public RecordView {
public:
    using RecordView::RecordView;
    enum Kind : int32_t { kLinear = 0, kHermite = 1, kStep = 2 };
    float ConstantValue() const { return Float(0x00); }
    int32_t KeyCount() const;
    float KeyTime(int32_t i) const;
    // The curve at time t; tangents scaled by `tangentScale`.
    float Evaluate(float t, float tangentScale) const;
};

class CameraPath : public RecordView {
public:
    using RecordView::RecordView;
    NameView Name() const { return NameView(Target(0x14)); }
    int32_t KeyCount() const;
    CameraKey Key(int32_t i) const { return CameraKey(Element(0x18, 0x1C, kCameraKeySize, i)); }
    Curve FieldOfView() const { return Curve(Target(0x24)); }
    Curve Roll() const { return Curve(Target(0x2C)); }
};

struct CameraSample {
    tpk::mt::Vector position;
    tpk::mt::Vector target;
    float fieldOfView = 0.0f;  // degrees
    float roll = 0.0f;         // degrees
};

}  // namespace rmpa

// Walks from `start` away from `from` along points with exactly two links;
// the point where the chain forks (more than two links) is its end. -1 at a
// dead end (one link or none) or a link outside the route; `start` when the
// walk comes back to `from`. The walk stops after the route's point count
// steps (a cycle that never meets `from` gives -1).
int32_t FindChainEnd(const rmpa::Route& route, int32_t from, int32_t start);
// Position and target at t seconds from the path's start, with its field of
// view and roll; false once t is beyond the path (the last key is given) and
// for a path without keys (a zero sample).
bool SampleCameraPath(const rmpa::CameraPath& camera, float t, rmpa::CameraSample* sample);
// Hold and move times of every key but the last, plus the last key's hold;
// -1.0 for a null path.
float CameraPathDuration(const rmpa::CameraPath& camera);
