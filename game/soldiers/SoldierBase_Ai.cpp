// The soldier AI: soldiers no player controls write the input a pad would
// (move stick, aim deltas, jump and fire buttons) and let the human and the
// weapon sets act on it. They follow a formation leader, wander near an
// anchor, attack the nearest encountered hostile in bursts, walk around
// walls and jump low ones, recover from a stuck route and talk.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/TalkManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/physics/Query.h"
#include "platform/physics/World.h"

namespace {

using tpk::mt::Vector;

constexpr float kPi = 3.14159265f;
constexpr Vector kUp{0.0f, 1.0f, 0.0f, 1.0f};
// Beyond this (squared) the avoidance steers by the anchor's direction and turns slower.
constexpr float kFarSquared = 2500.0f;
// Reported as the distance left while on a route. The stick strength there comes from routeSpeed,
// so this value does not set the speed.
constexpr float kRouteDistance = 500.0f;

float DistanceSquared(const Vector& a, const Vector& b) { return tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(a, b)); }

Vector Flat(const Vector& v) { return {v.x, 0.0f, v.z, 1.0f}; }

// Lengthened to at least `least`; a zero vector stays zero.
Vector AtLeast(Vector v, float least) {
    const float length = tpk::mt::Vec3Length(v);
    if (length > 0.0f && length < least) tpk::mt::Vec3SetLength(v, least);
    return v;
}

// A positive angle turns +z towards +x: (0, 0, 1) turned by half of pi becomes (1, 0, 0). Height
// and length are kept.
Vector TurnAboutVertical(const Vector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

}  // namespace

// ---------------------------------------------------------------------------
// Searches

class SoldierBase::SearchNearPlayer final : public TeamManager::EnumCallback {
public:
    explicit SearchNearPlayer(SoldierBase* soldier) : m_soldier(soldier) {}
    // Keeps the nearest living human within kJoinDistance. It does not test for a player, so the
    // team the caller enumerates decides who can be found.
    void Invoke(GameObjectBase* object) override {
        auto* human = dynamic_cast<HumanBase*>(object);
        if (!human || human == m_soldier || human->durability <= 0.0f) return;
        const float d = std::sqrt(DistanceSquared(human->GetPosition(), m_soldier->GetPosition()));
        if (d < m_best && d < SoldierAiState::kJoinDistance) {
            m_best = d;
            found = human;
        }
    }
    HumanBase* found = nullptr;

private:
    SoldierBase* m_soldier;
    float m_best = FLT_MAX;
};

// Gives two results from one pass: the nearest encountered object as the target, and the number of
// all enumerated objects, from which AiSearchTarget detects reinforcements.
class SoldierBase::SearchAttackTarget final : public TeamManager::EnumCallback {
public:
    explicit SearchAttackTarget(SoldierBase* soldier) : m_soldier(soldier) {}
    void Invoke(GameObjectBase* object) override {
        // Counted before the encountered test, so hostiles that cannot be targeted yet still count
        // towards reinforcements.
        ++count;
        if (!object->encountered) return;
        const float d = DistanceSquared(object->GetPosition(), m_soldier->GetPosition());
        if (d < m_best) {
            m_best = d;
            found = object;
        }
    }
    GameObjectBase* found = nullptr;
    int32_t count = 0;

private:
    SoldierBase* m_soldier;
    float m_best = FLT_MAX;
};

// ---------------------------------------------------------------------------
// Activation

