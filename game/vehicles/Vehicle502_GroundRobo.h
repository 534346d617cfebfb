#pragma once
// The small two-legged ground robot (the table's "Vehicle502_GroundRobo"):
// seat 0's soldier walks it in eight blended directions, turns it on the
// spot, jumps it along the stick, side-steps it (dodge on the first
// trigger with the stick sideways), raises and lowers its weapon arm and
// fires up to three weapons (second trigger, button bits 4 and 5). Its
// headlights shine when the map is dark. Destroyed, it falls into a burning
// ragdoll: fire bursts, a final explosion, and it is gone a second later.
//
// Its body is a clinging sphere (CharacterControl_Cling) it steers by
// velocity; the main layer carries the body's clips, the "weapon" layer
// the arm's aim pose. Ten actions in a table run it (Stand .. DestroyEnd);
// each sets the operations it allows (walk 1, turn 2, fire 4, jump 8,
// dodge 16).
//
// Threads: main thread, inside the scene passes. Ownership: the scene
// system's lists own it; it owns its body and headlights. Units: world
// units, steps of 1/60 s, radians.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/ModelLocator.h"
#include "animation_physics/physics/CharacterControl_Cling.h"
#include "game/effects/Spotlight.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleBase.h"

class Vehicle502_GroundRobo : public VehicleBase {
public:
    static constexpr const char16_t* kClassName = u"Vehicle502_GroundRobo";
    static constexpr const char16_t* kKeyClingSetting = u"cling_setting";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kLightMask = u"SpotlightMask01.dds";
    static constexpr uint32_t kBodyLayer = 18;
    static constexpr float kSmoothing = 0.1f;
    static constexpr float kMoving = 0.01f;
    static constexpr float kAimRate = 0.02f;
    static constexpr float kRootMotionScale = 59.999996f;
    static constexpr int32_t kInputHold = 31;
    // A copy's walk sync plays the received snapshots at the smoothed walk
    // speed x this (the distance of a step).
    static constexpr float kSyncStepFactor = 0.16666667f;
    // The record's flag bits.
    enum SendBit : uint8_t { kSendInputs = 1, kSendPitch = 2, kSendWalk = 4, kSendAction = 8, kSendLaunch = 16 };

    enum Operation : uint8_t { kOpWalk = 1, kOpTurn = 2, kOpFire = 4, kOpJump = 8, kOpDodge = 16, kOpAll = 31 };
    enum Action : int32_t {
        kStand, kWalk, kJumpBegin, kJumpUp, kJumpDown, kLanding, kDodgeL, kDodgeR, kDestroy, kDestroyEnd,
        kActionCount
    };
    enum SeRow : int32_t { kSeHit, kSeDestruction, kSeBurst, kSeFinal, kSeBoard, kSeAlight };
    enum Clip : int32_t {
        kClipStand, kClipTurnL, kClipTurnR, kClipWalkF, kClipWalkB, kClipWalkL, kClipWalkR,
        kClipJumpBegin, kClipJumpUp = kClipJumpBegin + 5, kClipJumpDown = kClipJumpUp + 5,
        kClipLanding = kClipJumpDown + 5, kClipDodgeL = kClipLanding + 5, kClipDodgeR, kClipDestroy, kClipCount
    };
    enum VariableIndex : int32_t { kVarWalkSpeed, kVarTurnSpeed, kVarTurnRate, kVarDirLerp, kVarAngle, kVarCount };

    // ---- Pure rules ----
    // Sector 0-3 (forward, left, back, right) and the fraction within it;
    // false when |v| is below the minimum.
    static bool DirectionSector(const tpk::mt::Vector& v, float minimum, int32_t& sector, float& fraction);
    // 0 the base clip; 1 .. 4 "_f", "_l", "_b", "_r".
    static int32_t VariantIndex(const tpk::mt::Vector& v, float minimum);
    // The dodge a stick asks for: DodgeL, DodgeR, or -1.
    static int32_t DodgeAction(float moveX);
    // The destroy action's fire bursts: steps 61..180 that are multiples of 8.
    static bool IsBurstStep(int32_t step);
    static tpk::mt::Vector Smooth(const tpk::mt::Vector& smoothed, const tpk::mt::Vector& target);

