#pragma once
// The fields of the soldier AI (SoldierBase_Ai.cpp): the AI state machine
// and its clock, where the soldier keeps itself (anchor, wander and offset,
// look jitter), its wall handling (jump probe, avoidance), its attack target
// and fire pattern, its talk timers and its route recovery. Part of the
// soldier; main thread, inside the AI pass. Everything random is drawn from
// the soldier's AI seed (GameObjectBase::seed2). Times in fixed steps of
// 1/60 s, distances in world units, angles in radians.
#include <cfloat>
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "game/objects/StateMachine.h"
#include "platform/physics/Body.h"

class SoldierBase;

struct SoldierAiState {
    // The constants of the AI.
    static constexpr float kStopDistance = 1.0f;
    static constexpr float kSpeedScale = 1.0f;
    static constexpr float kTurnScale = 0.05f;
    static constexpr float kWanderRadiusMin = 3.0f;
    static constexpr float kWanderRadiusMax = 10.0f;
    static constexpr float kAttackSpread = 2.0f;
    static constexpr float kJoinDistance = 10.0f;
    static constexpr int32_t kStartCountdown = 1800;
    static constexpr int32_t kStartCountdownAfterLoss = 600;
    static constexpr int32_t kJoinCountdownAfterLoss = 300;
    static constexpr int32_t kStuckSteps = 3600;
    static constexpr int32_t kVictoryDelay = 5;
    static constexpr uint32_t kProbeFilterInfo = 19;

    StateMachine::RunRecord record;
    StateMachine::Agent<SoldierBase> agent;
    int32_t steps = 0;
    tpk::mt::Vector anchor{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector leaderMotion{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector lastLeaderPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t wanderTimer = 0;
    tpk::mt::Vector wanderVector{0.0f, 0.0f, 0.0f, 1.0f};
    bool wanderActive = true;
    float wanderRadiusMin = kWanderRadiusMin;
    float wanderRadiusMax = kWanderRadiusMax;
    float attackSpread = kAttackSpread;
    tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t jitterTimer = 0;
    tpk::mt::Vector jitter{0.0f, 0.0f, 0.0f, 1.0f};
    float speedFactor = 0.1f;
    pal::physics::Ref<pal::physics::AabbPhantom> probe;
    int32_t jumpProbeTimer = 120;
    int32_t avoidTimer = 0;
    tpk::mt::Vector avoidDirection{0.0f, 0.0f, 0.0f, 1.0f};
    bool avoidSide = false;
    tpk::ut::WeakPtr<xgs::game::SceneObject> target;
    int32_t targetSearchTimer = 0;
    int32_t lastHostileCount = 0;
    int32_t burstPause = 0;
    int32_t burstLength = 0;
    bool fireAllowed = false;
    int32_t statusTalkTimer = 0;
    int32_t rangeTalkTimer = 0;
    int32_t runTalkCooldown = 60;
    int32_t runSteps = 0;
    int32_t victoryCountdown = -1;
    bool lowHealthSaid = false;
    int32_t damageTalkMark = 0;
    float lastDurability = 0.0f;
    bool reloadSaid = false;
    int32_t joinCountdown = 10;
    int32_t captureTalkTimer = 0;
    bool leaderOnRoute = false;
    float closestRouteDistance = FLT_MAX;
    int32_t stuckTimer = 0;
    // Whether the last DriveTowards followed a moving route.
    bool onRoute = false;
};
