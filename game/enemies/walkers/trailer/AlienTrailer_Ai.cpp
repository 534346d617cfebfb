// The alien trailer's AI: six table actions that write the inputs a bound
// pad would (move, turn, high-power request). Its draws come from the AI
// random state; online, each kind of draw takes its own shared seed.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/TeamManager.h"

using tpk::mt::Vector;

namespace {

// Fills aiInput once per AI step and moves between six actions kept in a table. OnAiActivate reads
// the parameters, fills the table and makes the first draws; OnAiUpdate then clears the inputs,
// runs the ally search, lets a pending hit force the retreat and steps the current action. The
// walking actions go through Steer, which turns a point into move and turn inputs and remembers a
// turn in progress in turnLock between steps. Random choices are bracketed by SeedDraw, so peers
// that hold the same seed draw the same values.
constexpr float kPi = 3.14159265f;

// A missing array, a missing element and a non-finite number all read as 0, so the approach
// distances stay finite.
float Element(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    const float value = e ? e->GetFloat(0.0f) : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

enum Purpose : int32_t { kIdleTurnSeed = 0, kApproachSeed = 1, kWanderSeed = 2 };

}  // namespace

// ---- Draws ----

void AlienTrailer::SeedDraw(int32_t purpose, bool begin) {
    // Offline the draws simply advance seed2. Online each begin needs its matching end, or the
    // object would go on drawing from the shared seed.
    if (!IsOnlineMode()) return;
    uint64_t& shared = online.seeds[purpose];
    if (begin) {
        // Slot 3 keeps the seed from which the current wander choices are drawn, since the slot
        // itself is replaced when the draw ends.
        if (purpose == kWanderSeed) online.seeds[3] = shared;
        std::swap(seed2, shared);
        return;
    }
    // The purpose seed now holds the object's former seed; both go on from
    // its next value.
    seed2 = tpk::mt::RandomStep(shared);
}

void AlienTrailer::PickIdleTurn(int32_t lo, int32_t hi) {
    SeedDraw(kIdleTurnSeed, true);
    idleTurn = tpk::mt::RandomInt(seed2, lo, hi);
    SeedDraw(kIdleTurnSeed, false);
}

void AlienTrailer::PickApproach() {
    SeedDraw(kApproachSeed, true);
    // With limits 10 and 20, a draw of 0.25 gives 12.5. The distance comes before the repick
    // count, and peers must keep that order to agree.
    approachDistance = approachMin + tpk::mt::RandomFloat(seed2) * (approachMax - approachMin);
    approachRepick = tpk::mt::RandomInt(seed2, 1200, 1500);
    SeedDraw(kApproachSeed, false);
}

void AlienTrailer::PickWander() {
    SeedDraw(kWanderSeed, true);
    // The top bit of the draw picks the side; the two counts are 5 to 10 s and 40 to 60 s in
    // steps.
    wanderSign = (tpk::mt::RandomStep(seed2) >> 63) != 0 ? -1.0f : 1.0f;
    wanderPause = tpk::mt::RandomInt(seed2, 300, 600);
    wanderDuration = tpk::mt::RandomInt(seed2, 2400, 3600);
    SeedDraw(kWanderSeed, false);
}

// ---- Activation and the step ----

bool AlienTrailer::OnAiActivate() {
    ApplyLevel(aiStrength);
    const tpk::TpoDocument document = GetParameterDocument();
    aiType = document.GetInt(kKeyAiType, 0);
    aiBarrierRange = GameObjectBase::ParameterFloat(document, kKeyAiBarrierRange, 0.0f);
    const tpk::TpoValue* approach = document.FindValue(kKeyAiApproach);
    approachMin = Element(approach, 0);
    approachMax = Element(approach, 1);
    turnLock = 0;
    PickIdleTurn(0, 900);
    barrierRequest = 0;
    hitFlag = 0;
    // The registration order is the action numbering the peers share.
    aiAgent.Bind(&aiRecord, this);
    // Filled only once: a second activation would otherwise append the actions again.
    if (aiRecord.table.Count() == 0)
        aiRecord.table.AddMethods<AlienTrailer>(this, {&AlienTrailer::AiWait, &AlienTrailer::AiEscort,
                                                       &AlienTrailer::AiBarrier, &AlienTrailer::AiBarrierEnd,
                                                       &AlienTrailer::AiRetreat, &AlienTrailer::AiHold});
    // Types other than 0 start in AiHold, which never changes the action itself, and hits do not
    // move them to the retreat either.
    ChangeAi(aiType == 0 ? &AlienTrailer::AiWait : &AlienTrailer::AiHold);
    escortValid = 0;
    escortTarget = GetPosition();
    allySearch = tpk::mt::RandomInt(seed2, 60, 90);
    PickApproach();
    PickWander();
    aiInput.Clear();
    return true;
}

void AlienTrailer::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    aiInput.Clear();
    // A remote copy returns from the search before a new count is drawn, so its counter runs on
    // below 0 and this test does not fire again.
    if (--allySearch == 0) SearchEscortTarget();
    if (GameObject_MeshRouteExplorer* mesh = dynamic_cast<GameObject_MeshRouteExplorer*>(GetRouteExplorer().Get())) {
        // It leads toward the escorted ally, not toward the attack target.
        mesh->goalMode = GameObject_MeshRouteExplorer::kGoalPoint;
        mesh->goalPoint = escortTarget;
    }
    if (aiType == 0 && hitFlag) {
        hitFlag = 0;
        if (IsRemoteCopy()) online.pending |= kRequestHit;
        ChangeAi(&AlienTrailer::AiRetreat);
    }
    StateMachine::Step(aiRecord, context);
}

