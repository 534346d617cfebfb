#pragma once
// The common base of every weapon that a soldier carries or a vehicle mounts:
// a scene object that rides its owner (a game object), reads its tunables from
// its parameter document, builds its own animated model hung on a node of the
// owner's model, keeps the magazine, burst, reload and energy state, and
// creates bullets of a named bullet class. Weapon classes derive from it,
// call OnUpdate first in their Update, decide when a burst starts and
// implement OnShoot (usually with FireShot).
//
// The owner writes the inputs of group 1 every step before the weapon's
// update and reads the modifier record; every other member belongs to the
// weapon. Offline the owner is the network object that controls the weapon;
// a remote copy of the owner fires nothing.
//
// Main thread, inside the scene passes. Owned by the scene's lists; the owner
// keeps it in its weapon list. Time in steps of 1/60 s, angles in radians,
// speeds in units per step.
#include <functional>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/HktReader.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/MuzzleFlashBase.h"
#include "game/bullets/ShellCaseBase.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/StateMachine.h"

class AnimationModel;
class GameObjectBase;
namespace tpm {
class ModelGpuData;
class ModelInstance;
struct InstanceNode;
}  // namespace tpm
namespace xgl::anm {
class CASController;
}
namespace hit_query {
class TargetCollector;
}
namespace tpk {
class SerialStream;
}

// Replaces parts of a shot: supplied by weapon classes through
// GetShotParameter (the base has none).
struct ShotParameter {
    float damageFactor = 1.0f;
    float lifetimeFactor = 1.0f;  // the lifetime is truncated after the product
    float sizeFactor = 1.0f;
    float fourthFactor = 1.0f;
    xgs::game::SceneObject::FactoryBase* bulletClass = nullptr;  // replaces AmmoClass when set
    uint8_t spreadOverride = 0;  // the next three replace the spread
    int32_t pelletCount = 1;
    float spreadWidth = 0.0f;
    float extraYaw = 0.0f;
    const tpk::TpoValue* fireSe = nullptr;  // replaces FireSe when it names a sound
};

class WeaponBase : public xgs::game::SceneObject {
public:
    // Value types of the weapon keys.
    enum class KeyType : uint8_t { Int, Float, String, Vector, Array, Any };
    struct KeyInfo {
        const char16_t* name;
        KeyType type;
        bool optional;  // may be absent or empty
    };
    // Every key of the weapon node, in the order construction reads them.
    static const KeyInfo kKeys[];
    static const size_t kKeyCount;

