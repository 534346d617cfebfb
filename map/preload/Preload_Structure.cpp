/*
 * Turns a structure's part records into render items and fixed bodies in one pass of the
 * constructor. PartRecords gathers the usable records, AddPartItem files each one into one of
 * three descriptor lists, and the parts are grouped by the index of the StructurePart that will
 * carry their collision, with 0 for the shared core. The render objects are then built from the
 * lists, the item indices are resolved from the built lists, and BuildBodies makes the bodies of
 * each group. The steps share m_parts, m_keySum and m_classKind, so their order matters: the two
 * numbers are set before any part is added, and the parts array is reserved before it is filled.
 */
#include "map/preload/Preload_Structure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapModelRenderer.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/preload/Preload_Model.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/Holder_Collision.h"
#include "platform/physics/Shape.h"

namespace map {

namespace {

namespace ph = pal::physics;

// The elements of one part list: `count` 32-bit offsets, each counted from
// its own element, to piece records. A count the table cannot hold is cut
// to what it can, with a trace line.
void AppendStructureList(const CrashRecords& records, const uint8_t* elements, int32_t count, bool trace,
                         std::vector<const uint8_t*>& out) {
    if (!elements || count <= 0) return;
    // The count is halved until the span fits, so the result is a count that fits and not
    // necessarily the largest: 100 claimed with room for 60 gives 50. The size is multiplied as
    // size_t because a large count times 4 would not fit 32 bits.
    uint32_t n = static_cast<uint32_t>(count);
    while (n > 0 && !records.Contains(elements, size_t{n} * 4)) n /= 2;
    if (n < static_cast<uint32_t>(count) && trace)
        tpk::DebugPrint("Preload_Structure : a part list of %d elements runs past the object table; %u read\n",
                        count, n);
    for (uint32_t i = 0; i < n; ++i) {
        // Asking for the whole record size here means the fixed fields of an accepted piece can be
        // read directly later, as HasOwnBody does with its first two bytes.
        const uint8_t* piece = records.Offset(elements + size_t{i} * 4, 0, CrashRecords::kPieceRecordBytes);
        // An element without a readable record or a model name is passed over silently; only a
        // model without a position is reported.
        if (!piece || !records.Text(piece, Preload_Structure::kModelField)) continue;
        if (!records.Offset(piece, Preload_Structure::kPositionField, 12)) {
            if (trace)
                tpk::DebugPrint(u"Preload_Structure : part %u (%ls) names a model but no position; skipped\n", i,
                                records.Text(piece, Preload_Structure::kModelField));
            continue;
        }
        out.push_back(piece);
    }
}

// Finds a resource by its lower-cased name and type. The result is an empty handle when there is
// no manager, no resource store or no name, so callers test the handle instead of checking these
// first.
tpk::ut::SmartPtr<res::Holder> StructureResource(MapMgr* manager, const char16_t* name, const char16_t* type) {
    if (!manager || !manager->Resources() || !name || !*name) return {};
    return manager->Resources()->Store().GetResource(tpk::ToLowerAscii(name).c_str(), type);
}

bool IsStructureModel(const tpk::ut::SmartPtr<res::Holder>& holder) {
    return holder && (holder->Kind() == res::HolderKind::Model || holder->Kind() == res::HolderKind::SkinningModel);
}

// Compares each component with the tolerance. The test wants w near +1, so the equivalent
// quaternion with w = -1 does not pass and its shapes are wrapped, which places them the same.
bool NearIdentity(const Preload_Structure::PartShapeRecord& record) {
    const float t = Preload_Structure::kIdentityTolerance;
    const ph::Quat& q = record.rotation;
    const ph::Vector4& p = record.position;
    return std::fabs(q.x) <= t && std::fabs(q.y) <= t && std::fabs(q.z) <= t && std::fabs(q.w - 1.0f) <= t &&
           std::fabs(p.x) <= t && std::fabs(p.y) <= t && std::fabs(p.z) <= t;
}

}  // namespace

// The constructor and CountBodies both rely on this one walk, so they agree on which parts exist
// and in what order. CountBodies passes false for `trace`, which keeps a count from repeating the
// trace lines.
std::vector<const uint8_t*> Preload_Structure::PartRecords(const CrashRecords& records, const uint8_t* object,
                                                           bool trace) {
    std::vector<const uint8_t*> out;
    if (!object || !records.Contains(object, CrashRecords::kObjectRecordBytes)) return out;
    AppendStructureList(records, records.Offset(object, 4, 4), static_cast<int32_t>(records.PieceCount(object)), trace,
                        out);
    // A missing or unreadable header simply means there is no second list. Only the offset and the
    // count are needed here; the constructor reads the distance that follows them.
    if (const uint8_t* header = records.Offset(object, kSecondListField, 8)) {
        int32_t count = 0;
        std::memcpy(&count, header + 4, 4);
        AppendStructureList(records, records.Offset(header, 0, 4), count, trace, out);
    }
    return out;
}

// The flags byte is compared as a whole value, not bit by bit. Kind 2 with flags 0 or 3 stays in
// the core, kind 2 with flags 1 gets its own body, kind 3 does so whatever its flags, and kind 1
// stays in the core even with flags 2.
bool Preload_Structure::HasOwnBody(const uint8_t* pieceRecord) {
    if (!pieceRecord) return false;
    const uint8_t kind = pieceRecord[0], flags = pieceRecord[1];
    return kind == 3 || (kind >= 2 && (flags == 1 || flags == 2));
}

int32_t Preload_Structure::CountBodies(const CrashRecords& records, const uint8_t* object) {
    // Starts at 1 for the core, which exists even when the structure has no parts.
    int32_t count = 1;
    for (const uint8_t* piece : PartRecords(records, object, false))
        if (HasOwnBody(piece)) ++count;
    return count;
}

// A null record and every kind other than 1 and 3 fall to the default object, kind 2 included,
// although a part of kind 2 may have a body of its own.
Preload_Structure::ObjectKind Preload_Structure::ObjectKindOf(const uint8_t* pieceRecord) {
    if (!pieceRecord) return ObjectKind::Default;
    if (pieceRecord[0] == 1) return ObjectKind::Kind1;
    if (pieceRecord[0] == 3) return ObjectKind::Kind3;
    return ObjectKind::Default;
}

tpk::mt::Matrix Preload_Structure::PartMatrix(const CrashRecords& records, const uint8_t* pieceRecord) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    if (const uint8_t* q = records.Offset(pieceRecord, kRotationField, 16)) {
        tpk::mt::Quaternion rotation;
        std::memcpy(&rotation.x, q, 16);
        tpk::mt::Matrix::FromQuaternion(m, rotation);
    }
    // The translation lies in row 3 of the matrix. It is written after the rotation, so it stands
    // whatever the conversion left in that row.
    if (const uint8_t* p = records.Offset(pieceRecord, kPositionField, 12)) {
        float at[3];
        std::memcpy(at, p, 12);
        for (int k = 0; k < 3; ++k) m.m[3][k] = at[k];
    }
    return m;
}

