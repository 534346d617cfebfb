// Alien4LegTank: the AI that writes the move input (patrol, then combat)
// and the online part (sync records, events, the copies' correction).
#include <algorithm>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/MoveAreaManager.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kSixtyDegrees = 3.1415927f / 180.0f * 60.0f;
constexpr float kTwentyDegrees = 3.1415927f / 180.0f * 20.0f;

// Scales the upper 32 bits of the draw to 0..n-1 without a modulo: with n = 5 and an upper half of
// 0x80000000 the result is 2. n must be positive.
int32_t TankRand(uint64_t& state, int32_t n) {
    const uint64_t s = tpk::mt::RandomStep(state);
    return static_cast<int32_t>((static_cast<uint64_t>(n) * (s >> 32)) >> 32);
}

// Whether two random states lie on one sequence at most `reach` draws apart.
bool OnOneSequence(uint64_t a, uint64_t b, int32_t reach) {
    // Each state is run forward against the other's fixed start, so it does not matter which one
    // is ahead. Equal states match at i = 0, before a draw.
    uint64_t fromA = a, fromB = b;
    for (int32_t i = 0; i <= reach; ++i) {
        if (fromA == b || fromB == a) return true;
        tpk::mt::RandomStep(fromA);
        tpk::mt::RandomStep(fromB);
    }
    return false;
}

// Heading of the matrix's forward row on the ground plane: 0 along +z, positive towards +x.
float TankHeading(const Matrix& world) {
    const float x = world.m[2][0], z = world.m[2][2];
    return (x == 0.0f && z == 0.0f) ? 0.0f : tpk::mt::WrapAngle(std::atan2(x, z));
}

}  // namespace

// ---- AI ----

bool Alien4LegTank::OnAiActivate() {
    SetLevel(aiLevel);
    walkTimer = 0;
    pause = 0;
    secondPhase = 0;
    // b runs from 0 at level 30 and below to 1 at level 130 and above. At level 80 it is 0.5,
    // giving pauseMin 1800 and pauseRange 3450, so a pause of 1800 to 5249 steps.
    const float b = std::clamp((aiLevel - 30.0f) / 100.0f, 0.0f, 1.0f);
    pauseMin = static_cast<int32_t>(2400.0f - 1200.0f * b);
    pauseRange = static_cast<int32_t>(4500.0f - 2100.0f * b);
    aiAgent.Bind(this, &aiRecord);
    aiAgent.ChangeState(&Alien4LegTank::Ai_Patrol);
    return true;
}

void Alien4LegTank::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // Cleared before the state runs, so a state that returns early leaves the tank without move
    // input instead of repeating the last step's.
    input = MoveInput{};
    StateMachine::Step(aiRecord, context);
}

void Alien4LegTank::Ai_Patrol(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (GetRouteExplorer() && moving) SteerTo(moveTarget);
    if (encountered) aiAgent.ChangeState(&Alien4LegTank::Ai_Combat);
}

// Draws a number that peers agree on while their slots agree. Online, the object's own state is
// overwritten from the slot, so the result and seed2 afterwards depend on the slot alone, however
// far seed2 had drifted between peers.
int32_t Alien4LegTank::SharedRand(uint64_t& shared, int32_t n) {
    if (!IsOnlineMode()) return TankRand(seed2, n);
    std::swap(seed2, shared);
    const int32_t r = TankRand(seed2, n);
    // The slot keeps the drawn state; the object's own goes one step on.
    std::swap(seed2, shared);
    seed2 = shared;
    tpk::mt::RandomStep(seed2);
    return r;
}