bool SoldierBase::OnAiActivate() {
    // An aiStrength of 10 is the neutral value, and 15 gives 1.5 times the durability and damage.
    // The maximum is worked out from baseDurability, so activating again does not multiply an
    // already scaled value.
    const float strength = aiStrength / 10.0f;
    const GameDataLink::AiSoldierFactors factors = GetGameData().GetAiSoldierFactors();
    maxDurability = strength * baseDurability * factors.durability;
    durability = maxDurability;
    aiDamageFactor = strength * factors.damage;

    // A reference, so that each draw advances the soldier's own generator. Adding or reordering
    // draws changes the values that follow.
    uint64_t& seed = seed2;
    ai.steps = 0;
    ai.anchor = GetPosition();
    ai.wanderActive = true;
    ai.wanderRadiusMin = SoldierAiState::kWanderRadiusMin;
    ai.wanderRadiusMax = SoldierAiState::kWanderRadiusMax;
    ai.attackSpread = SoldierAiState::kAttackSpread;
    ai.jitterTimer = 0;
    // Scales the distance left into stick strength in DriveTowards, so soldiers begin to slow down
    // at different distances from their goal.
    ai.speedFactor = 0.05f + 0.1f * tpk::mt::RandomFloat(seed);
    // Created once and kept over later activations; it is added to the world just below only if it
    // is not in one already.
    if (!ai.probe) ai.probe = pal::physics::AabbPhantom::Create({}, SoldierAiState::kProbeFilterInfo);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    if (pal::physics::World* world = holder ? holder->GetWorld() : nullptr) {
        if (ai.probe && !ai.probe->GetWorld()) world->AddPhantom(ai.probe.Get());
    }
    // Counts down only while the soldier touches a wall, so the first jump takes 120 steps of
    // contact and later tries take 60.
    ai.jumpProbeTimer = 120;
    ai.avoidTimer = 0;
    ai.avoidSide = false;
    ai.target.Reset();
    ai.targetSearchTimer = 0;
    ai.lastHostileCount = 0;
    ai.burstLength = tpk::mt::RandomInt(seed, 0, 30) + 45;
    ai.burstPause = tpk::mt::RandomInt(seed, 0, 30) + 45;
    ai.fireAllowed = false;
    ai.agent.ChangeState(&SoldierBase::AiWait);
    ai.statusTalkTimer = tpk::mt::RandomInt(seed, 0, 5400);
    ai.rangeTalkTimer = 0;
    ai.runTalkCooldown = 60;
    ai.runSteps = 0;
    // Negative means no fight to celebrate: the victory line stays silent until AiTalk has seen a
    // live target.
    ai.victoryCountdown = -1;
    ai.lowHealthSaid = false;
    ai.damageTalkMark = 0;
    ai.lastDurability = 0.0f;
    ai.reloadSaid = false;
    ai.joinCountdown = 10;
    ai.captureTalkTimer = 0;
    aiStartCountdown = SoldierAiState::kStartCountdown;
    ai.leaderOnRoute = false;
    // The largest float makes the first route step count as progress, which arms stuckTimer before
    // it can run out.
    ai.closestRouteDistance = FLT_MAX;
    ai.stuckTimer = 0;
    ai.wanderTimer = talkCategory == 1 ? 1200 : tpk::mt::RandomInt(seed, 0, 900) + 300;
    return true;
}

// The flat vector from leader to soldier becomes the wander vector, and clearing wanderActive
// makes AiWander use it at its own length instead of scaling it to the waypoint width.
void SoldierBase::OnJoinFormation(GameObjectBase* leader, bool keepOffset) {
    ai.wanderVector = Flat(tpk::mt::Vec3Sub(GetPosition(), leader->GetPosition()));
    ai.wanderActive = false;
    // With keepOffset the wander timer is left running, so the place is held until that timer next
    // runs out. Without it a fresh delay of at least 300 steps is drawn.
    if (keepOffset) {
        ai.wanderVector = AtLeast(ai.wanderVector, leader->formationValue);
        ai.offset = ai.wanderVector;
    } else {
        ai.wanderTimer = tpk::mt::RandomInt(seed2, 0, 900) + 300;
    }
}

void SoldierBase::OnRemove() {
    GameObjectBase::OnRemove();
    // The phantom leaves the world here but the object is kept, so OnAiActivate can add the same
    // probe again.
    if (ai.probe && ai.probe->GetWorld()) ai.probe->GetWorld()->RemovePhantom(ai.probe.Get());
}

// ---------------------------------------------------------------------------
// The step

void SoldierBase::OnAiUpdate(const xgs::game::UpdateContext& context) {
    ++ai.steps;
    // The steps below write only the inputs they want, so the previous step's stick and buttons
    // have to go first, or a single jump press would carry on.
    ClearInput();
    GameObjectBase::OnAiUpdate(context);
    if (durability <= 0.0f) return;
    // The order matters: the leader sets the anchor, wandering derives the offset from it, and the
    // route step then overrides both. Target and burst follow, so that the state machine step at
    // the end works with this step's values.
    AiFollowLeader();
    AiWander();
    AiRouteStep();
    bool noticed = false, reinforcements = false;
    AiSearchTarget(&noticed, &reinforcements);
    AiBurst();
    AiTalk(noticed, reinforcements);
    StateMachine::Step(ai.record, context);
}

