/*
 * Reads a weapon's parameter document, ties its model to the owner's skeleton and supplies the
 * shared services of firing weapons: muzzles, shell cases, sounds, owner locks and network flags.
 * The constructor does the setup in a fixed order, since model binding, parameter reading and
 * animation lookup build on each other. After that PreUpdate advances the model's animation, whose
 * events eject shells and play sounds, while FollowOwnerNodes and UpdateMuzzle derive positions
 * from the posed nodes. The record checks stand apart from the constructor and are meant for use
 * on a creation record before a weapon is built from it.
 */
#include "game/soldiers/weapons/WeaponBase.h"

#include <string>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelResource.h"
#include "graphics/model/ResourceArchive.h"

using KeyType = WeaponBase::KeyType;

// Each entry holds a key, its type and whether it is optional. CheckParameters skips optional
// entries altogether, so their type is not tested either; the code that reads them has to cope
// with absence. The order decides which missing key is reported first.
const WeaponBase::KeyInfo WeaponBase::kKeys[] = {
    {u"animation_model", KeyType::Any, false},
    {u"ModelConstraint", KeyType::Array, false},
    {u"custom_parameter", KeyType::Any, true},
    {u"BaseAnimation", KeyType::String, false},
    {u"WeaponIcon", KeyType::String, false},
    {u"AngleAdjust", KeyType::Float, false},
    {u"Range", KeyType::Float, false},
    {u"use_underground", KeyType::Int, false},
    {u"FireCondition", KeyType::Int, false},
    {u"AmmoCount", KeyType::Int, false},
    {u"AmmoOwnerMove", KeyType::Float, false},
    {u"AmmoModel", KeyType::String, true},
    {u"ReloadType", KeyType::Int, false},
    {u"ReloadTime", KeyType::Int, false},
    {u"EnergyChargeRequire", KeyType::Float, false},
    {u"name", KeyType::Array, false},
    {u"FireType", KeyType::Int, false},
    {u"FireVector", KeyType::Vector, true},
    {u"FireSpreadType", KeyType::Int, false},
    {u"FireSpreadWidth", KeyType::Float, false},
    {u"FireCount", KeyType::Int, false},
    {u"FireInterval", KeyType::Int, false},
    {u"FireBurstCount", KeyType::Int, false},
    {u"FireBurstInterval", KeyType::Int, false},
    {u"FireAccuracy", KeyType::Float, false},
    {u"FireRecoil", KeyType::Float, false},
    {u"FireSe", KeyType::Array, false},
    {u"FireLoadSe", KeyType::Array, false},
    {u"SecondaryFire_Type", KeyType::Int, false},
    {u"SecondaryFire_Parameter", KeyType::Any, true},
    {u"LockonType", KeyType::Int, false},
    {u"LockonTargetType", KeyType::Int, false},
    {u"Lockon_DistributionType", KeyType::Int, false},
    {u"Lockon_AutoTimeOut", KeyType::Int, false},
    {u"Lockon_FireEndToClear", KeyType::Int, false},
    {u"LockonAngle", KeyType::Vector, false},
    {u"LockonRange", KeyType::Float, false},
    {u"LockonTime", KeyType::Int, false},
    {u"LockonFailedTime", KeyType::Int, false},
    {u"LockonHoldTime", KeyType::Int, false},
    {u"AmmoClass", KeyType::String, false},
    {u"AmmoSpeed", KeyType::Float, false},
    {u"AmmoGravityFactor", KeyType::Float, false},
    {u"AmmoAlive", KeyType::Int, false},
    {u"AmmoDamage", KeyType::Float, false},
    {u"AmmoExplosion", KeyType::Float, false},
    {u"AmmoIsPenetration", KeyType::Int, false},
    {u"AmmoSize", KeyType::Float, false},
    {u"AmmoHitSizeAdjust", KeyType::Float, false},
    {u"AmmoHitImpulseAdjust", KeyType::Float, false},
    {u"AmmoColor", KeyType::Vector, false},
    {u"Ammo_CustomParameter", KeyType::Any, true},
    {u"AmmoHitSe", KeyType::Array, false},
    {u"MuzzleFlash", KeyType::String, false},
    {u"MuzzleFlash_CustomParameter", KeyType::Any, true},
    {u"ShellCase", KeyType::Array, false},
    {u"ShellCase_CustomParameter", KeyType::Any, true},
    {u"ShellCaseDischargeSe", KeyType::Array, false},
    {u"ChangeAnimation", KeyType::String, false},
    {u"ReloadAnimation", KeyType::String, false},
    {u"AimAnimation", KeyType::String, false},
    {u"Ammo_EquipVoice", KeyType::Array, false},
    {u"ReloadInit", KeyType::Float, false},
};
const size_t WeaponBase::kKeyCount = sizeof(WeaponBase::kKeys) / sizeof(WeaponBase::kKeys[0]);