// Decides one step of combat input in order of priority: route, pause, area edge, random move.
// Each earlier case returns, so the draws below it are not used up on that step.
void Alien4LegTank::Ai_Combat(int32_t phase, void*, void*) {
    if (phase == 0) {
        SetPartGroupActive(0, true);
        SetPartGroupActive(1, true);
        SetPartGroupActive(2, false);
        // The first stretch lasts 3600 to 7199 counts and is drawn from the object's own state,
        // which leaves both shared slots untouched.
        walkTimer = 3600 + TankRand(seed2, 3600);
        pause = 0;
        secondPhase = 0;
        return;
    }
    if (phase != 1) return;
    // Latched by secondPhase, so part group 2 is switched on once per combat entry, at half
    // durability or less: 500 of 1000 already counts. The maxDurability test keeps the division
    // defined.
    if (!secondPhase && maxDurability > 0.0f && durability / maxDurability <= 0.5f && durability > 0.0f) {
        secondPhase = 1;
        SetPartGroupActive(2, true);
    }
    // Following a route freezes both timers, so a pause or walk stretch resumes afterwards where
    // it was left.
    if (GetRouteExplorer() && moving) {
        SteerTo(moveTarget);
        return;
    }
    if (pause >= 1) {
        --pause;
        return;
    }
    // Reached only outside a pause, so walkTimer counts walking time. The new pause takes effect
    // on the next step; this one still goes on to choose a move.
    if (walkTimer-- <= 0) {
        // Two draws from one slot: their order is part of what peers share, so swapping these
        // lines on one side would give it other times. The max keeps the range at 1 or more.
        walkTimer = 900 + SharedRand(timerSeed, 1800);
        pause = pauseMin + SharedRand(timerSeed, std::max(pauseRange, 1));
    }
    // A move is drawn only while the walk machine is in State_Control; on other steps moveSeed
    // stays where it is.
    if (!walkAgent.IsRunning(&Alien4LegTank::State_Control)) return;
    if (const int32_t edge = CheckAreaEdge()) {
        input.z -= 1.0f;
        input.x = edge == 1 ? -1.0f : 1.0f;
        return;
    }
    // Results 0, 1 and 2 fall to the default, so three draws in five go forward and one in five to
    // each side.
    switch (SharedRand(moveSeed, 5)) {
        case 3: input.x = 1.0f; break;
        case 4: input.x = -1.0f; break;
        default: input.z = 1.0f; break;
    }
}

// Returns 0 when no correction is needed, 1 to turn to the negative side and 2 to the positive
// side. Height is ignored.
int32_t Alien4LegTank::CheckAreaEdge() const {
    const MoveAreaManager* area = MoveAreaManager::GetInstance();
    if (!area) return 0;
    const Vector p = GetPosition();
    const Vector& lo = area->boxMin;
    const Vector& hi = area->boxMax;
    if (!(p.x < lo.x + kEdgeReach || p.x > hi.x - kEdgeReach || p.z < lo.z + kEdgeReach || p.z > hi.z - kEdgeReach))
        return 0;
    const float h = TankHeading(GetWorld());
    const float cx = (lo.x + hi.x) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
    // Angle from the tank's heading to the area's centre. At the low x edge, level with the centre
    // in z and facing +z, it is +90 degrees, so the result is 2. Within 60 degrees the tank
    // already heads inwards and may move freely.
    const float a = tpk::mt::WrapAngle(tpk::mt::WrapAngle(std::atan2(cx - p.x, cz - p.z)) - h);
    if (a > kSixtyDegrees) return 2;
    if (a < -kSixtyDegrees) return 1;
    return 0;
}

// Turns the bearing error into stick-like input in three bands: up to 20 degrees forward, up to 60
// sideways only, beyond that back and sideways. An error of 45 degrees gives x = 1, z = 0; one of
// -90 gives x = -1, z = -1.
void Alien4LegTank::SteerTo(const Vector& point) {
    const Vector p = GetPosition();
    const float dx = point.x - p.x, dz = point.z - p.z;
    const float a = (dx == 0.0f && dz == 0.0f) ? 0.0f : tpk::mt::WrapAngle(std::atan2(dx, dz));
    const float d = tpk::mt::WrapAngle(a - TankHeading(GetWorld()));
    if (d > kSixtyDegrees) {
        input.z = -1.0f;
        input.x = 1.0f;
    } else if (d < -kSixtyDegrees) {
        input.z = -1.0f;
        input.x = -1.0f;
    } else if (d > kTwentyDegrees) {
        input.x = 1.0f;
    } else if (d < -kTwentyDegrees) {
        input.x = -1.0f;
    } else {
        input.z = 1.0f;
    }
}

// ---- Online part ----

void Alien4LegTank::InitSync() {
    // Both slots are derived from seed2 by fixed steps, so peers that start with the same seed2
    // get the same slots without sending them. The three states end up one draw apart.
    timerSeed = seed2;
    tpk::mt::RandomStep(seed2);
    moveSeed = seed2;
    tpk::mt::RandomStep(seed2);
    damageEventCooldown = 0;
    recordPending = 0;
    recordsSeen = 0;
    recordMoved = 0;
    copyMoved = 0;
    standWait = 0;
    sendsTargetEvents = false;
}