ph::Ref<ph::Shape> Preload_Structure::BuildStructureShape(const std::vector<PartShapeRecord>& records, bool& nested) {
    nested = false;
    // Holds the transform shapes alive while `shapes` refers to them by bare pointer, until the
    // list shape has been built.
    std::vector<ph::Ref<ph::Shape>> wrapped;
    std::vector<const ph::Shape*> shapes;
    std::vector<int32_t> filters;
    for (const PartShapeRecord& record : records) {
        const bool identity = NearIdentity(record);
        for (const ph::Shape* shape : record.shapes) {
            if (!shape) continue;
            if (identity) {
                shapes.push_back(shape);
            } else {
                ph::Transform t;
                t.rotation = record.rotation;
                t.translation = record.position;
                ph::Ref<ph::Shape> placed = ph::CreateTransformShape(shape, t);
                // A refused wrapper is skipped before anything is pushed, because shapes[i] and
                // filters[i] must describe the same shape.
                if (!placed) continue;
                shapes.push_back(placed.Get());
                wrapped.push_back(std::move(placed));
            }
            filters.push_back(record.filterInfo);
        }
    }
    // The list takes its own references of the wrapped shapes.
    return res::BuildMapListShape(shapes, filters.data(), nested);
}

Preload_Structure::Preload_Structure(const PreloadParam& param) : Preload_Base(param), m_world(param.world) {
    MapMgr* manager = param.manager;
    const CrashRecords records = CrashRecords::Of(manager);
    m_classKind = MapPlacement::ClassKind(param.classRecord);
    m_keySum = param.entry ? MapPlacement::EntryKeySum(param.entry) : 0;
    // The render objects keep pointers to this preload and to its m_world, so the preload must
    // stay at its address for as long as they are in use.
    for (RenderObject* object : {&m_default, &m_kind3, &m_kind1}) {
        object->ownerPreload = this;
        object->worldMatrix = &m_world;
    }
    if (param.classRecord) {
        if (const tpk::TpoValue* shadow = Document().FindValue(u"CasterShadow_Enable")) m_shadow = shadow->value != 0;
    }
    RenderItemDescList lists[3];
    // Pieces by the index of their element in m_parts. Key 0 gathers the parts that share the
    // core's bodies; each other key holds a single piece.
    std::map<int32_t, std::vector<const uint8_t*>> groups;
    // Reserving first keeps the parts where they are while they are added.
    const std::vector<const uint8_t*> parts = PartRecords(records, param.mapoRecord, true);
    // Gives the same number as CountBodies, taken from the list already at hand.
    int32_t bodies = 1;
    for (const uint8_t* piece : parts)
        if (HasOwnBody(piece)) ++bodies;
    m_parts.SetCapacity(static_cast<uint64_t>(bodies));
    // The core must be appended first, since key 0 and m_core both mean element 0.
    m_parts.Append();
    m_parts.Back().itemIndex = 0;
    // Starts with a placeholder for the core so that partItems[i] belongs to m_parts[i].
    std::vector<ItemRef> partItems(1);
    for (const uint8_t* piece : parts) {
        const tpk::mt::Matrix matrix = PartMatrix(records, piece);
        // The key must be taken before AddPartItem, which appends the element: the count now is
        // the index that element will get. Parts that are shared, own, shared, own get the keys 0,
        // 1, 0, 2.
        const int32_t key = HasOwnBody(piece) ? static_cast<int32_t>(m_parts.Count()) : 0;
        AddPartItem(records, matrix, piece, lists, partItems);
        groups[key].push_back(piece);
    }
    m_core = &m_parts[0];

    const MapLodScales& scales = GetMapLodScales();
    const float radius = MapPlacement::ClassRadius(param.classRecord);
    // Limits the view distance to the class radius, scales it and squares it. With a view of 300,
    // a radius of 200 and a scale of 1.5 the result is (200 * 1.5) squared, or 90000.
    auto distanceValue = [&](float view) {
        float d = std::min(view, radius);
        if (d > 0.0f) d *= scales.ViewScale(m_classKind);
        return d * d;
    };
    float view = 0.0f;
    records.Float(param.mapoRecord, kViewDistanceField, view);
    m_distance = distanceValue(view);
    const uint8_t* header = records.Offset(param.mapoRecord, kSecondListField, 8);
    m_secondList = header != nullptr;
    if (header) {
        float second = 0.0f;
        records.Float(header, 8, second);
        m_secondDistance = distanceValue(second);
    }
    const tpk::ut::SmartPtr<ModelRenderer> models =
        manager ? manager->GetMapRenderer().Models() : tpk::ut::SmartPtr<ModelRenderer>();
    // Indexed by ObjectKind, like `lists`: 0 default, 1 kind 3, 2 kind 1.
    bool built[3] = {false, false, false};
    if (models) {
        tpk::mt::Matrix bounds;
        built[0] = models->BuildRenderObject(m_default, lists[0], m_distance, &bounds, manager);
        // Only x and z of the preload's position come from the default object's bounds; when that
        // object is not built, the position is left as it was.
        if (built[0]) {
            m_position.x = bounds.m[3][0];
            m_position.z = bounds.m[3][2];
        }
        built[2] = models->BuildRenderObject(m_kind1, lists[2], m_distance, nullptr, manager);
        // The kind-3 object takes its distance from the second list's header, so it is built only
        // when that header exists.
        if (m_secondList) built[1] = models->BuildRenderObject(m_kind3, lists[1], m_secondDistance, nullptr, manager);
    } else if (!parts.empty()) {
        tpk::DebugPrint("Preload_Structure : no model renderer draws the structure's parts\n");
    }
    // Until here a part knows only its place in a descriptor list. The item index is read from the
    // descriptor after the builds, and a reference past the list becomes -1. The loop starts at 1
    // because the core's index was set above.
    for (uint64_t i = 1; i < m_parts.Count(); ++i) {
        const ItemRef& ref = partItems[i];
        const RenderItemDescList& list = lists[static_cast<int>(ref.kind)];
        m_parts[i].itemIndex = ref.index < list.Count() ? list[ref.index].index : -1;
    }
    BuildBodies(records, groups);
    RenderObject* objects[3] = {&m_default, &m_kind3, &m_kind1};
    // The shadow bit is recorded only for objects that were built. The order of `objects` must
    // match that of `built`.
    for (int k = 0; k < 3; ++k)
        if (built[k] && manager) manager->RecordSetBit(objects[k], xgs::umbra::Object::kShadowBit, m_shadow);
}