namespace {

constexpr const char16_t* kChargeComplete = u"ヴェイバーチャージ完了";
constexpr const char16_t* kShellEjectTrack = u"排莢";
constexpr const char16_t* kLoadTrack = u"装填";
constexpr const char16_t* kMuzzlePrefix = u"muzzle";
constexpr const char16_t* kGripPrefix = u"grip";
constexpr const char16_t* kShellPrefix = u"shell";

// Int and Float stand in for each other because IntOf and FloatOf convert between them. For Vector
// and Array only the container is tested, not the number or type of its elements.
bool TypeFits(const tpk::TpoValue* value, KeyType type) {
    switch (type) {
        case KeyType::Int:
        case KeyType::Float:
            return value->Is(tpk::TpoValueType::Int) || value->Is(tpk::TpoValueType::Float);
        case KeyType::String:
            return value->Is(tpk::TpoValueType::String) && value->GetString() != nullptr;
        case KeyType::Vector:
        case KeyType::Array:
            return value->Is(tpk::TpoValueType::Array);
        case KeyType::Any:
            return true;
    }
    return false;
}

// Numbers of either tpo type.
int32_t IntOf(const tpk::TpoValue* value, int32_t fallback = 0) {
    if (!value) return fallback;
    // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (value->Is(tpk::TpoValueType::Float)) return static_cast<int32_t>(value->GetFloat());
    return value->GetInt(fallback);
}

float FloatOf(const tpk::TpoValue* value, float fallback = 0.0f) {
    if (!value) return fallback;
    if (value->Is(tpk::TpoValueType::Int)) return static_cast<float>(value->GetInt());
    return value->GetFloat(fallback);
}

// Never returns null: a missing or non-text value becomes an empty string. Callers rely on that
// when they test the first character without a null check.
const char16_t* StringOf(const tpk::TpoValue* value) {
    const char16_t* text = value ? value->GetString() : nullptr;
    return text ? text : u"";
}

// Up to four numbers; missing components from (0, 0, 0, 1).
tpk::mt::Vector VectorOf(const tpk::TpoValue* value, const tpk::mt::Vector& fallback) {
    tpk::mt::Vector out = fallback;
    const int32_t count = value ? value->GetArrayCount() : 0;
    float* components[4] = {&out.x, &out.y, &out.z, &out.w};
    // Components beyond the array keep the fallback, and elements after the fourth are ignored.
    // {5, 6} over (0, 0, 0, 1) gives (5, 6, 0, 1).
    for (int32_t i = 0; i < count && i < 4; ++i) *components[i] = FloatOf(value->GetElement(i));
    return out;
}

bool StartsWith(const char16_t* text, const char16_t* prefix) {
    // substr shortens to what is there, so a text shorter than the prefix compares unequal and is
    // not read past its end.
    return text && std::u16string_view(text).substr(0, std::u16string_view(prefix).size()) == prefix;
}

}  // namespace

// Stops at the first key that is missing or of the wrong type, so one trace line may stand for
// several problems in the same document.
bool WeaponBase::CheckParameters(const tpk::TpoDocument& document, const char16_t* file) {
    for (const KeyInfo& key : kKeys) {
        if (key.optional) continue;
        const tpk::TpoValue* value = document.FindValue(key.name);
        if (value == nullptr || !TypeFits(value, key.type)) {
            tpk::DebugPrint(u"WeaponBase: missing key : %ls : %ls\n", file ? file : u"", key.name);
            return false;
        }
    }
    return true;
}

void ReportWeaponRecord(const char16_t* className) { xgs::game::ReportWrongRecord(className); }

namespace {
// The creation record's parameter document and file name; false with a trace
// when the record carries none.
bool AttachWeaponRecord(const xgs::game::SceneObject::InitParamBase& param, tpk::TpoDocument& document,
                        const char16_t** file) {
    const tpk::fs::FileBufferHandle* source = param.source;
    *file = source && source->Key() ? source->Key()->Text().c_str() : u"";
    // The size given to Attach comes from the file buffer, so the parameter pointer must be that
    // buffer's own data; with any other pointer the size would describe the wrong block.
    if (param.params == nullptr || *param.params == nullptr || source == nullptr || source->Data() != *param.params ||
        !document.Attach(const_cast<void*>(*param.params), static_cast<size_t>(source->Size()))) {
        tpk::DebugPrint(u"WeaponBase: no parameter document : %ls\n", *file);
        return false;
    }
    return true;
}
}  // namespace

// The constructor does not repeat this check: there a missing key quietly becomes 0, an empty
// string or the member's default.
bool CheckWeaponRecord(const xgs::game::SceneObject::InitParamBase& param) {
    tpk::TpoDocument document;
    const char16_t* file = u"";
    return AttachWeaponRecord(param, document, &file) && WeaponBase::CheckParameters(document, file);
}

bool CheckWeaponCustomRecord(const xgs::game::SceneObject::InitParamBase& param, CustomParameterCheck check) {
    tpk::TpoDocument document;
    const char16_t* file = u"";
    if (!AttachWeaponRecord(param, document, &file)) return false;
    // The entry is optional in kKeys, so the callback can be handed a null value and has to decide
    // itself whether that is acceptable.
    return check(document.FindValue(u"custom_parameter"), file);
}

void WeaponBase::LoadSe(WeaponSe& se, const tpk::TpoValue* value) {
    // Cleared first, so a missing or too short array leaves an empty sound and not the previous
    // one. Element 0 is the loop flag and element 1 the cue name.
    se = WeaponSe{};
    if (!value || value->GetArrayCount() < 2) return;
    se.loop = IntOf(value->GetElement(0)) != 0;
    const char16_t* cue = value->GetElement(1)->GetString();
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (cue && *cue && player) player->GetSePreset(cue, &se.preset);
}

