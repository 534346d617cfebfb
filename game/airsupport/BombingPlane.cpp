// BombingPlane: the run set-up, the straight flight, the three run states
// and the radio lines.
#include "game/airsupport/BombingPlane.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/TalkManager.h"
#include "game/soldiers/HumanBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Flies an air strike's plane along a straight, level line and drops its bombs on the way.
// StartBombingRun fixes the heading, arms the emitter and works out the release distance; until it
// has run, StateRun cannot go on to StateBombing. Update steps the state machine first, then moves
// the plane, and last gives the new position to the emitter and runs it, so the states judge
// distances from where the previous step left the plane. StateBombing switches the emitter on, and
// StateLeave waits before it removes the plane.
constexpr float kPlaneTurn = 6.2831855f;

// The horizontal part of `v` at `speed` (none for a speed below 0 or no
// horizontal part).
Vector FlatVelocity(const Vector& v, float speed) {
    Vector flat{v.x, 0.0f, v.z, 0.0f};
    if (tpk::mt::Vec3LengthSq(flat) <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    // A negative speed becomes 0, so it stops the plane instead of asking for a negative length.
    tpk::mt::Vec3SetLength(flat, std::max(speed, 0.0f));
    return flat;
}

}  // namespace

BombingPlane::BombingPlane(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Invulnerable;
    const tpk::TpoDocument document = GetParameterDocument();
    // A missing model key is logged and construction goes on: the flight and the bombs do not
    // depend on the model, and Update checks for an empty node list.
    if (!document.FindValue(kKeyAnimationModel))
        tpk::DebugPrint(u"BombingPlane::BombingPlane( no %ls key; the plane is not drawn )\n", kKeyAnimationModel);
    m_model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    m_agent.Bind(this, &m_state);
    m_agent.ChangeState(&BombingPlane::StateRun);
}

BombingPlane::~BombingPlane() {
    if (m_flyOver) m_flyOver->FadeOut(kFlyOverFade);
    m_flyOver = {};
}

// Bombing starts once the target is nearer than this. Eleven bombs 6 steps apart at speed 5 with
// aimAdjust 0.5 give 10 x 6 x 5 x 0.5 = 150, and an aimOffset of 20 makes it 170. One bomb or none
// has no gaps, which leaves the offset alone.
float BombingPlane::ReleaseDistance(int32_t count, int32_t interval, float speed, float aimAdjust, float aimOffset) {
    const float run = count >= 2 ? static_cast<float>(count - 1) * static_cast<float>(interval) * speed * aimAdjust : 0.0f;
    return run + aimOffset;
}

// A gap counts as interval + 1 steps here and aimAdjust plays no part: the same eleven bombs give
// 10 x 7 x 5 = 350.
float BombingPlane::StrikeLineLength(int32_t count, int32_t interval, float speed) {
    return count >= 2 ? static_cast<float>(count - 1) * static_cast<float>(interval + 1) * speed : 0.0f;
}