namespace {

// Scores the allies: the distance, or 5 x it + 50 before an ally's first
// encounter; the first of equal scores stays.
class EscortSearch final : public TeamManager::EnumCallback {
public:
    explicit EscortSearch(const AlienTrailer* self) : m_self(self) {}
    void Invoke(GameObjectBase* object) override {
        // Other trailers are skipped, so two of them never pick each other as escort.
        if (!object || object == m_self || dynamic_cast<const AlienTrailer*>(object)) return;
        const float d = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(object->GetPosition(), m_self->GetPosition()));
        // An ally 100 away that has met no enemy scores 550 and loses to one 500 away that has.
        const float score = object->encountered ? d : 5.0f * d + 50.0f;
        if (score < best) {
            best = score;
            chosen = object;
        }
    }
    float best = FLT_MAX;
    GameObjectBase* chosen = nullptr;

private:
    const AlienTrailer* m_self;
};

}  // namespace

void AlienTrailer::SearchEscortTarget() {
    if (IsRemoteCopy()) return;
    allySearch = tpk::mt::RandomInt(seed2, 60, 90);
    escortValid = 0;
    EscortSearch search(this);
    if (TeamManager* teams = TeamManager::GetInstance(); teams && team != kNoTeam) teams->EnumerateFriends(team, search);
    if (durability > 0.0f) {
        // Without an ally the trailer follows its live attack target instead. The position is a
        // snapshot that stays until the next search.
        GameObjectBase* target = search.chosen ? search.chosen : GetLiveTarget();
        if (target) {
            escortTarget = target->GetPosition();
            escortValid = 1;
        }
    }
    if (IsOnlineMode()) SendEscortEvent();
}

// Works on the bearing b to the point: 0 is straight ahead and positive is left. It either turns
// on the spot or drives, and returns true only when it is within distance and no turn was running.
bool AlienTrailer::Steer(const Vector& point, float distance, bool reverse) {
    Vector from = GetPosition();
    // A copy that is following its owner measures from the owner's reported position, not from
    // where its own body stands.
    if (IsRemoteCopy() && online.follow.enabled && !online.follow.stopped) from = online.follow.target;
    const Vector d = tpk::mt::Vec3Sub(point, from);
    const tpk::mt::Matrix& world = GetWorld();
    const float x = tpk::mt::Vec3Dot(d, world.GetRow(0));
    const float z = tpk::mt::Vec3Dot(d, world.GetRow(2));
    float b = (x == 0.0f && z == 0.0f) ? 0.0f : tpk::mt::WrapAngle(std::atan2(x, z));
    bool backwards = false;
    if (reverse && std::fabs(b) > 0.5f * kPi) {
        // A point almost behind, at b = 3.0, becomes about -0.14: the trailer backs up with a
        // small correction instead of turning round.
        b = b > 0.0f ? b - kPi : b + kPi;
        backwards = true;
    }
    // A locked turn runs until the bearing crosses 0, not just until it is under kTurnBearing, so
    // the trailer does not flicker between turning and driving at the threshold.
    if (turnLock == 1) {
        if (b < 0.0f)
            turnLock = 0;
        else
            aiInput.turn = 1.0f;
    } else if (turnLock == 2) {
        if (b > 0.0f)
            turnLock = 0;
        else
            aiInput.turn = -1.0f;
    }
    if (turnLock != 0) return false;
    const int32_t side = b > kTurnBearing ? 1 : 2;
    if (tpk::mt::Vec3Length(d) <= distance) {
        // In reach it idles while the point is roughly in front, and idleTurn counts down only
        // then. When the count runs out or the bearing grows too large, it turns toward the point.
        if (std::fabs(b) <= kIdleTurnBearing && idleTurn-- > 0) return true;
        PickIdleTurn(300, 900);
        turnLock = side;
        return true;
    }
    aiInput.move.z = backwards ? -1.0f : 1.0f;
    if (std::fabs(b) > kTurnBearing) turnLock = side;
    return false;
}

