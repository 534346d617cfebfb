// UfoRobo: the "main" layer's clips, the four animation events, the feet
// (lead and IK) and the body actions of both forms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "base/data/AnimationBundle.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
using ufo_robo::ElementString;
using ufo_robo::kPi;
namespace ph = pal::physics;

namespace {

// The melee strike reaches hostiles through the blasts' filter word.
constexpr uint32_t kJudgementQueryKind = 9;
// Filter of the vertical ray in OnAttackJudgement. A strike deals damage only where a ray cast
// with this filter meets something.
constexpr uint32_t kJudgementRayFilter = 20;

}  // namespace

// ---- Set-up ----

void UfoRobo::SetupAnimations(const tpk::TpoDocument& document) {
    xgl::anm::CASController& controller = model.Controller();
    using Callback = xgl::anm::CASController::Event::Callback<UfoRobo>;
    // Each row ties an event name in the clips to the method that handles it. A new event needs a
    // row here and a handler with the same signature.
    const std::pair<const char16_t*, Callback::Function> rows[] = {
        {kEventAttackJudgement, &UfoRobo::OnAttackJudgement},
        {kEventCannonStart, &UfoRobo::OnCannonStart},
        {kEventCannonEnd, &UfoRobo::OnCannonEnd},
        {kEventGenocideFire, &UfoRobo::OnGenocideFire},
    };
    for (const auto& [name, function] : rows) {
        // The callback is bound to this robot by a plain this pointer. The copy kept in events
        // shares its ownership with whatever else holds the pointer.
        tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback> callback = tpk::ut::MakeShared<Callback>(this, function);
        controller.SetEventCallback(name, callback);
        events.push_back(callback);
    }
    // The callbacks are registered before this test. Without a controller the clips, the material
    // tracks and the feet are left as they were.
    if (!controller.IsInitialized()) {
        tpk::DebugPrint("UfoRobo::SetupAnimations( no controller )\n");
        return;
    }
    mainLayer = controller.FindLayer(u"main");
    // A missing layer leaves -1 in each clip slot. PlayClip refuses negative indices, so the
    // actions can pass any slot on without a test of their own.
    for (int32_t i = 0; i < kClipCount; ++i)
        clips[i] = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, kClipNames[i], false) : -1;
    // Steps and turns move the robot by their root's motion.
    if (mainLayer >= 0 && controller.GetNodeMap().count(u"globalSRT") != 0) controller.SetMotionNode(mainLayer, u"globalSRT");

    materials.SetInstance(&model.Draw());
    // Track numbers count from the first one that Load returns. A track that does not exist is
    // stored as -1. Track 0 starts here and track 1 waits for ActionDown.
    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = materials.Load(tracks);
        for (int32_t i = 0; i < 2; ++i) materialTracks[i] = materials.GetTrack(first + i) ? first + i : -1;
        if (materialTracks[0] >= 0) materials.Play(materialTracks[0], 2);
    }

    const tpk::TpoValue* info = document.FindValue(kKeyIkControl);
    // Each entry is a foot; a runaway list would only make runaway IK work.
    const int32_t count = info ? std::min(info->GetArrayCount(), 8) : 0;
    feet.reserve(static_cast<size_t>(count));
    // A foot whose node or chain is not found is still pushed, with -1 in that field, so later
    // feet keep their places. GetFootLead relies on this, since it reads entries 0 and 1 by
    // position.
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = info->GetElement(i);
        UfoRoboIkFoot foot;
        const char16_t* node = ElementString(element, 0);
        const char16_t* chain = ElementString(element, 1);
        foot.node = node ? model.Nodes().FindNodeIndex(node) : -1;
        foot.chain = chain ? controller.FindVariable(chain) : -1;
        if (foot.node < 0 || foot.chain < 0)
            tpk::DebugPrint(u"UfoRobo::SetupAnimations( foot not found : %ls %ls)\n", node ? node : u"", chain ? chain : u"");
        feet.push_back(foot);
    }
}