// The order matters: the model entries of m_params are read first because BindModel uses them,
// ReadParameters follows, and ResolveAnimations needs both the bound model and the animation
// names. The counters at the end are derived from the parameters and therefore come last.
WeaponBase::WeaponBase(InitParam& param) : SceneObject(param) {
    m_modelAgent.Bind(this, &m_modelRecord);
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);

    m_owner = param.owner;
    m_slotIndex = param.slotIndex;
    if (m_owner) m_owner->AddRider(this);
    m_ownerModel = param.ownerModel;
    m_ownerController = param.ownerController;
    m_ownerBaseLayer = param.ownerBaseLayer;
    m_ownerWeaponLayer = param.ownerWeaponLayer;
    if (param.nameSuffix) m_nameSuffix = param.nameSuffix;

    uint64_t& global = xgs::GlobalRandomSeed();
    // Advances the shared generator and keeps its top 16 bits as this weapon's own seed, so
    // weapons created one after another draw from different states of it.
    tpk::mt::RandomStep(global);
    randomState = global >> 48;
    bulletPowerFactor = 1.0f;

    // The document is a local view, but m_params and the spawn records keep pointers to values and
    // strings found through it. The parameter data behind it therefore has to stay alive as long
    // as the weapon does.
    const tpk::TpoDocument document = GetParameterDocument();
    m_params.animationModel = document.FindValue(u"animation_model");
    m_params.modelConstraint = document.FindValue(u"ModelConstraint");
    BindModel(param, document);
    ReadParameters(document);

    if (IsEnergyWeapon() && m_params.ammoCount > 1) {
        if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
            player->GetSePreset(kChargeComplete, &m_chargeComplete);
    }
    ResolveAnimations();

    modifier = OwnerModifier{};
    ammo = m_params.ammoCount;
    m_obstruction = std::make_unique<hit_query::TargetCollector>();
    // Decides what counts as an obstruction: true keeps a body, false ignores it. The owner's own
    // body is ignored. Bodies with a team count only if that team is hostile to bulletTeam; a body
    // without a team, or a weapon without one, skips the team test and the body counts.
    m_obstruction->SetFilter(
        [](pal::physics::WorldObject* candidate, void* user) {
            auto* weapon = static_cast<WeaponBase*>(user);
            if (weapon->m_owner && candidate->HasProperty(xgs::havok::kPropertyOwner) &&
                candidate->GetProperty(xgs::havok::kPropertyOwner) ==
                    xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(weapon->m_owner)))
                return false;
            const auto* team = candidate->HasProperty(xgs::havok::kPropertyTeam)
                                   ? xgs::havok::PropertyPointer<const int32_t>(
                                         candidate->GetProperty(xgs::havok::kPropertyTeam))
                                   : nullptr;
            if (team && *team != kNoTeam && weapon->bulletTeam != kNoTeam) {
                TeamManager* teams = TeamManager::GetInstance();
                // Without a team manager the relation is taken as neutral, so a body with a team
                // does not count as an obstruction.
                const int32_t relation = teams ? teams->GetRelation(weapon->bulletTeam, *team) : kTeamNeutral;
                if (relation != kTeamHostile) return false;
            }
            return true;
        },
        this);
    reloadCounter = m_params.reloadTime;
    energyLeft = m_params.energyChargeRequire;
    postReloadWait = m_params.reloadTime >= 9 ? 12 : 0;
    // A weapon below full initial load starts empty with part of its reload already done. A
    // ReloadTime of 200 and a ReloadInit of 0.25 leave the counter at 150. ReadParameters uses 1
    // when the value is absent, which means a full magazine.
    if (m_params.reloadInit < 0.99f) {
        ammo = 0;
        reloadCounter -= static_cast<int32_t>(static_cast<float>(m_params.reloadTime) * m_params.reloadInit);
    }

    ClearOwnerAnimationRequest();
    selected = 0;
    fireBlock = 0;
    condition = 1;
    readyFlag = 1;
    snipeMode = 0;
    zoom = 1.0f;
    shotSerial = 0;
}

WeaponBase::~WeaponBase() {
    // A loop still playing is faded out and not cut, and then the handle is given up.
    if (m_fireLoop && m_fireLoop->IsPlaying()) m_fireLoop->FadeOut(kSoundFadeSeconds);
    m_fireLoop.Reset();
    m_spawned.clear();
    // The pairs point at nodes inside m_model, so they are dropped before the model is destroyed.
    // The raw m_ammoInstance is likewise cleared before m_ammoModel, which owns what it points to.
    m_nodePairs.clear();
    m_obstruction.reset();
    m_shellCollision.Release();
    m_ammoInstance = nullptr;
    m_ammoModel.reset();
    m_model.reset();
}

void WeaponBase::BindModel(const InitParam& param, const tpk::TpoDocument& document) {
    (void)document;
    // Made even when the document names no model, so the other methods can use m_model without a
    // null test and ask IsAnimated or GetOcclusion instead.
    m_model = std::make_unique<AnimationModel>();
    if (m_params.animationModel) m_model->Create(GetWorld(), m_params.animationModel, AnimationModel::kFlagOcclusion);
    // Starts hidden; SetVisible is what shows it.
    if (m_model->GetOcclusion()) m_model->shown = 0;

    const tpk::TpoValue* constraint = m_params.modelConstraint;
    m_rootNode = param.rootNode;
    // A node passed in by the creator wins. Otherwise element 0 of ModelConstraint, with the name
    // suffix added, is looked up in the owner's model. If that fails too the node stays null and
    // FollowOwnerNodes leaves the weapon's matrix alone.
    if (!m_rootNode) {
        const std::u16string name = StringOf(constraint ? constraint->GetElement(0) : nullptr) + m_nameSuffix;
        m_rootNode = m_ownerModel ? m_ownerModel->FindNode(name.c_str()) : nullptr;
        if (!m_rootNode) tpk::DebugPrint(u"WeaponBase::WeaponBase(root node not found. :%ls)\n", name.c_str());
    }
    const int32_t pairs = constraint ? constraint->GetArrayCount() : 0;
    // From element 1 on, each entry pairs an owner node name with a weapon node name. The suffix
    // is added to the owner's name only, and a pair with an unknown node is traced and skipped
    // while the others still bind.
    for (int32_t i = 1; i < pairs; ++i) {
        const tpk::TpoValue* pair = constraint->GetElement(i);
        const std::u16string ownerName = StringOf(pair ? pair->GetElement(0) : nullptr) + m_nameSuffix;
        const char16_t* weaponName = StringOf(pair ? pair->GetElement(1) : nullptr);
        tpm::InstanceNode* ownerNode = m_ownerModel ? m_ownerModel->FindNode(ownerName.c_str()) : nullptr;
        if (!ownerNode) {
            tpk::DebugPrint(u"WeaponBase::WeaponBase( owner node not found. :%ls)\n", ownerName.c_str());
            continue;
        }
        tpm::InstanceNode* weaponNode = m_model->Nodes().FindNode(weaponName);
        if (!weaponNode) {
            tpk::DebugPrint(u"WeaponBase::WeaponBase( weapon node not found. :%ls)\n", weaponName);
            continue;
        }
        // This node's world matrix is copied from the owner's node in FollowOwnerNodes, so the
        // model must not work it out from its own hierarchy.
        weaponNode->update = false;
        m_nodePairs.push_back({ownerNode, weaponNode});
    }
    ReadLocators();
}

