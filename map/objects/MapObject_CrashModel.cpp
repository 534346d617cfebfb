/*
 * Turns one broken map object into falling debris and runs that debris until it is gone. The
 * constructor chooses a detail from camera distance and debris load, loads the parts as groups of
 * candidate nodes, merges nodes into pieces with bodies, holds some pieces back and starts the
 * burst effect; these steps depend on that order. Afterwards Update counts the delays down and
 * hands contacts to the effect, while SafeUpdate releases, bounces, settles and drops pieces and
 * at last removes the object. Contact callbacks leave their records in a list under a lock, which
 * Update swaps out. Static counters shared by the crash models coarsen or refuse new debris, and a
 * flag on the piece keeps them balanced.
 */
#include "map/objects/MapObject_CrashModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "graphics/model/ModelResource.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapModelRenderer.h"
#include "map/rendering/MapRenderer.h"
#include "map/rendering/RenderDebris.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/Body.h"

namespace map {

namespace ph = pal::physics;
using tpk::mt::Matrix;
using tpk::mt::Vector;

// Shared by the crash models: raised in CreatePieces when a body was made, lowered in DropPiece.
// The values are plain integers without a lock, so both places must stay on one thread.
int32_t CrashDebrisCounters::live = 0;
int32_t CrashDebrisCounters::fine = 0;
int32_t CrashDebrisCounters::coarse = 0;

namespace {

// Minimum half-diagonal of a piece that absorbed nothing, by detail.
constexpr float kMinimumSize[5] = {-1.0f, -1.0f, -1.0f, 3.0f, 7.0f};
// An impact at or below this counts as no blast. ChooseDetail and ComputeInitialMotion use the
// same limit, so detail and motion agree on which damage is a blast.
constexpr float kImpactEpsilon = 1e-6f;

// Copies the bytes instead of casting the pointer, because a field in the record table need not be
// aligned for a 32-bit read.
int32_t ReadI32(const uint8_t* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

ph::Vector4 ToPh(const Vector& v) { return {v.x, v.y, v.z, v.w}; }

// Matrices here act on row vectors: the translation sits in row 3, and in a product the left
// matrix is applied first. The other transforms in this code rely on that order.
Matrix MatrixOf(const float rotation[4], const float position[3]) {
    Matrix m;
    tpk::mt::Quaternion q;
    q.x = rotation[0];
    q.y = rotation[1];
    q.z = rotation[2];
    q.w = rotation[3];
    Matrix::FromQuaternion(m, q);
    m.m[3][0] = position[0];
    m.m[3][1] = position[1];
    m.m[3][2] = position[2];
    m.m[3][3] = 1.0f;
    return m;
}

// q x t: the Hamilton product with q on the left.
void QuatProduct(float out[4], const float q[4], const float t[4]) {
    const float x = q[3] * t[0] + q[0] * t[3] + q[1] * t[2] - q[2] * t[1];
    const float y = q[3] * t[1] - q[0] * t[2] + q[1] * t[3] + q[2] * t[0];
    const float z = q[3] * t[2] + q[0] * t[1] - q[1] * t[0] + q[2] * t[3];
    const float w = q[3] * t[3] - q[0] * t[0] - q[1] * t[1] - q[2] * t[2];
    // The results pass through locals, so `out` may be the same array as `q` or `t`.
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The unit vector along v; zero (no NaN) for a zero vector.
Vector Unit(const Vector& v) {
    Vector out = v;
    // A position carries w = 1; clearing it makes the result a pure direction, so adding a scaled
    // copy to a point leaves the point's w alone.
    out.w = 0.0f;
    tpk::mt::Vec3Normalize(out);
    return out;
}

// Only shortens: a vector within the limit keeps its length, so a zero vector is not asked to take
// a length it has no direction for.
void ClampLength(Vector& v, float limit) {
    if (tpk::mt::Vec3Length(v) > limit) tpk::mt::Vec3SetLength(v, limit);
}

// Moves the state on by one draw. Within CreatePieces the number and order of draws decide every
// later random value, so adding or skipping one changes the rest of the collapse for the same
// seed.
float Draw(uint64_t& state) { return tpk::mt::RandomFloat(state); }

Matrix BodyMatrix(const ph::RigidBody& body) {
    const ph::Quat q = body.GetRotation();
    const ph::Vector4 p = body.GetPosition();
    const float r[4] = {q.x, q.y, q.z, q.w};
    const float t[3] = {p.x, p.y, p.z};
    return MatrixOf(r, t);
}

// Null when the manager or its resources are missing; LoadPart then loads nothing.
MapResourceStore* StoreOf(MapMgr* manager) {
    return manager && manager->Resources() ? &manager->Resources()->Store() : nullptr;
}

// Element `element` of an effect definition: a node holding a parameter
// blob, attached in place (the map parameters' buffer is converted once).
bool AttachEffectElement(const tpk::TpoValue& definition, int32_t element, tpk::TpoDocument& out) {
    const tpk::TpoValue* node = definition.GetElement(element);
    size_t size = 0;
    const uint8_t* data = node ? node->GetData(&size) : nullptr;
    if (!data) return false;
    return out.Attach(const_cast<uint8_t*>(data), size);
}

bool IsModelHolder(const tpk::ut::SmartPtr<res::Holder>& holder) {
    return holder && (holder->Kind() == res::HolderKind::Model || holder->Kind() == res::HolderKind::SkinningModel);
}

}  // namespace

// ---------------------------------------------------------------- records

CrashRecords CrashRecords::Of(const MapMgr* manager) {
    // Without a table the range is empty, with a null start and size 0.
    if (!manager || !manager->objectTable) return {nullptr, 0};
    return {manager->objectTable, manager->objectTableSize};
}

// Follows a signed 32-bit offset stored in a field. It counts from the start of the record, not
// from the field: a record at table byte 0x100 whose field holds 0x40 leads to byte 0x140, and
// -0x20 leads to 0xE0. Zero means there is no target. Null is also returned when the field or the
// n bytes at the target do not lie in the table.
const uint8_t* CrashRecords::Offset(const uint8_t* record, uint32_t field, size_t n) const {
    if (!record || !Contains(record + field, 4)) return nullptr;
    const int32_t offset = ReadI32(record + field);
    if (offset == 0) return nullptr;
    // Computed in 64 bits and compared with the table's size before a pointer is formed, so a wild
    // offset neither wraps nor yields a pointer outside the table.
    const int64_t at = (record - m_begin) + int64_t{offset};
    if (at < 0 || at > m_end - m_begin) return nullptr;
    const uint8_t* target = m_begin + at;
    return Contains(target, n) ? target : nullptr;
}

const char16_t* CrashRecords::Text(const uint8_t* record, uint32_t field) const {
    const uint8_t* at = Offset(record, field, 2);
    // The result is read as char16_t, so an odd address is refused. The scan then needs a zero
    // unit before the table ends; unterminated text gives null. The pointer returned points into
    // the table and lasts no longer than it does.
    if (!at || (reinterpret_cast<uintptr_t>(at) & 1u)) return nullptr;
    for (const uint8_t* p = at; Contains(p, 2); p += 2)
        if (p[0] == 0 && p[1] == 0) return reinterpret_cast<const char16_t*>(at);
    return nullptr;
}

// On failure `out` keeps its value, so a caller can put its default there first.
bool CrashRecords::Float(const uint8_t* record, uint32_t field, float& out) const {
    if (!record || !Contains(record + field, 4)) return false;
    std::memcpy(&out, record + field, 4);
    return true;
}

uint32_t CrashRecords::PieceCount(const uint8_t* object) const {
    if (!object || !Contains(object + 8, 4)) return 0;
    // The count is stored signed; zero and negative values both mean no pieces, which keeps the
    // cast from making a huge number.
    const int32_t count = ReadI32(object + 8);
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

const uint8_t* CrashRecords::Piece(const uint8_t* object, uint32_t index) const {
    if (index >= PieceCount(object)) return nullptr;
    // The object's field 4 leads to a list of 4-byte offsets, and the list must hold all slots up
    // to the wanted one. Index 2 needs 12 bytes. The slot at list + 8 is then itself the record
    // its offset counts from, so the piece lies at list + 8 + value.
    const uint8_t* list = Offset(object, 4, size_t{index + 1} * 4);
    if (!list) return nullptr;
    return Offset(list + size_t{index} * 4, 0, kPieceRecordBytes);
}

// ---------------------------------------------------------------- request

MapObject_CrashModel::InitParam::InitParam(const uint8_t* mapo,
                                           const tpk::ut::WeakPtr<xgs::game::SceneObject>& requester,
                                           int32_t hitPart, const DamageInfo& damage, int32_t seedValue,
                                           bool fixed, const char16_t* sound, bool unseen, bool holder, float vol,
                                           const Vector& at, float variationValue) {
    // Gathers what the collapse needs from the damage record and the requester, so neither is
    // consulted for these values when the object is made later. The piece list, supportLevels and
    // owner are not set here.
    mapoRecord = mapo;
    index = -1;
    seed = seedValue;
    fixedRemainder = fixed;
    crashSound = sound;
    outOfSight = unseen;
    crashHolder = holder;
    volume = vol;
    position = at;
    variation = variationValue;
    // The requester is held weakly and may be gone, or may not be a map object. The type key and
    // the effect types then keep their initial values, and the rest of the request is still filled
    // in.
    if (const tpk::ut::SmartPtr<xgs::game::SceneObject> object = requester.Lock()) {
        if (const auto* map = dynamic_cast<const MapObject_Base*>(object.Get())) {
            const char16_t* type = map->params.GetString(u"Type");
            if (type && *type) typeKey = std::u16string(u"map_") + type;
            if (const char16_t* s = map->params.GetString(u"CrashEffectType")) crashEffectType = s;
            if (const char16_t* s = map->params.GetString(u"DosyaEffectType")) dosyaEffectType = s;
            if (const char16_t* s = map->params.GetString(u"BoundEffectType")) boundEffectType = s;
        }
    }
    damageKind = damage.kind;
    damageFlags = damage.flags;
    // The request's impact is the damage radius. The motion and the detail only test it against
    // kImpactEpsilon; its size does not scale the speed.
    impact = damage.radius;
    damagePosition = damage.position;
    damageDirection = damage.direction;
    // The damage position stands in when no hit part is known. The index is tested for a negative
    // value before the cast, since -1 would otherwise become a huge unsigned number.
    hitPosition = damagePosition;
    if (hitPart >= 0 && static_cast<uint64_t>(hitPart) < damage.parts.Count())
        hitPosition = damage.parts[static_cast<uint64_t>(hitPart)].position;
}

MapObject_CrashModel::CrashParams MapObject_CrashModel::CrashParams::Read(const tpk::TpoDocument& havok,
                                                                          const std::u16string& key) {
    CrashParams out;
    // With an empty key, or a value that is missing or no array, the parameters keep the defaults
    // of the type itself. The fallbacks below apply only to single elements missing from an array
    // that exists.
    const tpk::TpoValue* array = key.empty() ? nullptr : havok.FindValue(key.c_str());
    if (!array || !array->Is(tpk::TpoValueType::Array)) return out;
    auto number = [&](int32_t i, float fallback) {
        const tpk::TpoValue* e = array->GetElement(i);
        if (!e) return fallback;
        if (e->Is(tpk::TpoValueType::Int)) return static_cast<float>(e->GetInt());
        if (e->Is(tpk::TpoValueType::Float)) return e->GetFloat();
        return fallback;
    };
    // Element 4 is not read. An array [2, 0.5, 3, 4] gives divisor 2, wave factor 0.5, merge
    // radius 3 and merge count 4, while friction and inertia base fall back to 0.5. The merge
    // count loses its fraction, so 2.9 becomes 2.
    out.divisor = number(0, 1.0f);
    out.waveFactor = number(1, 0.0f);
    out.mergeRadius = number(2, 0.0f);
    out.mergeCount = static_cast<int32_t>(number(3, 0.0f));
    out.friction = number(5, 0.5f);
    out.inertiaBase = number(6, 0.5f);
    return out;
}

// ---------------------------------------------------------------- detail

int32_t MapObject_CrashModel::ChooseDetail(float d2, float impact, bool fixedRemainder, uint16_t flags,
                                           int32_t livePieces, bool online) {
    // A higher detail number means coarser debris. The limits are squared distances: 27, 50, 90
    // and 200 units. At 100 units with a blast and a fixed remainder c is 3 and the detail 2; with
    // 60 live pieces it becomes 3, and online 4.
    int32_t c = d2 > 40000.0f ? 4 : d2 > 8100.0f ? 3 : d2 > 2500.0f ? 2 : d2 > 729.0f ? 1 : 0;
    // Damage without a blast, and a collapse without a fixed remainder, each buy one step of finer
    // debris at the same distance.
    if (impact <= kImpactEpsilon) --c;
    if (!fixedRemainder) --c;
    int32_t detail;
    if (flags & kDamageCoarsestDebris) {
        detail = 4;
    } else {
        // Distance alone reaches 3 at most, since c is no more than 4. Detail 4 comes from the
        // damage flag, from more than 160 live pieces or from online play. A detail already at 3
        // is not raised by the live count.
        detail = std::clamp(c - 1, 0, 4);
        if (detail <= 2) {
            if (livePieces > 160) detail = 4;
            else if (livePieces > 50) detail = 3;
        }
    }
    // Online only details 1 and 4 exist: 0 becomes 1, and everything coarser becomes 4, even when
    // the live count had asked for 3.
    if (online) detail = detail == 0 ? 1 : 4;
    return detail;
}

float MapObject_CrashModel::NearestCameraDistance2(const Vector& point) {
    float best = FLT_MAX;
    bool any = false;
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        for (uint32_t k = 0; k < xgs::game::SceneCamera::kViewCount; ++k) {
            const auto camera = scene->GetView(k).LockActive();
            if (!camera) continue;
            const float d2 = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(point, camera->GetWorld().GetRow(3)));
            // An equal distance keeps the earlier slot.
            if (!any || d2 < best) best = d2;
            any = true;
        }
    }
    // With no active camera in any view, the squared distance from the world origin is used
    // instead.
    return any ? best : tpk::mt::Vec3LengthSq(point);
}

// ---------------------------------------------------------------- motion

void MapObject_CrashModel::ComputeInitialMotion(const InitParam& param, float size, const Vector& p, float divisor,
                                                Vector& v, Vector& w) {
    using namespace tpk::mt;
    // Gives the start velocity v and spin w of a piece at p. Damage with a blast throws pieces
    // away from the damage position; other damage carries them along its own direction. The held
    // pieces use the same motion for their small tilt and shift, passing size 0.
    const Vector dir = Unit(param.damageDirection);
    if (param.impact > kImpactEpsilon) {
        // The point the blast pushes from moves forward along the damage direction, further for
        // larger pieces: size 4 gives 0.1, and from size 10 on it stays at 0.25.
        const float s = std::min(size * 0.1f, 1.0f) * 0.25f;
        const Vector aim = Vec3Add(param.damagePosition, Vec3Scale(dir, s));
        v = Vec3Sub(p, aim);
        const float length = Vec3Length(v);
        // The direction gets length 50 and is scaled below. A piece exactly at the aim point keeps
        // a zero velocity instead of dividing by zero.
        if (length > 0.0f) v = Vec3Scale(v, 50.0f / length);
        // The falloff is (8 - length) / 5 with a floor of 0.15: 1 at 3 units, 0.4 at 6, the floor
        // from 7.25 on. At 3 units the speed is 50 * 0.4 = 20; damage kind 4 would give 70, which
        // the limit below cuts to 30.
        const float o = std::max((5.0f - (length - 3.0f)) / 5.0f, 0.15f);
        const Vector q = Unit(Vec3Sub(p, Vec3Scale(dir, s)));
        const Vector axis = Unit(Vec3Cross(dir, q));
        v = Vec3Scale(v, o * (param.damageKind == 4 ? 1.4f : 0.4f));
        w = Vec3Scale(axis, o * 3.05f);
        ClampLength(v, 30.0f);
        ClampLength(w, 1.0f);
    } else {
        // The direction is not normalised here, so its length sets the speed. The spin grows with
        // the distance from the damage position and meets its limit of 0.7 from about 0.64 units
        // on.
        v = param.damageDirection;
        v.w = 0.0f;
        const Vector r = Vec3Sub(p, param.damagePosition);
        const float length = Vec3Length(r);
        const Vector axis = length > 0.0f ? Unit(Vec3Cross(dir, Vec3Scale(r, 1.0f / length))) : Vector{0, 0, 0, 0};
        w = Vec3Scale(axis, length);
        v = Vec3Scale(v, param.damageKind == 4 ? 0.38f : 0.08f);
        w = Vec3Scale(w, 1.1f);
        ClampLength(v, 50.0f);
        ClampLength(w, 0.7f);
    }
    // The divisor acts after the limits, once on the velocity and squared on the spin: a divisor
    // of 2 turns a speed of 20 into 10 and a spin of 0.8 into 0.2. Zero leaves both unchanged.
    const float k = divisor != 0.0f ? 1.0f / divisor : 1.0f;
    v = Vec3Scale(v, k);
    w = Vec3Scale(w, k * k);
}

// ---------------------------------------------------------------- merging

std::vector<MapObject_CrashModel::Neighbour> MapObject_CrashModel::CollectNeighbours(
    const std::vector<CrashGroup>& groups, size_t groupIndex, size_t nodeIndex, bool first, const CrashParams& params) {
    std::vector<Neighbour> list;
    // A merge count of 1 or less keeps no neighbour.
    const int32_t keep = params.mergeCount - 1;
    if (keep <= 0) return list;
    const CandidateNode& p = groups[groupIndex].nodes[nodeIndex];
    const int32_t fallMode = groups[groupIndex].fallMode;
    float largest = -1.0f;
    bool cut = false;
    const float radius2 = params.mergeRadius * params.mergeRadius;
    for (size_t g = 0; g < groups.size(); ++g) {
        const CrashGroup& group = groups[g];
        // For the first piece, a mergeAll group offers its nodes whatever their distance, even
        // consumed ones, which CreatePieces passes over later. Otherwise only groups of fall mode
        // 0 take part, and only for a node whose own group has fall mode 0.
        const bool all = group.mergeAll && first;
        const bool near = !all && group.fallMode == fallMode && fallMode == 0;
        if (!all && !near) continue;
        for (size_t n = 0; n < group.nodes.size(); ++n) {
            if (g == groupIndex && n == nodeIndex) continue;
            const CandidateNode& c = group.nodes[n];
            const float d2 = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(c.world.GetRow(3), p.world.GetRow(3)));
            if (!all && (c.consumed || d2 > radius2)) continue;
            // Once enough neighbours are listed, a candidate farther than the farthest listed one
            // cannot be among the nearest and is skipped. Nearer ones are still added, so the list
            // may grow past `keep` until the sort below cuts it.
            if (static_cast<int32_t>(list.size()) >= keep) {
                cut = true;
                if (d2 > largest) continue;
            }
            list.push_back({d2, g, n});
            largest = std::max(largest, d2);
        }
    }
    if (cut) {
        // A stable sort lets the node found first win at equal distance. A list that never filled
        // up stays in scan order, since nothing has to be cut.
        std::stable_sort(list.begin(), list.end(),
                         [](const Neighbour& a, const Neighbour& b) { return a.distance2 < b.distance2; });
        list.resize(static_cast<size_t>(keep));
    }
    return list;
}

// ---------------------------------------------------------------- shapes

const char16_t* MapObject_CrashModel::GetShapeTypeName(int32_t type) {
    // The names serve the warning text of GetCollapseShape. Numbers without a case give "不明"
    // (unknown).
    switch (type) {
    case 0: return u"HK_SHAPE_SPHERE";
    case 1: return u"HK_SHAPE_CYLINDER";
    case 2: return u"HK_SHAPE_TRIANGLE";
    case 3: return u"HK_SHAPE_BOX";
    case 4: return u"HK_SHAPE_CAPSULE";
    case 5: return u"HK_SHAPE_CONVEX_VERTICES";
    case 8: return u"HK_SHAPE_LIST";
    case 9: return u"HK_SHAPE_MOPP";
    case 10: return u"HK_SHAPE_CONVEX_TRANSLATE";
    case 11: return u"HK_SHAPE_CONVEX_TRANSFORM";
    case 12: return u"HK_SHAPE_SAMPLED_HEIGHT_FIELD";
    case 13: return u"HK_SHAPE_EXTENDED_MESH";
    case 14: return u"HK_SHAPE_TRANSFORM";
    case 15: return u"HK_SHAPE_COMPRESSED_MESH";
    case 16: return u"HK_SHAPE_STATIC_COMPOUND";
    case 17: return u"HK_SHAPE_BV_COMPRESSED_MESH";
    case 18: return u"HK_SHAPE_COLLECTION";
    case 22: return u"HK_SHAPE_BV_TREE";
    case 23: return u"HK_SHAPE_CONVEX";
    case 24: return u"HK_SHAPE_CONVEX_PIECE";
    case 25: return u"HK_SHAPE_MULTI_SPHERE";
    case 26: return u"HK_SHAPE_CONVEX_LIST";
    case 27: return u"HK_SHAPE_TRIANGLE_COLLECTION";
    case 28: return u"HK_SHAPE_HEIGHT_FIELD";
    case 29: return u"HK_SHAPE_SPHERE_REP";
    case 30: return u"HK_SHAPE_BV";
    case 31: return u"HK_SHAPE_PLANE";
    case 32: return u"HK_SHAPE_PHANTOM_CALLBACK";
    case 33: return u"HK_SHAPE_MULTI_RAY";
    case 35: return u"HK_SHAPE_MAX_ID";
    case -1: return u"HK_SHAPE_ALL";
    default: return u"不明";
    }
}

// Maps the physics layer's types to the numbers GetShapeTypeName knows: a triangle mesh becomes 13
// and is named HK_SHAPE_EXTENDED_MESH. A type without a case becomes 35.
int32_t MapObject_CrashModel::ShapeTypeNumber(ph::ShapeType type) {
    switch (type) {
    case ph::ShapeType::Sphere: return 0;
    case ph::ShapeType::Cylinder: return 1;
    case ph::ShapeType::Triangle: return 2;
    case ph::ShapeType::Box: return 3;
    case ph::ShapeType::Capsule: return 4;
    case ph::ShapeType::ConvexVertices: return 5;
    case ph::ShapeType::ConvexTransform: return 11;
    case ph::ShapeType::Transform: return 14;
    case ph::ShapeType::List: return 8;
    case ph::ShapeType::Compound: return 16;
    case ph::ShapeType::TriangleMesh: return 13;
    case ph::ShapeType::HeightField: return 12;
    }
    return 35;
}

// Half the diagonal of the shape's bounding box: a box of 2 x 4 x 4 has halves 1, 2 and 2 and
// gives 3. A null shape gives -1, which is below every positive minimum size, so CreatePieces
// skips such a node at details 3 and 4 unless it absorbed another.
float MapObject_CrashModel::GetShapeHalfDiagonal(const ph::Shape* shape) {
    if (!shape) return -1.0f;
    ph::Aabb box;
    shape->GetAabb(ph::Transform{}, 0.0f, box);
    const float hx = 0.5f * (box.max.x - box.min.x), hy = 0.5f * (box.max.y - box.min.y),
                hz = 0.5f * (box.max.z - box.min.z);
    return std::sqrt(hx * hx + hy * hy + hz * hz);
}

ph::Ref<ph::Shape> MapObject_CrashModel::MakeBoxOverPoints(const std::vector<Vector>& points) {
    // The bounds start inverted, so with no point at all they would never turn into a real box.
    if (points.empty()) return {};
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Vector& p : points) {
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    // A flat set of points still makes a body: the box keeps a thin side.
    auto half = [&](int k) { return std::max(0.5f * (hi[k] - lo[k]), 0.01f); };
    return ph::CreateBoxShape({half(0), half(1), half(2), 0.0f});
}

// The radius is the vector's length: the vector names a point the sphere, centred on the origin,
// just reaches.
ph::Ref<ph::Shape> MapObject_CrashModel::MakeSphereShape(const Vector& v) {
    return ph::CreateSphereShape(tpk::mt::Vec3Length(v));
}

ph::Ref<ph::Shape> MapObject_CrashModel::GetCollapseShape(const char16_t* nodeName, const ph::Shape* shape) {
    const char16_t* name = nodeName ? nodeName : u"";
    ph::ChildShapeBuffer buffer;
    // A list around a single child is treated as that child, so a wrapped convex shape keeps its
    // form instead of being replaced by a box.
    if (shape && shape->GetType() == ph::ShapeType::List && shape->GetChildCount() == 1) {
        if (const ph::Shape* child = shape->GetChild(shape->GetChildKey(0), buffer)) shape = child;
    }
    if (!shape) {
        // A missing shape is only traced; the piece still gets a box with half sides of 1 and can
        // fall.
        tpk::DebugPrint(u"警告 :: %ls :: Shapeが見つかりません\n", name);
        return ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    }
    // Sphere, cylinder, triangle, box, capsule, convex vertices, convex
    // transform: a falling body takes them as they are.
    if (shape->IsConvex()) return ph::Ref<ph::Shape>(const_cast<ph::Shape*>(shape));
    std::u16string description = GetShapeTypeName(ShapeTypeNumber(shape->GetType()));
    // A list names every child; a tree of children (our compound) its first
    // 16 and "他" when it holds 16 or more.
    const bool list = shape->GetType() == ph::ShapeType::List;
    if (list || shape->GetType() == ph::ShapeType::Compound) {
        description += u"::";
        const uint32_t count = shape->GetChildCount();
        const uint32_t named = list ? count : std::min(count, 16u);
        for (uint32_t i = 0; i < named; ++i) {
            ph::ChildShapeBuffer childBuffer;
            const ph::Shape* child = shape->GetChild(shape->GetChildKey(i), childBuffer);
            // A child that cannot be fetched is passed as -2, which has no name and so appears as
            // "不明".
            description += GetShapeTypeName(child ? ShapeTypeNumber(child->GetType()) : -2);
            description += u",";
        }
        if (!list && count >= 16) description += u"他";
    }
    tpk::DebugPrint(u"警告 :: %ls :: 崩壊モデルにConvex以外のシェイプ(%ls)が使用されています\n", name,
                    description.c_str());
    // A shape that is not convex is replaced by its bounding box. That box need not be centred on
    // the node's origin, so it is wrapped in a translation: bounds from (0, 0, 0) to (4, 2, 6)
    // give halves (2, 1, 3) and the offset (2, 1, 3). Sides are kept at 0.01 or more for flat
    // shapes.
    ph::Aabb box;
    shape->GetAabb(ph::Transform{}, 0.0f, box);
    const ph::Vector4 half{std::max(0.5f * (box.max.x - box.min.x), 0.01f),
                           std::max(0.5f * (box.max.y - box.min.y), 0.01f),
                           std::max(0.5f * (box.max.z - box.min.z), 0.01f), 0.0f};
    const ph::Ref<ph::Shape> inner = ph::CreateBoxShape(half);
    if (!inner) return {};
    ph::Transform t;
    t.translation = {0.5f * (box.max.x + box.min.x), 0.5f * (box.max.y + box.min.y), 0.5f * (box.max.z + box.min.z),
                     0.0f};
    return ph::CreateConvexTransformShape(inner.Get(), t);
}

// ---------------------------------------------------------------- loading

bool MapObject_CrashModel::LoadPart(const CrashPieceEntry& entry, int32_t detail, std::vector<CrashGroup>& groups,
                                    uint32_t& n) {
    // Adds one group for a part when its model and its collision are both there, and raises `n` by
    // the nodes of the model. A part refused on the way leaves `groups` and `n` as they were.
    if (!entry.enabled) return false;
    if (entry.fallMode == 1 && detail >= 2) return false;
    // At detail 1 a fall-mode-1 part loads when its count (taken after the
    // skip tests) is not a multiple of three; counted that way none loads.
    if (entry.fallMode == 1 && detail == 1 && m_fallModeCounts[1] % 3 == 0) return false;
    // Counted before the resources are looked up, so a part whose files are missing still counts.
    // A fall mode outside 0 to 3 has no counter, but its part can load.
    if (entry.fallMode >= 0 && entry.fallMode < 4) ++m_fallModeCounts[entry.fallMode];
    MapResourceStore* store = StoreOf(owner);
    const CrashRecords records = CrashRecords::Of(owner);
    if (!store || !records.Contains(entry.record, CrashRecords::kPieceRecordBytes)) return false;
    tpk::ut::SmartPtr<res::Holder> model = store->GetResource(records.Text(entry.record, 20), u"mb");
    // The name in field 32 is a second choice, used when the one in field 20 yields no model.
    // Either holder kind accepted by IsModelHolder is read as a Holder_Model below.
    if (!IsModelHolder(model)) model = store->GetResource(records.Text(entry.record, 32), u"mb");
    if (!IsModelHolder(model)) return false;
    const char16_t* collisionName = records.Text(entry.record, 24);
    tpk::ut::SmartPtr<res::Holder> collision = store->GetResource(collisionName, u"hkt");
    if (!collision || collision->Kind() != res::HolderKind::Collision) return false;
    CrashGroup group;
    group.model = model;
    group.collision = collision;
    group.fallMode = entry.fallMode;
    group.supportIndex = entry.supportIndex;
    group.tintIndex = entry.tintIndex;
    group.variationKey = entry.variationKey;
    group.mergeAll = entry.mergeAll != 0;
    // A record without a rotation or position block leaves that half of the transform at identity,
    // so the part sits at the object's own origin or orientation.
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f}, position[3] = {0.0f, 0.0f, 0.0f};
    if (const uint8_t* q = records.Offset(entry.record, 8, 16)) std::memcpy(rotation, q, 16);
    if (const uint8_t* p = records.Offset(entry.record, 12, 12)) std::memcpy(position, p, 12);
    Matrix t;
    // The part's own placement comes first and the object's world second, so `t` takes part space
    // to world space.
    Matrix::Multiply(t, MatrixOf(rotation, position), GetWorld());
    const std::u16string mappingName = std::u16string(collisionName) + u".map";
    tpk::ut::SmartPtr<res::Holder> mappingHolder = store->GetResource(mappingName.c_str(), u"map");
    auto* mapping = mappingHolder && mappingHolder->Kind() == res::HolderKind::CollisionMapping
                        ? static_cast<res::Holder_CollisionMapping*>(mappingHolder.Get())
                        : nullptr;
    auto& holder = static_cast<res::Holder_Model&>(*model);
    const tpm::res::ModelResource* resource = holder.Model();
    const auto& file = static_cast<const res::Holder_Collision&>(*collision);
    if (mapping && resource) mapping->Build(mappingName.c_str(), *resource, file);
    if (resource) {
        const tpm::ModelGpuData& data = holder.InstanceData();
        for (size_t i = 0; i < resource->nodes.size(); ++i) {
            // Counts every node of the model, also those without collision. CreatePieces derives
            // its step from this total, so it is larger than the number of candidates when some
            // nodes have no body.
            ++n;
            const tpm::res::ResourceNode& node = resource->nodes[i];
            // Only nodes that the mapping ties to a collision entry can become pieces. Without a
            // mapping the group is still added, but with no nodes.
            const int32_t index = mapping ? mapping->Find(node.name) : -1;
            if (index < 0) continue;
            CandidateNode candidate;
            candidate.name = node.name;
            candidate.node = static_cast<int32_t>(i);
            candidate.collisionIndex = index;
            // The first mesh on the node is the one drawn. A node without a mesh stays a
            // candidate: BuildRender refuses it later, and it can fall undrawn.
            for (size_t m = 0; m < resource->meshes.size(); ++m)
                if (resource->meshes[m].node == static_cast<int32_t>(i)) {
                    candidate.mesh = static_cast<int32_t>(m);
                    break;
                }
            // The instance data holds the node's matrix within the model; the node's local matrix
            // stands in when that data has fewer nodes than the resource.
            const Matrix& nodeMatrix = i < data.nodes.size() ? data.nodes[i].world : node.local;
            Matrix::Multiply(candidate.world, nodeMatrix, t);
            group.nodes.push_back(candidate);
        }
    }
    groups.push_back(std::move(group));
    return true;
}