// Returns -1 when the layer is not there. As a missing clip is also -1, comparisons with a clip
// slot must allow for both being -1.
int32_t UfoRobo::CurrentClip() const {
    const xgl::anm::CASController::Layer* layer = const_cast<AnimationModel&>(model).Controller().GetLayer(mainLayer);
    return layer ? layer->animation : -1;
}

// Restarts the clip even if it is already playing, so callers that want a loop to run on compare
// with CurrentClip first. On false nothing was started and the layer goes on as before.
bool UfoRobo::PlayClip(int32_t clip) {
    xgl::anm::CASController& controller = model.Controller();
    if (clip < 0 || !controller.IsInitialized() || mainLayer < 0) return false;
    return controller.PlayIndex(mainLayer, clip, xgl::anm::CASController::kPlayRestart);
}

// Reports true when there is no controller or no layer. The actions that wait for a clip then move
// on to the next one and do not hang.
bool UfoRobo::ClipFinished() const {
    xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

// ---- Feet ----

int32_t UfoRobo::GetFootLead() const {
    // Compares how far the two feet reach along the robot's forward axis (row 2 of its world
    // matrix). The result is 1 when foot 0 is ahead, 2 when foot 1 is ahead and 0 when they are
    // level. With reaches of 3 and 1 the difference is 2, which gives 1 if kFootLead is below 2.
    const std::vector<tpm::InstanceNode>& nodes = const_cast<AnimationModel&>(model).Nodes().nodes;
    auto valid = [&](int32_t node) { return node >= 0 && static_cast<size_t>(node) < nodes.size(); };
    // With fewer than two usable feet the robot counts as standing level, so ChooseWalk never asks
    // for a closing step.
    if (feet.size() < 2 || !valid(feet[0].node) || !valid(feet[1].node)) return 0;
    const Vector f = GetWorld().GetRow(2), p = GetPosition();
    const float d0 = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(nodes[static_cast<size_t>(feet[0].node)].world.GetRow(3), p), f);
    const float d1 = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(nodes[static_cast<size_t>(feet[1].node)].world.GetRow(3), p), f);
    if (d0 - d1 > kFootLead) return 1;
    if (d1 - d0 > kFootLead) return 2;
    return 0;
}

// Copies each foot node's world matrix into the controller variable of its IK chain, and sets
// matrixSet along with it. The flying form skips this.
void UfoRobo::UpdateFootIk() {
    if (form != kWalking) return;
    xgl::anm::CASController& controller = model.Controller();
    const std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    for (const UfoRoboIkFoot& foot : feet) {
        // Feet that were not found in SetupAnimations carry -1 and are passed over here.
        if (foot.node < 0 || static_cast<size_t>(foot.node) >= nodes.size()) continue;
        if (xgl::anm::CASController::Variable* chain = controller.GetVariable(foot.chain)) {
            chain->matrix = nodes[static_cast<size_t>(foot.node)].world;
            chain->matrixSet = 1;
        }
    }
}

// ---- Events ----

