#pragma once
// The collapse of a broken map object and the fixed remainder that stays
// where it stood. The map manager makes both from a collapse request
// (MapObject_CrashModel::InitParam) at its next per-frame update.
//
// MapObject_CrashModel loads the object's crash parts (a model whose nodes
// pair by name with the bodies of a collision file), chooses how detailed the
// debris is from the nearest camera and the debris already alive, merges
// small neighbours, holds some pieces back for a second wave and throws the
// others away from the hit as falling rigid bodies, each drawn by its own
// RenderDebris. MapObject_FixedCrashModel draws the rubble and the effect
// pieces of the request and stands their static bodies in the world.
//
// Owned by the scene system; main thread (the piece bodies' contact listener
// is called on the physics step). Positions in world units, squared
// distances in squared units, masses in the physics layer's kilograms.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "map/loading/MapRenderObject.h"
#include "map/objects/MapDestoryEffect.h"
#include "map/objects/MapObject_Base.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"

struct DamageInfo;

namespace tpm::res {
class ModelResource;
}

namespace map {

class RenderDebris;

namespace res {
class Holder_Collision;
}

// The live debris pieces of every collapse, by detail class (main thread).
struct CrashDebrisCounters {
    static constexpr int32_t kFineLimit = 300;
    static constexpr int32_t kCoarseLimit = 800;
    static int32_t live;    // pieces of all crash models
    static int32_t fine;    // pieces of crash models of detail 0 or 1
    static int32_t coarse;  // pieces of crash models of detail 2 to 4
};

// One crash part of a request.
struct CrashPieceEntry {
    uint8_t mergeAll = 0;
    uint8_t enabled = 0;
    const uint8_t* record = nullptr;  // a piece record of "map.mapo"
    int32_t fallMode = -1;            // -1 none; 0 merges and holds back; 1 only at fine detail
    uint16_t tintIndex = 0xFFFF;      // the map renderer's tint table; 0xFFFF none
    int32_t supportIndex = -1;
    float variationKey = 0.0f;
};

// Bounded reads of "map.mapo" object and piece records: every offset is
// checked against the table the record lies in; null when it leaves it.
class CrashRecords {
public:
    CrashRecords(const uint8_t* begin, size_t size) : m_begin(begin), m_end(begin ? begin + size : nullptr) {}
    // The table of the manager's loaded map; empty without one.
    static CrashRecords Of(const MapMgr* manager);

    // n bytes at record + (signed offset at record + field); null for 0 or
    // out of the table.
    const uint8_t* Offset(const uint8_t* record, uint32_t field, size_t n) const;
    // The zero-ended UTF-16 text the offset names; null when it does not end
    // inside the table.
    const char16_t* Text(const uint8_t* record, uint32_t field) const;
    bool Float(const uint8_t* record, uint32_t field, float& out) const;
    // Piece record i of an object record's list (+4, +8); null past it.
    const uint8_t* Piece(const uint8_t* object, uint32_t index) const;
    uint32_t PieceCount(const uint8_t* object) const;
    bool Contains(const uint8_t* at, size_t n) const { return m_begin && at >= m_begin && at <= m_end && n <= size_t(m_end - at); }

    static constexpr size_t kPieceRecordBytes = 52;
    static constexpr size_t kObjectRecordBytes = 28;

private:
    const uint8_t* m_begin;
    const uint8_t* m_end;
};

class MapObject_CrashModel : public MapObject_Base {
public:
    static constexpr float kOutOfSightSeconds = 1000.0f;
    static constexpr float kGroundSphereRange2 = 32400.0f;
    static constexpr int32_t kGroundFilter = 22;
    static constexpr int32_t kPieceClassCode = 2;
    static constexpr int32_t kGroundClassCode = 5;
    static constexpr float kHoldBackShare = 0.55f;
    static constexpr float kPieceMass = 10.0f;

    struct InitParam : MapObject_Base::InitParam, CollapseParam {
        InitParam() = default;
        // The request of a broken object: the damage fields from the damage
        // record, the key words from the requester's document.
        InitParam(const uint8_t* mapoRecord, const tpk::ut::WeakPtr<xgs::game::SceneObject>& requester,
                  int32_t hitPart, const DamageInfo& damage, int32_t seed, bool fixedRemainder,
                  const char16_t* crashSound, bool outOfSight, bool crashHolder, float volume,
                  const tpk::mt::Vector& position, float variation);
        InitParam(const InitParam&) = default;
        CollapseParam* Clone() const override { return new InitParam(*this); }

