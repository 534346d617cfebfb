// The Vuvedo walker's AI and its online events. The AI writes the inputs a
// pad would (move, turn, stomp, fire) from two machines: the movement
// actions (wait, approach, wander, route) and the attack selector (cannon
// or stomp). Its draws come from the object's generator, whose state goes
// with every movement action so remote copies draw the same numbers.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {


// Height is ignored. The result stays squared, so callers compare it with squared radii and save
// the root.
float HorizontalDistanceSq(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Height is dropped before scaling: from (1, 5, 2) to (4, 9, 6) gives x 0.6 and z 0.8. Points
// above each other give zero x and z, which as a move input means standing still.
Vector UnitHorizontal(const Vector& from, const Vector& to) {
    Vector d{to.x - from.x, 0.0f, to.z - from.z, 1.0f};
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    if (l > 0.0f) d.x /= l, d.z /= l;
    return d;
}

// A draw is non-negative when the generator's new state, read signed, is.
bool NonNegativeDraw(uint64_t& seed) { return static_cast<int64_t>(tpk::mt::RandomStep(seed)) >= 0; }

}  // namespace

// ---- Activation and steps ----

bool Vuvedo::OnAiActivate() {
    ApplyLevel(aiStrength);
    countdownMin = 360;
    countdownMax = 540;
    attackCountdown = 0;
    aiAgent.Bind(&aiRecord, this);
    // The table is filled once, and its order is part of the network format: wait 0, approach 1,
    // wander 2 and route 3 are the indices sent by SendAiActionEvent.
    if (aiRecord.table.Count() == 0)
        aiRecord.table.AddMethods<Vuvedo>(this, {&Vuvedo::State_AiWait, &Vuvedo::State_AiApproach, &Vuvedo::State_AiWander,
                                                 &Vuvedo::State_AiRoute});
    aiAgent.ChangeAction(&Vuvedo::State_AiWait);
    attackAgent.ChangeState(&Vuvedo::State_AttackSelect);
    return true;
}

void Vuvedo::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // The inputs last one step. A movement action has to write its move again on every step, while
    // fire and stomp, set on entering an attack, act as single presses.
    input.Clear();
    // The movement machine runs before the attack selector. Both draw from seed1, so swapping them
    // would change which numbers each one gets.
    StateMachine::Step(aiRecord, context);
    StateMachine::Step(attackRecord, context);
}

// A wait in progress ends at its next step with a live target, since any elapsed time is then
// longer than the duration.
void Vuvedo::OnEncount() { waitDuration = 0.0f; }

// Each action calls this on entry before its first draw, so the seed sent by the owner, or noted
// by a remote copy, is the one its draws start from. Calling it after a draw would give copies
// other numbers.
void Vuvedo::EnterAiAction() {
    if (IsRemoteCopy())
        online.seedAtEntry = seed1;
    else if (IsOnlineMode())
        SendAiActionEvent();
}

// ---- Movement actions ----

void Vuvedo::State_AiWait(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterAiAction();
        waitDuration = 5.0f + 5.0f * tpk::mt::RandomFloat(seed1);
        return;
    }
    if (phase != 1) return;
    // A route comes before the encounter test, so the walker can follow one before it has met a
    // target.
    if (GetRouteExplorer()) {
        aiAgent.ChangeAction(&Vuvedo::State_AiRoute);
        return;
    }
    GameObjectBase* target = GetLiveTarget();
    if (aiRecord.time > waitDuration && encountered && target) {
        // The near limit is four times wanderRadius: with a radius of 25, a target within 100
        // leads to wandering and a farther one to an approach.
        const float near = 4.0f * wanderRadius;
        aiAgent.ChangeAction(HorizontalDistanceSq(target->GetPosition(), GetPosition()) <= near * near ? &Vuvedo::State_AiWander
                                                                                                      : &Vuvedo::State_AiApproach);
    }
}

