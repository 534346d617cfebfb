#pragma once
// The armed human: a HumanBase that carries an ordered list of weapons in
// weapon sets (one per pair of hands, arm or back mount), keeps one action
// lock that weapons take and release through messages 0x2000 to 0x2004,
// forwards the "武器" animation events and the weapon grip to its weapons,
// tints its model with the player's colours and, for a player's soldier,
// tracks the height achievements and picks up drop items. The soldier
// classes derive from it; it is never created by itself (GetSoldierClass is
// pure).
//
// Weapon sets: each set lists weapon indices, plays its weapons' aim, action,
// put-away and draw animations on its own animation layer and runs a small
// state machine of its own (Ready, Action, PutAway, Draw). A switch is always
// PutAway, then Draw, then Ready; a weapon action is Ready, Action, Ready.
//
// Input (HumanInput bytes, written by HumanBase from the player's record, by
// the AI or by the network): 1 and 2 hold the triggers of sets 0 and 1, 3
// and 4 their secondaries, 5 next weapon, 6 previous weapon, 7 reload, 12
// the marker, 13 to 15 weapon slots 0 to 2 (docs/SOLDIERS.md).
//
// Main thread only, inside the scene passes. Owned by the scene system's
// lists like every scene object; the weapons are scene objects of their own
// that the scene system owns and removes: the soldier keeps raw pointers in
// its weapon list (null entries stay in place for weapon files that made no
// weapon). Times in steps of 1/60 s unless named seconds, angles in radians.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "game/soldiers/HumanBase.h"
#include "game/soldiers/SoldierAi.h"
#include "game/soldiers/SpotMarker.h"

class WeaponBase;
class Booster;
namespace tpk {
class SerialStream;
}

// The input a player's soldier last sent, replayed by its remote copy for
// at most kExpiry steps. Move in the body frame, aim deltas in radians per step.
struct SoldierReceivedInput {
    static constexpr int32_t kExpiry = 30;
    tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t age = 0;
};

// How often a soldier's ragdoll is sent: at intervals of 2^exponent
// records, the exponent growing by `step` up to `maximum`. The intervals
// start again from kFirstExponent (the next record at once) when the
// ragdoll starts and whenever its root lies more than kResendDistance units
// from the root last sent or from where the copy makes of the roots sent
// (the last one, carried on along the ground at the pace of the last two):
// a thrown or dragged body is sent as it goes and as it stops or turns,
// one lying still ever more rarely. Main thread only; positions in world
// units, velocities in units a second.
struct SoldierRagdollSync {
    static constexpr int32_t kFirstExponent = 1;
    static constexpr float kResendDistance = 0.5f;
    int32_t step = 1;
    int32_t exponent = kFirstExponent;
    int32_t maximum = 5;
    int32_t countdown = 0;
    bool enabled = true;
    // The owner's side: whether its ragdoll lay at its last sync, the root
    // last sent, the records since, and the way along the ground from the
    // root sent before it.
    bool sending = false;
    tpk::mt::Vector sentRoot{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t sinceSent = 0;
    tpk::mt::Vector sentVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // The copy's side: the last received soldier position and ragdoll root;
    // a new target while that root came as the copy lay in its ragdoll and
    // it has not been moved there yet.
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector root{0.0f, 0.0f, 0.0f, 1.0f};
    bool newTarget = false;
    // The copy's network steps (counted while it is a copy), the step the
    // last root came at while the copy lay (-1: none this throw), and the
    // owner's body's travel per second between its last two roots.
    int32_t steps = 0;
    int32_t rootStep = -1;
    tpk::mt::Vector rootVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    bool rootVelocityKnown = false;
    // The last two roots came further apart than a pace is taken from.
    bool rootsApart = false;
    // The owner's last received action (-1: none yet) and place, and the
    // steps a copy's ragdoll has lain while that action said the owner was
    // up.
    int32_t ownerAction = -1;
    tpk::mt::Vector ownerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool ownerPositionKnown = false;
    int32_t ownerUpSteps = 0;
    // The copy lay in its ragdoll at its last network step.
    bool copyLying = false;
    // The soldier was a remote copy at its last network step: what was
    // received from an owner goes when the soldier stops being one.
    bool wasCopy = false;
    // Forgets the roots received (a copy standing keeps none for a later
    // throw).
    void ForgetRoots();
    // Forgets what was received from an owner and where the soldier lay.
    void ForgetOwner();
};

// The answer of SoldierBase::GetSoldierClass.
enum SoldierClassId : int32_t {
    kSoldierAssult = 0,
    kSoldierPaleWing = 1,
    kSoldierEngineer = 2,
    kSoldierHeavyArmor = 3,
};

class SoldierBase : public HumanBase, public xgl::anm::CASController::UserCallback {
public:
    // Parameter keys of the soldier's document.
    static constexpr const char16_t* kKeyConfig = u"soldier_config";
    static constexpr const char16_t* kKeyColor = u"soldier_color";
    static constexpr const char16_t* kKeyWeaponSlot = u"soldier_weapon_slot";
    static constexpr const char16_t* kKeyLoadWeapon = u"soldier_load_weapon";
    static constexpr const char16_t* kKeySpotlight = u"soldier_spotlight";
    // The event tracks forwarded to the weapons and the grip variable.
    static constexpr const char16_t* kWeaponEventName = u"武器";
    static constexpr const char16_t* kGripVariable = u"v_weapon_grip_ik_target";
    // Sound presets.
    static constexpr const char16_t* kSwitchSound = u"武器切り替え";
    static constexpr const char16_t* kRideSound = u"乗り物搭乗";
    static constexpr const char16_t* kSnipeOffSound = u"ＳＲスナイプモードＯＦＦ";
    static constexpr const char16_t* kGuardSound = u"ガード";

