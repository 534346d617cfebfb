#pragma once
// The preload of a placed structure (".mosb"): a building made of the parts
// its "map.mapo" record lists in one or two part lists. It draws the parts
// through three render objects of the map's model renderer (the default one,
// one for parts of kind 3 and one for effect parts of kind 1), all at the
// placement matrix, and stands their fixed collision in the world grouped
// into StructureParts: element 0, the core, holds the shared bodies of every
// part without a reason to break on its own; each part of kind 3, or of kind
// 2 and above with flags 1 or 2, gets an element and bodies of its own so
// that it can break alone (MapObject_Structure).
//
// Made on the loading thread by the map's preload factory; owned by
// MapMgr::preloads; drawn on the render thread through the model renderer;
// Withdraw and the parts' bodies on the main thread afterwards. The parts
// array is reserved once for CountBodies elements and never grows, so
// pointers to its elements stay valid for the preload's life. Distance
// values are squared world distances; positions in world units.
#include <cstdint>
#include <map>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "map/loading/MapPreload.h"
#include "map/loading/MapRenderObject.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/PhysicsTypes.h"

namespace pal::physics {
class Shape;
}

namespace map {

class CrashRecords;

namespace res {
class Holder;
}

// One breakable part of a structure: its bodies, its piece record in the
// object's "map.mapo" record (null for the core) and the index of its item
// in its render object (-1: none).
struct StructurePart {
    RigidBody body;
    const uint8_t* pieceRecord = nullptr;
    int32_t itemIndex = -1;
};

class Preload_Structure final : public Preload_Base {
public:
    // Field offsets of the records read here.
    static constexpr uint32_t kViewDistanceField = 12;  // object record, float
    static constexpr uint32_t kSecondListField = 24;    // object record, offset of the second list's header
    // The second list's header: {offset of its elements from the header,
    // count, view distance of the kind-3 render object}.
    static constexpr uint32_t kCollisionField = 4;
    static constexpr uint32_t kRotationField = 8;
    static constexpr uint32_t kPositionField = 12;
    static constexpr uint32_t kTintField = 16;
    static constexpr uint32_t kDistanceField = 28;
    static constexpr uint32_t kModelField = 32;
    static constexpr uint32_t kLodFields[2][2] = {{36, 40}, {44, 48}};  // {switch distance, model name}
    static constexpr uint32_t kSoundField = 52;
    // Body classes: ordinary parts, soft kinds and kinds 2 and 3, groups
    // with an effect part.
    static constexpr int32_t kFilter = 13;
    static constexpr int32_t kClassCode = 2;
    static constexpr int32_t kSoftFilter = 17;
    static constexpr int32_t kSoftClassCode = 0;
    static constexpr int32_t kEffectGroupFilter = 14;
    // A part transform this close to the identity stands unwrapped.
    static constexpr float kIdentityTolerance = 0.001f;

    // The render object a part is drawn by, by its piece kind.
    enum class ObjectKind { Default, Kind3, Kind1 };

    // One part's collision for BuildStructureShape: the shapes of its
    // collision resource, their filter info and the part's transform.
    struct PartShapeRecord {
        std::vector<const pal::physics::Shape*> shapes;
        int32_t filterInfo = 0;
        pal::physics::Vector4 position;
        pal::physics::Quat rotation;
        float scale = 1.0f;
    };

    explicit Preload_Structure(const PreloadParam& param);
    ~Preload_Structure() override;

    // Every part's bodies leave the world; the three render objects leave
    // the occlusion library.
    void Withdraw() override;

    // The piece records of the object record's first list, then of its
    // second one, that name a model and give a position, in order. Parts
    // naming a model without a position are left out, with a trace line
    // when `trace` is set. Bounded by the table the records lie in.
    static std::vector<const uint8_t*> PartRecords(const CrashRecords& records, const uint8_t* object, bool trace);
    // 1 + the parts of PartRecords that get bodies of their own.
    static int32_t CountBodies(const CrashRecords& records, const uint8_t* object);
    // Kind 3, or kind 2 and above with flags 1 or 2.
    static bool HasOwnBody(const uint8_t* pieceRecord);
    static ObjectKind ObjectKindOf(const uint8_t* pieceRecord);
    // Rotation from the record's quaternion (identity when absent), then
    // its position.
    static tpk::mt::Matrix PartMatrix(const CrashRecords& records, const uint8_t* pieceRecord);
    // The shapes of every record, each wrapped in a transform shape unless
    // the record's transform lies within kIdentityTolerance of the identity,
    // as one map list shape (nested when large).
    static pal::physics::Ref<pal::physics::Shape> BuildStructureShape(const std::vector<PartShapeRecord>& records,
                                                                      bool& nested);

    RenderObject& Object(ObjectKind kind);
    const RenderObject& Object(ObjectKind kind) const;
    // The item of a part in its render object; null when it has none (and
    // for the core, whose parts share the default object).
    RenderItem* ItemOf(const StructurePart& part);
    tpk::ut::Buffer<StructurePart>& Parts() { return m_parts; }
    const tpk::ut::Buffer<StructurePart>& Parts() const { return m_parts; }
    StructurePart* Core() const { return m_core; }
    bool CastsShadow() const { return m_shadow; }
    // The distance values the default (and kind-1) and the kind-3 render
    // objects were built with.
    float DistanceValue() const { return m_distance; }
    float SecondDistanceValue() const { return m_secondDistance; }
    bool HasSecondList() const { return m_secondList; }
    // The sum of the low halves of the entry's key words.
    uint32_t KeySum() const { return m_keySum; }
    const tpk::mt::Matrix& World() const { return m_world; }

private:
    struct ItemRef {
        ObjectKind kind = ObjectKind::Default;
        uint64_t index = 0;
    };
    void AddPartItem(const CrashRecords& records, const tpk::mt::Matrix& matrix, const uint8_t* pieceRecord,
                     RenderItemDescList (&lists)[3], std::vector<ItemRef>& partItems);
    void BuildBodies(const CrashRecords& records, const std::map<int32_t, std::vector<const uint8_t*>>& groups);

    tpk::mt::Matrix m_world;
    // The collision the bodies were made from; outlives them.
    std::vector<tpk::ut::SmartPtr<res::Holder>> m_collisions;
    RenderObject m_default;
    RenderObject m_kind3;
    RenderObject m_kind1;
    StructurePart* m_core = nullptr;
    // Destroyed before the render objects.
    tpk::ut::Buffer<StructurePart> m_parts;
    bool m_shadow = true;
    bool m_secondList = false;
    float m_distance = 0.0f;
    float m_secondDistance = 0.0f;
    uint32_t m_keySum = 0;
    int32_t m_classKind = 0;
};

}  // namespace map