    // Fire state values.
    enum FireState : int32_t { kIdle = 0, kFired = 1, kWaiting = 2, kReloadStarted = 3, kReloadFinishing = 4 };
    // Model animation flags: bit 0 blocks firing, bit 1 holds (no restart, no return to standby).
    static constexpr int32_t kModelBlocksFire = 0x1;
    static constexpr int32_t kModelHold = 0x2;
    static constexpr int32_t kEquipVoiceCooldown = 1800;
    static constexpr float kSoundFadeSeconds = 8.0f / 60.0f;
    // Owner messages the base sends.
    static constexpr uint32_t kMessageTakeLock = 0x2000;
    static constexpr uint32_t kMessageReleaseLock = 0x2001;
    static constexpr uint32_t kMessageCanTakeLock = 0x2002;
    static constexpr uint32_t kMessageOwnerAction = 0x2003;
    static constexpr uint32_t kMessageWeaponsReady = 0x2004;
    // Sent to spawned objects by the secondary fire.
    static constexpr uint32_t kMessageSpawnedNotify = 0x2100;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        GameObjectBase* owner = nullptr;
        tpm::ModelGpuData* ownerModel = nullptr;  // owner node names are looked up here
        tpm::InstanceNode* rootNode = nullptr;    // null: ModelConstraint element 0
        xgl::anm::CASController* ownerController = nullptr;
        int32_t ownerBaseLayer = 0;
        int32_t ownerWeaponLayer = 0;
        const char16_t* nameSuffix = nullptr;  // appended to every owner node name
        int64_t slotIndex = 0;
    };

    // Payloads of the owner messages.
    struct LockMessage {
        WeaponBase* weapon;
        int32_t level;
    };
    struct OwnerActionMessage {
        int32_t mode;  // 0 for secondary fire type 4, 1 for type 5
        const tpk::TpoValue* parameter;
    };
    struct SpawnedNotifyMessage {
        int32_t index;
    };

    // The owner modifier record, filled by weapon classes, applied by the owner.
    struct OwnerModifier {
        uint32_t flags = 0;  // 0x1 aim speed, 0x2 aim smoothing, 0x4 movement, 0x8 guard, 0x10 kick
        float aimSpeed = 3.4028235e38f;
        float aimSmoothing = 1.0f;
        float movement = 1.0f;
        float guardDamage = 1.0f;
        float guardAngle = 0.0f;
        tpk::mt::Vector kick{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // A one-shot or looping sound of a weapon key: [loop flag, cue name, ...].
    struct WeaponSe {
        bool loop = false;
        audio::SePreset preset;
        bool NamesCue() const { return preset.HasCue(); }
    };

    struct Muzzle {
        tpm::InstanceNode* node = nullptr;
        tpk::mt::Matrix local = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        int32_t directionMode = 0;  // 0 from the aim matrix, 1 from the model
    };
    struct ShellPoint {
        tpm::InstanceNode* node = nullptr;
        tpk::mt::Matrix local = tpk::mt::kIdentityMatrix;
        tpk::mt::Vector velocityMin{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector velocityMax{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector rotationMin{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector rotationMax{0.0f, 0.0f, 0.0f, 1.0f};
    };
    struct NodePair {
        tpm::InstanceNode* owner;
        tpm::InstanceNode* weapon;
    };
    struct OwnerAnimationRequest {
        uint8_t active = 0;
        uint8_t restart = 0;
        uint8_t weaponLayer = 0;
        uint8_t hold = 0;
        float speed = 1.0f;
        int32_t animation = 0;
    };
    struct SpawnedObject {
        tpk::ut::WeakPtr<xgs::game::SceneObject> object;
        int32_t age = 0;
        uint8_t notified = 0;
    };

    // The values of the weapon node, as read.
    struct Parameters {
        const tpk::TpoValue* animationModel = nullptr;
        const tpk::TpoValue* modelConstraint = nullptr;
        const tpk::TpoValue* customParameter = nullptr;
        const char16_t* baseAnimation = u"";
        const char16_t* weaponIcon = u"";
        float angleAdjust = 0.0f;
        float range = 0.0f;
        bool useUnderground = false;
        int32_t fireCondition = 0;
        int32_t ammoCount = 0;
        float ammoOwnerMove = 0.0f;
        const char16_t* ammoModel = nullptr;
        int32_t reloadType = 0;
        int32_t reloadTime = 0;
        float energyChargeRequire = 0.0f;
        const char16_t* name = u"";
        int32_t fireType = 0;
        tpk::mt::Vector fireVector{0.0f, 0.0f, 1.0f, 1.0f};
        int32_t fireSpreadType = 0;
        float fireSpreadWidth = 0.0f;
        int32_t fireCount = 1;
        int32_t fireInterval = 0;
        int32_t fireBurstCount = 1;
        int32_t fireBurstInterval = 0;
        float fireAccuracy = 0.0f;
        float fireRecoil = 0.0f;
        int32_t secondaryFireType = 0;
        const tpk::TpoValue* secondaryFireParameter = nullptr;
        int32_t lockonType = 0;
        int32_t lockonTargetType = 0;
        int32_t lockonDistributionType = 0;
        bool lockonAutoTimeOut = false;
        bool lockonFireEndToClear = false;
        tpk::mt::Vector lockonAngle{0.0f, 0.0f, 0.0f, 1.0f};
        float lockonRange = 0.0f;
        float lockonTime = 0.0f;
        int32_t lockonFailedTime = 0;
        float lockonHoldTime = 0.0f;
        const char16_t* ammoClass = u"";
        const char16_t* muzzleFlash = u"";
        const char16_t* shellCaseClass = u"";
        const char16_t* changeAnimation = u"";
        const char16_t* reloadAnimation = u"";
        const char16_t* aimAnimation = u"";
        const tpk::TpoValue* equipVoice = nullptr;
        float reloadInit = 1.0f;
    };

    // Checks that every key not marked optional is present with a usable
    // type; false with "WeaponBase: missing key : <file> : <key>" otherwise.
    static bool CheckParameters(const tpk::TpoDocument& document, const char16_t* file);

    explicit WeaponBase(InitParam& param);
    ~WeaponBase() override;

    // ---- Scene-object slots ----
    void SafeUpdate() override = 0;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override = 0;
    bool OnAiActivate() override { return true; }

    // ---- Weapon slots ----
    virtual int32_t GetAimAnimation() const { return m_aimAnimation; }
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnShoot(int32_t shot) { (void)shot; }
    virtual void OnSecondaryAction() {}
    virtual void Reload(bool flag);
    virtual void OnActionInterrupted(bool flag, int32_t level) {
        (void)flag;
        (void)level;
    }
    virtual tpk::mt::Vector GetInheritedVelocity() const;
    virtual void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) { (void)parameters; }
    virtual void OnOwnerDamaged(float amount) { (void)amount; }
    virtual void SetupNetworkBullet(BulletBase* bullet, bool replay);
    virtual const ShotParameter* GetShotParameter(int32_t index) const {
        (void)index;
        return nullptr;
    }
    virtual int32_t FindShotParameter(const ShotParameter* shot) const {
        (void)shot;
        return -1;
    }

    // ---- Network (WeaponBase_Network.cpp) ----
    // Kinds of the base's weapon events; classes add theirs from 5 on.
    enum EventKind : int32_t { kShotEvent = 0, kSecondaryEvent = 1, kLockCompleteEvent = 2, kLockCandidateEvent = 3,
                               kLockCancelEvent = 4 };
    // A weapon event from the owner's copy on another peer; the stream
    // stands after the owner's code and the slot. Classes read their own
    // kinds and hand 0 to 4 to the base. Broken input changes nothing (traced).
    virtual void ReceiveEvent(tpk::SerialStream& stream);
    // How much of the muzzle a shot carries: 0 none, 2 its rotation, 3 also its position.
    int32_t GetShotSyncLevel() const;
    // The event head: owner code 0, the slot, the kind.
    void BeginEvent(tpk::SerialStream& stream, int32_t kind) const;
    void SendShotEvent(int32_t shot, int32_t shotParameter, int32_t serial);
    void SendSecondaryFireEvent();
    void SendLockonCompleteEvent(const AttackTargetWeak& target);
    void SendLockonCandidateEvent(const AttackTargetWeak& target);
    void SendLockonCancelEvent();
    // A lock-on event naming its target, written when the target's object has a key.
    void SendLockonEvent(int32_t kind, const AttackTarget& target);
    void ReceiveShotEvent(tpk::SerialStream& stream);
    void ReceiveLockonCompleteEvent(tpk::SerialStream& stream);
    void ReceiveLockonCandidateEvent(tpk::SerialStream& stream);
    // A target reference: the object's key and ids, or -1 for a target
    // without ids or whose object has no key here. Reading gives an empty handle for a reference that
    // resolves to nothing; false for a broken stream.
    static void WriteTargetReference(tpk::SerialStream& stream, const AttackTarget* target);
    static bool ReadTargetReference(tpk::SerialStream& stream, AttackTargetWeak& out);
    // A lock: the target and the steps it has been held (while outside the
    // cone, or always when locks time out).
    // A target handle converts to a fresh lock and a lock reads as its target.
    struct LockNode {
        LockNode() = default;
        LockNode(AttackTargetWeak locked, float held = 0.0f) : target(std::move(locked)), hold(held) {}  // NOLINT
        AttackTargetRef Lock() const { return target.Lock(); }
        operator const AttackTargetWeak&() const { return target; }  // NOLINT
        AttackTargetWeak target;
        float hold = 0.0f;
    };
    // The locks of a lock-on weapon, in the order they were made (at most
    // GetMaxLocks), and the remote player's lock in progress.
    std::vector<LockNode> lockedTargets;
    AttackTargetWeak remoteCandidate;
    float remoteProgress = 0.0f;
    int32_t lockVolleyCounter = 0;

    // ---- Lock-on (WeaponBase_Lockon.cpp) ----
    // The target being locked: progress in steps (times the target's weight),
    // steps outside the cone, the search-sound countdown, and whether the
    // lock step ran in this step (a candidate lives only while it keeps running).
    struct LockCandidate {
        AttackTargetRef target;
        float progress = 0.0f;
        int32_t failCount = 0;
        float searchTimer = 0.0f;
        uint8_t stepRan = 0;
    };
    // A bullet fired at a locked target; the entry ends with either of them
    // or when the bullet says it has done its work.
    struct GuidedShot {
        tpk::ut::WeakPtr<xgs::game::SceneObject> bullet;
        AttackTargetWeak target;
    };
    static constexpr const char16_t* kLockSearchSound = u"ロックオンサーチ";
    static constexpr const char16_t* kLockCompleteSound = u"ロックオン完了";
    static constexpr float kLockSearchInterval = 30.0f;
    // One lock step: pick a candidate in the cone when the list has room,
    // advance it, append it when its progress passes LockonTime.
    void UpdateLockon();
    void UpdateLockonCone();
    // Sends the cancel event when a candidate exists; drops the candidate and
    // every lock.
    void ClearLockon();
    // Keeps `target` as the best of the search when it scores lower.
    void PickLockonCandidate(const AttackTarget& target, const AttackTargetWeak& handle,
                             const AttackTargetManager::ConeResult& cone, AttackTargetWeak& best,
                             float& bestScore) const;
    void CountRemoteLockon();
    bool IsLocked(const AttackTarget* target) const;
    LockCandidate lockCandidate;
    AttackTargetManager::Cone lockonCone;
    std::vector<GuidedShot> guidedShots;

    // ---- Owner side ----
    void Activate();
    void Deactivate();
    void ResetFireState();
    void FollowOwnerNodes();
    void SetVisible(bool show);
    bool IsVisible() const { return m_visible != 0; }
    void ToggleSnipeMode();
    void FinishReload();
    float GetReloadProgress() const;
    bool IsEnergyWeapon() const { return m_params.energyChargeRequire > 0.0f; }

    // ---- Weapon-class side ----
    void OnUpdate();
    bool CanFire() const;
    void StartBurst();
    void FireShot(int32_t shot, const ShotParameter* shotParameter);
    void EmitBullets(int32_t shot, const ShotParameter* shotParameter, int32_t& serial, bool replay);
    void AddAmmo(int32_t delta);
    void StopFireLoopSound();
    void PlayModelAnimation(int32_t animation, int32_t flags);
    bool IsOwnerAnimationDone(bool weaponLayer, int32_t animation) const;
    // The owner's layer still plays `animation` past this step; never for -1.
    bool IsOwnerAnimationRunning(bool weaponLayer, int32_t animation) const {
        return animation != -1 && !IsOwnerAnimationDone(weaponLayer, animation);
    }
    void ClearOwnerAnimationRequest();
    void SecondaryFire();
    void NotifySpawnedObjects();
    void RemoveSpawnedObjects();
    bool TakeOwnerActionLock(int32_t level);
    bool ReleaseOwnerActionLock();
    bool CanTakeOwnerActionLock();
    bool AreOwnerWeaponsReady();
    void UpdateMuzzle(Muzzle& muzzle);
    // The world position of muzzle `index` this step; a weapon without that
    // muzzle answers its own world position, as its shots leave from there.
    tpk::mt::Vector MuzzlePosition(size_t index);
    void BeginShot(int32_t shot);
    void EjectShellCase();
    // The world frame of pellet i of a shot from the muzzle (rotation only).
    tpk::mt::Matrix ComputePelletMatrix(const Muzzle& muzzle, int32_t count, float width, float extraYaw,
                                        int32_t pellet);

    // ---- Group 1: owner inputs ----
    tpk::mt::Matrix aimMatrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector ownerVelocity{0.0f, 0.0f, 0.0f, 1.0f};  // units per second
    int32_t bulletTeam = -1;
    float bulletPowerFactor = 1.0f;
    uint8_t triggerLatch = 0;
    uint8_t secondaryLatch = 0;
    uint8_t condition = 1;
    // ---- Group 2 ----
    OwnerModifier modifier;
    // ---- Group 3 ----
    uint8_t triggerHeld = 0;
    uint8_t triggerPressed = 0;
    uint8_t secondaryHeld = 0;
    uint8_t secondaryPressed = 0;
    // ---- Group 5 ----
    int32_t ammo = 0;
    uint8_t consumeAmmo = 1;
    int32_t fireBlock = 0;
    int32_t fireWait = 0;
    int32_t burstLeft = 0;
    uint8_t singleBurstMagazine = 0;
    int32_t fireState = kIdle;
    float recoil = 0.0f;
    int32_t reloadCounter = 0;
    uint8_t reloadMayProgress = 1;
    uint8_t reloadAnimationAllowed = 1;
    float reloadFinishLength = -1.0f;
    int32_t postReloadWait = 0;
    float energyLeft = 0.0f;
    float teamPointsSnapshot = 0.0f;
    int32_t equipVoiceCooldown = 0;
    uint8_t selected = 0;
    uint8_t readyFlag = 1;
    uint8_t snipeMode = 0;
    float zoom = 1.0f;
    uint64_t randomState = 0;
    int32_t shotSerial = 0;
    uint8_t obstructionFromOwner = 0;  // spawn points are pulled back towards the owner
    int32_t trajectoryPreview = 0;
    OwnerAnimationRequest ownerRequest;
    BulletBase::InitParam bulletRecord;

    // ---- Read access ----
    const Parameters& GetParams() const { return m_params; }
    // Entry i of "custom_parameter"; null when absent.
    const tpk::TpoValue* CustomEntry(int32_t i) const {
        return m_params.customParameter ? m_params.customParameter->GetElement(i) : nullptr;
    }
    // An int or float value.
    static bool IsNumber(const tpk::TpoValue* v) {
        return v && (v->Is(tpk::TpoValueType::Int) || v->Is(tpk::TpoValueType::Float));
    }
    // An array entry of up to four floats; missing components 0, 0, 0 and 1.
    static tpk::mt::Vector CustomVector(const tpk::TpoValue* v) {
        tpk::mt::Vector out{0.0f, 0.0f, 0.0f, 1.0f};
        float* c[4] = {&out.x, &out.y, &out.z, &out.w};
        for (int32_t i = 0; v && i < v->GetArrayCount() && i < 4; ++i) *c[i] = v->GetElement(i)->GetFloat(*c[i]);
        return out;
    }
    // An array of at most four floats (the form CustomVector reads).
    static bool IsFloatArray(const tpk::TpoValue* v) {
        if (!v || !v->Is(tpk::TpoValueType::Array) || v->GetArrayCount() > 4) return false;
        for (int32_t i = 0; i < v->GetArrayCount(); ++i)
            if (!v->GetElement(i)->Is(tpk::TpoValueType::Float)) return false;
        return true;
    }
    // The name of an owner animation event ("" without one).
    static const char16_t* EventName(const tpk::TpoDocument* parameters) {
        const char16_t* name = parameters ? parameters->GetString(u"name", u"") : u"";
        return name ? name : u"";
    }
    // The factories' check of a kind's "custom_parameter": entries 0 to
    // count - 1 each pass `fits`, else false with "<kind>: custom_parameter
    // entry <i> missing or of another type : <file>".
    static bool CheckCustomEntries(const char16_t* kind, int32_t count, const tpk::TpoValue* custom,
                                   const char16_t* file,
                                   const std::function<bool(int32_t entry, const tpk::TpoValue* value)>& fits);
    GameObjectBase* GetOwner() const { return m_owner; }
    int64_t GetSlotIndex() const { return m_slotIndex; }
    // The displayed name (element of "name" for the language index).
    const char16_t* GetDisplayName() const;
    int32_t GetMaxLocks() const { return m_maxLocks; }
    AnimationModel* GetModel() const { return m_model.get(); }
    tpm::InstanceNode* GetRootNode() const { return m_rootNode; }
    const std::vector<NodePair>& GetNodePairs() const { return m_nodePairs; }
    std::vector<Muzzle>& GetMuzzles() { return m_muzzles; }
    const std::vector<ShellPoint>& GetShellPoints() const { return m_shellPoints; }
    tpm::InstanceNode* GetGripNode() const { return m_gripNode; }
    const tpk::mt::Matrix& GetGripLocal() const { return m_gripLocal; }
    const std::list<SpawnedObject>& GetSpawnedObjects() const { return m_spawned; }
    int32_t GetModelAnimationFlags() const { return m_modelFlags; }
    int32_t GetLoadDelay() const { return m_loadDelay; }
    int32_t GetLoadCountdown() const { return m_loadCountdown; }
    bool EjectsAtFire() const { return m_ejectAtFire != 0; }
    // "FireSe": the fire sound (a beam's hum for the laser markers).
    const WeaponSe& GetFireSe() const { return m_fireSe; }
    bool HasFireLoop() const { return m_fireLoop && m_fireLoop->IsPlaying(); }
    int32_t GetFireLoopHold() const { return m_fireLoopHold; }
    SceneObject::FactoryBase* GetBulletClass() const { return m_bulletClass; }
    // The bullets' model from "AmmoModel" as a counted handle (empty without one).
    tpk::ut::SmartPtr<tpm::ModelInstance> AmmoInstanceRef() const;
    xgl::anm::CASController* GetOwnerController() const { return m_ownerController; }
    int32_t GetOwnerBaseLayer() const { return m_ownerBaseLayer; }
    int32_t GetOwnerWeaponLayer() const { return m_ownerWeaponLayer; }
    // The owner's name suffix (appended to owner node and animation names).
    const std::u16string& GetNameSuffix() const { return m_nameSuffix; }
    // Owner animation indices (weapon layer).
    int32_t changeDownAnimation = -1, changeUpAnimation = -1, reloadAnimation = -1, reloadFinishAnimation = -1;
    // Model animation indices (layer "main").
    int32_t mainLayer = -1, showAnimation = -1, hideAnimation = -1, standbyAnimation = -1, fireAnimation = -1,
            loadAnimation = -1, reloadModelAnimation = -1, reloadEndAnimation = -1;

protected:
    // The network object that controls this weapon: offline the owner itself.
    GameObjectBase* GetController() const { return m_owner; }
    bool IsControlledHere() const;

private:
    struct ModelStateArgs {
        int32_t animation;
        int32_t flags;
    };

    void ReadParameters(const tpk::TpoDocument& document);
    void BindModel(const InitParam& param, const tpk::TpoDocument& document);
    void ReadLocators();
    void LoadAmmoModel();
    void ResolveAnimations();
    void ReloadStep();
    // The lock parts of OnUpdate: drop a candidate whose lock step stopped;
    // count the held locks on their targets; after the burst, the lock step
    // of types 3 and 4, the hold rule and the pruning of guided shots.
    void DropUnattendedCandidate();
    void CountLockedTargets();
    void LockonSteps();
    // Whether the lock step may run and proceed in this step.
    bool LockStepAllowed() const;
    // Points a bullet record at a lock's target (object and aim point), or at nothing.
    static void AimAtTarget(BulletBase::InitParam& record, const AttackTargetRef& target);
    // The muzzle of a shot number (muzzles taken in turn); 0 without muzzles.
    size_t MuzzleIndex(int32_t shot) const;
    void PlayVoice(int32_t element);
    void PlayAtWeapon(const WeaponSe& se);
    void PlayNamed(const char16_t* preset);
    void PruneSpawnedObjects();
    bool HasLiveSpawnedObjects() const;
    float ReadTeamCounter() const;
    tpk::mt::Vector SpawnPoint(const Muzzle& muzzle);
    void ModelOneShotState(int32_t phase, void* a, void* b);
    void ModelStandbyState(int32_t phase, void* a, void* b);
    void OnShellEjectEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnLoadEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    static void LoadSe(WeaponSe& se, const tpk::TpoValue* value);

    Parameters m_params;
    GameObjectBase* m_owner = nullptr;
    tpm::ModelGpuData* m_ownerModel = nullptr;
    xgl::anm::CASController* m_ownerController = nullptr;
    int32_t m_ownerBaseLayer = 0;
    int32_t m_ownerWeaponLayer = 0;
    std::u16string m_nameSuffix;
    int64_t m_slotIndex = 0;
    int32_t m_maxLocks = 0;
    std::unique_ptr<AnimationModel> m_model;
    tpm::InstanceNode* m_rootNode = nullptr;
    std::vector<NodePair> m_nodePairs;
    std::vector<Muzzle> m_muzzles;
    std::vector<ShellPoint> m_shellPoints;
    tpm::InstanceNode* m_gripNode = nullptr;
    tpk::mt::Matrix m_gripLocal = tpk::mt::kIdentityMatrix;
    int32_t m_aimAnimation = -1;
    int32_t m_loadDelay = 0;
    int32_t m_loadCountdown = 0;
    int32_t m_modelFlags = 0;
    ModelStateArgs m_modelArgs{-1, 0};
    StateMachine::RunRecord m_modelRecord;
    StateMachine::Agent<WeaponBase> m_modelAgent;
    float m_modelTimeSum = 0.0f;
    int32_t m_modelSteps = 0;
    uint8_t m_ejectAtFire = 1;
    uint8_t m_soundEvents = 1;
    uint8_t m_visible = 0;
    SceneObject::FactoryBase* m_bulletClass = nullptr;
    BulletBase::InitParam m_shotRecord;
    SceneObject::FactoryBase* m_flashClass = nullptr;
    MuzzleFlashBase::InitParam m_flashRecord;
    SceneObject::FactoryBase* m_shellClass = nullptr;
    ShellCaseBase::InitParam m_shellRecord;
    HktReader m_shellCollision;
    WeaponSe m_fireSe, m_fireLoadSe, m_shellDischargeSe;
    audio::SePreset m_chargeComplete;
    xgl::anm::SoundPlaybackHandle m_fireLoop;
    int32_t m_fireLoopHold = 0;
    std::list<SpawnedObject> m_spawned;
    std::unique_ptr<hit_query::TargetCollector> m_obstruction;
    struct AmmoModel;
    std::unique_ptr<AmmoModel> m_ammoModel;  // from "AmmoModel", null when none
    tpm::ModelInstance* m_ammoInstance = nullptr;
};

// The factory of a weapon class T: a parameter document that lacks a key the
// weapon needs is refused with a trace naming the file and the key, and
// nothing is made. A class with a static CheckCustomParameters(custom
// parameter value, file) has its "custom_parameter" array checked the same
// way (it names the file and the entry).
void ReportWeaponRecord(const char16_t* className);
bool CheckWeaponRecord(const xgs::game::SceneObject::InitParamBase& param);
using CustomParameterCheck = bool (*)(const tpk::TpoValue* custom, const char16_t* file);
bool CheckWeaponCustomRecord(const xgs::game::SceneObject::InitParamBase& param, CustomParameterCheck check);
template <typename T>
class WeaponFactory : public xgs::game::SceneObject::FactoryBase {
public:
    explicit WeaponFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    void Create(xgs::game::SceneObject::InitParamBase& param) override {
        auto* record = dynamic_cast<typename T::InitParam*>(&param);
        if (record == nullptr || param.selfHolder == nullptr) {
            xgs::game::ReportWrongRecord(m_name);
            return;
        }
        if (!CheckWeaponRecord(param)) return;
        if constexpr (requires { &T::CheckCustomParameters; }) {
            if (!CheckWeaponCustomRecord(param, &T::CheckCustomParameters)) return;
        }
        new T(*record);
    }

private:
    const char16_t* m_name;
};