    // Button bytes of HumanInput the soldier reads.
    static constexpr int32_t kTriggerByte[2] = {1, 2};
    static constexpr int32_t kSecondaryByte[2] = {3, 4};
    static constexpr int32_t kNextWeaponByte = 5;
    static constexpr int32_t kPrevWeaponByte = 6;
    static constexpr int32_t kReloadByte = 7;
    static constexpr int32_t kMarkerByte = 12;
    static constexpr int32_t kSlotByte[3] = {13, 14, 15};

    static constexpr int32_t kWeaponLockSteps = 120;  // after being eaten
    static constexpr int32_t kSwitchFireBlock = 40;   // no new burst after a draw starts
    static constexpr float kDefaultGetUpLimit = 50.0f;
    static constexpr float kPickupLift = 1.0f;
    static constexpr float kPickupRadius = 2.0f;
    static constexpr float kCameraFollowEase = 0.02f;  // of the gap a step

    // The creation record: the player index 0 to 3 for players' soldiers, -1
    // when made from a plain record (by a mission or the console; the factory
    // table's Bind<T> makes a fresh one from it).
    struct InitParam : HumanBase::InitParam {
        int32_t playerIndex = -1;
    };

    // One weapon set. The set array is built once at construction and never
    // resized, so the agents may keep pointers to their sets.
    struct WeaponSet {
        SoldierBase* owner = nullptr;
        const tpk::TpoValue* indices = nullptr;  // array of int into the weapon list; null: none
        tpm::InstanceNode* attachNode = nullptr;
        int32_t layer = -1;
        const char16_t* suffix = nullptr;
        int32_t currentIndex = -1;  // index within the set
        WeaponBase* current = nullptr;
        WeaponBase* previous = nullptr;  // being put away; stays set afterwards
        StateMachineTable record;
        StateMachineTable::Agent<WeaponSet> agent;

        int32_t Count() const;
        // The weapon-list index of entry i; -1 when i or the entry is out of range.
        int32_t IndexAt(int32_t i) const;
        // Immediate selection without animation.
        void Select(int32_t index, bool show);
        // Animated switch: put the current weapon away and draw entry `index`.
        void BeginSwitch(int32_t index);
        bool IsLayerFinished() const;

        // The set's four actions (phase 0 enter, 1 step, 2 leave).
        void Ready(int32_t phase, void* a, void* b);
        void Action(int32_t phase, void* a, void* b);
        void PutAway(int32_t phase, void* a, void* b);
        void Draw(int32_t phase, void* a, void* b);
    };

