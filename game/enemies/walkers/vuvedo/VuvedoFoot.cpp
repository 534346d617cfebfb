/*
 * Builds one leg of the walker from part objects and moves the leg by writing its tip node by
 * hand. Construction makes the parts; BindNodes must then give each part its two nodes before the
 * leg can stomp or step in earnest. From there a state machine runs one state at a time, and
 * Update steps it first, then turns the parts to span their nodes. Stepping and stabbing share the
 * tip, the stride and the parts' busy mark, while strikesDone carries the count through the aim,
 * thrust and stuck states. Kill ends all of this: it swaps the parts for broken ones and then lets
 * them go.
 */
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

using tpk::mt::Vector;

namespace {

// Indexed by the kSe constants passed to PlaySe, so the order here must match theirs.
const char16_t* const kSeNames[VuvedoFoot::kSeCount] = {u"dozo攻撃予兆音", u"dozo歩きイン", u"dozo歩き接地", u"dozo串刺しイン",
                                                         u"dozo串刺しヒット"};
// Added before each coordinate, on a running offset shared by all legs of the body. From an offset
// of 0 the first part lands at about +2013, +4026, +6039 on x, y, z, and the next starts from
// +8052, so no two parts share a place.
constexpr float kSpawnOffsetStep = 2013.0704f;

// Makes a part from its file at `world`; null (the object removed, traced)
// when the file makes no foot part.
VuvedoFootParts_Base* MakePart(const std::u16string& path, const tpk::mt::Matrix& world) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return nullptr;
    GameObjectBase::InitParam param;
    xgs::game::SceneObject* made = system->CreateSceneObjectFromParameters(&world, path.c_str(), param);
    auto* part = dynamic_cast<VuvedoFootParts_Base*>(made);
    if (!part) {
        tpk::DebugPrint(u"VuvedoFoot( not a foot part : %ls)\n", path.c_str());
        // An object of another type is already in the scene by now, so it has to be taken out
        // again.
        if (made) made->Remove();
    }
    return part;
}

}  // namespace

// Null once the scene object is gone. The lock ends on return, so callers fetch the pointer anew
// each time and do not store it.
VuvedoFootParts_Base* VuvedoFoot::Holder::Part() const {
    const xgs::game::SceneObjectHandle locked = handle.Lock();
    return dynamic_cast<VuvedoFootParts_Base*>(locked.Get());
}

// The value is an array of [path, count] pairs, listed from the hip to the tip. A null value or a
// missing element gives no parts rather than an error.
VuvedoFoot::VuvedoFoot(Vuvedo& owner, const tpk::TpoValue* value) : body(&owner) {
    const int32_t entries = value ? value->GetArrayCount() : 0;
    for (int32_t e = 0; e < entries; ++e) {
        const tpk::TpoValue* entry = value->GetElement(e);
        const tpk::TpoValue* pathValue = entry ? entry->GetElement(0) : nullptr;
        const tpk::TpoValue* countValue = entry ? entry->GetElement(1) : nullptr;
        const std::u16string path = pathValue ? pathValue->GetString(u"") : u"";
        const int32_t count = countValue ? countValue->GetInt(0) : 0;
        // The cap covers the whole leg, not one entry: with a cap of 8, two entries of 5 give 5
        // and then 3 parts. A part that could not be made uses up a turn of its entry but no room
        // under the cap.
        for (int32_t k = 0; k < count && static_cast<int32_t>(parts.size()) < Vuvedo::kMaxPartsPerFoot; ++k) {
            tpk::mt::Matrix world = body->GetWorld();
            if (IsOnlineMode()) {
                // Every part starts at a far point of its own until the foot places it.
                float& offset = body->SpawnOffset();
                Vector at = body->GetPosition();
                offset += kSpawnOffsetStep, at.x += offset;
                offset += kSpawnOffsetStep, at.y += offset;
                offset += kSpawnOffsetStep, at.z += offset;
                world.SetRow(3, at);
            }
            VuvedoFootParts_Base* part = MakePart(path, world);
            if (!part) continue;
            if (IsOnlineMode()) part->RerollUpdatePhase();
            part->Initialize(0);
            body->AddRider(part);
            tpk::ut::SmartPtr<Holder> holder(new Holder);
            holder->path = path;
            holder->handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(part->LockSelf());
            parts.push_back(holder);
            // The stride sums the lengths of the parts actually made; step time, arc height and
            // stomp reach all scale with it.
            stride += part->Length();
        }
    }
    // Such a leg still exists: Tip falls back to the body's position, SetTip does nothing and
    // Stomp refuses.
    if (parts.empty()) tpk::DebugPrint("VuvedoFoot( a leg without parts )\n");
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    for (int32_t i = 0; i < kSeCount; ++i) soundFound[i] = player && player->GetSePreset(kSeNames[i], &sounds[i]);
    agent.Bind(this, &record);
    agent.ChangeState(&VuvedoFoot::State_Idle);
}

