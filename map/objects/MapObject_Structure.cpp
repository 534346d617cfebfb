/*
 * Decides which parts of a building a hit brings down and turns each broken part into a collapse
 * request. ApplyDamage handles hits beside the core and passes the rest to the base class;
 * OnDamaged handles the damage that breaks the whole structure. Both end in BreakPart, which runs
 * a StructureCrashBuilder through Begin, AddPieces and Finish. Two lists keep the state between
 * breaks: m_downParts remembers for good what fell, while m_brokenParts holds the parts whose
 * items SafeUpdate has still to hide.
 */
#include "map/objects/MapObject_Structure.h"

#include <algorithm>
#include <cstring>

#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapModelRenderer.h"
#include "map/loading/MapPlacement.h"
#include "map/preload/Preload_Model.h"
#include "map/preload/Preload_Structure.h"
#include "map/rendering/MapRenderer.h"
#include "platform/physics/Body.h"

namespace map {

MapObject_Structure::MapObject_Structure(InitParam& param) : MapObject_Base(param) {}

MapObject_Structure::~MapObject_Structure() {
    // Bodies whose removal is still queued must not name a gone object.
    if (Preload_Structure* preload = StructurePreload())
        for (StructurePart& part : preload->Parts()) part.body.SetOwner(nullptr);
    // Comes last because the parts are reached through the preload.
    ReleasePreload();
}

Preload_Structure* MapObject_Structure::StructurePreload() const {
    return dynamic_cast<Preload_Structure*>(GetPreload().Get());
}

const RigidBody* MapObject_Structure::GetRigidBody() const {
    const Preload_Structure* preload = StructurePreload();
    const StructurePart* core = preload ? preload->Core() : nullptr;
    return core ? &core->body : nullptr;
}

bool MapObject_Structure::IsHitOutsideCore(const DamageInfo& damage) const {
    const Preload_Structure* preload = StructurePreload();
    const StructurePart* core = preload ? preload->Core() : nullptr;
    if (!core) return false;
    // A record that hit no body at all (the console's break, a crushing
    // insect) would otherwise count as a miss of the core and never break
    // the structure.
    bool anyBody = false;
    for (uint64_t i = 0; i < damage.parts.Count() && !anyBody; ++i) anyBody = damage.parts[i].body.Get() != nullptr;
    return anyBody && FindHitPart(damage, core->body) == -1;
}

int32_t MapObject_Structure::GetCoreHitIndex(const DamageInfo& damage) const {
    const Preload_Structure* preload = StructurePreload();
    const StructurePart* core = preload ? preload->Core() : nullptr;
    if (!core) return -1;
    // Gives the position in the damage record, not in the part list. A core may own several
    // bodies, and its main body and its extras count alike.
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const pal::physics::WorldObject* hit = damage.parts[i].body.Get();
        if (!hit) continue;
        if (hit == core->body.Main()) return static_cast<int32_t>(i);
        for (const auto& extra : core->body.Extras())
            if (hit == extra.Get()) return static_cast<int32_t>(i);
    }
    return -1;
}

bool MapObject_Structure::IsPartVisible(const StructurePart& part) const {
    Preload_Structure* preload = StructurePreload();
    const RenderItem* item = preload ? preload->ItemOf(part) : nullptr;
    return item && item->IsVisible();
}

bool MapObject_Structure::IsPartBroken(const StructurePart& part) const {
    return std::find(m_downParts.begin(), m_downParts.end(), &part) != m_downParts.end();
}

void MapObject_Structure::ApplyDamage(DamageInfo& damage) {
    // Without a core this test is false, so such a structure takes all its damage the ordinary
    // way.
    if (!IsHitOutsideCore(damage)) {
        MapObject_Base::ApplyDamage(damage);
        return;
    }
    // The preload needs no null check here: a hit outside the core was only reported because
    // preload and core exist.
    for (StructurePart& part : StructurePreload()->Parts()) {
        if (part.itemIndex == -1) continue;
        const int32_t hit = FindHitPart(damage, part.body);
        if (hit != -1 && part.itemIndex >= 0 && IsPartVisible(part))
            BreakPart({hit, &damage}, part, false, false);
    }
    damage.Result() |= 1u;
}

// Does nothing unless the damage would break the structure.
void MapObject_Structure::OnDamaged(DamageInfo& damage) {
    Preload_Structure* preload = StructurePreload();
    if (!WouldBreak(damage) || !preload || !preload->Core()) return;
    StructurePart& core = *preload->Core();
    for (StructurePart& part : preload->Parts()) {
        if (&part == &core || part.itemIndex < 0 || !IsPartVisible(part)) continue;
        int32_t hit = FindHitPart(damage, part.body);
        // A part that was not touched falls back to the core's hit, so a hit on the core brings
        // down every visible part. When neither was hit, the part gets no request of its own and
        // its piece goes with the core.
        if (hit == -1) hit = FindHitPart(damage, core.body);
        if (hit != -1) BreakPart({hit, &damage}, part, true, true);
    }
    // The core goes last: by then the other fallen parts are in m_downParts and their pieces are
    // left out of its request, so no piece falls twice. Its hit index may be -1, for damage that
    // touched no body.
    BreakPart({FindHitPart(damage, core.body), &damage}, core, true, true);
}

