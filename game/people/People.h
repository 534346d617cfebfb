#pragma once
// The fleeing civilian: a human without weapons that runs from the monsters
// along an escape route or straight away from its target, plays short run,
// panic and stand reactions, screams and talks when hurt, caught or
// frightened, and wears colours drawn from its colour table.
//
// Its own AI writes the human's input (buttons 1 and 5 start the run and the
// panic reaction, button 3 from a bound controller the stand reaction);
// reactions run as an action on the human's table of body states and hand
// the body back to Stand when their clip ends. Online, the host sends each
// reaction (event 9) and, every 60th sync, its position; a remote copy runs
// to the reported point (jumping there when it is more than 20 away).
//
// Main thread only, inside the scene passes. Owned by the scene system's
// lists (usually riding the civilian generator). Times in steps of 1/60 s,
// distances in world units, angles in radians.
#include <cstdint>

#include "game/soldiers/HumanBase.h"

namespace tpk {
class SerialStream;
}

class People : public HumanBase {
public:
    // Parameter keys of the civilian's document.
    static constexpr const char16_t* kKeyColorTable = u"people_color_table";
    static constexpr const char16_t* kKeyRunAnimations = u"people_run_animation_tacks";
    static constexpr const char16_t* kKeyReactionStand = u"people_reaction_stand";
    static constexpr const char16_t* kKeyReactionRun = u"people_reaction_run";
    static constexpr const char16_t* kKeyReactionPanic = u"people_reaction_find_panic";
    static constexpr const char16_t* kBasePrefix = u"base";
    static constexpr const char16_t* kRunTrackNames[4] = {u"v_run_f_track", u"v_run_b_track", u"v_run_l_track",
                                                          u"v_run_r_track"};

    // Input bytes that start reactions.
    static constexpr int32_t kButtonRun = 1;
    static constexpr int32_t kButtonStand = 3;
    static constexpr int32_t kButtonPanic = 5;

    static constexpr int32_t kReactionEventCode = 9;
    static constexpr int32_t kSyncPeriod = 60;
    // A remote copy farther than this from the host's point jumps there.
    static constexpr float kCatchUpJump = 20.0f;
    static constexpr float kCatchUpFactorMax = 1.5f;
    // Below this squared distance a new target may start a panic.
    static constexpr float kPanicRangeSquared = 10000.0f;
    static constexpr float kPanicChance = 0.3f;
    // Below this squared distance the flee talk is the near one.
    static constexpr float kNearTalkSquared = 22500.0f;
    static constexpr int32_t kAvoidSteps = 30;
    static constexpr float kFleeInput = 0.7f;
    // The colour table comes from a file: a longer one is read up to this
    // many entries (traced). Reaction lists need no bound: an entry is drawn
    // within the list's own count.
    static constexpr int32_t kMaxColorEntries = 64;

    // Talk tables.
    static constexpr const char16_t* kTalkEaten = u"捕食される";
    static constexpr const char16_t* kTalkPulled = u"糸で引き寄せられる";
    static constexpr const char16_t* kTalkWebbed = u"クモの巣にはりつく";
    static constexpr const char16_t* kTalkFleeNear = u"逃げまどう敵近";
    static constexpr const char16_t* kTalkFleeFar = u"逃げまどう敵遠";
    static constexpr const char16_t* kTalkDamage = u"ダメージ";
    static constexpr const char16_t* kTalkReleased = u"巣から解放される";

    struct InitParam : HumanBase::InitParam {};

    explicit People(InitParam& param);
    ~People() override;

    // ---- Scene-object slots ----
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;

    // ---- Game-object and human slots ----
    void OnDamageReaction(DamageInfo& damage) override;
    void OnCaptureRelease(void* payload) override;
    void Webbed(int32_t phase, void* a, void* b) override;
    // Event 9 (a reaction of the host's civilian); other codes go on to the human.
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // ---- Network ----
    // The sync record: nothing for a player-bound civilian (true); else the
    // flag (1 on every 60th call) and the position when the flag is set or
    // the stream already holds data; false when nothing was written.
    bool Serialize(tpk::SerialStream& stream) override;
    // Reads the sync record; false (traced, nothing changed) when it is cut short.
    bool Deserialize(tpk::SerialStream& stream) override;
    // A remote copy's catch-up, first thing in each online PreUpdate.
    void ApplyRemoteInput() override;

    // ---- Operations ----
    void ApplyColorTable();
    void SetRunAnimation(int32_t index);
    void PickRunAnimation();
    // The reaction action; `a` is the reaction list (a TpoValue array).
    void Reaction(int32_t phase, void* a, void* b);
    // Behaviour states.
    void Idle(int32_t phase, void* a, void* b);
    void Flee(int32_t phase, void* a, void* b);

    bool IsIdle() const { return behaviourAgent.IsRunning(&People::Idle); }
    bool IsFleeing() const { return behaviourAgent.IsRunning(&People::Flee); }
    bool IsReacting() const { return reactionAgent.IsRunning(&People::Reaction); }
    // The colour the entry at index drew (for tests and tools); (0, 0, 0, 1) when none.
    const tpk::mt::Vector& DrawnColor(size_t index) const;
    size_t DrawnColorCount() const { return m_drawnColors.size(); }

    // ---- Fields ----
    int32_t runTracks[4] = {-1, -1, -1, -1};
    int32_t runPickTimer = 0;
    tpk::ut::WeakPtr<xgs::game::SceneObject> lookAtTarget;
    const tpk::TpoValue* reactionStand = nullptr;
    const tpk::TpoValue* reactionRun = nullptr;
    const tpk::TpoValue* reactionPanic = nullptr;
    StateMachine::RunRecord behaviour;
    StateMachine::Agent<People> behaviourAgent;
    int32_t runReactionTimer = 0;
    GameObjectBase* previousTarget = nullptr;
    int32_t avoidTimer = 0;
    bool avoidSide = false;
    int32_t fleeTalkTimer = 0;
    int32_t damageTalkCooldown = 0;
    int32_t captureTalkCooldown = 0;
    StateMachineTable::Agent<People> reactionAgent;
    int8_t reactionCode = 0;
    tpk::mt::Vector savedVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector catchUpPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector movementDirection{0.0f, 0.0f, 1.0f, 1.0f};
    bool synced = true;
    float catchUpFactor = 1.0f;
    uint64_t receivedSeed = 0;
    // Whether the current reaction moves the body (pose flag 0x01 clear).
    bool movingReaction = false;

protected:
    // A random line of the table through the talk manager, while talk is on.
    virtual void Say(const char16_t* table);

private:
    void RegisterPeopleActions();
    void BindRunAnimations();
    void SendReactionEvent();
    // The reaction list of a key, null when the file lacks it (traced).
    const tpk::TpoValue* ReadReactionList(const tpk::TpoDocument& document, const char16_t* key);
    void ToCatchUpPoint();

    tpk::TpoDocument m_document;
    bool m_reactionMissing = false;
    std::vector<tpk::mt::Vector> m_drawnColors;
};