void UfoRobo::OnAttackJudgement(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // The collision name says which model locator strikes. An event without it is dropped before
    // either judgement counter changes.
    const char16_t* collision = parameters ? parameters->GetString(u"collision") : nullptr;
    if (!collision) return;
    const float damage = parameters->GetFloat(u"damage", 10.0f);
    const float scale = parameters->GetFloat(u"scale", 1.0f);
    const float quake = parameters->GetFloat(u"quake", 0.2f);
    tpm::ModelLocator entry;
    if (!model.GetMabEntry(&entry, collision) || !entry.IsValid()) {
        tpk::DebugPrint(u"UfoRobo::OnAttackJudgement( no entry : %ls)\n", collision);
        return;
    }
    Matrix m;
    entry.GetWorldMatrix(m);
    const Vector q = m.GetRow(3);
    float radius = 0.0f;
    // The locator keeps its radius as the raw bits of a float in word16. The bits are copied,
    // because a cast would convert the integer's value instead.
    std::memcpy(&radius, &entry.locator->word16, sizeof(float));
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    pal::physics::ClosestRayHitCollector ray;
    // The ray runs straight up through the locator, from kJudgementReach below it to the same
    // distance above, so the closest hit is the lowest surface in that span.
    const Vector from{q.x, q.y - kJudgementReach, q.z, 1.0f}, to{q.x, q.y + kJudgementReach, q.z, 1.0f};
    if (world) world->CastRay({xgs::havok::ToPhysics(from), xgs::havok::ToPhysics(to), kJudgementRayFilter}, ray);
    // A missing physics world also ends up here, since the collector then stays empty. A miss
    // makes no shake, no dirt and no damage.
    if (!ray.HasHit()) {
        ++judgementsMissed;
        return;
    }
    const float f = ray.GetHit().fraction;
    // Turns the hit fraction back into a height. With the locator at height 10 and a reach of 5
    // the ray runs from 5 to 15, and a fraction of 0.3 gives 8.
    const Vector h{from.x, from.y + (to.y - from.y) * f, from.z, 1.0f};
    CameraShakeMessage shake;
    shake.position = h;
    shake.strength = quake;
    shake.scale = 10.0f;
    shake.mode = 0;
    if (xgs::game::System* system = xgs::game::System::GetInstance()) system->SendMessageToCameras(kCameraShakeMessage, &shake);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnDirt(h, {0.0f, 1.0f, 0.0f, 0.0f}, scale * radius * 0.7f);
    // The damage is centred on the surface that was hit, not on the locator. With a locator radius
    // of 4, a scale of 1.5, a damage of 10 and a factor of 2, it deals 20 within a radius of 6.
    meleeDamage.position = h;
    meleeDamage.radius = scale * radius;
    meleeDamage.amount = damage * meleeDamageFactor;
    meleeDamage.attackerTeam = team;
    hit_query::SphereDamage(meleeDamage, nullptr, nullptr, meleeDamage.radius, kJudgementQueryKind);
    ++judgementsDealt;
}

void UfoRobo::OnCannonStart(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // An event without charge_frame is refused before anything is written, so the large group
    // keeps its former settings.
    if (!parameters || !parameters->FindValue(u"charge_frame")) {
        tpk::DebugPrint("UfoRobo::OnCannonStart( no charge_frame )\n");
        return;
    }
    // The flying form's buster uses this same group with other values, so each user writes the
    // full set of timings before it requests fire.
    FireControl& g = groups[kLarge];
    UfoRoboCanonChargeEffect::InitParam& c = g.charge;
    c.m_ring_radius = 3.0f;
    c.m_ring_length = 70.0f;
    c.m_ring_tilt = kPi / 4.0f;
    c.m_streak_distance = 90.0f;
    c.m_glow_offset = 3.0f;
    c.m_glow_growth = 0.2f;
    c.m_glow_max = 55.0f;
    c.m_ribbon_width_min = 7.0f;
    c.m_ribbon_width_max = 10.0f;
    c.m_ribbon_color[0] = 2.0f, c.m_ribbon_color[1] = 2.0f, c.m_ribbon_color[2] = 3.6f;
    c.m_glow_color = c.m_streak_color = {2.0f, 2.0f, 3.6f, 1.0f};
    g.aimCorrectionLimit = 0.0f;
    // A negative charge_frame counts as 0; cast directly to unsigned it would become a huge charge
    // time.
    g.chargeTime = static_cast<uint32_t>(std::max(0, parameters->GetInt(u"charge_frame", 0)));
    // The largest 32-bit value leaves the duration open. The shot is meant to end through
    // ForceIdle, called by OnCannonEnd or by phase 2 of ActionAttack.
    g.fireDuration = 0xFFFFFFFFu;
    g.shotInterval = 30;
    g.spread = defaultSpread[kLarge];
    // If the group is already busy the new settings are still written, but no second request is
    // made.
    if (g.IsIdle()) g.RequestFire();
}