        bool outOfSight = false;
        float volume = 0.0f;
        tpk::mt::Vector hitPosition{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t damageKind = 0;
        uint16_t damageFlags = 0;
        float impact = 0.0f;
        tpk::mt::Vector damagePosition{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector damageDirection{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t seed = 0;
        std::vector<CrashPieceEntry> pieces;
        int32_t supportLevels = 0;
        float variation = 0.0f;
        std::u16string typeKey;
        std::u16string crashEffectType;
        std::u16string dosyaEffectType;
        std::u16string boundEffectType;
        const char16_t* crashSound = nullptr;  // in the broken object's document
        bool crashHolder = false;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // The "Havok" array under the request's type key.
    struct CrashParams {
        float divisor = 1.0f;      // of the initial velocities (angular by its square)
        float waveFactor = 0.0f;   // second wave
        float mergeRadius = 0.0f;
        int32_t mergeCount = 0;    // a piece takes at most count - 1 neighbours
        float friction = 0.5f;
        float inertiaBase = 0.5f;
        static CrashParams Read(const tpk::TpoDocument& havok, const std::u16string& key);
    };

    // A model node with a collision body: a debris candidate.
    struct CandidateNode {
        const char16_t* name = nullptr;  // the model's name entry (mapping key)
        int32_t node = -1;
        int32_t mesh = -1;  // the node's first mesh; -1 none
        int32_t collisionIndex = -1;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        bool absorbable = true;
        bool consumed = false;
    };
    struct CrashGroup {
        tpk::ut::SmartPtr<res::Holder> model;
        tpk::ut::SmartPtr<res::Holder> collision;
        int32_t fallMode = -1;
        int32_t supportIndex = -1;
        uint16_t tintIndex = 0xFFFF;
        float variationKey = 0.0f;
        bool mergeAll = false;
        std::vector<CandidateNode> nodes;
    };
    struct Neighbour {
        float distance2 = 0.0f;
        size_t group = 0;
        size_t node = 0;
    };

    // A part absorbed by a piece, drawn at a fixed transform relative to it.
    struct CrashSubPiece {
        std::unique_ptr<RenderDebris> render;
        tpk::mt::Matrix relative = tpk::mt::kIdentityMatrix;
        int32_t supportIndex = -1;
    };
    struct CrashPiece {
        CrashPiece();
        ~CrashPiece();
        std::unique_ptr<RenderDebris> render;
        uint8_t removeRequested = 0;
        bool counted = false;  // its body was made and counted
        RigidBody body;
        pal::physics::RigidBodyInfo bodyInfo;
        pal::physics::Ref<pal::physics::Shape> shape;
        tpk::mt::Matrix localOffset = tpk::mt::kIdentityMatrix;
        float floorHeight = 0.0f;
        float removeHeight = 0.0f;
        int32_t delay = -1;
        int32_t sinceRelease = 0;
        int32_t held = 0;
        int32_t supportIndex = -1;
        int32_t bounces = 0;
        std::vector<CrashSubPiece> subParts;  // the newest first
    };

    // The pieces' contact listener. Its calls come on the thread that steps
    // the physics world, while the main thread waits in the step: they only
    // read the pieces and append to the pending contacts under the lock.
    class ContactCallback : public pal::physics::ContactListener {
    public:
        explicit ContactCallback(MapObject_CrashModel& owner) : m_owner(owner) {}
        void ContactPointCallback(pal::physics::ContactPointEvent& event) override;
        void ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) override;

    private:
        MapObject_CrashModel& m_owner;
    };

    explicit MapObject_CrashModel(InitParam& param);
    ~MapObject_CrashModel() override;

    // Once a frame: every piece is stepped (a held piece whose delay ran
    // out is released; at detail 4 pieces bounce on the floor height; resting
    // pieces settle once most rest; pieces fallen 10 below their floor or
    // long unseen are dropped) and drawn at its body; with no piece left
    // the crash model goes.
    void SafeUpdate() override;
    // Once a step: the effect's step, the contacts of the last physics step
    // turned into dust and shakes, the hold-back countdown and the second
    // wave's sound.
    void Update(const xgs::game::UpdateContext& context) override;
    // Whether a new contact point between the two bodies is kept: both need
    // an owner, at detail 3 and 4 the same one; against a fixed triangle the
    // normal, taken from the fixed body towards the other, must not point
    // along the triangle's (Q - P) x (Q - R): triangles are one-sided.
    static bool AcceptContact(const pal::physics::ContactPointAddedEvent& event, int32_t detail);
    // The triangle a contact touched on a body's shape, in the body's frame:
    // a triangle shape, a mesh or height-field triangle, or a triangle child
    // of a list, compound or transform. False for any other leaf.
    static bool ContactTriangle(const pal::physics::Shape* shape, uint32_t key, pal::physics::Vector4 out[3]);
    // The burst of every piece and the crash sound, once the effect exists.
    void StartCollapseEffect();
    // Element `element` of the effect definition the class names, attached
    // to `out`; false (with the trace lines) when there is none.
    bool FindEffectDocument(int32_t element, tpk::TpoDocument& out) const;
    // The contacts waiting for the next step (copies, under the lock).
    std::vector<CrashContactRecord> PendingContacts() const;
    const std::shared_ptr<MapDestoryEffectBase>& Effect() const { return m_effect; }
    void SetEffect(std::shared_ptr<MapDestoryEffectBase> effect) { m_effect = std::move(effect); }
    ContactCallback& Contacts() { return m_contactCallback; }
    // Held pieces above the first support level holding 2 or fewer pieces
    // fall at once.
    void ReleaseUnsupported();
    bool Settling() const { return m_settling; }
    bool Finished() const { return m_finished; }
    bool WaveSoundPlayed() const { return m_waveSoundPlayed; }
    // Seconds a piece may stay unseen, by detail.
    static constexpr float kUnseenSeconds[5] = {2500.0f, 1500.0f, 1000.0f, 700.0f, 400.0f};
    static constexpr uint32_t kSettledFilter = 27;
    // Resting pieces settle once more than this share of a frame's pieces
    // rest (or a piece waits, or none was counted).
    static constexpr float kSettleShare = 0.95f;
    static bool StartsSettling(bool pending, int32_t resting, int32_t counted) {
        return pending || counted == 0 || static_cast<float>(resting) / static_cast<float>(counted) > kSettleShare;
    }
    // The pieces go with the map: their bodies, drawing and counts.
    void ForgetMap() override;

    // c from the squared camera distance, one coarser without impact and
    // without a fixed remainder; then the live-piece and online rules.
    static int32_t ChooseDetail(float distance2, float impact, bool fixedRemainder, uint16_t damageFlags,
                                int32_t livePieces, bool online);
    // The smallest squared distance from the point to a scene camera; to
    // the origin without any.
    static float NearestCameraDistance2(const tpk::mt::Vector& point);
    // The velocities a piece of `size` at `p` starts with.
    static void ComputeInitialMotion(const InitParam& param, float size, const tpk::mt::Vector& p, float divisor,
                                     tpk::mt::Vector& v, tpk::mt::Vector& w);
    // The candidates P of group `group` may absorb, nearest first when the
    // merge count cut the list.
    static std::vector<Neighbour> CollectNeighbours(const std::vector<CrashGroup>& groups, size_t group, size_t node,
                                                    bool first, const CrashParams& params);

    // Collapse shapes.
    static const char16_t* GetShapeTypeName(int32_t type);
    static int32_t ShapeTypeNumber(pal::physics::ShapeType type);
    static pal::physics::Ref<pal::physics::Shape> GetCollapseShape(const char16_t* nodeName,
                                                                   const pal::physics::Shape* shape);
    static float GetShapeHalfDiagonal(const pal::physics::Shape* shape);
    static pal::physics::Ref<pal::physics::Shape> MakeBoxOverPoints(const std::vector<tpk::mt::Vector>& points);
    static pal::physics::Ref<pal::physics::Shape> MakeSphereShape(const tpk::mt::Vector& v);

    // The groups of the request's usable parts; n counts the model nodes seen.
    std::vector<CrashGroup> LoadParts(const InitParam& param, int32_t detail, uint32_t& n);

    int32_t Detail() const { return m_detail; }
    const std::vector<std::unique_ptr<CrashPiece>>& Pieces() const { return m_pieces; }
    const std::vector<int32_t>& SupportCounts() const { return m_supportCounts; }
    const RigidBody& GroundBody() const { return m_groundBody; }
    bool SecondWave() const { return m_secondWave; }
    int32_t MadeCount() const { return m_madeCount; }

private:
    void ReportContact(const pal::physics::ContactPointEvent& event);
    // Half extents of the piece's drawn box (its shape's box without one).
    static tpk::mt::Vector PieceExtents(const CrashPiece& piece);
    void DropPieces();
    // The body built again, moving, from the kept construction record.
    void ReleasePiece(CrashPiece& piece);
    // The moving body from bodyInfo, stamped, with the contact listener.
    bool RebuildMoving(CrashPiece& piece);
    // One piece's frame step; the flags are the frame's.
    void UpdatePiece(CrashPiece& piece, bool& alive, bool& pending, int32_t& resting);
    // Its body leaves the world and its count is given back.
    void DropPiece(CrashPiece& piece);
    bool LoadPart(const CrashPieceEntry& entry, int32_t detail, std::vector<CrashGroup>& groups, uint32_t& n);
    void MakeGroundSphere();
    void CreatePieces(const InitParam& param, std::vector<CrashGroup>& groups, uint32_t n, float distance2);
    bool BuildRender(RenderDebris& render, const CrashGroup& group, const CandidateNode& node,
                     const tpk::mt::Matrix& world);
    void PlacePiece(CrashPiece& piece);

    ContactCallback m_contactCallback{*this};
    int32_t* m_classCounter = nullptr;
    int32_t m_madeCount = 0;
    std::u16string m_effectTypes[3];
    std::vector<std::unique_ptr<CrashPiece>> m_pieces;
    RigidBody m_groundBody;
    std::vector<int32_t> m_supportCounts;
    bool m_secondWave = false;
    int32_t m_detail = 0;
    float m_volume = 0.0f;
    const char16_t* m_crashSound = nullptr;
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint64_t m_random = 0;
    uint32_t m_fallModeCounts[4] = {};
    bool m_waveSoundPlayed = false;
    bool m_settling = false;
    bool m_finished = false;
    std::shared_ptr<MapDestoryEffectBase> m_effect;
    mutable std::recursive_mutex m_contactLock;
    std::vector<CrashContactRecord> m_pendingContacts;
};

class MapObject_FixedCrashModel : public MapObject_Base {
public:
    static constexpr int32_t kMainFilter = 16;
    static constexpr int32_t kPieceFilter = 15;
    static constexpr int32_t kClassCode = 4;

    explicit MapObject_FixedCrashModel(MapObject_CrashModel::InitParam& param);
    ~MapObject_FixedCrashModel() override;

    void ForgetMap() override;

    const RenderObject& Object() const { return m_object; }
    const RigidBody& MainCollision() const { return m_main; }
    const RigidBody& PieceCollision() const { return m_pieces; }
    bool CastsShadow() const { return m_shadow; }
    // The matrix of the main model's item, relative to the world matrix.
    const tpk::mt::Matrix& MainMatrix() const { return m_local; }
    // The item list as built (tests read the levels and distances).
    const RenderItemDescList& Items() const { return m_items; }

private:
    void AddPieceItems(const CrashRecords& records, const CrashPieceEntry& entry, float& distance,
                       bool& afterEffectPiece);

    RenderObject m_object;
    RigidBody m_main;
    RigidBody m_pieces;
    tpk::mt::Matrix m_local = tpk::mt::kIdentityMatrix;
    RenderItemDescList m_items;
    bool m_shadow = true;
    std::vector<tpk::ut::SmartPtr<res::Holder>> m_collisions;
};

// Registers and unregisters the map manager's maker of collapses.
void InstallCollapseFactory();
void UninstallCollapseFactory();

}  // namespace map