void WeaponBase::ReadLocators() {
    // The model's locators by list: muzzles, grips, shell-ejection points,
    // each in bundle order, told apart by their name's prefix.
    const int32_t count = m_model->GetMabItemCount(0);
    bool gripDone = false;
    for (int32_t i = 0; i < count; ++i) {
        tpm::ModelLocatorItem item;
        if (!m_model->GetMabItem(&item, 0, i)) continue;
        const bool muzzle = StartsWith(item.name, kMuzzlePrefix);
        const bool grip = StartsWith(item.name, kGripPrefix);
        const bool shell = StartsWith(item.name, kShellPrefix);
        if (!muzzle && !grip && !shell) continue;
        // Only the first grip counts, even if its node turns out to be missing: gripDone is set in
        // that case too, and a later grip does not take its place.
        if (grip && gripDone) continue;
        if (!item.locator.node) {
            if (muzzle)
                tpk::DebugPrint(u"WeaponBase::WeaponBase( muzzle node not found : %ls : %ls )\n", item.name,
                                item.nodeName);
            if (grip) {
                tpk::DebugPrint(u"WeaponBase::WeaponBase( grip node not found : %ls : %ls )\n", item.name,
                                item.nodeName);
                gripDone = true;
            }
            if (shell)
                tpk::DebugPrint(u"WeaponBase::WeaponBase( shell node not found : %ls : %ls )\n", item.name,
                                item.nodeName);
            continue;
        }
        // Stays empty for a grip or a locator without parameters. The lookups below then keep
        // their defaults: direction mode 0 for a muzzle and the ShellPoint's own ranges for a
        // shell point.
        tpk::TpoDocument parameters;
        if (item.parameters && (muzzle || shell)) {
            // Attach writes "invalid TPO data : %X" itself when the check fails.
            parameters.Attach(item.parameters, item.parametersSize);
        }
        tpk::mt::Matrix local;
        item.locator.GetLocalMatrix(local);
        if (muzzle) {
            Muzzle m;
            m.node = item.locator.node;
            m.local = local;
            m.world = local;
            // Mode 1 makes the muzzle point where its node points; mode 0 makes it follow the
            // weapon's aim. UpdateMuzzle acts on this.
            m.directionMode = FloatOf(parameters.FindValue(u"fire_model_direction")) > 0.0f ? 1 : 0;
            m_muzzles.push_back(m);
        } else if (shell) {
            ShellPoint p;
            p.node = item.locator.node;
            p.local = local;
            // The point's current value is passed as the fallback, so a short array replaces only
            // the components it lists.
            p.velocityMin = VectorOf(parameters.FindValue(u"velocity_min"), p.velocityMin);
            p.velocityMax = VectorOf(parameters.FindValue(u"velocity_max"), p.velocityMax);
            p.rotationMin = VectorOf(parameters.FindValue(u"rotation_min"), p.rotationMin);
            p.rotationMax = VectorOf(parameters.FindValue(u"rotation_max"), p.rotationMax);
            m_shellPoints.push_back(p);
        } else {
            m_gripNode = item.locator.node;
            m_gripLocal = local;
            gripDone = true;
        }
    }
    if (m_muzzles.empty())
        tpk::DebugPrint(u"WeaponBase::WeaponBase( no muzzle : shots leave from the weapon's matrix )\n");
}