void UfoRobo::OnCannonEnd(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { groups[kLarge].ForceIdle(); }

void UfoRobo::OnGenocideFire(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    if (!parameters || !parameters->FindValue(u"charge_frame")) {
        tpk::DebugPrint("UfoRobo::OnGenocideFire( no charge_frame )\n");
        return;
    }
    FireControl& g = groups[kGenocide];
    g.aimCorrectionLimit = 0.0f;
    g.spread = 0.0f;
    // Unlike the cannon, this fire has a short duration of its own, and the event table has no
    // matching end event.
    g.fireDuration = 1;
    g.shotInterval = 30;
    g.chargeTime = static_cast<uint32_t>(std::max(0, parameters->GetInt(u"charge_frame", 0)));
    if (g.IsIdle()) g.RequestFire();
}

// ---- Body actions ----
// The flying form idles in "ship" and hands each fire command to its group;
// the transform request starts the one-way change to the walking form,
// which falls, lands and then steps, turns, attacks and keeps its guns
// firing. Death runs in two stages in either form.

void UfoRobo::ActionShip(int32_t phase, void*, void*) {
    // In the body actions phase 0 is the entry, where state is set up once, and phase 1 is the
    // running part, where the change to the next action is decided.
    if (phase == 0) {
        actionFlags = 0;
        // The clip is left alone if it already plays, so coming back from a fire action does not
        // make the idle motion jump to its start.
        if (CurrentClip() != clips[kShip]) PlayClip(clips[kShip]);
        // Idles the small, middle and large groups. A fire action entered from here thus finds its
        // group idle, which FireAction needs before it will request fire.
        for (int32_t g = kSmall; g <= kLarge; ++g) groups[g].ForceIdle();
        return;
    }
    if (phase != 1) return;
    // The change comes before fire.
    if (command.transform)
        ChangeAction(&UfoRobo::ActionTransform);
    else if (command.fireSmall)
        ChangeAction(&UfoRobo::ActionFireSmall);
    else if (command.fireMiddle)
        ChangeAction(&UfoRobo::ActionFireMiddle);
    else if (command.fireLarge)
        ChangeAction(&UfoRobo::ActionFireBuster);
}

// Shared body of the three fire actions. Entry requests fire, and the action lasts until the group
// is idle again, so the group's own timings decide its length.
void UfoRobo::FireAction(int32_t phase, int32_t group) {
    FireControl& g = groups[group];
    if (phase == 0) {
        if (g.IsIdle()) g.RequestFire();
    } else if (phase == 1 && g.IsIdle()) {
        ChangeAction(&UfoRobo::ActionShip);
    }
}

void UfoRobo::ActionFireSmall(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Sent at the entry, when this action is already the current one, because SendStateSync
        // reads the action index from there. It also raises the event counter, on copies too.
        SendStateSync();
        actionFlags = 0;
    }
    FireAction(phase, kSmall);
}

void UfoRobo::ActionFireMiddle(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendStateSync();
        actionFlags = 0;
    }
    FireAction(phase, kMiddle);
}

void UfoRobo::ActionFireBuster(int32_t phase, void*, void*) {
    FireControl& g = groups[kLarge];
    if (phase == 0) {
        SendStateSync();
        actionFlags = kHoldTracking;
        audio::SePreset charge;
        if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
            if (player->GetSePreset(u"ロボ飛行形態バスター砲チャージ", &charge) && charge.HasCue())
                (void)player->Play3D(charge, GetPosition());
        // These settings have to be in place before FireAction below requests the fire.
        // OnCannonStart may have left other values in the group.
        g.aimCorrectionLimit = 0.0f;
        g.chargeTime = 300;
        g.fireDuration = 600;
        g.shotInterval = 30;
        g.spread = defaultSpread[kLarge];
    }
    FireAction(phase, kLarge);
}

