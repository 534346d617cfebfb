#pragma once
// The walking robot (the table's "VehicleWalkRobo"): a two-legged walker on
// a walking character body (WalkRoboControl.h) that seat 0's pilot drives
// (forward and back, turning; running from the clips' CHANGE_RUN_SPEED on;
// jump; four boosters that lift a held jump into a hover), while each
// other seat's pilot turns its own turret and fires the weapon slots its
// buttons are bound to ("walkrobo_weapon_input_table"). It sleeps when no
// seat is taken and wakes when anybody enters. The big variant
// ("is_big_walkrobo") has no run clips and no boosters.
//
// Its movement is a table of ten actions, Sleep .. Dead, each playing clips
// of the main layer through PlayBodyAnim with flags (bit 0 inputs on, 1
// speed 1, 2 aims reset, 3 walk direction 0, 4 movement reset, 5 steering
// off). Animation events set the grounded foot ("GroundL"/"GroundR"), shake
// the view, lift off ("AnimEventJumpStart"), open and close the jump-cancel
// window and sound the launcher. Online, the peer producing seat 0's inputs
// sends the body's state and every peer the angles of the seats it drives.
//
// Threads: main thread, inside the scene passes (the walking control's
// contact callback runs on the physics threads). Ownership: the scene
// system's lists own it; it owns its walking body, pilots, boosters (scene
// objects that ride it), sound tables and wreck tasks. Units: world units,
// steps of 1/60 s, radians (degrees in the parameter file).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "game/objects/StateMachine.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleEffectTaskManager.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "game/vehicles/VehicleWeaponAim.h"
#include "game/vehicles/WalkRoboControl.h"

class Booster;

// The robot's contact sounds: at most one every 20 steps, and none for a
// contact pushing up into the robot's own body that breaks nothing (its
// feet standing and stepping on the ground).
class WalkRoboContactPlaySeProcedure final : public VehicleSeHelper::ContactPlaySeProcedureBase {
public:
    static constexpr int32_t kRepeat = 20;
    WalkRoboContactPlaySeProcedure() { repeatInterval = kRepeat; }
    // A foot on the ground: the normal along the body's up axis, nothing broken.
    static bool IsFootfall(const ContactInfo& contact);
    bool Accept(pal::physics::RigidBody* other, const ContactInfo& contact) override;
    void OnContact(ContactInfo& contact) override;
};

class VehicleWalkRobo : public VehicleBase {
public:
    using BaseController = walkrobo::BaseController;
    using BodyInputController = walkrobo::BodyInputController;
    using AimInputController = walkrobo::AimInputController;
    using GunnerInputController = walkrobo::GunnerInputController;
    using BigGunnerInputController = walkrobo::BigGunnerInputController;
    struct WalkRoboCtrl {
        using WalkRoboCtrlWalk = walkrobo::WalkRoboCtrlWalk;
    };

    static constexpr const char16_t* kClassName = u"VehicleWalkRobo";
    static constexpr const char16_t* kKeyBig = u"is_big_walkrobo";
    static constexpr const char16_t* kKeyRigidBody = u"walkrobo_rigid_body";
    static constexpr const char16_t* kKeyMove = u"walkrobo_move";
    static constexpr const char16_t* kKeySubmergeHeight = u"submerge_height";
    static constexpr const char16_t* kKeySeTable = u"walkrobo_se_table";
    static constexpr const char16_t* kKeySeDamageScaling = u"walkrobo_se_damage_scaling";
    static constexpr const char16_t* kKeyAimSeTable = u"walkrobo_aim_se_table";
    static constexpr const char16_t* kKeyPilotClass = u"walkrobo_pilot_class";
    static constexpr const char16_t* kKeyWeaponInputTable = u"walkrobo_weapon_input_table";
    static constexpr const char16_t* kKeyBoost = u"walkrobo_boost";
    static constexpr const char16_t* kKeyDeadEffect = u"vehicle_dead_effect";
    static constexpr const char16_t* kKeyMapObjectDestruction = u"walkrobo_map_object_destruction";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";

    static constexpr int32_t kContactRepeat = 20;
    static constexpr float kShakeScale = 0.17f;
    static constexpr float kFeetShakeScale = 0.35f;
    static constexpr float kBoostIdleLevel = 0.42f;
    static constexpr float kBoostIdleRate = 0.08f;
    static constexpr float kNozzleRate = 0.02f;
    static constexpr float kYawFollow = 0.07f;
    static constexpr float kPositionFollow = 0.08f;
    static constexpr int32_t kBoosters = 4;