// Fills m_params, the sounds and the records handed to bullets, muzzle flashes and shell cases.
// Some entries depend on earlier ones: the ammo model on its name, the lock limit on the fire
// counts, the shell interval on the fire interval. Moving a line can therefore make another read a
// value that is not set yet.
void WeaponBase::ReadParameters(const tpk::TpoDocument& d) {
    Parameters& p = m_params;
    p.customParameter = d.FindValue(u"custom_parameter");
    p.baseAnimation = StringOf(d.FindValue(u"BaseAnimation"));
    p.weaponIcon = StringOf(d.FindValue(u"WeaponIcon"));
    p.angleAdjust = FloatOf(d.FindValue(u"AngleAdjust"));
    p.range = FloatOf(d.FindValue(u"Range"));
    p.useUnderground = IntOf(d.FindValue(u"use_underground")) != 0;
    p.fireCondition = IntOf(d.FindValue(u"FireCondition"));
    p.ammoCount = IntOf(d.FindValue(u"AmmoCount"));
    p.ammoOwnerMove = FloatOf(d.FindValue(u"AmmoOwnerMove"));
    const tpk::TpoValue* ammoModel = d.FindValue(u"AmmoModel");
    // An empty string is treated like a missing one and becomes null, the value LoadAmmoModel
    // tests for.
    p.ammoModel = ammoModel && ammoModel->GetString() && *ammoModel->GetString() ? ammoModel->GetString() : nullptr;
    LoadAmmoModel();
    p.reloadType = IntOf(d.FindValue(u"ReloadType"));
    p.reloadTime = IntOf(d.FindValue(u"ReloadTime"));
    p.energyChargeRequire = FloatOf(d.FindValue(u"EnergyChargeRequire"));
    const tpk::TpoValue* names = d.FindValue(u"name");
    const int32_t language = GetWeaponLink().GetLanguageIndex();
    // The names are indexed by language 0 to 2; an index outside that range falls back to the
    // first name.
    p.name = StringOf(names ? names->GetElement(language >= 0 && language <= 2 ? language : 0) : nullptr);
    p.fireType = IntOf(d.FindValue(u"FireType"));
    const tpk::TpoValue* fireVector = d.FindValue(u"FireVector");
    // An empty array keeps the default fire vector. A shorter one is completed from (0, 0, 0, 1),
    // so {0, 1} becomes (0, 1, 0, 1).
    if (fireVector && fireVector->GetArrayCount() > 0) p.fireVector = VectorOf(fireVector, {0.0f, 0.0f, 0.0f, 1.0f});
    p.fireSpreadType = IntOf(d.FindValue(u"FireSpreadType"));
    p.fireSpreadWidth = FloatOf(d.FindValue(u"FireSpreadWidth"));
    p.fireCount = IntOf(d.FindValue(u"FireCount"));
    p.fireInterval = IntOf(d.FindValue(u"FireInterval"));
    p.fireBurstCount = IntOf(d.FindValue(u"FireBurstCount"));
    p.fireBurstInterval = IntOf(d.FindValue(u"FireBurstInterval"));
    p.fireAccuracy = FloatOf(d.FindValue(u"FireAccuracy"));
    p.fireRecoil = FloatOf(d.FindValue(u"FireRecoil"));
    LoadSe(m_fireSe, d.FindValue(u"FireSe"));
    LoadSe(m_fireLoadSe, d.FindValue(u"FireLoadSe"));
    p.secondaryFireType = IntOf(d.FindValue(u"SecondaryFire_Type"));
    p.secondaryFireParameter = d.FindValue(u"SecondaryFire_Parameter");
    p.lockonType = IntOf(d.FindValue(u"LockonType"));
    p.lockonTargetType = IntOf(d.FindValue(u"LockonTargetType"));
    p.lockonDistributionType = IntOf(d.FindValue(u"Lockon_DistributionType"));
    p.lockonAutoTimeOut = IntOf(d.FindValue(u"Lockon_AutoTimeOut")) != 0;
    p.lockonFireEndToClear = IntOf(d.FindValue(u"Lockon_FireEndToClear")) != 0;
    p.lockonAngle = VectorOf(d.FindValue(u"LockonAngle"), p.lockonAngle);
    p.lockonRange = FloatOf(d.FindValue(u"LockonRange"));
    p.lockonTime = static_cast<float>(IntOf(d.FindValue(u"LockonTime")));
    p.lockonFailedTime = IntOf(d.FindValue(u"LockonFailedTime"));
    p.lockonHoldTime = static_cast<float>(IntOf(d.FindValue(u"LockonHoldTime")));
    // The limit on locks follows the distribution type. With a FireCount of 5 and a FireBurstCount
    // of 3 it is 3 for type 0 and 5 for the others.
    m_maxLocks = p.lockonDistributionType != 0 ? p.fireCount : p.fireBurstCount;

    xgs::game::System* system = xgs::game::System::GetInstance();
    p.ammoClass = StringOf(d.FindValue(u"AmmoClass"));
    if (*p.ammoClass) {
        // An unknown class is traced and leaves a null factory; the weapon is still built.
        m_bulletClass = system ? system->GetSceneObjectFactory(p.ammoClass) : nullptr;
        if (!m_bulletClass) tpk::DebugPrint(u"WeaponBase::WeaponBase(Class not found. : %ls)\n", p.ammoClass);
    }
    BulletBase::InitParam& r = bulletRecord;
    // Held weakly, so the record kept in this weapon does not keep its owner alive.
    if (m_owner) r.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(m_owner->LockSelf());
    r.m_speed = FloatOf(d.FindValue(u"AmmoSpeed"));
    r.m_gravity_factor = FloatOf(d.FindValue(u"AmmoGravityFactor"));
    r.m_alive_time = IntOf(d.FindValue(u"AmmoAlive"));
    r.m_damage = FloatOf(d.FindValue(u"AmmoDamage"));
    r.m_explosion = FloatOf(d.FindValue(u"AmmoExplosion"));
    r.m_is_penetration = IntOf(d.FindValue(u"AmmoIsPenetration")) != 0;
    r.m_size = FloatOf(d.FindValue(u"AmmoSize"));
    r.m_hit_size_adjust = FloatOf(d.FindValue(u"AmmoHitSizeAdjust"));
    r.m_hit_impulse_adjust = FloatOf(d.FindValue(u"AmmoHitImpulseAdjust"));
    r.m_color = VectorOf(d.FindValue(u"AmmoColor"), r.m_color);
    r.m_custom_parameter = d.FindValue(u"Ammo_CustomParameter");
    audio::SePreset::LoadFromParameter(&r.m_hit_se, d.FindValue(u"AmmoHitSe"));
    r.m_animation_model = m_params.animationModel;
    r.m_weapon_name = p.name;

    p.muzzleFlash = StringOf(d.FindValue(u"MuzzleFlash"));
    if (*p.muzzleFlash) {
        m_flashClass = system ? system->GetSceneObjectFactory(p.muzzleFlash) : nullptr;
        m_flashRecord.weapon = this;
        m_flashRecord.customParameter = d.FindValue(u"MuzzleFlash_CustomParameter");
    }
    const tpk::TpoValue* shell = d.FindValue(u"ShellCase");
    p.shellCaseClass = StringOf(shell ? shell->GetElement(0) : nullptr);
    if (*p.shellCaseClass) m_shellClass = system ? system->GetSceneObjectFactory(p.shellCaseClass) : nullptr;
    const char16_t* shellModel = StringOf(shell ? shell->GetElement(1) : nullptr);
    // Null, not an empty string, marks a shell case without a model.
    m_shellRecord.modelArchive = *shellModel ? shellModel : nullptr;
    if (*shellModel) {
        std::u16string path = shellModel;
        const size_t dot = path.find_last_of(u'.');
        const size_t slash = path.find_last_of(u"/\\");
        // Replaces the extension with .shkt, counting a dot only if it comes after the last slash:
        // "x/case.abc" becomes "x/case.shkt", while "a.b/case" becomes "a.b/case.shkt" and keeps
        // its folder name.
        if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.resize(dot);
        path += u".shkt";
        // The record points at this weapon's own member, and only when the file opened; otherwise
        // its collision pointer is left as it was.
        if (m_shellCollision.Open(tpk::fs::PathKey(path.c_str()))) m_shellRecord.collision = &m_shellCollision;
    }
    m_shellRecord.sound = shell ? shell->GetElement(2) : nullptr;
    m_shellRecord.interval = *p.shellCaseClass ? p.fireInterval : 60;
    m_shellRecord.customParameter = d.FindValue(u"ShellCase_CustomParameter");
    LoadSe(m_shellDischargeSe, d.FindValue(u"ShellCaseDischargeSe"));

    p.changeAnimation = StringOf(d.FindValue(u"ChangeAnimation"));
    p.reloadAnimation = StringOf(d.FindValue(u"ReloadAnimation"));
    p.aimAnimation = StringOf(d.FindValue(u"AimAnimation"));
    p.equipVoice = d.FindValue(u"Ammo_EquipVoice");
    p.reloadInit = FloatOf(d.FindValue(u"ReloadInit"), 1.0f);
}