// The holders keep only weak handles, so clearing them does not remove the part objects from the
// scene.
VuvedoFoot::~VuvedoFoot() {
    target = tpk::ut::WeakPtr<xgs::game::SceneObject>();
    parts.clear();
}

// Neighbouring parts share a node, which keeps the leg joined: three parts span hip to c0, c0 to
// c1 and c1 to c2, and c2 is the tip. firstChain must point at one node per part in a row, and the
// nodes must not move in memory afterwards, since the holders and parts keep these addresses.
void VuvedoFoot::BindNodes(VuvedoNode* hip, VuvedoNode* firstChain) {
    if (!hip || !firstChain) return;
    for (size_t j = 0; j < parts.size(); ++j) {
        Holder& h = *parts[j];
        h.a = j == 0 ? &hip->position : &firstChain[j - 1].position;
        h.b = &firstChain[j].position;
        if (VuvedoFootParts_Base* part = h.Part()) part->Attach(body, this, h.a, h.b);
    }
}

// Also null after State_Dead has cleared the node pointers.
Vector* VuvedoFoot::TipNode() const { return parts.empty() ? nullptr : parts.back()->b; }

Vector VuvedoFoot::Tip() const {
    const Vector* tip = TipNode();
    return tip ? *tip : body->GetPosition();
}

void VuvedoFoot::SetTip(const Vector& at) {
    if (Vector* tip = TipNode()) *tip = {at.x, at.y, at.z, tip->w};
}

bool VuvedoFoot::HasIntactTip() const {
    if (parts.empty()) return false;
    const VuvedoFootParts_Base* part = parts.back()->Part();
    return part && !part->IsBroken();
}

void VuvedoFoot::PlaySe(int32_t which) {
    if (which < 0 || which >= kSeCount || !soundFound[which]) return;
    const Vector tip = Tip();
    const float at[4] = {tip.x, tip.y, tip.z, 1.0f};
    audio::SePreset::PlayAt(&sounds[which], at, nullptr);
}

// The time in update steps, proportional to the stride: twice the stride takes twice as long, a
// factor of 2 half as long. A factor of 0 or less gives the minimum of 1.
float VuvedoFoot::StepDuration(float stride, float factor) {
    // A stride of 0 (a leg of empty parts) still takes one step, so the arc
    // never divides by zero.
    const float d = factor > 0.0f ? stride / kStepSpeed * 100.0f / factor : 0.0f;
    return std::max(d, 1.0f);
}

Vector VuvedoFoot::StepPoint(const Vector& start, const Vector& target, float stride, float progress, float duration) {
    const float t = progress / duration;
    const float e = 0.5f - 0.5f * std::cos(Vuvedo::kPi * t);
    const float lift = std::sin(Vuvedo::kPi * t) * stride * kArcShare;
    return {start.x + (target.x - start.x) * e, start.y + (target.y - start.y) * e + lift,
            start.z + (target.z - start.z) * e, start.w};
}