void SoldierBase::AiFollowLeader() {
    // With a leader the anchor moves along each step. Without one it is left alone, so a soldier
    // whose leader has fallen goes on wandering around the last place the leader was seen.
    if (GameObjectBase* leader = GetFormationLeader()) {
        const Vector at = leader->GetPosition();
        ai.anchor = at;
        ai.leaderOnRoute = static_cast<bool>(leader->GetRouteExplorer());
        if (leader->durability <= 0.0f) {
            ai.joinCountdown = SoldierAiState::kJoinCountdownAfterLoss;
            LeaveFormation();
            ReleaseRouteExplorer();
            SyncJoinFormation(nullptr, false);
            // The minimum keeps a countdown that is already shorter from being lengthened.
            aiStartCountdown = std::min(aiStartCountdown, SoldierAiState::kStartCountdownAfterLoss);
        }
        // Points from the new position back to the old one. AiFollow uses only its horizontal
        // length, so the sign does not matter there.
        ai.leaderMotion = tpk::mt::Vec3Sub(ai.lastLeaderPosition, at);
        ai.lastLeaderPosition = at;
        return;
    }
    if (autoJoin) {
        SearchNearPlayer search(this);
        if (TeamManager* teams = TeamManager::GetInstance()) teams->EnumerateTeam(0, search);
        HumanBase* player = search.found;
        // The nearest human is dropped here, not replaced by the next nearest, so online the
        // soldier stays unattached while a remote copy is the closest one.
        if (player && IsOnlineMode() && player->IsRemoteCopy()) player = nullptr;
        if (player) {
            JoinFormation(player, false);
            SyncJoinFormation(player, false);
            // Limits how often joining is announced: starting from 10, the first eleven joins
            // speak and later ones are silent until the loss of a leader sets the count again.
            if (ai.joinCountdown-- >= 0) Say(u"合流");
            // With no jitter the idle look point has the anchor's x and z, so the soldier faces
            // its new leader for at least 180 steps before looking around.
            ai.jitter = {0.0f, 0.0f, 0.0f, 1.0f};
            ai.jitterTimer = tpk::mt::RandomInt(seed2, 0, 120) + 180;
            SendAiEvent(kAiWander);
            SendAiEvent(kAiJitter);
        }
    }
    ai.leaderMotion = {0.0f, 0.0f, 0.0f, 1.0f};
}

void SoldierBase::AiWander() {
    uint64_t& seed = seed2;
    // The timer is tested before it is decremented: a value of 3 lets three calls pass and picks a
    // new vector on the fourth.
    if (ai.wanderTimer-- < 1) {
        ai.wanderActive = true;
        ai.wanderTimer = tpk::mt::RandomInt(seed, 0, 900) + 900;
        Vector v = tpk::mt::RandomDirectionInCone(kUp, 0.0f, kPi, seed);
        v.y = 0.0f;
        const float length = ai.wanderRadiusMin + tpk::mt::RandomFloat(seed) * (ai.wanderRadiusMax - ai.wanderRadiusMin);
        // The length is set after the height is removed, so the horizontal distance is exactly the
        // one drawn.
        tpk::mt::Vec3SetLength(v, std::max(length, 0.0f));
        ai.wanderVector = v;
        SendAiEvent(kAiWander);
    }
    if (ai.wanderActive) {
        // The width comes from the waypoint while the applied flags hold AiUpdate, else from
        // wayPointValue2. A negative value means none is given, and 10 remains if neither applies.
        float width = 10.0f;
        if ((GetAppliedFlags() & UpdateFlags::AiUpdate) && wayPointWidth >= 0.0f) width = wayPointWidth;
        else if (wayPointValue2 >= 0.0f) width = wayPointValue2;
        // Maps the wander radius onto the width: with a width of 10, a vector of the maximum
        // radius gives an offset of 10 and one of half that radius gives 5.
        ai.offset = tpk::mt::Vec3Scale(ai.wanderVector, width / ai.wanderRadiusMax);
        ai.offset.w = 1.0f;
    } else {
        ai.offset = ai.wanderVector;
    }
    // Applied after the scaling, which can shrink the offset below the distance to be kept from
    // the leader.
    if (GameObjectBase* leader = GetFormationLeader()) ai.offset = AtLeast(ai.offset, leader->formationValue);

    if (ai.jitterTimer-- < 1) {
        ai.jitterTimer = tpk::mt::RandomInt(seed, 0, 450) + 150;
        // A random direction of length 10 gets 3.5 added along the offset before being set back to
        // 10, which favours looking outwards, away from the anchor.
        Vector j = tpk::mt::Vec3Scale(tpk::mt::RandomDirectionInCone(kUp, 0.0f, kPi, seed), 10.0f);
        Vector o = ai.offset;
        tpk::mt::Vec3SetLength(o, 3.5f);
        j = tpk::mt::Vec3Add(j, o);
        tpk::mt::Vec3SetLength(j, 10.0f);
        // Folds downward looks up and flattens them: (6, -8, 0) becomes (6, 0.8, 0), so the look
        // point is at most 1 above the soldier's position.
        j.y = std::fabs(j.y) * 0.1f;
        j.w = 1.0f;
        ai.jitter = j;
        SendAiEvent(kAiJitter);
    }
    // A look back across the anchor, against the offset, costs three counts a step instead of one,
    // so a timer of 300 ends after about 100 steps.
    if (tpk::mt::Vec3Dot(ai.offset, ai.jitter) < 0.0f) ai.jitterTimer -= 2;
}