// Looks up two separate sets: the owner's animations, named by the parameters, on the owner's
// weapon layer, and the weapon model's own, which have fixed names on its "main" layer. Either set
// is skipped when its controller is missing or the model is not animated.
void WeaponBase::ResolveAnimations() {
    if (m_ownerController) {
        const int32_t layer = m_ownerWeaponLayer;
        if (*m_params.changeAnimation) {
            const std::u16string base = m_params.changeAnimation;
            // One base name yields two animations: "rifle" would be looked up as "rifle_down" and
            // "rifle_up".
            changeDownAnimation = m_ownerController->GetAnimationIndex(layer, (base + u"_down").c_str(), true);
            changeUpAnimation = m_ownerController->GetAnimationIndex(layer, (base + u"_up").c_str(), true);
        }
        if (*m_params.reloadAnimation) {
            const std::u16string base = m_params.reloadAnimation;
            const std::u16string finish = base + u"_finish";
            reloadAnimation = m_ownerController->GetAnimationIndex(layer, base.c_str(), true);
            reloadFinishAnimation = m_ownerController->GetAnimationIndex(layer, finish.c_str(), true);
            reloadFinishLength = m_ownerController->GetAnimationLength(layer, reloadFinishAnimation);
            // A negative length is the sign that the finish animation could not be measured; it is
            // traced and the value is kept.
            if (reloadFinishLength < 0.0f)
                tpk::DebugPrint(u"error reload finish animation time.(%ls)\n", finish.c_str());
        }
        if (*m_params.aimAnimation)
            m_aimAnimation = m_ownerController->GetAnimationIndex(layer, m_params.aimAnimation, true);
    }
    if (!m_model->IsAnimated()) return;
    xgl::anm::CASController& controller = m_model->Controller();
    mainLayer = controller.FindLayer(u"main");
    showAnimation = controller.GetAnimationIndex(mainLayer, u"show", false);
    hideAnimation = controller.GetAnimationIndex(mainLayer, u"hide", false);
    standbyAnimation = controller.GetAnimationIndex(mainLayer, u"standby", false);
    fireAnimation = controller.GetAnimationIndex(mainLayer, u"fire", false);
    loadAnimation = controller.GetAnimationIndex(mainLayer, u"load", false);
    reloadModelAnimation = controller.GetAnimationIndex(mainLayer, u"reload", false);
    reloadEndAnimation = controller.GetAnimationIndex(mainLayer, u"reload_end", false);
    if (loadAnimation != -1) {
        // Chosen so that the delay and the load animation together fill the fire interval: an
        // interval of 60 and a length of 45.7, cut to 45, give 15. An animation as long as the
        // interval or longer gives a delay of 1.
        const int32_t delay =
            m_params.fireInterval - static_cast<int32_t>(controller.GetAnimationLength(mainLayer, loadAnimation));
        m_loadDelay = delay < 1 ? 1 : delay;
    }
    // If the model has shell-eject events, those decide when cases fly, and ejection at the moment
    // of firing is switched off so that a shot does not eject twice.
    if (!controller.CollectEventBindings(kShellEjectTrack).empty()) {
        controller.SetEventCallback(kShellEjectTrack,
                                    tpk::ut::MakeShared<xgl::anm::AnimationEventMemberCallback<WeaponBase>>(
                                        this, &WeaponBase::OnShellEjectEvent));
        m_ejectAtFire = 0;
    }
    if (!controller.CollectEventBindings(kLoadTrack).empty())
        controller.SetEventCallback(kLoadTrack, tpk::ut::MakeShared<xgl::anm::AnimationEventMemberCallback<WeaponBase>>(
                                                    this, &WeaponBase::OnLoadEvent));
    PlayModelAnimation(showAnimation, 0);
}

// The bullets' model: the archive of "AmmoModel", its "Model" resource and an
// instance with node data of its own, shared by every bullet of the weapon.
// The instance is counted: bullets that pose nodes of their own may keep it
// after the weapon is gone (it holds its archive itself).
struct WeaponBase::AmmoModel {
    tpm::res::ResourceArchive archive;
    tpm::ModelGpuData nodes;
    tpm::ModelInstanceRef instance = tpk::ut::MakeShared<tpm::ModelInstance>();
};

void WeaponBase::LoadAmmoModel() {
    if (!m_params.ammoModel) return;
    // Built in a local object and moved into the member only once complete, so after a failure
    // m_ammoModel and m_ammoInstance stay null.
    auto ammo = std::make_unique<AmmoModel>();
    if (!ammo->archive.Open(m_params.ammoModel)) {
        tpk::DebugPrint(u"WeaponBase::WeaponBase( ammo model not found : %ls )\n", m_params.ammoModel);
        return;
    }
    // A resource named "Model" that is of another type turns null in the cast and takes the same
    // failure path as a missing one.
    auto* model = dynamic_cast<tpm::res::ModelResource*>(ammo->archive.FindResource(u"Model", nullptr));
    if (!model || !ammo->nodes.InitializeNodes(model) ||
        !ammo->instance->Setup(ammo->archive, model, &ammo->nodes, nullptr)) {
        tpk::DebugPrint(u"WeaponBase::WeaponBase( ammo model not found : %ls )\n", m_params.ammoModel);
        // The archive and nodes in this local object are about to be destroyed, so the instance is
        // first set up with nothing.
        ammo->instance->Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
        return;
    }
    m_ammoModel = std::move(ammo);
    m_ammoInstance = m_ammoModel->instance.Get();
}

// Gives a counted reference for users that may outlive the weapon, in contrast to the plain
// pointer in m_ammoInstance. It is empty when no ammo model was loaded.
tpk::ut::SmartPtr<tpm::ModelInstance> WeaponBase::AmmoInstanceRef() const {
    return m_ammoModel ? m_ammoModel->instance : tpk::ut::SmartPtr<tpm::ModelInstance>();
}

const char16_t* WeaponBase::GetDisplayName() const { return m_params.name; }

