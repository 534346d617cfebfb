/*
 * Reads mission-map records through views built on a bare address, and derives camera poses and
 * route junctions from them. Word, Float, Target and Element of RecordView carry the other
 * accessors; without an address they give zero or null, so a failed lookup passes through as a
 * record with empty counts. SampleCameraPath takes position and target from the camera's keys and
 * leaves field of view and roll to Curve::Evaluate. Indices are tested in places, but offsets are
 * not, so the data has to be validated before a view is made.
 */
#include "script/mission/RmpaRecords.h"

#include <algorithm>
#include <cmath>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace rmpa {

int32_t RecordView::Word(size_t field) const { return m_at ? tpk::LoadUnaligned<int32_t>(m_at + field) : 0; }

float RecordView::Float(size_t field) const { return m_at ? tpk::LoadUnaligned<float>(m_at + field) : 0.0f; }

tpk::mt::Vector RecordView::Vec(size_t field) const {
    return {Float(field), Float(field + 4), Float(field + 8), Float(field + 12)};
}

const uint8_t* RecordView::Target(size_t offsetField) const { return m_at ? m_at + Word(offsetField) : nullptr; }

const uint8_t* RecordView::Element(size_t countField, size_t offsetField, size_t size, int32_t i) const {
    // A negative stored count fails this test for every index, so it needs no clamping.
    if (!m_at || i < 0 || i >= Word(countField)) return nullptr;
    return Target(offsetField) + static_cast<size_t>(i) * size;
}

bool NameView::Equals(std::u16string_view text) const {
    if (!m_at) return false;
    const uint8_t* unit = m_at;
    for (char16_t c : text) {
        const uint16_t stored = tpk::LoadUnaligned<uint16_t>(unit);
        // The test for zero stops at the end of the stored name even if `text` itself contains a
        // zero unit, so the read does not run past the terminator. The final test rejects longer
        // names: "AB" does not equal a stored "ABC".
        if (stored == 0 || stored != static_cast<uint16_t>(c)) return false;
        unit += 2;
    }
    return tpk::LoadUnaligned<uint16_t>(unit) == 0;
}

std::u16string NameView::Text() const {
    std::u16string text;
    if (!m_at) return text;
    for (const uint8_t* unit = m_at;; unit += 2) {
        const uint16_t stored = tpk::LoadUnaligned<uint16_t>(unit);
        if (stored == 0) break;
        text.push_back(static_cast<char16_t>(stored));
    }
    return text;
}

int32_t RoutePoint::LinkCount() const { return std::max(Word(0x04), 0); }

int32_t RoutePoint::Link(int32_t i) const {
    // -1 is also no valid point index, so the result can go straight to Route::Point, as
    // FindChainEnd does.
    if (i < 0 || i >= LinkCount()) return -1;
    return tpk::LoadUnaligned<int32_t>(Target(0x08) + static_cast<size_t>(i) * 4);
}

const uint8_t* RoutePoint::ParameterBlock(int32_t* size) const {
    const int32_t bytes = Word(0x18);
    *size = bytes > 0 ? bytes : 0;
    return bytes > 0 ? Target(0x1C) : nullptr;
}

tpk::TpoDocument RoutePoint::Parameters() const {
    tpk::TpoDocument document;
    int32_t size = 0;
    const uint8_t* block = ParameterBlock(&size);
    if (!block) return document;
    // An unaligned block yields an empty document, the same result as having no parameters; the
    // trace line tells the two apart.
    if (reinterpret_cast<uintptr_t>(block) % 4 != 0) {
        tpk::DebugPrint(u"rmpa::RoutePoint::Parameters : the parameters of \"%ls\" are not 4-byte aligned\n",
                        Name().Text().c_str());
        return document;
    }
    // The block lives in the manager's writable data and is converted to
    // host order there, once.
    document.Attach(const_cast<uint8_t*>(block), static_cast<size_t>(size));
    return document;
}

// Negative counts become 0 here and in the counts below, which lets callers test for `count == 0`
// alone.
int32_t Route::PointCount() const { return std::max(Word(0x18), 0); }
int32_t Area::ShapeCount() const { return std::max(Word(0x20), 0); }
int32_t AreaSet::AreaCount() const { return std::max(Word(0x18), 0); }
int32_t PointSet::PointCount() const { return std::max(Word(0x18), 0); }
int32_t CameraPath::KeyCount() const { return std::max(Word(0x18), 0); }
int32_t Curve::KeyCount() const { return std::max(Word(0x04), 0); }