void SoldierBase::AiRouteStep() {
    if (!GetRouteExplorer() || !moving) return;
    // Without a leader the anchor still holds the previous step's route target, so a difference of
    // more than 1 below means that the target has changed.
    const Vector before = ai.anchor;
    ai.anchor = moveTarget;
    ai.offset = {0.0f, 0.0f, 0.0f, 1.0f};
    ai.jitter = {0.0f, 0.0f, 0.0f, 1.0f};
    const float d = std::sqrt(DistanceSquared(GetPosition(), ai.anchor));
    // Progress means getting at least 2 closer than the best so far: from a best of 20, 18.5 does
    // not count but 17.9 does. The best is updated only then, so slow progress adds up, while
    // shuffling on the spot lets stuckTimer run out.
    if (d < ai.closestRouteDistance - 2.0f || DistanceSquared(ai.anchor, before) > 1.0f) {
        ai.closestRouteDistance = d;
        ai.stuckTimer = SoldierAiState::kStuckSteps;
        return;
    }
    if ((poseFlags & HumanPose::HoldVelocity) || durability <= 0.0f) return;
    // A remote copy counts down as well but is not moved from here.
    if (ai.stuckTimer-- < 1 && !IsRemoteCopy()) {
        // A forced return to the route after a waypoint time-out.
        if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) rigid->SetPosition(xgs::havok::ToPhysics(ai.anchor));
        // The rigid body and the world matrix both have to move, or physics and object would
        // disagree on the place. Row 3 is the translation; the other rows keep the facing.
        tpk::mt::Matrix world = GetWorld();
        world.SetRow(3, {ai.anchor.x, ai.anchor.y, ai.anchor.z, 1.0f});
        SetWorld(world);
        SendRecoverEvent(ai.anchor);
    }
}

void SoldierBase::AiSearchTarget(bool* noticed, bool* reinforcements) {
    // On steps without a search the caller's two flags stay false and the old target is kept.
    if (ai.targetSearchTimer-- >= 1) return;
    ai.targetSearchTimer = tpk::mt::RandomInt(seed2, 0, 60) + 60;
    if (team == kNoTeam) {
        ai.target.Reset();
        return;
    }
    SearchAttackTarget search(this);
    if (TeamManager* teams = TeamManager::GetInstance()) teams->EnumerateHostiles(team, search);
    if (!search.found) {
        ai.target.Reset();
    } else {
        // Locked before the target is overwritten: being noticed is reported only if the previous
        // target was gone or dead, so switching between live targets stays silent.
        const LockedGameObject before = LockGameObject(ai.target);
        *noticed = ai.steps > 60 && !(before.object && before.object->durability > 0.0f);
        ai.target = tpk::ut::WeakPtr<xgs::game::SceneObject>(search.found->LockSelf());
    }
    *reinforcements = ((search.count - ai.lastHostileCount > 10) || (ai.lastHostileCount == 0 && search.count > 0)) &&
                      ai.steps > 900;
    // Stored after the comparison above, which needs the old count: a rise from 5 to 15 is no
    // reinforcement, a rise to 16 is, and so is any rise from zero, once 900 steps have passed.
    ai.lastHostileCount = search.count;
    SendAiEvent(kAiTargetSearch);
}

// Alternates pause and fire. With a pause of 60 and a length of 30 the soldier holds fire for 60
// steps and may fire for 31, because the step that draws the next pair still allows fire.
void SoldierBase::AiBurst() {
    if (ai.burstPause != 0) {
        ai.fireAllowed = false;
        --ai.burstPause;
    } else {
        if (ai.burstLength == 0) {
            ai.burstLength = tpk::mt::RandomInt(seed2, 0, 15) + 30;
            ai.burstPause = tpk::mt::RandomInt(seed2, 0, 30) + 60;
            SendAiEvent(kAiBurst);
        } else {
            --ai.burstLength;
        }
        ai.fireAllowed = true;
    }
    // Overrides the result without stopping the counters, so the rhythm runs on during a capture.
    if (captureState != 0) ai.fireAllowed = false;
}