// Writes a flag byte, then the parts it names: 1 for place and heading, 2 for seeds and timers.
// Returning false means nothing was written. The counter advances on every call, so the two
// periods hold even across calls that write nothing.
bool Alien4LegTank::Serialize(tpk::SerialStream& stream) {
    ++syncCounter;
    if (durability <= 0.0f) return false;
    const int32_t bits = (syncCounter % kPositionEvery == 0 ? 1 : 0) | (syncCounter % kStateEvery == 0 ? 2 : 0);
    if (bits == 0) return false;
    stream.WriteInt8(static_cast<int8_t>(bits));
    if (bits & 1) {
        stream.WriteFloat(yaw);
        stream.WriteVector3Half(GetPosition());
    }
    if (bits & 2) {
        // Deserialize reads these five values back in exactly this order.
        walkers::WriteSeed(stream, seed2);
        walkers::WriteSeed(stream, timerSeed);
        walkers::WriteSeed(stream, moveSeed);
        stream.WriteInt(walkTimer);
        stream.WriteInt(pause);
    }
    return true;
}

void Alien4LegTank::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return;
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed() || bits < 0 || bits > 3) {
        tpk::DebugPrint("Alien4LegTank::Deserialize( broken flags )\n");
        return;
    }
    if (bits & 1) {
        const float y = stream.ReadFloat();
        Vector p{0.0f, 0.0f, 0.0f, 1.0f};
        // A record cut short or carrying no finite place changes nothing.
        if (!stream.ReadVector3(p) || stream.IsFailed() || !std::isfinite(y) || !std::isfinite(p.x) ||
            !std::isfinite(p.y) || !std::isfinite(p.z)) {
            tpk::DebugPrint("Alien4LegTank::Deserialize( broken position )\n");
            return;
        }
        // A first record is measured against the place of a copy that has
        // not moved yet: owner and copy start at one point, so one elsewhere
        // tells of a walk.
        const Vector here = GetPosition();
        const float beforeX = recordsSeen ? syncPosition.x : here.x, beforeZ = recordsSeen ? syncPosition.z : here.z;
        const float beforeYaw = recordsSeen ? syncYaw : yaw;
        // Tells whether the owner walked or turned since the previous record; MatchRecord uses it
        // to decide if a standing copy should wait. Without a previous record, a copy that has
        // already moved gives no basis, so the answer is no.
        recordMoved = (recordsSeen || !copyMoved) && (std::hypot(p.x - beforeX, p.z - beforeZ) > kStandReach ||
                                                     std::fabs(tpk::mt::WrapAngle(y - beforeYaw)) > kStandTurn);
        recordsSeen = 1;
        // A newer record replaces one still waiting: it says more.
        syncYaw = y;
        syncPosition = {p.x, p.y, p.z, 1.0f};
        recordPending = 1;
        // Gives the new record its full waiting time in MatchRecord.
        recordWait = 0;
    }
    if (bits & 2) {
        // The braces guarantee left-to-right evaluation, so the reads follow the stream's order;
        // as function arguments they could run in any order. Nothing is assigned until all five
        // have been read.
        const int64_t values[5] = {stream.ReadInt(), stream.ReadInt(), stream.ReadInt(), stream.ReadInt(),
                                   stream.ReadInt()};
        if (stream.IsFailed()) {
            tpk::DebugPrint("Alien4LegTank::Deserialize( broken state )\n");
            return;
        }
        // A copy on its owner's draws, a few before or after it, keeps its
        // own state: the record was written at another point of the walk, and
        // taking it would draw a decision made already again (or skip one) and
        // move the pause by the steps between, so the copy would walk a
        // stride its owner stands through.
        if (OnOneSequence(timerSeed, static_cast<uint64_t>(values[1]), kSeedReach) &&
            OnOneSequence(moveSeed, static_cast<uint64_t>(values[2]), kSeedReach))
            return;
        // If either slot is out of reach, all five values are taken together, so the timers stay
        // paired with the seeds that go with them.
        seed2 = static_cast<uint64_t>(values[0]);
        timerSeed = static_cast<uint64_t>(values[1]);
        moveSeed = static_cast<uint64_t>(values[2]);
        walkTimer = static_cast<int32_t>(values[3]);
        pause = static_cast<int32_t>(values[4]);
    }
}