    // Messages from weapons.
    static constexpr uint32_t kMsgTakeLock = 0x2000;
    static constexpr uint32_t kMsgReleaseLock = 0x2001;
    static constexpr uint32_t kMsgCanTakeLock = 0x2002;
    static constexpr uint32_t kMsgWeaponsReady = 0x2004;

    explicit SoldierBase(xgs::game::SceneObject::InitParamBase& param);
    ~SoldierBase() override;

    // ---- Scene-object slots ----
    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;

    // ---- Game-object slots ----
    // True when bound to a player's controller or holding an online player record.
    bool IsPlayer() const override;
    // The AI (SoldierBase_Ai.cpp): activation sets durability and damage by
    // the AI strength and the mode's pair and resets the AI fields; the
    // per-step AI follows the leader, searches and attacks targets and talks.
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    void OnJoinFormation(GameObjectBase* leader, bool keepOffset) override;
    void OnRemove() override;

    // ---- Damage, capture and messages ----
    // The guard decides for each hit that is not forced whether it is
    // guarded (an area hit whenever a guard is up, a directed hit inside the
    // cone) and scales the damage taken meanwhile.
    bool IsDamageable(const DamageInfo& damage) override;
    // After the human's reaction a guarded hit pushes the soldier back,
    // sounds the guard and tells the weapons.
    void OnDamageReaction(DamageInfo& damage) override;
    // A neck capture from inside a raised guard's cone is refused.
    bool TryCapture(const CaptureInfo& capture) override;
    void OnCaptureRelease(void* payload) override;
    void OnDead() override;
    // Whether a hit from that direction lies inside the guard cone.
    bool GuardCone(const tpk::mt::Vector& direction, float scale) const;
    // A gesture by name: a clip of the "appeal" layer, else "name[,0]" as a
    // file of the soldier's appeal folder (",0" hides the weapons).
    void StartAppeal(const AppealInfo& appeal);
    void OnAppealEnd(int32_t kind, int32_t value) override;
    // The file path of an appeal name, empty (with a trace line) for a name
    // that could leave the appeal folder; show tells whether weapons stay shown.
    std::u16string AppealPath(const char16_t* name, bool* show) const;

    // ---- Body-state overrides ----
    void Swim(int32_t phase, void* a, void* b) override;
    void Ragdoll(int32_t phase, void* a, void* b) override;
    void Eaten(int32_t phase, void* a, void* b) override;
    void Ride(int32_t phase, void* a, void* b) override;

    // ---- Soldier slots ----
    virtual SoldierClassId GetSoldierClass() const = 0;
    // The AI's states, run by ai.agent (phase 0 enter, 1 step, 2 leave).
    virtual void AiWait(int32_t phase, void* a, void* b);
    virtual void AiFollow(int32_t phase, void* a, void* b);
    virtual void AiAttack(int32_t phase, void* a, void* b);
    // Whether a peer's action index `next` may replace the running `current`.
    virtual bool AcceptRemoteAction(int32_t current, int32_t next);

    // ---- Network (SoldierBase_Network.cpp) ----
    // Sections of the sync state, written and read in this order of bits.
    static constexpr uint32_t kSyncPosition = 0x01;
    static constexpr uint32_t kSyncAim = 0x02;
    static constexpr uint32_t kSyncInput = 0x10;
    static constexpr uint32_t kSyncJump = 0x04;
    static constexpr uint32_t kSyncAction = 0x08;
    static constexpr uint32_t kSyncAi = 0x20;
    static constexpr uint32_t kSyncWeaponSets = 0x40;
    static constexpr uint32_t kSyncRagdoll = 0x80;
    // The soldier's events.
    static constexpr int32_t kHostLeaderEvent = 9;
    static constexpr int32_t kRequestLeaderEvent = 10;
    static constexpr int32_t kReloadEvent = 11;
    static constexpr int32_t kWeaponActionEvent = 12;
    static constexpr int32_t kSpotEvent = 13;
    static constexpr int32_t kAiEvent = 14;
    static constexpr int32_t kRecoverEvent = 15;
    // Sub-codes of the AI event.
    enum AiEventCode : int32_t { kAiWander = 0, kAiJitter = 1, kAiTargetSearch = 2, kAiBurst = 3 };