// Adds one descriptor to the list of the part's kind and, for a part that breaks alone, one
// element to both m_parts and partItems. A part whose model is missing still gets a descriptor,
// with an empty model, so its body and its element are made all the same.
void Preload_Structure::AddPartItem(const CrashRecords& records, const tpk::mt::Matrix& matrix,
                                    const uint8_t* pieceRecord, RenderItemDescList (&lists)[3],
                                    std::vector<ItemRef>& partItems) {
    MapMgr* manager = Manager();
    const char16_t* modelName = records.Text(pieceRecord, kModelField);
    const tpk::ut::SmartPtr<res::Holder> model = StructureResource(manager, modelName, u"mb");
    if (!IsStructureModel(model) && manager && manager->Resources())
        tpk::DebugPrint(u"load error name = %ls\n", modelName ? modelName : u"");
    const float key = Preload_Model::VariationKey(matrix, m_keySum);
    float distance = 0.0f;
    records.Float(pieceRecord, kDistanceField, distance);
    TintTable::Colour tint{1.0f, 1.0f, 1.0f, 1.0f};
    // The pointer also tells whether the record has a tint: without one, Init is given null
    // instead of the white default.
    const uint8_t* colour = records.Offset(pieceRecord, kTintField, 16);
    if (colour) std::memcpy(tint.data(), colour, 16);
    const ObjectKind kind = ObjectKindOf(pieceRecord);
    RenderItemDescList& list = lists[static_cast<int>(kind)];
    list.Append();
    // The reference stays good through the level loop because nothing more is appended to the list
    // in this call.
    RenderItemDesc& desc = list.Back();
    RenderItemDesc::Init(desc, matrix, IsStructureModel(model) ? model : tpk::ut::SmartPtr<res::Holder>(), distance,
                         colour ? &tint : nullptr, key);
    const float lodScale = GetMapLodScales().LodScale(m_classKind);
    for (uint32_t level = 1; level <= 2; ++level) {
        float own = 0.0f;
        records.Float(pieceRecord, kLodFields[level - 1][0], own);
        // The larger of the part's own distance and the class's distance wins: 40 in the record
        // and 60 in the class give 60, before the LOD scale. Each level stands by itself, so level
        // 2 can be set when level 1 has no model.
        const float d = std::max(own, MapPlacement::ClassLodDistance(ClassRecord(), level - 1));
        const char16_t* name = records.Text(pieceRecord, kLodFields[level - 1][1]);
        if (!name || d <= 0.0f) continue;
        const tpk::ut::SmartPtr<res::Holder> lod = StructureResource(manager, name, u"mb");
        if (!IsStructureModel(lod)) continue;
        desc.levels[level].model = lod;
        desc.levels[level].switchDistance = d * lodScale;
    }
    // A part of the core is finished here: it is drawn through its descriptor but has no element
    // of its own.
    if (!HasOwnBody(pieceRecord)) return;
    if (m_parts.Count() >= m_parts.Capacity()) {
        // The count of the reserve and the walk agree; this only guards it.
        tpk::DebugPrint("Preload_Structure : more breakable parts than reserved\n");
        return;
    }
    m_parts.Append();
    m_parts.Back().pieceRecord = pieceRecord;
    // Pushed together with the m_parts element, which keeps the two arrays parallel for the
    // constructor's last pass over them.
    partItems.push_back({kind, list.Count() - 1});
}