std::vector<MapObject_CrashModel::CrashGroup> MapObject_CrashModel::LoadParts(const InitParam& param, int32_t detail,
                                                                              uint32_t& n) {
    // Support levels run from 0 to supportLevels, so 3 levels need 4 counters. The clamp keeps a
    // negative or huge request from sizing the vector badly. This must run before CreatePieces,
    // which counts held pieces here.
    m_supportCounts.assign(static_cast<size_t>(std::clamp(param.supportLevels, 0, 0xFFFF)) + 1, 0);
    std::fill(std::begin(m_fallModeCounts), std::end(m_fallModeCounts), 0u);
    std::vector<CrashGroup> groups;
    n = 0;
    for (const CrashPieceEntry& entry : param.pieces) LoadPart(entry, detail, groups, n);
    groups.shrink_to_fit();
    return groups;
}

// ---------------------------------------------------------------- pieces

MapObject_CrashModel::CrashPiece::CrashPiece() = default;
// Defined where RenderDebris is a complete type, which unique_ptr needs to delete the drawn parts.
MapObject_CrashModel::CrashPiece::~CrashPiece() = default;

bool MapObject_CrashModel::BuildRender(RenderDebris& render, const CrashGroup& group, const CandidateNode& node,
                                       const Matrix& world) {
    // Returns false when there is nothing to draw with; the callers then drop the RenderDebris and
    // the piece goes on as a body only.
    if (!owner || node.mesh < 0) return false;
    const tpk::ut::SmartPtr<ModelRenderer> models = owner->GetMapRenderer().Models();
    if (!models) return false;
    RenderItemDesc desc;
    const TintTable::Colour* tint = nullptr;
    const auto& colours = models->Tints().Colours();
    // An index past the tint table leaves the tint pointer null instead of reading beyond the
    // colours.
    if (group.tintIndex < colours.Count()) tint = &colours[group.tintIndex];
    RenderItemDesc::Init(desc, tpk::mt::kIdentityMatrix, group.model, 0.0f, tint, group.variationKey);
    desc.meshGroup = node.mesh;
    if (!render.Build(*models, owner, world, desc, false)) return false;
    owner->RecordRenderCost(&render, 0);
    return true;
}