// No range check: `i` must lie between 0 and KeyCount() - 1.
float Curve::KeyTime(int32_t i) const {
    return tpk::LoadUnaligned<float>(Target(0x08) + static_cast<size_t>(i) * kCurveKeySize);
}

float Curve::Evaluate(float t, float tangentScale) const {
    const int32_t count = KeyCount();
    if (count == 0) return ConstantValue();
    const uint8_t* keys = Target(0x08);
    auto field = [keys](int32_t key, size_t offset) {
        return tpk::LoadUnaligned<float>(keys + static_cast<size_t>(key) * kCurveKeySize + offset);
    };
    // Outside the keyed span the curve holds its end values, whatever the interpolation kind.
    if (t <= KeyTime(0)) return field(0, 4);
    if (t >= KeyTime(count - 1)) return field(count - 1, 4);
    // The first key whose time is not below t; keys are in ascending time.
    int32_t low = 0;
    int32_t high = count - 1;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (KeyTime(mid) >= t) high = mid;
        else low = mid + 1;
    }
    // The search gives KeyTime(k0) < t <= KeyTime(k1), so the division below has a positive
    // divisor even when keys share a time. With times 0, 10, 20 and t = 10, k1 is 1, k0 is 0 and f
    // is 1.
    const int32_t k1 = low > 0 ? low : 1;
    const int32_t k0 = k1 - 1;
    const float t0 = KeyTime(k0);
    const float t1 = KeyTime(k1);
    const float f = (t - t0) / (t1 - t0);
    const float y0 = field(k0, 4);
    const float y1 = field(k1, 4);
    // The key at the start of a segment decides how the whole segment is interpolated.
    const int32_t kind = tpk::LoadUnaligned<int32_t>(keys + static_cast<size_t>(k0) * kCurveKeySize + 8);
    switch (kind) {
    case kLinear:
        return y0 + (y1 - y0) * f;
    case kStep:
        // At exactly the time of an inner key this still gives the value of the key before it,
        // because that t belongs to the earlier segment with f = 1.
        return y0;
    case kHermite: {
        constexpr float kDegrees = 0.017453292f;
        const float a0 = field(k0, 16) * kDegrees;  // outgoing angle of k0
        const float w0 = field(k0, 24);             // outgoing weight of k0
        const float a1 = field(k1, 12) * kDegrees;  // incoming angle of k1
        const float w1 = field(k1, 20);             // incoming weight of k1
        const float f2 = f * f;
        const float f3 = f2 * f;
        // Cubic Hermite blend in which both tangent terms are subtracted, so a positive outgoing
        // angle first bends the curve downward. At f = 0.5 the values weigh 0.5 each and the
        // tangent factors are 0.125 and -0.125, so equal angles and weights cancel out.
        return y0 * (2.0f * f3 - 3.0f * f2 + 1.0f) + y1 * (3.0f * f2 - 2.0f * f3) -
               tangentScale * w0 * std::tan(a0) * (f3 - 2.0f * f2 + f) - tangentScale * w1 * std::tan(a1) * (f3 - f2);
    }
    default:
        return 0.0f;
    }
}

}  // namespace rmpa

namespace {

float Ease(int32_t kind, float power, float u) {
    // The power truncated toward zero; negative (or no number) counts as 0.
    const int32_t n = power >= 1.0f && power < 2147483648.0f ? static_cast<int32_t>(power) : 0;
    const float e = static_cast<float>(n + 1);
    switch (kind) {
    case rmpa::CameraKey::kEaseIn:
        return std::pow(u, e);
    case rmpa::CameraKey::kEaseOut:
        return 1.0f - std::pow(1.0f - u, e);
    default:
        // Two mirrored halves that meet at 0.5. With power 1 the exponent is 2: u = 0.25 gives
        // 0.125 and u = 0.75 gives 0.875.
        return u <= 0.5f ? std::pow(2.0f * u, e) / 2.0f : 1.0f - std::pow(2.0f - 2.0f * u, e) / 2.0f;
    }
}

tpk::mt::Vector Lerp(const tpk::mt::Vector& a, const tpk::mt::Vector& b, float h) {
    return {a.x + (b.x - a.x) * h, a.y + (b.y - a.y) * h, a.z + (b.z - a.z) * h, a.w + (b.w - a.w) * h};
}

tpk::mt::Vector AsPoint(tpk::mt::Vector v) {
    v.w = 1.0f;
    return v;
}

}  // namespace