void Vuvedo::State_AiApproach(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterAiAction();
        if (GameObjectBase* target = GetLiveTarget()) {
            // The order of these draws matters, because a remote copy repeats them from the same
            // seed. One draw more or less would move its waypoint away from the owner's.
            const bool wide = NonNegativeDraw(seed1);
            // The angle lies within 36 degrees of the target's direction, and a wide draw pushes
            // it 36 degrees further out on its own side. A draw of 0.75 gives 0.314, or 0.942 when
            // wide.
            float a = 1.2566371f * tpk::mt::RandomFloat(seed1) - 0.62831855f;
            if (wide) a = a < 0.0f ? a - 0.62831855f : a + 0.62831855f;
            // The length is independent of the target's distance, so the waypoint can fall short
            // of the target or lie beyond it.
            const float length = 200.0f + 200.0f * tpk::mt::RandomFloat(seed1);
            const Vector d = UnitHorizontal(GetPosition(), target->GetPosition());
            // Turned by a about +y (row vectors: x' = x cos + z sin, z' = -x sin + z cos).
            const float c = std::cos(a), s = std::sin(a);
            const Vector p = GetPosition();
            // For a target straight along +z, an angle of 0.314 and a length of 300, the waypoint
            // is about 93 along x and 285 along z from the walker.
            waypoint = {p.x + (d.x * c + d.z * s) * length, p.y, p.z + (-d.x * s + d.z * c) * length, 1.0f};
        }
        nearFlag = 0;
        return;
    }
    if (phase != 1) return;
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&Vuvedo::State_AiWait);
        return;
    }
    if (GetRouteExplorer()) {
        aiAgent.ChangeAction(&Vuvedo::State_AiRoute);
        return;
    }
    const Vector at = GetPosition();
    const float near = 4.0f * wanderRadius;
    // The flag stays set for the rest of this approach: having been near the target once is enough
    // to wander on arrival, even if the target has moved away since.
    if (HorizontalDistanceSq(target->GetPosition(), at) <= near * near) nearFlag = 1;
    input.move = UnitHorizontal(at, waypoint);
    if (HorizontalDistanceSq(waypoint, at) <= wanderRadius * wanderRadius) {
        if (nearFlag) {
            aiAgent.ChangeAction(&Vuvedo::State_AiWander);
        } else if (!IsRemoteCopy()) {
            // A remote copy makes no draw here. It keeps heading for the old waypoint until the
            // owner's event brings the next action and its seed.
            aiAgent.ChangeAction(NonNegativeDraw(seed1) ? &Vuvedo::State_AiWait : &Vuvedo::State_AiApproach);
        }
    }
    Vector aim;
    if (TargetPoint(aim)) TurnToward(aim);
}

void Vuvedo::State_AiWander(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterAiAction();
        wanderDuration = 15.0f + 10.0f * tpk::mt::RandomFloat(seed1);
        const float angle = 2.0f * kPi * tpk::mt::RandomFloat(seed1);
        // The length varies the strength of the move input between 0.8 and 1.2. The vector is kept
        // for the whole action, so the walker holds one direction, whichever way it faces.
        const float length = std::max(0.8f + 0.4f * tpk::mt::RandomFloat(seed1), 0.0f);
        wanderVector = {std::cos(angle) * length, 0.0f, std::sin(angle) * length, 1.0f};
        return;
    }
    if (phase != 1) return;
    if (GetRouteExplorer()) {
        aiAgent.ChangeAction(&Vuvedo::State_AiRoute);
        return;
    }
    input.move = wanderVector;
    if (aiRecord.time > wanderDuration) {
        aiAgent.ChangeAction(&Vuvedo::State_AiWait);
        return;
    }
    Vector aim;
    if (TargetPoint(aim)) TurnToward(aim);
}

void Vuvedo::State_AiRoute(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterAiAction();
        return;
    }
    if (phase != 1) return;
    if (!GetRouteExplorer()) {
        aiAgent.ChangeAction(&Vuvedo::State_AiWait);
        return;
    }
    Vector aim;
    // The encounter is tested here because a route can begin before it; approach and wander are
    // entered from a wait only after it.
    if (encountered && TargetPoint(aim)) TurnToward(aim);
    // When the walker is not moving along the route, the move input stays as OnAiUpdate cleared
    // it.
    if (moving) {
        waypoint = moveTarget;
        input.move = UnitHorizontal(GetPosition(), waypoint);
    }
}

// ---- Attack selector ----

