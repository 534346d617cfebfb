/*
 * Handles damage for map objects and carries it through to collapse requests and sounds. OnMessage
 * filters a damage message with IsDamageable, lets the network link see or rewrite its code, and
 * hands what is left to ApplyDamage, which lowers durability, calls the subclass's OnDamaged and
 * passes a break on to linked objects. Subclasses can use RequestFirstPartCollapse from there. The
 * map records are raw pointers taken at construction, and ForgetMap clears them when the object
 * must let go of the map.
 */
#include "map/objects/MapObject_Base.h"

#include <algorithm>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/DamageInfo.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/loading/MapPreload.h"
#include "map/objects/MapNetworkLink.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/physics/RigidBody.h"

namespace map {

MapObject_Base::MapObject_Base(InitParam& param) : xgs::game::SceneObject(param), m_preload(param.preload) {
    // A preload, when there is one, is the sole source of these fields; the same fields in param
    // then go unread.
    if (Preload_Base* preload = param.preload.Get()) {
        owner = preload->Manager();
        params = preload->Document();
        mapoRecord = preload->MapoRecord();
        placement = preload->Entry();
        classRecord = preload->ClassRecord();
    } else {
        owner = param.owner;
        params = param.document;
        mapoRecord = param.mapoRecord;
        placement = param.placement;
        classRecord = param.classRecord;
    }
    m_index = param.index;
    // Without a class record the cap is -1, and RefusesDamage then turns hits away.
    maxDurability = classRecord ? MapPlacement::ClassDurability(classRecord) : -1.0f;
    durability = maxDurability;
    const tpk::TpoValue* holder = params.FindValue(u"CrashHolderType");
    crashHolder = holder && holder->Is(tpk::TpoValueType::Int) && holder->GetInt() != 0;
}

MapObject_Base::~MapObject_Base() = default;

void MapObject_Base::ReleasePreload() {
    // A second call ends here, so a destructor running after ForgetMap does not withdraw again.
    if (!m_preload) return;
    // Bodies whose removal is still queued must not name a gone object. The
    // bodies are the preload's, which this object may change.
    if (auto* body = const_cast<RigidBody*>(GetRigidBody())) body->SetOwner(nullptr);
    m_preload->Withdraw();
    m_preload.Reset();
}

void MapObject_Base::RequestFirstPartCollapse(const DamageInfo& damage, const Preload_Base& preload,
                                              const RigidBody& body, float variationKey) {
    const int32_t hit = FindHitPart(damage, body);
    const tpk::TpoValue* sound = params.FindValue(u"CrashSoundType");
    const char16_t* crashSound = sound && sound->Is(tpk::TpoValueType::String) ? sound->GetString() : nullptr;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> self = LockSelf();
    const tpk::ut::WeakPtr<xgs::game::SceneObject> requester(self);
    const int32_t seed = static_cast<int32_t>(tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 48);
    const uint32_t keySum = placement ? MapPlacement::EntryKeySum(placement) : 0;
    // A key sum of 300 gives about 1.0.
    const float variation = static_cast<float>(keySum) * 0.0033333334f;
    const tpk::mt::Vector& at = preload.Position();
    MapObject_CrashModel::InitParam request(mapoRecord, requester, hit, damage, seed, true, crashSound,
                                            preload.IsOutOfSightLong(), crashHolder, body.GetHalfExtentProduct(),
                                            {at.x, at.y, at.z, 1.0f}, variation);
    request.owner = owner;
    request.document = params;
    request.classRecord = classRecord;
    request.placement = placement;
    const CrashRecords records = CrashRecords::Of(owner);
    if (const uint8_t* first = records.Piece(mapoRecord, 0)) {
        CrashPieceEntry entry;
        const int32_t kind = Kind();
        // Kinds 1 and 11 get fall mode 0, given a class record; the rest get -1.
        entry.fallMode = classRecord && (kind == 1 || kind == 11) ? 0 : -1;
        entry.variationKey = variationKey;
        entry.record = first;
        entry.enabled = 1;
        if (records.Offset(first, 4, 2)) request.pieces.push_back(entry);
    }
    // Neighbouring bodies are woken even if no piece was found and no collapse follows.
    body.ActivateAround(1.0f);
    if (!request.pieces.empty() && owner) owner->RequestCollapse(requester, GetWorld(), request, true);
}

void MapObject_Base::ForgetMap() {
    owner = nullptr;
    params.Detach();
    mapoRecord = nullptr;
    placement = nullptr;
    classRecord = nullptr;
    maxDurability = -1.0f;
    durability = -1.0f;
    // The release store comes after the fields are cleared, so a thread that reads the flag with
    // acquire also sees them cleared.
    m_goneForDrawing.store(true, std::memory_order_release);
    ReleasePreload();
    Remove();
}

int32_t MapObject_Base::Kind() const { return MapPlacement::ClassKind(classRecord); }

bool MapObject_Base::OnMessage(uint32_t code, void* message) {
    auto* damage = static_cast<DamageInfo*>(message);
    if (code == kDamageMessage) {
        if (!damage) return false;
        // Cleared before the damage test can return, so a refused hit does not keep the bit from
        // earlier use.
        damage->Result() &= static_cast<uint8_t>(~1u);
        if (!IsDamageable(*damage)) return false;
    }
    // code is passed by reference and may come back changed, so it is compared again below before
    // any damage is applied.
    GetMapNetwork().OnObjectMessage(tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf()), code, message);
    if (code == kStopDamageMessage) {
        // With a cap of 0, RefusesDamage holds, while durability keeps its value.
        maxDurability = 0.0f;
        return false;
    }
    if (code != kDamageMessage) return false;
    if (IsDead()) return true;
    const bool wasWhole = durability > 0.0f;
    ApplyDamage(*damage);
    // Set only on the step from above zero to zero or less, so one break is reported once.
    if (wasWhole && durability <= 0.0f) damage->Result() |= 1u;
    return true;
}