void UfoRobo::ActionTransform(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Commands and tracking are held for the whole change. IsDamageable also refuses hits
        // while this action runs.
        actionFlags = kHoldCommands | kHoldTracking;
        PlayClip(clips[kTransform]);
    } else if (phase == 1 && ClipFinished()) {
        ChangeAction(&UfoRobo::ActionFall);
    }
}

void UfoRobo::EnterWalkingForm() {
    // Makes a second call harmless. Both ActionFall and the mission order come through here, and a
    // repeat must not clear grounded or reset the gun timers.
    if (form == kWalking) return;
    form = kWalking;
    stepAngle = heading;
    grounded = false;
    fallSpeed = 0.0f;
    if (xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene())
        if (pal::physics::World* world = holder->GetWorld(); world && probe && !probe->GetWorld()) world->AddPhantom(probe.Get());
    // Under AI control the pauses between automatic shots stretch with 10 / DivisionLevel. A
    // division level of 5 gives x = 2, so the small group's 900 to 1200 becomes 1800 to 2400.
    // Without AI the table holds as written.
    const float x = (GetAppliedFlags() & UpdateFlags::AiUpdate) ? 10.0f / DivisionLevel(aiLevel) : 1.0f;
    const int32_t intervals[2][2] = {{900, 1200}, {300, 480}};
    // The loop index also picks the row of intervals, so kSmall and kMiddle must stay 0 and 1. The
    // large group is left out, as the clip events fire it in this form.
    for (int32_t g = kSmall; g <= kMiddle; ++g) {
        groups[g].automaticFire = true;
        groups[g].automaticCountdown = 0;
        groups[g].automaticMin = static_cast<int32_t>(static_cast<float>(intervals[g][0]) * x);
        groups[g].automaticMax = static_cast<int32_t>(static_cast<float>(intervals[g][1]) * x);
    }
}

void UfoRobo::ActionFall(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterWalkingForm();
        actionFlags = kHoldCommands | kHoldTracking;
        PlayClip(clips[kFall]);
    } else if (phase == 1 && grounded) {
        ChangeAction(&UfoRobo::ActionLand);
    }
}

void UfoRobo::ActionLand(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kHoldCommands | kHoldTracking;
        PlayClip(clips[kFallLand]);
        // The dust belongs to the entry, so it appears once for each landing.
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnDustRing(GetPosition(), {0.0f, 1.0f, 0.0f, 0.0f}, 6.0f, 0.4f, 60, 1.0f);
    } else if (phase == 1 && ClipFinished()) {
        ChangeAction(&UfoRobo::ActionWalkIdle);
    }
}

int32_t UfoRobo::WalkDirection(const UfoRoboCommand& c) {
    // Gives 0 for no direction, 1 and 2 for plus and minus x, 3 and 4 for plus and minus z. The
    // stronger axis wins and a tie goes to z: (0.6, 0.6) gives 3 and (-0.8, 0.3) gives 2. If both
    // parts are below 0.5 the stick counts as centred.
    const float x = c.move.x, z = c.move.z;
    if (std::fabs(x) < 0.5f && std::fabs(z) < 0.5f) return 0;
    if (std::fabs(x) > std::fabs(z)) return x >= 0.0f ? 1 : 2;
    return z >= 0.0f ? 3 : 4;
}