void SoldierBase::Say(const char16_t* table) {
    TalkManager* talk = TalkManager::GetInstance();
    // Callers set their flags and timers whether or not anything is said, so a line lost while
    // talk is disabled is not made up for later.
    if (talk && talk->enabled) talk->RandomTalk(this, table);
}

void SoldierBase::AiTalk(bool noticed, bool reinforcements) {
    if (durability < 0.5f * maxDurability && !ai.lowHealthSaid) {
        ai.lowHealthSaid = true;
        Say(u"体力低下");
    }
    // On the first call there is no earlier durability to compare with, so it only records the
    // current one.
    if (ai.damageTalkMark == 0) {
        ai.damageTalkMark = -1;
    } else if (durability < ai.lastDurability) {
        // In capture states 2 and 3 the damage line gives way to the lines from TalkCapture.
        if (captureState != 2 && captureState != 3) Say(u"ダメージ");
        ai.damageTalkMark = tpk::mt::RandomInt(seed2, 0, 300) + 300;
    }
    ai.lastDurability = durability;

    bool reload = false;
    for (const WeaponSet& set : m_sets) {
        const WeaponBase* w = set.current;
        // A weapon counts as reloading only when it is empty, its fire wait is over and none of
        // its spawned objects remain. One such weapon in any set is enough, and the line is said
        // once until no weapon qualifies.
        if (w && w->ammo < 1 && w->fireWait < 1 && w->GetSpawnedObjects().empty() && w->reloadCounter != 0) reload = true;
    }
    if (!reload) {
        ai.reloadSaid = false;
    } else if (!ai.reloadSaid) {
        Say(u"リロード");
        ai.reloadSaid = true;
    }

    if (reinforcements) Say(u"増援出現");
    else if (noticed) Say(u"気付かれた");

    const LockedGameObject target = LockGameObject(ai.target);
    if (target.object && target.object->durability > 0.0f) {
        // Rearmed on each step with a live target. Once the target is lost it counts down, speaks
        // on reaching 0, drops to -1 on the next step and rests there; a new live target in time
        // prevents the line.
        ai.victoryCountdown = SoldierAiState::kVictoryDelay;
    } else if (ai.victoryCountdown >= 0 && --ai.victoryCountdown == 0) {
        Say(u"勝利");
    }
}

// ---------------------------------------------------------------------------
// Driving