void MapObject_Base::OnPostMessage(uint32_t code, void* message) {
    GetMapNetwork().AfterObjectMessage(tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf()), code, message);
}

bool MapObject_Base::RefusesDamage(const DamageInfo&) const { return maxDurability <= 0.0f || Kind() == 3; }

bool MapObject_Base::Reduces(const DamageInfo& damage) const {
    // Other kinds lose no durability by amount unless the flag is set; they break through the
    // flags in WouldBreak.
    return (damage.flags & kDamageReduceAnyKind) != 0 || IsSoftKind(Kind());
}

bool MapObject_Base::WouldBreak(const DamageInfo& damage) const {
    if (damage.flags & (kDamageBreak | kDamageBreakSilently)) return true;
    if (IsSoftKind(Kind()) && (damage.flags & kDamageBreakSoftKinds)) return true;
    // Looks at durability as it stands and ignores damage.amount, so ApplyDamage must subtract
    // first.
    return durability <= 0.0f;
}

bool MapObject_Base::IsDamageable(const DamageInfo& damage) const {
    if (durability <= 0.0f || RefusesDamage(damage) || IsDead()) return false;
    if (IsHitOutsideCore(damage)) return true;
    // A trial of the subtraction in ApplyDamage: 10 less 3 is 7, a change, so the hit counts; an
    // amount of 0 changes nothing and counts only if it breaks.
    const float reduced =
        Reduces(damage) ? std::min(std::max(durability - damage.amount, 0.0f), maxDurability) : durability;
    return reduced != durability || WouldBreak(damage);
}

bool MapObject_Base::IsBrokenByDamage(const DamageInfo& damage) const {
    if (RefusesDamage(damage)) return false;
    if (damage.flags & (kDamageBreak | kDamageBreakSilently)) return true;
    if (IsSoftKind(Kind()) && (damage.flags & kDamageBreakSoftKinds)) return true;
    // Subtracts the amount itself, as a forecast: at durability 4 an amount of 4 breaks, 3 does
    // not.
    return durability <= 0.0f || durability - damage.amount <= 0.0f;
}