void Vuvedo::State_AttackSelect(int32_t phase, void*, void*) {
    if (phase == 0) {
        attackCountdown = tpk::mt::RandomInt(seed1, countdownMin, countdownMax);
        return;
    }
    if (phase != 1) return;
    // A remote copy chooses no attack. It follows the body's stomp action or the fire request left
    // by ReceiveEvent. The stomp is tested first, and a request arriving with it stays until the
    // selector runs again.
    if (IsRemoteCopy()) {
        if (durability > 0.0f && !IsAction(&Vuvedo::State_Fall) && !IsAction(&Vuvedo::State_Wait)) {
            if (IsAction(&Vuvedo::State_FootStomp)) {
                attackAgent.ChangeState(&Vuvedo::State_AttackStomp);
                attackCountdown = 0;
            } else if (online.fireRequest) {
                online.fireRequest = 0;
                attackAgent.ChangeState(&Vuvedo::State_AttackCannon);
                attackCountdown = 0;
            }
        } else {
            // A request that comes while the walker is falling, waiting or dead is dropped, so it
            // does not fire late.
            online.fireRequest = 0;
        }
        return;
    }
    Vector aim;
    if (!encountered || !TargetPoint(aim)) return;
    // The countdown runs only with a target to aim at. A draw of 360 lets 360 such steps pass and
    // attacks on the next.
    if (attackCountdown-- > 0) return;
    const float d = std::sqrt(HorizontalDistanceSq(aim, GetPosition()));
    // A target beyond the feet's reach lowers the draw's upper bound, which favours 0, the cannon.
    // The distance is horizontal, so a target's height does not count.
    const int32_t r = tpk::mt::RandomInt(seed1, 0, d > GetFootReach() ? 1 : 2);
    if (r == 0) {
        attackAgent.ChangeState(&Vuvedo::State_AttackCannon);
        // Only the cannon needs an event of its own: copies recognise a stomp by the body action,
        // which SendFootEvent carries.
        SendCannonEvent();
    } else {
        attackAgent.ChangeState(&Vuvedo::State_AttackStomp);
    }
}

void Vuvedo::State_AttackCannon(int32_t phase, void*, void*) {
    if (phase == 0) {
        input.fire = 1;
        return;
    }
    // The selector is entered again only when the cannon is idle, so the next countdown starts
    // after the shot has ended.
    if (phase == 1 && cannonAgent.IsRunning(&Vuvedo::State_CannonIdle)) attackAgent.ChangeState(&Vuvedo::State_AttackSelect);
}

void Vuvedo::State_AttackStomp(int32_t phase, void*, void*) {
    if (phase == 0) {
        // A remote copy enters this state because its body is already stomping, so pressing stomp
        // again would ask for a second one.
        if (!IsRemoteCopy()) input.stomp = 1;
        return;
    }
    // Both tests are needed: the feet are still idle between the request and the first lifted
    // foot, and the attack would end there if only they were checked.
    if (phase == 1 && !stompRequest && AreAllFeetIdle()) attackAgent.ChangeState(&Vuvedo::State_AttackSelect);
}

// ---- Online ----

float Vuvedo::BoundsScale(AnimationModel& m) {
    const tpm::ModelGpuData& gpu = m.Nodes();
    if (gpu.nodes.empty()) return 0.0f;
    const float* h = gpu.nodes[0].halfExtents;
    // This is half the diagonal of the first node's box: half extents of 3, 4 and 12 give 13. A
    // result that is not finite becomes 0.
    const float length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return std::isfinite(length) ? length : 0.0f;
}

float Vuvedo::HitPositionScale() { return online.hitScale; }

void Vuvedo::InitNetwork() {
    online.seedAtEntry = seed1;
    online.footIndex = -1;
    online.actionIndex = 0;
    online.fireRequest = 0;
    // Equal counts mean that no foot event is waiting to be carried out.
    online.count = online.lastTaken = 0;
    online.hitCountdown = 0;
    // There is one entry for each verlet point, in the same order, so the index sent in a
    // knock-back event names the point directly.
    online.knockList.assign(verlet.points.size(), Vector{0.0f, 0.0f, 0.0f, 1.0f});
    online.hitScale = BoundsScale(model);
}

void Vuvedo::SendAiActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !LockSelf()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventAiAction);
    stream.WriteInt(aiAgent.GetCurrentActionIndex());
    walkers::WriteSeed(stream, seed1);
    SendEvent(stream, false);
    ++eventsSent[kEventAiAction];
}

void Vuvedo::SendCannonEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventCannon);
    stream.WriteInt(0);
    SendEvent(stream, false);
    ++eventsSent[kEventCannon];
}