// Runs once per step. The present place is stored first because MatchRecord treats the newest
// history entry as now; the correction follows, and goes on over later steps after the record is
// used up. The event cooldown counts on owner and copy alike.
void Alien4LegTank::ApplySyncCorrection() {
    if (durability <= 0.0f) return;
    if (damageEventCooldown > 0) --damageEventCooldown;
    if (!IsRemoteCopy()) return;
    RememberSyncStep();
    if (recordPending && MatchRecord()) recordPending = 0;
    CorrectTowardsRecord();
}

void Alien4LegTank::RememberSyncStep() {
    const Vector p = GetPosition();
    if (syncCount > 0) {
        // Read before the new entry is stored, so index 0 is still the previous step. Corrections
        // are included in it, so only the copy's own walking sets copyMoved.
        const SyncStep last = SyncStepAt(0);
        if (std::hypot(p.x - last.x, p.z - last.z) > kStillReach) copyMoved = 1;
    }
    // Stored without the corrections taken so far. A place of 10 with 2 taken is kept as 8, and
    // reads as 11 once 3 have been taken.
    syncHistory[static_cast<size_t>(syncHead)] = {yaw - takenYaw, p.x - takenX, p.z - takenZ};
    syncHead = (syncHead + 1) % kSyncHistory;
    syncCount = std::min(syncCount + 1, kSyncHistory);
}

Alien4LegTank::SyncStep Alien4LegTank::SyncStepAt(int32_t back) const {
    // back = 0 is the newest entry and back must stay below syncCount. The second modulo is needed
    // because C++ keeps the sign: -1 becomes kSyncHistory - 1.
    const int32_t at = ((syncHead - 1 - back) % kSyncHistory + kSyncHistory) % kSyncHistory;
    const SyncStep& kept = syncHistory[static_cast<size_t>(at)];
    // Where the copy would have stood then with the corrections taken since.
    return {kept.yaw + takenYaw, kept.x + takenX, kept.z + takenZ};
}

// Puts distance and heading error on one scale; kHeadingReach is the distance one radian counts
// for.
float Alien4LegTank::SyncCost(const SyncStep& step) const {
    return std::hypot(syncPosition.x - step.x, syncPosition.z - step.z) +
           kHeadingReach * std::fabs(tpk::mt::WrapAngle(syncYaw - step.yaw));
}

// Finds the step of the copy's own past that fits the record best and takes the difference there
// as the error, so mere delay is not corrected. If the copy stands at x = 12, passed 10 four steps
// ago and the record says 10.5, the error is +0.5, not -1.5. Returns false to keep the record
// waiting; both waits are bounded by kSyncHistory.
bool Alien4LegTank::MatchRecord() {
    if (syncCount == 0) return false;
    bool standing = false;
    if (syncCount > 1) {
        const SyncStep now = SyncStepAt(0), before = SyncStepAt(1);
        standing = std::hypot(now.x - before.x, now.z - before.z) < kStillReach &&
                   std::fabs(tpk::mt::WrapAngle(now.yaw - before.yaw)) < kStillTurn;
        if (!standing) standWait = 0;
        // Still coming nearer the record's point: the copy walks behind its
        // owner and has not reached it yet.
        if (recordWait < kSyncHistory && SyncCost(now) < SyncCost(before)) {
            ++recordWait;
            return false;
        }
        // Standing while the owner walks: its walk has not started yet.
        if (standing && recordMoved && standWait < kSyncHistory) {
            ++standWait;
            return false;
        }
    }
    int32_t best = 0;
    float bestCost = SyncCost(SyncStepAt(0));
    // Both standing: the error is the present one.
    const int32_t reach = standing && !recordMoved ? 1 : syncCount;
    for (int32_t back = 1; back < reach; ++back) {
        const float cost = SyncCost(SyncStepAt(back));
        // Strictly less, so among equal fits the newest step wins.
        if (cost < bestCost) {
            best = back;
            bestCost = cost;
        }
    }
    const SyncStep then = SyncStepAt(best);
    // Replaces any remainder of the older error: the history already contains the corrections
    // taken, so the rest is measured anew here.
    yawError = tpk::mt::WrapAngle(syncYaw - then.yaw);
    errorX = syncPosition.x - then.x;
    errorZ = syncPosition.z - then.z;
    return true;
}