int32_t MapObject_Structure::BreakPart(const HitPartRef& hit, StructurePart& part, bool silentParts,
                                       bool removeRequester) {
    Preload_Structure* preload = StructurePreload();
    // A part breaks only while its main body is in a world and it is not yet listed as down; this
    // also stops a second hit before the queued removal has run.
    if (!preload || !part.body.Main() || !part.body.Main()->GetWorld() || IsPartBroken(part) || !hit.damage)
        return 0;
    m_downParts.push_back(&part);
    // The shift leaves 0..65535, so a drawn seed can never equal the -1 that means "not drawn
    // yet". Later breaks of this structure reuse it.
    if (m_crashSeed == -1) m_crashSeed = static_cast<int32_t>(tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 48);
    const tpk::mt::Vector& at = preload->Position();
    StructureCrashBuilder builder;
    builder.Begin(*this, part, hit, m_crashSeed, silentParts, {at.x, at.y, at.z, 1.0f}, removeRequester);
    builder.AddPieces(mapoRecord);
    // AddPieces has just filled m_brokenParts; this asks for the SafeUpdate pass that hides those
    // items.
    EnableUpdates(UpdateFlags::SafeUpdate);
    builder.Finish();
    return 0;
}

void MapObject_Structure::SafeUpdate() {
    std::vector<StructurePart*> taken;
    // The swap empties the member list in one step, so a part is hidden by one pass only.
    taken.swap(m_brokenParts);
    if (Preload_Structure* preload = StructurePreload())
        for (StructurePart* part : taken)
            if (RenderItem* item = preload->ItemOf(*part)) item->SetVisible(false);
    DisableUpdates(UpdateFlags::SafeUpdate);
}

void StructureCrashBuilder::Begin(MapObject_Structure& structure, StructurePart& part, const HitPartRef& hit,
                                  int32_t seed, bool silentParts, const tpk::mt::Vector& position,
                                  bool removeRequester) {
    m_structure = &structure;
    m_part = &part;
    // Relies on BreakPart having checked that the preload exists.
    Preload_Structure& preload = *structure.StructurePreload();
    const tpk::TpoValue* sound = structure.params.FindValue(u"CrashSoundType");
    const char16_t* crashSound = sound && sound->Is(tpk::TpoValueType::String) ? sound->GetString() : nullptr;
    // Divides the key sum by 300: a sum of 150 gives 0.5.
    const float variation = static_cast<float>(preload.KeySum()) * 0.0033333334f;
    MapObject_CrashModel::InitParam& request = m_request.emplace(
        structure.mapoRecord, tpk::ut::WeakPtr<xgs::game::SceneObject>(structure.LockSelf()), hit.index, *hit.damage,
        seed, part.pieceRecord == nullptr, crashSound, preload.IsOutOfSightLong(), structure.crashHolder,
        part.body.GetHalfExtentProduct(), position, variation);
    m_silentParts = silentParts;
    m_removeRequester = removeRequester;
    m_nextSupportIndex = 0;
    m_pieceParts.clear();
    // Maps each crash piece back to the part that draws it. Parts without an item are left out, so
    // AddPiece takes their pieces without a visibility test.
    for (StructurePart& other : preload.Parts())
        if (other.pieceRecord && other.itemIndex != -1) m_pieceParts[other.pieceRecord] = &other;
    request.owner = structure.owner;
    request.document = structure.params;
    request.classRecord = structure.classRecord;
    request.placement = structure.placement;
    request.supportLevels = 0;
    // The core keeps the structure's own "CrashSoundType". Any other part drops it and picks a
    // sound from its piece record, or stays without one when silentParts is set.
    if (&part == preload.Core()) return;
    request.crashSound = nullptr;
    if (silentParts || !structure.owner || !structure.owner->Params()) return;
    const CrashRecords records = CrashRecords::Of(structure.owner);
    const char16_t* key = records.Text(part.pieceRecord, Preload_Structure::kSoundField);
    request.crashSound = structure.owner->Params()->PickSound(key);
}

