#pragma once
// SmokeCandleBullet01: a thrown signal flare that calls in support. It
// bounces off everything at 5 % of its mirrored speed and lies where it
// stops; half a second after its first contact it sends up a coloured
// plume (in a scene of type 0; elsewhere only a type-1 candle that may pop
// its vehicle does anything, then it goes), and when the smoke time is over
// it calls its support at the spot: type 0 rains its children around it,
// type 1 calls a transport ship that flies a vehicle in, type 2 launches a
// formation of bombing planes (line abreast or fan). The thrower's talk
// tables announce the smoke, the call and the end; the radar pings the
// spot. While the weapon condition switch is set the candle lands, waits
// and vanishes.
//
// Online, the machine that controls the thrower sends which support began
// (events 4, 5, 6 with the position and the random seed) and resends it
// after 4, 16, 64, then every 256 steps while the candle and the thrower
// live; copies of other machines' candles do not call support themselves
// but enter the state of the first event that reaches them.
//
// Custom parameter node, by position: 0 float smoke speed factor, 1 int
// smoke particle life (0: no plume), 2 int smoke steps before the call, 3
// int support type, 4 the support node (type 0: the emitter node; type 1:
// [ship file, container file or other, vehicle file, vehicle setting];
// type 2: [plane file, int count, int wait, float altitude, float speed,
// float line factor, float lead, float heading offset, int formation,
// [float spread], bomb emitter node]), 5 [three talk table names], 6
// optional int (above 0: the vehicle pop).
//
// Main thread, except Render (render thread, reading what SafeUpdate
// posed). Owned by the scene's lists. World units, steps; state times in
// seconds.
#include <cstdint>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/ChildBulletEmitter.h"
#include "game/effects/ParticleEmitterCore.h"
#include "game/objects/StateMachine.h"

class SmokeCandleBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    enum SupportEvent : int32_t { kIndirectFire = 4, kVehicleCarrier = 5, kCallBomber = 6 };
    static constexpr float kBounceKeep = 0.05f;
    static constexpr float kLandedWait = 0.5f;      // seconds
    static constexpr float kCarrierTime = 30.0f;    // seconds
    static constexpr float kBomberAwayTime = 10.0f; // seconds
    static constexpr int32_t kVehicleTeam = 5;
    static constexpr const char16_t* kVehiclePopSe = u"ビークルポップ";

    explicit SmokeCandleBullet01(InitParam& param);
    ~SmokeCandleBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    void Network_OnReceive(tpk::SerialStream& stream) override;

    // The controller's bounce callback (user = the candle).
    static void BounceCallback(BulletControl* controller, const BulletContact& contact, void* user);
    // The heading about y of a direction, 0 when it has no x or z.
    static float HeadingOf(const tpk::mt::Vector& direction);

    // Which state runs.
    enum class Stage { Flying, Landed, BeginSmoke, IndirectFire, VehicleCarrier, CallBomber, BomberAway, End, None };
    Stage CurrentStage() const;
    int32_t SupportType() const { return m_support_type; }
    bool HasPlume() const { return m_has_plume; }
    const ParticleEmitterCore& Plume() const { return m_smoke; }
    const ChildBulletEmitter& Children() const { return m_emitter; }
    int32_t BombersLeft() const { return m_bombers_left; }
    int32_t EventSent() const { return m_event_sent; }
    int32_t ResendWait() const { return m_resend_wait; }
    int32_t ResendCount() const { return m_resend_count; }
    uint64_t EventSeed() const { return m_event_seed; }

private:
    void StateFlying(int32_t phase, void* a, void* b);
    void StateLanded(int32_t phase, void* a, void* b);
    void StateBeginSmoke(int32_t phase, void* a, void* b);
    void StateIndirectFire(int32_t phase, void* a, void* b);
    void StateVehicleCarrier(int32_t phase, void* a, void* b);
    void StateCallBomber(int32_t phase, void* a, void* b);
    void StateBomberAway(int32_t phase, void* a, void* b);
    void StateEnd(int32_t phase, void* a, void* b);

    // The owner as a game object that lives, or null.
    GameObjectBase* LiveOwner() const;
    // A copy of a candle that another machine's thrower controls.
    bool IsPeerCopy() const;
    void Talk(int32_t index) const;
    const char16_t* TalkTable(int32_t index) const;
    void SendPings();
    void PostRequestNotice(const char16_t* weaponName);
    void LaunchCarrier();
    void PopVehicle();
    void LaunchBomber();
    void SendSupportEvent(int32_t id);
    void ResendCheck();
    const tpk::TpoValue* Support(int32_t position) const;
    bool Elapsed(float seconds) const;

    ParticleEmitterCore m_smoke;
    bool m_has_plume = false;
    xgl::anm::SoundPlaybackHandle m_call_se;
    float m_smoke_time = 0.0f;
    bool m_talk_pending = true;
    bool m_vehicle_pop = false;
    tpk::mt::Vector m_launch_axis{0.0f, 0.0f, 1.0f, 0.0f};
    BulletModel m_model;
    bool m_draw_model = false;
    ChildBulletEmitter m_emitter;
    int32_t m_bombers_left = 0;
    int32_t m_bomber_wait = 0;
    StateMachine::RunRecord m_state;
    StateMachine::Agent<SmokeCandleBullet01> m_agent;
    int32_t m_support_type = 0;
    const tpk::TpoValue* m_custom = nullptr;
    // The online resend record.
    int32_t m_event_sent = 0;
    int32_t m_resend_wait = 0;
    int32_t m_resend_count = 0;
    int32_t m_event_id = kIndirectFire;
    tpk::mt::Vector m_event_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint64_t m_event_seed = 0;
};