// ---- model ----

void WeaponBase::PreUpdate(const xgs::game::UpdateContext& context) {
    if (!m_model->IsAnimated()) return;
    m_modelTimeSum += context.elapsed;
    ++m_modelSteps;
    xgl::anm::CASController& controller = m_model->Controller();
    // Advances one frame per step whatever the elapsed time, which is merely summed above. Time
    // moves first, then the pose is computed, then events fire, and the state machine runs last so
    // that ModelOneShotState sees whether the animation finished in this very step.
    controller.Update(1.0f);
    controller.ComputePose(mainLayer);
    controller.DispatchEvents();
    StateMachine::Step(m_modelRecord, context);
}

void WeaponBase::PlayModelAnimation(int32_t animation, int32_t flags) {
    // An index of -1 means the model has no such animation. Ignoring it here lets callers pass
    // lookup results on unchecked, as ResolveAnimations does with "show".
    if (!m_model->IsAnimated() || animation == -1) return;
    ModelStateArgs args{animation, flags};
    m_modelAgent.ChangeState(&WeaponBase::ModelOneShotState, &args);
}

// Phase 0 enters the state, phase 1 runs each step and any other phase leaves it. Without
// kModelHold the animation gives way to standby when it finishes; with it the state stays until
// something else changes it.
void WeaponBase::ModelOneShotState(int32_t phase, void* a, void*) {
    xgl::anm::CASController& controller = m_model->Controller();
    if (phase == 0) {
        const auto* args = static_cast<const ModelStateArgs*>(a);
        // Kept in a member because the arguments are read only on entry, while the later steps
        // still need the hold flag.
        m_modelFlags = args->flags;
        controller.PlayIndex(mainLayer, args->animation, (args->flags & kModelHold) ? 0u : 1u);
        if (auto* layer = controller.GetLayer(mainLayer)) layer->speed = 1.0f;
    } else if (phase == 1) {
        if ((m_modelFlags & kModelHold) == 0 && controller.IsFinished(mainLayer))
            m_modelAgent.ChangeState(&WeaponBase::ModelStandbyState);
    } else {
        m_modelFlags = 0;
    }
}

void WeaponBase::ModelStandbyState(int32_t phase, void*, void*) {
    if (phase != 0) return;
    xgl::anm::CASController& controller = m_model->Controller();
    controller.PlayIndex(mainLayer, standbyAnimation, 0);
    if (auto* layer = controller.GetLayer(mainLayer)) layer->speed = 1.0f;
}

// Expects the owner's nodes to be posed already, since it copies their world matrices. The paired
// nodes and node 0 are written before UpdateWorldMatrices, so that the nodes hanging below them
// are computed from this step's values.
void WeaponBase::FollowOwnerNodes() {
    if (m_rootNode) SetWorld(m_rootNode->world);
    for (const NodePair& pair : m_nodePairs) pair.weapon->world = pair.owner->world;
    tpm::ModelGpuData& nodes = m_model->Nodes();
    if (!nodes.nodes.empty()) {
        nodes.nodes[0].world = GetWorld();
        nodes.UpdateWorldMatrices(0);
    }
}

void WeaponBase::UpdateMuzzle(Muzzle& muzzle) {
    const tpk::mt::Matrix& node = muzzle.node ? muzzle.node->world : GetWorld();
    if (muzzle.directionMode == 1) {
        tpk::mt::Matrix::Multiply(muzzle.world, muzzle.local, node);
        return;
    }
    // Takes the orientation from the aim and only the position from the node, so shots follow the
    // aim even when the model's barrel points slightly elsewhere.
    muzzle.world = aimMatrix;
    muzzle.world.SetRow(3, tpk::mt::Vector::Transform(muzzle.local.GetRow(3), node));
}

// Refreshes the muzzle before reading it, so the result matches the current node and aim. An index
// past the last muzzle, or a weapon without any, gives the weapon's own position.
tpk::mt::Vector WeaponBase::MuzzlePosition(size_t index) {
    if (index >= m_muzzles.size()) return GetWorld().GetRow(3);
    UpdateMuzzle(m_muzzles[index]);
    return m_muzzles[index].world.GetRow(3);
}

// Counts as done when there is no controller or layer, or when the layer plays something else, so
// a caller waiting for an animation that was replaced does not wait for ever.
bool WeaponBase::IsOwnerAnimationDone(bool weaponLayer, int32_t animation) const {
    if (!m_ownerController) return true;
    const auto* layer = m_ownerController->GetLayer(weaponLayer ? m_ownerWeaponLayer : m_ownerBaseLayer);
    if (!layer || layer->animation != animation) return true;
    // A negative end frame means the animation has no end to reach, so it is not reported as done
    // while it plays.
    if (layer->endFrame < 0.0f) return false;
    // Looks one step ahead: with an end frame of 30, a time of 29 and a speed of 1 it already
    // reports done, before the last frame has passed.
    return layer->endFrame <= layer->time + layer->speed;
}

void WeaponBase::ClearOwnerAnimationRequest() {
    ownerRequest = OwnerAnimationRequest{};
    ownerRequest.speed = 1.0f;
    ownerRequest.animation = 0;
}

void WeaponBase::SetVisible(bool show) {
    // Without an occlusion object nothing changes, and m_visible and the sound flags keep their
    // values too.
    if (!m_model->GetOcclusion()) return;
    m_model->shown = show ? 1 : 0;
    m_visible = show ? 1 : 0;
    // Animation sounds are silenced only for a weapon that is both hidden and out of ammo; a
    // hidden weapon with rounds left keeps them.
    m_soundEvents = (!show && ammo <= 0) ? 0 : 1;
    m_model->seWhileHidden = m_soundEvents;
}