    // Events 9 to 15 are read here; any other code goes on to HumanBase
    // with the stream back at the code. A broken payload or an index out of
    // range drops the event with a trace line.
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // The weapon index, then the weapon's own event.
    void OnWeaponEvent(tpk::SerialStream& stream) override;
    // The periodic state: the flags of this step, then their sections.
    bool Serialize(tpk::SerialStream& stream) override;
    bool Deserialize(tpk::SerialStream& stream) override;
    int32_t SyncSnapCount() const override { return syncSnaps; }
    // A downed soldier still follows its peer (it may be revived).
    bool IsControllable() override { return GetInfo() != nullptr; }
    // The flags Serialize writes this step (the counter already advanced).
    uint32_t ChooseSyncFlags();
    // A player's ragdoll lying (unheld): adds the ragdoll section to
    // `flags` when its root is due.
    void ChooseRagdollRecord(uint32_t& flags);
    // The sections of `flags`, in the table's order. A write that fails
    // leaves nothing; a read of broken input (cut short, not finite, an
    // index out of range) stops at that section with a trace line.
    bool WriteSyncState(tpk::SerialStream& stream, uint32_t flags) override;
    bool ReadSyncState(tpk::SerialStream& stream, uint32_t flags) override;
    bool WriteActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b) override;
    bool ReadActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b) override;
    void ApplyRemoteInput() override;
    void NetworkUpdateExtra() override;
    // A remote copy lying in its ragdoll moves it to each ragdoll root its
    // owner sends meanwhile, and puts it back on the last one between roots
    // while the owner's body lies still or the owner has got up.
    void SettleRagdollAtOwners();
    // A remote copy lying in its ragdoll while its owner's records say the
    // owner is up gets up: a throw the owner did not have, or outlasted,
    // ends.
    void GetUpAtOwnersWord();
    // The owner's last received action is neither a ragdoll nor a hold.
    bool OwnerIsUp();
    // A copy lying in its ragdoll: the owner's way from the root before to
    // `root`, received now.
    void TakeRagdollRoot(const tpk::mt::Vector& root);
    // The main ragdoll body's place (the soldier's without a ragdoll).
    tpk::mt::Vector RagdollRootOrPosition() const;
    // One step of a remote copy's follow from its body's position p.
    void FollowSyncTarget(const tpk::mt::Vector& p);
    // Leader changes: the host decides (event 9), a guest asks (event 10).
    void SyncJoinFormation(GameObjectBase* leader, bool flag) override;
    void HostSetLeader(GameObjectBase* leader, bool flag);
    void RequestLeader(GameObjectBase* leader, bool flag);
    void FollowLeaderByHandle(GameObjectBase* leader, bool flag);
    void SendReloadEvent(int32_t set);
    void SendWeaponActionEvent();
    void SendSpotEvent();
    void SendAiEvent(AiEventCode code);
    void SendRecoverEvent(const tpk::mt::Vector& position);

    // Event 14's payload after its code.
    void ReceiveAiEvent(tpk::SerialStream& stream);
    SoldierReceivedInput receivedInput;
    SoldierRagdollSync ragdollSync;
    tpk::mt::Vector correction{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector keptCorrection{0.0f, 0.0f, 0.0f, 1.0f};
    bool correctionApplied = false;
    tpk::mt::Vector aiNetworkGoal{0.0f, 0.0f, 0.0f, 1.0f};
    bool airborneSync = false;
    int32_t leaderCounter = 0;

    // The body action that hands the body to a set's weapon action; the
    // argument of its enter phase is the set.
    void WeaponAction(int32_t phase, void* a, void* b);
    bool IsInWeaponAction() const;
    int32_t GetWeaponActionIndex() const { return m_weaponActionIndex; }

    // ---- Weapons ----
    void InitailizeWeapon();
    // Creates the weapon of a parameter file for the set that lists the next
    // index and appends it (null when the file makes no weapon). Returns it.
    WeaponBase* AddWeapon(const char16_t* file);
    void SelectInitialWeapons();
    void NextWeapon();
    void PrevWeapon();
    void SelectWeaponSlot(int32_t slot);
    void ApplyWeaponBaseAnimation();
    void CancelWeaponActions();
    void EndSnipeModes();
    void MarkPlayerWeapons();
    bool TakeActionLock(WeaponBase* owner, int32_t level);
    bool ReleaseActionLock(WeaponBase* owner);
    // Whether `owner` could take the lock at `level` (nothing changes).
    bool CanTakeActionLock(WeaponBase* owner, int32_t level) const;
    // False in capture states 1 and 3; else whether every set's current weapon is ready.
    bool AreWeaponsReady() const;
    void OnWeaponAnimationEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    // The grip callback (the controller's user command): the first set's
    // weapon follows the soldier and the hand's IK target follows its grip.
    void FollowWeaponGrip(int32_t flag);
    void OnUserCommand(int32_t value) override { FollowWeaponGrip(value); }

    // ---- AI ----
    // Writes the move stick (towards anchor + offset, around walls, jumping
    // low ones) and the aim deltas (towards the look point) of this step;
    // the distance left beyond the stop distance (500 on a moving route; 0
    // when dead).
    float DriveTowards(float stopDistance, float speedScale, float turnScale, const tpk::mt::Vector& anchor,
                       const tpk::mt::Vector& offset, const tpk::mt::Vector& look);
    void TalkStatus();
    void TalkRange(const tpk::mt::Vector& toTarget);
    void TalkCapture();
    // The nearest live human of team 0 nearer than 10; the hostiles counted
    // and the nearest encountered one.
    class SearchNearPlayer;
    class SearchAttackTarget;

    // ---- Colours ----
    void ApplySoldierColor(int32_t player);

    // ---- Read access ----
    const std::vector<WeaponBase*>& GetWeapons() const { return m_weapons; }
    std::span<WeaponSet> GetWeaponSets() const { return m_sets; }
    WeaponBase* GetLockOwner() const { return m_lockOwner; }
    int32_t GetLockLevel() const { return m_lockLevel; }
    WeaponSet* GetActionSet() const { return m_actionSet; }
    int32_t GetGripVariable() const { return m_gripVariable; }
    int32_t GetPlayerIndex() const { return m_playerIndex; }
    bool HasSquadHeal() const { return m_squadHeal; }
    const OnlinePlayerHandle& GetOnlinePlayer() const { return m_onlinePlayer; }
    void SetOnlinePlayer(const OnlinePlayerHandle& record) { m_onlinePlayer = record; }

    // ---- Fields other parts read and write ----
    int32_t weaponLock = 0;  // steps; triggers and reload ignored while above 0
    float guardHalfAngle = -1.0f;
    float guardDamageFactor = 1.0f;
    int32_t guardSoundCooldown = 0;
    bool guarding = false;
    float savedDamageMultiplier = 1.0f;
    xgl::anm::SoundPlaybackHandle guardSoundHandle;
    // The appeal that AppealLoad was last asked for (for the HUD and tests).
    std::u16string lastAppealPath;
    static constexpr const char16_t* kKeyKillCounter = u"game_object_kill_counter";
    static constexpr const char16_t* kKeyAppealAnimation = u"appeal_animation";
    audio::SePreset guardSound;  // "ガード"; not valid when the preset is missing
    // The colour ApplySoldierColor wrote last and how many entries it wrote
    // (for the HUD's debug view and tests).
    tpk::mt::Vector lastAppliedColour{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t appliedColours = 0;
    // The global switch that turns the pad's aim smoothing off.
    static bool s_padAimSmoothingOff;
    float aiDamageFactor = 1.0f;
    int32_t aiStartCountdown = 0;
    bool runsAi = false;  // the AI pass drives this soldier
    SoldierAiState ai;
    // The marker this soldier placed last and its lamps.
    SoldierSpot spot;
    SoldierSpotlights spotlights;
    // A remote copy's follow of the position its controlling peer sends
    // (enabled while it walks: not riding, no ragdoll, alive, not held).
    net::HumanCharacterSyncControl syncControl;
    int32_t syncSnaps = 0;  // the follow's snaps so far (recoveries, lost ways)
    // Where the marker ray starts and which way it points: the soldier's
    // position and forward row.
    void GetSpotRay(tpk::mt::Vector* origin, tpk::mt::Vector* direction) const;

protected:
    void RegisterSoldierActions();
    // The walking control's vertical velocity with the ground rule: leaving
    // the ground is requested when off it and rising.
    void SetWalkVelocity(const tpk::mt::Vector& velocity);
    // Ground state 0 and the leave-ground request.
    void LeaveGround();
    // Model back on the object's matrix and the pose captured, so that a
    // move out of the ragdoll blends from where the body lies.
    void ResetModelForDownMove();
    // The camera's follow rate eased back towards 1 after a throw.
    void EaseCameraFollow();
    // A jet on the soldier's back that follows `world` (the caller keeps
    // the matrix up to date); null when none could be made.
    Booster* CreateBackJet(const tpk::mt::Matrix* world);
    // The soldier's own message codes; handled false hands the message on.
    bool OnSoldierMessage(uint32_t code, void* payload, bool* handled);
    void CountKill(const KillNoticeInfo& notice);
    void CountHeal(const HealNoticeInfo& notice);

private:
    void BuildSets(const tpk::TpoDocument& document);
    void WeaponStep(const xgs::game::UpdateContext& context);
    void SlotButtons();
    void FollowOwnerStep();
    void BulletPowerStep();
    void PlayerStep();
    // The AI's per-step parts, in their order.
    void AiFollowLeader();
    void AiWander();
    void AiRouteStep();
    void AiSearchTarget(bool* noticed, bool* reinforcements);
    void AiBurst();
    void AiTalk(bool noticed, bool reinforcements);
    // A line of the talk table when talk is enabled.
    void Say(const char16_t* table);
    // The timed status lines' start: the capture line first, the timer
    // counted down; when it has run out the next wait is drawn (base plus
    // up to spread) and a line is due, unless a soldier alone says so.
    bool TalkTimerDue(int32_t& timer, int32_t base, int32_t spread);
    float CurrentWeaponRange() const;
    void SetAllCurrentVisible(bool show, bool progress);

    std::vector<WeaponBase*> m_weapons;
    // Built once, never resized: the sets' agents point into it.
    std::unique_ptr<WeaponSet[]> m_setArray;
    std::span<WeaponSet> m_sets;
    int32_t m_gripVariable = -1;
    int32_t m_weaponActionIndex = -1;
    WeaponSet* m_actionSet = nullptr;
    WeaponBase* m_lockOwner = nullptr;
    int32_t m_lockLevel = 0;
    int32_t m_playerIndex = -1;
    bool m_squadHeal = false;
    GameDataLink::AchievementVariable* m_elevation = nullptr;
    GameDataLink::AchievementVariable* m_maxElevation = nullptr;
    OnlinePlayerHandle m_onlinePlayer;
    tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback> m_eventCallback;
};

// ---- Players' soldiers ----
// Requests the loading of the class's soldier file and of its weapon files.
void PreloadPlayerSoldier(int32_t player);
// Creates the local player's soldier from the game data's equipment: null
// when the soldier file makes no object; an object that is no SoldierBase is
// returned as made.
xgs::game::SceneObject* CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world);
// The same for an online player's record (slots 0 to 3); the reference is
// released in every case.
void PreloadOnlinePlayer(OnlinePlayerHandle record);
xgs::game::SceneObject* CreateOnlinePlayerObject(OnlinePlayerHandle record, const tpk::mt::Matrix& world);
// True while the record has not been initialised; else its present flag.
bool IsOnlinePlayerPresent(const OnlinePlayerHandle& record);
// Whether a game object is a human (a HumanBase, soldiers included): the
// bullets' test, registered with BulletControl by InstallGameObjects.
bool IsHumanObject(const GameObjectBase& object);
