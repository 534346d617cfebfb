#pragma once
// BombingPlane: the aircraft of an air strike. It flies a straight line at
// constant speed over a target point and lays a stick of bombs through its
// child-bullet emitter, released early enough that the stick centres on the
// target; it says a radio line on the way in and one on the way out, plays
// a fly-over cue once and removes itself 10 s after its last bomb.
//
// Made by class name ("BombingPlane") from a parameter blob (key
// "animation_model"), then given its run with StartBombingRun by its caller
// (the scripted air strike, the smoke candle's call-in), which also puts it
// into a team.
//
// Main thread only, inside the scene passes. World units, speeds in units a
// step, state clocks in seconds and steps.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "game/bullets/ChildBulletEmitter.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

namespace tpk {
struct TpoValue;
}

class BombingPlane : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kFlyOverSe = u"空爆機体通過";
    static constexpr float kFirstTalkDistance = 300.0f;
    static constexpr float kFlyOverDistance = 1000.0f;
    static constexpr int32_t kSecondTalkStep = 240;
    static constexpr float kLeaveSeconds = 10.0f;
    static constexpr float kFlyOverFade = 0.5f;
    // The strike line on the HUD: at least this wide, shown this many steps.
    static constexpr float kMarkerMinRadius = 30.0f;
    static constexpr int32_t kMarkerSteps = 300;

    struct InitParam : GameObjectBase::InitParam {};

    explicit BombingPlane(xgs::game::SceneObject::InitParamBase& param);
    ~BombingPlane() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    // Heads for `target` at `speed` and arms the emitter from `bombNode`
    // (owner, damage and spread per bomb); bombing starts once the target
    // lies less than (count - 1) x interval x speed x aimAdjust + aimOffset
    // ahead, and each bomb is aimed `aimOffset` ahead of the plane at the
    // target's height, so the stick centres on the target. Shows the strike
    // line on the HUD.
    virtual void StartBombingRun(const tpk::mt::Vector& target, const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner,
                                 float damage, float spread, float speed, float aimAdjust, float aimOffset,
                                 const tpk::TpoValue* bombNode, uint64_t seed);
    // The listener of the radio lines and the talk tables said on the way in
    // and on the way out; a null name keeps the one stored.
    virtual void SetTalk(GameObjectBase* speaker, const char16_t* first, const char16_t* last);
    // Keeps the blob that holds the bomb node alive as long as the plane,
    // when the caller that owns it may go first.
    void KeepBombParameters(const tpk::fs::FileBufferHandle& source) { m_bombSource = source; }

    // The release distance and the length of the HUD line for a stick of
    // `count` bombs `interval` steps apart.
    static float ReleaseDistance(int32_t count, int32_t interval, float speed, float aimAdjust, float aimOffset);
    static float StrikeLineLength(int32_t count, int32_t interval, float speed);

    bool Started() const { return m_started; }
    const tpk::mt::Vector& Target() const { return m_target; }
    float Speed() const { return m_speed; }
    float GetReleaseDistance() const { return m_releaseDistance; }
    bool FlyOverPlayed() const { return m_flyOverPlayed != 0; }
    bool Running() const { return m_agent.IsRunning(&BombingPlane::StateRun); }
    bool Bombing() const { return m_agent.IsRunning(&BombingPlane::StateBombing); }
    bool Leaving() const { return m_agent.IsRunning(&BombingPlane::StateLeave); }
    // The talk tables still to be said on the way in and out (each is
    // emptied when its time comes, said or not).
    const std::u16string& FirstTalk() const { return m_firstTalk; }
    const std::u16string& LastTalk() const { return m_lastTalk; }
    ChildBulletEmitter& Emitter() { return m_emitter; }
    AnimationModel& Model() { return m_model; }

private:
    void StateRun(int32_t phase, void* a, void* b);
    void StateBombing(int32_t phase, void* a, void* b);
    void StateLeave(int32_t phase, void* a, void* b);
    // Plays the table's line while the listener lives; the name is used once.
    void RadioLine(std::u16string& table);

    AnimationModel m_model;
    StateMachine::RunRecord m_state;
    StateMachine::Agent<BombingPlane> m_agent;
    tpk::mt::Vector m_target{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_speed = 0.0f;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_listener;
    std::u16string m_firstTalk, m_lastTalk;
    xgl::anm::SoundPlaybackHandle m_flyOver;
    uint8_t m_flyOverPlayed = 0;
    float m_aimOffset = 0.0f;
    float m_releaseDistance = 0.0f;
    bool m_started = false;
    tpk::fs::FileBufferHandle m_bombSource;
    ChildBulletEmitter m_emitter;
};