// Makes the bodies of each group in ascending key order, the core first. A group with no usable
// collision is skipped and its element keeps an empty body, while its parts are still drawn.
void Preload_Structure::BuildBodies(const CrashRecords& records,
                                    const std::map<int32_t, std::vector<const uint8_t*>>& groups) {
    MapMgr* manager = Manager();
    const bool softClass = MapObject_Base::IsSoftKind(m_classKind);
    int32_t made = 0;
    for (const auto& [key, pieces] : groups) {
        if (key < 0 || static_cast<uint64_t>(key) >= m_parts.Count() || pieces.empty()) continue;
        StructurePart& part = m_parts[static_cast<uint64_t>(key)];
        const uint8_t firstKind = pieces.front()[0];
        // The first piece decides for the whole group. In the core that is the first shared part
        // in list order, so a leading part of kind 2 makes all of the core soft.
        const bool soft = softClass || firstKind == 2 || firstKind == 3;
        const int32_t classCode = soft ? kSoftClassCode : kClassCode;
        const int32_t filter = soft ? kSoftFilter : kFilter;
        bool hasKind1 = false;
        std::vector<PartShapeRecord> shapes;
        for (const uint8_t* piece : pieces) {
            std::u16string name;
            if (const char16_t* own = records.Text(piece, kCollisionField)) {
                name = own;
            } else if (const char16_t* model = records.Text(piece, kModelField)) {
                name = model;
                // Without a collision name of its own, a part uses its model's name with the
                // extension exchanged: "wall.mb" becomes "wall.hkt". A name without a dot just
                // gets the extension added.
                const size_t dot = name.rfind(u'.');
                if (dot != std::u16string::npos) name.resize(dot);
                name += u".hkt";
            }
            tpk::ut::SmartPtr<res::Holder> holder = StructureResource(manager, name.c_str(), u"hkt");
            if (!holder || holder->Kind() != res::HolderKind::Collision) continue;
            const auto& collision = static_cast<const res::Holder_Collision&>(*holder);
            PartShapeRecord record;
            for (const res::Holder_Collision::Entry& entry : collision.Entries())
                if (entry.shape) record.shapes.push_back(entry.shape.Get());
            if (const uint8_t* p = records.Offset(piece, kPositionField, 12)) std::memcpy(&record.position.x, p, 12);
            if (const uint8_t* q = records.Offset(piece, kRotationField, 16)) std::memcpy(&record.rotation.x, q, 16);
            // The part's record holds bare shape pointers, so the resource is kept here for as
            // long as the preload lives.
            m_collisions.push_back(holder);
            // One effect part changes the filter of the whole group to kEffectGroupFilter, even
            // for a soft group. The class code is not affected.
            if (piece[0] == 1) hasKind1 = true;
            if (!record.shapes.empty()) shapes.push_back(std::move(record));
        }
        if (shapes.empty()) continue;
        bool nested = false;
        ph::Ref<ph::Shape> shape = BuildStructureShape(shapes, nested);
        if (!shape) continue;
        ph::RigidBodyInfo info;
        // The body stands at the structure's matrix; the parts' own transforms are already inside
        // the shape and must not be applied again.
        res::MakeFixedBodyInfo(info, m_world, hasKind1 ? kEffectGroupFilter : filter);
        bool ok = false;
        if (!nested) {
            info.m_shape = shape.Get();
            ok = part.body.Create(info);
        } else {
            // Each body takes a reference of its child list; the top list goes.
            const uint32_t children = shape->GetChildCount();
            for (uint32_t i = 0; i < children; ++i) {
                ph::ChildShapeBuffer buffer;
                info.m_shape = shape->GetChild(shape->GetChildKey(i), buffer);
                // The call stands to the left of `|| ok` so that it runs for every child; the
                // other way round, the first success would stop further bodies from being made.
                // One success is enough for the group to count as made.
                ok = (i == 0 ? part.body.Create(info) : part.body.AddBody(info)) || ok;
            }
        }
        if (!ok) continue;
        const uint16_t code = 0;
        // `made` advances only for groups that got a body, so the numbers have no gaps and can
        // differ from the index in m_parts. If the core has no collision, the first breakable part
        // with a body gets 0.
        part.body.SetUserInfoDeferred(this, made++, classCode, &code);
    }
}