void MapObject_CrashModel::MakeGroundSphere() {
    // The vector (20, 0, 20) gives a radius of about 28.3. The centre is lowered by 0.93 of it, so
    // the top of the sphere stands about 2 units above the object's position and falls away gently
    // to the sides.
    const Vector edge{20.0f, 0.0f, 20.0f, 0.0f};
    const ph::Ref<ph::Shape> sphere = MakeSphereShape(edge);
    if (!sphere) return;
    const float radius = tpk::mt::Vec3Length(edge);
    ph::RigidBodyInfo info;
    info.m_shape = sphere.Get();
    info.m_motionType = ph::MotionType::Fixed;
    info.m_qualityType = ph::kQualityFixed;
    info.m_friction = 0.8f;
    info.m_restitution = 0.5f;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_collisionFilterInfo = kGroundFilter;
    tpk::mt::Quaternion q;
    tpk::mt::Quaternion::FromMatrix(q, GetWorld());
    const Vector at = GetWorld().GetRow(3);
    info.SetPlacement({at.x, at.y - 0.93f * radius, at.z, 1.0f}, {q.x, q.y, q.z, q.w});
    // The sphere carries this object as its owner, as the pieces do. At details 3 and 4
    // AcceptContact refuses contacts between different owners, so this body is the ground those
    // pieces can land on.
    if (m_groundBody.Create(info)) m_groundBody.SetUserInfo(this, -1, kGroundClassCode, nullptr);
}

