#pragma once
// The map object of a placed structure (".mosb"): a building whose drawing
// and bodies belong to its Preload_Structure, with the breaking rules of its
// parts. A hit that touches breakable parts but not the core breaks only
// those parts (the structure loses no durability); a hit on the core is
// ordinary damage, and when it breaks the structure every visible part the
// damage reached goes down, then the core with every piece still standing,
// and the map manager removes the structure. Each broken part becomes one
// collapse request carrying its crash pieces; its bodies leave the world at
// once and its render item is hidden at the next once-per-frame pass.
//
// Made by MapMgr::CreateObjects; owned by the scene system; main thread. The
// preload stays owned by the map manager; the object withdraws it when it
// goes.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "map/objects/MapObject_CrashModel.h"
#include "map/objects/MapObject_IAnyObject.h"

namespace map {

class Preload_Structure;
struct StructurePart;

class MapObject_Structure : public MapObject_Base {
public:
    explicit MapObject_Structure(InitParam& param);
    ~MapObject_Structure() override;

    // Hides the items of the parts broken since the last pass and drops the
    // pass until the next break.
    void SafeUpdate() override;
    void ApplyDamage(DamageInfo& damage) override;
    void OnDamaged(DamageInfo& damage) override;
    // True when the record hit bodies but none of the core's (false without
    // a core or without any hit body).
    bool IsHitOutsideCore(const DamageInfo& damage) const override;
    // The first hit part whose body is one of the core's; -1 when none.
    int32_t GetCoreHitIndex(const DamageInfo& damage) const override;
    // The core's bodies.
    const RigidBody* GetRigidBody() const override;

    // One part goes down: one collapse request with its pieces (the core's
    // with every piece still standing), its bodies out of the world. A part
    // breaks once. Always 0.
    int32_t BreakPart(const HitPartRef& hit, StructurePart& part, bool silentParts, bool removeRequester);

    // Null once the map was forgotten.
    Preload_Structure* StructurePreload() const;
    // -1 until the first part breaks, then the 16-bit seed of every break.
    int32_t CrashSeed() const { return m_crashSeed; }
    const std::vector<StructurePart*>& BrokenParts() const { return m_brokenParts; }
    // Whether the part went down already (its removal may still be queued).
    bool IsPartBroken(const StructurePart& part) const;
    // Whether the part's item is drawn.
    bool IsPartVisible(const StructurePart& part) const;

private:
    friend class StructureCrashBuilder;

    std::vector<StructurePart*> m_brokenParts;
    int32_t m_crashSeed = -1;
    // Every part that went down: its bodies' removal waits for the next
    // world step, and a second hit before it must not break it again.
    std::vector<const StructurePart*> m_downParts;
};

// The short-lived record of one part's break: the collapse request and the
// parts of the pieces it takes. Begin, AddPieces, then Finish.
class StructureCrashBuilder {
public:
    void Begin(MapObject_Structure& structure, StructurePart& part, const HitPartRef& hit, int32_t seed,
               bool silentParts, const tpk::mt::Vector& position, bool removeRequester);
    // Every part record of the object record's lists, in order.
    void AddPieces(const uint8_t* objectRecord);
    // One piece: only the breaking part's own piece when it has one; a piece
    // whose part is down already is left out.
    void AddPiece(const tpk::mt::Matrix& matrix, const uint8_t* pieceRecord, const TintTable::Colour* tint);
    // Requests the collapse (when any piece was taken), wakes what rests on
    // the part and takes its bodies out of the world.
    void Finish();

    // The request while the break is built (Begin to Finish).
    const MapObject_CrashModel::InitParam* Request() const { return m_request ? &*m_request : nullptr; }

private:
    MapObject_Structure* m_structure = nullptr;
    StructurePart* m_part = nullptr;
    std::optional<MapObject_CrashModel::InitParam> m_request;
    bool m_silentParts = false;
    int32_t m_nextSupportIndex = 0;
    std::map<const uint8_t*, StructurePart*> m_pieceParts;
    bool m_removeRequester = false;
};

}  // namespace map