void Vuvedo::SendFootEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || durability <= 0.0f) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventFoot);
    stream.WriteInt(online.count);
    stream.WriteInt(BodyActionIndex());
    stream.WriteInt(online.footIndex);
    // Half precision is enough for the target. The fields have to keep this order, since
    // ReceiveEvent reads them one after another without tags.
    stream.WriteVector3Half(online.target);
    SendEvent(stream, false);
    ++eventsSent[kEventFoot];
}

bool Vuvedo::SendKnockBackEvent() {
    // Remote copies are not excluded here, nor in SendHitEvent: each machine reports the
    // knock-back and hits it has gathered itself.
    if (!IsOnlineMode()) return false;
    bool any = tpk::mt::Vec3LengthSq(online.knockSum) >= kKnockBackMinSq;
    tpk::SerialStream stream;
    stream.WriteInt(kEventKnockBack);
    // The sum is written even when it is below the threshold, because the reader expects it before
    // the indexed entries.
    stream.WriteDirection(online.knockSum, kKnockBackScale);
    for (size_t i = 0; i < online.knockList.size(); ++i) {
        if (tpk::mt::Vec3LengthSq(online.knockList[i]) < kKnockBackMinSq) continue;
        stream.WriteInt(static_cast<int32_t>(i));
        stream.WriteDirection(online.knockList[i], kKnockBackScale);
        any = true;
    }
    stream.WriteInt(kEndMark);
    // Knock-back below the threshold would arrive as nothing: it is not sent.
    if (!any) return false;
    SendEvent(stream, true);
    ++eventsSent[kEventKnockBack];
    return true;
}

void Vuvedo::SendHitEvent() {
    if (!IsOnlineMode()) return;
    // The count is held to the range the receiver accepts, since a count outside it makes
    // ReceiveEvent discard the whole event.
    const int32_t count = std::clamp(online.hits.Count(), 0, net::HitSyncBuffer::kCapacity);
    tpk::SerialStream stream;
    stream.WriteInt(kEventHits);
    stream.WriteInt(count);
    // The scale is not sent. The receiver works it out from its own hitScale, so both sides need
    // the same model bounds to place the points alike.
    const float scale = online.hitScale / 255.0f;
    for (int32_t i = 0; i < count; ++i) {
        const net::HitSyncBuffer::Entry& e = online.hits.FromOldest(i);
        stream.WriteDirection(e.point, scale);
        stream.WriteDirection(e.second, 1.0f / 255.0f);
        stream.WriteDirection(e.direction, 1.0f);
        stream.WriteFloat(e.damage);
    }
    SendEvent(stream, true);
    ++eventsSent[kEventHits];
}