    // The main layer's clips, by index; the big variant has 0-20.
    enum Clip : int32_t {
        kSleep, kWakeUp, kStand, kWalkB, kWalkF, kWalkEndBL, kWalkEndBR, kWalkEndFL, kWalkEndFR, kTurnL, kTurnR,
        kJump, kHovering, kLanding, kJumpB, kHoveringB, kLandingB, kJumpF, kHoveringF, kLandingF, kDead, kRunB,
        kRunF, kClipCount
    };
    static constexpr int32_t kBigClipCount = 21;
    static const char16_t* const kClipNames[kClipCount];

    // The movement actions in table order.
    enum Action : int32_t {
        kActSleep, kActWakeUp, kActStand, kActTurn, kActWalk, kActWalkEnd, kActJump, kActHovering, kActLanding,
        kActDead, kActionCount
    };

    // Body sound rows.
    enum SeRow : int32_t {
        kSeLight = 0, kSeHeavy = 1, kSeLandingThud = 2, kSeEnter = 6, kSeLeave = 7, kSeSplash = 8, kSeWaterExit = 9,
        kSeBoost = 10, kSeBoostStop = 11, kSePowerUp = 12, kSePowerDown = 13, kSeLauncherUp = 14,
        kSeLauncherDown = 15
    };

    // PlayBodyAnim flags.
    enum AnimFlag : uint32_t {
        kInputs = 0x01, kSpeedOne = 0x02, kResetAims = 0x04, kNoDirection = 0x08, kResetMovement = 0x10,
        kSteeringOff = 0x20
    };

    enum PilotKind : int32_t { kGunner = 0, kAimOnly = 1, kBigGunner = 2 };

    struct Pilot {
        VehicleWeaponAimAddSe aim;
        std::unique_ptr<AimInputController> controller;
        int32_t seRow = 0;
        int32_t seHandle = 0;
        int32_t firstButton = 0;  // its first number in the robots's one list of fire buttons
        int32_t aimSide = -1, aimUp = -1;
    };

    // ---- Pure rules (tables of cases test them) ----
    // The controller of a pilot class's kind; null for a kind that is not one.
    static std::unique_ptr<AimInputController> MakeController(int32_t kind);
    // The slots whose table entry is a button held now; the pilots' buttons
    // are numbered in pilot order.
    static std::vector<int32_t> FiringSlots(const std::vector<const AimInputController*>& pilots,
                                            const std::vector<int32_t>& table);
    // The action the seats ask for: Sleep with every seat empty (unless
    // already Sleep or Dead), WakeUp from Sleep with any; else none (-1).
    static int32_t PowerAction(bool anySeatTaken, int32_t current);
    // Whether an airborne count sends the action into Hovering.
    static bool FallsIntoHovering(int32_t airborne, int32_t current);
    // The stopping clip after clip `playing` with the last grounded foot;
    // -1 (stand instead) for another clip or foot.
    static int32_t WalkEndClip(int32_t playing, int32_t foot);
    static bool IsRunning(bool big, float changeRunSpeed, float forwardVelocity);
    // What a received action index does: 0 nothing, 1 becomes the current
    // action, 2 destroys at once.
    enum Received : int32_t { kKeep = 0, kChange = 1, kDestroy = 2 };
    static int32_t OnReceivedAction(int32_t current, int32_t received, int32_t actionCount);
    // The boost level step: state 2 full, 1 towards the idle level, 0 off.
    static float BoostLevel(float level, int32_t state);

    struct InitParam : VehicleBase::InitParam {};

    explicit VehicleWalkRobo(InitParam& param);
    ~VehicleWalkRobo() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void UpdateModel() override;
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnWeaponFired(int32_t slot) override;
    void OnlineUpdate() override;

    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }

    void PlayBodyAnim(int32_t clip, uint32_t flags);
    int32_t CurrentAction() const;
    void ChangeAction(int32_t action);
    bool IsBig() const { return m_big; }
    int32_t GetClip(int32_t k) const { return k >= 0 && k < kClipCount ? m_clips[k] : -1; }
    int32_t PlayingClip() const;
    int32_t GetLastFoot() const { return m_lastFoot; }
    int32_t GetBoostState() const { return m_boostState; }
    // The wreck's ragdoll contact sound (set up when it dies).
    const RagdollDefaultContactCallback& WreckContact() const { return m_wreckContact; }
    float GetBoostLevel() const { return m_boostLevel; }
    const Booster* GetBooster(int32_t i) const { return i >= 0 && i < kBoosters ? m_boost[i].booster : nullptr; }
    std::vector<std::unique_ptr<Pilot>>& Pilots() { return m_pilots; }
    const std::vector<int32_t>& WeaponInputTable() const { return m_weaponInputTable; }

    walkrobo::WalkRoboCtrlWalk walk;
    BodyInputController body;
    SeManager sounds;
    SeManager aimSounds;
    VehicleSeHelper::ImpactScaling impactScaling;
    VehicleSeHelper::VehicleWaterSe water;
    VehicleEffectTaskManager wreck;
    WalkRoboContactPlaySeProcedure contactSound;
    float submergeHeight = 0.0f;
    uint8_t waterState = 0;

