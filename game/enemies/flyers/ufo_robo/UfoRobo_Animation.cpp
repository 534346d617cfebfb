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

namespace {

// The melee strike reaches hostiles through the blasts' filter word.
constexpr uint32_t kJudgementQueryKind = 9;
constexpr uint32_t kJudgementRayFilter = 20;

}  // namespace

// ---- Set-up ----

void UfoRobo::SetupAnimations(const tpk::TpoDocument& document) {
    xgl::anm::CASController& controller = model.Controller();
    using Callback = xgl::anm::CASController::Event::Callback<UfoRobo>;
    const std::pair<const char16_t*, Callback::Function> rows[] = {
        {kEventAttackJudgement, &UfoRobo::OnAttackJudgement},
        {kEventCannonStart, &UfoRobo::OnCannonStart},
        {kEventCannonEnd, &UfoRobo::OnCannonEnd},
        {kEventGenocideFire, &UfoRobo::OnGenocideFire},
    };
    for (const auto& [name, function] : rows) {
        tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback> callback = tpk::ut::MakeShared<Callback>(this, function);
        controller.SetEventCallback(name, callback);
        events.push_back(callback);
    }
    if (!controller.IsInitialized()) {
        tpk::DebugPrint("UfoRobo::SetupAnimations( no controller )\n");
        return;
    }
    mainLayer = controller.FindLayer(u"main");
    for (int32_t i = 0; i < kClipCount; ++i)
        clips[i] = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, kClipNames[i], false) : -1;
    // Steps and turns move the robot by their root's motion.
    if (mainLayer >= 0 && controller.GetNodeMap().count(u"globalSRT") != 0) controller.SetMotionNode(mainLayer, u"globalSRT");

    materials.SetInstance(&model.Draw());
    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = materials.Load(tracks);
        for (int32_t i = 0; i < 2; ++i) materialTracks[i] = materials.GetTrack(first + i) ? first + i : -1;
        if (materialTracks[0] >= 0) materials.Play(materialTracks[0], 2);
    }

    const tpk::TpoValue* info = document.FindValue(kKeyIkControl);
    // Each entry is a foot; a runaway list would only make runaway IK work.
    const int32_t count = info ? std::min(info->GetArrayCount(), 8) : 0;
    feet.reserve(static_cast<size_t>(count));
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

int32_t UfoRobo::CurrentClip() const {
    const xgl::anm::CASController::Layer* layer = const_cast<AnimationModel&>(model).Controller().GetLayer(mainLayer);
    return layer ? layer->animation : -1;
}

bool UfoRobo::PlayClip(int32_t clip) {
    xgl::anm::CASController& controller = model.Controller();
    if (clip < 0 || !controller.IsInitialized() || mainLayer < 0) return false;
    return controller.PlayIndex(mainLayer, clip, xgl::anm::CASController::kPlayRestart);
}

bool UfoRobo::ClipFinished() const {
    xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

// ---- Feet ----

int32_t UfoRobo::GetFootLead() const {
    const std::vector<tpm::InstanceNode>& nodes = const_cast<AnimationModel&>(model).Nodes().nodes;
    auto valid = [&](int32_t node) { return node >= 0 && static_cast<size_t>(node) < nodes.size(); };
    if (feet.size() < 2 || !valid(feet[0].node) || !valid(feet[1].node)) return 0;
    const Vector f = GetWorld().GetRow(2), p = GetPosition();
    const float d0 = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(nodes[static_cast<size_t>(feet[0].node)].world.GetRow(3), p), f);
    const float d1 = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(nodes[static_cast<size_t>(feet[1].node)].world.GetRow(3), p), f);
    if (d0 - d1 > kFootLead) return 1;
    if (d1 - d0 > kFootLead) return 2;
    return 0;
}

void UfoRobo::UpdateFootIk() {
    if (form != kWalking) return;
    xgl::anm::CASController& controller = model.Controller();
    const std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    for (const UfoRoboIkFoot& foot : feet) {
        if (foot.node < 0 || static_cast<size_t>(foot.node) >= nodes.size()) continue;
        if (xgl::anm::CASController::Variable* chain = controller.GetVariable(foot.chain)) {
            chain->matrix = nodes[static_cast<size_t>(foot.node)].world;
            chain->matrixSet = 1;
        }
    }
}