// Follows points with two links from `start`, away from `from`, to the first point with more than
// two, and returns its index. With links 0-1-2-3 and a third link at 3, from 0 and start 1 lead to
// 3. A dead end or missing point gives -1.
int32_t FindChainEnd(const rmpa::Route& route, int32_t from, int32_t start) {
    const int32_t count = route.PointCount();
    int32_t current = start;
    int32_t previous = from;
    // A ring that leaves out `from` would be walked forever; a walk without repeats cannot take
    // more steps than there are points.
    for (int32_t step = 0; step <= count; ++step) {
        const rmpa::RoutePoint point = route.Point(current);
        if (!point) return -1;
        const int32_t links = point.LinkCount();
        if (links <= 1) return -1;
        if (links > 2) return current;
        const int32_t first = point.Link(0);
        const int32_t next = first != previous ? first : point.Link(1);
        previous = current;
        current = next;
        // Back at the origin without meeting a junction: the chain is a plain loop, and `start`
        // stands for it.
        if (current == from) return start;
    }
    tpk::DebugPrint(u"FindChainEnd : route \"%ls\" circles from point %d without meeting point %d\n",
                    route.Name().Text().c_str(), start, from);
    return -1;
}

bool SampleCameraPath(const rmpa::CameraPath& camera, float t, rmpa::CameraSample* sample) {
    const int32_t count = camera.KeyCount();
    if (count == 0) {
        *sample = rmpa::CameraSample{};
        return false;
    }
    sample->fieldOfView = camera.FieldOfView().Evaluate(t, 45.0f);
    sample->roll = camera.Roll().Evaluate(t, 30.0f);
    float start = 0.0f;
    for (int32_t k = 0; k + 1 < count; ++k) {
        const rmpa::CameraKey key = camera.Key(k);
        const rmpa::CameraKey next = camera.Key(k + 1);
        const float holdEnd = start + key.HoldTime();
        const float moveEnd = holdEnd + key.MoveTime();
        // Each key first holds, then moves to the next one. If t equals holdEnd, either branch
        // gives this key's place, since the move starts with u = 0 and h = 0.
        if (start <= t && t < holdEnd + 1.1920929e-7f) {
            sample->position = AsPoint(key.Position());
            sample->target = AsPoint(key.LookAt());
            return true;
        }
        if (holdEnd <= t && t < moveEnd) {
            // With a hold of 1 and a move of 2 from start 0, t = 2 gives u = 0.5. The lower limit
            // on the divisor guards very short moves, for which u then stays below 1.
            const float u = (t - holdEnd) / std::max(moveEnd - holdEnd, 1e-5f);
            const float h = Ease(key.EasingKind(), key.EasingPower(), u);
            const tpk::mt::Vector p0 = key.Position();
            const tpk::mt::Vector p1 = next.Position();
            if (key.PositionInterpolation() == rmpa::CameraKey::kLinear) {
                sample->position = Lerp(p0, p1, h);
            } else if (key.PositionInterpolation() == rmpa::CameraKey::kBezier) {
                const tpk::mt::Vector h0 = key.OutHandle();
                const tpk::mt::Vector h1 = next.InHandle();
                const float m = 1.0f - h;
                const float b0 = m * m * m;
                const float b1 = 3.0f * m * m * h;
                const float b2 = 3.0f * m * h * h;
                const float b3 = h * h * h;
                sample->position = {b0 * p0.x + b1 * h0.x + b2 * h1.x + b3 * p1.x,
                                    b0 * p0.y + b1 * h0.y + b2 * h1.y + b3 * p1.y,
                                    b0 * p0.z + b1 * h0.z + b2 * h1.z + b3 * p1.z,
                                    b0 * p0.w + b1 * h0.w + b2 * h1.w + b3 * p1.w};
            }
            sample->target = Lerp(key.LookAt(), next.LookAt(), h);
            return true;
        }
        start = moveEnd;
    }
    // Reached once the last move is over, or at once with a single key. The last key's hold is not
    // reported as running: keys with hold 1, move 2 and hold 3 return false from t = 3 on, while
    // CameraPathDuration gives 6.
    const rmpa::CameraKey last = camera.Key(count - 1);
    sample->position = AsPoint(last.Position());
    sample->target = AsPoint(last.LookAt());
    return false;
}

float CameraPathDuration(const rmpa::CameraPath& camera) {
    if (!camera) return -1.0f;
    const int32_t count = camera.KeyCount();
    float total = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        total += camera.Key(k).HoldTime();
        // The last key has no successor, so its move time does not count. No camera gives -1, a
        // camera without keys 0.
        if (k + 1 < count) total += camera.Key(k).MoveTime();
    }
    return total;
}