float SoldierBase::DriveTowards(float stopDistance, float speedScale, float turnScale, const Vector& anchor,
                                const Vector& offset, const Vector& look) {
    if (durability <= 0.0f) return 0.0f;
    const Vector position = GetPosition();
    // A remote copy under active sync measures its way from the synced target instead of its own
    // position. The aim at the end still starts from its own position.
    const Vector from = IsRemoteCopy() && syncControl.enabled && !syncControl.stopped ? syncControl.target : position;
    const Vector d = tpk::mt::Vec3Sub(anchor, from);
    Vector goal{d.x + offset.x, 0.0f, d.z + offset.z, 1.0f};
    if (IsRemoteCopy()) aiNetworkGoal = goal;
    // What is left beyond the stop distance: a goal of (6, 0, 8) with a stop distance of 3 leaves
    // 7. Zero or less means close enough, and off a route the soldier then only turns.
    float r = std::sqrt(goal.x * goal.x + goal.z * goal.z) - stopDistance;
    ai.onRoute = GetRouteExplorer() && moving;
    if (ai.onRoute) r = kRouteDistance;

    if (ai.onRoute || r > 0.0f) {
        const bool touching = walk.lastWallHit != 0;
        Vector n = walk.lastWallNormal;
        n.y = 0.0f;
        tpk::mt::Vec3Normalize(n);
        // Touching alone is not enough: the way to the anchor must also point against the wall's
        // normal, so sliding along or leaving a wall triggers neither a jump nor a new avoidance.
        const bool intoWall = touching && tpk::mt::Vec3Dot(d, n) < 0.0f;
        const bool far = tpk::mt::Vec3LengthSq(d) > kFarSquared;

        // A wall low enough to see over from 2.2 up is jumped.
        if (ai.jumpProbeTimer == 0 && intoWall) {
            ai.jumpProbeTimer = 60;
            Vector ahead = goal;
            tpk::mt::Vec3SetLength(ahead, 3.0f);
            const Vector top = tpk::mt::Vec3Add(position, {0.0f, 2.2f, 0.0f, 0.0f});
            const Vector end = tpk::mt::Vec3Add(top, ahead);
            bool hit = false;
            if (ai.probe && ai.probe->GetWorld()) {
                pal::physics::Aabb box;
                // The phantom tests a ray only against bodies overlapping its box, so the box has
                // to enclose the ray before the cast. Minimum and maximum are taken per axis
                // because the ray can run either way.
                box.min = {std::min(top.x, end.x), std::min(top.y, end.y), std::min(top.z, end.z), 0.0f};
                box.max = {std::max(top.x, end.x), std::max(top.y, end.y), std::max(top.z, end.z), 0.0f};
                ai.probe->SetAabb(box);
                pal::physics::RayInput ray;
                ray.from = xgs::havok::ToPhysics(top);
                ray.to = xgs::havok::ToPhysics(end);
                pal::physics::ClosestRayHitCollector collector;
                ai.probe->CastRay(ray, collector);
                hit = collector.HasHit();
            }
            if (!hit) {
                input.buttons[HumanInput::kJumpPressed] = 1;
                // The soldier is still heading into the wall here, so the block below restarts the
                // avoidance at once from the current goal instead of a direction already turned.
                ai.avoidTimer = 0;
            }
        } else if (ai.jumpProbeTimer != 0 && touching) {
            --ai.jumpProbeTimer;
        }

        // Around a wall: keep turning the way along it until free of it.
        if (ai.avoidTimer == 0 && intoWall) {
            ai.avoidDirection = far ? d : goal;
            // The sign of the way along the wall's tangent picks the shorter way round. For a wall
            // ahead with normal (0, 0, -1), a way of (0.3, 0, 1) gives 0.3, so the side is false
            // and the turn goes on towards +x.
            ai.avoidSide = (-n.z) * ai.avoidDirection.x + n.x * ai.avoidDirection.z < 0.0f;
            ai.avoidTimer = 60;
        }
        if (ai.avoidTimer != 0) {
            --ai.avoidTimer;
            // Renewed while the straight way still leads into the wall, so avoidance ends 60 steps
            // after that stops.
            if (intoWall) ai.avoidTimer = 60;
            const float side = ai.avoidSide ? -1.0f : 1.0f;
            // In contact the direction turns along the wall, a quarter turn taking about 63 steps
            // when near. Out of contact it turns back faster the other way, which leads the
            // soldier round the corner.
            const float turn = touching ? side * (far ? 0.0125f : 0.025f) : -side * 0.05f;
            ai.avoidDirection = TurnAboutVertical(ai.avoidDirection, turn);
            goal = ai.avoidDirection;
            goal.y = 0.0f;
        }

        // On the step that presses jump the stick stays neutral unless jump is also held.
        if (!input.buttons[HumanInput::kJumpPressed] || input.buttons[HumanInput::kJumpHeld]) {
            const tpk::mt::Matrix& world = GetWorld();
            // The stick is relative to the soldier, so the world goal is projected on the rows of
            // its world matrix: side, up and forward.
            const Vector g{tpk::mt::Vec3Dot(world.GetRow(0), goal), tpk::mt::Vec3Dot(world.GetRow(1), goal),
                           tpk::mt::Vec3Dot(world.GetRow(2), goal), 1.0f};
            // Slows down near the goal without stalling short of it. With a speed scale of 1 and a
            // factor of 0.1, 20 left gives full stick, 5 gives 0.5, and 0.5 is raised to 0.1.
            float m = std::clamp(r * speedScale * ai.speedFactor, 0.1f, 1.0f);
            if (ai.onRoute) m = routeSpeed;
            m = std::max(m, 0.0f);
            const float length = tpk::mt::Vec3Length(g);
            // A goal at the soldier (a route's target reached) gives no direction.
            if (length > 0.0f) input.move = {g.x * m / length, 0.0f, g.z * m / length, 1.0f};
        }
    }

    const Vector v = tpk::mt::Vec3Sub(look, position);
    const float pitch = -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    const float yaw = std::atan2(v.x, v.z);
    // The aim input is the remaining angle, wrapped to take the short way round: from a yaw of
    // -3.0 to 3.0 the difference of 6.0 becomes about -0.28.
    input.aim = {tpk::mt::WrapAngle(pitch - smoothedAim.x) * turnScale,
                 tpk::mt::WrapAngle(yaw - smoothedAim.y) * turnScale, 0.0f, 1.0f};
    return r;
}