// Members go in reverse order of declaration: the parts with their bodies, then the render
// objects, then the collision resources, and m_world last, which the render objects point to.
Preload_Structure::~Preload_Structure() = default;

// Only takes things out of their worlds. The parts, items and render objects remain, so pointers
// to them stay good until the preload is destroyed.
void Preload_Structure::Withdraw() {
    for (StructurePart& part : m_parts) part.body.RemoveFromWorld();
    m_default.Detach();
    m_kind3.Detach();
    m_kind1.Detach();
}

RenderObject& Preload_Structure::Object(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Kind3:
            return m_kind3;
        case ObjectKind::Kind1:
            return m_kind1;
        default:
            return m_default;
    }
}

const RenderObject& Preload_Structure::Object(ObjectKind kind) const {
    // The cast only shares the switch above; that overload changes nothing in the object.
    return const_cast<Preload_Structure*>(this)->Object(kind);
}

RenderItem* Preload_Structure::ItemOf(const StructurePart& part) {
    // The core's items are the default object's parts that stand with it.
    if (part.itemIndex < 0 || !part.pieceRecord) return nullptr;
    // The object is chosen by the same rule that chose the descriptor list in AddPartItem, so the
    // index refers to the right items.
    RenderObject& object = Object(ObjectKindOf(part.pieceRecord));
    const auto index = static_cast<uint64_t>(part.itemIndex);
    // The bound covers an object that was not built and so may hold fewer items than the index
    // suggests.
    return index < object.items.Count() ? &object.items[index] : nullptr;
}

}  // namespace map
