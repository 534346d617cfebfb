#pragma once
// The laser marker that calls support fire. Its beam (LaserMarkerCommon,
// kind-2 target, ring mode 1) must rest on a point until a lock completes;
// the call then spends one round, posts a chat notice, says a radio line and
// counts down; at the end a child-bullet barrage falls on the point (modes 0
// and 1, following the beam when asked), or a sweep of 61 lasers is fired
// from 1000 units above the point across it (mode 2), every fourth with a
// blast. Its behaviour is a table state machine whose current action the
// owner's copy sends to the peers (weapon event 8); they replay it, the
// countdown carrying the emitter's random state so that barrages match.
//
// "custom_parameter": [0] int lock time in steps. "Ammo_CustomParameter":
// [0] int countdown steps, [1] int follow (1: the barrage follows the beam
// and the weapon stays committed), [2] two floats {follow speed per step,
// follow smoothing}, [3] int mode, [4] the strike node (the emitter node for
// modes 0 and 1; for mode 2 {custom parameter of the plain sweep lasers, of
// the blasting ones, a sound preset played once at the raised point, the
// blasting ones' hit sound}), [5] three talk tables (on the call, 120 steps
// before the strike, at its end).
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s, world units.
#include <cstdint>

#include "game/bullets/ChildBulletEmitter.h"
#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/LaserMarkerCommon.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_LaserMarkerCallFire : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    using Agent = StateMachineTable::Agent<Weapon_LaserMarkerCallFire>;
    static constexpr int32_t kStateEvent = 8;
    static constexpr int32_t kTargetKind = 2;
    static constexpr float kBeamWidth = 10.0f;
    static constexpr float kBeamWeight = 1.0f;
    static constexpr float kBeamSize = 0.0f;
    // Steps of the countdown after which the weapon commits (or lets go) and
    // before its end when the second line is said.
    static constexpr int32_t kCommitSteps = 120;
    static constexpr int32_t kLastLineSteps = 120;
    static constexpr int32_t kModeSweep = 2;
    static constexpr int32_t kSweepSteps = 60;
    static constexpr float kSweepHeight = 1000.0f;
    static constexpr float kSweepSpeed = 20.0f;
    static constexpr int32_t kSweepLife = 120;
    static constexpr float kSweepSize = 5.0f;
    static constexpr const char16_t* kRequestNotice = u"OnlineSys_IndirectRequest";

    // False, with "Weapon_LaserMarkerCallFire: custom_parameter entry 0
    // missing or of another type : <file>", without a numeric lock time.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_LaserMarkerCallFire(InitParam& param);
    ~Weapon_LaserMarkerCallFire() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // Actions (phase 0 enter, 1 update, 2 leave), registered in this order:
    // Idle, Aim, Countdown, Barrage, Barrage, Sweep, Barrage.
    void Idle(int32_t phase, void* a, void* b);
    void Aim(int32_t phase, void* a, void* b);
    void Countdown(int32_t phase, void* a, void* b);
    void Barrage(int32_t phase, void* a, void* b);
    void Sweep(int32_t phase, void* a, void* b);

    // Weapon event 8 with the current action (and in the countdown the
    // emitter's random state), from the owner's copy in an online mode.
    void SendState();
    bool IsCountdown() const { return m_agent.IsRunning(&Weapon_LaserMarkerCallFire::Countdown); }
    // The table index of Countdown, 255 when absent.
    uint8_t CountdownIndex() const { return m_agent.IndexOfFunction(&Weapon_LaserMarkerCallFire::Countdown); }
    bool IsRunning(Agent::Method action) const { return m_agent.IsRunning(action); }
    uint8_t CurrentActionIndex() const { return m_agent.GetCurrentActionIndex(); }
    uint64_t ActionCount() const { return m_table.table.Count(); }
    int32_t StepsInAction() const { return m_table.steps; }
    // Sweep lasers made since construction.
    int32_t SweepShots() const { return m_sweepShots; }

    LaserMarkerCommon& Beam() { return m_beam; }
    const LaserMarkerCommon& Beam() const { return m_beam; }
    ChildBulletEmitter& Emitter() { return m_emitter; }

    tpk::mt::Vector anchor{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector trackedPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector movingPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float lockTime = 0.0f;
    float lockCounter = 0.0f;
    bool tracking = false;
    bool committed = false;
    float followSpeed = 0.0f;
    float followSmoothing = 0.0f;
    tpk::mt::Matrix savedMatrix = tpk::mt::kIdentityMatrix;
    int32_t countdownLength = 0;
    int32_t countdownLeft = 0;
    int32_t mode = 0;
    int32_t follow = 0;
    const tpk::TpoValue* strikeNode = nullptr;
    const tpk::TpoValue* talkNode = nullptr;

private:
    void RegisterActions();
    bool Suppressed() const;
    bool OwnerIsRemote() const;
    void Talk(int32_t line);
    void FollowBeam();
    void FireSweepLaser(int32_t step);
    const tpk::TpoValue* StrikeElement(int32_t i) const;

    LaserMarkerCommon m_beam;
    ChildBulletEmitter m_emitter;
    StateMachineTable m_table;
    Agent m_agent;
    int32_t m_sweepShots = 0;
    int32_t m_sweepStep = 0;  // updates of the running sweep
};