void VuvedoFoot::Update(const xgs::game::UpdateContext& context) {
    // The state moves the tip first, so the parts below are posed from this step's nodes and not
    // from the last one's.
    StateMachine::Step(record, context);
    for (const auto& holder : parts) {
        if (holder->detached || !holder->a || !holder->b) continue;
        VuvedoFootParts_Base* part = holder->Part();
        if (!part) continue;
        Vector a = part->Axis();
        Vector s = tpk::mt::Vec3Sub(*holder->b, *holder->a);
        // Set before the checks below, so a part follows its upper node even when its direction
        // needs no turn or cannot be found.
        part->position = *holder->a;
        if (tpk::mt::Vec3LengthSq(s) <= 0.0f) continue;
        tpk::mt::Vec3Normalize(s);
        if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(s, a)) <= 1.0000001e-6f) continue;
        Vector axis = tpk::mt::Vec3Cross(a, s);
        // The cross product vanishes when the part points exactly the other way; no turning axis
        // exists then, and the part keeps its orientation for this step.
        if (tpk::mt::Vec3LengthSq(axis) <= 0.0f) continue;
        tpk::mt::Vec3Normalize(axis);
        // Rounding can push the dot product just past 1, where acos has no result; the clamp
        // prevents that.
        const float angle = std::acos(std::clamp(tpk::mt::Vec3Dot(a, s), -1.0f, 1.0f));
        // A quaternion holds half the angle: a turn of 90 degrees gives sine and cosine of 45
        // degrees, both about 0.707.
        const float h = 0.5f * angle, sn = std::sin(h);
        const tpk::mt::Quaternion turn{axis.x * sn, axis.y * sn, axis.z * sn, std::cos(h)};
        tpk::mt::Quaternion::Multiply(part->orientation, part->orientation, turn);
        tpk::mt::Quaternion::Normalize(part->orientation);
    }
}

// ---- Steps ----

bool VuvedoFoot::StepTo(const Vector& to) {
    if (dead) return false;
    Vector ground;
    if (!Vuvedo::SweepSphere({to.x, kSweepReach, to.z, 1.0f}, {to.x, -kSweepReach, to.z, 1.0f}, kSweepRadius, ground))
        return false;
    stepTarget = ground;
    stepStart = Tip();
    progress = 0.0f;
    duration = StepDuration(stride, speedFactor);
    agent.ChangeState(&VuvedoFoot::State_Step);
    return true;
}

void VuvedoFoot::State_Idle(int32_t, void*, void*) {}

void VuvedoFoot::State_Step(int32_t phase, void*, void*) {
    if (phase == 0) {
        progress = 0.0f;
        PlaySe(kSeWalkIn);
        return;
    }
    if (phase == 2) {
        SetBusy(false);
        return;
    }
    SetTip(StepPoint(stepStart, stepTarget, stride, progress, duration));
    progress += 1.0f;
    // With a duration of 10 the tip is placed for progress 0 to 10 and the state ends on the
    // eleventh update. With 10.5 the last placing is at t = 10 / 10.5, short of the goal, which is
    // why the tip is then set to the target outright.
    if (duration < progress) {
        PlaySe(kSeTouchdown);
        SetTip(stepTarget);
        agent.ChangeState(&VuvedoFoot::State_Idle);
    }
}

// Cuts a running step short with the tip on its target. Other states are also ended, but leave the
// tip where it is; a dead leg must stay in State_Dead.
void VuvedoFoot::FinishStep() {
    if (agent.IsRunning(&VuvedoFoot::State_Step)) SetTip(stepTarget);
    if (!dead) agent.ChangeState(&VuvedoFoot::State_Idle);
}

// ---- Stomp ----

bool VuvedoFoot::TargetAim(Vector& out) const {
    const xgs::game::SceneObjectHandle locked = target.Lock();
    const auto* object = dynamic_cast<const GameObjectBase*>(locked.Get());
    return object && !object->IsDead() && Vuvedo::AimPointOf(object, out);
}

void VuvedoFoot::Stomp(xgs::game::SceneObject* object) {
    if (!object || dead || parts.empty()) return;
    target = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    // The hip is stored once for the whole stomp; every reach check measures from this point, even
    // while the real hip moves. It needs bound nodes.
    savedHip = *parts.front()->a;
    savedTip = Tip();
    strikesDone = 0;
    PlaySe(kSeWarning);
    agent.ChangeState(&VuvedoFoot::State_StompAim);
}