// ---------------------------------------------------------------------------
// States

namespace {

// The look point near the anchor while idle or following.
Vector IdleLook(const SoldierAiState& ai, const Vector& position) {
    // The height comes from the soldier, not the anchor, so it looks roughly level even if its
    // leader stands higher or lower.
    return {ai.anchor.x + ai.jitter.x, position.y + ai.jitter.y, ai.anchor.z + ai.jitter.z, 1.0f};
}

}  // namespace

void SoldierBase::AiWait(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (GetFormationLeader()) ai.agent.ChangeState(&SoldierBase::AiFollow);
    if (const LockedGameObject target = LockGameObject(ai.target); target.object && target.object->durability > 0.0f)
        ai.agent.ChangeState(&SoldierBase::AiAttack);
    // Still driven on the step that requests a new state, so that the input is not left empty in
    // between.
    DriveTowards(SoldierAiState::kStopDistance, SoldierAiState::kSpeedScale, SoldierAiState::kTurnScale, ai.anchor,
                 ai.offset, IdleLook(ai, GetPosition()));
    TalkStatus();
}

void SoldierBase::AiFollow(int32_t phase, void*, void*) {
    if (phase == 0) {
        ai.runTalkCooldown = 0;
        return;
    }
    if (phase != 1) return;
    GameObjectBase* leader = GetFormationLeader();
    if (!leader) {
        ai.agent.ChangeState(&SoldierBase::AiWait);
        return;
    }
    if (const LockedGameObject target = LockGameObject(ai.target); target.object && target.object->durability > 0.0f)
        ai.agent.ChangeState(&SoldierBase::AiAttack);
    const Vector position = GetPosition();
    Vector look = IdleLook(ai, position);
    const float speed = std::sqrt(localTargetVelocity.x * localTargetVelocity.x +
                                  localTargetVelocity.z * localTargetVelocity.z);
    if (speed >= walkRunBorder) {
        // Running, the soldier looks along the way, not back over its shoulder.
        const Vector way = tpk::mt::Vec3Sub(tpk::mt::Vec3Add(ai.anchor, ai.offset), position);
        const Vector toLook = tpk::mt::Vec3Sub(look, position);
        const float c = way.x * toLook.x + way.z * toLook.z;
        // A negative product means the look point lies more than 90 degrees off the way to be run.
        if (c < 0.0f) {
            look.x -= 2.0f * c * way.x;
            look.z -= 2.0f * c * way.z;
        }
    }
    DriveTowards(SoldierAiState::kStopDistance, SoldierAiState::kSpeedScale, SoldierAiState::kTurnScale, ai.anchor,
                 ai.offset, look);
    const Vector& m = ai.leaderMotion;
    if (m.x * m.x + m.z * m.z > HumanBase::kMovingSquared) {
        const int32_t before = ai.runSteps++;
        // True on the 90th moving step in a row, so one run gives at most one line. The cooldown
        // counts down only while the leader stands still.
        if (ai.runTalkCooldown == 0 && before == 89) {
            ai.runTalkCooldown = tpk::mt::RandomInt(seed2, 0, 600) + 300;
            bool playerLed = false;
            // Follows the chain upwards, since a soldier may follow another who follows the
            // player. The chain has to end in an object without a leader.
            for (GameObjectBase* link = leader; link && !playerLed; link = link->GetFormationLeader())
                playerLed = link->IsPlayer();
            if (playerLed) Say(u"走り出す");
        }
    } else {
        ai.runSteps = 0;
        if (ai.runTalkCooldown > 0) --ai.runTalkCooldown;
    }
    TalkStatus();
}

float SoldierBase::CurrentWeaponRange() const {
    const WeaponBase* weapon = m_sets.empty() ? nullptr : m_sets.front().current;
    return weapon ? weapon->GetParams().range : 0.0f;
}