void StructureCrashBuilder::AddPieces(const uint8_t* objectRecord) {
    const CrashRecords records = CrashRecords::Of(m_structure->owner);
    for (const uint8_t* piece : Preload_Structure::PartRecords(records, objectRecord, false)) {
        // White only fills the variable; a piece without a tint field passes null on, so that no
        // colour is registered for it.
        TintTable::Colour tint{1.0f, 1.0f, 1.0f, 1.0f};
        const uint8_t* colour = records.Offset(piece, Preload_Structure::kTintField, 16);
        if (colour) std::memcpy(tint.data(), colour, 16);
        AddPiece(Preload_Structure::PartMatrix(records, piece), piece, colour ? &tint : nullptr);
    }
}

void StructureCrashBuilder::AddPiece(const tpk::mt::Matrix& matrix, const uint8_t* pieceRecord,
                                     const TintTable::Colour* tint) {
    // A part with a piece record takes that one piece; a part without one lets every record
    // through to the checks below.
    if (!m_request || (m_part->pieceRecord && pieceRecord != m_part->pieceRecord)) return;
    MapObject_CrashModel::InitParam& request = *m_request;
    const auto found = m_pieceParts.find(pieceRecord);
    if (found != m_pieceParts.end()) {
        StructurePart* owner = found->second;
        // A part that went down before the core in the same break is still
        // drawn until the next pass: it is down all the same.
        if (owner->itemIndex < 0 || !m_structure->IsPartVisible(*owner)) return;
        // BreakPart lists the breaking part as down before the pieces are gathered, so it has to
        // be exempt here or it would lose its own piece.
        if (owner != m_part && m_structure->IsPartBroken(*owner)) return;
        std::vector<StructurePart*>& broken = m_structure->m_brokenParts;
        if (std::find(broken.begin(), broken.end(), owner) == broken.end()) broken.push_back(owner);
    }
    const float key = Preload_Model::VariationKey(matrix, m_structure->StructurePreload()->KeySum());
    // 0xFFFF stays when the piece has no tint or there is no model renderer to register it with.
    uint16_t tintIndex = 0xFFFF;
    MapMgr* manager = m_structure->owner;
    if (tint && manager) {
        if (const tpk::ut::SmartPtr<ModelRenderer> models = manager->GetMapRenderer().Models())
            tintIndex = models->FindOrAddColour(tint);
    }
    CrashPieceEntry entry;
    entry.record = pieceRecord;
    entry.tintIndex = tintIndex;
    entry.variationKey = key;
    // The record's first byte selects how the piece takes part in the collapse.
    const uint8_t kind = pieceRecord[0];
    // Kind 1 travels with the request but is disabled: it gets no support index and does not raise
    // supportLevels.
    if (kind == 1) {
        entry.mergeAll = 0;
        entry.enabled = 0;
        entry.fallMode = -1;
        entry.supportIndex = -1;
        request.pieces.push_back(entry);
        return;
    }
    // Only kind 0 is numbered, while supportLevels below counts every enabled piece: kinds 0, 2, 0
    // get the indices 0, -1, 1 and leave supportLevels at 3.
    entry.supportIndex = kind == 0 ? m_nextSupportIndex++ : -1;
    if (kind == 2) {
        entry.fallMode = 2;
    } else if (kind == 3) {
        entry.fallMode = 1;
    } else {
        const int32_t classKind = MapPlacement::ClassKind(m_structure->classRecord);
        // The remaining kinds depend on the structure's class: 0 for class kinds 1 and 11, -1 for
        // others and for a structure without a class record.
        entry.fallMode = m_structure->classRecord && (classKind == 1 || classKind == 11) ? 0 : -1;
    }
    // Only the two low bits of the second byte count: 4 gives 0, 6 gives 1.
    entry.mergeAll = (pieceRecord[1] & 3) != 0 ? 1 : 0;
    entry.enabled = 1;
    request.pieces.push_back(entry);
    ++request.supportLevels;
}

void StructureCrashBuilder::Finish() {
    if (!m_request || !m_part) return;
    // A break that gathered no pieces requests nothing, yet the part's bodies still leave the
    // world below.
    if (!m_request->pieces.empty() && m_structure->owner)
        m_structure->owner->RequestCollapse(tpk::ut::WeakPtr<xgs::game::SceneObject>(m_structure->LockSelf()),
                                            m_structure->GetWorld(), *m_request, m_removeRequester);
    // Must come before the removal: waking what rests on the part needs its bodies still in place,
    // or sleeping neighbours could stay hanging in the air.
    m_part->body.ActivateAround(1.0f);
    m_part->body.RemoveFromWorld();
    m_pieceParts.clear();
    m_request.reset();
}

}  // namespace map

map::MapObject_Structure* xgs::game::System::CreateMapObject_Structure(const tpk::mt::Matrix* world,
                                                                       SceneObject::InitParamBase& param) {
    // The downcast is unchecked, so callers must pass a MapObject_Base::InitParam.
    return CreateTyped<map::MapObject_Structure>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}