// ---- Events ----

void UfoRobo::OnAttackJudgement(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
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
    std::memcpy(&radius, &entry.locator->word16, sizeof(float));
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    pal::physics::ClosestRayHitCollector ray;
    const Vector from{q.x, q.y - kJudgementReach, q.z, 1.0f}, to{q.x, q.y + kJudgementReach, q.z, 1.0f};
    if (world) world->CastRay({xgs::havok::ToPhysics(from), xgs::havok::ToPhysics(to), kJudgementRayFilter}, ray);
    if (!ray.HasHit()) {
        ++judgementsMissed;
        return;
    }
    const float f = ray.GetHit().fraction;
    const Vector h{from.x, from.y + (to.y - from.y) * f, from.z, 1.0f};
    CameraShakeMessage shake;
    shake.position = h;
    shake.strength = quake;
    shake.scale = 10.0f;
    shake.mode = 0;
    if (xgs::game::System* system = xgs::game::System::GetInstance()) system->SendMessageToCameras(kCameraShakeMessage, &shake);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnDirt(h, {0.0f, 1.0f, 0.0f, 0.0f}, scale * radius * 0.7f);
    meleeDamage.position = h;
    meleeDamage.radius = scale * radius;
    meleeDamage.amount = damage * meleeDamageFactor;
    meleeDamage.attackerTeam = team;
    hit_query::SphereDamage(meleeDamage, nullptr, nullptr, meleeDamage.radius, kJudgementQueryKind);
    ++judgementsDealt;
}

void UfoRobo::OnCannonStart(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    if (!parameters || !parameters->FindValue(u"charge_frame")) {
        tpk::DebugPrint("UfoRobo::OnCannonStart( no charge_frame )\n");
        return;
    }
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
    g.chargeTime = static_cast<uint32_t>(std::max(0, parameters->GetInt(u"charge_frame", 0)));
    g.fireDuration = 0xFFFFFFFFu;
    g.shotInterval = 30;
    g.spread = defaultSpread[kLarge];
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
    g.fireDuration = 1;
    g.shotInterval = 30;
    g.chargeTime = static_cast<uint32_t>(std::max(0, parameters->GetInt(u"charge_frame", 0)));
    if (g.IsIdle()) g.RequestFire();
}

// ---- Body actions ----
// The flying form idles in "ship" and hands each fire command to its group;
// RB (the transform request) starts the change to the walking form, which
// falls, lands and then steps, turns and keeps its guns firing.

void UfoRobo::ActionShip(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = 0;
        for (int32_t g = kSmall; g <= kLarge; ++g) groups[g].ForceIdle();
        if (CurrentClip() != clips[kShip]) PlayClip(clips[kShip]);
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

void UfoRobo::FireAction(int32_t phase, int32_t group) {
    FireControl& g = groups[group];
    if (phase == 0) {
        g.RequestFire();
    } else if (phase == 1) {
        if (command.transform) ChangeAction(&UfoRobo::ActionTransform);
        else if (g.IsIdle()) ChangeAction(&UfoRobo::ActionShip);
    }
}

void UfoRobo::ActionFireSmall(int32_t phase, void*, void*) { FireAction(phase, kSmall); }
void UfoRobo::ActionFireMiddle(int32_t phase, void*, void*) { FireAction(phase, kMiddle); }

void UfoRobo::ActionFireBuster(int32_t phase, void*, void*) {
    FireControl& g = groups[kLarge];
    if (phase == 0) {
        actionFlags |= kHoldTracking;
        g.aimCorrectionLimit = 0.2f;
        g.chargeTime = 180;
        g.shotInterval = 0;
        g.fireDuration = 60;
        g.spread = defaultSpread[kLarge];
    } else if (phase == 2) {
        actionFlags &= static_cast<uint8_t>(~kHoldTracking);
    }
    FireAction(phase, kLarge);
}

void UfoRobo::ActionTransform(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kHoldCommands;
        for (int32_t g = kSmall; g <= kLarge; ++g) groups[g].ForceIdle();
        PlayClip(clips[kTransform]);
    } else if (phase == 1 && ClipFinished()) {
        BeginWalkingForm();
        ChangeAction(&UfoRobo::ActionFall);
    }
}