void Vuvedo::UpdateNetwork() {
    if (durability <= 0.0f) return;
    bool pending = tpk::mt::Vec3LengthSq(online.knockSum) > kKnockBackEpsilon;
    for (const Vector& v : online.knockList) pending = pending || tpk::mt::Vec3LengthSq(v) > kKnockBackEpsilon;
    if (pending) {
        // The sums are cleared whether or not the event was sent, so knock-back too weak to send
        // does not add up over later steps.
        SendKnockBackEvent();
        std::fill(online.knockList.begin(), online.knockList.end(), Vector{0.0f, 0.0f, 0.0f, 1.0f});
        online.knockSum = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    if (online.hitCountdown > 0) {
        // The first hit only starts the countdown. Later hits join the batch, and after
        // kHitBatchSteps further updates all of them leave in one event.
        if (--online.hitCountdown == 0) {
            SendHitEvent();
            online.hits.Clear();
        }
    } else if (online.hits.Count() > 0) {
        online.hitCountdown = kHitBatchSteps;
    }
    if (!IsRemoteCopy()) {
        online.fireRequest = 0;
        // The owner keeps the two counts level, so no step is left to catch up with.
        online.lastTaken = online.count;
    }
}

void Vuvedo::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Vuvedo::ReceiveEvent( broken event )\n");
        return;
    }
    // These two codes belong to the base class, which reads the event from its start. They are
    // passed on before the durability test, so they also reach a dead walker.
    if (code == 0 || code == 1) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) return;
    // These three events carry the owner's decisions, so the owner ignores them. Knock-back and
    // hits are taken by owner and copies alike.
    if ((code == kEventAiAction || code == kEventCannon || code == kEventFoot) && !IsRemoteCopy()) return;
    switch (code) {
        case kEventAiAction: {
            const int64_t action = stream.ReadInt();
            const int64_t seed = stream.ReadInt();
            if (stream.IsFailed()) return;
            // The seed is stored before the action changes, because entering the action records it
            // and starts drawing from it.
            seed1 = static_cast<uint64_t>(seed);
            if (action < 0 || action >= static_cast<int64_t>(aiRecord.table.Count())) return;
            // The seed tells a repeated action from one already running: a second approach in a
            // row has the same index but another seed and must start again, or the waypoint would
            // stay the old one.
            if (aiAgent.GetCurrentActionIndex() != action || static_cast<uint64_t>(seed) != online.seedAtEntry)
                aiAgent.ChangeAction(static_cast<uint32_t>(action));
            return;
        }
        case kEventCannon:
            // The value is not used, but a failed read marks an event cut short, and no shot is
            // requested.
            stream.ReadInt();
            if (!stream.IsFailed()) online.fireRequest = 1;
            return;
        case kEventFoot: {
            const int64_t count = stream.ReadInt();
            const int64_t action = stream.ReadInt();
            const int64_t foot = stream.ReadInt();
            Vector target;
            stream.ReadVector3(target);
            if (stream.IsFailed()) return;
            online.count = static_cast<int32_t>(count);
            // An index outside the body's actions names nothing: it is kept
            // as "none", which the stand action ignores.
            online.actionIndex = action >= 0 && action < static_cast<int64_t>(bodyRecord.table.Count())
                                     ? static_cast<uint8_t>(action)
                                     : StateMachineTable::kNoAction;
            online.footIndex = static_cast<int32_t>(foot);
            online.target = {target.x, target.y, target.z, 1.0f};
            // A copy still walking with lastTaken 4 when count 5 arrives is behind, so its feet
            // finish their present step at once and the new one can be taken.
            if (IsAction(&Vuvedo::State_Walk) && online.lastTaken < online.count)
                for (const FootEntry& entry : feet) entry.foot->FinishStep();
            return;
        }
        case kEventKnockBack: {
            Vector sum{0.0f, 0.0f, 0.0f, 0.0f};
            stream.ReadDirection(sum, kKnockBackScale);
            if (stream.IsFailed()) return;
            // The sum pushes the hip point of every foot, which moves the body as a whole. The
            // entries that follow push single points.
            for (const FootEntry& entry : feet) verlet.AddVelocity(entry.hip->point, sum);
            // Bounded by the stream: every entry consumes at least two items.
            while (true) {
                const int64_t index = stream.ReadInt();
                if (stream.IsFailed() || index == kEndMark) return;
                Vector v{0.0f, 0.0f, 0.0f, 0.0f};
                stream.ReadDirection(v, kKnockBackScale);
                if (stream.IsFailed()) return;
                // The vector has already been read, so skipping an unknown point leaves the stream
                // at the next entry.
                if (index < 0 || index >= static_cast<int64_t>(verlet.points.size())) {
                    ++knockBackSkipped;
                    continue;
                }
                verlet.AddVelocity(static_cast<int32_t>(index), v);
            }
        }
        case kEventHits: {
            const int64_t count = stream.ReadInt();
            if (stream.IsFailed() || count < 0 || count > net::HitSyncBuffer::kCapacity) return;
            const Matrix& m = GetWorld();
            const float scale = online.hitScale / 255.0f;
            for (int64_t i = 0; i < count; ++i) {
                Vector p{0.0f, 0.0f, 0.0f, 1.0f}, n{0.0f, 0.0f, 0.0f, 0.0f}, d{0.0f, 0.0f, 0.0f, 0.0f};
                stream.ReadDirection(p, scale);
                stream.ReadDirection(n, 1.0f / 255.0f);
                stream.ReadDirection(d, 1.0f);
                const float damage = stream.ReadFloat();
                if (stream.IsFailed()) return;
                // Points and directions arrive in the walker's own space. The point is transformed
                // with w 1 and the two directions with w 0, so the walker's position does not
                // shift the directions.
                const Vector at = Vector::Transform({p.x, p.y, p.z, 1.0f}, m);
                ++hitsShown;
                lastHitShown = at;
                if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
                    effects->SpawnMetalSparks(at, Vector::Transform({n.x, n.y, n.z, 0.0f}, m),
                                              Vector::Transform({d.x, d.y, d.z, 0.0f}, m), damage * maxDurability * hitEffectFactor);
            }
            // The batch shares one sound however many sparks it made. This event only shows hits
            // and leaves durability unchanged.
            PlaySe(kSeHit, GetPosition());
            return;
        }
        default:
            return;
    }
}