void VuvedoFoot::State_StompAim(int32_t phase, void*, void*) {
    if (phase == 0) {
        const Vector tip = Tip();
        // A fallback for a target that is already lost: a point beyond the tip, horizontally away
        // from the hip. TargetAim overwrites it when the target is alive.
        aimPoint = {tip.x + kAimOutside * (tip.x - savedHip.x), tip.y, tip.z + kAimOutside * (tip.z - savedHip.z), 1.0f};
        windUp = strikesDone == 0 ? kFirstWindUp : laterWindUp;
        TargetAim(aimPoint);
        SetBusy(true);
        return;
    }
    if (phase != 1) return;
    TargetAim(aimPoint);
    // The goal lies kAimLength from the aim point on the line to the current hip, so the tip draws
    // back before the stab. It is then pulled in to at most kAimReach strides from the stored hip.
    Vector v = tpk::mt::Vec3Sub(*parts.front()->a, aimPoint);
    if (tpk::mt::Vec3LengthSq(v) > 0.0f) tpk::mt::Vec3SetLength(v, kAimLength);
    Vector o = tpk::mt::Vec3Sub(tpk::mt::Vec3Add(aimPoint, v), savedHip);
    const float reach = kAimReach * stride;
    if (tpk::mt::Vec3LengthSq(o) > reach * reach) tpk::mt::Vec3SetLength(o, reach);
    const Vector tip = Tip();
    const Vector goal = tpk::mt::Vec3Add(savedHip, o);
    // Covers a fixed share of the remaining way each step, so the tip closes in fast at first and
    // then ever slower.
    SetTip({tip.x + (goal.x - tip.x) * kAimFollow, tip.y + (goal.y - tip.y) * kAimFollow,
            tip.z + (goal.z - tip.z) * kAimFollow, 1.0f});
    if (record.steps > windUp) agent.ChangeState(&VuvedoFoot::State_StompThrust);
}

void VuvedoFoot::State_StompThrust(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The direction is taken once, so a target that moves during the thrust can evade it. Its
        // length is the travel per step; the lower bound of 0 keeps a negative speed from turning
        // the stab round.
        thrust = tpk::mt::Vec3Sub(aimPoint, Tip());
        if (tpk::mt::Vec3LengthSq(thrust) > 0.0f) tpk::mt::Vec3SetLength(thrust, std::max(thrustSpeed, 0.0f));
        PlaySe(kSeStab);
        SetAttacking(true);
        return;
    }
    if (phase != 1) return;
    const Vector tip = Tip();
    const Vector to = tpk::mt::Vec3Add(tip, thrust);
    // The ray covers exactly this step's travel, so a fast tip cannot pass through thin ground. A
    // fraction of 0.25 on a thrust of 4 moves the tip by 1 and ends there; 0 is still a hit, -1 is
    // none.
    const float f = Vuvedo::CastRay(tip, to);
    if (f >= 0.0f) {
        SetTip(tpk::mt::Vec3Add(tip, tpk::mt::Vec3Scale(thrust, f)));
        ++strikesDone;
        agent.ChangeState(&VuvedoFoot::State_StompStuck);
        PlaySe(kSeStabHit);
    } else {
        SetTip(to);
    }
    // An overreach decides even after a hit: it counts as a strike of its own.
    const float reach = kOverreach * stride;
    // A hit that also overreaches adds 2 to strikesDone: with three strikes per stomp, a first
    // thrust like that leaves one more. After the last strike the tip has to be brought back, as
    // it may hang in the air.
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(savedHip, Tip())) > reach * reach) {
        ++strikesDone;
        agent.ChangeState(strikesDone < strikesPerStomp ? &VuvedoFoot::State_StompAim : &VuvedoFoot::State_StompReturn);
    }
}

// The tip rests where it hit, and the parts go on attacking until kStuckDisarm has passed. That
// must not exceed kStuckRelease, or the leg would move on still marked as attacking. After the
// last strike the leg idles with the tip left in place.
void VuvedoFoot::State_StompStuck(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (record.steps > kStuckDisarm) SetAttacking(false);
    if (record.steps > kStuckRelease)
        agent.ChangeState(strikesDone < strikesPerStomp ? &VuvedoFoot::State_StompAim : &VuvedoFoot::State_Idle);
}