void MapObject_CrashModel::PlacePiece(CrashPiece& piece) {
    // A piece whose own drawn part is missing queues nothing, not even for the parts it absorbed,
    // because their matrices are derived from its own.
    if (!piece.body.Main() || !piece.render) return;
    Matrix world;
    // The offset is applied in the body's frame, and each absorbed part then follows through the
    // `relative` matrix fixed in CreatePieces, so the merged parts move as one rigid body.
    Matrix::Multiply(world, piece.localOffset, BodyMatrix(*piece.body.Main()));
    piece.render->QueueMatrix(owner, world);
    for (CrashSubPiece& sub : piece.subParts) {
        Matrix at;
        Matrix::Multiply(at, sub.relative, world);
        if (sub.render) sub.render->QueueMatrix(owner, at);
    }
}

void MapObject_CrashModel::CreatePieces(const InitParam& param, std::vector<CrashGroup>& groups, uint32_t n,
                                        float d2) {
    const CrashParams params = CrashParams::Read(owner && owner->Params() ? owner->Params()->Havok()
                                                                          : tpk::TpoDocument(),
                                                 param.typeKey);
    m_effectTypes[0] = param.crashEffectType;
    m_effectTypes[1] = param.dosyaEffectType;
    m_effectTypes[2] = param.boundEffectType;
    ph::RigidBodyInfo defaults;
    defaults.m_mass = kPieceMass;
    defaults.m_linearDamping = 0.0f;
    defaults.m_angularDamping = 0.0f;
    defaults.m_friction = params.friction;
    defaults.m_restitution = 0.0f;
    defaults.m_motionType = ph::MotionType::SphereInertia;
    defaults.m_qualityType = ph::kQualityDebrisSimpleToi;
    const uint32_t filter = m_detail == 4 ? 27u : m_detail == 3 ? 22u : 21u;

    // Own random state: the seed's generator, its top 16 bits, once more.
    uint64_t r = static_cast<uint32_t>(param.seed);
    tpk::mt::RandomStep(r);
    r >>= 48;
    tpk::mt::RandomStep(r);
    const float g0 = 5.5f + 14.0f * tpk::mt::RandomUnitOf(r);

    // `w` is a step added to `x` twice per node; each time the marking loop finds `x` above 1, one
    // node is kept from being absorbed. With n = 9 the step is 0.1. Beyond 27 units it grows: at
    // d2 = 1129 the factor is 0.01 * 90 + 1 = 1.9, which gives 0.19. At detail 0 it is zero, so no
    // node is kept out.
    float w = 1.0f / static_cast<float>(n + 1);
    if (m_detail < 1) {
        w = 0.0f;
    } else if (d2 > 729.0f) {
        w *= (d2 - 729.0f) / 40000.0f * 90.0f + 1.0f;
        if (w > 0.8f) w -= 0.8f;
    }
    float x = 0.0f;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        CrashGroup& group = groups[gi];
        for (CandidateNode& node : group.nodes) {
            // The remainder carries over from node to node and from group to group. Marking runs
            // just before a group makes its pieces, so nodes of later groups are still unmarked,
            // and absorbable, while this group merges.
            if (x > 1.0f) {
                x -= 1.0f;
                node.absorbable = false;
            }
            x += w;
        }
        const auto* collision = static_cast<const res::Holder_Collision*>(group.collision.Get());
        for (size_t ni = 0; ni < group.nodes.size(); ++ni) {
            x += w;
            CandidateNode& node = group.nodes[ni];
            if (node.consumed) continue;
            if (node.collisionIndex < 0 || static_cast<size_t>(node.collisionIndex) >= collision->Entries().size())
                continue;
            const res::Holder_Collision::Entry& entry = collision->Entries()[static_cast<size_t>(node.collisionIndex)];
            auto piece = std::make_unique<CrashPiece>();
            piece->supportIndex = group.supportIndex;
            // Both heights start at the object's own height: below the first a piece bounces at
            // detail 4, and the second, lowered further on, decides when a piece has fallen out.
            piece->floorHeight = piece->removeHeight = GetWorld().m[3][1];
            ph::RigidBodyInfo info = entry.info;
            // An entry without a mass takes the piece mass and loses its damping. Friction,
            // restitution, motion type and quality are replaced for every entry below.
            if (info.m_mass <= 0.0f) {
                info.m_mass = kPieceMass;
                info.m_linearDamping = 0.0f;
                info.m_angularDamping = 0.0f;
            }
            info.m_friction = defaults.m_friction;
            info.m_restitution = 0.0f;
            info.m_motionType = defaults.m_motionType;
            info.m_qualityType = defaults.m_qualityType;
            info.m_collisionFilterInfo = filter;

            const Vector at = node.world.GetRow(3);
            const float a = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(at, param.hitPosition));
            // f is (8 - a) / 6 with a floor of -1, and s works out as -f times the wave factor.
            // Within 8 units of the hit s is negative or zero; at 11 units it is half the wave
            // factor, and from 14 units on the whole of it.
            const float f = std::max((6.0f - (a - 2.0f)) / 6.0f, -1.0f);
            const float s = (0.95f - (f + 1.0f) + 0.05f) * params.waveFactor;
            // From detail 2 on merging is always tried. At finer detail the chance grows with the
            // distance from the hit, so pieces near it, where s is not positive, stay separate.
            const float chance = m_detail >= 2 ? 1.0f : s;
            // Far pieces wait for the second wave. The delay counts updates: g = 10 and s = 0.5
            // give 150, and an s above 1 adds nothing beyond g * 30. The extra random draw happens
            // only for these pieces.
            if (s > kHoldBackShare && m_secondWave && group.fallMode == 0) {
                const float g = g0 + Draw(r);
                piece->delay = static_cast<int32_t>(std::min(g * 30.0f, g * s * 30.0f));
            }
            // A delay that truncates to 0 is not held; its body is made moving at once.
            piece->held = piece->delay > 0 ? 1 : 0;
            const bool first = gi == 0 && ni == 0;
            std::vector<Neighbour> merge;
            if (Draw(r) < chance) {
                // Here the mergeAll nodes count towards the merge count too. In the branch below,
                // the first piece takes them without that limit, so those groups join it even when
                // the draw failed.
                merge = CollectNeighbours(groups, gi, ni, first, params);
            } else if (first) {
                for (size_t g2 = 0; g2 < groups.size(); ++g2) {
                    if (!groups[g2].mergeAll) continue;
                    for (size_t n2 = 0; n2 < groups[g2].nodes.size(); ++n2)
                        if (g2 != gi || n2 != ni)
                            merge.push_back({tpk::mt::Vec3LengthSq(
                                                 tpk::mt::Vec3Sub(groups[g2].nodes[n2].world.GetRow(3), at)),
                                             g2, n2});
                }
            }
            // The inverse brings absorbed nodes into this piece's frame: relative = absorbed world
            // x inverse, which PlacePiece later multiplies by the piece's current world.
            Matrix inverse;
            Matrix::Inverse(inverse, node.world);
            std::vector<Vector> points;
            for (const Neighbour& other : merge) {
                CandidateNode& absorbed = groups[other.group].nodes[other.node];
                // Here the collected neighbours meet the marks: nodes kept out by the step above
                // and nodes already taken are passed over. A piece can therefore absorb fewer
                // nodes than CollectNeighbours listed.
                if (!absorbed.absorbable || absorbed.consumed) continue;
                // Set before the drawn part is built, so a node whose drawing fails is still used
                // up and does not come back as a piece of its own.
                absorbed.consumed = true;
                CrashSubPiece sub;
                sub.supportIndex = groups[other.group].supportIndex;
                Matrix::Multiply(sub.relative, absorbed.world, inverse);
                sub.render = std::make_unique<RenderDebris>();
                if (BuildRender(*sub.render, groups[other.group], absorbed, absorbed.world)) {
                    const float* c = sub.render->Centre();
                    const float* h = sub.render->HalfExtents();
                    // The drawn box's corners in P's frame.
                    for (int corner = 0; corner < 8; ++corner) {
                        // The three bits of `corner` choose the sign on each axis: corner 5 takes
                        // +x, -y and +z.
                        const Vector p{c[0] + ((corner & 1) ? h[0] : -h[0]), c[1] + ((corner & 2) ? h[1] : -h[1]),
                                       c[2] + ((corner & 4) ? h[2] : -h[2]), 1.0f};
                        points.push_back(Vector::Transform(p, sub.relative));
                    }
                } else {
                    sub.render.reset();
                }
                piece->subParts.insert(piece->subParts.begin(), std::move(sub));
            }
            // Marked before the size test, so a node dropped for being too small is not absorbed
            // by a later piece either. The test applies only to pieces that absorbed nothing:
            // below 3 at detail 3 and below 7 at detail 4 they are left out.
            node.consumed = true;
            if (piece->subParts.empty() && m_detail >= 0 && m_detail <= 4) {
                const float minimum = kMinimumSize[m_detail];
                if (minimum > 0.0f && minimum > GetShapeHalfDiagonal(entry.shape.Get())) continue;
            }
            // Without corner points, also when absorbed nodes could not be drawn, the piece keeps
            // its own collision shape.
            piece->shape = points.empty() ? GetCollapseShape(node.name, entry.shape.Get()) : MakeBoxOverPoints(points);
            // From here on the piece is kept whatever fails: the map's
            // command queue holds the addresses of its drawn parts.
            piece->render = std::make_unique<RenderDebris>();
            if (!BuildRender(*piece->render, group, node, node.world)) piece->render.reset();
            info.m_shape = piece->shape.Get();

            // Size: the drawn box (own frame), or the merged box.
            Vector h{0.5f, 0.5f, 0.5f, 0.0f};
            if (!points.empty()) {
                const ph::Vector4 e = piece->shape->GetHalfExtents();
                h = {e.x, e.y, e.z, 0.0f};
            } else if (piece->render) {
                // The drawn box in the node's own frame.
                const float* he = piece->render->HalfExtents();
                h = {he[0], he[1], he[2], 0.0f};
            }
            const float size = tpk::mt::Vec3Length(h);
            // Inertia is taken from a shrunken or grown copy of the box: size 5 with an inertia
            // base of 0.5 gives a scale of 0.65. The mass is multiplied by the size, the inertia
            // is not. This replaces the mass loaded with the entry, except for size 0, which gets
            // the piece mass.
            const float scale = 0.03f * size + params.inertiaBase;
            ph::MassProperties mass;
            ph::ComputeBoxMassProperties({h.x * scale, h.y * scale, h.z * scale, 0.0f}, 1.0f, mass);
            info.m_mass = size > 0.0f ? size * mass.mass : kPieceMass;
            for (int k = 0; k < 3; ++k) info.m_inertia[k] = (&mass.inertiaDiagonal.x)[k];
            piece->removeHeight -= h.y * scale;

            tpk::mt::Quaternion nodeRotation;
            tpk::mt::Quaternion::FromMatrix(nodeRotation, node.world);
            info.SetPlacement({at.x, at.y, at.z, 1.0f}, {nodeRotation.x, nodeRotation.y, nodeRotation.z, nodeRotation.w});
            // A held piece shows the break before it falls: it is turned by up to 0.08 radians
            // about the axis it would spin on and shifted by 0.05 of its start velocity. A zero
            // spin gives no axis, so only the shift remains.
            if (piece->held) {
                Vector v, spin;
                ComputeInitialMotion(param, 0.0f, at, params.divisor, v, spin);
                const float length = tpk::mt::Vec3Length(spin);
                const float angle = Draw(r) * 0.08f;
                if (length > 0.0f) {
                    const Vector axis = tpk::mt::Vec3Scale(spin, 1.0f / length);
                    const float sh = std::sin(0.5f * angle);
                    const float tilt[4] = {axis.x * sh, axis.y * sh, axis.z * sh, std::cos(0.5f * angle)};
                    float turned[4];
                    // The tilt stands on the right of the product, so it is applied in the piece's
                    // own frame, before its world rotation.
                    QuatProduct(turned, info.m_rotation, tilt);
                    std::memcpy(info.m_rotation, turned, sizeof(turned));
                }
                for (int k = 0; k < 3; ++k) info.m_position[k] += 0.05f * (&v.x)[k];
            }
            // Saved before the body is made Fixed: RebuildMoving creates the released body from
            // this copy, which has the tilted placement together with the moving motion type and
            // quality. Saving it later would leave a released piece fixed.
            piece->bodyInfo = info;
            if (piece->held) {
                info.m_motionType = ph::MotionType::Fixed;
                info.m_qualityType = ph::kQualityInvalid;
            }
            if (!piece->shape || !piece->body.Create(info)) {
                // A piece without a body is marked and kept for the next SafeUpdate to drop. It
                // was not counted, so DropPiece leaves the debris counters alone.
                piece->removeRequested = 1;
                m_pieces.push_back(std::move(piece));
                continue;
            }
            piece->body.SetUserInfo(this, -1, kPieceClassCode, nullptr);
            // Raised together with the two shared counters, so that DropPiece knows whether it has
            // to lower them.
            piece->counted = true;
            ++CrashDebrisCounters::live;
            ++*m_classCounter;
            ++m_madeCount;
            if (piece->held) {
                // Counts the held parts on each support level, absorbed ones included, for
                // ReleaseUnsupported. Indices outside the table are ignored, so a negative index
                // marks a part that supports nothing.
                auto count = [&](int32_t support) {
                    if (support >= 0 && static_cast<size_t>(support) < m_supportCounts.size())
                        ++m_supportCounts[static_cast<size_t>(support)];
                };
                count(piece->supportIndex);
                for (const CrashSubPiece& sub : piece->subParts) count(sub.supportIndex);
            } else if (ph::RigidBody* body = piece->body.Main()) {
                const Vector centre{info.m_position[0] + info.m_centerOfMass[0],
                                    info.m_position[1] + info.m_centerOfMass[1],
                                    info.m_position[2] + info.m_centerOfMass[2], 1.0f};
                Vector v, spin;
                ComputeInitialMotion(param, size, centre, params.divisor, v, spin);
                // Each axis keeps between half and all of its spin, drawn separately, so
                // neighbouring pieces do not turn alike.
                spin.x *= Draw(r) * 0.5f + 0.5f;
                spin.y *= Draw(r) * 0.5f + 0.5f;
                spin.z *= Draw(r) * 0.5f + 0.5f;
                body->SetLinearVelocity(ToPh(v));
                body->SetAngularVelocity(ToPh(spin));
                // Only moving pieces report contacts from the start. Held ones get the listener
                // when RebuildMoving makes their new body.
                piece->body.SetContactListener(&m_contactCallback);
            }
            PlacePiece(*piece);
            m_pieces.push_back(std::move(piece));
        }
    }
    m_pieces.shrink_to_fit();
}