private:
    struct BoostRecord {
        Booster* booster = nullptr;
        tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
        int32_t node = -1;
        tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
    };
    struct BoostGroup {
        tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        float size = 1.0f;
        float strength = 1.0f;
    };

    // Actions.
    void Sleep(int32_t phase, void* a, void* b);
    void WakeUp(int32_t phase, void* a, void* b);
    void Stand(int32_t phase, void* a, void* b);
    void Turn(int32_t phase, void* a, void* b);
    void Walk(int32_t phase, void* a, void* b);
    void WalkEnd(int32_t phase, void* a, void* b);
    void Jump(int32_t phase, void* a, void* b);
    void Hovering(int32_t phase, void* a, void* b);
    void Landing(int32_t phase, void* a, void* b);
    void Dead(int32_t phase, void* a, void* b);

    // Events.
    void OnGroundL(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnGroundR(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnLandingEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnJumpStart(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnJumpCancelStart(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnJumpCancelEnd(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnLauncherSe(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    void SetupAnimations();
    void SetupPilots(const tpk::TpoDocument& document);
    void SetupBoost(const tpk::TpoValue* setting);
    void ApplyWalkSetup(const tpk::TpoValue* setup);
    void ReadInputs();
    void StepBoost();
    void WriteAimNodes();
    void FollowFirstBody();
    void UpdateBoosterMatrices();
    void TiltNozzles();
    void Shake(int32_t node, float factor);
    void FeetShake(float factor);
    void PlayRow(int32_t row, const tpk::mt::Vector& at);
    void LoopRow(int32_t row, bool on, bool restart, const tpk::mt::Vector& at, float pitch = 1.0f, float volume = 1.0f);
    tpk::mt::Vector NodePosition(int32_t node) const;
    bool JumpPressed() const { return body.Pressed(1u); }
    bool PlayedOut() const;
    float SpeedRatio() const;
    void SetMainSpeed(float speed);
    float MainSpeed() const;
    float Variable(int32_t index) const;
    void SetVariable(int32_t index, float value);
    bool SeatRiderRemote(size_t seat) const;
    void ChooseBoostState();
    void BoostHover();

    StateMachineTable m_table;
    StateMachineTable::Agent<VehicleWalkRobo> m_agent;
    int32_t m_clips[kClipCount];
    int32_t m_varWalkSpeed = -1, m_varTurnSpeed = -1, m_varRunSpeed = -1;
    int32_t m_nodeToeL = -1, m_nodeToeR = -1, m_nodeKoshi = -1, m_nodeHead = -1, m_nodeLauncher = -1;
    std::vector<tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback>> m_events;
    std::vector<std::unique_ptr<Pilot>> m_pilots;
    std::vector<int32_t> m_weaponInputTable;
    int32_t m_lastFoot = 2;
    bool m_big = false;
    bool m_completed = false;
    std::array<BoostRecord, kBoosters> m_boost;
    std::array<BoostGroup, 2> m_boostGroups;
    float m_boostLevel = 0.0f;
    float m_previousBoostLevel = 0.0f;
    uint8_t m_boostFlags = 0x01;
    int32_t m_boostState = 0;
    bool m_boostedThisStep = false;
    float m_nozzle[2] = {0.0f, 0.0f};
    int32_t m_previousAction = -1;
    // Online follow.
    float m_yawTarget = 0.0f;
    tpk::mt::Vector m_positionTarget{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_yawDone = true, m_positionDone = true;
    int32_t m_receivedBoost = 0;
    // The wreck: its contact sound, and where the object sits on the
    // ragdoll's first body (taken when it dies, so the matrix follows it).
    const tpk::TpoValue* m_ragdollContact = nullptr;
    RagdollDefaultContactCallback m_wreckContact;
    tpk::mt::Matrix m_onFirstBody = tpk::mt::kIdentityMatrix;
    bool m_followsFirstBody = false;
};
