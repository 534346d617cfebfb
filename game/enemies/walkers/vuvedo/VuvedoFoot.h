#pragma once
// One leg of the Vuvedo walker (Vuvedo.h). Not a scene object: the body owns
// it and updates it from its Update pass. The leg owns the holders of its
// parts (the part objects themselves ride the body), keeps each part along
// the skeleton segment it spans, and moves the leg's pinned tip: a step is
// an eased arc to ground found by a sphere sweep; a stomp winds up, thrusts
// at the target up to three times and returns; killed, the leg breaks and
// drops every part.
//
// Main thread only. World units, steps of 1/60 s.
#include <cstdint>
#include <string>
#include <vector>

#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/objects/StateMachine.h"

class Vuvedo;
class VuvedoFootParts_Base;
struct VuvedoNode;

class VuvedoFoot {
public:
    static constexpr float kSpeedFactor = 0.75f;
    static constexpr float kStepSpeed = 80.0f;  // stride / 80 x 100 / factor steps
    static constexpr float kArcShare = 0.75f;
    static constexpr float kSweepRadius = 10.0f;
    static constexpr float kSweepReach = 1000.0f;
    static constexpr int32_t kStrikes = 3;
    static constexpr int32_t kFirstWindUp = 240, kLaterWindUp = 120;
    static constexpr float kOverreach = 2.4f;
    static constexpr float kAimReach = 0.6f, kAimLength = 50.0f, kAimFollow = 0.05f, kAimOutside = 0.25f;
    static constexpr int32_t kStuckDisarm = 3, kStuckRelease = 30;
    enum Se : int32_t { kSeWarning, kSeWalkIn, kSeTouchdown, kSeStab, kSeStabHit, kSeCount };

    struct Holder {
        std::u16string path;
        tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
        tpk::mt::Vector* a = nullptr;
        tpk::mt::Vector* b = nullptr;
        uint8_t detached = 0;
        VuvedoFootParts_Base* Part() const;
    };

    // Creates the parts of `value` ([path, count] entries) riding `body`. A
    // file that makes no foot part leaves no holder (traced).
    VuvedoFoot(Vuvedo& body, const tpk::TpoValue* value);
    ~VuvedoFoot();
    VuvedoFoot(const VuvedoFoot&) = delete;
    VuvedoFoot& operator=(const VuvedoFoot&) = delete;

    // Part j spans node j - 1 (the hip for j = 0) to chain node j.
    void BindNodes(VuvedoNode* hip, VuvedoNode* firstChain);
    void Update(const xgs::game::UpdateContext& context);
    // False when the foot is dead or no ground lies within 1000 above or below.
    bool StepTo(const tpk::mt::Vector& target);
    void Stomp(xgs::game::SceneObject* target);
    void FinishStep();
    void Kill();
    void SetLevel(float level);
    void SetBusy(bool on);
    void SetAttacking(bool on);
    // False when the part is no intact part of this foot.
    bool BreakPart(VuvedoFootParts_Base* part);

    bool IsIdle() const { return agent.IsRunning(&VuvedoFoot::State_Idle); }
    bool IsDead() const { return dead != 0; }
    // Whether the leg's last part is still intact.
    bool HasIntactTip() const;
    const std::vector<tpk::ut::SmartPtr<Holder>>& Parts() const { return parts; }
    float Stride() const { return stride; }
    tpk::mt::Vector Tip() const;
    // The steps a step of this stride lasts (at least one).
    static float StepDuration(float stride, float speedFactor);
    // The tip of a step at progress p of duration d (arc 0.75 x stride high).
    static tpk::mt::Vector StepPoint(const tpk::mt::Vector& start, const tpk::mt::Vector& target, float stride,
                                     float progress, float duration);

    void State_Idle(int32_t phase, void* a, void* b);
    void State_Step(int32_t phase, void* a, void* b);
    void State_StompAim(int32_t phase, void* a, void* b);
    void State_StompThrust(int32_t phase, void* a, void* b);
    void State_StompStuck(int32_t phase, void* a, void* b);
    void State_StompReturn(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    using State = StateMachine::Agent<VuvedoFoot>::State;
    bool IsState(State state) const { return agent.IsRunning(state); }

    tpk::mt::Vector stepStart{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector stepTarget{0.0f, 0.0f, 0.0f, 1.0f};
    float speedFactor = kSpeedFactor;
    float progress = 0.0f, duration = 0.0f;
    int32_t strikesPerStomp = kStrikes, strikesDone = 0;
    int32_t laterWindUp = kLaterWindUp, windUp = kLaterWindUp;
    float thrustSpeed = 2.1f;
    tpk::mt::Vector aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector thrust{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector savedHip{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector savedTip{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t partsBroken = 0;  // tests read it

private:
    void PlaySe(int32_t which);
    void SetTip(const tpk::mt::Vector& at);
    tpk::mt::Vector* TipNode() const;
    bool TargetAim(tpk::mt::Vector& out) const;
    void EndThrust();

    Vuvedo* body;
    std::vector<tpk::ut::SmartPtr<Holder>> parts;
    StateMachine::RunRecord record;
    StateMachine::Agent<VuvedoFoot> agent;
    float stride = 0.0f;
    uint8_t dead = 0;
    tpk::ut::WeakPtr<xgs::game::SceneObject> target;
    audio::SePreset sounds[kSeCount];
    bool soundFound[kSeCount] = {};
};