// ---- Actions ----

void AlienTrailer::AiWait(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const RouteExplorerHandle& explorer = GetRouteExplorer();
    if (explorer && !dynamic_cast<GameObject_MeshRouteExplorer*>(explorer.Get()) && moving) {
        // The flag guards Reverse, so the route is turned back once after a retreat and not on
        // each step.
        if (explorer->flee) {
            explorer->flee = 0;
            explorer->Reverse();
        }
        Steer(moveTarget, 0.0f, false);
    }
    if (encountered) ChangeAi(&AlienTrailer::AiEscort);
}

void AlienTrailer::AiEscort(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode() && !IsRemoteCopy()) SendActionEvent();
        return;
    }
    // A barrier request that arrives while there is no valid escort stays set and is answered once
    // there is one.
    if (phase != 1 || !encountered || !escortValid) return;
    const RouteExplorerHandle& explorer = GetRouteExplorer();
    if (!explorer) {
        // Without a route it cycles: wanderDuration steps of following, then wanderPause steps of
        // walking sideways, then a new draw.
        if (wanderDuration > 0) {
            --wanderDuration;
            Steer(escortTarget, approachDistance, false);
        } else if (wanderPause > 0) {
            --wanderPause;
            aiInput.move.x = wanderSign;
        } else {
            PickWander();
            Steer(escortTarget, approachDistance, false);
        }
    } else if (moving) {
        if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(escortTarget, GetPosition())) >= approachDistance) {
            if (explorer->flee) {
                explorer->flee = 0;
                explorer->Reverse();
            }
            Steer(moveTarget, 0.0f, false);
        }
    }
    if (--approachRepick <= 0) PickApproach();
    if (barrierRequest) {
        if (IsRemoteCopy()) online.pending |= kRequestBarrier;
        ChangeAi(&AlienTrailer::AiBarrier);
    }
}

void AlienTrailer::AiBarrier(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Cleared on entry, or the check below would restart the action on every step.
        barrierRequest = 0;
        if (IsOnlineMode() && !IsRemoteCopy()) SendActionEvent();
        return;
    }
    if (phase != 1) return;
    if (barrierRequest) {
        // A new request holds the dome up for the full time again.
        if (IsRemoteCopy()) online.pending |= kRequestBarrier;
        ChangeAi(&AlienTrailer::AiBarrier);
        return;
    }
    // The input is a toggle, so it is pressed only until the high-power state runs; pressing on
    // would lower the dome again.
    if (!IsWalkState(&AlienTrailer::State_HighPower)) aiInput.highPower = 1;
    if (aiRecord.time >= kBarrierSeconds) ChangeAi(&AlienTrailer::AiBarrierEnd);
}

void AlienTrailer::AiBarrierEnd(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // Presses until the walk machine is seen lowering the dome. AiEscort then announces the change
    // on entry.
    if (IsWalkState(&AlienTrailer::State_HighPowerEnd)) {
        ChangeAi(&AlienTrailer::AiEscort);
        return;
    }
    aiInput.highPower = 1;
}

void AlienTrailer::AiRetreat(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode() && !IsRemoteCopy()) SendActionEvent();
        return;
    }
    if (phase != 1) return;
    if (IsWalkState(&AlienTrailer::State_HighPower)) aiInput.highPower = 1;
    const RouteExplorerHandle& explorer = GetRouteExplorer();
    if (!explorer) {
        if (GameObjectBase* target = GetLiveTarget()) {
            // Aims at a point far beyond the trailer on the side away from the target, and reverse
            // steering lets it back off while still facing the enemy.
            Vector away = tpk::mt::Vec3Sub(GetPosition(), target->GetPosition());
            tpk::mt::Vec3Normalize(away);
            Steer(tpk::mt::Vec3Add(GetPosition(), tpk::mt::Vec3Scale(away, kRetreatReach)), 0.0f, true);
        }
    } else if (moving) {
        if (explorer->flee != 1) {
            explorer->flee = 1;
            explorer->Reverse();
        }
        Steer(moveTarget, 0.0f, true);
    }
    const float speed = WalkSpeed();
    // At a walk speed of 3 the retreat lasts 5 s, at 6 it lasts 2.5 s. At speed 0 the division is
    // skipped and the retreat goes on.
    if (speed > 0.0f && aiRecord.time >= kRetreatDistance / speed) ChangeAi(&AlienTrailer::AiEscort);
}

void AlienTrailer::AiHold(int32_t phase, void*, void*) {
    if (phase == 1 && !IsWalkState(&AlienTrailer::State_HighPower)) aiInput.highPower = 1;
}