// ---------------------------------------------------------------- construction

MapObject_CrashModel::MapObject_CrashModel(InitParam& param) : MapObject_Base(param) {
    // Leaves before any debris is set up: no pieces, class counter or effect exist then, and the
    // destructor finds an empty list.
    if ((param.damageFlags & kDamageBreakSilently) || param.outOfSight) {
        Remove();
        return;
    }
    m_position = param.position;
    m_volume = param.volume;
    m_crashSound = param.crashSound;
    m_secondWave = param.crashHolder;
    const float d2 = NearestCameraDistance2(m_position);
    // The live count is that of the other collapses, since this one has made no pieces yet.
    m_detail = ChooseDetail(d2, param.impact, param.fixedRemainder, param.damageFlags, CrashDebrisCounters::live,
                            ::IsOnlineMode());
    const bool fine = m_detail <= 1;
    m_classCounter = fine ? &CrashDebrisCounters::fine : &CrashDebrisCounters::coarse;
    // The test looks at the pieces already there, not at those to come: at exactly the limit a
    // collapse still starts, and its own pieces can carry the count beyond it.
    if (*m_classCounter > (fine ? CrashDebrisCounters::kFineLimit : CrashDebrisCounters::kCoarseLimit)) {
        Remove();
        return;
    }
    if (m_detail >= 3 && d2 < kGroundSphereRange2) MakeGroundSphere();
    uint32_t n = 0;
    std::vector<CrashGroup> groups = LoadParts(param, m_detail, n);
    CreatePieces(param, groups, n, d2);
    // With nothing held back there is no second wave to wait for, and ReportContact then marks
    // contacts as released from the start.
    if (std::none_of(m_pieces.begin(), m_pieces.end(), [](const auto& p) { return p->held != 0 && p->counted; }))
        m_secondWave = false;
    tpk::DebugPrint("MapObject_CrashModel : %zu pieces at detail %d (impact %f, kind %d)\n", m_pieces.size(), m_detail,
                    static_cast<double>(param.impact), param.damageKind);
    EnableUpdates(xgs::game::SceneObject::UpdateFlags::SafeUpdate | xgs::game::SceneObject::UpdateFlags::Update);
    // The definition is looked up again (and its absence traced) by the
    // collapse start; here it only decides whether there is an effect.
    const char16_t* effectType = GetCrashEffectType();
    const tpk::TpoDocument* effects = owner && owner->Params() ? &owner->Params()->Effect() : nullptr;
    const tpk::TpoValue* definition = effectType && effects ? effects->FindValue(effectType) : nullptr;
    MapDestoryEffect_Test::InitParam effect;
    // The burst element decides whether there is an effect. A missing impact element does not
    // prevent it; it only leaves that document unattached.
    if (definition && AttachEffectElement(*definition, 0, effect.burst)) {
        AttachEffectElement(*definition, 1, effect.impact);
        effect.kind = Kind();
        effect.quakeScale = GetQuakeScale();
        m_effect = std::make_shared<MapDestoryEffect_Test>(effect);
    }
    // Pieces without support are freed before the burst is collected, so the effect reads the
    // bodies that are really there. Both calls need m_pieces, and the second needs m_effect.
    ReleaseUnsupported();
    StartCollapseEffect();
}