UfoRobo::WalkChoice UfoRobo::ChooseWalk(const UfoRoboCommand& c, int32_t lead, int32_t foot) const {
    // Decides without changing any state: the result holds the clip, the foot flag to remember and
    // the attack index, where -1 means none.
    const int32_t f = WalkDirection(c);
    WalkChoice w;
    if (lead == 1 || lead == 2) {
        // Never standing with a foot ahead: a step always follows.
        const bool left = lead == 1;
        // The foot flag tells whether the last step went forward (0) or back (1). With lead 1 and
        // flag 0, direction 3 takes kWalkFLr, while any other direction takes kWalkFLn. Turns and
        // attacks are not looked at until the feet are level.
        if (f == 3 && foot == 0) w = {clips[left ? kWalkFLr : kWalkFRl], 0, -1};
        else if (f == 4 && foot == 1) w = {clips[left ? kWalkBLr : kWalkBRl], 1, -1};
        else if (foot == 0) w = {clips[left ? kWalkFLn : kWalkFRn], 0, -1};
        else w = {clips[left ? kWalkBLn : kWalkBRn], 1, -1};
        return w;
    }
    if (f == 3) w = {clips[kWalkFNl], 0, -1};
    else if (f == 4) w = {clips[kWalkBNl], 1, -1};
    else if (f == 1) w = {clips[kSideStepL], 0, -1};
    else if (f == 2) w = {clips[kSideStepR], 0, -1};
    // A turn replaces the step; with no turn an attack does.
    if (c.turnStep != 0) {
        // The turn step, clamped to -3 to 3, is shifted by 3 to index the table. A step of -3
        // reads entry 0, kTurnR180, and a step of 5 is clamped to 3 and reads entry 6, kTurnL180.
        // The middle entry only fills the gap, as 0 never gets here.
        static constexpr Clip kTurns[7] = {kTurnR180, kTurnR90, kTurnR45, kShip, kTurnL45, kTurnL90, kTurnL180};
        w = {clips[kTurns[std::clamp(c.turnStep, -3, 3) + 3]], 0, -1};
    } else if (c.attackIndex >= 0) {
        w = {-1, 0, c.attackIndex};
    }
    return w;
}

// The walking decision, once per step.
void UfoRobo::ActionWalkIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = 0;
        // A step that ends with a foot ahead holds its last pose until the closing step.
        if (CurrentClip() != clips[kStand] && GetFootLead() == 0) PlayClip(clips[kStand]);
        return;
    }
    if (phase != 1) return;
    const int32_t lead = GetFootLead();
    const WalkChoice w = ChooseWalk(command, lead, footFlag);
    // An attack comes first. Otherwise a step starts if there is a clip, or if a foot is ahead
    // even though its clip is missing.
    if (w.attack >= 0) {
        int32_t index = w.attack;
        ChangeAction(&UfoRobo::ActionAttack, &index);
    } else if (w.clip >= 0 || lead != 0) {
        StartStep(w.clip, w.footFlag);
    }
}

void UfoRobo::StartStep(int32_t animation, int32_t foot) {
    const Vector f = GetWorld().GetRow(2);
    // The facing is the angle from plus z towards plus x: a forward of (0, 1) in x and z gives 0,
    // and (1, 0) gives half pi. A forward axis that points straight up or down has no such angle
    // and is taken as 0.
    UfoRoboStepRecord step{animation, foot, (f.x == 0.0f && f.z == 0.0f) ? 0.0f : std::atan2(f.x, f.z)};
    ChangeAction(&UfoRobo::ActionStep, &step);
}

void UfoRobo::ActionStep(int32_t phase, void* a, void*) {
    if (phase == 0) {
        actionFlags = 0;
        UfoRoboStepRecord step;
        if (a) step = *static_cast<const UfoRoboStepRecord*>(a);
        stepClip = step.animation;
        PlayClip(stepClip);
        stepAngle = step.facing;
        // Kept for the next ChooseWalk, which needs it to pick the step that follows when a foot
        // is left ahead.
        footFlag = step.footFlag;
        bool turn = false;
        // Scans the clip slots from kTurnL45 to kTurnR180, so the turns must stay together in the
        // enum. The test for a non-negative clip stops a missing step from matching a missing
        // turn, both being -1.
        for (int32_t c = kTurnL45; c <= kTurnR180; ++c) turn = turn || (stepClip >= 0 && stepClip == clips[c]);
        if (turn) ++turnsTaken;
        else ++stepsTaken;
        SendStep(step);
    } else if (phase == 1 && ClipFinished()) {
        // The step's turn is in the heading now; the next step starts from it.
        stepAngle = heading;
        ChangeAction(&UfoRobo::ActionWalkIdle);
    }
}