void SoldierBase::AiAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        ai.rangeTalkTimer = tpk::mt::RandomInt(seed2, 0, 600);
        return;
    }
    if (phase != 1) return;
    const LockedGameObject target = LockGameObject(ai.target);
    // Only a missing object ends the attack here. Durability is not tested, so the state holds
    // until a search changes the target; AiFollow passes on to AiWait if there is no leader.
    if (!target.object) {
        ai.agent.ChangeState(&SoldierBase::AiFollow);
        return;
    }
    const auto& refs = target.object->GetAttackTargets();
    const Vector p = !refs.Empty() && refs[0] ? refs[0]->position : target.object->GetPosition();
    // While the leader is on a route the soldiers keep their plain offsets; otherwise attackSpread
    // scales them for the fight.
    const float k = ai.leaderOnRoute ? 1.0f : ai.attackSpread;
    Vector offset = tpk::mt::Vec3Scale(ai.offset, k);
    offset.w = 1.0f;
    const Vector aim{p.x, p.y - 1.5f, p.z, 1.0f};
    // The anchor is still the formation's, so an attacking soldier keeps its place there and only
    // the look goes to the target.
    DriveTowards(SoldierAiState::kStopDistance, SoldierAiState::kSpeedScale, SoldierAiState::kTurnScale, ai.anchor,
                 offset, aim);
    const Vector v = tpk::mt::Vec3Sub(aim, GetPosition());
    const float d2 = tpk::mt::Vec3LengthSq(v);
    // Without a weapon in hand there is nothing to fire.
    const WeaponBase* weapon = m_sets.empty() ? nullptr : m_sets.front().current;
    if (weapon && d2 > 0.0f) {
        // Fire opens within half the weapon's range but at least within 25: a range of 200 gives
        // 100, a range of 30 gives 25.
        const float range = std::max(25.0f, 0.5f * weapon->GetParams().range);
        const float facing = tpk::mt::Vec3Dot(v, GetWorld().GetRow(2)) / std::sqrt(d2);
        // A facing above 0.8 means within about 37 degrees of straight ahead. The trigger then
        // follows the rhythm from AiBurst.
        if (facing > 0.8f && d2 < range * range) input.buttons[kTriggerByte[0]] = ai.fireAllowed ? 1 : 0;
    }
    TalkRange(v);
}

// ---------------------------------------------------------------------------
// Talk

bool SoldierBase::TalkTimerDue(int32_t& timer, int32_t base, int32_t spread) {
    // Runs on every call, before the timer check, so capture lines do not wait for the caller's
    // timer.
    if (captureState != 0) TalkCapture();
    if (timer > 0) {
        --timer;
        return false;
    }
    timer = tpk::mt::RandomInt(seed2, 0, spread) + base;
    // Without a leader this line takes the place of the caller's, and false keeps the caller
    // silent. Soldiers of talk category 1 are exempt.
    if (!GetFormationLeader() && talkCategory != 1) {
        Say(u"隊長不在");
        return false;
    }
    return true;
}

void SoldierBase::TalkStatus() {
    if (!TalkTimerDue(ai.statusTalkTimer, 1800, 1800)) return;
    const GameObjectBase* target = GetLiveTarget();
    // No live target counts as infinitely far and ends in the last line. The squared limits stand
    // for distances of 130 and 180.
    const float d2 = target ? DistanceSquared(target->GetPosition(), GetPosition()) : FLT_MAX;
    if (d2 < 16900.0f) Say(u"発見されていない");
    else if (d2 < 32400.0f) Say(u"遠距離");
    else Say(u"平常時");
}

void SoldierBase::TalkRange(const Vector& toTarget) {
    if (!TalkTimerDue(ai.rangeTalkTimer, 600, 1200)) return;
    const float g = tpk::mt::Vec3Length(toTarget);
    const float h = CurrentWeaponRange();
    // A range of 100 puts the limits at 50, 100 and 150. Without a weapon the range is 0 and they
    // become 25, 25 and 50, so the middle line cannot occur.
    if (g < std::max(0.5f * h, 25.0f)) Say(u"近距離（戦闘中）");
    else if (g < std::max(h, 25.0f)) Say(u"中距離（射程外）");
    else if (g < std::max(1.5f * h, 50.0f)) Say(u"遠距離");
    else Say(u"平常時");
}

void SoldierBase::TalkCapture() {
    // One timer serves all capture states, so after a change of state the new line waits until the
    // old delay has run out.
    if (ai.captureTalkTimer > 0) {
        --ai.captureTalkTimer;
        return;
    }
    switch (captureState) {
        case 1:
            ai.captureTalkTimer = tpk::mt::RandomInt(seed2, 0, 30) + 60;
            Say(u"捕食される");
            break;
        case 2:
            ai.captureTalkTimer = tpk::mt::RandomInt(seed2, 0, 30) + 60;
            Say(u"糸で引き寄せられる");
            break;
        case 3:
            ai.captureTalkTimer = tpk::mt::RandomInt(seed2, 0, 90) + 180;
            Say(u"クモの巣にはりつく");
            break;
        default:
            break;
    }
}