bool MapObject_CrashModel::FindEffectDocument(int32_t element, tpk::TpoDocument& out) const {
    const char16_t* type = GetCrashEffectType();
    // An object without an effect type is a normal case and stays silent; a type whose definition
    // or element is missing is traced.
    if (!type) return false;
    const tpk::TpoDocument* effects = owner && owner->Params() ? &owner->Params()->Effect() : nullptr;
    const tpk::TpoValue* definition = effects ? effects->FindValue(type) : nullptr;
    if (!definition || !AttachEffectElement(*definition, element, out)) {
        tpk::DebugPrint(u"エフェクトの定義名が見つかりません(%ls)\n", type);
        return false;
    }
    return true;
}

void MapObject_CrashModel::StartCollapseEffect() {
    tpk::TpoDocument burst;
    // The lookup stands first in the test so that a missing definition is traced even though
    // m_effect is null in that case. Without an effect the crash sound is not played either.
    if (!FindEffectDocument(0, burst) || !m_effect) return;
    std::vector<CrashBurstEntry> entries;
    entries.reserve(m_pieces.size());
    for (const auto& piece : m_pieces) {
        const ph::RigidBody* body = piece->body.Main();
        CrashBurstEntry entry;
        // A piece whose body failed still gives an entry, with its default position and velocity,
        // so there is one entry per piece.
        if (body) {
            Matrix t;
            Matrix::Multiply(t, piece->localOffset, BodyMatrix(*body));
            entry.position = t.GetRow(3);
            entry.position.w = 1.0f;
            const ph::Vector4 v = body->GetLinearVelocity();
            entry.velocity = {v.x, v.y, v.z, 1.0f};
        }
        entry.extents = PieceExtents(*piece);
        entries.push_back(entry);
    }
    m_effect->Start(entries, Kind(), burst, m_volume);
    if (m_crashSound) PlaySoundAt(m_position, m_crashSound);
}

