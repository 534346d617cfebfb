#pragma once
// The common base of every game character, enemy, nest, boss and boss part,
// turret, decoy and vehicle: a scene object with a team, durability with a
// minimum and maximum, an energy reserve, per-step damage multipliers, the
// numbered messages and damage rules, a first encounter that alerts allies,
// a periodic search for the nearest hostile (its target), binding to a
// player's pad or hand-over to the AI, a route explorer and formations, its
// own two random states, attack-target entries, sound banks, a talk setting
// and the framing values the player camera reads.
//
// Every derived constructor calls this one first; it reads the tunables from
// the object's parameter document. The destructor undoes every
// registration (team, formation, listener, attack targets).
//
// Main thread only, inside the scene passes; fields are not locked. Objects
// are owned by the scene system's lists; other objects keep weak handles or
// raw pointers for the current step (the team manager and formations keep
// raw pointers, taken out before the object dies). Times: steps of 1/60 s
// unless a name says seconds; positions in world units.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "base/fs/FileBufferCache.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputListener.h"
#include "framework/scene/SceneObject.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/NetworkObject.h"
#include "game/objects/TeamManager.h"

namespace audio {
class SoundBank;
}
namespace pal::physics {
class RigidBody;
class WorldObject;
}  // namespace pal::physics
namespace tpk {
class SerialStream;
}

// Bits of GameObjectBase::flags.
namespace GameObjectFlags {
enum : uint32_t {
    Invulnerable = 0x1,    // hits change no durability unless forced (damage flag 0x40)
    Capturable = 0x2,      // may accept an offline capture
    Dead = 0x10,
    DropsItems = 0x20,
    Registered = 0x40,     // in TeamManager
    Hidden = 0x80,         // left out of hostile enumerations
    SupportTaken = 0x100,  // last step's support taken factor was below 0.999999
    SupportDealt = 0x200,  // last step's support dealt factor was above 1.00001
    AlertsAllies = 0x400,
    IgnoresDamage = 0x800,  // the damageable gate is closed unless forced
    Big = 0x1000,           // counted by TeamManager::CountBigAlive
    Uncounted = 0x2000,     // left out of CountAlive when the caller asks
    LeavesTeamOnDeath = 0x4000,
    // Takes every encounter check its team is sent, also after its own first
    // encounter and from beyond the check's radius (its own rules decide).
    HearsEncountChecks = 0x8000,
    Default = 0x4420,
};
}  // namespace GameObjectFlags

// Bits of DamageInfo::flags that the game-object core reads.
namespace DamageFlags {
enum : uint16_t {
    HurtsFriends = 0x20,
    Forced = 0x40,    // passes every gate and is not reported by a durability note
    NoEffect = 0x200,  // dropped after IsDamageable
};
}  // namespace DamageFlags

// Where dying objects leave their drops: the drop-item manager registers
// itself. Main thread; the registered sink outlives its users.
class DropSink {
public:
    virtual ~DropSink() = default;
    virtual void DropItems(const tpk::mt::Vector& position, float radius, float credit) = 0;
};
void SetDropSink(DropSink* sink);
DropSink* GetDropSink();

class GameObjectBase : public xgs::game::SceneObject, public net::NetworkObject {
public:
    class AiRouteExplorerBase;
    using RouteExplorerHandle = tpk::ut::SmartPtr<AiRouteExplorerBase>;

    // Parameter keys of the object's document.
    static constexpr const char16_t* kKeyDurability = u"game_object_durability";
    static constexpr const char16_t* kKeyEncount = u"game_object_encount";
    static constexpr const char16_t* kKeyRouteUpdateDistance = u"game_object_ai_route_update_distance";
    static constexpr const char16_t* kKeyVehicleMask = u"game_object_vehicle_mask";
    static constexpr const char16_t* kKeyFormation = u"game_object_formation";
    static constexpr const char16_t* kKeyCameraSetting = u"game_object_camera_setting";
    static constexpr const char16_t* kKeySound = u"game_sound";
    static constexpr const char16_t* kKeyTalkSetting = u"game_object_talk_setting";
    static constexpr const char16_t* kKeyLevelAdjust = u"game_object_level_adjust";
    static constexpr const char16_t* kKeyDropItem = u"game_object_drop_item";