void WeaponBase::EjectShellCase() {
    // Remote copies eject no cases. The others need a shell class and at least one shell point,
    // and the first point is the one used.
    if ((m_owner && m_owner->IsRemoteCopy()) || !m_shellClass || m_shellPoints.empty()) return;
    const ShellPoint& point = m_shellPoints.front();
    tpk::mt::Matrix matrix;
    tpk::mt::Matrix::Multiply(matrix, point.local, point.node ? point.node->world : GetWorld());
    uint64_t& global = xgs::GlobalRandomSeed();
    auto draw = [&](float lo, float hi) { return lo + tpk::mt::RandomFloat(global) * (hi - lo); };
    // Separate statements fix the order of the draws, z before y before x. As arguments of one
    // call their order would be unspecified in C++, and the shared random sequence would be handed
    // out differently.
    const float vz = draw(point.velocityMin.z, point.velocityMax.z);
    const float vy = draw(point.velocityMin.y, point.velocityMax.y);
    const float vx = draw(point.velocityMin.x, point.velocityMax.x);
    const float rz = draw(point.rotationMin.z, point.rotationMax.z);
    const float ry = draw(point.rotationMin.y, point.rotationMax.y);
    const float rx = draw(point.rotationMin.x, point.rotationMax.x);
    const tpk::mt::Vector right = aimMatrix.GetRow(0), up = aimMatrix.GetRow(1), forward = aimMatrix.GetRow(2);
    // Turns local components into world space along the aim's right, up and forward axes: (0, 0,
    // 2) becomes twice the forward direction.
    auto combine = [&](float x, float y, float z) {
        return tpk::mt::Vector{x * right.x + y * up.x + z * forward.x, x * right.y + y * up.y + z * forward.y,
                               x * right.z + y * up.z + z * forward.z, 1.0f};
    };
    tpk::mt::Vector velocity = combine(vx, vy, vz);
    // The owner's motion is added so that cases ejected on the move keep up with the weapon. The
    // spin below does not get it.
    velocity.x += ownerVelocity.x;
    velocity.y += ownerVelocity.y;
    velocity.z += ownerVelocity.z;
    m_shellRecord.velocity = velocity;
    m_shellRecord.angularVelocity = combine(rx, ry, rz);
    if (xgs::game::System* system = xgs::game::System::GetInstance())
        system->CreateSceneObject(&matrix, m_shellClass, m_shellRecord);
}

void WeaponBase::OnShellEjectEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const int32_t type = parameters ? IntOf(parameters->FindValue(u"type")) : 0;
    // Type 1 throws out a whole magazine at once, so an AmmoCount of 6 gives six cases; any other
    // type gives one. The discharge sound is played once in either case.
    const int32_t count = type == 1 ? m_params.ammoCount : 1;
    for (int32_t i = 0; i < count; ++i) EjectShellCase();
    PlayAtWeapon(m_shellDischargeSe);
}

void WeaponBase::OnLoadEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { PlayAtWeapon(m_fireLoadSe); }

// ---- sounds and voices ----

void WeaponBase::PlayAtWeapon(const WeaponSe& se) {
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (player && se.NamesCue()) player->Play3D(se.preset, GetWorld().GetRow(3));
}

void WeaponBase::PlayNamed(const char16_t* preset) {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->PlayPresetSe(preset, GetWorld().GetRow(3));
}

void WeaponBase::PlayVoice(int32_t element) {
    WeaponLink& link = GetWeaponLink();
    const tpk::TpoValue* voice = m_params.equipVoice ? m_params.equipVoice->GetElement(element) : nullptr;
    const char16_t* name = voice ? voice->GetString() : nullptr;
    if (!m_owner || !name || !link.IsTalkEnabled()) return;
    // The cooldown starts only if RandomTalk reports success, so a failed attempt does not block
    // the next one.
    if (link.RandomTalk(m_owner, name)) equipVoiceCooldown = kEquipVoiceCooldown;
}

// ---- owner messages ----

bool WeaponBase::TakeOwnerActionLock(int32_t level) {
    // The message names this weapon as the one taking the lock. Without an owner the request
    // fails, as do the other owner messages below.
    LockMessage message{this, level};
    return m_owner && m_owner->DeliverMessage(kMessageTakeLock, &message);
}

bool WeaponBase::ReleaseOwnerActionLock() {
    // Sends the weapon pointer itself and not a LockMessage, so the receiver must read the payload
    // according to the message kind.
    return m_owner && m_owner->DeliverMessage(kMessageReleaseLock, this);
}

// Asks about level 2 and takes nothing. A true result reserves nothing, so the caller still has to
// check what TakeOwnerActionLock returns.
bool WeaponBase::CanTakeOwnerActionLock() {
    LockMessage message{this, 2};
    return m_owner && m_owner->DeliverMessage(kMessageCanTakeLock, &message);
}

bool WeaponBase::AreOwnerWeaponsReady() { return m_owner && m_owner->DeliverMessage(kMessageWeaponsReady, nullptr); }

// Goes by the controller and not by m_owner, as the two may be different objects. Without a
// controller the answer is false.
bool WeaponBase::IsControlledHere() const {
    const GameObjectBase* controller = GetController();
    return controller != nullptr && !controller->IsRemoteCopy();
}

void WeaponBase::SetupNetworkBullet(BulletBase* bullet, bool replay) {
    // A replayed shot or one without an owner is remote in any case. For the rest it depends on
    // who controls the weapon: true here means the bullet is a copy of a shot decided elsewhere.
    bool remote = replay || !m_owner;
    if (!remote) remote = !IsControlledHere();
    bullet->networked = 1;
    bullet->remote = remote ? 1 : 0;
}

// Runs the caller's test on entries 0 to count - 1 and stops at the first that fails. Entries
// beyond count are not looked at, and a count of 0 passes.
bool WeaponBase::CheckCustomEntries(const char16_t* kind, int32_t count, const tpk::TpoValue* custom,
                                    const char16_t* file,
                                    const std::function<bool(int32_t entry, const tpk::TpoValue* value)>& fits) {
    for (int32_t i = 0; i < count; ++i) {
        // Without a custom array each test receives null, so the callback alone decides whether an
        // absent entry is acceptable.
        if (fits(i, custom ? custom->GetElement(i) : nullptr)) continue;
        tpk::DebugPrint(u"%ls: custom_parameter entry %d missing or of another type : %ls\n", kind, i, file ? file : u"");
        return false;
    }
    return true;
}