Vector MapObject_CrashModel::PieceExtents(const CrashPiece& piece) {
    // The drawn box is preferred, then the bounds of the collision shape. With neither the extents
    // are zero.
    if (piece.render) {
        const float* h = piece.render->HalfExtents();
        return {h[0], h[1], h[2], 0.0f};
    }
    if (piece.shape) {
        ph::Aabb box;
        piece.shape->GetAabb(ph::Transform{}, 0.0f, box);
        return {0.5f * (box.max.x - box.min.x), 0.5f * (box.max.y - box.min.y), 0.5f * (box.max.z - box.min.z), 0.0f};
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

std::vector<CrashContactRecord> MapObject_CrashModel::PendingContacts() const {
    // Returns a copy made under the lock, since contact callbacks may append while the caller
    // reads.
    std::lock_guard<std::recursive_mutex> lock(m_contactLock);
    return m_pendingContacts;
}

// ---------------------------------------------------------------- contacts

bool MapObject_CrashModel::ContactTriangle(const ph::Shape* shape, uint32_t key, ph::Vector4 out[3]) {
    // Gives the triangle a contact key names, in the frame of `shape`. Containers are opened one
    // level deep only; a child that is no triangle gives false, and AcceptContact then takes the
    // contact without a facing test.
    if (!shape) return false;
    switch (shape->GetType()) {
    case ph::ShapeType::Triangle:
    case ph::ShapeType::TriangleMesh:
    case ph::ShapeType::HeightField:
        return shape->GetTriangle(key, out);
    case ph::ShapeType::List:
    case ph::ShapeType::Compound:
    case ph::ShapeType::Transform: {
        ph::ChildShapeBuffer buffer;
        const ph::Shape* child = shape->GetChild(key, buffer);
        if (!child || child->GetType() != ph::ShapeType::Triangle || !child->GetTriangle(key, out)) return false;
        const ph::Transform t = shape->GetChildTransform(key);
        for (int i = 0; i < 3; ++i) out[i] = ph::TransformPoint(t, out[i]);
        return true;
    }
    default:
        return false;
    }
}

bool MapObject_CrashModel::AcceptContact(const ph::ContactPointAddedEvent& event, int32_t detail) {
    uint64_t owners[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const ph::RigidBody* body = event.bodies[i];
        if (body && body->HasProperty(kBodyPropertyOwner)) owners[i] = body->GetProperty(kBodyPropertyOwner);
    }
    // Refuses contacts with a body that has no owner, which also rules out null bodies, so the
    // code below may use both without a test.
    if (owners[0] == 0 || owners[1] == 0) return false;
    // From detail 3 on a piece meets only bodies of its own collapse: its sister pieces and the
    // ground sphere.
    if (detail >= 3 && owners[0] != owners[1]) return false;
    int side = -1;
    for (int i = 0; i < 2; ++i)
        if (event.bodies[i]->GetMotionType() == ph::MotionType::Fixed) side = i;
    if (side < 0) return true;
    const ph::RigidBody& fixed = *event.bodies[side];
    ph::Vector4 corner[3];
    if (!ContactTriangle(fixed.GetShape(), event.shapeKeys[side], corner)) return true;
    const ph::Vector4& p = corner[0];
    const ph::Vector4& q = corner[1];
    const ph::Vector4& r = corner[2];
    // (q - p) x (q - r) points against the normal of the winding p, q, r. For p = (0,0,0), q =
    // (1,0,0), r = (0,0,1) it is (0,1,0). A body above has the direction (0,1,0), the product is 1
    // and the contact is refused; one below gives -1 and is kept. A degenerate triangle gives 0
    // and is kept.
    const float ax = q.x - p.x, ay = q.y - p.y, az = q.z - p.z;
    const float bx = q.x - r.x, by = q.y - r.y, bz = q.z - r.z;
    const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    // The normal from the fixed body towards the other (the layer's points
    // from the second body to the first), in the fixed body's frame: a
    // triangle then turns away contacts behind it whichever body came first.
    const float toward = side == 1 ? 1.0f : -1.0f;
    const ph::Vector4 c = ph::RotateInverse(
        fixed.GetRotation(), {toward * event.normal.x, toward * event.normal.y, toward * event.normal.z, 0.0f});
    return !(nx * c.x + ny * c.y + nz * c.z > 0.0f);
}

void MapObject_CrashModel::ContactCallback::ContactPointAddedCallback(ph::ContactPointAddedEvent& event) {
    if (!AcceptContact(event, m_owner.m_detail)) event.reject = true;
}

void MapObject_CrashModel::ContactCallback::ContactPointCallback(ph::ContactPointEvent& event) {
    m_owner.ReportContact(event);
}

void MapObject_CrashModel::ReportContact(const ph::ContactPointEvent& event) {
    const CrashPiece* piece = nullptr;
    // The first piece in list order whose body takes part is the one recorded, also when two
    // pieces touch each other. The list is read without a lock, so it must not change while
    // contact callbacks run.
    for (const auto& candidate : m_pieces) {
        const ph::RigidBody* main = candidate->body.Main();
        if (main && (main == event.bodies[0] || main == event.bodies[1])) {
            piece = candidate.get();
            break;
        }
    }
    if (!piece || !event.bodies[0]) return;
    CrashContactRecord record;
    const ph::Vector4 at = event.bodies[0]->GetPosition();
    record.bodyPosition = {at.x, at.y, at.z, 1.0f};
    record.contactPosition = {event.position.x, event.position.y, event.position.z, 1.0f};
    record.pieceExtents = PieceExtents(*piece);
    const ph::Vector4 v = piece->body.Main()->GetLinearVelocity();
    record.pieceVelocity = {v.x, v.y, v.z, 1.0f};
    record.kind = Kind();
    const bool moving = piece->body.Main()->GetMotionType() != ph::MotionType::Fixed;
    // While a second wave is due, only pieces that were held and now move count as released;
    // pieces of the first wave report 0. Without a second wave every contact reports 1.
    record.released = (piece->held && moving) || !m_secondWave ? 1 : 0;
    // Our layer's separating velocity is negative while the bodies close in:
    // the dust rises from the speed at which they meet.
    record.separatingSpeed = -event.separatingVelocity;
    record.volume = m_volume;
    std::lock_guard<std::recursive_mutex> lock(m_contactLock);
    m_pendingContacts.push_back(record);
}

void MapObject_CrashModel::DropPieces() {
    // Bodies go and counters drop before the list is cleared, since clearing alone would leave the
    // shared counters too high. A second call, from the destructor after ForgetMap, finds no
    // pieces and lowers nothing twice.
    for (auto& piece : m_pieces) DropPiece(*piece);
    m_pieces.clear();
    m_groundBody.Destroy();
}

void MapObject_CrashModel::ForgetMap() {
    // The pieces go first, while the object still has its map; the base then lets the records and
    // the preload go.
    DropPieces();
    MapObject_Base::ForgetMap();
}

MapObject_CrashModel::~MapObject_CrashModel() {
    DropPieces();
    ReleasePreload();
}

void MapObject_CrashModel::DropPiece(CrashPiece& piece) {
    piece.body.Destroy();
    // The flag makes a repeated call harmless to the counters, and pieces that never got a body do
    // not lower them. The tests above zero keep the counts from turning negative.
    if (!piece.counted) return;
    piece.counted = false;
    if (m_classCounter && *m_classCounter > 0) --*m_classCounter;
    if (CrashDebrisCounters::live > 0) --CrashDebrisCounters::live;
}

void MapObject_CrashModel::ReleasePiece(CrashPiece& piece) {
    const ph::RigidBody* body = piece.body.Main();
    // Only a piece still fixed is released, so calling this for a moving one changes nothing. The
    // delay is left running: UpdatePiece treats the piece as waiting until it ends, and then skips
    // the release push and its dust because the body is no longer Fixed.
    if (!body || body->GetMotionType() != ph::MotionType::Fixed) return;
    auto uncount = [&](int32_t support) {
        if (support >= 0 && static_cast<size_t>(support) < m_supportCounts.size() &&
            m_supportCounts[static_cast<size_t>(support)] > 0)
            --m_supportCounts[static_cast<size_t>(support)];
    };
    uncount(piece.supportIndex);
    for (const CrashSubPiece& sub : piece.subParts) uncount(sub.supportIndex);
    RebuildMoving(piece);
}

bool MapObject_CrashModel::RebuildMoving(CrashPiece& piece) {
    // Makes a new body from the saved info, so user info and contact listener have to be set
    // again. Pointers from an earlier Main() call are stale afterwards and must be fetched anew,
    // as UpdatePiece does.
    piece.bodyInfo.m_shape = piece.shape.Get();
    if (!piece.body.Create(piece.bodyInfo)) return false;
    piece.body.SetUserInfo(this, -1, kPieceClassCode, nullptr);
    piece.body.SetContactListener(&m_contactCallback);
    return true;
}

void MapObject_CrashModel::ReleaseUnsupported() {
    if (m_supportCounts.empty()) return;
    // Finds the lowest level held by two parts or fewer and frees the pieces above it. Counts of
    // {5, 4, 2, 6} give level 2, so pieces of level 3 fall while level 2 itself stays. The level
    // is chosen once: counts that drop during the release do not move it. Absorbed parts count as
    // support, but only the piece's own level decides its release.
    size_t weak = m_supportCounts.size();
    for (size_t i = 0; i < m_supportCounts.size(); ++i)
        if (m_supportCounts[i] <= 2) {
            weak = i;
            break;
        }
    if (weak == m_supportCounts.size()) return;
    for (auto& piece : m_pieces)
        if (piece->supportIndex > static_cast<int32_t>(weak)) ReleasePiece(*piece);
}

void MapObject_CrashModel::UpdatePiece(CrashPiece& piece, bool& alive, bool& pending, int32_t& resting) {
    ph::RigidBody* body = piece.body.Main();
    // Without a body `alive` stays untouched. When no piece sets it, SafeUpdate ends the collapse.
    if (!body) return;
    // Its body joins the world at the next step: the piece lives on.
    if (!body->GetWorld()) {
        alive = true;
        return;
    }
    // Update takes the delay down to -1, so a piece still waits at 0: a delay of 150 plays the
    // wave sound on the 150th update and is over after the 151st.
    const bool waiting = piece.delay >= 0;
    if (waiting) {
        pending = true;
    } else if (piece.sinceRelease == 0 && body->GetMotionType() == ph::MotionType::Fixed) {
        // `pending` is shared by all pieces of the step: once one piece waits or is being
        // released, the pieces after it in the list skip settling and removal for this step. The
        // release runs once, because sinceRelease is raised right below.
        pending = true;
        RebuildMoving(piece);
        body = piece.body.Main();
        if (!body) return;
        if (m_detail == 4) {
            // Releases draw from the game's global random stream, not from the collapse's seed, so
            // these pushes do not repeat with the seed.
            uint64_t& g = xgs::GlobalRandomSeed();
            const float ax = Draw(g) * 2.0f - 1.0f, ay = Draw(g) * 2.0f - 1.0f, az = Draw(g) * 2.0f - 1.0f;
            const float lx = Draw(g) - 0.5f, ly = Draw(g) * 0.5f, lz = Draw(g) - 0.5f;
            body->ApplyAngularImpulse({ax, ay, az, 0.0f});
            body->ApplyLinearImpulse({lx, ly, lz, 0.0f});
        } else {
            // Finer details get only a slight push downwards and are left to gravity and contacts.
            body->ApplyLinearImpulse({0.0f, -0.02f, 0.0f, 0.0f});
        }
        if (m_effect) {
            const ph::Vector4 p = body->GetPosition();
            const ph::Vector4 v = body->GetLinearVelocity();
            m_effect->EmitAtRelease({p.x, p.y, p.z, 1.0f}, {v.x, v.y, v.z, 1.0f}, PieceExtents(piece), m_volume);
        }
    }
    if (!waiting) ++piece.sinceRelease;
    Matrix t;
    Matrix::Multiply(t, piece.localOffset, BodyMatrix(*body));
    const float y = t.m[3][1];
    bool fallen = false;
    // At the coarsest detail contacts with other owners are refused, so a floor at the object's
    // height is imitated here. Each update below it counts as a bounce, also one spent lying
    // still, and after 55 the piece is left to fall through.
    if (m_detail == 4 && piece.bounces < 55 && piece.floorHeight > y) {
        const ph::Vector4 v = body->GetLinearVelocity();
        const ph::Vector4 w = body->GetAngularVelocity();
        const float v2 = v.x * v.x + v.y * v.y + v.z * v.z;
        const float w2 = w.x * w.x + w.y * w.y + w.z * w.z;
        if (v2 > 0.02f || w2 > 0.0004f) {
            uint64_t& g = xgs::GlobalRandomSeed();
            // Speed is lost sideways and most of it upwards: (1, -10, 0) becomes (0.93, 4.2, 0).
            // The spin is scaled by the squared speed, at most 0.93, so slow pieces stop turning
            // quickly.
            body->SetLinearVelocity({0.93f * v.x, -0.42f * v.y, 0.93f * v.z, 0.0f});
            const float k = std::min(v2, 0.93f);
            body->SetAngularVelocity({w.x * k, w.y * k, w.z * k, 0.0f});
            if (piece.bounces < 2) {
                const float ix = Draw(g) * 1.2f - 0.6f, iy = Draw(g) * 0.2f - 0.1f, iz = Draw(g) * 1.2f - 0.6f;
                body->ApplyLinearImpulse({ix, iy, iz, 0.0f});
            }
            if (piece.bounces <= 2) {
                // On the first three bounces a random spin replaces the damped one set just above.
                const float ax = Draw(g) * 2.0f - 1.0f, ay = Draw(g) * 2.0f - 1.0f, az = Draw(g) * 2.0f - 1.0f;
                body->SetAngularVelocity({ax, ay, az, 0.0f});
            }
        } else if (piece.bounces == 54) {
            // A slow piece is frozen as Fixed, but on the last counted bounce it becomes a moving
            // body again, so that it can sink and be removed.
            body->SetMotionType(ph::MotionType::BoxInertia);
        } else if (body->GetMotionType() != ph::MotionType::Fixed) {
            body->SetMotionType(ph::MotionType::Fixed);
        }
        ++piece.bounces;
    } else {
        // Removed once it is more than 10 units below its removal height: with a height of 2 that
        // is anything under -8.
        fallen = piece.removeHeight > y + 10.0f;
    }
    if (!pending) {
        // The time a piece may stay out of sight depends on the detail. A piece without a drawn
        // part never counts as unseen and goes only by falling.
        const float limit = kUnseenSeconds[std::clamp(m_detail, 0, 4)];
        const bool unseen = piece.render && piece.render->NotSeenFor(limit);
        if (body->GetCollisionFilterInfo() == kSettledFilter) {
            // A settled piece is no longer counted as resting. It gets a tiny downward push on
            // each step until it is out of sight or has fallen far enough.
            body->ApplyLinearImpulse({0.0f, -0.001f, 0.0f, 0.0f});
        } else {
            const ph::Vector4 v = body->GetLinearVelocity();
            // Resting means slower than about 0.32 units, and at the finer details also more than
            // 90 updates after release, so a piece that has barely started to move is not taken
            // for one at rest.
            const bool isResting =
                v.x * v.x + v.y * v.y + v.z * v.z < 0.1f && (piece.sinceRelease > 90 || m_detail >= 3);
            if (isResting) ++resting;
            // m_settling is set by SafeUpdate after the loop, so the change of filter begins with
            // the step after the decision.
            if (m_settling && isResting) {
                body->SetCollisionFilterInfo(kSettledFilter);
                body->ApplyLinearImpulse({0.0f, -0.02f, 0.0f, 0.0f});
            }
        }
        if (unseen || fallen) piece.removeRequested = 1;
    }
    PlacePiece(piece);
    alive = true;
}

void MapObject_CrashModel::SafeUpdate() {
    // The piece update may outlive a reset of the member: it keeps its own.
    const std::shared_ptr<MapDestoryEffectBase> effect = m_effect;
    if (effect) effect->SafeUpdate();
    if (!m_pieces.empty()) {
        bool alive = false, pending = false;
        int32_t resting = 0, n = 0;
        // The commands that drew a piece ran at the last step's start: a
        // piece dropped before its matrix is queued again leaves none behind.
        for (auto& piece : m_pieces) {
            if (!piece->removeRequested) UpdatePiece(*piece, alive, pending, resting);
            // The piece gives up its body and its counts here but stays in the list until the loop
            // is over, because erasing now would upset the iteration.
            if (piece->removeRequested) {
                DropPiece(*piece);
                --m_madeCount;
            }
            ++n;
        }
        std::erase_if(m_pieces, [](const auto& piece) { return piece->removeRequested != 0; });
        // Once set, settling stays on for the rest of the collapse; this function does not clear
        // it. `n` includes the pieces dropped in this step.
        if (StartsSettling(pending, resting, n)) m_settling = true;
        // The last piece has usually set `alive` in the step that drops it, so the end comes one
        // step later through the empty list. This branch covers pieces left without a usable body.
        if (!alive) {
            for (auto& piece : m_pieces) DropPiece(*piece);
            m_pieces.clear();
            m_finished = true;
        }
    } else {
        m_finished = true;
    }
    // The dust still in the air keeps the collapse until it settled.
    if (m_finished && !IsRemoving() && !(effect && !effect->finished)) {
        // The ground sphere leaves the world before the object asks for its removal; IsRemoving
        // keeps both from being repeated on later steps.
        m_groundBody.RemoveFromWorld();
        Remove();
    }
}

void MapObject_CrashModel::Update(const xgs::game::UpdateContext& context) {
    if (m_effect) m_effect->Update(context);
    std::vector<CrashContactRecord> contacts;
    {
        // The list is swapped out under the lock and handled outside it, so callbacks can go on
        // adding records and wait only for the swap. Contacts without a matching definition or
        // effect are dropped.
        std::lock_guard<std::recursive_mutex> lock(m_contactLock);
        contacts.swap(m_pendingContacts);
    }
    // Looked up only with contacts to hand out: a class without the
    // definition would trace its absence every step otherwise.
    tpk::TpoDocument impact;
    if (!contacts.empty() && FindEffectDocument(1, impact) && m_effect)
        for (const CrashContactRecord& record : contacts) m_effect->OnContact(record, impact);
    bool wave = false;
    for (auto& piece : m_pieces) {
        // A negative delay means the piece is not waiting or has been let go. UpdatePiece frees
        // the piece once this count has passed below 0.
        if (piece->delay < 0) continue;
        --piece->delay;
        wave = wave || piece->delay == 0;
    }
    // The sound belongs to the wave as a whole: it plays when the first held piece reaches 0 and
    // not for those that follow.
    if (wave && !m_waveSoundPlayed) {
        m_waveSoundPlayed = true;
        PlaySoundAt(m_position, u"倒壊第２波");
    }
}

}  // namespace map

map::MapObject_CrashModel* xgs::game::System::CreateMapObject_CrashModel(const tpk::mt::Matrix* world,
                                                                         SceneObject::InitParamBase& param) {
    // The cast is unchecked, so `param` must really be a MapObject_CrashModel::InitParam.
    return CreateTyped<map::MapObject_CrashModel>(world, static_cast<map::MapObject_CrashModel::InitParam&>(param));
}