    struct InitParam : VehicleBase::InitParam {};

    explicit Vehicle502_GroundRobo(InitParam& param);
    ~Vehicle502_GroundRobo() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnlineUpdate() override;

    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }

    int32_t CurrentAction() const;
    void ChangeAction(int32_t action);
    uint8_t GetOperations() const { return m_operations; }
    const tpk::mt::Vector& GetWalkVelocity() const { return m_walk; }
    float GetAimPitch() const { return m_aimPitch; }
    int32_t GetActionSteps() const { return m_table.steps; }
    size_t HeadlightCount() const { return m_lights.size(); }
    bool HeadlightOn(size_t i) const { return i < m_lights.size() && m_lights[i]->light.m_enabled; }
    int32_t GetInputAge() const { return m_inputAge; }
    float GetReceivedPitch() const { return m_receivedPitch; }
    // Whether the correction of this step's walk sync applies, and its velocity.
    bool HasSyncCorrection() const { return m_corrected; }
    const tpk::mt::Vector& GetSyncCorrection() const { return m_correction; }
    // The body's foot point (the sphere's centre less its radius along its up).
    tpk::mt::Vector FootPosition() const;
    // Stand, Walk and Landing while clinging: the sync holds a grounded snapshot.
    bool IsGroundedForSync() const;

    xgs::havok::CharacterControl_Cling cling;
    net::WalkCharacterSyncControl walkSync;
    MoveBounds bounds;
    SeManager sounds;

    // The inputs of the step (seat 0's).
    struct Inputs {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector view{0.0f, 0.0f, 0.0f, 1.0f};
        bool jump = false, fire = false, weapon1 = false, weapon2 = false, dodge = false;
    } inputs;

private:
    struct Headlight {
        tpm::ModelLocator locator;
        Spotlight light;
    };

    void StandAction(int32_t phase, void* a, void* b);
    void WalkAction(int32_t phase, void* a, void* b);
    void JumpBeginAction(int32_t phase, void* a, void* b);
    void JumpUpAction(int32_t phase, void* a, void* b);
    void JumpDownAction(int32_t phase, void* a, void* b);
    void LandingAction(int32_t phase, void* a, void* b);
    void DodgeLAction(int32_t phase, void* a, void* b);
    void DodgeRAction(int32_t phase, void* a, void* b);
    void DestroyAction(int32_t phase, void* a, void* b);
    void DestroyEndAction(int32_t phase, void* a, void* b);
    void AimPose(int32_t phase, void* a, void* b);

    void ReadInputs();
    void Play(int32_t clip, float speed, bool restart = false);
    void PlayVariant(int32_t base, const tpk::mt::Vector& v, float speed);
    bool Finished() const;
    void SetVariable(int32_t v, float value);
    float GetVariable(int32_t v) const;
    float Setup(int32_t i, float fallback) const;
    tpk::mt::Vector LocalBodyVelocity() const;
    void PlayRow(int32_t row, const tpk::mt::Vector& at);
    void RecordLocalSync();
    void FollowWalkSync();

    StateMachineTable m_table;
    StateMachineTable::Agent<Vehicle502_GroundRobo> m_agent;
    StateMachine::RunRecord m_armRecord;
    StateMachine::Agent<Vehicle502_GroundRobo> m_arm;
    int32_t m_weaponLayer = -1;
    int32_t m_clips[kClipCount];
    int32_t m_aimClip = -1;
    int32_t m_armNode = -1;
    int32_t m_vars[kVarCount] = {-1, -1, -1, -1, -1};
    uint8_t m_operations = kOpAll;
    bool m_pilotPresent = false;
    bool m_dead = false;
    std::vector<float> m_setup;
    std::vector<std::unique_ptr<Headlight>> m_lights;
    tpk::mt::Vector m_walkTarget{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_walk{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_push{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_turnTarget{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_turn{0.0f, 0.0f, 0.0f, 1.0f};
    float m_aimPitch = 0.0f;
    float m_receivedPitch = 0.0f;
    int32_t m_sendCounter = 0;
    int32_t m_inputAge = 0;
    tpk::mt::Vector m_correction{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_corrected = false;
};