// Without a table the count is 0, so ActionAttack turns every index away.
int32_t UfoRobo::AttackCount() const { return attackTable ? attackTable->GetArrayCount() : 0; }

void UfoRobo::ActionAttack(int32_t phase, void* a, void*) {
    if (phase == 0) {
        actionFlags = 0;
        const int32_t index = a ? *static_cast<const int32_t*>(a) : -1;
        // The index may come from a peer, so it is checked here before it reaches the table.
        if (index < 0 || index >= AttackCount()) {
            tpk::DebugPrint("UfoRobo::ActionAttack( index %d outside the table )\n", index);
            ChangeAction(&UfoRobo::ActionWalkIdle);
            return;
        }
        aiAttackIndex = index;
        // currentAttack points into attackTable and does not own the element, so it must not be
        // used after the table is gone.
        currentAttack = attackTable->GetElement(index);
        const char16_t* name = ElementString(currentAttack, 0);
        xgl::anm::CASController& controller = model.Controller();
        // A name the layer lacks plays nothing, and the attack ends at once.
        if (name && controller.IsInitialized() && mainLayer >= 0)
            controller.Play(mainLayer, name, xgl::anm::CASController::kPlayRestart);
        ++attacksStarted;
        SendAttack(index);
    } else if (phase == 1 && ClipFinished()) {
        ChangeAction(&UfoRobo::ActionWalkIdle);
    } else if (phase == 2) {
        // The cannon's start event gives the large group an open duration. Idling it here keeps it
        // from firing on if the end event was never reached.
        groups[kLarge].ForceIdle();
    }
}

void UfoRobo::ActionDown(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kHoldCommands;
        if (materialTracks[1] >= 0) materials.Play(materialTracks[1], 1);
        // The flying body leaves the physics world here and the ragdoll carries the motion on. Die
        // reads this body's velocity first, so it must change to this action last.
        if (ph::RigidBody* body = flying.GetBody())
            if (ph::World* world = body->GetWorld()) world->RemoveEntity(body);
        // Spreads the time before the final explosion from 8 upwards; a draw of 0.5 gives 11.5.
        deathTimeLimit = 8.0f + 7.0f * tpk::mt::RandomFloat(seed1);
        xgl::anm::CASController& controller = model.Controller();
        // A speed of 0 freezes the clip on its current pose.
        if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = 0.0f;
        model.StopAllSe();
        // The fade is started before the handle is cleared, since afterwards the sound could not
        // be reached through it.
        if (flightSound) flightSound->FadeOut(1.0f);
        flightSound = xgl::anm::SoundPlaybackHandle();
        for (FireControl& g : groups) g.ForceIdle();
    } else if (phase == 1 && bodyRecord.time > deathTimeLimit) {
        ChangeAction(&UfoRobo::ActionWreck);
    }
}

void UfoRobo::ActionWreck(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kHoldCommands;
        Vector at = GetPosition();
        // The ragdoll may have moved away from the object, so the explosion is placed at its first
        // body. Without one the object's own position is used. The damping that Die put on that
        // body is removed as well.
        if (ragdoll.GetBodyCount() > 0)
            if (ph::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get()) {
                first->SetLinearDamping(0.0f);
                first->SetAngularDamping(0.0f);
                at = xgs::havok::FromPhysics(first->GetPosition());
                at.w = 1.0f;
            }
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnLargeExplosion(at, GetWorld().GetRow(1), 1.0f, 2.0f);
        PlaySe(2, GetPosition());
    } else if (phase == 1 && bodyRecord.time > 10.0f) {
        Remove();
    }
}