void BombingPlane::StartBombingRun(const Vector& target, const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner,
                                   float damage, float spread, float speed, float aimAdjust, float aimOffset,
                                   const tpk::TpoValue* bombNode, uint64_t seed) {
    m_started = true;
    m_target = {target.x, target.y, target.z, 1.0f};
    m_speed = speed;
    // The heading comes from where the plane stands now, so it must be in place before this call.
    // A target straight below leaves a velocity of zero; the plane then stays where it is and
    // faces +z.
    m_velocity = FlatVelocity(tpk::mt::Vec3Sub(m_target, GetPosition()), m_speed);

    // The plane never turns: its heading is fixed here.
    const float yaw = std::atan2(m_velocity.x, m_velocity.z);
    Matrix world = GetWorld();
    world.SetRow(0, {std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    // Row 2 is the flight direction, read back later as forward: a velocity of (3, 0, 4) gives
    // (0.6, 0, 0.8). Row 3, the position, is left alone.
    world.SetRow(2, {std::sin(yaw), 0.0f, std::cos(yaw), 0.0f});
    SetWorld(world);

    m_emitter.Setup(bombNode, seed);
    m_emitter.SetOwner(owner);
    // The bombs leave the plane itself, wherever the aim point lies.
    m_emitter.m_fixed_target = 1;
    m_emitter.m_target_point = GetPosition();
    m_emitter.m_bullet_param.m_damage = damage;
    m_emitter.m_spread = spread;
    m_aimOffset = aimOffset;

    const CustomParameter node(bombNode, "BombingPlane bombs");
    const int32_t count = bombNode ? node.Int(2) : 0;
    const int32_t interval = bombNode ? node.Int(3) : 0;
    // Worked out without the offset because the HUD line below starts this far before the target;
    // the offset counts for the release only.
    const float run = ReleaseDistance(count, interval, speed, aimAdjust, 0.0f);
    m_releaseDistance = run + aimOffset;

    Vector direction = m_velocity;
    if (tpk::mt::Vec3LengthSq(direction) > 0.0f) tpk::mt::Vec3Normalize(direction);
    HudPingInfo line;
    line.active = 0;  // kind 0: a line
    // With a run of 150 and a length of 350 the line begins 150 before the target and ends 200
    // beyond it. The direction is level, so both ends lie at the target's height.
    line.position = {m_target.x - direction.x * run, m_target.y - direction.y * run, m_target.z - direction.z * run, 1.0f};
    const float length = StrikeLineLength(count, interval, speed);
    line.vector = {line.position.x + direction.x * length, line.position.y + direction.y * length,
                   line.position.z + direction.z * length, 1.0f};
    line.size = std::max(spread + m_emitter.m_bullet_param.m_explosion, kMarkerMinRadius);
    line.duration = kMarkerSteps;
    line.colour = {1.0f, 0.0f, 0.0f, 0.5f};
    if (xgs::game::System* system = xgs::game::System::GetInstance())
        system->SendMessageToCameras(GameObjectMessage::HudPing, &line);
}

void BombingPlane::SetTalk(GameObjectBase* speaker, const char16_t* first, const char16_t* last) {
    // The cast also fails for a null speaker. Either way a listener set earlier is dropped, and
    // the radio lines go unsaid.
    if (auto* human = dynamic_cast<HumanBase*>(speaker)) {
        m_listener = tpk::ut::WeakPtr<xgs::game::SceneObject>(human->LockSelf());
    } else {
        m_listener = {};
    }
    if (first) m_firstTalk = first;
    if (last) m_lastTalk = last;
}

void BombingPlane::RadioLine(std::u16string& table) {
    // The name is taken out before the checks, so a line is used up even when its listener is dead
    // or gone. The clear() matters because a moved-from string may still hold text, and StateRun
    // would then call again on the next step.
    const std::u16string name = std::move(table);
    table.clear();
    const xgs::game::SceneObjectHandle locked = m_listener.Lock();
    auto* listener = dynamic_cast<GameObjectBase*>(locked.Get());
    if (!listener || listener->IsDead() || name.empty()) return;
    TalkManager* talk = TalkManager::GetInstance();
    if (talk && talk->enabled) talk->RandomTalk(listener, name.c_str());
}

void BombingPlane::SafeUpdate() { m_model.UpdateTransform(); }

void BombingPlane::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    StateMachine::Step(m_state, context);
    m_velocity = FlatVelocity(m_velocity, m_speed);
    Vector at = GetPosition();
    at = {at.x + m_velocity.x, at.y + m_velocity.y, at.z + m_velocity.z, 1.0f};
    Matrix world = GetWorld();
    world.SetRow(3, at);
    SetWorld(world);
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = world;
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    const Vector forward = world.GetRow(2);
    m_emitter.m_target_point = at;
    // This point keeps m_aimOffset ahead of the plane but at the target's height. Both points have
    // to be set before the emitter runs, or it would work from the previous step's position.
    m_emitter.m_position = {at.x + forward.x * m_aimOffset, m_target.y, at.z + forward.z * m_aimOffset, 1.0f};
    m_emitter.Update();
    if (m_flyOver && m_flyOver->IsPlaying()) m_flyOver->SetPosition(at);
}

void BombingPlane::StateRun(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const Vector at = GetPosition();
    const Vector forward = GetWorld().GetRow(2);
    // Distance left along the heading; with a level heading, height does not count. It goes
    // negative past the target, so a long step cannot jump over the thresholds below.
    const float ahead = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(m_target, at), forward);
    if (ahead < kFirstTalkDistance && !m_firstTalk.empty()) RadioLine(m_firstTalk);
    if (ahead < kFlyOverDistance && !m_flyOverPlayed) {
        // Set before the player is looked up: with no sound player the cue is given up, not tried
        // again on later steps.
        m_flyOverPlayed = 1;
        if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
            m_flyOver = player->PlaySurroundPresetSe(kFlyOverSe, at);
    }
    if (m_started && ahead < m_releaseDistance) m_agent.ChangeState(&BombingPlane::StateBombing);
}

void BombingPlane::StateBombing(int32_t phase, void*, void*) {
    if (phase == 0) {
        tpk::mt::RandomStep(m_emitter.m_random);
        // One yaw is drawn for the whole stick, from the emitter's own generator.
        m_emitter.m_base_yaw = tpk::mt::RandomFloat(m_emitter.m_random) * kPlaneTurn;
        m_emitter.m_active = 1;
        return;
    }
    if (phase == 1 && m_emitter.Remaining() <= 0) m_agent.ChangeState(&BombingPlane::StateLeave);
}

void BombingPlane::StateLeave(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // Tested for equality, so the line gets a single try, on that step of this state.
    if (m_state.steps == kSecondTalkStep) RadioLine(m_lastTalk);
    if (m_state.time > kLeaveSeconds) Remove();
}