void Alien4LegTank::CorrectTowardsRecord() {
    const float turn = yawError * kYawFollow;
    yawError -= turn;
    float dx = errorX * kPositionFollow, dz = errorZ * kPositionFollow;
    const float length = std::hypot(dx, dz);
    // Both parts are scaled by one factor, which limits the step's length but keeps its direction.
    // What is cut off stays in errorX and errorZ for later steps.
    if (length > kMaxPositionStep) {
        dx *= kMaxPositionStep / length;
        dz *= kMaxPositionStep / length;
    }
    errorX -= dx;
    errorZ -= dz;
    // These totals must grow by exactly what is applied, or SyncStepAt would place the past steps
    // wrongly and the same error would be corrected again.
    takenYaw += turn;
    takenX += dx;
    takenZ += dz;
    yaw += turn;
    // The clip walks along the heading it started on: turned with the body,
    // a heading error stops pulling the copy aside at once, not at the next clip.
    const float clipYaw = std::atan2(clipStart.m[2][0], clipStart.m[2][2]) + turn;
    const float c = std::cos(clipYaw), s = std::sin(clipYaw);
    // Rebuilds a pure turn about the vertical: at 90 degrees row 2 becomes (1, 0, 0) and row 0 (0,
    // 0, -1). Rows 1 and 3 are kept.
    clipStart.SetRow(0, {c, 0.0f, -s, 0.0f});
    clipStart.SetRow(2, {s, 0.0f, c, 0.0f});
    Matrix world = GetWorld();
    const Vector p = world.GetRow(3);
    world.SetRow(3, {p.x + dx, p.y, p.z + dz, 1.0f});
    SetWorld(world);
}

void Alien4LegTank::SendHatchEvent(int32_t open) {
    // Only the owner announces its hatch; ReceiveEvent applies it on copies.
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kHatchEvent));
    stream.WriteInt8(static_cast<int8_t>(open));
    SendEvent(stream, false);
    ++hatchEventsSent;
}

// Unlike the hatch event, this one may come from a copy as well. The cooldown, counted down in
// ApplySyncCorrection, limits how often hits are sent.
void Alien4LegTank::SendDamageEvent() {
    if (!IsOnlineMode() || damageEventCooldown > 0) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kDamageEvent));
    SendEvent(stream, true);
    ++damageEventsSent;
    damageEventCooldown = kDamageEventCooldown;
}

// Refuses a change that is already done or under way, so a repeated event does not restart the
// hatch movement.
bool Alien4LegTank::CanApplyHatchEvent(bool open) const {
    if (durability <= 0.0f) return false;
    if (open) return !IsHatchState(&Alien4LegTank::Hatch_Opening) && !IsHatchState(&Alien4LegTank::Hatch_Open);
    return !IsHatchState(&Alien4LegTank::Hatch_Closed) && !IsHatchState(&Alien4LegTank::Hatch_Closing);
}

void Alien4LegTank::PlayDamageReaction() {
    fireCountdown = kFireSteps;
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer())
        sounds->PlaySurroundPresetSe(kDamageSound, AimPoint());
}

void Alien4LegTank::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Alien4LegTank::ReceiveEvent( broken event )\n");
        return;
    }
    // Lower kinds belong to the base class, which must read the kind itself, hence the rewind.
    if (kind < kHatchEvent) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    // An owner takes damage events but no hatch events, since its own AI side drives the hatch. A
    // destroyed tank takes neither.
    if (!(IsRemoteCopy() || kind == kDamageEvent) || durability <= 0.0f) {
        stream.Seek(start);
        return;
    }
    if (kind == kHatchEvent) {
        const int64_t value = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("Alien4LegTank::ReceiveEvent( broken hatch )\n");
            return;
        }
        if (CanApplyHatchEvent(value != 0))
            hatchAgent.ChangeState(value != 0 ? &Alien4LegTank::Hatch_Opening : &Alien4LegTank::Hatch_Closing);
    } else if (kind == kDamageEvent) {
        // A reaction still burning is left to run out instead of being restarted by each event.
        if (fireCountdown == 0) PlayDamageReaction();
    }
}