void MapObject_Base::ApplyDamage(DamageInfo& damage) {
    if (!IsLocalDamage(damage)) return;
    if (IsHitOutsideCore(damage)) {
        OnDamaged(damage);
        return;
    }
    const float before = durability;
    if (Reduces(damage)) durability = std::min(std::max(durability - damage.amount, 0.0f), maxDurability);
    const bool breaks = WouldBreak(damage);
    if (durability == before && !breaks) return;
    if (IsDead()) m_goneForDrawing.store(true, std::memory_order_release);
    // Runs before the zero is written below, so on a break by flag the subclass may still see
    // durability above zero.
    OnDamaged(damage);
    if (!breaks) return;
    uint32_t count = 0;
    const uint32_t* linked = MapPlacement::EntryLinks(placement, &count);
    if (count && owner) owner->ApplyDamageToObjects(linked, count, damage);
    durability = 0.0f;
    // Tested again because a break by flag brings durability to zero only now.
    if (IsDead()) m_goneForDrawing.store(true, std::memory_order_release);
}

void MapObject_Base::BreakByIndex(uint32_t, const DamageInfo& damage) {
    // OnDamaged takes a changeable reference; the copy keeps its changes from the caller.
    DamageInfo copy = damage;
    OnDamaged(copy);
}

bool MapObject_Base::IsLocalDamage(const DamageInfo& damage) const {
    if (!::IsOnlineMode()) return true;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> attacker = damage.attacker.Lock();
    const auto* game = dynamic_cast<const GameObjectBase*>(attacker.Get());
    if (!game) return true;
    // A nonzero header[1] makes header[2] decide in place of the attacker: with 1 and 0 the damage
    // is local even from a remote copy.
    const bool remote = damage.header[1] != 0 ? damage.header[2] != 0 : game->IsRemoteCopy();
    return !remote || (damage.flags & kDamageForced) != 0;
}

int32_t MapObject_Base::FindHitPart(const DamageInfo& damage, const RigidBody& body) {
    int32_t found = -1;
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const pal::physics::WorldObject* hit = damage.parts[i].body.Get();
        // Without this a null part would equal a null Main() and pass for a hit.
        if (!hit) continue;
        bool ours = hit == body.Main();
        for (const auto& extra : body.Extras()) ours = ours || hit == extra.Get();
        // The last match wins: with parts 0 and 2 ours, 2 is returned.
        if (ours) found = static_cast<int32_t>(i);
    }
    return found;
}

const char16_t* MapObject_Base::GetCrashEffectType() const { return params.GetString(u"CrashEffectType"); }

float MapObject_Base::GetQuakeScale() const { return params.GetFloat(u"QuakeScale", 1.0f); }

const char16_t* MapObject_Base::ResolveSoundName(const char16_t* name) const {
    if (!name || !*name || std::u16string_view(name) == kNoSound) return nullptr;
    if (owner && owner->Params()) {
        if (const char16_t* alias = owner->Params()->Sound().GetString(name)) return alias;
    }
    return name;
}

bool MapObject_Base::PlaySoundAt(const tpk::mt::Vector& position, const char16_t* name) const {
    const char16_t* resolved = ResolveSoundName(name);
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (!resolved || !player) return false;
    audio::SePreset preset;
    // Preset to -1 so that a name found without a cue shows as such below and returns true, silent
    // but known.
    preset.cueId = -1;
    preset.volume = 1.0f;
    preset.pitch = 1.0f;
    preset.position.range = 1000.0f;
    preset.position.cullFactor = 4.0f;
    if (!player->GetSePreset(resolved, &preset)) return false;
    if (preset.cueId == -1) return true;
    return static_cast<bool>(player->Play3D(preset, {position.x, position.y, position.z, 1.0f}));
}

std::u16string MapObject_Base::MakeSuffixedName(const std::u16string& name, int32_t suffix) {
    static constexpr const char16_t* kSuffixes[] = {u"_lod", u"_lod2", u"_lod3", u"_hk", u"_gr"};
    // Suffixes count from 1: rock with 2 gives rock_lod2, and a number outside 1 to 5 returns the
    // name as it is.
    if (suffix < 1 || suffix > 5) return name;
    return name + kSuffixes[suffix - 1];
}

}  // namespace map