void VuvedoFoot::State_StompReturn(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const Vector tip = Tip();
    SetTip({tip.x + (savedTip.x - tip.x) * kAimFollow, tip.y + (savedTip.y - tip.y) * kAimFollow,
            tip.z + (savedTip.z - tip.z) * kAimFollow, 1.0f});
    // Easing alone would never quite arrive, so within one unit the tip snaps to its old place and
    // the stomp ends.
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(Tip(), savedTip)) < 1.0f) {
        SetTip(savedTip);
        agent.ChangeState(&VuvedoFoot::State_Idle);
    }
}

// ---- Level, flags, breaking ----

void VuvedoFoot::SetLevel(float level) {
    for (const auto& holder : parts)
        if (VuvedoFootParts_Base* part = holder->Part()) part->SetLevel(level);
    strikesPerStomp = kStrikes;
    strikesDone = 0;
    laterWindUp = windUp = kLaterWindUp;
    thrustSpeed = std::min(0.01f * level + 2.0f, 6.0f);
}

void VuvedoFoot::SetBusy(bool on) {
    for (const auto& holder : parts)
        if (VuvedoFootParts_Base* part = holder->Part()) part->busy = on ? 1 : 0;
}

void VuvedoFoot::SetAttacking(bool on) {
    for (const auto& holder : parts)
        if (VuvedoFootParts_Base* part = holder->Part()) part->attacking = on ? 1 : 0;
}

// True means the part was broken, even if no replacement could be made; the holder is then empty
// and the other methods skip it. False means a null part, one already broken, or one that is not
// of this leg.
bool VuvedoFoot::BreakPart(VuvedoFootParts_Base* part) {
    if (!part || part->IsBrokenInstance()) return false;
    Holder* holder = nullptr;
    for (const auto& h : parts)
        if (h->Part() == part) holder = h.Get();
    if (!holder) return false;
    if (!part->IsPlayer()) part->LeaveTeam();
    // Zero, or the maximum itself where that is negative, so durability never ends above its
    // maximum.
    part->durability = part->maxDurability < 0.0f ? part->maxDurability : 0.0f;
    part->flags |= GameObjectFlags::Dead;
    const tpk::mt::Matrix world = part->GetWorld();
    GameNetworkLink* link = IsOnlineMode() ? &GetGameNetwork() : nullptr;
    // World matrix and key are read before Remove, while the part is still in the scene; the
    // replacement takes over both its place and this number.
    const int32_t oldKey = link ? link->GetObjectKey(part) : -1;
    part->Remove();
    ++partsBroken;
    VuvedoFootParts_Base* replacement = MakePart(holder->path, world);
    if (!replacement) {
        holder->handle = tpk::ut::WeakPtr<xgs::game::SceneObject>();
        return true;
    }
    replacement->Initialize(1);
    replacement->Attach(body, this, holder->a, holder->b);
    replacement->orientation = part->orientation;
    replacement->position = part->position;
    body->AddRider(replacement);
    holder->handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(replacement->LockSelf());
    // Keeps the part's index in the body's list valid, now naming the replacement.
    body->ReplacePart(part, replacement);
    if (link && link->HasGameSession()) {
        // Every peer gives the replacement the same key: the body's, with
        // the number of the part it replaces. It is no one's to steer.
        replacement->BindController(-1);
        link->RegisterGeneratedObject(*replacement, link->GetObjectKey(body), oldKey, body->IsRemoteCopy(), 1);
    }
    return true;
}

void VuvedoFoot::Kill() {
    if (dead) return;
    // Set first, so StepTo, Stomp and FinishStep can no longer start another state.
    dead = 1;
    std::vector<VuvedoFootParts_Base*> intact;
    for (const auto& holder : parts)
        if (VuvedoFootParts_Base* part = holder->Part())
            if (!part->IsBrokenInstance()) intact.push_back(part);
    // Breaking must come before State_Dead: BreakPart attaches each replacement to the holder's
    // nodes, and State_Dead clears those pointers.
    for (VuvedoFootParts_Base* part : intact) BreakPart(part);
    agent.ChangeState(&VuvedoFoot::State_Dead);
}

void VuvedoFoot::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    for (const auto& holder : parts) {
        if (holder->detached) continue;
        holder->detached = 1;
        // From here Update skips the holder and the tip no longer exists, so the nodes are not
        // written through this leg any more.
        holder->a = holder->b = nullptr;
        if (VuvedoFootParts_Base* part = holder->Part()) part->Detach();
    }
}