void UfoRobo::BeginWalkingForm() {
    form = kWalking;
    stepAngle = heading;
    grounded = false;
    fallSpeed = 0.0f;
    if (xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene())
        if (pal::physics::World* world = holder->GetWorld(); world && probe && !probe->GetWorld()) world->AddPhantom(probe.Get());
    for (int32_t g = kSmall; g <= kMiddle; ++g) {
        groups[g].automaticFire = true;
        groups[g].automaticMin = 120;
        groups[g].automaticMax = 300;
        groups[g].automaticCountdown = 60;
    }
}

void UfoRobo::ActionFall(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kHoldCommands;
        PlayClip(clips[kFall]);
    } else if (phase == 1 && grounded) {
        ChangeAction(&UfoRobo::ActionLand);
    }
}

void UfoRobo::ActionLand(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kHoldCommands;
        PlayClip(clips[kFallLand]);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnDustRing(GetPosition(), {0.0f, 1.0f, 0.0f, 0.0f}, 6.0f, 0.4f, 60, 1.0f);
    } else if (phase == 1 && ClipFinished()) {
        ChangeAction(&UfoRobo::ActionWalkIdle);
    } else if (phase == 2) {
        actionFlags = 0;
    }
}

int32_t UfoRobo::ChooseStep(const UfoRoboCommand& c, int32_t lead) const {
    if (c.turnStep != 0) {
        static constexpr Clip kTurns[7] = {kTurnR180, kTurnR90, kTurnR45, kShip, kTurnL45, kTurnL90, kTurnL180};
        return clips[kTurns[std::clamp(c.turnStep, -3, 3) + 3]];
    }
    const float x = c.move.x, z = c.move.z;
    const bool moves = std::fabs(x) >= 0.5f || std::fabs(z) >= 0.5f;
    if (!moves) {
        // Standing still with a foot ahead: the closing step brings the feet level.
        if (lead == 1) return clips[footFlag ? kWalkBLn : kWalkFLn];
        if (lead == 2) return clips[footFlag ? kWalkBRn : kWalkFRn];
        return -1;
    }
    if (std::fabs(x) > std::fabs(z)) return clips[x >= 0.0f ? kSideStepL : kSideStepR];
    if (z > 0.0f) return clips[lead == 1 ? kWalkFLr : lead == 2 ? kWalkFRl : kWalkFNl];
    return clips[lead == 1 ? kWalkBLr : lead == 2 ? kWalkBRl : kWalkBNl];
}

void UfoRobo::ActionWalkIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        // A step that ends with a foot ahead holds its last pose until the closing step.
        if (CurrentClip() != clips[kStand] && GetFootLead() == 0) PlayClip(clips[kStand]);
        return;
    }
    if (phase != 1) return;
    stepAngle = heading;
    const int32_t clip = ChooseStep(command, GetFootLead());
    if (clip < 0) return;
    stepClip = clip;
    ChangeAction(&UfoRobo::ActionStep);
}

void UfoRobo::ActionStep(int32_t phase, void*, void*) {
    if (phase == 0) {
        stepAngle = heading;
        PlayClip(stepClip);
        bool turn = false;
        for (int32_t c = kTurnL45; c <= kTurnR180; ++c) turn = turn || stepClip == clips[c];
        if (turn) ++turnsTaken;
        else ++stepsTaken;
        if (stepClip == clips[kWalkFNl] || stepClip == clips[kWalkFLr] || stepClip == clips[kWalkFRl]) footFlag = 0;
        if (stepClip == clips[kWalkBNl] || stepClip == clips[kWalkBLr] || stepClip == clips[kWalkBRl]) footFlag = 1;
    } else if (phase == 1 && ClipFinished()) {
        // The step's turn is in the heading now; the next step starts from it.
        stepAngle = heading;
        ChangeAction(&UfoRobo::ActionWalkIdle);
    }
}