    static constexpr float kDefaultDurability = 100.0f;
    static constexpr float kDefaultRouteUpdateDistance = 5.0f;
    // The talk setting's voice letters "A" to "H": a larger voice count in
    // the file is cut to this, a negative one read as 0, each with a trace.
    static constexpr int32_t kMaxTalkVoices = 8;
    static constexpr int32_t kNearSearchPeriod = 60;  // the search runs when the old counter exceeds this - 1
    // Friendly fire by difficulty (Easy to Inferno) for hits with damage flag 0x20.
    static constexpr float kFriendlyFireFactors[5] = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f};

    // The network part's flag word (networkFlags, the second base's): this
    // peer holds a copy controlled elsewhere; this peer sends the object's state.
    static constexpr uint32_t kNetworkRemoteCopy = net::NetworkObject::kReceive;
    static constexpr uint32_t kNetworkSender = net::NetworkObject::kSend;

    struct InitParam : xgs::game::SceneObject::InitParamBase {};

    // One pad motor's vibration.
    struct Motor {
        float level = 0.0f;
        float decay = 0.1f;  // per step
        int32_t hold = 0;    // steps before the level starts to fall
    };

    explicit GameObjectBase(xgs::game::SceneObject::InitParamBase& param);
    ~GameObjectBase() override;

    // ---- Scene-object slots ----
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override { return true; }
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    void OnRemove() override;
    bool OnMessage(uint32_t code, void* payload) override;
    // The network hooks around OnMessage.
    void OnPreMessage(uint32_t& code, void*& payload) override;
    void OnPostMessage(uint32_t code, void* payload) override;

    // ---- Game-object slots ----
    virtual bool IsDamageable(const DamageInfo& damage) {
        (void)damage;
        return true;
    }
    virtual void OnDamageReaction(DamageInfo& damage) { (void)damage; }
    virtual void OnDead() {}
    // False refuses SetTeam.
    virtual bool OnTeamChange(TeamID newTeam, bool registerTeam) {
        (void)newTeam;
        (void)registerTeam;
        return true;
    }
    virtual void OnJoinFormation(GameObjectBase* leader, bool keepOffset) {
        (void)leader;
        (void)keepOffset;
    }
    virtual void OnEncount() {}
    virtual bool TryCapture(const CaptureInfo& capture) {
        (void)capture;
        return false;
    }
    virtual void OnCapturePull(void* payload) { (void)payload; }
    virtual void OnCaptureRelease(void* payload) { (void)payload; }
    // Takes up to `amount` from the reserve; returns what it took.
    virtual float TakeReserve(float amount);
    virtual bool IsPlayer() const { return playerInput != nullptr; }
    // Whether damage from another peer applies: forced when remote, else true.
    virtual bool AcceptRemoteDamage(bool remote, bool forced) { return remote ? forced : true; }
    virtual void SendTargetEvent();
    // An object event from the controlling peer's copy; the stream stands at
    // the event's code. Classes read their own codes and hand the others on
    // with the stream rewound to the code; the base drops what reaches it.
    virtual void ReceiveEvent(tpk::SerialStream& stream);
    virtual void SyncJoinFormation(GameObjectBase* leader, bool flag) {
        (void)leader;
        (void)flag;
    }
    virtual bool SendDurabilityNote();
    // A note from the peer that controls the object; the stream stands at
    // the note's kind. Kind 0 durability (float value, integer 1 when it
    // rose, else 0: a note that lowers is ignored by a copy already lower,
    // one that raises by a copy already higher; a dead copy only revives),
    // 1 first encounter, 2 minimum durability. A cut-short note or one of
    // another kind changes nothing (traced).
    virtual void ReceiveNoteEvent(tpk::SerialStream& stream);
    virtual void ForceDown() {}
    virtual void OnNetworkRevive() {}
    virtual void RerollUpdatePhase();
    // Both random states from a placement (a point and a direction) and the
    // session seed, so that every peer that places the object alike draws
    // alike: state A = key + 0xDEADBEEF, state B = key + 0xBEEFDEAD.
    void SeedFromPlacement(const tpk::mt::Vector& point, const tpk::mt::Vector& direction);
    // The body of a numbered part (a capture decided by another peer names
    // the part it holds); none by default.
    virtual pal::physics::RigidBody* GetPartBody(int32_t part) const {
        (void)part;
        return nullptr;
    }

    // ---- Operations ----
    // Makes a body this object's for the physics layer: its hit queries,
    // probes and contact damage find the object through the owner property
    // and read its current team through the team property (the address of
    // `team`, so SetTeam needs no re-tagging). A part >= 0 is recorded as
    // the body's part index. The body must not outlive the object.
    void AttachBody(pal::physics::WorldObject& body, int32_t part = -1) const;
    bool SetTeam(TeamID newTeam, bool registerTeam);
    void LeaveTeam();
    TeamID GetTeam() const { return team; }
    const int32_t* GetTeamAddress() const { return &team; }

    void SetDurability(float value);
    void AddDurability(float amount);
    void HealFollowers(float fraction);
    bool IsDead() const { return durability <= 0.0f; }
    bool HasFlag(uint32_t bit) const { return (flags & bit) != 0; }
    // Kills without damage: a non-player leaves its team; durability
    // min(maximum, 0); the dead flag is set.
    void Kill();

    void BindController(int32_t playerIndex);
    void SetAiLevel(float level);

    void Encount();
    void AlertAllies(TeamID alertTeam, const tpk::mt::Vector& position, float radius);
    bool SendEncountNote();
    bool SendMinDurabilityNote();

    void JoinFormation(GameObjectBase* leader, bool keepOffset);
    void LeaveFormation();
    void DisbandFollowers();
    GameObjectBase* GetFormationLeader() const { return m_leader; }
    const std::list<GameObjectBase*>& GetFollowers() const { return m_followers; }

    // Sends an object event (a payload that starts with its code) to the
    // peers through the network link, at once or with the next send.
    void SendEvent(const tpk::SerialStream& stream, bool queued);
    // Sends a note (a payload that starts with its kind) to the peers' copies;
    // true when sent, or when nothing had to go.
    bool SendNoteEvent(const tpk::SerialStream& stream);

    void SetTarget(GameObjectBase* object);
    // The target while it still lives, else null.
    GameObjectBase* GetLiveTarget() const;
    const tpk::ut::WeakPtr<xgs::game::SceneObject>& GetTargetHandle() const { return m_targetHandle; }

    AttackTarget* AddAttackTarget();
    // A weak handle of entry 0 for index 0; empty for any other index or
    // when the object has no entry.
    AttackTargetWeak GetAttackTargetWeak(int32_t index) const;
    const tpk::ut::Buffer<AttackTargetRef>& GetAttackTargets() const { return m_attackTargets; }
    // The first attack target's position when there is one, else the position.
    tpk::mt::Vector GetReferencePoint() const;

    void ReadCameraSetting();

    // A number of the parameter file: the fallback when the value is absent,
    // and also when it is not finite (a NaN durability would make an object
    // that never dies), then with a trace naming the key.
    static float ParameterFloat(const tpk::TpoValue* value, float fallback, const char16_t* key);
    static float ParameterFloat(const tpk::TpoDocument& document, const char16_t* key, float fallback);

    // The route explorer (released by JoinFormation and when it finishes).
    const RouteExplorerHandle& GetRouteExplorer() const { return m_routeExplorer; }
    void SetRouteExplorer(const RouteExplorerHandle& explorer) { m_routeExplorer = explorer; }
    void ReleaseRouteExplorer() { m_routeExplorer.Reset(); }
    // The explorer's state in a sync record: its kind, its route's index in
    // the running mission's map data, its current and second point and its
    // finished / end-reached / flee bits; -1 alone without an explorer.
    // Always true.
    bool WriteAiRouteState(tpk::SerialStream& stream) const;
    // Keeps the explorer when it is of the kind and on the route read (for a
    // rough one, also at its current point), else makes one for that route
    // (none for a follower of a formation leader); then takes the points and
    // bits. A state naming no route, an unknown kind or points outside the
    // route releases the explorer, with a trace line.
    void ReadAiRouteState(tpk::SerialStream& stream);
    // Reads past a route state, changing nothing: false when it is cut short.
    static bool SkipAiRouteState(tpk::SerialStream& stream);

    // How strongly this peer claims control: 0 none, 1 another peer, 2 this one.
    int32_t Authority() const override;
    using net::NetworkObject::IsRemoteCopy;
    // A networked object takes events and states while it lives; a soldier
    // also when down (it may be revived).
    bool IsControllable() override;

    // Damage and messages.
    void ApplyDamage(DamageInfo& damage);
    bool IsDamageSourceAccepted(const DamageInfo& damage);

    tpk::mt::Vector GetPosition() const { return GetWorld().GetRow(3); }
    tpk::mt::Vector GetForward() const { return GetWorld().GetRow(2); }
    int32_t GetNearSearchCounter() const { return m_nearSearchCounter; }
    void SetNearSearchCounter(int32_t value) { m_nearSearchCounter = value; }
    const tpk::TpoDocument& GetTalkDocument() const { return m_talkDocument; }
    size_t GetSoundBankCount() const { return m_soundBanks.size(); }

    // ---- Fields other subsystems read and write ----
    // Camera framing (read by the player-following camera).
    tpk::mt::Vector cameraLookOffset{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector cameraEyeOffset{0.0f, 0.0f, 0.0f, 1.0f};
    float cameraFollowRate = 1.0f;
    bool cameraAnchored = false;
    tpk::mt::Vector cameraAnchor{0.0f, 0.0f, 0.0f, 1.0f};
    bool cameraAnglesSet = false;
    float cameraPitch = 0.0f;
    float cameraYaw = 0.0f;
    float cameraAngle2 = 0.0f;
    float cameraAngle3 = 1.0f;
    float cameraZoom = 1.0f;

    float baseDurability = kDefaultDurability;  // added to hostile scores at death
    float minDurability = 0.0f;
    float maxDurability = kDefaultDurability;
    float durability = kDefaultDurability;
    float reserveMax = 100.0f;
    float reserve = 100.0f;
    // Set by a reserve whose owner overheats (the wing soldier): it gives
    // nothing until it has refilled. The HUD shows it.
    int32_t reserveEmergency = 0;
    float elapsedTime = 0.0f;  // seconds
    TeamID team = kNoTeam;     // change through SetTeam
    uint32_t vehicleMask = 0;
    Motor largeMotor;
    Motor smallMotor;
    int32_t playerIndex = -1;
    xgs::ControllerManager::PlayerInput* playerInput = nullptr;
    xgs::controller::InputListener inputListener;
    uint32_t flags = GameObjectFlags::Default;
    // Written during a step, folded by Update.
    float takenFactor = 1.0f;
    float dealtFactor = 1.0f;
    float supportTakenFactor = 1.0f;
    float supportDealtFactor = 1.0f;
    float damageTakenMultiplier = 1.0f;
    float damageDealtMultiplier = 1.0f;
    int32_t captureState = 0;
    uint64_t seed1 = 1977;
    int32_t talkCategory = 0;
    int32_t voiceIndex = 0;
    int32_t talkSetId = 0;
    float encounterRadius = 0.0f;
    float alertRadius = 0.0f;
    float encounterDivisor = 1.0f;
    float searchFactor = 1.0f;
    uint64_t seed2 = 1977;
    float aiLevel = 1.0f;
    float aiStrength = 10.0f;
    bool encountered = false;
    float routeUpdateDistance = kDefaultRouteUpdateDistance;
    tpk::mt::Vector moveTarget{0.0f, 0.0f, 0.0f, 1.0f};
    bool moving = false;
    bool routeReach3D = true;
    float formationValue = 0.0f;
    float wayPointWidth = -1.0f;
    float wayPointValue2 = -1.0f;
    bool autoJoin = false;
    float routeSpeed = 1.0f;
    float catchUpFactor = 1.0f;
    bool sendsTargetEvents = false;
    int32_t noteTimer = 500;
    float lastNotedDurability = kDefaultDurability;

protected:
    // The near-object search of Update: the nearest live hostile becomes the target.
    void SearchNearestHostile();

private:
    class EnumNearObjectCallback;

    void UpdateDurabilityNoteTimer();
    void DecayVibration();
    void ReadParameters();
    void OpenSoundBanks(const tpk::TpoDocument& document);
    void ReadTalkSetting(const tpk::TpoDocument& document);
    void Die(DamageInfo& damage);

    int32_t m_nearSearchCounter = 0;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_targetHandle;
    GameObjectBase* m_target = nullptr;
    GameObjectBase* m_leader = nullptr;
    std::list<GameObjectBase*> m_followers;
    RouteExplorerHandle m_routeExplorer;
    tpk::ut::Buffer<AttackTargetRef> m_attackTargets;
    std::vector<std::unique_ptr<audio::SoundBank>> m_soundBanks;
    tpk::fs::FileBufferHandle m_talkFile;
    tpk::TpoDocument m_talkDocument;
};

// A strong handle of the object behind a weak handle and the object as a
// game object; both empty when it is gone or is no game object.
struct LockedGameObject {
    xgs::game::SceneObjectHandle handle;
    GameObjectBase* object = nullptr;
};
LockedGameObject LockGameObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& weak);
